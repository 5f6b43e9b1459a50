// makedb: makes a new orders.mdb. With no option an empty database with the
// nine tables; --demo a small demo business; --items/--parties/--orders/
// --sales/--lines a large synthetic data set for benchmarks.
//   makedb --conn orders.conn [--demo | sizes]  the same in the (empty,
//       existing) server database the connection file names
//   makedb --copy FROM TO  every row from one database into a new, empty one;
//       each side a database file or a connection file (*.conn)
#include "commandline.h"
#include "database.h"
#include "dbcopy.h"
#include "demodata.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <cstdio>
#include <utility>

namespace {

bool isConnectionFile(const QString &path) { return path.endsWith(QStringLiteral(".conn"), Qt::CaseInsensitive); }

// makedb --copy FROM TO: into a new file, or into a server database that has
// no rows (its tables are made first when it has none).
int copy(const QString &from, const QString &to)
{
    bool madeFile = false;
    try {
        auto source = qm::Database::open(from);
        if (!isConnectionFile(to)) {
            qm::Database::create(to); // refuses an existing file
            madeFile = true;
        } else if (!qm::Database::serverHasTables(to)) {
            qm::Database::create(to);
        }
        auto target = qm::Database::open(to);
        qm::copyDatabase(*source, *target, [](const QString &table, qint64 rows) {
            std::printf("%-9s %lld rows\n", qPrintable(table), static_cast<long long>(rows));
        });
    } catch (const qm::DbError &e) {
        if (madeFile) // a half-made new file is of no use
            for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
                QFile::remove(to + suffix);
        std::fprintf(stderr, "makedb: %s\n", qPrintable(e.description()));
        return 1;
    }
    std::printf("makedb: copied; the row counts and totals match.\n");
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("makedb"));
    QCoreApplication::setApplicationVersion(qm::cli::version());
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral("Makes a new Quillmark order database; never overwrites an existing file."));
    p.addHelpOption();
    const QCommandLineOption version = p.addVersionOption();
    p.addPositionalArgument(QStringLiteral("file"), QStringLiteral("database file (default: orders.mdb here)"));
    QCommandLineOption demo(QStringLiteral("demo"), QStringLiteral("fill with a small demo business"));
    QCommandLineOption items(QStringLiteral("items"), QStringLiteral("synthetic: number of items"), QStringLiteral("n"));
    QCommandLineOption parties(QStringLiteral("parties"), QStringLiteral("synthetic: vendors and customers each"),
                               QStringLiteral("n"));
    QCommandLineOption orders(QStringLiteral("orders"), QStringLiteral("synthetic: purchase orders"), QStringLiteral("n"));
    QCommandLineOption sales(QStringLiteral("sales"), QStringLiteral("synthetic: sales orders"), QStringLiteral("n"));
    QCommandLineOption lines(QStringLiteral("lines"), QStringLiteral("synthetic: lines per order"), QStringLiteral("n"));
    QCommandLineOption conn(QStringLiteral("conn"),
                            QStringLiteral("make the tables in the empty server database this connection file names"),
                            QStringLiteral("file"));
    QCommandLineOption copyOption(QStringLiteral("copy"),
                                  QStringLiteral("copy every row into a new, empty database: makedb --copy FROM TO, "
                                                 "each a database file or a connection file (.conn)"));
    p.addOptions({demo, items, parties, orders, sales, lines, conn, copyOption});
    if (!p.parse(QCoreApplication::arguments())) {
        std::fprintf(stderr, "makedb: %s\nTry 'makedb --help'.\n", qPrintable(p.errorText()));
        return 2;
    }
    if (p.isSet(QStringLiteral("help")) || p.isSet(QStringLiteral("help-all"))) {
        // The usage line names the program as it is typed, not by its path.
        QString help = p.helpText();
        const QString invoked = QCoreApplication::arguments().constFirst();
        if (help.startsWith(QStringLiteral("Usage: ") + invoked))
            help.replace(7, invoked.size(), QStringLiteral("makedb"));
        std::fputs(qPrintable(help), stdout);
        return 0;
    }
    if (p.isSet(version)) {
        std::printf("makedb (Quillmark) %s\n", qPrintable(qm::cli::version()));
        return 0;
    }

    if (p.isSet(copyOption)) {
        if (p.positionalArguments().size() != 2 || p.isSet(conn) || p.isSet(demo)) {
            std::fprintf(stderr, "makedb: --copy takes two databases, FROM and TO, and no other option.\n");
            return 2;
        }
        return copy(p.positionalArguments().at(0), p.positionalArguments().at(1));
    }
    if (p.isSet(conn) && (!p.positionalArguments().isEmpty() || !isConnectionFile(p.value(conn)))) {
        std::fprintf(stderr, "makedb: --conn takes one connection file (such as orders.conn) and no database file.\n");
        return 2;
    }
    const QString path = p.isSet(conn) ? p.value(conn) : p.positionalArguments().value(0, qm::Database::defaultPath());
    if (p.positionalArguments().size() > 1) {
        std::fprintf(stderr, "makedb: give one database file at most.\n");
        return 2;
    }
    qm::makedb::Size s;
    const std::pair<const QCommandLineOption *, int *> sizes[] = {
        {&items, &s.items}, {&parties, &s.parties}, {&orders, &s.orders}, {&sales, &s.sales}, {&lines, &s.lines}};
    for (const auto &[option, target] : sizes) {
        if (!p.isSet(*option))
            continue;
        bool ok = false;
        *target = p.value(*option).toInt(&ok);
        if (!ok || *target < 0) {
            std::fprintf(stderr, "makedb: --%s takes a whole number of 0 or more, not '%s'.\n",
                         qPrintable(option->names().constFirst()), qPrintable(p.value(*option)));
            return 2;
        }
    }
    const bool synthetic = p.isSet(items) || p.isSet(parties) || p.isSet(orders) || p.isSet(sales) || p.isSet(lines);
    try {
        qm::makedb::makeDatabase(path, p.isSet(demo), synthetic ? &s : nullptr);
    } catch (const qm::DbError &e) {
        std::fprintf(stderr, "makedb: %s\n", qPrintable(e.description()));
        return 1;
    }
    return 0;
}

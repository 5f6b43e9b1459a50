// makedb: makes a new orders.mdb. With no option an empty database with the
// nine tables; --demo a small demo business; --items/--parties/--orders/
// --sales/--lines a large synthetic data set for benchmarks.
#include "commandline.h"
#include "database.h"
#include "demodata.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <utility>
#include <cstdio>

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
    QCommandLineOption parties(QStringLiteral("parties"), QStringLiteral("synthetic: vendors and customers each"), QStringLiteral("n"));
    QCommandLineOption orders(QStringLiteral("orders"), QStringLiteral("synthetic: purchase orders"), QStringLiteral("n"));
    QCommandLineOption sales(QStringLiteral("sales"), QStringLiteral("synthetic: sales orders"), QStringLiteral("n"));
    QCommandLineOption lines(QStringLiteral("lines"), QStringLiteral("synthetic: lines per order"), QStringLiteral("n"));
    p.addOptions({demo, items, parties, orders, sales, lines});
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

    const QString path = p.positionalArguments().value(0, qm::Database::defaultPath());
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

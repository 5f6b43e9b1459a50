// Test helper, a second program of the suite:
//  write <database> <rows>   commits batches of <rows> items, one batch per
//                            transaction, printing "go" after the first,
//                            until its standard input is closed;
//  hold <database>           keeps the database open until stdin closes;
//  restore <dir> <backup> <step>
//                            restores and is killed at the named step;
//  backup <database> <target> <bytes>
//                            backs up with files limited to <bytes>.
#include "backup.h"
#include "database.h"

#include <QCoreApplication>
#include <QDateTime>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

bool stdinClosed()
{
    // Non-blocking look: EOF means the test is done with us.
    char c;
    const ssize_t n = ::read(STDIN_FILENO, &c, 1);
    return n == 0;
}

int write(const QString &path, int rows)
{
    auto db = qm::Database::open(path);
    ::fcntl(STDIN_FILENO, F_SETFL, ::fcntl(STDIN_FILENO, F_GETFL) | O_NONBLOCK);
    for (int batch = 1;; ++batch) {
        qm::Database::Transaction tx(*db);
        for (int i = 0; i < rows; ++i)
            db->exec(QStringLiteral("INSERT INTO INVENT (ITEMCODE, ITEMDESC1) VALUES (?, ?)"),
                     {QStringLiteral("W%1-%2").arg(batch).arg(i), QStringLiteral("batch %1").arg(batch)}, "write");
        tx.commit();
        if (batch == 1) {
            std::fputs("go\n", stdout);
            std::fflush(stdout);
        }
        if (stdinClosed())
            return 0;
    }
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    try {
        if (args.value(1) == QLatin1String("write") && args.size() == 4)
            return write(args[2], args[3].toInt());
        if (args.value(1) == QLatin1String("hold") && args.size() == 3) {
            auto db = qm::Database::open(args[2]);
            std::fputs("open\n", stdout);
            std::fflush(stdout);
            while (std::fgetc(stdin) != EOF) {}
            return 0;
        }
        if (args.value(1) == QLatin1String("restore") && args.size() == 5) {
            const int killAt = args[4].toInt();
            qm::restoreDatabase(args[2], args[3], QDateTime(QDate(2026, 3, 4), QTime(9, 30)), [killAt](qm::RestoreStep s) {
                if (int(s) == killAt)
                    std::raise(SIGKILL);
            });
            return 0;
        }
        if (args.value(1) == QLatin1String("backup") && args.size() == 5) {
            std::signal(SIGXFSZ, SIG_IGN); // a write past the limit fails instead
            struct rlimit rl;
            rl.rlim_cur = rl.rlim_max = rlim_t(args[4].toLongLong());
            ::setrlimit(RLIMIT_FSIZE, &rl);
            qm::backupDatabase(args[2], args[3]);
            return 0;
        }
    } catch (const qm::DbError &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.description()));
        return 1;
    }
    return 2;
}

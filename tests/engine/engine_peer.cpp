// The other program in the locking tests.
//   engine_peer open FILE        opens FILE as a program of the suite does,
//                                prints "open" and waits to be killed
//   engine_peer exclusive FILE MS  holds the compaction lock for MS ms
//   engine_peer write FILE MS    holds a write transaction for MS ms
//   engine_peer retype FILE CODE NAME  changes the vendor CODE's name as the
//                                vendor list would, prints "updated"
//   engine_peer purge FILE CUTOFF  purges the orders dated on or before
//                                CUTOFF (YYYY,MM,DD), prints "purged"
// A FILE of a folder holding orders.conn stands for that server database.
#include "database.h"
#include "purgeorders.h"
#include "recordset.h"

#include <QCoreApplication>
#include <QThread>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3)
        return 2;
    const QString mode = args[1];
    const QString path = args[2];
    const int ms = args.value(3, QStringLiteral("0")).toInt();
    try {
        if (mode == QStringLiteral("open")) {
            auto db = qm::Database::open(path);
            std::printf("open\n");
            std::fflush(stdout);
            for (;;)
                QThread::sleep(60);
        }
        if (mode == QStringLiteral("exclusive")) {
            auto lock = qm::ExclusiveLock::acquire(path);
            std::printf("locked\n");
            std::fflush(stdout);
            QThread::msleep(ms);
            return 0;
        }
        if (mode == QStringLiteral("write")) {
            auto db = qm::Database::open(path);
            qm::Database::Transaction tx(*db);
            db->exec(QStringLiteral("INSERT INTO Catagory (CatagoryDesc) VALUES (?)"), {QStringLiteral("peer")}, "peer");
            std::printf("writing\n");
            std::fflush(stdout);
            QThread::msleep(ms);
            tx.commit();
            return 0;
        }
        if (mode == QStringLiteral("retype") && args.size() >= 5) {
            auto db = qm::Database::open(path);
            auto rs =
                qm::Recordset::open(db, qm::RecordSource::filtered(QStringLiteral("VENDOR"),
                                                                   qm::Condition::equal(QStringLiteral("VENDORCODE"), args[3])));
            rs->moveFirst();
            rs->edit();
            rs->setValue(QStringLiteral("VENDORNAME"), args[4]);
            rs->update();
            std::printf("updated\n");
            return 0;
        }
        if (mode == QStringLiteral("purge") && args.size() >= 4) {
            auto db = qm::Database::open(path);
            qm::purgeOrders(*db, args[3]);
            std::printf("purged\n");
            return 0;
        }
    } catch (const qm::DbError &e) {
        std::printf("error %d %s\n", e.number(), qPrintable(e.description()));
        return 1;
    }
    return 2;
}

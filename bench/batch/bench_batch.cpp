// The batch windows: how long the inventory update and the purge windows take
// to open on 100,000 and 1,000,000 orders against an empty file (targets:
// within 1.5 times); the purge of a tenth of 100,000 orders against the bare
// engine's deletes (target: within 3 times); and the purge's peak memory on
// 100,000 and 1,000,000 orders, which must not grow with them (target: at
// 1,000,000 within 1.5 times of 100,000). Each purge runs in a process of its
// own.
//
//   bench_batch            the benchmark
//   bench_batch --purge DIR CUTOFF, --bare-purge DIR CUTOFF
//                          one run, in the process of its own
#include "benchkit.h"
#include "database.h"
#include "messagebox.h"
#include "postingdialog.h"
#include "purgedialog.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <cstdio>
#include <sqlite3.h>

using namespace qm::bench;

namespace {

template <class Window>
double openWindowMs(const QString &dir)
{
    const QString old = QDir::currentPath();
    QDir::setCurrent(dir);
    QElapsedTimer t;
    t.start();
    double elapsed = 0;
    {
        Window w;
        w.show();
        w.grab();
        elapsed = ms(t);
    }
    QDir::setCurrent(old);
    return elapsed;
}

int purgeRun(const QString &dir, const QString &cutOff)
{
    QDir::setCurrent(dir);
    int messages = 0;
    qm::setMessageAnswerer([&](const qm::MessageRequest &r) {
        std::fprintf(stderr, "message: %s\n", qPrintable(r.text));
        ++messages;
        return QMessageBox::Ok;
    });
    qm::batch::PurgeDialog w;
    w.findChild<QLineEdit *>(QStringLiteral("Text1"))->setText(cutOff);
    QElapsedTimer t;
    t.start();
    w.findChild<QPushButton *>(QStringLiteral("CmdPost"))->click();
    const double elapsed = ms(t);
    if (messages || w.findChild<QLineEdit *>(QStringLiteral("frmText1"))->text() != QLatin1String("Files have been Purged."))
        return 1;
    childResult({{QStringLiteral("ms"), elapsed}, {QStringLiteral("mb"), peakMemoryMb()}});
    return 0;
}

int barePurgeRun(const QString &dir, const QString &cutOff)
{
    sqlite3 *h = nullptr;
    if (sqlite3_open(qm::Database::pathIn(dir).toUtf8().constData(), &h) != SQLITE_OK)
        return 1;
    const QByteArray iso = QString(cutOff).replace(QLatin1Char(','), QLatin1Char('-')).toLatin1();
    QElapsedTimer t;
    t.start();
    bool ok = sqlite3_exec(h, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
    for (const char *s : {"DELETE FROM PODET WHERE ORDERNO IN (SELECT ORDERNO FROM POHDR WHERE ORDERTYPE = 'PO' COLLATE BINARY "
                          "AND ORDERDATE <= ?)",
                          "DELETE FROM POHDR WHERE ORDERTYPE = 'PO' COLLATE BINARY AND ORDERDATE <= ?",
                          "DELETE FROM QTDET WHERE ORDERNO IN (SELECT ORDERNO FROM QTHDR WHERE ORDERTYPE = 'IV' COLLATE BINARY "
                          "AND ORDERDATE <= ?)",
                          "DELETE FROM QTHDR WHERE ORDERTYPE = 'IV' COLLATE BINARY AND ORDERDATE <= ?"}) {
        sqlite3_stmt *st = nullptr;
        ok = ok && sqlite3_prepare_v2(h, s, -1, &st, nullptr) == SQLITE_OK
             && sqlite3_bind_text(st, 1, iso.constData(), int(iso.size()), SQLITE_TRANSIENT) == SQLITE_OK
             && sqlite3_step(st) == SQLITE_DONE;
        sqlite3_finalize(st);
    }
    ok = ok && sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    const double elapsed = ms(t);
    sqlite3_close(h);
    if (!ok)
        return 1;
    childResult({{QStringLiteral("ms"), elapsed}, {QStringLiteral("mb"), peakMemoryMb()}});
    return 0;
}

// The window opening on each size against the empty file.
void startUp(Report &report, const char *name, double (*open)(const QString &), const QString &empty, const QString &mid,
             const QString &big)
{
    for (const auto &[label, dir] : {std::pair{"100,000", mid}, std::pair{"1,000,000", big}}) {
        const Pair p = alternate([&] { return open(dir); }, [&] { return open(empty); });
        report.figure(QStringLiteral("%1 window opening on %2 orders").arg(QString::fromLatin1(name), QString::fromLatin1(label)),
                      p.project, "ms");
        report.figure(QStringLiteral("%1 window opening on no orders").arg(QString::fromLatin1(name)), p.baseline, "ms");
        report.target(QStringLiteral("%1 window, %2 orders / none").arg(QString::fromLatin1(name), QString::fromLatin1(label)),
                      p.ratio(), 1.5);
    }
}

struct PurgeFigures {
    Figures ms, mb, bareMs, bareMb;
};

// Alternating runs of the purge and of the bare deletes, each in a process of
// its own; on a fresh copy of the data each time when copy is set (the runs
// delete), else on the data itself (a cut-off that selects nothing).
PurgeFigures purges(Report &report, const QString &data, const QString &work, const QString &cutOff, bool copy)
{
    PurgeFigures out;
    const QString dir = work + QStringLiteral("/purge");
    QDir().mkpath(dir);
    for (int round = 0; round <= Runs && !report.failed(); ++round) {
        QString after[2];
        for (int side = 0; side < 2; ++side) {
            for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
                QFile::remove(qm::Database::pathIn(dir) + suffix);
            if (copy ? !copyDatabase(data, dir, report) : !QFile::link(data, qm::Database::pathIn(dir)))
                return out;
            const auto f = runChild({side == 0 ? QStringLiteral("--purge") : QStringLiteral("--bare-purge"), dir, cutOff}, report);
            if (f.isEmpty())
                return out;
            if (round == 0) {
                after[side] = orderCounts(qm::Database::pathIn(dir));
                continue; // the warm-up
            }
            (side == 0 ? out.ms : out.bareMs).values.push_back(f.value(QStringLiteral("ms")));
            (side == 0 ? out.mb : out.bareMb).values.push_back(f.value(QStringLiteral("mb")));
        }
        if (round == 0) {
            report.line(QStringLiteral("purged to %1: %2").arg(cutOff, after[0]));
            if (after[0] != after[1])
                report.failure(QStringLiteral("the bare deletes leave %1").arg(after[1]));
        }
    }
    QFile::remove(qm::Database::pathIn(dir));
    return out;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 4 && args[1] == QLatin1String("--purge"))
        return purgeRun(args[2], args[3]);
    if (args.size() == 4 && args[1] == QLatin1String("--bare-purge"))
        return barePurgeRun(args[2], args[3]);

    Report report("batch windows");
    qm::setMessageAnswerer([&](const qm::MessageRequest &r) {
        report.failure(QStringLiteral("unexpected message: ") + r.text);
        return QMessageBox::Ok;
    });
    const QString empty = database({1000, 500, 0, 0, 3}, report);
    const QString mid = database({1000, 500, 100000, 100000, 3}, report);
    const QString big = database({1000, 500, 1000000, 1000000, 3}, report);
    if (empty.isEmpty() || mid.isEmpty() || big.isEmpty())
        return report.finish();
    const QString work = cacheFolder() + QStringLiteral("/batch-%1").arg(QCoreApplication::applicationPid());
    // The windows open orders.mdb of their folder; they only open it here.
    QString dirs[3];
    const QString files[3] = {empty, mid, big};
    for (int i = 0; i < 3; ++i) {
        dirs[i] = work + QStringLiteral("/open%1").arg(i);
        QDir().mkpath(dirs[i]);
        QFile::link(files[i], qm::Database::pathIn(dirs[i]));
    }
    startUp(report, "inventory update", &openWindowMs<qm::batch::PostingDialog>, dirs[0], dirs[1], dirs[2]);
    startUp(report, "purge", &openWindowMs<qm::batch::PurgeDialog>, dirs[0], dirs[1], dirs[2]);

    // The time of a purge: the orders of the first 250 of the 2,500 days
    // makedb spreads them over, a tenth, on 100,000 orders.
    const QString cutOff = QDate(2020, 1, 1).addDays(249).toString(QStringLiteral("yyyy,MM,dd"));
    const PurgeFigures deleting = purges(report, mid, work, cutOff, true);
    if (!report.failed()) {
        report.figure(QStringLiteral("purge of a tenth of 100,000 orders"), deleting.ms, "ms");
        report.figure(QStringLiteral("bare deletes of the same"), deleting.bareMs, "ms");
        report.target(QStringLiteral("purge / bare deletes"), deleting.ms.median() / deleting.bareMs.median(), 3);
        report.figure(QStringLiteral("its peak memory"), deleting.mb, "MB");
        report.figure(QStringLiteral("peak memory of the bare deletes"), deleting.bareMb, "MB");
    }
    // Its memory as the orders grow: a run goes through every header whatever
    // it deletes; one with a cut-off before every order reads them all and
    // deletes none, so it runs on the kept files themselves.
    const QString beforeAll = QStringLiteral("2019,12,31");
    const PurgeFigures at100k = purges(report, mid, work, beforeAll, false);
    const PurgeFigures at1m = purges(report, big, work, beforeAll, false);
    if (!report.failed()) {
        for (const auto &[label, f] : {std::pair{"100,000", &at100k}, std::pair{"1,000,000", &at1m}}) {
            const QString l = QString::fromLatin1(label);
            report.figure(QStringLiteral("purge going through %1 orders, time").arg(l), f->ms, "ms");
            report.figure(QStringLiteral("purge going through %1 orders, peak memory").arg(l), f->mb, "MB");
            report.figure(QStringLiteral("bare deletes on %1 orders, peak memory").arg(l), f->bareMb, "MB");
        }
        report.target(QStringLiteral("purge peak memory, 1,000,000 / 100,000 orders"), at1m.mb.median() / at100k.mb.median(), 1.5);
    }
    for (const QString &d : dirs)
        QFile::remove(qm::Database::pathIn(d));
    QDir(work).removeRecursively();
    return report.finish();
}

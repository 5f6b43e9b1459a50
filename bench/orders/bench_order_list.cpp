// The purchase order list on a large file: first screen on 1,000,000 headers
// against 10 headers, a search and a sort, peak memory; the bare SQLite
// queries of the same rows are the baseline.
#include "application.h"
#include "database.h"
#include "frmpolst.h"
#include "frmsearch.h"
#include "messagebox.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <sqlite3.h>

namespace {

long peakRssKb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

QString makeDb(const QString &dir, int orders)
{
    QDir().mkpath(dir);
    const QString path = qm::Database::pathIn(dir);
    QProcess p;
    p.start(QStringLiteral(QM_BIN_DIR "/makedb"),
            {path, QStringLiteral("--orders"), QString::number(orders), QStringLiteral("--parties"), QStringLiteral("1000"),
             QStringLiteral("--lines"), QStringLiteral("0")});
    p.waitForFinished(-1);
    return path;
}

double firstScreenMs(const QString &dir)
{
    const QString old = QDir::currentPath();
    QDir::setCurrent(dir);
    QElapsedTimer t;
    t.start();
    qm::orders::OrderProgram program(qm::orders::purchaseSide());
    auto *list = new qm::orders::FrmPOlst(program);
    list->show();
    list->grab(); // paints the whole window once
    const double ms = t.nsecsElapsed() / 1e6;
    delete list;
    QDir::setCurrent(old);
    return ms;
}

double bareMs(const QString &path, const char *sql, int rows)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    QElapsedTimer t;
    t.start();
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    int n = 0;
    while (sqlite3_step(st) == SQLITE_ROW && (rows < 0 || n < rows)) {
        for (int c = 0; c < sqlite3_column_count(st); ++c)
            sqlite3_column_text(st, c);
        ++n;
    }
    sqlite3_finalize(st);
    const double ms = t.nsecsElapsed() / 1e6;
    sqlite3_close(db);
    return ms;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    qm::initApplication(app);
    qm::setMessageAnswerer([](const qm::MessageRequest &r) {
        std::printf("unexpected message: %s\n", qPrintable(r.text));
        return QMessageBox::Ok;
    });
    QTemporaryDir tmp;
    const QString small = tmp.path() + QStringLiteral("/small"), big = tmp.path() + QStringLiteral("/big");
    const int bigRows = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 1000000;
    makeDb(small, 10);
    const QString bigPath = makeDb(big, bigRows);

    firstScreenMs(small); // warm up fonts and styles
    const double smallMs = firstScreenMs(small);
    const double bigMs = firstScreenMs(big);
    std::printf("order list, first screen: %d rows %.1f ms, 10 rows %.1f ms, ratio %.2f (target <= 2)\n", bigRows, bigMs,
                smallMs, bigMs / smallMs);
    std::printf("  baseline, bare SQLite first 50 rows: %.2f ms; all %d keys: %.1f ms\n",
                bareMs(bigPath, "SELECT * FROM POHDR ORDER BY rowid", 50), bigRows,
                bareMs(bigPath, "SELECT rowid FROM POHDR ORDER BY rowid", -1));

    QDir::setCurrent(big);
    qm::orders::OrderProgram program(qm::orders::purchaseSide());
    qm::orders::FrmPOlst list(program);
    list.show();
    list.grab();
    QTimer::singleShot(0, [] {
        auto answer = [] {
            if (auto *d = qobject_cast<qm::FrmSearch *>(QApplication::activeModalWidget())) {
                d->Criteria->setText(QStringLiteral("vendor 1*"));
                d->Filter->click();
                return true;
            }
            return false;
        };
        if (!answer())
            QTimer::singleShot(10, answer);
    });
    QElapsedTimer t;
    t.start();
    list.CmdSearch_Click();
    list.grab();
    const double searchMs = t.nsecsElapsed() / 1e6;
    t.restart();
    const int found = list.Data1->recordset().recordCount();
    const double countMs = t.nsecsElapsed() / 1e6;
    t.restart();
    list.DBGrid1_HeadClick(4);
    list.grab();
    const double sortMs = t.nsecsElapsed() / 1e6;
    std::printf("search vendor 1*: first screen %.1f ms, all %d rows read %.1f ms more (target < 2000); "
                "sort by vendor name: %.1f ms (target < 2000)\n",
                searchMs, found, countMs, sortMs);
    std::printf("  baseline, bare SQLite: search %.1f ms, sort %.1f ms\n",
                bareMs(bigPath, "SELECT rowid FROM POHDR WHERE VENDORNAME LIKE 'vendor 1%'", -1),
                bareMs(bigPath, "SELECT rowid FROM POHDR WHERE VENDORNAME LIKE 'vendor 1%' ORDER BY VENDORNAME, rowid", -1));
    std::printf("peak memory: %.1f MB (target < 200)\n", peakRssKb() / 1024.0);
    return 0;
}

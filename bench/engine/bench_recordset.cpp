// Benchmark: a record set over 1,000,000 POHDR rows made by makedb. Opening
// it and reading its first 50 rows should take under 1 s and 150 MB of peak
// memory, a FindFirst by order number under 10 ms. The bare SQLite queries
// that read the same rows are timed in the same run as the baseline.
#include "database.h"
#include "recordset.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <sqlite3.h>
#include <vector>

namespace {

constexpr int Orders = 1000000;
constexpr int FirstRows = 50;

// Peak and current resident memory of this process, in MB.
double statusMb(const char *key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(int(qstrlen(key))).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return -1;
}

double ms(const QElapsedTimer &t) { return double(t.nsecsElapsed()) / 1e6; }

bool makeFile(const QString &path)
{
    QProcess p;
    p.start(QStringLiteral(QM_BIN_DIR "/makedb"),
            {QStringLiteral("--orders"), QString::number(Orders), QStringLiteral("--lines"), QStringLiteral("0"), path});
    if (!p.waitForFinished(600000) || p.exitCode() != 0) {
        std::fprintf(stderr, "makedb failed: %s\n", p.readAllStandardError().constData());
        return false;
    }
    return true;
}

// The baseline: the engine's own API, no record set.
const char *const FindNumbers[] = {"765432", "1", "999999", "500000", "123456"};

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct Baseline {
    double firstRowsMs = 0, allKeysMs = 0, findMs = 0;
};

Baseline bareSqlite(const QString &path)
{
    Baseline b;
    sqlite3 *h = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &h, SQLITE_OPEN_READONLY, nullptr);
    auto run = [&](const char *sql, const char *text, int columns) {
        QElapsedTimer t;
        t.start();
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(h, sql, -1, &st, nullptr);
        if (text)
            sqlite3_bind_text(st, 1, text, -1, SQLITE_STATIC);
        qint64 sink = 0;
        while (sqlite3_step(st) == SQLITE_ROW)
            for (int i = 0; i < columns; ++i)
                sink += sqlite3_column_bytes(st, i);
        sqlite3_finalize(st);
        Q_UNUSED(sink);
        return ms(t);
    };
    b.firstRowsMs = run("SELECT * FROM POHDR ORDER BY rowid LIMIT 50", nullptr, 17);
    b.allKeysMs = run("SELECT rowid FROM POHDR", nullptr, 1);
    std::vector<double> finds;
    for (const char *no : FindNumbers)
        finds.push_back(run("SELECT * FROM POHDR WHERE ORDERNO = ?", no, 17));
    b.findMs = median(finds);
    sqlite3_close(h);
    return b;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The file is kept beside the benchmark, so that later runs skip making it.
    const QString dataDir = QCoreApplication::applicationDirPath() + QStringLiteral("/bench-data");
    QDir().mkpath(dataDir);
    const QString path = qm::Database::pathIn(dataDir, QStringLiteral("orders-1m.mdb"));
    bool fresh = false;
    try {
        auto probe = qm::Database::open(path);
        qm::Statement q = probe->exec(QStringLiteral("SELECT count(*) FROM POHDR"), {}, "bench");
        fresh = !(q.next() && q.value(0).toInt() == Orders);
    } catch (const qm::DbError &) {
        fresh = true;
    }
    if (fresh) {
        for (const QString &s : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
            QFile::remove(path + s);
        std::printf("making %s with makedb --orders %d --lines 0 ...\n", qPrintable(path), Orders);
        std::fflush(stdout);
        if (!makeFile(path))
            return 1;
    }

    const double rssBefore = statusMb("VmRSS:");
    double openMs = 0, firstRowsMs = 0, gridMs = 0, orderedOpenMs = 0, orderedFindMs = 0;
    std::vector<double> finds;
    try {
        QElapsedTimer t;
        t.start();
        auto db = qm::Database::open(path);
        auto rs = qm::Recordset::open(db, qm::RecordSource::ofTable(QStringLiteral("POHDR")));
        openMs = ms(t);
        // The data control's way: move through the first rows, reading every field.
        qint64 sink = 0;
        const int n = int(rs->fieldNames().size());
        for (int i = 0; i < FirstRows && !rs->eof(); ++i, rs->moveNext())
            for (int f = 0; f < n; ++f)
                sink += rs->value(f).toString().size();
        firstRowsMs = ms(t);
        // The grid's way: rows by position, read in pages (the next rows,
        // which no move has read yet).
        QElapsedTimer g;
        g.start();
        auto list = rs->clone();
        for (int i = FirstRows; i < 2 * FirstRows; ++i)
            sink += list->rowAt(i).size();
        gridMs = ms(g);
        for (const char *no : FindNumbers) {
            QElapsedTimer f;
            f.start();
            const bool found = rs->findFirst(qm::Condition::equal(QStringLiteral("ORDERNO"), QString::fromLatin1(no)));
            finds.push_back(ms(f));
            if (!found) {
                std::fprintf(stderr, "order %s not found\n", no);
                return 1;
            }
        }
        // A list in order of its order numbers, as the order list shows it.
        QElapsedTimer o;
        o.start();
        auto ordered = qm::Recordset::open(db, qm::RecordSource::filtered(QStringLiteral("POHDR"), {}, QStringLiteral("ORDERNO")));
        orderedOpenMs = ms(o);
        o.restart();
        ordered->findFirst(qm::Condition::equal(QStringLiteral("ORDERNO"), QStringLiteral("765432")));
        orderedFindMs = ms(o);
        Q_UNUSED(sink);
        if (rs->recordCount() != Orders) {
            std::fprintf(stderr, "record count %d\n", rs->recordCount());
            return 1;
        }
    } catch (const qm::DbError &e) {
        std::fprintf(stderr, "engine error: %s\n", qPrintable(e.description()));
        return 1;
    }
    const double peak = statusMb("VmHWM:");
    const double findMedian = median(finds);
    std::sort(finds.begin(), finds.end());
    const Baseline b = bareSqlite(path);

    std::printf("Record set over %d POHDR rows\n", Orders);
    std::printf("  open + first %d rows (moves, all fields): %8.1f ms   (target < 1000 ms)\n", FirstRows, firstRowsMs);
    std::printf("    of which Database::open + Recordset::open: %8.1f ms\n", openMs);
    std::printf("  next %d rows by position (grid pages):    %8.3f ms\n", FirstRows, gridMs);
    std::printf("  peak resident memory:                     %8.1f MB   (target < 150 MB; %.1f MB before opening)\n", peak,
                rssBefore);
    std::printf("  FindFirst by order number, median / max:  %8.3f / %.3f ms   (target < 10 ms)\n", findMedian,
                finds.back());
    std::printf("  ordered by ORDERNO: open %.1f ms, FindFirst %.3f ms\n", orderedOpenMs, orderedFindMs);
    std::printf("Baseline, bare SQLite on the same file\n");
    std::printf("  first %d rows (SELECT * ... LIMIT 50):    %8.3f ms   ratio %.0fx\n", FirstRows, b.firstRowsMs,
                firstRowsMs / std::max(b.firstRowsMs, 1e-3));
    std::printf("  all %d row keys (SELECT rowid):      %8.1f ms   ratio %.2fx\n", Orders, b.allKeysMs,
                firstRowsMs / std::max(b.allKeysMs, 1e-3));
    std::printf("  one order by number:                      %8.3f ms   ratio %.1fx\n", b.findMs,
                findMedian / std::max(b.findMs, 1e-3));
    const bool ok = firstRowsMs < 1000 && peak < 150 && finds.back() < 10;
    std::printf("%s\n", ok ? "targets met" : "TARGETS MISSED");
    return ok ? 0 : 1;
}

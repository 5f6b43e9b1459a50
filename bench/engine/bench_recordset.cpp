// A record set over the 1,000,000 purchase orders of the large file, as the
// forms outside the lists open one: opening it and reading its first 50
// rows against the bare engine reading every key and those rows; the grid's
// pages by position; FindFirst by order number against the bare query of
// that order; and the peak memory. Every figure is the median of
// alternating runs.
#include "benchkit.h"
#include "database.h"
#include "recordset.h"

#include <QCoreApplication>
#include <cstdio>
#include <sqlite3.h>

using namespace qm::bench;

namespace {

// The bare queries below write the same 50 in their LIMIT, so the two must change together.
constexpr int FirstRows = 50;
// Five numbers for six rounds: the warm-up takes the first, and the last measured round comes back
// to it.
const char *const FindNumbers[] = {"765432", "1", "999999", "500000", "123456"};

// The bare engine, on a connection opened beforehand.
struct Bare {
    sqlite3 *h = nullptr;
    explicit Bare(const QString &path) { sqlite3_open_v2(path.toUtf8().constData(), &h, SQLITE_OPEN_READONLY, nullptr); }
    ~Bare() { sqlite3_close(h); }
    // Asks for the size of every column of every row, so that the baseline pays for reading the
    // fields and not just for stepping.
    qint64 run(const char *sql, const char *text = nullptr) const
    {
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(h, sql, -1, &st, nullptr);
        // SQLITE_STATIC leaves the text uncopied, so it must outlive the statement; the callers
        // pass string literals.
        if (text)
            sqlite3_bind_text(st, 1, text, -1, SQLITE_STATIC);
        qint64 sink = 0;
        while (sqlite3_step(st) == SQLITE_ROW)
            for (int i = 0; i < sqlite3_column_count(st); ++i)
                sink += sqlite3_column_bytes(st, i);
        sqlite3_finalize(st);
        return sink;
    }
};

} // namespace

// The three measurements depend on their order: the first leaves its record set in kept, and the
// paging and the finds run on it.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    Report report("record set");
    const QString path = database({1000, 500, 1000000, 1000000, 3}, report);
    // database() has already reported why, so finish() returns 1.
    if (path.isEmpty())
        return report.finish();
    // Opened outside the timings, whereas the project side opens its database within each timed
    // run.
    Bare bare(path);
    try {
        std::shared_ptr<qm::Recordset> kept;
        const Pair open = alternate(
            [&] {
                QElapsedTimer t;
                t.start();
                auto db = qm::Database::open(path);
                auto rs = qm::Recordset::open(db, qm::RecordSource::ofTable(QStringLiteral("POHDR")));
                qint64 sink = 0;
                const int n = int(rs->fieldNames().size());
                for (int i = 0; i < FirstRows && !rs->eof(); ++i, rs->moveNext())
                    for (int f = 0; f < n; ++f)
                        sink += rs->value(f).toString().size();
                // The clock stops before the row count is checked, so the check is not part of the
                // figure.
                const double elapsed = ms(t);
                if (sink == 0 || rs->recordCount() != 1000000)
                    report.failure(QStringLiteral("the record set holds %1 rows").arg(rs->recordCount()));
                // Replaces the record set of the run before, after the clock has stopped, so
                // letting go of the old one isn't timed.
                kept = rs;
                return elapsed;
            },
            [&] {
                QElapsedTimer t;
                t.start();
                bare.run("SELECT rowid FROM POHDR");
                bare.run("SELECT * FROM POHDR ORDER BY rowid LIMIT 50");
                return ms(t);
            });
        report.figure(QStringLiteral("open and first %1 rows, every field").arg(FirstRows), open.project, "ms");
        report.figure(QStringLiteral("bare: every key, then the first %1 rows").arg(FirstRows), open.baseline, "ms");
        report.target(QStringLiteral("record set open / bare"), open.ratio(), 3);

        int page = FirstRows;
        const Pair pages = alternate(
            [&] {
                QElapsedTimer t;
                t.start();
                // The warm-up reads positions 50 to 99, the first measured run 550 to 599, and the
                // fifth 2550 to 2599.
                for (int i = page; i < page + FirstRows; ++i)
                    kept->rowAt(i);
                page += 10 * FirstRows; // rows no earlier run has read
                return ms(t);
            },
            [&] {
                QElapsedTimer t;
                t.start();
                bare.run(QByteArray("SELECT * FROM POHDR WHERE rowid > " + QByteArray::number(page) + " ORDER BY rowid LIMIT 50")
                             .constData());
                return ms(t);
            });
        report.figure(QStringLiteral("%1 rows by position, as the grid reads them").arg(FirstRows), pages.project, "ms");
        report.figure(QStringLiteral("bare query of the same rows"), pages.baseline, "ms");
        // Printed for information; without a target it has no effect on the exit status.
        report.line(QStringLiteral("ratio %1").arg(pages.ratio(), 0, 'f', 2));

        int which = 0;
        const Pair finds = alternate(
            [&] {
                // Reads which without advancing it; the baseline half of the round does that, so
                // both look for the same order.
                const char *no = FindNumbers[which % 5];
                QElapsedTimer t;
                t.start();
                const bool found = kept->findFirst(qm::Condition::equal(QStringLiteral("ORDERNO"), QString::fromLatin1(no)));
                const double elapsed = ms(t);
                // A find that misses would be timed as if it had succeeded, so it fails the
                // benchmark.
                if (!found)
                    report.failure(QStringLiteral("order %1 not found").arg(QString::fromLatin1(no)));
                return elapsed;
            },
            [&] {
                QElapsedTimer t;
                t.start();
                bare.run("SELECT * FROM POHDR WHERE ORDERNO = ?", FindNumbers[which++ % 5]);
                return ms(t);
            });
        report.figure(QStringLiteral("FindFirst by order number"), finds.project, "ms");
        report.figure(QStringLiteral("bare query of that order"), finds.baseline, "ms");
        report.line(QStringLiteral("ratio %1 (the find reads the row and moves to it)").arg(finds.ratio(), 0, 'f', 2));
        // Judged by the slowest measured run, not the median: each of the five finds must stay
        // within 10 ms.
        report.target(QStringLiteral("FindFirst in ms"), finds.project.max(), 10);
    } catch (const qm::DbError &e) {
        // An engine error skips the remaining measurements, but the memory target and the outcome
        // are still printed.
        report.failure(QStringLiteral("engine error: ") + e.description());
    }
    // The peak of the whole process, with the bare queries and the row counts of database() in it;
    // makedb runs as a process of its own and is not included.
    report.target(QStringLiteral("peak memory in MB"), peakMemoryMb(), 150);
    return report.finish();
}

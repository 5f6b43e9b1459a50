// The inventory update, called as the engine's job, on the file of
// 1,000,000 purchase orders and 1,000,000 invoices of 3 lines each, against
// three baselines run in turn with it: a raw scan of both line tables (the
// target: the update within 4 times of it), the same figures computed by a
// few aggregate SQL statements, and the streaming join of headers and lines
// in header order that the update read before. The join's figures, added in
// header and line order as posting line by line does, must equal the
// update's to the last bit; the aggregate's, added in the engine's own order,
// within 1e-9.
//
//   bench_posting [--orders N]
#include "benchkit.h"
#include "database.h"
#include "postinventory.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <cmath>
#include <cstdio>
#include <sqlite3.h>

using namespace qm::bench;

namespace {

// The figures default to zero, and joinMs relies on that: a code met for the first time is
// inserted by byCode[code] and its sums start from 0. There the code field stays empty, since the
// hash key holds the code.
struct Item {
    QByteArray code;
    double qty = 0, value = 0, cost = 0;
};

// Reads the items in rowid order, so that two snapshots of the table can be compared position by
// position, as main does with fromJob and fromAggregate.
QVector<Item> items(sqlite3 *h)
{
    QVector<Item> out;
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(h, "SELECT ITEMCODE, INVENTQTY, INVENTVALUE, INVENTCOST FROM INVENT ORDER BY rowid", -1, &st, nullptr);
    // The text is copied into a QByteArray at once because SQLite's pointer is valid only until
    // the next step. A NULL figure reads as 0.
    while (sqlite3_step(st) == SQLITE_ROW)
        out.push_back({QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(st, 0))), sqlite3_column_double(st, 1),
                       sqlite3_column_double(st, 2), sqlite3_column_double(st, 3)});
    sqlite3_finalize(st);
    return out;
}

// Runs one statement and reports a failure together with its SQL. The message is allocated by
// SQLite, so it must be released with sqlite3_free, which accepts null.
bool exec(sqlite3 *h, const char *sql, Report &report)
{
    char *err = nullptr;
    if (sqlite3_exec(h, sql, nullptr, nullptr, &err) == SQLITE_OK)
        return true;
    report.failure(QStringLiteral("%1 in: %2").arg(QString::fromUtf8(err ? err : "?"), QString::fromUtf8(sql)));
    sqlite3_free(err);
    return false;
}

// Both line tables read through with the fields the update uses.
double rawScanMs(sqlite3 *h)
{
    QElapsedTimer t;
    t.start();
    double sum = 0;
    for (const char *sql : {"SELECT ORDERNO, ITEMCODE, ORDERQTY, EXTENDAMT FROM PODET",
                            "SELECT ORDERNO, ITEMCODE, ORDERQTY, EXTENDAMT FROM QTDET"}) {
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(h, sql, -1, &st, nullptr);
        while (sqlite3_step(st) == SQLITE_ROW) {
            // Every selected column is fetched, so that the scan pays for reading the values and
            // not just for stepping over rows. The sum itself matters only to the test for empty
            // tables below.
            sum += sqlite3_column_bytes(st, 0) + sqlite3_column_bytes(st, 1);
            sum += sqlite3_column_double(st, 2) + sqlite3_column_double(st, 3);
        }
        sqlite3_finalize(st);
    }
    if (sum == 0)
        std::printf("  (the line tables are empty)\n");
    return ms(t);
}

// The figures as aggregate statements compute them, written to the items.
double aggregateMs(sqlite3 *h, Report &report)
{
    QElapsedTimer t;
    t.start();
    // The order matters. Zeroing first leaves 0 in items without lines; the purchases must set
    // INVENTCOST before the sales statement multiplies by it. An item bought as 10 for 50 gets
    // cost 5; selling 4 leaves quantity 6 and value 50 - 4 * 5 = 30, with the cost still 5.
    // COLLATE BINARY makes the order type match case-sensitively, and total() gives 0 rather than
    // NULL when the amounts are all NULL.
    const char *const steps[] = {
        "BEGIN IMMEDIATE",
        "UPDATE INVENT SET INVENTQTY = 0, INVENTVALUE = 0, INVENTCOST = 0",
        "CREATE TEMP TABLE bought AS SELECT d.ITEMCODE AS code, total(d.ORDERQTY) AS qty, total(d.EXTENDAMT) AS value "
        "FROM POHDR AS h JOIN PODET AS d ON d.ORDERNO = h.ORDERNO WHERE h.ORDERTYPE = 'PO' COLLATE BINARY GROUP BY d.ITEMCODE",
        "CREATE TEMP TABLE sold AS SELECT d.ITEMCODE AS code, total(d.ORDERQTY) AS qty "
        "FROM QTHDR AS h JOIN QTDET AS d ON d.ORDERNO = h.ORDERNO WHERE h.ORDERTYPE = 'IV' COLLATE BINARY GROUP BY d.ITEMCODE",
        "UPDATE INVENT SET INVENTQTY = b.qty, INVENTVALUE = b.value, "
        "INVENTCOST = CASE WHEN b.value <> 0 AND b.qty <> 0 THEN b.value / b.qty ELSE 0 END "
        "FROM bought AS b WHERE INVENT.ITEMCODE = b.code",
        "UPDATE INVENT SET INVENTQTY = INVENTQTY - s.qty, INVENTVALUE = INVENTVALUE - s.qty * INVENTCOST "
        "FROM sold AS s WHERE INVENT.ITEMCODE = s.code",
        "COMMIT",
    };
    // A failed step ends the run with NaN instead of a time, and the later steps are not tried.
    for (const char *s : steps)
        if (!exec(h, s, report))
            return std::nan("");
    // The clock is read before the temporary tables are dropped. They must go, because the next
    // round creates them under the same names on the same connection.
    const double elapsed = ms(t);
    exec(h, "DROP TABLE bought", report);
    exec(h, "DROP TABLE sold", report);
    return elapsed;
}

// The figures of every item code from the streaming join, each line added in
// header and line order with the arithmetic of posting line by line.
double joinMs(sqlite3 *h, QHash<QByteArray, Item> *out)
{
    QElapsedTimer t;
    t.start();
    QHash<QByteArray, Item> byCode;
    QByteArray code;
    // Purchases go first: the average cost worked out after that pass is what every invoice line
    // in the second pass is charged at.
    for (const bool purchase : {true, false}) {
        sqlite3_stmt *st = nullptr;
        // The order type is tested in the ON clause, not in a WHERE, so a header of another type
        // still comes back as one row with NULL line columns. ORDER BY fixes the order of
        // addition, on which the last bits of the sums depend.
        sqlite3_prepare_v2(h,
                           purchase ? "SELECT h.rowid, d.ITEMCODE, d.ORDERQTY, d.EXTENDAMT FROM POHDR AS h "
                                      "LEFT JOIN PODET AS d ON h.ORDERTYPE = 'PO' COLLATE BINARY AND d.ORDERNO = h.ORDERNO "
                                      "ORDER BY h.rowid, d.rowid"
                                    : "SELECT h.rowid, d.ITEMCODE, d.ORDERQTY, d.EXTENDAMT FROM QTHDR AS h "
                                      "LEFT JOIN QTDET AS d ON h.ORDERTYPE = 'IV' COLLATE BINARY AND d.ORDERNO = h.ORDERNO "
                                      "ORDER BY h.rowid, d.rowid",
                           -1, &st, nullptr);
        while (sqlite3_step(st) == SQLITE_ROW) {
            // Skips the NULL rows of headers without a matching line, and also lines whose item
            // code is NULL or empty.
            if (sqlite3_column_type(st, 1) == SQLITE_NULL || sqlite3_column_bytes(st, 1) == 0)
                continue;
            // Lower-casing merges codes that differ only in ASCII case into one entry. main must
            // lower-case its codes in the same way when it looks them up.
            code = QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(st, 1))).toLower();
            Item &f = byCode[code];
            const double qty = sqlite3_column_double(st, 2);
            if (purchase) {
                f.value = f.value + sqlite3_column_double(st, 3);
                f.qty = f.qty + qty;
            } else {
                // Each line's cost is rounded and subtracted on its own. Multiplying the summed
                // quantity by the cost once could differ in the last bits, and main compares the
                // results exactly.
                const double soldCost = qty * f.cost;
                f.qty = f.qty - qty;
                f.value = f.value - soldCost;
            }
        }
        sqlite3_finalize(st);
        // Fixes the average cost between the passes, for instance 50 / 10 = 5. A zero value or
        // quantity gives cost 0, which also avoids a division by zero.
        if (purchase)
            for (Item &f : byCode)
                f.cost = (f.value != 0 && f.qty != 0) ? f.value / f.qty : 0.0;
    }
    const double elapsed = ms(t);
    if (out)
        *out = byCode;
    return elapsed;
}

// Turns a negative zero into a plain one; other values pass unchanged.
double zeroed(double v) { return v == 0 ? 0.0 : v; }

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int at = int(args.indexOf(QStringLiteral("--orders")));
    // indexOf gives -1 when the option is absent, and position 0 is the program's name. An option
    // without a value after it also falls back to 1,000,000.
    const int orders = at > 0 && at + 1 < args.size() ? args[at + 1].toInt() : 1000000;
    Report report("inventory update");
    const QString data = database({1000, 500, orders, orders, 3}, report);
    if (data.isEmpty())
        return report.finish();
    // The job and the aggregate statements both write to INVENT, so they work on a copy. The
    // process id in its name keeps runs going on at the same time apart.
    const QString work = cacheFolder() + QStringLiteral("/posting-%1").arg(QCoreApplication::applicationPid());
    if (!copyDatabase(data, work, report))
        return report.finish();
    const QString path = qm::Database::pathIn(work);
    auto db = qm::Database::open(path);
    // A second connection to the same file: the job runs on db, while the baselines and the
    // snapshots go through this one.
    sqlite3 *bare = nullptr;
    sqlite3_open(path.toUtf8().constData(), &bare);

    Figures project, raw, aggregate, join;
    QVector<Item> fromAggregate, fromJob;
    QHash<QByteArray, Item> fromJoin;
    // Makes Runs + 1 passes, of which pass 0 is not recorded, so each series ends with Runs values
    // when nothing fails.
    for (int round = 0; round <= Runs && !report.failed(); ++round) {
        // The first round is the warm-up, and gives the figures compared.
        QElapsedTimer t;
        t.start();
        try {
            qm::postInventory(*db);
        } catch (const qm::DbError &e) {
            report.failure(QStringLiteral("the update failed: ") + e.description());
            break;
        }
        const double jobMs = ms(t);
        // Must be read before aggregateMs runs, which zeroes and rewrites the same INVENT columns.
        if (round == 0)
            fromJob = items(bare);
        const double rawMs = rawScanMs(bare);
        const double aggregateTime = aggregateMs(bare, report);
        if (round == 0)
            fromAggregate = items(bare);
        const double joinTime = joinMs(bare, round == 0 ? &fromJoin : nullptr);
        if (round > 0) {
            project.values.push_back(jobMs);
            raw.values.push_back(rawMs);
            aggregate.values.push_back(aggregateTime);
            join.values.push_back(joinTime);
        }
    }
    // Both connections are closed before the folder that holds their file is removed at the end.
    sqlite3_close(bare);
    db.reset();
    if (!report.failed()) {
        int differentBits = 0, beyondAggregate = 0;
        for (int i = 0; i < fromJob.size(); ++i) {
            const Item &j = fromJob[i];
            // An item without any line is missing from the join's hash and gets a default Item, so
            // its stored figures are expected to be zero.
            const Item r = fromJoin.value(j.code.toLower());
            if (zeroed(j.qty) != zeroed(r.qty) || zeroed(j.value) != zeroed(r.value) || zeroed(j.cost) != zeroed(r.cost))
                ++differentBits;
            const Item &a = fromAggregate.value(i);
            // The difference is relative to the larger magnitude, but never to less than 1, so
            // small figures are compared absolutely. 2,000,000 against 2,000,000.001 gives 5e-10
            // and passes; 0.5 against 0.500000002 gives 2e-9 and does not.
            auto rel = [](double x, double y) { return std::abs(x - y) / std::max({std::abs(x), std::abs(y), 1.0}); };
            if (a.code != j.code || rel(a.qty, j.qty) > 1e-9 || rel(a.value, j.value) > 1e-9 || rel(a.cost, j.cost) > 1e-9)
                ++beyondAggregate;
        }
        report.line(QStringLiteral("%1 items: %2 differ in any bit from the join's figures, %3 beyond 1e-9 from the aggregate's")
                        .arg(fromJob.size())
                        .arg(differentBits)
                        .arg(beyondAggregate));
        // An empty item list counts as a failure too; otherwise a run that compared nothing would
        // show no differences and pass.
        if (fromJob.isEmpty() || differentBits || beyondAggregate)
            report.failure(QStringLiteral("the update's figures are not those of posting line by line"));
        report.figure(QStringLiteral("inventory update"), project, "ms");
        report.figure(QStringLiteral("raw scan of both line tables"), raw, "ms");
        report.figure(QStringLiteral("aggregate SQL computing and writing the same"), aggregate, "ms");
        report.figure(QStringLiteral("streaming join of headers and lines in header order"), join, "ms");
        report.line(QStringLiteral("ratios: %1 to the aggregate SQL, %2 to the streaming join")
                        .arg(project.median() / aggregate.median(), 0, 'f', 2)
                        .arg(project.median() / join.median(), 0, 'f', 2));
        report.target(QStringLiteral("inventory update / raw scan of the lines"), project.median() / raw.median(), 4);
    }
    QDir(work).removeRecursively();
    return report.finish();
}

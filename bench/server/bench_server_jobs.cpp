// The inventory update and the order purge, called as the engine's jobs, on a file
// made by makedb (by default 10,000 items, 100,000 purchase orders and 100,000
// invoices of 5 lines each), each timed against the bare engine computing or
// deleting the same in a few statements on a copy of the same file, in the
// same run. The results of both are compared. Targets: each within 3 times
// its baseline. Then the same on a server database holding the same rows (a
// PostgreSQL server the benchmark starts for itself, as the tests do),
// against bare SQL on the same server.
//
//   bench_posting [--items N] [--orders N] [--lines N]
#include "database.h"
#include "dbcopy.h"
#include "pgserver.h"
#include "postinventory.h"
#include "purgeorders.h"
#include "benchkit.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sqlite3.h>

namespace {

// The value is the argument after the name, so "--items 500" gives 500. A name that is absent or
// stands last gives the fallback, while a value that is not a whole number becomes 0 through
// toInt.
int option(const QStringList &args, const char *name, int fallback)
{
    const int i = int(args.indexOf(QString::fromLatin1(name)));
    return i >= 0 && i + 1 < args.size() ? args[i + 1].toInt() : fallback;
}

// A failing statement ends the process, so callers check nothing and no figure is printed for a
// baseline that stopped halfway.
void bare(sqlite3 *h, const char *sql)
{
    char *err = nullptr;
    if (sqlite3_exec(h, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        std::fprintf(stderr, "bench: %s\n  in: %s\n", err ? err : "?", sql);
        std::exit(1);
    }
}

// One statement with one bound text value.
void bare(sqlite3 *h, const char *sql, const QByteArray &value)
{
    sqlite3_stmt *st = nullptr;
    // The chain stops at the first call that fails, and sqlite3_errmsg then describes that one.
    // SQLITE_TRANSIENT makes SQLite take its own copy of the text. Only SQLITE_DONE passes, so a
    // statement that returns a row counts as failed here.
    if (sqlite3_prepare_v2(h, sql, -1, &st, nullptr) != SQLITE_OK
        || sqlite3_bind_text(st, 1, value.constData(), int(value.size()), SQLITE_TRANSIENT) != SQLITE_OK
        || sqlite3_step(st) != SQLITE_DONE) {
        std::fprintf(stderr, "bench: %s\n  in: %s\n", sqlite3_errmsg(h), sql);
        std::exit(1);
    }
    // sqlite3_close refuses to close a connection that still has prepared statements, so each one
    // is finalized here.
    sqlite3_finalize(st);
}

// VACUUM INTO writes a freshly packed file and needs a target that is absent or empty. Both sides
// of a comparison are copied this way, so neither starts with a more fragmented file.
void copyDatabase(const QString &from, const QString &to)
{
    auto db = qm::Database::open(from);
    db->exec(QStringLiteral("VACUUM INTO ?"), {to}, "bench copy");
}

struct Item {
    QString code;
    double qty, value, cost;
};

// The order matters: main compares two of these lists position by position, not by looking up the
// code.
QVector<Item> items(const QString &path)
{
    auto db = qm::Database::open(path);
    qm::Statement q =
        db->exec(QStringLiteral("SELECT ITEMCODE, INVENTQTY, INVENTVALUE, INVENTCOST FROM INVENT ORDER BY rowid"), {}, "bench");
    QVector<Item> out;
    while (q.next())
        out.push_back({q.value(0).toString(), q.value(1).toDouble(), q.value(2).toDouble(), q.value(3).toDouble()});
    return out;
}

// Four scalar subqueries make exactly one row, so a single next() is enough. The result is a text
// so that main can both print it and compare two databases with ==.
QString counts(const QString &path)
{
    auto db = qm::Database::open(path);
    qm::Statement q = db->exec(QStringLiteral("SELECT (SELECT count(*) FROM POHDR), (SELECT count(*) FROM PODET), "
                                              "(SELECT count(*) FROM QTHDR), (SELECT count(*) FROM QTDET)"),
                               {}, "bench");
    q.next();
    return QStringLiteral("POHDR %1, PODET %2, QTHDR %3, QTDET %4")
        .arg(q.value(0).toLongLong())
        .arg(q.value(1).toLongLong())
        .arg(q.value(2).toLongLong())
        .arg(q.value(3).toLongLong());
}

// The bare engine's own connection to the file, for the baselines.
sqlite3 *bareOpen(const QString &path)
{
    sqlite3 *h = nullptr;
    // Without SQLITE_OPEN_CREATE a wrong path is an error, not a new empty database that would
    // make the baseline look fast.
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &h, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "bench: cannot open %s\n", qPrintable(path));
        std::exit(1);
    }
    return h;
}

// Runs a job on the database in dir as the batch window does; returns its
// time in ms, or -1 with the error's text.
template <class Job>
double runJob(const QString &dir, Job job, QString *error)
{
    // The database is opened before the clock starts, so the figure covers the job alone.
    // Nanoseconds divided by 1e6 keep the fraction: 2,500,000 ns is 2.5 ms. The text in error is
    // set only when the job throws.
    auto db = qm::Database::open(qm::Database::pathIn(dir));
    QElapsedTimer t;
    t.start();
    try {
        job(*db);
    } catch (const qm::DbError &e) {
        *error = e.description();
        return -1;
    }
    return t.nsecsElapsed() / 1e6;
}

// Bare SQL on the server: each statement in turn, the last bound with value.
void bareServer(const QString &conninfo, const std::vector<const char *> &sqls, const QByteArray &value = {})
{
    // The callers start their clock before this call and stop it after PQfinish, so connecting is
    // part of the baseline's time. One connection serves the whole list because the transaction
    // and the temporary tables belong to the session.
    PGconn *c = PQconnectdb(conninfo.toUtf8().constData());
    for (const char *sql : sqls) {
        const char *params[] = {value.constData()};
        // PostgreSQL refuses a parameter that the statement does not use, so BEGIN and COMMIT go
        // through PQexec and only statements containing $1 are bound. The null type list leaves
        // the server to infer the type of $1 from the column it is compared with.
        const bool bound = !value.isNull() && std::strstr(sql, "$1");
        PGresult *r = bound ? PQexecParams(c, sql, 1, nullptr, params, nullptr, nullptr, 0) : PQexec(c, sql);
        const auto st = PQresultStatus(r);
        if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK) {
            std::fprintf(stderr, "bench: %s\n  in: %s\n", PQresultErrorMessage(r), sql);
            std::exit(1);
        }
        PQclear(r);
    }
    PQfinish(c);
}

// dir/orders.conn naming a copy on the server of the database named `source`.
QString serverCopyIn(const QString &dir, const QString &source)
{
    const QString info = qmtest::PgServer::instance().copyOfDatabase(source);
    // WriteOnly empties an existing file, so a repeated call for the same directory points it at
    // the newest copy. The file is closed when the function returns, which puts its text on disk
    // before anyone opens the database through it.
    QFile conn(dir + QStringLiteral("/orders.conn"));
    if (info.isEmpty() || !conn.open(QIODevice::WriteOnly)) {
        std::fprintf(stderr, "bench: no server copy: %s\n", qPrintable(qmtest::PgServer::instance().error()));
        std::exit(1);
    }
    conn.write(info.toUtf8() + "\n");
    return info;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int itemCount = option(args, "--items", 10000);
    const int orderCount = option(args, "--orders", 100000);
    const int lineCount = option(args, "--lines", 5);
    // Progress is told as the window would be told it.
    qint64 told = 0;
    const qm::ProgressCallback progress = [&](const qm::JobProgress &) { ++told; };

    QTemporaryDir work;
    // Each database gets a directory of its own, since the jobs and the comparisons find a
    // database by its directory. All of them go when work is destroyed at the end of main.
    auto dir = [&](const char *name) {
        QDir(work.path()).mkdir(QString::fromLatin1(name));
        return work.path() + QLatin1Char('/') + QString::fromLatin1(name);
    };
    const QString made = qm::Database::pathIn(dir("made"));
    QElapsedTimer t;
    t.start();
    QProcess makedb;
    // The order count is passed for purchases and for sales alike: by default 100,000 of each,
    // which at 5 lines makes 500,000 detail rows on either side.
    makedb.start(QStringLiteral(MAKEDB),
                 {QStringLiteral("--items"), QString::number(itemCount), QStringLiteral("--parties"), QStringLiteral("500"),
                  QStringLiteral("--orders"), QString::number(orderCount), QStringLiteral("--sales"), QString::number(orderCount),
                  QStringLiteral("--lines"), QString::number(lineCount), made});
    // The -1 waits without a time limit, as a large file can take long to make. A program that
    // could not be started makes the wait return false.
    if (!makedb.waitForFinished(-1) || makedb.exitCode() != 0) {
        std::fprintf(stderr, "bench: makedb failed\n");
        return 1;
    }
    std::printf("posting and purge: %d items, %d purchase orders and %d invoices of %d lines (made in %.0f ms)\n", itemCount,
                orderCount, orderCount, lineCount, double(t.elapsed()));

    // --- The inventory update ---
    const QString postDir = dir("post"), bareDir = dir("postbare");
    // Both copies come from the same file, which is itself left unposted and unpurged: the purge
    // and the server database below start from it again.
    copyDatabase(made, qm::Database::pathIn(postDir));
    copyDatabase(made, qm::Database::pathIn(bareDir));
    QString error;
    const double postMs = runJob(
        postDir, [&](qm::Database &db) { qm::postInventory(db, progress); }, &error);
    if (postMs < 0) {
        std::fprintf(stderr, "bench: the posting did not complete: %s\n", qPrintable(error));
        return 1;
    }
    double bareMs = 0;
    {
        sqlite3 *h = bareOpen(qm::Database::pathIn(bareDir));
        t.start();
        // IMMEDIATE takes the write lock at the start, and one transaction around the statements
        // means a single commit instead of one for each.
        bare(h, "BEGIN IMMEDIATE");
        // Items that were neither bought nor sold are matched by no later UPDATE, so their old
        // figures have to be cleared here.
        bare(h, "UPDATE INVENT SET INVENTQTY = 0, INVENTVALUE = 0, INVENTCOST = 0");
        // Grouping leaves one row for an item, so the UPDATE that joins to it has one figure to
        // take. total() gives 0.0 where sum() would give NULL, and COLLATE BINARY makes the order
        // type match by exact case.
        bare(h, "CREATE TEMP TABLE bought AS SELECT d.ITEMCODE AS code, total(d.ORDERQTY) AS qty, total(d.EXTENDAMT) AS value "
                "FROM POHDR AS h JOIN PODET AS d ON d.ORDERNO = h.ORDERNO WHERE h.ORDERTYPE = 'PO' COLLATE BINARY GROUP BY "
                "d.ITEMCODE");
        bare(h, "CREATE TEMP TABLE sold AS SELECT d.ITEMCODE AS code, total(d.ORDERQTY) AS qty "
                "FROM QTHDR AS h JOIN QTDET AS d ON d.ORDERNO = h.ORDERNO WHERE h.ORDERTYPE = 'IV' COLLATE BINARY GROUP BY "
                "d.ITEMCODE");
        // The cost is the average price paid: 10 bought for 50 gives a cost of 5. The CASE keeps a
        // zero quantity from being divided by.
        bare(h, "UPDATE INVENT SET INVENTQTY = b.qty, INVENTVALUE = b.value, "
                "INVENTCOST = CASE WHEN b.value <> 0 AND b.qty <> 0 THEN b.value / b.qty ELSE 0 END "
                "FROM bought AS b WHERE INVENT.ITEMCODE = b.code");
        // Must follow the purchases, because sales are taken off at the cost just set. With 10
        // bought for 50 and 4 sold, 6 remain worth 50 - 4 * 5 = 30. An item sold but never bought
        // ends with a negative quantity and a value of 0.
        bare(h, "UPDATE INVENT SET INVENTQTY = INVENTQTY - s.qty, INVENTVALUE = INVENTVALUE - s.qty * INVENTCOST "
                "FROM sold AS s WHERE INVENT.ITEMCODE = s.code");
        bare(h, "COMMIT");
        // The clock stops after COMMIT, so writing the changes out is counted and dropping the
        // temporary tables is not.
        bareMs = t.nsecsElapsed() / 1e6;
        bare(h, "DROP TABLE bought");
        bare(h, "DROP TABLE sold");
        sqlite3_close(h);
    }
    const QVector<Item> posted = items(qm::Database::pathIn(postDir));
    const QVector<Item> expected = items(qm::Database::pathIn(bareDir));
    // The bare statements add in their own order, so the last digits may
    // differ: relative 1e-9, and for a figure that nets to about zero (a value
    // left when all that was bought is sold) an absolute 1e-9.
    double worst = 0;
    int differing = 0;
    // The floor of 1.0 in the divisor turns the relative test into an absolute one for small
    // figures. 2000 against 2000.000001 gives 5e-10 and passes; 0 against 5e-10 is divided by 1
    // and passes too.
    auto rel = [](double a, double b) { return a == b ? 0.0 : std::abs(a - b) / std::max({std::abs(a), std::abs(b), 1.0}); };
    for (int i = 0; i < posted.size() && i < expected.size(); ++i) {
        const double r = std::max({rel(posted[i].qty, expected[i].qty), rel(posted[i].value, expected[i].value),
                                   rel(posted[i].cost, expected[i].cost)});
        worst = std::max(worst, r);
        // A different code at the same position counts as a difference even when the figures
        // agree, since the rows are then not the same item.
        if (r > 1e-9 || posted[i].code != expected[i].code)
            ++differing;
    }
    // The loop stops at the shorter list, so missing rows would go unnoticed. With 9,999 items
    // against 10,000 the count becomes 10,000, which fails the run.
    if (posted.size() != expected.size())
        differing = int(std::max(posted.size(), expected.size()));
    std::printf("  inventory update: %8.1f ms   bare engine: %8.1f ms   ratio %.2f (target <= 3)\n", postMs, bareMs,
                postMs / bareMs);
    std::printf("    %lld items compared: %d differ beyond 1e-9 (largest difference %.3g)\n", qlonglong(posted.size()), differing,
                worst);

    // --- The purge of half the orders ---
    const QString cutOff = QDate(2020, 1, 1).addDays(1249).toString(QStringLiteral("yyyy,MM,dd"));
    const QString isoCutOff = QString(cutOff).replace(QLatin1Char(','), QLatin1Char('-'));
    const QString purgeDir = dir("purge"), purgeBareDir = dir("purgebare");
    copyDatabase(made, qm::Database::pathIn(purgeDir));
    copyDatabase(made, qm::Database::pathIn(purgeBareDir));
    const QString before = counts(qm::Database::pathIn(purgeDir));
    const double purgeMs = runJob(
        purgeDir, [&](qm::Database &db) { qm::purgeOrders(db, cutOff, progress); }, &error);
    if (purgeMs < 0) {
        std::fprintf(stderr, "bench: the purge did not complete: %s\n", qPrintable(error));
        return 1;
    }
    double purgeBareMs = 0;
    {
        sqlite3 *h = bareOpen(qm::Database::pathIn(purgeBareDir));
        const QByteArray c = isoCutOff.toLatin1();
        t.start();
        bare(h, "BEGIN IMMEDIATE");
        // Detail rows go before their headers, because they are found through the header's type
        // and date; with the headers gone first they would match nothing and stay. The comparison
        // includes the cut-off day itself.
        for (const char *s : {"DELETE FROM PODET WHERE ORDERNO IN (SELECT ORDERNO FROM POHDR WHERE ORDERTYPE = 'PO' COLLATE "
                              "BINARY AND ORDERDATE <= ?)",
                              "DELETE FROM POHDR WHERE ORDERTYPE = 'PO' COLLATE BINARY AND ORDERDATE <= ?",
                              "DELETE FROM QTDET WHERE ORDERNO IN (SELECT ORDERNO FROM QTHDR WHERE ORDERTYPE = 'IV' COLLATE "
                              "BINARY AND ORDERDATE <= ?)",
                              "DELETE FROM QTHDR WHERE ORDERTYPE = 'IV' COLLATE BINARY AND ORDERDATE <= ?"})
            bare(h, s, c);
        bare(h, "COMMIT");
        purgeBareMs = t.nsecsElapsed() / 1e6;
        sqlite3_close(h);
    }
    const QString after = counts(qm::Database::pathIn(purgeDir));
    const QString afterBare = counts(qm::Database::pathIn(purgeBareDir));
    std::printf("  purge to %s:  %8.1f ms   bare engine: %8.1f ms   ratio %.2f (target <= 3)\n", qPrintable(cutOff), purgeMs,
                purgeBareMs, purgeMs / purgeBareMs);
    std::printf("    before: %s\n    after:  %s\n    bare:   %s  (%s)\n", qPrintable(before), qPrintable(after),
                qPrintable(afterBare), after == afterBare ? "same" : "DIFFERENT");
    // The server part is judged against the file's results, so it runs only once those agree with
    // the bare engine.
    if (differing != 0 || after != afterBare)
        return 1;

    // --- The same on a server database ---
    qmtest::PgServer &server = qmtest::PgServer::instance();
    // A server that did not start fails the run rather than skipping this half.
    if (!server.isUp()) {
        std::printf("server: not started (%s)\n", qPrintable(server.error()));
        return 1;
    }
    QString srvMade;
    t.start();
    {
        // createDatabase returns the connection text and puts the database's name in srvMade, from
        // which every later server copy is made.
        const QString info = server.createDatabase(&srvMade);
        const QString madeDir = dir("srvmade");
        QFile conn(madeDir + QStringLiteral("/orders.conn"));
        if (info.isEmpty() || !conn.open(QIODevice::WriteOnly))
            return 1;
        conn.write(info.toUtf8() + "\n");
        // Closing writes the buffered text out, so that create and open find the connection when
        // they read the file by name.
        conn.close();
        try {
            qm::Database::create(conn.fileName());
            auto from = qm::Database::open(made);
            auto to = qm::Database::open(conn.fileName());
            qm::copyDatabase(*from, *to);
        } catch (const qm::DbError &e) {
            std::fprintf(stderr, "bench: %s\n", qPrintable(e.description()));
            return 1;
        }
    }
    std::printf("on the server: the same rows, copied in %.0f ms\n", double(t.elapsed()));
    // The posting and its bare SQL in alternating runs, each on its own fresh
    // copy of the server database (the copy not timed); the figure is the
    // median of each side.
    const QString srvPostDir = dir("srvpost"), srvBareDir = dir("srvpostbare");
    bool postFailed = false;
    auto serverPosting = [&]() {
        serverCopyIn(srvPostDir, srvMade);
        const double ms = runJob(
            srvPostDir, [&](qm::Database &db) { qm::postInventory(db, progress); }, &error);
        // The flag stays set once any run fails. Without it a time of -1 would merely enter the
        // median and pull it down.
        postFailed = postFailed || ms < 0;
        return ms;
    };
    auto serverBare = [&]() {
        const QString srvBare = serverCopyIn(srvBareDir, srvMade);
        QElapsedTimer bt;
        bt.start();
        // The same steps as on the file, in PostgreSQL's terms: it has no total(), so coalesce
        // turns the NULL sum of empty amounts into 0, and the cast to text compares the order type
        // by exact case.
        bareServer(srvBare,
                   {"BEGIN", "UPDATE invent SET inventqty = 0, inventvalue = 0, inventcost = 0",
                    "CREATE TEMP TABLE bought AS SELECT d.itemcode AS code, coalesce(sum(d.orderqty), 0) AS qty, "
                    "coalesce(sum(d.extendamt), 0) AS value FROM pohdr AS h JOIN podet AS d ON d.orderno = h.orderno "
                    "WHERE h.ordertype::text = 'PO' GROUP BY d.itemcode",
                    "CREATE TEMP TABLE sold AS SELECT d.itemcode AS code, coalesce(sum(d.orderqty), 0) AS qty "
                    "FROM qthdr AS h JOIN qtdet AS d ON d.orderno = h.orderno WHERE h.ordertype::text = 'IV' GROUP BY "
                    "d.itemcode",
                    "UPDATE invent SET inventqty = b.qty, inventvalue = b.value, "
                    "inventcost = CASE WHEN b.value <> 0 AND b.qty <> 0 THEN b.value / b.qty ELSE 0 END "
                    "FROM bought AS b WHERE invent.itemcode = b.code",
                    "UPDATE invent SET inventqty = inventqty - s.qty, inventvalue = inventvalue - s.qty * inventcost "
                    "FROM sold AS s WHERE invent.itemcode = s.code",
                    "COMMIT"});
        return bt.nsecsElapsed() / 1e6;
    };
    const qm::bench::Pair srvPost = qm::bench::alternate(serverPosting, serverBare);
    if (postFailed) {
        std::fprintf(stderr, "bench: the posting did not complete on the server: %s\n", qPrintable(error));
        return 1;
    }
    const double srvPostMs = srvPost.project.median(), srvBareMs = srvPost.baseline.median();
    // The directory still names the copy made for the last posting run, so that run's figures are
    // the ones compared.
    const QVector<Item> srvPosted = items(qm::Database::pathIn(srvPostDir));
    // Equality is exact here, without the 1e-9 allowed against the bare statements, because the
    // same job ran on the same rows. Checking the sizes first keeps the index within both lists.
    bool sameAsFile = srvPosted.size() == posted.size();
    for (int i = 0; sameAsFile && i < srvPosted.size(); ++i)
        sameAsFile = srvPosted[i].code == posted[i].code && srvPosted[i].qty == posted[i].qty
                     && srvPosted[i].value == posted[i].value && srvPosted[i].cost == posted[i].cost;
    std::printf("  inventory update on the server: %8.1f ms   bare SQL: %8.1f ms   ratio %.2f (target <= 3); "
                "on the file %.1f ms\n",
                srvPostMs, srvBareMs, srvPostMs / srvBareMs, postMs);
    std::printf("    posting %s\n    bare SQL %s\n", qPrintable(srvPost.project.text("ms")),
                qPrintable(srvPost.baseline.text("ms")));
    std::printf("    figures %s the file's, to the last bit\n", sameAsFile ? "equal" : "DIFFER FROM");

    const QString srvPurgeDir = dir("srvpurge"), srvPurgeBareDir = dir("srvpurgebare");
    // The posting changed only its own copies, so srvMade still holds the unposted rows. Each side
    // of the purge is timed once, not in alternating runs.
    serverCopyIn(srvPurgeDir, srvMade);
    const QString srvPurgeBare = serverCopyIn(srvPurgeBareDir, srvMade);
    const double srvPurgeMs = runJob(
        srvPurgeDir, [&](qm::Database &db) { qm::purgeOrders(db, cutOff, progress); }, &error);
    if (srvPurgeMs < 0) {
        std::fprintf(stderr, "bench: the purge did not complete on the server: %s\n", qPrintable(error));
        return 1;
    }
    t.start();
    bareServer(srvPurgeBare,
               {"BEGIN",
                "DELETE FROM podet WHERE orderno IN (SELECT orderno FROM pohdr WHERE ordertype::text = 'PO' AND orderdate <= $1)",
                "DELETE FROM pohdr WHERE ordertype::text = 'PO' AND orderdate <= $1",
                "DELETE FROM qtdet WHERE orderno IN (SELECT orderno FROM qthdr WHERE ordertype::text = 'IV' AND orderdate <= $1)",
                "DELETE FROM qthdr WHERE ordertype::text = 'IV' AND orderdate <= $1", "COMMIT"},
               isoCutOff.toLatin1());
    const double srvPurgeBareMs = t.nsecsElapsed() / 1e6;
    const QString srvAfter = counts(qm::Database::pathIn(srvPurgeDir));
    const QString srvAfterBare = counts(qm::Database::pathIn(srvPurgeBareDir));
    std::printf("  purge to %s on the server: %8.1f ms   bare SQL: %8.1f ms   ratio %.2f (target <= 3); on the file %.1f ms\n",
                qPrintable(cutOff), srvPurgeMs, srvPurgeBareMs, srvPurgeMs / srvPurgeBareMs, purgeMs);
    std::printf("    after: %s\n    bare:  %s  (%s)\n", qPrintable(srvAfter), qPrintable(srvAfterBare),
                srvAfter == srvAfterBare && srvAfter == after ? "same, and as on the file" : "DIFFERENT");
    // Differences on the file have already returned 1 above. Success here also needs the posted
    // figures equal to the file's, equal counts after both server purges and a posting ratio of at
    // most 3: 2.8 passes, 3.1 does not.
    return (sameAsFile && srvAfter == srvAfterBare && srvPostMs / srvBareMs <= 3) ? 0 : 1;
}

// makedb: the empty database, the demo business with totals and stock that
// follow the suite's own rules, and the synthetic data set.
#include "database.h"
#include "fixture.h"
#include "schema.h"

#include <QProcess>
#include <QTest>
#include <cmath>

using namespace qm;

namespace {

// Runs the makedb program as a separate process in a temporary directory and judges it by its exit
// code, its error text and the database it leaves behind. The helpers start the program, count
// rows, and flatten a whole database into a list of strings, so that two databases, on a file or
// on the server, can be compared with one QCOMPARE. Each test makes its own directory and data, so
// the tests can run in any order. Expected totals and stock are recomputed here from the order
// lines rather than taken from the program under test.
struct Run {
    // Stays -1 unless the process ended normally. The tests expect 0, 1 or 2, so a start failure,
    // a timeout or a crash fails the exit code check.
    int exitCode = -1;
    QString err;
};

Run makedb(const QString &dir, const QStringList &args)
{
    QProcess p;
    // Relative names such as orders.conn or first.mdb in the arguments resolve against this
    // directory, as does the default database when no name is given.
    p.setWorkingDirectory(dir);
    p.start(QStringLiteral(QM_BIN_DIR "/makedb"), args);
    Run r;
    // False both when the program could not be started and when it is still running after two
    // minutes; the caller then gets exit code -1 and an empty error text.
    if (!p.waitForFinished(120000))
        return r;
    // QProcess::exitCode means something only after a normal exit, so a crash is mapped to -1 by
    // hand.
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.err = QString::fromLocal8Bit(p.readAllStandardError());
    return r;
}

// Gives -1 when the query returns no row, which keeps a failed count apart from an empty table.
int count(Database &db, const char *table)
{
    // A table name cannot be bound as a parameter, so it is joined into the SQL; callers pass only
    // literals from this file.
    qm::Statement q = db.exec(QStringLiteral("SELECT count(*) FROM ") + QString::fromLatin1(table), {}, "count");
    return q.next() ? q.value(0).toInt() : -1;
}

// Every row of the nine tables in table order, every value as text (numbers
// with all their digits), for comparing two databases.
QStringList everyRow(Database &db)
{
    QStringList out;
    for (const auto &t : schema::tables()) {
        // The columns are selected in the order of t.fields, which is what lets column i of the
        // result be looked up as t.fields[i] below.
        QStringList cols;
        for (const auto &f : t.fields)
            cols << schema::quoteIdent(f.name);
        // Ordering by rowid makes the row order part of the comparison: a copy holding the same
        // rows in another order counts as different.
        qm::Statement q = db.exec(
            QStringLiteral("SELECT %1 FROM %2 ORDER BY rowid").arg(cols.join(QStringLiteral(", ")), schema::quoteIdent(t.name)),
            {}, "rows");
        while (q.next()) {
            // The table name leads each line, so a row that landed in the wrong table cannot pass
            // for the right one.
            QStringList row{t.name};
            // 17 significant digits tell any two different doubles apart: 0.1 is written as
            // 0.10000000000000001, and a change in the last bit shows up. The null test comes
            // first, so a missing number is not written as 0.
            for (int i = 0; i < q.columnCount(); ++i)
                row << (q.isNull(i)                                     ? QStringLiteral("null")
                        : t.fields[size_t(i)].type == FieldType::Number ? QString::number(q.number(i), 'g', 17)
                                                                        : q.text(i));
            out << row.join(QLatin1Char('|'));
        }
    }
    return out;
}

// An empty database of the test server (no tables), named by dir/orders.conn.
QString emptyServerDatabaseIn(const QString &dir)
{
    // An empty return value means that the database could not be made or the file not written;
    // callers check for it before they run makedb.
    const QString info = qmtest::PgServer::instance().createDatabase();
    QFile f(dir + QStringLiteral("/orders.conn"));
    if (info.isEmpty() || !f.open(QIODevice::WriteOnly))
        return {};
    // The leading # line also makes every successful run through this file prove that comment
    // lines in a connection file are skipped. The file is flushed and closed when f goes out of
    // scope, before makedb reads it.
    f.write("# the test server\n" + info.toUtf8() + "\n");
    return f.fileName();
}

// A missing or unreadable file gives the same empty result as an empty one, so a comparison
// against known bytes also fails when the file has vanished.
QByteArray contents(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestMakedb : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void emptyDatabaseInTheWorkingDirectory();
    void existingFileIsNotOverwritten();
    // Qt Test pairs a slot with the slot of the same name plus _data and runs it once for each row
    // added there; renaming one means renaming both.
    void badSizeIsRefused_data();
    void badSizeIsRefused();
    void demoBusiness();
    void demoTotalsFollowTheOrderTotalsRules();
    void demoStockIsWhatTheInventoryUpdateComputes();
    void syntheticDataSet();
    void serverTablesFromAConnectionFile();
    void copyMovesABusinessToTheServerAndBack();
    void refusedServerWork_data();
    void refusedServerWork();
};

void TestMakedb::emptyDatabaseInTheWorkingDirectory()
{
    QTemporaryDir dir;
    const Run r = makedb(dir.path(), {});
    QCOMPARE(r.exitCode, 0);
    auto db = Database::open(Database::pathIn(dir.path()));
    // A zero needs the table to exist as well as to be empty, so this loop checks the whole set of
    // nine tables too.
    for (const char *t : {"POHDR", "PODET", "QTHDR", "QTDET", "INVENT", "VENDOR", "CUSTOMER", "Company", "Catagory"})
        QCOMPARE(count(*db, t), 0);
}

void TestMakedb::existingFileIsNotOverwritten()
{
    QTemporaryDir dir;
    const QString path = Database::pathIn(dir.path());
    QCOMPARE(makedb(dir.path(), {QStringLiteral("--demo")}).exitCode, 0);
    // Taken once before the loop, so each of the three runs is held against the first state and
    // not against what the run before it left.
    const QByteArray before = contents(path);
    // No argument, --demo and the explicit path all lead to the same existing file; each way of
    // naming the target has to refuse it.
    for (const QStringList &args : {QStringList(), QStringList{QStringLiteral("--demo")}, QStringList{path}}) {
        const Run r = makedb(dir.path(), args);
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains(QStringLiteral("exists already")), qPrintable(r.err));
        QCOMPARE(contents(path), before);
    }
}

void TestMakedb::badSizeIsRefused_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    // Exit code 2 goes with arguments that cannot be used as given, 1 with a readable request that
    // cannot be carried out: 10000000 is a proper number, but its order numbers would not fit.
    QTest::newRow("letters") << QStringList{QStringLiteral("--orders"), QStringLiteral("many")} << 2;
    QTest::newRow("negative") << QStringList{QStringLiteral("--items"), QStringLiteral("-5")} << 2;
    QTest::newRow("order numbers too wide") << QStringList{QStringLiteral("--orders"), QStringLiteral("10000000")} << 1;
}

void TestMakedb::badSizeIsRefused()
{
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QTemporaryDir dir;
    const Run r = makedb(dir.path(), args);
    QCOMPARE(r.exitCode, exitCode);
    QVERIFY(!r.err.isEmpty());
    QVERIFY(!QFile::exists(Database::pathIn(dir.path()))); // no half-made file is left
}

void TestMakedb::demoBusiness()
{
    QTemporaryDir dir;
    QCOMPARE(makedb(dir.path(), {QStringLiteral("--demo")}).exitCode, 0);
    auto db = Database::open(Database::pathIn(dir.path()));
    QCOMPARE(count(*db, "Company"), 1);
    qm::Statement rate = db->exec(QStringLiteral("SELECT SalesTax FROM Company"), {}, "t");
    QVERIFY(rate.next());
    // The rate is a fraction, not a percentage: eight percent has to be stored as 0.08, and a
    // stored 8 would fail the upper bound.
    QVERIFY(rate.value(0).toDouble() > 0 && rate.value(0).toDouble() < 0.2);
    QVERIFY(count(*db, "Catagory") >= 5);
    QVERIFY(count(*db, "VENDOR") >= 10);
    QVERIFY(count(*db, "CUSTOMER") >= 10);
    QVERIFY(count(*db, "INVENT") >= 35);
    // UNION drops types found in both header tables, and the inner ORDER BY sorts them, which the
    // fixed string below depends on. A fifth type, or a missing one, changes the string.
    qm::Statement types = db->exec(QStringLiteral("SELECT group_concat(t) FROM (SELECT DISTINCT ORDERTYPE t FROM POHDR UNION "
                                                  "SELECT DISTINCT ORDERTYPE FROM QTHDR ORDER BY 1)"),
                                   {}, "t");
    QVERIFY(types.next());
    QCOMPARE(types.value(0).toString(), QStringLiteral("IV,PO,QT,RQ"));
    // Every line names an item, every order a party, every item a category.
    const char *orphans[] = {
        "SELECT count(*) FROM PODET d WHERE NOT EXISTS (SELECT 1 FROM INVENT i WHERE i.ITEMCODE = d.ITEMCODE)",
        "SELECT count(*) FROM QTDET d WHERE NOT EXISTS (SELECT 1 FROM INVENT i WHERE i.ITEMCODE = d.ITEMCODE)",
        "SELECT count(*) FROM PODET d WHERE NOT EXISTS (SELECT 1 FROM POHDR h WHERE h.ORDERNO = d.ORDERNO)",
        "SELECT count(*) FROM QTDET d WHERE NOT EXISTS (SELECT 1 FROM QTHDR h WHERE h.ORDERNO = d.ORDERNO)",
        "SELECT count(*) FROM POHDR h WHERE NOT EXISTS (SELECT 1 FROM VENDOR v WHERE v.VENDORCODE = h.VENDORCODE "
        "AND v.VENDORNAME = h.VENDORNAME)",
        "SELECT count(*) FROM QTHDR h WHERE NOT EXISTS (SELECT 1 FROM CUSTOMER c WHERE c.CUSTOMERCODE = h.CUSTOMERCODE)",
        "SELECT count(*) FROM INVENT i WHERE NOT EXISTS (SELECT 1 FROM Catagory c WHERE c.CatagoryDesc = i.CATAGORY)",
        "SELECT count(*) FROM POHDR h WHERE NOT EXISTS (SELECT 1 FROM PODET d WHERE d.ORDERNO = h.ORDERNO)",
        "SELECT count(*) FROM INVENT WHERE SELLPRICE < UNITCOST OR SELLPRICE IS NULL",
    };
    // Each query counts the rows that break one rule, so 0 is the pass, and the SQL itself is the
    // failure message that tells which rule broke. The price rule names NULL separately because a
    // comparison with NULL is not true and such a row would slip through.
    for (const char *sql : orphans) {
        qm::Statement q = db->exec(QString::fromLatin1(sql), {}, "t");
        QVERIFY(q.next());
        QVERIFY2(q.value(0).toInt() == 0, sql);
    }
}

void TestMakedb::demoTotalsFollowTheOrderTotalsRules()
{
    QTemporaryDir dir;
    QCOMPARE(makedb(dir.path(), {QStringLiteral("--demo")}).exitCode, 0);
    auto db = Database::open(Database::pathIn(dir.path()));
    // Purchases and sales share their column names, so one loop body checks both pairs of header
    // and detail tables.
    for (const auto &[hdr, det] : {std::pair{"POHDR", "PODET"}, std::pair{"QTHDR", "QTDET"}}) {
        qm::Statement h =
            db->exec(QStringLiteral("SELECT ORDERNO, ORDERTOTAL, TAXABLETOTAL, SALESTAX, TAXRATE FROM ") + QString::fromLatin1(hdr),
                     {}, "t");
        int orders = 0;
        while (h.next()) {
            ++orders;
            // Declared inside the loop so that both sums start from zero for each order. With
            // lines of 100 (taxable) and 50 (not taxable) at a rate of 0.08, the header must hold
            // 150, 100 and 8.
            double total = 0, taxable = 0;
            qm::Statement l = db->exec(QStringLiteral("SELECT EXTENDAMT, TAXABLE, ORDERQTY * ITEMPRICE FROM %1 WHERE ORDERNO = ? "
                                                      "ORDER BY rowid")
                                           .arg(QString::fromLatin1(det)),
                                       {h.value(0)}, "t");
            while (l.next()) {
                // QCOMPARE on doubles allows a tiny relative difference, so rounding in the last
                // digits does not fail the line.
                QCOMPARE(l.value(0).toDouble(), l.value(2).toDouble()); // EXTENDAMT = ORDERQTY x ITEMPRICE
                total += l.value(0).toDouble();
                const QString flag = l.value(1).toString();
                // Only T in either case counts as taxable; an empty, null or other flag leaves the
                // line out of the taxable sum but in the order total.
                if (flag == QStringLiteral("T") || flag == QStringLiteral("t"))
                    taxable += l.value(0).toDouble();
            }
            const QString no = h.value(0).toString();
            QVERIFY2(std::fabs(h.value(1).toDouble() - total) < 1e-9, qPrintable(no));
            QVERIFY2(std::fabs(h.value(2).toDouble() - taxable) < 1e-9, qPrintable(no));
            // The tax is expected unrounded: 10.55 taxable at 0.07 must be stored as 0.7385, and a
            // value rounded to 0.74 would miss the tolerance.
            QVERIFY2(std::fabs(h.value(3).toDouble() - taxable * h.value(4).toDouble()) < 1e-9, qPrintable(no));
        }
        // Without this, a header table with no rows would pass, since the loop would have checked
        // nothing.
        QVERIFY(orders >= 10);
    }
}

// The inventory update's rule, worked out here once more from the orders:
// purchases (PO) add quantity and value and set the average cost, then sales
// (IV) take quantity out at that cost.
void TestMakedb::demoStockIsWhatTheInventoryUpdateComputes()
{
    QTemporaryDir dir;
    QCOMPARE(makedb(dir.path(), {QStringLiteral("--demo")}).exitCode, 0);
    auto db = Database::open(Database::pathIn(dir.path()));
    struct Stock {
        double qty = 0, value = 0, cost = 0;
    };
    // Keyed by item code; operator[] creates a zeroed entry the first time an item turns up in
    // either loop.
    QHash<QString, Stock> expected;
    // Only PO orders count. The purchase side also holds RQ orders, which must leave the stock
    // alone.
    qm::Statement p = db->exec(QStringLiteral("SELECT d.ITEMCODE, d.ORDERQTY, d.EXTENDAMT FROM PODET d JOIN POHDR h "
                                              "ON h.ORDERNO = d.ORDERNO WHERE h.ORDERTYPE = 'PO'"),
                               {}, "t");
    while (p.next()) {
        Stock &s = expected[p.value(0).toString()];
        s.qty += p.value(1).toDouble();
        s.value += p.value(2).toDouble();
        // The cost is worked out again from the running sums after each line, so the last pass
        // leaves the average over all purchases. 10 pieces for 50 and then 10 for 70 give 20
        // pieces worth 120 at a cost of 6. The test for zero avoids a division by zero.
        s.cost = s.qty != 0 && s.value != 0 ? s.value / s.qty : 0;
    }
    qm::Statement iv = db->exec(QStringLiteral("SELECT d.ITEMCODE, d.ORDERQTY FROM QTDET d JOIN QTHDR h "
                                               "ON h.ORDERNO = d.ORDERNO WHERE h.ORDERTYPE = 'IV'"),
                                {}, "t");
    // Has to follow the whole purchase loop, because each sale is valued at the final average
    // cost. From 20 pieces worth 120, a sale of 5 at cost 6 leaves 15 worth 90. The cost itself is
    // not touched, so an item sold out keeps it.
    while (iv.next()) {
        Stock &s = expected[iv.value(0).toString()];
        s.qty -= iv.value(1).toDouble();
        s.value -= iv.value(1).toDouble() * s.cost;
    }
    qm::Statement items = db->exec(QStringLiteral("SELECT ITEMCODE, INVENTQTY, INVENTVALUE, INVENTCOST FROM INVENT"), {}, "t");
    int stocked = 0, items_ = 0;
    while (items.next()) {
        ++items_;
        const QString code = items.value(0).toString();
        // value() returns a zeroed Stock for an item without PO or IV lines, so such an item must
        // show zero quantity, value and cost.
        const Stock s = expected.value(code);
        QVERIFY2(std::fabs(items.value(1).toDouble() - s.qty) < 1e-9, qPrintable(code));
        QVERIFY2(std::fabs(items.value(2).toDouble() - s.value) < 1e-6, qPrintable(code));
        QVERIFY2(std::fabs(items.value(3).toDouble() - s.cost) < 1e-9, qPrintable(code));
        QVERIFY2(items.value(1).toDouble() >= 0, qPrintable(code)); // nothing sold that was not bought
        if (items.value(1).toDouble() > 0)
            ++stocked;
    }
    // Three quarters, written as products to avoid integer division: of 40 items at least 30 must
    // be in stock, as 30 * 4 = 40 * 3.
    QVERIFY2(stocked * 4 >= items_ * 3, "most items of a trading business are in stock");
}

void TestMakedb::syntheticDataSet()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big.mdb"));
    // --parties sets the number of vendors and of customers alike, and --lines is per order on
    // both sides: 300 * 3 gives 900 purchase lines and 200 * 3 gives 600 sales lines.
    const Run r =
        makedb(dir.path(), {QStringLiteral("--items"), QStringLiteral("50"), QStringLiteral("--parties"), QStringLiteral("20"),
                            QStringLiteral("--orders"), QStringLiteral("300"), QStringLiteral("--sales"), QStringLiteral("200"),
                            QStringLiteral("--lines"), QStringLiteral("3"), path});
    QCOMPARE(r.exitCode, 0);
    auto db = Database::open(path);
    QCOMPARE(count(*db, "INVENT"), 50);
    QCOMPARE(count(*db, "VENDOR"), 20);
    QCOMPARE(count(*db, "CUSTOMER"), 20);
    QCOMPARE(count(*db, "POHDR"), 300);
    QCOMPARE(count(*db, "PODET"), 900);
    QCOMPARE(count(*db, "QTHDR"), 200);
    QCOMPARE(count(*db, "QTDET"), 600);
    // Counts the purchase orders whose stored total is off from the sum of their own lines; the
    // small tolerance absorbs differences from summing in another order.
    qm::Statement q =
        db->exec(QStringLiteral("SELECT count(*) FROM POHDR h WHERE abs(ORDERTOTAL - (SELECT sum(EXTENDAMT) FROM PODET d "
                                "WHERE d.ORDERNO = h.ORDERNO)) > 1e-6"),
                 {}, "t");
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toInt(), 0);
}

// makedb --conn: the demo business on the server is the file's, row for row.
void TestMakedb::serverTablesFromAConnectionFile()
{
    QM_REQUIRE_SERVER();
    // Two directories keep the server run and the file run apart, so neither can pick up what the
    // other left.
    QTemporaryDir dir, fileDir;
    const QString conn = emptyServerDatabaseIn(dir.path());
    QVERIFY(!conn.isEmpty());
    const Run r = makedb(dir.path(), {QStringLiteral("--conn"), QStringLiteral("orders.conn"), QStringLiteral("--demo")});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QCOMPARE(makedb(fileDir.path(), {QStringLiteral("--demo")}).exitCode, 0);
    auto server = Database::open(conn);
    QVERIFY(server->isServer());
    // Serves twice: as the server side of the comparison with the file, and as the state that the
    // refused second run must leave unchanged.
    const QStringList onServer = everyRow(*server);
    QVERIFY(onServer.size() > 100);
    QCOMPARE(onServer, everyRow(*Database::open(Database::pathIn(fileDir.path()))));
    // Lets go of the test's own handle before makedb works on the same database again.
    server.reset();
    // Made once, the database is refused a second time and left as it is.
    const Run again = makedb(dir.path(), {QStringLiteral("--conn"), QStringLiteral("orders.conn")});
    QCOMPARE(again.exitCode, 1);
    QVERIFY2(again.err.contains(QStringLiteral("table(s) already")), qPrintable(again.err));
    QCOMPARE(everyRow(*Database::open(conn)), onServer);
}

// makedb --copy: a business moves from its file to the server and back, and
// comes back the same, row for row and digit for digit.
void TestMakedb::copyMovesABusinessToTheServerAndBack()
{
    QM_REQUIRE_SERVER();
    QTemporaryDir dir;
    QCOMPARE(makedb(dir.path(), {QStringLiteral("--demo"), QStringLiteral("first.mdb")}).exitCode, 0);
    const QString conn = emptyServerDatabaseIn(dir.path());
    QVERIFY(!conn.isEmpty());
    // The source is named first and the target second; the run back uses the same option with the
    // connection file in the first place.
    const Run there = makedb(dir.path(), {QStringLiteral("--copy"), QStringLiteral("first.mdb"), QStringLiteral("orders.conn")});
    QVERIFY2(there.exitCode == 0, qPrintable(there.err));
    const Run back = makedb(dir.path(), {QStringLiteral("--copy"), QStringLiteral("orders.conn"), QStringLiteral("back.mdb")});
    QVERIFY2(back.exitCode == 0, qPrintable(back.err));
    const QStringList first = everyRow(*Database::open(dir.filePath(QStringLiteral("first.mdb"))));
    QVERIFY(first.size() > 100);
    // Both the server and the returned file are compared with the first file, so a loss on the way
    // there cannot be hidden by the way back.
    QCOMPARE(everyRow(*Database::open(conn)), first);
    QCOMPARE(everyRow(*Database::open(dir.filePath(QStringLiteral("back.mdb")))), first);

    // A second copy into the filled server is refused and changes nothing.
    const Run twice = makedb(dir.path(), {QStringLiteral("--copy"), QStringLiteral("first.mdb"), QStringLiteral("orders.conn")});
    QCOMPARE(twice.exitCode, 1);
    QVERIFY2(twice.err.contains(QStringLiteral("holds rows already")), qPrintable(twice.err));
    QCOMPARE(everyRow(*Database::open(conn)), first);
}

void TestMakedb::refusedServerWork_data()
{
    QTest::addColumn<QByteArray>("connectionFile"); // written as orders.conn; empty: an empty server database
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");
    QTest::newRow("a password in the connection file")
        << QByteArray("dbname=orders password=hunter2\n") << QStringList{"--conn", "orders.conn"} << 1 << "holds a password";
    // A host that begins with a slash is taken by PostgreSQL clients as a socket directory, so
    // this fails at once without a name lookup or a network.
    QTest::newRow("no server there") << QByteArray("host=/nonexistent dbname=orders\n") << QStringList{"--conn", "orders.conn"}
                                     << 1 << "cannot be reached";
    QTest::newRow("--conn without a connection file")
        << QByteArray() << QStringList{"--conn", "orders.mdb"} << 2 << "takes one connection file";
    QTest::newRow("--copy of one database") << QByteArray() << QStringList{"--copy", "orders.conn"} << 2 << "takes two databases";
    QTest::newRow("--copy onto an existing file")
        << QByteArray() << QStringList{"--copy", "source.mdb", "taken.mdb"} << 1 << "exists already";
    // The empty first column makes orders.conn point to a real but empty server database, so the
    // refusal is about the absent tables and not about the connection.
    QTest::newRow("--copy from a database without tables")
        << QByteArray() << QStringList{"--copy", "orders.conn", "new.mdb"} << 1 << "not an order database";
}

void TestMakedb::refusedServerWork()
{
    QFETCH(QByteArray, connectionFile);
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    QM_REQUIRE_SERVER();
    QTemporaryDir dir;
    if (connectionFile.isEmpty()) {
        QVERIFY(!emptyServerDatabaseIn(dir.path()).isEmpty());
    } else {
        QFile f(dir.filePath(QStringLiteral("orders.conn")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(connectionFile);
    }
    // This file and source.mdb are set up for every row, not just for the rows that name them, so
    // the checks at the end can be the same for all.
    QFile taken(dir.filePath(QStringLiteral("taken.mdb")));
    QVERIFY(taken.open(QIODevice::WriteOnly));
    taken.write("someone's file");
    // Closing flushes the text to disk; before that, makedb and the comparison below might see an
    // empty file.
    taken.close();
    // A valid source is needed by the row that copies onto taken.mdb: it must be refused for its
    // target, not for its source.
    Database::create(dir.filePath(QStringLiteral("source.mdb")));
    const Run r = makedb(dir.path(), args);
    QCOMPARE(r.exitCode, exitCode);
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
    QVERIFY2(!r.err.contains(QStringLiteral("hunter2")), "no password is repeated");
    // Whatever the reason for the refusal, a file that was there before keeps its bytes and no new
    // target appears.
    QCOMPARE(contents(taken.fileName()), QByteArray("someone's file"));
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("new.mdb"))));
}

// Runs with a QCoreApplication, so no display is needed; the .moc include after it is required
// because the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestMakedb)
#include "tst_makedb.moc"

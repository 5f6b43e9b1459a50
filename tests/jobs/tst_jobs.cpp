// The batch jobs and the order arithmetic as the engine offers them, called
// directly: their results, the progress they tell, and what a failure leaves.
#include "fixture.h"
#include "orderscript.h"
#include "ordertotals.h"
#include "postinventory.h"
#include "purgeorders.h"
#include "schema.h"

#include <QTest>
#include <functional>

using qmtest::buildOrders;
using qmtest::Fixture;
using qmtest::L;

namespace {

// Turns each result row into one string, its cells joined by blanks, so a whole table can be
// compared as a QStringList. Numbers are written with 17 significant digits, enough to tell any
// two doubles apart, and a null becomes the word null. Only the first column may hold text; the
// others are read as numbers.
QStringList rows(qm::Database &db, const char *sql)
{
    QStringList out;
    qm::Statement q = db.exec(QString::fromUtf8(sql), {}, "test");
    while (q.next()) {
        QStringList cells;
        for (int i = 0; i < q.columnCount(); ++i)
            cells << (q.isNull(i) ? QStringLiteral("null") : QString::number(q.number(i), 'g', 17));
        // The first cell was already written as a number, so a text value replaces it here. This
        // is what makes a row read "W 32 88 2.75" instead of starting with a number.
        if (q.kind(0) == qm::backend::ColumnKind::Text)
            cells[0] = q.text(0);
        out << cells.join(QLatin1Char(' '));
    }
    return out;
}

// Rows come by rowid and not by code, so the expected lists follow the order in which the script
// names its items.
QStringList items(qm::Database &db)
{
    return rows(db, "SELECT ITEMCODE, INVENTQTY, INVENTVALUE, INVENTCOST FROM INVENT ORDER BY rowid");
}

// Gives one row per header with its number of lines, purchases before sales. The prefix makes the
// first cell text even for an order numbered 7, and keeps PO 7 apart from SO 7.
QStringList orders(qm::Database &db)
{
    QStringList out = rows(db, "SELECT 'PO ' || ORDERNO, (SELECT count(*) FROM PODET AS d WHERE d.ORDERNO = h.ORDERNO) "
                               "FROM POHDR AS h ORDER BY rowid");
    out << rows(db, "SELECT 'SO ' || ORDERNO, (SELECT count(*) FROM QTDET AS d WHERE d.ORDERNO = h.ORDERNO) "
                    "FROM QTHDR AS h ORDER BY rowid");
    // The totals over both detail tables show lines whose header is gone, which the counts per
    // header cannot show.
    out << rows(db, "SELECT 'lines ' || (SELECT count(*) FROM PODET), (SELECT count(*) FROM QTDET)");
    return out;
}

// What a job told, pass by pass: "Purchases 3" for a pass that began at its
// first header and ended at its last of 3, each count in between within the
// pass and never going back. Anything else is told as a fault.
struct Told {
    QList<qm::JobProgress> all;
    // The callback holds a pointer to this object, so the Told must stay alive and in place while
    // the job runs.
    qm::ProgressCallback callback()
    {
        return [this](const qm::JobProgress &p) { all << p; };
    }
    // Splits the reports into runs of the same pass and judges each run by itself. Reports of 1, 2
    // and 3, each with a total of 3, give "Purchases 3". A pass that reported nothing has no entry
    // at all, which is how the tests see that a table without headers stays silent.
    QStringList passes() const
    {
        QStringList out;
        for (int i = 0; i < all.size();) {
            const qm::JobProgress first = all[i];
            int j = i;
            long long last = 0;
            bool sound = first.done == 1;
            while (j < all.size() && all[j].pass == first.pass) {
                // Equal counts in a row are accepted and only a step back is a fault, so a job may
                // tell the same header twice.
                sound = sound && all[j].total == first.total && all[j].done >= last && all[j].done <= first.total;
                last = all[j].done;
                ++j;
            }
            // Even a pass over a single header has to report at least twice, so "Sales 1" stands
            // for two or more reports of 1 out of 1.
            sound = sound && last == first.total && j - i >= 2;
            const QString name = first.pass == qm::OrderPass::Purchases ? QStringLiteral("Purchases") : QStringLiteral("Sales");
            out << (sound ? QStringLiteral("%1 %2").arg(name).arg(first.total) : QStringLiteral("%1 told wrongly").arg(name));
            i = j;
        }
        return out;
    }
};

// Runs f and hands back the DbError it threw. When nothing is thrown the result has number 0, so
// callers check for a number other than 0 before they look at the text. Exceptions of other types
// pass through.
qm::DbError errorOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const qm::DbError &e) {
        return e;
    }
    return qm::DbError(0, QStringLiteral("no error"));
}

} // namespace

// Each test that needs a database builds a fresh Fixture from a short script, runs one job on it
// and compares the tables as text, so no test depends on another. The functions ending in _data
// supply the rows for the test of the same name.
class TestJobs : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void postInventory_data();
    void postInventory();
    void postInventoryFailureLeavesEveryItem();
    void purgeOrders_data();
    void purgeOrders();
    void purgeOrdersRefusesCutOff_data();
    void purgeOrdersRefusesCutOff();
    void purgeOrdersFailureKeepsTheFailingOrderWhole();
    void orderTotals_data();
    void orderTotals();
    void orderTotalsFromLines_data();
    void orderTotalsFromLines();
    void deleteOrderLines();
};

void TestJobs::postInventory_data()
{
    QTest::addColumn<QStringList>("script");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QStringList>("told");

    // W is bought 10 for 20 and 30 for 90, so 40 for 110, which makes the cost 110 / 40 = 2.75.
    // Selling 8 leaves 32, worth 32 * 2.75 = 88. The RQ header adds no stock but is still counted
    // in "Purchases 2".
    QTest::newRow("worked example") << L(
        {"item W", "po 1 PO -", "pl 1 W 10 20", "pl 1 W 30 90", "po 2 RQ -", "so 1 IV -", "sl 1 W 8"})
                                    << L({"W 32 88 2.75"}) << L({"Purchases 2", "Sales 1"});
    // With nothing bought there is no quantity to divide by: the cost is 0, and so is the value,
    // though the quantity falls to -4.
    QTest::newRow("sold but never bought, and an item without lines")
        << L({"item S", "item Z", "so 1 IV -", "sl 1 S 4"}) << L({"S -4 0 0", "Z 0 0 0"}) << L({"Sales 1"});
    // Item codes and order numbers match in any case, but the order type does not: the 5 pieces on
    // the header typed "po" are left out. That leaves 2 for 6, a cost of 3.
    QTest::newRow("only PO and IV count; codes and order numbers without case")
        << L({"item Ab", "po x1 PO -", "pl X1 aB 2 6", "po x2 po -", "pl x2 Ab 5 5", "so 1 QT -", "sl 1 Ab 1"}) << L({"Ab 2 6 3"})
        << L({"Purchases 2", "Sales 1"});
    // The quantity is 10 + 0 and the amount 0 + 5, so the cost is 0.5. The third line names no
    // item and is added to none.
    QTest::newRow("empty quantities and amounts count as 0")
        << L({"item E", "po 1 PO -", "pl 1 E 10 -", "pl 1 E - 5", "pl 1 - 3 3"}) << L({"E 10 5 0.5"}) << L({"Purchases 1"});
    QTest::newRow("no orders: nothing told, every item zero") << L({"item Q"}) << L({"Q 0 0 0"}) << QStringList();
}

void TestJobs::postInventory()
{
    QFETCH(QStringList, script);
    QFETCH(QStringList, expected);
    QFETCH(QStringList, told);
    Fixture f;
    // Items start with quantity 7, value 70 and cost 10. None of these numbers appears in an
    // expected result, so the job has to replace old figures and not add to them.
    buildOrders(f, script, {7, 70, 10});
    Told t;
    qm::postInventory(*f.db, t.callback());
    QCOMPARE(items(*f.db), expected);
    QCOMPARE(t.passes(), told);
    qm::postInventory(*f.db); // a second run, told to nobody, changes nothing
    QCOMPARE(items(*f.db), expected);
    QVERIFY(!f.db->inTransaction());
}

// Posting is all or nothing: when one item cannot be written, those written before it must get
// their old figures back as well.
void TestJobs::postInventoryFailureLeavesEveryItem()
{
    Fixture f;
    buildOrders(f, L({"item A", "item B", "po 1 PO -", "pl 1 A 2 4", "pl 1 B 3 9"}), {7, 70, 10});
    // The trigger lets an update that sets B to zero pass and refuses only a real quantity, so
    // clearing the figures first would not set it off. RAISE(ABORT) undoes just its own statement
    // and leaves the transaction open, so the rollback is up to the job.
    f.exec(QStringLiteral("CREATE TRIGGER refuse_b BEFORE UPDATE ON INVENT WHEN NEW.ITEMCODE = 'B' AND NEW.INVENTQTY <> 0 "
                          "BEGIN SELECT RAISE(ABORT, 'refused by another program'); END"));
    const qm::DbError e = errorOf([&] { qm::postInventory(*f.db); });
    QVERIFY(e.number() != 0);
    QVERIFY2(e.engineText().contains(QStringLiteral("refused by another program")), qPrintable(e.engineText()));
    QCOMPARE(items(*f.db), L({"A 7 70 10", "B 7 70 10"}));
    QVERIFY(!f.db->inTransaction());
    // The file is usable at once: another run, once the rule is gone, posts.
    f.exec(QStringLiteral("DROP TRIGGER refuse_b"));
    qm::postInventory(*f.db);
    QCOMPARE(items(*f.db), L({"A 2 4 2", "B 3 9 3"}));
}

void TestJobs::purgeOrders_data()
{
    QTest::addColumn<QString>("cutOff");
    QTest::addColumn<QStringList>("script");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QStringList>("told");

    // The cut-off is written with commas, the stored dates with hyphens. A and C fall on the day
    // itself and go with their lines, including the one entered under "a". The progress counts
    // every header looked at, kept or not, hence 2 and 2.
    QTest::newRow("the cut-off day goes, the day after stays")
        << QStringLiteral("1995,12,31")
        << L({"po A PO 1995-12-31", "pl A I 1 1", "pl a I 1 1", "po B PO 1996-01-01", "pl B I 1 1", "so C IV 1995-12-31",
              "sl C I 1", "so D IV 1996-01-01"})
        << L({"PO B 1", "SO D 0", "lines 1 0"}) << L({"Purchases 2", "Sales 2"});
    // Only PO and IV in capitals are purged, so the order typed "iv" stays despite its date. A
    // header without a date is never older than the cut-off.
    QTest::newRow("other types and undated headers stay")
        << QStringLiteral("1995,12,31") << L({"po R RQ 1980-01-01", "po N PO -", "so Q QT 1980-01-01", "so i iv 1980-01-01"})
        << L({"PO R 0", "PO N 0", "SO Q 0", "SO i 0", "lines 0 0"}) << L({"Purchases 2", "Sales 2"});
    // Empty is a valid cut-off that matches no order. The headers are still gone through, so the
    // pass is told.
    QTest::newRow("an empty cut-off purges nothing")
        << QString() << L({"po A PO 1980-01-01", "pl A I 1 1"}) << L({"PO A 1", "lines 1 0"}) << L({"Purchases 1"});
    // Purchase order 7 goes with its line, while the quotation with the same number keeps its own.
    QTest::newRow("purchase and sales numbers are independent")
        << QStringLiteral("1995,12,31") << L({"po 7 PO 1990-01-01", "pl 7 I 1 1", "so 7 QT 1990-01-01", "sl 7 I 1"})
        << L({"SO 7 1", "lines 0 1"}) << L({"Purchases 1", "Sales 1"});
}

void TestJobs::purgeOrders()
{
    QFETCH(QString, cutOff);
    QFETCH(QStringList, script);
    QFETCH(QStringList, expected);
    QFETCH(QStringList, told);
    Fixture f;
    buildOrders(f, script, {7, 70, 10});
    Told t;
    qm::purgeOrders(*f.db, cutOff, t.callback());
    QCOMPARE(orders(*f.db), expected);
    QCOMPARE(t.passes(), told);
    QVERIFY(!f.db->inTransaction());
}

void TestJobs::purgeOrdersRefusesCutOff_data()
{
    // The cut-off must be an existing day with a four-digit year, separated by commas. A single
    // blank is refused too; it does not count as the empty cut-off, which is accepted.
    QTest::addColumn<QString>("cutOff");
    QTest::newRow("the file's own form") << QStringLiteral("1995-12-31");
    QTest::newRow("a day that does not exist") << QStringLiteral("1995,02,30");
    QTest::newRow("a two-digit year") << QStringLiteral("95,12,31");
    QTest::newRow("a blank") << QStringLiteral(" ");
}

void TestJobs::purgeOrdersRefusesCutOff()
{
    QFETCH(QString, cutOff);
    Fixture f;
    // Compared as text, each of these would select orders of 1980.
    buildOrders(f, L({"po A PO 1980-01-01", "pl A I 1 1", "so B IV 1980-01-01", "sl B I 1"}), {7, 70, 10});
    const QStringList before = orders(*f.db);
    Told t;
    const qm::DbError e = errorOf([&] { qm::purgeOrders(*f.db, cutOff, t.callback()); });
    QCOMPARE(e.number(), int(qm::ErrConversion));
    QCOMPARE(e.description(), qm::cutOffProblem(cutOff));
    QVERIFY(e.description().endsWith(QStringLiteral("Nothing has been purged.")));
    QCOMPARE(orders(*f.db), before);
    // No report at all means that the cut-off is checked before the first header is handled.
    QVERIFY(t.all.isEmpty());
}

// Unlike posting, the purge is whole per order and not per run: orders removed before a failure
// stay removed, and the one that failed keeps its header and all its lines.
void TestJobs::purgeOrdersFailureKeepsTheFailingOrderWhole()
{
    Fixture f;
    buildOrders(f,
                L({"po A PO 1990-01-01", "pl A I 1 1", "po B PO 1990-01-01", "pl B I 1 1", "pl B I 2 2", "po C PO 1990-01-01",
                   "pl C I 1 1", "so D IV 1990-01-01", "sl D I 1"}),
                {7, 70, 10});
    // Another program's rule refuses B's header once its lines are gone.
    f.exec(QStringLiteral("CREATE TRIGGER keep_b BEFORE DELETE ON POHDR WHEN OLD.ORDERNO = 'B' "
                          "BEGIN SELECT RAISE(ABORT, 'kept by another program'); END"));
    const qm::DbError e = errorOf([&] { qm::purgeOrders(*f.db, QStringLiteral("1995,12,31")); });
    QVERIFY(e.number() != 0);
    QVERIFY2(e.engineText().contains(QStringLiteral("kept by another program")), qPrintable(e.engineText()));
    // A went before the failure and stays gone; B is whole; C and the sales
    // pass were never reached.
    QCOMPARE(orders(*f.db), L({"PO B 2", "PO C 1", "SO D 1", "lines 3 1"}));
    QVERIFY(!f.db->inTransaction());
}

void TestJobs::orderTotals_data()
{
    QTest::addColumn<double>("items");
    QTest::addColumn<double>("taxable");
    QTest::addColumn<QVariantList>("charges");   // rate, misc, shipping; Null: not a number
    QTest::addColumn<QList<double>>("expected"); // tax, grand total

    // The tax is 40 * 0.07 = 2.8, and the grand total 100 + 2.8 + 5 + 10 = 117.8.
    QTest::newRow("worked example") << 100.0 << 40.0 << QVariantList{0.07, 5.0, 10.0} << QList<double>{2.8, 117.8};
    QTest::newRow("no rate: no tax") << 100.0 << 40.0 << QVariantList{QVariant(), 5.0, QVariant()} << QList<double>{0.0, 105.0};
    // The tax of 0.00725 would become 0.01 if rounded to cents. The expected values are written as
    // sums so that they carry full precision.
    QTest::newRow("nothing is rounded") << 0.1 << 0.1 << QVariantList{0.0725, 0.2, QVariant()}
                                        << QList<double>{0.1 * 0.0725, 0.1 + 0.1 * 0.0725 + 0.2};
    // Signs are kept throughout: the tax is -20 * 0.5 = -10, and the total -20 - 10 - 1 + 2 = -29.
    QTest::newRow("negative lines and charges") << -20.0 << -20.0 << QVariantList{0.5, -1.0, 2.0} << QList<double>{-10.0, -29.0};
}

void TestJobs::orderTotals()
{
    QFETCH(double, items);
    QFETCH(double, taxable);
    QFETCH(QVariantList, charges);
    QFETCH(QList<double>, expected);
    // An empty QVariant becomes nullopt, a charge that was not given, which the totals count as 0.
    auto given = [](const QVariant &v) { return v.isNull() ? std::nullopt : std::optional<double>(v.toDouble()); };
    const qm::OrderTotals t = qm::orderTotals(items, taxable, {given(charges[0]), given(charges[1]), given(charges[2])});
    QCOMPARE(t.items, items);
    QCOMPARE(t.taxable, taxable);
    QCOMPARE(t.salesTax, expected[0]);
    QCOMPARE(t.grandTotal, expected[1]);
}

void TestJobs::orderTotalsFromLines_data()
{
    QTest::addColumn<QStringList>("script");
    QTest::addColumn<QList<double>>("expected"); // items, taxable, tax, grand total at rate 0.1 and shipping 1

    // All four lines make 150, but only 10 + 20 are taxable. At a rate of 0.1 the tax is 3, and
    // with shipping of 1 the total is 154.
    QTest::newRow("taxable lines are those marked T or t")
        << L({"pl A5 I 1 10 T", "pl A5 I 1 20 t", "pl A5 I 1 40 Y", "pl A5 I 1 80 -"}) << QList<double>{150.0, 30.0, 3.0, 154.0};
    // "a5" belongs to A5, while A55 does not, so the number is matched whole and not by its
    // beginning. Items are 10 + 5, tax 1, total 15 + 1 + 1 = 17.
    QTest::newRow("lines of the order only, its number without case")
        << L({"pl a5 I 1 10 T", "pl A6 I 1 20 T", "pl A55 I 1 40 T", "pl A5 I 1 5 -"}) << QList<double>{15.0, 10.0, 1.0, 17.0};
    QTest::newRow("a line without an amount counts for nothing")
        << L({"pl A5 I 1 - T", "pl A5 I 1 2.5 T"}) << QList<double>{2.5, 2.5, 0.25, 3.75};
    // Without lines the sums are 0 and not null, and the shipping of 1 is still charged.
    QTest::newRow("an order without lines") << L({"pl A6 I 1 10 T"}) << QList<double>{0.0, 0.0, 0.0, 1.0};
}

void TestJobs::orderTotalsFromLines()
{
    QFETCH(QStringList, script);
    QFETCH(QList<double>, expected);
    Fixture f;
    buildOrders(f, script, {7, 70, 10});
    const qm::OrderTotals t =
        qm::orderTotals(*f.db, qm::schema::table(QStringLiteral("PODET")), QStringLiteral("A5"), {0.1, std::nullopt, 1.0});
    QCOMPARE(QList<double>({t.items, t.taxable, t.salesTax, t.grandTotal}), expected);
}

// Lines go by order number in any case, and only from the table passed in: A2 stays, and so does
// the sales line that shares the number A1.
void TestJobs::deleteOrderLines()
{
    Fixture f;
    buildOrders(f, L({"pl A1 I 1 1", "pl a1 I 1 1", "pl A2 I 1 1", "sl A1 I 1"}), {7, 70, 10});
    qm::deleteOrderLines(*f.db, qm::schema::table(QStringLiteral("PODET")), QStringLiteral("A1"));
    QCOMPARE(rows(*f.db, "SELECT ORDERNO FROM PODET ORDER BY rowid"), L({"A2"}));
    QCOMPARE(rows(*f.db, "SELECT ORDERNO FROM QTDET ORDER BY rowid"), L({"A1"}));
}

QTEST_GUILESS_MAIN(TestJobs)
#include "tst_jobs.moc"

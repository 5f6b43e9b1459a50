// The inventory update through its window: the figures of the edge cases, the
// progress line, the same figures as a literal line-by-line posting on random
// small files, engine errors part-way, and runs killed part-way.
#include "busycursor.h"
#include "connectionfile.h"
#include "dbcopy.h"
#include "fixture.h"
#include "formats.h"
#include "messagebox.h"
#include "orderscript.h"
#include "postingdialog.h"
#include "recordset.h"

#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTest>
#include <memory>

using qmtest::buildOrders;
using qmtest::Fixture;
using qmtest::InDir;
using qmtest::L;

namespace {

// Seventeen significant digits are enough to tell any two doubles apart, so comparing these
// strings compares the figures bit for bit, apart from the sign of a zero. A null stays distinct
// from 0.
QString number(const QVariant &v)
{
    if (v.isNull())
        return QStringLiteral("null");
    double d = v.toDouble();
    // -0.0 compares equal to 0, so this assignment replaces it with +0.0; without it a value could
    // print as "-0" and fail against "0".
    if (d == 0)
        d = 0; // a zero is a zero, whatever its sign
    return QString::number(d, 'g', 17);
}

// "CODE qty value cost" of every item in table order, every digit kept.
QStringList figures(qm::Database &db)
{
    QStringList out;
    // The order of the rows is part of the result: two items may share one code, so only their
    // place in the table tells them apart in a comparison.
    qm::Statement q =
        db.exec(QStringLiteral("SELECT ITEMCODE, INVENTQTY, INVENTVALUE, INVENTCOST FROM INVENT ORDER BY rowid"), {}, "test");
    while (q.next())
        out << QStringList{q.value(0).toString(), number(q.value(1)), number(q.value(2)), number(q.value(3))}.join(QLatin1Char(' '));
    return out;
}

// What one call of post() saw. The defaults matter when the window lacks its controls: buttonsBack
// stays false, so a test that checks it fails. busyWhileShown can only go from true to false, and
// stays true if no progress text was shown.
struct Run {
    QString finalText;
    QStringList shown;    // every text the progress line took
    QStringList messages; // message boxes, load included
    bool buttonsBack = false;
    bool busyWhileShown = true; // the busy cursor was up at every progress text
    bool normalAfter = false;   // and gone when the run had ended
};

// Opens the window in dir, as the program would there, and presses "Update
// Inventory" `presses` times.
Run post(const QString &dir, int presses = 1)
{
    // Declared before the window and so destroyed after it: the window is built, run and closed
    // while this is in force.
    InDir in(dir);
    Run r;
    // Set before the window is built, because loading it may already raise a message. The lambda
    // holds a reference to the local r, so every return from here on has to clear it first.
    qm::setMessageAnswerer([&](const qm::MessageRequest &m) {
        r.messages << m.text;
        return QMessageBox::Ok;
    });
    {
        qm::batch::PostingDialog w;
        auto *text = w.findChild<QLineEdit *>(QStringLiteral("frmText1"));
        auto *button = w.findChild<QPushButton *>(QStringLiteral("CmdPost"));
        if (!text || !button) {
            qm::setMessageAnswerer({});
            return r;
        }
        // The signal comes only when the text differs from the one before, so setting the same
        // text twice is recorded once. The connection ends with the window, before r goes out of
        // scope.
        QObject::connect(text, &QLineEdit::textChanged, text, [&](const QString &s) {
            r.shown << s;
            r.busyWhileShown = r.busyWhileShown && qm::cursor::isBusy();
        });
        // All presses go to the same window and add to the same r, so shown and messages cover all
        // the runs, while the text, cursor and buttons read below are those left by the last one.
        for (int i = 0; i < presses; ++i)
            button->click();
        r.finalText = text->text();
        r.normalAfter = !qm::cursor::isBusy();
        r.buttonsBack = button->isEnabled() && w.findChild<QPushButton *>(QStringLiteral("CmdExit"))->isEnabled();
    }
    qm::setMessageAnswerer({});
    return r;
}

// The posting exactly as a person would do it by hand with the record sets:
// reset every item, then each "PO" header's lines into each item of the line's
// code, the average recomputed after every line, then each "IV" sale out at
// that average. The figures of the window must equal these to the last bit.
void postLineByLine(const std::shared_ptr<qm::Database> &db)
{
    using qm::Condition;
    using qm::RecordSource;
    auto invent = qm::Recordset::open(db, RecordSource::ofTable(QStringLiteral("Invent")));
    // The stored figures must not enter the sums: an item that starts at 99 99 99 has to end at
    // its orders' figures alone, and one without lines at zero.
    for (invent->moveFirst(); !invent->eof(); invent->moveNext()) {
        invent->edit();
        invent->setValue(QStringLiteral("inventqty"), 0.0);
        invent->setValue(QStringLiteral("inventvalue"), 0.0);
        invent->setValue(QStringLiteral("inventcost"), 0.0);
        invent->update();
    }
    // Purchases go first and completely, since each sale is costed at the average that the last
    // purchase line left behind.
    for (const bool purchases : {true, false}) {
        auto headers =
            qm::Recordset::open(db, RecordSource::ofTable(purchases ? QStringLiteral("POHDR") : QStringLiteral("QTHDR")));
        auto lines = qm::Recordset::open(db, RecordSource::ofTable(purchases ? QStringLiteral("PODet") : QStringLiteral("QTDet")));
        for (headers->moveFirst(); !headers->eof(); headers->moveNext()) {
            // This comparison is case-sensitive, so a header of type "po" or "iv" is passed over,
            // although order numbers and item codes are matched without case.
            if (headers->value(QStringLiteral("ordertype")).toString() != (purchases ? QLatin1String("PO") : QLatin1String("IV")))
                continue;
            const QVariant orderNo = headers->value(QStringLiteral("orderno"));
            if (orderNo.isNull())
                continue;
            // Lines are searched anew for each header, so they are added in header order and,
            // within one header, in the order the search finds them. Two headers with one order
            // number each take all of its lines.
            const Condition ofOrder = Condition::equal(QStringLiteral("orderno"), orderNo);
            for (bool line = lines->findFirst(ofOrder); line; line = lines->findNext(ofOrder)) {
                const QVariant code = lines->value(QStringLiteral("itemcode"));
                if (code.isNull() || code.toString().isEmpty())
                    continue;
                // An empty quantity or amount counts as 0 and the line is still posted: quantity
                // 10 with no amount, then no quantity with amount 5, gives 10 5 0.5.
                const double qty = qm::fmt::numberOrZero(lines->value(QStringLiteral("orderqty")));
                const double amount = qm::fmt::numberOrZero(lines->value(QStringLiteral("extendamt")));
                const Condition ofCode = Condition::equal(QStringLiteral("itemcode"), code);
                // Items that share a code are not split between: each takes the line in full, with
                // an average worked out from its own figures.
                for (bool item = invent->findFirst(ofCode); item; item = invent->findNext(ofCode)) {
                    double q = invent->value(QStringLiteral("inventqty")).toDouble();
                    double v = invent->value(QStringLiteral("inventvalue")).toDouble();
                    double c = invent->value(QStringLiteral("inventcost")).toDouble();
                    if (purchases) {
                        v = v + amount;
                        q = q + qty;
                        // The average is 0 as soon as either sum is 0, which also avoids dividing
                        // by zero. Purchases of 5 for 50 and -5 for -40 leave quantity 0, value 10
                        // and cost 0.
                        c = (v != 0 && q != 0) ? v / q : 0;
                    } else {
                        // A sale lowers quantity and value but leaves the average alone. With 40
                        // in stock worth 110, the cost is 2.75; selling 8 takes out 22 and leaves
                        // 32 worth 88. Nothing stops the quantity from going below zero.
                        q = q - qty;
                        const double soldCost = qty * c;
                        v = v - soldCost;
                    }
                    invent->edit();
                    invent->setValue(QStringLiteral("inventqty"), q);
                    invent->setValue(QStringLiteral("inventvalue"), v);
                    invent->setValue(QStringLiteral("inventcost"), c);
                    invent->update();
                }
            }
        }
    }
}

// A random small file with everything the posting must get right: repeated
// and differently written codes, codes nobody stocks, empty values, fractions
// that do not add up evenly, quotes, headers of every type.
QStringList randomScript(quint32 seed)
{
    // All choices come from this seeded generator, so the seed in a row's name is enough to build
    // its file again. An added or removed draw changes everything drawn after it.
    QRandomGenerator rng(seed);
    QStringList s;
    const bool older = seed % 2 == 1;
    if (older)
        s << QStringLiteral("olderfile");
    QStringList stocked = {QStringLiteral("A"),  QStringLiteral("B"),  QStringLiteral("O'NEIL"),
                           QStringLiteral("ä1"), QStringLiteral("Ä1"), QStringLiteral("e5")};
    // Only the odd seeds stock codes twice: B is there two times, and "a" matches "A" because case
    // is ignored, so one line must reach two items.
    if (older)
        stocked << QStringLiteral("B") << QStringLiteral("a");
    for (const QString &c : stocked)
        s << QStringLiteral("item %1 %2 %3 %4").arg(c).arg(rng.bounded(50)).arg(rng.bounded(500)).arg(rng.bounded(9));
    // The extra codes cover the ways a line can meet the items: "b", "o'neil" and "E5" match a
    // stocked code in other case, "X9" matches none, and "-" stands for an empty code.
    const QStringList lineCodes = stocked
                                  + QStringList{QStringLiteral("b"), QStringLiteral("o'neil"), QStringLiteral("E5"),
                                                QStringLiteral("X9"), QStringLiteral("-")};
    auto pick = [&](const QStringList &from) { return from[int(rng.bounded(int(from.size())))]; };
    auto quantity = [&]() -> QString {
        if (rng.bounded(8) == 0)
            return QStringLiteral("-");
        // The numerator runs from -12 to 48 and the divisor from 1 to 3, so returns and fractions
        // without an exact binary form both occur, such as 7 / 3 = 2.3333333333333335. Seventeen
        // digits carry the double through the script text unchanged.
        return QString::number((int(rng.bounded(61)) - 12) / double(1 + rng.bounded(3)), 'g', 17);
    };
    // Repeating a type in the list makes it likelier to be picked: here three in five headers are
    // posted, and the "RQ" and "po" ones must be ignored.
    const QStringList poTypes = {QStringLiteral("PO"), QStringLiteral("PO"), QStringLiteral("PO"), QStringLiteral("RQ"),
                                 QStringLiteral("po")};
    const QStringList soTypes = {QStringLiteral("IV"), QStringLiteral("IV"), QStringLiteral("QT"), QStringLiteral("iv")};
    for (const bool purchases : {true, false}) {
        const int headers = 4 + int(rng.bounded(6));
        for (int h = 0; h < headers; ++h) {
            // The third header of each kind always has a quote in its number, so every random file
            // tests quoting in order numbers. The lines below build their number by the same rule,
            // and the two must stay alike to match.
            const QString no = h == 2 ? QStringLiteral("N'%1").arg(h) : QStringLiteral("N%1").arg(h);
            s << QStringLiteral("%1 %2 %3")
                     .arg(purchases ? QStringLiteral("po") : QStringLiteral("so"), no, pick(purchases ? poTypes : soTypes));
        }
        const int lines = 10 + int(rng.bounded(25));
        for (int l = 0; l < lines; ++l) {
            const int h = int(rng.bounded(headers + 1)); // headers: an order without a header
            QString no = h == 2 ? QStringLiteral("N'%1").arg(h) : QStringLiteral("N%1").arg(h);
            if (rng.bounded(6) == 0)
                no = no.toLower(); // order numbers compare without case
            const QString qty = quantity();
            if (purchases) {
                QString amount = QStringLiteral("-");
                if (rng.bounded(8) != 0) {
                    const double price = rng.bounded(100000) / 100.0;
                    // The amount is quantity times price, divided by 1 to 7 so that it seldom
                    // comes out round. An empty quantity counts as 0 here and gives an amount of
                    // 0, which differs from the empty amount "-" that one line in eight has.
                    amount = QString::number(qm::fmt::numberOrZero(qmtest::scriptValue(qty)) * price / double(1 + rng.bounded(7)),
                                             'g', 17);
                }
                s << QStringLiteral("pl %1 %2 %3 %4").arg(no, pick(lineCodes), qty, amount);
            } else {
                s << QStringLiteral("sl %1 %2 %3").arg(no, pick(lineCodes), qty);
            }
        }
    }
    return s;
}

// The large file of the killed runs: makedb's orders of five lines each.
constexpr int BigOrders = 15000;

void copyDatabase(const QString &from, const QString &to)
{
    // VACUUM INTO refuses a target that already holds data, so the destination has to be a path
    // where no database exists yet.
    auto db = qm::Database::open(from);
    db->exec(QStringLiteral("VACUUM INTO ?"), {to}, "test copy");
}

// An exact copy of the fixture's database, on its engine, for toDir's
// orders.mdb (a server copy is named by toDir's orders.conn).
void copyOfFixture(qmtest::Fixture &f, const QString &toDir)
{
    if (!f.onServer()) {
        copyDatabase(f.path, qm::Database::pathIn(toDir));
        return;
    }
    const QString source = qmtest::PgServer::databaseOf(qm::connectionfile::read(qm::Database::connectionFileFor(f.path)));
    f.db.reset(); // a database is copied on the server with no session open
    const QString info = qmtest::PgServer::instance().copyOfDatabase(source);
    f.db = qm::Database::open(f.path);
    QFile conn(toDir + QStringLiteral("/orders.conn"));
    // A failing QVERIFY returns from this helper only. The test is marked as failed, but the
    // caller carries on.
    QVERIFY(conn.open(QIODevice::WriteOnly));
    conn.write(info.toUtf8());
}

} // namespace

// The slots run in the order declared here. initTestCase runs once and prepares the large file and
// its two sets of figures, which the killed runs then only copy and compare with; the other tests
// build a small database of their own for each row.
class TestPosting : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Rows added here are global data: Qt Test repeats each test function, with all its own rows,
    // for every one of them.
    void initTestCase_data() { qmtest::bothEngines(); }
    // Runs before each single row, so the engine is chosen before the test creates its fixture.
    void init() { qmtest::takeEngineOfRow(); }
    void initTestCase();
    void figures_data();
    void figures();
    void progressLine_data();
    void progressLine();
    void sameFiguresAsLineByLinePosting_data();
    void sameFiguresAsLineByLinePosting();
    void engineErrorStopsTheRunAndLeavesTheItems();
    void missingDatabaseIsReportedAndTheWindowStays();
    void killedRunLeavesOldOrCompleteFigures_data();
    void killedRunLeavesOldOrCompleteFigures();

private:
    // A folder for the killed run's database: a copy of the large file, on
    // the fixture's engine.
    QString bigCopyIn(const QString &dir);

    std::unique_ptr<QTemporaryDir> m_big; // a large file made by makedb, never changed
    QString m_bigServer;                  // the same on the test server, never changed
    QStringList m_bigBefore;              // its figures as made
    QStringList m_bigPosted;              // and after one complete run
};

// A failure in here keeps the other tests from running, which is wanted because the killed runs
// have nothing to compare with otherwise.
void TestPosting::initTestCase()
{
    m_big = std::make_unique<QTemporaryDir>();
    QVERIFY(m_big->isValid());
    QProcess makedb;
    makedb.start(QStringLiteral(MAKEDB),
                 {QStringLiteral("--items"), QStringLiteral("1000"), QStringLiteral("--parties"), QStringLiteral("50"),
                  QStringLiteral("--orders"), QString::number(BigOrders), QStringLiteral("--sales"), QString::number(BigOrders),
                  QStringLiteral("--lines"), QStringLiteral("5"), qm::Database::pathIn(m_big->path())});
    QVERIFY(makedb.waitForFinished(120000));
    QCOMPARE(makedb.exitCode(), 0);
    // The leading :: is needed: inside the class, plain figures would name the test slot and not
    // the function that reads the items.
    m_bigBefore = ::figures(*qm::Database::open(qm::Database::pathIn(m_big->path())));

    // The complete run is made on a copy, so the large file keeps its unposted figures for the
    // later copies.
    QTemporaryDir copy;
    copyDatabase(qm::Database::pathIn(m_big->path()), qm::Database::pathIn(copy.path()));
    const Run r = post(copy.path());
    QCOMPARE(r.finalText, QStringLiteral("Inventory File Update Completed"));
    m_bigPosted = ::figures(*qm::Database::open(qm::Database::pathIn(copy.path())));
    // Were both sets equal, the killed runs could not tell an untouched file from a posted one,
    // and their check would prove little.
    QVERIFY(m_bigPosted != m_bigBefore);
}

// Each row gives a script for buildOrders and the lines that ::figures must then return, one "CODE
// qty value cost" per item in table order.
void TestPosting::figures_data()
{
    QTest::addColumn<QStringList>("script");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("worked example") << L({"item W 99 99 99", "po 1 PO", "pl 1 W 10 20", "pl 1 W 30 90", "so 1 IV", "sl 1 W 8"})
                                    << L({"W 32 88 2.75"});
    QTest::newRow("an item with no lines is set to zero")
        << L({"item Z 5 50 10", "item W", "po 1 PO", "pl 1 W 1 3"}) << L({"Z 0 0 0", "W 1 3 3"});
    // The old cost of 10 is cleared before posting, so the 4 sold go out at cost 0: quantity -4,
    // value still 0.
    QTest::newRow("sold but never bought") << L({"item S 3 30 10", "so 1 IV", "sl 1 S 4"}) << L({"S -4 0 0"});
    QTest::newRow("purchases netting to quantity 0 keep their value")
        << L({"item N", "po 1 PO", "pl 1 N 5 50", "po 2 PO", "pl 2 N -5 -40"}) << L({"N 0 10 0"});
    QTest::newRow("a line of an unknown item changes nothing")
        << L({"item K", "po 1 PO", "pl 1 UNKNOWN 5 50", "pl 1 K 2 8"}) << L({"K 2 8 4"});
    // Each D takes 4 for 10 and 6 for 20, making 10 worth 30 at 3, then sells 5 for 15. Sharing
    // the lines between the two would give smaller figures.
    QTest::newRow("two items with one code each take every line in full") << L(
        {"olderfile", "item D 1 1 1", "item X", "item D 7 7 7", "po 1 PO", "pl 1 D 4 10", "pl 1 D 6 20", "so 1 IV", "sl 1 D 5"})
                                                                          << L({"D 5 15 3", "X 0 0 0", "D 5 15 3"});
    QTest::newRow("RQ, QT and other types are passed over")
        << L({"item R", "po 1 RQ", "pl 1 R 10 10", "po 2 po", "pl 2 R 20 20", "po 3 PO", "pl 3 R 1 4", "so 1 QT", "sl 1 R 1",
              "so 2 iv", "sl 2 R 1"})
        << L({"R 1 4 4"});
    // The line "pl 8" belongs to purchase order 8, which has no header; the sales header 8 must
    // not make it count. That leaves 10 for 30, less 2 at 3.
    QTest::newRow("purchase and sales order numbers are independent")
        << L({"item I", "po 7 PO", "pl 7 I 10 30", "so 7 IV", "sl 7 I 2", "so 8 QT", "pl 8 I 100 100"}) << L({"I 8 24 3"});
    QTest::newRow("quotes in codes and order numbers")
        << L({"item O'NEIL", "po A'1 PO", "pl A'1 O'NEIL 2 5", "so B''2 IV", "sl B''2 O'NEIL 1"}) << L({"O'NEIL 1 2.5 2.5"});
    // Only the letters A to Z are matched without case: "aB" finds "Ab", but "äB" does not find
    // "Äb", which therefore stays at zero.
    QTest::newRow("codes and order numbers compare without case, as everywhere")
        << L({"item Ab", "item Äb", "po x1 PO", "pl X1 aB 2 6", "pl x1 äB 1 1"}) << L({"Ab 2 6 3", "Äb 0 0 0"});
    // 0.1 + 0.2 + 0.3 is not 0.2 + 0.3 + 0.1 in binary: the lines are added
    // in the order of their headers, wherever they are stored.
    QTest::newRow("a line stored after a later order's is added in its order's place")
        << L({"item F", "po 1 PO", "po 2 PO", "pl 2 F 1 0.2", "pl 2 F 1 0.3", "pl 1 F 1 0.1"})
        << L({"F 3 0.60000000000000009 0.20000000000000004"});
    // The numbers share a long beginning and differ at the end or in the case of an umlaut, so a
    // match on the first characters alone would mix them up. "äääa" fits no header, and its 100
    // for 100 must not appear.
    QTest::newRow("long order numbers compare without case too")
        << L({"item L", "item M", "po ÄÄÄÄa PO", "po ÄÄÄÄA1 PO", "po ÄÄäb PO", "pl ÄÄÄÄA L 2 6", "pl äääa L 100 100",
              "pl ÄÄÄÄa1 M 1 5", "pl ÄÄäB M 2 2"})
        << L({"L 2 6 3", "M 3 7 2.3333333333333335"});
    // Both "PO" headers match both lines, since x1 and X1 are equal without case. Each adds 2 for
    // 3, giving 4 for 6; the "RQ" header adds nothing.
    QTest::newRow("two headers of one order number each take its lines")
        << L({"nounique", "item D", "po x1 PO", "pl X1 D 1 2", "po X1 PO", "po x1 RQ", "pl x1 D 1 1"}) << L({"D 4 6 1.5"});
    QTest::newRow("empty quantities and amounts post as 0")
        << L({"item E", "po 1 PO", "pl 1 E 10 -", "pl 1 E - 5", "pl 1 - 3 3", "so 1 IV", "sl 1 E -"}) << L({"E 10 5 0.5"});
    QTest::newRow("no orders at all") << L({"item Q 1 2 2"}) << L({"Q 0 0 0"});
    QTest::newRow("no items at all") << L({"po 1 PO", "pl 1 A 1 1", "so 1 IV", "sl 1 A 1"}) << QStringList{};
}

void TestPosting::figures()
{
    QFETCH(QStringList, script);
    QFETCH(QStringList, expected);
    Fixture f;
    buildOrders(f, script);
    // The second press shows that a run starts from zero. Adding to the first result instead would
    // turn the worked example's 32 88 2.75 into 64 176 2.75.
    const Run r = post(f.dir.path(), 2); // a second run changes nothing
    QCOMPARE(r.messages, QStringList());
    QCOMPARE(r.finalText, QStringLiteral("Inventory File Update Completed"));
    QVERIFY(r.buttonsBack);
    QVERIFY(r.busyWhileShown && r.normalAfter);
    QCOMPARE(::figures(*f.db), expected);
}

void TestPosting::progressLine_data()
{
    QTest::addColumn<int>("purchaseHeaders");
    QTest::addColumn<int>("salesHeaders");
    QTest::addColumn<QStringList>("expected"); // first and last text of each pass, then the end

    QTest::newRow("both passes") << 3 << 2
                                 << L({"Processing Purchase Orders:   1  Of  3", "Processing Purchase Orders:   3  Of  3",
                                       "Processing Sales Orders:   1  Of  2", "Processing Sales Orders:   2  Of  2",
                                       "Inventory File Update Completed"});
    // With a single header the first and last texts of the pass are the same, so one entry stands
    // for both.
    QTest::newRow("no purchase orders: no line for them")
        << 0 << 1 << L({"Processing Sales Orders:   1  Of  1", "Inventory File Update Completed"});
    QTest::newRow("no orders at all") << 0 << 0 << L({"Inventory File Update Completed"});
    // A signed 16-bit counter ends at 32767, so 40000 headers would overflow it.
    QTest::newRow("more headers than a 16-bit counter holds")
        << 40000 << 1
        << L({"Processing Purchase Orders:   1  Of  40000", "Processing Purchase Orders:   40000  Of  40000",
              "Processing Sales Orders:   1  Of  1", "Inventory File Update Completed"});
}

void TestPosting::progressLine()
{
    QFETCH(int, purchaseHeaders);
    QFETCH(int, salesHeaders);
    QFETCH(QStringList, expected);
    Fixture f;
    // Every type is counted, posted or not.
    f.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < ?) "
                          "INSERT INTO POHDR (ORDERNO, ORDERTYPE) SELECT CAST(i AS TEXT), "
                          "CASE WHEN i % 2 = 1 THEN 'RQ' ELSE 'PO' END FROM n WHERE i < ?"),
           {purchaseHeaders, purchaseHeaders});
    f.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < ?) "
                          "INSERT INTO QTHDR (ORDERNO, ORDERTYPE) SELECT CAST(i AS TEXT), "
                          "CASE WHEN i % 2 = 1 THEN 'QT' ELSE 'IV' END FROM n WHERE i < ?"),
           {salesHeaders, salesHeaders});
    QCOMPARE(f.scalar(QStringLiteral("SELECT count(*) FROM POHDR")).toInt(), purchaseHeaders);
    const Run r = post(f.dir.path());
    QCOMPARE(r.messages, QStringList());
    // In between, a long pass may show counts of its own; they are counts of
    // the same pass, and never more lines than the run can paint.
    QStringList kept;
    // Only the expected texts are kept, but with their order and repeats, so the comparison also
    // fails if one of them is shown twice or out of turn.
    for (const QString &s : r.shown)
        if (expected.contains(s))
            kept << s;
    QCOMPARE(kept, expected);
    QCOMPARE(r.shown.first(), expected.first());
    QCOMPARE(r.shown.last(), expected.last());
    // Bounds the extra texts: the row with 40000 headers expects 4 texts and may show at most 43,
    // so a text for every header would fail.
    QVERIFY(r.shown.size() < expected.size() + 40);
}

void TestPosting::sameFiguresAsLineByLinePosting_data()
{
    QTest::addColumn<quint32>("seed");
    // Sixteen seeds give eight files with repeated item codes, from the odd seeds, and eight
    // without.
    for (quint32 seed = 1; seed <= 16; ++seed)
        QTest::addRow("seed %u", seed) << seed;
}

void TestPosting::sameFiguresAsLineByLinePosting()
{
    QFETCH(quint32, seed);
    Fixture f;
    buildOrders(f, randomScript(seed));
    QTemporaryDir byHand;
    const QString byHandPath = qm::Database::pathIn(byHand.path());
    // The copy must be taken before either posting, so that both start from the same stored
    // figures and the same order of rows.
    copyOfFixture(f, byHand.path());
    {
        auto db = qm::Database::open(byHandPath);
        postLineByLine(db);
    }
    const QStringList expected = ::figures(*qm::Database::open(byHandPath));

    const Run r = post(f.dir.path());
    QCOMPARE(r.finalText, QStringLiteral("Inventory File Update Completed"));
    QCOMPARE(::figures(*f.db), expected);
    // Posting again must give the same bits, not merely close figures.
    post(f.dir.path());
    QCOMPARE(::figures(*f.db), expected);
}

void TestPosting::engineErrorStopsTheRunAndLeavesTheItems()
{
    Fixture f;
    // A comes before B and has new figures of its own, 2 4 2, so a run that kept what it wrote
    // before the error would show up in A.
    buildOrders(f, L({"item A 7 70 10", "item B 1 1 1", "po 1 PO", "pl 1 A 2 4", "pl 1 B 3 9"}));
    // Another program's rule refuses B's new figures part-way through the writing.
    if (f.onServer()) {
        f.exec(QStringLiteral("CREATE FUNCTION refuse_b() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                              "IF NEW.ITEMCODE = 'B' AND NEW.INVENTQTY <> 0 THEN RAISE EXCEPTION 'item B is held'; END IF; "
                              "RETURN NEW; END $$"));
        f.exec(QStringLiteral("CREATE TRIGGER refuse_b BEFORE UPDATE ON INVENT FOR EACH ROW EXECUTE FUNCTION refuse_b()"));
    } else
        f.exec(QStringLiteral("CREATE TRIGGER refuse_b BEFORE UPDATE ON INVENT WHEN NEW.ITEMCODE = 'B' AND NEW.INVENTQTY <> 0 "
                              "BEGIN SELECT RAISE(ABORT, 'item B is held'); END"));
    const Run r = post(f.dir.path());
    QCOMPARE(r.messages.size(), 1);
    // "Data error:" is 11 characters long, so the size check asks for some text after it.
    QVERIFY2(r.messages[0].startsWith(QLatin1String("Data error:")) && r.messages[0].size() > 11, qPrintable(r.messages[0]));
    QVERIFY(r.finalText != QLatin1String("Inventory File Update Completed"));
    QVERIFY(r.buttonsBack);
    QCOMPARE(::figures(*f.db), (L({"A 7 70 10", "B 1 1 1"})));
    if (!f.onServer())
        QCOMPARE(f.scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));

    f.exec(f.onServer() ? QStringLiteral("DROP TRIGGER refuse_b ON INVENT") : QStringLiteral("DROP TRIGGER refuse_b"));
    // The same file must post normally once the rule is gone, which shows that the failed run left
    // nothing behind that blocks the next one.
    const Run again = post(f.dir.path());
    QCOMPARE(again.messages, QStringList());
    QCOMPARE(::figures(*f.db), (L({"A 2 4 2", "B 3 9 3"})));
}

void TestPosting::missingDatabaseIsReportedAndTheWindowStays()
{
    QTemporaryDir empty;
    const Run r = post(empty.path());
    QCOMPARE(r.messages.size(), 2); // when the window loads, and again for the button
    for (const QString &m : r.messages)
        QVERIFY2(m.startsWith(QLatin1String("Data error:")) && m.contains(QLatin1String("orders.mdb")), qPrintable(m));
    QCOMPARE(r.finalText, QString());
    QVERIFY(r.buttonsBack);
    // SQLite by default creates a file that it is asked to open and does not find. An empty
    // orders.mdb left here would hide the real problem at the next start.
    QVERIFY(!QFile::exists(qm::Database::pathIn(empty.path())));
}

// The kill waits for an exact progress text, so these rows depend on the first and last count of
// each pass being shown, which progressLine checks.
void TestPosting::killedRunLeavesOldOrCompleteFigures_data()
{
    QTest::addColumn<QString>("killAt"); // the progress text upon which the run is killed
    const QString of = QStringLiteral("  Of  ") + QString::number(BigOrders);
    QTest::newRow("purchase pass") << QStringLiteral("Processing Purchase Orders:   1") + of;
    QTest::newRow("sales pass") << QStringLiteral("Processing Sales Orders:   1") + of;
    QTest::newRow("writing the items") << QStringLiteral("Processing Sales Orders:   ") + QString::number(BigOrders) + of;
}

void TestPosting::killedRunLeavesOldOrCompleteFigures()
{
    QFETCH(QString, killAt);
    QTemporaryDir dir;
    const QString path = bigCopyIn(dir.path());

    // The run needs a process of its own, since killing it must end it at once with no destructor
    // or rollback code running.
    QProcess run;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    run.setProcessEnvironment(env);
    // The driver takes no path; it works on the database of the folder it is started in.
    run.setWorkingDirectory(dir.path());
    run.start(QStringLiteral(RESTOCK_DRIVER), {});
    QVERIFY(run.waitForStarted());
    bool killed = false, finished = false;
    QStringList seen;
    // Ends when the text was seen, when the driver reports "done", or when no output comes for 20
    // seconds or the process has ended. Only the first sets killed.
    while (!killed && !finished && run.waitForReadyRead(20000)) {
        // canReadLine holds back a line that has only partly arrived, which could never equal
        // killAt. The driver flushes after each line, so the texts arrive while the run is still
        // going.
        while (run.canReadLine()) {
            const QString line = QString::fromUtf8(run.readLine()).trimmed();
            seen << line;
            if (line == QLatin1String("done"))
                finished = true;
            if (line == killAt) {
                // The driver goes on working until the signal reaches it, so where exactly it
                // stops varies. That is why both the old and the complete figures are accepted
                // below.
                run.kill();
                killed = true;
                break;
            }
        }
    }
    if (!killed)
        run.kill();
    run.waitForFinished();
    // If the run finished or stalled before the wanted text, nothing was tested; the row then
    // fails and prints the lines that did arrive.
    QVERIFY2(killed, qPrintable(seen.join(QLatin1Char('\n'))));

    {
        // This looks at the file as the kill left it, so it has to come before the next posting.
        // The block closes the connection before that run starts.
        auto db = qm::Database::open(path);
        if (!db->isServer()) {
            qm::Statement check = db->exec(QStringLiteral("PRAGMA integrity_check"), {}, "test");
            QVERIFY(check.next());
            QCOMPARE(check.value(0).toString(), QStringLiteral("ok"));
        }
        const QStringList after = ::figures(*db);
        // The items are written in one transaction: all as they were, or all posted.
        QVERIFY(after == m_bigBefore || after == m_bigPosted);
    }
    // From either state a fresh run must reach the full figures, so an interrupted update is
    // mended by pressing the button again.
    const Run complete = post(dir.path());
    QCOMPARE(complete.finalText, QStringLiteral("Inventory File Update Completed"));
    QCOMPARE(::figures(*qm::Database::open(path)), m_bigPosted);
}

QString TestPosting::bigCopyIn(const QString &dir)
{
    return qmtest::copyOnEngine(qm::Database::pathIn(m_big->path()), dir, m_bigServer);
}

QTEST_MAIN(TestPosting)
#include "tst_posting.moc"

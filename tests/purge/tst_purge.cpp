// The order purge through its window: which orders a cut-off removes, cut-off
// texts that are refused, the progress line, engine errors part-way, and runs
// killed part-way.
#include "busycursor.h"
#include "fixture.h"
#include "messagebox.h"
#include "purgedialog.h"
#include "purgeorders.h"

#include <QDate>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <memory>

using qmtest::Fixture;
using qmtest::InDir;

namespace {

QStringList L(std::initializer_list<const char *> texts)
{
    QStringList out;
    for (const char *t : texts)
        out << QString::fromUtf8(t);
    return out;
}

// A small file written line by line:
//   po NO TYPE DATE LINES   a purchase order header dated DATE ("-": no date)
//                           with LINES lines
//   so NO TYPE DATE LINES   the same for a sales order
//   pl NO COUNT / sl NO COUNT   purchase / sales order lines of order NO only
void build(Fixture &f, const QStringList &script)
{
    qm::Database::Transaction tx(*f.db);
    for (const QString &row : script) {
        const QStringList t = row.split(QLatin1Char(' '));
        const bool purchase = t[0].startsWith(QLatin1Char('p'));
        int lines = 0;
        if (t[0] == QLatin1String("po") || t[0] == QLatin1String("so")) {
            f.exec(purchase ? QStringLiteral("INSERT INTO POHDR (ORDERNO, ORDERTYPE, ORDERDATE) VALUES (?, ?, ?)")
                            : QStringLiteral("INSERT INTO QTHDR (ORDERNO, ORDERTYPE, ORDERDATE) VALUES (?, ?, ?)"),
                   {t[1], t[2], t[3] == QLatin1String("-") ? QVariant() : QVariant(t[3])});
            lines = t[4].toInt();
        } else if (t[0] == QLatin1String("pl") || t[0] == QLatin1String("sl")) {
            lines = t[2].toInt();
        } else {
            QFAIL(qPrintable(QStringLiteral("unknown fixture row: ") + row));
        }
        for (int i = 1; i <= lines; ++i)
            f.exec(purchase ? QStringLiteral("INSERT INTO PODET (ORDERNO, LINENO, ITEMCODE, ORDERQTY) VALUES (?, ?, 'I', 1)")
                            : QStringLiteral("INSERT INTO QTDET (ORDERNO, LINENO, ITEMCODE, ORDERQTY) VALUES (?, ?, 'I', 1)"),
                   {t[1], i * 10});
    }
    tx.commit();
}

// What the file holds: "PO NO n" / "SO NO n" for each header in table order
// with its number of lines, then "PL NO n" / "SL NO n" for lines without a header.
QStringList orders(qm::Database &db)
{
    QStringList out;
    const char *const queries[] = {
        "SELECT 'PO ' || ORDERNO || ' ' || (SELECT count(*) FROM PODET AS d WHERE d.ORDERNO = h.ORDERNO) FROM POHDR AS h ORDER "
        "BY rowid",
        "SELECT 'SO ' || ORDERNO || ' ' || (SELECT count(*) FROM QTDET AS d WHERE d.ORDERNO = h.ORDERNO) FROM QTHDR AS h ORDER "
        "BY rowid",
        "SELECT 'PL ' || ORDERNO || ' ' || count(*) FROM PODET AS d WHERE NOT EXISTS "
        "(SELECT 1 FROM POHDR AS h WHERE h.ORDERNO = d.ORDERNO) GROUP BY ORDERNO ORDER BY ORDERNO",
        "SELECT 'SL ' || ORDERNO || ' ' || count(*) FROM QTDET AS d WHERE NOT EXISTS "
        "(SELECT 1 FROM QTHDR AS h WHERE h.ORDERNO = d.ORDERNO) GROUP BY ORDERNO ORDER BY ORDERNO",
    };
    for (const char *sql : queries) {
        qm::Statement q = db.exec(QString::fromUtf8(sql), {}, "test");
        while (q.next())
            out << q.value(0).toString();
    }
    return out;
}

struct Run {
    QString finalText;
    QStringList shown;    // every text the progress line took
    QStringList messages; // message boxes, load included
    bool buttonsBack = false;
    bool busyWhileShown = true; // the busy cursor was up at every progress text
    bool normalAfter = false;   // and gone when the run had ended
};

// Opens the window in dir, as the program would there, types the cut-off and
// presses "Purge Files" `presses` times.
Run purge(const QString &dir, const QString &cutOff, int presses = 1)
{
    InDir in(dir);
    Run r;
    qm::setMessageAnswerer([&](const qm::MessageRequest &m) {
        r.messages << m.text;
        return QMessageBox::Ok;
    });
    {
        qm::batch::PurgeDialog w;
        auto *text = w.findChild<QLineEdit *>(QStringLiteral("frmText1"));
        auto *box = w.findChild<QLineEdit *>(QStringLiteral("Text1"));
        auto *button = w.findChild<QPushButton *>(QStringLiteral("CmdPost"));
        if (text && box && button) {
            QObject::connect(text, &QLineEdit::textChanged, text, [&](const QString &s) {
                r.shown << s;
                r.busyWhileShown = r.busyWhileShown && qm::cursor::isBusy();
            });
            box->setText(cutOff);
            for (int i = 0; i < presses; ++i)
                button->click();
            r.finalText = text->text();
            r.normalAfter = !qm::cursor::isBusy();
            r.buttonsBack = button->isEnabled() && w.findChild<QPushButton *>(QStringLiteral("CmdExit"))->isEnabled();
        }
    }
    qm::setMessageAnswerer({});
    return r;
}

void copyDatabase(const QString &from, const QString &to)
{
    auto db = qm::Database::open(from);
    db->exec(QStringLiteral("VACUUM INTO ?"), {to}, "test copy");
}

QString integrity(qm::Database &db)
{
    qm::Statement q = db.exec(QStringLiteral("PRAGMA integrity_check"), {}, "test");
    return q.next() ? q.value(0).toString() : QString();
}

// The synthetic file: makedb's orders (five lines each, dated over 2,500 days
// from 2020-01-01) plus headers without lines and lines without headers.
constexpr int BigOrders = 20000;
QString bigCutOff() { return QDate(2020, 1, 1).addDays(1249).toString(QStringLiteral("yyyy,MM,dd")); }

} // namespace

class TestPurge : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase_data() { qmtest::bothEngines(); }
    void init() { qmtest::takeEngineOfRow(); }
    void initTestCase();
    void purgedOrders_data();
    void purgedOrders();
    void badCutOffIsRefused_data();
    void badCutOffIsRefused();
    void progressLine_data();
    void progressLine();
    void engineErrorStopsTheRunAndKeepsWholeOrders();
    void missingDatabaseIsReportedAndTheWindowStays();
    void killedRunLeavesWholeOrders_data();
    void killedRunLeavesWholeOrders();
    void largeFileLosesExactlyItsOldOrders();
    void ordersAddedDuringARunWaitForTheNext();

private:
    std::unique_ptr<QTemporaryDir> m_big; // never changed
    QString m_bigServer;                  // the same on the test server, never changed
    QStringList m_bigPurged;              // its orders after one complete purge
};

void TestPurge::initTestCase()
{
    m_big = std::make_unique<QTemporaryDir>();
    QVERIFY(m_big->isValid());
    const QString path = qm::Database::pathIn(m_big->path());
    QProcess makedb;
    makedb.start(QStringLiteral(MAKEDB),
                 {QStringLiteral("--items"), QStringLiteral("500"), QStringLiteral("--parties"), QStringLiteral("20"),
                  QStringLiteral("--orders"), QString::number(BigOrders), QStringLiteral("--sales"), QString::number(BigOrders),
                  QStringLiteral("--lines"), QStringLiteral("5"), path});
    QVERIFY(makedb.waitForFinished(120000));
    QCOMPARE(makedb.exitCode(), 0);
    {
        auto db = qm::Database::open(path);
        qm::Database::Transaction tx(*db);
        for (int i = 0; i < 50; ++i) {
            const QString no = QStringLiteral("X%1").arg(i);
            db->exec(QStringLiteral("INSERT INTO POHDR (ORDERNO, ORDERTYPE, ORDERDATE) VALUES (?, 'PO', '2020-02-01')"), {no},
                     "test");
            db->exec(QStringLiteral("INSERT INTO QTHDR (ORDERNO, ORDERTYPE, ORDERDATE) VALUES (?, 'IV', '2020-02-01')"), {no},
                     "test");
            db->exec(QStringLiteral("INSERT INTO PODET (ORDERNO, LINENO) VALUES (?, 10)"), {QStringLiteral("Y%1").arg(i)}, "test");
            db->exec(QStringLiteral("INSERT INTO QTDET (ORDERNO, LINENO) VALUES (?, 10)"), {QStringLiteral("Y%1").arg(i)}, "test");
        }
        tx.commit();
    }
    QTemporaryDir copy;
    copyDatabase(path, qm::Database::pathIn(copy.path()));
    const Run r = purge(copy.path(), bigCutOff());
    QCOMPARE(r.finalText, QStringLiteral("Files have been Purged."));
    m_bigPurged = orders(*qm::Database::open(qm::Database::pathIn(copy.path())));
}

void TestPurge::purgedOrders_data()
{
    QTest::addColumn<QString>("cutOff");
    QTest::addColumn<QStringList>("script");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("the cut-off day goes, the day after stays")
        << QStringLiteral("1995,12,31")
        << L({"po A PO 1995-12-31 3", "po B PO 1996-01-01 2", "so C IV 1995-12-31 2", "so D IV 1996-01-01 1"})
        << L({"PO B 2", "SO D 1"});
    QTest::newRow("year ends") << QStringLiteral("2000,01,01")
                               << L({"po Y1 PO 1999-12-31 1", "po Y2 PO 2000-01-01 1", "po Y3 PO 2000-01-02 1",
                                     "so Y4 IV 1999-02-28 1", "so Y5 IV 2001-03-01 2"})
                               << L({"PO Y3 1", "SO Y5 2"});
    QTest::newRow("RQ, QT and other types stay whatever their date")
        << QStringLiteral("1995,12,31")
        << L({"po R1 RQ 1980-01-01 2", "po R2 po 1980-01-01 1", "so Q1 QT 1980-01-01 2", "so Q2 iv 1980-01-01 1"})
        << L({"PO R1 2", "PO R2 1", "SO Q1 2", "SO Q2 1"});
    QTest::newRow("an empty cut-off purges nothing")
        << QString() << L({"po A PO 1980-01-01 1", "so B IV 1980-01-01 2"}) << L({"PO A 1", "SO B 2"});
    QTest::newRow("a header without lines goes alone, lines without a header stay")
        << QStringLiteral("1995,12,31") << L({"po H PO 1990-01-01 0", "pl ZZ 3", "so G IV 1990-01-01 0", "sl YY 2"})
        << L({"PL ZZ 3", "SL YY 2"});
    QTest::newRow("a header without a date stays")
        << QStringLiteral("1995,12,31") << L({"po N PO - 2", "so M IV - 1"}) << L({"PO N 2", "SO M 1"});
    QTest::newRow("quotes in order numbers")
        << QStringLiteral("1995,12,31") << L({"po O'1 PO 1990-01-01 2", "po O''2 PO 1999-01-01 1", "so O'1 IV 1990-01-01 1"})
        << L({"PO O''2 1"});
    QTest::newRow("purchase and sales order numbers are independent")
        << QStringLiteral("1995,12,31") << L({"po 7 PO 1990-01-01 2", "so 7 QT 1990-01-01 3"}) << L({"SO 7 3"});
    QTest::newRow("order numbers compare without case, as everywhere")
        << QStringLiteral("1995,12,31") << L({"po ab PO 1990-01-01 1", "pl AB 2"}) << QStringList();
}

void TestPurge::purgedOrders()
{
    QFETCH(QString, cutOff);
    QFETCH(QStringList, script);
    QFETCH(QStringList, expected);
    Fixture f;
    build(f, script);
    const Run r = purge(f.dir.path(), cutOff, 2); // the second run finds nothing more
    QCOMPARE(r.messages, QStringList());
    QCOMPARE(r.finalText, QStringLiteral("Files have been Purged."));
    QVERIFY(r.buttonsBack);
    QVERIFY(r.busyWhileShown && r.normalAfter);
    QCOMPARE(orders(*f.db), expected);
}

void TestPurge::badCutOffIsRefused_data()
{
    QTest::addColumn<QString>("cutOff");
    for (const char *text : {"1995-12-31", "12/31/1995", "1995,12,3", "1995,2,03", " 1995,12,31", "1995,12,31 ", "95,12,31",
                             "1995,12,31,", "19951231", "abcd,ef,gh", "1995,02,30", "1995,13,01", "1995,00,10", "１９９５,12,31"})
        QTest::newRow(text) << QString::fromUtf8(text);
}

void TestPurge::badCutOffIsRefused()
{
    QFETCH(QString, cutOff);
    Fixture f;
    const QStringList script = L({"po A PO 1990-01-01 2", "po B PO 2050-01-01 1", "so C IV 1990-01-01 1"});
    build(f, script);
    const QStringList before = orders(*f.db);
    const Run r = purge(f.dir.path(), cutOff);
    QCOMPARE(r.messages.size(), 1);
    QVERIFY2(r.messages[0].contains(QLatin1String("YYYY,MM,DD")), qPrintable(r.messages[0]));
    QCOMPARE(r.shown, QStringList()); // no run was started
    QCOMPARE(orders(*f.db), before);
}

void TestPurge::progressLine_data()
{
    QTest::addColumn<int>("purchaseHeaders");
    QTest::addColumn<int>("salesHeaders");
    QTest::addColumn<QStringList>("expected"); // first and last text of each pass, then the end

    QTest::newRow("both passes") << 3 << 2
                                 << L({"Processing Purchase Orders:   1  Of  3", "Processing Purchase Orders:   3  Of  3",
                                       "Processing Sales Orders:   1  Of  2", "Processing Sales Orders:   2  Of  2",
                                       "Files have been Purged."});
    QTest::newRow("no sales orders: no line for them")
        << 1 << 0 << L({"Processing Purchase Orders:   1  Of  1", "Files have been Purged."});
    QTest::newRow("no orders at all") << 0 << 0 << L({"Files have been Purged."});
    QTest::newRow("more headers than a 16-bit counter holds")
        << 40000 << 1
        << L({"Processing Purchase Orders:   1  Of  40000", "Processing Purchase Orders:   40000  Of  40000",
              "Processing Sales Orders:   1  Of  1", "Files have been Purged."});
}

void TestPurge::progressLine()
{
    QFETCH(int, purchaseHeaders);
    QFETCH(int, salesHeaders);
    QFETCH(QStringList, expected);
    Fixture f;
    // Every header is counted, purged or not; the "PO" and "IV" dated 1990 go.
    // (A date given as a literal of its own, which either engine takes for
    // its date field.)
    for (const char *when : {"i % 3 = 0", "i % 3 <> 0"})
        f.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < ?) "
                              "INSERT INTO POHDR (ORDERNO, ORDERTYPE, ORDERDATE) SELECT CAST(i AS TEXT), "
                              "CASE WHEN i % 2 = 1 THEN 'RQ' ELSE 'PO' END, %1 FROM n WHERE i < ? AND %2")
                   .arg(QLatin1String(qstrcmp(when, "i % 3 = 0") == 0 ? "'2050-01-01'" : "'1990-01-01'"), QLatin1String(when)),
               {purchaseHeaders, purchaseHeaders});
    f.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < ?) "
                          "INSERT INTO QTHDR (ORDERNO, ORDERTYPE, ORDERDATE) SELECT CAST(i AS TEXT), 'IV', '1990-01-01' "
                          "FROM n WHERE i < ?"),
           {salesHeaders, salesHeaders});
    QCOMPARE(f.scalar(QStringLiteral("SELECT count(*) FROM POHDR")).toInt(), purchaseHeaders);
    const Run r = purge(f.dir.path(), QStringLiteral("1995,12,31"));
    QCOMPARE(r.messages, QStringList());
    // In between, a long pass may show counts of its own; they are counts of
    // the same pass, and never more lines than the run can paint.
    QStringList kept;
    for (const QString &s : r.shown)
        if (expected.contains(s))
            kept << s;
    QCOMPARE(kept, expected);
    QCOMPARE(r.shown.first(), expected.first());
    QCOMPARE(r.shown.last(), expected.last());
    QVERIFY(r.shown.size() < expected.size() + 100);
}

void TestPurge::engineErrorStopsTheRunAndKeepsWholeOrders()
{
    Fixture f;
    build(f, L({"po P1 PO 1990-01-01 2", "po P2 PO 1990-01-01 2", "po P3 PO 1990-01-01 3", "po P4 PO 1990-01-01 2",
                "so S1 IV 1990-01-01 1"}));
    // Another program's rule refuses P3's header after its lines were deleted.
    if (f.onServer()) {
        f.exec(QStringLiteral("CREATE FUNCTION keep_p3() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                              "IF OLD.ORDERNO = 'P3' THEN RAISE EXCEPTION 'order P3 is held'; END IF; RETURN OLD; END $$"));
        f.exec(QStringLiteral("CREATE TRIGGER keep_p3 BEFORE DELETE ON POHDR FOR EACH ROW EXECUTE FUNCTION keep_p3()"));
    } else {
        f.exec(QStringLiteral("CREATE TRIGGER keep_p3 BEFORE DELETE ON POHDR WHEN OLD.ORDERNO = 'P3' "
                              "BEGIN SELECT RAISE(ABORT, 'order P3 is held'); END"));
    }
    const Run r = purge(f.dir.path(), QStringLiteral("1995,12,31"));
    QCOMPARE(r.messages.size(), 1);
    QVERIFY2(r.messages[0].startsWith(QLatin1String("Data error:")) && r.messages[0].size() > 11, qPrintable(r.messages[0]));
    QVERIFY(r.finalText != QLatin1String("Files have been Purged."));
    QVERIFY(r.buttonsBack);
    // P1 and P2 stay purged; P3 keeps every line; the run stopped there.
    QCOMPARE(orders(*f.db), L({"PO P3 3", "PO P4 2", "SO S1 1"}));
    if (!f.onServer())
        QCOMPARE(integrity(*f.db), QStringLiteral("ok"));

    f.exec(f.onServer() ? QStringLiteral("DROP TRIGGER keep_p3 ON POHDR") : QStringLiteral("DROP TRIGGER keep_p3"));
    const Run again = purge(f.dir.path(), QStringLiteral("1995,12,31"));
    QCOMPARE(again.messages, QStringList());
    QCOMPARE(orders(*f.db), QStringList());
}

void TestPurge::missingDatabaseIsReportedAndTheWindowStays()
{
    QTemporaryDir empty;
    const Run r = purge(empty.path(), QStringLiteral("1995,12,31"));
    QCOMPARE(r.messages.size(), 2); // when the window loads, and again for the button
    for (const QString &m : r.messages)
        QVERIFY2(m.startsWith(QLatin1String("Data error:")) && m.contains(QLatin1String("orders.mdb")), qPrintable(m));
    QCOMPARE(r.finalText, QString());
    QVERIFY(r.buttonsBack);
    QVERIFY(!QFile::exists(qm::Database::pathIn(empty.path())));
}

void TestPurge::killedRunLeavesWholeOrders_data()
{
    QTest::addColumn<QString>("pass"); // killed once this pass's count passes a quarter
    QTest::newRow("purchase pass") << QStringLiteral("Processing Purchase Orders:   ");
    QTest::newRow("sales pass") << QStringLiteral("Processing Sales Orders:   ");
}

void TestPurge::killedRunLeavesWholeOrders()
{
    QFETCH(QString, pass);
    QTemporaryDir dir;
    const QString path = qmtest::copyOnEngine(qm::Database::pathIn(m_big->path()), dir.path(), m_bigServer);

    QProcess run;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    run.setProcessEnvironment(env);
    run.setWorkingDirectory(dir.path());
    run.start(QStringLiteral(PURGE_DRIVER), {bigCutOff()});
    QVERIFY(run.waitForStarted());
    bool killed = false;
    QStringList seen;
    while (!killed && run.waitForReadyRead(20000)) {
        while (run.canReadLine()) {
            const QString line = QString::fromUtf8(run.readLine()).trimmed();
            seen << line;
            if (line.startsWith(pass) && line.mid(pass.size()).section(QLatin1Char(' '), 0, 0).toInt() > BigOrders / 4) {
                run.kill();
                killed = true;
                break;
            }
        }
    }
    if (!killed)
        run.kill();
    run.waitForFinished();
    QVERIFY2(killed, qPrintable(seen.join(QLatin1Char('\n'))));

    {
        auto db = qm::Database::open(path);
        if (!db->isServer())
            QCOMPARE(integrity(*db), QStringLiteral("ok"));
        // Every order left has all its lines: five for makedb's, none for the
        // headers without lines; the lines without a header are all there.
        for (const char *sql :
             {"SELECT count(*) FROM POHDR AS h WHERE (SELECT count(*) FROM PODET AS d WHERE d.ORDERNO = h.ORDERNO) "
              "<> CASE WHEN h.ORDERNO LIKE 'X%' THEN 0 ELSE 5 END",
              "SELECT count(*) FROM QTHDR AS h WHERE (SELECT count(*) FROM QTDET AS d WHERE d.ORDERNO = h.ORDERNO) "
              "<> CASE WHEN h.ORDERNO LIKE 'X%' THEN 0 ELSE 5 END"}) {
            qm::Statement q = db->exec(QString::fromUtf8(sql), {}, "test");
            QVERIFY(q.next());
            QCOMPARE(q.value(0).toInt(), 0);
        }
        qm::Statement orphans = db->exec(QStringLiteral("SELECT (SELECT count(*) FROM PODET WHERE ORDERNO LIKE 'Y%') + (SELECT "
                                                        "count(*) FROM QTDET WHERE ORDERNO LIKE 'Y%')"),
                                         {}, "test");
        QVERIFY(orphans.next());
        QCOMPARE(orphans.value(0).toInt(), 100);
        // The run was cut part-way: something of the killed pass is still to purge.
        qm::Statement left = db->exec(pass.startsWith(QLatin1String("Processing Purchase"))
                                          ? QStringLiteral("SELECT count(*) FROM POHDR WHERE ORDERDATE <= ?")
                                          : QStringLiteral("SELECT count(*) FROM QTHDR WHERE ORDERDATE <= ?"),
                                      {QString(bigCutOff()).replace(QLatin1Char(','), QLatin1Char('-'))}, "test");
        QVERIFY(left.next());
        QVERIFY2(left.value(0).toInt() > 0, "the run ended before it was killed");
    }
    const Run complete = purge(dir.path(), bigCutOff());
    QCOMPARE(complete.finalText, QStringLiteral("Files have been Purged."));
    QCOMPARE(orders(*qm::Database::open(path)), m_bigPurged);
}

QTEST_MAIN(TestPurge)

// A file of many thousand headers, read by the run a part at a time: what
// is left is exactly what the cut-off does not select, every order whole.
void TestPurge::largeFileLosesExactlyItsOldOrders()
{
    auto original = qm::Database::open(qm::Database::pathIn(m_big->path()));
    const QString iso = QString(bigCutOff()).replace(QLatin1Char(','), QLatin1Char('-'));
    QStringList expected;
    const char *const kept[] = {
        "SELECT 'PO ' || ORDERNO || ' ' || (SELECT count(*) FROM PODET AS d WHERE d.ORDERNO = h.ORDERNO) FROM POHDR AS h "
        "WHERE NOT (ORDERTYPE = 'PO' COLLATE BINARY AND ORDERDATE <= ?1) ORDER BY rowid",
        "SELECT 'SO ' || ORDERNO || ' ' || (SELECT count(*) FROM QTDET AS d WHERE d.ORDERNO = h.ORDERNO) FROM QTHDR AS h "
        "WHERE NOT (ORDERTYPE = 'IV' COLLATE BINARY AND ORDERDATE <= ?1) ORDER BY rowid",
    };
    for (const char *sql : kept) {
        qm::Statement q = original->exec(QString::fromUtf8(sql), {iso}, "test");
        while (q.next())
            expected << q.value(0).toString();
    }
    QVERIFY(expected.size() > BigOrders / 2 && expected.size() < BigOrders * 2 - 100);
    QStringList headers;
    for (const QString &o : m_bigPurged)
        if (o.startsWith(QLatin1String("PO ")) || o.startsWith(QLatin1String("SO ")))
            headers << o;
    QCOMPARE(headers, expected);
}

// Another program adds an old order while a run goes on, and deletes one the
// run has not reached: the run leaves the new order for the next run and
// goes past the deleted one; every other old order goes.
void TestPurge::ordersAddedDuringARunWaitForTheNext()
{
    Fixture f;
    {
        qm::Database::Transaction tx(*f.db);
        for (int i = 1; i <= 9000; ++i) {
            f.exec(QStringLiteral("INSERT INTO POHDR (ORDERNO, ORDERTYPE, ORDERDATE) VALUES (?, 'PO', ?)"),
                   {QString::number(i), i % 2 ? QStringLiteral("1995-06-01") : QStringLiteral("1996-06-01")});
            f.exec(QStringLiteral("INSERT INTO PODET (ORDERNO, LINENO) VALUES (?, 10)"), {QString::number(i)});
        }
        tx.commit();
    }
    auto other = qm::Database::open(f.path);
    bool changed = false;
    qm::purgeOrders(*f.db, QStringLiteral("1995,12,31"), [&](const qm::JobProgress &p) {
        if (changed || p.pass != qm::OrderPass::Purchases)
            return;
        changed = true;
        other->exec(QStringLiteral("INSERT INTO POHDR (ORDERNO, ORDERTYPE, ORDERDATE) VALUES ('new', 'PO', '1990-01-01')"), {},
                    "add");
        other->exec(QStringLiteral("DELETE FROM POHDR WHERE ORDERNO = '8000'"), {}, "delete");
    });
    QVERIFY(changed);
    QCOMPARE(f.scalar(QStringLiteral("SELECT count(*) FROM POHDR WHERE ORDERDATE <= '1995-12-31'")).toString(),
             QStringLiteral("1"));
    QCOMPARE(f.scalar(QStringLiteral("SELECT %1 FROM POHDR WHERE ORDERDATE <= '1995-12-31'")
                          .arg(f.onServer() ? QStringLiteral("string_agg(ORDERNO::text, ',')")
                                            : QStringLiteral("group_concat(ORDERNO)")))
                 .toString(),
             QStringLiteral("new"));
    QCOMPARE(f.scalar(QStringLiteral("SELECT count(*) FROM POHDR")).toInt(), 4499 + 1);
    QCOMPARE(f.scalar(QStringLiteral("SELECT count(*) FROM PODET")).toInt(), 4500); // those of the kept orders, and 8000's
}

#include "tst_purge.moc"

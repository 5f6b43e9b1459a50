// The report control as the print programs drive it: the six file types
// against expected files, the PDF and the report window, and every run that
// cannot be carried out failing with a text that says why.
#include "fixture.h"
#include "golden.h"
#include "messagebox.h"
#include "pagelayout.h"
#include "previewwindow.h"
#include "reportcontrol.h"
#include "reportengine.h"
#include "reporterror.h"
#include "reportrunner.h"

#include <QApplication>
#include <QFile>
#include <QLocale>
#include <QPointer>
#include <QPrinterInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <unistd.h>

using namespace qm;
using namespace qm::report;

namespace {

// Fills a small order database, runs the two templates named here over it, and checks either what
// the run produced or the text it failed with. Tests through the control set its fields, call
// setAction(1) and then read the output file, lastPreview() or LastErrorString. longOrderContinues
// and pdfPagesAndText go past the control and lay the pages out directly. Before each test, init
// takes the engine of the current row and empties m_messages, which the installed answerer fills.
// The expected page counts and sums rest on the rows fill inserts, so a change there has to be
// carried into them.
const QString kPorder = QStringLiteral(QM_SOURCE_DIR "/reports/templates/porder.rpt");
const QString kList = QStringLiteral(QM_SOURCE_DIR "/tests/reports-engine/fixtures/orders-list.rpt");

// The five orders are chosen for their edges: commas, quotes and a line break inside texts, null
// and zero amounts, a negative total, and order numbers that sort differently as text and as
// numbers.
void fill(qmtest::Fixture &f)
{
    f.exec(
        QStringLiteral("INSERT INTO Company VALUES ('Three Rivers Trading Co', '1450 Liberty Ave', 'Pittsburgh', 'PA', '15222', "
                       "'412-555-0100', '412-555-0101', 0.07)"));
    f.exec(QStringLiteral("INSERT INTO VENDOR VALUES ('V1', 'Smith, Jones & Co', '12 Bay St', 'Erie', 'PA', '16501', "
                          "'814-555-0100', NULL, 'Ann Lee')"));
    f.exec(QStringLiteral(
        "INSERT INTO VENDOR VALUES ('V2', 'The \"Best\" Supply', '9 Elm St', 'Akron', 'OH', '44308', NULL, NULL, NULL)"));
    f.exec(QStringLiteral("INSERT INTO CUSTOMER VALUES ('C1', 'Hilltop Builders', '18 Summit Ave', 'Pittsburgh', 'PA', '15213', "
                          "'412-555-0211', NULL, 'Frank Russo')"));
    // Values are bound by position. The five markers before the fixed customer texts take number,
    // date, type, vendor code and vendor name; the eight after them take the contact, the note and
    // the amounts.
    const QString hdr =
        QStringLiteral("INSERT INTO POHDR VALUES (?,?,?,?,?,'C1','Hilltop Builders','Truck','Net 30',?,?,?,?,?,?,?,?)");
    const QVariant null;
    // The figures agree with the two item lines below: 640.00 + 594.50 = 1,234.50. Tax is 1,000.00
    // x 0.07 = 70.00, and with the 25.00 at the end the order comes to 1,329.50, which
    // longOrderContinues looks for.
    f.exec(hdr, {QStringLiteral("1001"), QStringLiteral("1996-03-15"), QStringLiteral("PO"), QStringLiteral("V1"),
                 QStringLiteral("Smith, Jones & Co"), QStringLiteral("Ann Lee"), QStringLiteral("Rush, please"), 1234.5, 1000.0,
                 70.0, 0.07, null, 25.0});
    f.exec(hdr, {QStringLiteral("1002"), QStringLiteral("1996-03-20"), QStringLiteral("PO"), QStringLiteral("V2"),
                 QStringLiteral("The \"Best\" Supply"), null, null, -50.0, 0.0, 0.0, 0.07, 5.0, null});
    // An RQ order with a line break in its note and no item lines. The purchase order template
    // leaves it out, while the order list counts it.
    f.exec(hdr,
           {QStringLiteral("1003"), QStringLiteral("1996-03-31"), QStringLiteral("RQ"), QStringLiteral("V1"),
            QStringLiteral("Smith, Jones & Co"), null, QStringLiteral("Quote by\nFriday"), 300.0, 0.0, 0.0, 0.0825, null, null});
    // As text, 10000 sorts before 1001, because its fourth character 0 is less than 1. As a number
    // it would lie outside 1 to 9999.
    f.exec(hdr, {QStringLiteral("10000"), QStringLiteral("1996-04-01"), QStringLiteral("PO"), QStringLiteral("V2"),
                 QStringLiteral("The \"Best\" Supply"), null, null, 99.99, 99.99, 7.0, 0.07, 0.0, 10.0});
    // The leading zero puts 0123 below '1' as text, although 123 lies within 1 to 9999 as a
    // number.
    f.exec(hdr, {QStringLiteral("0123"), QStringLiteral("1996-03-14"), QStringLiteral("PO"), QStringLiteral("V1"),
                 QStringLiteral("Smith, Jones & Co"), null, null, 12.8, 0.0, 0.0, 0.07, null, null});
    const QString det = QStringLiteral("INSERT INTO PODET VALUES (?,?,?,?,?,?,?,?,?,?)");
    f.exec(det, {QStringLiteral("1001"), 10.0, QStringLiteral("HW-1001"), 100.0, QStringLiteral("EA"),
                 QStringLiteral("Claw Hammer 16 oz"), QStringLiteral("Fiberglass handle"), 6.4, 640.0, QStringLiteral("T")});
    f.exec(det, {QStringLiteral("1001"), 20.0, QStringLiteral("FS-2001"), 2.5, QStringLiteral("BOX"),
                 QStringLiteral("Wood Screws #8 x 1 1/4\""), null, 237.8, 594.5, null});
    f.exec(det, {QStringLiteral("1002"), 10.0, QStringLiteral("HW-1040"), -10.0, QStringLiteral("EA"),
                 QStringLiteral("Utility Knife, returned"), null, 5.0, -50.0, null});
    // An item line with neither item code nor unit, so the exports meet nulls in the middle of a
    // row too.
    f.exec(det, {QStringLiteral("10000"), 10.0, null, 1.0, null, QStringLiteral("Freight, special"), null, 99.99, 99.99,
                 QStringLiteral("T")});
    f.exec(det, {QStringLiteral("0123"), 10.0, QStringLiteral("PL-4002"), 40.0, QStringLiteral("EA"),
                 QStringLiteral("PVC Elbow 1/2 in 90 deg"), QStringLiteral("Slip x slip"), 0.32, 12.8, null});
}

// The file is opened without the Text flag, so line ends reach the comparison as they were
// written. A file that cannot be opened gives an empty array, which then fails the caller's check
// on the content.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The rows of failures_data are built before the fixture's folder exists, so they say $DIR and
// failures() puts the real path in. Every occurrence is replaced, as the missing-folder text needs
// with its two.
QString expandDir(QString s, const QString &dir) { return s.replace(QStringLiteral("$DIR"), dir); }

} // namespace

// m_messages is the one state the tests share: the answerer appends to it, init empties it, and
// failures and previewWindowIsIndependent read it. Database and control are made anew inside each
// test, so no row sees the data of another.
class TestOutput : public QObject {
    Q_OBJECT
    QStringList m_messages;

    // A control set as the print run sets it.
    void setUp(ReportControl &rc, qmtest::Fixture &f, const QString &tpl)
    {
        // Destination, file type, file name and formula are left to the caller. A test that needs
        // another database, or none, replaces this list after the call, as failures does.
        rc.DataFiles = QStringList{f.path};
        rc.ReportFileName = tpl;
        // A fixed date keeps printed dates the same on whichever day the tests run.
        rc.PrintDate = QDate(2024, 5, 17);
    }

private Q_SLOTS:
    // For QTest the data function of initTestCase is a global table: each test below runs once per
    // row of it, on top of the test's own rows.
    void initTestCase_data() { qmtest::bothEngines(); }
    void initTestCase()
    {
        // Amounts are compared as text such as 1,234.50, so the locale of the computer must not
        // decide their form.
        QLocale::setDefault(QLocale::c());
        // Requests are answered with Ok at once, so no test waits for a click, and the texts are
        // kept for checking.
        setMessageAnswerer([this](const MessageRequest &r) {
            m_messages << r.text;
            return QMessageBox::Ok;
        });
    }
    void init()
    {
        // QTest calls init before each test row, so the engine is settled before the test builds
        // its fixture.
        qmtest::takeEngineOfRow();
        m_messages.clear();
    }

    // Code 5 has no row here; failures_data expects it to be refused.
    void fileTypes_data()
    {
        QTest::addColumn<QString>("tpl");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("expected");
        QTest::newRow("comma separated") << kList << "4"
                                         << "list.csv";
        QTest::newRow("tab separated") << kList << "1"
                                       << "list.tsv";
        QTest::newRow("record format") << kList << "0"
                                       << "list.rec";
        QTest::newRow("text format") << kList << "2"
                                     << "list.txt";
        QTest::newRow("DIF") << kList << "3"
                             << "list.dif";
        QTest::newRow("tab separated text") << kList << "6"
                                            << "list-tabtext.txt";
        QTest::newRow("purchase orders, comma separated") << kPorder << "4"
                                                          << "porder.csv";
        QTest::newRow("purchase orders, text format") << kPorder << "2"
                                                      << "porder.txt";
    }
    void fileTypes()
    {
        QFETCH(QString, tpl);
        QFETCH(QString, code);
        QFETCH(QString, expected);
        qmtest::Fixture f;
        fill(f);
        ReportControl rc;
        setUp(rc, f, tpl);
        rc.Destination = ToFile;
        // The code goes through fileTypeFromCode, so the conversion is tested along with the
        // export. failures casts the number instead.
        rc.PrintFileType = fileTypeFromCode(code);
        rc.PrintFileName = f.dir.filePath(QStringLiteral("out.dat"));
        QVERIFY2(rc.setAction(1), qPrintable(rc.LastErrorString));
        QVERIFY(rc.LastErrorString.isEmpty());
        QM_COMPARE_GOLDEN(expected, readAll(rc.PrintFileName));
    }

    // The print program's order-number range is a text range.
    void textRangeSelectsAsText()
    {
        qmtest::Fixture f;
        fill(f);
        ReportControl rc;
        setUp(rc, f, kPorder);
        rc.Destination = ToFile;
        rc.PrintFileType = FileType::CommaSeparated;
        rc.PrintFileName = f.dir.filePath(QStringLiteral("range.csv"));
        // Compared as text, '10000' lies between '1' and '9999' and '0123' lies below '1'. A
        // numeric comparison would turn both round: 10000 out, 123 in.
        rc.SelectionFormula = QStringLiteral("{pohdr.orderno} in '1' to '9999'");
        QVERIFY2(rc.setAction(1), qPrintable(rc.LastErrorString));
        QStringList orders;
        // mid(1) drops the first line, which holds no order. Cutting at the first comma gives the
        // order number because that is the first column.
        for (const QByteArray &line : readAll(rc.PrintFileName).split('\n').mid(1))
            if (!line.isEmpty())
                orders << QString::fromUtf8(line.left(line.indexOf(',')));
        // Order 1001 has two item lines, so its number can come up more than once. The list keeps
        // the order of the file, which is checked as well: 10000 before 1001.
        orders.removeDuplicates();
        QCOMPARE(orders, (QStringList{QStringLiteral("10000"), QStringLiteral("1001"), QStringLiteral("1002")}));
    }

    // Each row aims at one cause of failure. The expected list holds pieces that must all occur in
    // the error text, so a row can check the telling parts without the whole wording.
    void failures_data()
    {
        QTest::addColumn<QString>("tpl");
        QTest::addColumn<int>("destination");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("copies");
        QTest::addColumn<QString>("formula");
        QTest::addColumn<QString>("database"); // "" the fixture's, "-" none
        QTest::addColumn<QStringList>("expected");
        const QString ok = kList;
        const QString out = QStringLiteral("$DIR/out.csv");
        QTest::newRow("missing template") << "$DIR/nothere.rpt" << 2 << "4" << out << 1 << ""
                                          << "" << QStringList{"The report template '$DIR/nothere.rpt' does not exist."};
        QTest::newRow("template is a folder") << "$DIR" << 2 << "4" << out << 1 << ""
                                              << "" << QStringList{"'$DIR' is not a file"};
        QTest::newRow("template not JSON") << "$DIR/broken.rpt" << 2 << "4" << out << 1 << ""
                                           << ""
                                           << QStringList{"The report template '$DIR/broken.rpt' could not be read:",
                                                          "at line 3, column"};
        QTest::newRow("template names an unknown table")
            << "$DIR/badtable.rpt" << 2 << "4" << out << 1 << ""
            << "" << QStringList{"'$DIR/badtable.rpt' is not valid: table: the table \"ORDERS\" is not known"};
        // The index counts from 0: ORDERNO is columns[0] and valid, and ORDERNUM is columns[1].
        QTest::newRow("template names an unknown field")
            << "$DIR/badfield.rpt" << 2 << "4" << out << 1 << ""
            << "" << QStringList{"'$DIR/badfield.rpt' is not valid: columns[1].field: the table POHDR has no field \"ORDERNUM\""};
        QTest::newRow("template with a misspelt key")
            << "$DIR/badkey.rpt" << 2 << "4" << out << 1 << ""
            << "" << QStringList{"'$DIR/badkey.rpt' is not valid: (top level): the key \"colums\" is not known"};
        QTest::newRow("file in a missing folder")
            << ok << 2 << "4"
            << "$DIR/missing/out.csv" << 1 << ""
            << ""
            << QStringList{"The report file '$DIR/missing/out.csv' cannot be written: the folder '$DIR/missing' does not exist."};
        QTest::newRow("file name empty") << ok << 2 << "4"
                                         << "" << 1 << ""
                                         << "" << QStringList{"No output file name was given"};
        QTest::newRow("file type 5") << ok << 2 << "5" << out << 1 << ""
                                     << "" << QStringList{"The output file type '5' is not known"};
        QTest::newRow("file type empty") << ok << 2 << "" << out << 1 << ""
                                         << "" << QStringList{"No output file type was chosen"};
        // The text must name the count whether or not the computer has a printer.
        QTest::newRow("copy count 0") << ok << 1 << ""
                                      << "" << 0 << ""
                                      << "" << QStringList{"The number of copies must be at least 1 (it is 0)"};
        QTest::newRow("copy count negative") << ok << 1 << ""
                                             << "" << -3 << ""
                                             << "" << QStringList{"at least 1 (it is -3)"};
        QTest::newRow("no destination") << ok << -1 << ""
                                        << "" << 1 << ""
                                        << "" << QStringList{"No destination was chosen"};
        // Positions count from 1: {pohdr.orderdate} fills 1 to 17 and >= fills 18 and 19, so the
        // first date() starts at 20.
        QTest::newRow("empty date range")
            << ok << 2 << "4" << out << 1 << "{pohdr.orderdate}>=date() and {pohdr.orderdate}<=date()"
            << "" << QStringList{"The selection formula {pohdr.orderdate}>=date() and {pohdr.orderdate}<=date() was rejected at position 20: date() is empty"};
        QTest::newRow("formula on another table") << ok << 2 << "4" << out << 1 << "{qthdr.orderno} in '1' to '9999'"
                                                  << "" << QStringList{"position 1", "cannot select on the table QTHDR"};
        QTest::newRow("missing database")
            << ok << 2 << "4" << out << 1 << ""
            << "$DIR/none/orders.mdb"
            << QStringList{"The report's database could not be opened: Could not find file '$DIR/none/orders.mdb'."};
        // broken.rpt does exist, so this run gets past the check for a missing file and is refused
        // for the content.
        QTest::newRow("foreign database") << ok << 2 << "4" << out << 1 << ""
                                          << "$DIR/broken.rpt"
                                          << QStringList{"The report's database could not be opened:", "not an order database"};
        QTest::newRow("no database given") << ok << 2 << "4" << out << 1 << ""
                                           << "-" << QStringList{"No database was given"};
        // The superuser reads every file, so a file that fails on reading stands in.
        const QString unreadable = ::geteuid() != 0 ? QStringLiteral("$DIR/locked.rpt") : QStringLiteral("/proc/self/mem");
        // The name enters the expected text with $DIR still in it, and failures() expands both.
        // The /proc path has no $DIR and passes through unchanged.
        QTest::newRow("template unreadable")
            << unreadable << 2 << "4" << out << 1 << ""
            << "" << QStringList{QStringLiteral("The report template '%1' could not be read:").arg(unreadable)};
    }
    void failures()
    {
        QFETCH(QString, tpl);
        QFETCH(int, destination);
        QFETCH(QString, type);
        QFETCH(QString, file);
        QFETCH(int, copies);
        QFETCH(QString, formula);
        QFETCH(QString, database);
        QFETCH(QStringList, expected);
        qmtest::Fixture f;
        fill(f);
        const QString dir = f.dir.path();
        // The QFile closes at the end of each call, so the text is on disk before the run reads
        // it. Each row gets all the helper files and uses the one it names.
        auto write = [&](const char *name, const QByteArray &text) {
            QFile t(QDir(dir).filePath(QString::fromLatin1(name)));
            QVERIFY(t.open(QIODevice::WriteOnly));
            t.write(text);
        };
        write("broken.rpt", "{\n  \"quillmarkReport\": 1,\n  \"title\": \"x\" \"table\"\n}\n");
        write("badtable.rpt", R"({"quillmarkReport": 1, "title": "x", "table": "ORDERS", "columns": [{"field": "ORDERNO"}]})");
        write("badfield.rpt",
              R"({"quillmarkReport": 1, "title": "x", "table": "POHDR", "columns": [{"field": "ORDERNO"}, {"field": "ORDERNUM"}]})");
        write("badkey.rpt", R"({"quillmarkReport": 1, "title": "x", "table": "POHDR", "colums": [{"field": "ORDERNO"}]})");
        // A copy of a good template, so the missing read permission is the only thing that can
        // stop it.
        write("locked.rpt", readAll(kList));
        QFile::setPermissions(QDir(dir).filePath(QStringLiteral("locked.rpt")), QFileDevice::WriteOwner);

        ReportControl rc;
        setUp(rc, f, expandDir(tpl, dir));
        // An empty type becomes nullopt, which stands for no choice made and has a message of its
        // own, apart from the one for an unknown number.
        rc.Destination = destination;
        // A type code the print window could never give goes through as it is.
        rc.PrintFileType = type.isEmpty() ? std::nullopt : std::optional<FileType>(FileType(type.toInt()));
        rc.PrintFileName = expandDir(file, dir);
        rc.CopiesToPrinter = copies;
        rc.SelectionFormula = formula;
        // Three cases: "-" leaves the control without a database, an empty text keeps the
        // fixture's from setUp, and anything else is a path that replaces it.
        if (database == QLatin1String("-"))
            rc.DataFiles.clear();
        else if (!database.isEmpty())
            rc.DataFiles = QStringList{expandDir(database, dir)};
        // The spy has to be connected before setAction, since the signal comes during that call.
        QSignalSpy failed(&rc, &ReportControl::failed);

        QVERIFY(!rc.setAction(1));
        for (const QString &e : expected)
            QVERIFY2(rc.LastErrorString.contains(expandDir(e, dir)), qPrintable(rc.LastErrorString));
        // A caller may listen to the signal or read LastErrorString: a failed run signals once,
        // and both carry the same text.
        QCOMPARE(failed.count(), 1);
        QCOMPARE(failed.first().first().toString(), rc.LastErrorString);
        // This has to be checked while f is alive, because the temporary folder goes with it. Rows
        // with an empty name have no file to look for.
        if (!rc.PrintFileName.isEmpty())
            QVERIFY2(!QFile::exists(rc.PrintFileName), "a failed run leaves no file");
        QVERIFY(m_messages.isEmpty()); // the engine shows nothing itself
    }

    void noPrinter()
    {
        if (!QPrinterInfo::availablePrinters().isEmpty())
            QSKIP("this computer has a printer; the check needs one without");
        qmtest::Fixture f;
        fill(f);
        ReportControl rc;
        setUp(rc, f, kList);
        rc.Destination = ToPrinter;
        // A valid count, so the run cannot stop at the copy check and has to reach the search for
        // a printer.
        rc.CopiesToPrinter = 2;
        QVERIFY(!rc.setAction(1));
        QVERIFY2(rc.LastErrorString.startsWith(QStringLiteral("No printer is available")), qPrintable(rc.LastErrorString));
    }

    void actionOtherThanOne()
    {
        // fill is not called, so the good run below must succeed without any of its rows.
        qmtest::Fixture f;
        ReportControl rc;
        setUp(rc, f, kList);
        rc.Destination = ToWindow;
        QVERIFY(!rc.setAction(0));
        QVERIFY2(rc.LastErrorString.contains(QStringLiteral("Action 0 is not known")), qPrintable(rc.LastErrorString));
        // A later good run clears the old text.
        QVERIFY2(rc.setAction(1), qPrintable(rc.LastErrorString));
        QVERIFY(rc.LastErrorString.isEmpty());
        // The window does not belong to the control, so the test deletes it.
        delete rc.lastPreview();
    }

    // The report window is shown beside the print window, which stays usable;
    // it keeps its pages after the control and the database are gone.
    void previewWindowIsIndependent()
    {
        // Fixture and control are on the heap so that they can be deleted halfway, while the
        // window stays open.
        auto *f = new qmtest::Fixture;
        fill(*f);
        // Adds orders 2000 to 2129, the counter being padded to three digits. With the five from
        // fill that makes 135 orders, enough for three pages.
        for (int i = 0; i < 130; ++i)
            f->exec(QStringLiteral("INSERT INTO POHDR (ORDERNO, ORDERDATE, ORDERTYPE, VENDORCODE, VENDORNAME, ORDERTOTAL) VALUES "
                                   "(?, '1996-05-01', 'PO', 'V1', 'Smith, Jones & Co', ?)"),
                    {QStringLiteral("2%1").arg(i, 3, 10, QLatin1Char('0')), double(i)});
        QWidget printWindow;
        printWindow.show();
        auto *rc = new ReportControl(&printWindow);
        setUp(*rc, *f, kList);
        rc->Destination = ToWindow;
        QVERIFY2(rc->setAction(1), qPrintable(rc->LastErrorString));
        // QPointer turns null when the window is destroyed, which the last check relies on.
        QPointer<PreviewWindow> w = rc->lastPreview();
        QVERIFY(w);
        QVERIFY(w->isVisible());
        QVERIFY(!w->isModal());
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
        QVERIFY(w->isWindow());
        // The parent is the print window and not the control. That is why deleting rc below leaves
        // this window standing.
        QCOMPARE(w->parentWidget(), &printWindow);
        QVERIFY(printWindow.isEnabled());
        const int pages = w->pageCount();
        QCOMPARE(pages, 3);

        delete rc;
        const QString dir = f->dir.path();
        delete f; // the database and its folder are gone
        QVERIFY(!QFile::exists(dir));
        // currentPage counts from 0, so the last of three pages is 2, and nextPage stays there
        // instead of running past the end.
        w->lastPage();
        QCOMPARE(w->currentPage(), pages - 1);
        w->nextPage();
        QCOMPARE(w->currentPage(), pages - 1);
        w->firstPage();
        w->nextPage();
        QCOMPARE(w->currentPage(), 1);
        w->setZoom(2.0);
        QCOMPARE(w->zoom(), 2.0);
        // The second page is read after the database is gone, so its text must come from the
        // laid-out report. Columns in pageText are parted by tabs.
        QVERIFY(w->report().pageText(1).join(QLatin1Char('\n')).contains(QStringLiteral("Order No.\tDate\tVendor")));

        QTemporaryDir out;
        const QString pdf = out.filePath(QStringLiteral("preview.pdf"));
        QVERIFY(w->savePdfTo(pdf));
        QVERIFY(readAll(pdf).startsWith("%PDF"));
        // Here the window itself reports the failure, unlike the engine in failures. Exactly one
        // message also shows that nothing before this step raised one.
        QVERIFY(!w->savePdfTo(out.filePath(QStringLiteral("missing/preview.pdf"))));
        QCOMPARE(m_messages.size(), 1);
        QVERIFY2(m_messages.first().contains(out.filePath(QStringLiteral("missing/preview.pdf"))), qPrintable(m_messages.first()));
        w->close();
        // The window is destroyed through the event loop after close, so the check has to keep
        // events running until the pointer is null.
        QTRY_VERIFY(!w);
    }

    // A purchase order longer than a page goes on with its captions and the
    // "continued" line; its totals stay together on the last page.
    void longOrderContinues()
    {
        qmtest::Fixture f;
        fill(f);
        for (int i = 0; i < 70; ++i)
            f.exec(QStringLiteral(
                       "INSERT INTO PODET VALUES ('1001', ?, 'HW-1001', 1, 'EA', 'Claw Hammer 16 oz', NULL, 6.4, 6.4, NULL)"),
                   {double(30 + 10 * i)});
        // Equal ends select one order. As text, 10000 falls below '1001' and stays out.
        const auto pages =
            layoutReport(kPorder, f.path, QStringLiteral("{pohdr.orderno} in '1001' to '1001'"), RunOptions{QDate(2024, 5, 17)});
        QCOMPARE(pages->documentCount(), 1);
        QCOMPARE(pages->pageCount(), 2);
        const QString first = pages->pageText(0).join(QLatin1Char('\n'));
        const QString second = pages->pageText(1).join(QLatin1Char('\n'));
        QVERIFY(!first.contains(QStringLiteral("(continued)")));
        QVERIFY2(second.contains(QStringLiteral("Purchase order 1001 to Smith, Jones & Co (continued)")), qPrintable(second));
        QVERIFY2(second.contains(QStringLiteral("Line\tItem\tQuantity\tUnit\tDescription")), qPrintable(second));
        QVERIFY(!first.contains(QStringLiteral("Order Total")));
        // The total comes from the order header and not from adding up the lines: the 70 added
        // ones are worth 448.00, so a sum would give 1,682.50.
        QVERIFY(second.contains(QStringLiteral("Items Total\t1,234.50")));
        // 1,234.50 + 70.00 tax + 25.00 = 1,329.50.
        QVERIFY(second.contains(QStringLiteral("Order Total\t1,329.50")));
        QCOMPARE(pages->pageLabel(0), QStringLiteral("Page 1 of 2"));
        QCOMPARE(pages->pageLabel(1), QStringLiteral("Page 2 of 2"));
    }

    // Pages and texts of a PDF, from the file itself and from the page model.
    void pdfPagesAndText()
    {
        const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
        QVERIFY2(!pdftotext.isEmpty(), "pdftotext (poppler-utils) is needed to read the PDF's text back; install poppler-utils");
        qmtest::Fixture f;
        fill(f);
        for (int i = 0; i < 130; ++i)
            f.exec(QStringLiteral("INSERT INTO POHDR (ORDERNO, ORDERDATE, ORDERTYPE, VENDORCODE, VENDORNAME, ORDERTOTAL) VALUES "
                                  "(?, '1996-05-01', 'PO', 'V1', 'Smith, Jones & Co', 1)"),
                   {QStringLiteral("2%1").arg(i, 3, 10, QLatin1Char('0'))});
        // A default-built formula selects everything, so the run covers all 135 orders, the RQ one
        // included.
        const ReportTemplate t = ReportTemplate::load(kList);
        SelectionFormula none;
        ReportRunner runner(t, *f.db, none, RunOptions{QDate(2024, 5, 17)});
        LaidOutReport pages;
        runner.run(pages);
        QCOMPARE(pages.pageCount(), 3);
        // The captions head every page; the grand total ends the last.
        for (int i = 0; i < pages.pageCount(); ++i) {
            const QStringList lines = pages.pageText(i);
            QVERIFY(lines.contains(QStringLiteral("Order No.\tDate\tVendor\tCity\tItems\tRate\tTotal")));
            // The footer must be the last line of the page text, and it counts from 1 while the
            // index counts from 0.
            QCOMPARE(lines.last(), QStringLiteral("Order List\tPage %1 of 3").arg(i + 1));
        }
        QVERIFY(pages.pageText(2).join(QLatin1Char('\n')).contains(QStringLiteral("Grand Total (135 orders)")));

        const QString pdf = f.dir.filePath(QStringLiteral("list.pdf"));
        writePdf(pages, pdf);
        const QByteArray bytes = readAll(pdf);
        // The lookahead keeps /Type /Pages, the node of the page tree, from being counted as a
        // page. Latin-1 turns each byte into one character, so binary parts of the file cannot
        // upset the search.
        static const QRegularExpression pageObj(QStringLiteral("/Type\\s*/Page(?!s)"));
        QCOMPARE(int(QString::fromLatin1(bytes).count(pageObj)), 3);

        QProcess p;
        // -layout keeps the columns side by side, and the final "-" sends the text to standard
        // output.
        p.start(pdftotext, {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitCode(), 0);
        // pdftotext ends each page with a form feed, so the split leaves an empty piece after the
        // last page, which is skipped.
        const QStringList pdfPages = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\f'), Qt::SkipEmptyParts);
        QCOMPARE(pdfPages.size(), 3);
        for (int i = 0; i < 3; ++i) {
            QVERIFY2(pdfPages[i].contains(QStringLiteral("Three Rivers Trading Co")), qPrintable(pdfPages[i]));
            QVERIFY2(pdfPages[i].contains(QStringLiteral("Page %1 of 3").arg(i + 1)), qPrintable(pdfPages[i]));
            QVERIFY2(pdfPages[i].contains(QStringLiteral("Order No.")), qPrintable(pdfPages[i]));
        }
        // The orders from fill must land on the first page, ahead of the 130 added ones. The
        // -50.00 of order 1002 is printed in parentheses.
        QVERIFY2(pdfPages[0].contains(QStringLiteral("Smith, Jones & Co")), qPrintable(pdfPages[0]));
        QVERIFY2(pdfPages[0].contains(QStringLiteral("1,234.50")), qPrintable(pdfPages[0]));
        QVERIFY2(pdfPages[0].contains(QStringLiteral("(50.00)")), qPrintable(pdfPages[0]));
        QVERIFY2(pdfPages[2].contains(QStringLiteral("Grand Total (135 orders)")), qPrintable(pdfPages[2]));
    }
};

// With Qt Widgets in use this main creates a QApplication, which the print and report windows
// need.
QTEST_MAIN(TestOutput)
#include "tst_output.moc"

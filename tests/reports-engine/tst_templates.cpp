// The ten shipped templates, run on the demo business that makedb makes: each
// loads, prints what it should select, lays out one document per page, and
// its totals match the orders' own figures.
#include "database.h"
#include "fileexport.h"
#include "formats.h"
#include "formula.h"
#include "pagelayout.h"
#include "reportengine.h"
#include "reporterror.h"

#include <QDir>
#include <QLocale>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace qm;
using namespace qm::report;

// Lays out templates over one database and compares the page texts with figures that plain SQL
// reads from the same tables. initTestCase makes that database and must succeed first, since the
// tests share it through m_db and only read it afterwards. Tests call layout(), which goes through
// tryLayout() to the engine, writes a PDF on the way and turns an engine error into a test
// failure. What comes back is the page model; its texts are searched page by page, or as one text
// from allText() where a figure may stand on any page.
class TestTemplates : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    QString m_db;
    QString m_out; // where the PDFs go: QM_REPORT_PDF_DIR when set, to look at them

    static QString templatePath(const QString &name) { return QStringLiteral(QM_SOURCE_DIR "/reports/templates/") + name; }

    // A failure of the engine fails the test with its text.
    std::shared_ptr<LaidOutReport> layout(const QString &name, const QString &formula = {})
    {
        // qFail records the failure but does not leave this function, so a null pointer follows
        // it. Callers must check the result with QVERIFY before using it.
        try {
            return tryLayout(name, formula);
        } catch (const ReportError &e) {
            QTest::qFail(qPrintable(e.text()), __FILE__, __LINE__);
        } catch (const DbError &e) {
            QTest::qFail(qPrintable(e.description()), __FILE__, __LINE__);
        }
        return {};
    }
    std::shared_ptr<LaidOutReport> tryLayout(const QString &name, const QString &formula)
    {
        auto pages = layoutReport(templatePath(name), m_db, formula, RunOptions{QDate(2024, 5, 17)});
        // The PDF is named after the template, so porder.rpt gives porder.pdf. A second layout of
        // the same template overwrites the first.
        writePdf(*pages, QDir(m_out).filePath(QFileInfo(name).completeBaseName() + QStringLiteral(".pdf")));
        return pages;
    }

    int count(const QString &sql)
    {
        auto db = Database::open(m_db);
        qm::Statement q = db->exec(sql, {}, "test");
        // -1 cannot be mistaken for a real count, so a query without a row fails the comparison
        // that uses it.
        return q.next() ? q.value(0).toInt() : -1;
    }

    static QString allText(const LaidOutReport &r)
    {
        QStringList all;
        for (int i = 0; i < r.pageCount(); ++i)
            all << r.pageText(i);
        return all.join(QLatin1Char('\n'));
    }

private Q_SLOTS:
    void initTestCase()
    {
        QLocale::setDefault(QLocale::c());
        QVERIFY(m_dir.isValid());
        m_db = m_dir.filePath(QStringLiteral("orders.mdb"));
        const QString makedb = QStringLiteral(QM_BIN_DIR "/makedb");
        QVERIFY2(QFileInfo::exists(makedb), "makedb is built with the tests");
        // execute returns the exit code, or a negative number when the program crashes or cannot
        // be started, so 0 covers all of these.
        QCOMPARE(QProcess::execute(makedb, {QStringLiteral("--demo"), m_db}), 0);
        // Stock on hand as the inventory update would leave it, so the
        // inventory analysis has figures to add up.
        {
            auto db = Database::open(m_db);
            // The remainder gives varied quantities with some zeros: rowid 3 gets 36 pieces worth
            // 36 x UNITCOST x 1.04, and rowid 7 gets none.
            db->exec(QStringLiteral(
                         "UPDATE INVENT SET INVENTQTY = (rowid % 7) * 12, INVENTVALUE = (rowid % 7) * 12 * UNITCOST * 1.04"),
                     {}, "test");
            // This has to be a second statement, because an UPDATE computes from the values the
            // row had before it. Without an ELSE, items with no stock get a NULL cost instead of a
            // division by zero.
            db->exec(QStringLiteral("UPDATE INVENT SET INVENTCOST = CASE WHEN INVENTQTY <> 0 THEN INVENTVALUE / INVENTQTY END"),
                     {}, "test");
        }
        // Without the variable the PDFs go to the temporary folder and vanish with it. mkpath
        // creates a folder named by the variable if it is not there yet.
        m_out = qEnvironmentVariable("QM_REPORT_PDF_DIR", m_dir.path());
        QDir().mkpath(m_out);
    }

    void everyTemplateLoads_data()
    {
        QTest::addColumn<QString>("name");
        for (const char *n : {"porder.rpt", "bidsheet.rpt", "quote.rpt", "invoice.rpt", "buyrollup.rpt", "salesrollup.rpt",
                              "supplierroll.rpt", "clientroll.rpt", "price.rpt", "invent.rpt"})
            QTest::newRow(n) << QString::fromLatin1(n);
    }
    void everyTemplateLoads()
    {
        QFETCH(QString, name);
        auto r = layout(name);
        QVERIFY(r);
        QVERIFY(r->pageCount() >= 1);
        // The company header is on every page.
        for (int i = 0; i < r->pageCount(); ++i)
            QVERIFY2(r->pageText(i).join(QLatin1Char('\n')).contains(QStringLiteral("Three Rivers Trading Co")), qPrintable(name));
    }

    // One document per page, only the orders of the template's own type.
    void documentsOnePerPage_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("title");
        QTest::newRow("porder") << "porder.rpt"
                                << "POHDR"
                                << "PO"
                                << "PURCHASE ORDER";
        QTest::newRow("bidsheet") << "bidsheet.rpt"
                                  << "POHDR"
                                  << "RQ"
                                  << "REQUEST FOR QUOTE";
        QTest::newRow("quote") << "quote.rpt"
                               << "QTHDR"
                               << "QT"
                               << "QUOTATION";
        QTest::newRow("invoice") << "invoice.rpt"
                                 << "QTHDR"
                                 << "IV"
                                 << "INVOICE";
    }
    void documentsOnePerPage()
    {
        QFETCH(QString, name);
        QFETCH(QString, table);
        QFETCH(QString, type);
        QFETCH(QString, title);
        auto r = layout(name);
        QVERIFY(r);
        // The count comes from the table itself, so the test follows the demo data. Equal page and
        // document counts then mean that each order fills exactly one page.
        const int orders = count(QStringLiteral("SELECT count(*) FROM %1 WHERE ORDERTYPE = '%2'").arg(table, type));
        QVERIFY(orders > 0);
        QCOMPARE(r->pageCount(), orders);
        QCOMPARE(r->documentCount(), orders);
        auto db = Database::open(m_db);
        qm::Statement q = db->exec(
            QStringLiteral(
                "SELECT ORDERNO, ORDERTOTAL, SALESTAX, MISCAMOUNT, SHIPPING FROM %1 WHERE ORDERTYPE = ? ORDER BY ORDERNO")
                .arg(table),
            {type}, "test");
        // Page and row are matched by position alone, so the query must sort as the template does,
        // by ORDERNO.
        int page = 0;
        while (q.next()) {
            const QString text = r->pageText(page).join(QLatin1Char('\n'));
            QVERIFY2(text.contains(title), qPrintable(text));
            QVERIFY2(text.contains(q.value(0).toString()), qPrintable(text));
            // A null amount reads as 0 here, so orders without tax, shipping or other charges
            // still add up.
            const double total = q.value(1).toDouble() + q.value(2).toDouble() + q.value(3).toDouble() + q.value(4).toDouble();
            QVERIFY2(text.contains(fmt::formatNumber(total, fmt::Money)), qPrintable(text));
            // Labels count within a document, so each page of the run is page 1 of 1.
            QCOMPARE(r->pageLabel(page), QStringLiteral("Page 1 of 1"));
            ++page;
        }
        QCOMPARE(page, orders);
    }

    void summaryGrandTotals_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("table");
        QTest::newRow("buyrollup") << "buyrollup.rpt"
                                   << "POHDR";
        QTest::newRow("salesrollup") << "salesrollup.rpt"
                                     << "QTHDR";
    }
    void summaryGrandTotals()
    {
        QFETCH(QString, name);
        QFETCH(QString, table);
        auto r = layout(name);
        QVERIFY(r);
        const QString text = allText(*r);
        auto db = Database::open(m_db);
        // There is no condition on ORDERTYPE, because the summaries cover every type in the table.
        // ifnull is needed since one NULL makes the whole sum of a row NULL, and total() would
        // then leave that order out.
        qm::Statement q = db->exec(
            QStringLiteral(
                "SELECT count(*), total(ORDERTOTAL + ifnull(SALESTAX,0) + ifnull(MISCAMOUNT,0) + ifnull(SHIPPING,0)) FROM %1")
                .arg(table),
            {}, "test");
        QVERIFY(q.next());
        QVERIFY2(text.contains(QStringLiteral("Grand Total (%1 orders)").arg(q.value(0).toInt())), qPrintable(text));
        QVERIFY2(text.contains(fmt::formatNumber(q.value(1).toDouble(), fmt::Money)), qPrintable(text));
    }

    void masterListsHoldEveryRecord_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("sql");
        QTest::newRow("supplierroll") << "supplierroll.rpt"
                                      << "SELECT VENDORNAME FROM VENDOR";
        QTest::newRow("clientroll") << "clientroll.rpt"
                                    << "SELECT CUSTOMERNAME FROM CUSTOMER";
        QTest::newRow("price") << "price.rpt"
                               << "SELECT ITEMDESC1 FROM INVENT";
        QTest::newRow("invent") << "invent.rpt"
                                << "SELECT ITEMDESC1 FROM INVENT";
    }
    void masterListsHoldEveryRecord()
    {
        QFETCH(QString, name);
        QFETCH(QString, sql);
        auto r = layout(name);
        QVERIFY(r);
        const QString text = allText(*r);
        auto db = Database::open(m_db);
        qm::Statement q = db->exec(sql, {}, "test");
        int n = 0;
        while (q.next()) {
            ++n;
            QVERIFY2(text.contains(q.value(0).toString()), qPrintable(q.value(0).toString()));
        }
        // Guards against an empty table, for which the loop would check nothing and the test would
        // still pass.
        QVERIFY(n > 0);
    }

    // The date-range summary selects by the formula the print program builds.
    void summaryByDateRange()
    {
        auto db = Database::open(m_db);
        qm::Statement q = db->exec(QStringLiteral("SELECT min(ORDERDATE), max(ORDERDATE) FROM POHDR"), {}, "test");
        QVERIFY(q.next());
        const QDate lo = QDate::fromString(q.value(0).toString(), Qt::ISODate);
        // The range starts at the earliest order, so it holds at least one, and both ends belong
        // to it.
        const QDate hi = lo.addDays(30);
        // Each arg fills the lowest marker left, so the calls must follow the order of the
        // markers. Months and days are padded to two digits: 1996-03-05 gives date(1996,03,05),
        // and 30 days later date(1996,04,04).
        const QString formula = QStringLiteral("{pohdr.orderdate}>=date(%1,%2,%3) and {pohdr.orderdate}<=date(%4,%5,%6)")
                                    .arg(lo.year())
                                    .arg(lo.month(), 2, 10, QLatin1Char('0'))
                                    .arg(lo.day(), 2, 10, QLatin1Char('0'))
                                    .arg(hi.year())
                                    .arg(hi.month(), 2, 10, QLatin1Char('0'))
                                    .arg(hi.day(), 2, 10, QLatin1Char('0'));
        // BETWEEN includes both ends, like >= and <= in the formula. Comparing ISO dates as text
        // works because they sort in date order.
        const int expected = count(QStringLiteral("SELECT count(*) FROM POHDR WHERE ORDERDATE BETWEEN '%1' AND '%2'")
                                       .arg(lo.toString(Qt::ISODate), hi.toString(Qt::ISODate)));
        auto r = layout(QStringLiteral("buyrollup.rpt"), formula);
        QVERIFY(r);
        const QString text = allText(*r);
        QVERIFY2(text.contains(QStringLiteral("Grand Total (%1 orders)").arg(expected)), qPrintable(text));
        // The report also has to state its selection in words, with the dates in the short form
        // and not as the formula wrote them.
        QVERIFY2(
            text.contains(QStringLiteral("Selection: order date %1 to %2")
                              .arg(fmt::isoToShortDate(lo.toString(Qt::ISODate)), fmt::isoToShortDate(hi.toString(Qt::ISODate)))),
            qPrintable(text));
    }
};

// The class is declared in a source file, so the moc output has to be included after it.
QTEST_MAIN(TestTemplates)
#include "tst_templates.moc"

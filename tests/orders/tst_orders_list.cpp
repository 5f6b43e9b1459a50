// The order list of both order programs: search, sort, header clicks and
// opening an order.
#include "orderlistform.h"
#include "ordertest.h"
#include "sortindex.h"

#include <QTimer>

using namespace qmtest;
using qm::orders::OrderListForm;
using qm::orders::OrderProgram;

namespace {

// Answers the next search dialog: types the pattern and presses Filter, or
// presses the all-rows button, or closes it with the window's close box.
enum class SearchAnswer { Filter, All, CloseBox };
void answerSearch(SearchAnswer how, const QString &pattern = {})
{
    // The search dialog runs modally inside CmdSearch_Click, so a test has to call this before
    // that click; the timer then fires within the dialog's own event loop. It has no parent and
    // outlives this function, which is why it frees itself below.
    auto *timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, timer, [timer, how, pattern] {
        // Until the dialog is up there is no modal widget, or one of another type, and the cast
        // gives null; the tick then returns and the next one, 5 ms later, looks again.
        auto *dlg = qobject_cast<qm::FrmSearch *>(QApplication::activeModalWidget());
        if (!dlg)
            return;
        // Stopped before the dialog is answered, so one call answers one dialog and a later search
        // needs a call of its own. The timer is deleted with deleteLater because this code runs
        // inside its own signal.
        timer->stop();
        timer->deleteLater();
        if (how == SearchAnswer::Filter) {
            dlg->Criteria->setText(pattern);
            dlg->Filter->click();
        } else if (how == SearchAnswer::All) {
            dlg->Close->click();
        } else {
            dlg->reject();
        }
    });
    timer->start(5);
}

// Reads the displayed text of column c from the top row down, so comparing the result checks the
// order of the rows as well as which ones are there.
QStringList column(OrderListForm &list, int c)
{
    QStringList out;
    auto *m = list.DBGrid1->model();
    for (int r = 0; r < m->rowCount(); ++r)
        out << m->data(m->index(r, c), Qt::DisplayRole).toString();
    return out;
}

} // namespace

class TestOrdersList : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test takes the rows added here as global data: every test function below runs once for
    // each of them, multiplied by the rows of its own _data function.
    void initTestCase_data() { qmtest::bothEngines(); }
    // Qt Test calls init before each data row of each test, so this is done before the test body
    // builds its OrderFixture.
    void init() { qmtest::takeEngineOfRow(); }
    void search_data();
    void search();
    void nullNamesVanishAfterFirstSearch_data();
    void nullNamesVanishAfterFirstSearch();
    void sortKeepsFilterAndSearchDropsSort_data();
    void sortKeepsFilterAndSearchDropsSort();
    void headClickSwallowsExactlyOneSelectionChange_data();
    void headClickSwallowsExactlyOneSelectionChange();
    void emptyListSelectionOpensHeader();
    void captionsAndColumns_data();
    void captionsAndColumns();
};

void TestOrdersList::search_data()
{
    QTest::addColumn<bool>("sales");
    QTest::addColumn<int>("how");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QString>("filterText");
    // The same seven cases run for both order programs; only the name field inside the expected
    // filter text differs.
    for (bool sales : {false, true}) {
        const QString f = sales ? QStringLiteral("customername") : QStringLiteral("vendorname");
        const char *s = sales ? "sales: " : "purchase: ";
        QTest::addRow("%sstar equals all", s) << sales << int(SearchAnswer::Filter) << QStringLiteral("*")
                                              << QStringList{"1", "2", "3", "4"} << f + QStringLiteral(" like '*'");
        // The button types no pattern, yet the filter left behind must read the same as after
        // typing a star.
        QTest::addRow("%sall button", s) << sales << int(SearchAnswer::All) << QString() << QStringList{"1", "2", "3", "4"}
                                         << f + QStringLiteral(" like '*'");
        // Without a star the whole name has to match: SMITH finds Smith in another letter case but
        // not Smithson Tools.
        QTest::addRow("%sexact name any case", s) << sales << int(SearchAnswer::Filter) << QStringLiteral("SMITH")
                                                  << QStringList{"1"} << f + QStringLiteral(" like 'SMITH'");
        QTest::addRow("%sprefix", s) << sales << int(SearchAnswer::Filter) << QStringLiteral("smith*") << QStringList{"1", "2"}
                                     << f + QStringLiteral(" like 'smith*'");
        // The quote is doubled in the filter text, so o'neil* becomes 'o''neil*', and the search
        // still finds O'Neil Hardware.
        QTest::addRow("%squote taken literally", s) << sales << int(SearchAnswer::Filter) << QStringLiteral("o'neil*")
                                                    << QStringList{"3"} << f + QStringLiteral(" like 'o''neil*'");
        QTest::addRow("%spercent and underscore literal", s) << sales << int(SearchAnswer::Filter) << QStringLiteral("100%_*")
                                                             << QStringList{"4"} << f + QStringLiteral(" like '100%_*'");
        QTest::addRow("%sno match", s) << sales << int(SearchAnswer::Filter) << QStringLiteral("zz*") << QStringList{}
                                       << f + QStringLiteral(" like 'zz*'");
    }
}

void TestOrdersList::search()
{
    QFETCH(bool, sales);
    QFETCH(int, how);
    QFETCH(QString, pattern);
    QFETCH(QStringList, expected);
    QFETCH(QString, filterText);
    OrderFixture fx(sales);
    const QString type = fx.side.typeCodes.first();
    fx.addHeader(QStringLiteral("1"), type, QStringLiteral("Smith"));
    fx.addHeader(QStringLiteral("2"), type, QStringLiteral("Smithson Tools"));
    fx.addHeader(QStringLiteral("3"), type, QStringLiteral("O'Neil Hardware"));
    fx.addHeader(QStringLiteral("4"), type, QStringLiteral("100%_Parts"));
    // Order 5 has a null name and appears in no expected list, not even the one for a star: a null
    // matches no like pattern.
    fx.addHeader(QStringLiteral("5"), type, QVariant());
    Messages msgs;
    OrderProgram program(fx.side);
    OrderListForm list(program);
    // Armed first, because the next call does not return until the dialog has been answered.
    answerSearch(SearchAnswer(how), pattern);
    list.CmdSearch_Click();
    QCOMPARE(column(list, 0), expected);
    QCOMPARE(program.SearchFilter.text(), filterText);
    QVERIFY(msgs.texts.isEmpty());
}

void TestOrdersList::nullNamesVanishAfterFirstSearch_data() { sides(); }

void TestOrdersList::nullNamesVanishAfterFirstSearch()
{
    QFETCH(bool, sales);
    OrderFixture fx(sales);
    fx.addHeader(QStringLiteral("1"), fx.side.typeCodes.first(), QStringLiteral("Acme"));
    fx.addHeader(QStringLiteral("2"), fx.side.typeCodes.first(), QVariant());
    OrderProgram program(fx.side);
    OrderListForm list(program);
    QCOMPARE(column(list, 0), (QStringList{"1", "2"})); // the first view is the whole table
    answerSearch(SearchAnswer::Filter, QStringLiteral("*"));
    list.CmdSearch_Click();
    QCOMPARE(column(list, 0), QStringList{"1"});

    // A return from an order shows the list filtered the same way.
    OrderListForm again(program);
    QString opened;
    // The opener stands in for the header form and notes the order number the list has set by the
    // time it is called.
    again.setHeaderOpener([&](OrderListForm *) { opened = program.CurrentOrderNo; });
    // Row 1 holds order 2, the one with the null name. That it can be opened shows that a new list
    // starts with the whole table, although the program still holds the filter of the earlier
    // search.
    again.DBGrid1->setCurrentCell(1, 0);
    again.DBGrid1->selectRow(1);
    QCOMPARE(opened, QStringLiteral("2"));
    QCOMPARE(column(again, 0), QStringList{"1"});
    QCOMPARE(program.SearchFilter.text(), fx.side.allRows().text());
}

void TestOrdersList::sortKeepsFilterAndSearchDropsSort_data() { nullNamesVanishAfterFirstSearch_data(); }

void TestOrdersList::sortKeepsFilterAndSearchDropsSort()
{
    QFETCH(bool, sales);
    OrderFixture fx(sales);
    const QString t = fx.side.typeCodes.first();
    // Added in neither number nor name order, so that the unsorted view, the sort by number and
    // the sort by name can be told apart.
    fx.addHeader(QStringLiteral("9999"), t, QStringLiteral("Beta Smith"), QStringLiteral("2026-01-03"));
    fx.addHeader(QStringLiteral("10000"), t, QStringLiteral("Alpha Smith"), QStringLiteral("2026-01-01"));
    fx.addHeader(QStringLiteral("a100"), t, QStringLiteral("Gamma"), QStringLiteral("2026-01-02"));
    fx.addHeader(QStringLiteral("500"), t, QStringLiteral("Delta Smith"), QStringLiteral("2026-01-02"));
    OrderProgram program(fx.side);
    OrderListForm list(program);
    answerSearch(SearchAnswer::Filter, QStringLiteral("*smith"));
    list.CmdSearch_Click();
    // Gamma does not end in smith, so a100 drops out; the rest stay in the order they were added.
    QCOMPARE(column(list, 0), (QStringList{"9999", "10000", "500"}));
    // Compared character by character, "10000" comes before "500" and "500" before "9999"; as
    // numbers 500 would be first.
    list.DBGrid1_HeadClick(0); // order numbers sort as text
    QCOMPARE(column(list, 0), (QStringList{"10000", "500", "9999"}));
    // Column 4 is the name: Alpha (10000), Beta (9999), Delta (500). a100 stays hidden, so the
    // sort has kept the filter.
    list.DBGrid1_HeadClick(4);
    QCOMPARE(column(list, 0), (QStringList{"10000", "9999", "500"}));
    list.DBGrid1_HeadClick(4); // a second click sorts the same way again
    QCOMPARE(column(list, 0), (QStringList{"10000", "9999", "500"}));
    answerSearch(SearchAnswer::Filter, QStringLiteral("*"));
    list.CmdSearch_Click();
    // The new search brings a100 back and returns to the order of adding, so the sort by name is
    // gone.
    QCOMPARE(column(list, 0), (QStringList{"9999", "10000", "a100", "500"}));
}

void TestOrdersList::headClickSwallowsExactlyOneSelectionChange_data() { nullNamesVanishAfterFirstSearch_data(); }

void TestOrdersList::headClickSwallowsExactlyOneSelectionChange()
{
    QFETCH(bool, sales);
    OrderFixture fx(sales);
    fx.addHeader(QStringLiteral("2"), fx.side.typeCodes.first(), QStringLiteral("Zed"));
    fx.addHeader(QStringLiteral("1"), fx.side.typeCodes.first(), QStringLiteral("Abe"));
    OrderProgram program(fx.side);
    OrderListForm list(program);
    QStringList opened;
    list.setHeaderOpener([&](OrderListForm *) { opened << program.CurrentOrderNo; });
    list.DBGrid1->clickHeader(4); // sorted by name: Abe (1), Zed (2)
    QVERIFY(list.HeadClicked);
    // The first selection after a header click only clears HeadClicked and opens nothing.
    list.DBGrid1->selectRow(1);
    QVERIFY(opened.isEmpty());
    QVERIFY(!list.HeadClicked);
    // The same row selected again does open. Row 1 is order 2 only while the list is sorted by
    // name; unsorted it would be order 1.
    list.DBGrid1->selectRow(1);
    QCOMPARE(opened, QStringList{"2"});
    // After the order closed the list is complete and unsorted again.
    QCOMPARE(column(list, 0), (QStringList{"2", "1"}));
}

void TestOrdersList::emptyListSelectionOpensHeader()
{
    // The header form starts adding when there is no order: an empty list is
    // the way to the first one.
    OrderFixture fx(false);
    OrderProgram program(fx.side);
    // A leftover number, so that the empty one expected below proves that the selection cleared
    // it.
    program.CurrentOrderNo = QStringLiteral("old");
    OrderListForm list(program);
    QStringList opened;
    list.setHeaderOpener([&](OrderListForm *) { opened << program.CurrentOrderNo; });
    // The list has no rows, so row 0 does not exist; the selection must still reach the opener.
    list.DBGrid1->selectRow(0);
    QCOMPARE(opened, QStringList{QString()});
}

void TestOrdersList::captionsAndColumns_data()
{
    QTest::addColumn<bool>("sales");
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("dataCaption");
    QTest::addColumn<QString>("col3");
    QTest::addColumn<QString>("col4");
    QTest::newRow("purchase") << false << "FrmPOlst"
                              << "Purchase Order Maint"
                              << "Purchase Orders"
                              << "Vendor Id No"
                              << "Vendor Name";
    QTest::newRow("sales") << true << "FrmQTlst"
                           << "Sales Order Maintenance"
                           << "Sales Orders"
                           << "Customer Id"
                           << "Customer Name";
}

void TestOrdersList::captionsAndColumns()
{
    QFETCH(bool, sales);
    QFETCH(QString, form);
    QFETCH(QString, caption);
    QFETCH(QString, dataCaption);
    QFETCH(QString, col3);
    QFETCH(QString, col4);
    OrderFixture fx(sales);
    OrderProgram program(fx.side);
    OrderListForm list(program);
    QCOMPARE(list.objectName(), form);
    QCOMPARE(list.windowTitle(), caption);
    QCOMPARE(list.Data1->caption(), dataCaption);
    QCOMPARE(list.DBGrid1->columnCount(), 16);
    QCOMPARE(list.DBGrid1->column(0).caption, QStringLiteral("Order No"));
    QCOMPARE(list.DBGrid1->column(3).caption, col3);
    QCOMPARE(list.DBGrid1->column(4).caption, col4);
    QCOMPARE(list.DBGrid1->column(15).dataField, QStringLiteral("COMMENTS"));
    // A click on any column's header reads the list from an index.
    QStringList fields;
    for (int c = 0; c < list.DBGrid1->columnCount(); ++c)
        fields << list.DBGrid1->columnDataField(c);
    // The helper returns the fields that have no sort index, so an empty list means that each of
    // the 16 columns has one.
    QCOMPARE(fieldsWithoutSortIndex(*fx.db, fx.side.headerTable, fields), QStringList());
}

// The moc file is included after this because the Q_OBJECT class is defined in this source file
// and not in a header.
QTEST_MAIN(TestOrdersList)
#include "tst_orders_list.moc"

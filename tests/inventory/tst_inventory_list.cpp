// The inventory list: the fourteen cell checks, the deletion check, search
// and sort, "&Add Items" with the item form, captions and columns.
#include "busycursor.h"
#include "frminventlst.h"
#include "frminvmt.h"
#include "frmsearch.h"
#include "gridkeys.h"
#include "inventtest.h"
#include "sortindex.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

using namespace qmtest;
using qm::inventory::FrmInventlst;
using qm::inventory::FrmInvMt;

namespace {

// Answers the next modal dialog of type T by calling act on it.
template <typename T>
void whenModal(std::function<void(T *)> act)
{
    // Arm this before the call that opens the dialog. That call blocks in the dialog's own event
    // loop, and the timer fires inside that loop.
    auto *timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, timer, [timer, act] {
        auto *dlg = qobject_cast<T *>(QApplication::activeModalWidget());
        if (!dlg)
            return;
        // The timer stops first because act may run further event loops, where another tick would
        // call act a second time. It is deleted later, not at once, since it owns the running
        // lambda that holds act.
        timer->stop();
        timer->deleteLater();
        act(dlg);
    });
    // Polls every 5 ms. A tick that finds no modal dialog, or one of another type, does nothing
    // and waits for the next.
    timer->start(5);
}

// Runs one search as a user would. The answer is armed before CmdSearch_Click, because the click
// does not return until the modal dialog has closed.
void search(FrmInventlst &list, const QString &pattern)
{
    whenModal<qm::FrmSearch>([pattern](qm::FrmSearch *dlg) {
        dlg->Criteria->setText(pattern);
        dlg->Filter->click();
    });
    list.CmdSearch_Click();
}

// The texts of grid column c from top to bottom, as displayed. It reads the model and not the
// table, so it shows the current filter, the sort order and the number formats.
QStringList column(FrmInventlst &list, int c)
{
    QStringList out;
    auto *m = list.DBGrid1->model();
    for (int r = 0; r < m->rowCount(); ++r)
        out << m->data(m->index(r, c), Qt::DisplayRole).toString();
    return out;
}

// A short item for tests that look at few fields. The positions are code, description, unit cost,
// markup, sell price, quantity and value; whatever is left out stays a null QVariant.
Item item(const QString &code, const QVariant &desc, const QVariant &cost = {}, const QVariant &qty = {})
{
    return {code, desc, cost, {}, {}, qty, {}};
}

} // namespace

// Each test builds its fixture first, then the message recorder, then the list, because the list
// reads the table when it is constructed. Destruction runs in reverse, so the list goes while its
// data still exists.
class TestInventoryList : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Rows added here are global to the class: Qt Test runs each test function once for each of
    // them, multiplied by the function's own data rows.
    void initTestCase_data() { qmtest::bothEngines(); }
    // Qt Test calls init before each data row, so the engine is chosen before the test body builds
    // its fixture.
    void init() { qmtest::takeEngineOfRow(); }
    void cellChecks_data();
    void cellChecks();
    void cellPassedThroughStoresNothing_data();
    void cellPassedThroughStoresNothing();
    void deleteOnlyWithoutStock_data();
    void deleteOnlyWithoutStock();
    void sortAfterSearchAndNewSearchDropsSort();
    void addItemsOpensItemFormAndKeepsFilterAndSort();
    void emptyListDoesNothingHarmful();
    void captionsAndColumns();
};

// One row is one edit: the column, the typed text and the expected refusal. A message written
// between asterisks need only occur within the text shown; one without them must match exactly.
void TestInventoryList::cellChecks_data()
{
    QTest::addColumn<int>("col");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message"); // empty: accepted

    // Texts at the limit and one character past it, so a check that is off by one fails on one
    // side or the other.
    const QString c40(40, QLatin1Char('x')), c41(41, QLatin1Char('x'));
    const QString c10(10, QLatin1Char('y')), c11(11, QLatin1Char('y'));
    // The length limit counts characters, not UTF-16 units. QString::size() gives 80 for this
    // text, so a check built on it would refuse a description that has to be accepted.
    QString wide40; // 40 characters outside the basic plane: 80 UTF-16 units
    for (int i = 0; i < 40; ++i)
        wide40 += QString::fromUtf8("\xF0\x9D\x84\x9E");
    using L = FrmInventlst;
    // Rows 1 to 5 are columns that refuse an edit whatever is typed; "9" would pass as a number,
    // so the refusal can't come from a numeric check.
    QTest::newRow("1 suggested price") << int(L::ColSuggested) << "9"
                                       << "You can not change the Suggested field";
    QTest::newRow("2 profit") << int(L::ColProfit) << "9"
                              << "You can not change the Profit field";
    QTest::newRow("3 margin") << int(L::ColMargin) << "9"
                              << "You can not change the Margin field";
    QTest::newRow("4 avg cost") << int(L::ColInventCost) << "9"
                                << "You can not change the Avg Cost field";
    QTest::newRow("5 item code") << int(L::ColItemCode) << "B"
                                 << "You can not change the Item code field";
    QTest::newRow("6 description 1, 41") << int(L::ColItemDesc1) << c41 << "Item Description 1 text length is to long";
    QTest::newRow("6 description 1, 40") << int(L::ColItemDesc1) << c40 << "";
    QTest::newRow("6 description 1, 40 wide") << int(L::ColItemDesc1) << wide40 << "";
    QTest::newRow("7 unit type, 11") << int(L::ColUnitType) << c11 << "Unit Type text length is to long";
    QTest::newRow("7 unit type, 10") << int(L::ColUnitType) << c10 << "";
    QTest::newRow("8 description 2, 41") << int(L::ColItemDesc2) << c41 << "Item Description 2 text length is to long";
    QTest::newRow("8 description 2, 40") << int(L::ColItemDesc2) << c40 << "";
    QTest::newRow("9 category, 11") << int(L::ColCatagory) << c11 << "Category text length is to long";
    QTest::newRow("9 category, 10") << int(L::ColCatagory) << c10 << "";
    // An empty text is not taken as zero in the numeric columns: it is refused with the same
    // message as letters are.
    QTest::newRow("10 unit cost empty") << int(L::ColUnitCost) << ""
                                        << "Unit Cost must be a numeric field";
    QTest::newRow("10 unit cost abc") << int(L::ColUnitCost) << "abc"
                                      << "Unit Cost must be a numeric field";
    QTest::newRow("11 markup empty") << int(L::ColMarkup) << ""
                                     << "Markup Percent must be a numeric field";
    // The markup is typed as a fraction, 0.25 for a quarter. A percent sign makes the text
    // non-numeric and is not converted.
    QTest::newRow("11 markup 25%") << int(L::ColMarkup) << "25%"
                                   << "Markup Percent must be a numeric field";
    QTest::newRow("12 sell price abc") << int(L::ColSellPrice) << "abc"
                                       << "Sell Price must be a numeric field";
    QTest::newRow("13 invent qty empty") << int(L::ColInventQty) << ""
                                         << "Inventory Quantity must be a numeric field";
    QTest::newRow("13 invent qty abc") << int(L::ColInventQty) << "abc"
                                       << "Inventory Quantity must be a numeric field";
    QTest::newRow("14 invent value empty") << int(L::ColInventValue) << ""
                                           << "Inventory Value must be a numeric field";
    // Eight characters is the longest vendor number that is stored; the next row goes one past it.
    QTest::newRow("vendor id no, 8") << int(L::ColVendorCode) << "V2345678"
                                     << "";
    // No check of the list's own: the engine refuses, the grid tells.
    QTest::newRow("vendor id no, 9") << int(L::ColVendorCode) << "V23456789"
                                     << "*VENDORCODE*";
}

void TestInventoryList::cellChecks()
{
    QFETCH(int, col);
    QFETCH(QString, text);
    QFETCH(QString, message);
    InventFixture fx;
    // All the editable text fields start filled, so a cell that reverts to its old text can be
    // told from one that was merely emptied.
    fx.add({QStringLiteral("A"), QStringLiteral("Old description"), 1.0, 0.5, 3.0, 2.0, 4.0, QStringLiteral("EA"),
            QStringLiteral("Old second"), QStringLiteral("TOOLS"), QStringLiteral("V1")});
    // The derived figures are set with SQL because the item passed to add has no place for them.
    fx.exec(QStringLiteral("UPDATE INVENT SET SUGGESTED = 2, PROFIT = 2, MARGIN = 0.5, INVENTCOST = 2"));
    const QVariantMap before = fx.item(QStringLiteral("A"));
    Messages msgs;
    FrmInventlst list;
    // The rows returned by fx.item are looked up by upper-case field names, so the grid's name is
    // converted to match.
    const QString field = list.DBGrid1->columnDataField(col).toUpper();
    // Taken before the edit, as the refused case has to compare the cell with its earlier text.
    const QString shown = list.DBGrid1->model()->index(0, col).data().toString();

    const bool accepted = list.DBGrid1->editCell(0, col, text);
    const QVariantMap after = fx.item(QStringLiteral("A"));
    if (message.isEmpty()) {
        // The accepted rows are all text columns, which is why the stored and the displayed value
        // can both be compared with the typed text. A numeric column would need another
        // comparison, since the grid formats its numbers.
        QVERIFY(accepted);
        QCOMPARE(msgs.texts, QStringList{});
        QCOMPARE(after.value(field).toString(), text);      // stored at once
        QCOMPARE(after.value("SUGGESTED").toDouble(), 2.0); // a text change recomputes nothing
        QCOMPARE(list.DBGrid1->model()->index(0, col).data().toString(), text);
        return;
    }
    QVERIFY(!accepted);
    // The count is checked first: QCOMPARE leaves the function when it fails, so the index 0 used
    // below is valid.
    QCOMPARE(msgs.texts.size(), 1);
    // The engine words its own refusal, so only the field name is looked for. For "*VENDORCODE*",
    // mid(1) drops the first asterisk and chopped(1) the last, leaving VENDORCODE.
    if (message.startsWith(QLatin1Char('*')))
        QVERIFY2(msgs.texts[0].contains(message.mid(1).chopped(1)), qPrintable(msgs.texts[0]));
    else
        QCOMPARE(msgs.texts[0], message);
    QCOMPARE(msgs.requests[0].buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QCOMPARE(list.DBGrid1->model()->index(0, col).data().toString(), shown); // the cell reverts
    // The whole row is compared, which also catches a refused edit that changed some other field.
    QCOMPARE(after, before);                                                 // nothing stored
}

// F2 and Return (or Tab) on a cell without typing is no change: the stored
// figures keep every digit, nothing is recomputed and no refusal is shown.
void TestInventoryList::cellPassedThroughStoresNothing_data()
{
    QTest::addColumn<int>("col");
    QTest::addColumn<int>("closeWith");
    // The editor opens with the full stored value, not the rounded cell text. A cost of 1234.5678
    // must appear with all four decimals even though the grid displays two.
    QTest::addColumn<QString>("opened"); // the editor's text
    using L = FrmInventlst;
    // Both keys that close an editor are tried. They are kept as int to fit the table column and
    // are cast back to Qt::Key in the test.
    const int ret = Qt::Key_Return, tab = Qt::Key_Tab;
    QTest::newRow("unit cost") << int(L::ColUnitCost) << ret << "1234.5678";
    QTest::newRow("markup") << int(L::ColMarkup) << ret << "0.123456";
    QTest::newRow("sell price") << int(L::ColSellPrice) << tab << "1499.995";
    QTest::newRow("invent qty") << int(L::ColInventQty) << ret << "3";
    QTest::newRow("invent value") << int(L::ColInventValue) << ret << "10.005";
    // This column and the two after it refuse any real edit, so treating the untouched text as a
    // change would bring up a message.
    QTest::newRow("suggested, refused when changed") << int(L::ColSuggested) << ret << "1408.4031";
    QTest::newRow("avg cost, refused when changed") << int(L::ColInventCost) << tab << "3.335";
    QTest::newRow("item code, refused when changed") << int(L::ColItemCode) << ret << "A";
    QTest::newRow("empty category") << int(L::ColCatagory) << ret << "";
}

void TestInventoryList::cellPassedThroughStoresNothing()
{
    QFETCH(int, col);
    QFETCH(int, closeWith);
    QFETCH(QString, opened);
    InventFixture fx;
    // The figures carry more decimals than the grid displays, so writing the displayed text back
    // would alter them.
    fx.add({QStringLiteral("A"), QStringLiteral("Hammer"), 1234.5678, 0.123456, 1499.995, 3.0, 10.005});
    // The suggested price is deliberately not what cost and markup give: 1234.5678 / (1 -
    // 0.123456) is about 1408.45, not 1408.4031. A recomputation would therefore show up in the
    // row.
    fx.exec(QStringLiteral("UPDATE INVENT SET SUGGESTED = 1408.4031, PROFIT = 265.4272, MARGIN = 0.17695, INVENTCOST = 3.335"));
    // Flattens the row to "FIELD=value" strings. Seventeen significant digits tell any two
    // different doubles apart, so even a change in the last bit is noticed. The map iterates in
    // key order, which keeps two snapshots comparable.
    auto exactRow = [&fx] {
        QStringList out;
        const QVariantMap row = fx.item(QStringLiteral("A"));
        for (auto i = row.begin(); i != row.end(); ++i)
            out << i.key() + QLatin1Char('=')
                       + (i.value().typeId() == QMetaType::Double ? QString::number(i.value().toDouble(), 'g', 17)
                                                                  : i.value().toString());
        return out;
    };
    const QStringList before = exactRow();
    Messages msgs;
    FrmInventlst list;
    // The key presses need a window that is shown and active, otherwise the cell editor may not
    // get the focus; the test waits for that before it sends them.
    list.show();
    QApplication::setActiveWindow(&list);
    QVERIFY(QTest::qWaitForWindowActive(&list));
    const QString shown = list.DBGrid1->model()->index(0, col).data().toString();
    // passThroughCell opens the editor, closes it with the given key and returns the text the
    // editor had opened with.
    QCOMPARE(passThroughCell(list.DBGrid1->view(), 0, col, Qt::Key(closeWith)), opened);
    QCOMPARE(msgs.texts, QStringList{});
    QCOMPARE(exactRow(), before);
    QCOMPARE(list.DBGrid1->model()->index(0, col).data().toString(), shown);
}

// Any quantity other than zero blocks the deletion, including a negative one. The 0.5 row guards
// against a check that truncates to a whole number, and an empty quantity counts as no stock.
void TestInventoryList::deleteOnlyWithoutStock_data()
{
    QTest::addColumn<QVariant>("qty");
    QTest::addColumn<bool>("deleted");
    QTest::newRow("quantity 5") << QVariant(5.0) << false;
    QTest::newRow("quantity -2") << QVariant(-2.0) << false;
    QTest::newRow("quantity 0.5") << QVariant(0.5) << false;
    QTest::newRow("quantity 0") << QVariant(0.0) << true;
    QTest::newRow("quantity empty") << QVariant() << true;
}

void TestInventoryList::deleteOnlyWithoutStock()
{
    QFETCH(QVariant, qty);
    QFETCH(bool, deleted);
    InventFixture fx;
    // The item under test sits between two others that both have stock, so deleting the wrong row
    // would show in the codes that remain.
    fx.add(item(QStringLiteral("A"), QStringLiteral("First"), {}, 3.0));
    fx.add(item(QStringLiteral("B"), QStringLiteral("Under test"), {}, qty));
    fx.add(item(QStringLiteral("C"), QStringLiteral("Third"), {}, 7.0));
    Messages msgs;
    FrmInventlst list;
    // Grid rows count from 0, so this is item B.
    list.DBGrid1->deleteRows({1});
    if (deleted) {
        QCOMPARE(msgs.texts, QStringList{});
        // The table and the grid are checked separately: a row could vanish from one and remain in
        // the other.
        QCOMPARE(fx.codes(), (QStringList{"A", "C"}));
        QCOMPARE(column(list, 0), (QStringList{"A", "C"}));
    } else {
        QCOMPARE(msgs.texts, QStringList{"Can not delete items with Inventory Quantities"});
        QCOMPARE(fx.codes(), (QStringList{"A", "B", "C"}));
        QCOMPARE(column(list, 0), (QStringList{"A", "B", "C"}));
    }
}

void TestInventoryList::sortAfterSearchAndNewSearchDropsSort()
{
    InventFixture fx;
    fx.add(item(QStringLiteral("E1"), QStringLiteral("Equipment rack"), 30.0));
    fx.add(item(QStringLiteral("E2"), QStringLiteral("Small equipment"), 10.0));
    fx.add(item(QStringLiteral("T1"), QStringLiteral("Tape"), 5.0));
    fx.add(item(QStringLiteral("E3"), QStringLiteral("equipment cart"), 20.0));
    // N1 has no description. It tells the unfiltered list from one filtered with "*", because LIKE
    // does not match null.
    fx.add(item(QStringLiteral("N1"), QVariant(), 1.0));
    fx.add(item(QStringLiteral("Q1"), QStringLiteral("O'Neil's saw"), 2.0));
    Messages msgs;
    FrmInventlst list;
    // The filter text already reads '*' when the list opens but is not applied yet: the next check
    // still finds N1.
    QCOMPARE(list.SearchFilter.text(), QStringLiteral("itemdesc1 like '*'"));
    QCOMPARE(column(list, 0), (QStringList{"E1", "E2", "T1", "E3", "N1", "Q1"})); // the whole table at first

    search(list, QStringLiteral("*equip*"));
    QCOMPARE(column(list, 0), (QStringList{"E1", "E2", "E3"}));
    list.DBGrid1->clickHeader(FrmInventlst::ColUnitCost);
    // Ascending by cost within the search result: 10, 20, 30. T1, at 5, stays filtered out.
    QCOMPARE(column(list, 0), (QStringList{"E2", "E3", "E1"}));
    // A plain code-point order would put "equipment cart" last, after both capitalised
    // descriptions; here it comes first.
    list.DBGrid1->clickHeader(FrmInventlst::ColItemDesc1); // letter case does not count
    QCOMPARE(column(list, 0), (QStringList{"E3", "E1", "E2"}));
    QVERIFY(!qm::cursor::isBusy());

    // The remaining rows return to the order in which they were added, and N1 is now missing
    // because the '*' filter is really applied.
    search(list, QStringLiteral("*")); // the sort is dropped
    QCOMPARE(column(list, 0), (QStringList{"E1", "E2", "T1", "E3", "Q1"}));
    // Matching ignores case, so "o'neil*" finds "O'Neil's saw". The apostrophe is doubled in the
    // filter, otherwise it would end the quoted pattern early.
    search(list, QStringLiteral("o'neil*"));
    QCOMPARE(column(list, 0), QStringList{"Q1"});
    QCOMPARE(list.SearchFilter.text(), QStringLiteral("itemdesc1 like 'o''neil*'"));
    QCOMPARE(msgs.texts, QStringList{});
}

void TestInventoryList::addItemsOpensItemFormAndKeepsFilterAndSort()
{
    InventFixture fx;
    fx.add(item(QStringLiteral("E1"), QStringLiteral("Equipment rack"), 30.0));
    fx.add(item(QStringLiteral("E2"), QStringLiteral("Small equipment"), 10.0));
    fx.add(item(QStringLiteral("T1"), QStringLiteral("Tape"), 5.0));
    Messages msgs;
    FrmInventlst list;
    list.show();
    search(list, QStringLiteral("*equip*"));
    list.DBGrid1->clickHeader(FrmInventlst::ColUnitCost);
    QCOMPARE(column(list, 0), (QStringList{"E2", "E1"}));

    // Stays false if the form never opens, so the check after the click also proves that the
    // answer ran.
    bool modal = false;
    // Capturing by reference works here because CmdAdditems_Click blocks until the form is closed,
    // so the locals outlive the call.
    whenModal<FrmInvMt>([&](FrmInvMt *f) {
        modal = f->isModal() && f->parentWidget() == &list;
        // Three changes go through one visit to the form: E1 gets a new description, E9 is added
        // and matches the filter, and T9 is added but does not match.
        f->txtitemdesc1->setText(QStringLiteral("Equipment rack, steel")); // E1, the form's first record
        f->txtunitcost->setText(QStringLiteral("30"));
        f->cmdUpdate_Click();
        f->cmdAdd_Click();
        f->txtitemcode->setText(QStringLiteral("E9"));
        f->txtitemdesc1->setText(QStringLiteral("Equipment hoist"));
        f->txtunitcost->setText(QStringLiteral("15"));
        f->cmdUpdate_Click();
        f->cmdAdd_Click();
        f->txtitemcode->setText(QStringLiteral("T9"));
        f->txtitemdesc1->setText(QStringLiteral("Twine"));
        f->cmdUpdate_Click();
        f->cmdClose_Click();
    });
    list.CmdAdditems_Click();
    QVERIFY(modal);
    QCOMPARE(msgs.texts, QStringList{});
    // E9 costs 15 and so lands between E2 at 10 and E1 at 30. T9 is absent, as "Twine" does not
    // match "*equip*".
    QCOMPARE(column(list, 0), (QStringList{"E2", "E9", "E1"})); // filtered and sorted as before
    QCOMPARE(column(list, 1), (QStringList{"Small equipment", "Equipment hoist", "Equipment rack, steel"}));
    QVERIFY(!qm::cursor::isBusy());
    // Three items at the start plus E9 and T9, which shows that T9 was stored and is only filtered
    // out.
    QCOMPARE(fx.count(), 5);

    // The opener can be replaced; the list re-reads what it wrote.
    bool busy = false;
    // The replacement runs in place of the form and reads the cursor state while the list waits
    // for it. Its new item costs 1, so it must come first once the list has been read again under
    // the same filter and sort.
    list.setItemFormOpener([&](FrmInventlst *) {
        busy = qm::cursor::isBusy();
        fx.add(item(QStringLiteral("E0"), QStringLiteral("Equipment bag"), 1.0));
    });
    list.CmdAdditems_Click();
    QVERIFY(busy);
    QCOMPARE(column(list, 0), (QStringList{"E0", "E2", "E9", "E1"}));
}

void TestInventoryList::emptyListDoesNothingHarmful()
{
    InventFixture fx;
    Messages msgs;
    FrmInventlst list;
    QCOMPARE(list.DBGrid1->model()->rowCount(), 0);
    // Row 0 does not exist here. The delete, the sort and the record move must each pass without a
    // message and without creating a row.
    list.DBGrid1->deleteRows({0});
    list.DBGrid1->clickHeader(FrmInventlst::ColUnitCost);
    list.Data1->navigate(qm::ActionMoveNext);
    QCOMPARE(msgs.texts, QStringList{});
    QCOMPARE(fx.count(), 0);
}

void TestInventoryList::captionsAndColumns()
{
    InventFixture fx;
    FrmInventlst list;
    QCOMPARE(list.windowTitle(), QStringLiteral("Inventory Maintenance"));
    QVERIFY(!(list.windowFlags() & Qt::WindowMaximizeButtonHint));
    QCOMPARE(list.DBGrid1->caption(), QStringLiteral("Inventory List"));
    QCOMPARE(list.Data1->caption(), QStringLiteral("Inventory Items"));
    QCOMPARE(list.CmdSearch->text(), QStringLiteral("&Search"));
    QCOMPARE(list.CmdAdditems->text(), QStringLiteral("&Add Items"));
    QCOMPARE(list.Command1->text(), QStringLiteral("&Close"));
    // New items are entered through the item form, so the grid offers no blank row for them.
    QVERIFY(!list.DBGrid1->allowAddNew());
    // Captions alone do not identify the columns, as two are called "Item Description"; the field
    // names tell ITEMDESC1 from ITEMDESC2. Both lists also fix the column order, on which the
    // tests that read columns by number depend.
    QStringList captions, fields;
    for (int c = 0; c < list.DBGrid1->columnCount(); ++c) {
        captions << list.DBGrid1->column(c).caption;
        fields << list.DBGrid1->column(c).dataField;
    }
    QCOMPARE(captions, (QStringList{"Item Code", "Item Description", "Unit Type", "Unit Cost", "Markup %", "Sell Price",
                                    "Suggested Price", "Profit Amt", "Margin", "Item Description", "Category", "Vendor Id No",
                                    "Invent Qty", "Invent Value", "Avg Cost per Unit"}));
    QCOMPARE(fields, (QStringList{"ITEMCODE", "ITEMDESC1", "UNITTYPE", "UNITCOST", "MARKUP", "SELLPRICE", "SUGGESTED", "PROFIT",
                                  "MARGIN", "ITEMDESC2", "CATAGORY", "VENDORCODE", "INVENTQTY", "INVENTVALUE", "INVENTCOST"}));
    // A click on any column's header reads the list from an index.
    QStringList sortable;
    for (int c = 0; c < list.DBGrid1->columnCount(); ++c)
        sortable << list.DBGrid1->columnDataField(c);
    // The helper returns the fields that lack an index, so an empty list means each column can be
    // sorted through one.
    QCOMPARE(fieldsWithoutSortIndex(*fx.db, QStringLiteral("INVENT"), sortable), QStringList());

    // Markup and margin are fractions in "Fixed", the quantity a general number.
    fx.add({QStringLiteral("A"), QStringLiteral("Item"), 1234.5, 0.25, 3.0, 2.5, 4.0, {}, {}, {}, {}});
    // A second list is needed because the first was built while the table was still empty.
    FrmInventlst shown;
    // The markup is shown as 0.25 and not as 25%, and the cost is padded to two decimals, while
    // the quantity keeps just the digits it has.
    QCOMPARE(column(shown, FrmInventlst::ColMarkup), QStringList{"0.25"});
    QCOMPARE(column(shown, FrmInventlst::ColUnitCost), QStringList{"1234.50"});
    QCOMPARE(column(shown, FrmInventlst::ColInventQty), QStringList{"2.5"});
}

// The moc file has to be included below, because the class with Q_OBJECT is declared in this
// source file and not in a header.
QTEST_MAIN(TestInventoryList)
#include "tst_inventory_list.moc"

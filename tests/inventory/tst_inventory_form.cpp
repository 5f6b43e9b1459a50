// The inventory item form: add, cancel, the item code checks, moves, delete,
// the empty table, the vendor and category lists, layout and tab order.
#include "formats.h"
#include "frminvmt.h"
#include "inventtest.h"

#include <QFocusEvent>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>

using namespace qmtest;
using qm::inventory::FrmInvMt;

namespace {

// Members are destroyed in reverse order, so the form goes first, while the database folder and
// the message recorder are still there for anything it does on the way out. Tests add their rows
// through fx before calling open(), because the form reads its tables when it opens.
struct Opened {
    InventFixture fx;
    Messages msgs;
    std::unique_ptr<FrmInvMt> form;
    // QApplication::focusWidget() is null unless one of the application's windows is active, so
    // the form is activated and pending events are handled before a test asks for focusName().
    FrmInvMt &open()
    {
        form = std::make_unique<FrmInvMt>();
        form->show();
        QApplication::setActiveWindow(form.get());
        QCoreApplication::processEvents();
        return *form;
    }
};

// Builds an Item from the fields most tests need. The stock value is left null, and tests that
// need it or a vendor code set them on the result.
Item item(const QString &code, const QVariant &desc = {}, const QVariant &cost = {}, const QVariant &markup = {},
          const QVariant &sell = {}, const QVariant &qty = {})
{
    return {code, desc, cost, markup, sell, qty, {}};
}

// Leaving a control as the user does (Tab to the next one).
void leave(QWidget *w)
{
    // The event is sent straight to the widget, so its focus-out handling runs but the real focus
    // does not move. Tests that set text from code need this, since setText() alone never counts
    // as leaving the box.
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(w, &out);
}

void chooseVendor(FrmInvMt &f, const QString &name)
{
    // findText() gives -1 for a name that is not in the list, which would select nothing, so the
    // name must match an entry.
    f.DBCombo1->setCurrentIndex(f.DBCombo1->findText(name));
    leave(f.DBCombo1);
}

QStringList items(QComboBox *c)
{
    QStringList out;
    for (int i = 0; i < c->count(); ++i)
        out << c->itemText(i);
    return out;
}

} // namespace

// The tests call the form's click slots and the data control's navigate() directly, then compare
// three things: the stored rows, the recorded messages and the state of the form. The flags
// addmode, deletemode and dataerror are checked as well as the captions and enabled buttons,
// because they must change together. Each test builds its own Opened, or its own empty folder, so
// the order of the tests does not matter.
class TestInventoryForm : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Rows added in initTestCase_data() are global: Qt Test repeats every test, and every row of a
    // data-driven test, for each of them.
    void initTestCase_data() { qmtest::bothEngines(); }
    // Runs before each test and each data row, so the engine is settled before Opened creates its
    // database.
    void init() { qmtest::takeEngineOfRow(); }
    void addStoresNewItemAndCloses();
    void cancelRestoresPreviousItem();
    void duplicateItemCodeStaysAdding_data();
    void duplicateItemCodeStaysAdding();
    void codeAddedElsewhereMeanwhileRefusedByKey();
    void moveStoresRecordLeftEvenUnchanged();
    void moveWithEmptyItemCodeWarnsAndStillMoves();
    void emptyTableButtonsDoNothingHarmful();
    void deleteLastMovesToPreviousWithoutSaving();
    void missingDatabaseShowsDataError();
    void categoryListOffersTableCategories();
    void vendorListStoresVendorCode_data();
    void vendorListStoresVendorCode();
    void layoutCaptionsAndTabOrder();

    // Number boxes
    void emptiedBoxStoresZero_data();
    void emptiedBoxStoresZero();
    void numberBoxRefusesText_data();
    void numberBoxRefusesText();
};

void TestInventoryForm::addStoresNewItemAndCloses()
{
    Opened o;
    o.fx.add(item(QStringLiteral("HAM"), QStringLiteral("Claw Hammer"), 2.5, 0.5, 20.0));
    FrmInvMt &f = o.open();
    QCOMPARE(f.Data1->caption(), QStringLiteral("Record: 1"));
    // The item code is the key. It can be typed only while adding, never changed on a stored
    // record.
    QVERIFY(!f.txtitemcode->isEnabled());

    f.cmdAdd_Click();
    QCOMPARE(f.addmode, qint16(1));
    QCOMPARE(f.cmdAdd->text(), QStringLiteral("&Cancel"));
    // While a record is being added, the only ways out are Update and the Add button, which now
    // reads Cancel. The casts give the list one element type, since the pointers are of different
    // classes.
    for (QWidget *w : {static_cast<QWidget *>(f.Data1), static_cast<QWidget *>(f.cmdDelete), static_cast<QWidget *>(f.cmdRefresh),
                       static_cast<QWidget *>(f.cmdClose)})
        QVERIFY2(!w->isEnabled(), qPrintable(w->objectName()));
    QVERIFY(f.cmdUpdate->isEnabled());
    QVERIFY(f.txtitemcode->isEnabled());
    QCOMPARE(focusName(), QStringLiteral("txtitemcode"));
    QCOMPARE(f.txtitemdesc1->text(), QString());

    f.txtitemcode->setText(QStringLiteral("NEW1"));
    f.txtunittype->setText(QStringLiteral("EA"));
    f.txtitemdesc1->setText(QStringLiteral("Tape measure"));
    f.txtitemdesc2->setText(QStringLiteral("25 ft"));
    f.txtunitcost->setText(QStringLiteral("10"));
    f.txtmarkup->setText(QStringLiteral("0.2"));
    f.txtsellprice->setText(QStringLiteral("15"));
    f.DBCombo2->setText(QStringLiteral("PAINT"));
    chooseVendor(f, QStringLiteral("O'Neil Hardware"));
    f.txtinventqty->setText(QStringLiteral("8"));
    f.txtinventvalue->setText(QStringLiteral("100"));
    f.cmdUpdate_Click();
    QCOMPARE(o.msgs.texts, QStringList{});

    const QVariantMap row = o.fx.item(QStringLiteral("NEW1"));
    QCOMPARE(row.value("UNITTYPE").toString(), QStringLiteral("EA"));
    QCOMPARE(row.value("ITEMDESC1").toString(), QStringLiteral("Tape measure"));
    QCOMPARE(row.value("ITEMDESC2").toString(), QStringLiteral("25 ft"));
    QCOMPARE(row.value("CATAGORY").toString(), QStringLiteral("PAINT"));
    QCOMPARE(row.value("VENDORCODE").toString(), QStringLiteral("V2"));
    // The markup is a share of the selling price, not of the cost: 10 / (1 - 0.2) = 12.5. Adding
    // 20% to the cost would give 12.
    QCOMPARE(row.value("SUGGESTED").toDouble(), 12.5);
    // Stock value divided by quantity: 100 / 8 = 12.5. That it equals the suggested price is a
    // coincidence of the numbers chosen.
    QCOMPARE(row.value("INVENTCOST").toDouble(), 12.5);
    // Browsing again, on the stored record.
    QCOMPARE(f.addmode, qint16(0));
    QCOMPARE(f.cmdAdd->text(), QStringLiteral("&Add"));
    QVERIFY(f.Data1->isEnabled() && f.cmdDelete->isEnabled() && f.cmdRefresh->isEnabled() && f.cmdClose->isEnabled());
    QVERIFY(!f.txtitemcode->isEnabled());
    QCOMPARE(f.txtitemcode->text(), QStringLiteral("NEW1"));
    // The form must stand on the record just stored, which comes second after HAM, and not go back
    // to the one shown before Add.
    QCOMPARE(f.Data1->caption(), QStringLiteral("Record: 2"));
    QCOMPARE(f.DBCombo1->text(), QStringLiteral("O'Neil Hardware"));

    // Close stores the record once more and unloads the form.
    f.txtunittype->setText(QStringLiteral("BOX"));
    f.cmdClose_Click();
    QVERIFY(!f.isVisible());
    QCOMPARE(f.result(), int(QDialog::Accepted));
    QCOMPARE(o.fx.item(QStringLiteral("NEW1")).value("UNITTYPE").toString(), QStringLiteral("BOX"));
    // Still two rows: closing updated NEW1 and did not insert it a second time.
    QCOMPARE(o.fx.count(), 2);
}

void TestInventoryForm::cancelRestoresPreviousItem()
{
    Opened o;
    o.fx.add(item(QStringLiteral("A"), QStringLiteral("First")));
    o.fx.add(item(QStringLiteral("B"), QStringLiteral("Second")));
    FrmInvMt &f = o.open();
    // Moves to the second record first, so that Cancel is seen to return to the record left and
    // not simply to the first one.
    f.Data1->navigate(qm::ActionMoveNext);
    f.cmdAdd_Click();
    f.txtitemcode->setText(QStringLiteral("C"));
    f.txtitemdesc1->setText(QStringLiteral("Third"));
    f.cmdAdd_Click(); // Cancel
    QCOMPARE(f.addmode, qint16(0));
    QCOMPARE(f.cmdAdd->text(), QStringLiteral("&Add"));
    QVERIFY(!f.txtitemcode->isEnabled());
    QVERIFY(f.Data1->isEnabled() && f.cmdClose->isEnabled());
    QCOMPARE(f.txtitemcode->text(), QStringLiteral("B"));
    QCOMPARE(f.txtitemdesc1->text(), QStringLiteral("Second"));
    // The code box is disabled again after Cancel, so the focus goes to the next box that can take
    // it.
    QCOMPARE(focusName(), QStringLiteral("txtunittype"));
    QCOMPARE(o.fx.codes(), (QStringList{"A", "B"}));
    QCOMPARE(o.msgs.texts, QStringList{});
}

void TestInventoryForm::duplicateItemCodeStaysAdding_data()
{
    QTest::addColumn<QString>("code");
    QTest::newRow("same code") << "HAM";
    // Codes are compared without regard to letter case, so "ham" collides with the stored HAM.
    QTest::newRow("other letter case") << "ham";
    // The quote must reach the lookup as part of the value. Pasted bare into SQL text it would end
    // the string early and give a syntax error in place of the duplicate message.
    QTest::newRow("code with a quote") << "Q'T";
}

void TestInventoryForm::duplicateItemCodeStaysAdding()
{
    QFETCH(QString, code);
    Opened o;
    o.fx.add(item(QStringLiteral("HAM"), QStringLiteral("Claw Hammer")));
    o.fx.add(item(QStringLiteral("Q'T"), QStringLiteral("Quote item")));
    FrmInvMt &f = o.open();
    f.cmdAdd_Click();
    f.txtitemcode->setText(code);
    f.txtitemdesc1->setText(QStringLiteral("Typed before the refusal"));
    f.cmdUpdate_Click();
    // This exact text shows that the form's own check found the duplicate. A refusal by the engine
    // would start with "Data error: ", as in the next test.
    QCOMPARE(o.msgs.texts, QStringList{"Duplicated Item Code"});
    QCOMPARE(f.dataerror, qint16(1));
    QCOMPARE(f.addmode, qint16(1));
    QCOMPARE(f.cmdAdd->text(), QStringLiteral("&Cancel"));
    // The focus goes back to the box that has to be corrected, and the form stays in adding mode
    // so that the other entries are kept.
    QCOMPARE(focusName(), QStringLiteral("txtitemcode"));
    QCOMPARE(o.fx.count(), 2);

    // Corrected, the same new record is stored with what was typed.
    o.msgs.clear();
    f.txtitemcode->setText(QStringLiteral("O'K"));
    f.cmdUpdate_Click();
    QCOMPARE(o.msgs.texts, QStringList{});
    QCOMPARE(f.dataerror, qint16(0));
    QCOMPARE(o.fx.item(QStringLiteral("O'K")).value("ITEMDESC1").toString(), QStringLiteral("Typed before the refusal"));
    QCOMPARE(o.fx.codes(), (QStringList{"HAM", "Q'T", "O'K"}));
}

// Covers the gap between the form's duplicate check and the insert. The rival row arrives after
// the form has read the table, so the check passes and the unique key in the database is what
// refuses the record. The form must survive that like any other refusal: still adding, with the
// typed values in place.
void TestInventoryForm::codeAddedElsewhereMeanwhileRefusedByKey()
{
    Opened o;
    o.fx.add(item(QStringLiteral("HAM"), QStringLiteral("Claw Hammer")));
    FrmInvMt &f = o.open();
    f.cmdAdd_Click();
    f.txtitemcode->setText(QStringLiteral("NEW"));
    f.txtitemdesc1->setText(QStringLiteral("Mine"));
    f.txtunitcost->setText(QStringLiteral("4"));
    o.fx.add(item(QStringLiteral("new"), QStringLiteral("Another program's"))); // after the form read INVENT
    f.cmdUpdate_Click();
    QCOMPARE(o.msgs.texts.size(), 1);
    // "Data error: " is 12 characters long, so a longer text means that the engine's own words
    // follow it.
    QVERIFY2(o.msgs.texts[0].startsWith(QStringLiteral("Data error: ")) && o.msgs.texts[0].size() > 12,
             qPrintable(o.msgs.texts[0]));
    QCOMPARE(f.addmode, qint16(1));
    QCOMPARE(f.cmdAdd->text(), QStringLiteral("&Cancel"));
    QCOMPARE(f.txtitemdesc1->text(), QStringLiteral("Mine"));
    // The key ignores letter case, so "NEW" finds the other program's "new". Its description shows
    // that the failed insert did not overwrite it.
    QCOMPARE(o.fx.item(QStringLiteral("NEW")).value("ITEMDESC1").toString(), QStringLiteral("Another program's"));

    o.msgs.clear();
    f.txtitemcode->setText(QStringLiteral("NEW2"));
    f.cmdUpdate_Click();
    QCOMPARE(o.msgs.texts, QStringList{});
    QCOMPARE(f.addmode, qint16(0));
    const QVariantMap row = o.fx.item(QStringLiteral("NEW2"));
    QCOMPARE(row.value("ITEMDESC1").toString(), QStringLiteral("Mine"));
    QCOMPARE(row.value("UNITCOST").toDouble(), 4.0);
    // HAM, the other program's "new" and NEW2.
    QCOMPARE(o.fx.count(), 3);
}

void TestInventoryForm::moveStoresRecordLeftEvenUnchanged()
{
    Opened o;
    // add() writes only the input fields, so SUGGESTED and PROFIT start as NULL. They can be
    // filled only by the form storing the record, which makes them the proof that a move saves.
    o.fx.add(item(QStringLiteral("A"), QStringLiteral("First"), 10.0, 0.2, 15.0)); // figures never computed
    o.fx.add(item(QStringLiteral("B"), QStringLiteral("Second"), 1.0, 0.5, 3.0));
    FrmInvMt &f = o.open();
    f.Data1->navigate(qm::ActionMoveNext); // nothing typed on A
    QCOMPARE(o.msgs.texts, QStringList{});
    QCOMPARE(f.Data1->caption(), QStringLiteral("Record: 2"));
    QCOMPARE(focusName(), QStringLiteral("txtunittype"));
    const QVariantMap a = o.fx.item(QStringLiteral("A"));
    // 10 / (1 - 0.2) = 12.5 for the suggested price, and 15 - 10 = 5 for the profit on the next
    // line.
    QCOMPARE(a.value("SUGGESTED").toDouble(), 12.5);
    QCOMPARE(a.value("PROFIT").toDouble(), 5.0);
    QVERIFY(!a.value("INVENTQTY").isNull()); // empty stock boxes were stored as 0

    // Refresh stores the current record and goes back to the first one.
    f.txtitemdesc1->setText(QStringLiteral("Second, changed"));
    // Called while B is current and edited, so the store has to come before the records are read
    // again, or the new description would be lost.
    f.cmdRefresh_Click();
    QCOMPARE(o.fx.item(QStringLiteral("B")).value("ITEMDESC1").toString(), QStringLiteral("Second, changed"));
    QCOMPARE(f.txtitemcode->text(), QStringLiteral("A"));
    QCOMPARE(f.Data1->caption(), QStringLiteral("Record: 1"));
}

// A record without a code cannot be stored, but it does not hold the user either: the move warns
// once, drops what was typed and goes on. This differs from Update, Refresh and Close, which stay
// where they are after the same warning.
void TestInventoryForm::moveWithEmptyItemCodeWarnsAndStillMoves()
{
    Opened o;
    o.fx.add(item(QString(), QStringLiteral("No code")));
    o.fx.add(item(QStringLiteral("B"), QStringLiteral("Second")));
    FrmInvMt &f = o.open();
    QCOMPARE(f.txtitemcode->text(), QString());
    f.txtunittype->setText(QStringLiteral("XX"));
    f.Data1->navigate(qm::ActionMoveNext);
    QCOMPARE(o.msgs.texts, QStringList{"Item No is a required field"});
    QCOMPARE(f.txtitemcode->text(), QStringLiteral("B"));
    QCOMPARE(f.Data1->caption(), QStringLiteral("Record: 2"));
    // The row must be found with IS NULL, since a comparison with = matches no NULL. UNITTYPE is
    // still empty, so the typed "XX" was dropped.
    QVERIFY(o.fx.scalar(QStringLiteral("SELECT UNITTYPE FROM INVENT WHERE ITEMCODE IS NULL")).isNull()); // not stored
}

void TestInventoryForm::emptyTableButtonsDoNothingHarmful()
{
    Opened o;
    FrmInvMt &f = o.open();
    // All three store the record first and so meet the same required-field check. Even Close
    // leaves the form open when that check fails.
    for (auto press : {&FrmInvMt::cmdUpdate_Click, &FrmInvMt::cmdRefresh_Click, &FrmInvMt::cmdClose_Click}) {
        o.msgs.clear();
        (f.*press)();
        QCOMPARE(o.msgs.texts, QStringList{"Item No is a required field"});
        QVERIFY(f.isVisible());
    }
    o.msgs.clear();
    // Delete and the four moves have no record to act on and must stay silent, with neither a
    // message nor a row created.
    f.cmdDelete_Click();
    for (int move : {qm::ActionMoveFirst, qm::ActionMovePrevious, qm::ActionMoveNext, qm::ActionMoveLast})
        f.Data1->navigate(move);
    QCOMPARE(o.msgs.texts, QStringList{});
    QCOMPARE(o.fx.count(), 0);

    // The first item can be added all the same.
    f.cmdAdd_Click();
    f.txtitemcode->setText(QStringLiteral("FIRST"));
    f.cmdUpdate_Click();
    QCOMPARE(o.msgs.texts, QStringList{});
    QCOMPARE(o.fx.codes(), QStringList{"FIRST"});
    QCOMPARE(f.Data1->caption(), QStringLiteral("Record: 1"));
}

void TestInventoryForm::deleteLastMovesToPreviousWithoutSaving()
{
    Opened o;
    o.fx.add(item(QStringLiteral("A"), QStringLiteral("First")));
    o.fx.add(item(QStringLiteral("B"), QStringLiteral("Second"), 10.0, 0.2, 15.0)); // figures never computed
    o.fx.add(item(QStringLiteral("C"), QStringLiteral("Third"), {}, {}, {}, 5.0));  // in stock: the form deletes it all the same
    FrmInvMt &f = o.open();
    f.Data1->navigate(qm::ActionMoveLast);
    // Clearing the column gives a clean mark to test against. B has cost 10 and markup 0.2, so if
    // deleting C stored B on the way, its SUGGESTED would become 12.5.
    o.fx.exec(QStringLiteral("UPDATE INVENT SET SUGGESTED = NULL")); // the move stored A; forget that
    f.cmdDelete_Click();
    QCOMPARE(o.msgs.texts, QStringList{});
    QCOMPARE(o.fx.codes(), (QStringList{"A", "B"}));
    // C was the last record and has no successor, so the form falls back to the one before it.
    QCOMPARE(f.txtitemcode->text(), QStringLiteral("B"));
    QCOMPARE(f.Data1->caption(), QStringLiteral("Record: 2"));
    QCOMPARE(f.deletemode, qint16(0));
    QVERIFY(o.fx.item(QStringLiteral("B")).value("SUGGESTED").isNull()); // the delete's moves stored nothing

    // Down to an empty table, and once more with nothing left.
    f.cmdDelete_Click();
    f.cmdDelete_Click();
    f.cmdDelete_Click();
    QCOMPARE(o.fx.count(), 0);
    QCOMPARE(f.txtitemcode->text(), QString());
    QCOMPARE(o.msgs.texts, QStringList{});
}

// Opened is not used here because its fixture would create the database. The form has to come up
// without one, report the failure through messages, and keep every button harmless afterwards.
void TestInventoryForm::missingDatabaseShowsDataError()
{
    QTemporaryDir empty;
    InDir cwd(empty.path());
    // Installed before the form is built, so that errors raised by the constructor are recorded
    // too and do not open a real box.
    Messages msgs;
    FrmInvMt f;
    f.show();
    // The number of messages is left open; each one must have the engine error prefix.
    QVERIFY(!msgs.texts.isEmpty());
    for (const QString &t : msgs.texts)
        QVERIFY2(t.startsWith(QStringLiteral("Data error: ")), qPrintable(t));
    msgs.clear();
    f.cmdUpdate_Click();
    QCOMPARE(msgs.texts, QStringList{"Item No is a required field"});
    msgs.clear();
    f.cmdDelete_Click();
    f.Data1->navigate(qm::ActionMoveNext);
    QCOMPARE(msgs.texts, QStringList{});
    f.cmdAdd_Click(); // refused by the engine: there is no table to add to
    QCOMPARE(msgs.texts.size(), 1);
    QVERIFY2(msgs.texts[0].startsWith(QStringLiteral("Data error: ")), qPrintable(msgs.texts[0]));
    // A failed Add must leave the form browsing, with the button still reading Add. Otherwise the
    // user would be offered Cancel for a record that was never begun.
    QCOMPARE(f.addmode, qint16(0));
    QCOMPARE(f.cmdAdd->text(), QStringLiteral("&Add"));
    // Opening a database file that does not exist can create an empty one, which would hide the
    // real problem at the next start.
    QVERIFY(!QFile::exists(qm::Database::pathIn(empty.path()))); // nothing made in its place
}

void TestInventoryForm::categoryListOffersTableCategories()
{
    Opened o;
    o.fx.add(item(QStringLiteral("A"), QStringLiteral("First")));
    o.fx.exec(QStringLiteral("INSERT INTO Catagory (CatagoryDesc) VALUES ('HARDWARE')")); // as the category program adds it
    FrmInvMt &f = o.open();
    // Table order, not alphabetical: sorted, HARDWARE would come first. The third entry is
    // therefore index 2 below.
    QCOMPARE(items(f.DBCombo2), (QStringList{"TOOLS", "PAINT", "HARDWARE"}));
    // No leave() follows, so Update itself has to pick up the choice from the list.
    f.DBCombo2->setCurrentIndex(2);
    f.cmdUpdate_Click();
    QCOMPARE(o.msgs.texts, QStringList{});
    QCOMPARE(o.fx.item(QStringLiteral("A")).value("CATAGORY").toString(), QStringLiteral("HARDWARE"));
}

void TestInventoryForm::vendorListStoresVendorCode_data()
{
    QTest::addColumn<QString>("typed"); // "" clears the list's text; null picks nothing
    QTest::addColumn<QString>("pick");
    QTest::addColumn<QString>("code");
    QTest::newRow("vendor chosen") << QString() << "O'Neil Hardware"
                                   << "V2";
    // The two strings differ on purpose: the typed text is empty but not null, while the null pick
    // selects the typing branch of the test.
    QTest::newRow("list emptied") << "" << QString() << "";
    // An unknown name is no choice at all, so the stored V1 stays.
    QTest::newRow("name not in the list") << "Nobody Ltd" << QString() << "V1";
}

void TestInventoryForm::vendorListStoresVendorCode()
{
    QFETCH(QString, typed);
    QFETCH(QString, pick);
    QFETCH(QString, code);
    Opened o;
    Item i = item(QStringLiteral("A"), QStringLiteral("First"));
    i.vendorCode = QStringLiteral("V1");
    o.fx.add(i);
    FrmInvMt &f = o.open();
    // The record holds only the code V1. The list translates it to the vendor's name, and the
    // read-only code box shows the code itself.
    QCOMPARE(f.DBCombo1->text(), QStringLiteral("Acme Supply")); // shown by name
    QCOMPARE(f.txtvendorcode->text(), QStringLiteral("V1"));
    QCOMPARE(items(f.DBCombo1), (QStringList{"Acme Supply", "O'Neil Hardware"}));
    // Tested with isNull(), not isEmpty(), because null is what marks a row as typing into the
    // list instead of choosing from it.
    if (!pick.isNull()) {
        chooseVendor(f, pick);
    } else {
        f.DBCombo1->setEditText(typed);
        leave(f.DBCombo1);
    }
    QCOMPARE(f.txtvendorcode->text(), code);
    f.cmdUpdate_Click();
    QCOMPARE(o.msgs.texts, QStringList{});
    // toString() gives empty text for NULL as well as for "", so the emptied row accepts either in
    // the database.
    QCOMPARE(o.fx.item(QStringLiteral("A")).value("VENDORCODE").toString(), code);
}

void TestInventoryForm::layoutCaptionsAndTabOrder()
{
    Opened o;
    o.fx.add(item(QStringLiteral("A"), QStringLiteral("First")));
    // Never shown, so it still has the caption from the design. The "Record: n" text appears once
    // a form is open on its records.
    FrmInvMt unshown;
    QCOMPARE(unshown.Data1->caption(), QStringLiteral("Invent"));
    FrmInvMt &f = o.open();
    QCOMPARE(f.windowTitle(), QStringLiteral("Inventory Maintenance"));
    QVERIFY(!(f.windowFlags() & Qt::WindowMaximizeButtonHint));
    QStringList labels;
    // Only direct children are wanted, which leaves out labels inside other controls. The list is
    // compared in order, so both "Item Description:" captions must be there.
    for (QLabel *l : f.findChildren<QLabel *>(Qt::FindDirectChildrenOnly))
        labels << l->text();
    QCOMPARE(labels, (QStringList{"Item Code:", "Unit Type:", "Item Description:", "Item Description:", "Unit Cost:",
                                  "Markup Percent:", "Suggest Price:", "Sell Price:", "Profit Amount:", "Margin Percent:",
                                  "Vendor Id No:", "Category:", "Inventory Quantity:", "Inventory Value:", "Avg Cost per Unit:"}));
    QStringList buttons;
    for (QPushButton *b : {f.cmdAdd, f.cmdDelete, f.cmdRefresh, f.cmdUpdate, f.cmdClose})
        buttons << b->text();
    QCOMPARE(buttons, (QStringList{"&Add", "&Delete", "&Refresh", "&Update", "&Close"}));
    QVERIFY(!f.Vendor->isVisible() && !f.Catagory->isVisible() && f.Data1->isVisible());

    // The Tab key's round; display fields are not on it.
    f.txtitemcode->setEnabled(true);
    QStringList round;
    QWidget *w = f.txtitemcode;
    // The focus chain is a ring through every widget, including the inner editors of the combo
    // boxes and Qt's own helpers. The filter keeps named direct children of the form that accept
    // Tab, and the loop ends when it is back at the start.
    do {
        if ((w->focusPolicy() & Qt::TabFocus) && w->window() == &f && !w->objectName().isEmpty()
            && !w->objectName().startsWith(QStringLiteral("qt_")) && w->parentWidget() == &f)
            round << w->objectName();
        w = w->nextInFocusChain();
    } while (w != f.txtitemcode);
    QCOMPARE(round, (QStringList{"txtitemcode", "txtunittype", "txtitemdesc1", "txtitemdesc2", "txtunitcost", "txtmarkup",
                                 "txtsellprice", "DBCombo2", "DBCombo1", "txtinventqty", "txtinventvalue", "cmdAdd", "cmdDelete",
                                 "cmdRefresh", "cmdUpdate", "cmdClose"}));
    // These boxes show computed or looked-up values. They can be read but not edited, and the Tab
    // round above leaves them out.
    for (QLineEdit *display :
         {static_cast<QLineEdit *>(f.txtsuggested), static_cast<QLineEdit *>(f.txtprofit), static_cast<QLineEdit *>(f.txtmargin),
          static_cast<QLineEdit *>(f.txtinventcost), static_cast<QLineEdit *>(f.txtvendorcode)}) {
        QVERIFY(display->isReadOnly());
        QCOMPARE(display->cursor().shape(), Qt::WaitCursor);
    }
}

// A number typed into a box, left, and then emptied is gone: the emptied box
// is stored as 0 and shows it, and the figures computed from it follow.
void TestInventoryForm::emptiedBoxStoresZero_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("shown");     // the emptied box after Update
    QTest::addColumn<QString>("dependent"); // a figure computed from it
    QTest::addColumn<double>("expected");
    // With no sell price the profit is 0, not 0 - 4 = -4.
    QTest::newRow("sell price") << "txtsellprice"
                                << "15"
                                << "SELLPRICE"
                                << "0.00"
                                << "PROFIT" << 0.0;
    // Nothing to mark up: 0 / (1 - 0.2) = 0.
    QTest::newRow("unit cost") << "txtunitcost"
                               << "10"
                               << "UNITCOST"
                               << "0.00"
                               << "SUGGESTED" << 0.0;
    // A markup of 0 gives no suggested price at all: the expected figure is 0, although 4 / (1 -
    // 0) would be 4. The display has four decimals and no leading zero, unlike the money boxes.
    QTest::newRow("markup") << "txtmarkup"
                            << "0.5"
                            << "MARKUP"
                            << ".0000"
                            << "SUGGESTED" << 0.0;
    // The average cost would be 5 / 0 here. It must be stored as 0 and not fail or become
    // infinite.
    QTest::newRow("inventory quantity") << "txtinventqty"
                                        << "1234"
                                        << "INVENTQTY"
                                        << "0"
                                        << "INVENTCOST" << 0.0;
    // 0 / 2 = 0, so the average cost follows the emptied value.
    QTest::newRow("inventory value") << "txtinventvalue"
                                     << "1234.5"
                                     << "INVENTVALUE"
                                     << "0.00"
                                     << "INVENTCOST" << 0.0;
}

void TestInventoryForm::emptiedBoxStoresZero()
{
    QFETCH(QString, box);
    QFETCH(QString, typed);
    QFETCH(QString, field);
    QFETCH(QString, shown);
    QFETCH(QString, dependent);
    QFETCH(double, expected);
    Opened o;
    // Every input starts with a number other than 0, so a 0 found later can only come from
    // emptying the box.
    Item stored = item(QStringLiteral("A"), QStringLiteral("Item"), 4.0, 0.2, 9.0, 2.0);
    stored.inventValue = 5.0;
    o.fx.add(stored);
    FrmInvMt &f = o.open();
    auto *b = child<qm::MaskedEditBox>(&f, box);
    QVERIFY(b);
    b->setText(typed);
    leave(b); // the typed number takes the display format
    // Proves that leaving the box did reformat the number. Only then does the next step test that
    // the remembered number does not return once the box is cleared.
    QVERIFY(b->text() != typed);
    b->clear();
    leave(b);
    f.cmdUpdate_Click();
    QCOMPARE(o.msgs.texts, QStringList{});
    const QVariantMap row = o.fx.item(QStringLiteral("A"));
    // Checked on its own because a null QVariant also converts to 0.0, so the next comparison
    // would pass for an empty field.
    QVERIFY(!row.value(field).isNull());
    QCOMPARE(row.value(field).toDouble(), 0.0);
    QCOMPARE(row.value(dependent).toDouble(), expected);
    QCOMPARE(b->text(), shown);
}

// Text that is no finite number in a number box is refused with a message
// naming the box, whatever stores the record; nothing of the record is
// written, and the text stays for correction.
void TestInventoryForm::numberBoxRefusesText_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("message");
    QTest::newRow("unit cost, update") << "txtunitcost"
                                       << "abc"
                                       << "update"
                                       << "Unit Cost must be a number.";
    // The whole text has to be a number. Leading digits are not enough, as with "12abc" further
    // down.
    QTest::newRow("markup, update") << "txtmarkup"
                                    << "25%"
                                    << "update"
                                    << "Markup Percent must be a number.";
    // "NaN" and "inf" below are spellings that a text-to-double conversion can accept, so a
    // successful conversion alone is not a sufficient test.
    QTest::newRow("sell price, update") << "txtsellprice"
                                        << "NaN"
                                        << "update"
                                        << "Sell Price must be a number.";
    QTest::newRow("quantity, update") << "txtinventqty"
                                      << "inf"
                                      << "update"
                                      << "Inventory Quantity must be a number.";
    // The largest double is about 1.8e308, so this well-formed number is out of range.
    QTest::newRow("value, update") << "txtinventvalue"
                                   << "1e309"
                                   << "update"
                                   << "Inventory Value must be a number.";
    QTest::newRow("unit cost, refresh") << "txtunitcost"
                                        << "12abc"
                                        << "refresh"
                                        << "Unit Cost must be a number.";
    QTest::newRow("sell price, close") << "txtsellprice"
                                       << "abc"
                                       << "close"
                                       << "Sell Price must be a number.";
    QTest::newRow("quantity, move") << "txtinventqty"
                                    << "abc"
                                    << "move"
                                    << "Inventory Quantity must be a number.";
    // Adding goes through Update as well, but here the refusal must also leave the form in adding
    // mode.
    QTest::newRow("markup, new record") << "txtmarkup"
                                        << "abc"
                                        << "add"
                                        << "Markup Percent must be a number.";
}

void TestInventoryForm::numberBoxRefusesText()
{
    QFETCH(QString, box);
    QFETCH(QString, typed);
    QFETCH(QString, action);
    QFETCH(QString, message);
    Opened o;
    Item first = item(QStringLiteral("A"), QStringLiteral("Item"), 4.0, 0.2, 9.0, 2.0);
    first.inventValue = 5.0;
    o.fx.add(first);
    // Gives the "move" row somewhere to go.
    o.fx.add(item(QStringLiteral("B"), QStringLiteral("Second")));
    // A snapshot of the whole row, including the computed fields that were never filled. Any
    // partial store, even of the figures alone, would make the later comparison fail.
    const QVariantMap before = o.fx.item(QStringLiteral("A"));
    FrmInvMt &f = o.open();
    if (action == QStringLiteral("add")) {
        f.cmdAdd_Click();
        f.txtitemcode->setText(QStringLiteral("NEW"));
    }
    // A valid change beside the bad number. It must not be stored either, since a record is
    // written whole or not at all.
    f.txtitemdesc1->setText(QStringLiteral("Changed"));
    auto *b = child<qm::MaskedEditBox>(&f, box);
    QVERIFY(b);
    b->setText(typed);
    // Leaving the box must neither report the bad text nor replace it: one message is expected in
    // all, and it belongs to the action below.
    leave(b);
    if (action == QStringLiteral("update") || action == QStringLiteral("add"))
        f.cmdUpdate_Click();
    else if (action == QStringLiteral("refresh"))
        f.cmdRefresh_Click();
    else if (action == QStringLiteral("close"))
        f.cmdClose_Click();
    else
        f.Data1->navigate(qm::ActionMoveNext);
    QCOMPARE(o.msgs.texts, QStringList{message});
    QCOMPARE(f.dataerror, qint16(1));
    QCOMPARE(o.fx.item(QStringLiteral("A")), before);
    // For the "add" row this shows that NEW was not inserted.
    QCOMPARE(o.fx.count(), 2);
    if (action == QStringLiteral("move")) {
        QCOMPARE(f.txtitemcode->text(), QStringLiteral("B")); // the move itself goes on
        return;
    }
    QVERIFY(f.isVisible());
    QCOMPARE(b->text(), typed);
    // The focus lands on the box named in the message, so the text can be corrected at once.
    QCOMPARE(focusName(), box);
    QCOMPARE(f.addmode, qint16(action == QStringLiteral("add") ? 1 : 0));
}

QTEST_MAIN(TestInventoryForm)
#include "tst_inventory_form.moc"

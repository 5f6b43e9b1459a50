// The order header form of both order programs: checks, add, cancel, update,
// refresh, close, delete, moves, totals, the party combos and the lines grid.
#include "damagedfile.h"
#include "gridkeys.h"
#include "orderheaderform.h"
#include "orderlineform.h"
#include "ordertest.h"

#include <QLineEdit>
#include <QPushButton>

using namespace qmtest;
using qm::orders::OrderHeaderForm;
using qm::orders::OrderProgram;

namespace {

// The order of the members matters. The program takes its side from the fixture, so the fixture
// comes first; on the way out the form goes before the program it was built on, and the database
// folder goes last.
struct Opened {
    OrderFixture fx;
    Messages msgs;
    OrderProgram program;
    std::unique_ptr<OrderHeaderForm> form;
    explicit Opened(bool sales) : fx(sales), program(fx.side) {}
    // The order number has to be in the program before the form is built, as that is how the form
    // learns which order to show. With an empty order table and an empty number the form opens in
    // add mode. A second call replaces the form, and references to the first are then dead.
    OrderHeaderForm &open(const QString &orderNo)
    {
        program.CurrentOrderNo = orderNo;
        form = std::make_unique<OrderHeaderForm>(program);
        form->show();
        QCoreApplication::processEvents(); // the activation
        return *form;
    }
    QString type() const { return fx.side.typeCodes.first(); }
};

// Setting text does not move the focus, so the lost-focus handlers are called by hand; they look
// up the code for each name, here P1 and P2. The two names differ so that swapped codes would
// show. The order date is left as add mode filled it in, so the form has to be in add mode
// already.
void fillValidNewOrder(OrderHeaderForm &f, const QString &no, const QString &type)
{
    f.txtfields[0]->setText(no);
    f.Combo1->setEditText(type);
    f.DBCombo1->setText(QStringLiteral("Acme Supply"));
    f.DBCombo1_LostFocus();
    f.DBCombo2->setText(QStringLiteral("O'Neil Hardware"));
    f.DBCombo2_LostFocus();
}

} // namespace

class TestOrdersHeader : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Rows given here are global data in Qt Test: every test runs once for each engine, and again
    // for each row of its own table.
    void initTestCase_data() { qmtest::bothEngines(); }
    // Runs before each row, so the engine is chosen before the test builds its fixture.
    void init() { qmtest::takeEngineOfRow(); }
    void checksInOrder_data();
    void checksInOrder();
    void typeCodes_data();
    void typeCodes();
    void loadNamesAndOpensControls_data() { sides(); }
    void loadNamesAndOpensControls();
    void emptyTableOpensInAddMode_data() { sides(); }
    void emptyTableOpensInAddMode();
    void addStoresNewOrderWithDefaults_data() { sides(); }
    void addStoresNewOrderWithDefaults();
    void cancelRestoresPreviousOrder_data() { sides(); }
    void cancelRestoresPreviousOrder();
    void duplicateOrderNumberRefused_data() { sides(); }
    void duplicateOrderNumberRefused();
    void orderNotFoundKeepsPriorOrder_data() { sides(); }
    void orderNotFoundKeepsPriorOrder();
    void totalsWorkedExample_data() { sides(); }
    void totalsWorkedExample();
    void totalsNoRounding_data() { sides(); }
    void totalsNoRounding();
    void moveStoresHeaderAndRecomputesTotals_data() { sides(); }
    void moveStoresHeaderAndRecomputesTotals();
    void refreshShowsFirstOrder_data() { sides(); }
    void refreshShowsFirstOrder();
    void deleteRemovesLinesAndHeader_data() { sides(); }
    void deleteRemovesLinesAndHeader();
    void deleteAnsweredNoKeepsOrder();
    void deletingLastOrderClosesForm_data() { sides(); }
    void deletingLastOrderClosesForm();
    void badDateRefusedByEngineNothingStored_data() { sides(); }
    void badDateRefusedByEngineNothingStored();
    void closeWithFailedSaveKeepsForm();
    void emptyCompanyGivesEmptyRate();
    void typedPartyNotInListLeavesCodeEmpty();
    void partyCodeFollowsNameNotSelectedEntry_data() { sides(); }
    void partyCodeFollowsNameNotSelectedEntry();
    void returnFromLineFormStoresTotals_data() { sides(); }
    void returnFromLineFormStoresTotals();
    void gridCellChecks_data();
    void gridCellChecks();
    void gridItemCodeLookupAndRecompute_data() { sides(); }
    void gridItemCodeLookupAndRecompute();
    void gridQuantityChangeRecomputesAmountOnly();
    void gridDeleteRowAsksNothing();
    void gridCellPassedThroughStoresNothing_data();
    void gridCellPassedThroughStoresNothing();
    void damagedPageIsReportedAsDamageNotDeletion_data() { sides(); }
    void damagedPageIsReportedAsDamageNotDeletion();
};

// Ten rows, five fields on each side. Each names the first field left empty, the one message
// expected and the widget that must get the focus. Only the party message differs between the
// sides.
void TestOrdersHeader::checksInOrder_data()
{
    QTest::addColumn<bool>("sales");
    QTest::addColumn<QString>("emptyField");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");
    for (bool sales : {false, true}) {
        const char *s = sales ? "sales" : "purchase";
        QTest::addRow("%s order no", s) << sales << "txtfields(0)"
                                        << "Order No is a required field"
                                        << "txtfields(0)";
        QTest::addRow("%s date", s) << sales << "txtfields(1)"
                                    << "Order Date is a required field"
                                    << "txtfields(1)";
        QTest::addRow("%s type", s) << sales << "Combo1"
                                    << "Invalid Order Type Code"
                                    << "Combo1";
        QTest::addRow("%s party", s) << sales << "DBCombo1"
                                     << (sales ? "Sold To is a required field" : "Purchased From is a required field")
                                     << "DBCombo1";
        QTest::addRow("%s ship to", s) << sales << "DBCombo2"
                                       << "Ship To is a required field"
                                       << "DBCombo2";
    }
}

void TestOrdersHeader::checksInOrder()
{
    QFETCH(bool, sales);
    QFETCH(QString, emptyField);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    Opened o(sales);
    // One stored order lets the form open on a record, so that add mode is entered by the button;
    // it is also the 1 that the count below expects to find unchanged.
    o.fx.addHeader(QStringLiteral("1"), o.type(), QStringLiteral("Acme Supply"));
    OrderHeaderForm &f = o.open(QStringLiteral("1"));
    f.cmdAdd_Click();
    fillValidNewOrder(f, QStringLiteral("2"), o.type());
    // Empty the field under test and every field checked after it too: the
    // first failing check is the one shown.
    const QStringList order{"txtfields(0)", "txtfields(1)", "Combo1", "DBCombo1", "DBCombo2"};
    // For the row "type" the loop starts at index 2 and empties Combo1, DBCombo1 and DBCombo2,
    // leaving number and date filled. A form that ran its checks in another order, or went on
    // after the first failure, would show a different list of messages.
    for (int i = int(order.indexOf(emptyField)); i < order.size(); ++i) {
        if (auto *e = f.findChild<QLineEdit *>(order[i]))
            e->clear();
        if (auto *c = f.findChild<QComboBox *>(order[i]))
            c->setEditText(QString());
    }
    o.msgs.clear();
    f.cmdUpdate_Click();
    QCOMPARE(o.msgs.texts, QStringList{message});
    QCOMPARE(f.dataerror, qint16(1));
    QCOMPARE(QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(), focus);
    QCOMPARE(o.fx.scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(o.fx.side.headerTable)).toInt(), 1);
    // A refused save stays in add mode, so the user can fill the gap and save again without typing
    // the rest anew.
    QCOMPARE(f.addmode, qint16(1));
}

// Codes are matched exactly, letter case included, and each side takes only its own: PO is good
// for a purchase and refused for a sale.
void TestOrdersHeader::typeCodes_data()
{
    QTest::addColumn<bool>("sales");
    QTest::addColumn<QString>("type");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("PO") << false << "PO" << true;
    QTest::newRow("RQ") << false << "RQ" << true;
    QTest::newRow("po lower case") << false << "po" << false;
    QTest::newRow("QT on purchase") << false << "QT" << false;
    QTest::newRow("QT") << true << "QT" << true;
    QTest::newRow("IV") << true << "IV" << true;
    QTest::newRow("iv lower case") << true << "iv" << false;
    QTest::newRow("PO on sales") << true << "PO" << false;
}

void TestOrdersHeader::typeCodes()
{
    QFETCH(bool, sales);
    QFETCH(QString, type);
    QFETCH(bool, accepted);
    Opened o(sales);
    // The fixture has no orders yet, so the form opens in add mode by itself and there is no need
    // for the Add button.
    OrderHeaderForm &f = o.open(QString());
    QCOMPARE(f.addmode, qint16(1));
    fillValidNewOrder(f, QStringLiteral("7"), type);
    o.msgs.clear();
    f.cmdUpdate_Click();
    QCOMPARE(o.msgs.texts.contains(QStringLiteral("Invalid Order Type Code")), !accepted);
    // A refused order has no row, and reading its type then gives an empty string, so one
    // comparison serves both outcomes.
    QCOMPARE(o.fx.header(QStringLiteral("7"), QStringLiteral("ORDERTYPE")).toString(), accepted ? type : QString());
}

void TestOrdersHeader::loadNamesAndOpensControls()
{
    // Loaded, not yet shown: the lines control is named with an empty source;
    // the purchase form opens it, the sales form leaves it for the first lines.
    QFETCH(bool, sales);
    Opened o(sales);
    o.fx.addHeader(QStringLiteral("1"), o.type(), QStringLiteral("Acme Supply"));
    // Built directly and not through open(), which would show the form and run its activation; the
    // state looked at here is the one before that.
    OrderHeaderForm f(o.program);
    QCOMPARE(f.PODet->databaseName(), qm::Database::defaultPath());
    QVERIFY(f.PODet->recordSource().isEmpty());
    QCOMPARE(f.PODet->isOpen(), !sales);
    QVERIFY(f.POHdr->isOpen() && f.Customer->isOpen());
    // The null test comes first because the sales form may have no Vendor control; for purchase it
    // has to be there and open.
    QCOMPARE(f.Vendor != nullptr && f.Vendor->isOpen(), !sales);
    QVERIFY(f.Company && f.Company->hasCurrent());
    QVERIFY(o.msgs.texts.isEmpty());
}

// While a new order is being typed, whatever would leave it half done is off: moving, deleting,
// refreshing, closing and going to the lines. The ways out are Update and the Add button, which
// now reads Cancel.
void TestOrdersHeader::emptyTableOpensInAddMode()
{
    QFETCH(bool, sales);
    Opened o(sales);
    OrderHeaderForm &f = o.open(QString());
    QCOMPARE(f.addmode, qint16(1));
    QCOMPARE(f.cmdAdd->text(), QStringLiteral("&Cancel"));
    QVERIFY(!f.POHdr->isEnabled());
    QVERIFY(!f.cmdDelete->isEnabled() && !f.cmdRefresh->isEnabled() && !f.cmdClose->isEnabled());
    QVERIFY(!f.CmdItemsOrdered->isEnabled());
    QVERIFY(f.txtfields[0]->isEnabled());
    QVERIFY(f.cmdUpdate->isEnabled());
}

void TestOrdersHeader::addStoresNewOrderWithDefaults()
{
    QFETCH(bool, sales);
    Opened o(sales);
    o.fx.addHeader(QStringLiteral("1"), o.type(), QStringLiteral("Acme Supply"));
    OrderHeaderForm &f = o.open(QStringLiteral("1"));
    QCOMPARE(f.POHdr->caption(), QStringLiteral("Record: 1"));
    f.cmdAdd_Click();
    QCOMPARE(f.txtfields[1]->text(), qm::fmt::todayShortDate());
    // The rate for a new order comes from the Company row. Order 1 was stored with 0.08, so a rate
    // carried over from the order shown before would be noticed.
    QCOMPARE(f.MaskEdBox1[5]->text(), QStringLiteral("0.0825"));
    QCOMPARE(f.Combo1->currentText(), QString());
    QCOMPARE(f.txtGrandtotal->text(), QStringLiteral("0.00"));
    // The quote in the order number goes through the save, the search for the stored order and the
    // reads below; a number pasted into SQL text unescaped would break on it.
    fillValidNewOrder(f, QStringLiteral("N'1"), o.type());
    // This box is the shipping charge, as the SHIPPING check below shows.
    f.MaskEdBox1[4]->setText(QStringLiteral("10"));
    o.msgs.clear();
    f.cmdUpdate_Click();
    QVERIFY2(o.msgs.texts.isEmpty(), qPrintable(o.msgs.texts.join(QLatin1Char('|'))));
    QCOMPARE(f.addmode, qint16(0));
    QCOMPARE(f.cmdAdd->text(), QStringLiteral("&Add"));
    QVERIFY(!f.txtfields[0]->isEnabled());
    QVERIFY(f.CmdItemsOrdered->isEnabled());
    QCOMPARE(f.txtfields[0]->text(), QStringLiteral("N'1")); // the stored order is current
    QCOMPARE(f.POHdr->caption(), QStringLiteral("Record: 2"));
    const QString no = QStringLiteral("N'1");
    // The box shows the date in short form, the database keeps it as year-month-day; the save has
    // to convert.
    QCOMPARE(o.fx.header(no, QStringLiteral("ORDERDATE")).toString(), QDate::currentDate().toString(Qt::ISODate));
    QCOMPARE(o.fx.header(no, o.fx.side.partyCodeField).toString(), QStringLiteral("P1"));
    QCOMPARE(o.fx.header(no, QStringLiteral("SHIPTOCODE")).toString(), QStringLiteral("P2"));
    QCOMPARE(o.fx.header(no, QStringLiteral("TAXRATE")).toDouble(), 0.0825);
    QCOMPARE(o.fx.header(no, QStringLiteral("SHIPPING")).toDouble(), 10.0);
    QCOMPARE(o.fx.header(no, QStringLiteral("MISCAMOUNT")).toDouble(), 0.0);
    // Without lines the order total is 0 even though shipping is 10: charges are not counted in
    // ORDERTOTAL, only in the grand total.
    QCOMPARE(o.fx.header(no, QStringLiteral("ORDERTOTAL")).toDouble(), 0.0);
}

// One button does both jobs: the first click enters add mode and empties the lines, the second
// leaves it and brings back order 2 with its line. Starting from the second order shows that
// cancel returns to where the user was and not to the first record.
void TestOrdersHeader::cancelRestoresPreviousOrder()
{
    QFETCH(bool, sales);
    Opened o(sales);
    o.fx.addHeader(QStringLiteral("1"), o.type(), QStringLiteral("Acme Supply"));
    o.fx.addHeader(QStringLiteral("2"), o.type(), QStringLiteral("Other"));
    o.fx.addLine(QStringLiteral("2"), 10, 5.0);
    OrderHeaderForm &f = o.open(QStringLiteral("2"));
    QCOMPARE(f.PODet->recordset().recordCount(), 1);
    f.cmdAdd_Click();
    QCOMPARE(f.PODet->recordset().recordCount(), 0);
    f.txtfields[0]->setText(QStringLiteral("99"));
    f.cmdAdd_Click();
    QCOMPARE(f.addmode, qint16(0));
    QCOMPARE(f.txtfields[0]->text(), QStringLiteral("2"));
    QCOMPARE(f.PODet->recordset().recordCount(), 1);
    QVERIFY(f.POHdr->isEnabled() && f.cmdClose->isEnabled());
    // Still the two orders from the start: the typed 99 was dropped, not stored.
    QCOMPARE(o.fx.scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(o.fx.side.headerTable)).toInt(), 2);
}

void TestOrdersHeader::duplicateOrderNumberRefused()
{
    QFETCH(bool, sales);
    Opened o(sales);
    o.fx.addHeader(QStringLiteral("a100"), o.type(), QStringLiteral("Acme Supply"));
    OrderHeaderForm &f = o.open(QStringLiteral("a100"));
    f.cmdAdd_Click();
    fillValidNewOrder(f, QStringLiteral("A100"), o.type()); // order numbers ignore letter case
    o.msgs.clear();
    // The save is refused with its own message, not an engine error, and the form stays in add
    // mode so that only the number needs changing.
    f.cmdUpdate_Click();
    QCOMPARE(o.msgs.texts, QStringList{"Duplicated Order Number"});
    QCOMPARE(f.addmode, qint16(1));
    QCOMPARE(o.fx.scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(o.fx.side.headerTable)).toInt(), 1);
}

// An unknown number is reported, but the form is not left blank: it shows an order that exists,
// with that order's lines, so header and grid belong together.
void TestOrdersHeader::orderNotFoundKeepsPriorOrder()
{
    QFETCH(bool, sales);
    Opened o(sales);
    o.fx.addHeader(QStringLiteral("1"), o.type(), QStringLiteral("Acme Supply"));
    o.fx.addLine(QStringLiteral("1"), 10, 7.0);
    OrderHeaderForm &f = o.open(QStringLiteral("nope"));
    QCOMPARE(o.msgs.texts, QStringList{"Order record not found.. position prior screen to show Order No"});
    QCOMPARE(f.txtfields[0]->text(), QStringLiteral("1"));
    QCOMPARE(f.PODet->recordset().recordCount(), 1);
}

// The order total is 100 + 50 + 40 = 190, the line without an amount adding nothing. Taxable are
// the lines marked T or t, 100 + 50 = 150, and the tax is 150 * 0.08 = 12. With the charges of 5
// and 10 the grand total is 190 + 12 + 5 + 10 = 217. The 1000 of order 2 must not appear in any of
// them.
void TestOrdersHeader::totalsWorkedExample()
{
    QFETCH(bool, sales);
    Opened o(sales);
    o.fx.addHeader(QStringLiteral("1"), o.type(), QStringLiteral("Acme Supply"));
    o.fx.addLine(QStringLiteral("1"), 10, 100.0, QStringLiteral("T"));
    o.fx.addLine(QStringLiteral("1"), 20, 50.0, QStringLiteral("t"));
    o.fx.addLine(QStringLiteral("1"), 30, 40.0, QStringLiteral("x"));
    o.fx.addLine(QStringLiteral("1"), 40, QVariant());
    o.fx.addLine(QStringLiteral("2"), 10, 1000.0, QStringLiteral("T")); // another order
    OrderHeaderForm &f = o.open(QStringLiteral("1"));
    f.MaskEdBox1[5]->setText(QStringLiteral("0.08"));
    f.MaskEdBox1[3]->setText(QStringLiteral("5.00"));
    f.MaskEdBox1[4]->setText(QStringLiteral("10.00"));
    f.cmdUpdate_Click();
    QCOMPARE(o.fx.header(QStringLiteral("1"), QStringLiteral("ORDERTOTAL")).toDouble(), 190.0);
    QCOMPARE(o.fx.header(QStringLiteral("1"), QStringLiteral("TAXABLETOTAL")).toDouble(), 150.0);
    QCOMPARE(o.fx.header(QStringLiteral("1"), QStringLiteral("SALESTAX")).toDouble(), 12.0);
    QCOMPARE(f.txtGrandtotal->text(), QStringLiteral("217.00"));
    // A rate box that is no number is refused and nothing is stored; an
    // empty one means no tax and a rate of 0.
    o.msgs.clear();
    f.MaskEdBox1[5]->setText(QStringLiteral("abc"));
    f.cmdUpdate_Click();
    QCOMPARE(o.msgs.texts, QStringList{"Tax Rate must be a number."});
    // The figures of the first save are still there, so the rate is checked before anything is
    // written.
    QCOMPARE(o.fx.header(QStringLiteral("1"), QStringLiteral("SALESTAX")).toDouble(), 12.0);
    QCOMPARE(o.fx.header(QStringLiteral("1"), QStringLiteral("TAXRATE")).toDouble(), 0.08);
    f.MaskEdBox1[5]->clear();
    f.cmdUpdate_Click();
    QCOMPARE(o.fx.header(QStringLiteral("1"), QStringLiteral("SALESTAX")).toDouble(), 0.0);
    QCOMPARE(o.fx.header(QStringLiteral("1"), QStringLiteral("TAXRATE")).toDouble(), 0.0);
}

// The tax is stored as computed: 33.33 * 0.0825 = 2.749725, while the box shows 2.75. QCOMPARE
// allows doubles a tiny relative difference, far too small to let a stored 2.75 pass.
void TestOrdersHeader::totalsNoRounding()
{
    QFETCH(bool, sales);
    Opened o(sales);
    o.fx.addHeader(QStringLiteral("1"), o.type(), QStringLiteral("Acme Supply"));
    o.fx.addLine(QStringLiteral("1"), 10, 33.33, QStringLiteral("T"));
    OrderHeaderForm &f = o.open(QStringLiteral("1"));
    f.MaskEdBox1[5]->setText(QStringLiteral("0.0825"));
    f.cmdUpdate_Click();
    QCOMPARE(o.fx.header(QStringLiteral("1"), QStringLiteral("SALESTAX")).toDouble(), 33.33 * 0.0825);
    // The record is read again so that the box shows the stored tax.
    f.POHdr->refresh();
    QCOMPARE(f.MaskEdBox1[2]->text(), QStringLiteral("2.75"));
    // Saving again without touching the box keeps the stored rate exactly.
    o.fx.exec(QStringLiteral("UPDATE %1 SET TAXRATE = 0.08375").arg(o.fx.side.headerTable));
    // Brings the changed rate into the form before the save, which would otherwise work from the
    // old one.
    f.POHdr->refresh();
    f.cmdUpdate_Click();
    QCOMPARE(o.fx.header(QStringLiteral("1"), QStringLiteral("TAXRATE")).toDouble(), 0.08375);
}

void TestOrdersHeader::moveStoresHeaderAndRecomputesTotals()
{
    QFETCH(bool, sales);
    Opened o(sales);
    o.fx.addHeader(QStringLiteral("1"), o.type(), QStringLiteral("Acme Supply"));
    o.fx.addHeader(QStringLiteral("2"), o.type(), QStringLiteral("Acme Supply"));
    o.fx.addLine(QStringLiteral("1"), 10, 25.0, QStringLiteral("T"));
    OrderHeaderForm &f = o.open(QStringLiteral("1"));
    QVERIFY(o.fx.header(QStringLiteral("1"), QStringLiteral("ORDERTOTAL")).isNull()); // never computed yet
    // Moving away saves first: order 1 is stored and its totals worked out from its line, 25 *
    // 0.08 = 2 tax, and only then is order 2 shown. The null checked above proves that the figures
    // come from this move.
    f.POHdr->navigate(qm::ActionMoveNext);
    QCOMPARE(o.fx.header(QStringLiteral("1"), QStringLiteral("ORDERTOTAL")).toDouble(), 25.0);
    QCOMPARE(o.fx.header(QStringLiteral("1"), QStringLiteral("SALESTAX")).toDouble(), 2.0);
    QCOMPARE(f.txtfields[0]->text(), QStringLiteral("2"));
    QCOMPARE(f.POHdr->caption(), QStringLiteral("Record: 2"));
    QCOMPARE(f.PODet->recordset().recordCount(), 0); // the new order's lines
    // A failing check shows its message and the move still happens.
    f.Combo1->setEditText(QStringLiteral("zz"));
    o.msgs.clear();
    f.POHdr->navigate(qm::ActionMovePrevious);
    QCOMPARE(o.msgs.texts, QStringList{"Invalid Order Type Code"});
    QCOMPARE(f.txtfields[0]->text(), QStringLiteral("1"));
    // The move went ahead without storing the refused type; order 2 keeps the code it had.
    QCOMPARE(o.fx.header(QStringLiteral("2"), QStringLiteral("ORDERTYPE")).toString(), o.type());
}

void TestOrdersHeader::refreshShowsFirstOrder()
{
    QFETCH(bool, sales);
    Opened o(sales);
    o.fx.addHeader(QStringLiteral("1"), o.type(), QStringLiteral("Acme Supply"));
    o.fx.addHeader(QStringLiteral("2"), o.type(), QStringLiteral("Acme Supply"));
    OrderHeaderForm &f = o.open(QStringLiteral("2"));
    // Typed but not saved, to see whether the refresh loses it. The box is the SHIPVIA field.
    f.txtfields[7]->setText(QStringLiteral("Truck"));
    // Saves the order on the screen, then reads the set again, which lands on its first record and
    // not on the one shown before.
    f.cmdRefresh_Click();
    QCOMPARE(o.fx.header(QStringLiteral("2"), QStringLiteral("SHIPVIA")).toString(), QStringLiteral("Truck"));
    QCOMPARE(f.txtfields[0]->text(), QStringLiteral("1"));
}

// Lines go with their header, and only that order's: of four lines the one of order 1 is left, and
// of three headers two. The quote in the number tests the delete statements as well. The recorder
// answers Yes because the box offers it.
void TestOrdersHeader::deleteRemovesLinesAndHeader()
{
    QFETCH(bool, sales);
    Opened o(sales);
    o.fx.addHeader(QStringLiteral("1"), o.type(), QStringLiteral("Acme Supply"));
    o.fx.addHeader(QStringLiteral("O'2"), o.type(), QStringLiteral("Acme Supply"));
    o.fx.addHeader(QStringLiteral("3"), o.type(), QStringLiteral("Acme Supply"));
    for (int i = 1; i <= 3; ++i)
        o.fx.addLine(QStringLiteral("O'2"), i * 10, 1.0);
    o.fx.addLine(QStringLiteral("1"), 10, 1.0);
    OrderHeaderForm &f = o.open(QStringLiteral("O'2"));
    o.msgs.clear();
    f.cmdDelete_Click();
    QCOMPARE(o.msgs.requests.size(), 1);
    const qm::MessageRequest &r = o.msgs.requests.first();
    QCOMPARE(r.text, QStringLiteral("Delete this Order?"));
    QCOMPARE(r.title, QStringLiteral("Delete this Order?"));
    QCOMPARE(r.buttons, QMessageBox::Yes | QMessageBox::No);
    QCOMPARE(r.icon, QMessageBox::Critical);
    // No is the default, so a stray Return does not delete an order.
    QCOMPARE(r.defaultButton, QMessageBox::No);
    QCOMPARE(
        o.fx.scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE ORDERNO = ?").arg(o.fx.side.lineTable), {QStringLiteral("O'2")})
            .toInt(),
        0);
    QCOMPARE(o.fx.scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(o.fx.side.lineTable)).toInt(), 1);
    QCOMPARE(o.fx.scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(o.fx.side.headerTable)).toInt(), 2);
    QCOMPARE(f.txtfields[0]->text(), QStringLiteral("3")); // the next order is shown
    QCOMPARE(f.deletemode, qint16(0));
    f.cmdDelete_Click(); // the last of the set: the one before is shown
    QCOMPARE(f.txtfields[0]->text(), QStringLiteral("1"));
    // The lines follow the header after a delete too: order 1 has one line, and that one is
    // loaded.
    QCOMPARE(f.PODet->recordset().recordCount(), 1);
}

void TestOrdersHeader::deleteAnsweredNoKeepsOrder()
{
    Opened o(false);
    o.fx.addHeader(QStringLiteral("1"), o.type(), QStringLiteral("Acme Supply"));
    o.fx.addLine(QStringLiteral("1"), 10, 1.0);
    OrderHeaderForm &f = o.open(QStringLiteral("1"));
    // Set after the form is open, so that it answers just the delete question; lines and header
    // must both survive, not only the header.
    o.msgs.answer = QMessageBox::No;
    f.cmdDelete_Click();
    QCOMPARE(o.fx.scalar(QStringLiteral("SELECT COUNT(*) FROM PODET")).toInt(), 1);
    QCOMPARE(o.fx.scalar(QStringLiteral("SELECT COUNT(*) FROM POHDR")).toInt(), 1);
}

// With no order left to show the form closes, rather than going into add mode as it does when it
// is opened on an empty table. The lines must be gone all the same.
void TestOrdersHeader::deletingLastOrderClosesForm()
{
    QFETCH(bool, sales);
    Opened o(sales);
    o.fx.addHeader(QStringLiteral("1"), o.type(), QStringLiteral("Acme Supply"));
    o.fx.addLine(QStringLiteral("1"), 10, 1.0);
    OrderHeaderForm &f = o.open(QStringLiteral("1"));
    f.cmdDelete_Click();
    QVERIFY(!f.isVisible());
    QCOMPARE(o.fx.scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(o.fx.side.lineTable)).toInt(), 0);
}

// The form itself only asks that the date is not empty, so this text gets as far as the engine.
// Its refusal covers the whole record: the good change to SHIPVIA typed along with it is not
// stored either.
void TestOrdersHeader::badDateRefusedByEngineNothingStored()
{
    QFETCH(bool, sales);
    Opened o(sales);
    o.fx.addHeader(QStringLiteral("1"), o.type(), QStringLiteral("Acme Supply"));
    OrderHeaderForm &f = o.open(QStringLiteral("1"));
    f.txtfields[1]->setText(QStringLiteral("next tuesday"));
    f.txtfields[7]->setText(QStringLiteral("Changed"));
    o.msgs.clear();
    f.cmdUpdate_Click();
    QCOMPARE(o.msgs.texts.size(), 1);
    QVERIFY(o.msgs.texts.first().startsWith(QStringLiteral("Data error:")));
    QVERIFY(o.msgs.texts.first().contains(QStringLiteral("next tuesday")));
    // The rejected text stays in the box to be corrected; putting the stored date back would hide
    // what was wrong.
    QCOMPARE(f.txtfields[1]->text(), QStringLiteral("next tuesday")); // as typed
    QVERIFY(o.fx.header(QStringLiteral("1"), QStringLiteral("SHIPVIA")).isNull());
    QCOMPARE(o.fx.header(QStringLiteral("1"), QStringLiteral("ORDERDATE")).toString(), QStringLiteral("2026-01-15"));
}

// Close saves first, and a save that fails stops the closing, so nothing typed is lost without
// notice. Once the date is put right the same click closes the form.
void TestOrdersHeader::closeWithFailedSaveKeepsForm()
{
    Opened o(false);
    o.fx.addHeader(QStringLiteral("1"), o.type(), QStringLiteral("Acme Supply"));
    OrderHeaderForm &f = o.open(QStringLiteral("1"));
    f.txtfields[1]->setText(QStringLiteral("31/31/31"));
    f.cmdClose_Click();
    QVERIFY(f.isVisible());
    f.txtfields[1]->setText(qm::fmt::todayShortDate());
    f.cmdClose_Click();
    QVERIFY(!f.isVisible());
}

// The default rate comes from the Company table. With no row there the box stays empty, which
// counts as no tax, and the order can still be saved.
void TestOrdersHeader::emptyCompanyGivesEmptyRate()
{
    Opened o(false);
    o.fx.exec(QStringLiteral("DELETE FROM Company"));
    OrderHeaderForm &f = o.open(QString());
    QCOMPARE(f.addmode, qint16(1));
    QCOMPARE(f.MaskEdBox1[5]->text(), QString());
    fillValidNewOrder(f, QStringLiteral("5"), QStringLiteral("PO"));
    f.cmdUpdate_Click();
    QCOMPARE(o.fx.header(QStringLiteral("5"), QStringLiteral("SALESTAX")).toDouble(), 0.0);
    QCOMPARE(o.fx.header(QStringLiteral("5"), QStringLiteral("TAXRATE")).toDouble(), 0.0);
}

void TestOrdersHeader::typedPartyNotInListLeavesCodeEmpty()
{
    Opened o(false);
    OrderHeaderForm &f = o.open(QString());
    fillValidNewOrder(f, QStringLiteral("5"), QStringLiteral("PO"));
    // The helper has already set the code to P1 for Acme Supply. Typing a name that is not in the
    // list has to clear it, or the order would carry one vendor's name with another's code.
    f.DBCombo1->setText(QStringLiteral("Walk-in Vendor"));
    f.DBCombo1_LostFocus();
    QCOMPARE(f.PartyCode->text(), QString());
    f.cmdUpdate_Click();
    QCOMPARE(o.fx.header(QStringLiteral("5"), QStringLiteral("VENDORNAME")).toString(), QStringLiteral("Walk-in Vendor"));
    // The order is stored under the typed name, and the missing code goes in as null.
    QVERIFY(o.fx.header(QStringLiteral("5"), QStringLiteral("VENDORCODE")).isNull());
}

void TestOrdersHeader::partyCodeFollowsNameNotSelectedEntry()
{
    // The list may still have another entry selected than the name shown.
    QFETCH(bool, sales);
    Opened o(sales);
    o.fx.addHeader(QStringLiteral("1"), o.type(), QStringLiteral("Acme Supply"));
    OrderHeaderForm &f = o.open(QStringLiteral("1"));
    // The casts give both pairs the same type, which a braced list in a range-for needs.
    for (auto [combo, code] : {std::pair{f.DBCombo1, static_cast<QLineEdit *>(f.PartyCode)},
                               std::pair{f.DBCombo2, static_cast<QLineEdit *>(f.Shiptocode)}}) {
        // Selects the second entry, then writes the first one's name over its text, so the
        // selection says P2 and the text P1. The code has to follow the text.
        combo->setCurrentIndex(combo->findText(QStringLiteral("O'Neil Hardware")));
        combo->setEditText(QStringLiteral("Acme Supply"));
        Q_EMIT combo->lostFocus();
        QCOMPARE(code->text(), QStringLiteral("P1"));
        // Now nothing is selected and only the text is left to go by; it must be enough to find
        // P2.
        combo->setCurrentIndex(-1);
        combo->setEditText(QStringLiteral("O'Neil Hardware"));
        Q_EMIT combo->lostFocus();
        QCOMPARE(code->text(), QStringLiteral("P2"));
    }
}

void TestOrdersHeader::returnFromLineFormStoresTotals()
{
    QFETCH(bool, sales);
    Opened o(sales);
    o.fx.addHeader(QStringLiteral("1"), o.type(), QStringLiteral("Acme Supply"));
    OrderHeaderForm &f = o.open(QStringLiteral("1"));
    QString handedOver;
    // Stands in for the line form: it notes the order number handed over and adds a line, as a
    // user would there. The call returns at once, and the header form then goes on as if the line
    // form had been closed.
    f.setLineFormOpener([&](OrderHeaderForm *) {
        handedOver = o.program.CurrentOrderNo;
        o.fx.addLine(QStringLiteral("1"), 10, 30.0, QStringLiteral("T"));
    });
    f.CmdItemsOrdered_Click();
    QCOMPARE(handedOver, QStringLiteral("1"));
    QCOMPARE(o.fx.header(QStringLiteral("1"), QStringLiteral("ORDERTOTAL")).toDouble(), 30.0);
    // 30 * 0.08 = 2.4, at the rate stored with the header. The totals are written on the return,
    // without a click on Update.
    QCOMPARE(o.fx.header(QStringLiteral("1"), QStringLiteral("SALESTAX")).toDouble(), 2.4);
    QCOMPARE(f.DBGrid1->model()->rowCount(), 1);
}

// The columns used are 0 line number, 1 item code, 2 quantity, 3 unit, 4 and 8 the two
// descriptions, 5 price and 6 amount. An empty message means the text is accepted. Codes are tried
// one over their limit, with 11 characters, and the first description on both sides of its own, 40
// and 41.
void TestOrdersHeader::gridCellChecks_data()
{
    QTest::addColumn<int>("col");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    QTest::newRow("line empty") << 0 << ""
                                << "Line No is a required field";
    // The second line already has number 20, and the edit is accepted all the same: line numbers
    // are not checked against each other.
    QTest::newRow("line other number accepted") << 0 << "20"
                                                << "";
    QTest::newRow("code 11") << 1 << "ABCDEFGHIJK"
                             << "Item Code length is to long";
    QTest::newRow("unit 11") << 3 << "ABCDEFGHIJK"
                             << "Unit Type length is to long";
    QTest::newRow("desc1 41") << 4 << QString(41, QLatin1Char('x')) << "Item Description 1 length is to long";
    QTest::newRow("desc1 40") << 4 << QString(40, QLatin1Char('x')) << "";
    QTest::newRow("desc2 41") << 8 << QString(41, QLatin1Char('x')) << "Item Description 2 length is to long";
    QTest::newRow("qty abc") << 2 << "abc"
                             << "Quantity Ordered must be numeric";
    QTest::newRow("qty empty") << 2 << ""
                               << "Quantity Ordered must be numeric";
    QTest::newRow("price abc") << 5 << "abc"
                               << "Unit Price must be numeric";
    QTest::newRow("amount abc") << 6 << "abc"
                                << "Extended Amount must be numeric";
    QTest::newRow("amount typed kept") << 6 << "12.34"
                                       << "";
}

void TestOrdersHeader::gridCellChecks()
{
    QFETCH(int, col);
    QFETCH(QString, text);
    QFETCH(QString, message);
    Opened o(false);
    o.fx.addHeader(QStringLiteral("1"), o.type(), QStringLiteral("Acme Supply"));
    // Amount 10, no tax mark, quantity 4, price 2.5. The second line is there to give the grid
    // another row.
    o.fx.addLine(QStringLiteral("1"), 10, 10.0, {}, 4.0, 2.5);
    o.fx.addLine(QStringLiteral("1"), 20, 1.0, {}, 1.0, 1.0);
    OrderHeaderForm &f = o.open(QStringLiteral("1"));
    auto *m = f.DBGrid1->model();
    const QString before = m->data(m->index(0, col), Qt::DisplayRole).toString();
    o.msgs.clear();
    // The result says whether the text was taken, and it must agree with the message: a refusal
    // shows exactly one, an accepted text none.
    const bool ok = f.DBGrid1->editCell(0, col, text);
    QCOMPARE(ok, message.isEmpty());
    QCOMPARE(o.msgs.texts, message.isEmpty() ? QStringList{} : QStringList{message});
    // A refused cell goes back to what it showed before. A typed amount stays as typed: 12.34 is
    // stored, though quantity times price would be 4 * 2.5 = 10.
    if (!ok)
        QCOMPARE(m->data(m->index(0, col), Qt::DisplayRole).toString(), before);
    else if (col == 6)
        QCOMPARE(o.fx.scalar(QStringLiteral("SELECT EXTENDAMT FROM PODET WHERE LINENO = 10")).toDouble(), 12.34);
}

void TestOrdersHeader::gridItemCodeLookupAndRecompute()
{
    QFETCH(bool, sales);
    Opened o(sales);
    o.fx.addHeader(QStringLiteral("1"), o.type(), QStringLiteral("Acme Supply"));
    // Only a quantity of 3 and no amount, so every other figure checked below must come from the
    // item.
    o.fx.addLine(QStringLiteral("1"), 10, QVariant(), {}, 3.0);
    OrderHeaderForm &f = o.open(QStringLiteral("1"));
    // The code is found whatever its letter case: ham finds HAM.
    QVERIFY(f.DBGrid1->editCell(0, 1, QStringLiteral("ham")));
    const QString t = o.fx.side.lineTable;
    // Reads without a condition, which works because the table holds this one line.
    auto get = [&](const char *field) {
        return o.fx.scalar(QStringLiteral("SELECT %1 FROM %2").arg(QString::fromLatin1(field), t));
    };
    QCOMPARE(get("ITEMDESC1").toString(), QStringLiteral("Claw Hammer"));
    QCOMPARE(get("ITEMDESC2").toString(), QStringLiteral("16 oz"));
    QCOMPARE(get("UNITTYPE").toString(), QStringLiteral("EA"));
    // A purchase takes the item's cost, a sale its selling price. The amount follows from the
    // quantity: 3 * 2.5 = 7.5 or 3 * 20 = 60.
    QCOMPARE(get("ITEMPRICE").toDouble(), sales ? 20.0 : 2.5);
    QCOMPARE(get("EXTENDAMT").toDouble(), sales ? 60.0 : 7.5);
    // An unknown code: its message, the other fields stay.
    o.msgs.clear();
    // The message is only a notice: the edit counts as accepted and the unknown code is stored.
    QVERIFY(f.DBGrid1->editCell(0, 1, QStringLiteral("NOPE")));
    QCOMPARE(o.msgs.texts, QStringList{"Invalid Item Code"});
    QCOMPARE(get("ITEMCODE").toString(), QStringLiteral("NOPE"));
    QCOMPARE(get("ITEMDESC1").toString(), QStringLiteral("Claw Hammer"));
    // A code with a quote works like any other.
    QVERIFY(f.DBGrid1->editCell(0, 1, QStringLiteral("Q'T")));
    QCOMPARE(get("UNITTYPE").toString(), QStringLiteral("BOX"));
}

void TestOrdersHeader::gridQuantityChangeRecomputesAmountOnly()
{
    Opened o(false);
    o.fx.addHeader(QStringLiteral("1"), o.type(), QStringLiteral("Acme Supply"));
    // Starts out consistent, 4 * 2.5 = 10, so that the first save stores a total of 10.
    o.fx.addLine(QStringLiteral("1"), 10, 10.0, QStringLiteral("T"), 4.0, 2.5);
    OrderHeaderForm &f = o.open(QStringLiteral("1"));
    f.cmdUpdate_Click();
    QCOMPARE(f.MaskEdBox1[0]->text(), QStringLiteral("10.00")); // what was stored
    QVERIFY(f.DBGrid1->editCell(0, 2, QStringLiteral("6")));
    auto *m = f.DBGrid1->model();
    // The line is worked out again at once, 6 * 2.5 = 15, but the header's total waits for the
    // next save. Code that reads ORDERTOTAL between the two gets the old 10.
    QCOMPARE(m->data(m->index(0, 6), Qt::DisplayRole).toString(), QStringLiteral("15.00"));
    QCOMPARE(o.fx.header(QStringLiteral("1"), QStringLiteral("ORDERTOTAL")).toDouble(), 10.0); // until the next save
    f.cmdUpdate_Click();
    QCOMPARE(o.fx.header(QStringLiteral("1"), QStringLiteral("ORDERTOTAL")).toDouble(), 15.0);
}

void TestOrdersHeader::gridDeleteRowAsksNothing()
{
    Opened o(false);
    o.fx.addHeader(QStringLiteral("1"), o.type(), QStringLiteral("Acme Supply"));
    o.fx.addLine(QStringLiteral("1"), 10, 1.0);
    o.fx.addLine(QStringLiteral("1"), 20, 2.0);
    OrderHeaderForm &f = o.open(QStringLiteral("1"));
    o.msgs.clear();
    // The argument holds row positions, so 1 is the second line. Deleting an order asks first,
    // deleting a line does not; the row goes from both the table and the grid.
    f.DBGrid1->deleteRows({1});
    QVERIFY(o.msgs.texts.isEmpty());
    QCOMPARE(o.fx.scalar(QStringLiteral("SELECT COUNT(*) FROM PODET")).toInt(), 1);
    QCOMPARE(f.DBGrid1->model()->rowCount(), 1);
}

// F2 and Return on a line's cell without typing is no change: the figures
// keep every digit, and the item code looks nothing up again (which would
// put the item's texts and price over the line's own).
void TestOrdersHeader::gridCellPassedThroughStoresNothing_data()
{
    QTest::addColumn<bool>("sales");
    QTest::addColumn<int>("col");
    // What the editor must hold when it opens: the full figure, not the rounded one of the
    // display. For the amount that is 2.5 * 1.333 = 3.3325, which two decimals would cut to 3.33.
    QTest::addColumn<QString>("opened");
    for (bool sales : {false, true}) {
        const char *side = sales ? "sales" : "purchase";
        QTest::addRow("%s, line no", side) << sales << 0 << "10";
        QTest::addRow("%s, item code", side) << sales << 1 << "HAM";
        QTest::addRow("%s, quantity", side) << sales << 2 << "2.5";
        QTest::addRow("%s, price", side) << sales << 5 << "1.333";
        QTest::addRow("%s, amount", side) << sales << 6 << "3.3325";
        QTest::addRow("%s, description", side) << sales << 4 << "Hand-typed";
    }
}

void TestOrdersHeader::gridCellPassedThroughStoresNothing()
{
    QFETCH(bool, sales);
    QFETCH(int, col);
    QFETCH(QString, opened);
    Opened o(sales);
    o.fx.addHeader(QStringLiteral("1"), o.type(), QStringLiteral("Acme Supply"));
    o.fx.addLine(QStringLiteral("1"), 10, 3.3325, QStringLiteral("T"), 2.5, 1.333, QStringLiteral("HAM"));
    // The text differs from the item's Claw Hammer, and the price of 1.333 from its 2.5 and 20, so
    // a second lookup of HAM would change the line on either side.
    o.fx.exec(QStringLiteral("UPDATE %1 SET ITEMDESC1 = 'Hand-typed'").arg(o.fx.side.lineTable));
    // Takes every column of the line, with doubles written to 17 significant digits, enough to
    // tell any two apart. A figure that went through a rounded text and back would show up here.
    auto exactLine = [&] {
        qm::Statement q = o.fx.db->exec(QStringLiteral("SELECT * FROM %1").arg(o.fx.side.lineTable), {}, "test");
        QStringList out;
        if (q.next())
            for (int i = 0; i < q.columnCount(); ++i)
                out << (q.value(i).typeId() == QMetaType::Double ? QString::number(q.value(i).toDouble(), 'g', 17)
                                                                 : q.value(i).toString());
        return out;
    };
    const QStringList before = exactLine();
    OrderHeaderForm &f = o.open(QStringLiteral("1"));
    // The keys go to the widget with the focus, and a window that is not active may have none, so
    // the test waits for activation before it types.
    QApplication::setActiveWindow(&f);
    QVERIFY(QTest::qWaitForWindowActive(&f));
    o.msgs.clear();
    // Goes into the cell and out again without typing, and gives back the text found there on
    // opening.
    QCOMPARE(passThroughCell(f.DBGrid1->view(), 0, col), opened);
    QCOMPARE(o.msgs.texts, QStringList{});
    QCOMPARE(exactLine(), before);
}

// The table of slots is built from the class declaration, so the test defined further down runs
// like the others.
QTEST_MAIN(TestOrdersHeader)
#include "tst_orders_header.moc"

void TestOrdersHeader::damagedPageIsReportedAsDamageNotDeletion()
{
    QFETCH(bool, sales);
    // Must come before the fixture is used: there are no file pages to damage on a server, and the
    // row is reported as skipped, not passed.
    if (qmtest::currentEngine() == qmtest::Engine::Server)
        QSKIP("a damaged page is a matter of the file's own pages; the server keeps its pages itself");
    Opened o(sales);
    {
        // 600 headers in a single transaction, so that they are committed once and not one by one.
        qm::Database::Transaction tx(*o.fx.db);
        for (int i = 1; i <= 600; ++i)
            o.fx.addHeader(QString::number(100000 + i), o.type(), QStringLiteral("Acme Supply"));
        tx.commit();
    }
    // The connection is closed before the file is changed, or pages it had already read could hide
    // the damage. From here on the fixture's own queries cannot be used.
    o.fx.db.reset();
    // A result above 0 confirms that a page was found and damaged; otherwise the checks below
    // would be testing a whole file.
    QVERIFY(qmtest::damageFirstPageOf(o.fx.path, o.fx.side.headerTable) > 0);
    o.open(QStringLiteral("100001")); // an order on the damaged page
    // Makes sure there is something to check, since the loop would pass on an empty list.
    QVERIFY(!o.msgs.texts.isEmpty());
    // Every message has to speak of damage, and none may say the order was deleted: a record that
    // cannot be read is not a record that is gone, and the user would act differently on each.
    for (const QString &t : std::as_const(o.msgs.texts)) {
        QVERIFY2(t.contains(QStringLiteral("damaged")), qPrintable(t));
        QVERIFY2(!t.contains(QStringLiteral("deleted")), qPrintable(t));
    }
}

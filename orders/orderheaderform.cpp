/*
 * Edits one order header at a time with its lines in a grid below, for the purchase or the sales
 * side; OrderSide supplies the tables, fields, captions and places that differ. POHdr feeds the
 * bound header boxes, and ShowOrderLines points PODet, and so the grid, at one order number.
 * Update, Refresh, Close and record moves run CheckHeader and then SaveHeader, which works out the
 * totals from the stored lines before it writes. The flags addmode, deletemode and recordmove tell
 * these steps whether a new order is being entered, a delete is under way or a move must load
 * other lines.
 */
#include "orderheaderform.h"
#include "accessibility.h"
#include "busycursor.h"
#include "formats.h"
#include "look.h"
#include "messagebox.h"
#include "orderlineform.h"
#include "ordertotals.h"
#include "twips.h"

#include <QFont>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <cmath>

namespace qm::orders {

namespace {
void place(QWidget *w, const Place &p) { placeTwips(w, p.left, p.top, p.width, p.height); }
} // namespace

// Builds and binds the controls, connects their signals and calls Form_Load last, because loading
// opens the data controls that the boxes, combos and grid must already be bound to.
OrderHeaderForm::OrderHeaderForm(OrderProgram &program, QWidget *parent) : RecordForm(parent), m_program(program)
{
    const OrderSide &s = program.side;
    setObjectName(s.headerFormName);
    setWindowTitle(s.headerCaption);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    placeTwips(this, 75, 960, 11805, 6990);
    // Must follow placeTwips, which sets the size that is frozen here.
    setFixedSize(size());

    // The label takes its name and its place from the name of the control it belongs to. A name
    // missing from labelPlaces leaves the label unplaced. The buddy link ties it to its control
    // for assistive tools.
    auto label = [&](const QString &text, const QString &forName, QWidget *buddy, bool bold = false) {
        auto *l = new QLabel(text, this);
        l->setObjectName(QStringLiteral("lbl") + forName);
        if (s.labelPlaces.contains(forName))
            place(l, s.labelPlaces.value(forName));
        l->setBuddy(buddy);
        if (bold) {
            QFont f = l->font();
            f.setBold(true);
            l->setFont(f);
        }
        return l; // clearCaptions() gives it the room its text needs
    };
    // The index is both the slot in txtfields and part of the object name, so box(7, ...) makes
    // "txtfields(7)" and looks up its place under that name. A maxLength of 0 leaves the box's own
    // limit alone. The field name waits in the qmField property until the binding loop further
    // down reads it.
    auto box = [&](int index, const QString &field, int maxLength) {
        auto *t = new BoundTextBox(this);
        const QString name = QStringLiteral("txtfields(%1)").arg(index);
        t->setObjectName(name);
        if (maxLength > 0)
            t->setMaxLength(maxLength);
        place(t, s.headerPlaces.value(name));
        txtfields[index] = t;
        t->setProperty("qmField", field);
        return t;
    };

    // Data controls.
    POHdr = new DataControl(this);
    POHdr->setObjectName(s.headerDataName);
    POHdr->setCaption(s.headerDataName);
    POHdr->setRecordSource(RecordSource::ofTable(s.headerTable));
    placeTwips(POHdr, 6015, 3780, 2430, 300);
    PODet = new DataControl(this);
    PODet->setObjectName(s.lineDataName);
    PODet->hide();
    // The sales side has no vendor list and leaves this null, so later code must test the pointer
    // or choose by side before using it.
    Vendor = s.sales ? nullptr : new DataControl(this);
    if (Vendor) {
        Vendor->setObjectName(QStringLiteral("Vendor"));
        Vendor->setRecordSource(RecordSource::ofTable(tables::Vendors));
        Vendor->hide();
    }
    // Customer feeds the Ship To list on both sides; on the sales side it is the party list as
    // well.
    Customer = new DataControl(this);
    Customer->setObjectName(QStringLiteral("Customer"));
    Customer->setRecordSource(RecordSource::ofTable(tables::Customers));
    Customer->setReadOnly(s.sales);
    Customer->hide();

    // Header fields, in tab order.
    box(0, fields::order::OrderNo, 7);
    label(QStringLiteral("Order No:"), QStringLiteral("txtfields(0)"), txtfields[0]);
    box(1, fields::order::OrderDate, 0);
    label(QStringLiteral("Order Date:"), QStringLiteral("txtfields(1)"), txtfields[1]);
    Combo1 = new QComboBox(this);
    Combo1->setObjectName(QStringLiteral("Combo1"));
    Combo1->setEditable(true);
    Combo1->setInsertPolicy(QComboBox::NoInsert);
    place(Combo1, s.headerPlaces.value(QStringLiteral("Combo1")));
    label(QStringLiteral("Type:"), QStringLiteral("Combo1"), Combo1);
    DBCombo1 = new BoundCombo(this);
    DBCombo1->setObjectName(QStringLiteral("DBCombo1"));
    place(DBCombo1, s.headerPlaces.value(QStringLiteral("DBCombo1")));
    label(s.partyLabel, QStringLiteral("DBCombo1"), DBCombo1);
    PartyCode = new BoundTextBox(this);
    PartyCode->setObjectName(s.partyCodeBoxName);
    place(PartyCode, s.headerPlaces.value(QStringLiteral("partycode")));
    // takePartyCode fills this box from the name in the combo, so the user has nothing to enter
    // here.
    a11y::hideFromAssistiveTools(PartyCode);
    DBCombo2 = new BoundCombo(this);
    DBCombo2->setObjectName(QStringLiteral("DBCombo2"));
    place(DBCombo2, s.headerPlaces.value(QStringLiteral("DBCombo2")));
    label(QStringLiteral("Ship To:"), QStringLiteral("DBCombo2"), DBCombo2);
    Shiptocode = new BoundTextBox(this);
    Shiptocode->setObjectName(QStringLiteral("Shiptocode"));
    place(Shiptocode, s.headerPlaces.value(QStringLiteral("Shiptocode")));
    a11y::hideFromAssistiveTools(Shiptocode);
    box(7, fields::order::ShipVia, 20);
    label(QStringLiteral("Ship Via:"), QStringLiteral("txtfields(7)"), txtfields[7]);
    box(8, fields::order::Terms, 20);
    label(QStringLiteral("Terms:"), QStringLiteral("txtfields(8)"), txtfields[8]);
    box(9, fields::order::ContactName, 20);
    label(QStringLiteral("Contact:"), QStringLiteral("txtfields(9)"), txtfields[9]);
    box(10, fields::order::Comments, 50);
    label(QStringLiteral("Comments:"), QStringLiteral("txtfields(10)"), txtfields[10]);

    // The index is the slot in MaskEdBox1, not the position in the list: the tax rate comes fourth
    // but is slot 5. The computed flag marks the boxes whose figures SaveHeader works out; the
    // other three are typed in.
    struct Amount {
        int index;
        const char *field;
        const char *caption;
        bool computed;
    };
    const Amount amounts[] = {
        {0, "ORDERTOTAL", "Total Items Ordered:", true},   {1, "TAXABLETOTAL", "Total Taxable Amount:", true},
        {2, "SALESTAX", "Sales Tax Amount:", true},        {5, "TAXRATE", "Tax Rate:", false},
        {3, "MISCAMOUNT", "Miscellanous Charges:", false}, {4, "SHIPPING", "Shipping Charges:", false},
    };
    for (const Amount &a : amounts) {
        auto *m = new MaskedEditBox(this);
        const QString name = QStringLiteral("MaskEdBox1(%1)").arg(a.index);
        m->setObjectName(name);
        m->setFormat(a.index == 5 ? fmt::Rate : fmt::Money);
        m->setAlignment(Qt::AlignRight);
        place(m, s.headerPlaces.value(name));
        if (a.computed)
            look::showAsComputed(m);
        m->setDataSource(POHdr, QString::fromLatin1(a.field));
        MaskEdBox1[a.index] = m;
        label(QString::fromLatin1(a.caption), name, m);
    }
    // Unlike the boxes above, this one has no data source: the grand total is not a field that
    // SaveHeader stores. It is set by recomputeGrandTotal and SaveHeader.
    txtGrandtotal = new MaskedEditBox(this);
    txtGrandtotal->setObjectName(QStringLiteral("txtGrandtotal"));
    txtGrandtotal->setFormat(fmt::Money);
    txtGrandtotal->setAlignment(Qt::AlignRight);
    look::showAsComputed(txtGrandtotal);
    place(txtGrandtotal, s.headerPlaces.value(QStringLiteral("txtGrandtotal")));
    label(QStringLiteral("Order Total:"), QStringLiteral("txtGrandtotal"), txtGrandtotal, true);

    // txtfields has gaps: these are the slots that box() has filled, and the others must not be
    // used.
    for (int i : {0, 1, 7, 8, 9, 10})
        txtfields[i]->setDataSource(POHdr, txtfields[i]->property("qmField").toString());
    DBCombo1->setDataSource(POHdr, s.partyNameField);
    DBCombo1->setRowSource(s.sales ? Customer : Vendor, s.partyNameField);
    PartyCode->setDataSource(POHdr, s.partyCodeField);
    DBCombo2->setDataSource(POHdr, fields::order::ShipToName);
    DBCombo2->setRowSource(Customer, fields::order::CustomerName);
    Shiptocode->setDataSource(POHdr, fields::order::ShipToCode);
    // The type combo is bound by hand: it is a plain drop-down with typed text.
    connect(POHdr, &DataControl::Reposition, this, [this] {
        const QVariant v = POHdr->recordset().value(fields::order::OrderType);
        // Dropping the selection first lets a stored type that is not in the list still appear as
        // plain text, with no entry selected. A null type shows as empty text.
        Combo1->setCurrentIndex(-1);
        Combo1->setEditText(v.isNull() ? QString() : v.toString());
    });

    cmdAdd = makeButton(QStringLiteral("cmdAdd"), QStringLiteral("&Add"), 240, 3780, 975, 300);
    cmdDelete = makeButton(QStringLiteral("cmdDelete"), QStringLiteral("&Delete"), 1320, 3780, 975, 300);
    cmdRefresh = makeButton(QStringLiteral("cmdRefresh"), QStringLiteral("&Refresh"), 2385, 3780, 975, 300);
    cmdUpdate = makeButton(QStringLiteral("cmdUpdate"), QStringLiteral("&Update"), 3480, 3780, 975, 300);
    cmdClose = makeButton(QStringLiteral("cmdClose"), QStringLiteral("&Close"), 4545, 3780, 975, 300);
    CmdItemsOrdered = makeButton(QStringLiteral("CmdItemsOrdered"), QStringLiteral("&Items Ordered"), 9315, 3735, 1425, 330);

    DBGrid1 = new BoundGrid(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setCaption(QStringLiteral("Items Ordered"));
    placeTwips(DBGrid1, 90, 4215, 11565, 2640);
    DBGrid1->setDataSource(PODet);
    DBGrid1->setColumns(s.lineColumns);
    DBGrid1->setAllowUpdate(true);
    DBGrid1->setAllowDelete(true);
    DBGrid1->setAllowAddNew(false);
    DBGrid1->setRecordSelectors(true);

    // Tab follows this list from left to right. The computed amounts and the two code boxes are
    // left out, since nothing is typed there.
    QWidget *order[] = {txtfields[0], txtfields[1],  Combo1,        DBCombo1,        DBCombo2,      txtfields[7], txtfields[8],
                        txtfields[9], txtfields[10], MaskEdBox1[5], MaskEdBox1[3],   MaskEdBox1[4], cmdAdd,       cmdDelete,
                        cmdRefresh,   cmdUpdate,     cmdClose,      CmdItemsOrdered, DBGrid1};
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);
    clearCaptions(this);

    setupSkeleton(POHdr, QStringLiteral("Data error:"));
    // setupSkeleton is given POHdr alone, so errors from the other data controls are sent to
    // onError here. The null test skips Vendor on the sales side.
    for (DataControl *dc : {PODet, Vendor, Customer})
        if (dc)
            connect(dc, &DataControl::Error, this, [this](int n, const QString &d, int *r) { onError(n, d, r); });
    connect(CmdItemsOrdered, &QPushButton::clicked, this, [this] { CmdItemsOrdered_Click(); });
    connect(DBCombo1, &BoundCombo::lostFocus, this, [this] { DBCombo1_LostFocus(); });
    connect(DBCombo2, &BoundCombo::lostFocus, this, [this] { DBCombo2_LostFocus(); });
    connect(DBGrid1, &BoundGrid::BeforeColUpdate, this,
            [this](int c, const QVariant &o, int *cancel) { DBGrid1_BeforeColUpdate(c, o, cancel); });
    connect(DBGrid1, &BoundGrid::AfterColUpdate, this, [this](int c) { DBGrid1_AfterColUpdate(c); });

    // exec() returns only once the lines form is closed, and CmdItemsOrdered_Click depends on
    // that: it reloads the lines and stores the new totals right after this call.
    m_openLines = [](OrderHeaderForm *hdr) {
        OrderLineForm lines(hdr->m_program, hdr);
        lines.exec();
    };
    Form_Load();
}

// Opens the item and company recordsets, then gives each data control the same database path. An
// error while opening is shown and loading carries on, so Company can be left unset; that is why
// later uses test it first.
void OrderHeaderForm::Form_Load()
{
    const OrderSide &s = side();
    cursor::busy();
    deletemode = 0;
    Combo1->addItems(s.typeCodes);
    Combo1->setCurrentIndex(-1);
    // The order number can be typed only while adding: cmdAdd_Click enables the box, and a
    // cancelled or stored add disables it again.
    txtfields[0]->setEnabled(false);
    const QString path = Database::defaultPath();
    try {
        DB = Database::open(path);
        Invent = Recordset::open(DB, RecordSource::ofTable(tables::Items));
        Company = Recordset::open(DB, RecordSource::ofTable(tables::Company));
        if (!s.sales)
            Company->moveFirst();
    } catch (const DbError &e) {
        showDataError(e.description());
    }
    // The line source stays empty until ShowOrderLines sets it.
    PODet->setRecordSource(RecordSource{});
    if (s.sales) {
        // The sales form names the lines control without opening it and
        // moves the company record after the data controls.
        Customer->setDatabaseName(path);
        Customer->refresh();
        PODet->setDatabaseName(path);
        POHdr->setDatabaseName(path);
        POHdr->refresh();
        try {
            if (Company)
                Company->moveFirst();
        } catch (const DbError &e) {
            showDataError(e.description());
        }
    } else {
        // The order matters: the customer and vendor rows are loaded before POHdr brings in a
        // header whose names the combos show.
        for (DataControl *dc : {Customer, Vendor, PODet, POHdr}) {
            dc->setDatabaseName(path);
            dc->refresh();
        }
    }
}

// Form_Activate is started once, on the first show. The zero timer lets the show event finish
// first, so a message box or the start of an add does not happen in the middle of it.
void OrderHeaderForm::showEvent(QShowEvent *e)
{
    RecordForm::showEvent(e);
    if (!m_shown) {
        m_shown = true;
        QTimer::singleShot(0, this, [this] { Form_Activate(); });
    }
}

// Goes to the order named in CurrentOrderNo, which the program object shares between forms, and
// loads its lines. When that order is not found, the earlier record is restored and its lines are
// shown instead. An empty CurrentOrderNo leaves the position alone.
void OrderHeaderForm::Form_Activate()
{
    Recordset &rs = POHdr->recordset();
    if (!m_program.CurrentOrderNo.isEmpty() && POHdr->isOpen()) {
        // 0 stands for no earlier record, in which case nothing is restored after a failed search.
        const Bookmark before = rs.hasCurrent() ? rs.bookmark() : 0;
        bool found = false;
        dbCall([&] { found = rs.findFirst(Condition::equal(fields::order::OrderNo, m_program.CurrentOrderNo)); });
        if (!found) {
            msgBox(this, QStringLiteral("Order record not found.. position prior screen to show Order No"));
            if (before)
                dbCall([&] { rs.setBookmark(before); });
            cursor::busy();
            ShowOrderLines(txtfields[0]->text());
        } else {
            cursor::busy();
            ShowOrderLines(m_program.CurrentOrderNo);
        }
    }
    // The addmode test is needed because cmdAdd_Click works as Cancel while an add is open, so
    // calling it then would throw the new order away.
    if (POHdr->isOpen() && rs.eof() && rs.loadedCount() == 0 && !addmode)
        cmdAdd_Click(); // no header at all: start adding at once
    cursor::normal();
}

// Adds the boxes as they stand: items 100, sales tax 8.25, miscellaneous 5 and shipping 10 give
// 123.25. The taxable amount (slot 1) and the rate (slot 5) are not part of the sum, and a box
// that is not numeric counts as 0.
void OrderHeaderForm::recomputeGrandTotal()
{
    double total = MaskEdBox1[0]->isNumeric() ? MaskEdBox1[0]->number() : 0.0;
    for (int i : {2, 3, 4})
        if (MaskEdBox1[i]->isNumeric())
            total += MaskEdBox1[i]->number();
    if (std::isfinite(total))
        txtGrandtotal->setNumber(total);
    else
        txtGrandtotal->clear(); // never shows "inf"
}

// Filters the line table to one order and reloads the grid's source. The grand total is read from
// the header boxes, so they must already show the same order when this is called.
void OrderHeaderForm::ShowOrderLines(const QString &orderNo)
{
    PODet->setRecordSource(RecordSource::filtered(side().lineTable, Condition::equal(fields::order::OrderNo, orderNo)));
    PODet->refresh();
    recomputeGrandTotal();
}

// Stops at the first failing field, so one try gives one message. The amounts are not looked at
// here; SaveHeader tests them through amountsAccepted.
bool OrderHeaderForm::CheckHeader()
{
    dataerror = 0;
    if (txtfields[0]->text().isEmpty()) {
        failCheck(QStringLiteral("Order No is a required field"), txtfields[0]);
        return false;
    }
    if (txtfields[1]->text().isEmpty()) {
        failCheck(QStringLiteral("Order Date is a required field"), txtfields[1]);
        return false;
    }
    if (!side().typeCodes.contains(Combo1->currentText())) { // exact, letter case counts
        failCheck(QStringLiteral("Invalid Order Type Code"), Combo1);
        return false;
    }
    if (DBCombo1->text().isEmpty()) {
        failCheck(side().partyRequiredMessage, DBCombo1);
        return false;
    }
    if (DBCombo2->text().isEmpty()) {
        failCheck(QStringLiteral("Ship To is a required field"), DBCombo2);
        return false;
    }
    // Only a new order can bring in a number that is already used, as the box is disabled
    // otherwise. The search runs on a clone, because moving the form's own recordset would disturb
    // the record being added.
    if (addmode) {
        bool dup = false;
        dbCall([&] {
            auto clone = POHdr->recordset().clone();
            dup = clone->findFirst(Condition::equal(fields::order::OrderNo, txtfields[0]->text()));
        });
        if (dup) {
            failCheck(QStringLiteral("Duplicated Order Number"), txtfields[0]);
            return false;
        }
    }
    return true;
}

namespace {
struct EnteredAmount {
    int index;        // of MaskEdBox1
    const char *name; // as the messages name the box
};
// In the order the order total adds them.
constexpr EnteredAmount enteredAmounts[] = {{5, "Tax Rate"}, {3, "Miscellaneous Charges"}, {4, "Shipping Charges"}};

QString tooLargeMessage(const QString &boxName) { return boxName + QStringLiteral(" is too large."); }
} // namespace

// Callers must test the result before using it: nullopt means that reading failed, which is not
// the same as an order whose lines add up to 0.
std::optional<OrderTotals> OrderHeaderForm::orderTotals()
{
    // From the order's own rows, not from what the grid happens to hold; an
    // empty box counts as 0. None when the lines cannot be read (the engine's
    // message has been shown): no totals of 0 are stored then.
    const OrderCharges charges{MaskEdBox1[5]->entry().value, MaskEdBox1[3]->entry().value, MaskEdBox1[4]->entry().value};
    OrderTotals t;
    if (!dbCall([&] { t = qm::orderTotals(*POHdr->database(), schema::table(side().lineTable), txtfields[0]->text(), charges); }))
        return std::nullopt;
    return t;
}

// Runs the amount checks without storing anything. When the lines cannot be read, amountsAccepted
// is never reached, so dataerror is set here.
bool OrderHeaderForm::CheckAmounts()
{
    const std::optional<OrderTotals> t = orderTotals();
    if (!t) {
        dataerror = 1;
        return false;
    }
    return amountsAccepted(*t);
}

// Works in three steps: refused entries, then the sums of the lines, then the running total with
// the charges. Refused entries come first so that the additions below use only figures that were
// read as numbers.
bool OrderHeaderForm::amountsAccepted(const OrderTotals &t)
{
    dataerror = 0;
    for (const EnteredAmount &a : enteredAmounts) {
        if (MaskEdBox1[a.index]->entry().refused()) {
            failCheck(fmt::notANumberMessage(QString::fromLatin1(a.name)), MaskEdBox1[a.index]);
            return false;
        }
    }
    // Each figure may be a number and their sum still too large to store: the
    // box whose figure takes the sum out of range is named.
    if (!std::isfinite(t.items) || !std::isfinite(t.taxable)) {
        // No single box is at fault here, so the message is shown directly and dataerror is set by
        // hand instead of through failCheck.
        msgBox(this, QStringLiteral("The lines of this order add up to more than can be stored."));
        dataerror = 1;
        return false;
    }
    // Follows the order of enteredAmounts, so the first charge to pass the range of a double is
    // the one named. With items of 1.7e308, no tax and miscellaneous charges of 2e307, the sum is
    // still finite after the tax and infinite after the charges, so Miscellaneous Charges is
    // reported.
    double sum = t.items;
    for (const EnteredAmount &a : enteredAmounts) {
        // Slot 5 holds a rate and not an amount, so the tax worked out from it is added in its
        // place.
        sum += a.index == 5 ? t.salesTax : MaskEdBox1[a.index]->entry().value;
        if (!std::isfinite(sum)) {
            failCheck(tooLargeMessage(QString::fromLatin1(a.name)), MaskEdBox1[a.index]);
            return false;
        }
    }
    return true;
}

// Writes the header and its totals in one update. It returns false before writing anything when
// the lines cannot be read or an amount is refused, and otherwise returns whether the database
// call succeeded. The required fields are not checked here: callers that need that run CheckHeader
// first.
bool OrderHeaderForm::SaveHeader()
{
    cursor::busy();
    // No figure that is no number, and no sum beyond the range, is stored as 0.
    const std::optional<OrderTotals> totals = orderTotals(); // nothing is rounded
    if (!totals || !amountsAccepted(*totals)) {
        cursor::normal();
        return false;
    }
    const OrderTotals &t = *totals;
    txtGrandtotal->setNumber(t.grandTotal);
    // A name changed without leaving its combo (a button's shortcut pressed
    // in it) takes its code here, so that name and code are stored together.
    if (DBCombo1->isModified())
        DBCombo1_LostFocus();
    if (DBCombo2->isModified())
        DBCombo2_LostFocus();

    const OrderSide &s = side();
    Recordset &rs = POHdr->recordset();
    const bool stored = dbCall([&] {
        // While adding, addNew() has already opened the record for writing, so edit() is only for
        // an order that exists.
        if (!addmode)
            rs.edit();
        rs.setValue(fields::order::OrderDate, txtfields[1]->text());
        rs.setValue(fields::order::OrderType, Combo1->currentText());
        rs.setValue(fields::order::ShipVia, txtfields[7]->text());
        rs.setValue(fields::order::Terms, txtfields[8]->text());
        rs.setValue(fields::order::ContactName, txtfields[9]->text());
        rs.setValue(fields::order::Comments, txtfields[10]->text());
        rs.setValue(s.partyNameField, DBCombo1->text());
        rs.setValue(s.partyCodeField, PartyCode->text());
        rs.setValue(fields::order::ShipToName, DBCombo2->text());
        rs.setValue(fields::order::ShipToCode, Shiptocode->text());
        rs.setValue(fields::order::OrderTotal, t.items);
        rs.setValue(fields::order::TaxableTotal, t.taxable);
        rs.setValue(fields::order::SalesTax, t.salesTax);
        rs.setValue(fields::order::Shipping, MaskEdBox1[4]->entry().value);
        rs.setValue(fields::order::TaxRate, MaskEdBox1[5]->entry().value);
        rs.setValue(fields::order::MiscAmount, MaskEdBox1[3]->entry().value);
        rs.update();
    });
    // A failed store skips this, so the number box stays enabled and the new order can be
    // corrected and stored again.
    if (stored && addmode) {
        finishAddSave();
        txtfields[0]->setEnabled(false);
    }
    if (stored) {
        // The computed boxes show what was just stored.
        MaskEdBox1[0]->setNumber(t.items);
        MaskEdBox1[1]->setNumber(t.taxable);
        MaskEdBox1[2]->setNumber(t.salesTax);
    }
    cursor::normal();
    return stored;
}

// These controls leave or replace the order on screen, so cmdAdd_Click switches them off while a
// new one is being entered. cmdUpdate is not among them, as it is needed to store the new order.
QList<QWidget *> OrderHeaderForm::leavingControls() { return {POHdr, cmdDelete, cmdRefresh, cmdClose, CmdItemsOrdered}; }

// One button does two jobs, told apart by its caption: "&Add" starts a new order and "&Cancel"
// gives it up. The caption is therefore part of the form's state, and changing it elsewhere
// changes what the next click does.
void OrderHeaderForm::cmdAdd_Click()
{
    if (cmdAdd->text() != QStringLiteral("&Cancel")) {
        // Set before addNew() so that handlers running during the call already see add mode; a
        // failed call takes it back.
        addmode = 1;
        if (!dbCall([this] { POHdr->recordset().addNew(); })) {
            addmode = 0;
            return;
        }
        txtfields[1]->setText(fmt::todayShortDate());
        // An empty company table gives new orders an empty rate (tax 0).
        MaskEdBox1[5]->setValue(Company && Company->hasCurrent() ? Company->value(fields::order::SalesTax) : QVariant());
        cmdAdd->setText(QStringLiteral("&Cancel"));
        setLeavingEnabled(false);
        txtfields[0]->setEnabled(true);
        // The blank stands in for a number not typed yet, so the grid stops showing the previous
        // order's lines.
        ShowOrderLines(QStringLiteral(" "));
        focusOn(txtfields[0]);
    } else {
        cursor::busy();
        cmdAdd->setText(QStringLiteral("&Add"));
        setLeavingEnabled(true);
        txtfields[0]->setEnabled(false);
        dbCall([this] { POHdr->recordset().cancelUpdate(); });
        cursor::normal();
        addmode = 0;
        if (!POHdr->recordset().hasCurrent()) {
            // The first order of an empty table was given up: there is no
            // order to show, so the form goes back to the list, as after
            // deleting the last order.
            unloadForm();
            return;
        }
        ShowOrderLines(txtfields[0]->text());
        focusOn(txtfields[1]);
    }
}

// Stores the order and stays on it. SaveHeader sets the cursor back to normal on both of its ways
// out, so nothing has to follow it.
void OrderHeaderForm::cmdUpdate_Click()
{
    if (!CheckHeader())
        return;
    cursor::busy();
    SaveHeader();
}

// The store comes first because refreshing POHdr reads the table again, and unsaved typing would
// be lost. The lines are then loaded for whichever order the refresh leaves on screen.
void OrderHeaderForm::cmdRefresh_Click()
{
    if (!CheckHeader())
        return;
    cursor::busy();
    if (!SaveHeader())
        return;
    POHdr->refresh();
    ShowOrderLines(txtfields[0]->text());
    focusOn(txtfields[1]);
}

// Closing also saves: with an order on screen, the form goes away only after the checks and the
// store have succeeded.
void OrderHeaderForm::cmdClose_Click()
{
    if (!addmode && !POHdr->recordset().hasCurrent()) {
        unloadForm(); // no order on screen: nothing to check or store
        return;
    }
    if (!CheckHeader())
        return;
    cursor::busy();
    if (!SaveHeader())
        return; // the order stays on screen as typed
    unloadForm();
}

// Starts no transaction of its own; cmdDelete_Click calls it inside one. The order is taken from
// the number box, so the box must still show the order being deleted.
void OrderHeaderForm::DeleteOrderLines()
{
    deleteOrderLines(*POHdr->database(), schema::table(side().lineTable), txtfields[0]->text());
}

void OrderHeaderForm::cmdDelete_Click()
{
    Recordset &rs = POHdr->recordset();
    if (!rs.hasCurrent())
        return;
    auto clone = rs.clone();
    // No is the default button, so pressing Enter straight away keeps the order.
    if (msgBox(this, QStringLiteral("Delete this Order?"), QMessageBox::Yes | QMessageBox::No, QMessageBox::Critical,
               QMessageBox::No, QStringLiteral("Delete this Order?"))
        != QMessageBox::Yes)
        return;
    // Keeps onValidate from checking and storing the header during the moves below. Each way out
    // from here must set it back to 0, or later moves would no longer save.
    deletemode = 1;
    // Lines and header go together or not at all.
    const bool deleted = dbCall([&] {
        Database &db = *POHdr->database();
        Database::Transaction tx(db);
        // The lines go first, while the header is still current and its number is still in the
        // box.
        DeleteOrderLines();
        rs.deleteRecord();
        tx.commit();
    });
    if (!deleted) {
        deletemode = 0;
        return;
    }
    // The clone counts the orders that are left without moving the form's own recordset.
    clone->moveLast();
    if (clone->recordCount() == 0) {
        deletemode = 0;
        unloadForm();
        return;
    }
    // Shows the order after the deleted one or, if it was the last, the one before: of orders 1, 2
    // and 3, deleting 2 leads to 3 and deleting 3 leads to 2.
    dbCall([&] {
        rs.moveNext();
        if (rs.eof())
            rs.movePrevious();
    });
    deletemode = 0;
}

void OrderHeaderForm::CmdItemsOrdered_Click()
{
    // The header is stored on the way back without its checks: a charge that
    // is no number is refused before the lines are opened, not lost after.
    if (!CheckAmounts())
        return;
    // Form_Activate, called at the end, uses this number to come back to the same order.
    m_program.CurrentOrderNo = txtfields[0]->text();
    cursor::busy();
    m_openLines(this);
    ShowOrderLines(txtfields[0]->text());
    // The lines may have changed while their form was open, so the header's totals are worked out
    // again and stored only now.
    SaveHeader();
    cursor::normal();
    Form_Activate();
}

// Finds the list row whose name matches the combo's text and copies its code into codeBox. The row
// is read through a clone, so the list control keeps its own position.
void OrderHeaderForm::takePartyCode(BoundCombo *combo, DataControl *list, const QString &codeField, QLineEdit *codeBox)
{
    // By the name on screen: the entry the list has selected may be one left
    // from before, or none at all when the name was typed.
    const Bookmark b = combo->itemOfText();
    if (!b || !list) {
        codeBox->clear(); // a name typed that is not in the list has no code
        return;
    }
    dbCall([&] {
        auto clone = list->recordset().clone();
        clone->setBookmark(b);
        codeBox->setText(clone->value(codeField).toString());
    });
}

// The party is a customer on the sales side and a vendor on the purchase side, the same choice as
// the combo's row source in the constructor.
void OrderHeaderForm::DBCombo1_LostFocus()
{
    takePartyCode(DBCombo1, side().sales ? Customer : Vendor, side().partyCodeField, PartyCode);
}

void OrderHeaderForm::DBCombo2_LostFocus() { takePartyCode(DBCombo2, Customer, fields::order::CustomerCode, Shiptocode); }

// The first half of a record move: the header being left is checked and stored while its values
// are still in the boxes. Other actions only clear recordmove and set the focus.
void OrderHeaderForm::onValidate(int action, int *)
{
    // Relies on the move actions having consecutive values from ActionMoveFirst to ActionMoveLast.
    const bool move = action >= ActionMoveFirst && action <= ActionMoveLast;
    // The move goes on even when the header left is refused, so the lines of
    // the header that comes must be loaded whatever the checks say.
    recordmove = move ? 1 : 0;
    if (move && !deletemode) {
        // Returning here skips the focus change at the end, so the focus is not pulled away from
        // the box that failed.
        if (!CheckHeader())
            return;
        cursor::busy();
        SaveHeader();
    }
    focusOn(txtfields[1]);
}

// The second half of a move: the number box now belongs to the order moved to, and recordmove says
// that its lines are needed. With recordmove at 0 nothing is loaded here; Form_Activate and
// cmdRefresh_Click load the lines themselves.
void OrderHeaderForm::onReposition()
{
    showRecordPosition();
    if (recordmove)
        ShowOrderLines(txtfields[0]->text());
    cursor::normal();
}

// Tests the typed text and sets cancel to 1 to refuse it. The case numbers are positions in the
// side's lineColumns, so reordering those columns means changing this switch and
// DBGrid1_AfterColUpdate too. A column without a case, such as 7, is accepted as typed.
void OrderHeaderForm::DBGrid1_BeforeColUpdate(int colIndex, const QVariant &, int *cancel)
{
    const QString text = DBGrid1->columnText(colIndex);
    QString message;
    switch (colIndex) {
    case 0:
        if (text.isEmpty())
            message = QStringLiteral("Line No is a required field");
        break;
    case 1:
        // Exactly 10 characters pass and 11 are refused; the description columns work the same way
        // with 40.
        if (text.size() > 10)
            message = QStringLiteral("Item Code length is to long");
        break;
    case 3:
        if (text.size() > 10)
            message = QStringLiteral("Unit Type length is to long");
        break;
    case 4:
        if (text.size() > 40)
            message = QStringLiteral("Item Description 1 length is to long");
        break;
    case 8:
        if (text.size() > 40)
            message = QStringLiteral("Item Description 2 length is to long");
        break;
    case 2:
        if (!fmt::isNumeric(text))
            message = QStringLiteral("Quantity Ordered must be numeric");
        break;
    case 5:
        if (!fmt::isNumeric(text))
            message = QStringLiteral("Unit Price must be numeric");
        break;
    case 6:
        if (!fmt::isNumeric(text))
            message = QStringLiteral("Extended Amount must be numeric");
        break;
    default:
        break;
    }
    // An empty message means that the text passed isNumeric, which the dereference of
    // toNumber(text) below depends on. A quantity of 1e200 at a price of 1e200 is refused, since
    // the product is beyond a double. If the other cell holds no number, there is no product to
    // test.
    if (message.isEmpty() && (colIndex == 2 || colIndex == 5)) {
        // A quantity and a price may each be numbers whose amount is not.
        const auto other = fmt::toNumber(DBGrid1->columnValue(colIndex == 2 ? 5 : 2));
        if (other && !std::isfinite(*fmt::toNumber(text) * *other))
            message = tooLargeMessage(DBGrid1->column(colIndex).caption);
    }
    if (!message.isEmpty()) {
        msgBox(this, message);
        *cancel = 1;
    }
}

// Carries a changed cell through to the rest of its row: a new item code brings in the item's
// descriptions, unit type and price, and a new code, quantity or price gives a new extended
// amount. An unknown code ends the method after the message, so none of this is done for it.
void OrderHeaderForm::DBGrid1_AfterColUpdate(int colIndex)
{
    Recordset &lines = PODet->recordset();
    const QString code = DBGrid1->columnText(1);
    if (colIndex == 1 && !code.isEmpty()) {
        bool found = false;
        dbCall([&] { found = Invent->findFirst(Condition::equal(fields::line::ItemCode, code)); });
        if (!found) {
            msgBox(this, QStringLiteral("Invalid Item Code"));
            return;
        }
        dbCall([&] {
            lines.edit();
            lines.setValue(fields::line::ItemDesc1, Invent->value(fields::line::ItemDesc1));
            lines.setValue(fields::line::ItemDesc2, Invent->value(fields::line::ItemDesc2));
            lines.setValue(fields::line::UnitType, Invent->value(fields::line::UnitType));
            // The side names the item field that the price comes from, so purchase and sales lines
            // can take different prices for the same item.
            lines.setValue(fields::line::ItemPrice, Invent->value(side().itemPriceField));
            lines.update();
        });
    }
    // Column 1 belongs here because a new item has just changed the price. Both figures are read
    // from the recordset after that copy, so 3 at 2.50 stores 7.50. If either is not numeric, the
    // stored amount is left as it was.
    if (colIndex == 1 || colIndex == 2 || colIndex == 5) {
        const QVariant qty = lines.value(fields::line::OrderQty);
        const QVariant cost = lines.value(fields::line::ItemPrice);
        if (fmt::isNumeric(qty) && fmt::isNumeric(cost))
            dbCall([&] {
                lines.edit();
                lines.setValue(fields::line::ExtendAmt, fmt::numberOrZero(qty) * fmt::numberOrZero(cost));
                lines.update();
            });
    }
    dbCall([&] {
        lines.edit();
        lines.update();
    });
}

} // namespace qm::orders

/*
 * Edits the lines of one order, one record at a time, through a data control filtered to that
 * order's number. The constructor builds and binds the controls but reads no order lines; these
 * are opened once, shortly after the first show. Storing a line takes two steps in a fixed order:
 * CheckLine judges the boxes, then SaveLine writes them without testing them again. The look-ups
 * by item code and by description both end in fillFromItem, which fills boxes and leaves storing
 * to the save. The addmode flag tells the methods whether the line is a pending new record or an
 * existing one.
 */
#include "orderlineform.h"
#include "busycursor.h"
#include "formats.h"
#include "messagebox.h"
#include "twips.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <cmath>

namespace qm::orders {

namespace {
void place(QWidget *w, const Place &p) { placeTwips(w, p.left, p.top, p.width, p.height); }
} // namespace

// Names, captions, sizes and places come from the program's OrderSide, so one constructor serves
// purchase and sales. Each control is created and placed before its label, because the label takes
// its position and object name from it.
OrderLineForm::OrderLineForm(OrderProgram &program, QWidget *parent) : RecordForm(parent), m_program(program)
{
    const OrderSide &s = program.side;
    setObjectName(s.lineFormName);
    setWindowTitle(s.lineCaption);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    placeTwips(this, 120, 1530, s.lineFormWidth, 3570);

    Data1 = new DataControl(this);
    Data1->setObjectName(QStringLiteral("Data1"));
    Data1->setCaption(QStringLiteral("Data1"));
    // QHash::value returns a default Place for a key it does not have and reports nothing, so the
    // object names used here must match the keys of linePlaces letter for letter, case included.
    place(Data1, s.linePlaces.value(QStringLiteral("Data1")));
    Invent = new DataControl(this);
    Invent->setObjectName(QStringLiteral("Invent"));
    Invent->setRecordSource(RecordSource::ofTable(tables::Items));
    place(Invent, s.linePlaces.value(QStringLiteral("Invent")));
    // The item control stays hidden: it supplies the rows of the description combo and the
    // recordset that the look-ups clone.
    Invent->hide();

    // Puts a right-aligned label 60 twips left of its control, at least 1500 twips wide. For a box
    // at 1665 the label ends at 1605 and starts at 105. A text needing 1700 would start below
    // zero, so it starts at 0 and is cut to a width of 1605.
    auto label = [&](const QString &text, QWidget *buddy) {
        auto *l = new QLabel(text, this);
        l->setObjectName(QStringLiteral("lbl") + buddy->objectName());
        const QRect r = buddy->geometry();
        const int w = std::max(twips(1500), l->sizeHint().width());
        const int right = r.left() - twips(60);
        l->setGeometry(std::max(0, right - w), r.top(), std::min(w, right), r.height());
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        l->setBuddy(buddy);
    };
    auto text = [&](const QString &name, const QString &field, int maxLength) {
        auto *t = new BoundTextBox(this);
        t->setObjectName(name);
        // A maxLength of 0 leaves the box at its own default limit; the line number is made that
        // way.
        if (maxLength > 0)
            t->setMaxLength(maxLength);
        place(t, s.linePlaces.value(name));
        t->setDataSource(Data1, field);
        return t;
    };
    auto masked = [&](const QString &name, const QString &field, const QString &format) {
        auto *m = new MaskedEditBox(this);
        m->setObjectName(name);
        m->setFormat(format);
        m->setAlignment(Qt::AlignRight);
        place(m, s.linePlaces.value(name));
        m->setDataSource(Data1, field);
        return m;
    };

    // Only slots 0, 1, 4, 6 and 9 of txtFields receive a box. The others stay null, so a loop over
    // the array has to test each pointer.
    txtFields[0] = text(QStringLiteral("txtFields(0)"), fields::line::OrderNo, 7);
    label(QStringLiteral("Order No:"), txtFields[0]);
    txtFields[1] = text(QStringLiteral("txtFields(1)"), fields::line::LineNo, 0);
    label(QStringLiteral("Line No:"), txtFields[1]);
    txtOrderqty = masked(QStringLiteral("txtOrderqty"), fields::line::OrderQty, fmt::Quantity);
    label(QStringLiteral("Quantity Ordered:"), txtOrderqty);
    txtitemcode = text(QStringLiteral("txtitemcode"), fields::line::ItemCode, 10);
    label(QStringLiteral("Item Code:"), txtitemcode);
    txtFields[4] = text(QStringLiteral("txtFields(4)"), fields::line::UnitType, 10);
    label(QStringLiteral("Unit Type:"), txtFields[4]);
    DBCombo1 = new BoundCombo(this);
    DBCombo1->setObjectName(QStringLiteral("DBCombo1"));
    place(DBCombo1, s.linePlaces.value(QStringLiteral("DBCombo1")));
    DBCombo1->setDataSource(Data1, fields::line::ItemDesc1);
    DBCombo1->setRowSource(Invent, fields::line::ItemDesc1);
    label(QStringLiteral("Description:"), DBCombo1);
    txtFields[6] = text(QStringLiteral("txtFields(6)"), fields::line::ItemDesc2, 40);
    label(QStringLiteral("Description:"), txtFields[6]);
    MaskEdBox2 = masked(QStringLiteral("MaskEdBox2"), fields::line::ItemPrice, fmt::Money6);
    label(s.priceLabel, MaskEdBox2);
    MaskEdBox3 = masked(QStringLiteral("MaskEdBox3"), fields::line::ExtendAmt, fmt::Money);
    label(QStringLiteral("Extended Amount:"), MaskEdBox3);
    txtFields[9] = text(QStringLiteral("txtFields(9)"), fields::line::Taxable, 1);
    label(QStringLiteral("Taxable (T):"), txtFields[9]);

    cmdAdd = makeButton(QStringLiteral("cmdAdd"), QStringLiteral("&Add"), 270, 2970, 975, 300);
    cmdDelete = makeButton(QStringLiteral("cmdDelete"), QStringLiteral("&Delete"), 1335, 2955, 975, 300);
    cmdRefresh = makeButton(QStringLiteral("cmdRefresh"), QStringLiteral("&Refresh"), 2415, 2955, 975, 300);
    cmdUpdate = makeButton(QStringLiteral("cmdUpdate"), QStringLiteral("&Update"), 3495, 2955, 975, 300);
    cmdClose = makeButton(QStringLiteral("cmdClose"), QStringLiteral("&Close"), 4560, 2955, 975, 300);

    QWidget *order[] = {txtFields[0], txtFields[1], txtOrderqty, txtitemcode, txtFields[4], DBCombo1,  txtFields[6], MaskEdBox2,
                        MaskEdBox3,   txtFields[9], cmdAdd,      cmdDelete,   cmdRefresh,   cmdUpdate, cmdClose};
    // setTabOrder puts its second widget after its first, so the chain is linked in pairs from the
    // front, starting at index 1.
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);
    clearCaptions(this);

    setupSkeleton(Data1, QStringLiteral("Data error:"));
    connect(Invent, &DataControl::Error, this, [this](int n, const QString &d, int *r) { onError(n, d, r); });
    connect(txtitemcode, &BoundTextBox::lostFocus, this, [this] { txtitemcode_LostFocus(); });
    connect(DBCombo1, &BoundCombo::Click, this, [this] { DBCombo1_Click(); });

    // Load.
    cursor::busy();
    // Both branches open the item table at once and give Data1 an empty record source;
    // OpenOrderLines supplies the real one later. The order number box is disabled because the
    // number comes from the program, not from typing.
    if (s.sales) {
        Data1->setDatabaseName(Database::defaultPath());
        Invent->setDatabaseName(Database::defaultPath());
        Invent->refresh();
        txtFields[0]->setEnabled(false);
        Data1->setRecordSource(RecordSource{});
        // The sales side leaves the constructor here, so a statement added at its end would run
        // for purchase orders only.
        return;
    }
    txtFields[0]->setEnabled(false);
    Data1->setDatabaseName(Database::defaultPath());
    Data1->setRecordSource(RecordSource{});
    Invent->setDatabaseName(Database::defaultPath());
    Invent->refresh();
}

void OrderLineForm::showEvent(QShowEvent *e)
{
    RecordForm::showEvent(e);
    if (!m_shown) {
        m_shown = true;
        // The zero timer runs Form_Activate when control returns to the event loop, after this
        // show event has been handled. With m_shown set, hiding and showing the form again does
        // not reopen the lines.
        QTimer::singleShot(0, this, [this] { Form_Activate(); });
    }
}

void OrderLineForm::Form_Activate()
{
    // CurrentOrderNo must be set before the form is shown, as this is where it selects the lines.
    OpenOrderLines(m_program.CurrentOrderNo);
    focusOn(txtOrderqty);
    cursor::normal();
}

// The recordset is looked at only after a successful refresh. The addmode test matters because
// cmdAdd_Click cancels when an add is already pending. A new line takes its number from
// CurrentOrderNo and not from orderNo, so both must mean the same order.
void OrderLineForm::OpenOrderLines(const QString &orderNo)
{
    Data1->setRecordSource(RecordSource::filtered(m_program.side.lineTable, Condition::equal(fields::line::OrderNo, orderNo)));
    if (Data1->refresh() && Data1->recordset().eof() && !addmode)
        cmdAdd_Click(); // an order without lines opens straight in add mode
}

// One button starts an add and cancels it, and its caption tells which comes next. The caption is
// therefore state: the text set below and the text tested here must stay the same.
void OrderLineForm::cmdAdd_Click()
{
    if (cmdAdd->text() == QStringLiteral("&Cancel")) {
        cancelAdd();
        focusOn(txtOrderqty);
        return;
    }
    addmode = 1;
    Recordset &rs = Data1->recordset();
    if (!dbCall([&] { rs.addNew(); })) {
        // A failed addNew takes the flag back, so that a later save does not treat the existing
        // record as a new one.
        addmode = 0;
        return;
    }
    txtFields[0]->setText(m_program.CurrentOrderNo);
    // The proposal follows the last line in the set's order, which need not
    // be the highest number.
    double lineNo = 10;
    // The search uses a clone, since the recordset itself holds the pending new record. If the
    // last line found is 30 the proposal is 40; if the order has no line it stays 10.
    dbCall([&] {
        auto clone = rs.clone();
        if (clone->findLast(Condition::equal(fields::line::OrderNo, m_program.CurrentOrderNo)))
            lineNo = fmt::numberOrZero(clone->value(fields::line::LineNo)) + 10;
    });
    txtFields[1]->setText(fmt::formatNumber(lineNo, fmt::GeneralNumber));
    cmdAdd->setText(QStringLiteral("&Cancel"));
    setLeavingEnabled(false);
    focusOn(txtOrderqty);
}

// Replaces the descriptions, unit type, price and amount on screen with those of the item. A null
// text becomes empty and a price that is no number becomes 0. The price box must be filled before
// the amount, which is computed from it: quantity 3 at 2.5 gives 7.5, and a quantity that is not
// numeric gives 0.
void OrderLineForm::fillFromItem(const Recordset &item)
{
    auto textOf = [&](const char *f) {
        const QVariant v = item.value(QString::fromLatin1(f));
        return v.isNull() ? QString() : v.toString();
    };
    DBCombo1->setText(textOf("itemdesc1"));
    txtFields[6]->setText(textOf("itemdesc2"));
    txtFields[4]->setText(textOf("unittype"));
    const QVariant price = item.value(m_program.side.itemPriceField);
    MaskEdBox2->setNumber(fmt::isNumeric(price) ? fmt::numberOrZero(price) : 0.0);
    const double amount = txtOrderqty->isNumeric() ? txtOrderqty->number() * MaskEdBox2->number() : 0.0;
    if (std::isfinite(amount))
        MaskEdBox3->setNumber(amount);
    else
        MaskEdBox3->clear(); // never shows "inf"; the save refuses the quantity
}

// An unknown code stays as typed and the other boxes keep their contents. A known one refills them
// at each loss of focus, whether or not the code was changed.
void OrderLineForm::txtitemcode_LostFocus()
{
    if (txtitemcode->text().isEmpty())
        return;
    dbCall([&] {
        auto items = Invent->recordset().clone();
        if (items->findFirst(Condition::equal(fields::line::ItemCode, txtitemcode->text())))
            fillFromItem(*items);
    });
}

void OrderLineForm::DBCombo1_Click()
{
    const Bookmark b = DBCombo1->selectedItem();
    if (!b)
        return; // no entry selected
    dbCall([&] {
        auto items = Invent->recordset().clone();
        // The bookmark identifies the chosen row itself, so two items with the same description
        // are not confused. It comes from the rows of Invent and is used on a clone of that same
        // recordset.
        items->setBookmark(b);
        txtitemcode->setText(items->value(fields::line::ItemCode).toString());
        fillFromItem(*items);
    });
}

// Tests stop at the first failure, which hands failCheck a message and the box concerned. A true
// result is what SaveLine relies on.
bool OrderLineForm::CheckLine()
{
    dataerror = 0;
    // This is a notice, not a refusal: the line can be stored without an item code. The sales side
    // switches it off.
    if (m_program.side.blankItemCodeWarning && txtitemcode->text().isEmpty())
        msgBox(this, QStringLiteral("Blank Item Code will not post to Inventory?"));
    if (txtFields[1]->text().isEmpty()) {
        failCheck(QStringLiteral("Line No is a required field"), txtFields[1]);
        return false;
    }
    if (DBCombo1->text().size() > 40) {
        failCheck(m_program.side.description1TooLongMessage, DBCombo1);
        return false;
    }
    // Only a new line is compared, because an existing one would meet itself in the clone. The
    // stored number is formatted with GeneralNumber, as the proposal in cmdAdd_Click is, so a
    // stored 20 equals the text 20. The two formats have to change together.
    if (addmode) {
        bool dup = false;
        dbCall([&] {
            auto clone = Data1->recordset().clone();
            const Condition sameOrder = Condition::equal(fields::line::OrderNo, txtFields[0]->text());
            for (bool f = clone->findFirst(sameOrder); f && !dup; f = clone->findNext(sameOrder))
                dup = fmt::formatValue(clone->value(fields::line::LineNo), fmt::GeneralNumber) == txtFields[1]->text();
        });
        if (dup) {
            failCheck(QStringLiteral("Duplicated Line Number"), txtFields[1]);
            return false;
        }
    }
    // A figure that is no number is refused, never stored as 0.
    const QString priceName = m_program.side.priceLabel.chopped(1); // "Unit Cost" / "Unit Price"
    const std::pair<MaskedEditBox *, QString> numbers[] = {
        {txtOrderqty, QStringLiteral("Quantity")}, {MaskEdBox2, priceName}, {MaskEdBox3, QStringLiteral("Extended Amount")}};
    for (const auto &[box, name] : numbers) {
        if (box->entry().refused()) {
            failCheck(fmt::notANumberMessage(name), box);
            return false;
        }
    }
    // Two finite figures can still overflow when multiplied: 1e200 times 1e200 is infinite in a
    // double. This is the product SaveLine will store, tested after the loop has accepted both
    // figures.
    if (!std::isfinite(txtOrderqty->entry().value * MaskEdBox2->entry().value)) {
        failCheck(QStringLiteral("Quantity is too large."), txtOrderqty);
        return false;
    }
    return true;
}

// Returns whether the database took the line. The extended amount is recomputed here, so quantity
// 4 at 2.5 stores 10 even if another amount was typed.
bool OrderLineForm::SaveLine()
{
    cursor::busy();
    // Empty boxes count as 0; CheckLine has refused anything that is no number.
    const double qty = txtOrderqty->entry().value;
    const double cost = MaskEdBox2->entry().value;
    MaskEdBox3->setNumber(qty * cost); // whatever was typed there is replaced
    Recordset &rs = Data1->recordset();
    // A new record has been opened by addNew in cmdAdd_Click; an existing one needs edit before
    // its values can be set. Nothing is stored until update.
    const bool stored = dbCall([&] {
        if (!addmode)
            rs.edit();
        rs.setValue(fields::line::OrderQty, qty);
        rs.setValue(fields::line::UnitType, txtFields[4]->text());
        rs.setValue(fields::line::ItemDesc2, txtFields[6]->text());
        rs.setValue(fields::line::ItemPrice, cost);
        rs.setValue(fields::line::ExtendAmt, MaskEdBox3->value());
        rs.setValue(fields::line::Taxable, txtFields[9]->text().toUpper());
        rs.setValue(fields::line::ItemCode, txtitemcode->text());
        rs.setValue(fields::line::LineNo, txtFields[1]->text());
        rs.setValue(fields::line::ItemDesc1, DBCombo1->text());
        rs.update();
    });
    // After a failed save add mode stays on, so the typed line is still a pending add and can be
    // corrected and saved again.
    if (stored && addmode) {
        finishAddSave();
        focusOn(txtOrderqty);
    }
    cursor::normal();
    return stored;
}

void OrderLineForm::cmdUpdate_Click()
{
    if (CheckLine())
        SaveLine();
}

// The save comes before the refresh, and a failure in either step before it returns early, because
// reading the rows again would replace what was typed.
void OrderLineForm::cmdRefresh_Click()
{
    if (!CheckLine())
        return;
    if (!SaveLine())
        return;
    Data1->refresh();
}

// Closing also saves, and a pending new line is no exception: addmode is tested first so that such
// a line is checked and stored instead of being dropped. To leave without it, the add has to be
// cancelled first.
void OrderLineForm::cmdClose_Click()
{
    if (!addmode && !Data1->recordset().hasCurrent()) {
        // No line on screen (the only one deleted, or an add cancelled on an
        // order without lines): back to the header, nothing to check.
        cursor::busy();
        unloadForm();
        return;
    }
    if (!CheckLine())
        return;
    if (!SaveLine())
        return; // the line stays on screen as typed
    cursor::busy();
    unloadForm();
}

void OrderLineForm::onValidate(int action, int *)
{
    // Moving to another record stores the present line first. During a delete this is skipped, as
    // the record is going away and must not be written back.
    if (action >= ActionMoveFirst && action <= ActionMoveLast && !deletemode) {
        if (!CheckLine())
            return;
        SaveLine();
    }
    focusOn(txtOrderqty);
}

void OrderLineForm::onReposition()
{
    cursor::normal();
    showRecordPosition();
}

} // namespace qm::orders

/*
 * Edits one item record at a time and stores it together with the figures computed from it. The
 * constructor lays out the boxes and binds them to fields of Data1, while the database is opened
 * at the first show, in Form_Activate. Update, Refresh and Close go the same way: CheckItem
 * refuses bad entries, then SaveItem computes, stores and shows the results. SaveItem relies on
 * addmode, which cmdAdd_Click sets together with addNew, to tell a new record from a changed one.
 * A vendor is chosen by name in DBCombo1, but its code is stored from txtvendorcode.
 */
#include "frminvmt.h"
#include "accessibility.h"
#include "busycursor.h"
#include "formats.h"
#include "look.h"
#include "pricing.h"
#include "twips.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace qm::inventory {

namespace {
// A box the program fills: the computed look, the hourglass pointer, not
// reached by Tab.
void makeDisplayField(QLineEdit *box)
{
    look::showAsComputed(box);
    box->setCursor(Qt::WaitCursor); // after setReadOnly, which sets a pointer of its own
}
} // namespace

FrmInvMt::FrmInvMt(QWidget *parent) : RecordForm(parent)
{
    setObjectName(QStringLiteral("FrmInvMt"));
    setWindowTitle(QStringLiteral("Inventory Maintenance"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowSystemMenuHint
                   | Qt::MSWindowsFixedSizeDialogHint);
    placeTwips(this, 1185, 2115, 10095, 5460);
    setFixedSize(size());

    // The buddy box must exist before its label, since its position decides how far the caption
    // may grow. The item code label and its box share the top 240, so the label stops 60 twips
    // short of the box. The vendor code label runs from 1920 to about 2175, above its box at 2280,
    // so it may grow almost to the form's right edge.
    auto label = [this](const QString &name, const QString &text, int left, int top, int width, QWidget *buddy) {
        auto *l = new QLabel(text, this);
        l->setObjectName(name);
        placeTwips(l, left, top, width, 255);
        // The dialog font may be wider than the design's: never cut a caption,
        // and never grow over the box it stands beside.
        const bool beside = buddy->y() < l->geometry().bottom() && buddy->x() > l->x();
        growToFit(l, Qt::AlignLeft, 0, (beside ? buddy->x() : this->width()) - twips(60));
        l->setBuddy(buddy);
    };
    auto textBox = [this](const QString &name, int left, int top, int width, int maxLength) {
        auto *t = new BoundTextBox(this);
        t->setObjectName(name);
        t->setMaxLength(maxLength);
        placeTwips(t, left, top, width, 285);
        return t;
    };
    auto numberBox = [this](const QString &name, const QString &format, int left, int top) {
        auto *m = new MaskedEditBox(this);
        m->setObjectName(name);
        m->setFormat(format);
        m->setAlignment(Qt::AlignRight);
        placeTwips(m, left, top, 1335, 285);
        return m;
    };

    Data1 = new DataControl(this);
    Data1->setObjectName(QStringLiteral("Data1"));
    Data1->setCaption(QStringLiteral("Invent"));
    Data1->setRecordSource(RecordSource::ofTable(tables::Items));
    placeTwips(Data1, 6120, 4920, 2775, 300);
    Vendor = new DataControl(this);
    Vendor->setObjectName(QStringLiteral("Vendor"));
    Vendor->setRecordSource(RecordSource::ofTable(tables::Vendors));
    Vendor->hide();
    Catagory = new DataControl(this);
    Catagory->setObjectName(QStringLiteral("Catagory"));
    Catagory->setRecordSource(RecordSource::ofTable(tables::Categories));
    Catagory->hide();

    txtitemcode = textBox(QStringLiteral("txtitemcode"), 2040, 240, 1215, 10);
    label(QStringLiteral("lblitemcode"), QStringLiteral("Item Code:"), 120, 240, 1095, txtitemcode);
    txtunittype = textBox(QStringLiteral("txtunittype"), 5520, 240, 1215, 10);
    label(QStringLiteral("lblunittype"), QStringLiteral("Unit Type:"), 4320, 240, 975, txtunittype);
    txtitemdesc1 = textBox(QStringLiteral("txtitemdesc1"), 2040, 840, 3855, 40);
    label(QStringLiteral("lblitemdesc1"), QStringLiteral("Item Description:"), 120, 840, 1815, txtitemdesc1);
    txtitemdesc2 = textBox(QStringLiteral("txtitemdesc2"), 2040, 1320, 3855, 40);
    label(QStringLiteral("lblitemdesc2"), QStringLiteral("Item Description:"), 120, 1320, 1815, txtitemdesc2);

    txtunitcost = numberBox(QStringLiteral("txtunitcost"), fmt::Money, 2040, 1800);
    label(QStringLiteral("lblunitcost"), QStringLiteral("Unit Cost:"), 120, 1800, 1215, txtunitcost);
    txtmarkup = numberBox(QStringLiteral("txtmarkup"), fmt::Fraction, 2040, 2280);
    label(QStringLiteral("lblmarkup"), QStringLiteral("Markup Percent:"), 120, 2280, 1575, txtmarkup);
    txtsuggested = numberBox(QStringLiteral("txtsuggested"), fmt::Money, 2040, 2760);
    label(QStringLiteral("lblsuggested"), QStringLiteral("Suggest Price:"), 120, 2760, 1215, txtsuggested);
    txtsellprice = numberBox(QStringLiteral("txtsellprice"), fmt::Money, 2040, 3240);
    label(QStringLiteral("lblsellprice"), QStringLiteral("Sell Price:"), 120, 3240, 1215, txtsellprice);
    txtprofit = numberBox(QStringLiteral("txtprofit"), fmt::Money6, 2040, 3720);
    label(QStringLiteral("lblprofit"), QStringLiteral("Profit Amount:"), 120, 3720, 1335, txtprofit);
    txtmargin = numberBox(QStringLiteral("txtmargin"), fmt::Fraction, 2040, 4200);
    label(QStringLiteral("lblmargin"), QStringLiteral("Margin Percent:"), 120, 4200, 1695, txtmargin);

    txtvendorcode = textBox(QStringLiteral("txtvendorcode"), 3960, 2280, 1335, 8);
    label(QStringLiteral("lblvendorcode"), QStringLiteral("Vendor Id No:"), 3960, 1920, 1215, txtvendorcode);
    DBCombo1 = new BoundCombo(this);
    DBCombo1->setObjectName(QStringLiteral("DBCombo1"));
    placeTwips(DBCombo1, 3960, 2760, 3855, 315);
    a11y::setName(DBCombo1, QStringLiteral("Vendor")); // the list of vendor names has no label of its own
    DBCombo2 = new BoundCombo(this);
    DBCombo2->setObjectName(QStringLiteral("DBCombo2"));
    placeTwips(DBCombo2, 7800, 2280, 1695, 315);
    DBCombo2->lineEdit()->setMaxLength(10); // the width of CATAGORY
    label(QStringLiteral("lblcatagory"), QStringLiteral("Category:"), 8040, 1920, 1095, DBCombo2);

    txtinventqty = numberBox(QStringLiteral("txtinventqty"), fmt::Quantity9, 8160, 3480);
    label(QStringLiteral("lblinventqty"), QStringLiteral("Inventory Quantity:"), 6240, 3480, 1455, txtinventqty);
    txtinventvalue = numberBox(QStringLiteral("txtinventvalue"), fmt::Money, 8160, 3840);
    label(QStringLiteral("lblinventvalue"), QStringLiteral("Inventory Value:"), 6240, 3840, 1455, txtinventvalue);
    txtinventcost = numberBox(QStringLiteral("txtinventcost"), fmt::Money, 8160, 4200);
    label(QStringLiteral("lblinventcost"), QStringLiteral("Avg Cost per Unit:"), 6240, 4200, 1695, txtinventcost);

    // These four are results of SaveItem, not input. They are therefore missing from the tab order
    // below and from the entry checks in CheckItem and SaveItem.
    for (MaskedEditBox *computed : {txtsuggested, txtprofit, txtmargin, txtinventcost})
        makeDisplayField(computed);
    makeDisplayField(txtvendorcode); // filled through the vendor list

    cmdAdd = makeButton(QStringLiteral("cmdAdd"), QStringLiteral("&Add"), 120, 4860, 975, 300);
    cmdDelete = makeButton(QStringLiteral("cmdDelete"), QStringLiteral("&Delete"), 1200, 4860, 975, 300);
    cmdRefresh = makeButton(QStringLiteral("cmdRefresh"), QStringLiteral("&Refresh"), 2280, 4860, 975, 300);
    cmdUpdate = makeButton(QStringLiteral("cmdUpdate"), QStringLiteral("&Update"), 3360, 4860, 975, 300);
    cmdClose = makeButton(QStringLiteral("cmdClose"), QStringLiteral("&Close"), 4440, 4860, 975, 300);

    txtitemcode->setDataSource(Data1, fields::item::ItemCode);
    txtunittype->setDataSource(Data1, fields::item::UnitType);
    txtitemdesc1->setDataSource(Data1, fields::item::ItemDesc1);
    txtitemdesc2->setDataSource(Data1, fields::item::ItemDesc2);
    txtunitcost->setDataSource(Data1, fields::item::UnitCost);
    txtmarkup->setDataSource(Data1, fields::item::Markup);
    txtsuggested->setDataSource(Data1, fields::item::Suggested);
    txtsellprice->setDataSource(Data1, fields::item::SellPrice);
    txtprofit->setDataSource(Data1, fields::item::Profit);
    txtmargin->setDataSource(Data1, fields::item::Margin);
    DBCombo2->setDataSource(Data1, fields::item::Category);
    DBCombo2->setRowSource(Catagory, QStringLiteral("CatagoryDesc"));
    // Two controls are bound to the vendor code: this box shows the code and DBCombo1 the name
    // belonging to it. SaveItem reads the box, so a choice in the list counts once
    // DBCombo1_LostFocus has copied its code here.
    txtvendorcode->setDataSource(Data1, fields::item::VendorCode);
    DBCombo1->setDataSource(Data1, fields::item::VendorCode);
    DBCombo1->setRowSource(Vendor, fields::party::VendorName, fields::item::VendorCode);
    txtinventqty->setDataSource(Data1, fields::item::InventQty);
    txtinventvalue->setDataSource(Data1, fields::item::InventValue);
    txtinventcost->setDataSource(Data1, fields::item::InventCost);

    QWidget *tabOrder[] = {txtitemcode,  txtunittype, txtitemdesc1, txtitemdesc2, txtunitcost,    txtmarkup,
                           txtsellprice, DBCombo2,    DBCombo1,     txtinventqty, txtinventvalue, cmdAdd,
                           cmdDelete,    cmdRefresh,  cmdUpdate,    cmdClose};
    for (size_t i = 1; i < std::size(tabOrder); ++i)
        setTabOrder(tabOrder[i - 1], tabOrder[i]);

    setupSkeleton(Data1, QStringLiteral("Data error: "));
    for (DataControl *list : {Vendor, Catagory})
        connect(list, &DataControl::Error, this, [this](int n, const QString &d, int *r) { onError(n, d, r); });
    connect(DBCombo1, &BoundCombo::lostFocus, this, [this] { DBCombo1_LostFocus(); });

    Form_Load();
}

// Runs from the constructor, before the first query. The item code starts out locked because it
// may be entered for a new record alone. The busy pointer is released at the end of Form_Activate.
void FrmInvMt::Form_Load()
{
    cursor::busy();
    deletemode = 0;
    txtitemcode->setEnabled(false);
}

void FrmInvMt::showEvent(QShowEvent *e)
{
    RecordForm::showEvent(e);
    // The flag is set before the call, so a show event arriving while Form_Activate is still
    // running cannot start it again. Showing the form once more later does not query the sources
    // again either.
    if (!m_shown) {
        m_shown = true;
        Form_Activate();
    }
}

void FrmInvMt::Form_Activate()
{
    const QString path = Database::defaultPath();
    for (DataControl *dc : {Data1, Vendor, Catagory}) {
        dc->setDatabaseName(path);
        dc->refresh();
    }
    // The vendor names came after the first item was shown: show its vendor
    // by name rather than by code.
    if (Data1->isOpen())
        Data1->loadBound();
    cursor::normal();
}

// Stops at the first fault and passes the message and the box concerned to failCheck. The button
// handlers call it before SaveItem, which does not test the item code itself.
bool FrmInvMt::CheckItem()
{
    dataerror = 0;
    const QString code = txtitemcode->text();
    if (code.isEmpty()) {
        failCheck(QStringLiteral("Item No is a required field"), txtitemcode);
        return false;
    }
    // Done for a new record alone, because a stored item would find its own code. The search runs
    // on a clone, so the recordset of Data1 keeps its position and its pending addNew. If the
    // search itself fails, duplicate stays false and the remaining checks go on.
    if (addmode) {
        bool duplicate = false;
        dbCall([&] {
            auto copy = Data1->recordset().clone();
            duplicate = copy->findFirst(Condition::equal(fields::item::ItemCode, code));
        });
        if (duplicate) {
            failCheck(QStringLiteral("Duplicated Item Code"), txtitemcode);
            return false;
        }
    }
    // A box holding text that is no number is refused rather than stored as
    // 0, which would throw away the figure stored before; an empty box is 0.
    const std::pair<MaskedEditBox *, const char *> numberBoxes[] = {
        {txtunitcost, "Unit Cost"},           {txtmarkup, "Markup Percent"},       {txtsellprice, "Sell Price"},
        {txtinventqty, "Inventory Quantity"}, {txtinventvalue, "Inventory Value"},
    };
    for (const auto &[box, name] : numberBoxes)
        if (box->entry().refused()) {
            failCheck(fmt::notANumberMessage(QString::fromLatin1(name)), box);
            return false;
        }
    return true;
}

// The button handlers set the busy pointer beforehand, and each way out of here sets it back to
// normal, also on failure. A new exit has to do the same, since cmdRefresh_Click and
// cmdClose_Click simply return when they get false.
bool FrmInvMt::SaveItem()
{
    if (!Data1->isOpen()) {
        cursor::normal();
        return false; // the database could not be opened; that was reported
    }
    Recordset &rs = Data1->recordset();
    // An add needs no current record, so the first item can be entered into an empty table.
    if (!addmode && !rs.hasCurrent()) {
        cursor::normal();
        return false; // no item to store (an empty table)
    }
    // An empty box is stored as 0; text that is no number never gets here
    // (CheckItem refuses it), and is never stored.
    for (MaskedEditBox *box : {txtunitcost, txtmarkup, txtsellprice, txtinventqty, txtinventvalue}) {
        const fmt::NumberEntry entry = box->entry();
        if (entry.refused()) {
            cursor::normal();
            return false;
        }
        // The 0 is written into the box itself, so the calculations and the store below read the
        // same number: an empty quantity goes to averageCost as 0 and is stored as 0.
        if (entry.kind == fmt::NumberEntry::Empty)
            box->setNumber(0);
    }
    // Computed before the store, so that one set of results is both written to the record and,
    // after success, shown in the boxes. A refused store leaves the earlier figures in view.
    const PriceFigures prices = itemFormPrices(txtunitcost->number(), txtmarkup->number(), txtsellprice->number());
    const double inventCost = averageCost(txtinventvalue->number(), txtinventqty->number());

    const bool adding = addmode;
    const bool stored = dbCall([&] {
        // cmdAdd_Click has already called addNew, so a new record is filled directly; an existing
        // one must be put into edit state before the first setValue.
        if (!adding)
            rs.edit();
        rs.setValue(fields::item::ItemDesc1, txtitemdesc1->text());
        rs.setValue(fields::item::ItemDesc2, txtitemdesc2->text());
        rs.setValue(fields::item::Category, DBCombo2->text());
        rs.setValue(fields::item::VendorCode, txtvendorcode->text());
        rs.setValue(fields::item::UnitType, txtunittype->text());
        rs.setValue(fields::item::UnitCost, txtunitcost->number());
        rs.setValue(fields::item::Markup, txtmarkup->number());
        rs.setValue(fields::item::SellPrice, txtsellprice->number());
        rs.setValue(fields::item::Suggested, prices.suggested);
        rs.setValue(fields::item::Profit, prices.profit);
        rs.setValue(fields::item::Margin, prices.margin);
        rs.setValue(fields::item::InventQty, txtinventqty->number());
        rs.setValue(fields::item::InventValue, txtinventvalue->number());
        rs.setValue(fields::item::InventCost, inventCost);
        if (adding)
            rs.setValue(fields::item::ItemCode, txtitemcode->text());
        rs.update();
    });
    if (!stored) {
        // A refused new record stays open for correction; a refused change
        // leaves the stored record as it was and the entries on the form.
        if (!adding)
            dbCall([&] { rs.cancelUpdate(); });
        cursor::normal();
        return false;
    }
    txtsuggested->setNumber(prices.suggested);
    txtprofit->setNumber(prices.profit);
    txtmargin->setNumber(prices.margin);
    txtinventcost->setNumber(inventCost);
    if (adding) {
        finishAddSave();
        txtitemcode->setEnabled(false);
    }
    cursor::normal();
    return true;
}

// One button both starts and cancels an add, and its caption holds the state: "&Cancel" means an
// add is under way. The comparison includes the ampersand, so the literal tested here and the one
// set below must be changed together.
void FrmInvMt::cmdAdd_Click()
{
    if (cmdAdd->text() != QStringLiteral("&Cancel")) {
        // Set before addNew, so that code reacting to the call already sees add mode, and taken
        // back when the call fails; the caption and the other buttons are then still untouched.
        addmode = 1;
        if (!dbCall([this] { Data1->recordset().addNew(); })) {
            addmode = 0;
            return;
        }
        cmdAdd->setText(QStringLiteral("&Cancel"));
        setLeavingEnabled(false);
        txtitemcode->setEnabled(true);
        focusOn(txtitemcode);
    } else {
        cursor::busy();
        cmdAdd->setText(QStringLiteral("&Add"));
        setLeavingEnabled(true);
        // Drops the new record while addmode is still set. Afterwards the code box is locked
        // again, and the focus moves on to the unit type, which can still be edited.
        dbCall([this] { Data1->recordset().cancelUpdate(); });
        addmode = 0;
        txtitemcode->setEnabled(false);
        focusOn(txtunittype);
        cursor::normal();
    }
}

void FrmInvMt::cmdDelete_Click()
{
    if (Data1->isOpen()) // with no database there is nothing to delete
        RecordForm::cmdDelete_Click();
}

// The check comes before the busy pointer is set, so a refusal leaves the pointer alone. SaveItem
// puts it back to normal whatever the outcome.
void FrmInvMt::cmdUpdate_Click()
{
    if (!CheckItem())
        return;
    cursor::busy();
    SaveItem();
}

// Stores first and queries afterwards, because reading the records again would drop entries not
// yet stored.
void FrmInvMt::cmdRefresh_Click()
{
    if (!CheckItem())
        return;
    cursor::busy();
    if (!SaveItem())
        return; // the entries stay on screen
    Data1->refresh();
    focusOn(txtunittype);
    cursor::normal();
}

// Closing by this button stores the record first, so an entry that is refused keeps the form open.
void FrmInvMt::cmdClose_Click()
{
    if (!CheckItem())
        return;
    cursor::busy();
    if (!SaveItem())
        return; // the form stays open with the entries
    // Needed a second time, because SaveItem has set the pointer back to normal.
    cursor::busy();
    unloadForm();
}

// The unit type takes the focus because the item code box, though first on the form, is locked
// except during an add.
void FrmInvMt::onReposition()
{
    cursor::normal();
    showRecordPosition();
    focusOn(txtunittype);
}

void FrmInvMt::DBCombo1_LostFocus()
{
    // The bookmark names a row of the Vendor recordset. It is looked up in a clone, which leaves
    // the current row of Vendor where it is. The code goes into txtvendorcode, from where the next
    // SaveItem takes it into the record.
    const Bookmark chosen = DBCombo1->selectedItem();
    if (!chosen) {
        // An emptied list removes the vendor; a name that is not in the list
        // leaves the code as it was, so passing through never loses a vendor.
        if (DBCombo1->text().isEmpty())
            txtvendorcode->clear();
        return;
    }
    dbCall([&] {
        auto copy = Vendor->recordset().clone();
        copy->setBookmark(chosen);
        txtvendorcode->setText(copy->value(fields::item::VendorCode).toString());
    });
}

} // namespace qm::inventory

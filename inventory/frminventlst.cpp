/*
 * Shows the INVENT table in an editable grid and keeps the figures derived from a row in step with
 * its cells. The constructor binds DBGrid1 to Data1 and ends with Form_Load, which makes the first
 * query. Searches and header clicks go through showItems, which builds a new record source from
 * SearchFilter and a sort field. An edited cell passes DBGrid1_BeforeColUpdate, which may refuse
 * it, and then DBGrid1_AfterColUpdate, which stores the recomputed figures. The busy pointer set
 * by Form_Load lasts until showEvent.
 */
#include "frminventlst.h"
#include "busycursor.h"
#include "formats.h"
#include "frminvmt.h"
#include "frmsearch.h"
#include "messagebox.h"
#include "pricing.h"
#include "twips.h"

#include <QHeaderView>
#include <QPushButton>

namespace qm::inventory {

namespace {
const QString Invent = QStringLiteral("INVENT");

// The order must match the Column enum, because the edit and delete handlers pick their case by
// column index: Unit Cost stands fourth here and is ColUnitCost = 3. Moving a row without
// renumbering the enum would apply the checks and calculations to the wrong cells.
QVector<GridColumn> inventoryColumns()
{
    const Qt::Alignment num = Qt::AlignRight;
    const Qt::Alignment txt = Qt::AlignLeft;
    return {
        {QStringLiteral("Item Code"), fields::item::ItemCode, txt, {}, 1185},
        {QStringLiteral("Item Description"), fields::item::ItemDesc1, txt, {}, 3300},
        {QStringLiteral("Unit Type"), fields::item::UnitType, txt, {}, 885},
        {QStringLiteral("Unit Cost"), fields::item::UnitCost, num, fmt::Fixed, 1095},
        {QStringLiteral("Markup %"), fields::item::Markup, num, fmt::Fixed, 720},
        {QStringLiteral("Sell Price"), fields::item::SellPrice, num, fmt::Fixed, 1095},
        {QStringLiteral("Suggested Price"), fields::item::Suggested, num, fmt::Fixed, 945},
        {QStringLiteral("Profit Amt"), fields::item::Profit, num, fmt::Fixed, 945},
        {QStringLiteral("Margin"), fields::item::Margin, num, fmt::Fixed, 825},
        {QStringLiteral("Item Description"), fields::item::ItemDesc2, txt, {}, 2895},
        {QStringLiteral("Category"), fields::item::Category, txt, {}, 1320},
        {QStringLiteral("Vendor Id No"), fields::item::VendorCode, txt, {}, 1170},
        {QStringLiteral("Invent Qty"), fields::item::InventQty, num, fmt::GeneralNumber, 945},
        {QStringLiteral("Invent Value"), fields::item::InventValue, num, fmt::Fixed, 1470},
        {QStringLiteral("Avg Cost per Unit"), fields::item::InventCost, num, fmt::Fixed, 1395},
    };
}

// Counts code points rather than QChar units, so a character outside the basic plane, which takes
// two units in a QString, uses up one place of a length limit, not two.
int characters(const QString &text) { return int(text.toUcs4().size()); }
} // namespace

FrmInventlst::FrmInventlst(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FrmInventlst"));
    setWindowTitle(QStringLiteral("Inventory Maintenance"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowCloseButtonHint);
    placeTwips(this, 105, 975, 11790, 6690);

    DBGrid1 = new BoundGrid(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setCaption(QStringLiteral("Inventory List"));
    placeTwips(DBGrid1, 45, 60, 11625, 5835);
    Data1 = new DataControl(this);
    Data1->setObjectName(QStringLiteral("Data1"));
    Data1->setCaption(QStringLiteral("Inventory Items"));
    Data1->setRecordSource(RecordSource::ofTable(Invent));
    placeTwips(Data1, 1125, 6090, 3345, 300);
    CmdSearch = new QPushButton(QStringLiteral("&Search"), this);
    CmdSearch->setObjectName(QStringLiteral("CmdSearch"));
    placeTwips(CmdSearch, 6840, 6075, 1230, 390);
    CmdAdditems = new QPushButton(QStringLiteral("&Add Items"), this);
    CmdAdditems->setObjectName(QStringLiteral("CmdAdditems"));
    placeTwips(CmdAdditems, 8400, 6075, 1125, 390);
    Command1 = new QPushButton(QStringLiteral("&Close"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    placeTwips(Command1, 9840, 6060, 1035, 390);

    DBGrid1->setDataSource(Data1);
    DBGrid1->setColumns(inventoryColumns());
    DBGrid1->setRecordSelectors(true);
    DBGrid1->setAllowAddNew(false);
    DBGrid1->setAllowDelete(true);
    DBGrid1->setAllowUpdate(true);
    DBGrid1->view()->verticalHeader()->setSectionResizeMode(QHeaderView::Interactive); // rows can be sized
    // Narrow columns show the start of their caption rather than its middle.
    DBGrid1->view()->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Buttons too narrow for their caption in this font grow between their neighbours.
    const int gap = twips(60);
    // Growing runs from left to right: CmdSearch is limited by the place CmdAdditems was given,
    // and the range of CmdAdditems then starts at the right edge CmdSearch ended with, so that
    // neighbours do not claim the same space.
    growToFit(CmdSearch, Qt::AlignHCenter, Data1->geometry().right() + gap, CmdAdditems->x() - gap);
    growToFit(CmdAdditems, Qt::AlignHCenter, CmdSearch->geometry().right() + gap, Command1->x() - gap);
    growToFit(Command1, Qt::AlignHCenter, CmdAdditems->geometry().right() + gap, width() - gap);
    setTabOrder(DBGrid1, CmdSearch);
    setTabOrder(CmdSearch, CmdAdditems);
    setTabOrder(CmdAdditems, Command1);

    connect(CmdSearch, &QPushButton::clicked, this, [this] { CmdSearch_Click(); });
    connect(CmdAdditems, &QPushButton::clicked, this, [this] { CmdAdditems_Click(); });
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(DBGrid1, &BoundGrid::HeadClick, this, [this](int c) { DBGrid1_HeadClick(c); });
    // The handler answers through the cancel pointer, so the connection has to stay a direct one:
    // the grid needs the answer when its signal returns. DBGrid1_BeforeDelete works in the same
    // way.
    connect(DBGrid1, &BoundGrid::BeforeColUpdate, this,
            [this](int c, const QVariant &old, int *cancel) { DBGrid1_BeforeColUpdate(c, old, cancel); });
    connect(DBGrid1, &BoundGrid::AfterColUpdate, this, [this](int c) { DBGrid1_AfterColUpdate(c); });
    connect(DBGrid1, &BoundGrid::BeforeDelete, this, [this](int *cancel) { DBGrid1_BeforeDelete(cancel); });

    // The form lives on the stack of the call, so it is destroyed once exec has returned, and no
    // closed forms pile up as children of the list.
    m_openItemForm = [](FrmInventlst *list) {
        FrmInvMt form(list);
        form.exec();
    };
    Form_Load();
}

void FrmInventlst::Form_Load()
{
    cursor::busy();
    SearchFilter = search::Inventory.allRows();
    Data1->setDatabaseName(Database::defaultPath());
    Data1->refresh();
}

void FrmInventlst::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    cursor::normal();
}

void FrmInventlst::showItems(const QString &orderBy)
{
    // Filter and sort live on in Data1's record source, so a later plain refresh repeats them. An
    // empty orderBy asks for no sort.
    Data1->setRecordSource(RecordSource::filtered(Invent, SearchFilter, orderBy));
    Data1->refresh();
}

void FrmInventlst::CmdSearch_Click()
{
    FrmSearch::run(search::Inventory, SearchFilter, this);
    showItems({}); // a new search drops the sort
}

void FrmInventlst::DBGrid1_HeadClick(int colIndex)
{
    cursor::busy();
    showItems(DBGrid1->columnDataField(colIndex));
    cursor::normal();
}

void FrmInventlst::CmdAdditems_Click()
{
    cursor::busy();
    // With the default opener this call blocks until the item form is closed, so the refresh after
    // it already finds the records added there.
    m_openItemForm(this);
    Data1->refresh(); // the record source in force: filter and sort kept
    cursor::normal();
}

void FrmInventlst::Command1_Click() { close(); }

// An empty message means the edit is accepted, and cancel is then left untouched. Columns that the
// program computes are refused outright, and so is the item code, which the item form likewise
// unlocks just for a new record. The other cases test the length of a text or whether an entry is
// numeric.
void FrmInventlst::DBGrid1_BeforeColUpdate(int colIndex, const QVariant &, int *cancel)
{
    const QString text = DBGrid1->columnText(colIndex);
    QString message;
    switch (colIndex) {
    case ColSuggested:
        message = QStringLiteral("You can not change the Suggested field");
        break;
    case ColProfit:
        message = QStringLiteral("You can not change the Profit field");
        break;
    case ColMargin:
        message = QStringLiteral("You can not change the Margin field");
        break;
    case ColInventCost:
        message = QStringLiteral("You can not change the Avg Cost field");
        break;
    case ColItemCode:
        message = QStringLiteral("You can not change the Item code field");
        break;
    case ColItemDesc1:
        if (characters(text) > 40)
            message = QStringLiteral("Item Description 1 text length is to long");
        break;
    case ColUnitType:
        if (characters(text) > 10)
            message = QStringLiteral("Unit Type text length is to long");
        break;
    case ColItemDesc2:
        if (characters(text) > 40)
            message = QStringLiteral("Item Description 2 text length is to long");
        break;
    case ColCatagory:
        if (characters(text) > 10)
            message = QStringLiteral("Category text length is to long");
        break;
    case ColUnitCost:
        if (!fmt::isNumeric(text))
            message = QStringLiteral("Unit Cost must be a numeric field");
        break;
    case ColMarkup:
        if (!fmt::isNumeric(text))
            message = QStringLiteral("Markup Percent must be a numeric field");
        break;
    case ColSellPrice:
        if (!fmt::isNumeric(text))
            message = QStringLiteral("Sell Price must be a numeric field");
        break;
    case ColInventQty:
        if (!fmt::isNumeric(text))
            message = QStringLiteral("Inventory Quantity must be a numeric field");
        break;
    case ColInventValue:
        if (!fmt::isNumeric(text))
            message = QStringLiteral("Inventory Value must be a numeric field");
        break;
    default: // Vendor Id No: the engine's width check only
        break;
    }
    if (!message.isEmpty()) {
        msgBox(this, message);
        *cancel = 1;
    }
}

double FrmInventlst::cellNumber(int colIndex) const { return fmt::numberOrZero(DBGrid1->columnValue(colIndex)); }

// Runs after a change was accepted. The derived figures are set between edit and update, so they
// reach the table in a single store. A change to a description, say, sets none of them and goes
// straight from edit to update.
void FrmInventlst::DBGrid1_AfterColUpdate(int colIndex)
{
    Recordset &rs = Data1->recordset();
    const bool stored = Data1->guarded([&] {
        rs.edit();
        // Either stock figure changes the average, so both cells are read anew; averageCost takes
        // the value first and the quantity second.
        if (colIndex == ColInventQty || colIndex == ColInventValue)
            rs.setValue(fields::item::InventCost, averageCost(cellNumber(ColInventValue), cellNumber(ColInventQty)));
        if (colIndex == ColUnitCost || colIndex == ColMarkup || colIndex == ColSellPrice) {
            const double sellPrice = cellNumber(ColSellPrice);
            // The item form calls itemFormPrices for the same figures, so a change of the price
            // rules has to be considered for both functions.
            const PriceFigures prices = listPrices(cellNumber(ColUnitCost), cellNumber(ColMarkup), sellPrice);
            rs.setValue(fields::item::Suggested, prices.suggested);
            rs.setValue(fields::item::SellPrice, sellPrice);
            rs.setValue(fields::item::Profit, prices.profit);
            rs.setValue(fields::item::Margin, prices.margin);
        }
        rs.update();
    });
    // A failed store can leave the record in edit state, so the edit is dropped here, in a guarded
    // call of its own.
    if (!stored)
        Data1->guarded([&] { rs.cancelUpdate(); });
}

void FrmInventlst::DBGrid1_BeforeDelete(int *cancel)
{
    const QVariant qty = DBGrid1->columnValue(ColInventQty);
    // A null quantity counts as no stock. The numeric test comes before the comparison because
    // numberOrZero turns a value that is no number into 0, which would otherwise pass as an empty
    // stock. A quantity of -3 is not 0 and blocks the deletion too.
    const bool noStock = qty.isNull() || (fmt::isNumeric(qty) && fmt::numberOrZero(qty) == 0.0);
    if (!noStock) {
        msgBox(this, QStringLiteral("Can not delete items with Inventory Quantities"));
        *cancel = 1;
    }
}

} // namespace qm::inventory

/*
 * Collects what differs between purchase and sales orders: tables, fields, captions, messages,
 * grid columns and control places. The forms read these values from an OrderSide, which lets one
 * set of form classes serve both programs. The sales side starts as a full copy of the purchase
 * side and then overwrites it, and the place tables work the same way, so a purchase value reaches
 * sales wherever it is not replaced. Each side is built once, at its first request, and then
 * shared as a constant.
 */
#include "orderside.h"
#include "formats.h"

namespace qm::orders {
namespace {

constexpr Qt::Alignment L = Qt::AlignLeft, R = Qt::AlignRight, C = Qt::AlignHCenter;

// Order No has to stay the first column: the list form reads the chosen order's number from column
// 0. The field of each column is also its sort key, as a heading click passes it on as orderBy.
// The two party columns switch between customer and vendor fields, and the rest show the same
// fields on both sides.
QVector<GridColumn> listColumns(bool sales)
{
    const QString fixed = fmt::Fixed;
    return {
        {QStringLiteral("Order No"), fields::order::OrderNo, L, {}, 945},
        {QStringLiteral("Order Date"), fields::order::OrderDate, C, {}, 1095},
        {QStringLiteral("Type"), fields::order::OrderType, L, {}, 570},
        sales ? GridColumn{QStringLiteral("Customer Id"), fields::order::CustomerCode, L, {}, 1095}
              : GridColumn{QStringLiteral("Vendor Id No"), fields::order::VendorCode, L, {}, 1095},
        sales ? GridColumn{QStringLiteral("Customer Name"), fields::order::CustomerName, L, {}, 3015}
              : GridColumn{QStringLiteral("Vendor Name"), fields::order::VendorName, L, {}, 3075},
        {QStringLiteral("Order Total"), fields::order::OrderTotal, R, fixed, 1170},
        {QStringLiteral("Taxable Total"), fields::order::TaxableTotal, R, fixed, 1170},
        {QStringLiteral("Sales Tax"), fields::order::SalesTax, R, fixed, sales ? 1095 : 1005},
        {QStringLiteral("Misc Charge"), fields::order::MiscAmount, R, fixed, 1245},
        {QStringLiteral("Shipping"), fields::order::Shipping, R, fixed, 1170},
        {QStringLiteral("Ship To Id No"), fields::order::ShipToCode, L, {}, 1245},
        {QStringLiteral("Ship To Name"), fields::order::ShipToName, L, {}, 3120},
        {QStringLiteral("Ship Via"), fields::order::ShipVia, L, {}, 1770},
        {QStringLiteral("Terms"), fields::order::Terms, L, {}, 1545},
        {QStringLiteral("Contact"), fields::order::ContactName, L, {}, 2595},
        {QStringLiteral("Comments"), fields::order::Comments, L, {}, 5295},
    };
}

// Two columns carry the heading Item Description, one for each description field, so a column has
// to be told by its field and not by its heading. Grid handlers are given a column index, and
// moving an entry changes what that index means. The sales flag changes a heading and some
// figures, never the fields or their order.
QVector<GridColumn> lineColumns(bool sales)
{
    const QString gen = fmt::GeneralNumber, fixed = fmt::Fixed;
    return {
        {QStringLiteral("Line Item"), fields::line::LineNo, R, gen, 795},
        {QStringLiteral("Item Code"), fields::line::ItemCode, L, {}, 1170},
        {QStringLiteral("Quantity"), fields::line::OrderQty, C, gen, sales ? 1125 : 870},
        {QStringLiteral("Unit Type"), fields::line::UnitType, L, {}, sales ? 915 : 870},
        {QStringLiteral("Item Description"), fields::line::ItemDesc1, L, {}, sales ? 4320 : 4590},
        {sales ? QStringLiteral("Unit Price") : QStringLiteral("Unit Cost"), fields::line::ItemPrice, R, fixed, 1095},
        {QStringLiteral("Amount"), fields::line::ExtendAmt, R, fixed, 1320},
        {QStringLiteral("Tax"), fields::line::Taxable, C, {}, sales ? 540 : 525},
        {QStringLiteral("Item Description"), fields::line::ItemDesc2, L, {}, 5595},
    };
}

// Places of the header form's controls; the labels of the left-hand fields
// stand left of their boxes on the purchase form.
QHash<QString, Place> purchaseHeaderPlaces()
{
    // Each key is the object name of a control, and the four figures are left, top, width and
    // height in twips. The header form's names are written txtfields, the line form's txtFields;
    // look-ups in a QHash are case-sensitive, so the two spellings must be kept. The number in a
    // name is no guide to its position: MaskEdBox1(5), at top 1185, stands between (2) at 780 and
    // (3) at 1605.
    return {
        {QStringLiteral("txtfields(0)"), {975, 90, 1155, 315}},     {QStringLiteral("txtfields(1)"), {3360, 75, 1380, 315}},
        {QStringLiteral("Combo1"), {5730, 60, 990, 315}},           {QStringLiteral("DBCombo1"), {960, 960, 3585, 315}},
        {QStringLiteral("partycode"), {4920, 960, 1470, 315}},      {QStringLiteral("DBCombo2"), {960, 1755, 3585, 315}},
        {QStringLiteral("Shiptocode"), {4950, 1755, 1470, 315}},    {QStringLiteral("txtfields(7)"), {1125, 2490, 2130, 315}},
        {QStringLiteral("txtfields(8)"), {4185, 2520, 2070, 315}},  {QStringLiteral("txtfields(9)"), {1125, 2925, 2145, 315}},
        {QStringLiteral("txtfields(10)"), {1110, 3330, 5145, 315}}, {QStringLiteral("MaskEdBox1(0)"), {9465, 45, 1935, 285}},
        {QStringLiteral("MaskEdBox1(1)"), {9480, 405, 1935, 285}},  {QStringLiteral("MaskEdBox1(2)"), {9465, 780, 1935, 285}},
        {QStringLiteral("MaskEdBox1(5)"), {9495, 1185, 1920, 285}}, {QStringLiteral("MaskEdBox1(3)"), {9495, 1605, 1935, 285}},
        {QStringLiteral("MaskEdBox1(4)"), {9495, 1965, 1935, 285}}, {QStringLiteral("txtGrandtotal"), {9495, 2400, 1905, 285}},
    };
}

// A label is filed under the name of the control it describes. The order number label runs from 90
// to 930 and its box starts at 975, while the DBCombo1 label stands above its combo, ending at 945
// where the combo starts at 960. The partycode and Shiptocode boxes have no entry here, so a
// look-up under those names finds no place.
QHash<QString, Place> purchaseLabelPlaces()
{
    return {
        {QStringLiteral("txtfields(0)"), {90, 120, 840, 255}},      {QStringLiteral("txtfields(1)"), {2280, 105, 1035, 255}},
        {QStringLiteral("Combo1"), {5130, 90, 555, 255}},           {QStringLiteral("DBCombo1"), {960, 690, 1800, 255}},
        {QStringLiteral("DBCombo2"), {960, 1485, 1800, 255}},       {QStringLiteral("txtfields(7)"), {90, 2520, 990, 255}},
        {QStringLiteral("txtfields(8)"), {3480, 2550, 660, 255}},   {QStringLiteral("txtfields(9)"), {90, 2955, 990, 255}},
        {QStringLiteral("txtfields(10)"), {90, 3360, 990, 255}},    {QStringLiteral("MaskEdBox1(0)"), {7365, 60, 2040, 255}},
        {QStringLiteral("MaskEdBox1(1)"), {7365, 420, 2070, 255}},  {QStringLiteral("MaskEdBox1(2)"), {7365, 795, 2040, 255}},
        {QStringLiteral("MaskEdBox1(5)"), {7365, 1200, 2070, 255}}, {QStringLiteral("MaskEdBox1(3)"), {7365, 1620, 2070, 255}},
        {QStringLiteral("MaskEdBox1(4)"), {7365, 1980, 2070, 255}}, {QStringLiteral("txtGrandtotal"), {7365, 2415, 2070, 255}},
    };
}

// Starts from the purchase places and replaces those that differ; MaskEdBox1(0) to (4) are not
// named and keep theirs. Assigning through the index operator adds a key that is not there yet, so
// a misspelt name raises no error and leaves the control at its purchase place.
QHash<QString, Place> salesHeaderPlaces()
{
    QHash<QString, Place> p = purchaseHeaderPlaces();
    p[QStringLiteral("txtfields(0)")] = {990, 90, 1155, 285};
    p[QStringLiteral("txtfields(1)")] = {3150, 105, 1380, 285};
    p[QStringLiteral("Combo1")] = {5190, 75, 990, 315};
    p[QStringLiteral("DBCombo1")] = {960, 840, 4335, 315};
    p[QStringLiteral("partycode")] = {5640, 840, 1350, 315};
    p[QStringLiteral("DBCombo2")] = {960, 1680, 4320, 315};
    p[QStringLiteral("Shiptocode")] = {5640, 1680, 1350, 315};
    p[QStringLiteral("txtfields(7)")] = {960, 2310, 2130, 285};
    p[QStringLiteral("txtfields(8)")] = {4035, 2310, 2070, 285};
    p[QStringLiteral("txtfields(9)")] = {960, 2730, 2115, 285};
    p[QStringLiteral("txtfields(10)")] = {960, 3105, 4335, 285};
    p[QStringLiteral("MaskEdBox1(5)")] = {9480, 1185, 1920, 285};
    p[QStringLiteral("txtGrandtotal")] = {9495, 2415, 1905, 285};
    return p;
}

// The labels of the amounts and of the grand total are taken over from the purchase form. The
// DBCombo1 label moves from above its combo to the left: it runs from 135 to 945, just short of
// the combo at 960.
QHash<QString, Place> salesLabelPlaces()
{
    QHash<QString, Place> p = purchaseLabelPlaces();
    p[QStringLiteral("txtfields(0)")] = {150, 120, 750, 255};
    p[QStringLiteral("txtfields(1)")] = {2265, 105, 870, 255};
    p[QStringLiteral("Combo1")] = {4695, 105, 540, 255};
    p[QStringLiteral("DBCombo1")] = {135, 615, 810, 255};
    p[QStringLiteral("DBCombo2")] = {135, 1455, 825, 255};
    p[QStringLiteral("txtfields(7)")] = {135, 2325, 750, 255};
    p[QStringLiteral("txtfields(8)")] = {3465, 2340, 675, 255};
    p[QStringLiteral("txtfields(9)")] = {135, 2745, 780, 255};
    p[QStringLiteral("txtfields(10)")] = {135, 3165, 915, 255};
    return p;
}

// There is no table of label places for the line form, because OrderLineForm derives each label
// from the box it belongs to; moving a box here moves its label too. Places must fit the side's
// lineFormWidth: Data1 runs from 5760 to 7935, inside the 8310 of the purchase form.
QHash<QString, Place> purchaseLinePlaces()
{
    return {
        {QStringLiteral("txtFields(0)"), {1665, 75, 1140, 285}},   {QStringLiteral("txtFields(1)"), {4905, 60, 705, 285}},
        {QStringLiteral("txtOrderqty"), {1665, 480, 1380, 285}},   {QStringLiteral("txtitemcode"), {4905, 450, 1365, 285}},
        {QStringLiteral("txtFields(4)"), {1665, 855, 1365, 285}},  {QStringLiteral("DBCombo1"), {1665, 1260, 4125, 315}},
        {QStringLiteral("txtFields(6)"), {1680, 1650, 3855, 315}}, {QStringLiteral("MaskEdBox2"), {1710, 2025, 1305, 285}},
        {QStringLiteral("MaskEdBox3"), {1695, 2430, 1305, 285}},   {QStringLiteral("txtFields(9)"), {4935, 2400, 540, 285}},
        {QStringLiteral("Data1"), {5760, 2940, 2175, 315}},        {QStringLiteral("Invent"), {5760, 2400, 2535, 300}},
    };
}

// Entries not replaced here, such as txtOrderqty and DBCombo1, keep their purchase places. Data1
// is wider than on the purchase form and ends at 8295, which fits the sales width of 8625.
QHash<QString, Place> salesLinePlaces()
{
    QHash<QString, Place> p = purchaseLinePlaces();
    p[QStringLiteral("txtFields(0)")] = {1680, 75, 1140, 285};
    p[QStringLiteral("txtFields(6)")] = {1680, 1650, 3855, 285};
    p[QStringLiteral("MaskEdBox2")] = {1695, 2010, 1305, 315};
    p[QStringLiteral("MaskEdBox3")] = {1695, 2430, 1305, 300};
    p[QStringLiteral("txtFields(9)")] = {4935, 2415, 540, 285};
    p[QStringLiteral("Invent")] = {5760, 2400, 2535, 300};
    p[QStringLiteral("Data1")] = {5760, 2940, 2535, 300};
    return p;
}

// Also the starting point of makeSales, so a value set here is a default for the sales side as
// well.
OrderSide makePurchase()
{
    OrderSide s;
    s.sales = false;
    s.headerTable = tables::PurchaseHeaders;
    s.lineTable = tables::PurchaseLines;
    s.partyTable = tables::Vendors;
    s.partyCodeField = fields::order::VendorCode;
    s.partyNameField = fields::order::VendorName;
    s.typeCodes = {QStringLiteral("PO"), QStringLiteral("RQ")};
    // Decides which price of an item the line form copies into a new line: the unit cost here, the
    // selling price in makeSales.
    s.itemPriceField = fields::item::UnitCost;
    s.listFormName = QStringLiteral("FrmPOlst");
    s.headerFormName = QStringLiteral("frmPOhdr");
    s.lineFormName = QStringLiteral("frmPODet");
    s.headerDataName = QStringLiteral("POHdr");
    s.lineDataName = QStringLiteral("PODet");
    s.partyCodeBoxName = QStringLiteral("VendorCode");
    s.listCaption = QStringLiteral("Purchase Order Maint");
    s.listDataCaption = QStringLiteral("Purchase Orders");
    s.listGridCaption = QStringLiteral("Purchase Order List");
    s.listColumns = listColumns(false);
    s.searchButtonWidth = 1455;
    s.listBusyCursor = true;
    // Only the address is kept, so the search definition has to live as long as the side does. The
    // list form dereferences it without a null test.
    s.search = &search::PurchaseOrders;
    s.headerCaption = QStringLiteral("Purchase Order Maint");
    s.partyLabel = QStringLiteral("Purchased From:");
    s.partyRequiredMessage = QStringLiteral("Purchased From is a required field");
    s.lineColumns = lineColumns(false);
    s.headerPlaces = purchaseHeaderPlaces();
    s.labelPlaces = purchaseLabelPlaces();
    s.lineCaption = QStringLiteral("Items Ordered Maintenance");
    // The colon belongs to the value: CheckLine cuts off the last character to name the figure in
    // its messages, turning Unit Cost: into Unit Cost. A label without a colon would lose a letter
    // there.
    s.priceLabel = QStringLiteral("Unit Cost:");
    s.lineFormWidth = 8310;
    s.blankItemCodeWarning = true;
    s.description1TooLongMessage = QStringLiteral("Item Description 1 text length is to long");
    s.linePlaces = purchaseLinePlaces();
    return s;
}

// Overwrites each value that makePurchase sets. A field added there and forgotten here would
// compile and quietly carry the purchase value into the sales program, for instance a purchase
// table or caption.
OrderSide makeSales()
{
    OrderSide s = makePurchase();
    s.sales = true;
    s.headerTable = tables::SalesHeaders;
    s.lineTable = tables::SalesLines;
    s.partyTable = tables::Customers;
    s.partyCodeField = fields::order::CustomerCode;
    s.partyNameField = fields::order::CustomerName;
    s.typeCodes = {QStringLiteral("QT"), QStringLiteral("IV")};
    s.itemPriceField = fields::item::SellPrice;
    s.listFormName = QStringLiteral("FrmQTlst");
    s.headerFormName = QStringLiteral("frmQThdr");
    s.lineFormName = QStringLiteral("frmQTDet");
    s.headerDataName = QStringLiteral("QTHdr");
    s.lineDataName = QStringLiteral("QTDet");
    s.partyCodeBoxName = QStringLiteral("Customercode");
    s.listCaption = QStringLiteral("Sales Order Maintenance");
    s.listDataCaption = QStringLiteral("Sales Orders");
    s.listGridCaption = QStringLiteral("Sales Order List");
    // The flag passed to listColumns and lineColumns must agree with s.sales, or the grids would
    // show vendor fields for sales orders.
    s.listColumns = listColumns(true);
    s.searchButtonWidth = 1425;
    s.listBusyCursor = false;
    s.search = &search::SalesOrders;
    s.headerCaption = QStringLiteral("Sales Order Maintenance");
    s.partyLabel = QStringLiteral("Sold To:");
    s.partyRequiredMessage = QStringLiteral("Sold To is a required field");
    s.lineColumns = lineColumns(true);
    s.headerPlaces = salesHeaderPlaces();
    s.labelPlaces = salesLabelPlaces();
    s.lineCaption = QStringLiteral("Items Ordered Maintenace");
    s.priceLabel = QStringLiteral("Unit Price:");
    s.lineFormWidth = 8625;
    s.blankItemCodeWarning = false;
    s.description1TooLongMessage = QStringLiteral("Item Description 1 text is to long");
    s.linePlaces = salesLinePlaces();
    return s;
}

} // namespace

const OrderSide &purchaseSide()
{
    // A local static is built at the first call and, since C++11, only once even if several
    // threads arrive together. Building it on demand rather than at program start also avoids
    // depending on the order in which constants of other source files are initialised. The
    // reference stays valid until the program ends, so callers may keep it.
    static const OrderSide s = makePurchase();
    return s;
}

// makeSales builds its own purchase value to start from, so this object shares nothing with the
// one purchaseSide returns, and either may be asked for first.
const OrderSide &salesSide()
{
    static const OrderSide s = makeSales();
    return s;
}

} // namespace qm::orders

/*
 * Builds the two descriptions that turn the one party list form into a customer list or a vendor
 * list. Each accessor fills its description on the first call and hands out the same constant
 * object afterwards, so the program values can hold a reference to it. Columns, length limits and
 * too-long messages are parallel lists joined only by position: the form's cell checks index them
 * with the grid's column number.
 */
#include "partyside.h"

namespace qm::parties {
namespace {

// Columns 2 to 8 are the same fields on both sides; only captions of the
// first two and of the fax column and the widths differ.
QVector<GridColumn> partyColumns(const QString &codeCaption, const QString &codeField, const QString &nameCaption,
                                 const QString &nameField, const QString &faxCaption, const QVector<int> &widths)
{
    // The form's checks take column 0 as the Id and column 1 as the name, so those two must stay
    // first.
    const QString captions[] = {codeCaption,
                                nameCaption,
                                QStringLiteral("Address"),
                                QStringLiteral("City"),
                                QStringLiteral("ST"),
                                QStringLiteral("Zip Code"),
                                QStringLiteral("Phone"),
                                faxCaption,
                                QStringLiteral("Contact")};
    // The array's own name is already in scope here, but a name before :: is looked up only among
    // namespaces, types and templates, so fields::party still finds the namespace.
    const QString fields[] = {codeField,
                              nameField,
                              fields::party::Address,
                              fields::party::City,
                              fields::party::State,
                              fields::party::ZipCode,
                              fields::party::Phone,
                              fields::party::Fax,
                              fields::party::Contact};
    QVector<GridColumn> cols;
    // The widths are read without a size check, so a caller must pass at least nine.
    for (int i = 0; i < 9; ++i)
        cols.push_back({captions[i], fields[i], Qt::AlignLeft, {}, widths[i]});
    return cols;
}

// Entry i limits column i, counted in Unicode code points. ST is column 4 with a limit of 2, so TX
// passes and TEX, at 3, is refused with message 4.
const QVector<int> lengthLimits{8, 40, 40, 30, 2, 10, 20, 20, 40};

PartySide makeCustomerSide()
{
    PartySide s;
    s.formName = QStringLiteral("FrmCustlst");
    s.caption = QStringLiteral("Customer Master Maintenance");
    // Left, top, width and height in twips, 1440 to the inch: a width of 11805 is 787 pixels at 96
    // dpi.
    s.window = {90, 945, 11805, 7515};
    s.table = tables::Customers;
    // The duplicate check searches this field for the text typed in column 0, so both must name
    // the same field.
    s.codeField = fields::party::CustomerCode;
    s.dataCaption = QStringLiteral("Customers");
    s.data = {780, 6915, 4485, 300};
    s.gridCaption = QStringLiteral("Customer List");
    s.grid = {120, 255, 11535, 6495};
    s.searchButtonName = QStringLiteral("CmdFind");
    s.searchButton = {6375, 6885, 1275, 450};
    s.closeButtonName = QStringLiteral("CmdReturn");
    s.closeButton = {8910, 6870, 1275, 450};
    s.columns =
        partyColumns(QStringLiteral("Customer Id"), fields::party::CustomerCode, QStringLiteral("Name"),
                     fields::party::CustomerName, QStringLiteral("Fax"), {1320, 2220, 2760, 1980, 375, 1125, 1845, 1545, 3720});
    s.lengthLimits = lengthLimits;
    // The form checks the column against lengthLimits alone before reading a message here, so this
    // list must be at least as long.
    s.tooLongMessages = {
        QStringLiteral("Customer Id text length is to long"),
        QStringLiteral("Customer Name text length is to long"),
        QStringLiteral("Customer Address text length is to long"),
        QStringLiteral("Customer City text length is to long"),
        QStringLiteral("Customer State text length is to long"),
        QStringLiteral("Customer Zip Code text length is to long"),
        QStringLiteral("Customer Phone Number text length is to long"),
        QStringLiteral("Customer Fax Number text length is to long"),
        QStringLiteral("Contact Name text length is to long"),
    };
    // Nine characters typed over a stored Id fail two tests: the too-long message shows first,
    // then this one.
    s.idFixedMessage = QStringLiteral("You can not change the Customer Id field");
    s.idRequiredMessage = QStringLiteral("Customer Id is a required field");
    s.duplicateIdMessage = QStringLiteral("Duplicated Customer Id");
    s.nameRequiredMessage = QStringLiteral("Customer Name is a required field");
    s.normalCursorWhenShown = false;
    s.search = &search::Customers;
    return s;
}

PartySide makeVendorSide()
{
    PartySide s;
    s.formName = QStringLiteral("FrmVendlst");
    s.caption = QStringLiteral("Vendor Maintenance");
    s.window = {120, 990, 11700, 7065};
    s.table = tables::Vendors;
    s.codeField = fields::party::VendorCode;
    s.dataCaption = QStringLiteral("Vendors");
    s.data = {810, 6495, 2820, 300};
    s.gridCaption = QStringLiteral("Vendor List");
    s.grid = {45, 105, 11550, 6045};
    s.searchButtonName = QStringLiteral("CmdSearch");
    s.searchButton = {6150, 6405, 1365, 450};
    s.closeButtonName = QStringLiteral("Command1");
    s.closeButton = {8925, 6390, 1260, 450};
    s.columns = partyColumns(QStringLiteral("Vendor Id No"), fields::party::VendorCode, QStringLiteral("Vendor Name"),
                             fields::party::VendorName, QStringLiteral("Fax Number"),
                             {1095, 2220, 2445, 1755, 405, 1545, 1770, 1545, 3570});
    s.lengthLimits = lengthLimits;
    s.tooLongMessages = {
        QStringLiteral("Vendor Id text length is to long"),           QStringLiteral("Vendor Name text length is to long"),
        QStringLiteral("Vendor Address text length is to long"),      QStringLiteral("Vendor City text length is to long"),
        QStringLiteral("Vendor State text length is to long"),        QStringLiteral("Vendor Zip Code text length is to long"),
        QStringLiteral("Vendor Phone Number text length is to long"), QStringLiteral("Vendor Fax Number text length is to long"),
        QStringLiteral("Contact Name text length is to long"),
    };
    s.idFixedMessage = QStringLiteral("You can not change the Vendor Id field");
    s.idRequiredMessage = QStringLiteral("Vendor Id is a required field");
    s.duplicateIdMessage = QStringLiteral("Duplicated Vendor Id");
    s.nameRequiredMessage = QStringLiteral("Vendor Name is a required field");
    s.normalCursorWhenShown = true;
    // PartyProgram's constructor already follows this pointer through allRows(), so it must be set
    // before the description is handed out.
    s.search = &search::Vendors;
    return s;
}

} // namespace

const PartySide &customerSide()
{
    static const PartySide s = makeCustomerSide();
    return s;
}

const PartySide &vendorSide()
{
    static const PartySide s = makeVendorSide();
    return s;
}

} // namespace qm::parties

/*
 * Builds the constant descriptions of the print programs, finds them by name and turns a typed
 * range into a record-selection formula. Three helpers fill in what each kind of report shares,
 * and the constants below supply the rest. PrintDialog reads its layout, start texts and template
 * name from one such constant, and passes it back to selectionFormula when a range report is run.
 */
#include "printprogram.h"

namespace qm::print {

namespace {
// The destination label keeps the default place given in PrintProgram. The range texts set here
// are only what the boxes show at start; the user may replace them.
PrintProgram orderNumberReport(QString name, QString caption, QString field, QString templ, TwipsBox heading)
{
    PrintProgram p;
    p.name = std::move(name);
    p.caption = std::move(caption);
    p.range = RangeKind::OrderNumber;
    p.formulaField = std::move(field);
    p.rangeStart = QStringLiteral("1");
    p.rangeEnd = QStringLiteral("9999");
    p.templateName = std::move(templ);
    p.heading = heading;
    return p;
}

// Both date summaries start with empty boxes and share one heading place.
PrintProgram orderDateReport(QString name, QString caption, QString field, QString templ)
{
    PrintProgram p;
    p.name = std::move(name);
    p.caption = std::move(caption);
    p.range = RangeKind::OrderDate;
    p.formulaField = std::move(field);
    p.templateName = std::move(templ);
    p.heading = {2115, 630, 4605, 375};
    return p;
}

// Leaves range at None and the formula field empty, so the window gets no From/To boxes and no
// selection formula is built for the run.
PrintProgram masterList(QString name, QString caption, QString templ, TwipsBox heading, int labelLeft, int labelTop, bool grey)
{
    PrintProgram p;
    p.name = std::move(name);
    p.caption = std::move(caption);
    p.templateName = std::move(templ);
    p.heading = heading;
    p.destinationLabelLeft = labelLeft;
    p.destinationLabelTop = labelTop;
    p.greyBackground = grey;
    return p;
}
} // namespace

// The extern declarations in the header give these constants external linkage; a const at
// namespace scope would otherwise be visible in this file only.
const PrintProgram buysheet =
    orderNumberReport(QStringLiteral("buysheet"), QStringLiteral("Print Purchase Orders"), QStringLiteral("{pohdr.orderno}"),
                      QStringLiteral("porder.rpt"), {2280, 600, 3255, 375});
const PrintProgram offersheet =
    orderNumberReport(QStringLiteral("offersheet"), QStringLiteral("Print Customer Quotes"), QStringLiteral("{qthdr.orderno}"),
                      QStringLiteral("quote.rpt"), {2160, 600, 3975, 375});
// Selects on the same field as buysheet; the template is what makes it a different report.
const PrintProgram bidsheet =
    orderNumberReport(QStringLiteral("bidsheet"), QStringLiteral("Print Request for Quote"), QStringLiteral("{pohdr.orderno}"),
                      QStringLiteral("bidsheet.rpt"), {2040, 600, 3975, 375});
// The menu's "Print Customer Invoices": sales orders by number, like the quotes.
const PrintProgram billsheet =
    orderNumberReport(QStringLiteral("billsheet"), QStringLiteral("Print Customer Invoices"), QStringLiteral("{qthdr.orderno}"),
                      QStringLiteral("invoice.rpt"), {2160, 600, 3975, 375});
const PrintProgram buyrollup = orderDateReport(QStringLiteral("buyrollup"), QStringLiteral("Print Purchase Order Summary"),
                                               QStringLiteral("{pohdr.orderdate}"), QStringLiteral("buyrollup.rpt"));
const PrintProgram salesrollup = orderDateReport(QStringLiteral("salesrollup"), QStringLiteral("Print Sales Order Summary"),
                                                 QStringLiteral("{qthdr.orderdate}"), QStringLiteral("salesrollup.rpt"));

const PrintProgram supplierroll = masterList(QStringLiteral("supplierroll"), QStringLiteral("Print Vendor Master List"),
                                             QStringLiteral("supplierroll.rpt"), {2205, 735, 3600, 375}, 375, 1725, true);
const PrintProgram invent = masterList(QStringLiteral("invent"), QStringLiteral("Print Inventory Analysis"),
                                       QStringLiteral("invent.rpt"), {2400, 630, 3615, 375}, 360, 1680, false);
const PrintProgram price = masterList(QStringLiteral("price"), QStringLiteral("Print Price List"), QStringLiteral("price.rpt"),
                                      {2760, 600, 2895, 375}, 360, 1680, false);
const PrintProgram clientroll = masterList(QStringLiteral("clientroll"), QStringLiteral("Print Customer Master List"),
                                           QStringLiteral("clientroll.rpt"), {2130, 735, 3810, 375}, 375, 1725, true);

// A new program must be added to this list as well as defined above, because findPrintProgram
// searches nothing else.
const std::vector<const PrintProgram *> &allPrintPrograms()
{
    // Built on the first call and shared by later ones. It holds addresses of the constants, not
    // copies, so entries can be compared by pointer.
    static const std::vector<const PrintProgram *> all{&bidsheet, &buysheet,  &offersheet,  &billsheet,    &price,
                                                       &invent,   &buyrollup, &salesrollup, &supplierroll, &clientroll};
    return all;
}

// The name must match exactly, case included; an unknown name gives null, which the caller has to
// check.
const PrintProgram *findPrintProgram(const QString &name)
{
    for (const PrintProgram *p : allPrintPrograms())
        if (p->name == name)
            return p;
    return nullptr;
}

// The texts are pasted in unchanged, so they must first pass PrintDialog::checkRangeValue: a
// single quote in an order number would end the quoted value early.
QString selectionFormula(const PrintProgram &program, const QString &from, const QString &to)
{
    switch (program.range) {
    case RangeKind::OrderNumber:
        // For buysheet with its start texts 1 and 9999 this gives {pohdr.orderno} in '1' to
        // '9999'.
        return program.formulaField + QStringLiteral(" in '") + from + QStringLiteral("' to '") + to + QStringLiteral("'");
    case RangeKind::OrderDate:
        // The commas typed by the user separate the arguments of date(). For buyrollup, 1996,03,01
        // and 1996,03,31 give {pohdr.orderdate}>=date(1996,03,01) and
        // {pohdr.orderdate}<=date(1996,03,31), so both end days are included.
        return program.formulaField + QStringLiteral(">=date(") + from + QStringLiteral(") and ") + program.formulaField
               + QStringLiteral("<=date(") + to + QStringLiteral(")");
    case RangeKind::None:
        break;
    }
    // Reached for a master list, which has no range to select on.
    return {};
}

} // namespace qm::print

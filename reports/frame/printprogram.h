#pragma once
// What one print program is: the few things that differ between the print
// programs on the shared print frame. Each program is one of these values.
#include <QString>
#include <QStringList>
#include <vector>

namespace qm::print {

// Which range the user types, if any, and with it the window's layout:
// range reports have the From/To boxes and a taller window.
enum class RangeKind { None, OrderNumber, OrderDate };

struct TwipsBox {
    int left = 0, top = 0, width = 0, height = 0;
};

struct PrintProgram {
    QString name;    // the program's file name
    QString caption; // window caption, also the heading
    RangeKind range = RangeKind::None;
    QString formulaField; // {table.field} the range selects on
    QString rangeStart;   // From at start
    QString rangeEnd;     // To at start
    QString templateName; // report template in the current directory
    TwipsBox heading;
    int destinationLabelLeft = 360;
    int destinationLabelTop = 1680;
    bool greyBackground = false;
};

// Range reports.
extern const PrintProgram buysheet;
extern const PrintProgram offersheet;
extern const PrintProgram bidsheet;
extern const PrintProgram billsheet;
extern const PrintProgram buyrollup;
extern const PrintProgram salesrollup;
// Master lists.
extern const PrintProgram supplierroll;
extern const PrintProgram invent;
extern const PrintProgram price;
extern const PrintProgram clientroll;

// Every print program of the suite, in the menu's order.
const std::vector<const PrintProgram *> &allPrintPrograms();
const PrintProgram *findPrintProgram(const QString &name);

// The record-selection formula of a range report from the two box texts
// (already trimmed and checked).
QString selectionFormula(const PrintProgram &program, const QString &from, const QString &to);

} // namespace qm::print

#pragma once
// What assistive tools (a screen reader) are told about the suite's windows.
// Every box, list, spin box, check box and grid is named by the caption of its
// label, the way a reader of the window sees it; a grid by its caption or its
// window; helper boxes that hold a value out of sight are left out.
#include <QString>

class QWidget;

namespace qm::a11y {

// A caption as a name: without the mnemonic marker and without the trailing
// colon ("Order &No:" gives "Order No").
QString nameFromCaption(const QString &caption);

// Names the window's controls from their labels, each grid from its caption or
// the window's title. A name given by hand is kept.
void nameControls(QWidget *window);

// Names a control by hand where no label stands beside it.
void setName(QWidget *control, const QString &name);

// A box that only holds a value for the form's routines: never shown, and kept
// out of what assistive tools are offered.
void hideFromAssistiveTools(QWidget *box);

// Installs the naming for the whole program: the combos' names from their
// labels, and nameControls on every window as it is shown. Done once.
void install();

} // namespace qm::a11y

#pragma once
// Keys that work alike in every window of the suite: F1 opens the help at the
// program's own section, Escape closes a dialog as its close box does, and
// Ctrl+Tab leaves a grid or list.
#include <QString>
#include <functional>

namespace qm::keys {

// The section of the help file that F1 opens: the program's own file name,
// which is also the name of its section, unless set otherwise.
void setHelpSection(const QString &section);
QString helpSection();

// Starts the suite's help viewer in the current working directory with the
// help file and the program's section (what F1 does); viewer and file are the
// working directory's, else the installed ones.
void openHelp();
// What F1 does instead (the help viewer itself goes to its contents).
void setHelpAction(std::function<void()> action);

// Installs these keys for the whole program. Done once.
void install();

} // namespace qm::keys

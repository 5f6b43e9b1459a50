#pragma once
// Printing a laid-out report on a printer.
#include "pagelayout.h"

class QPrinter;

namespace qm::report {

// Prints every page on a set-up printer; throws ReportError.
void printPages(const LaidOutReport &report, QPrinter &printer);

} // namespace qm::report

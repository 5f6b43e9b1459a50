#pragma once
// What every window program of the suite does once its QApplication exists:
// refuses options it does not know, and gives its windows the suite's icon
// and the desktop entry they belong to.
#include "commandline.h"

#include <optional>

namespace qm::cli {

// Returns the exit code when the program should stop (an answer was given or
// an option refused); `parsed` gets the command line otherwise.
std::optional<int> setUpWindowProgram(const Program &program, Parsed *parsed = nullptr);

} // namespace qm::cli

#pragma once
// The whole of a print program's main(): its print window, shown at start.
namespace qm::print {
struct PrintProgram;
int runPrintProgram(int argc, char **argv, const PrintProgram &program);
} // namespace qm::print

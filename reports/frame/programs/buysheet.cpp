// buysheet: prints purchase orders of an order-number range.
#include "printprogram.h"
#include "runprintprogram.h"

int main(int argc, char **argv) { return qm::print::runPrintProgram(argc, argv, qm::print::buysheet); }

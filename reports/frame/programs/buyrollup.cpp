// buyrollup: prints the purchase order summary of an order-date range.
#include "printprogram.h"
#include "runprintprogram.h"

int main(int argc, char **argv) { return qm::print::runPrintProgram(argc, argv, qm::print::buyrollup); }

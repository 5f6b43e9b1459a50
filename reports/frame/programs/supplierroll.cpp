// supplierroll: prints the vendor master list.
#include "printprogram.h"
#include "runprintprogram.h"

int main(int argc, char **argv) { return qm::print::runPrintProgram(argc, argv, qm::print::supplierroll); }

/*
 * Hands the program's name, its description and a callback that shows the inventory window to the
 * shared window-program runner.
 */
#include "frminventlst.h"
#include "windowprogram.h"

int main(int argc, char **argv)
{
    const qm::cli::Program info{QStringLiteral("stockdesk"),
                                QStringLiteral("Keeps the inventory items with their pricing and stock figures.")};
    return qm::cli::runWindowProgram(argc, argv, info, [] { return qm::cli::showWindow<qm::inventory::FrmInventlst>(); });
}

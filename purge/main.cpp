// purge: the order purge, run from the folder that holds orders.mdb.
#include "purgedialog.h"
#include "windowprogram.h"

int main(int argc, char **argv)
{
    const qm::cli::Program info{QStringLiteral("purge"),
                                QStringLiteral("Deletes purchase orders and invoiced sales dated on or before a cut-off date.")};
    return qm::cli::runWindowProgram(argc, argv, info, [] { return qm::cli::showWindow<qm::batch::PurgeDialog>(); });
}

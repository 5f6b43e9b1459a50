// restock: the inventory update, run from the folder that holds orders.mdb.
#include "postingdialog.h"
#include "windowprogram.h"

int main(int argc, char **argv)
{
    const qm::cli::Program info{
        QStringLiteral("restock"),
        QStringLiteral("Rebuilds every item's quantity on hand, stock value and average cost from the orders.")};
    return qm::cli::runWindowProgram(argc, argv, info, [] { return qm::cli::showWindow<qm::batch::PostingDialog>(); });
}

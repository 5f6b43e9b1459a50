#include "frmcatlst.h"
#include "messagebox.h"
#include "windowprogram.h"

int main(int argc, char **argv)
{
    const qm::cli::Program info{QStringLiteral("groupdesk"), QStringLiteral("Keeps the item category list.")};
    return qm::cli::runWindowProgram(argc, argv, info, [] {
        // The category program's message boxes carry its own title.
        qm::setApplicationTitle(QStringLiteral("Orders"));
        return qm::cli::showWindow<qm::company::frmCatlst>();
    });
}

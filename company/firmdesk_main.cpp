/*
 * Hands the program's description and a callback that shows CompanyDialog to runWindowProgram,
 * whose result becomes the exit code.
 */
#include "companydialog.h"
#include "windowprogram.h"

int main(int argc, char **argv)
{
    const qm::cli::Program info{QStringLiteral("firmdesk"), QStringLiteral("Keeps the company record with its sales tax rate.")};
    return qm::cli::runWindowProgram(argc, argv, info, [] { return qm::cli::showWindow<qm::company::CompanyDialog>(); });
}

/*
 * Starts the export window as a program, handing its name and description to the shared
 * window-program runner.
 */
#include "exportform.h"
#include "windowprogram.h"

int main(int argc, char **argv)
{
    const qm::cli::Program info{QStringLiteral("exportdesk"),
                                QStringLiteral("Exports items, customers, vendors or categories to a comma-separated file.")};
    return qm::cli::runWindowProgram(argc, argv, info, [] { return qm::cli::showWindow<qm::transfer::ExportForm>(); });
}

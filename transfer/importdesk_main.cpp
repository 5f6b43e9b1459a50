/*
 * Starts the import window as a program of its own; the exit code is whatever the shared runner
 * returns.
 */
#include "importform.h"
#include "windowprogram.h"

int main(int argc, char **argv)
{
    const qm::cli::Program info{QStringLiteral("importdesk"),
                                QStringLiteral("Imports items, customers, vendors or categories from a comma-separated file.")};
    return qm::cli::runWindowProgram(argc, argv, info, [] { return qm::cli::showWindow<qm::transfer::ImportForm>(); });
}

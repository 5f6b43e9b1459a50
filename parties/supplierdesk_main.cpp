/*
 * Runs the party list window with the vendor table, texts and layout.
 */
#include "partylistform.h"
#include "windowprogram.h"

int main(int argc, char **argv)
{
    const qm::cli::Program info{QStringLiteral("supplierdesk"), QStringLiteral("Keeps the vendor list.")};
    return qm::cli::runWindowProgram(argc, argv, info, [] {
        auto program = std::make_unique<qm::parties::PartyProgram>(qm::parties::vendorSide());
        auto list = qm::cli::showWindow<qm::parties::FrmVendlst>(*program);
        // A pair destroys its second member first, so the form never outlives its program.
        return std::pair(std::move(program), std::move(list)); // the list goes first
    });
}

/*
 * Runs the party list window with the customer table, texts and layout.
 */
#include "partylistform.h"
#include "windowprogram.h"

int main(int argc, char **argv)
{
    const qm::cli::Program info{QStringLiteral("clientdesk"), QStringLiteral("Keeps the customer list.")};
    return qm::cli::runWindowProgram(argc, argv, info, [] {
        // On the heap, so the form's reference stays valid when the pointer moves.
        auto program = std::make_unique<qm::parties::PartyProgram>(qm::parties::customerSide());
        auto list = qm::cli::showWindow<qm::parties::PartyListForm>(*program);
        return std::pair(std::move(program), std::move(list)); // the list goes first
    });
}

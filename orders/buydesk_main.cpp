/*
 * Runs the purchase side of the order program, starting with its order list window.
 */
#include "orderlistform.h"
#include "windowprogram.h"

int main(int argc, char **argv)
{
    const qm::cli::Program info{QStringLiteral("buydesk"), QStringLiteral("Keeps purchase orders and requests for quote.")};
    return qm::cli::runWindowProgram(argc, argv, info, [] {
        auto program = std::make_unique<qm::orders::OrderProgram>(qm::orders::purchaseSide());
        auto list = qm::cli::showWindow<qm::orders::OrderListForm>(*program);
        // A pair destroys its second member before its first, so the list never outlives the
        // program it refers to.
        return std::pair(std::move(program), std::move(list)); // the list goes first
    });
}

#include "pricing.h"

#include <cmath>

namespace qm::inventory {

namespace {
// A figure that cannot be computed (a markup of exactly 1 leaves no price to
// suggest; an overflow) is stored as 0 rather than as an infinity.
double finiteOrZero(double v) { return std::isfinite(v) ? v : 0.0; }

double suggestedPrice(double unitCost, double markup)
{
    const double divisor = 1.0 - markup;
    if (divisor == 0.0)
        return 0.0;
    return finiteOrZero(unitCost / divisor); // a markup above 1 gives a negative price, kept as computed
}
} // namespace

PriceFigures itemFormPrices(double unitCost, double markup, double sellPrice)
{
    PriceFigures f;
    if (markup > 0 && unitCost > 0) {
        f.suggested = suggestedPrice(unitCost, markup);
        if (sellPrice > 0) {
            f.profit = finiteOrZero(sellPrice - unitCost);
            f.margin = finiteOrZero(f.profit / sellPrice);
        }
    }
    return f;
}

PriceFigures listPrices(double unitCost, double markup, double sellPrice)
{
    PriceFigures f;
    if (markup > 0)
        f.suggested = suggestedPrice(unitCost, markup);
    f.profit = finiteOrZero(sellPrice - unitCost);
    if (sellPrice > 0)
        f.margin = finiteOrZero(f.profit / sellPrice);
    return f;
}

double averageCost(double inventValue, double inventQty)
{
    if (inventValue > 0 && inventQty > 0)
        return finiteOrZero(inventValue / inventQty);
    return 0.0;
}

} // namespace qm::inventory

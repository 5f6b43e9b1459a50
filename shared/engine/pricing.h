#pragma once
// The derived figures of an item. The item form and the inventory list fill
// them under different conditions, and users rely on both: the form leaves
// profit and margin at 0 unless markup, unit cost and sell price are all
// positive; the list always takes profit as sell price less cost. Both
// routines sit here side by side so the difference stays visible.
namespace qm::inventory {

struct PriceFigures {
    double suggested = 0;
    double profit = 0;
    double margin = 0;
};

// The item form's rules, applied each time a record is stored.
PriceFigures itemFormPrices(double unitCost, double markup, double sellPrice);
// The list's rules, applied after a change in Unit Cost, Markup % or Sell Price.
PriceFigures listPrices(double unitCost, double markup, double sellPrice);
// Average cost per unit: value / quantity when both are above 0, else 0.
double averageCost(double inventValue, double inventQty);

} // namespace qm::inventory

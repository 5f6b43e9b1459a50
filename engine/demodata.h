#pragma once
#include <QString>

namespace qm {
class Database;
namespace makedb {
// A small, realistic trading business: company, categories, vendors,
// customers, items, orders of all four types, and the items' stock figures
// as the inventory update computes them from those orders.
void fillDemo(Database &db);
// The inventory update's computation of every item's quantity, value and
// average cost from the PO and IV orders.
void postStock(Database &db);
struct Size {
    int items = 0, parties = 0, orders = 0, sales = 0, lines = 0;
};
// A large synthetic data set for benchmarks.
void fillSynthetic(Database &db, const Size &size);
} // namespace makedb
} // namespace qm

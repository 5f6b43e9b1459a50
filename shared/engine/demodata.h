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

// Makes the new database file `path` (never over an existing file) and fills
// it with the demo business and/or a synthetic data set when asked. A file
// that could not be filled is removed again. Throws DbError.
void makeDatabase(const QString &path, bool demo, const Size *synthetic = nullptr);
} // namespace makedb
} // namespace qm

#pragma once
#include <QString>

namespace qm {
class Database;
namespace makedb {
// A small, realistic trading business.
void fillDemo(Database &db);
struct Size {
    int items = 0, parties = 0, orders = 0, sales = 0, lines = 0;
};
// A large synthetic data set for benchmarks.
void fillSynthetic(Database &db, const Size &size);
} // namespace makedb
} // namespace qm

#pragma once
// Name patterns of the search dialogs: "*" any run of characters, "?" one
// character, everything else literal; letter case is ignored (also outside ASCII).
#include <QString>

struct sqlite3;

namespace qm::pattern {

bool matches(const QString &pattern, const QString &value);
// Registers qm_like(pattern, value) on a connection; NULL value never matches.
void registerFunctions(sqlite3 *db);

} // namespace qm::pattern

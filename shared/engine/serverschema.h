#pragma once
// The nine tables as a PostgreSQL database holds them, with the same refusals
// as the file: citext for every text field (equality, sorting and unique keys
// without regard to the case of ASCII letters, as the file's NOCASE, in a
// database of character type "C"), named
// checks for widths, numbers and real dates, a hidden identity column "rowid"
// as the stable key of each row, qm_like() for the name patterns, and the
// marker table that tells the suite's database from a foreign one.
#include <QString>
#include <QStringList>

namespace qm::serverschema {

constexpr const char *MarkerTable = "qm_suite";
// The two keys of the advisory lock every desk holds shared while it has the
// database open, and the compaction exclusively.
constexpr int LockClass = 0x51554C4D;
constexpr int OpenLockId = 1;

// Everything makedb runs, in one transaction, on an empty database.
QStringList createStatements();
// True when the database compares keys as the file does (UTF-8, ASCII
// letters without case, text order) and folds any letter in patterns: the
// statement gives one boolean.
QString caseFoldingCheck();

} // namespace qm::serverschema

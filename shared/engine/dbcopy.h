#pragma once
// Every row of the nine tables from one database of the suite into another,
// in table order, in one transaction of the target: a business moves from
// the file to the server and back, and the server's compaction writes its
// backup file. The target must hold no rows; the copy is checked (row counts
// and the totals of every number field and text length, per table) before
// it is committed, so a copy that does not match leaves the target empty.
#include <QString>
#include <functional>

namespace qm {

class Database;

// Told after each table: its name and the rows copied so far.
using TableCopyProgress = std::function<void(const QString &table, qint64 rows)>;

// Throws DbError; on any failure nothing is stored in the target.
void copyDatabase(Database &from, Database &to, const TableCopyProgress &progress = {});

// True when none of the nine tables holds a row.
bool isEmptyDatabase(Database &db);

} // namespace qm

#pragma once
// "Compact Files" without the window: compacts orders.mdb of a folder through
// the compacted copy ordbkp.mdb, and replaces orders.mdb in one step so that it
// is at every moment either the old database or the compacted one.
#include <QString>
#include <functional>

namespace qm {

// The last step: puts the finished copy at `from` in place of the database at
// `to`, atomically. Returns false when it could not; `to` is then unchanged.
using ReplaceStep = std::function<bool(const QString &from, const QString &to)>;

// rename(2) of `from` over `to`, then the folder's entry made durable.
bool replaceByRename(const QString &from, const QString &to);

// The file names of the compaction, in `dir`.
QString ordersPathIn(const QString &dir);
QString backupPathIn(const QString &dir);

// Compacts `dir`/orders.mdb:
//  1. takes the exclusive lock (refused while any other program has it open)
//     and holds it to the end, so no program opens the file meanwhile;
//  2. deletes an old ordbkp.mdb, whatever the letter case of its name;
//  3. compacts orders.mdb into ordbkp.mdb;
//  4. copies ordbkp.mdb to a temporary file beside orders.mdb, flushed to disk
//     and checked by the engine;
//  5. removes journal files left by the old database, so the engine never
//     applies them to the new file;
//  6. `replace` puts the copy in place of orders.mdb.
// Afterwards orders.mdb is compacted and ordbkp.mdb is a copy of it. Throws
// qm::DbError when a step fails; orders.mdb is then the database it was.
// A folder whose connection file chooses a server database compacts that
// database instead (compactServerOrders).
void compactOrders(const QString &dir, const ReplaceStep &replace = replaceByRename);

// Compacts the server database of `dir`/orders.conn: refused while any other
// desk has it open (and keeps new desks out meanwhile); writes ordbkp.mdb in
// `dir` as an ordinary suite file with every row of the nine tables, checked
// against the server's row counts and totals and by the file engine; then
// compacts the server's tables. Deletes no data. Throws qm::DbError.
void compactServerOrders(const QString &dir);

// Whether the file at path is a whole database by the file engine's own
// check. Throws qm::DbError when not.
void checkWholeFile(const QString &path);

} // namespace qm

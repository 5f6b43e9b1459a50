#pragma once
// Keeping the database safe: a checked copy taken while others work, putting
// a copy back in place of orders.mdb, and the engine's integrity check.
// Everything here throws qm::DbError; nothing shows a window.
#include <QDateTime>
#include <QString>
#include <atomic>
#include <functional>

namespace qm {

class Database;
struct TableDef;

// Told how far a long run has come; returns false to stop it (the run then
// throws ErrInterrupted and leaves nothing half made).
using ProgressFn = std::function<bool(qint64 done, qint64 total)>;

// Checks the whole database one table at a time, so a large file never holds
// one long read. Throws ErrNotADatabase with the damage found, ErrInterrupted
// when `stop` becomes true, or the engine's error.
void checkIntegrity(Database &db, const std::atomic_bool *stop = nullptr, const ProgressFn &progress = {});

// Called where a row that was read before is found missing: a row another
// program deleted is gone from its table's indexes too, while a damaged page
// loses it from the table alone. Throws ErrNotADatabase when the table is
// damaged; returns when the row was really deleted.
void checkMissingRow(Database &db, const TableDef &table, qint64 rowid);

// What the check of a database file found.
struct IntegrityResult {
    enum Outcome { Whole, Damaged, NotChecked } outcome = NotChecked;
    QString detail; // the damage or why it was not checked, in the suite's words
};
// Opens the file as every program does and checks it. A missing file, a lock
// held by a compaction or a stop is NotChecked; a foreign, damaged or
// incomplete file is Damaged.
IntegrityResult checkDatabaseFile(const QString &path, const std::atomic_bool *stop = nullptr);

// The default name of a backup taken on `date`: orders-YYYY-MM-DD.mdb.
QString backupFileName(const QDate &date);
// The name the replaced database keeps beside the restored one:
// orders-replaced-YYYY-MM-DD-HHMM.mdb.
QString replacedFileName(const QDateTime &when);

// Copies the live database at `source` into `target` while other programs
// keep working: a consistent snapshot by the engine's online backup, checked
// by the engine before it takes the target's name. On any failure no file is
// left at `target` (an older file of that name stays as it was).
void backupDatabase(const QString &source, const QString &target, const ProgressFn &progress = {});

// Refuses `path` unless it is a whole database of the suite: its header, its
// tables and fields, and the engine's check: Full also compares every index
// with its table, Pages proves every page is there and well formed.
enum class CheckDepth { Full, Pages };
void checkSuiteFile(const QString &path, CheckDepth depth = CheckDepth::Full);

// The steps of a restore, for tests that stop it part way.
enum class RestoreStep { Locked, Copied, Checked, OldKept, JournalsRemoved, Replaced };
using RestoreHook = std::function<void(RestoreStep)>;

// Throws when `dir` works on a server database: its orders.mdb is not the
// database its programs use, so a restore there would change nothing.
void refuseRestoreOnServer(const QString &dir);

// Puts the backup `backupFile` in place of `dir`/orders.mdb (refused on a
// server folder, see above):
//  1. takes the compaction's exclusive lock (refused while any other program
//     has the database open) and holds it to the end;
//  2. copies the backup beside orders.mdb and checks the copy (checkSuiteFile);
//  3. keeps the database being replaced as orders-replaced-YYYY-MM-DD-HHMM.mdb
//     (a further link to the same file, so it is whole at every moment);
//  4. puts the copy in place of orders.mdb in one rename.
// A crash at any point leaves orders.mdb either the old database or the
// restored one. Returns the path of the kept file (empty when there was no
// orders.mdb to keep).
QString restoreDatabase(const QString &dir, const QString &backupFile, const QDateTime &now = QDateTime::currentDateTime(),
                        const RestoreHook &hook = {});

} // namespace qm

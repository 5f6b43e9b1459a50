#pragma once
// Opening a server database as the suite does: refuse a foreign database
// (no marker) or one that lacks a table or field, writing nothing; and the
// open-lock, a session advisory lock that every desk holds shared while it
// has the database open and the compaction takes exclusively. The server
// drops a session's locks when its connection ends, however the desk ends.
#include <QString>

namespace qm {

class PgConnection;

namespace serveropen {

// Throws DbError(ErrNotADatabase) unless the database is the suite's, of a
// version this program reads, with every table and field.
void checkDatabase(PgConnection &c);

// Takes this connection's shared open-lock; while a compaction holds it
// exclusively, waits up to waitMs, then throws DbError(ErrCompacting).
void takeShared(PgConnection &c, int waitMs = 5000);
// The exclusive lock; false while any other session holds the lock.
bool tryExclusive(PgConnection &c);
void releaseExclusive(PgConnection &c);
// True when a session other than this one holds the open-lock.
bool heldElsewhere(PgConnection &c);
// The user tables of the current schema (makedb refuses a database with any).
int tableCount(PgConnection &c);
// Makes the nine tables and the marker in an existing, empty database, all or
// nothing. Refuses a database that has tables already, or that does not
// compare text as the file does (its encoding, character type or order).
void makeTables(PgConnection &c);

} // namespace serveropen
} // namespace qm

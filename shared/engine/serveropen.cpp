/*
 * Checks, locks and fills a server database through a connection the caller supplies. Opening
 * relies on checkDatabase(), which only reads, and on a shared advisory lock; compaction asks for
 * the same lock exclusively, so the two keep each other out. Making a new database runs in one
 * transaction, which also tests how the server compares text. The functions keep no state of their
 * own: the locks belong to the server session behind the connection.
 */
#include "serveropen.h"
#include "dberror.h"
#include "pgconnection.h"
#include "schema.h"
#include "serverschema.h"

#include <QSet>
#include <QThread>

namespace qm::serveropen {

namespace {

// Every lock call and the query on pg_locks use this one pair; if they differed, desks and
// compaction would no longer see each other.
QVariantList lockKeys() { return {serverschema::LockClass, serverschema::OpenLockId}; }

} // namespace

void checkDatabase(PgConnection &c)
{
    const QString marker = QLatin1String(serverschema::MarkerTable);
    // Read from the catalog first, so that a foreign database meets no
    // failing statement, let alone a write.
    PgResult have = c.exec("SELECT table_name::text, column_name::text FROM information_schema.columns "
                           "WHERE table_schema = current_schema()",
                           {}, "open", false);
    // Names are upper-cased on both sides, because the server folds unquoted names, such as the
    // marker's, to lower case. Columns are kept as TABLE.FIELD, so one set answers for all tables.
    QSet<QString> tables, columns;
    for (int r = 0; r < have.rows(); ++r) {
        const QString t = have.value(r, 0).toString().toUpper();
        tables.insert(t);
        columns.insert(t + QLatin1Char('.') + have.value(r, 1).toString().toUpper());
    }
    if (!tables.contains(marker.toUpper()))
        throw DbError(ErrNotADatabase, QStringLiteral("The database %1 is not an order database of this suite.").arg(c.label()),
                      QStringLiteral("open"));
    PgResult m = c.exec(QByteArray("SELECT application_id, version FROM ") + serverschema::MarkerTable, {}, "open", false);
    // The marker must hold exactly one row; an empty one, or one with several rows, counts as
    // foreign.
    if (m.rows() != 1 || m.int64(0, 0) != schema::ApplicationId)
        throw DbError(ErrNotADatabase, QStringLiteral("The database %1 is not an order database of this suite.").arg(c.label()),
                      QStringLiteral("open"));
    // Only a higher version is refused; an equal or lower one goes on to the table check.
    if (m.int64(0, 1) > schema::Version)
        throw DbError(ErrNotADatabase,
                      QStringLiteral("The database %1 was made by a newer version of the suite and cannot "
                                     "be opened by this one.")
                          .arg(c.label()),
                      QStringLiteral("open"));
    // Stops at the first gap, so the message names one missing table or field even when there are
    // more. Additional tables and columns are accepted.
    for (const auto &t : schema::tables()) {
        if (!tables.contains(t.name.toUpper()))
            throw DbError(ErrNotADatabase,
                          QStringLiteral("The database %1 is damaged: its table %2 is missing.").arg(c.label(), t.name),
                          QStringLiteral("open"));
        for (const auto &f : t.fields)
            if (!columns.contains(t.name.toUpper() + QLatin1Char('.') + f.name.toUpper()))
                throw DbError(
                    ErrNotADatabase,
                    QStringLiteral("The database %1 is damaged: its table %2 has no field %3.").arg(c.label(), t.name, f.name),
                    QStringLiteral("open"));
    }
}

// Polls instead of blocking in the server, so the wait has an end. With waitMs at 5000 it tries at
// 0, 100 and so on up to 5000, 51 times in all; with 0 it tries once. Time spent in the queries is
// not counted.
void takeShared(PgConnection &c, int waitMs)
{
    for (int waited = 0;; waited += 100) {
        PgResult r = c.exec("SELECT pg_try_advisory_lock_shared(?::integer, ?::integer)", lockKeys(), "open");
        if (r.value(0, 0).toBool())
            return;
        if (waited >= waitMs)
            throw DbError(ErrCompacting,
                          QStringLiteral("The database %1 is being compacted by the main menu. "
                                         "Try again in a moment.")
                              .arg(c.label()),
                          QStringLiteral("open"));
        QThread::msleep(100);
    }
}

// Does not wait: a single desk with the shared lock makes it return false at once. Locks held by
// this same session do not stand in its way.
bool tryExclusive(PgConnection &c)
{
    PgResult r = c.exec("SELECT pg_try_advisory_lock(?::integer, ?::integer)", lockKeys(), "compact");
    return r.value(0, 0).toBool();
}

// Gives back one hold; the server counts repeated locks of a session, so each successful
// tryExclusive() needs its own release.
void releaseExclusive(PgConnection &c) { c.exec("SELECT pg_advisory_unlock(?::integer, ?::integer)", lockKeys(), "compact"); }

bool heldElsewhere(PgConnection &c)
{
    // For a lock taken with two integer keys, pg_locks shows the first as classid, the second as
    // objid, and objsubid 2. Requests still waiting are left out by l.granted, and this session by
    // its pid.
    PgResult r = c.exec("SELECT count(*) FROM pg_locks l JOIN pg_database d ON d.oid = l.database "
                        "WHERE d.datname = current_database() AND l.locktype = 'advisory' AND l.classid = ?::integer::oid "
                        "AND l.objid = ?::integer::oid AND l.objsubid = 2 AND l.pid <> pg_backend_pid() AND l.granted",
                        lockKeys(), "open");
    return r.int64(0, 0) > 0;
}

int tableCount(PgConnection &c)
{
    PgResult r =
        c.exec("SELECT count(*) FROM information_schema.tables WHERE table_schema = current_schema()", {}, "make database", false);
    return int(r.int64(0, 0));
}

void makeTables(PgConnection &c)
{
    // Checked before the transaction begins, so a database already in use is refused without a
    // single write.
    if (const int n = tableCount(c))
        throw DbError(ErrFileExists,
                      QStringLiteral("The database %1 holds %2 table(s) already; the suite's tables are made "
                                     "only in an empty database.")
                          .arg(c.label())
                          .arg(n),
                      QStringLiteral("make database"));
    // The server can roll back CREATE statements too, so a failure halfway leaves none of the
    // tables behind.
    c.execScript("BEGIN", "make database");
    try {
        for (const QString &s : serverschema::createStatements())
            c.exec(s.toUtf8(), {}, "make database", false);
        // Has to follow the create statements, because it uses the citext type and the qm_like
        // function they make. A false answer throws, and the rollback removes everything again.
        PgResult folds = c.exec(serverschema::caseFoldingCheck().toUtf8(), {}, "make database", false);
        if (!folds.value(0, 0).toBool())
            throw DbError(ErrNotADatabase,
                          QStringLiteral("The database %1 does not compare text as the suite needs; make it with "
                                         "ENCODING 'UTF8' and LC_CTYPE and LC_COLLATE 'C' (createdb --encoding=UTF8 "
                                         "--locale=C --template=template0).")
                              .arg(c.label()),
                          QStringLiteral("make database"));
        c.execScript("COMMIT", "make database");
    } catch (...) {
        // On a broken connection a ROLLBACK could not be sent and might hide the first error; the
        // server drops the open transaction itself when the session ends.
        if (!c.isBroken())
            c.execScript("ROLLBACK", "make database");
        throw;
    }
}

} // namespace qm::serveropen

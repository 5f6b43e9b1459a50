/*
 * Opens either a local SQLite file or the server database that a connection file names, and puts
 * one Database object in front of both. Opening settles which kind it is; after that most calls
 * pass straight to the connection in Private, and a few branch on m_server. A local file is locked
 * first, then opened, then checked against the schema, and the destructor undoes this in reverse.
 * Statements come from prepare, exec or cached, while nested Transaction guards share a depth
 * counter and a doomed flag kept in the Database.
 */
#include "database.h"
#include "backend.h"
#include "connectionfile.h"
#include "dbcopy.h"
#include "pgbackend.h"
#include "pgconnection.h"
#include "schema.h"
#include "serveropen.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace qm {

namespace {

QString errnoText(int e) { return QString::fromLocal8Bit(std::strerror(e)); }

} // namespace

// The connection is null until openInternal or openServer fills it in, so the destructor must also
// cope with an object whose opening failed halfway.
struct Database::Private {
    // Also empty under the compaction's exclusive lock, which this object borrows and must not
    // release.
    QString lockKey; // shared lock taken by this connection; empty when none
    std::unique_ptr<backend::Connection> connection;
    // Finalized before the connection closes.
    mutable QHash<QByteArray, Statement *> statements;
    // Holds names found or made by ensureSortIndex, so that repeated sorts skip the lookup. A name
    // that could not be made is not entered, and is tried again.
    QSet<QString> sortIndexes; // known to be in the file
};

// The separator is added only where it is lacking: "/data" gives "/data/orders.mdb", and "/" gives
// "/orders.mdb" rather than "//orders.mdb".
QString Database::pathIn(const QString &dir, const QString &fileName)
{
    QString d = QDir::toNativeSeparators(dir.isEmpty() ? QDir::currentPath() : dir);
    const QChar sep = QDir::separator();
    if (!d.endsWith(sep))
        d += sep;
    return d + fileName;
}

QString Database::defaultPath() { return pathIn(QDir::currentPath()); }

Database::Database(const QString &path, std::unique_ptr<Private> p) : m_path(path), d(std::move(p)) {}

// The order matters: cached statements belong to the connection and go before it, and the file
// lock is given back last, so that no other program gets the file while this connection is still
// open.
Database::~Database()
{
    for (Statement *st : std::as_const(d->statements))
        delete st;
    d->statements.clear();
    d->connection.reset();
    if (!d->lockKey.isEmpty())
        filelock::release(d->lockKey);
}

void Database::setBusyTimeout(int ms)
{
    m_busyTimeoutMs = ms;
    d->connection->setBusyTimeout(ms);
}

// A table without a unique field answers false without a query. For a table T with unique field F
// the local index is looked up as "T_F", the server's as "t.f".
bool Database::hasUniqueIndex(const TableDef &t) const
{
    if (t.uniqueField.isEmpty())
        return false;
    if (m_server) {
        // Named on the server as its checks are: "TABLE.FIELD", in lower case.
        return exec(QStringLiteral("SELECT 1 FROM pg_index i JOIN pg_class c ON c.oid = i.indexrelid "
                                   "WHERE c.relname = ? AND i.indisunique"),
                    {(t.name + QLatin1Char('.') + t.uniqueField).toLower()}, "look up index")
            .next();
    }
    return exec(QStringLiteral("SELECT 1 FROM pragma_index_list(?1) WHERE name = ?2 AND \"unique\" = 1"),
                {t.name, t.name + QStringLiteral("_") + t.uniqueField}, "look up index")
        .next();
}

// Returns false when the schema names no sort index for this field. Otherwise the answer comes
// from the remembered names, then from the file's own catalogue, and last from an attempt to make
// the index.
bool Database::ensureSortIndex(const TableDef &t, const QString &field)
{
    const QString name = schema::sortIndexName(t, field);
    if (name.isEmpty())
        return false;
    if (d->sortIndexes.contains(name))
        return true;
    if (m_server) {
        // A server database is made with every sort index (makedb --conn).
        d->sortIndexes.insert(name);
        return true;
    }
    bool present = exec(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = ? COLLATE NOCASE"), {name},
                        "look up index")
                       .next();
    // Never inside the user's own transaction, where a rollback would take
    // the index away again; and only a short wait for another writer, so
    // that a click on a busy file does not hang.
    if (!present && m_txDepth == 0 && !d->connection->inTransaction()) {
        constexpr int ShortWaitMs = 250;
        // setBusyTimeout overwrites m_busyTimeoutMs, so the old value is kept here to be put back
        // below. With the default of 5000 the attempt waits 250 ms; a timeout already set to 100
        // stays 100.
        const int wait = m_busyTimeoutMs;
        setBusyTimeout(std::min(wait, ShortWaitMs));
        try {
            prepare(schema::sortIndexStatement(t, field), "make index").run();
            present = true;
        } catch (const DbError &) {
            // Read-only, locked, or no room: sorted without the index.
        }
        setBusyTimeout(wait);
    }
    if (present)
        d->sortIndexes.insert(name);
    return present;
}

void Database::copyInto(const QString &dst, const QString &shownDst, const backend::CopyProgress &progress) const
{
    // create() refuses a file that exists, so the caller's empty dst is removed first. The
    // callback counts before it reports, so the first report is 1 of the number of schema tables;
    // a false answer from progress becomes an exception that ends the copy.
    if (m_server) {
        // A server database is backed up as an ordinary suite file holding
        // its rows as they stand at one moment, checked before it is kept.
        QFile::remove(dst);
        create(dst);
        auto file = open(dst);
        const qint64 tables = qint64(schema::tables().size());
        qint64 done = 0;
        copyDatabase(const_cast<Database &>(*this), *file, [&](const QString &, qint64) {
            if (progress && !progress(++done, tables))
                throw DbError(ErrInterrupted, QStringLiteral("The backup was stopped; %1 was not written.").arg(shownDst),
                              QStringLiteral("backup"));
        });
        return;
    }
    d->connection->copyInto(dst, shownDst, progress, "backup");
}

void Database::setStopFlag(const std::atomic_bool *stop) { d->connection->setStopFlag(stop); }

qint64 Database::lastInsertId() const { return d->connection->lastInsertId(); }

qint64 Database::changes() const { return d->connection->changes(); }

std::shared_ptr<Database> Database::open(const QString &path)
{
    const QString conn = connectionFileFor(path);
    if (!conn.isEmpty())
        return openServer(conn, false);
    return openInternal(path, LockMode::Shared);
}

// With a connection file in /data, "/data/orders.mdb" stands for that connection file, while
// "/data/other.mdb" gives an empty string and is opened as a local file. The .conn ending is
// matched in either case, the name orders.mdb exactly.
QString Database::connectionFileFor(const QString &path)
{
    const QFileInfo fi(path);
    if (fi.fileName().endsWith(QStringLiteral(".conn"), Qt::CaseInsensitive))
        return path;
    // The folder's connection file wins over its orders.mdb.
    if (fi.fileName() == QLatin1String(FileName) && connectionfile::existsIn(fi.absolutePath()))
        return connectionfile::pathIn(fi.absolutePath());
    return {};
}

std::shared_ptr<Database> Database::openServer(const QString &connectionFile, bool alone)
{
    const QString conninfo = connectionfile::read(connectionFile);
    std::shared_ptr<Database> db(new Database(connectionFile, std::make_unique<Private>()));
    db->m_server = true;
    db->d->connection = backend::server::open(conninfo, alone, DefaultBusyTimeoutMs);
    return db;
}

std::shared_ptr<Database> Database::openAlone(const QString &connectionFile) { return openServer(connectionFile, true); }

// Uses a short-lived connection of its own, closed on return, so no Database need be opened to
// ask.
bool Database::serverHasTables(const QString &connectionFile)
{
    PgConnection c(connectionfile::read(connectionFile));
    return serveropen::tableCount(c) > 0;
}

std::shared_ptr<Database> Database::openInternal(const QString &path, LockMode mode)
{
    const QFileInfo fi(path);
    if (!fi.exists())
        throw DbError(ErrFileNotFound, QStringLiteral("Could not find file '%1'.").arg(path));
    if (!fi.isFile())
        throw DbError(ErrNotADatabase, QStringLiteral("'%1' is not a file.").arg(path));

    // The lock key goes into Private as soon as the lock is taken, because Private is handed to
    // the Database whose destructor releases it.
    auto p = std::make_unique<Private>();
    int fd = -1;
    if (mode == LockMode::Shared) {
        p->lockKey = filelock::acquireShared(path);
        fd = filelock::descriptorOf(p->lockKey);
    } else {
        fd = filelock::descriptorOf(filelock::keyOf(path)); // the compaction's exclusive lock
    }
    // From here on the destructor gives back the lock and the connection.
    std::shared_ptr<Database> db(new Database(path, std::move(p)));
    // Without a descriptor no lock is held on the file, so work stops before the engine touches
    // it.
    if (fd < 0)
        throw DbError(ErrLocked, QStringLiteral("The database '%1' is not held for this work.").arg(path));
    db->d->connection = backend::sqlite::open(path, fd, DefaultBusyTimeoutMs);
    // Check every table and field before anything is written.
    db->checkTables();
    // Comes after the check, so that a file refused by checkTables does not get this far.
    db->d->connection->settle();
    return db;
}

// Names are compared in capitals, so a field written in another case still counts. A table that
// reports no fields is taken as missing; extra tables and fields are let through.
void Database::checkTables() const
{
    for (const auto &t : schema::tables()) {
        QSet<QString> have;
        for (const QString &name : d->connection->fieldsOf(t.name))
            have.insert(name.toUpper());
        if (have.isEmpty())
            throw DbError(ErrNotADatabase, QStringLiteral("'%1' is damaged: its table %2 is missing.").arg(m_path, t.name),
                          QStringLiteral("open"));
        for (const auto &f : t.fields)
            if (!have.contains(f.name.toUpper()))
                throw DbError(ErrNotADatabase,
                              QStringLiteral("'%1' is damaged: its table %2 has no field %3.").arg(m_path, t.name, f.name),
                              QStringLiteral("open"));
    }
}

void Database::create(const QString &path)
{
    const QString conn = connectionFileFor(path);
    if (!conn.isEmpty()) {
        PgConnection c(connectionfile::read(conn));
        serveropen::makeTables(c);
        return;
    }
    // O_EXCL: an existing file is never touched, even one made a moment ago.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        if (errno == EEXIST)
            throw DbError(ErrFileExists, QStringLiteral("'%1' exists already; it is not overwritten.").arg(path));
        throw DbError(ErrIo, QStringLiteral("Could not make the file '%1': %2.").arg(path, errnoText(errno)));
    }
    ::close(fd);
    // The file just made is still empty and is ours, so on failure it can be removed together with
    // the side files SQLite may have left next to it. The error is thrown again with the path and
    // the engine's description.
    try {
        backend::sqlite::create(path, schema::createStatements());
    } catch (const DbError &e) {
        QFile::remove(path);
        QFile::remove(path + QStringLiteral("-wal"));
        QFile::remove(path + QStringLiteral("-shm"));
        QFile::remove(path + QStringLiteral("-journal"));
        throw DbError(ErrEngine, QStringLiteral("Could not make the database '%1': %2").arg(path, e.description()));
    }
}

Statement Database::prepare(const QString &sql, const char *where) const
{
    const QByteArray s8 = sql.toUtf8();
    return Statement(d->connection->prepare(s8, false, where));
}

Statement Database::exec(const QString &sql, const QVariantList &values, const char *where) const
{
    Statement st = prepare(sql, where);
    st.bindAll(values);
    st.start();
    return st;
}

// The SQL text is the key, so a later call with the same text gets the same statement, and its
// where is not used. Pointers are stored so that the returned reference stays valid when the hash
// grows.
Statement &Database::cached(const QByteArray &sql, const char *where) const
{
    auto it = d->statements.constFind(sql);
    if (it != d->statements.constEnd())
        return **it;
    auto *st = new Statement(d->connection->prepare(sql, true, where));
    d->statements.insert(sql, st);
    return *st;
}

Database::Transaction::Transaction(Database &db) : m_db(db)
{
    // A transaction the engine has open already (begun outside this guard)
    // is joined, not begun again.
    if (m_db.m_txDepth == 0 && !m_db.d->connection->inTransaction()) {
        // If this throws, the depth has not been raised yet and no destructor runs for the guard,
        // so the counter stays right.
        m_db.d->connection->beginWrite("begin transaction");
        m_outer = true;
        m_db.m_txDoomed = false;
    }
    ++m_db.m_txDepth;
}

// An inner level merely steps the depth down; the outermost one writes. Example: outer at depth 1,
// inner at 2; the inner is left without commit, so the depth returns to 1 and the work is doomed.
// The outer commit() then rolls back, sets the depth to 0 and throws.
void Database::Transaction::commit()
{
    if (m_done)
        return;
    if (m_outer) {
        if (m_db.m_txDoomed) {
            m_db.d->connection->rollback();
            // Set before the throw, so that the destructor neither rolls back nor lowers the depth
            // a second time.
            m_done = true;
            --m_db.m_txDepth;
            m_db.m_txDoomed = false;
            throw DbError(ErrInnerFailed, QStringLiteral("A step of the work failed, so none of it was stored."),
                          QStringLiteral("commit"));
        }
        m_db.d->connection->commit("commit"); // on failure the destructor rolls back
    }
    m_done = true;
    --m_db.m_txDepth;
}

Database::Transaction::~Transaction()
{
    if (m_done)
        return;
    --m_db.m_txDepth;
    if (m_outer) {
        m_db.d->connection->rollback();
        m_db.m_txDoomed = false;
    } else {
        // An inner level cannot undo its own part alone, so it leaves a mark for the outer
        // commit() to find.
        m_db.m_txDoomed = true;
    }
}

// Does not count in m_txDepth, so inTransaction() stays false while a snapshot is open.
Database::ReadSnapshot::ReadSnapshot(Database &db) : m_db(db) { m_db.d->connection->beginRead("begin reading"); }

Database::ReadSnapshot::~ReadSnapshot()
{
    if (!m_ended)
        m_db.d->connection->rollback();
}

void Database::ReadSnapshot::end()
{
    m_db.d->connection->commit("end reading");
    // Reached only when the commit succeeded; after a failure the destructor still rolls back.
    m_ended = true;
}

void Database::compactDatabase(const QString &src, const QString &dst)
{
    if (QFileInfo::exists(dst))
        throw DbError(ErrFileExists, QStringLiteral("'%1' exists already; it is not overwritten.").arg(dst));
    // Declared outside the try block, so the exclusive lock outlasts the database opened inside it
    // and the removal of a failed copy. It stays null when this program holds the exclusive lock
    // already, and that lock is then left to its holder.
    std::unique_ptr<ExclusiveLock> own;
    const filelock::Held held = filelock::heldHere(src);
    if (held == filelock::Held::Shared)
        throw DbError(ErrLocked, QStringLiteral("'%1' is open in this program.").arg(src));
    if (held == filelock::Held::None)
        own = ExclusiveLock::acquire(src);
    try {
        auto db = openInternal(src, LockMode::UnderExclusive);
        db->d->connection->compactInto(dst, "compact");
    } catch (...) {
        QFile::remove(dst); // no half-written copy is left behind
        throw;
    }
}

} // namespace qm

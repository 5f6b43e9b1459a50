/*
 * Opens, creates and compacts the SQLite order database and turns engine errors into DbError.
 * Beside SQLite's own locking, a flock on the database file marks it as in use: open databases
 * hold it shared, compaction holds it exclusively. The locks of this process are kept in g_locks,
 * guarded by g_lockMutex, and counted so that several Database objects can share one descriptor.
 * Statements go through prepare() and exec(), and Transaction groups them, with nested ones
 * joining the outermost.
 */
#include "database.h"
#include "pattern.h"
#include "schema.h"

#include <QAtomicInt>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlRecord>
#include <QThread>

#include <cerrno>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qm {

namespace {

// One lock descriptor per file and process, shared by all connections of the
// process: closing a descriptor would drop SQLite's own record locks, so it is
// closed only after the last connection to the file is gone.
struct LockEntry {
    int fd = -1;
    int refs = 0;
    bool exclusive = false;
};
// Guards g_locks and the reference counts in it. It is not recursive, so a function that locks it
// must not be called while it is held.
QMutex g_lockMutex;
QHash<QString, LockEntry> g_locks;

// Identifies a file by device and inode, for example "2049:131", so different paths or links to
// one file share a lock entry. Empty when the file cannot be examined.
QString fileKey(const QString &path)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    return QStringLiteral("%1:%2").arg(qulonglong(st.st_dev)).arg(qulonglong(st.st_ino));
}

// Takes (or shares) this process's shared lock on the file; waits a little
// while a compaction holds it exclusively.
QString acquireShared(const QString &path)
{
    const QString key = fileKey(path);
    if (key.isEmpty())
        throw DbError(ErrFileNotFound, QStringLiteral("Could not find file '%1'.").arg(path));
    QMutexLocker lock(&g_lockMutex);
    auto it = g_locks.find(key);
    // The process already holds a lock on this file: count one more user instead of opening a
    // second descriptor.
    if (it != g_locks.end()) {
        ++it->refs;
        return key;
    }
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw DbError(ErrFileNotFound, QStringLiteral("Could not open file '%1': %2.")
                                           .arg(path, QString::fromLocal8Bit(strerror(errno))));
    for (int attempt = 0;; ++attempt) {
        if (::flock(fd, LOCK_SH | LOCK_NB) == 0)
            break;
        // Tries up to 51 times with 50 pauses of 100 ms between, so it gives up after about 5
        // seconds. The mutex stays locked meanwhile, and other opens and releases in this process
        // wait too.
        if (errno != EWOULDBLOCK || attempt >= 50) {
            ::close(fd);
            throw DbError(ErrCompacting, QStringLiteral("The database '%1' is being compacted by the main menu. "
                                                        "Try again in a moment.")
                                             .arg(path));
        }
        QThread::msleep(100);
    }
    g_locks.insert(key, LockEntry{fd, 1, false});
    return key;
}

void releaseShared(const QString &key)
{
    QMutexLocker lock(&g_lockMutex);
    auto it = g_locks.find(key);
    // An exclusive entry belongs to its ExclusiveLock, whose destructor removes it.
    if (it == g_locks.end() || it->exclusive)
        return;
    if (--it->refs == 0) {
        ::close(it->fd);
        g_locks.erase(it);
    }
}

QAtomicInt g_connectionCounter;

// Reduces SQLite's extended result code to its primary code, held in the low byte: 2067 (unique
// constraint) & 0xff = 19, SQLITE_CONSTRAINT. Without a numeric code it returns -1, which
// errorFrom() treats as a general engine error.
int primaryCode(const QSqlError &e)
{
    bool ok = false;
    const int code = e.nativeErrorCode().toInt(&ok);
    return ok ? (code & 0xff) : -1;
}

} // namespace

struct Database::Private {
    QString connectionName;
    // Empty when the database was opened without a shared lock; the destructor then has nothing to
    // release.
    QString lockKey;
};

// Joins directory and file name with exactly one added separator where it is missing: on Unix
// "/data" and "/data/" both give "/data/a.db" for "a.db".
QString Database::pathIn(const QString &dir, const QString &fileName)
{
    QString d = QDir::toNativeSeparators(dir);
    const QChar sep = QDir::separator();
    if (!d.endsWith(sep))
        d += sep;
    return d + fileName;
}

QString Database::defaultPath() { return pathIn(QDir::currentPath()); }

Database::Database(const QString &path, std::unique_ptr<Private> p) : m_path(path), d(std::move(p)) {}

// The order matters. The inner block ends the local QSqlDatabase before removeDatabase(), which
// expects no copies in use, and the file lock goes last because closing its descriptor would drop
// SQLite's record locks.
Database::~Database()
{
    {
        QSqlDatabase db = QSqlDatabase::database(d->connectionName, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(d->connectionName);
    if (!d->lockKey.isEmpty())
        releaseShared(d->lockKey);
}

QSqlDatabase Database::connection() const { return QSqlDatabase::database(d->connectionName, false); }

// Gives the raw SQLite handle, or null when the driver does not supply one. The type name is
// checked first because the variant's data is cast without further checks.
sqlite3 *Database::handle() const
{
    QVariant h = connection().driver()->handle();
    if (h.isValid() && qstrcmp(h.typeName(), "sqlite3*") == 0)
        return *static_cast<sqlite3 **>(h.data());
    return nullptr;
}

std::shared_ptr<Database> Database::open(const QString &path) { return openInternal(path, true); }

// takeSharedLock is false for compactDatabase(), which calls this while the file is already locked
// exclusively.
std::shared_ptr<Database> Database::openInternal(const QString &path, bool takeSharedLock)
{
    const QFileInfo fi(path);
    if (!fi.exists())
        throw DbError(ErrFileNotFound, QStringLiteral("Could not find file '%1'.").arg(path));
    if (!fi.isFile())
        throw DbError(ErrNotADatabase, QStringLiteral("'%1' is not a file.").arg(path));
    {
        // Look at the header ourselves, so a foreign or empty file is refused
        // before the engine could write anything into it.
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            throw DbError(ErrReadOnly, QStringLiteral("Could not read file '%1': %2.").arg(path, f.errorString()));
        const QByteArray head = f.read(100);
        if (head.isEmpty())
            throw DbError(ErrNotADatabase, QStringLiteral("'%1' is empty: it is not an order database.").arg(path));
        // The SQLite file header is 100 bytes long and starts with this 16-byte text, its closing
        // zero included.
        if (head.size() < 100 || !head.startsWith(QByteArrayLiteral("SQLite format 3\0")))
            throw DbError(ErrNotADatabase,
                          QStringLiteral("'%1' is not an order database (unrecognized file format).").arg(path));
        const auto b = reinterpret_cast<const unsigned char *>(head.constData());
        // The application id is stored at offset 68 with the highest byte first: bytes 01 02 03 04
        // read as 0x01020304. Putting it together by shifts works on machines of either byte
        // order.
        const quint32 appId = (quint32(b[68]) << 24) | (quint32(b[69]) << 16) | (quint32(b[70]) << 8) | b[71];
        if (appId != quint32(schema::ApplicationId))
            throw DbError(ErrNotADatabase,
                          QStringLiteral("'%1' is a database of another program, not an order database.").arg(path));
    }

    auto p = std::make_unique<Private>();
    // Locked before SQLite opens the file, so a compaction cannot start between the two steps.
    if (takeSharedLock)
        p->lockKey = acquireShared(path);
    p->connectionName = QStringLiteral("qm-%1").arg(g_connectionCounter.fetchAndAddRelaxed(1));
    // From here on a throw destroys db, whose destructor removes the connection and releases the
    // lock.
    std::shared_ptr<Database> db(new Database(path, std::move(p)));

    QSqlDatabase c = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), db->d->connectionName);
    c.setDatabaseName(path);
    // SQLite itself waits up to 5 seconds for a lock before it reports busy, which becomes
    // ErrLocked.
    c.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    if (!c.open())
        throw db->errorFrom(c.lastError(), "open");
    // Functions registered with SQLite belong to one connection, so they are registered at each
    // open.
    QVariant h = c.driver()->handle();
    if (h.isValid() && qstrcmp(h.typeName(), "sqlite3*") == 0) {
        sqlite3 *raw = *static_cast<sqlite3 **>(h.data());
        if (raw)
            pattern::registerFunctions(raw);
    }
    // Check every table before anything is written.
    for (const auto &t : schema::tables()) {
        QSqlQuery q = db->prepare(QStringLiteral("SELECT name FROM sqlite_schema WHERE type = 'table' AND name = ? COLLATE NOCASE"),
                                  "open");
        q.addBindValue(t.name);
        db->exec(q, "open");
        if (!q.next())
            throw DbError(ErrNotADatabase,
                          QStringLiteral("'%1' is damaged: its table %2 is missing.").arg(path, t.name));
    }
    {
        QSqlQuery q(c);
        if (!q.exec(QStringLiteral("PRAGMA journal_mode")))
            throw db->errorFrom(q.lastError(), "open");
        // The mode is read first and WAL is requested only if the file is not in it yet, as that
        // change is stored in the file.
        if (q.next() && q.value(0).toString().compare(QStringLiteral("wal"), Qt::CaseInsensitive) != 0) {
            QSqlQuery w(c);
            w.exec(QStringLiteral("PRAGMA journal_mode = WAL")); // a read-only file stays as it is
        }
        QSqlQuery s(c);
        // Unlike the journal mode, this setting is not stored in the file and has to be made for
        // each connection.
        s.exec(QStringLiteral("PRAGMA synchronous = NORMAL"));
    }
    return db;
}

void Database::create(const QString &path)
{
    if (QFileInfo::exists(path))
        throw DbError(ErrEngine, QStringLiteral("'%1' exists already; it is not overwritten.").arg(path));
    const QString name = QStringLiteral("qm-create-%1").arg(g_connectionCounter.fetchAndAddRelaxed(1));
    {
        QSqlDatabase c = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        c.setDatabaseName(path);
        bool ok = c.open();
        QString err = c.lastError().text();
        if (ok) {
            QSqlQuery q(c);
            for (const QString &stmt : schema::createStatements()) {
                if (!q.exec(stmt)) {
                    ok = false;
                    err = q.lastError().text();
                    break;
                }
            }
            // Runs after the tables are made and only if all statements succeeded. The mode stays
            // with the file.
            if (ok)
                q.exec(QStringLiteral("PRAGMA journal_mode = WAL"));
        }
        c.close();
        if (!ok) {
            QSqlDatabase::removeDatabase(name);
            // An existing file was refused at the start, so this removes the half-made one and a
            // later attempt is not blocked by it.
            QFile::remove(path);
            throw DbError(ErrEngine, QStringLiteral("Could not make the database '%1': %2").arg(path, err));
        }
    }
    QSqlDatabase::removeDatabase(name);
}

QSqlQuery Database::prepare(const QString &sql, const char *where) const
{
    QSqlQuery q(connection());
    // Forward-only spares Qt from caching the rows already read; callers can step through the
    // result with next() but not go back.
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        throw errorFrom(q.lastError(), where);
    return q;
}

void Database::exec(QSqlQuery &q, const char *where) const
{
    if (!q.exec())
        throw errorFrom(q.lastError(), where);
}

// Prepares, binds and runs in one call. The values are bound by position, so the list must follow
// the order of the placeholders in the statement.
QSqlQuery Database::exec(const QString &sql, const QVariantList &values, const char *where) const
{
    QSqlQuery q = prepare(sql, where);
    for (const QVariant &v : values)
        q.addBindValue(v);
    exec(q, where);
    return q;
}

// Builds the error without throwing it; the caller throws. The primary result code picks the kind
// of error, and where names the step that failed.
DbError Database::errorFrom(const QSqlError &e, const char *where) const
{
    const QString engine = e.databaseText().isEmpty() ? e.text() : e.databaseText();
    const QString w = QString::fromLatin1(where);
    switch (primaryCode(e)) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return DbError(ErrLocked, QStringLiteral("The data is locked by another program of the suite; "
                                                 "try again in a moment."), w);
    case SQLITE_READONLY:
    case SQLITE_PERM:
        return DbError(ErrReadOnly, QStringLiteral("The database '%1' is read-only; changes cannot be stored.").arg(m_path), w);
    case SQLITE_FULL:
        return DbError(ErrDiskFull, QStringLiteral("The disk is full; the change was not stored."), w);
    case SQLITE_IOERR:
    case SQLITE_CANTOPEN:
        return DbError(ErrIo, QStringLiteral("The database '%1' could not be read or written (%2).").arg(m_path, engine), w);
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return DbError(ErrNotADatabase, QStringLiteral("The database '%1' is damaged or not an order database.").arg(m_path), w);
    case SQLITE_CONSTRAINT:
        if (engine.contains(QStringLiteral("UNIQUE"))) {
            // SQLite names the columns after the colon: "UNIQUE constraint failed: Orders.Number"
            // gives "Orders.Number" for the message.
            QString field = engine.section(QLatin1Char(':'), 1).trimmed();
            return DbError(ErrDuplicateKey, QStringLiteral("The value given for %1 is used by another record already; "
                                                           "each record needs its own.").arg(field), w);
        }
        // Other constraints, such as NOT NULL or CHECK, are reported as a value that does not fit.
        return DbError(ErrConversion, QStringLiteral("A value does not fit its field (%1).").arg(engine), w);
    default:
        return DbError(ErrEngine, QStringLiteral("The database reported an error: %1").arg(engine), w);
    }
}

// Only the transaction that finds the depth at 0 talks to SQLite; nested ones just raise the
// depth. BEGIN IMMEDIATE takes the write lock at once, so a conflict shows here and not halfway
// through the changes. If it fails, the depth is still unchanged.
Database::Transaction::Transaction(Database &db) : m_db(db)
{
    if (m_db.m_txDepth == 0) {
        QSqlQuery q(m_db.connection());
        if (!q.exec(QStringLiteral("BEGIN IMMEDIATE")))
            throw m_db.errorFrom(q.lastError(), "begin transaction");
        m_outer = true;
    }
    ++m_db.m_txDepth;
}

void Database::Transaction::commit()
{
    if (m_done)
        return;
    if (m_outer) {
        QSqlQuery q(m_db.connection());
        // A failed COMMIT throws with m_done still false, so the destructor lowers the depth and
        // rolls back.
        if (!q.exec(QStringLiteral("COMMIT")))
            throw m_db.errorFrom(q.lastError(), "commit");
    }
    m_done = true;
    --m_db.m_txDepth;
}

// Leaving the scope without commit() rolls back if this is the outermost transaction. A nested one
// only lowers the depth, and its changes share the fate of the outer one. The result of ROLLBACK
// is not examined, since a destructor must not throw.
Database::Transaction::~Transaction()
{
    if (m_done)
        return;
    --m_db.m_txDepth;
    if (m_outer) {
        QSqlQuery q(m_db.connection());
        q.exec(QStringLiteral("ROLLBACK"));
    }
}

// Locks the file for this caller alone, without waiting: a user in this process or another makes
// it throw ErrLocked at once. The entry added to g_locks makes the lock known to the rest of the
// process.
std::unique_ptr<ExclusiveLock> ExclusiveLock::acquire(const QString &path)
{
    const QString key = fileKey(path);
    if (key.isEmpty())
        throw DbError(ErrFileNotFound, QStringLiteral("Could not find file '%1'.").arg(path));
    QMutexLocker lock(&g_lockMutex);
    if (g_locks.contains(key))
        throw DbError(ErrLocked, QStringLiteral("'%1' is open in this program.").arg(path));
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw DbError(ErrIo, QStringLiteral("Could not open file '%1'.").arg(path));
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        throw DbError(ErrLocked, QStringLiteral("'%1' is open in another program of the suite.").arg(path));
    }
    g_locks.insert(key, LockEntry{fd, 1, true});
    return std::unique_ptr<ExclusiveLock>(new ExclusiveLock(fd, key));
}

// The entry is removed and the descriptor closed under one hold of the mutex, so no other thread
// finds an entry whose descriptor is gone. Closing it releases the flock.
ExclusiveLock::~ExclusiveLock()
{
    QMutexLocker lock(&g_lockMutex);
    g_locks.remove(m_key);
    ::close(m_fd);
}

// Tests by trying for the exclusive lock, which closing the descriptor gives up again, so the
// answer holds only for that moment. A shared lock of this process counts as busy too, because
// flock treats separately opened descriptors as rivals. A file that cannot be opened gives false.
bool isOpenElsewhere(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool busy = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    ::close(fd);
    return busy;
}

// Writes a compacted copy of src to dst, which must not exist yet. The caller may already hold the
// ExclusiveLock on src; otherwise one is taken for the length of this call.
void Database::compactDatabase(const QString &src, const QString &dst)
{
    if (QFileInfo::exists(dst))
        throw DbError(ErrEngine, QStringLiteral("'%1' exists already.").arg(dst));
    // Declared outside the blocks so that the lock lasts until the copy is written and the
    // connection closed.
    std::unique_ptr<ExclusiveLock> own;
    {
        QMutexLocker lock(&g_lockMutex);
        const QString key = fileKey(src);
        if (key.isEmpty())
            throw DbError(ErrFileNotFound, QStringLiteral("Could not find file '%1'.").arg(src));
        auto it = g_locks.find(key);
        if (it != g_locks.end() && !it->exclusive)
            throw DbError(ErrLocked, QStringLiteral("'%1' is open in this program.").arg(src));
        const bool held = it != g_locks.end();
        // acquire() locks the same mutex, so it has to be released first or this thread would wait
        // for itself.
        lock.unlock();
        if (!held)
            own = ExclusiveLock::acquire(src);
    }
    {
        auto db = openInternal(src, false);
        QSqlQuery q = db->prepare(QStringLiteral("VACUUM INTO ?"), "compact");
        q.addBindValue(dst);
        db->exec(q, "compact");
        QSqlQuery c(db->connection());
        // Asks SQLite to move what the write-ahead log still holds into src and to cut the log to
        // zero length.
        c.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    }
}

} // namespace qm

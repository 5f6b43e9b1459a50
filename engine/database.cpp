/*
 * Opens, creates and compacts the suite's SQLite file and keeps the lock that tells its programs
 * apart. Opening takes the shared lock, checks the header through the lock's descriptor, makes the
 * Qt connection, checks the tables and only then touches the journal mode; the destructor undoes
 * this in reverse. The process-wide table g_locks, guarded by g_lockMutex, holds one entry per
 * file and is shared by connections, the exclusive lock and the compaction. Engine errors are put
 * into the suite's words in one place, and nested Transaction guards work together through a depth
 * and a doomed flag kept in the Database.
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
#include <QSet>
#include <QSqlDriver>
#include <QSqlError>
#include <QThread>
#include <QUrl>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qm {

namespace {

// The suite's own lock between programs: an open-file-description lock on one
// byte far beyond anything SQLite locks, shared by every program that has the
// file open and taken exclusively by the compaction. Such a lock belongs to
// the open file, so it goes when the process goes, however it ends.
//
// SQLite's own locks are classic POSIX record locks, which the kernel drops
// for the whole process as soon as ANY descriptor of the file is closed. So
// the process keeps one descriptor per file, opened before its first
// connection and closed only after its last one, and reads the file's header
// through it rather than through a descriptor of its own.
constexpr off_t SuiteLockOffset = 0x50000000;

// One entry stands for one file, however many connections this process has to it. An exclusive
// entry is never shared.
struct LockEntry {
    // Holds the suite lock and is also what the header is read through. While it is open the
    // system cannot give the file's inode to another file, so the key stays unique.
    int fd = -1;
    // Counts the connections using the entry; the descriptors are closed when it falls to 0.
    int refs = 0;
    bool exclusive = false;
    QList<int> spareFds; // descriptors that could not be closed safely yet
};
// Guards g_locks and what is in it. It is not recursive, so a function that holds it must let go
// before calling another one that takes it, as compactDatabase() does.
QMutex g_lockMutex;
QHash<QString, LockEntry> g_locks;

// Built from device and inode, not from the name, so different paths and links to one file meet in
// the same entry. Device 2049 and inode 131 give "2049:131".
QString keyOf(const struct stat &st)
{
    return QStringLiteral("%1:%2").arg(qulonglong(st.st_dev)).arg(qulonglong(st.st_ino));
}

// The key of the file the path names right now. An empty key means that stat() failed, and callers
// take the reason from errno.
QString fileKey(const QString &path)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    return keyOf(st);
}

// The key of the file that was really opened; it differs from fileKey() when the path was given to
// another file in between.
QString fdKey(int fd)
{
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return {};
    return keyOf(st);
}

// Never waits: when another open file holds a lock in conflict, the call fails at once and errno
// says why. F_RDLCK can be held by many, F_WRLCK by one alone.
bool setSuiteLock(int fd, short type)
{
    struct flock fl;
    // The process id in the structure must be 0 for this kind of lock, which the clearing sees to.
    std::memset(&fl, 0, sizeof fl);
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = SuiteLockOffset;
    fl.l_len = 1;
    return ::fcntl(fd, F_OFD_SETLK, &fl) == 0;
}

// True when another open file (another program) holds the suite lock.
bool lockedByOthers(int fd)
{
    struct flock fl;
    std::memset(&fl, 0, sizeof fl);
    // Asks whether an exclusive lock could be had, since both a shared and an exclusive holder
    // stand against that. Nothing is locked by asking.
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = SuiteLockOffset;
    fl.l_len = 1;
    if (::fcntl(fd, F_OFD_GETLK, &fl) != 0)
        return false;
    // The kernel writes F_UNLCK here when nothing is in the way, and otherwise describes the lock
    // that is.
    return fl.l_type != F_UNLCK;
}

QString errnoText(int e) { return QString::fromLocal8Bit(std::strerror(e)); }

DbError openFailure(const QString &path, int e)
{
    if (e == ENOENT)
        return DbError(ErrFileNotFound, QStringLiteral("Could not find file '%1'.").arg(path));
    if (e == EACCES || e == EPERM)
        return DbError(ErrReadOnly, QStringLiteral("The file '%1' may not be read (%2).").arg(path, errnoText(e)));
    return DbError(ErrIo, QStringLiteral("Could not open file '%1': %2.").arg(path, errnoText(e)));
}

// A shared lock needs only read access, so a file that may not be written can still be opened and
// locked. On failure errno is that of the last attempt.
int openForLock(const QString &path)
{
    const QByteArray p = QFile::encodeName(path);
    int fd = ::open(p.constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM))
        fd = ::open(p.constData(), O_RDONLY | O_CLOEXEC);
    return fd;
}

// Takes (or shares) this process's shared lock on the file; waits a little
// while a compaction holds it exclusively. Returns the file's key.
QString acquireShared(const QString &path)
{
    // Held for the whole loop except while sleeping, so that two threads cannot both make the
    // first entry for a file.
    QMutexLocker lock(&g_lockMutex);
    for (int attempt = 0;; ++attempt) {
        const QString key = fileKey(path);
        if (key.isEmpty())
            throw openFailure(path, errno);
        // The file is held already: one more reference is enough, and no second descriptor is
        // opened whose closing would drop the engine's locks.
        auto it = g_locks.find(key);
        if (it != g_locks.end()) {
            // Waiting would be no use, as the holder is this very process.
            if (it->exclusive)
                throw DbError(ErrCompacting, QStringLiteral("The database '%1' is being compacted by this program.").arg(path));
            ++it->refs;
            return key;
        }
        const int fd = openForLock(path);
        if (fd < 0)
            throw openFailure(path, errno);
        const QString own = fdKey(fd);
        if (own != key) {
            // The file was replaced between the look and the open.
            auto other = g_locks.find(own);
            // The file that was opened by chance may be one this process has in use; its
            // descriptor then waits in that entry until the last connection is gone.
            if (other != g_locks.end())
                other->spareFds << fd; // closing it would drop that file's record locks
            else
                ::close(fd);
            continue;
        }
        if (setSuiteLock(fd, F_RDLCK)) {
            // The file may have been replaced between the open and the lock. The lock counts only
            // if the path still names the locked file; otherwise the search begins again.
            if (fileKey(path) == key) {
                g_locks.insert(key, LockEntry{fd, 1, false, {}});
                return key;
            }
            ::close(fd); // compacted meanwhile: the path names a new file now
            continue;
        }
        // Kept before close() can change errno.
        const int e = errno;
        ::close(fd);
        // These two codes mean that another program holds the lock, and only they are worth
        // waiting for. With 50 waits of 100 milliseconds the patience is about five seconds.
        if ((e != EAGAIN && e != EACCES) || attempt >= 50)
            throw DbError(ErrCompacting, QStringLiteral("The database '%1' is being compacted by the main menu. "
                                                        "Try again in a moment.")
                                             .arg(path));
        // Other threads may use the table during the sleep, so the next round looks everything up
        // anew.
        lock.unlock();
        QThread::msleep(100);
        lock.relock();
    }
}

// Gives back one reference from acquireShared(). It must come after the connection has closed,
// because closing the descriptors drops the process's record locks on the file. Exclusive entries
// are left to ExclusiveLock.
void releaseLock(const QString &key)
{
    QMutexLocker lock(&g_lockMutex);
    auto it = g_locks.find(key);
    if (it == g_locks.end() || it->exclusive)
        return;
    if (--it->refs == 0) {
        for (int fd : std::as_const(it->spareFds))
            ::close(fd);
        ::close(it->fd);
        g_locks.erase(it);
    }
}

// Returns -1 when the file has no entry. The descriptor stays valid only as long as the caller's
// hold on the entry.
int lockFd(const QString &key)
{
    QMutexLocker lock(&g_lockMutex);
    auto it = g_locks.constFind(key);
    return it == g_locks.constEnd() ? -1 : it->fd;
}

// Each byte is widened before the shift; a first byte of 128 or more would otherwise overflow a
// signed int.
quint32 bigEndian32(const unsigned char *b)
{
    return (quint32(b[0]) << 24) | (quint32(b[1]) << 16) | (quint32(b[2]) << 8) | quint32(b[3]);
}

// Looks at the file's header ourselves, so that a foreign, empty or damaged
// file is refused before the engine could write anything into it.
void checkHeader(int fd, const QString &path)
{
    unsigned char b[100];
    ssize_t n;
    do {
        // pread() leaves the file position alone, so connections sharing the descriptor do not
        // disturb each other. A read cut short by a signal is begun again.
        n = ::pread(fd, b, sizeof b, 0);
    } while (n < 0 && errno == EINTR);
    if (n < 0)
        throw DbError(ErrIo, QStringLiteral("Could not read file '%1': %2.").arg(path, errnoText(errno)));
    // Refused separately because the engine would accept an empty file as a new, empty database.
    if (n == 0)
        throw DbError(ErrNotADatabase, QStringLiteral("'%1' is empty: it is not an order database.").arg(path));
    // A short read is caught before the offsets 60 and 68 are used, since the rest of the buffer
    // would hold no data.
    if (n < 100 || std::memcmp(b, "SQLite format 3\0", 16) != 0)
        throw DbError(ErrNotADatabase,
                      QStringLiteral("'%1' is not an order database (unrecognized file format).").arg(path));
    if (bigEndian32(b + 68) != quint32(schema::ApplicationId))
        throw DbError(ErrNotADatabase,
                      QStringLiteral("'%1' is a database of another program, not an order database.").arg(path));
    const quint32 version = bigEndian32(b + 60);
    // Files of the same or an older version go on; only a higher number is refused.
    if (version > quint32(schema::Version))
        throw DbError(ErrNotADatabase, QStringLiteral("'%1' was made by a newer version of the suite and cannot be "
                                                      "opened by this one.")
                                           .arg(path));
}

// Makes connection names unique in the process: Qt would replace an existing connection if its
// name were used again.
QAtomicInt g_connectionCounter;

// Gives -1 when the driver supplied no number. Its low byte, 255, matches no case in describe(),
// so such an error gets the general message.
int nativeCode(const QSqlError &e)
{
    bool ok = false;
    const int code = e.nativeErrorCode().toInt(&ok);
    return ok ? code : -1;
}

// Every engine failure in the suite's own words.
DbError describe(int code, const QString &engine, const QString &path, const QString &where)
{
    // Only the primary code in the low byte is compared. SQLITE_CONSTRAINT_UNIQUE is 2067, or 8 *
    // 256 + 19, and so lands on SQLITE_CONSTRAINT, 19.
    switch (code & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return DbError(ErrLocked, QStringLiteral("The data is locked by another program of the suite; "
                                                 "try again in a moment."), where);
    case SQLITE_READONLY:
    case SQLITE_PERM:
        return DbError(ErrReadOnly, QStringLiteral("The database '%1' is read-only; changes cannot be stored.").arg(path), where);
    case SQLITE_FULL:
        return DbError(ErrDiskFull, QStringLiteral("The disk is full; the change was not stored."), where);
    case SQLITE_IOERR:
        return DbError(ErrIo, QStringLiteral("The database '%1' could not be read or written (a disk error).").arg(path), where);
    case SQLITE_CANTOPEN:
        return DbError(ErrIo, QStringLiteral("The database '%1' could not be opened; the file or its folder "
                                             "may not be accessible.").arg(path), where);
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return DbError(ErrNotADatabase, QStringLiteral("The database '%1' is damaged or is not an order database.").arg(path), where);
    case SQLITE_NOMEM:
        return DbError(ErrEngine, QStringLiteral("There is not enough memory for the database's work."), where);
    case SQLITE_MISMATCH:
        return DbError(ErrConversion, QStringLiteral("A value is of the wrong kind for its field."), where);
    case SQLITE_CONSTRAINT: {
        // "UNIQUE constraint failed: POHDR.ORDERNO", "CHECK constraint failed: POHDR.ORDERDATE"
        const QString name = engine.section(QLatin1Char(':'), 1).trimmed();
        const TableDef *t = nullptr;
        bool width = false;
        // Finds the schema's field for the constraint, or null when the name is not known there;
        // `width` tells a text that is too long from a value that is not text.
        const FieldDef *f = schema::fieldOfConstraint(name, &t, &width);
        // Tested before the field's type, because a duplicate is no matter of type. With an
        // unknown field the constraint's own name is shown.
        if (engine.contains(QStringLiteral("UNIQUE"))) {
            const QString field = f ? f->name : name;
            return DbError(ErrDuplicateKey, QStringLiteral("Another record already has this %1; each record needs its own.")
                                                .arg(field), where);
        }
        if (f) {
            switch (f->type) {
            case FieldType::Text:
                if (width)
                    return DbError(ErrTooLong, QStringLiteral("The text given for %1 is too long; the field holds at most %2 characters.")
                                                   .arg(f->name).arg(f->width), where);
                return DbError(ErrConversion, QStringLiteral("The value given for %1 is not text.").arg(f->name), where);
            case FieldType::Number:
                return DbError(ErrConversion, QStringLiteral("The value given for %1 is not a number; the field takes numbers only.")
                                                  .arg(f->name), where);
            case FieldType::Date:
                return DbError(ErrConversion, QStringLiteral("The value given for %1 is not a valid date.").arg(f->name), where);
            }
        }
        // Reached when the constraint belongs to no known field; the engine's text is then all
        // there is to show.
        return DbError(ErrConversion, QStringLiteral("The database refused a value (%1).").arg(engine), where);
    }
    default:
        return DbError(ErrEngine, QStringLiteral("The database reported an error: %1").arg(engine), where);
    }
}

QString uriFor(const QString &path)
{
    // mode=rw: the engine may open the file but never create it.
    return QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString(QUrl::FullyEncoded) +
           QStringLiteral("?mode=rw");
}

sqlite3 *rawHandle(const QSqlDatabase &c)
{
    // Qt hands out the engine's pointer inside a QVariant, so its data is a pointer to that
    // pointer. The type name is checked first, and anything else gives null, which openInternal()
    // refuses.
    const QVariant h = c.driver()->handle();
    if (h.isValid() && qstrcmp(h.typeName(), "sqlite3*") == 0)
        return *static_cast<sqlite3 *const *>(h.constData());
    return nullptr;
}

} // namespace

struct Database::Private {
    // The connection is looked up by name each time and no QSqlDatabase is stored, since a stored
    // copy would still be in use when the connection is removed.
    QString connectionName;
    QString lockKey;     // shared lock taken by this connection; empty when none
    sqlite3 *raw = nullptr;
    // Prepared statements by their exact SQL text, owned here. Mutable because cachedStatement()
    // is const and fills it.
    mutable QHash<QByteArray, sqlite3_stmt *> statements;
};

// An empty `dir` means the current folder. A separator is added only when missing, so /data and
// /data/ both give /data/orders.mdb for the file name orders.mdb.
QString Database::pathIn(const QString &dir, const QString &fileName)
{
    QString d = QDir::toNativeSeparators(dir.isEmpty() ? QDir::currentPath() : dir);
    const QChar sep = QDir::separator();
    if (!d.endsWith(sep))
        d += sep;
    return d + fileName;
}

QString Database::defaultPath() { return pathIn(QDir::currentPath()); }

// Only takes over the prepared state; openInternal() does the opening, so that the destructor
// cleans up if a later step throws.
Database::Database(const QString &path, std::unique_ptr<Private> p) : m_path(path), d(std::move(p)) {}

Database::~Database()
{
    // The statements go first because the engine does not close a connection that still has some;
    // the lock goes last because its descriptor must outlast the connection.
    for (sqlite3_stmt *st : std::as_const(d->statements))
        sqlite3_finalize(st);
    d->statements.clear();
    {
        // The block ends the life of this QSqlDatabase before removeDatabase(), which expects no
        // copy to be in use. The false keeps Qt from opening the connection again.
        QSqlDatabase db = QSqlDatabase::database(d->connectionName, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(d->connectionName);
    // The key is empty under the compaction's exclusive lock, which is not this object's to
    // release.
    if (!d->lockKey.isEmpty())
        releaseLock(d->lockKey);
}

QSqlDatabase Database::connection() const { return QSqlDatabase::database(d->connectionName, false); }

sqlite3 *Database::handle() const { return d->raw; }

// A negative time counts as 0, which means that a locked database is reported at once.
void Database::setBusyTimeout(int ms)
{
    if (d->raw)
        sqlite3_busy_timeout(d->raw, std::max(0, ms));
}

std::shared_ptr<Database> Database::open(const QString &path) { return openInternal(path, LockMode::Shared); }

std::shared_ptr<Database> Database::openInternal(const QString &path, LockMode mode)
{
    const QFileInfo fi(path);
    if (!fi.exists())
        throw DbError(ErrFileNotFound, QStringLiteral("Could not find file '%1'.").arg(path));
    if (!fi.isFile())
        throw DbError(ErrNotADatabase, QStringLiteral("'%1' is not a file.").arg(path));

    auto p = std::make_unique<Private>();
    int fd = -1;
    // A normal opening takes a reference of its own. Under an exclusive lock it borrows the
    // holder's descriptor and leaves lockKey empty.
    if (mode == LockMode::Shared) {
        p->lockKey = acquireShared(path);
        fd = lockFd(p->lockKey);
    } else {
        fd = lockFd(fileKey(path)); // the compaction's exclusive lock
    }
    p->connectionName = QStringLiteral("qm-%1").arg(g_connectionCounter.fetchAndAddRelaxed(1));
    // Copied out because `p` is moved into the Database on the next statement.
    const QString connectionName = p->connectionName;
    // From here on the destructor gives back the lock and the connection.
    std::shared_ptr<Database> db(new Database(path, std::move(p)));
    // Comes up when the exclusive mode is asked for and this process has no entry for the file.
    if (fd < 0)
        throw DbError(ErrLocked, QStringLiteral("The database '%1' is not held for this work.").arg(path));
    // Must come before the engine opens the file, and goes through the lock's descriptor because
    // closing a separate one would drop record locks.
    checkHeader(fd, path);

    // Declared after `db`, so on an exception this copy is gone before the destructor of `db`
    // removes the connection.
    QSqlDatabase c = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
    c.setDatabaseName(uriFor(path));
    // Without the URI option the engine would take the mode=rw text as part of the file's name.
    c.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=%1").arg(DefaultBusyTimeoutMs));
    if (!c.open())
        throw db->errorFrom(c.lastError(), "open");
    db->d->raw = rawHandle(c);
    if (!db->d->raw)
        throw DbError(ErrEngine, QStringLiteral("The database engine gave no handle for '%1'.").arg(path), QStringLiteral("open"));
    // SQL functions belong to a single connection, so each new one needs them registered again.
    pattern::registerFunctions(db->d->raw);
    // Check every table and field before anything is written.
    db->checkTables();
    {
        QSqlQuery q(c);
        // The mode is asked for first so that a file already in WAL mode, which the file itself
        // remembers, is not switched again.
        if (!q.exec(QStringLiteral("PRAGMA journal_mode")))
            throw db->errorFrom(q.lastError(), "open");
        const bool wal = q.next() && q.value(0).toString().compare(QStringLiteral("wal"), Qt::CaseInsensitive) == 0;
        // Ends the read; the journal mode cannot be changed while a statement is still running.
        q.finish();
        if (!wal) {
            QSqlQuery w(c);
            w.exec(QStringLiteral("PRAGMA journal_mode = WAL")); // a read-only file stays as it is
        }
        QSqlQuery s(c);
        // In WAL mode this syncs at checkpoints and not at each commit: a power cut can cost the
        // latest commits but does not damage the file. It is a setting of the connection, so it is
        // made on every opening.
        s.exec(QStringLiteral("PRAGMA synchronous = NORMAL"));
    }
    return db;
}

// Requires every table and field of the schema and accepts extra fields. Names are compared in
// upper case because SQLite ignores their case.
void Database::checkTables() const
{
    for (const auto &t : schema::tables()) {
        QSqlQuery q = exec(QStringLiteral("SELECT name FROM pragma_table_info(?)"), {t.name}, "open");
        QSet<QString> have;
        while (q.next())
            have.insert(q.value(0).toString().toUpper());
        // The function gives one row per column, so no rows at all means that there is no such
        // table.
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

// Claims the name with an empty file, then has the engine fill it with the schema in one
// transaction. If a step fails, the file and its journals are removed and the caller gets the
// reason.
void Database::create(const QString &path)
{
    // O_EXCL: an existing file is never touched, even one made a moment ago.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        if (errno == EEXIST)
            throw DbError(ErrFileExists, QStringLiteral("'%1' exists already; it is not overwritten.").arg(path));
        throw DbError(ErrIo, QStringLiteral("Could not make the file '%1': %2.").arg(path, errnoText(errno)));
    }
    ::close(fd);
    const QString name = QStringLiteral("qm-create-%1").arg(g_connectionCounter.fetchAndAddRelaxed(1));
    bool ok = false;
    QString err;
    {
        QSqlDatabase c = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        c.setDatabaseName(path);
        ok = c.open();
        // Taken now for the case that the open failed; the failing statements below put their own
        // text here.
        err = c.lastError().text();
        if (ok) {
            QSqlQuery q(c);
            ok = q.exec(QStringLiteral("BEGIN"));
            // The first failure ends the loop, and the failed transaction is never committed.
            for (const QString &stmt : schema::createStatements()) {
                if (!ok)
                    break;
                if (!q.exec(stmt)) {
                    ok = false;
                    err = q.lastError().text();
                }
            }
            if (ok && !q.exec(QStringLiteral("COMMIT"))) {
                ok = false;
                err = q.lastError().text();
            }
            // Set after the commit, because the journal mode cannot be changed to WAL inside a
            // transaction.
            if (ok)
                q.exec(QStringLiteral("PRAGMA journal_mode = WAL"));
        }
        c.close();
    }
    QSqlDatabase::removeDatabase(name);
    if (!ok) {
        // Nothing of anyone else's is deleted here: the exclusive creation above proved that the
        // file is this call's own.
        QFile::remove(path);
        QFile::remove(path + QStringLiteral("-wal"));
        QFile::remove(path + QStringLiteral("-shm"));
        QFile::remove(path + QStringLiteral("-journal"));
        throw DbError(ErrEngine, QStringLiteral("Could not make the database '%1': %2").arg(path, err));
    }
}

// The statement is forward only: Qt then keeps no rows that were passed, and the caller can only
// move on with next().
QSqlQuery Database::prepare(const QString &sql, const char *where) const
{
    QSqlQuery q(connection());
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

// The values fill the question marks in order. The returned query has run but stands before its
// first row.
QSqlQuery Database::exec(const QString &sql, const QVariantList &values, const char *where) const
{
    QSqlQuery q = prepare(sql, where);
    for (const QVariant &v : values)
        q.addBindValue(v);
    exec(q, where);
    return q;
}

DbError Database::errorFrom(const QSqlError &e, const char *where) const
{
    // The engine's bare text is preferred because describe() searches it for the constraint's
    // name; the full text has the driver's words mixed in.
    const QString engine = e.databaseText().isEmpty() ? e.text() : e.databaseText();
    return describe(nativeCode(e), engine, m_path, QString::fromLatin1(where));
}

DbError Database::engineError(int code, const char *where) const
{
    // The message is that of the connection's latest engine call. Without a handle only the
    // general text for the code can be had.
    const QString engine = d->raw ? QString::fromUtf8(sqlite3_errmsg(d->raw)) : QString::fromUtf8(sqlite3_errstr(code));
    return describe(code, engine, m_path, QString::fromLatin1(where));
}

// Prepares each SQL text once and gives the same statement afterwards. It stays owned by the
// Database, so callers must not finalize it, and it comes back as its last user left it, with
// neither reset nor cleared values.
sqlite3_stmt *Database::cachedStatement(const QByteArray &sql, const char *where) const
{
    auto it = d->statements.constFind(sql);
    if (it != d->statements.constEnd())
        return *it;
    sqlite3_stmt *st = nullptr;
    // The flag tells the engine that the statement will be kept for long.
    const int rc = sqlite3_prepare_v3(d->raw, sql.constData(), int(sql.size()), SQLITE_PREPARE_PERSISTENT, &st, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(st);
        throw engineError(rc, where);
    }
    d->statements.insert(sql, st);
    return st;
}

Database::Transaction::Transaction(Database &db) : m_db(db)
{
    // A transaction the engine has open already (begun outside this guard)
    // is joined, not begun again.
    if (m_db.m_txDepth == 0 && sqlite3_get_autocommit(m_db.handle())) {
        // IMMEDIATE takes the write lock at the start, so a conflict with another program shows
        // here and not halfway through the work.
        QSqlQuery q(m_db.connection());
        if (!q.exec(QStringLiteral("BEGIN IMMEDIATE")))
            throw m_db.errorFrom(q.lastError(), "begin transaction");
        m_outer = true;
        m_db.m_txDoomed = false;
    }
    // Raised only after BEGIN has succeeded: when this constructor throws, no destructor runs to
    // lower it. An outer guard makes the depth 1, one inside it 2.
    ++m_db.m_txDepth;
}

// Only the guard that began the transaction stores anything; an inner commit just lowers the
// depth, and its changes wait for the outer one. A second call does nothing.
void Database::Transaction::commit()
{
    if (m_done)
        return;
    if (m_outer) {
        // An inner guard ended without commit. Its changes are mixed with the others in the one
        // transaction, so everything is rolled back.
        if (m_db.m_txDoomed) {
            QSqlQuery q(m_db.connection());
            q.exec(QStringLiteral("ROLLBACK"));
            // Set before the throw, or the destructor would lower the depth and roll back a second
            // time.
            m_done = true;
            --m_db.m_txDepth;
            m_db.m_txDoomed = false;
            throw DbError(ErrInnerFailed, QStringLiteral("A step of the work failed, so none of it was stored."),
                          QStringLiteral("commit"));
        }
        QSqlQuery q(m_db.connection());
        if (!q.exec(QStringLiteral("COMMIT")))
            throw m_db.errorFrom(q.lastError(), "commit"); // the destructor rolls back
    }
    m_done = true;
    --m_db.m_txDepth;
}

// A guard that goes without commit(), as on an exception, counts as failed.
Database::Transaction::~Transaction()
{
    if (m_done)
        return;
    --m_db.m_txDepth;
    if (m_outer) {
        QSqlQuery q(m_db.connection());
        q.exec(QStringLiteral("ROLLBACK"));
        m_db.m_txDoomed = false;
    } else {
        // An inner guard cannot undo its part alone, so it leaves a mark that makes the outer
        // commit() roll back and throw.
        m_db.m_txDoomed = true;
    }
}

// Takes the file for this process alone. Unlike acquireShared() it does not wait: one other user
// is enough for a refusal.
std::unique_ptr<ExclusiveLock> ExclusiveLock::acquire(const QString &path)
{
    QMutexLocker lock(&g_lockMutex);
    const QString key = fileKey(path);
    if (key.isEmpty())
        throw openFailure(path, errno);
    // Any entry refuses, shared or exclusive. The kernel's lock is not tried while this process
    // itself has the file in use.
    if (g_locks.contains(key))
        throw DbError(ErrLocked, QStringLiteral("'%1' is open in this program.").arg(path));
    // An exclusive lock needs a descriptor open for writing, so there is no read-only second try
    // here.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        const int e = errno;
        if (e == EACCES || e == EROFS || e == EPERM)
            throw DbError(ErrReadOnly, QStringLiteral("The database '%1' is read-only; it cannot be compacted.").arg(path));
        throw openFailure(path, e);
    }
    // Also refused when the path was given to another file between the look and the open, since
    // the lock would then be on the wrong one.
    if (fdKey(fd) != key || !setSuiteLock(fd, F_WRLCK)) {
        ::close(fd);
        throw DbError(ErrLocked, QStringLiteral("'%1' is open in another program of the suite.").arg(path));
    }
    // The entry makes acquireShared() in this process refuse the file, and lets openInternal()
    // find the descriptor.
    g_locks.insert(key, LockEntry{fd, 1, true, {}});
    return std::unique_ptr<ExclusiveLock>(new ExclusiveLock(fd, key));
}

ExclusiveLock::~ExclusiveLock()
{
    QMutexLocker lock(&g_lockMutex);
    auto it = g_locks.find(m_key);
    // The descriptor is compared so that only this lock's own entry is removed. Closing m_fd
    // afterwards is what gives the lock back to other programs.
    if (it != g_locks.end() && it->fd == m_fd) {
        for (int fd : std::as_const(it->spareFds))
            ::close(fd);
        g_locks.erase(it);
    }
    ::close(m_fd);
}

// Tells of programs that hold the suite's lock at this moment; the answer can be out of date as
// soon as it is given. A file that is missing or cannot be opened counts as not open.
bool isOpenElsewhere(const QString &path)
{
    QMutexLocker lock(&g_lockMutex);
    const QString key = fileKey(path);
    if (key.isEmpty())
        return false;
    auto it = g_locks.constFind(key);
    if (it != g_locks.constEnd())
        return lockedByOthers(it->fd); // our own lock does not count against us
    // This process has no entry for the file, so opening and closing a descriptor of its own costs
    // no connection its locks.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool busy = lockedByOthers(fd);
    ::close(fd);
    return busy;
}

// Writes a compacted copy of `src` to `dst`, which must not exist yet, and leaves putting it in
// place to the caller.
void Database::compactDatabase(const QString &src, const QString &dst)
{
    if (QFileInfo::exists(dst))
        throw DbError(ErrFileExists, QStringLiteral("'%1' exists already; it is not overwritten.").arg(dst));
    // Outlives the connection made in the try block, so the file is closed before the lock goes.
    // Stays null when the caller holds an exclusive lock already.
    std::unique_ptr<ExclusiveLock> own;
    {
        QMutexLocker lock(&g_lockMutex);
        const QString key = fileKey(src);
        if (key.isEmpty())
            throw openFailure(src, errno);
        auto it = g_locks.constFind(key);
        if (it != g_locks.constEnd() && !it->exclusive)
            throw DbError(ErrLocked, QStringLiteral("'%1' is open in this program.").arg(src));
        const bool held = it != g_locks.constEnd();
        // acquire() takes the same mutex and would wait for ever if it were still held. It looks
        // at the table again itself, so a change in between is noticed.
        lock.unlock();
        if (!held)
            own = ExclusiveLock::acquire(src);
    }
    try {
        auto db = openInternal(src, LockMode::UnderExclusive);
        // VACUUM INTO writes a new file with no unused pages and does not change the source.
        QSqlQuery q = db->prepare(QStringLiteral("VACUUM INTO ?"), "compact");
        q.addBindValue(dst);
        db->exec(q, "compact");
        q.finish();
        QSqlQuery c(db->connection());
        // Brings what is in the source's log into the source itself and empties the log.
        c.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    } catch (...) {
        QFile::remove(dst); // no half-written copy is left behind
        throw;
    }
}

} // namespace qm

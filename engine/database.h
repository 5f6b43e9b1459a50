#pragma once
// The database as the programs open it: one SQLite connection to orders.mdb,
// opened shared. Every statement is prepared with bound values only; every
// failure becomes a DbError.
#include "dberror.h"

#include <QByteArray>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariantList>
#include <memory>

struct sqlite3;
struct sqlite3_stmt;

namespace qm {

class Database {
public:
    static constexpr const char *FileName = "orders.mdb";
    static constexpr int DefaultBusyTimeoutMs = 5000;

    // The path rule: the current working directory, the separator, the file
    // name; no doubled separator at a root directory. An empty dir means the
    // current working directory.
    static QString pathIn(const QString &dir, const QString &fileName = QString::fromLatin1(FileName));
    static QString defaultPath();

    // Opens an existing database of the suite; never creates one, and writes
    // nothing into a file it refuses. Throws DbError.
    static std::shared_ptr<Database> open(const QString &path = defaultPath());
    // Makes a new, empty database with the nine tables; refuses an existing file.
    static void create(const QString &path);
    // Compacts src into the new file dst. Refused while another program holds
    // src open. dst must not exist.
    static void compactDatabase(const QString &src, const QString &dst);

    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    QString path() const { return m_path; }
    QSqlDatabase connection() const;
    sqlite3 *handle() const; // the engine's own handle, for bulk reads

    QSqlQuery prepare(const QString &sql, const char *where) const;
    void exec(QSqlQuery &q, const char *where) const;
    QSqlQuery exec(const QString &sql, const QVariantList &values, const char *where) const;
    DbError errorFrom(const class QSqlError &e, const char *where) const;
    // The error of a call of the engine's own API that returned code.
    DbError engineError(int code, const char *where) const;

    // A statement of the engine's own API prepared once per connection and
    // kept for reuse (the record sets' row reads). The caller resets it after
    // use; the connection finalizes it when it closes. Throws DbError.
    sqlite3_stmt *cachedStatement(const QByteArray &sql, const char *where) const;

    // How long a statement waits for another program's lock before it gives
    // up with ErrLocked.
    void setBusyTimeout(int ms);

    bool inTransaction() const { return m_txDepth > 0; }

    // Scope guard: the outermost level begins, commits on commit(), and rolls
    // back when left without commit (an exception, an early return). An inner
    // level left without commit dooms the whole transaction: the outer
    // commit() then rolls back and throws ErrInnerFailed.
    class Transaction {
    public:
        explicit Transaction(Database &db);
        ~Transaction();
        void commit();
        Transaction(const Transaction &) = delete;
        Transaction &operator=(const Transaction &) = delete;

    private:
        Database &m_db;
        bool m_outer = false;
        bool m_done = false;
    };

private:
    struct Private;
    enum class LockMode { Shared, UnderExclusive };
    Database(const QString &path, std::unique_ptr<Private> d);
    static std::shared_ptr<Database> openInternal(const QString &path, LockMode mode);
    void checkTables() const;
    QString m_path;
    std::unique_ptr<Private> d;
    int m_txDepth = 0;
    bool m_txDoomed = false;
};

// Held by the compaction for its whole run: refused while any program of the
// suite (this one included) has the file open, and keeps new programs out
// meanwhile (they wait up to five seconds, then get ErrCompacting). The lock
// is the operating system's, so it goes with the process, however it ends.
// Held across the whole compaction (compact, delete, copy back), it also
// keeps programs from opening the file half-way; compactDatabase() works
// under a lock its caller holds, or takes one for itself.
class ExclusiveLock {
public:
    static std::unique_ptr<ExclusiveLock> acquire(const QString &path); // throws DbError
    ~ExclusiveLock();
    ExclusiveLock(const ExclusiveLock &) = delete;
    ExclusiveLock &operator=(const ExclusiveLock &) = delete;

private:
    explicit ExclusiveLock(int fd, QString key) : m_fd(fd), m_key(std::move(key)) {}
    int m_fd;
    QString m_key;
};

// True when some program other than this one holds the file open.
bool isOpenElsewhere(const QString &path);

} // namespace qm

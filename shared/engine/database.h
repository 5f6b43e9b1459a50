#pragma once
// The database as the programs open it: one connection to orders.mdb, opened
// shared. Every statement is prepared with bound values only (statement.h);
// every failure becomes a DbError.
#include "dberror.h"
#include "filelock.h"
#include "statement.h"

#include <QByteArray>
#include <QString>
#include <QVariantList>
#include <memory>

namespace qm {

struct TableDef;

namespace backend {
class Connection;
}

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
    // nothing into a file it refuses. Throws DbError. A connection file
    // (*.conn), or orders.mdb of a folder that holds orders.conn, opens the
    // server database the connection file names instead.
    static std::shared_ptr<Database> open(const QString &path = defaultPath());
    // Makes a new, empty database with the nine tables; refuses an existing
    // file. For a connection file: the tables in the server database it
    // names, which must be empty.
    static void create(const QString &path);
    // The connection file that path stands for; empty when path is a file
    // of the engine's own.
    static QString connectionFileFor(const QString &path);
    static bool isServerPath(const QString &path) { return !connectionFileFor(path).isEmpty(); }
    // Whether the server database a connection file names has any table.
    static bool serverHasTables(const QString &connectionFile);
    // A server database opened only while no other desk has it open; other
    // desks wait or are refused until it is closed (the compaction).
    static std::shared_ptr<Database> openAlone(const QString &connectionFile);
    // Compacts src into the new file dst. Refused while another program holds
    // src open. dst must not exist.
    static void compactDatabase(const QString &src, const QString &dst);

    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    // The file, or for a server database its connection file.
    QString path() const { return m_path; }
    bool isServer() const { return m_server; }

    // A statement of its own, finalized when it goes. Throws DbError.
    Statement prepare(const QString &sql, const char *where) const;
    // Prepares, binds the values to places 1, 2 ... and runs the statement
    // to its first row (next() gives that row first).
    Statement exec(const QString &sql, const QVariantList &values, const char *where) const;
    // A statement prepared once per connection and kept for reuse (the record
    // sets' row reads and writes). The caller resets it after use (Reuse);
    // the connection finalizes it when it closes. Throws DbError.
    Statement &cached(const QByteArray &sql, const char *where) const;
    // Resets a cached statement and clears its values when its user is done,
    // whatever happens.
    class Reuse {
    public:
        explicit Reuse(Statement &s) : m_s(s) {}
        ~Reuse() { m_s.clear(); }
        Reuse(const Reuse &) = delete;
        Reuse &operator=(const Reuse &) = delete;

    private:
        Statement &m_s;
    };

    // The key of the row the last insert made, and how many rows the last
    // insert, update or delete changed.
    qint64 lastInsertId() const;
    qint64 changes() const;

    // How long a statement waits for another program's lock before it gives
    // up with ErrLocked.
    void setBusyTimeout(int ms);

    bool inTransaction() const { return m_txDepth > 0; }

    // Copies the database as it stands at one moment into the existing empty
    // file dst while others go on writing (a backup); `shownDst` names the
    // copy in messages. Throws DbError; ErrInterrupted when `progress` stops it.
    void copyInto(const QString &dst, const QString &shownDst, const backend::CopyProgress &progress = {}) const;
    // While *stop is true, statements end with ErrInterrupted (nullptr: never).
    void setStopFlag(const std::atomic_bool *stop);

    // Makes the index a sorted list of the table reads the field by when the
    // file has none yet (a file made before the lists sorted by index).
    // Returns whether the index is there. A file that is read-only or busy
    // with another program's write keeps none for now, and the list is
    // sorted without it; the next sort tries again.
    // Whether the table's unique key is there (a file from before it has none).
    bool hasUniqueIndex(const TableDef &t) const;
    bool ensureSortIndex(const TableDef &t, const QString &field);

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

    // Scope guard of a read transaction: what is read inside it is of one
    // moment of the file; other programs may still write meanwhile. Ended by
    // end(); left without it, it is rolled back.
    class ReadSnapshot {
    public:
        explicit ReadSnapshot(Database &db);
        ~ReadSnapshot();
        void end();
        ReadSnapshot(const ReadSnapshot &) = delete;
        ReadSnapshot &operator=(const ReadSnapshot &) = delete;

    private:
        Database &m_db;
        bool m_ended = false;
    };

private:
    struct Private;
    enum class LockMode { Shared, UnderExclusive };
    Database(const QString &path, std::unique_ptr<Private> d);
    static std::shared_ptr<Database> openInternal(const QString &path, LockMode mode);
    static std::shared_ptr<Database> openServer(const QString &connectionFile, bool alone);
    void checkTables() const;
    QString m_path;
    bool m_server = false;
    std::unique_ptr<Private> d;
    int m_txDepth = 0;
    int m_busyTimeoutMs = DefaultBusyTimeoutMs;
    bool m_txDoomed = false;
};

} // namespace qm

#pragma once
// The seam between the engine library and a database engine. Everything the
// suite asks of an engine goes through these two interfaces: a connection to
// one database, and a prepared statement on it. Statement (statement.h) and
// Database (database.h) are written against them only, so a second engine is
// one more implementation of this file's interfaces. Every failure is thrown
// as a DbError in the suite's own words.
#include "dberror.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>

namespace qm::backend {

enum class ColumnKind { Null, Integer, Real, Text, Blob };

// Told how far a copy has come; returns false to stop it.
using CopyProgress = std::function<bool(qint64 done, qint64 total)>;

// A prepared statement. Places of bound values count from 1, columns from 0.
class Cursor {
public:
    virtual ~Cursor() = default;
    virtual void bindNull(int place) = 0;
    virtual void bindInt64(int place, qint64 v) = 0;
    virtual void bindDouble(int place, double v) = 0;
    virtual void bindText(int place, QByteArrayView utf8) = 0;
    virtual void bindBlob(int place, QByteArrayView data) = 0;
    // Runs to the next row: true when there is one, false when the statement
    // is done.
    virtual bool step() = 0;
    // step(), and on a row the column's integer: the one call per row of a
    // read of many keys.
    virtual bool stepInt64(int column, qint64 &value) = 0;
    // Steps to the end, appending each row's integer in the column.
    virtual void appendInt64s(int column, QList<qint64> &out) = 0;
    // Back to the start; the bound values stay.
    virtual void reset() = 0;
    virtual void clearBindings() = 0;

    virtual int columnCount() const = 0;
    virtual QString columnName(int column) const = 0;
    virtual ColumnKind columnKind(int column) const = 0;
    virtual qint64 columnInt64(int column) const = 0;
    virtual double columnDouble(int column) const = 0;
    // Valid until the next step or reset.
    virtual QByteArrayView columnText(int column) const = 0;
    virtual QByteArrayView columnBlob(int column) const = 0;
};

// One connection to one database.
class Connection {
public:
    virtual ~Connection() = default;
    // `keep`: the statement is prepared for many runs over a long time.
    virtual std::unique_ptr<Cursor> prepare(QByteArrayView sql, bool keep, const char *where) = 0;

    // The field names of a table as the database has it; empty when there is
    // no such table.
    virtual QStringList fieldsOf(const QString &table) = 0;
    // Sets the connection up for the suite's work once its tables are known
    // to be the suite's (it may write into the file).
    virtual void settle() = 0;

    // Transactions: a write transaction takes the write lock at once; a read
    // transaction sees one moment of the file.
    virtual bool inTransaction() const = 0;
    virtual void beginWrite(const char *where) = 0;
    virtual void beginRead(const char *where) = 0;
    virtual void commit(const char *where) = 0;
    virtual void rollback() noexcept = 0;

    virtual qint64 lastInsertId() const = 0;
    virtual qint64 changes() const = 0;
    // How long a statement waits for another program's lock.
    virtual void setBusyTimeout(int ms) = 0;
    // Writes a compacted copy of the database into the new file dst.
    virtual void compactInto(const QString &dst, const char *where) = 0;
    // Copies the database as it stands at one moment into the existing empty
    // file dst, in steps, while other programs go on writing. A stop by
    // `progress` throws ErrInterrupted; a failure to write names `shownDst`.
    virtual void copyInto(const QString &dst, const QString &shownDst, const CopyProgress &progress, const char *where) = 0;
    // While *stop is true, running statements end with ErrInterrupted
    // (nullptr: never).
    virtual void setStopFlag(const std::atomic_bool *stop) = 0;
};

// The suite's engine: SQLite, the file orders.mdb.
namespace sqlite {
// Opens an existing database of the suite at path, whose header is read
// through lockFd (the descriptor of the suite's lock, see filelock.h) before
// the engine touches the file. Never creates a file.
std::unique_ptr<Connection> open(const QString &path, int lockFd, int busyTimeoutMs);
// Fills the new, empty file at path with the given statements, in one
// transaction. Throws DbError.
void create(const QString &path, const QStringList &statements);
// Whether the file at path is a whole database (the engine's own check),
// opened so that nothing is written beside it. Throws DbError when not.
void checkWhole(const QString &path, const char *where);
// The engine's check of the file at path, opened so that nothing is written
// beside it: `full` also compares every index with its table. Returns the
// check's first line ("ok" when whole) and the field names of each of the
// given tables (none for a table it lacks).
QString checkFile(const QString &path, bool full, const QStringList &tables, QList<QStringList> *fields, const char *where);
// Copies the database in the file src (opened read-only) as it stands into
// the existing empty file dst; a failure to write names `shownDst`.
void copyFile(const QString &src, const QString &dst, const QString &shownDst, const char *where);
// With nobody else using the file: brings what its journal holds into the
// file itself, so the file alone is the whole database. Never throws; a file
// it cannot open stays as it is.
void takeInJournal(const QString &path) noexcept;
} // namespace sqlite

} // namespace qm::backend

// The SQLite implementation of the engine seam (backend.h): the only file of
// the suite that calls SQLite's own API.
#include "backend.h"
#include "pattern.h"
#include "schema.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <cerrno>
#include <cstring>
#include <sqlite3.h>
#include <unistd.h>

namespace qm::backend::sqlite {

namespace {

QString errnoText(int e) { return QString::fromLocal8Bit(std::strerror(e)); }

// SQLite stores the integers of its file header with the highest byte first. Each byte is widened
// before the shift, as shifting a plain int by 24 would reach the sign bit for bytes from 128 up.
quint32 bigEndian32(const unsigned char *b)
{
    return (quint32(b[0]) << 24) | (quint32(b[1]) << 16) | (quint32(b[2]) << 8) | quint32(b[3]);
}

// Looks at the file's header ourselves, so that a foreign, empty or damaged
// file is refused before the engine could write anything into it.
void checkHeader(int fd, const QString &path)
{
    // SQLite's file header is 100 bytes long, so one read covers all the fields tested below.
    unsigned char b[100];
    ssize_t n;
    // pread leaves the descriptor's file position alone. A read broken off by a signal is tried
    // again and not reported as an error.
    do {
        n = ::pread(fd, b, sizeof b, 0);
    } while (n < 0 && errno == EINTR);
    if (n < 0)
        throw DbError(ErrIo, QStringLiteral("Could not read file '%1': %2.").arg(path, errnoText(errno)));
    if (n == 0)
        throw DbError(ErrNotADatabase, QStringLiteral("'%1' is empty: it is not an order database.").arg(path));
    if (n < 100 || std::memcmp(b, "SQLite format 3\0", 16) != 0)
        throw DbError(ErrNotADatabase,
                      QStringLiteral("'%1' is not an order database (unrecognized file format).").arg(path));
    if (bigEndian32(b + 68) != quint32(schema::ApplicationId))
        throw DbError(ErrNotADatabase,
                      QStringLiteral("'%1' is a database of another program, not an order database.").arg(path));
    const quint32 version = bigEndian32(b + 60);
    // Only a higher version is refused; a file with an equal or lower one passes.
    if (version > quint32(schema::Version))
        throw DbError(ErrNotADatabase, QStringLiteral("'%1' was made by a newer version of the suite and cannot be "
                                                      "opened by this one.")
                                           .arg(path));
}

// Every engine failure in the suite's own words.
DbError describeCode(int code, const QString &engine, const QString &path, const QString &where)
{
    // The low byte is the primary code, and extended codes add detail above it. SQLITE_IOERR_READ
    // is 266, and 266 & 0xff is 10, SQLITE_IOERR.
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
        // The name is everything after the message's first colon, so the ":width" ending survives:
        // "CHECK constraint failed: POHDR.ORDERTYPE:width" gives "POHDR.ORDERTYPE:width".
        const TableDef *t = nullptr;
        bool width = false;
        const FieldDef *f = schema::fieldOfConstraint(name, &t, &width);
        // Must come before the tests by type: a duplicate key names a known field too, and would
        // otherwise be reported as a value of the wrong kind.
        if (engine.contains(QStringLiteral("UNIQUE"))) {
            const QString field = f ? f->name : name;
            return DbError(ErrDuplicateKey, QStringLiteral("Another record already has this %1; each record needs its own.")
                                                .arg(field), where);
        }
        // A constraint that does not lead to a field of the schema falls through to the general
        // refusal below, which quotes the engine.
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
        return DbError(ErrConversion, QStringLiteral("The database refused a value (%1).").arg(engine), where);
    }
    // Also takes the SQLITE_MISUSE that prepare passes for a text without a statement.
    default:
        return DbError(ErrEngine, QStringLiteral("The database reported an error: %1").arg(engine), where);
    }
}

// Adds the engine's own text to the error, since most of the messages above leave it out.
DbError describe(int code, const QString &engine, const QString &path, const QString &where)
{
    DbError e = describeCode(code, engine, path, where);
    e.withEngineText(engine);
    return e;
}

// sqlite3_errmsg speaks of the latest call on the connection, so call this straight after the
// failure, before anything else uses or closes the handle. Without a handle, the general text for
// the code has to do.
DbError failure(sqlite3 *db, int code, const QString &path, const char *where)
{
    const QString engine = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(code));
    return describe(code, engine, path, QString::fromLatin1(where));
}

QString uriFor(const QString &path)
{
    // mode=rw: the engine may open the file but never create it.
    return QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString(QUrl::FullyEncoded) +
           QStringLiteral("?mode=rw");
}


// qm_like(pattern, value): the search dialogs' name patterns; an empty (Null)
// value or pattern never matches.
void likeFunction(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    // The answer is 0 and not null, so a condition built on this function is always plainly true
    // or false.
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_int(ctx, 0);
        return;
    }
    // The text must be fetched before its length: fetching may convert the value to UTF-8, and the
    // byte count has to be that of the converted text.
    const auto *p = reinterpret_cast<const char *>(sqlite3_value_text(argv[0]));
    const int pn = sqlite3_value_bytes(argv[0]);
    const auto *s = reinterpret_cast<const char *>(sqlite3_value_text(argv[1]));
    const int sn = sqlite3_value_bytes(argv[1]);
    // No text for a value that is not null means the conversion failed, as when memory runs out;
    // it counts as no match.
    if (!p || !s) {
        sqlite3_result_int(ctx, 0);
        return;
    }
    sqlite3_result_int(ctx, pattern::matchesUtf8(QByteArrayView(p, pn), QByteArrayView(s, sn)) ? 1 : 0);
}

// Runs one prepared statement, which it owns and finalizes; the connection handle is only
// borrowed, for error texts. Parameters count from 1 and columns from 0, as in SQLite. Values are
// bound before the first step() or after a reset(), as SQLite refuses a bind on a running
// statement and check() then throws.
class SqliteCursor final : public Cursor {
public:
    SqliteCursor(sqlite3 *db, sqlite3_stmt *st, const QString &path, const char *where)
        : m_db(db), m_st(st), m_path(path), m_where(where)
    {
    }
    ~SqliteCursor() override { sqlite3_finalize(m_st); }

    void bindNull(int i) override { check(sqlite3_bind_null(m_st, i)); }
    void bindInt64(int i, qint64 v) override { check(sqlite3_bind_int64(m_st, i, v)); }
    void bindDouble(int i, double v) override { check(sqlite3_bind_double(m_st, i, v)); }
    // A null pointer would bind SQL NULL, so an empty view is given "" to stay an empty text.
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so the caller's buffer may go once this
    // returns.
    void bindText(int i, QByteArrayView t) override
    {
        check(sqlite3_bind_text(m_st, i, t.data() ? t.data() : "", int(t.size()), SQLITE_TRANSIENT));
    }
    // An empty view is stored as a blob of length zero and not as NULL, as with bindText.
    void bindBlob(int i, QByteArrayView b) override
    {
        check(sqlite3_bind_blob(m_st, i, b.data() ? b.data() : "", int(b.size()), SQLITE_TRANSIENT));
    }
    // True means a row is ready to read and false that the statement has finished; anything else
    // throws, a lock that outlasts the busy timeout included.
    bool step() override
    {
        const int rc = sqlite3_step(m_st);
        if (rc == SQLITE_ROW)
            return true;
        if (rc == SQLITE_DONE)
            return false;
        throw failure(m_db, rc, m_path, m_where);
    }
    // The result is not looked at because it only repeats the error of the last step(), which has
    // already thrown. Bound values survive a reset, hence the separate clearBindings().
    void reset() override { sqlite3_reset(m_st); }
    void clearBindings() override { sqlite3_clear_bindings(m_st); }

    int columnCount() const override { return sqlite3_column_count(m_st); }
    QString columnName(int c) const override { return QString::fromUtf8(sqlite3_column_name(m_st, c)); }
    // Ask for the kind before reading the value in another form: after SQLite has converted a
    // column, its reported type is no longer defined.
    ColumnKind columnKind(int c) const override
    {
        switch (sqlite3_column_type(m_st, c)) {
        case SQLITE_INTEGER:
            return ColumnKind::Integer;
        case SQLITE_FLOAT:
            return ColumnKind::Real;
        case SQLITE_TEXT:
            return ColumnKind::Text;
        case SQLITE_BLOB:
            return ColumnKind::Blob;
        default:
            return ColumnKind::Null;
        }
    }
    qint64 columnInt64(int c) const override { return sqlite3_column_int64(m_st, c); }
    double columnDouble(int c) const override { return sqlite3_column_double(m_st, c); }
    // The view points into SQLite's own memory and holds only until the next step(), a reset() or
    // the cursor's end, so copy what must last. As in likeFunction, the text is fetched before its
    // length. NULL gives an empty view.
    QByteArrayView columnText(int c) const override
    {
        const auto *t = reinterpret_cast<const char *>(sqlite3_column_text(m_st, c));
        return QByteArrayView(t, t ? sqlite3_column_bytes(m_st, c) : 0);
    }
    QByteArrayView columnBlob(int c) const override
    {
        const auto *b = static_cast<const char *>(sqlite3_column_blob(m_st, c));
        return QByteArrayView(b, b ? sqlite3_column_bytes(m_st, c) : 0);
    }

private:
    void check(int rc) const
    {
        if (rc != SQLITE_OK)
            throw failure(m_db, rc, m_path, m_where);
    }
    sqlite3 *m_db;
    sqlite3_stmt *m_st;
    QString m_path;
    // Kept as a pointer without a copy, so the text passed in must outlive the cursor; a string
    // literal does.
    const char *m_where;
};

// Owns the database handle. sqlite3_close_v2 puts off the real closing until the last statement is
// finalized, so a cursor that outlives this object can still finalize its own.
class SqliteConnection final : public Connection {
public:
    SqliteConnection(sqlite3 *db, const QString &path) : m_db(db), m_path(path) {}
    ~SqliteConnection() override { sqlite3_close_v2(m_db); }

    // The length is passed along, so the text needs no terminating zero. Only its first statement
    // is compiled; text after that is ignored. keep tells SQLite that the statement will be held
    // and used many times.
    std::unique_ptr<Cursor> prepare(QByteArrayView sql, bool keep, const char *where) override
    {
        sqlite3_stmt *st = nullptr;
        const int rc = sqlite3_prepare_v3(m_db, sql.data(), int(sql.size()), keep ? SQLITE_PREPARE_PERSISTENT : 0, &st,
                                          nullptr);
        if (rc != SQLITE_OK) {
            sqlite3_finalize(st);
            throw failure(m_db, rc, m_path, where);
        }
        // Empty text or a lone comment compiles without an error but gives no statement, so it has
        // to be caught here.
        if (!st) // the text held no statement
            throw describe(SQLITE_MISUSE, QStringLiteral("not a statement"), m_path, QString::fromLatin1(where));
        return std::make_unique<SqliteCursor>(m_db, st, m_path, where);
    }

    QStringList fieldsOf(const QString &table) override
    {
        auto c = prepare("SELECT name FROM pragma_table_info(?)", false, "open");
        const QByteArray t = table.toUtf8();
        c->bindText(1, t);
        QStringList names;
        while (c->step())
            names << QString::fromUtf8(c->columnText(0));
        return names;
    }

    // SQLite leaves autocommit mode at BEGIN and returns to it when the transaction ends, also
    // when it rolls back by itself after an error.
    bool inTransaction() const override { return !sqlite3_get_autocommit(m_db); }
    // IMMEDIATE takes the write lock at once, so a conflict with another writer shows here and not
    // halfway through the changes. The plain BEGIN of beginRead takes no lock until the first
    // read.
    void beginWrite(const char *where) override { run("BEGIN IMMEDIATE", where); }
    void beginRead(const char *where) override { run("BEGIN", where); }
    void commit(const char *where) override { run("COMMIT", where); }
    // Errors are dropped, since the engine may already have rolled back by itself and ROLLBACK
    // then fails with nothing left to undo.
    void rollback() noexcept override { sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr); }

    qint64 lastInsertId() const override { return sqlite3_last_insert_rowid(m_db); }
    qint64 changes() const override { return sqlite3_changes64(m_db); }
    // Zero turns waiting off, so a locked database fails at once; negative values are treated as
    // zero.
    void setBusyTimeout(int ms) override { sqlite3_busy_timeout(m_db, std::max(0, ms)); }

    // VACUUM INTO cannot run inside a transaction and refuses a target file that already has
    // content.
    void compactInto(const QString &dst, const char *where) override
    {
        auto c = prepare("VACUUM INTO ?", false, where);
        const QByteArray d = dst.toUtf8();
        c->bindText(1, d);
        while (c->step()) {
        }
        // This resets the pointer, not the cursor: the statement is finalized before the
        // checkpoint, which cannot run while the connection is still busy with one. The checkpoint
        // moves the log into the source database and empties the log file; its result is not
        // looked at, as the copy is already made.
        c.reset();
        sqlite3_exec(m_db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
    }

    // The journal mode is stored in the file, so it is changed only when it differs, while
    // synchronous belongs to the connection and is set each time. open() does not call this.
    void settle() override
    {
        bool wal = false;
        {
            // The inner block finalizes this statement before the mode is changed, as a statement
            // still reading would stand in the way.
            auto c = prepare("PRAGMA journal_mode", false, "open");
            wal = c->step() && QString::fromUtf8(c->columnText(0)).compare(QStringLiteral("wal"), Qt::CaseInsensitive) == 0;
        }
        if (!wal) // a read-only file stays as it is
            sqlite3_exec(m_db, "PRAGMA journal_mode = WAL", nullptr, nullptr, nullptr);
        sqlite3_exec(m_db, "PRAGMA synchronous = NORMAL", nullptr, nullptr, nullptr);
    }

private:
    void run(const char *sql, const char *where)
    {
        const int rc = sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK)
            throw failure(m_db, rc, m_path, where);
    }
    sqlite3 *m_db;
    QString m_path;
};

} // namespace

// Reads the header through lockFd, which stays open and remains the caller's, before SQLite
// touches the file. A file that fails the header check is therefore never opened by the engine.
std::unique_ptr<Connection> open(const QString &path, int lockFd, int busyTimeoutMs)
{
    checkHeader(lockFd, path);
    const QByteArray uri = uriFor(path).toUtf8();
    sqlite3 *db = nullptr;
    const int rc = sqlite3_open_v2(uri.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI,
                                   nullptr);
    // SQLite usually hands back a handle even when opening fails. The error text must be read from
    // it first, and the handle must still be closed.
    if (rc != SQLITE_OK) {
        const DbError e = failure(db, rc, path, "open");
        sqlite3_close_v2(db);
        throw e;
    }
    // From here the connection object owns the handle and closes it if anything below throws.
    auto c = std::make_unique<SqliteConnection>(db, path);
    c->setBusyTimeout(busyTimeoutMs);
    // Functions belong to a connection and not to the file, so this is registered at each open.
    // Deterministic tells the engine that equal arguments always give the same answer.
    sqlite3_create_function_v2(db, "qm_like", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr,
                               likeFunction, nullptr, nullptr, nullptr);
    return c;
}

// Runs all the statements in one transaction, so the tables, indexes and header numbers arrive
// together or not at all. After a failure the file itself may remain on disk, and removing it is
// left to the caller.
void create(const QString &path, const QStringList &statements)
{
    const QByteArray name = QFile::encodeName(path);
    sqlite3 *db = nullptr;
    int rc = sqlite3_open_v2(name.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    QString err;
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    // The test at the top also stops the loop before its first statement when the opening or BEGIN
    // failed.
    for (const QString &stmt : statements) {
        if (rc != SQLITE_OK)
            break;
        rc = sqlite3_exec(db, stmt.toUtf8().constData(), nullptr, nullptr, nullptr);
    }
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    // The journal mode cannot be switched to WAL inside a transaction, so this waits for the
    // COMMIT. Its result is not looked at.
    if (rc == SQLITE_OK)
        sqlite3_exec(db, "PRAGMA journal_mode = WAL", nullptr, nullptr, nullptr);
    else
        err = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
    // After a failure this also rolls back the open transaction, which is why the error text is
    // fetched before it.
    sqlite3_close_v2(db);
    if (rc != SQLITE_OK)
        throw DbError(ErrEngine, err);
}

// immutable=1 makes SQLite read the file without locks and without looking for a log, so nothing
// may write to it meanwhile. quick_check gives the single row "ok" for a sound file and otherwise
// rows of problems, of which only the first is kept. It does not compare index content with the
// tables.
void checkWhole(const QString &path, const char *where)
{
    const QByteArray uri = QUrl::fromLocalFile(path).toEncoded() + "?immutable=1";
    sqlite3 *db = nullptr;
    int rc = sqlite3_open_v2(uri.constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
    QString result;
    if (rc == SQLITE_OK) {
        sqlite3_stmt *st = nullptr;
        rc = sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &st, nullptr);
        if (rc == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
            result = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
    }
    // Read before the close; it explains the failure when the check gave no row, as when the file
    // could not be opened.
    const QString engineText = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString();
    sqlite3_close(db);
    // Anything but "ok" throws, an empty result included, so failures to open or prepare need no
    // branch of their own.
    if (result != QLatin1String("ok"))
        throw DbError(ErrNotADatabase,
                      QStringLiteral("The compacted copy '%1' failed the engine's check (%2).")
                          .arg(path, result.isEmpty() ? engineText : result),
                      QString::fromLatin1(where));
}

} // namespace qm::backend::sqlite

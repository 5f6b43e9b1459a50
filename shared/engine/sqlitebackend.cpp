// The SQLite implementation of the engine seam (backend.h): the only file of
// the suite that calls SQLite's own API.
#include "backend.h"
#include "pattern.h"
#include "refusal.h"
#include "schema.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <QThread>

#include <cerrno>
#include <cstring>
#include <sqlite3.h>
#include <unistd.h>

namespace qm::backend::sqlite {

namespace {

QString errnoText(int e) { return QString::fromLocal8Bit(std::strerror(e)); }

// Builds the number byte by byte because SQLite stores its header integers most significant byte
// first, whatever the machine's own order. Bytes 00 00 01 02 give 1 * 256 + 2 = 258.
quint32 bigEndian32(const unsigned char *b)
{
    return (quint32(b[0]) << 24) | (quint32(b[1]) << 16) | (quint32(b[2]) << 8) | quint32(b[3]);
}

// Looks at the file's header ourselves, so that a foreign, empty or damaged
// file is refused before the engine could write anything into it.
void checkHeader(int fd, const QString &path)
{
    // SQLite's header is exactly 100 bytes long. It is read through the descriptor handed in,
    // since closing a second descriptor on the same file would drop the POSIX locks this process
    // holds on it.
    unsigned char b[100];
    ssize_t n;
    // A signal can cut the read off before any byte arrives; that is no failure, so the read is
    // repeated. pread() takes its own offset and leaves the descriptor's position alone.
    do {
        n = ::pread(fd, b, sizeof b, 0);
    } while (n < 0 && errno == EINTR);
    if (n < 0)
        throw DbError(ErrIo, QStringLiteral("Could not read file '%1': %2.").arg(path, errnoText(errno)));
    if (n == 0)
        throw DbError(ErrNotADatabase, QStringLiteral("'%1' is empty: it is not an order database.").arg(path));
    // The literal's closing zero is the sixteenth byte of the signature, so all 16 are compared.
    // The length test comes first: a shorter file would leave part of b unset.
    if (n < 100 || std::memcmp(b, "SQLite format 3\0", 16) != 0)
        throw DbError(ErrNotADatabase, QStringLiteral("'%1' is not an order database (unrecognized file format).").arg(path));
    // Offset 68 holds the application id, which tells one program's SQLite files from another's.
    if (bigEndian32(b + 68) != quint32(schema::ApplicationId))
        throw DbError(ErrNotADatabase, QStringLiteral("'%1' is a database of another program, not an order database.").arg(path));
    // Offset 60 holds the user version. Only a higher one is refused here; an equal or older one
    // passes.
    const quint32 version = bigEndian32(b + 60);
    if (version > quint32(schema::Version))
        throw DbError(ErrNotADatabase, QStringLiteral("'%1' was made by a newer version of the suite and cannot be "
                                                      "opened by this one.")
                                           .arg(path));
}

// Every engine failure in the suite's own words.
DbError describeCode(int code, const QString &engine, const QString &path, const QString &where)
{
    // Extended result codes keep the primary code in the low byte, so the mask folds them
    // together: SQLITE_IOERR_READ is 266, and 266 & 0xff is 10, SQLITE_IOERR.
    switch (code & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return DbError(ErrLocked,
                       QStringLiteral("The data is locked by another program of the suite; "
                                      "try again in a moment."),
                       where);
    case SQLITE_READONLY:
    case SQLITE_PERM:
        return DbError(ErrReadOnly, QStringLiteral("The database '%1' is read-only; changes cannot be stored.").arg(path), where);
    case SQLITE_FULL:
        return DbError(ErrDiskFull, QStringLiteral("The disk is full; the change was not stored."), where);
    case SQLITE_IOERR:
        return DbError(ErrIo, QStringLiteral("The database '%1' could not be read or written (a disk error).").arg(path), where);
    case SQLITE_CANTOPEN:
        return DbError(ErrIo,
                       QStringLiteral("The database '%1' could not be opened; the file or its folder "
                                      "may not be accessible.")
                           .arg(path),
                       where);
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return DbError(ErrNotADatabase, QStringLiteral("The database '%1' is damaged or is not an order database.").arg(path),
                       where);
    case SQLITE_NOMEM:
        return DbError(ErrEngine, QStringLiteral("There is not enough memory for the database's work."), where);
    case SQLITE_INTERRUPT:
        return DbError(ErrInterrupted, QStringLiteral("The work was stopped before it ended."), where);
    case SQLITE_MISMATCH:
        return DbError(ErrConversion, QStringLiteral("A value is of the wrong kind for its field."), where);
    case SQLITE_CONSTRAINT: {
        // "UNIQUE constraint failed: POHDR.ORDERNO", "CHECK constraint failed: POHDR.ORDERDATE"
        const QString name = engine.section(QLatin1Char(':'), 1).trimmed();
        // The name is all that follows the first colon, here POHDR.ORDERNO; a key of several
        // columns keeps its whole list. The word UNIQUE separates a duplicate key from a value
        // that a check refused.
        return refusedValue(name, engine.contains(QStringLiteral("UNIQUE")), engine, where);
    }
    default:
        return DbError(ErrEngine, QStringLiteral("The database reported an error: %1").arg(engine), where);
    }
}

// Adds the engine's raw text to the translated error, so the user reads plain words while the
// technical cause is kept.
DbError describe(int code, const QString &engine, const QString &path, const QString &where)
{
    DbError e = describeCode(code, engine, path, where);
    e.withEngineText(engine);
    return e;
}

// Must run before any other call on the same handle, because the engine keeps only its latest
// error and a rollback or close would replace it. Without a handle, as when opening ran out of
// memory, the general text for the code serves instead.
DbError failure(sqlite3 *db, int code, const QString &path, const char *where)
{
    const QString engine = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(code));
    return describe(code, engine, path, QString::fromLatin1(where));
}

// The path is made absolute and fully encoded, so that a '?', '#' or '%' in a file name is not
// taken for a part of the URI. A name such as "a?b.db" becomes "a%3Fb.db" before the query is
// added.
QString uriFor(const QString &path)
{
    // mode=rw: the engine may open the file but never create it.
    return QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString(QUrl::FullyEncoded) + QStringLiteral("?mode=rw");
}

// qm_like(pattern, value): the search dialogs' name patterns; an empty (Null)
// value or pattern never matches.
void likeFunction(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_int(ctx, 0);
        return;
    }
    // The text is fetched before its length: sqlite3_value_text() may convert the value to UTF-8,
    // and sqlite3_value_bytes() then counts the converted bytes.
    const auto *p = reinterpret_cast<const char *>(sqlite3_value_text(argv[0]));
    const int pn = sqlite3_value_bytes(argv[0]);
    const auto *s = reinterpret_cast<const char *>(sqlite3_value_text(argv[1]));
    const int sn = sqlite3_value_bytes(argv[1]);
    // Null values were answered above, so a null pointer here means the conversion failed for want
    // of memory; it counts as no match.
    if (!p || !s) {
        sqlite3_result_int(ctx, 0);
        return;
    }
    sqlite3_result_int(ctx, pattern::matchesUtf8(QByteArrayView(p, pn), QByteArrayView(s, sn)) ? 1 : 0);
}

// The failure of writing a copy, in the user's words about the copy's place.
DbError writeFailure(int rc, const QString &target, const char *where)
{
    // The three codes for a place that refuses writing share one message, and what is not listed
    // becomes an I/O error carrying the engine's general text. The target is named as the user
    // knows it, which may differ from the file really written.
    switch (rc & 0xff) {
    case SQLITE_FULL:
        return DbError(ErrDiskFull,
                       QStringLiteral("There is not enough room on the disk for '%1'; the copy was not made.").arg(target),
                       QString::fromLatin1(where));
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_CANTOPEN:
        return DbError(ErrReadOnly, QStringLiteral("'%1' cannot be written there; the copy was not made.").arg(target),
                       QString::fromLatin1(where));
    default:
        return DbError(ErrIo,
                       QStringLiteral("'%1' could not be written (%2); the copy was not made.")
                           .arg(target, QString::fromUtf8(sqlite3_errstr(rc))),
                       QString::fromLatin1(where));
    }
}

// Tells damage in the data being read from trouble with the place being written; copyPages()
// chooses its message by it.
bool damagedRead(int rc) { return (rc & 0xff) == SQLITE_CORRUPT || (rc & 0xff) == SQLITE_NOTADB; }

// The pages copied between two progress reports, and so between two chances to stop. With pages of
// 4096 bytes a step is 1 MiB.
constexpr int PagesPerStep = 256;

// Copies every page of `src` into the existing empty file `destPath` by the
// engine's online backup, in steps. Held in one read transaction of `src`,
// the steps together copy one moment of it whatever others write.
void copyPages(sqlite3 *src, const QString &srcPath, const QString &destPath, const QString &shownTarget,
               const CopyProgress &progress, const char *where)
{
    // Autocommit is on when no transaction is open. If the caller already has one, its view of the
    // data is used and it is left open for the caller to end.
    const bool ownRead = sqlite3_get_autocommit(src) != 0;
    // A plain BEGIN takes no snapshot until something is read, so the count fixes the moment that
    // is copied. Without it another program could commit between BEGIN and the first step.
    if (ownRead && sqlite3_exec(src, "BEGIN; SELECT count(*) FROM sqlite_schema;", nullptr, nullptr, nullptr) != SQLITE_OK) {
        const int rc = sqlite3_errcode(src);
        // The error is built before the ROLLBACK, which would overwrite the engine's message.
        const DbError e = failure(src, rc, srcPath, where);
        sqlite3_exec(src, "ROLLBACK", nullptr, nullptr, nullptr);
        throw e;
    }
    // Ends the read transaction on every way out, exceptions included, but only if it was begun
    // here. It is declared before the destination's guard, so it runs after the destination is
    // closed.
    struct EndRead {
        sqlite3 *h;
        bool own;
        ~EndRead()
        {
            if (own)
                sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
        }
    } endRead{src, ownRead};

    sqlite3 *dest = nullptr;
    const QByteArray name = QFile::encodeName(destPath);
    // There is no create flag: the destination must already exist, and a missing file is reported
    // as a failure to write.
    int rc = sqlite3_open_v2(name.constData(), &dest, SQLITE_OPEN_READWRITE, nullptr);
    // A failed open can still hand back a handle that must be closed; closing a null one does
    // nothing.
    struct CloseDest {
        sqlite3 *h;
        ~CloseDest() { sqlite3_close_v2(h); }
    } closeDest{dest};
    if (rc != SQLITE_OK)
        throw writeFailure(rc, shownTarget, where);
    // Failures to set up the backup are recorded on the destination handle, so the code is read
    // from there and not from the source.
    sqlite3_backup *b = sqlite3_backup_init(dest, "main", src, "main");
    if (!b)
        throw writeFailure(sqlite3_errcode(dest), shownTarget, where);
    bool stopped = false;
    int waits = 0;
    for (;;) {
        rc = sqlite3_backup_step(b, PagesPerStep);
        // Only a lock on the new copy can hold a step up; give it five seconds.
        if ((rc == SQLITE_BUSY || rc == SQLITE_LOCKED) && ++waits < 250) {
            QThread::msleep(20);
            continue;
        }
        // SQLITE_DONE leaves the loop here as well as the failures; only SQLITE_OK means that more
        // pages remain.
        if (rc != SQLITE_OK)
            break;
        const int total = sqlite3_backup_pagecount(b);
        // With 1000 pages in all and 744 remaining, the callback receives 256 and 1000. Returning
        // false stops the copy.
        if (progress && !progress(total - sqlite3_backup_remaining(b), total)) {
            stopped = true;
            break;
        }
    }
    // The last step leaves the loop before its report, so the full count is given here. The answer
    // is ignored, as nothing is left to stop.
    if (rc == SQLITE_DONE && progress) {
        const int total = sqlite3_backup_pagecount(b);
        progress(total, total);
    }
    // Called on success, failure and stop alike, and before any throw, because it releases the
    // backup object and its hold on both databases. The object must not be used afterwards.
    const int finishRc = sqlite3_backup_finish(b);
    if (stopped)
        throw DbError(ErrInterrupted, QStringLiteral("The copy was stopped; nothing was made."), QString::fromLatin1(where));
    if (rc != SQLITE_DONE) {
        // Damage in the source is looked for first, in the step's code and in the source's own
        // last code, so that a broken original is not blamed on the copy's place.
        if (damagedRead(rc) || damagedRead(sqlite3_errcode(src)))
            throw DbError(ErrNotADatabase, QStringLiteral("'%1' is damaged; it could not be read whole.").arg(srcPath),
                          QString::fromLatin1(where));
        throw writeFailure(rc != SQLITE_OK ? rc : finishRc, shownTarget, where);
    }
    if (finishRc != SQLITE_OK)
        throw writeFailure(finishRc, shownTarget, where);
}

// The engine's progress callback: a non-zero answer makes the running statement fail with
// SQLITE_INTERRUPT, which describeCode() turns into ErrInterrupted. The flag is atomic, so another
// thread may set it.
int stopWhenAsked(void *flag) { return static_cast<const std::atomic_bool *>(flag)->load() ? 1 : 0; }

// Owns the prepared statement and finalizes it, but only borrows the connection, which it needs
// for error texts. The place name is kept as a bare pointer, so it must outlive the cursor; string
// literals do.
class SqliteCursor final : public Cursor {
public:
    SqliteCursor(sqlite3 *db, sqlite3_stmt *st, const QString &path, const char *where)
        : m_db(db), m_st(st), m_path(path), m_where(where)
    {}
    ~SqliteCursor() override { sqlite3_finalize(m_st); }

    void bindNull(int i) override { check(sqlite3_bind_null(m_st, i)); }
    void bindInt64(int i, qint64 v) override { check(sqlite3_bind_int64(m_st, i, v)); }
    void bindDouble(int i, double v) override { check(sqlite3_bind_double(m_st, i, v)); }
    // A null pointer would bind Null, so an empty view is given "" and stays an empty text.
    // SQLITE_TRANSIENT makes the engine copy the bytes, so the caller's buffer may go right after
    // the call.
    void bindText(int i, QByteArrayView t) override
    {
        check(sqlite3_bind_text(m_st, i, t.data() ? t.data() : "", int(t.size()), SQLITE_TRANSIENT));
    }
    // The same substitution keeps an empty blob apart from Null.
    void bindBlob(int i, QByteArrayView b) override
    {
        check(sqlite3_bind_blob(m_st, i, b.data() ? b.data() : "", int(b.size()), SQLITE_TRANSIENT));
    }
    bool step() override
    {
        const int rc = sqlite3_step(m_st);
        if (rc == SQLITE_ROW)
            return true;
        if (rc == SQLITE_DONE)
            return false;
        throw failure(m_db, rc, m_path, m_where);
    }
    // At the end of the rows the value is left untouched, so it means something only when the
    // answer is true.
    bool stepInt64(int c, qint64 &value) override
    {
        if (!step())
            return false;
        value = sqlite3_column_int64(m_st, c);
        return true;
    }
    // Steps in one loop without a virtual call for each row. If a step fails, the integers already
    // appended stay in the list.
    void appendInt64s(int c, QList<qint64> &out) override
    {
        int rc;
        while ((rc = sqlite3_step(m_st)) == SQLITE_ROW)
            out.append(sqlite3_column_int64(m_st, c));
        if (rc != SQLITE_DONE)
            throw failure(m_db, rc, m_path, m_where);
    }
    // The code returned only repeats the failure of the last step, which was thrown when it
    // happened. Bound values survive a reset; clearBindings() is what drops them.
    void reset() override { sqlite3_reset(m_st); }
    void clearBindings() override { sqlite3_clear_bindings(m_st); }

    int columnCount() const override { return sqlite3_column_count(m_st); }
    QString columnName(int c) const override { return QString::fromUtf8(sqlite3_column_name(m_st, c)); }
    // Ask for the kind before reading the value: reading a number as text converts it in place,
    // and the type the engine reports after that is undefined.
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
    // The pointer is taken before the length, so the length counts UTF-8 bytes. The view points
    // into the engine's memory and ends with the next step, reset or finalize; Null gives a null
    // view of length 0.
    QByteArrayView columnText(int c) const override
    {
        const auto *t = reinterpret_cast<const char *>(sqlite3_column_text(m_st, c));
        return QByteArrayView(t, t ? sqlite3_column_bytes(m_st, c) : 0);
    }
    // The engine returns a null pointer for an empty blob as for Null, so only columnKind() tells
    // the two apart.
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
    const char *m_where;
};

// Owns the database handle. sqlite3_close_v2() puts off the real closing until the last statement
// is finalized, so a cursor destroyed after its connection can still release its statement.
class SqliteConnection final : public Connection {
public:
    SqliteConnection(sqlite3 *db, const QString &path) : m_db(db), m_path(path) {}
    ~SqliteConnection() override { sqlite3_close_v2(m_db); }

    std::unique_ptr<Cursor> prepare(QByteArrayView sql, bool keep, const char *where) override
    {
        sqlite3_stmt *st = nullptr;
        // SQLITE_PREPARE_PERSISTENT tells the engine that the statement will be kept and run many
        // times. Only the first statement of the text is compiled, as the tail is not asked for.
        const int rc = sqlite3_prepare_v3(m_db, sql.data(), int(sql.size()), keep ? SQLITE_PREPARE_PERSISTENT : 0, &st, nullptr);
        if (rc != SQLITE_OK) {
            sqlite3_finalize(st);
            throw failure(m_db, rc, m_path, where);
        }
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

    // Asks the engine instead of keeping a flag, so it stays right when the engine itself rolls
    // back after a serious error.
    bool inTransaction() const override { return !sqlite3_get_autocommit(m_db); }
    // IMMEDIATE takes the write lock at once, so a conflict with another writer shows here and not
    // halfway through the changes.
    void beginWrite(const char *where) override { run("BEGIN IMMEDIATE", where); }
    // A plain BEGIN waits for the first read before it fixes the snapshot.
    void beginRead(const char *where) override { run("BEGIN", where); }
    void commit(const char *where) override { run("COMMIT", where); }
    // The result is dropped so that it can run while another error is on its way; with no
    // transaction open the engine merely refuses.
    void rollback() noexcept override { sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr); }

    qint64 lastInsertId() const override { return sqlite3_last_insert_rowid(m_db); }
    qint64 changes() const override { return sqlite3_changes64(m_db); }
    void setBusyTimeout(int ms) override { sqlite3_busy_timeout(m_db, std::max(0, ms)); }

    // VACUUM INTO writes a fresh, packed database to a target that must be absent or empty, and it
    // is refused inside a transaction.
    void compactInto(const QString &dst, const char *where) override
    {
        auto c = prepare("VACUUM INTO ?", false, where);
        const QByteArray d = dst.toUtf8();
        c->bindText(1, d);
        while (c->step()) {}
        // Finalizes the statement before the checkpoint. This resets the smart pointer, not the
        // cursor.
        c.reset();
        // Moves the write-ahead log into this database's main file and cuts the log to length
        // zero. It is a best effort: if others are using the log, the compacted copy is still
        // good.
        sqlite3_exec(m_db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
    }

    void copyInto(const QString &dst, const QString &shownDst, const CopyProgress &progress, const char *where) override
    {
        copyPages(m_db, m_path, dst, shownDst, progress, where);
    }

    // The engine asks about every 2000 of its virtual machine's instructions. It keeps the bare
    // pointer, so the flag must live until it is replaced or removed by passing null. The cast
    // only fits the callback's type; the flag is never written.
    void setStopFlag(const std::atomic_bool *stop) override
    {
        if (stop)
            sqlite3_progress_handler(m_db, 2000, stopWhenAsked, const_cast<std::atomic_bool *>(stop));
        else
            sqlite3_progress_handler(m_db, 0, nullptr, nullptr);
    }

    void settle() override
    {
        bool wal = false;
        {
            // The inner block destroys the cursor before the mode is changed, as a statement still
            // in the middle of its rows would hinder the change.
            auto c = prepare("PRAGMA journal_mode", false, "open");
            wal = c->step() && QString::fromUtf8(c->columnText(0)).compare(QStringLiteral("wal"), Qt::CaseInsensitive) == 0;
        }
        // WAL mode is stored in the file, so it is normally set once and found again at later
        // openings.
        if (!wal) // a read-only file stays as it is
            sqlite3_exec(m_db, "PRAGMA journal_mode = WAL", nullptr, nullptr, nullptr);
        // This setting belongs to the connection and must be made each time. In WAL mode NORMAL
        // leaves out the sync at each commit: a power failure may lose the last commits but does
        // not damage the file.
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

std::unique_ptr<Connection> open(const QString &path, int lockFd, int busyTimeoutMs)
{
    // Comes before the engine touches the file, and reads through the caller's descriptor, which
    // stays open.
    checkHeader(lockFd, path);
    const QByteArray uri = uriFor(path).toUtf8();
    sqlite3 *db = nullptr;
    // A connection is used by one thread at a time, so it takes no mutex of
    // its own on every call; and it keeps a page cache of its own.
    const int rc = sqlite3_open_v2(
        uri.constData(), &db,
        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_PRIVATECACHE, nullptr);
    if (rc != SQLITE_OK) {
        // The message is taken from the handle before it is closed.
        const DbError e = failure(db, rc, path, "open");
        sqlite3_close_v2(db);
        throw e;
    }
    // From here the connection owns the handle and closes it if anything later throws.
    auto c = std::make_unique<SqliteConnection>(db, path);
    c->setBusyTimeout(busyTimeoutMs);
    // Functions belong to a connection, not to the file, so this is done at each opening.
    // DETERMINISTIC promises the same answer for the same arguments, and INNOCUOUS lets views and
    // triggers use it too.
    sqlite3_create_function_v2(db, "qm_like", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr, likeFunction,
                               nullptr, nullptr, nullptr);
    return c;
}

// One result code runs through all the steps: after the first failure the remaining statements and
// the COMMIT are skipped, and closing the handle rolls the open transaction back.
void create(const QString &path, const QStringList &statements)
{
    const QByteArray name = QFile::encodeName(path);
    sqlite3 *db = nullptr;
    int rc = sqlite3_open_v2(name.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    QString err;
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    for (const QString &stmt : statements) {
        if (rc != SQLITE_OK)
            break;
        rc = sqlite3_exec(db, stmt.toUtf8().constData(), nullptr, nullptr, nullptr);
    }
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    // The switch to WAL has to wait for the COMMIT, as it cannot be made inside a transaction. Its
    // own failure is not reported.
    if (rc == SQLITE_OK)
        sqlite3_exec(db, "PRAGMA journal_mode = WAL", nullptr, nullptr, nullptr);
    else
        err = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
    sqlite3_close_v2(db);
    if (rc != SQLITE_OK)
        throw DbError(ErrEngine, err);
}

// immutable=1 reads the file without locks and without looking at a log beside it, so the file
// must be complete in itself and no one may be writing it. quick_check leaves out the comparison
// of indexes with their tables, which makes it faster than integrity_check.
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
    // Used only when the check gave no line at all, because the open, the prepare or the step
    // failed. It must be read before the handle is closed.
    const QString engineText = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString();
    sqlite3_close(db);
    if (result != QLatin1String("ok"))
        throw DbError(ErrNotADatabase,
                      QStringLiteral("The compacted copy '%1' failed the engine's check (%2).")
                          .arg(path, result.isEmpty() ? engineText : result),
                      QString::fromLatin1(where));
}

// Damage is returned, not thrown: the result is "ok" or the first problem found. Only a file that
// cannot be opened throws.
QString checkFile(const QString &path, bool full, const QStringList &tables, QList<QStringList> *fields, const char *where)
{
    const QByteArray uri = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toEncoded() + "?immutable=1";
    sqlite3 *db = nullptr;
    int rc = sqlite3_open_v2(uri.constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
    struct Close {
        sqlite3 *h;
        ~Close() { sqlite3_close_v2(h); }
    } close{db};
    if (rc != SQLITE_OK)
        throw DbError(ErrIo,
                      QStringLiteral("The file '%1' could not be opened (%2).").arg(path, QString::fromUtf8(sqlite3_errstr(rc))),
                      QString::fromLatin1(where));
    QString line;
    sqlite3_stmt *st = nullptr;
    rc = sqlite3_prepare_v2(db, full ? "PRAGMA integrity_check" : "PRAGMA quick_check", -1, &st, nullptr);
    if (rc == SQLITE_OK) {
        rc = sqlite3_step(st);
        if (rc == SQLITE_ROW)
            line = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
    }
    sqlite3_finalize(st);
    // No line means that the check itself could not run, for instance because the file is no
    // database; the engine's message then stands as the finding.
    if (line.isEmpty())
        line = QString::fromUtf8(sqlite3_errmsg(db));
    // The lists stand in the order of the tables, one for each, so the caller can match them by
    // position. A missing table gets an empty list.
    if (fields) {
        fields->clear();
        for (const QString &t : tables) {
            QStringList names;
            if (sqlite3_prepare_v2(db, "SELECT name FROM pragma_table_info(?)", -1, &st, nullptr) == SQLITE_OK) {
                const QByteArray n = t.toUtf8();
                sqlite3_bind_text(st, 1, n.constData(), int(n.size()), SQLITE_TRANSIENT);
                while (sqlite3_step(st) == SQLITE_ROW)
                    names << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
            }
            // After a failed prepare the pointer is null, and finalizing null does nothing.
            sqlite3_finalize(st);
            fields->append(names);
        }
    }
    return line;
}

void copyFile(const QString &src, const QString &dst, const QString &shownDst, const char *where)
{
    // mode=ro, not immutable: this source may be in use, so its locks and its write-ahead log are
    // respected.
    const QByteArray uri = QUrl::fromLocalFile(QFileInfo(src).absoluteFilePath()).toEncoded() + "?mode=ro";
    sqlite3 *db = nullptr;
    const int rc = sqlite3_open_v2(uri.constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
    struct Close {
        sqlite3 *h;
        ~Close() { sqlite3_close_v2(h); }
    } close{db};
    if (rc != SQLITE_OK)
        throw DbError(ErrNotADatabase,
                      QStringLiteral("'%1' could not be read as a database (%2).").arg(src, QString::fromUtf8(sqlite3_errstr(rc))),
                      QString::fromLatin1(where));
    try {
        // The empty callback means that the copy neither reports progress nor can be stopped by
        // it.
        copyPages(db, src, dst, shownDst, {}, where);
    } catch (const DbError &e) {
        // These three already speak of the disk or the copy's place and pass unchanged; the others
        // are put in terms of the source file.
        if (e.number() == ErrDiskFull || e.number() == ErrReadOnly || e.number() == ErrIo)
            throw;
        throw DbError(ErrNotADatabase, QStringLiteral("'%1' is damaged or is not a database of the order suite.").arg(src),
                      QString::fromLatin1(where));
    }
}

// Opening alone reads nothing; the SELECT makes the engine notice and recover a journal left
// beside the file, and the checkpoint then moves the log into the main file. Readers with
// immutable=1, such as checkFile(), see only what the main file holds. Failures are passed over in
// silence.
void takeInJournal(const QString &path) noexcept
{
    sqlite3 *db = nullptr;
    const QByteArray name = QFile::encodeName(path);
    if (sqlite3_open_v2(name.constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK)
        sqlite3_exec(db, "SELECT count(*) FROM sqlite_schema; PRAGMA wal_checkpoint(TRUNCATE);", nullptr, nullptr, nullptr);
    sqlite3_close_v2(db);
}

} // namespace qm::backend::sqlite

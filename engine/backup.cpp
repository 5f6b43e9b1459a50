/*
 * Checks, backs up and restores the suite's SQLite database. Backup and restore share one path:
 * the pages are copied into a PartFile beside the target, synced to disk, checked, and only then
 * renamed over the target, so a failure before the rename leaves the file at that name in place.
 * The order of sync, check, journal removal and rename is what keeps a half-made file from taking
 * a name others open. Failures leave as DbError, and the small guard classes delete part files and
 * close connections on the way out.
 */
#include "backup.h"

#include "database.h"
#include "dberror.h"
#include "schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSqlQuery>
#include <QStringList>
#include <QTemporaryFile>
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

// SQLite builds the names of its side files by adding these to the database's full name, so
// orders.mdb has orders.mdb-wal and so on. A new suffix here is at once cleaned up, refused as a
// backup target and removed before a rename.
const char *const JournalSuffixes[] = {"-wal", "-shm", "-journal"};
// The progress callback runs between steps, so this number also sets how soon a stop request is
// noticed.
constexpr int PagesPerStep = 256;

QString errnoText(int e) { return QString::fromLocal8Bit(std::strerror(e)); }

// The system calls below need the name in the file system's own encoding, the one QFile uses.
QByteArray fsName(const QString &path) { return QFile::encodeName(path); }

// A file made for the work that goes away unless it was put in place.
class PartFile {
public:
    PartFile() = default;
    // An empty path means that nothing was made or that placed() was called. Otherwise the
    // journals go too, since opening the part as a database can leave some beside it.
    ~PartFile()
    {
        if (m_path.isEmpty())
            return;
        QFile::remove(m_path);
        for (const char *s : JournalSuffixes)
            QFile::remove(m_path + QLatin1String(s));
    }
    // Two copies would both delete the same file, so there is a single owner.
    PartFile(const PartFile &) = delete;
    PartFile &operator=(const PartFile &) = delete;

    // Makes a new empty file beside `target` with the given name tag.
    void makeBeside(const QString &target, const char *tag, const char *where)
    {
        // A target orders.mdb with the tag "part" gives orders.mdb.part- and six characters picked
        // by Qt. The part lies in the target's own folder, because a rename in one step works only
        // within one file system.
        QTemporaryFile f(target + QLatin1Char('.') + QLatin1String(tag) + QStringLiteral("-XXXXXX"));
        // The file must outlive this QTemporaryFile; from here the PartFile is the one that
        // deletes it.
        f.setAutoRemove(false);
        if (!f.open()) {
            const QString folder = QFileInfo(target).absolutePath();
            throw DbError(ErrReadOnly, QStringLiteral("The folder '%1' cannot be written (%2); nothing was made there.")
                                           .arg(folder, f.errorString()), QString::fromLatin1(where));
        }
        // Set only after a successful open, so a failed attempt leaves the destructor nothing to
        // remove.
        m_path = f.fileName();
        f.close();
    }
    QString path() const { return m_path; }
    // To be called right after the rename, and not before it: until then an exception must still
    // delete the part.
    void placed() { m_path.clear(); }

private:
    QString m_path;
};

// One connection of the engine's own, closed on every way out.
class RawConnection {
public:
    // With `immutable` the engine takes no locks and ignores any journal beside the file, so it
    // suits only a file that nobody changes meanwhile.
    RawConnection(const QString &path, int flags, const char *where, bool immutable = false)
    {
        // The encoding keeps characters that mean something in a URI inside the name: a?b.mdb
        // becomes a%3Fb.mdb instead of ending at the question mark.
        QByteArray uri = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toEncoded();
        if (immutable)
            uri += "?immutable=1";
        const int rc = sqlite3_open_v2(uri.constData(), &m_db, flags | SQLITE_OPEN_URI, nullptr);
        if (rc != SQLITE_OK) {
            // A failed open usually still gives a handle, which holds the message and must be
            // closed. The text is therefore read first, and the close is done here because no
            // destructor runs for an object whose constructor throws.
            const QString text = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QString::fromUtf8(sqlite3_errstr(rc));
            sqlite3_close(m_db);
            m_db = nullptr;
            throw DbError(rc == SQLITE_FULL ? ErrDiskFull : ErrIo,
                          QStringLiteral("The file '%1' could not be opened (%2).").arg(path, text), QString::fromLatin1(where));
        }
    }
    // Closing a null handle does nothing. A connection with an unfinished statement or backup
    // refuses to close, so users of handle() must finish theirs first.
    ~RawConnection() { sqlite3_close(m_db); }
    RawConnection(const RawConnection &) = delete;
    RawConnection &operator=(const RawConnection &) = delete;
    sqlite3 *handle() const { return m_db; }

private:
    sqlite3 *m_db = nullptr;
};

// The failure of writing a copy, in the user's words about the copy's place.
DbError writeFailure(int rc, const QString &target, const char *where)
{
    // The low byte is the primary code; the higher bits only refine it. SQLITE_IOERR_WRITE is 778,
    // and 778 & 0xff gives 10, SQLITE_IOERR.
    switch (rc & 0xff) {
    case SQLITE_FULL:
        return DbError(ErrDiskFull, QStringLiteral("There is not enough room on the disk for '%1'; the copy was not made.").arg(target),
                       QString::fromLatin1(where));
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_CANTOPEN:
        return DbError(ErrReadOnly, QStringLiteral("'%1' cannot be written there; the copy was not made.").arg(target),
                       QString::fromLatin1(where));
    default:
        return DbError(ErrIo, QStringLiteral("'%1' could not be written (%2); the copy was not made.")
                                  .arg(target, QString::fromUtf8(sqlite3_errstr(rc))), QString::fromLatin1(where));
    }
}

// Whether rc is about the source (reading) rather than the copy (writing).
bool damagedRead(int rc) { return (rc & 0xff) == SQLITE_CORRUPT || (rc & 0xff) == SQLITE_NOTADB; }

// Copies every page of `src` into the new, empty file `destPath` by the
// engine's online backup, in steps. The caller holds a read transaction on
// `src`, so the steps together copy one snapshot whatever others write.
void copyPages(sqlite3 *src, const QString &srcPath, const QString &destPath, const QString &shownTarget,
               const ProgressFn &progress, const char *where)
{
    // There is no create flag, so the file must exist already; the engine takes an empty file for
    // an empty database.
    RawConnection dest(destPath, SQLITE_OPEN_READWRITE, where);
    // The engine reports a failure to start on the destination's connection, which is why the
    // error code is read from there.
    sqlite3_backup *b = sqlite3_backup_init(dest.handle(), "main", src, "main");
    if (!b)
        throw writeFailure(sqlite3_errcode(dest.handle()), shownTarget, where);
    int rc = SQLITE_OK;
    bool stopped = false;
    for (;;) {
        rc = sqlite3_backup_step(b, PagesPerStep);
        // Both codes are passing states that leave the backup usable, so the same step is tried
        // again after a short sleep.
        if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) {
            QThread::msleep(20);
            continue;
        }
        // SQLITE_DONE leaves the loop here as well; the code after the loop tells it from a
        // failure.
        if (rc != SQLITE_OK)
            break;
        // Both counts are those of the latest step. With 1000 pages, the first step leaves 744, so
        // progress gets 256 of 1000.
        const int total = sqlite3_backup_pagecount(b);
        if (progress && !progress(total - sqlite3_backup_remaining(b), total)) {
            stopped = true;
            break;
        }
    }
    // The last step ends the loop before its report, so the full count is given here. The answer
    // is ignored, as there is nothing left to stop.
    if (rc == SQLITE_DONE && progress) {
        const int total = sqlite3_backup_pagecount(b);
        progress(total, total);
    }
    // Needed on every outcome, also after a stop: it frees the backup object, without which `dest`
    // could not close. It comes before the throws for that reason.
    const int finishRc = sqlite3_backup_finish(b);
    if (stopped)
        throw DbError(ErrInterrupted, QStringLiteral("The copy was stopped; nothing was made."), QString::fromLatin1(where));
    if (rc != SQLITE_DONE) {
        // Damage in the source is told apart from trouble with the copy, so that the user hears
        // about the right file.
        if (damagedRead(rc) || damagedRead(sqlite3_errcode(src)))
            throw DbError(ErrNotADatabase, QStringLiteral("'%1' is damaged; it could not be read whole.").arg(srcPath),
                          QString::fromLatin1(where));
        throw writeFailure(rc != SQLITE_OK ? rc : finishRc, shownTarget, where);
    }
    // All pages were copied, but ending the write on the destination can still fail, for instance
    // on a full disk.
    if (finishRc != SQLITE_OK)
        throw writeFailure(finishRc, shownTarget, where);
}

// Makes the file's content durable before it takes a name others rely on.
void syncFile(const QString &path, const char *where, mode_t mode = 0)
{
    const int fd = ::open(fsName(path).constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        throw DbError(ErrIo, QStringLiteral("Could not open '%1': %2.").arg(path, errnoText(errno)), QString::fromLatin1(where));
    // The mask drops the file type that st_mode also carries: 0100640 becomes 0640. A mode of 0
    // leaves the permissions as they are. Done before fsync, so that the same sync covers it.
    if (mode)
        ::fchmod(fd, mode & 07777);
    const int rc = ::fsync(fd);
    // Saved at once, because close() may overwrite errno.
    const int e = errno;
    ::close(fd);
    if (rc != 0)
        throw DbError(e == ENOSPC ? ErrDiskFull : ErrIo,
                      QStringLiteral("Could not write '%1' to the disk: %2.").arg(path, errnoText(e)), QString::fromLatin1(where));
}

// A new or changed name is durable only once its folder is synced, not just the file. This is best
// effort: a folder that cannot be opened or synced raises no error.
void syncFolderOf(const QString &path)
{
    const int dirFd = ::open(fsName(QFileInfo(path).absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
}

// rename(2), which puts the new file in place in one step, then made durable.
void renameInto(const QString &from, const QString &to, const char *where)
{
    // An existing file at `to` is replaced without a moment in which the name is missing.
    if (::rename(fsName(from).constData(), fsName(to).constData()) != 0)
        throw DbError(ErrIo, QStringLiteral("Could not put the copy in place as '%1': %2.").arg(to, errnoText(errno)),
                      QString::fromLatin1(where));
    syncFolderOf(to);
}

// Throws when a journal stays behind instead of going on, because the engine would take it for the
// journal of the file that is put in place next.
void removeJournalsOf(const QString &path, const char *where)
{
    for (const char *s : JournalSuffixes) {
        const QString j = path + QLatin1String(s);
        if (QFileInfo::exists(j) && !QFile::remove(j))
            throw DbError(ErrIo, QStringLiteral("Could not delete '%1'.").arg(j), QString::fromLatin1(where));
    }
}

// Device and inode together identify a file, so symbolic and hard links to it count as the same.
// When either path cannot be looked at, as with a backup target that does not exist yet, the
// answer is false.
bool sameFile(const QString &a, const QString &b)
{
    struct stat sa, sb;
    if (::stat(fsName(a).constData(), &sa) != 0 || ::stat(fsName(b).constData(), &sb) != 0)
        return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// SQLite stores the header's numbers high byte first: the bytes 0, 0, 1, 2 make 258.
quint32 bigEndian32(const unsigned char *b)
{
    return (quint32(b[0]) << 24) | (quint32(b[1]) << 16) | (quint32(b[2]) << 8) | quint32(b[3]);
}

// Reads the file as plain bytes, without the engine, so a foreign file is refused before any
// connection to it is made.
void checkSuiteHeader(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw DbError(f.exists() ? ErrReadOnly : ErrFileNotFound,
                      QStringLiteral("'%1' could not be read (%2).").arg(path, f.errorString()), QStringLiteral("check"));
    const QByteArray h = f.read(100);
    const auto *b = reinterpret_cast<const unsigned char *>(h.constData());
    // The size is tested first, as the comparisons here and at offsets 60 and 68 need the whole
    // 100-byte header. The 16 bytes include the zero that ends the signature.
    if (h.size() < 100 || std::memcmp(b, "SQLite format 3\0", 16) != 0)
        throw DbError(ErrNotADatabase, QStringLiteral("'%1' is not a database of the order suite.").arg(path), QStringLiteral("check"));
    if (bigEndian32(b + 68) != quint32(schema::ApplicationId))
        throw DbError(ErrNotADatabase, QStringLiteral("'%1' is a database of another program, not of the order suite.").arg(path),
                      QStringLiteral("check"));
    // Equal and older versions pass; only a higher one is refused.
    if (bigEndian32(b + 60) > quint32(schema::Version))
        throw DbError(ErrNotADatabase, QStringLiteral("'%1' was made by a newer version of the suite.").arg(path),
                      QStringLiteral("check"));
}

// The first line the engine's check gives back ("ok" when nothing is wrong).
QString firstCheckLine(sqlite3 *db, const QByteArray &sql, int *rcOut)
{
    sqlite3_stmt *st = nullptr;
    int rc = sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &st, nullptr);
    QString line;
    if (rc == SQLITE_OK) {
        // One step is enough: the check gives a single "ok" row or one row for each problem, and
        // the first problem already condemns the file.
        rc = sqlite3_step(st);
        // A row becomes SQLITE_OK for the callers. A statement without a row keeps SQLITE_DONE and
        // an empty line, which is not "ok" either.
        if (rc == SQLITE_ROW) {
            line = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
            rc = SQLITE_OK;
        }
    }
    if (rc != SQLITE_OK && rc != SQLITE_DONE)
        line = QString::fromUtf8(sqlite3_errmsg(db));
    // Comes after the message was read, since later engine calls may replace it.
    sqlite3_finalize(st);
    *rcOut = rc;
    return line;
}

// Called by the engine while a statement runs; any result but 0 ends that statement with
// SQLITE_INTERRUPT.
int stopWhenAsked(void *flag) { return static_cast<const std::atomic_bool *>(flag)->load() ? 1 : 0; }

// The database of the suite that `path` names is kept at `kept`: a second
// link to the same file, or a durable copy where the file system has no links.
void keepAs(const QString &path, const QString &kept)
{
    // A link copies no data: when the rename later gives `path` to the new file, the old content
    // lives on under `kept`. link() never replaces an existing name.
    if (::link(fsName(path).constData(), fsName(kept).constData()) == 0) {
        syncFolderOf(kept);
        return;
    }
    // restoreDatabase() catches this error number and tries the next free name. Other link
    // failures fall through to the copy.
    if (errno == EEXIST)
        throw DbError(ErrFileExists, QStringLiteral("'%1' exists already.").arg(kept), QStringLiteral("restore"));
    if (!QFile::copy(path, kept))
        throw DbError(ErrIo, QStringLiteral("Could not keep the database as '%1'; nothing was replaced.").arg(kept),
                      QStringLiteral("restore"));
    // A link shares content that is on the disk already, but a fresh copy must be synced before
    // the original is replaced.
    syncFile(kept, "restore");
    syncFolderOf(kept);
}

} // namespace

// Checks table by table instead of the whole file at once, so that progress can be reported and
// the check stopped between tables. Returns quietly when all pass.
void checkIntegrity(Database &db, const std::atomic_bool *stop, const ProgressFn &progress)
{
    sqlite3 *h = db.handle();
    // The engine asks about every 2000 of its own instructions, which lets a stop reach into the
    // check of a large table. The cast only fits the engine's signature; the flag is just read.
    if (stop)
        sqlite3_progress_handler(h, 2000, stopWhenAsked, const_cast<std::atomic_bool *>(stop));
    // The connection outlives this call while the flag may not, so the handler is taken off on
    // every way out, exceptions included.
    struct Reset {
        sqlite3 *h;
        ~Reset() { sqlite3_progress_handler(h, 0, nullptr, nullptr); }
    } reset{h};

    const auto &tables = schema::tables();
    const qint64 total = qint64(tables.size());
    qint64 done = 0;
    for (const TableDef &t : tables) {
        // A small table can be done before the handler is ever asked, so the flag is tested here
        // too.
        if (stop && stop->load())
            throw DbError(ErrInterrupted, QStringLiteral("The check was stopped."), QStringLiteral("check"));
        // Table names come from the schema only.
        const QByteArray sql = QStringLiteral("PRAGMA integrity_check(%1)").arg(schema::quoteIdent(t.name)).toUtf8();
        int rc = SQLITE_OK;
        const QString line = firstCheckLine(h, sql, &rc);
        // The order of these tests matters: a stop is no damage, and a busy or failing disk is no
        // damage either. Only codes that speak of a malformed file go on to the damage report.
        if ((rc & 0xff) == SQLITE_INTERRUPT)
            throw DbError(ErrInterrupted, QStringLiteral("The check was stopped."), QStringLiteral("check"));
        if (rc != SQLITE_OK && !damagedRead(rc))
            throw db.engineError(rc, "check");
        if (rc != SQLITE_OK || line != QLatin1String("ok"))
            throw DbError(ErrNotADatabase, QStringLiteral("The database '%1' is damaged: its table %2 failed the engine's check (%3).")
                                               .arg(db.path(), t.name, line), QStringLiteral("check"));
        ++done;
        // A false answer counts as a stop even after the last table.
        if (progress && !progress(done, total))
            throw DbError(ErrInterrupted, QStringLiteral("The check was stopped."), QStringLiteral("check"));
    }
}

// For a rowid that a read did not find: tells a row that is really gone from one the table has
// lost. If an index still lists the rowid, the table is damaged; otherwise the call returns
// quietly.
void checkMissingRow(Database &db, const TableDef &table, qint64 rowid)
{
    QStringList indexes;
    // Index names are the table's name, an underscore and the field: POHDR with the unique field
    // ORDERNO gives POHDR_ORDERNO.
    if (!table.uniqueField.isEmpty())
        indexes << table.name + QLatin1Char('_') + table.uniqueField;
    for (const QString &f : table.indexed)
        indexes << table.name + QLatin1Char('_') + f;
    const auto damaged = [&](const QString &detail) {
        return DbError(ErrNotADatabase, QStringLiteral("The database '%1' is damaged: a record of %2 can no longer be read (%3). "
                                                       "Enter nothing more and restore the database from a backup.")
                                            .arg(db.path(), table.name, detail), QStringLiteral("read record"));
    };
    try {
        // Index entries carry the rowid, so the question is answered without the table's own
        // pages. INDEXED BY makes the statement fail rather than fall back to the table.
        for (const QString &ix : std::as_const(indexes)) {
            // A scan of the index alone; names come from the schema only.
            QSqlQuery q = db.exec(QStringLiteral("SELECT 1 FROM %1 INDEXED BY %2 WHERE rowid = ?")
                                      .arg(schema::quoteIdent(table.name), schema::quoteIdent(ix)),
                                  {rowid}, "read record");
            if (q.next())
                throw damaged(QStringLiteral("its index still lists it"));
        }
        // Without an index there is no second record of the row, so the engine's check of this
        // table has to decide.
        if (indexes.isEmpty()) {
            QSqlQuery q = db.exec(QStringLiteral("PRAGMA integrity_check(%1)").arg(schema::quoteIdent(table.name)), {}, "read record");
            if (q.next() && q.value(0).toString() != QLatin1String("ok"))
                throw damaged(q.value(0).toString());
        }
    } catch (const DbError &e) {
        // Damage found by the probes, or reported by the engine while they ran, goes on to the
        // caller.
        if (e.number() == ErrNotADatabase)
            throw;
        // A probe that cannot run says nothing either way.
    }
}

// Turns the exceptions of opening and checking into a result. A stopped check, a missing file or a
// locked one is NotChecked, not Damaged; `detail` carries the reason in both cases.
IntegrityResult checkDatabaseFile(const QString &path, const std::atomic_bool *stop)
{
    IntegrityResult r;
    try {
        auto db = Database::open(path);
        checkIntegrity(*db, stop);
        r.outcome = IntegrityResult::Whole;
    } catch (const DbError &e) {
        r.detail = e.description();
        r.outcome = e.number() == ErrNotADatabase ? IntegrityResult::Damaged : IntegrityResult::NotChecked;
    }
    return r;
}

// The year comes first and the parts have fixed widths, so sorting by name sorts by day. Two calls
// for the same day give the same name.
QString backupFileName(const QDate &date)
{
    return QStringLiteral("orders-%1.mdb").arg(date.toString(QStringLiteral("yyyy-MM-dd")));
}

// Exact to the minute only; restoreDatabase() adds a number when the name is taken, and relies on
// the four characters of ".mdb" at the end.
QString replacedFileName(const QDateTime &when)
{
    return QStringLiteral("orders-replaced-%1.mdb").arg(when.toString(QStringLiteral("yyyy-MM-dd-HHmm")));
}

// Goes from cheap to costly: the header, then the engine's check, then every table and field the
// schema asks for. Fields the schema does not know are accepted.
void checkSuiteFile(const QString &path, CheckDepth depth)
{
    checkSuiteHeader(path);
    // Read-only and immutable: the check writes nothing beside the file.
    RawConnection c(path, SQLITE_OPEN_READONLY, "check", true);
    int rc = SQLITE_OK;
    // The quick check leaves out the comparison of indexes with their tables, which takes most of
    // the time.
    const QString line = firstCheckLine(c.handle(), depth == CheckDepth::Full ? "PRAGMA integrity_check" : "PRAGMA quick_check", &rc);
    if (rc != SQLITE_OK || line != QLatin1String("ok"))
        throw DbError(ErrNotADatabase, QStringLiteral("'%1' is damaged: it failed the engine's check (%2).").arg(path, line),
                      QStringLiteral("check"));
    for (const TableDef &t : schema::tables()) {
        sqlite3_stmt *st = nullptr;
        QSet<QString> have;
        // A missing table gives no rows, so it is reported through its first field.
        if (sqlite3_prepare_v2(c.handle(), "SELECT name FROM pragma_table_info(?)", -1, &st, nullptr) == SQLITE_OK) {
            const QByteArray name = t.name.toUtf8();
            sqlite3_bind_text(st, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
            // SQLite ignores case in names, so both sides are compared in upper case.
            while (sqlite3_step(st) == SQLITE_ROW)
                have.insert(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0))).toUpper());
        }
        // Finalized before the comparison below can throw, or the connection could not close.
        sqlite3_finalize(st);
        for (const FieldDef &f : t.fields)
            if (!have.contains(f.name.toUpper()))
                throw DbError(ErrNotADatabase,
                              QStringLiteral("'%1' is not a whole order database: its table %2 lacks the field %3.")
                                  .arg(path, t.name, f.name), QStringLiteral("check"));
    }
}

// Copies `source` while other programs may go on using it. A file already at `target` stays until
// the finished, checked copy is renamed over it.
void backupDatabase(const QString &source, const QString &target, const ProgressFn &progress)
{
    const QString sourceFull = QFileInfo(source).absoluteFilePath();
    const QString targetFull = QFileInfo(target).absoluteFilePath();
    // Comparing the names works even where the files cannot be looked at; sameFile() catches
    // another name or a link for the same file.
    if (targetFull == sourceFull || sameFile(source, target))
        throw DbError(ErrFileExists, QStringLiteral("The backup cannot be written over the database itself; choose another name."),
                      QStringLiteral("backup"));
    for (const char *s : JournalSuffixes)
        if (targetFull == sourceFull + QLatin1String(s))
            throw DbError(ErrFileExists, QStringLiteral("'%1' belongs to the database; choose another name.").arg(target),
                          QStringLiteral("backup"));

    // Opened as every program opens it: the shared lock keeps a compaction or
    // a restore from replacing the file under the copy.
    auto db = Database::open(source);
    PartFile part;
    part.makeBeside(targetFull, "part", "backup");
    {
        sqlite3 *h = db->handle();
        // One read transaction across all steps: one snapshot, while the
        // others go on writing.
        char *err = nullptr;
        // BEGIN alone reads nothing; the SELECT takes the snapshot that the copy then follows.
        if (sqlite3_exec(h, "BEGIN; SELECT count(*) FROM sqlite_schema;", nullptr, nullptr, &err) != SQLITE_OK) {
            sqlite3_free(err);
            // Read before the ROLLBACK, which sets a code of its own.
            const int rc = sqlite3_errcode(h);
            sqlite3_exec(h, "ROLLBACK", nullptr, nullptr, nullptr);
            throw db->engineError(rc, "backup");
        }
        // Ends the read also when copyPages() throws; a read left open would keep the write-ahead
        // log from being cut back.
        struct EndRead {
            sqlite3 *h;
            ~EndRead() { sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr); }
        } endRead{h};
        copyPages(h, source, part.path(), target, progress, "backup");
    }
    // The source is not needed any more, so it is released before the sync and the check, which
    // can take a while.
    db.reset();
    // Synced before the rename: otherwise a crash could leave the backup's name on content that
    // never reached the disk.
    syncFile(part.path(), "backup");
    try {
        // A page-for-page copy of one snapshot: the quick check proves every
        // page arrived and is well formed. Whether the indexes agree with
        // their tables is the source's matter, which the menu's check sees.
        checkSuiteFile(part.path(), CheckDepth::Pages);
    } catch (const DbError &e) {
        throw DbError(ErrNotADatabase, QStringLiteral("The copy failed its check, so no backup was made: %1").arg(e.description()),
                      QStringLiteral("backup"));
    }
    // Journals left beside an older file of the target's name belong to it.
    removeJournalsOf(targetFull, "backup");
    renameInto(part.path(), targetFull, "backup");
    part.placed();
}

// Replaces the database in `dir` by a copy of `backupFile` and returns the path where the old one
// is kept, or an empty string when there was none. `hook`, if given, is told of each stage as it
// is reached.
QString restoreDatabase(const QString &dir, const QString &backupFile, const QDateTime &now, const RestoreHook &hook)
{
    const auto step = [&](RestoreStep s) {
        if (hook)
            hook(s);
    };
    const QString orders = Database::pathIn(dir);
    if (!QFileInfo::exists(backupFile))
        throw DbError(ErrFileNotFound, QStringLiteral("Could not find file '%1'.").arg(backupFile), QStringLiteral("restore"));
    if (sameFile(backupFile, orders))
        throw DbError(ErrFileExists, QStringLiteral("'%1' is the database itself, not a backup of it.").arg(backupFile),
                      QStringLiteral("restore"));
    checkSuiteHeader(backupFile); // a foreign file is refused before anything is locked

    const bool haveOrders = QFileInfo::exists(orders);
    // When orders.mdb is a link, the file it names is the one replaced.
    QString target = haveOrders ? QFileInfo(orders).canonicalFilePath() : orders;
    // canonicalFilePath() is empty when the path cannot be resolved.
    if (target.isEmpty())
        target = orders;

    // Declared out here so that the lock is held to the end, past the rename; inside the block
    // below it would go at once.
    std::unique_ptr<ExclusiveLock> lock;
    if (haveOrders) {
        lock = ExclusiveLock::acquire(orders);
        // Nobody else has it open now: what a crashed program left in its
        // journal is brought into the file itself, so the kept file is whole.
        try {
            RawConnection c(target, SQLITE_OPEN_READWRITE, "restore");
            // The SELECT makes the engine read the file and recover its log; the checkpoint then
            // writes the log into the file and cuts it to zero length.
            sqlite3_exec(c.handle(), "SELECT count(*) FROM sqlite_schema; PRAGMA wal_checkpoint(TRUNCATE);", nullptr,
                         nullptr, nullptr);
        } catch (const DbError &) {
            // A damaged database is replaced as it stands.
        }
    }
    step(RestoreStep::Locked);

    PartFile part;
    part.makeBeside(target, "restore", "restore");
    {
        // Opened without `immutable`, so changes still in a write-ahead log beside the backup are
        // part of what is copied.
        RawConnection src(backupFile, SQLITE_OPEN_READONLY, "restore");
        char *err = nullptr;
        if (sqlite3_exec(src.handle(), "BEGIN; SELECT count(*) FROM sqlite_schema;", nullptr, nullptr, &err) != SQLITE_OK) {
            sqlite3_free(err);
            throw DbError(ErrNotADatabase, QStringLiteral("'%1' is damaged or is not a database of the order suite.").arg(backupFile),
                          QStringLiteral("restore"));
        }
        copyPages(src.handle(), backupFile, part.path(), orders, {}, "restore");
        sqlite3_exec(src.handle(), "COMMIT", nullptr, nullptr, nullptr);
    }
    struct stat st;
    // The restored file takes over the old one's permissions, so the same users can open it
    // afterwards. With no old file the mode stays 0 and syncFile() changes nothing.
    const mode_t mode = (haveOrders && ::stat(fsName(target).constData(), &st) == 0) ? st.st_mode : mode_t(0);
    syncFile(part.path(), "restore", mode);
    step(RestoreStep::Copied);
    // The copy is checked before the old database gets its second name or loses its journals, so a
    // bad backup changes nothing.
    checkSuiteFile(part.path());
    step(RestoreStep::Checked);

    QString kept;
    if (haveOrders) {
        const QString base = replacedFileName(now);
        // The first try has no number; after that the ending is cut off and a number put in,
        // giving -2.mdb, -3.mdb and so on. The 99th name in use ends the search with the error.
        for (int n = 1;; ++n) {
            const QString name = n == 1 ? base : base.chopped(4) + QStringLiteral("-%1.mdb").arg(n);
            kept = Database::pathIn(QFileInfo(target).absolutePath(), name);
            try {
                keepAs(target, kept);
                break;
            } catch (const DbError &e) {
                if (e.number() != ErrFileExists || n >= 99)
                    throw;
            }
        }
        // A journal the engine could not bring in stays with the kept file.
        for (const char *s : JournalSuffixes) {
            const QString j = target + QLatin1String(s);
            // The -shm file is only an index into the log, which the engine rebuilds itself. A
            // missing journal has size 0 and is skipped.
            if (QString::fromLatin1(s) != QLatin1String("-shm") && QFileInfo(j).size() > 0)
                QFile::copy(j, kept + QLatin1String(s));
        }
        step(RestoreStep::OldKept);
        // Applied to the restored file, the old file's journals would damage it.
        removeJournalsOf(target, "restore");
        // The database was reached through a link, so journals may also lie beside the link's own
        // name.
        if (target != orders)
            removeJournalsOf(orders, "restore");
        step(RestoreStep::JournalsRemoved);
    }
    // Until this line `target` is still the old database; the rename changes the file it names,
    // and a link at `orders` goes on pointing to it.
    renameInto(part.path(), target, "restore");
    part.placed();
    step(RestoreStep::Replaced);
    return kept;
}

} // namespace qm

#include "backup.h"

#include "backend.h"

#include "database.h"
#include "dberror.h"
#include "schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStringList>
#include <QTemporaryFile>
#include <QThread>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qm {

namespace {

const char *const JournalSuffixes[] = {"-wal", "-shm", "-journal"};

QString errnoText(int e) { return QString::fromLocal8Bit(std::strerror(e)); }

QByteArray fsName(const QString &path) { return QFile::encodeName(path); }

// A file made for the work that goes away unless it was put in place.
class PartFile {
public:
    PartFile() = default;
    ~PartFile()
    {
        if (m_path.isEmpty())
            return;
        QFile::remove(m_path);
        for (const char *s : JournalSuffixes)
            QFile::remove(m_path + QLatin1String(s));
    }
    PartFile(const PartFile &) = delete;
    PartFile &operator=(const PartFile &) = delete;

    // Makes a new empty file beside `target` with the given name tag.
    void makeBeside(const QString &target, const char *tag, const char *where)
    {
        QTemporaryFile f(target + QLatin1Char('.') + QLatin1String(tag) + QStringLiteral("-XXXXXX"));
        f.setAutoRemove(false);
        if (!f.open()) {
            const QString folder = QFileInfo(target).absolutePath();
            throw DbError(
                ErrReadOnly,
                QStringLiteral("The folder '%1' cannot be written (%2); nothing was made there.").arg(folder, f.errorString()),
                QString::fromLatin1(where));
        }
        m_path = f.fileName();
        f.close();
    }
    QString path() const { return m_path; }
    void placed() { m_path.clear(); }

private:
    QString m_path;
};

// Makes the file's content durable before it takes a name others rely on.
void syncFile(const QString &path, const char *where, mode_t mode = 0)
{
    const int fd = ::open(fsName(path).constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        throw DbError(ErrIo, QStringLiteral("Could not open '%1': %2.").arg(path, errnoText(errno)), QString::fromLatin1(where));
    if (mode)
        ::fchmod(fd, mode & 07777);
    const int rc = ::fsync(fd);
    const int e = errno;
    ::close(fd);
    if (rc != 0)
        throw DbError(e == ENOSPC ? ErrDiskFull : ErrIo,
                      QStringLiteral("Could not write '%1' to the disk: %2.").arg(path, errnoText(e)), QString::fromLatin1(where));
}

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
    if (::rename(fsName(from).constData(), fsName(to).constData()) != 0)
        throw DbError(ErrIo, QStringLiteral("Could not put the copy in place as '%1': %2.").arg(to, errnoText(errno)),
                      QString::fromLatin1(where));
    syncFolderOf(to);
}

void removeJournalsOf(const QString &path, const char *where)
{
    for (const char *s : JournalSuffixes) {
        const QString j = path + QLatin1String(s);
        if (QFileInfo::exists(j) && !QFile::remove(j))
            throw DbError(ErrIo, QStringLiteral("Could not delete '%1'.").arg(j), QString::fromLatin1(where));
    }
}

bool sameFile(const QString &a, const QString &b)
{
    struct stat sa, sb;
    if (::stat(fsName(a).constData(), &sa) != 0 || ::stat(fsName(b).constData(), &sb) != 0)
        return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

quint32 bigEndian32(const unsigned char *b)
{
    return (quint32(b[0]) << 24) | (quint32(b[1]) << 16) | (quint32(b[2]) << 8) | quint32(b[3]);
}

void checkSuiteHeader(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw DbError(f.exists() ? ErrReadOnly : ErrFileNotFound,
                      QStringLiteral("'%1' could not be read (%2).").arg(path, f.errorString()), QStringLiteral("check"));
    const QByteArray h = f.read(100);
    const auto *b = reinterpret_cast<const unsigned char *>(h.constData());
    if (h.size() < 100 || std::memcmp(b, "SQLite format 3\0", 16) != 0)
        throw DbError(ErrNotADatabase, QStringLiteral("'%1' is not a database of the order suite.").arg(path),
                      QStringLiteral("check"));
    if (bigEndian32(b + 68) != quint32(schema::ApplicationId))
        throw DbError(ErrNotADatabase, QStringLiteral("'%1' is a database of another program, not of the order suite.").arg(path),
                      QStringLiteral("check"));
    if (bigEndian32(b + 60) > quint32(schema::Version))
        throw DbError(ErrNotADatabase, QStringLiteral("'%1' was made by a newer version of the suite.").arg(path),
                      QStringLiteral("check"));
}

// The database of the suite that `path` names is kept at `kept`: a second
// link to the same file, or a durable copy where the file system has no links.
void keepAs(const QString &path, const QString &kept)
{
    if (::link(fsName(path).constData(), fsName(kept).constData()) == 0) {
        syncFolderOf(kept);
        return;
    }
    if (errno == EEXIST)
        throw DbError(ErrFileExists, QStringLiteral("'%1' exists already.").arg(kept), QStringLiteral("restore"));
    if (!QFile::copy(path, kept))
        throw DbError(ErrIo, QStringLiteral("Could not keep the database as '%1'; nothing was replaced.").arg(kept),
                      QStringLiteral("restore"));
    syncFile(kept, "restore");
    syncFolderOf(kept);
}

} // namespace

void checkIntegrity(Database &db, const std::atomic_bool *stop, const ProgressFn &progress)
{
    db.setStopFlag(stop);
    struct Reset {
        Database &db;
        ~Reset() { db.setStopFlag(nullptr); }
    } reset{db};
    const auto stopped = [] { return DbError(ErrInterrupted, QStringLiteral("The check was stopped."), QStringLiteral("check")); };

    const auto &tables = schema::tables();
    const qint64 total = qint64(tables.size());
    qint64 done = 0;
    for (const TableDef &t : tables) {
        if (stop && stop->load())
            throw stopped();
        QString line;
        try {
            // Table names come from the schema only.
            Statement q = db.exec(QStringLiteral("PRAGMA integrity_check(%1)").arg(schema::quoteIdent(t.name)), {}, "check");
            line = q.next() ? q.text(0) : QString();
        } catch (const DbError &e) {
            if (e.number() == ErrInterrupted)
                throw stopped();
            if (e.number() != ErrNotADatabase)
                throw;
            line = e.description();
        }
        if (line != QLatin1String("ok"))
            throw DbError(ErrNotADatabase,
                          QStringLiteral("The database '%1' is damaged: its table %2 failed the engine's check (%3).")
                              .arg(db.path(), t.name, line),
                          QStringLiteral("check"));
        ++done;
        if (progress && !progress(done, total))
            throw stopped();
    }
}

void checkMissingRow(Database &db, const TableDef &table, qint64 rowid)
{
    // The server keeps its own pages whole: a row gone there was deleted.
    // (A probe that failed would also spoil a transaction in hand.)
    if (db.isServer())
        return;
    QStringList indexes;
    if (!table.uniqueField.isEmpty())
        indexes << table.name + QLatin1Char('_') + table.uniqueField;
    for (const QString &f : table.indexed)
        indexes << table.name + QLatin1Char('_') + f;
    const auto damaged = [&](const QString &detail) {
        return DbError(ErrNotADatabase,
                       QStringLiteral("The database '%1' is damaged: a record of %2 can no longer be read (%3). "
                                      "Enter nothing more and restore the database from a backup.")
                           .arg(db.path(), table.name, detail),
                       QStringLiteral("read record"));
    };
    try {
        for (const QString &ix : std::as_const(indexes)) {
            // A scan of the index alone; names come from the schema only.
            Statement q = db.exec(QStringLiteral("SELECT 1 FROM %1 INDEXED BY %2 WHERE rowid = ?")
                                      .arg(schema::quoteIdent(table.name), schema::quoteIdent(ix)),
                                  {rowid}, "read record");
            if (q.next())
                throw damaged(QStringLiteral("its index still lists it"));
        }
        if (indexes.isEmpty()) {
            Statement q =
                db.exec(QStringLiteral("PRAGMA integrity_check(%1)").arg(schema::quoteIdent(table.name)), {}, "read record");
            if (q.next() && q.text(0) != QLatin1String("ok"))
                throw damaged(q.text(0));
        }
    } catch (const DbError &e) {
        if (e.number() == ErrNotADatabase)
            throw;
        // A probe that cannot run says nothing either way.
    }
}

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

QString backupFileName(const QDate &date)
{
    return QStringLiteral("orders-%1.mdb").arg(date.toString(QStringLiteral("yyyy-MM-dd")));
}

QString replacedFileName(const QDateTime &when)
{
    return QStringLiteral("orders-replaced-%1.mdb").arg(when.toString(QStringLiteral("yyyy-MM-dd-HHmm")));
}

void checkSuiteFile(const QString &path, CheckDepth depth)
{
    checkSuiteHeader(path);
    QStringList names;
    for (const TableDef &t : schema::tables())
        names << t.name;
    QList<QStringList> fields;
    const QString line = backend::sqlite::checkFile(path, depth == CheckDepth::Full, names, &fields, "check");
    if (line != QLatin1String("ok"))
        throw DbError(ErrNotADatabase, QStringLiteral("'%1' is damaged: it failed the engine's check (%2).").arg(path, line),
                      QStringLiteral("check"));
    int i = 0;
    for (const TableDef &t : schema::tables()) {
        QSet<QString> have;
        for (const QString &n : fields.value(i++))
            have.insert(n.toUpper());
        for (const FieldDef &f : t.fields)
            if (!have.contains(f.name.toUpper()))
                throw DbError(
                    ErrNotADatabase,
                    QStringLiteral("'%1' is not a whole order database: its table %2 lacks the field %3.").arg(path, t.name, f.name),
                    QStringLiteral("check"));
    }
}

void backupDatabase(const QString &source, const QString &target, const ProgressFn &progress)
{
    const QString sourceFull = QFileInfo(source).absoluteFilePath();
    const QString targetFull = QFileInfo(target).absoluteFilePath();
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
    db->copyInto(part.path(), target, progress);
    db.reset();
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

void refuseRestoreOnServer(const QString &dir)
{
    // The programs of a folder with a connection file never open its
    // orders.mdb: a backup put there would change nothing they show.
    if (Database::isServerPath(Database::pathIn(dir)))
        throw DbError(ErrReadOnly,
                      QStringLiteral("This folder works on a server database (named in \"orders.conn\"); a backup is not "
                                     "put back in its place here. Copy the backup into a new server database with "
                                     "makedb --copy and name that database in \"orders.conn\"."),
                      QStringLiteral("restore"));
}

QString restoreDatabase(const QString &dir, const QString &backupFile, const QDateTime &now, const RestoreHook &hook)
{
    const auto step = [&](RestoreStep s) {
        if (hook)
            hook(s);
    };
    refuseRestoreOnServer(dir);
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
    if (target.isEmpty())
        target = orders;

    std::unique_ptr<ExclusiveLock> lock;
    if (haveOrders) {
        lock = ExclusiveLock::acquire(orders);
        // Nobody else has it open now: what a crashed program left in its
        // journal is brought into the file itself, so the kept file is whole.
        backend::sqlite::takeInJournal(target);
    }
    step(RestoreStep::Locked);

    PartFile part;
    part.makeBeside(target, "restore", "restore");
    backend::sqlite::copyFile(backupFile, part.path(), orders, "restore");
    struct stat st;
    const mode_t mode = (haveOrders && ::stat(fsName(target).constData(), &st) == 0) ? st.st_mode : mode_t(0);
    syncFile(part.path(), "restore", mode);
    step(RestoreStep::Copied);
    checkSuiteFile(part.path());
    step(RestoreStep::Checked);

    QString kept;
    if (haveOrders) {
        const QString base = replacedFileName(now);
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
            if (QString::fromLatin1(s) != QLatin1String("-shm") && QFileInfo(j).size() > 0)
                QFile::copy(j, kept + QLatin1String(s));
        }
        step(RestoreStep::OldKept);
        // Applied to the restored file, the old file's journals would damage it.
        removeJournalsOf(target, "restore");
        if (target != orders)
            removeJournalsOf(orders, "restore");
        step(RestoreStep::JournalsRemoved);
    }
    renameInto(part.path(), target, "restore");
    part.placed();
    step(RestoreStep::Replaced);
    return kept;
}

} // namespace qm

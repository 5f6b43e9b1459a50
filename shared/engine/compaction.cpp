#include "compaction.h"

#include "backend.h"
#include "connectionfile.h"
#include "database.h"
#include "dberror.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qm {

namespace {

const QString BackupName = QStringLiteral("ordbkp.mdb");
const char *const JournalSuffixes[] = {"-wal", "-shm", "-journal"};

QString systemError() { return QString::fromLocal8Bit(std::strerror(errno)); }

// Removes the file if it is there; a file that stays is an error.
void removeIfPresent(const QString &path)
{
    if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink())
        return;
    QFile f(path);
    if (!f.remove())
        throw DbError(ErrIo, QStringLiteral("Could not delete '%1': %2.").arg(path, f.errorString()), QStringLiteral("compact"));
}

void removeJournalsOf(const QString &dbPath)
{
    for (const char *suffix : JournalSuffixes)
        removeIfPresent(dbPath + QLatin1String(suffix));
}

// Every file of the folder named ordbkp.mdb in any mix of capitals goes, with
// any journal the engine may have left beside it: an old journal must never be
// applied to the new copy.
void removeOldBackups(const QString &dir)
{
    const QStringList names = QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &name : names) {
        if (name.compare(BackupName, Qt::CaseInsensitive) == 0) {
            const QString path = Database::pathIn(dir, name);
            removeIfPresent(path);
            removeJournalsOf(path);
        }
    }
    removeJournalsOf(backupPathIn(dir));
}

// A temporary file that goes away unless it was put in place.
class TemporaryCopy {
public:
    explicit TemporaryCopy(QString path) : m_path(std::move(path)) {}
    ~TemporaryCopy()
    {
        if (!m_path.isEmpty())
            QFile::remove(m_path);
    }
    TemporaryCopy(const TemporaryCopy &) = delete;
    TemporaryCopy &operator=(const TemporaryCopy &) = delete;
    QString path() const { return m_path; }
    void placed() { m_path.clear(); }

private:
    QString m_path;
};

// Copies `source` into a new temporary file beside `target`, with the target's
// permissions, and flushes it to the disk before returning its name.
QString copyBeside(const QString &source, const QString &target)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        throw DbError(ErrIo, QStringLiteral("Could not read '%1': %2.").arg(source, in.errorString()), QStringLiteral("compact"));

    QTemporaryFile out(target + QStringLiteral(".compact-XXXXXX"));
    out.setAutoRemove(false);
    if (!out.open())
        throw DbError(ErrIo, QStringLiteral("Could not make a temporary file beside '%1': %2.").arg(target, out.errorString()),
                      QStringLiteral("compact"));
    TemporaryCopy guard(out.fileName());

    QByteArray chunk;
    qint64 copied = 0;
    while (!(chunk = in.read(1 << 20)).isEmpty()) {
        if (out.write(chunk) != chunk.size())
            throw DbError(ErrIo, QStringLiteral("Could not write '%1': %2.").arg(out.fileName(), out.errorString()),
                          QStringLiteral("compact"));
        copied += chunk.size();
    }
    if (in.error() != QFileDevice::NoError || copied != in.size())
        throw DbError(ErrIo, QStringLiteral("Could not read '%1': %2.").arg(source, in.errorString()), QStringLiteral("compact"));
    if (!out.flush())
        throw DbError(ErrIo, QStringLiteral("Could not write '%1': %2.").arg(out.fileName(), out.errorString()),
                      QStringLiteral("compact"));

    // The staff's access to the database must survive the replacement.
    struct stat st;
    if (::stat(QFile::encodeName(target).constData(), &st) == 0)
        ::fchmod(out.handle(), st.st_mode & 07777);
    if (::fsync(out.handle()) != 0)
        throw DbError(ErrIo, QStringLiteral("Could not write '%1' to the disk: %2.").arg(out.fileName(), systemError()),
                      QStringLiteral("compact"));
    out.close();

    const QString path = guard.path();
    guard.placed();
    return path;
}

} // namespace

QString ordersPathIn(const QString &dir) { return Database::pathIn(dir); }
QString backupPathIn(const QString &dir) { return Database::pathIn(dir, BackupName); }

bool replaceByRename(const QString &from, const QString &to)
{
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        return false;
    const int dirFd = ::open(QFile::encodeName(QFileInfo(to).absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

void checkWholeFile(const QString &path) { backend::sqlite::checkWhole(path, "compact"); }

void compactOrders(const QString &dir, const ReplaceStep &replace)
{
    if (connectionfile::existsIn(dir))
        return compactServerOrders(dir);
    const QString orders = ordersPathIn(dir);
    const QString backup = backupPathIn(dir);

    const std::unique_ptr<ExclusiveLock> lock = ExclusiveLock::acquire(orders);

    removeOldBackups(dir);
    Database::compactDatabase(orders, backup); // leaves no half-written copy

    // When orders.mdb is a link, the file it names is the one replaced.
    QString target = QFileInfo(orders).canonicalFilePath();
    if (target.isEmpty())
        target = orders;
    TemporaryCopy copy(copyBeside(backup, target));
    // The engine checks that the copy is a whole database before it replaces
    // the one the suite works on; nothing is written beside it.
    backend::sqlite::checkWhole(copy.path(), "compact");

    // Nobody else has the old database open (the lock says so), so what lies
    // beside it are leftovers; applied to the new file they would damage it.
    removeJournalsOf(target);
    if (target != orders)
        removeJournalsOf(orders);

    if (!replace(copy.path(), target))
        throw DbError(ErrIo, QStringLiteral("Could not put the compacted database in place of '%1'.").arg(target),
                      QStringLiteral("compact"));
    copy.placed();
}

} // namespace qm

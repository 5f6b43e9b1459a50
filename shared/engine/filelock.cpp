#include "filelock.h"

#include <QFile>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QThread>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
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

struct LockEntry {
    int fd = -1;
    int refs = 0;
    bool exclusive = false;
    QList<int> spareFds; // descriptors that could not be closed safely yet
};
QMutex g_lockMutex;
QHash<QString, LockEntry> g_locks;

QString keyOf(const struct stat &st) { return QStringLiteral("%1:%2").arg(qulonglong(st.st_dev)).arg(qulonglong(st.st_ino)); }

QString fileKeyOf(const QString &path)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    return keyOf(st);
}

QString fdKey(int fd)
{
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return {};
    return keyOf(st);
}

bool setSuiteLock(int fd, short type)
{
    struct flock fl;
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
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = SuiteLockOffset;
    fl.l_len = 1;
    if (::fcntl(fd, F_OFD_GETLK, &fl) != 0)
        return false;
    return fl.l_type != F_UNLCK;
}

QString errnoText(int e) { return QString::fromLocal8Bit(std::strerror(e)); }

DbError failureToOpen(const QString &path, int e)
{
    if (e == ENOENT)
        return DbError(ErrFileNotFound, QStringLiteral("Could not find file '%1'.").arg(path));
    if (e == EACCES || e == EPERM)
        return DbError(ErrReadOnly, QStringLiteral("The file '%1' may not be read (%2).").arg(path, errnoText(e)));
    return DbError(ErrIo, QStringLiteral("Could not open file '%1': %2.").arg(path, errnoText(e)));
}

int openForLock(const QString &path)
{
    const QByteArray p = QFile::encodeName(path);
    int fd = ::open(p.constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM))
        fd = ::open(p.constData(), O_RDONLY | O_CLOEXEC);
    return fd;
}

} // namespace

// Takes (or shares) this process's shared lock on the file; waits a little
// while a compaction holds it exclusively. Returns the file's key.
QString filelock::acquireShared(const QString &path)
{
    QMutexLocker lock(&g_lockMutex);
    for (int attempt = 0;; ++attempt) {
        const QString key = fileKeyOf(path);
        if (key.isEmpty())
            throw failureToOpen(path, errno);
        auto it = g_locks.find(key);
        if (it != g_locks.end()) {
            if (it->exclusive)
                throw DbError(ErrCompacting, QStringLiteral("The database '%1' is being compacted by this program.").arg(path));
            ++it->refs;
            return key;
        }
        const int fd = openForLock(path);
        if (fd < 0)
            throw failureToOpen(path, errno);
        const QString own = fdKey(fd);
        if (own != key) {
            // The file was replaced between the look and the open.
            auto other = g_locks.find(own);
            if (other != g_locks.end())
                other->spareFds << fd; // closing it would drop that file's record locks
            else
                ::close(fd);
            continue;
        }
        if (setSuiteLock(fd, F_RDLCK)) {
            if (fileKeyOf(path) == key) {
                g_locks.insert(key, LockEntry{fd, 1, false, {}});
                return key;
            }
            ::close(fd); // compacted meanwhile: the path names a new file now
            continue;
        }
        const int e = errno;
        ::close(fd);
        if ((e != EAGAIN && e != EACCES) || attempt >= 50)
            throw DbError(ErrCompacting, QStringLiteral("The database '%1' is being compacted by the main menu. "
                                                        "Try again in a moment.")
                                             .arg(path));
        lock.unlock();
        QThread::msleep(100);
        lock.relock();
    }
}

void filelock::release(const QString &key)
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

int filelock::descriptorOf(const QString &key)
{
    QMutexLocker lock(&g_lockMutex);
    auto it = g_locks.constFind(key);
    return it == g_locks.constEnd() ? -1 : it->fd;
}

std::unique_ptr<ExclusiveLock> ExclusiveLock::acquire(const QString &path)
{
    QMutexLocker lock(&g_lockMutex);
    const QString key = fileKeyOf(path);
    if (key.isEmpty())
        throw failureToOpen(path, errno);
    if (g_locks.contains(key))
        throw DbError(ErrLocked, QStringLiteral("'%1' is open in this program.").arg(path));
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        const int e = errno;
        if (e == EACCES || e == EROFS || e == EPERM)
            throw DbError(ErrReadOnly, QStringLiteral("The database '%1' is read-only; it cannot be compacted.").arg(path));
        throw failureToOpen(path, e);
    }
    if (fdKey(fd) != key || !setSuiteLock(fd, F_WRLCK)) {
        ::close(fd);
        throw DbError(ErrLocked, QStringLiteral("'%1' is open in another program of the suite.").arg(path));
    }
    g_locks.insert(key, LockEntry{fd, 1, true, {}});
    return std::unique_ptr<ExclusiveLock>(new ExclusiveLock(fd, key));
}

ExclusiveLock::~ExclusiveLock()
{
    QMutexLocker lock(&g_lockMutex);
    auto it = g_locks.find(m_key);
    if (it != g_locks.end() && it->fd == m_fd) {
        for (int fd : std::as_const(it->spareFds))
            ::close(fd);
        g_locks.erase(it);
    }
    ::close(m_fd);
}

bool isOpenElsewhere(const QString &path)
{
    QMutexLocker lock(&g_lockMutex);
    const QString key = fileKeyOf(path);
    if (key.isEmpty())
        return false;
    auto it = g_locks.constFind(key);
    if (it != g_locks.constEnd())
        return lockedByOthers(it->fd); // our own lock does not count against us
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool busy = lockedByOthers(fd);
    ::close(fd);
    return busy;
}

QString filelock::keyOf(const QString &path) { return fileKeyOf(path); }

DbError filelock::openFailure(const QString &path, int error) { return failureToOpen(path, error); }

filelock::Held filelock::heldHere(const QString &path)
{
    QMutexLocker lock(&g_lockMutex);
    const QString key = fileKeyOf(path);
    if (key.isEmpty())
        throw failureToOpen(path, errno);
    auto it = g_locks.constFind(key);
    if (it == g_locks.constEnd())
        return Held::None;
    return it->exclusive ? Held::Exclusive : Held::Shared;
}

} // namespace qm

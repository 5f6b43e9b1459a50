#pragma once
// The suite's own locks on the database file between programs: every program
// that has the file open shares one lock, and the compaction takes it alone.
#include "dberror.h"

#include <QString>
#include <memory>

namespace qm {

// Held by the compaction for its whole run: refused while any program of the
// suite (this one included) has the file open, and keeps new programs out
// meanwhile (they wait up to five seconds, then get ErrCompacting). The lock
// is the operating system's, so it goes with the process, however it ends.
// Held across the whole compaction (compact, delete, copy back), it also
// keeps programs from opening the file half-way; Database::compactDatabase()
// works under a lock its caller holds, or takes one for itself.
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

namespace filelock {

// The file's identity (device and inode); empty when it cannot be looked at.
QString keyOf(const QString &path);
// Takes (or shares) this process's shared lock on the file; waits a little
// while a compaction holds it. Returns the file's key. Throws DbError.
QString acquireShared(const QString &path);
// Gives back one share taken by acquireShared().
void release(const QString &key);
// The descriptor this process keeps for the file while it holds a lock on it
// (the engine reads the file's header through it); -1 when none.
int descriptorOf(const QString &key);

enum class Held { None, Shared, Exclusive };
// What this process holds on the file. Throws DbError when the file is not there.
Held heldHere(const QString &path);

// The failure of opening or looking at a file, from errno.
DbError openFailure(const QString &path, int error);

} // namespace filelock
} // namespace qm

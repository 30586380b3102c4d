#include "sharelock.h"

#include "regularfile.h"
#include "sidefiles.h"
#include "writefailure.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Byte layout of the lock file. The gate makes "check for conflicts, then
// take my bytes" one step between openers. The leftover byte is the turn at
// a reader's leftover beside the data file (takeLeftoverTurn()).
constexpr off_t GateByte = 0;
constexpr off_t LeftoverByte = 1;
// How long a program waits for another at a reader's leftover (a look, a
// removal and an open).
constexpr int LeftoverWaitMs = 5000;
constexpr off_t SlotBase = 64;
constexpr off_t SlotSize = 8;
enum SlotByte : off_t { Reading = 0, Writing = 1, DenyingRead = 2, DenyingWrite = 3, TableLock = 4 };

off_t byteOf(int slot, SlotByte b) { return SlotBase + off_t(slot) * SlotSize + b; }

struct flock oneByte(short type, off_t at)
{
    struct flock fl;
    std::memset(&fl, 0, sizeof fl); // l_pid must be 0 for open-file-description locks
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = at;
    fl.l_len = 1;
    return fl;
}

bool setLock(int fd, short type, off_t at, bool *conflict = nullptr)
{
    struct flock fl = oneByte(type, at);
    if (fcntl(fd, F_OFD_SETLK, &fl) == 0)
        return true;
    if (conflict)
        *conflict = errno == EAGAIN || errno == EACCES;
    return false;
}

// Whether the error `error` of a lock says that the file system takes no
// locks at all (a network share without a lock service, a file system
// that keeps none).
bool noLocksThere(int error) { return error == ENOLCK || error == EOPNOTSUPP || error == ENOSYS || error == EINVAL; }

// Why a lock on the lock file `lockPath` of `dataPath` could not be taken
// (errno `error`, no other holder in the way).
QString lockFailureText(const QString &lockPath, const QString &dataPath, int error)
{
    if (noLocksThere(error))
        return QStringLiteral("%1 cannot be locked: the file system it lies on takes no locks (%2), so two "
                              "programs could change %3 at once there. Keep the data folder on a file system that "
                              "takes locks (for a folder shared between machines, one whose locks reach every "
                              "machine).")
            .arg(lockPath, systemErrorText(error), dataPath);
    return QStringLiteral("%1 cannot be locked: %2").arg(lockPath, systemErrorText(error));
}

} // namespace

QStringList lockHolders(int fd, qint64 from, qint64 to)
{
    struct stat lockFile = {};
    if (::fstat(fd, &lockFile) != 0)
        return {};
    const QString self = QString::number(::getpid());
    QStringList found;
    const QStringList processes = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &pid : processes) {
        bool number = false;
        (void)pid.toLongLong(&number);
        if (!number)
            continue;
        const QString process = QStringLiteral("/proc/") + pid;
        const QStringList descriptors
            = QDir(process + QStringLiteral("/fd")).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
        bool holds = false;
        for (const QString &n : descriptors) {
            struct stat st = {};
            if ((pid == self && n.toInt() == fd)
                || ::stat(QFile::encodeName(process + QStringLiteral("/fd/") + n).constData(), &st) != 0
                || st.st_dev != lockFile.st_dev || st.st_ino != lockFile.st_ino)
                continue;
            // "lock:\t1: OFDLCK ADVISORY WRITE -1 fe:00:1234 64 64" (the last
            // two: the first and the last byte, or EOF).
            QFile info(process + QStringLiteral("/fdinfo/") + n);
            if (!info.open(QIODevice::ReadOnly))
                continue;
            for (const QByteArray &line : info.readAll().split('\n')) {
                const QList<QByteArray> fields = line.simplified().split(' ');
                if (!line.startsWith("lock:") || fields.size() < 3)
                    continue;
                const off_t first = fields.at(fields.size() - 2).toLongLong();
                const QByteArray last = fields.last();
                const off_t end = last == "EOF" ? std::numeric_limits<off_t>::max() : last.toLongLong();
                holds = holds || (first <= to && end >= from);
            }
            if (holds)
                break;
        }
        if (!holds)
            continue;
        QFile comm(process + QStringLiteral("/comm"));
        const QString program
            = comm.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(comm.readAll().trimmed()) : QString();
        struct stat owner = {};
        (void)::stat(QFile::encodeName(process).constData(), &owner);
        found << QStringLiteral("%1 (process %2 of %3)")
                     .arg(program.isEmpty() ? QStringLiteral("a program") : program, pid, ownerName(owner.st_uid));
    }
    return found;
}

namespace {

// Who keeps a lock on a byte from `from` to `to` of the lock file
// `lockPath`, open at `fd`, from this open: a sentence naming the lock file
// and its holders.
QString heldText(const QString &lockPath, int fd, off_t from, off_t to)
{
    const QStringList holders = lockHolders(fd, from, to);
    if (holders.isEmpty())
        return QStringLiteral("%1 is held by a program that cannot be seen from here (another user's, or one on "
                              "another machine)")
            .arg(lockPath);
    return QStringLiteral("%1 is held by %2").arg(lockPath, holders.join(QStringLiteral(", ")));
}

// True when another open file description holds a lock on the byte.
bool heldByOthers(int fd, off_t at)
{
    struct flock fl = oneByte(F_WRLCK, at);
    if (fcntl(fd, F_OFD_GETLK, &fl) != 0)
        return true;
    return fl.l_type != F_UNLCK;
}

// Waits for a lock of `type` (exclusive by default) on one byte, polling
// up to waitMs. Failed with errno set when it cannot be taken at all.
ShareLock::Result waitLock(int fd, off_t at, int waitMs, short type = F_WRLCK)
{
    QElapsedTimer t;
    t.start();
    for (;;) {
        bool conflict = false;
        if (setLock(fd, type, at, &conflict))
            return ShareLock::Granted;
        if (!conflict)
            return ShareLock::Failed;
        if (t.elapsed() >= waitMs)
            return ShareLock::Refused;
        QThread::msleep(5);
    }
}

} // namespace

QString takeLeftoverTurn(int fd, const QString &lockPath, const QString &dataPath)
{
    const int access = ::fcntl(fd, F_GETFL);
    const bool writable = access >= 0 && (access & O_ACCMODE) != O_RDONLY;
    const ShareLock::Result turn = waitLock(fd, LeftoverByte, LeftoverWaitMs, writable ? F_WRLCK : F_RDLCK);
    if (turn == ShareLock::Granted)
        return {};
    if (turn == ShareLock::Failed) {
        const QString why = lockFailureText(lockPath, dataPath, errno);
        return why.endsWith(u'.') ? why : why + u'.';
    }
    return heldText(lockPath, fd, LeftoverByte, LeftoverByte)
           + QStringLiteral(", which is making it anew at this moment; try again once it has.");
}

namespace {

// Under the rule of every name beside a data file (sidefiles.h): never
// through a link (a dangling one would make its target), never waiting on
// a named pipe, nothing but a regular file with one name, of someone who
// may read the data file (readers take locks too). One made here is
// fitted to the data file, whoever made it: whoever may write the data
// file may take locks in it.
Result<int> openLockFile(const QString &dataPath, bool create)
{
    QString why;
    const int fd = openBesideDataFile(ShareLock::lockPath(dataPath), dataPath, create ? O_RDWR | O_CREAT : O_RDONLY,
                                      0666, false, &why);
    if (fd >= 0)
        return fd;
    const int error = errno;
    return StoreError(error == ENOENT                     ? StoreCode::FileNotFound
                      : error == EACCES || error == EROFS ? StoreCode::AccessDenied
                                                          : StoreCode::FileSystemError,
                      why.isEmpty() ? systemErrorText(error) : why);
}

} // namespace

ShareLock::Result ShareLock::acquire(const QString &dataPath, int slot, int mode)
{
    release();
    m_error.clear();
    const ::Result<int> opened = openLockFile(dataPath, true);
    if (!opened) {
        // One that may not be made or written (a folder or file system
        // that refuses the user's writes) leaves a reader unguarded; one
        // the rule refuses refuses every open.
        if (!OpenMode::canWrite(mode) && opened.error().code == StoreCode::AccessDenied) {
            m_unguarded = true;
            return Granted;
        }
        m_error = opened.error().detail;
        return Failed;
    }
    const int fd = *opened;
    const int access = mode & 0x0F;
    const int share = mode & 0xF0;
    const bool wantRead = access != OpenMode::WriteOnly;
    const bool wantWrite = access != OpenMode::ReadOnly;
    // Sharing 0 (the old compatibility mode) is taken as "deny write".
    const bool denyRead = share == OpenMode::DenyAll || share == OpenMode::DenyRead;
    const bool denyWrite = share == OpenMode::DenyAll || share == OpenMode::DenyWrite || share == 0;

    const QString lockPath = ShareLock::lockPath(dataPath);
    const Result gate = waitLock(fd, GateByte, 2000);
    if (gate != Granted) {
        m_error
            = gate == Refused ? heldText(lockPath, fd, GateByte, GateByte) : lockFailureText(lockPath, dataPath, errno);
        ::close(fd);
        return gate;
    }
    const bool conflict = (wantRead && heldByOthers(fd, byteOf(slot, DenyingRead)))
                          || (wantWrite && heldByOthers(fd, byteOf(slot, DenyingWrite)))
                          || (denyRead && heldByOthers(fd, byteOf(slot, Reading)))
                          || (denyWrite && heldByOthers(fd, byteOf(slot, Writing)));
    bool ok = !conflict;
    if (ok && wantRead)
        ok = setLock(fd, F_RDLCK, byteOf(slot, Reading));
    if (ok && wantWrite)
        ok = setLock(fd, F_RDLCK, byteOf(slot, Writing));
    if (ok && denyRead)
        ok = setLock(fd, F_RDLCK, byteOf(slot, DenyingRead));
    if (ok && denyWrite)
        ok = setLock(fd, F_RDLCK, byteOf(slot, DenyingWrite));
    if (!ok && !conflict)
        m_error = lockFailureText(lockPath, dataPath, errno);
    setLock(fd, F_UNLCK, GateByte);
    if (conflict)
        m_error = heldText(lockPath, fd, byteOf(slot, Reading), byteOf(slot, DenyingWrite));
    if (!ok) {
        ::close(fd); // drops whatever this description took
        return conflict ? Refused : Failed;
    }
    m_fd = fd;
    m_lockPath = lockPath;
    m_slot = slot;
    m_deniesRead = denyRead;
    m_deniesWrite = denyWrite;
    return Granted;
}

void ShareLock::release()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_tableLocked = false;
    m_addedDenyRead = m_addedDenyWrite = false;
    m_deniesRead = m_deniesWrite = false;
    m_unguarded = false;
}

bool ShareLock::inUse(const QString &dataPath, int slot)
{
    const ::Result<int> opened = openLockFile(dataPath, false);
    if (!opened)
        return false;
    const int fd = *opened;
    bool used = false;
    for (SlotByte b : {Reading, Writing, DenyingRead, DenyingWrite, TableLock})
        used = used || heldByOthers(fd, byteOf(slot, b));
    ::close(fd);
    return used;
}

ShareLock::Result ShareLock::lockTable(int waitMs)
{
    if (m_tableLocked || m_unguarded)
        return Granted;
    if (m_fd < 0)
        return Failed;
    const Result r = waitLock(m_fd, byteOf(m_slot, TableLock), waitMs);
    m_tableLocked = r == Granted;
    if (r != Granted)
        m_error = r == Refused ? heldText(m_lockPath, m_fd, byteOf(m_slot, TableLock), byteOf(m_slot, TableLock))
                               : QStringLiteral("%1 cannot be locked: %2").arg(m_lockPath, systemErrorText(errno));
    return r;
}

void ShareLock::unlockTable()
{
    if (m_tableLocked && m_fd >= 0)
        setLock(m_fd, F_UNLCK, byteOf(m_slot, TableLock));
    m_tableLocked = false;
}

ShareLock::Result ShareLock::holdExclusive()
{
    if (m_fd < 0)
        return m_unguarded ? Refused : Failed;
    if (m_deniesRead && m_deniesWrite)
        return Granted;
    const Result gate = waitLock(m_fd, GateByte, 2000);
    if (gate != Granted) {
        m_error = gate == Refused ? heldText(m_lockPath, m_fd, GateByte, GateByte)
                                  : QStringLiteral("%1 cannot be locked: %2").arg(m_lockPath, systemErrorText(errno));
        return gate;
    }
    bool ok = true;
    for (SlotByte b : {Reading, Writing, DenyingRead, DenyingWrite})
        ok = ok && !heldByOthers(m_fd, byteOf(m_slot, b));
    // Locks of this description never conflict with each other, so taking a
    // byte it holds already changes nothing; only what is added here is
    // given back by releaseExclusive().
    if (ok) {
        ok = setLock(m_fd, F_RDLCK, byteOf(m_slot, DenyingRead))
             && setLock(m_fd, F_RDLCK, byteOf(m_slot, DenyingWrite));
        if (ok) {
            m_addedDenyRead = !m_deniesRead;
            m_addedDenyWrite = !m_deniesWrite;
        }
    }
    if (!ok)
        m_error = heldText(m_lockPath, m_fd, byteOf(m_slot, Reading), byteOf(m_slot, DenyingWrite));
    setLock(m_fd, F_UNLCK, GateByte);
    return ok ? Granted : Refused;
}

void ShareLock::releaseExclusive()
{
    if (m_fd < 0)
        return;
    if (m_addedDenyRead)
        setLock(m_fd, F_UNLCK, byteOf(m_slot, DenyingRead));
    if (m_addedDenyWrite)
        setLock(m_fd, F_UNLCK, byteOf(m_slot, DenyingWrite));
    m_addedDenyRead = m_addedDenyWrite = false;
}

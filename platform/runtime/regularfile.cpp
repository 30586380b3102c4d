/*
 * Opens, creates and removes files through POSIX calls, refusing anything that is not a regular
 * file. openRegularFile opens without blocking so that a FIFO or device cannot stall the open,
 * checks the type of the opened descriptor, and then restores blocking reads. Failures become a
 * StoreError whose code follows errno, and a path that is not a file is reported by its kind.
 * makeNewFile only creates and never follows a link, and removeOwnFile unlinks only regular files
 * of the effective user.
 */
#include "regularfile.h"

#include "writefailure.h"

#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

QString fileKindText(uint mode)
{
    // A regular file gives empty text, and an unknown kind gives "no file".
    switch (mode & S_IFMT) {
    case S_IFREG: return QString();
    case S_IFIFO: return QStringLiteral("a named pipe (FIFO)");
    case S_IFDIR: return QStringLiteral("a folder");
    case S_IFLNK: return QStringLiteral("a symbolic link");
    case S_IFSOCK: return QStringLiteral("a socket");
    case S_IFCHR:
    case S_IFBLK: return QStringLiteral("a device");
    default: break;
    }
    return QStringLiteral("no file");
}

QString notAFileText(const QString &path, uint mode)
{
    return QStringLiteral("%1 is %2, not a file").arg(path, fileKindText(mode));
}

namespace {

StoreError notAFile(const QString &path, uint mode)
{
    return StoreError(StoreCode::FileSystemError, notAFileText(path, mode) + QStringLiteral("; it was not opened."));
}

} // namespace

int openedWithoutWaiting(const QByteArray &name, int flags, mode_t mode, struct stat *st)
{
    *st = {};
    // O_NONBLOCK keeps the open of a FIFO with no writer from waiting, and O_CLOEXEC keeps the
    // descriptor out of child processes.
    const int fd = ::open(name.constData(), flags | O_NONBLOCK | O_CLOEXEC, mode);
    if (fd < 0) {
        const int why = errno;
        // These errors can come from a folder, a FIFO with no reader, or a link under O_NOFOLLOW;
        // fstatat fills st so the caller can name the kind, and st is cleared when stat fails or
        // finds a regular file, so errno gets reported instead.
        if ((why == EISDIR || why == ENXIO || why == ELOOP)
            && (::fstatat(AT_FDCWD, name.constData(), st, (flags & O_NOFOLLOW) ? AT_SYMLINK_NOFOLLOW : 0) != 0
                || S_ISREG(st->st_mode)))
            *st = {};
        errno = why;
        return -1;
    }
    // The type is taken from the open descriptor, so a swap of the path after the open cannot
    // change it.
    if (::fstat(fd, st) != 0) {
        const int why = errno;
        ::close(fd);
        *st = {};
        errno = why;
        return -1;
    }
    return fd;
}

int waitingAgain(int fd)
{
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

Result<int> openRegularFile(const QString &path, int flags)
{
    struct stat st;
    const int fd = openedWithoutWaiting(QFile::encodeName(path), flags, 0666, &st);
    if (fd < 0) {
        const int why = errno;
        // A non-zero mode means openedWithoutWaiting found something other than a file.
        if (st.st_mode != 0)
            return notAFile(path, st.st_mode);
        const int code = why == ENOENT || why == ENOTDIR ? StoreCode::FileNotFound
                         : why == EACCES || why == EPERM ? StoreCode::AccessDenied
                                                         : StoreCode::FileSystemError;
        return StoreError(code, systemErrorText(why));
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        return notAFile(path, st.st_mode);
    }
    return waitingAgain(fd);
}

Result<> openRegularFile(QFile &file, const QString &path)
{
    const Result<int> fd = openRegularFile(path, O_RDONLY);
    if (!fd)
        return fd.error();
    // After a successful open the QFile closes the descriptor; on failure it is closed here.
    if (!file.open(*fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(*fd);
        return StoreError(StoreCode::FileSystemError, file.errorString());
    }
    return {};
}

namespace {

// The name the system has for the user whose id is `uid`; none when it has
// no entry for it.
std::optional<QString> entryName(uint uid)
{
    struct passwd entry;
    struct passwd *found = nullptr;
    // A fixed 16 KiB buffer; any failure of getpwuid_r, or no entry, gives no name.
    QByteArray buffer(16384, '\0');
    if (::getpwuid_r(uid_t(uid), &entry, buffer.data(), size_t(buffer.size()), &found) == 0 && found)
        return QString::fromLocal8Bit(found->pw_name);
    return std::nullopt;
}

} // namespace

// Falls back to the number as text, e.g. "1001".
QString ownerName(uint uid) { return entryName(uid).value_or(QString::number(uid)); }

bool isKnownUser(uint uid) { return entryName(uid).has_value(); }

Result<int> makeNewFile(const QString &path, uint mode)
{
    const QByteArray name = QFile::encodeName(path);
    // O_EXCL with O_NOFOLLOW fails on any existing path, a link included; only the permission bits
    // of mode are passed.
    const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode_t(mode & 07777));
    if (fd >= 0)
        return fd;
    const int why = errno;
    struct stat st = {};
    // lstat reports a link as a link, and names its owner.
    if (why == EEXIST && ::lstat(name.constData(), &st) == 0) {
        const QString what = S_ISREG(st.st_mode) ? QStringLiteral("a file") : fileKindText(st.st_mode);
        return StoreError(StoreCode::FileSystemError,
                          QStringLiteral("%1 exists already (%2 that belongs to %3); it was left as it is.")
                              .arg(path, what, ownerName(st.st_uid)));
    }
    return StoreError(why == EACCES || why == EPERM ? StoreCode::AccessDenied : StoreCode::FileSystemError,
                      QStringLiteral("%1 cannot be made: %2").arg(path, systemErrorText(why)));
}

void removeOwnFile(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat st = {};
    // lstat keeps a link from being followed; another user's file is left alone.
    if (::lstat(name.constData(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid())
        (void)::unlink(name.constData());
}

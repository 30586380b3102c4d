#include "regularfile.h"

#include "replacesteps.h"
#include "writefailure.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

QString fileKindText(uint mode)
{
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

// openRegularFile(); with `devicesToo`, a character device (/dev/null) is
// taken as well.
Result<int> openWithoutWaiting(const QString &path, int flags, bool devicesToo)
{
    const auto accepted = [devicesToo](mode_t mode) { return S_ISREG(mode) || (devicesToo && S_ISCHR(mode)); };
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), flags | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) {
        const int why = errno;
        // Refused before it was opened: a folder opened for writing, a
        // socket, a pipe without a reader opened for writing only.
        struct stat st = {};
        if ((why == EISDIR || why == ENXIO || why == ELOOP)
            && ::fstatat(AT_FDCWD, name.constData(), &st, (flags & O_NOFOLLOW) ? AT_SYMLINK_NOFOLLOW : 0) == 0
            && !accepted(st.st_mode))
            return notAFile(path, st.st_mode);
        const int code = why == ENOENT || why == ENOTDIR ? StoreCode::FileNotFound
                         : why == EACCES || why == EPERM ? StoreCode::AccessDenied
                                                         : StoreCode::FileSystemError;
        return StoreError(code, systemErrorText(why));
    }
    struct stat st = {};
    if (::fstat(fd, &st) != 0) {
        const int why = errno;
        ::close(fd);
        return StoreError(StoreCode::FileSystemError, systemErrorText(why));
    }
    if (!accepted(st.st_mode)) {
        ::close(fd);
        return notAFile(path, st.st_mode);
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

} // namespace

Result<int> openRegularFile(const QString &path, int flags) { return openWithoutWaiting(path, flags, false); }

Result<> openRegularFile(QFile &file, const QString &path)
{
    const Result<int> fd = openRegularFile(path, O_RDONLY);
    if (!fd)
        return fd.error();
    if (!file.open(*fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(*fd);
        return StoreError(StoreCode::FileSystemError, file.errorString());
    }
    return {};
}

Result<> openOwnTextFile(QFile &file, const QString &path)
{
    const Result<QString> target = ReplaceSteps::followedLinks(path);
    if (!target)
        return target.error();
    const Result<int> checked = openWithoutWaiting(*target, O_RDWR | O_CREAT | O_NOFOLLOW, true);
    if (!checked)
        return checked.error();
    const int fd = *checked;
    struct stat made = {};
    (void)::fstat(fd, &made);
    // Opened again by its name, so that the file keeps it: read-write, which
    // never waits, even on a named pipe swapped in meanwhile; and emptied
    // only once it is known to be the file just looked at.
    file.setFileName(path);
    const bool opened = file.open(QIODevice::ReadWrite);
    ::close(fd);
    if (!opened) {
        const int code
            = file.error() == QFileDevice::PermissionsError ? StoreCode::AccessDenied : StoreCode::FileSystemError;
        return StoreError(code, file.errorString());
    }
    struct stat now = {};
    if (::fstat(file.handle(), &now) != 0 || now.st_dev != made.st_dev || now.st_ino != made.st_ino) {
        file.close();
        return StoreError(
            StoreCode::FileSystemError,
            QStringLiteral("%1 was replaced by another file while it was opened; it was not written.").arg(path));
    }
    if (S_ISREG(now.st_mode) && !file.resize(0)) {
        const StoreError error(StoreCode::FileSystemError, file.errorString());
        file.close();
        return error;
    }
    return {};
}

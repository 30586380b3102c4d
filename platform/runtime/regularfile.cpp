#include "regularfile.h"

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

} // namespace

Result<int> openRegularFile(const QString &path, int flags)
{
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), flags | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int why = errno;
        // Refused before it was opened: a folder opened for writing, a
        // socket, a pipe without a reader opened for writing only.
        struct stat st = {};
        if ((why == EISDIR || why == ENXIO || why == ELOOP)
            && ::fstatat(AT_FDCWD, name.constData(), &st, (flags & O_NOFOLLOW) ? AT_SYMLINK_NOFOLLOW : 0) == 0
            && !S_ISREG(st.st_mode))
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
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        return notAFile(path, st.st_mode);
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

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

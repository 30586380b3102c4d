#include "regularfile.h"

#include "filereplace.h"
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

} // namespace

Result<int> openRegularFile(const QString &path, int flags)
{
    const auto accepted = [](mode_t mode) { return S_ISREG(mode); };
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

namespace {

// Opens `path` read-write into `file`, which keeps the name, where it still
// names the file open at `fd` (closed here): never made (a link put there
// meanwhile makes nothing), never waited on (a named pipe is opened
// read-write), and refused when another file was put under the name.
Result<> reopenedByName(QFile &file, const QString &path, int fd)
{
    struct stat wanted = {};
    (void)::fstat(fd, &wanted);
    file.setFileName(path);
    const bool opened = file.open(QIODevice::ReadWrite | QIODevice::ExistingOnly);
    ::close(fd);
    if (!opened) {
        const int code
            = file.error() == QFileDevice::PermissionsError ? StoreCode::AccessDenied : StoreCode::FileSystemError;
        return StoreError(code, QStringLiteral("%1: %2").arg(path, file.errorString()));
    }
    struct stat now = {};
    if (::fstat(file.handle(), &now) != 0 || now.st_dev != wanted.st_dev || now.st_ino != wanted.st_ino) {
        file.close();
        return StoreError(
            StoreCode::FileSystemError,
            QStringLiteral("%1 was replaced by another file while it was opened; it was not written.").arg(path));
    }
    return {};
}

} // namespace

Result<> openOwnTextFile(QFile &file, const QString &path)
{
    // A device (/dev/null) is written as it is: there is no file to replace.
    if (const Result<QString> target = ReplaceSteps::followedLinks(path); target) {
        struct stat st = {};
        if (::stat(QFile::encodeName(*target).constData(), &st) == 0 && S_ISCHR(st.st_mode)) {
            const int fd = ::open(QFile::encodeName(*target).constData(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
            if (fd < 0)
                return StoreError(StoreCode::FileSystemError,
                                  QStringLiteral("%1: %2").arg(path, systemErrorText(errno)));
            struct stat opened = {};
            if (::fstat(fd, &opened) != 0 || !S_ISCHR(opened.st_mode)) {
                ::close(fd);
                return StoreError(StoreCode::FileSystemError,
                                  notAFileText(path, opened.st_mode) + QStringLiteral("; it was not opened."));
            }
            return reopenedByName(file, path, fd);
        }
    }
    FileReplacement replacement({path});
    if (const Result<> opened = replacement.open(); !opened)
        return opened;
    // Kept open past the commit, which closes the replacement's own handle.
    const int fd = ::fcntl(replacement.file().handle(), F_DUPFD_CLOEXEC, 0);
    if (fd < 0)
        return StoreError(StoreCode::FileSystemError, QStringLiteral("%1: %2").arg(path, systemErrorText(errno)));
    if (const Result<> placed = replacement.commit(); !placed) {
        ::close(fd);
        return placed;
    }
    return reopenedByName(file, path, fd);
}

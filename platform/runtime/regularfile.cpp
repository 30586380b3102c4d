#include "regularfile.h"

#include "filereplace.h"
#include "replacesteps.h"
#include "sharelock.h"
#include "writefailure.h"

#include <cerrno>
#include <fcntl.h>
#include <optional>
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
    const int fd = ::open(name.constData(), flags | O_NONBLOCK | O_CLOEXEC, 0666);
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

// Where `path` (its links followed as followedName() follows them) stands
// for a character device (/dev/null, /dev/full): the device opened with
// `flags`, never waiting; nullopt for anything else.
std::optional<Result<int>> openedDevice(const QString &path, int flags)
{
    const Result<QString> target = ReplaceSteps::followedLinks(path);
    struct stat st = {};
    if (!target || ::stat(QFile::encodeName(*target).constData(), &st) != 0 || !S_ISCHR(st.st_mode))
        return std::nullopt;
    const int fd = ::open(QFile::encodeName(*target).constData(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return Result<int>(
            StoreError(StoreCode::FileSystemError, QStringLiteral("%1: %2").arg(path, systemErrorText(errno))));
    struct stat opened = {};
    if (::fstat(fd, &opened) != 0 || !S_ISCHR(opened.st_mode)) {
        ::close(fd);
        return Result<int>(StoreError(StoreCode::FileSystemError,
                                      notAFileText(path, opened.st_mode) + QStringLiteral("; it was not opened.")));
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return Result<int>(fd);
}

} // namespace

Result<> openOwnTextFile(QFile &file, const QString &path)
{
    // A device (/dev/null) is written as it is: there is no file to replace.
    if (const std::optional<Result<int>> device = openedDevice(path, O_RDWR)) {
        if (!*device)
            return device->error();
        return reopenedByName(file, path, **device);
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

Result<QString> followedName(const QString &path) { return ReplaceSteps::followedLinks(path, false); }

Result<int> makeNewFile(const QString &path, uint mode)
{
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode_t(mode & 07777));
    if (fd >= 0)
        return fd;
    const int why = errno;
    struct stat st = {};
    if (why == EEXIST && ::lstat(name.constData(), &st) == 0) {
        const QString what = S_ISREG(st.st_mode) ? QStringLiteral("a file") : fileKindText(st.st_mode);
        return StoreError(StoreCode::FileSystemError,
                          QStringLiteral("%1 exists already (%2 that belongs to %3); it was left as it is.")
                              .arg(path, what, ReplaceSteps::userName(st.st_uid)));
    }
    return StoreError(why == EACCES || why == EPERM ? StoreCode::AccessDenied : StoreCode::FileSystemError,
                      QStringLiteral("%1 cannot be made: %2").arg(path, systemErrorText(why)));
}

Result<int> openOwnAppendFile(const QString &path)
{
    // A device (/dev/null) is written as it is.
    if (std::optional<Result<int>> device = openedDevice(path, O_WRONLY | O_APPEND))
        return *device;
    const Result<QString> target = followedName(path);
    if (!target)
        return target.error();
    const Result<int> opened = openRegularFile(*target, O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW);
    if (!opened) {
        const StoreError &e = opened.error();
        return StoreError(e.code,
                          e.detail.startsWith(*target) ? e.detail : QStringLiteral("%1: %2").arg(*target, e.detail));
    }
    struct stat st = {};
    if (::fstat(*opened, &st) != 0 || st.st_uid != ReplaceSteps::userId() || st.st_nlink != 1) {
        ::close(*opened);
        const QString why
            = st.st_uid != ReplaceSteps::userId()
                  ? QStringLiteral("it belongs to another user (%1)").arg(ReplaceSteps::userName(st.st_uid))
                  : QStringLiteral("it has other names as well, which may be another file's");
        return StoreError(StoreCode::FileSystemError,
                          QStringLiteral("%1 was not written: %2. %3")
                              .arg(*target, why, ReplaceSteps::removalAdvice(*target, st.st_uid, false)));
    }
    return *opened;
}

void removeOwnFile(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat st = {};
    if (::lstat(name.constData(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ReplaceSteps::userId())
        (void)::unlink(name.constData());
}

QString sideFileProblem(const QString &path)
{
    for (const QString &side :
         {path + QStringLiteral("-journal"), path + QStringLiteral("-wal"), ShareLock::lockPath(path)}) {
        struct stat st = {};
        if (::lstat(QFile::encodeName(side).constData(), &st) == 0 && !S_ISREG(st.st_mode))
            return QStringLiteral("%1; %2 cannot be opened while it is there (it belongs to %3). %4")
                .arg(notAFileText(side, st.st_mode), path, ReplaceSteps::userName(st.st_uid),
                     ReplaceSteps::removalAdvice(side, st.st_uid, false));
    }
    return {};
}

#include "regularfile.h"

#include "filereplace.h"
#include "replacesteps.h"
#include "sharelock.h"
#include "writefailure.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <grp.h>
#include <optional>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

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

// The one step every open of a file the program did not make itself takes:
// `name` opened with `flags` (O_NONBLOCK and O_CLOEXEC added) and `mode`
// for a file made, so that nothing waits (a named pipe, a device), and
// what was opened described in `st` from the descriptor. The descriptor,
// still not waiting (see waitingAgain()), or -1 with errno set; where the
// open was refused for what stands under the name (a symbolic link under
// O_NOFOLLOW, a folder opened for writing, a socket), `st` describes that
// instead, else it is left empty.
int openedWithoutWaiting(const QByteArray &name, int flags, mode_t mode, struct stat *st)
{
    *st = {};
    const int fd = ::open(name.constData(), flags | O_NONBLOCK | O_CLOEXEC, mode);
    if (fd < 0) {
        const int why = errno;
        if ((why == EISDIR || why == ENXIO || why == ELOOP)
            && (::fstatat(AT_FDCWD, name.constData(), st, (flags & O_NOFOLLOW) ? AT_SYMLINK_NOFOLLOW : 0) != 0
                || S_ISREG(st->st_mode)))
            *st = {};
        errno = why;
        return -1;
    }
    if (::fstat(fd, st) != 0) {
        const int why = errno;
        ::close(fd);
        *st = {};
        errno = why;
        return -1;
    }
    return fd;
}

// The descriptor `fd` waiting again on reads and writes, as usual.
int waitingAgain(int fd)
{
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

} // namespace

Result<int> openRegularFile(const QString &path, int flags)
{
    struct stat st;
    const int fd = openedWithoutWaiting(QFile::encodeName(path), flags, 0666, &st);
    if (fd < 0) {
        const int why = errno;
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
    const Result<QString> target = ReplaceSteps::followedLinks(path, ReplaceSteps::Task::Write);
    struct stat st = {};
    if (!target || ::stat(QFile::encodeName(*target).constData(), &st) != 0 || !S_ISCHR(st.st_mode))
        return std::nullopt;
    struct stat opened;
    const int fd = openedWithoutWaiting(QFile::encodeName(*target), flags | O_NOFOLLOW, 0, &opened);
    if (fd < 0)
        return Result<int>(
            StoreError(StoreCode::FileSystemError, QStringLiteral("%1: %2").arg(path, systemErrorText(errno))));
    if (!S_ISCHR(opened.st_mode)) {
        ::close(fd);
        return Result<int>(notAFile(path, opened.st_mode));
    }
    return Result<int>(waitingAgain(fd));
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
    FileReplacement replacement({path}, false);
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

Result<QString> followedName(const QString &path)
{
    return ReplaceSteps::followedLinks(path, ReplaceSteps::Task::Write);
}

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
        return StoreError(
            StoreCode::FileSystemError,
            QStringLiteral("%1 was not written: %2. %3")
                .arg(*target, why, ReplaceSteps::removalAdvice(*target, st.st_uid, ReplaceSteps::Task::Write)));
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

namespace {

// Whether the user `uid` is a member of the group `group`: its own group
// or one it belongs to besides. False for a user the system has no entry
// for.
bool isMember(uid_t uid, gid_t group)
{
    struct passwd entry;
    struct passwd *found = nullptr;
    QByteArray buffer(16384, '\0');
    if (::getpwuid_r(uid, &entry, buffer.data(), size_t(buffer.size()), &found) != 0 || !found)
        return false;
    if (entry.pw_gid == group)
        return true;
    int count = 64;
    std::vector<gid_t> groups(static_cast<size_t>(count));
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (::getgrouplist(entry.pw_name, entry.pw_gid, groups.data(), &count) >= 0)
            return std::find(groups.cbegin(), groups.cbegin() + count, group) != groups.cbegin() + count;
        groups.resize(size_t(count)); // as many as the user is a member of
    }
    return false;
}

// Whether the user `uid` may write the file described by `data`: its
// owner, the superuser, a member of its group where the group may write
// it, anyone where everyone may.
bool mayWrite(uid_t uid, const struct stat &data)
{
    if (uid == 0 || uid == data.st_uid || (data.st_mode & S_IWOTH))
        return true;
    return (data.st_mode & S_IWGRP) && isMember(uid, data.st_gid);
}

// Why the file described by `st`, what stands under `side` beside the data
// file `dataPath`, may not be used (empty when it may): anything but a
// regular file, a file with other names as well (a second name of another
// file, which would be written through), and with `writersOnly` one whose
// owner may not write the data file (its contents would change the data
// file: a journal rolled back, a log read in). Nothing else is opened.
QString sideFileRefusal(const QString &side, const QString &dataPath, const struct stat &st, bool writersOnly)
{
    QString what;
    if (!S_ISREG(st.st_mode)) {
        what = notAFileText(side, st.st_mode);
    } else if (st.st_nlink != 1) {
        what = QStringLiteral("%1 has other names as well, which may be another file's").arg(side);
    } else if (writersOnly) {
        struct stat data = {};
        const bool known = ::stat(QFile::encodeName(dataPath).constData(), &data) == 0;
        if (!(known ? mayWrite(st.st_uid, data) : st.st_uid == 0 || st.st_uid == ReplaceSteps::userId()))
            return QStringLiteral("%1 belongs to %2, who may not write %3; it was not used, and %3 cannot be used "
                                  "while it is there. %4")
                .arg(side, ReplaceSteps::userName(st.st_uid), dataPath,
                     ReplaceSteps::removalAdvice(side, st.st_uid, ReplaceSteps::Task::UseDataFile));
    }
    if (what.isEmpty())
        return {};
    return QStringLiteral("%1; %2 cannot be used while it is there (it belongs to %3). %4")
        .arg(what, dataPath, ReplaceSteps::userName(st.st_uid),
             ReplaceSteps::removalAdvice(side, st.st_uid, ReplaceSteps::Task::UseDataFile));
}

// The permissions of a file of the owner `maker` and the group `group`
// made beside the data file described by `data`: whoever may read or
// write the data file may do the same with the new file, through the class
// of its permissions by which each reaches it, and nobody else. Its maker
// may always read and write it. The data file's owner (unless the
// superuser, who needs no permission) reaches it through the group's
// permissions where a member of `group`, else through everyone's. Where
// the new file is of the data file's group, that group reaches it through
// the group's permissions and everyone else through everyone's; where it
// is of another group (the maker is no member of the data file's), the
// data file's group reaches it through everyone's, and the members of
// `group` get what everyone may do with the data file.
mode_t fittedMode(const struct stat &data, uid_t maker, gid_t group)
{
    const mode_t owners = (data.st_mode >> 6) & 06, groups = (data.st_mode >> 3) & 06, others = data.st_mode & 06;
    const bool sameGroup = group == data.st_gid;
    mode_t forGroup = sameGroup ? groups : others;
    mode_t forOthers = sameGroup ? others : others | groups;
    if (data.st_uid != 0 && data.st_uid != maker) {
        if (isMember(data.st_uid, group))
            forGroup |= owners;
        else
            forOthers |= owners;
    }
    return S_IRUSR | S_IWUSR | forGroup << 3 | forOthers;
}

// Gives the file open at `fd` (described by `made`), just made beside the
// data file `dataPath`, the data file's group (where the user may: a group
// the user is a member of) and, `withMode`, the permissions fittedMode()
// gives it, so that whoever may use the data file may use it too. SQLite
// gives the files it makes beside a database the database's permissions
// itself, right after their open: only the group is set for those here.
void fitToDataFile(int fd, const struct stat &made, const QString &dataPath, bool withMode)
{
    struct stat data = {};
    if (::stat(QFile::encodeName(dataPath).constData(), &data) != 0)
        return;
    gid_t group = made.st_gid;
    if (group != data.st_gid && ::fchown(fd, uid_t(-1), data.st_gid) == 0)
        group = data.st_gid;
    if (!withMode)
        return;
    if (const mode_t mode = fittedMode(data, made.st_uid, group); (made.st_mode & 07777) != mode)
        (void)::fchmod(fd, mode);
}

} // namespace

void fitToDataFile(int fd, const QString &dataPath)
{
    struct stat st = {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode))
        fitToDataFile(fd, st, dataPath, true);
}

int openBesideDataFile(const QString &side, const QString &dataPath, int flags, uint mode, bool writersOnly,
                       QString *why)
{
    const QByteArray name = QFile::encodeName(side);
    const bool create = flags & O_CREAT;
    const int how = (flags & ~(O_CREAT | O_EXCL)) | O_NOFOLLOW;
    int fd = -1;
    bool made = false;
    struct stat st;
    // Made new where nothing has the name, else opened as it stands; a
    // name freed between the two tries is made again.
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (create) {
            fd = openedWithoutWaiting(name, how | O_CREAT | O_EXCL, mode_t(mode), &st);
            made = fd >= 0;
            if (fd >= 0 || errno != EEXIST || (flags & O_EXCL))
                break;
        }
        fd = openedWithoutWaiting(name, how, mode_t(mode), &st);
        if (fd >= 0 || errno != ENOENT || !create)
            break;
    }
    if (fd < 0 && st.st_mode != 0) {
        *why = sideFileRefusal(side, dataPath, st, writersOnly);
        errno = EPERM;
        return -1;
    }
    if (fd < 0) {
        const int error = errno;
        if (error == EACCES || error == EPERM) {
            // Another user's file the user may not open (a lock file others
            // may hold, a journal only it can undo: not one to remove), or
            // a folder the user may not make a file in.
            *why = ::lstat(name.constData(), &st) == 0
                       ? QStringLiteral("%1 cannot be opened: %2 (it belongs to %3). Have %3 or an administrator "
                                        "let you write it.")
                             .arg(side, systemErrorText(error), ReplaceSteps::userName(st.st_uid))
                       : QStringLiteral("%1 cannot be made: %2").arg(side, systemErrorText(error));
        } else if (error != ENOENT) {
            *why = QStringLiteral("%1 cannot be opened: %2").arg(side, systemErrorText(error));
        }
        errno = error;
        return -1;
    }
    // What the program has just made is its own, whoever may write the
    // data file.
    if (const QString refused = sideFileRefusal(side, dataPath, st, writersOnly && !made); !refused.isEmpty()) {
        ::close(fd);
        *why = refused;
        errno = EPERM;
        return -1;
    }
    if (made)
        fitToDataFile(fd, st, dataPath, !writersOnly);
    return waitingAgain(fd);
}

QString sideFileProblem(const QString &path)
{
    // SQLite's files, whose contents change the data file, then the lock.
    QList<std::pair<QString, bool>> sides;
    for (const char *end : SqliteSideEnds)
        sides.append({path + QLatin1String(end), true});
    sides.append({ShareLock::lockPath(path), false});
    for (const auto &[side, writersOnly] : std::as_const(sides)) {
        struct stat st = {};
        if (::lstat(QFile::encodeName(side).constData(), &st) != 0)
            continue;
        if (const QString refused = sideFileRefusal(side, path, st, writersOnly); !refused.isEmpty())
            return refused;
    }
    return {};
}

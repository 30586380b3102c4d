#include "replacesteps.h"

#include "regularfile.h"
#include "writefailure.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ReplaceSteps {

Result<> failure(const QString &why) { return StoreError(StoreCode::FileSystemError, why); }

QByteArray native(const QString &path) { return QFile::encodeName(path); }

bool exists(const QString &path) { return QFileInfo(path).exists() || QFileInfo(path).isSymLink(); }

QString folderOf(const QString &path) { return QFileInfo(path).absolutePath(); }

namespace {

// As many links as the system follows in one name.
constexpr int MaxLinks = 40;

} // namespace

std::function<void(int)> &renameHook()
{
    static std::function<void(int)> hook;
    return hook;
}

int &renameCount()
{
    static int count = 0;
    return count;
}

std::function<int(const QString &)> &syncHook()
{
    static std::function<int(const QString &)> hook;
    return hook;
}

std::function<void(const QString &)> &recoveryHook()
{
    static std::function<void(const QString &)> hook;
    return hook;
}

std::optional<uint> &userOverride()
{
    static std::optional<uint> user;
    return user;
}

namespace {

Result<> notRenamed(const QString &from, const QString &to, int error)
{
    return failure(QStringLiteral("Error renaming %1 to %2:%3").arg(from, to, systemErrorText(error)));
}

} // namespace

Result<> renamed(const QString &from, const QString &to)
{
    if (renameHook())
        renameHook()(++renameCount());
    if (std::rename(native(from).constData(), native(to).constData()) != 0)
        return notRenamed(from, to, errno);
    return {};
}

Result<> renamedToFreeName(const QString &from, const QString &to)
{
    if (renameHook())
        renameHook()(++renameCount());
    if (::renameat2(AT_FDCWD, native(from).constData(), AT_FDCWD, native(to).constData(), RENAME_NOREPLACE) == 0)
        return {};
    int error = errno;
    if (error == EINVAL || error == ENOSYS || error == EOPNOTSUPP) {
        // A file system that cannot refuse a name in the rename itself: the
        // look and the rename are two steps there.
        if (exists(to))
            error = EEXIST;
        else if (std::rename(native(from).constData(), native(to).constData()) == 0)
            return {};
        else
            error = errno;
    }
    if (error == EEXIST)
        return StoreError(StoreCode::FileLocked, QStringLiteral("%1 exists already.").arg(to));
    return notRenamed(from, to, error);
}

Result<> synced(const QString &path, bool folder)
{
    const auto notOnDisk = [&path](int error) {
        return failure(QStringLiteral("%1 cannot be written to the disk: %2").arg(path, systemErrorText(error)));
    };
    if (syncHook()) {
        if (const int error = syncHook()(path); error != 0)
            return notOnDisk(error);
    }
    const OpenFile file(::open(native(path).constData(), O_RDONLY | O_CLOEXEC | (folder ? O_DIRECTORY : 0)));
    if (!file.isOpen())
        return notOnDisk(errno);
    if (::fsync(file.fd()) != 0)
        return notOnDisk(errno);
    return {};
}

mode_t currentUmask()
{
    // Linux tells it in the process's status; elsewhere (or without /proc)
    // it is read by setting it and back, which is the same for this process.
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : status.readAll().split('\n'))
            if (line.startsWith("Umask:"))
                return mode_t(line.mid(6).trimmed().toUInt(nullptr, 8));
    }
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}

uint userId() { return userOverride().value_or(uint(::geteuid())); }

namespace {

// Whether someone other than the user may have put a file into the folder
// `folder`: one others may write in, or another user's.
bool othersMayWriteIn(const QString &folder)
{
    struct stat st;
    if (::stat(native(folder).constData(), &st) != 0)
        return true;
    return (st.st_mode & (S_IWGRP | S_IWOTH)) != 0 || st.st_uid != userId();
}

} // namespace

Result<QString> followedLinks(const QString &path, Task task)
{
    QString current = QFileInfo(path).absoluteFilePath();
    for (int hop = 0; hop < MaxLinks; ++hop) {
        struct stat link;
        if (::lstat(native(current).constData(), &link) != 0 || !S_ISLNK(link.st_mode))
            return current;
        if (link.st_uid != userId() && link.st_uid != 0 && othersMayWriteIn(folderOf(current))) {
            return failure(QStringLiteral("%1 is a symbolic link that belongs to another user (%2), in a folder "
                                          "others may write in; it was not followed, and nothing was written. %3")
                               .arg(current, ownerName(link.st_uid), removalAdvice(current, link.st_uid, task)));
        }
        current = QFileInfo(current).symLinkTarget();
    }
    return failure(QStringLiteral("%1 cannot be followed: %2").arg(path, systemErrorText(ELOOP)));
}

std::optional<Result<int>> openedDevice(const QString &path, int flags)
{
    const Result<QString> target = followedLinks(path, ReplaceSteps::Task::Write);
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
        return Result<int>(failure(notAFileText(path, opened.st_mode) + QStringLiteral("; it was not opened.")));
    }
    return Result<int>(waitingAgain(fd));
}

QString removalAdvice(const QString &path, uint owner, Task task)
{
    if (task == Task::UseDataFile)
        return owner == userId() ? QStringLiteral("Remove %1.").arg(path)
                                 : QStringLiteral("Have %1 or an administrator remove %2.").arg(ownerName(owner), path);
    if (task == Task::Write)
        return owner == userId() ? QStringLiteral("Remove %1, or choose another name.").arg(path)
                                 : QStringLiteral("Have %1 or an administrator remove %2, or choose another name.")
                                       .arg(ownerName(owner), path);
    if (owner == userId())
        return QStringLiteral("Export under another name, or remove %1.").arg(path);
    return QStringLiteral("Export under another name, or have %1 or an administrator remove %2.")
        .arg(ownerName(owner), path);
}

bool ownedByUser(int fd)
{
    struct stat st;
    return ::fstat(fd, &st) == 0 && st.st_uid == userId();
}

bool ownedByUser(const QString &path)
{
    struct stat st;
    return ::lstat(native(path).constData(), &st) == 0 && st.st_uid == userId();
}

// The process writing a new file holds a lock on it for as long as it has
// it open; the lock goes with the process, so a file of that name that no
// one holds a lock on was left by a process that died.
const QString TempSuffix = QStringLiteral(".partial");
constexpr qsizetype TempRandomChars = 6;

bool isTempName(QStringView name, QStringView targetName)
{
    const qsizetype tail = 1 + TempRandomChars + TempSuffix.size();
    if (name.size() <= tail || !name.endsWith(TempSuffix))
        return false;
    const qsizetype base = name.size() - tail;
    if (!targetName.isEmpty() && name.first(base) != targetName)
        return false;
    if (name[base] != u'.')
        return false;
    for (QChar c : name.sliced(base + 1, TempRandomChars))
        if (!((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')))
            return false;
    return true;
}

QString tempTarget(QStringView name)
{
    return name.first(std::max<qsizetype>(0, name.size() - 1 - TempRandomChars - TempSuffix.size())).toString();
}

namespace {

const QString BackupEnd = QStringLiteral("-old");

} // namespace

QString backupName(const QString &target)
{
    const QString base = target + BackupEnd;
    QString name = base;
    for (int n = 1; exists(name); ++n)
        name = base + QLatin1Char('.') + QString::number(n);
    return name;
}

bool isBackupName(QStringView name, QStringView targetName)
{
    const qsizetype base = targetName.size() + BackupEnd.size();
    if (name.size() < base || !name.startsWith(targetName)
        || name.sliced(targetName.size(), BackupEnd.size()) != BackupEnd)
        return false;
    if (name.size() == base)
        return true;
    if (name[base] != u'.' || name.size() == base + 1)
        return false;
    for (QChar c : name.sliced(base + 1))
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

bool isCompanionName(QStringView first, QStringView second)
{
    const qsizetype dot = first.lastIndexOf(u'.');
    const QStringView base = dot >= 0 ? first.first(dot) : first;
    return second != first && second.size() == base.size() + 4 && second.startsWith(base)
           && (second.endsWith(u".dbt", Qt::CaseInsensitive) || second.endsWith(u".cpg", Qt::CaseInsensitive));
}

void OpenFile::reset(int fd)
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = fd;
}

Hold holdWhole(int fd, bool exclusive)
{
    struct flock fl;
    std::memset(&fl, 0, sizeof fl);
    fl.l_type = exclusive ? F_WRLCK : F_RDLCK;
    fl.l_whence = SEEK_SET;
    if (::fcntl(fd, F_OFD_SETLK, &fl) == 0)
        return Hold::Held;
    return errno == EAGAIN || errno == EACCES ? Hold::Busy : Hold::NoLocks;
}

bool stillNamed(int fd, const QString &path)
{
    struct stat open, named;
    return ::fstat(fd, &open) == 0 && ::lstat(native(path).constData(), &named) == 0 && open.st_dev == named.st_dev
           && open.st_ino == named.st_ino;
}

Result<HeldFile> openHeld(const QString &path)
{
    constexpr int how = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
    HeldFile held{OpenFile(::open(native(path).constData(), O_RDWR | how))};
    bool exclusive = true;
    if (!held.file.isOpen() && errno == EACCES) {
        // Another user's file, or one made read-only: a shared lock is
        // refused all the same while a writer holds it.
        held.file.reset(::open(native(path).constData(), O_RDONLY | how));
        exclusive = false;
    }
    if (!held.file.isOpen()) {
        const int error = errno;
        return StoreError(error == ENOENT ? StoreCode::FileNotFound : StoreCode::FileSystemError,
                          QStringLiteral("%1: %2").arg(path, systemErrorText(error)));
    }
    held.hold = holdWhole(held.file.fd(), exclusive);
    return held;
}

void removeUnheld(const QString &path, bool withoutLocks)
{
    const Result<HeldFile> held = openHeld(path);
    if (!held || !ownedByUser(held->file.fd()))
        return;
    if ((held->hold == Hold::Held && stillNamed(held->file.fd(), path))
        || (held->hold == Hold::NoLocks && withoutLocks))
        ::unlink(native(path).constData());
}

bool sameContent(const QString &a, const QString &b)
{
    struct stat sa, sb;
    if (::stat(native(a).constData(), &sa) != 0 || ::stat(native(b).constData(), &sb) != 0 || !S_ISREG(sa.st_mode)
        || !S_ISREG(sb.st_mode))
        return false;
    if (sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino)
        return true;
    if (sa.st_size != sb.st_size)
        return false;
    QFile fa, fb;
    if (!openRegularFile(fa, a) || !openRegularFile(fb, b))
        return false;
    constexpr qint64 Chunk = 65536;
    while (!fa.atEnd() || !fb.atEnd()) {
        const QByteArray pa = fa.read(Chunk), pb = fb.read(Chunk);
        if (pa != pb || pa.isEmpty())
            return false;
    }
    return true;
}

const QString JournalEnd = QStringLiteral("-replacing");
const QString DraftEnd = JournalEnd + QStringLiteral(".new");

Result<> replacedElsewhere(const QString &firstTarget)
{
    return StoreError(StoreCode::FileLocked,
                      QStringLiteral("%1 is being replaced at this moment (by this or another program); try again "
                                     "once that is done.")
                          .arg(firstTarget));
}

namespace {

constexpr char JournalHead[] = "varn file replacement 1";
// Far more than any journal this program writes: a pair's names.
constexpr qint64 MaxJournalBytes = 65536;

QByteArray encoded(const QString &name) { return QUrl::toPercentEncoding(name); }
QString decoded(const QByteArray &text) { return QUrl::fromPercentEncoding(text); }

} // namespace

bool writtenWhole(int fd, QByteArrayView bytes)
{
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

bool isPlainName(const QString &name)
{
    return !name.isEmpty() && name != u"." && name != u".." && !name.contains(u'/') && !name.contains(QChar(0));
}

Result<OpenFile> writeHeldFile(const QString &path, const QString &draft, const QByteArray &text, const Result<> &busy,
                               Task task)
{
    const auto notWritten = [](const QString &name, int error) {
        return failure(QStringLiteral("%1 cannot be written: %2").arg(name, systemErrorText(error)));
    };
    // The draft is held from before its first byte until the file it
    // becomes is removed: the recovery of another process leaves it alone
    // meanwhile, and another writer is refused it. It is made new: a file
    // already under its name - left there after a recovery, by anyone, as a
    // link to any file - is never written.
    OpenFile file;
    for (int attempt = 0; attempt < 100 && !file.isOpen(); ++attempt) {
        OpenFile made(::open(native(draft).constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666));
        if (!made.isOpen()) {
            const int error = errno;
            if (error != EEXIST)
                return notWritten(draft, error);
            if (const Result<HeldFile> held = openHeld(draft); held && held->hold == Hold::Busy)
                return busy;
            struct stat st;
            if (::lstat(native(draft).constData(), &st) != 0)
                continue; // removed meanwhile
            return failure(QStringLiteral("%1 exists already (it belongs to %2), and this program did not make "
                                          "it: it was left as it is, and nothing was written. %3")
                               .arg(draft, ownerName(st.st_uid), removalAdvice(draft, st.st_uid, task)));
        }
        const Hold hold = holdWhole(made.fd());
        if (hold == Hold::Busy)
            return busy;
        // Otherwise a recovery may have taken it for the draft of a writer
        // that died, between its creation and its lock: another one is made.
        if (hold == Hold::NoLocks || stillNamed(made.fd(), draft))
            file = std::move(made);
    }
    if (!file.isOpen())
        return failure(QStringLiteral("%1 cannot be written.").arg(draft));
    if (!writtenWhole(file.fd(), text) || ::fsync(file.fd()) != 0) {
        const int error = errno;
        ::unlink(native(draft).constData());
        return notWritten(draft, error);
    }
    if (const Result<> placed = renamedToFreeName(draft, path); !placed) {
        ::unlink(native(draft).constData());
        if (placed.code == StoreCode::FileLocked)
            return busy;
        return failure(QStringLiteral("%1 cannot be written: %2").arg(path, placed.detail));
    }
    return file;
}

QByteArray readFromStart(int fd, qint64 count)
{
    QByteArray text(qsizetype(count), '\0');
    qsizetype got = 0;
    while (got < text.size()) {
        const ssize_t n = ::pread(fd, text.data() + got, size_t(text.size() - got), off_t(got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += n;
    }
    text.truncate(got);
    return text;
}

std::optional<QByteArray> readSmallFile(int fd, qint64 most)
{
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > most)
        return std::nullopt;
    return readFromStart(fd, st.st_size);
}

Result<OpenFile> writeJournal(const QString &path, const std::vector<JournalEntry> &entries)
{
    QByteArray text = QByteArray(JournalHead) + '\n';
    for (const JournalEntry &e : entries)
        text += encoded(e.target) + ' ' + encoded(e.temp) + ' ' + (e.backup.isEmpty() ? "-" : encoded(e.backup)) + '\n';
    const QString firstTarget = path.chopped(JournalEnd.size());
    return writeHeldFile(path, firstTarget + DraftEnd, text, replacedElsewhere(firstTarget));
}

std::optional<std::vector<JournalEntry>> readJournal(int fd)
{
    const std::optional<QByteArray> text = readSmallFile(fd, MaxJournalBytes);
    if (!text)
        return std::nullopt;
    const QList<QByteArray> lines = text->split('\n');
    if (lines.isEmpty() || lines.first() != JournalHead)
        return std::nullopt;
    std::vector<JournalEntry> entries;
    for (const QByteArray &line : lines.mid(1)) {
        if (line.isEmpty())
            continue;
        const QList<QByteArray> parts = line.split(' ');
        if (parts.size() != 3)
            return std::nullopt;
        entries.push_back({decoded(parts[0]), decoded(parts[1]), parts[2] == "-" ? QString() : decoded(parts[2])});
    }
    if (entries.empty())
        return std::nullopt;
    return entries;
}

bool isDraftBegun(int fd)
{
    const QByteArray head = QByteArray(JournalHead) + '\n';
    QByteArray start(head.size(), '\0');
    const ssize_t n = ::pread(fd, start.data(), size_t(start.size()), 0);
    return n >= 0 && head.startsWith(start.first(n));
}

bool namesOnlyItsOwn(const std::vector<JournalEntry> &entries, const QString &firstName)
{
    if (entries.empty() || entries.size() > 3 || entries.front().target != firstName)
        return false;
    for (size_t i = 1; i < entries.size(); ++i)
        if (!isCompanionName(firstName, entries[i].target) || entries[i].target == entries[i - 1].target)
            return false;
    for (const JournalEntry &e : entries)
        if (!isPlainName(e.target) || !isTempName(e.temp, e.target)
            || !(e.backup.isEmpty() || isBackupName(e.backup, e.target)))
            return false;
    return true;
}

Result<> notADraft(const QString &path, const QString &firstTarget)
{
    struct stat st;
    if (::lstat(native(path).constData(), &st) != 0)
        return {}; // gone meanwhile
    return failure(
        QStringLiteral("%1 is %2 that belongs to %3, not a journal of this program; it was left as it is, "
                       "and %4 cannot be replaced while it is there. %5")
            .arg(path, fileKindText(st.st_mode), ownerName(st.st_uid), firstTarget, removalAdvice(path, st.st_uid)));
}

Result<> followDraft(const QString &path, const HeldFile &held, const QString &firstName)
{
    const QString firstTarget = QDir(folderOf(path)).filePath(firstName);
    if (struct stat st; ::fstat(held.file.fd(), &st) == 0 && st.st_uid != userId())
        return failure(QStringLiteral("%1 belongs to another user (%2); it was left as it is, and %3 cannot be "
                                      "replaced while it is there. %4")
                           .arg(path, ownerName(st.st_uid), firstTarget, removalAdvice(path, st.st_uid)));
    if (!ownedByUser(held.file.fd()))
        return failure(QStringLiteral("%1 cannot be read; it was left as it is, and %2 cannot be replaced while it "
                                      "is there.")
                           .arg(path, firstTarget));
    if (!isDraftBegun(held.file.fd()))
        return failure(QStringLiteral("%1 is not a journal of this program; it was left as it is, and %2 cannot be "
                                      "replaced while it is there.")
                           .arg(path, firstTarget));
    // One cut short names nothing that can be read: its new files are left
    // to the sweep of leftovers.
    if (const auto entries = readJournal(held.file.fd())) {
        if (!namesOnlyItsOwn(*entries, firstName))
            return failure(QStringLiteral("%1 names files that are not those of %2 and its memo file; it was left "
                                          "as it is, and %2 cannot be replaced while it is there.")
                               .arg(path, firstTarget));
        for (const JournalEntry &e : *entries)
            removeUnheld(QDir(folderOf(path)).filePath(e.temp), true);
    }
    ::unlink(native(path).constData());
    return {};
}

bool isPlaced(const QString &folder, const JournalEntry &entry)
{
    const QDir dir(folder);
    const QString target = dir.filePath(entry.target);
    if (exists(dir.filePath(entry.temp)))
        return false;
    if (entry.backup.isEmpty())
        return exists(target);
    // A backup already gone leaves nothing to put back.
    const QString backup = dir.filePath(entry.backup);
    return !exists(backup) || !sameContent(target, backup);
}

Result<> rollBack(const QString &folder, const std::vector<JournalEntry> &entries, const std::vector<bool> &placed)
{
    const QDir dir(folder);
    Result<> outcome;
    for (size_t i = 0; i < entries.size(); ++i) {
        const JournalEntry &e = entries[i];
        if (!placed[i])
            continue;
        const QString target = dir.filePath(e.target);
        if (e.backup.isEmpty()) {
            if (exists(target) && !QFile::remove(target))
                outcome = failure(QStringLiteral("%1 cannot be removed.").arg(target));
        } else if (exists(dir.filePath(e.backup))) {
            if (const Result<> back = renamed(dir.filePath(e.backup), target); !back)
                outcome = back;
        }
    }
    for (const JournalEntry &e : entries)
        removeUnheld(dir.filePath(e.temp), true);
    return outcome;
}

Result<> tidyUp(const QString &folder, const std::vector<JournalEntry> &entries, const QString &journal)
{
    const QDir dir(folder);
    for (const JournalEntry &e : entries)
        if (!e.backup.isEmpty())
            QFile::remove(dir.filePath(e.backup));
    // A folder sync that fails here loses nothing: after a crash the
    // backups come back beside the whole new pair, and so does the journal
    // that makes the next recovery remove them again.
    (void)synced(folder, true);
    // The draft of another replacement of the pair that died before it
    // could take the journal's name.
    const QString draft = journal.chopped(JournalEnd.size()) + DraftEnd;
    if (const Result<HeldFile> held = openHeld(draft);
        held && held->hold != Hold::Busy && stillNamed(held->file.fd(), draft))
        (void)followDraft(draft, *held, QFileInfo(journal).fileName().chopped(JournalEnd.size()));
    if (exists(journal) && !QFile::remove(journal))
        return failure(QStringLiteral("%1 cannot be removed.").arg(journal));
    (void)synced(folder, true);
    return {};
}

} // namespace ReplaceSteps

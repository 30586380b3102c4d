#include "filereplace.h"

#include "dbaseformat.h"

#include "regularfile.h"
#include "replacesteps.h"
#include "writefailure.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>

#include <algorithm>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace ReplaceSteps;

namespace {

// A new empty file beside `target`, held (see TempSuffix) for as long as it
// is open. QTemporaryFile makes it new (unnamed, then linked under a free
// name, or created with O_EXCL): a name someone else took is passed over,
// never opened. A sweep of another process may take a file for a leftover in the
// moment between its creation and its lock: it is left to that sweep then,
// and another one made.
Result<std::unique_ptr<QTemporaryFile>> openTemp(const QString &target)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        auto temp = std::make_unique<QTemporaryFile>(target + QStringLiteral(".XXXXXX") + TempSuffix);
        if (!temp->open())
            return failure(QStringLiteral("%1 (%2)").arg(temp->errorString(), target));
        const Hold hold = holdWhole(temp->handle());
        if (hold == Hold::NoLocks || (hold == Hold::Held && stillNamed(temp->handle(), temp->fileName())))
            return temp;
        temp->setAutoRemove(false); // no longer this one's to remove
    }
    return failure(QStringLiteral("No new file can be made beside %1.").arg(target));
}

// The first targets of the journals and drafts in `dir`, and every file
// name those that can be read name. A recovery may be at work on any of
// them (holding it, not yet having looked at its new files), so the sweep
// of leftovers leaves their files to it.
struct JournalsPresent
{
    QStringList firstNames;
    QStringList named;
    QStringList journals; // the placed journals that read as journals

    explicit JournalsPresent(const QDir &dir)
    {
        const QStringList names = dir.entryList({u'*' + JournalEnd, u'*' + DraftEnd},
                                                QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
        for (const QString &name : names) {
            firstNames << name.chopped((name.endsWith(DraftEnd) ? DraftEnd : JournalEnd).size());
            const OpenFile file(
                ::open(native(dir.filePath(name)).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
            if (const auto entries = file.isOpen() ? readJournal(file.fd()) : std::nullopt) {
                for (const JournalEntry &e : *entries)
                    named << e.temp;
                if (name.endsWith(JournalEnd))
                    journals << name;
            }
        }
    }
    // Whether `temp`, a new file of the target named `targetName`, may be
    // one of theirs: one of their own pairs', or one they name.
    bool mayName(const QString &temp, const QString &targetName) const
    {
        return named.contains(temp)
               || std::any_of(firstNames.cbegin(), firstNames.cend(), [&targetName](const QString &first) {
                      return first == targetName || isCompanionName(first, targetName);
                  });
    }
};

// Removes the new files of the targets named `targetNames` in `folder` (and
// of their memo and code-page files) that
// no process holds any more: the leftovers of processes that died. One
// still in use is never touched, nor one a journal there may name, nor
// another user's, nor a file of any other name.
void removeLeftovers(const QString &folder, const QStringList &targetNames)
{
    const QDir dir(folder);
    const QStringList names
        = dir.entryList({u'*' + TempSuffix}, QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    if (names.isEmpty())
        return;
    const JournalsPresent journals(dir);
    for (const QString &name : names) {
        if (!isTempName(name, QString()))
            continue;
        // A table's new memo and code-page files are its own leftovers
        // too: a later export of the table may write no code-page file.
        const QString of = tempTarget(name);
        for (const QString &target : targetNames)
            if (!target.isEmpty() && (of == target || isCompanionName(target, of)) && !journals.mayName(name, of))
                removeUnheld(dir.filePath(name), false);
    }
}

// Copies the regular file `from` to `to`, a new file (a name taken is
// refused), with the permissions of `from`. `from` is opened without
// waiting: whatever else stands under its name now is refused.
Result<> copiedNew(const QString &from, const QString &to)
{
    const Result<int> source = openRegularFile(from, O_RDONLY | O_NOFOLLOW);
    if (!source)
        return failure(source.error().detail);
    const OpenFile in(*source);
    struct stat st;
    if (::fstat(in.fd(), &st) != 0)
        return failure(systemErrorText(errno));
    const OpenFile out(
        ::open(native(to).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, st.st_mode & 0777));
    if (!out.isOpen())
        return failure(systemErrorText(errno));
    QByteArray buffer(65536, Qt::Uninitialized);
    for (;;) {
        const ssize_t n = ::read(in.fd(), buffer.data(), size_t(buffer.size()));
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0)
            break;
        if (n < 0 || !writtenWhole(out.fd(), QByteArrayView(buffer.constData(), n))) {
            const int error = errno;
            ::unlink(native(to).constData());
            return failure(systemErrorText(error));
        }
    }
    return {};
}

// The permissions the new file that replaces `target` gets: those of the
// file it replaces, or for a new one what the user's new files get (read
// and write for everyone, less the umask); never more than the umask
// allows: another user's file open to all does not leave the user's
// export so.
mode_t newMode(const QString &target)
{
    const mode_t mask = currentUmask();
    struct stat st;
    if (::stat(native(target).constData(), &st) == 0 && S_ISREG(st.st_mode))
        return st.st_mode & 07777 & ~mask & ~mode_t(S_ISUID | S_ISGID);
    return 0666 & ~mask;
}

// Keeps `target` under `backup` (a name the replacement makes new) as well:
// a second name of the same file where the file is the user's own, else a
// synced copy (the user's own then; a recovery puts back only a file of the
// user's).
Result<> keepOld(const QString &target, const QString &backup)
{
    const auto notKept = [&](const QString &why) {
        return failure(QStringLiteral("%1 cannot be kept as %2: %3").arg(target, backup, why));
    };
    if (ownedByUser(target)) {
        if (::link(native(target).constData(), native(backup).constData()) == 0)
            return {};
        if (errno != EPERM && errno != EXDEV && errno != EMLINK && errno != ENOSYS && errno != EOPNOTSUPP)
            return notKept(systemErrorText(errno));
    }
    if (const Result<> copied = copiedNew(target, backup); !copied)
        return notKept(copied.detail);
    if (const Result<> kept = synced(backup); !kept) {
        QFile::remove(backup);
        return notKept(kept.detail);
    }
    return {};
}

// A file of another user's in a folder others may write in (sticky) can
// only be replaced by its owner, the folder's or an administrator: the
// rename at the end would fail, so the replacement is refused before
// anything is written.
Result<> replaceableHere(const QString &target, Task task)
{
    struct stat file, folder;
    if (userId() == 0 || ::lstat(native(target).constData(), &file) != 0
        || ::stat(native(folderOf(target)).constData(), &folder) != 0 || (folder.st_mode & S_ISVTX) == 0
        || file.st_uid == userId() || folder.st_uid == userId())
        return {};
    return failure(QStringLiteral("%1 belongs to another user (%2), in a folder where only its owner may replace it; "
                                  "nothing was written. %3")
                       .arg(target, ownerName(file.st_uid), removalAdvice(target, file.st_uid, task)));
}

// The targets as the replacement writes them: `given` with each symbolic
// link followed where it may be (see followedLinks()), each one a regular
// file or none yet. A failure naming the link that may not be followed, or
// the name that stands for something else than a file (a named pipe, a
// folder): nothing is written then. Its advice is worded for `task`.
Result<QStringList> checkedTargets(const QStringList &given, Task task)
{
    QStringList targets;
    for (const QString &name : given) {
        const Result<QString> target = followedLinks(name, task);
        if (!target)
            return target.error();
        struct stat st;
        if (::lstat(native(*target).constData(), &st) == 0 && !S_ISREG(st.st_mode))
            return failure(QStringLiteral("%1; nothing was written.").arg(notAFileText(*target, st.st_mode)));
        if (const Result<> replaceable = replaceableHere(*target, task); !replaceable)
            return replaceable.error();
        targets << *target;
    }
    return targets;
}

} // namespace

FileReplacement::FileReplacement(QStringList targets, bool exporting)
    : m_given(std::move(targets))
    , m_exporting(exporting)
{
    // Until open() follows their links, the names as given.
    for (const QString &t : std::as_const(m_given))
        m_targets << QFileInfo(t).absoluteFilePath();
}

FileReplacement::~FileReplacement() { discard(); }

QString FileReplacement::journalName(const QString &firstTarget)
{
    // Beside the file the name stands for; beside the name itself where a
    // link may not be followed (the replacement is refused then).
    const Result<QString> target = followedLinks(firstTarget);
    return (target ? *target : QFileInfo(firstTarget).absoluteFilePath()) + JournalEnd;
}

void FileReplacement::setRenameHook(std::function<void(int)> hook)
{
    renameHook() = std::move(hook);
    renameCount() = 0;
}

void FileReplacement::setSyncHook(std::function<int(const QString &)> hook) { syncHook() = std::move(hook); }

void FileReplacement::setRecoveryHook(std::function<void(const QString &)> hook) { recoveryHook() = std::move(hook); }

void FileReplacement::setUserId(std::optional<uint> user) { userOverride() = user; }

Result<> FileReplacement::open()
{
    discard();
    // Checked (and its links followed) anew: the names may stand for other
    // files by now.
    const Result<QStringList> checked = checkedTargets(m_given, m_exporting ? Task::Export : Task::Write);
    if (!checked)
        return checked.error();
    m_targets = *checked;
    // A memo or code-page file that nothing stands for yet goes beside the
    // table the first name stands for (through the user's own links), where
    // the reader of the table looks for it.
    for (qsizetype i = 1; i < m_targets.size(); ++i)
        if (!exists(m_targets[i]) && folderOf(m_targets[i]) != folderOf(m_targets[0]))
            m_targets[i] = DBase::besideTablePath(m_targets[0], QFileInfo(m_targets[i]).suffix());
    bool onePair = m_targets.size() <= 3;
    for (qsizetype i = 1; onePair && i < m_targets.size(); ++i)
        onePair = folderOf(m_targets[0]) == folderOf(m_targets[i]) && m_targets[i] != m_targets[i - 1]
                  && isCompanionName(QFileInfo(m_targets[0]).fileName(), QFileInfo(m_targets[i]).fileName());
    if (!onePair) {
        QStringList named;
        for (qsizetype i = 0; i < m_targets.size(); ++i)
            named << (m_targets[i] == QFileInfo(m_given.value(i)).absoluteFilePath()
                          ? m_targets[i]
                          : QStringLiteral("%1 (standing for %2)").arg(m_given.value(i), m_targets[i]));
        return failure(QStringLiteral("%1 cannot be replaced as one pair: a pair is a table and its memo file or "
                                      "code-page file or both, in one folder; nothing was written.")
                           .arg(named.join(QStringLiteral(", "))));
    }
    if (m_targets.size() > 1) {
        const Result<> recovered = recover(m_targets.first());
        if (!recovered)
            return recovered;
    }
    for (const QString &target : std::as_const(m_targets)) {
        removeLeftovers(folderOf(target), {QFileInfo(target).fileName()});
        auto temp = openTemp(target);
        if (!temp) {
            discard();
            return temp.error();
        }
        m_temps.push_back(std::move(*temp));
    }
    return {};
}

bool FileReplacement::isTempFileName(const QString &name) { return isTempName(name, QString()); }

bool FileReplacement::isPlainFileName(const QString &name) { return isPlainName(name); }

QFile &FileReplacement::file(int i) { return *m_temps.at(size_t(i)); }

QString FileReplacement::tempName(int i) const
{
    return size_t(i) < m_temps.size() ? m_temps.at(size_t(i))->fileName() : QString();
}

void FileReplacement::discard() { m_temps.clear(); }

Result<> FileReplacement::takePermissionsOf(int fd, const QString &original)
{
    struct stat st;
    if (::stat(native(original).constData(), &st) != 0)
        return failure(QStringLiteral("%1: %2").arg(original, systemErrorText(errno)));
    // A group the user is no member of is not the user's to give: the file
    // keeps the user's own then.
    (void)::fchown(fd, uid_t(-1), st.st_gid);
    if (::fchmod(fd, st.st_mode & 07777 & ~mode_t(S_ISUID | S_ISGID)) != 0)
        return failure(systemErrorText(errno));
    return {};
}

Result<> FileReplacement::replace(const QString &from, const QString &to, const QString &keepOldAs)
{
    if (const Result<> onDisk = synced(from); !onDisk)
        return onDisk;
    const bool keeping = !keepOldAs.isEmpty() && exists(to);
    if (keeping) {
        if (const Result<> kept = keepOld(to, keepOldAs); !kept)
            return kept;
    }
    if (const Result<> placed = renamed(from, to); !placed) {
        if (keeping)
            QFile::remove(keepOldAs);
        return placed;
    }
    return synced(folderOf(to), true);
}

Result<> FileReplacement::commit()
{
    if (m_temps.empty() || m_temps.size() != size_t(m_targets.size()))
        return failure(QStringLiteral("Nothing was written."));
    for (size_t i = 0; i < m_temps.size(); ++i) {
        QTemporaryFile &temp = *m_temps[i];
        if (!temp.flush()) {
            const QString why = QStringLiteral("%1 (%2)").arg(writeFailureText(temp), m_targets.at(qsizetype(i)));
            discard();
            return failure(why);
        }
        if (::fchmod(temp.handle(), newMode(m_targets.at(qsizetype(i)))) != 0) {
            const QString why = QStringLiteral("%1 (%2)").arg(systemErrorText(errno), m_targets.at(qsizetype(i)));
            discard();
            return failure(why);
        }
    }
    const Result<> placed = m_temps.size() == 1 ? replace(m_temps[0]->fileName(), m_targets.first()) : commitPair();
    if (placed)
        for (auto &temp : m_temps)
            temp->setAutoRemove(false);
    discard();
    return placed;
}

// Journal, backups, renames; then the backups and the journal go (or, after
// a failed rename, the old pair comes back). The journal is held throughout,
// so that no recovery takes the pair for one whose writer died.
Result<> FileReplacement::commitPair()
{
    // Beside the first target as open() found it: a link put under its name
    // since is not followed.
    const QString journal = m_targets.first() + JournalEnd;
    const QString folder = folderOf(journal);
    std::vector<JournalEntry> entries;
    for (size_t i = 0; i < m_temps.size(); ++i) {
        const QString target = m_targets.at(qsizetype(i));
        if (const Result<> onDisk = synced(m_temps[i]->fileName()); !onDisk)
            return onDisk;
        const QString backup = exists(target) ? backupName(target) : QString();
        entries.push_back({QFileInfo(target).fileName(), QFileInfo(m_temps[i]->fileName()).fileName(),
                           backup.isEmpty() ? QString() : QFileInfo(backup).fileName()});
    }
    const Result<OpenFile> held = writeJournal(journal, entries);
    if (!held)
        return held.error();
    std::vector<bool> placed(entries.size(), false);
    Result<> outcome;
    for (size_t i = 0; outcome && i < entries.size(); ++i) {
        if (entries[i].backup.isEmpty())
            continue;
        outcome = keepOld(m_targets.at(qsizetype(i)), QDir(folder).filePath(entries[i].backup));
        // A backup not made here (its name taken meanwhile, by anyone) is
        // not this replacement's to remove.
        if (!outcome)
            for (size_t j = i; j < entries.size(); ++j)
                entries[j].backup.clear();
    }
    if (outcome)
        outcome = synced(folder, true);
    for (size_t i = 0; outcome && i < entries.size(); ++i) {
        outcome = renamed(m_temps[i]->fileName(), m_targets.at(qsizetype(i)));
        placed[i] = outcome.ok();
    }
    // Once every new file is in place the pair is new; a folder that does
    // not reach the disk is told, the pair is kept new.
    Result<> onDisk;
    if (outcome)
        onDisk = synced(folder, true);
    // A program that does not heed the journal may have put another file
    // under one of the names meanwhile: the pair is not whole then.
    for (size_t i = 0; outcome && i < entries.size(); ++i) {
        if (!stillNamed(m_temps[i]->handle(), m_targets.at(qsizetype(i))))
            outcome = failure(QStringLiteral("%1 was changed by another program while it was being replaced.")
                                  .arg(m_targets.at(qsizetype(i))));
    }
    if (!outcome) {
        if (const Result<> back = rollBack(folder, entries, placed); !back) {
            // The journal stays, so that recover() can finish the work later.
            qWarning("%s", qPrintable(back.detail));
            return outcome;
        }
    }
    if (const Result<> tidy = tidyUp(folder, entries, journal); !tidy)
        qWarning("%s", qPrintable(tidy.detail));
    return outcome ? onDisk : outcome;
}

// The journal (or its draft) is held while it is read and followed: a
// writer still at work holds it, and so does another recovery. One of
// another user's, or one that would put another user's file in place, is
// not followed: in a folder others may write in, anyone can leave a file
// of any name there.
Result<> FileReplacement::recover(const QString &firstTarget)
{
    const QString journal = journalName(firstTarget);
    const QString draft = journal.chopped(JournalEnd.size()) + DraftEnd;
    const QString folder = folderOf(journal);
    const QString firstName = QFileInfo(journal).fileName().chopped(JournalEnd.size());
    const auto unreadable = [&] {
        return failure(QStringLiteral("%1 cannot be read as a journal of this program; it was not followed, and %2 "
                                      "and its memo file were left as they were, so they may not belong together. %3")
                           .arg(journal, firstTarget, removalAdvice(journal, userId())));
    };
    // Another user's journal - their replacement of the pair, cut off or at
    // work, or a file left there to have files replaced - is not this
    // user's to follow or wait for: whose it is and what to do is said.
    const auto othersJournal = [&](uint owner) {
        return failure(QStringLiteral("%1 belongs to another user (%2); it was not followed, and %3 and its memo "
                                      "file were left as they were, so they may not belong together. %4")
                           .arg(journal, ownerName(owner), firstTarget, removalAdvice(journal, owner)));
    };
    const auto notFollowed = [&](const QString &why) {
        return failure(
            QStringLiteral("%1 %2; it was not followed, and %3 may be incomplete.").arg(journal, why, firstTarget));
    };
    for (int attempt = 0; attempt < 100; ++attempt) {
        const bool placedJournal = exists(journal);
        if (!placedJournal && !exists(draft))
            return {};
        const QString path = placedJournal ? journal : draft;
        if (struct stat st; placedJournal && ::lstat(native(journal).constData(), &st) == 0 && st.st_uid != userId())
            return othersJournal(st.st_uid);
        const Result<HeldFile> held = openHeld(path);
        if (!held && held.error().code == StoreCode::FileNotFound)
            continue; // its writer (or another recovery) removed it meanwhile
        if (held && held->hold == Hold::Busy)
            return replacedElsewhere(firstTarget);
        if (held && held->hold == Hold::Held && !stillNamed(held->file.fd(), path))
            continue;
        if (!placedJournal) {
            // A draft that no writer holds: its writer died before it
            // renamed anything. One that cannot be opened to look (a
            // symbolic link, a folder) is none of this program's: it is
            // left, and no replacement of the pair can make its draft.
            return held ? followDraft(draft, *held, firstName) : notADraft(draft, firstTarget);
        }
        if (!held)
            return unreadable();
        const int fd = held->file.fd();
        struct stat st;
        if (::fstat(fd, &st) != 0)
            return unreadable();
        if (st.st_uid != userId())
            return othersJournal(st.st_uid);
        const auto entries = readJournal(fd);
        if (!entries)
            return unreadable();
        if (!namesOnlyItsOwn(*entries, firstName))
            return notFollowed(
                QStringLiteral("names files that are not those of %1 and its memo file").arg(firstTarget));
        for (const JournalEntry &e : *entries) {
            const QString backup = e.backup.isEmpty() ? QString() : QDir(folder).filePath(e.backup);
            if (!backup.isEmpty() && exists(backup) && !ownedByUser(backup))
                return notFollowed(QStringLiteral("would put %1, which belongs to another user, in place").arg(backup));
        }
        if (recoveryHook())
            recoveryHook()(journal);
        std::vector<bool> placed;
        bool allPlaced = true;
        for (const JournalEntry &e : *entries) {
            placed.push_back(isPlaced(folder, e));
            allPlaced = allPlaced && placed.back();
        }
        if (!allPlaced) {
            if (const Result<> back = rollBack(folder, *entries, placed); !back)
                return back;
        }
        return tidyUp(folder, *entries, journal);
    }
    return replacedElsewhere(firstTarget);
}

Result<> FileReplacement::recoverFolder(const QString &folder, const QStringList &targetNames)
{
    const QDir dir(folder);
    // Only the journals of the targets given: a file merely named like
    // another's journal is no concern of the caller's. A replacement still
    // at work is left to its writer.
    QStringList problems;
    for (const QString &name : targetNames)
        if (const Result<> made = recover(dir.filePath(name)); !made && made.code != StoreCode::FileLocked)
            problems << made.detail;
    // A journal of any other file is not followed, but one that reads as a
    // journal is named: someone may have placed it to have files replaced.
    for (const QString &journal : JournalsPresent(dir).journals) {
        const QString firstName = journal.chopped(JournalEnd.size());
        if (!targetNames.contains(firstName))
            problems << QStringLiteral("%1 is not the journal of a file this program wrote there; it was not followed.")
                            .arg(dir.filePath(journal));
    }
    removeLeftovers(dir.path(), targetNames);
    return problems.isEmpty() ? Result<>() : failure(problems.join(u'\n'));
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
    if (const std::optional<Result<int>> device = ReplaceSteps::openedDevice(path, O_RDWR)) {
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

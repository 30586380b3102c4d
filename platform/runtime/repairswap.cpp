#include "repairswap.h"

#include "filereplace.h"
#include "regularfile.h"
#include "replacesteps.h"
#include "sidefiles.h"
#include "writefailure.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>
#include <QUrl>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace ReplaceSteps;

namespace {

constexpr char JournalHead[] = "varn repair swap 1";
const QString SwapJournalEnd = QStringLiteral(".repairing");
const QString SwapDraftEnd = QStringLiteral(".repairing.new");
// Far more than a journal of a swap holds: four names and three identities.
constexpr qint64 MaxJournalBytes = 16384;
// How long an open waits for a repair at its swap (a few renames) to end.
constexpr int SwapWaitMs = 2000;

FileIdentity identityOf(const struct stat &st) { return FileIdentity{quint64(st.st_dev), quint64(st.st_ino)}; }

// The identity of what stands under `path` (a link itself, not followed);
// none when nothing does.
std::optional<FileIdentity> identityAt(const QString &path)
{
    struct stat st;
    if (::lstat(native(path).constData(), &st) != 0)
        return std::nullopt;
    return identityOf(st);
}

// The journal of a swap: the file names (in the data file's folder) and
// the identities of the files it moves.
struct Entries
{
    QString data;    // the data file's name
    QString made;    // the repaired file's name
    QString backup;  // the damaged file's name once kept
    QString keptLog; // the name its log is kept under; empty: no log is moved
    FileIdentity damaged, repaired;
    std::optional<FileIdentity> log;
};

QByteArray encoded(const QString &name) { return QUrl::toPercentEncoding(name); }

QByteArray identityText(const std::optional<FileIdentity> &id)
{
    return id ? QByteArray::number(id->device) + ' ' + QByteArray::number(id->inode) : QByteArray("-");
}

QByteArray journalText(const Entries &e)
{
    return QByteArray(JournalHead) + "\ndata " + encoded(e.data) + "\nnew " + encoded(e.made) + "\nbackup "
           + encoded(e.backup) + "\nlog " + (e.keptLog.isEmpty() ? QByteArray("-") : encoded(e.keptLog)) + "\ndamaged "
           + identityText(e.damaged) + "\nrepaired " + identityText(e.repaired) + "\nwal " + identityText(e.log) + '\n';
}

std::optional<Entries> parsedJournal(const QByteArray &text)
{
    const QList<QByteArray> lines = text.split('\n');
    if (lines.size() != 9 || lines.first() != JournalHead || !lines.last().isEmpty())
        return std::nullopt;
    QHash<QByteArray, QByteArray> field;
    for (const QByteArray &line : lines.mid(1, 7)) {
        const qsizetype blank = line.indexOf(' ');
        if (blank <= 0)
            return std::nullopt;
        field.insert(line.first(blank), line.mid(blank + 1));
    }
    const auto identity = [&](const char *key, std::optional<FileIdentity> *out) {
        const QList<QByteArray> parts = field.value(key).split(' ');
        bool device = false, inode = false;
        if (parts.size() == 2)
            *out = FileIdentity{parts[0].toULongLong(&device), parts[1].toULongLong(&inode)};
        return (device && inode) || (parts == QList<QByteArray>{"-"} && qstrcmp(key, "wal") == 0);
    };
    Entries e;
    std::optional<FileIdentity> damaged, repaired;
    if (field.size() != 7 || !identity("damaged", &damaged) || !identity("repaired", &repaired)
        || !identity("wal", &e.log))
        return std::nullopt;
    e.damaged = *damaged;
    e.repaired = *repaired;
    e.data = QUrl::fromPercentEncoding(field.value("data"));
    e.made = QUrl::fromPercentEncoding(field.value("new"));
    e.backup = QUrl::fromPercentEncoding(field.value("backup"));
    if (field.value("log") != "-")
        e.keptLog = QUrl::fromPercentEncoding(field.value("log"));
    return e;
}

// Whether a journal found beside the data file named `dataName` names only
// the files of a swap of that file in its own folder: the data file, its
// new file ("<name>.new", "<name>.new.<n>"), its backup ("<base>.bak",
// "<base>.bak.<n>") and that backup's log.
bool namesOnlyItsOwn(const Entries &e, const QString &dataName)
{
    const QString base = QRegularExpression::escape(QFileInfo(dataName).completeBaseName());
    const QRegularExpression made(QRegularExpression::anchoredPattern(QRegularExpression::escape(dataName)
                                                                      + QStringLiteral("\\.new(\\.[0-9]+)?")));
    const QRegularExpression backup(QRegularExpression::anchoredPattern(base + QStringLiteral("\\.bak(\\.[0-9]+)?")));
    return e.data == dataName && made.match(e.made).hasMatch() && backup.match(e.backup).hasMatch()
           && e.backup != dataName && (e.keptLog.isEmpty() || e.keptLog == e.backup + QStringLiteral("-wal"))
           && e.keptLog.isEmpty() == !e.log.has_value();
}

// Why `wal`, which stands beside the data file `dataFile` as described by
// `st`, is not moved: it is not the log the repair read the file with.
Result<> notItsLog(const QString &wal, const QString &dataFile, const struct stat &st)
{
    const QString kind = S_ISREG(st.st_mode) ? QStringLiteral("a file") : fileKindText(st.st_mode);
    return failure(
        QStringLiteral("%1 is not the write-ahead log %2 was read with: it is %3 that belongs to %4. The "
                       "repaired file cannot take the name %2 while it is there (SQLite would read it "
                       "into the repaired file). %5")
            .arg(wal, dataFile, kind, ownerName(st.st_uid), removalAdvice(wal, st.st_uid, Task::UseDataFile)));
}

// The log standing beside `dataFile` now, where it is `expected`, open
// (read-only, never waited on) for its bytes to be synced: a closed file
// where nothing stands there. A failure naming whatever else stands there.
Result<OpenFile> standingLog(const QString &dataFile, const std::optional<FileIdentity> &expected)
{
    const QString wal = dataFile + QStringLiteral("-wal");
    struct stat st;
    if (::lstat(native(wal).constData(), &st) != 0)
        return OpenFile();
    OpenFile log(::open(native(wal).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (log.isOpen() && ::fstat(log.fd(), &st) != 0)
        return failure(QStringLiteral("%1: %2").arg(wal, systemErrorText(errno)));
    if (!log.isOpen() || !S_ISREG(st.st_mode) || !expected || identityOf(st) != *expected)
        return notItsLog(wal, dataFile, st);
    return log;
}

Result<> busy(const QString &dataFile)
{
    return StoreError(
        StoreCode::FileLocked,
        QStringLiteral("%1 is being repaired at this moment; try again once that is done.").arg(dataFile));
}

// Undoes the swap `e` in `folder`, as far as it came: the damaged file's log
// goes back under its own name, and the backup's name (a second name of
// the damaged file, or a copy of it) and the repaired file go. Each step
// is judged by what stands under the names, so that it can be run again
// after a kill; nothing that is not what the journal names is touched.
Result<> undo(const QDir &folder, const Entries &e)
{
    const QString data = folder.filePath(e.data), wal = data + QStringLiteral("-wal");
    if (!e.keptLog.isEmpty() && identityAt(folder.filePath(e.keptLog)) == e.log) {
        const QString kept = folder.filePath(e.keptLog);
        if (identityAt(wal))
            return failure(QStringLiteral("%1 cannot be put back as %2, where something else stands now: remove "
                                          "%2 and open %3 again, or repair it again.")
                               .arg(kept, wal, data));
        if (const Result<> back = renamedToFreeName(kept, wal); !back)
            return back;
        if (const Result<> kept = synced(folder.path(), true); !kept)
            return kept;
    }
    // The damaged file is still the data file: its second name, or a copy
    // of it the user owns, is no backup yet.
    const QString backup = folder.filePath(e.backup);
    if (identityAt(data) == e.damaged
        && (identityAt(backup) == e.damaged || (ownedByUser(backup) && sameContent(backup, data))))
        (void)::unlink(native(backup).constData());
    const QString made = folder.filePath(e.made);
    if (identityAt(made) == e.repaired) {
        (void)::unlink(native(made).constData());
        removeOwnFile(made + QStringLiteral("-journal"));
    }
    return synced(folder.path(), true);
}

// Removes the journal `path`, held at `held`, once it is followed.
void removeJournal(const QString &path, const OpenFile &held)
{
    if (stillNamed(held.fd(), path))
        (void)::unlink(native(path).constData());
    (void)synced(folderOf(path), true);
}

} // namespace

namespace RepairSwap {

QString journalName(const QString &dataFile) { return dataFile + SwapJournalEnd; }

Result<std::optional<FileIdentity>> logOf(const QString &dataFile)
{
    QString why;
    const int fd = openBesideDataFile(dataFile + QStringLiteral("-wal"), dataFile, O_RDONLY, 0, true, &why);
    if (fd < 0) {
        if (errno == ENOENT)
            return std::optional<FileIdentity>();
        return failure(why);
    }
    const OpenFile log(fd);
    struct stat st;
    if (::fstat(log.fd(), &st) != 0)
        return failure(systemErrorText(errno));
    return std::optional<FileIdentity>(identityOf(st));
}

Result<Outcome> run(const Plan &plan)
{
    const QDir folder(folderOf(plan.dataFile));
    const QString wal = plan.dataFile + QStringLiteral("-wal");
    struct stat damaged, repaired;
    if (::stat(native(plan.dataFile).constData(), &damaged) != 0)
        return failure(QStringLiteral("%1: %2").arg(plan.dataFile, systemErrorText(errno)));
    if (::lstat(native(plan.newFile).constData(), &repaired) != 0)
        return failure(QStringLiteral("%1: %2").arg(plan.newFile, systemErrorText(errno)));
    Entries e{QFileInfo(plan.dataFile).fileName(),
              QFileInfo(plan.newFile).fileName(),
              QFileInfo(plan.backup).fileName(),
              plan.log ? QFileInfo(plan.backup).fileName() + QStringLiteral("-wal") : QString(),
              identityOf(damaged),
              identityOf(repaired),
              plan.log};
    // Every file named before the first is moved; held until it is removed.
    const QString journal = journalName(plan.dataFile);
    const Result<OpenFile> held
        = writeHeldFile(journal, plan.dataFile + SwapDraftEnd, journalText(e), busy(plan.dataFile));
    if (!held)
        return held.error();
    if (const Result<> placed = synced(folder.path(), true); !placed) {
        removeJournal(journal, *held);
        return placed;
    }
    const auto undone = [&](const Result<> &why) -> Result<Outcome> {
        if (const Result<> back = undo(folder, e); !back)
            return failure(QStringLiteral("%1 %2 %3 is left for the next repair to put right.")
                               .arg(why.detail, back.detail, journal));
        removeJournal(journal, *held);
        return why.error();
    };
    // What stands under the log's name now, looked at as late as can be.
    Result<OpenFile> log = standingLog(plan.dataFile, plan.log);
    if (!log)
        return undone(log.error());

    // The log goes first: the repaired file must find none beside it. Only
    // the file looked at is moved: one put under the name meanwhile is
    // moved back and refused.
    Outcome outcome;
    if (log->isOpen()) {
        if (::fsync(log->fd()) != 0)
            return undone(
                failure(QStringLiteral("%1 cannot be written to the disk: %2").arg(wal, systemErrorText(errno))));
        const QString kept = folder.filePath(e.keptLog);
        if (const Result<> moved = renamedToFreeName(wal, kept); !moved)
            return undone(failure(
                QStringLiteral("The write-ahead log %1 cannot be kept with the backup: %2").arg(wal, moved.detail)));
        if (struct stat st; ::lstat(native(kept).constData(), &st) == 0 && identityOf(st) != *e.log) {
            if (renamedToFreeName(kept, wal))
                return undone(notItsLog(wal, plan.dataFile, st));
            return failure(QStringLiteral("%1 was put under the name %2 while it was moved, and cannot be put back: "
                                          "%3 is left for the next repair to put right.")
                               .arg(kept, wal, journal));
        }
        if (const Result<> moved = synced(folder.path(), true); !moved)
            return undone(moved);
        // SQLite's index of the log goes with it (SQLite makes it anew).
        removeOwnFile(plan.dataFile + QStringLiteral("-shm"));
        outcome.logKept = true;
    }
    // The damaged file is kept under the backup's name as well, then the
    // repaired file takes its name in one step.
    if (const Result<> replaced = FileReplacement::replace(plan.newFile, plan.dataFile, plan.backup); !replaced) {
        if (identityAt(plan.dataFile) != e.repaired)
            return undone(replaced);
        outcome.notSynced = replaced.detail;
    }
    removeJournal(journal, *held);
    return outcome;
}

Result<Recovery> recover(const QString &dataFile)
{
    const QString journal = journalName(dataFile), draft = dataFile + SwapDraftEnd;
    // A draft its writer no longer holds is of a repair that died before
    // its swap began: the data file is as it was.
    if (exists(draft))
        removeUnheld(draft, true);
    if (!exists(journal))
        return Recovery();
    // Read as SQLite's files beside the data file are: a file of a writer
    // of the data file, with no other name, never waited on. A file of
    // anyone else is no repair's journal (only a writer repairs the file)
    // and is left alone; anything but a file is refused.
    QString why;
    bool exclusive = true;
    int fd = openBesideDataFile(journal, dataFile, O_RDWR, 0, true, &why);
    if (fd < 0 && errno == EACCES) {
        exclusive = false;
        fd = openBesideDataFile(journal, dataFile, O_RDONLY, 0, true, &why);
    }
    // A file with one name the rule refuses is one of someone who may not
    // write the data file, where the system can tell: one of a user it has
    // no entry for (a member of the data file's group through the kernel
    // alone, who may have repaired it) is never passed over.
    if (struct stat st; fd < 0 && errno == EPERM && ::lstat(native(journal).constData(), &st) == 0
                        && S_ISREG(st.st_mode) && st.st_nlink == 1) {
        if (isKnownUser(st.st_uid))
            return Recovery();
        return failure(QStringLiteral("%1 may be the journal of a repair of %2 cut off while it put the repaired file "
                                      "in place (it belongs to %3, who is not known here as one who may write %2); "
                                      "it was not used, and %2 cannot be used while it is there. %3 or an "
                                      "administrator should open %2 once to put it right.")
                           .arg(journal, dataFile, ownerName(st.st_uid)));
    }
    if (fd < 0)
        return errno == ENOENT ? Result<Recovery>(Recovery()) : Result<Recovery>(failure(why));
    const OpenFile held(fd);
    QElapsedTimer waited;
    waited.start();
    Hold hold;
    while ((hold = holdWhole(held.fd(), exclusive)) == Hold::Busy && waited.elapsed() < SwapWaitMs)
        QThread::msleep(10);
    if (hold == Hold::Busy)
        return busy(dataFile).error();
    if (!stillNamed(held.fd(), journal))
        return Recovery(); // followed by another open meanwhile
    const QDir folder(folderOf(dataFile));
    const std::optional<QByteArray> text = readSmallFile(held.fd(), MaxJournalBytes);
    const std::optional<Entries> e = text ? parsedJournal(*text) : std::nullopt;
    if (!e || !namesOnlyItsOwn(*e, QFileInfo(dataFile).fileName())) {
        struct stat st = {};
        (void)::fstat(held.fd(), &st);
        return failure(QStringLiteral("%1 is not the journal of a repair of %2, or names other files than a repair's; "
                                      "it was left as it is, and %2 cannot be used while it is there. %3")
                           .arg(journal, dataFile, removalAdvice(journal, st.st_uid, Task::UseDataFile)));
    }
    Recovery recovery;
    const std::optional<FileIdentity> now = identityAt(dataFile);
    if (now == e->repaired) {
        recovery.what = Recovery::Finished;
        recovery.backup = folder.filePath(e->backup);
        if (!e->keptLog.isEmpty() && identityAt(folder.filePath(e->keptLog)) == e->log)
            recovery.log = folder.filePath(e->keptLog);
    } else if (now == e->damaged) {
        if (const Result<> back = undo(folder, *e); !back)
            return failure(QStringLiteral("A repair of %1 was cut off while it put the repaired file in place, and "
                                          "what it left cannot be put back: %2")
                               .arg(dataFile, back.detail));
        recovery.what = Recovery::Undone;
        if (e->log && identityAt(dataFile + QStringLiteral("-wal")) == e->log)
            recovery.log = dataFile + QStringLiteral("-wal");
    } else {
        recovery.what = Recovery::Dropped;
    }
    removeJournal(journal, held);
    return recovery;
}

} // namespace RepairSwap

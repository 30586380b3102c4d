#include "repairswap.h"

#include "filereplace.h"
#include "regularfile.h"
#include "replacesteps.h"
#include "sharelock.h"
#include "sidefiles.h"
#include "writefailure.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>
#include <QUrl>

#include <cerrno>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

using namespace ReplaceSteps;

namespace {

// The journal's first line: the second form records what each file holds
// beside its identity; the first (of an earlier build) only identities.
constexpr char JournalHead[] = "varn repair swap 2";
constexpr char EarlierJournalHead[] = "varn repair swap 1";
const QString SwapJournalEnd = QStringLiteral(".repairing");
const QString SwapDraftEnd = QStringLiteral(".new");
// The names a swap's journal may take: "<data file>.repairing", and where
// that (or its draft) is taken by a file that is no journal of a swap of
// the data file, "<data file>.repairing.1" ... of its own.
constexpr int JournalNames = 4;
// Far more than a journal of a swap holds: four names and three files.
constexpr qint64 MaxJournalBytes = 16384;
// How long an open waits for a repair at its swap (a few renames) to end.
constexpr int SwapWaitMs = 2000;
// What a data file holds, for telling it from others whatever its inode:
// its size and a digest of its first bytes (its header and first pages,
// which a rebuilt file never shares with the damaged one).
constexpr qint64 DigestedBytes = 65536;
// What a write-ahead log holds: its size and its header, whose salts and
// checksums are drawn anew whenever the log begins again.
constexpr qint64 LogHeaderBytes = 32;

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

// What a file holds, as far as the journal records it.
struct Content
{
    qint64 size = 0;
    QByteArray digest; // hex
    bool operator==(const Content &other) const = default;
};

// What the regular file under `path` (never waited on, a link not
// followed) holds: for a log its header, else a digest of its first
// bytes; none where it is no regular file or cannot be read.
std::optional<Content> contentAt(const QString &path, bool log)
{
    struct stat st;
    const OpenFile file(openedWithoutWaiting(native(path), O_RDONLY | O_NOFOLLOW, 0, &st));
    if (!file.isOpen() || !S_ISREG(st.st_mode))
        return std::nullopt;
    const qint64 wanted = std::min<qint64>(st.st_size, log ? LogHeaderBytes : DigestedBytes);
    const QByteArray bytes = readFromStart(file.fd(), wanted);
    if (bytes.size() != wanted)
        return std::nullopt;
    return Content{qint64(st.st_size),
                   log ? bytes.toHex() : QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()};
}

// A file as the journal records it: its identity and, where the journal is
// of this build, what it holds (which a copy of the folder keeps).
struct Recorded
{
    FileIdentity id;
    std::optional<Content> content;
};

// Whether the file under `path` is the one `r` records: by what it holds
// where the journal records that (a file's inode may be another's in a
// copy of the folder), else by its identity.
bool isRecorded(const QString &path, const Recorded &r, bool log)
{
    const std::optional<FileIdentity> id = identityAt(path);
    if (!id)
        return false;
    if (r.content)
        return contentAt(path, log) == r.content;
    return *id == r.id;
}

// The journal of a swap: the file names (in the data file's folder) and
// the files it moves.
struct Entries
{
    QString data;    // the data file's name
    QString made;    // the repaired file's name
    QString backup;  // the damaged file's name once kept
    QString keptLog; // the name its log is kept under; empty: no log is moved
    Recorded damaged, repaired;
    std::optional<Recorded> log;
};

QByteArray encoded(const QString &name) { return QUrl::toPercentEncoding(name); }

QByteArray recordedText(const std::optional<Recorded> &r)
{
    if (!r)
        return "-";
    QByteArray text = QByteArray::number(r->id.device) + ' ' + QByteArray::number(r->id.inode);
    if (r->content)
        text += ' ' + QByteArray::number(r->content->size) + ' ' + r->content->digest;
    return text;
}

QByteArray journalText(const Entries &e)
{
    return QByteArray(JournalHead) + "\ndata " + encoded(e.data) + "\nnew " + encoded(e.made) + "\nbackup "
           + encoded(e.backup) + "\nlog " + (e.keptLog.isEmpty() ? QByteArray("-") : encoded(e.keptLog)) + "\ndamaged "
           + recordedText(e.damaged) + "\nrepaired " + recordedText(e.repaired) + "\nwal " + recordedText(e.log) + '\n';
}

std::optional<Entries> parsedJournal(const QByteArray &text)
{
    const QList<QByteArray> lines = text.split('\n');
    if (lines.size() != 9 || (lines.first() != JournalHead && lines.first() != EarlierJournalHead)
        || !lines.last().isEmpty())
        return std::nullopt;
    const bool withContent = lines.first() == JournalHead;
    QHash<QByteArray, QByteArray> field;
    for (const QByteArray &line : lines.mid(1, 7)) {
        const qsizetype blank = line.indexOf(' ');
        if (blank <= 0)
            return std::nullopt;
        field.insert(line.first(blank), line.mid(blank + 1));
    }
    // "<device> <inode>", and in this build's journals "<size> <digest>"
    // after it, where the swap could read the file (see run()).
    const auto recorded = [&](const char *key, std::optional<Recorded> *out) {
        const QList<QByteArray> parts = field.value(key).split(' ');
        if (parts == QList<QByteArray>{"-"})
            return qstrcmp(key, "wal") == 0;
        if (parts.size() != 2 && !(withContent && parts.size() == 4))
            return false;
        bool device = false, inode = false, size = true;
        Recorded r{FileIdentity{parts[0].toULongLong(&device), parts[1].toULongLong(&inode)}, std::nullopt};
        if (parts.size() == 4) {
            r.content = Content{parts[2].toLongLong(&size), parts[3]};
            static const QRegularExpression hex(QStringLiteral("^[0-9a-f]{0,128}$"));
            size = size && r.content->size >= 0 && hex.match(QString::fromLatin1(parts[3])).hasMatch();
        }
        *out = r;
        return device && inode && size;
    };
    Entries e;
    std::optional<Recorded> damaged, repaired;
    if (field.size() != 7 || !recorded("damaged", &damaged) || !recorded("repaired", &repaired)
        || !recorded("wal", &e.log))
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

// The `n`th name a journal of a swap of `dataFile` may take.
QString journalNameAt(const QString &dataFile, int n)
{
    return dataFile + SwapJournalEnd + (n == 0 ? QString() : u'.' + QString::number(n));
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

// A repair of `dataFile` at its swap at this moment: FileLocked, naming the
// journal `journal` and, where it is open at `fd`, the programs that hold
// it, whose user or an administrator may end them.
Result<> busy(const QString &dataFile, const QString &journal, int fd = -1)
{
    const QStringList holders = fd >= 0 ? lockHolders(fd, 0, std::numeric_limits<qint64>::max()) : QStringList();
    const QString held = holders.isEmpty() ? QStringLiteral("%1 is held by a repair at its last step").arg(journal)
                                           : QStringLiteral("%1 is held by %2").arg(journal, holders.join(u", "));
    return StoreError(StoreCode::FileLocked,
                      QStringLiteral("%1: %2 is being repaired at this moment; try again once that is done (a "
                                     "program that holds it for longer can be ended by its user or an "
                                     "administrator).")
                          .arg(held, dataFile));
}

// What the user who wrote a journal, `writer`, could have done by hand with
// `path`: move or remove it in its folder.
bool writerCouldMove(uint writer, const QString &path) { return mayMoveName(writer, path) == Permitted::Yes; }

// Undoes the swap `e` in `folder` of the journal written by `writer`, as far
// as it came and as far as that user could have gone by hand: the damaged
// file's log goes back under its own name, and the backup's name (a
// second name of the damaged file, or that user's copy of it) and the
// repaired file go. Each step is judged by what stands under the names,
// so that it can be run again after a kill; nothing that is not what the
// journal names is touched.
Result<> undo(const QDir &folder, const Entries &e, uint writer)
{
    const QString data = folder.filePath(e.data), wal = data + QStringLiteral("-wal");
    const QString kept = folder.filePath(e.keptLog);
    if (e.log && isRecorded(kept, *e.log, true) && writerCouldMove(writer, kept)) {
        if (struct stat st; ::lstat(native(wal).constData(), &st) == 0)
            return failure(
                QStringLiteral("%1 cannot be put back as %2, where something else stands now (it belongs "
                               "to %3). %4 Then open %5 again.")
                    .arg(kept, wal, ownerName(st.st_uid), removalAdvice(wal, st.st_uid, Task::UseDataFile), data));
        if (const Result<> back = renamedToFreeName(kept, wal); !back) {
            struct stat st = {};
            (void)::lstat(native(kept).constData(), &st);
            return failure(QStringLiteral("%1, the write-ahead log of %2 that the repair kept aside, cannot be put "
                                          "back as %3 here (%4); it belongs to %5. %6 or an administrator should open "
                                          "%2 once to put it back.")
                               .arg(kept, data, wal, back.detail.section(u':', -1).trimmed(), ownerName(st.st_uid),
                                    ownerName(writer)));
        }
        if (const Result<> kept = synced(folder.path(), true); !kept)
            return kept;
    }
    // The damaged file is still the data file: its second name, or a copy
    // of it its writer made, is no backup yet.
    const QString backup = folder.filePath(e.backup);
    struct stat b = {};
    if (isRecorded(data, e.damaged, false) && ::lstat(native(backup).constData(), &b) == 0
        && (identityOf(b) == identityAt(data) || (b.st_uid == writer && sameContent(backup, data)))
        && writerCouldMove(writer, backup))
        (void)::unlink(native(backup).constData());
    const QString made = folder.filePath(e.made);
    if (isRecorded(made, e.repaired, false) && writerCouldMove(writer, made)) {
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

// Why the swap of `dataFile` journaled in `journal` can be neither finished
// nor undone: `dataFile` is not the file the journal names (a copy of the
// folder, or a file put there since), and the log the swap kept aside may
// hold saves it lacks. The words say how the user can tell, and what to do.
Result<RepairSwap::Recovery> unpaired(const QString &journal, const QString &dataFile, const QDir &folder,
                                      const Entries &e)
{
    const QString kept = folder.filePath(e.keptLog), made = folder.filePath(e.made);
    const QString wal = dataFile + QStringLiteral("-wal");
    const QString advice
        = exists(made)
              ? QStringLiteral("%1 still stands beside it, so the repaired file never took its place: rename %2 to "
                               "%3, then remove %4.")
                    .arg(made, kept, wal, journal)
              : QStringLiteral("%1 is not beside it, so %2 is the repaired file and %3 belongs to the backup %4: "
                               "remove %5.")
                    .arg(made, dataFile, kept, folder.filePath(e.backup), journal);
    return failure(QStringLiteral("%1 is the journal of a repair of %2 that was cut off while it put the repaired file "
                                  "in place, but %2 is neither the damaged file nor the repaired file it names (as in "
                                  "a copy of the folder), and the write-ahead log the repair kept aside as %3 is "
                                  "still there: whether %2 needs it cannot be told here, so %2 was not opened. %4")
                       .arg(journal, dataFile, kept, advice));
}

// Follows the journal `journal` of a swap of `dataFile`, when it is one.
Result<RepairSwap::Recovery> recoveredFrom(const QString &dataFile, const QString &journal)
{
    using RepairSwap::Recovery;
    // Read as SQLite's files beside the data file are: a file of a writer
    // of the data file, with no other name, never waited on. A file of
    // anyone the system knows to be no writer is no repair's journal (only
    // a writer repairs the file) and is passed over; anything but a file
    // is refused.
    QString why;
    bool exclusive = true;
    int fd = openBesideDataFile(journal, dataFile, O_RDWR, 0, true, &why);
    if (fd < 0 && errno == EACCES) {
        exclusive = false;
        fd = openBesideDataFile(journal, dataFile, O_RDONLY, 0, true, &why);
    }
    // A file with one name the rule refuses is one of someone who may not
    // write the data file, or of a user the system has no entry for (a
    // member of the data file's group through the kernel alone, who may
    // have repaired it): that one is read all the same, and never passed
    // over.
    if (struct stat st; fd < 0 && errno == EPERM && ::lstat(native(journal).constData(), &st) == 0
                        && S_ISREG(st.st_mode) && st.st_nlink == 1) {
        if (mayWriteDataFile(st.st_uid, dataFile) == Permitted::No) {
            Recovery passed;
            passed.passedOver << QStringLiteral("%1 belongs to %2, who may not write %3: it is no journal of a repair "
                                                "of %3, and was left as it is.")
                                     .arg(journal, ownerName(st.st_uid), dataFile);
            return passed;
        }
        exclusive = false;
        struct stat opened;
        fd = openedWithoutWaiting(native(journal), O_RDONLY | O_NOFOLLOW, 0, &opened);
        if (fd >= 0 && (!S_ISREG(opened.st_mode) || opened.st_nlink != 1 || opened.st_ino != st.st_ino)) {
            ::close(fd);
            return Recovery(); // changed since the look: judged again at the next open
        }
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
        return busy(dataFile, journal, held.fd()).error();
    if (!stillNamed(held.fd(), journal))
        return Recovery(); // followed by another open meanwhile
    struct stat st = {};
    (void)::fstat(held.fd(), &st);
    const uint writer = st.st_uid;
    const QDir folder(folderOf(dataFile));
    const std::optional<QByteArray> text = readSmallFile(held.fd(), MaxJournalBytes);
    const std::optional<Entries> e = text ? parsedJournal(*text) : std::nullopt;
    if (!e || !namesOnlyItsOwn(*e, QFileInfo(dataFile).fileName()))
        return failure(
            QStringLiteral("%1 is not the journal of a repair of %2, or names other files than a repair's "
                           "(it belongs to %3); it was left as it is, and %2 cannot be used while it is "
                           "there. %4")
                .arg(journal, dataFile, ownerName(writer), removalAdvice(journal, writer, Task::UseDataFile)));
    if (mayWriteDataFile(writer, dataFile) != Permitted::Yes)
        return failure(QStringLiteral("%1 is the journal of a repair of %2 cut off while it put the repaired file in "
                                      "place; it belongs to %3, who is not known here as one who may write %2, so it "
                                      "was not followed, and %2 cannot be used while it is there. If %3 repaired %2, "
                                      "%3 should open %2 once to put it right; if not, %3 or an administrator may "
                                      "remove %1.")
                           .arg(journal, dataFile, ownerName(writer)));

    // Which file the data file is, by its identity, or where the journal
    // records it, by what it holds.
    const QString kept = folder.filePath(e->keptLog), wal = dataFile + QStringLiteral("-wal");
    const bool damaged = isRecorded(dataFile, e->damaged, false), repaired = isRecorded(dataFile, e->repaired, false);
    const bool keptAside = e->log && isRecorded(kept, *e->log, true);
    const bool logBack = e->log && isRecorded(wal, *e->log, true);
    Recovery recovery;
    if (repaired && !damaged) {
        recovery.what = Recovery::Finished;
        recovery.backup = folder.filePath(e->backup);
        if (keptAside)
            recovery.log = kept;
    } else if (damaged && !repaired) {
        // Its writer's swap could not have moved a log it may not move: the
        // journal is of no swap of these files.
        if (keptAside && !writerCouldMove(writer, kept)) {
            recovery.passedOver << QStringLiteral("%1 belongs to %2 and names %3 as the log its repair kept aside, "
                                                  "which %2 could not have moved there: it is no journal of a repair "
                                                  "of %4, and was left as it is.")
                                       .arg(journal, ownerName(writer), kept, dataFile);
            return recovery;
        }
        // Another file where the log was kept: the log the data file needs
        // is neither beside it nor there.
        if (e->log && !keptAside && !logBack && exists(kept))
            return unpaired(journal, dataFile, folder, *e);
        if (const Result<> back = undo(folder, *e, writer); !back)
            return failure(QStringLiteral("A repair of %1 was cut off while it put the repaired file in place, and "
                                          "what it left cannot be put back: %2")
                               .arg(dataFile, back.detail));
        recovery.what = Recovery::Undone;
        if (e->log && isRecorded(wal, *e->log, true))
            recovery.log = wal;
    } else {
        // Neither (or both): where the log the swap kept aside is still
        // there, the data file may need it, which cannot be told.
        if (e->log && !logBack && (keptAside || (!e->log->content && exists(kept))))
            return unpaired(journal, dataFile, folder, *e);
        recovery.what = Recovery::Dropped;
    }
    removeJournal(journal, held);
    return recovery;
}

// The sentence naming `path`, taken by a file that is no journal (or draft)
// of this swap, with its owner.
QString takenText(const QString &path, const struct stat &st)
{
    const QString kind = S_ISREG(st.st_mode) ? QStringLiteral("a file") : fileKindText(st.st_mode);
    return QStringLiteral("%1 (%2 that belongs to %3)").arg(path, kind, ownerName(st.st_uid));
}

} // namespace

namespace RepairSwap {

QString journalName(const QString &dataFile) { return journalNameAt(dataFile, 0); }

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
    // What each file holds, so that a copy of the folder is followed too.
    // The log's is recorded only where it is the log the repair read; a
    // file that cannot be read is recorded by its identity alone.
    std::optional<Recorded> log;
    if (plan.log)
        log = Recorded{*plan.log, identityAt(wal) == plan.log ? contentAt(wal, true) : std::nullopt};
    Entries e{QFileInfo(plan.dataFile).fileName(),
              QFileInfo(plan.newFile).fileName(),
              QFileInfo(plan.backup).fileName(),
              plan.log ? QFileInfo(plan.backup).fileName() + QStringLiteral("-wal") : QString(),
              Recorded{identityOf(damaged), contentAt(plan.dataFile, false)},
              Recorded{identityOf(repaired), contentAt(plan.newFile, false)},
              log};
    // Every file named before the first is moved; held until it is removed.
    // A name (or its draft) taken by anyone else's file is passed over for
    // one of the journal's own.
    QString journal;
    Result<OpenFile> held = OpenFile();
    QStringList taken;
    QList<uint> owners;
    for (int n = 0; n < JournalNames && journal.isEmpty(); ++n) {
        const QString name = journalNameAt(plan.dataFile, n), draft = name + SwapDraftEnd;
        bool free = true;
        for (const QString &path : {name, draft}) {
            if (struct stat st; ::lstat(native(path).constData(), &st) == 0) {
                taken << takenText(path, st);
                if (!owners.contains(uint(st.st_uid)))
                    owners << uint(st.st_uid);
                free = false;
            }
        }
        if (!free)
            continue;
        held = writeHeldFile(name, draft, journalText(e), busy(plan.dataFile, name), Task::UseDataFile);
        if (!held)
            return held.error();
        journal = name;
    }
    if (journal.isEmpty()) {
        QStringList advice;
        for (const uint owner : std::as_const(owners))
            advice << (owner == userId()
                           ? QStringLiteral("You may remove yours.")
                           : QStringLiteral("%1 or an administrator may remove those of %1.").arg(ownerName(owner)));
        return failure(QStringLiteral("Every name the repair's journal may take beside %1 is taken: %2. %3")
                           .arg(plan.dataFile, taken.join(QStringLiteral(", ")), advice.join(u' ')));
    }
    if (const Result<> placed = synced(folder.path(), true); !placed) {
        removeJournal(journal, *held);
        return placed;
    }
    const auto undone = [&](const Result<> &why) -> Result<Outcome> {
        if (const Result<> back = undo(folder, e, userId()); !back)
            return failure(QStringLiteral("%1 %2 %3 is left for the next repair to put right.")
                               .arg(why.detail, back.detail, journal));
        removeJournal(journal, *held);
        return why.error();
    };
    // What stands under the log's name now, looked at as late as can be.
    Result<OpenFile> standing = standingLog(plan.dataFile, plan.log);
    if (!standing)
        return undone(standing.error());

    // The log goes first: the repaired file must find none beside it. Only
    // the file looked at is moved: one put under the name meanwhile is
    // moved back and refused.
    Outcome outcome;
    if (standing->isOpen()) {
        if (::fsync(standing->fd()) != 0)
            return undone(
                failure(QStringLiteral("%1 cannot be written to the disk: %2").arg(wal, systemErrorText(errno))));
        const QString kept = folder.filePath(e.keptLog);
        if (const Result<> moved = renamedToFreeName(wal, kept); !moved)
            return undone(failure(
                QStringLiteral("The write-ahead log %1 cannot be kept with the backup: %2").arg(wal, moved.detail)));
        if (struct stat st; ::lstat(native(kept).constData(), &st) == 0 && identityOf(st) != *plan.log) {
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
        if (identityAt(plan.dataFile) != identityOf(repaired))
            return undone(replaced);
        outcome.notSynced = replaced.detail;
    }
    removeJournal(journal, *held);
    return outcome;
}

Result<Recovery> recover(const QString &dataFile)
{
    Recovery recovery;
    for (int n = 0; n < JournalNames; ++n) {
        const QString journal = journalNameAt(dataFile, n), draft = journal + SwapDraftEnd;
        // A draft its writer no longer holds is of a repair that died before
        // its swap began: the data file is as it was.
        if (exists(draft))
            removeUnheld(draft, true);
        if (!exists(journal))
            continue;
        const Result<Recovery> one = recoveredFrom(dataFile, journal);
        if (!one)
            return one;
        if (one->what != Recovery::Nothing) {
            recovery.what = one->what;
            recovery.backup = one->backup;
            recovery.log = one->log;
        }
        recovery.passedOver << one->passedOver;
    }
    return recovery;
}

} // namespace RepairSwap

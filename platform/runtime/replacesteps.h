#pragma once

#include "result.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <sys/types.h>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

// The file-system steps of FileReplacement (filereplace.h), shared by its
// writer and its recovery: renames and syncs (with the tests' hooks), the
// locks that tell a replacement still at work from one whose process died,
// the names of the temporary files and backups, and a pair's journal.
// Internal to the runtime.
namespace ReplaceSteps {

// A failure of a file-system step: FileSystemError with `why` as its detail.
Result<> failure(const QString &why);
QByteArray native(const QString &path);
bool exists(const QString &path);
QString folderOf(const QString &path);
// What the user is doing when a name someone else may have taken is in
// the way, which decides what a message tells the user to do: exporting
// to it, writing another file of the program's there (a log, the
// duplicates file, a printed file, an INI file), or using the data file
// the name stands beside (its journal, its lock file).
enum class Task { Export, Write, UseDataFile };
// The file `path` stands for, a chain of links followed to its end (every
// name the program opens beside the user's data goes through this one
// walker), where each link may be followed: in a folder someone else may
// write in (group- or world-writable, sticky or not, or another user's), a
// link is followed only when it is the user's own (the user running the
// program) or the superuser's; elsewhere every link is. A failure naming
// the first link that may not be, its owner and what to do for `task`.
Result<QString> followedLinks(const QString &path, Task task = Task::Export);
// Where `path` (its links followed as followedLinks() follows them for
// writing) stands for a character device (/dev/null, /dev/full): the
// device opened with `flags`, never waiting; nullopt for anything else.
std::optional<Result<int>> openedDevice(const QString &path, int flags);
// What the user can do about `path`, a file that the user `owner` (an id)
// left under one of the names the program needs for `task`: a sentence.
QString removalAdvice(const QString &path, uint owner, Task task = Task::Export);

std::function<void(int)> &renameHook();
int &renameCount();
std::function<int(const QString &)> &syncHook();
std::function<void(const QString &)> &recoveryHook();
std::optional<uint> &userOverride();

// Renames `from` over `to` (the rename hook is called first). A failure
// "Error renaming <from> to <to>:<the system's reason>".
Result<> renamed(const QString &from, const QString &to);
// Renames `from` to `to` only where no file has that name: FileLocked when
// one has (the name is taken), else as renamed().
Result<> renamedToFreeName(const QString &from, const QString &to);
// Syncs a file's bytes (or a folder's entries) to the disk. A failure
// "<path> cannot be written to the disk: <the system's reason>".
Result<> synced(const QString &path, bool folder = false);

// Writes all of `bytes` to the file open at `fd`; false (errno saying why)
// when the file takes them not all.
bool writtenWhole(int fd, QByteArrayView bytes);

// Whether the file open at `fd`, or the file `path` itself (a link is not
// followed), belongs to the user running the program (the effective user;
// see userOverride). Always so on a file system that keeps no owners,
// where every file shows the user it was mounted for.
bool ownedByUser(int fd);
bool ownedByUser(const QString &path);
// The process's file-mode creation mask (umask), read without changing it.
mode_t currentUmask();
// The user id taken for the user running the program: userOverride(), else
// the effective user.
uint userId();

// The new files' names: "<target>.XXXXXX.partial", six random letters or
// digits.
extern const QString TempSuffix;
// Whether `name` is a new file's name of the target named `targetName`
// (of any target when that is empty).
bool isTempName(QStringView name, QStringView targetName);
// The target's name of `name`, a new file's name (see isTempName()).
QString tempTarget(QStringView name);
// A free name to keep the old `target` under while a pair is replaced:
// "<target>-old", or "<target>-old.<n>".
QString backupName(const QString &target);
bool isBackupName(QStringView name, QStringView targetName);
// Whether `name` is a plain file name: no folder, not "." or "..".
bool isPlainName(const QString &name);
// Whether `second` (a file name) can be replaced together with `first`: it
// is its memo file or its code-page file, named as it with the extension
// ".DBT" or ".CPG" (in either case) in place of its own.
bool isCompanionName(QStringView first, QStringView second);

enum class Hold { Held, Busy, NoLocks };

// A file descriptor that is closed - and its locks released - when the
// object goes.
class OpenFile
{
public:
    OpenFile() = default;
    explicit OpenFile(int fd)
        : m_fd(fd)
    { }
    ~OpenFile() { reset(); }
    OpenFile(OpenFile &&other) noexcept
        : m_fd(std::exchange(other.m_fd, -1))
    { }
    OpenFile &operator=(OpenFile &&other) noexcept
    {
        if (this != &other) {
            reset();
            m_fd = std::exchange(other.m_fd, -1);
        }
        return *this;
    }
    int fd() const { return m_fd; }
    bool isOpen() const { return m_fd >= 0; }
    void reset(int fd = -1);

private:
    int m_fd = -1;
};

// Locks the whole file open at `fd` for this open (an open-file-description
// lock: another open, in this process or another, is refused it; it goes
// when the file is closed or its process dies). `exclusive` takes a write
// lock (the file open for writing), else a read lock, which is refused
// where another open holds a write lock. NoLocks where the file system
// keeps no locks.
Hold holdWhole(int fd, bool exclusive = true);
// Whether `path` still names the file open at `fd`.
bool stillNamed(int fd, const QString &path);
// A file opened by openHeld(), with the hold it got on it.
struct HeldFile
{
    OpenFile file;
    Hold hold = Hold::NoLocks;
};
// Opens `path` (not through a symbolic link, never waiting) and locks it as
// holdWhole() does: exclusively where it can be opened for writing, else
// shared. FileNotFound when no file has that name (any more); a failure
// with the system's reason when it cannot be opened (a symbolic link).
Result<HeldFile> openHeld(const QString &path);
// Removes the file `path` unless a process holds it (see holdWhole) or it
// belongs to another user. Where the file system keeps no locks it is
// removed only when `withoutLocks`.
void removeUnheld(const QString &path, bool withoutLocks);
// Whether the files `a` and `b` hold the same bytes (or are one file); a
// name that is no regular file never does (it is not opened).
bool sameContent(const QString &a, const QString &b);

// A pair's journal: "<first target>-replacing", written as a draft
// "<first target>-replacing.new" that is then renamed into place.
extern const QString JournalEnd;
extern const QString DraftEnd;
// The failure of a replacement (or recovery) of the pair whose first target
// is `firstTarget` while another replacement of it is at work: FileLocked.
Result<> replacedElsewhere(const QString &firstTarget);

// One file of a pair's journal: its target, the new file that replaces it
// and the backup of the old one (empty when there was none). File names
// only: the three lie in the journal's folder.
struct JournalEntry
{
    QString target, temp, backup;
};

// Writes `text` into `draft`, a file made new (a name someone took already,
// whatever stands there, is refused and left as it is), held from before
// its first byte (see holdWhole()) and synced, then renamed to `path` where
// no file has that name; the file, still held for as long as the writer
// keeps it open. `busy` is the failure when another writer holds the draft
// or has placed `path` already; a draft name taken is named with its
// owner and what to do for `task`. Nothing is left behind on failure.
Result<OpenFile> writeHeldFile(const QString &path, const QString &draft, const QByteArray &text, const Result<> &busy,
                               Task task = Task::Export);
// The first `count` bytes of the file open at `fd` (read without moving its
// offset): fewer where it ends first or a read fails.
QByteArray readFromStart(int fd, qint64 count);
// The bytes of the regular file open at `fd`, where it holds no more than
// `most` of them.
std::optional<QByteArray> readSmallFile(int fd, qint64 most);

// Writes the journal `path` (draft first, then renamed into place where no
// journal stands) and gives it back held for as long as the writer needs
// it: a recovery leaves a journal alone while it is held. The draft is made
// new: a file that has its name already (whatever it is, made by anyone) is
// left as it is and nothing is written. A failure (no journal left) when it
// cannot be written, naming the draft when its name is taken; FileLocked
// when another replacement of the pair holds its draft or journal.
Result<OpenFile> writeJournal(const QString &path, const std::vector<JournalEntry> &entries);
// The entries of the journal open at `fd`; none when it is not a journal.
std::optional<std::vector<JournalEntry>> readJournal(int fd);
// Whether the draft open at `fd` is one this program began: empty (its
// writer died before the first byte) or holding a journal's first line, or
// the beginning of it.
bool isDraftBegun(int fd);
// Whether a journal whose first target is named `firstName` names only
// files of its own pair in its own folder: a plain file name as each
// target (the first target, then its memo and code-page files), each
// target's own temporary file and backup names.
bool namesOnlyItsOwn(const std::vector<JournalEntry> &entries, const QString &firstName);
// The failure for the draft `path` of the pair whose first target is
// `firstTarget` when it cannot be opened to look at (a symbolic link, a
// folder): it is none of this program's; it names it, what it is and its
// owner. Ok when it is gone.
Result<> notADraft(const QString &path, const QString &firstTarget);
// Follows the draft `path` of the pair whose first target is named
// `firstName`, open in `held` and held by no writer: its writer died before
// it renamed anything, so the new files it names and the draft itself go. A
// failure naming it, and nothing removed, where this program did not begin
// it: another user's file, not a journal, or one naming other files.
Result<> followDraft(const QString &path, const HeldFile &held, const QString &firstName);
// Whether the new file of `entry` (in `folder`) took its target's name,
// judged by what the target is now: a file other than the old one (its
// backup, a second name of the same file or a copy of it), or a file at all
// where there was none before. A new file still under its own name has not
// been put in place; nor has any where the old one is still the target.
bool isPlaced(const QString &folder, const JournalEntry &entry);

// Puts the old files back where `placed` says a new file took its target's
// name (no file, when there was none before), then removes the new files.
// Every step can be run again after a kill.
Result<> rollBack(const QString &folder, const std::vector<JournalEntry> &entries, const std::vector<bool> &placed);
// Removes the backups, then the journal (and a draft of this program no one
// holds).
Result<> tidyUp(const QString &folder, const std::vector<JournalEntry> &entries, const QString &journal);

} // namespace ReplaceSteps

#pragma once

#include "runtime/runtime_export.h"

#include "result.h"

#include <QFile>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QTemporaryFile;

// Replaces a user's file - or a dBase table with its memo and code-page
// files, as a pair - so that no failure and no kill at any moment leaves less
// than a whole file (or a whole pair, all old or all new) under the user's
// names.
//
// The new content is written into temporary files beside the targets (in the
// same folder, so that a rename moves it into place), named
// "<target>.XXXXXX.partial" and locked by the process for as long as it has
// them open: a file of that name that no process holds is the leftover of a
// process that died (killed while it wrote or synced), and the next
// replacement of the same target removes it (recoverFolder() does for the
// targets it is given). commit() flushes each one and syncs it to the disk,
// gives it the permissions of the file it replaces (when new, those of
// the user's new files: read-write for everyone, less the umask), renames
// it over its target and syncs the folder.
//
// A pair cannot be renamed in one step, so its old files are first kept
// under backup names ("<target>-old", a second name of the same file where
// the file system allows it, else a synced copy) and a journal beside the
// first target ("<target>-replacing") names every file before the first
// rename. The writer holds the journal (a lock, as on its new files) until
// it has removed it again. A rename that fails puts the old pair back and
// reports the failure. A writer killed between the renames leaves the
// journal, and recover() - called by the writers and readers of a pair
// before they use it - puts the old pair back (or, when every new file was
// already in place, only tidies up). Whether a new file was put in place is
// judged by what stands under its target's name: the old file (its backup
// is the same file, or a copy of it) or another. A journal that its writer
// still holds is left alone. One is followed only when it is the user's
// own, as is every backup it would put back, and names no file but its own
// pair's (in its own folder: the targets, their new files and their
// backups): a folder others may write in may hold a file of any name.
//
// Objects belong to one thread. Failures are values: FileSystemError with the
// reason as its detail; nothing is thrown.
class RUNTIME_EXPORT FileReplacement
{
public:
    // `targets`: one file, or a table followed by its companion files, its
    // memo file or its code-page file or both (in one folder, named as the
    // table with the extension ".DBT" or ".CPG" in either case), all
    // replaced as one pair; absolute paths or relative to the current
    // folder. A target that is a symbolic link stays one: the file it points
    // to (at the end of a chain of links) is replaced. In a folder someone
    // else may write in (group- or world-writable, or another user's), a
    // link is followed only when it is the user's own or the superuser's
    // (ReplaceSteps::followedLinks, the one walker of links). `exporting`:
    // the files are an export's; a failure's advice then speaks of
    // exporting under another name, else of choosing another name (the
    // program's other files: a printed file, the duplicates file, an INI
    // file).
    explicit FileReplacement(QStringList targets, bool exporting = true);
    // Discards the temporary files unless they were committed.
    ~FileReplacement();
    FileReplacement(const FileReplacement &) = delete;
    FileReplacement &operator=(const FileReplacement &) = delete;

    // Checks the targets, makes the pair whole (recover()) and removes the
    // leftovers of the targets, then opens an empty temporary file beside
    // each target. A failure (nothing left behind, nothing written) when a
    // target is a link that may not be followed (see the constructor), or
    // stands for something else than a file (a named pipe, a folder), when
    // a temporary file cannot be made, when the targets are not one file or
    // a pair, or when recover() fails; its detail names the file at fault.
    // Every file the replacement makes (temporary files, the journal's
    // draft, backups) is made new: a name someone else took meanwhile is
    // refused, never written through.
    Result<> open();
    // The open temporary file that will replace target `i` (0 = the first).
    QFile &file(int i = 0);
    QString tempName(int i = 0) const;
    const QStringList &targets() const { return m_targets; }

    // Puts the temporary files in place of their targets as described above.
    // A failure when the targets are as they were before (the temporary
    // files are then removed), or when the folder cannot be synced once
    // every new file is in place: the targets are new then, but the disk may
    // not keep the change; the detail says so.
    Result<> commit();
    // Drops the temporary files; the targets stay as they were.
    void discard();

    // Puts `from` (a complete file beside `to`) in place of `to` in one step:
    // syncs `from`, keeps the old `to` under `keepOldAs` when that is given
    // (a second name of the same file, or a synced copy), renames and syncs
    // the folder. At every moment a whole file stands under `to`. A failure
    // when `to` is unchanged (`from` is left as it is), or when the folder
    // cannot be synced after the rename (`to` is new then, the detail says
    // that the disk may not keep it).
    static Result<> replace(const QString &from, const QString &to, const QString &keepOldAs = QString());

    // Gives the file open at `fd` the permissions of the file `original`
    // (its set-user and set-group bits aside) and, where the user may set
    // it, its group: a file written anew to take another's place (a
    // repaired data file) keeps them as a file changed in place does (one
    // made with a mode gets less than that, by the umask). A failure with
    // the system's reason when the permissions cannot be set.
    static Result<> takePermissionsOf(int fd, const QString &original);

    // Makes the files of a replacement that was cut off part-way whole
    // again: the pair whose first target is `firstTarget` is left all old,
    // or all new when every new file had been put in place, and the new
    // files and backups its journal names are removed; so is the draft of a
    // journal whose writer died before it renamed anything. Ok when there
    // was nothing to do or it was done. FileLocked when another replacement
    // of the pair (or a recovery) is at work on it at this moment. A failure
    // naming the journal (or draft) that is then left as it is: one that
    // cannot be read, is another user's (the message names the owner and
    // says what the user can do), would put back another user's file or
    // names any file but its own pair's; a draft that is no journal, or is
    // no file at all (a symbolic link, a folder).
    static Result<> recover(const QString &firstTarget);
    // recover() for the pair of each target named `targetNames` (file names
    // in `folder`, the files the caller replaces there; those at work are
    // left to their writers), and the removal of the leftover temporary
    // files there of those targets: a name merely shaped like a temporary
    // file's or journal's is not enough. Files that a journal or draft in
    // the folder names, or may name (those of its own pair), stay for its
    // recovery, which may be at work on it; so do another user's. A
    // failure naming every journal that could not be followed, and every
    // journal there of another file (it is not followed), one a line (the
    // others are still made whole).
    static Result<> recoverFolder(const QString &folder, const QStringList &targetNames);
    // Whether `name` is a plain file name (no folder in it, not "." or
    // ".."), as a journal's entries must be.
    static bool isPlainFileName(const QString &name);
    // The journal a pair's replacement keeps while it runs.
    static QString journalName(const QString &firstTarget);
    // Whether `name` (a file name without folder) is one of a temporary file.
    static bool isTempFileName(const QString &name);

    // For tests: called with 1, 2, ... just before each rename that a
    // replacement (or a recovery) makes. Not thread-safe; set it before use.
    static void setRenameHook(std::function<void(int)> hook);
    // For tests: called with the path before each sync of a file or folder;
    // an error number it returns makes that sync fail with it (0: none).
    static void setSyncHook(std::function<int(const QString &)> hook);
    // For tests: called with the journal's path when a recovery holds a
    // journal it will follow, before it looks at the files it names.
    static void setRecoveryHook(std::function<void(const QString &)> hook);
    // For tests: the user id taken for the user running the program, whose
    // journals and backups alone are followed; none: the effective user.
    static void setUserId(std::optional<uint> user);

private:
    Result<> commitPair();

    QStringList m_given; // the names as the caller gave them
    bool m_exporting = true;
    QStringList m_targets;
    std::vector<std::unique_ptr<QTemporaryFile>> m_temps;
};

// Makes a new empty file under the name `path` for the program to write
// its own text file there, as an export makes its file (FileReplacement):
// made new beside the name and put in place of whatever file stood there,
// so that nothing else that shares that file (a second name of it, another
// user's file) changes. A symbolic link is followed as the replacement
// follows one (in a folder someone else may write in, only the user's own
// link or the superuser's); anything else but a regular file (a named
// pipe, a folder) is refused, without waiting on it, but a character
// device (/dev/null) is written as it is. The new
// file is opened read-write into `file`, which keeps the name `path`.
// Failures as FileReplacement::open() and commit() give them, naming the
// file at fault.
RUNTIME_EXPORT Result<> openOwnTextFile(QFile &file, const QString &path);

// The file the name `path` stands for, a chain of symbolic links followed
// to its end by the one walker of links every name beside the user's data
// goes through: in a folder someone else may write in (group- or
// world-writable, or another user's), a link is followed only when it is
// the user's own or the superuser's. A FileSystemError naming the first
// link that may not be followed and its owner.
RUNTIME_EXPORT Result<QString> followedName(const QString &path);

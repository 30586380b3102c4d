#pragma once

#include "runtime/runtime_export.h"

#include "result.h"

#include <QString>

#include <functional>

// The rule for the names beside a data file that SQLite opens by itself -
// its rollback journal "-journal", its write-ahead log "-wal" and that
// log's shared memory "-shm" (the repair's new file's journal is one too) -
// and for the store's lock file, at every open. The store owns it: it
// installs the rule on its connections (installSideFileRule()) and names
// its lock file to it.
//
// Nothing is used but a regular file with no other name (never a symbolic
// link, a named pipe SQLite would wait on for ever, a folder, a second name
// of another file), opened without waiting and judged on the open
// descriptor, so nothing put under the name after a look is used. SQLite's
// files count only where their owner may write the data file (its owner,
// the superuser, a member of its group where the group may write it,
// anyone where everyone may): a journal or log of anyone else would change
// the data file when SQLite reads it in. A lock file counts only where its
// owner may read the data file: a lock file of someone who may not would
// let that user hold the data file's users off.
//
// What the rule does besides refusing:
// - A journal whose header says it is hot holds the undo of a save cut
//   short, and is never said to be removable where it may be one: the
//   user's own with other names as well is rolled back through a copy with
//   one name (written beside it, then renamed over it), and one of another
//   writer (or of a user not known here as one) is named with its owner,
//   whose open puts it back.
// - A journal or log with something to replay of a user the system knows
//   to be no writer of the data file is none of its saves' (a save of
//   someone who may not write it leaves none): it is refused as holding
//   none, to be removed by its owner or an administrator.
// - An empty write-ahead log, or its shared memory, left by another user
//   who may read the data file but not write it (a reader's, which SQLite
//   makes for every read of a file in write-ahead-log mode) holds nothing
//   to replay: where no one has the log open, it is removed and made again
//   as the user's own. Two writers that meet the same leftover take turns
//   at it, through a byte of the lock file, so that neither judges it on
//   a look taken before the other's turn, nor removes what the other has
//   just made in its place.
//
// The names beside a data file, whose file under each is believed, and the
// way out of a refusal; every refusal names the file and its owner (or the
// program that holds it), and anything but a regular file with one name is
// refused under every name, for its owner or an administrator to remove:
//   "-journal", "-wal"       a writer's. A hot one of a user known to be no
//                            writer holds nothing of the data file's: its
//                            owner or an administrator removes it. One of
//                            another writer (or of a user not known here as
//                            one) holds an undo only its owner's open can
//                            put back: that user opens the data file once.
//   "-shm", an empty "-wal"  a writer's; a reader's is made anew, or where
//                            a reader has it open, the open is tried again
//                            once the reader has closed the file.
//   ".lck"                   a reader's of the data file; anyone else's is
//                            removed by its owner or an administrator.
//   ".repairing" ...         a swap's journal (repairswap.h): a writer's, as
//                            far as that writer could have acted by hand;
//                            anyone else's is passed over. A log only its
//                            writer may move back is put back by that
//                            user's open or an administrator's; a journal
//                            held at work names its holder, whose user or an
//                            administrator may end it; a journal whose files
//                            cannot be paired says which file to rename and
//                            that the journal is to be removed.
//   ".repairing.new" ...     a journal's draft: the user's own, once no
//                            writer holds it, is removed; anyone else's is
//                            passed over.
//   the repair's ".log"      a writer's (openLogBesideDataFile()); anyone
//                            else's is removed by its owner or an
//                            administrator, and the next repair makes it
//                            anew.
//   ".new", ".bak" ...       the repair's own, made under a free name: what
//                            stands under a taken one is left as it is.
//
// Whether a user may write counts by the classes of the file's
// permissions; a user the system has no entry for may be a member of the
// group through the kernel alone, so where only the group decides, that
// user is "not known here as one who may write", and told apart from one
// known to be no writer.

// Whether a user may do something, where the system may not tell.
enum class Permitted { Yes, No, NotKnown };

// Whether the user `user` may write the data file `dataPath`: the user
// running the program always, else by the rule above.
RUNTIME_EXPORT Permitted mayWriteDataFile(uint user, const QString &dataPath);

// Whether the user `user` could move or remove the file `path` (its name,
// a link not followed) by hand: the superuser always; anyone else where
// they may write and enter its folder and, in a folder with the sticky
// bit, own the file or the folder. For the user running the program the
// system says whether it may write and enter the folder (its groups and
// the folder's access control lists counted); for anyone else the classes
// of the folder's permissions say it, by the rule above.
RUNTIME_EXPORT Permitted mayMoveName(uint user, const QString &path);

// For tests: called with the name of a reader's leftover just before it is
// removed, with the turn at it held.
RUNTIME_EXPORT std::function<void(const QString &side)> &leftoverRemovalHook();

// The ends of the names SQLite opens beside a database.
inline constexpr const char *SqliteSideEnds[] = {"-journal", "-wal", "-shm"};

// Puts the rule into the open() of SQLite's own Unix file layer, which it
// lets a program replace (every file of every connection is opened there,
// the shared memory of a write-ahead log too), and before every open of a
// database (SqliteDb::open()), where what stands beside the file now is
// said before SQLite is given it; once per process, for every connection.
// `lockName` gives the name of a data file's lock file. A file the rule
// refuses fails the SQLite call that needed it with SQLITE_CANTOPEN, and
// SqliteDb::errorMessage() then says why.
using LockFileName = QString (*)(const QString &dataPath);
RUNTIME_EXPORT void installSideFileRule(LockFileName lockName);

// Why SQLite may not be given the data file `dataPath` now: what stands
// under one of SQLite's names beside it, or under the lock file's name
// `lockPath`, breaks the rule. Empty when nothing does; else a sentence
// naming the file at fault, what it is, its owner and what to do.
RUNTIME_EXPORT QString sideFileProblem(const QString &dataPath, const QString &lockPath);

// Opens `side`, a name beside the data file `dataPath` - one of SQLite's
// with `sqliteFile`, else the lock file - under the rule: with `flags`
// (O_RDONLY or O_RDWR, O_CREAT to make it where nothing has the name;
// O_NOFOLLOW, O_NONBLOCK and O_CLOEXEC are added) without ever waiting. A
// file made here gets the data file's group and, for the lock file, the
// permissions by which whoever may read or write the data file may do the
// same with it, and nobody else (where the data file is not there, `mode`
// less the umask; SQLite gives its own files the data file's permissions
// itself). The descriptor, waiting again on reads and writes; the caller
// closes it. -1 with errno set when it cannot be had: EPERM for a file the
// rule refuses, else the system's reason; `why` then names the file and
// says why (and what to do), except for a name with no file (ENOENT),
// where it is left as it is.
RUNTIME_EXPORT int openBesideDataFile(const QString &side, const QString &dataPath, int flags, uint mode,
                                      bool sqliteFile, QString *why);

// Gives the regular file open at `fd`, a file of the program's beside the
// data file `dataPath` (a log of it), the data file's group where the user
// may, and the permissions by which whoever may read or write the data file
// may do the same with it, and nobody else; its maker may always read and
// write it. Nothing where the data file is not there, `fd` is no regular
// file, or it is another user's.
RUNTIME_EXPORT void fitToDataFile(int fd, const QString &dataPath);

// Opens `path`, the log the program keeps beside the data file `dataPath`
// (the repair's), for appending, made when missing: links followed as
// every name beside the user's data is (in a folder others may write in,
// only the user's own or the superuser's); nothing but a regular file with
// one name, of the user's own or of another user who may write the data
// file (a fellow writer's log, made for the group), is written - a named
// pipe, a folder, a second name of another file, or the log of someone who
// may not write the data file is refused without waiting on it or writing
// to it; a character device (/dev/null) is written as it is. The
// descriptor, write-only for appending; the caller closes it. A failure
// naming the file.
RUNTIME_EXPORT Result<int> openLogBesideDataFile(const QString &path, const QString &dataPath);

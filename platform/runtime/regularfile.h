#pragma once

#include "runtime/runtime_export.h"

#include "result.h"

#include <QFile>
#include <QString>

// Opening a file the program did not make itself: an import's source, the
// file under an export's name, an INI file. Such a name may stand for
// anything - a named pipe (FIFO), whose open waits for a writer for ever, a
// device, a folder - so the file is opened without waiting and looked at on
// the open descriptor (nothing swapped in after a look is read either);
// anything but a regular file is closed again at once and refused.

// Opens the regular file `path` with `flags` (O_RDONLY, O_RDWR, with
// O_NOFOLLOW to refuse a symbolic link, O_CREAT to make it, read-write for
// everyone the umask allows; O_CLOEXEC is added) and gives its
// descriptor back, waiting again on reads and writes as usual; the caller
// closes it. FileNotFound when there is no such file, AccessDenied when it
// may not be opened (detail: the system's reason for both);
// FileSystemError naming the path and what it is when it is no regular file
// ("<notAFileText()>; it was not opened."), or with the system's reason on
// any other failure.
RUNTIME_EXPORT Result<int> openRegularFile(const QString &path, int flags);
// The same, read-only, into `file`. A QFile opened on a descriptor keeps no
// name: callers that need the path keep it themselves.
RUNTIME_EXPORT Result<> openRegularFile(QFile &file, const QString &path);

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

// Makes the file `path` new (never through a link, never a name already
// taken, by anyone) with the permissions `mode` less the umask, and gives
// its descriptor, open read-write; the caller closes it. A failure naming
// the file and, for a name taken, what stands there and whose it is.
RUNTIME_EXPORT Result<int> makeNewFile(const QString &path, uint mode = 0666);

// Opens `path` for appending, made when missing, as a file the program
// keeps adding to (a log): links followed as followedName() follows them,
// nothing but a regular file of the user's with no other name taken (a
// named pipe, a folder, another user's file or a second name of one is
// refused without waiting on it or writing to it); a character device
// (/dev/null) is written as it is. The descriptor, open
// write-only for appending; the caller closes it. A failure naming the file.
RUNTIME_EXPORT Result<int> openOwnAppendFile(const QString &path);

// Removes `path` where it is a regular file of the user's (a program's own
// leftover); anything else under the name is left as it is.
RUNTIME_EXPORT void removeOwnFile(const QString &path);

// The one rule for the names beside a data file that SQLite opens by
// itself - its rollback journal "-journal", its write-ahead log "-wal"
// and that log's shared memory "-shm" (the repair's new file's journal is
// one too) - and the store's lock file ".lck", at every open: nothing but
// a regular file with no other name (never a symbolic link, a named pipe
// SQLite would wait on for ever, a folder, a second name of another file),
// and for SQLite's names only a file whose owner may write the data file
// (its owner, the superuser, a member of its group where the group may
// write it, anyone where everyone may): a journal or log of anyone else
// would change the data file when SQLite reads it in.

// Gives the regular file open at `fd`, a file of the program's beside the
// data file `dataPath` (a log of it), the data file's group where the user
// may, and the permissions by which whoever may read or write the data file
// may do the same with it, and nobody else; its maker may always read and
// write it. Nothing where the data file is not there, or `fd` is no regular
// file.
RUNTIME_EXPORT void fitToDataFile(int fd, const QString &dataPath);

// The ends of the names SQLite opens beside a database.
inline constexpr const char *SqliteSideEnds[] = {"-journal", "-wal", "-shm"};

// Why SQLite may not be given the data file `path`: what stands under one
// of the names beside it breaks the rule above. Empty when nothing does;
// else a sentence naming the file at fault, what it is, its owner and what
// to do.
RUNTIME_EXPORT QString sideFileProblem(const QString &path);
// Opens `side`, a name beside the data file `dataPath`, under the rule
// above (the owner's part only with `writersOnly`): with `flags` (O_RDONLY
// or O_RDWR, O_CREAT to make it where nothing has the name; O_NOFOLLOW,
// O_NONBLOCK and O_CLOEXEC are added) without ever waiting, the file
// judged on the open descriptor, and a file made here given the data
// file's group and, without `writersOnly` (the lock file), the permissions
// by which whoever may read or write the data file may do the same with it,
// and nobody else (where the data file is not there, `mode` less the
// umask; SQLite gives its own files the data file's permissions itself).
// The descriptor, waiting
// again on reads and writes; the caller closes it. -1 with errno set when
// it cannot be had: EPERM for a file the rule refuses, else the system's
// reason; `why` then names the file and says why (and what to do), except
// for a name with no file (ENOENT), where it is left as it is.
RUNTIME_EXPORT int openBesideDataFile(const QString &side, const QString &dataPath, int flags, uint mode,
                                      bool writersOnly, QString *why);

// What a file of mode `mode` (st_mode) is in words ("a named pipe (FIFO)",
// "a folder", ...); empty for a regular file.
RUNTIME_EXPORT QString fileKindText(uint mode);
// "<path> is <what it is>, not a file" for a file of mode `mode` that is no
// regular file.
RUNTIME_EXPORT QString notAFileText(const QString &path, uint mode);

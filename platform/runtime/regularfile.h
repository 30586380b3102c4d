#pragma once

#include "runtime/runtime_export.h"

#include "result.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <sys/stat.h>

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

// Makes the file `path` new (never through a link, never a name already
// taken, by anyone) with the permissions `mode` less the umask, and gives
// its descriptor, open read-write; the caller closes it. A failure naming
// the file and, for a name taken, what stands there and whose it is.
RUNTIME_EXPORT Result<int> makeNewFile(const QString &path, uint mode = 0666);

// Removes `path` where it is a regular file of the user's (a program's own
// leftover); anything else under the name is left as it is.
RUNTIME_EXPORT void removeOwnFile(const QString &path);

// The name of the user whose id is `uid` (the number when it has none).
RUNTIME_EXPORT QString ownerName(uint uid);
// Whether the system has an entry for the user whose id is `uid` (a user
// whose groups it can tell).
RUNTIME_EXPORT bool isKnownUser(uint uid);

// What a file of mode `mode` (st_mode) is in words ("a named pipe (FIFO)",
// "a folder", ...); empty for a regular file.
RUNTIME_EXPORT QString fileKindText(uint mode);
// "<path> is <what it is>, not a file" for a file of mode `mode` that is no
// regular file.
RUNTIME_EXPORT QString notAFileText(const QString &path, uint mode);

// Inside the runtime: the one step every open of a file the program did
// not make itself takes. `name` opened with `flags` (O_NONBLOCK and
// O_CLOEXEC added) and `mode` for a file made, so that nothing waits (a
// named pipe, a device), and what was opened described in `st` from the
// descriptor. The descriptor, still not waiting (see waitingAgain()), or
// -1 with errno set; where the open was refused for what stands under the
// name (a symbolic link under O_NOFOLLOW, a folder opened for writing, a
// socket), `st` describes that instead, else it is left empty.
int openedWithoutWaiting(const QByteArray &name, int flags, mode_t mode, struct stat *st);
// The descriptor `fd` waiting again on reads and writes, as usual.
int waitingAgain(int fd);

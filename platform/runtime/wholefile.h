#pragma once

#include "runtime/runtime_export.h"

#include "result.h"

#include <QByteArray>
#include <QString>

// Reads the file at `path` whole (the bytes it holds as it is opened) into
// `into`, reusing the room `into` already has: a walk over many small files
// (page images) then allocates next to nothing and costs about the system
// calls it makes. With `into` empty, FileNotFound when there is no such
// file, AccessDenied (detail: the path) when it may not be read or is a
// folder, as the INI file answers, FileSystemError (with the system's
// reason and the path) when it cannot be opened otherwise; a read that fails
// part-way leaves the bytes read before it, as QIODevice::readAll() does.
RUNTIME_EXPORT Result<> readWholeFile(const QString &path, QByteArray &into);

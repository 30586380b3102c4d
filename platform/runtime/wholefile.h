#pragma once

#include "runtime/runtime_export.h"

#include <QByteArray>
#include <QString>

// Reads the file at `path` whole (the bytes it holds as it is opened) into
// `into`, reusing the room `into` already has: a walk over many small files
// (page images) then allocates next to nothing and costs about the system
// calls it makes. False, with `into` empty, when the file cannot be opened
// or is a folder; a read that fails part-way leaves the bytes read before
// it, as QIODevice::readAll() does.
[[nodiscard]] RUNTIME_EXPORT bool readWholeFile(const QString &path, QByteArray &into);

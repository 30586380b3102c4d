#pragma once

#include "runtime/runtime_export.h"

#include <QString>

class QIODevice;

// The system's text for error number `error` (an errno value), such as "No
// space left on device".
RUNTIME_EXPORT QString systemErrorText(int error);

// Why the last write to `device` failed, as a text for the user: the
// device's errorString(). Qt gives "Unknown error" for a write the system
// took only in part (a disk that filled up, a file grown to its limit); for
// a file the system's own reason is then found by trying one byte more at
// the file's end, which is taken back at once if it is written.
RUNTIME_EXPORT QString writeFailureText(QIODevice &device);

#pragma once

// The preview manager's archive and page-text work. The report archive is
// not part of this build yet: the archive holds no runs.

#include "pvbase.h"

#define PVARCH_EXPORT __attribute__((visibility("default")))

// Whether the archive holds runs of the session's report (never, for now).
PVARCH_EXPORT quint8 QVR_CHECKARCHIVE(PreviewSession &s);
// Whether the pages' text can be exported (it can).
PVARCH_EXPORT bool exportAvailable();

#include "pagetext.h"

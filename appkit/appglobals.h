#pragma once

#include "appkit/appkit_export.h"

#include "runtime/inifile.h"

#include <QString>

// Process-wide values that both programs keep the same way.
namespace Glo {

// The program's INI file in the start-up folder ("vrnhscrv.ini",
// "VRNHimx.ini"): window positions, "Path Settings", the browses' filter
// states. Set at start-up.
extern APPKIT_EXPORT IniFile ini;

} // namespace Glo

// Writes the calculator and calendar kits' option files "GCALC.INI" and
// "GCAL.INI" (section "Options") into `folder`, and sets the calendar's
// option to "1". Failures are not reported: the files only carry the kits'
// options.
APPKIT_EXPORT void writeKitOptionFiles(const QString &folder);

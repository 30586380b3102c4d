#pragma once

#include "pvbase/pvbase.h"

struct ReportPreviewSettings;

// Installs the program's preview manager (the pvmain library) as the one
// the reports hand their pages to.
void installProgramPreviewManager();

// The preview manager's settings group for a report's settings.
PreviewParameterGroup groupOf(const ReportPreviewSettings &settings);

/*
 * Keeps a single process-wide preview manager in a function-local optional. Installing again
 * replaces it, and until one is installed the accessor returns null.
 */
#include "reportpreview.h"

#include <optional>

namespace {
std::optional<ReportPreviewManager> &installed()
{
    static std::optional<ReportPreviewManager> manager;
    return manager;
}
} // namespace

void installReportPreviewManager(const ReportPreviewManager &manager) { installed() = manager; }

const ReportPreviewManager *reportPreviewManager() { return installed() ? &*installed() : nullptr; }

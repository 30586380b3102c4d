#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class ProcedureWindow;
class Report;

// The settings a report hands the preview manager with its pages: fixed
// values per report (options, names, paper of the n-up sheets), the
// destination chosen before the run and the copies raised at the end.
struct ReportPreviewSettings
{
    int options[8] = {}; // option bytes 1 to 7 (index 0 unused)
    int adjust2Up = 0, adjust4Up = 0;
    int timerCount = 1, printCount = 1;
    int destination = 0; // ReportDestination
    QString procedureName;
    QString reportTitle;
    QString iniFileName;
    int startPage = 1;
    QString popFill;
    QString stringText;
    int colCorrection = 0, rowCorrection = 0;
    QString restoreHelp;
    int copies = 1;
    int upCount = 1;
    int borderType = 1;
    QString dialogTitle;
    int upWidth2 = 0, upHeight2 = 0, upPaper2 = 0;
    int upWidth4 = 0, upHeight4 = 0, upPaper4 = 0;
    QString helpFile;
};

namespace ReportDestination {
constexpr int Cancelled = 0;
constexpr int CancelledToo = 10;
constexpr int Preview = 1;
constexpr int Print = 2;
constexpr int PrintAtEnd = 3;
} // namespace ReportDestination

// What the reports use of the preview manager: the destination question
// before the run, the preview (or printing) of the finished pages, and the
// clean-up of the page files. Each call is made on behalf of the report's
// window; the question and the preview answer through `then`.
struct ReportPreviewManager
{
    // Answers ReportDestination::Cancelled, Preview or Print.
    std::function<void(ProcedureWindow *caller, QStringList &pages, ReportPreviewSettings &settings,
                       std::function<void(int destination)> then)>
        destination;
    // Answers 1 when the pages were printed, 2 when the preview was closed
    // without printing.
    // `report` made the pages (its paper and orientation).
    std::function<void(ProcedureWindow *caller, QStringList &pages, ReportPreviewSettings &settings,
                       const Report *report, std::function<void(int result)> then)>
        reportPreview;
    // Deletes the page files and empties the list.
    std::function<void(QStringList &pages)> cleanupFiles;
};

// The preview manager the reports hand their pages to; the reports are
// offered (registered) only once one is installed.
void installReportPreviewManager(const ReportPreviewManager &manager);
const ReportPreviewManager *reportPreviewManager();

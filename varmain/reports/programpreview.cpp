/*
 * Adapts the pvmain preview library to the reports' ReportPreviewManager interface. groupOf copies
 * a report's settings field by field into the library's parameter group. Each installed callback
 * follows the same pattern. It copies the page list into a PreviewPageQueue and calls the matching
 * library routine. It then copies the queue's files back into the caller's list before answering
 * through `then`, so the caller sees any files the library added or removed.
 */
#include "programpreview.h"

#include "pvmain/pvmain.h"
#include "reportpreview.h"

// options[0] is never copied. The int fields are narrowed by plain casts, so a value out of range
// wraps: 300 cast to quint8 becomes 44.
PreviewParameterGroup groupOf(const ReportPreviewSettings &s)
{
    PreviewParameterGroup g;
    g.PVGOPTIONS1 = quint8(s.options[1]);
    g.PVGOPTIONS2 = quint8(s.options[2]);
    g.PVGOPTIONS3 = quint8(s.options[3]);
    g.PVGOPTIONS4 = quint8(s.options[4]);
    g.PVGOPTIONS5 = quint8(s.options[5]);
    g.PVGOPTIONS6 = quint8(s.options[6]);
    g.PVGOPTIONS7 = quint8(s.options[7]);
    g.PVGADJUST2UP = quint8(s.adjust2Up);
    g.PVGADJUST4UP = quint8(s.adjust4Up);
    g.PVGTIMERCOUNT = quint8(s.timerCount);
    g.PVGPRINTCOUNT = quint8(s.printCount);
    g.PVGRPT_DEST = quint8(s.destination);
    g.PVGPROCEDURENAME = s.procedureName;
    g.PVGREPORTTITLE = s.reportTitle;
    g.PVGINIFILENAME = s.iniFileName;
    g.PVGSTARTPAGE = qint16(s.startPage);
    g.PVGPOPFILL = s.popFill;
    g.PVGSTRINGTEXT = s.stringText;
    g.PVGCOLCORRECTION = qint16(s.colCorrection);
    g.PVGROWCORRECTION = quint8(s.rowCorrection);
    g.PVGRESTOREHELP = s.restoreHelp;
    g.PVGCOPIES = qint16(s.copies);
    g.PVGUPCOUNT = quint8(s.upCount);
    g.PVGBORDERTYPE = quint8(s.borderType);
    g.PVGDIALOGTITLE = s.dialogTitle;
    g.PVGUPWIDTH2 = s.upWidth2;
    g.PVGUPHEIGHT2 = s.upHeight2;
    g.PVGUPPAPER2 = qint16(s.upPaper2);
    g.PVGUPWIDTH4 = s.upWidth4;
    g.PVGUPHEIGHT4 = s.upHeight4;
    g.PVGUPPAPER4 = qint16(s.upPaper4);
    g.PVGHELPFILE = s.helpFile;
    return g;
}

void installProgramPreviewManager()
{
    ReportPreviewManager m;
    m.destination = [](ProcedureWindow *, QStringList &pages, ReportPreviewSettings &s, std::function<void(int)> then) {
        PreviewPageQueue queue;
        queue.files = pages;
        const int destination = QVR_DESTINATION(queue, 0, 0, groupOf(s));
        // The copy back happens before `then`, so the answer's handler already sees the updated
        // list.
        pages = queue.files;
        then(destination);
    };
    m.reportPreview = [](ProcedureWindow *, QStringList &pages, ReportPreviewSettings &s, const Report *report,
                         std::function<void(int)> then) {
        PreviewPageQueue queue;
        queue.files = pages;
        const int result = QVR_REPORTPREVIEW(queue, groupOf(s), report, 0, 1, quint8(1));
        pages = queue.files;
        then(result);
    };
    m.cleanupFiles = [](QStringList &pages) {
        PreviewPageQueue queue;
        queue.files = pages;
        QVR_CLEANUPFILES(queue);
        pages = queue.files;
    };
    // Once this is installed, reportPreviewManager() returns non-null, which ReportRun::init
    // requires before it proceeds.
    installReportPreviewManager(m);
}

// The report archive: archiving a run's pages, removing a run, telling
// whether a report has runs, and the settings stored with a report.
//
// Every run that writes (archiving, removal, deletion) is one transaction
// over the archive file: it commits whole or not at all, so a failure never
// leaves a run without its pages or pages without their run.

#include "framework/waitcursor.h"
#include "pagetext.h"
#include "pvarch.h"

#include "framework/progresswindow.h"
#include "pvbase/archivefile.h"
#include "pvbase/pagework.h"

#include "runtime/daynumber.h"

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>

namespace {

// The settings of the session that a report row keeps; the orientation
// only when the row is new.
void putSettings(const PreviewSession &s, Record &row, bool isNew)
{
    using namespace ArchiveReports;
    const PreviewSettings &g = s.global;
    const InternalGroup &i = s.internal;
    row.setNumber(PAPER, i.paper);
    row.setNumber(PAPERHEIGHT, i.paperHeight);
    row.setNumber(PAPERWIDTH, i.paperWidth);
    row.setNumber(PRNPAPER2, g.twoUpPaper);
    row.setNumber(PRNHEIGHT2, qint16(g.twoUpHeight & 0xFFFF));
    row.setNumber(PRNWIDTH2, qint16(g.twoUpWidth & 0xFFFF));
    row.setNumber(PRNADJUST2, g.twoUpAdjust);
    row.setNumber(PRNPAPER4, g.fourUpPaper);
    row.setNumber(PRNHEIGHT4, qint16(g.fourUpHeight & 0xFFFF));
    row.setNumber(PRNWIDTH4, qint16(g.fourUpWidth & 0xFFFF));
    row.setNumber(PRNADJUST4, g.fourUpAdjust);
    row.setNumber(PRNREVERSE2, i.twoUpKeepsOrientation);
    row.setNumber(EXPCOLADJUST, g.exportColumnCorrection);
    row.setNumber(EXPROWADJUST, g.exportRowCorrection);
    row.setNumber(RENACTIVATE, i.renumberPages);
    row.setNumber(RENSTARTPAGE, g.firstPageNumber);
    row.setNumber(RENPAGEOFPAGE, i.numberPageOfCount);
    row.setText(RENSEARCHSTRING, g.pageNumberPlaceholder);
    row.setText(RENCONNECTOR, g.pageCountConnector);
    if (isNew) {
        row.setText(ORIENTATION, i.landscape ? QStringLiteral("L") : QStringLiteral("P"));
        row.setText(REPORTNAME, clipped(g.reportProcedure));
    }
}

// Removes run `headerId` in a transaction of its own. Ok when removed;
// RecordNotFound when the run is not there (nothing changed).
StoreError removeRunNow(ArchiveFile &file, qint32 headerId, ProgressWindow *window)
{
    StoreTransaction tx(file.headers(), ArchiveWaitMs);
    if (!tx.isActive())
        return tx.error();
    Record header;
    StoreError e = file.findHeader(headerId, header);
    if (!e.ok())
        return e;
    if (window) {
        // The window shows before the removal starts.
        runPageSlices(window, [&](JobControl &) {
            e = file.removeRun(headerId);
            return false;
        });
    } else {
        e = file.removeRun(headerId);
    }
    if (e.ok())
        e = tx.commit();
    if (window && e.ok())
        window->finish();
    return e;
}

} // namespace

qint32 QVR_ARCHIVEREPORT(PreviewSession &s, const PreviewPageQueue &pages, const QString &description,
                         const QString &longDescription, quint8 deleteRestriction, quint8 progress)
{
    if (pages.isEmpty())
        return 0;
    {
        QFile first(pages.files.first());
        if (!first.open(QIODevice::ReadOnly))
            return 0;
    }
    ArchiveFile file;
    if (!s.QVR_CHECKOPEN(file, 1)) {
        s.QVR_ARCWARNING(1, s.archiveOpenError());
        return 0;
    }
    StoreTransaction tx(file.headers(), ArchiveWaitMs);
    auto failed = [&](const QString &why) {
        tx.rollback();
        s.QVR_ARCWARNING(1, why);
        return 0;
    };
    if (!tx.isActive())
        return failed(tx.error().message());

    // The report's row: its settings as they are now.
    Record report;
    StoreError e = file.findReport(s.global.reportProcedure, report);
    if (e.ok()) {
        putSettings(s, report, false);
        e = file.reports().update(report);
    } else if (e.code == StoreCode::RecordNotFound) {
        report = Record(&ArchiveReports::def());
        putSettings(s, report, true);
        e = file.insertWithNextId(file.reports(), report);
    }
    if (!e.ok())
        return failed(e.message());
    const qint32 reportId = qint32(report.number(ArchiveReports::ID));

    // Replacing: the newest run of the report with the same description.
    if (s.internal.archiveOption) {
        Record old;
        e = file.newestRun(reportId, description, old);
        if (e.ok())
            e = file.removeRun(qint32(old.number(ArchiveHeaders::ID)));
        if (!e.ok() && e.code != StoreCode::RecordNotFound)
            return failed(e.message());
    }

    using namespace ArchiveHeaders;
    Record header(&ArchiveHeaders::def());
    header.setNumber(RPT_ID, reportId);
    header.setNumber(DELETERESTRICT, deleteRestriction);
    header.setNumber(DATE, DayNumber::today());
    header.setNumber(TIME, TimeNumber::clock());
    header.setNumber(TOTALPAGES, pages.size());
    header.setNumber(COMPRESSED, 1);
    header.setText(DESCRIPTION, description.left(30));
    header.setText(LONGDESCRIPTION, longDescription.left(500));
    e = file.insertWithNextId(file.headers(), header);
    if (!e.ok())
        return failed(e.message());
    const qint32 headerId = qint32(header.number(ID));

    const ProgressWindow::Ptr window = ProgressWindow::open(
        s.text(QStringLiteral("WindowTitles"), QStringLiteral("ArchivingReport"), QStringLiteral("Archiving Report")),
        {.cancelText = s.buttonText.CANCEL,
         .escapeStops = true,
         .withText = true,
         .barName = QStringLiteral("Progress"),
         .shown = progress != 0});
    // The pages go in one at a time on this thread, which the archive's
    // connection and its transaction belong to, with the window's events
    // (its progress, Cancel and Esc) between two pages. Each page is
    // announced ("3/12") before a stop asked on seeing it is heard.
    const qsizetype total = pages.size();
    qsizetype i = 0;
    bool stopped = false;
    QString why;
    runPageSlices(window.get(), [&](JobControl &control) {
        if (control.cancelled()) {
            stopped = true;
            return false;
        }
        if (i > 0) {
            const QString name = pages.files.at(i - 1);
            QFile page(name);
            if (!page.open(QIODevice::ReadOnly)) {
                why = QStringLiteral("%1: %2").arg(name, page.errorString());
                return false;
            }
            ArchivePage stored;
            stored.pageNumber = qint32(i);
            stored.segmentNumber = 1;
            stored.bytes = page.readAll();
            if (page.error() != QFileDevice::NoError) {
                why = QStringLiteral("%1: %2").arg(name, page.errorString());
                return false;
            }
            const StoreError added = file.addPage(headerId, stored);
            if (!added.ok()) {
                why = added.message();
                return false;
            }
        }
        if (i == total)
            return false;
        ++i;
        control.report(int(i * 100 / total), i, QStringLiteral("%1/%2").arg(i).arg(total));
        return true;
    });
    if (stopped) {
        tx.rollback();
        return 0;
    }
    if (!why.isEmpty())
        return failed(why);
    e = tx.commit();
    if (!e.ok())
        return failed(e.message());
    if (window)
        window->finish();
    return headerId;
}

quint8 QVR_REMOVEARCHIVE(PreviewSession &s, qint32 headerId, quint8 progress)
{
    if (headerId == 0)
        return 0;
    ArchiveFile file;
    if (!s.openExistingArchive(file)) {
        // No archive: nothing to remove. An archive that cannot be opened
        // is a failure the user hears of.
        if (QFileInfo::exists(StoreTable::resolvedPath(s.archiveName())))
            s.QVR_ARCWARNING(1, s.archiveOpenError());
        return 0;
    }
    WaitCursor wait;
    ProgressWindow::Ptr window;
    if (progress)
        window = ProgressWindow::open(s.text(QStringLiteral("WindowTitles"), QStringLiteral("RemovingArchive"),
                                             QStringLiteral("Removing Archive")),
                                      {.escapeStops = true, .barName = QStringLiteral("Progress")});
    const StoreError e = removeRunNow(file, headerId, window.get());
    if (e.code == StoreCode::RecordNotFound)
        return 0;
    if (!e.ok()) {
        s.QVR_ARCWARNING(1, e.message());
        return 0;
    }
    return 1;
}

quint8 DeleteArchivedRun(PreviewSession &s, qint32 headerId)
{
    ArchiveFile file;
    if (!s.openExistingArchive(file)) {
        s.QVR_ARCWARNING(1, s.archiveOpenError());
        return 1;
    }
    const StoreError e = removeRunNow(file, headerId, nullptr);
    if (!e.ok()) {
        s.QVR_ARCWARNING(1, e.message());
        return 1;
    }
    return 0;
}

quint8 QVR_CHECKARCHIVE(PreviewSession &s)
{
    if (clipped(s.global.reportProcedure).isEmpty() || s.internal.noArchive)
        return 0;
    ArchiveFile file;
    if (!s.openExistingArchive(file))
        return 0;
    Record report;
    if (!file.findReport(s.global.reportProcedure, report).ok())
        return 0;
    return file.hasRuns(qint32(report.number(ArchiveReports::ID))) ? 1 : 0;
}

bool archivedReportRow(PreviewSession &s, const QString &reportName, Record &row)
{
    ArchiveFile file;
    if (!s.openExistingArchive(file))
        return false;
    return file.findReport(reportName, row).ok();
}

bool applyArchivedSettings(PreviewSession &s, ArchivedPaper *paper)
{
    Record row;
    if (!archivedReportRow(s, s.global.reportProcedure.trimmed(), row))
        return false;
    using namespace ArchiveReports;
    PreviewSettings &g = s.global;
    InternalGroup &i = s.internal;
    g.twoUpWidth = qint32(row.number(PRNWIDTH2));
    g.twoUpHeight = qint32(row.number(PRNHEIGHT2));
    g.twoUpPaper = qint16(row.number(PRNPAPER2));
    g.twoUpAdjust = quint8(row.number(PRNADJUST2));
    g.fourUpWidth = qint32(row.number(PRNWIDTH4));
    g.fourUpHeight = qint32(row.number(PRNHEIGHT4));
    g.fourUpPaper = qint16(row.number(PRNPAPER4));
    g.fourUpAdjust = quint8(row.number(PRNADJUST4));
    i.twoUpKeepsOrientation = quint8(row.number(PRNREVERSE2));
    g.exportColumnCorrection = qint16(row.number(EXPCOLADJUST));
    g.exportRowCorrection = quint8(row.number(EXPROWADJUST));
    i.renumberPages = quint8(row.number(RENACTIVATE));
    g.firstPageNumber = qint16(row.number(RENSTARTPAGE));
    i.numberPageOfCount = quint8(row.number(RENPAGEOFPAGE));
    g.pageNumberPlaceholder = row.text(RENSEARCHSTRING);
    g.pageCountConnector = row.text(RENCONNECTOR);
    if (paper) {
        paper->paper = qint16(row.number(PAPER));
        paper->height = qint16(row.number(PAPERHEIGHT));
        paper->width = qint16(row.number(PAPERWIDTH));
        paper->landscape = row.text(ORIENTATION) == QLatin1String("L");
    }
    return true;
}

bool exportAvailable() { return true; }

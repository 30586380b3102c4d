#pragma once

// The preview manager's archive and page-text work: the report archive
// (archiving, removal, the archived reports browse and form, archive
// import) and the text read back from page images.
//
// The archive lives in the file that archiveFolder and archiveFileName name
// (see archivefile.h). Its runs are reached only through pvmain's archive
// exports: no report of the programs switches the archive on.

#include "pvbase/pvbase.h"

#include "pvarch/pvarch_export.h"

class Record;

// --- Archiving and removal

// Archives the pages of `pages` (page images, in page order) as a new run
// of the report reportProcedure, with the first 30 characters of
// `description` and 500 of `longDescription`; creates or updates the
// report's row with the session's settings (its orientation only when the
// row is new). With archiveOption set, the newest run of the report with the
// same description is replaced. Shows "Archiving Report" with Cancel when
// `progress` is nonzero. Returns the new run's header ID; 0 when nothing
// was archived: the first page file cannot be read (nothing happens), the
// user cancelled, or the archive could not be written, in which case the
// archive warning has been shown. The run is written whole or not at all.
PVARCH_EXPORT qint32 QVR_ARCHIVEREPORT(PreviewSession &s, const PreviewPageQueue &pages, const QString &description,
                                       const QString &longDescription, quint8 deleteRestriction, quint8 progress);
// Removes run `headerId` (pages and header) in one transaction, showing
// "Removing Archive" when `progress` is nonzero. 1 removed; 0 when the ID is
// 0, the archive or the run does not exist, or the removal failed (then the
// archive warning has been shown and the run is whole).
PVARCH_EXPORT quint8 QVR_REMOVEARCHIVE(PreviewSession &s, qint32 headerId, quint8 progress);
// Whether the report reportProcedure has archived runs (0 when the name is
// blank or the archive is off).
PVARCH_EXPORT quint8 QVR_CHECKARCHIVE(PreviewSession &s);
// Deletes run `headerId` for the archived report form: 0 removed, 1 failed
// (the archive warning has been shown; the run is whole).
PVARCH_EXPORT quint8 DeleteArchivedRun(PreviewSession &s, qint32 headerId);

// --- The report's stored settings

// The report row named `reportName` of the archive in use; false when the
// archive or the row does not exist.
PVARCH_EXPORT bool archivedReportRow(PreviewSession &s, const QString &reportName, Record &row);
// The paper a report row keeps.
struct ArchivedPaper
{
    qint16 paper = 0;
    qint16 height = 0;
    qint16 width = 0;
    bool landscape = false;
};
// Puts the settings of the row of reportProcedure into the session's
// group (2-up and 4-up sheets, export corrections, renumbering) and its
// paper into `paper`. False (nothing changed) when there is no row.
PVARCH_EXPORT bool applyArchivedSettings(PreviewSession &s, ArchivedPaper *paper);

// --- Import

// Copies every run that has pages of the archive `sourceName` into the
// archive in use, in one transaction: reports missing there are added,
// runs and pages get new IDs. With archiveOption set, the newest run of the
// same report and description is replaced by the copy. `logName` (blank:
// none) receives the cross-reference lines "R <old> <new>" and
// "H <old> <new>" (IDs as eight digits) once the import has committed.
// 1 done; 0 when the source cannot be opened, is the archive in use
// (refused with a message), or the import failed (archive warning shown,
// the archive as it was).
PVARCH_EXPORT quint8 QVR_IMPORTARC(PreviewSession &s, const QString &sourceName, const QString &logName);

// --- The archived reports browse

// Shows "Archived Reports" for the runs of reportProcedure and lets the
// user mark runs to retrieve, change a run's descriptions or delete a run.
// Leaves the marked header IDs in MARKQUEUE (ascending) and gResponse 1
// when the user chose Retrieve; otherwise MARKQUEUE empty and gResponse 2.
// Returns "<description>: <date>" when exactly one run was retrieved, else
// blank. Without runs of the report no window opens.
PVARCH_EXPORT QString QVR_ARCHIVESELECT(PreviewSession &s);

// Whether the pages' text can be exported (it can).
PVARCH_EXPORT bool exportAvailable();

#include "pvarch/asciiexport.h"
#include "pvarch/pagetext.h"
#include "pvarch/renumbering.h"

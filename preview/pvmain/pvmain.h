#pragma once

// The report preview and print manager: the one library a program calls.
// Each entry makes a session of its own for the call (see pvbase.h), takes
// the caller's values into it, does the work and returns when it is done.
// Everything runs on the caller's (GUI) thread; the windows the entries open
// are application-modal, so no second report can reach the manager while a
// call is in progress.

#include "pvbase/pvbase.h"

#include <QList>
#include <QString>

#include <optional>

#include "pvmain/pvmain_export.h"

class Report;

// --- Called by the main program for every report

// Asks before the run where the pages go ("Report: " + title): Preview or
// Print, the printer, a memorized printer of the report. Returns a
// PreviewDestination code: DestinationCancelled (0), DestinationPreview (1),
// DestinationPrint (2), or 11/12 when archived pages were put in the queue.
// `NoPrinterSelect` nonzero hides "Select Printer" and the printer set-up tab;
// `PrintPreselected` nonzero makes Print the first choice.
PVMAIN_EXPORT quint8 QVR_DESTINATION(PreviewPageQueue &pages, quint8 NoPrinterSelect, quint8 PrintPreselected,
                                     const PreviewParameterGroup &group,
                                     const std::optional<QString> &text = std::nullopt,
                                     const void *groupReference = nullptr);

// Hands the finished pages over: prints them at once (PVGRPT_DEST 2), through
// the Report Destination window (3), or shows them in the preview window (1),
// where the user pages, zooms, marks, deletes, searches and prints them.
// `report` is the report that made the pages (its paper and orientation; may
// be null). `CallerPrints` nonzero hands the pages back for the caller to
// print (above 9: the pages came from the archive); `FixedWindow` nonzero
// keeps the window maximised; `FlatToolbar` nonzero draws the toolbar flat
// with separators between its groups. Returns 1 when printed (or nothing to
// show), 2 when closed without printing.
PVMAIN_EXPORT qint32 QVR_REPORTPREVIEW(PreviewPageQueue &pages, const PreviewParameterGroup &group,
                                       const Report *report, quint8 CallerPrints, quint8 FixedWindow,
                                       std::optional<quint8> FlatToolbar = std::nullopt,
                                       const std::optional<QString> &text = std::nullopt,
                                       const void *groupReference = nullptr);

// Deletes every page file of the queue and empties it; with the keep-files
// option of the last group handed in with the queue, touches neither.
PVMAIN_EXPORT void QVR_CLEANUPFILES(PreviewPageQueue &pages);

// --- The rest of the programming interface

// The report archive: one file, <archiveFolder>/<archiveFileName> (".tps"
// added when the name has no extension), created when first written.
//
// QVR_ARCHIVE archives the pages as a run of `procedureName` with its
// descriptions and the group's settings (with `replace`, the newest run of
// that report and description gives way); the new run's ID, 0 when nothing
// was archived. QVR_SELECT shows "Archived Reports" of `procedureName` and
// puts the marked runs' IDs into `ids`: 1 when runs were chosen.
// QVR_RETRIEVE rebuilds the page files of run `headerId` (or of the runs
// `ids` names, in order) at the end of `pages`: the number of pages added.
// QVR_DELARCHIVE removes a run (1 removed). QVR_IMPORTARCHIVE copies every
// run of another archive file in, writing the ID cross-reference to
// `logFileName` (1 done). QVR_LOADPROPERTIES puts the paper code, height
// and width (little-endian shorts) and the orientation letter of
// `reportName`'s archive row into the first 7 bytes of `settings` (1
// found; 0 and `settings` untouched otherwise). A failed archive write is
// told to the user and leaves the archive as it was.
PVMAIN_EXPORT qint32 QVR_ARCHIVE(PreviewPageQueue &pages, const QString &procedureName, const QString &description,
                                 const QString &longDescription, const QString &archiveFileName,
                                 const QString &archiveFolder, quint8 deleteRestriction, quint8 replace,
                                 quint8 progress, const PreviewParameterGroup &group, const Report *report,
                                 const std::optional<QString> &text = std::nullopt);
PVMAIN_EXPORT quint8 QVR_SELECT(QList<qint32> &ids, const QString &archiveFileName, const QString &archiveFolder,
                                const QString &procedureName, const QString &restoreHelp, const QString &helpFile,
                                const std::optional<QString> &text = std::nullopt);
PVMAIN_EXPORT qint32 QVR_RETRIEVE(PreviewPageQueue &pages, const QString &archiveFileName, const QString &archiveFolder,
                                  std::optional<qint32> headerId, const QList<qint32> *ids, quint8 option,
                                  const std::optional<QString> &text = std::nullopt);
PVMAIN_EXPORT quint8 QVR_DELARCHIVE(const QString &archiveFileName, const QString &archiveFolder, qint32 headerId,
                                    quint8 progress, const std::optional<QString> &text = std::nullopt);
PVMAIN_EXPORT quint8 QVR_IMPORTARCHIVE(const QString &sourceArchiveFileName, const QString &archiveFileName,
                                       const QString &archiveFolder, const QString &logFileName, quint8 replace,
                                       const std::optional<QString> &text = std::nullopt);
PVMAIN_EXPORT quint8 QVR_LOADPROPERTIES(QByteArray &settings, const QString &archiveFileName,
                                        const QString &archiveFolder, const QString &reportName);

// Exports the pages' text to an ASCII file (<folder>/<fileName>), appended
// to an existing file when `append` is nonzero.
PVMAIN_EXPORT void QVR_EXPORTASCII(PreviewPageQueue &pages, const QString &fileName, const QString &folder,
                                   qint16 columnCorrection, qint16 rowCorrection, const QString &pageSeparator,
                                   quint8 progress, quint8 append, const std::optional<QString> &text = std::nullopt);
// Saves the pages as <folder>/<prefix><nnnn>.WMF.
PVMAIN_EXPORT void QVR_SAVEWMF(PreviewPageQueue &pages, const QString &prefix, const QString &folder, quint8 progress,
                               const std::optional<QString> &text = std::nullopt);
// Multiplies and orders the queue for copies, collation and reverse order.
PVMAIN_EXPORT void QVR_COPIES(PreviewPageQueue &pages, qint32 copies, quint8 collate, quint8 reverse,
                              quint8 progressWindow, const std::optional<QString> &text = std::nullopt);
// Writes the page numbers over `placeholder` in the page files: "n" or, with
// `pageOfPage`, "n <connector> m", numbering from `startPage`; `option`
// nonzero scans the files as plain bytes. A `text` of "$$$" and five digits
// renumbers the pages from that entry on as a document of their own (an
// entry beyond the queue does nothing).
PVMAIN_EXPORT void QVR_RENUMBER(PreviewPageQueue &pages, const QString &placeholder, quint8 pageOfPage,
                                const QString &connector, qint16 startPage, quint8 mode, quint8 option,
                                const std::optional<QString> &text = std::nullopt);
// Merges `source` into `target`: appended (append nonzero) or entry i at
// position i x stride. Stride 1 does nothing.
PVMAIN_EXPORT void QVR_SHUFFLE(PreviewPageQueue &target, const PreviewPageQueue &source, quint8 append, quint8 stride);
// Gives every page file a new name of its own (renamed, or copied when
// `copy` is 1). 0 done, 1 failed (entries renamed so far keep their names).
PVMAIN_EXPORT quint8 QVR_SHUFFLEREN(PreviewPageQueue &pages, std::optional<quint8> copy = std::nullopt);

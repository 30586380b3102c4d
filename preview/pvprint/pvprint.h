#pragma once

// The preview manager's printing: the state set-up of each call, the printing
// engine (page images, or 2-up and 4-up sheets made of them, through the one
// paintPage onto the process's printer, or into a PDF file), and the
// post-processing of a page list (marked pages, saved metafiles, copies,
// collation, reverse order).

#include "pvbase/pvbase.h"

#include <QStringList>

#include "pvprint/pvprint_export.h"

// Resets the values of one print run in `s.internal`.
PVPRINT_EXPORT void QVR_CLEARNONPASSED(PreviewSession &s);
// Unpacks the option bytes of `s.global` into `s.internal` and gives a
// non-blank archive folder its trailing separator.
PVPRINT_EXPORT void QVR_LOADINTERNAL(PreviewSession &s);
// Does nothing.
PVPRINT_EXPORT void QVR_DEBUGX();

// Reads what the current printer can do into the capability flags.
PVPRINT_EXPORT void QVR_SUPPORTS(PreviewSession &s);

// Prints every page of `pages` (or the marked ones) one, two or four to a
// sheet (pagesPerSheet 1, 2, 3), with copies, collation and reverse order,
// showing the "Printing" window with Cancel. Both sides (duplex): in one
// job where the printer has a duplex unit, otherwise in two passes after
// the duplex wizard, with a re-insert prompt between them; a file is
// written once in page order, under a temporary name, and takes the file's
// name only at the end of the run. Every page of a sheet is read before the
// sheet is begun. Returns 1 when the run took place (also when the user
// cancelled it), 0 when the duplex wizard was cancelled, when the printer
// could not be used (`printerFailed`) and when the run stopped before a page
// that cannot be read (`pageFailed`: the sheets before it went to the
// printer, no later pass or copy follows, a file is left as it was); the
// error has been shown, naming the page (its number in `pages`) and what was
// printed. With `restore` (or "Print && Remain") the queue is given back as
// it was. The files of the pages a print of the marked pages leaves out are
// removed once the run took place; a run that returns 0 removes none.
PVPRINT_EXPORT quint8 QVR_PRINTALL(PreviewSession &s, PreviewPageQueue &pages, quint8 restore);
// Prints one page image, copies times; `pages` names its number in a
// message. False, with the error shown, when the printer could not be used
// (`printerFailed`) or the page cannot be read (`pageFailed`: nothing
// printed); a file is left as it was then.
PVPRINT_EXPORT bool QVR_PRINTONE(PreviewSession &s, const PreviewPageQueue &pages, const QString &file);

// Prepares a page list for printing: the marked pages only, saved
// metafiles, copies, collation and reverse order; `toFile` nonzero: the job
// goes to a file, so no copies are put into the list.
PVPRINT_EXPORT void QVR_FIXREPORT(PreviewSession &s, QStringList &pages, quint8 toFile);
// Copies each page to <directory>/<prefix><nnnn>.WMF (an existing file is
// replaced). Stops at the first page that cannot be copied, with a message.
PVPRINT_EXPORT void QVR_SAVEWMF2(PreviewSession &s, const QStringList &pages, const QString &prefix,
                                 const QString &directory, quint8 showWindow);
// Multiplies the list for copies (collated: 1..n, 1..n; else 1,1,2,2) and
// reverses it when asked.
PVPRINT_EXPORT void QVR_COPIES2(PreviewSession &s, QStringList &pages, qint32 copies, quint8 collate, quint8 reverse,
                                quint8 showWindow);

// The name a saved page gets: <directory>/<prefix><nnnn>.WMF.
PVPRINT_EXPORT QString savedPageName(const QString &directory, const QString &prefix, int position);

// Writes the page-number placeholder (PVGSTRINGTEXT) back at `position` of
// `file` after printing, only when the bytes there are still the number text
// that was written (`written`) and lie inside the file. Position 0 does
// nothing.
void RestorePlaceholder(PreviewSession &s, const QString &file, qint64 position, const QByteArray &written);

// RestorePlaceholder for every position the last renumbering recorded in
// the session's RENUMQUEUE.
void restorePlaceholders(PreviewSession &s);

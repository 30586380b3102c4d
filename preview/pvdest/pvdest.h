#pragma once

// The preview manager's windows before and at printing: the destination
// question before a report runs ("Report: <title>") and the Report
// Destination window. Both are application-modal.

#include "pvbase/pvbase.h"

#include <QString>

#include "pvdest/pvdest_export.h"

// Asks Preview or Print and the printer before the run. Returns
// DestinationCancelled, DestinationPreview or DestinationPrint (plus 10
// when archived pages were fetched into `pages`).
PVDEST_EXPORT quint8 QVR_PREDESTINATION(PreviewSession &s, PreviewPageQueue &pages, quint8 noPrinterSelect,
                                        quint8 printPreselected);

// The answer of the Report Destination window.
struct DestinationReply
{
    bool cancelled = true;
    int copies = 0;
    bool remain = false; // "Print && Remain"
    bool toFile = false;
    QString fileName; // full length, when toFile
};

// Shows the Report Destination window for the pages of `pages`; the choices
// go into `s` as well.
PVDEST_EXPORT DestinationReply QVR_REDIRECT(PreviewSession &s, PreviewPageQueue &pages);

// --- The preview's small dialogs (each modal; none reads or writes a file)

// "Go To Page": the page chosen (1 to `pageCount`), 0 when cancelled.
PVDEST_EXPORT qint32 QVR_JUMPPAGE(qint32 pageCount);

// "Mark Pages by Range": 11 characters, from (5, left-justified), thru (5)
// and delete unmarked ("0" or "1"); a from of 0 means cancelled.
PVDEST_EXPORT QString QVR_MARKRANGE(qint32 pageCount);

// "Page Search": edits the 34-character search text (30 characters of text,
// then match case, whole word, mark all pages found and delete unmarked
// pages, each "0" or "1") and returns it; 34 blanks when cancelled. Clears
// quickSearch and sets it when quick search is chosen (offered only with
// offerQuickSearch).
PVDEST_EXPORT QString QVR_SEARCHTEXT(PreviewSession &s, const QString &searchText);

// The two fixed questions: 1 "Cancel report and exit?", 2 the deletion of
// the unmarked pages. Answers 2 (Yes) or 4 (No); any other code asks
// nothing and answers 0.
enum PreviewQuestion : qint32 { QuestionExit = 1, QuestionDeleteUnmarked = 2 };
PVDEST_EXPORT qint32 QVR_MESSAGE(qint32 code);

// " DEVELOPER CALL ": shows what the preview would hand to a caller's own
// page action: the number of pages and of marked pages, and the arguments.
PVDEST_EXPORT void QVR_DEVELOPER(PreviewSession &s, const PreviewPageQueue &pages, qint32 firstPage, qint32 lastPage,
                                 quint8 pagesOnScreen, quint8 pageSelected, qint16 menuChoice);

// --- "View and Print Defaults"

// The user's viewing and printing defaults for the report whose user-INI
// section is `sectionName` ("<report title>15"; at most 32 characters are
// used), written to the INI file userIniFile. A blank section name opens
// no window. The orientation is taken from landscape (`orientation`, "L"
// or "P", is accepted for callers that pass it). Changes pageKeysScroll in
// place; copies is as before when cancelled.
PVDEST_EXPORT void QVR_USERDEFAULTS(PreviewSession &s, const QString &sectionName,
                                    const QString &orientation = QString());

// --- Duplex

// The duplex questions of the printing (the answers are kept per printer in
// the user INI file, section "qvr_DuplexPrinting", key "<printer> on <port>",
// four characters "1" yes or "0" no: face up, fed by hand, tray side up,
// confirmed). Mode 1: the "Duplex Printing Wizard" before the first pass;
// returns the four answers, or "" when the user cancelled (nothing is
// written). Mode 2: the closing question "Did this duplex report print
// correctly?"; stores the answer and returns "".
PVDEST_EXPORT QString QVR_ASKDUPLEX(PreviewSession &s, quint8 mode);
// Asks the user to put the printed stack back ("Duplex Printing (Pass 2)"),
// naming `pages` when not blank. True: Continue; false: the rest of the
// report is cancelled (after "Are you sure?").
PVDEST_EXPORT bool QVR_DUPLEXPROMPT(PreviewSession &s, const QString &pages);

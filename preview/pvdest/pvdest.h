#pragma once

// The preview manager's windows before and at printing: the destination
// question before a report runs ("Report: <title>") and the Report
// Destination window. Both are application-modal.

#include "pvbase.h"

#include <QString>

#define PVDEST_EXPORT __attribute__((visibility("default")))

// Asks Preview or Print and the printer before the run. Returns
// DestinationCancelled, DestinationPreview or DestinationPrint (plus 10
// when archived pages were fetched into `pages`).
PVDEST_EXPORT quint8 QVR_PREDESTINATION(PreviewSession &s, PreviewPageQueue &pages,
                                        quint8 noPrinterSelect, quint8 printPreselected);

// The answer of the Report Destination window.
struct DestinationReply
{
    bool cancelled = true;
    int copies = 0;
    bool remain = false;   // "Print && Remain"
    bool toFile = false;
    QString fileName;      // full length, when toFile
};

// Shows the Report Destination window for the pages of `pages`; the choices
// go into `s` as well.
PVDEST_EXPORT DestinationReply QVR_REDIRECT(PreviewSession &s, PreviewPageQueue &pages);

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

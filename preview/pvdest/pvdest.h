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

#pragma once

// The user's viewing and printing defaults read from the user INI file
// (userIniFile): the global sections "Thumb15" and "PrintPreview15" and
// the report's own section "<report title>15", whose values override the
// global ones. The preview reads them when it starts and again after the
// "View and Print Defaults" window (QVR_USERDEFAULTS) has closed.

#include "pvbase/pvbase.h"

#include <QColor>
#include <QString>

// What the preview window takes from the defaults (the print defaults go
// into the session's groups).
struct PreviewViewDefaults
{
    // Marker colours as stored: a Windows RGB value (red in the low byte).
    qint32 unmarkedColour = 12632256;
    qint32 markedColour = 255;
    // Zoomed thumbnail of a portrait / landscape report: 1 best fit without
    // scrolling, otherwise a percentage.
    qint32 zoomSize = 1, zoomSizeLand = 1;
    // Full page of a portrait / landscape report: 1 full width, 2 full
    // height, otherwise a percentage (0 is taken as 100).
    qint32 defaultSize = 1, defaultSizeLand = 1;
    // The view the preview starts with: 1 full page, 2, 3, 4 the 2-, 4- and
    // 6-page thumbnail view.
    qint32 optionSequence = 1;
    // Nonzero: single pages cannot be deleted.
    qint32 standardDelete = 0;
    // Zoom step in percent.
    qint32 zoomStepSize = 10;
    // The 2-, 4- and 6-page thumbnail views are offered.
    bool pageView2 = true, pageView4 = true, pageView6 = true;

    // The sizes for the report's orientation.
    qint32 zoomSizeFor(bool landscape) const { return landscape ? zoomSizeLand : zoomSize; }
    qint32 defaultSizeFor(bool landscape) const { return landscape ? defaultSizeLand : defaultSize; }
    QColor unmarked() const { return colourFromIni(unmarkedColour); }
    QColor marked() const { return colourFromIni(markedColour); }

    static QColor colourFromIni(qint32 rgb) { return QColor(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF); }
};

// The report's section of the user INI: the title without trailing blanks
// followed by "15", at most 32 characters.
QString reportSectionName(const QString &reportTitle);

// Reads the defaults for the report whose section is `section` (the INI file
// is userIniFile of `s`). Also sets pageKeysScroll and, unless
// keepCallerPrintOptions is set for a report printed at once (destination 2),
// the report's print defaults: copies, forwardOrder, collate,
// duplex, pagesPerSheet and sheetBorder. "ZoomStepSize" and "PageView" are
// taken from the report's section, else from "PrintPreview15", else 10 and
// all three views. Every number is held to what its control in the defaults
// and destination windows allows (userinivalues.h).
PreviewViewDefaults loadUserDefaults(PreviewSession &s, const QString &section);

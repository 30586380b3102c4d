/*
 * Prepares the internal group of a preview session for a print run. One routine clears the values
 * a caller supplies for each run: printer, paper, output file, marked pages and the printing
 * lines. The other unpacks the six option bytes of the global settings into single flags and
 * tidies the archive folder path. QVR_DEBUGX does nothing.
 */
#include "pvprint.h"

// Sets each value a caller passes in to zero or empty, so values from an earlier run do not carry
// over; the flags unpacked by QVR_LOADINTERNAL are left as they are.
void QVR_CLEARNONPASSED(PreviewSession &s)
{
    InternalGroup &i = s.internal;
    i.archiveOption = 0;
    i.printerChanged = 0;
    i.zoomPercent = 0;
    i.printerName.clear();
    i.printerPort.clear();
    i.printToFile = 0;
    i.outputFile.clear();
    i.printPageCount = 0;
    i.markedOnly = 0;
    i.printMode.clear();
    i.canOrient = i.canPaper = i.canPaperHeight = i.canPaperWidth = 0;
    i.canCopies = i.canDuplex = 0;
    i.landscape = 0;
    i.paper = i.paperHeight = i.paperWidth = 0;
    i.printAndRemain = 0;
    i.printingLine1.clear();
    i.printingLine2.clear();
    i.printingCounter.clear();
}

void QVR_LOADINTERNAL(PreviewSession &s)
{
    const PreviewSettings &g = s.global;
    InternalGroup &i = s.internal;
    // Every bit of these bytes is tested below except 04h and 20h of the first byte and 02h of the
    // sixth.
    const quint8 o1 = g.options1, o2 = g.options2, o3 = g.options3, o4 = g.options4, o5 = g.options5, o6 = g.options6;
    // Each boolean holds its masked bit; bit 20h of the first byte (keep the
    // page files) is read from the group where it is needed.
    i.archivedPages = o1 & 0x01;
    i.leaveWithoutAsking = o1 & 0x02;
    i.exportAppends = o1 & 0x08;
    i.offerSelectPrinter = o1 & 0x10;
    i.hideSearchButtons = o1 & 0x40;
    i.hideMarkButtons = o1 & 0x80;

    i.hideDefaultsButton = o2 & 0x01;
    i.hideHelpButton = o2 & 0x02;
    i.hideThumbnailButtons = o2 & 0x04;
    i.hidePrintOneButton = o2 & 0x08;
    i.hideCopies = o2 & 0x10;
    i.hideCollate = o2 & 0x20;
    i.hideReverseOrder = o2 & 0x40;
    i.hideDuplex = o2 & 0x80;

    i.offerPagesPerSheet = o3 & 0x01;
    i.twoUpKeepsOrientation = o3 & 0x02;
    i.searchByColumn = o3 & 0x04;
    i.renumberPages = o3 & 0x08;
    i.numberPageOfCount = o3 & 0x10;
    i.savePages = o3 & 0x20;
    i.savePagesAtSetup = o3 & 0x40;
    i.savePagesProgress = o3 & 0x80;

    i.exportText = o4 & 0x01;
    i.exportAtSetup = o4 & 0x02;
    i.exportProgress = o4 & 0x04;
    i.mustPrint = o4 & 0x08;
    i.pagesLocked = o4 & 0x10;
    i.quickPrint = o4 & 0x20;
    i.directPrint = o4 & 0x40;

    i.callerPopups = o5 & 0x01;
    i.showExtraButton = o5 & 0x02;
    i.extraButtonPicksPage = o5 & 0x04;
    i.duplex = o5 & 0x08;
    i.collate = o5 & 0x10;
    i.keepCallerPrintOptions = o5 & 0x40;
    i.printerDialogFlag = o5 & 0x80;

    i.offerExport = o6 & 0x01;
    i.fourUpDownFirst = o6 & 0x04;
    i.ownPageNumber = o6 & 0x08;
    i.offerMemorizedPrinter = o6 & 0x10;
    i.offerQuickSearch = o6 & 0x20;
    i.quickRenumber = o6 & 0x40;
    i.useArchivedSettings = o6 & 0x80;

    // The two inverted ones.
    i.noArchive = (o4 & 0x80) ? 0 : 1;
    i.forwardOrder = (o5 & 0x20) ? 0 : 1;

    // Quick search always starts off, whatever the option bytes hold.
    i.quickSearch = 0;

    // The folder is tidied in place in the global settings, not only in the internal group.
    // Trailing spaces are cut, and a slash is added unless the path already ends in a slash or
    // backslash, so "C:\Arc  " becomes "C:\Arc/". An empty folder stays empty.
    QString &arc = s.global.archiveFolder;
    while (arc.endsWith(QLatin1Char(' ')))
        arc.chop(1);
    if (!arc.isEmpty() && !arc.endsWith(QLatin1Char('/')) && !arc.endsWith(QLatin1Char('\\')))
        arc += QLatin1Char('/');
}

void QVR_DEBUGX() { }

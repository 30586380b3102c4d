#include "pvprint.h"
#include "pvarch.h"
#include "printingwindow.h"

#include "dialogservice.h"
#include "globalprinter.h"
#include "report.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPainter>
#include <QPrinter>
#include <QTimer>

namespace {

bool printingToFile(const PreviewSession &s)
{
    return s.internal.PVIPRINTTOFILE && !s.internal.PVIOUTPUTFILE.trimmed().isEmpty();
}

// Sets the process's printer up for one job; the caller restores it after.
void setUpJob(PreviewSession &s, QPrinter &printer, int copies, const QString &jobName)
{
    GlobalPrinter &gp = GlobalPrinter::instance();
    const InternalGroup &i = s.internal;
    const PrnSetupGroup &p = s.prnSetup;
    if (!i.PVIPRINTERCHANGED && !p.PSGDEVICE.trimmed().isEmpty())
        gp.setDeviceName(p.PSGDEVICE.trimmed()); // a printer that is gone: the current one prints
    gp.setPrintToFile(printingToFile(s), previewPath(i.PVIOUTPUTFILE.trimmed()));
    gp.setLandscape(i.PVILANDSCAPE);
    if (p.PSGPAPER != 0 && p.PSGPAPER != 256)
        gp.setPaper(p.PSGPAPER);
    else if (p.PSGPAPERWIDTH > 0 && p.PSGPAPERHEIGHT > 0)
        gp.setPaperSize(QSize(p.PSGPAPERWIDTH, p.PSGPAPERHEIGHT));
    if (!i.PVIPRINTERCHANGED)
        gp.setPaperBin(p.PSGPAPERBIN);
    gp.setCopies(copies);
    // Both sides in one pass where the printer does it; a file is written
    // once, in page order.
    if (!printingToFile(s))
        gp.setDuplex(i.PVIDUPLEX ? 2 : 1);
    printer.setDocName(jobName);
    printer.setFullPage(true);
}

void printerError(PreviewSession &s, QPrinter &printer)
{
    const QString where = printer.outputFileName().isEmpty() ? printer.printerName() : printer.outputFileName();
    showMessage(s.text(QStringLiteral("Messages"), QStringLiteral("PrinterErrorTitle"), QStringLiteral("Printer Error")),
                s.text(QStringLiteral("Messages"), QStringLiteral("PrinterError"),
                       QStringLiteral("The report could not be printed on"))
                        + QStringLiteral(" ") + where + QStringLiteral(".|")
                        + s.text(QStringLiteral("Messages"), QStringLiteral("PrinterErrorKept"),
                                 QStringLiteral("The pages are kept; choose another printer or file and print again.")));
}

void paintSheet(QPainter &painter, QPrinter &printer, const QString &page)
{
    const QRectF sheet = printer.pageLayout().fullRectPixels(printer.resolution());
    if (page.trimmed().isEmpty())
        painter.fillRect(sheet, Qt::white);
    else
        paintPage(page, painter, sheet);
}

// Restores the printer's settings when the job is over.
class PrinterSettingsGuard
{
public:
    PrinterSettingsGuard() : m_saved(GlobalPrinter::instance().snapshot()) {}
    ~PrinterSettingsGuard() { GlobalPrinter::instance().restore(m_saved); }

private:
    QByteArray m_saved;
};

} // namespace

void QVR_SUPPORTS(PreviewSession &s)
{
    const PrinterCapabilities caps = GlobalPrinter::instance().capabilities();
    InternalGroup &i = s.internal;
    i.PVICANORIENT = caps.orientation;
    i.PVICANPAPER = caps.paper;
    i.PVICANPAPERHEIGHT = caps.paperHeight;
    i.PVICANPAPERWIDTH = caps.paperWidth;
    i.PVICANCOPIES = caps.copies;
    i.PVICANDUPLEX = caps.duplex;
}

quint8 QVR_PRINTALL(PreviewSession &s, PreviewPageQueue &pages, quint8 restore)
{
    InternalGroup &i = s.internal;
    if (i.PVIPRINTERCHANGED)
        QVR_SUPPORTS(s);
    const int timerGroups = qMax<int>(1, s.global.PVGTIMERCOUNT);
    const int groupPages = qMax<int>(1, s.global.PVGPRINTCOUNT);

    PrintingWindow window(s, s.text(QStringLiteral("WindowTitles"), QStringLiteral("Printing1UP"),
                                    QStringLiteral("Printing")));
    window.setToFile(printingToFile(s));
    window.showNow();

    QStringList work = pages.files;
    QVR_FIXREPORT(s, work, printingToFile(s) ? 1 : 0);

    const int total = int(work.size());
    window.setCancelEnabled(!i.PVINOCANCEL);
    window.setAnimated(total > 30);
    window.setProgress(7);

    PrinterSettingsGuard guard;
    QPrinter &printer = GlobalPrinter::instance().printer();
    const int jobCopies = (printingToFile(s) || !i.PVICANCOPIES) ? 1 : qMax<int>(1, s.global.PVGCOPIES);
    setUpJob(s, printer, jobCopies, s.global.PVGREPORTTITLE.trimmed());

    QPainter painter;
    if (total > 0 && !painter.begin(&printer)) {
        window.finish();
        restorePlaceholders(s);
        printerError(s, printer);
        return 0;
    }
    window.startPrinting();

    // One group of pages per timer turn, so the window repaints and Cancel
    // is heard between groups.
    int next = 0;
    bool failed = false;
    QEventLoop loop;
    QTimer timer;
    timer.setInterval(0);
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
        if (window.cancelled()) {
            loop.quit();
            return;
        }
        // At most about 40 ms per turn, whatever the group sizes, so the
        // frame never waits long for its events.
        QElapsedTimer slice;
        slice.start();
        for (int g = 0; g < timerGroups && next < total && !slice.hasExpired(40); ++g) {
            window.setStatus(next + 1);
            for (int k = 0; k < groupPages && next < total && (k == 0 || !slice.hasExpired(40)); ++k) {
                window.advanceAnimation();
                if (next > 0 && !printer.newPage()) {
                    failed = true;
                    loop.quit();
                    return;
                }
                paintSheet(painter, printer, work.at(next));
                ++next;
            }
            window.setProgress(5 + 93 * next / total);
        }
        if (next >= total)
            loop.quit();
    });
    QObject::connect(&window, &PrintingWindow::cancelRequested, &loop, &QEventLoop::quit);
    if (total > 0) {
        timer.start();
        loop.exec();
        timer.stop();
        if (!painter.end())
            failed = true;
    }
    if (window.cancelled())
        window.showCancelled();
    window.setProgress(100);

    if (failed) {
        window.finish();
        restorePlaceholders(s);
        printerError(s, printer);
        return 0;
    }
    if (i.PVIPRINTREMAIN || restore)
        pages.files = s.saveQueue;
    restorePlaceholders(s);
    s.renumQueue.clear();
    s.saveQueue.clear();
    window.finish();
    return 1;
}

bool QVR_PRINTONE(PreviewSession &s, const PreviewPageQueue &, const QString &file)
{
    if (s.internal.PVIPRINTERCHANGED)
        QVR_SUPPORTS(s);
    PrintingWindow window(s, s.text(QStringLiteral("WindowTitles"), QStringLiteral("Print1Page"),
                                    QStringLiteral("Printing 1 Page")));
    window.setToFile(printingToFile(s));
    window.setCancelEnabled(false);
    window.setProgress(10);
    window.showNow();

    PrinterSettingsGuard guard;
    QPrinter &printer = GlobalPrinter::instance().printer();
    const bool printerCopies = s.internal.PVICANCOPIES && !printingToFile(s);
    const int copies = qMax<int>(1, s.global.PVGCOPIES);
    setUpJob(s, printer, printerCopies ? copies : 1,
             QStringLiteral("(1)") + s.global.PVGREPORTTITLE.trimmed());
    window.setProgress(20);
    QPainter painter;
    if (!painter.begin(&printer)) {
        window.finish();
        printerError(s, printer);
        return false;
    }
    const int sheets = printerCopies ? 1 : (printingToFile(s) ? 1 : copies);
    if (printerCopies)
        s.global.PVGCOPIES = 1;
    bool ok = true;
    for (int k = 1; k <= sheets && ok; ++k) {
        QCoreApplication::processEvents();
        if (k > 1)
            ok = printer.newPage();
        if (ok)
            paintSheet(painter, printer, file);
        window.setProgress(30 + 60 * k / sheets);
    }
    ok = painter.end() && ok;
    window.setProgress(100);
    window.finish();
    if (!ok)
        printerError(s, printer);
    return ok;
}

#include "duplex.h"
#include "printingwindow.h"
#include "pvarch/pvarch.h"
#include "pvdest/pvdest.h"
#include "pvprint.h"
#include "sheets.h"

#include "framework/dialogservice.h"
#include "framework/globalprinter.h"
#include "framework/jobrunner.h"
#include "report/report.h"

#include <QPainter>
#include <QPrinter>

#include <memory>

namespace {

bool printingToFile(const PreviewSession &s)
{
    return s.internal.printToFile && !s.internal.outputFile.trimmed().isEmpty();
}

// Sets the process's printer up for one job; the caller restores it after.
// `sheet`, for 2-up and 4-up, gives the sheet's paper and orientation.
void setUpJob(PreviewSession &s, QPrinter &printer, int copies, const QString &jobName,
              const SheetSettings *sheet = nullptr, bool printerDuplex = false)
{
    GlobalPrinter &gp = GlobalPrinter::instance();
    const InternalGroup &i = s.internal;
    const PrnSetupGroup &p = s.prnSetup;
    if (!i.printerChanged && !p.PSGDEVICE.trimmed().isEmpty())
        gp.setDeviceName(p.PSGDEVICE.trimmed()); // a printer that is gone: the current one prints
    gp.setPrintToFile(printingToFile(s), previewPath(i.outputFile.trimmed()));
    if (sheet) {
        gp.setLandscape(sheet->landscape);
        if (sheet->paperCode != 0)
            gp.setPaper(sheet->paperCode);
        else
            gp.setPaperSize(sheet->paper);
    } else {
        gp.setLandscape(i.landscape);
        if (p.PSGPAPER != 0 && p.PSGPAPER != 256)
            gp.setPaper(p.PSGPAPER);
        else if (p.PSGPAPERWIDTH > 0 && p.PSGPAPERHEIGHT > 0)
            gp.setPaperSize(QSize(p.PSGPAPERWIDTH, p.PSGPAPERHEIGHT));
    }
    if (!i.printerChanged)
        gp.setPaperBin(p.PSGPAPERBIN);
    gp.setCopies(copies);
    // Both sides in one job where the printer does it; otherwise in two
    // passes, one side per job. A file is written once, in page order.
    gp.setDuplex(printerDuplex ? 2 : 1);
    printer.setDocName(jobName);
    printer.setFullPage(true);
}

void printerError(PreviewSession &s, QPrinter &printer)
{
    const QString where = printer.outputFileName().isEmpty() ? printer.printerName() : printer.outputFileName();
    showMessage(
        s.text(QStringLiteral("Messages"), QStringLiteral("PrinterErrorTitle"), QStringLiteral("Printer Error")),
        s.text(QStringLiteral("Messages"), QStringLiteral("PrinterError"),
               QStringLiteral("The report could not be printed on"))
            + QStringLiteral(" ") + where + QStringLiteral(".|")
            + s.text(QStringLiteral("Messages"), QStringLiteral("PrinterErrorKept"),
                     QStringLiteral("The pages are kept; choose another printer or file and print again.")));
}

// Restores the printer's settings when the job is over.
class PrinterSettingsGuard
{
public:
    PrinterSettingsGuard()
        : m_saved(GlobalPrinter::instance().snapshot())
    { }
    ~PrinterSettingsGuard() { GlobalPrinter::instance().restore(m_saved); }

private:
    QByteArray m_saved;
};

} // namespace

void QVR_SUPPORTS(PreviewSession &s)
{
    const PrinterCapabilities caps = GlobalPrinter::instance().capabilities();
    InternalGroup &i = s.internal;
    i.canOrient = caps.orientation;
    i.canPaper = caps.paper;
    i.canPaperHeight = caps.paperHeight;
    i.canPaperWidth = caps.paperWidth;
    i.canCopies = caps.copies;
    i.canDuplex = caps.duplex;
}

quint8 QVR_PRINTALL(PreviewSession &s, PreviewPageQueue &pages, quint8 restore)
{
    InternalGroup &i = s.internal;
    i.printerFailed = 0;
    if (i.printerChanged)
        QVR_SUPPORTS(s);
    const int up = s.global.pagesPerSheet == 2 ? 2 : (s.global.pagesPerSheet == 3 ? 4 : 1);
    const bool toFile = printingToFile(s);
    const bool bothSides = i.duplex && !toFile;
    const bool printerDuplex = bothSides && i.canDuplex;
    const bool twoPass = bothSides && !i.canDuplex;

    DuplexAnswers answers;
    if (twoPass) {
        const QString asked = QVR_ASKDUPLEX(s, 1);
        if (asked.isEmpty())
            return 0;
        answers = DuplexAnswers::fromString(asked);
    }

    const QString title
        = up == 2
              ? s.text(QStringLiteral("WindowTitles"), QStringLiteral("Printing2UP"), QStringLiteral("Printing 2UP"))
          : up == 4
              ? s.text(QStringLiteral("WindowTitles"), QStringLiteral("Printing4UP"), QStringLiteral("Printing 4UP"))
              : s.text(QStringLiteral("WindowTitles"), QStringLiteral("Printing1UP"), QStringLiteral("Printing"));
    PrintingWindow window(s, title);
    window.setToFile(toFile);
    std::unique_ptr<SheetRenderer> renderer;
    SheetSettings sheet;
    if (up > 1) {
        sheet = sheetSettings(s, up);
        window.setSheetPicture(up, sheet.landscape);
    }
    window.showNow();

    // The list: pages or sheets, multiplied and ordered for the copies;
    // printed on both sides, it pairs up backs and fronts.
    QStringList work = pages.files;
    preparePages(s, work);
    const QList<PrintEntry> list = printList(s, work, up, toFile, i.canCopies && !twoPass);
    if (up > 1) {
        renderer = std::make_unique<SheetRenderer>(sheet);
        renderer->layOut(list, up == 2 ? s.global.twoUpAdjust : s.global.fourUpAdjust, i.fourUpDownFirst);
    }

    const int total = int(list.size());
    window.setCancelEnabled(!i.mustPrint);
    window.setAnimated(total > 30);
    window.setProgress(7);

    PrinterSettingsGuard guard;
    QPrinter &printer = GlobalPrinter::instance().printer();
    const int jobCopies = (toFile || !i.canCopies || twoPass) ? 1 : qMax<int>(1, s.global.copies);
    setUpJob(s, printer, jobCopies, s.global.reportTitle.trimmed(), up > 1 ? &sheet : nullptr, printerDuplex);

    int printed = 0;
    bool failed = false;
    // One job: the entries at `indices` of the list, drawn on a worker
    // thread while the window paints, counts the pages and hears Cancel.
    // The printer and the renderer belong to the work until it is over.
    auto job = [&](const QList<int> &indices) {
        if (window.cancelled() || failed)
            return false;
        if (indices.isEmpty())
            return true;
        const int before = printed;
        int done = 0;
        JobRunner runner;
        window.follow(runner);
        // How far the run is, and the page now printing.
        const auto report = [&](JobControl &control, int pagesDone) {
            control.report(5 + 93 * (before + pagesDone) / qMax(1, total),
                           qMin(before + pagesDone + 1, qMax(1, total)));
        };
        runner.run([&](JobControl &control) {
            QPainter painter;
            if (!painter.begin(&printer)) {
                failed = true;
                return;
            }
            report(control, 0);
            const int count = int(indices.size());
            for (; done < count && !control.cancelled(); ++done) {
                if (done > 0 && !printer.newPage()) {
                    failed = true;
                    break;
                }
                const PrintEntry &entry = list.at(indices.at(done));
                QString page = entry.value(0);
                if (renderer) {
                    const Result<QString> rendered = renderer->render(entry);
                    if (!rendered) {
                        failed = true;
                        break;
                    }
                    page = *rendered;
                }
                (void)paintPageOnSheet(page, painter, printer.pageLayout(), printer.resolution());
                report(control, done + 1);
            }
            if (!painter.end())
                failed = true;
        });
        printed = before + done;
        window.setProgress(5 + 93 * printed / qMax(1, total));
        return !failed && !window.cancelled();
    };

    if (twoPass && total > 1) {
        runDuplexPasses(s, total, up, answers, job);
    } else if (total > 0) {
        QList<int> all;
        all.reserve(total);
        for (int k = 0; k < total; ++k)
            all.append(k);
        job(all);
    }
    if (window.cancelled())
        window.showCancelled();
    window.setProgress(100);

    if (failed) {
        window.finish();
        restorePlaceholders(s);
        printerError(s, printer);
        i.printerFailed = 1;
        return 0;
    }
    if (i.printAndRemain || restore)
        pages.files = s.saveQueue;
    restorePlaceholders(s);
    s.renumQueue.clear();
    s.saveQueue.clear();
    window.finish();
    return 1;
}

bool QVR_PRINTONE(PreviewSession &s, const PreviewPageQueue &, const QString &file)
{
    if (s.internal.printerChanged)
        QVR_SUPPORTS(s);
    PrintingWindow window(
        s, s.text(QStringLiteral("WindowTitles"), QStringLiteral("Print1Page"), QStringLiteral("Printing 1 Page")));
    window.setToFile(printingToFile(s));
    window.setCancelEnabled(false);
    window.setProgress(10);
    window.showNow();

    PrinterSettingsGuard guard;
    QPrinter &printer = GlobalPrinter::instance().printer();
    const bool printerCopies = s.internal.canCopies && !printingToFile(s);
    const int copies = qMax<int>(1, s.global.copies);
    setUpJob(s, printer, printerCopies ? copies : 1, QStringLiteral("(1)") + s.global.reportTitle.trimmed());
    window.setProgress(20);
    const int sheets = printerCopies ? 1 : (printingToFile(s) ? 1 : copies);
    // Drawn on a worker thread while the window paints.
    bool begun = false;
    bool ok = true;
    JobRunner runner;
    window.follow(runner);
    runner.run([&](JobControl &control) {
        QPainter painter;
        begun = painter.begin(&printer);
        if (!begun)
            return;
        for (int k = 1; k <= sheets && ok; ++k) {
            if (k > 1)
                ok = printer.newPage();
            if (ok)
                (void)paintPageOnSheet(file, painter, printer.pageLayout(), printer.resolution());
            control.report(30 + 60 * k / sheets);
        }
        ok = painter.end() && ok;
    });
    if (!begun) {
        window.finish();
        printerError(s, printer);
        return false;
    }
    if (printerCopies)
        s.global.copies = 1;
    window.setProgress(100);
    window.finish();
    if (!ok)
        printerError(s, printer);
    return ok;
}

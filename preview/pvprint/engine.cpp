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
#include "runtime/filereplace.h"

#include <QFileInfo>
#include <QPainter>
#include <QPrinter>

#include <memory>
#include <optional>

namespace {

bool printingToFile(const PreviewSession &s)
{
    return s.internal.printToFile && !s.internal.outputFile.trimmed().isEmpty();
}

// The file a job prints to (blank: the printer).
QString outputFileOf(const PreviewSession &s)
{
    return printingToFile(s) ? previewPath(s.internal.outputFile.trimmed()) : QString();
}

// Sets the process's printer up for one job, printing into `file` (blank:
// on the printer); the caller restores it after. `sheet`, for 2-up and
// 4-up, gives the sheet's paper and orientation.
void setUpJob(PreviewSession &s, QPrinter &printer, const QString &file, int copies, const QString &jobName,
              const SheetSettings *sheet = nullptr, bool printerDuplex = false)
{
    GlobalPrinter &gp = GlobalPrinter::instance();
    const InternalGroup &i = s.internal;
    const PrnSetupGroup &p = s.prnSetup;
    if (!i.printerChanged && !p.PSGDEVICE.trimmed().isEmpty())
        gp.setDeviceName(p.PSGDEVICE.trimmed()); // a printer that is gone: the current one prints
    gp.setPrintToFile(!file.isEmpty(), file);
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

// A reason as a sentence of a message.
QString sentence(const QString &reason)
{
    const QString r = reason.trimmed();
    return r.isEmpty() || r.endsWith(QLatin1Char('.')) ? r : r + QLatin1Char('.');
}

// Tells that the printer (or the file, `outputFile`) could not be used; a
// printer without a name is none at all.
void printerError(PreviewSession &s, QPrinter &printer, const QString &outputFile, const QString &reason = QString())
{
    const QString where = outputFile.isEmpty() ? printer.printerName() : outputFile;
    showMessage(
        s.text(QStringLiteral("Messages"), QStringLiteral("PrinterErrorTitle"), QStringLiteral("Printer Error")),
        (where.isEmpty() ? s.text(QStringLiteral("Messages"), QStringLiteral("PrinterErrorNoPrinter"),
                                  QStringLiteral("The report could not be printed: no printer is installed."))
                         : s.text(QStringLiteral("Messages"), QStringLiteral("PrinterError"),
                                  QStringLiteral("The report could not be printed on"))
                               + QStringLiteral(" ") + where + QStringLiteral("."))
            + QStringLiteral("|") + (reason.isEmpty() ? QString() : sentence(reason) + QStringLiteral("|"))
            + s.text(QStringLiteral("Messages"), QStringLiteral("PrinterErrorKept"),
                     QStringLiteral("The pages are kept; choose another printer or file and print again.")));
}

// A page a run stopped at: its file and why it cannot be read.
struct UnreadablePage
{
    QString file;
    QString reason;
};

// The number the preview shows for the page in `file`: its place in the
// report's page queue (0 when the queue does not hold it).
int pageNumberOf(const QStringList &queue, const QString &file)
{
    const qsizetype at = queue.indexOf(file);
    return at < 0 ? 0 : int(at) + 1;
}

// Tells that the run stopped at a page that cannot be read: the page (its
// number, 0 when not known, and its file), why, and what became of the job:
// the entries (pages, or sheets when `sheets`) printed before it, or, for a
// job into `outputFile`, that the file was not written.
void pageError(PreviewSession &s, int number, const UnreadablePage &page, int printedBefore, bool sheets,
               const QString &outputFile)
{
    auto text = [&s](const char *key, const char *english) {
        return s.text(QStringLiteral("Messages"), QLatin1String(key), QLatin1String(english));
    };
    const QString count
        = QString::number(printedBefore) + QStringLiteral(" ")
          + (sheets ? (printedBefore == 1 ? text("PageErrorSheet", "sheet") : text("PageErrorSheets", "sheets"))
                    : (printedBefore == 1 ? text("PageErrorOnePage", "page") : text("PageErrorPages", "pages")));
    QString outcome;
    if (!outputFile.isEmpty()) {
        outcome = text("PageErrorNotWritten", "Nothing was written to") + QStringLiteral(" ") + outputFile;
        if (printedBefore > 0)
            outcome += QStringLiteral(" (") + text("PageErrorStoppedAfter", "the job stopped after")
                       + QStringLiteral(" ") + count + QStringLiteral(")");
        outcome += QStringLiteral(".");
        if (QFileInfo::exists(outputFile))
            outcome += QStringLiteral("|") + text("PageErrorFileKept", "The file that was there is kept as it was.");
    } else if (printedBefore == 0) {
        outcome = text("PageErrorNothing", "Nothing was printed.");
    } else {
        outcome = count + QStringLiteral(" ")
                  + (printedBefore == 1 ? text("PageErrorWas", "was printed before it.")
                                        : text("PageErrorWere", "were printed before it."));
    }
    const QString which = number > 0 ? text("PageErrorPage", "Page") + QStringLiteral(" ") + QString::number(number)
                                     : text("PageErrorSomePage", "A page");
    showMessage(text("PageErrorTitle", "Printing Stopped"),
                which + QStringLiteral(" ") + text("PageError", "cannot be printed:") + QStringLiteral(" ")
                    + sentence(page.reason) + QStringLiteral("|") + page.file + QStringLiteral("|") + outcome);
}

// Where a job into a file writes: a new file beside the user's, put in its
// place only once the whole job has printed, so that a job that stops
// leaves the user's file as it was. Inactive for a job on the printer.
class JobFile
{
public:
    explicit JobFile(const QString &target)
        : m_target(target)
    {
        if (!target.isEmpty())
            m_replacement.emplace(QStringList{target});
    }
    const QString &target() const { return m_target; }
    // The file the printer writes (blank: none), once open() succeeded.
    QString writeTo() const { return m_replacement ? m_replacement->tempName() : QString(); }
    Result<> open() { return m_replacement ? m_replacement->open() : Result<>(); }
    // Puts the written file in place of the user's.
    Result<> commit() { return m_replacement ? m_replacement->commit() : Result<>(); }
    // Drops the written file; the user's stays as it was.
    void discard()
    {
        if (m_replacement)
            m_replacement->discard();
    }

private:
    QString m_target;
    std::optional<FileReplacement> m_replacement;
};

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

namespace {

// Why a job of a run ended short of its last entry: a page that cannot be
// read, or else the printer (or the sheet renderer) failed.
struct JobStop
{
    std::optional<UnreadablePage> unreadable;
    QString reason; // why the printer failed (may be blank)
};

// What a job did: the entries it printed, and why it stopped (none when it
// printed them all or was cancelled).
struct JobResult
{
    int printed = 0;
    std::optional<JobStop> stop;
};

// One print job: the entries at `indices` of a run's list, printed in that
// order. print() runs on a worker thread and reads nothing but this; what it
// did comes back as its result.
struct PrintJob
{
    const QList<PrintEntry> &list;
    QList<int> indices;
    SheetRenderer *renderer = nullptr; // 2-up and 4-up sheets; none for pages
    int before = 0;                    // entries the run printed before this job
    int total = 0;                     // entries of the whole run

    // Every page of an entry is read before its sheet is begun: the job ends
    // before the first entry that cannot be printed, and a first entry that
    // cannot be printed sends nothing at all.
    JobResult print(QPrinter &printer, JobControl &control) const
    {
        JobResult result;
        QPainter painter;
        report(control, 0);
        for (; result.printed < indices.size() && !control.cancelled(); ++result.printed) {
            const std::optional<Wmf::Document> page = sheetOf(list.at(indices.at(result.printed)), result);
            if (!page)
                break;
            if (result.printed == 0 ? !painter.begin(&printer) : !printer.newPage()) {
                result.stop = JobStop{};
                break;
            }
            paintPageOnSheet(*page, painter, printer.pageLayout(), printer.resolution());
            report(control, result.printed + 1);
        }
        if (painter.isActive() && !painter.end() && !result.stop)
            result.stop = JobStop{};
        return result;
    }

private:
    // How far the run is, and the page now printing.
    void report(JobControl &control, int done) const
    {
        control.report(5 + 93 * (before + done) / qMax(1, total), qMin(before + done + 1, qMax(1, total)));
    }

    // The entry's sheet, read whole; none when it cannot be printed (the
    // result's stop says why).
    std::optional<Wmf::Document> sheetOf(const PrintEntry &entry, JobResult &result) const
    {
        QList<std::shared_ptr<const Wmf::Document>> pages;
        for (const QString &page : entry) {
            Result<Wmf::Document> read = readSheetPage(page);
            if (!read) {
                result.stop = JobStop{UnreadablePage{page, read.error().detail}, QString()};
                return std::nullopt;
            }
            if (!renderer)
                return std::move(*read);
            pages.append(std::make_shared<const Wmf::Document>(std::move(*read)));
        }
        // The sheet is drawn from the pages as checked, never read again.
        const Result<QString> rendered = renderer->render(entry, pages);
        Result<Wmf::Document> read = rendered ? readSheetPage(*rendered) : Result<Wmf::Document>(rendered.error());
        if (!read) {
            result.stop = JobStop{std::nullopt, read.error().detail};
            return std::nullopt;
        }
        return std::move(*read);
    }
};

// How a print run ended.
enum class PrintOutcome {
    Printed,       // every entry went out
    Cancelled,     // the user cancelled the rest (what went out before stays)
    NotStarted,    // the duplex wizard was cancelled: nothing printed
    PrinterFailed, // the printer or the file could not be used (told)
    PageFailed,    // a page cannot be read (told)
};

// One print of a report's pages (all, or the marked ones): the list of
// entries (pages, or sheets of two or four) with its copies and order, the
// "Printing" window, one job per pass, and the end: the file put in place,
// the queue restored, the pages the print left out removed, or, when the
// run stopped, the error told and every page kept.
class PrintRun
{
public:
    PrintRun(PreviewSession &s, PreviewPageQueue &pages)
        : m_s(s)
        , m_pages(pages)
        , m_file(outputFileOf(s))
    { }

    // Prints; `restore` gives the queue back as it was (as "Print && Remain"
    // does) once the run took place.
    PrintOutcome run(bool restore)
    {
        InternalGroup &i = m_s.internal;
        if (i.printerChanged)
            QVR_SUPPORTS(m_s);
        m_up = m_s.global.pagesPerSheet == 2 ? 2 : (m_s.global.pagesPerSheet == 3 ? 4 : 1);
        const bool toFile = printingToFile(m_s);
        const bool bothSides = i.duplex && !toFile;
        const bool printerDuplex = bothSides && i.canDuplex;
        const bool twoPass = bothSides && !i.canDuplex;

        DuplexAnswers answers;
        if (twoPass) {
            const QString asked = QVR_ASKDUPLEX(m_s, 1);
            if (asked.isEmpty())
                return PrintOutcome::NotStarted;
            answers = DuplexAnswers::fromString(asked);
        }
        PrintingWindow window(m_s, windowTitle());
        m_window = &window;
        window.setToFile(toFile);
        SheetSettings sheet;
        if (m_up > 1) {
            sheet = sheetSettings(m_s, m_up);
            window.setSheetPicture(m_up, sheet.landscape);
        }
        window.showNow();

        // The list: pages or sheets, multiplied and ordered for the copies;
        // printed on both sides, it pairs up backs and fronts. The pages a
        // print of the marked ones leaves out stay until the run is over.
        QStringList work = m_pages.files;
        m_leftOut = preparePages(m_s, work);
        m_list = printList(m_s, work, m_up, toFile, i.canCopies && !twoPass);
        if (m_up > 1) {
            m_renderer = std::make_unique<SheetRenderer>(sheet);
            m_renderer->layOut(m_list, m_up == 2 ? m_s.global.twoUpAdjust : m_s.global.fourUpAdjust, i.fourUpDownFirst);
        }
        const int total = int(m_list.size());
        window.setCancelEnabled(!i.mustPrint);
        window.setAnimated(total > 30);
        window.setProgress(7);

        PrinterSettingsGuard guard;
        QPrinter &printer = GlobalPrinter::instance().printer();
        if (Result<> opened = m_file.open(); !opened)
            m_stop = JobStop{std::nullopt, opened.detail};
        const int jobCopies = (toFile || !i.canCopies || twoPass) ? 1 : qMax<int>(1, m_s.global.copies);
        setUpJob(m_s, printer, m_file.writeTo(), jobCopies, m_s.global.reportTitle.trimmed(),
                 m_up > 1 ? &sheet : nullptr, printerDuplex);

        const auto job = [&](const QList<int> &indices) { return printJob(printer, indices); };
        bool cancelledAtPrompt = false;
        if (twoPass && total > 1) {
            cancelledAtPrompt = runDuplexPasses(m_s, total, m_up, answers, job) == DuplexOutcome::CancelledAtPrompt;
        } else if (total > 0) {
            QList<int> all;
            all.reserve(total);
            for (int k = 0; k < total; ++k)
                all.append(k);
            job(all);
        }
        if (window.cancelled())
            window.showCancelled();
        // A file takes the user's name once the job is over (a cancelled job
        // too: what was printed before Cancel is kept, as on paper); a job
        // that printed nothing leaves it as it was.
        if (!m_stop && m_printed > 0) {
            if (Result<> committed = m_file.commit(); !committed)
                m_stop = JobStop{std::nullopt, committed.detail};
        }
        if (m_stop) {
            stopped(printer);
            m_window = nullptr;
            return m_stop->unreadable ? PrintOutcome::PageFailed : PrintOutcome::PrinterFailed;
        }
        const bool cancelled = window.cancelled() || cancelledAtPrompt;
        over(restore);
        m_window = nullptr;
        return cancelled ? PrintOutcome::Cancelled : PrintOutcome::Printed;
    }

private:
    QString windowTitle() const
    {
        if (m_up == 2)
            return m_s.text(QStringLiteral("WindowTitles"), QStringLiteral("Printing2UP"),
                            QStringLiteral("Printing 2UP"));
        if (m_up == 4)
            return m_s.text(QStringLiteral("WindowTitles"), QStringLiteral("Printing4UP"),
                            QStringLiteral("Printing 4UP"));
        return m_s.text(QStringLiteral("WindowTitles"), QStringLiteral("Printing1UP"), QStringLiteral("Printing"));
    }

    // One job, drawn on a worker thread while the window paints, counts the
    // pages and hears Cancel. False when the run is to go no further.
    bool printJob(QPrinter &printer, const QList<int> &indices)
    {
        if (m_window->cancelled() || m_stop)
            return false;
        if (indices.isEmpty())
            return true;
        const PrintJob job{m_list, indices, m_renderer.get(), m_printed, int(m_list.size())};
        JobResult result;
        JobRunner runner;
        m_window->follow(runner);
        runner.run([&job, &printer, &result](JobControl &control) { result = job.print(printer, control); });
        m_printed += result.printed;
        m_stop = result.stop;
        m_window->setProgress(5 + 93 * m_printed / qMax<qsizetype>(1, m_list.size()));
        return !m_stop && !m_window->cancelled();
    }

    // The run went through (or was cancelled): the pages it left out go now.
    void over(bool restore)
    {
        removePageFiles(m_leftOut);
        m_window->setProgress(100);
        if (m_s.internal.printAndRemain || restore)
            m_pages.files = m_s.saveQueue;
        restorePlaceholders(m_s);
        m_s.renumQueue.clear();
        m_s.saveQueue.clear();
        m_window->finish();
    }

    // The run stopped: the window says so while the message is read; the
    // file is left as it was and every page file stays.
    void stopped(QPrinter &printer)
    {
        m_file.discard();
        m_window->showStopped();
        if (m_stop->unreadable)
            pageError(m_s, pageNumberOf(m_pages.files, m_stop->unreadable->file), *m_stop->unreadable, m_printed,
                      m_up > 1, m_file.target());
        else
            printerError(m_s, printer, m_file.target(), m_stop->reason);
        m_window->finish();
        restorePlaceholders(m_s);
    }

    PreviewSession &m_s;
    PreviewPageQueue &m_pages;
    JobFile m_file;
    int m_up = 1;
    PrintingWindow *m_window = nullptr; // while run() runs
    QStringList m_leftOut;
    QList<PrintEntry> m_list;
    std::unique_ptr<SheetRenderer> m_renderer;
    int m_printed = 0;
    std::optional<JobStop> m_stop;
};

} // namespace

quint8 QVR_PRINTALL(PreviewSession &s, PreviewPageQueue &pages, quint8 restore)
{
    const PrintOutcome outcome = PrintRun(s, pages).run(restore != 0);
    s.internal.printerFailed = outcome == PrintOutcome::PrinterFailed ? 1 : 0;
    s.internal.pageFailed = outcome == PrintOutcome::PageFailed ? 1 : 0;
    return outcome == PrintOutcome::Printed || outcome == PrintOutcome::Cancelled ? 1 : 0;
}

bool QVR_PRINTONE(PreviewSession &s, const PreviewPageQueue &pages, const QString &file)
{
    InternalGroup &i = s.internal;
    i.printerFailed = 0;
    i.pageFailed = 0;
    if (i.printerChanged)
        QVR_SUPPORTS(s);
    PrintingWindow window(
        s, s.text(QStringLiteral("WindowTitles"), QStringLiteral("Print1Page"), QStringLiteral("Printing 1 Page")));
    window.setToFile(printingToFile(s));
    window.setCancelEnabled(false);
    window.setProgress(10);
    window.showNow();

    // The page is read whole before anything is printed.
    const Result<Wmf::Document> page = readSheetPage(file);
    if (!page) {
        window.showStopped();
        const int number = pageNumberOf(pages.files, file);
        pageError(s, number > 0 ? number : s.onePageOfPage, UnreadablePage{file, page.error().detail}, 0, false,
                  outputFileOf(s));
        window.finish();
        i.pageFailed = 1;
        return false;
    }

    PrinterSettingsGuard guard;
    QPrinter &printer = GlobalPrinter::instance().printer();
    JobFile output(outputFileOf(s));
    const Result<> opened = output.open();
    const bool printerCopies = i.canCopies && !printingToFile(s);
    const int copies = qMax<int>(1, s.global.copies);
    setUpJob(s, printer, output.writeTo(), printerCopies ? copies : 1,
             QStringLiteral("(1)") + s.global.reportTitle.trimmed());
    window.setProgress(20);
    const int sheets = printerCopies ? 1 : (printingToFile(s) ? 1 : copies);
    // Drawn on a worker thread while the window paints.
    bool begun = false;
    bool ok = true;
    if (opened) {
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
                    paintPageOnSheet(*page, painter, printer.pageLayout(), printer.resolution());
                control.report(30 + 60 * k / sheets);
            }
            ok = painter.end() && ok;
        });
    }
    QString failure = opened.detail;
    ok = begun && ok;
    if (ok) {
        if (Result<> committed = output.commit(); !committed) {
            ok = false;
            failure = committed.detail;
        }
    }
    if (!ok) {
        output.discard();
        window.showStopped();
        printerError(s, printer, output.target(), failure);
        window.finish();
        i.printerFailed = 1;
        return false;
    }
    if (printerCopies)
        s.global.copies = 1;
    window.setProgress(100);
    window.finish();
    return true;
}

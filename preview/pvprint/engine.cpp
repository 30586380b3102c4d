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
            m_replacement.emplace(QStringList{target}, false);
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

// How a run's progress bar moves over its list, and whether the window
// counts the entries as they print.
struct RunProgress
{
    int from = 5;            // the bar as the first entry begins
    int span = 93;           // what the whole list adds to it
    bool countsPages = true; // "Printing Page: n"

    int at(qsizetype done, qsizetype total) const { return from + int(span * done / qMax<qsizetype>(1, total)); }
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
    RunProgress progress;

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
        const int total = int(list.size());
        control.report(progress.at(before + done, total),
                       progress.countsPages ? qMin(before + done + 1, qMax(1, total)) : 0);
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

// One print: of a report's pages (all, or the marked ones), or of one page
// alone. It builds the list of entries (pages, or sheets of two or four)
// with its copies and order, shows the "Printing" window, sends one job per
// pass, and ends: the file put in place and, for a report, the queue
// restored and the pages the print left out removed; or, when the run
// stopped, the error told and every page kept.
class PrintRun
{
public:
    explicit PrintRun(PreviewSession &s)
        : m_s(s)
        , m_file(outputFileOf(s))
    { }

    // Prints the pages of `pages`; `restore` gives the queue back as it was
    // (as "Print && Remain" does) once the run took place.
    PrintOutcome runReport(PreviewPageQueue &pages, bool restore)
    {
        InternalGroup &i = m_s.internal;
        if (i.printerChanged)
            QVR_SUPPORTS(m_s);
        m_queue = pages.files;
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
        showWindow(reportTitle());
        SheetSettings sheet;
        if (m_up > 1) {
            sheet = sheetSettings(m_s, m_up);
            m_window->setSheetPicture(m_up, sheet.landscape);
        }

        // The list: pages or sheets, multiplied and ordered for the copies;
        // printed on both sides, it pairs up backs and fronts. The pages a
        // print of the marked ones leaves out stay until the run is over.
        QStringList work = pages.files;
        m_leftOut = preparePages(m_s, work);
        m_list = printList(m_s, work, m_up, toFile, i.canCopies && !twoPass);
        if (m_up > 1) {
            m_renderer = std::make_unique<SheetRenderer>(sheet);
            m_renderer->layOut(m_list, m_up == 2 ? m_s.global.twoUpAdjust : m_s.global.fourUpAdjust, i.fourUpDownFirst);
        }
        const int total = int(m_list.size());
        m_window->setCancelEnabled(!i.mustPrint);
        m_window->setAnimated(total > 30);
        m_window->setProgress(7);

        const int jobCopies = (toFile || !i.canCopies || twoPass) ? 1 : qMax<int>(1, m_s.global.copies);
        setUpPrinter(m_s.global.reportTitle.trimmed(), jobCopies, m_up > 1 ? &sheet : nullptr, printerDuplex);
        bool cancelledAtPrompt = false;
        if (twoPass && total > 1) {
            const auto job = [this](const QList<int> &indices) { return printJob(indices); };
            cancelledAtPrompt = runDuplexPasses(m_s, total, m_up, answers, job) == DuplexOutcome::CancelledAtPrompt;
        } else {
            printWholeList();
        }
        if (m_window->cancelled())
            m_window->showCancelled();
        if (!putFileInPlace())
            return stopped();
        const bool cancelled = m_window->cancelled() || cancelledAtPrompt;
        // The run went through (or was cancelled): the pages it left out go now.
        removePageFiles(m_leftOut);
        m_window->setProgress(100);
        if (i.printAndRemain || restore)
            pages.files = m_s.saveQueue;
        restorePlaceholders(m_s);
        m_s.renumQueue.clear();
        m_s.saveQueue.clear();
        m_window->finish();
        return cancelled ? PrintOutcome::Cancelled : PrintOutcome::Printed;
    }

    // Prints the page in `file` alone, its copies made by the printer where
    // it can (copies becomes 1), else each on a sheet of its own; a file
    // gets one. `queue` gives the page's number in a message (else the
    // session's onePageOfPage).
    PrintOutcome runOnePage(const QStringList &queue, const QString &file)
    {
        InternalGroup &i = m_s.internal;
        if (i.printerChanged)
            QVR_SUPPORTS(m_s);
        m_queue = queue;
        m_numberOutsideQueue = m_s.onePageOfPage;
        const QString title
            = m_s.text(QStringLiteral("WindowTitles"), QStringLiteral("Print1Page"), QStringLiteral("Printing 1 Page"));
        showWindow(title);
        m_window->setCancelEnabled(false);
        m_window->setProgress(10);

        const bool toFile = printingToFile(m_s);
        const bool printerCopies = i.canCopies && !toFile;
        const int copies = qMax<int>(1, m_s.global.copies);
        m_list = QList<PrintEntry>(printerCopies || toFile ? 1 : copies, PrintEntry{file});
        m_progress = RunProgress{30, 60, false};
        setUpPrinter(QStringLiteral("(1)") + m_s.global.reportTitle.trimmed(), printerCopies ? copies : 1);
        m_window->setProgress(20);
        printWholeList();
        if (!putFileInPlace())
            return stopped();
        if (printerCopies)
            m_s.global.copies = 1;
        m_window->setProgress(100);
        m_window->finish();
        return PrintOutcome::Printed;
    }

private:
    QString reportTitle() const
    {
        if (m_up == 2)
            return m_s.text(QStringLiteral("WindowTitles"), QStringLiteral("Printing2UP"),
                            QStringLiteral("Printing 2UP"));
        if (m_up == 4)
            return m_s.text(QStringLiteral("WindowTitles"), QStringLiteral("Printing4UP"),
                            QStringLiteral("Printing 4UP"));
        return m_s.text(QStringLiteral("WindowTitles"), QStringLiteral("Printing1UP"), QStringLiteral("Printing"));
    }

    void showWindow(const QString &title)
    {
        m_window = std::make_unique<PrintingWindow>(m_s, title);
        m_window->setToFile(printingToFile(m_s));
        m_window->showNow();
    }

    // Opens the file the jobs write (a failure stops the run before its
    // first job) and sets the process's printer up for them; the printer's
    // settings come back when the run is over.
    void setUpPrinter(const QString &jobName, int jobCopies, const SheetSettings *sheet = nullptr,
                      bool printerDuplex = false)
    {
        m_printerSettings.emplace();
        if (Result<> opened = m_file.open(); !opened)
            m_stop = JobStop{std::nullopt, opened.detail};
        setUpJob(m_s, printer(), m_file.writeTo(), jobCopies, jobName, sheet, printerDuplex);
    }

    static QPrinter &printer() { return GlobalPrinter::instance().printer(); }

    // The whole list in one job.
    void printWholeList()
    {
        QList<int> all;
        all.reserve(m_list.size());
        for (int k = 0; k < m_list.size(); ++k)
            all.append(k);
        printJob(all);
    }

    // One job, drawn on a worker thread while the window paints, counts the
    // pages and hears Cancel. False when the run is to go no further.
    bool printJob(const QList<int> &indices)
    {
        if (m_window->cancelled() || m_stop)
            return false;
        if (indices.isEmpty())
            return true;
        const PrintJob job{m_list, indices, m_renderer.get(), m_printed, m_progress};
        JobResult result;
        JobRunner runner;
        m_window->follow(runner);
        QPrinter &to = printer();
        runner.run([&job, &to, &result](JobControl &control) { result = job.print(to, control); });
        m_printed += result.printed;
        m_stop = result.stop;
        m_window->setProgress(m_progress.at(m_printed, m_list.size()));
        return !m_stop && !m_window->cancelled();
    }

    // A file takes the user's name once the jobs are over (a cancelled run
    // too: what was printed before Cancel is kept, as on paper); a run that
    // printed nothing leaves it as it was. False when the run stopped.
    bool putFileInPlace()
    {
        if (!m_stop && m_printed > 0) {
            if (Result<> committed = m_file.commit(); !committed)
                m_stop = JobStop{std::nullopt, committed.detail};
        }
        return !m_stop;
    }

    // The run stopped: the window says so while the message is read; the
    // file is left as it was and every page file stays.
    PrintOutcome stopped()
    {
        m_file.discard();
        m_window->showStopped();
        if (m_stop->unreadable) {
            const int number = pageNumberOf(m_queue, m_stop->unreadable->file);
            pageError(m_s, number > 0 ? number : m_numberOutsideQueue, *m_stop->unreadable, m_printed, m_up > 1,
                      m_file.target());
        } else {
            printerError(m_s, printer(), m_file.target(), m_stop->reason);
        }
        m_window->finish();
        restorePlaceholders(m_s);
        return m_stop->unreadable ? PrintOutcome::PageFailed : PrintOutcome::PrinterFailed;
    }

    PreviewSession &m_s;
    JobFile m_file;
    QStringList m_queue;          // the report's pages, which number a page in a message
    int m_numberOutsideQueue = 0; // the number of a page the queue does not hold (0: none)
    int m_up = 1;
    std::unique_ptr<PrintingWindow> m_window;
    std::optional<PrinterSettingsGuard> m_printerSettings;
    QStringList m_leftOut;
    QList<PrintEntry> m_list;
    RunProgress m_progress;
    std::unique_ptr<SheetRenderer> m_renderer;
    int m_printed = 0;
    std::optional<JobStop> m_stop;
};

// The outcome of a run in the session's failure flags; true when the run
// took place.
bool recordOutcome(PreviewSession &s, PrintOutcome outcome)
{
    s.internal.printerFailed = outcome == PrintOutcome::PrinterFailed ? 1 : 0;
    s.internal.pageFailed = outcome == PrintOutcome::PageFailed ? 1 : 0;
    return outcome == PrintOutcome::Printed || outcome == PrintOutcome::Cancelled;
}

} // namespace

quint8 QVR_PRINTALL(PreviewSession &s, PreviewPageQueue &pages, quint8 restore)
{
    return recordOutcome(s, PrintRun(s).runReport(pages, restore != 0)) ? 1 : 0;
}

bool QVR_PRINTONE(PreviewSession &s, const PreviewPageQueue &pages, const QString &file)
{
    return recordOutcome(s, PrintRun(s).runOnePage(pages.files, file));
}

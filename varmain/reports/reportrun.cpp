/*
 * Runs one report as a chain of steps, most of them deferred or answered through callbacks. init
 * opens the file and creates the record process. The layout choice, the optional query wizard and
 * the destination question then each hand on to the next. Finally ReportWindow::init makes the
 * records flow through Process, which prints each one. openReport fits the layout to the printer's
 * paper, endReport collects the pages, queryClose defers closing to hand them to the preview
 * manager, and shutdown tells the end state, restores the printer and reports m_outcome.
 */
#include "reportrun.h"

#include "framework/globalprinter.h"
#include "framework/recordprocess.h"
#include "framework/waitcursor.h"
#include "runtime/fileaccess.h"
#include "runtime/storetable.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTimer>

// Reads the run's records into its own record object, with the user's query
// as the named filter "6 Query", and prints each through the report.
class ReportRun::Process : public RecordProcess
{
public:
    // The run owns this object through m_process and resets it before closing the file whose table
    // it reads.
    Process(StoreTable &table, ReportRun &run)
        : RecordProcess(table)
        , m_run(run)
    { }

protected:
    void applyFilter() override
    {
        // Counted as the records start, on the thread that reads them.
        setRecordCount(m_run.expectedRecords());
        // Without a query class no filter is set; with one, m_queryText may still be empty when
        // the wizard was skipped or answered 0.
        if (!m_run.m_setup.queryClass.isEmpty())
            setFilter(QStringLiteral("6 Query"), m_run.m_queryText);
    }
    bool takeRecord() override
    {
        // A page that cannot be written ends the run: the window reads it
        // from the report.
        (void)m_run.printRecord(m_run.m_layout);
        // Always true, so every record is taken; printRecord's result is deliberately ignored
        // here.
        return true;
    }
    int percent() const override
    {
        const int key = m_run.m_setup.key;
        const TableDef *def = record().def();
        // Falls back to the base percentage when the run's key index is negative, past the table's
        // keys, or the key has no fields.
        if (key < 0 || !def || key >= def->keys.size() || def->keys[key].fields.isEmpty())
            return RecordProcess::percent();
        // Before the first record is taken there is no key value to read, so progress is 0.
        return taken() > 0 ? keyValuePercent(record().text(def->keys[key].fields.first())) : 0;
    }

private:
    ReportRun &m_run;
};

// Estimates progress from the first two characters of a key value as base-36 digits. With n = 36
// the divisor is 1295. For "5A", (5*36+10)*100/1295 = 19000/1295 = 14; "ZZ" gives 100; an empty
// value gives 0.
int keyValuePercent(QStringView value)
{
    static constexpr QStringView alphabet = u"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    const auto place = [](QChar c) {
        // Uppercasing gives lowercase letters the same place as capitals.
        const QChar u = c.toUpper();
        const qsizetype at = alphabet.indexOf(u);
        if (at >= 0)
            return int(at);
        // Characters below '0' count as 0. Those between '9' and 'A' count as 10, the same as 'A'.
        // Anything past 'Z' counts as 35.
        if (u < u'0')
            return 0;
        if (u < u'A')
            return 10; // between the digits and the letters
        return int(alphabet.size()) - 1;
    };
    const int n = int(alphabet.size());
    const int first = value.size() > 0 ? place(value[0]) : 0;
    const int second = value.size() > 1 ? place(value[1]) : 0;
    return (first * n + second) * 100 / (n * n - 1);
}

ReportRun::ReportRun(const ReportSetup &setup, QWidget *parent)
    : ReportWindow(setup.procedure, parent)
    , m_setup(setup)
{
    m_queryDescription = QStringLiteral("Query Inactive");
    m_layout.title = setup.title;
}

ReportRun::~ReportRun()
{
    // The process reads the file's table, so it goes before the file is closed.
    m_process.reset();
    if (m_file)
        m_file->close();
}

const Record &ReportRun::current() const
{
    // Without a process, callers still get a reference: a shared empty record.
    static const Record none;
    return m_process ? m_process->record() : none;
}

void ReportRun::setQuery(const QString &text, const QString &description)
{
    m_queryText = text;
    m_queryDescription = description;
}

// Dereferences m_process unchecked, so it is only valid between a successful init and shutdown.
RecordProcess &ReportRun::process() { return *m_process; }

qint64 ReportRun::expectedRecords()
{
    // Only for the progress: a file that cannot be counted (-1) fails the
    // run's reading, which reports it.
    return m_process ? m_process->table().records().valueOr(-1) : 0;
}

void ReportRun::hideWindow(bool hidden)
{
    if (QMdiSubWindow *sub = subWindow())
        sub->setVisible(!hidden);
}

int ReportRun::init()
{
    // m_setup.file is a callable that yields the file object; a missing callable, a null result or
    // no installed manager fails the run at once.
    if (!reportPreviewManager() || !m_setup.file || !m_setup.file())
        return OutcomeFatal;
    if (!m_setup.queryClass.isEmpty()) {
        m_queryFields.clear();
        KV_ADDFIELDSQUEUEDATA(m_queryFields, m_queryFieldsError, m_setup.queryFields);
        // A field-queue error is told but does not stop the run.
        if (m_queryFieldsError != 0)
            tell(QStringLiteral("Query Wizard Error# %1").arg(m_queryFieldsError),
                 QStringLiteral("An error has prevented the Query Wizard from initializing."),
                 MessageIcon::Exclamation);
        KV_INITFIELDSQUEUE(m_queryFields, m_setup.queryClass);
    }
    FileAccess *file = m_setup.file();
    if (file->open() != 0)
        return OutcomeFatal; // the file object reported why
    // Kept only after a successful open, so the destructor and shutdown close only an opened file.
    m_file = file;
    m_process = std::make_unique<Process>(m_file->table(), *this);
    m_process->setKeyOrder(m_setup.key);
    setProcess(m_process.get());
    setReport(&m_layout);
    textLine()->setText(QString());
    // The layout step and the questions run once the window is up; the
    // window stays out of sight until the records flow.
    QPointer<ReportRun> self(this);
    // The zero-delay timer runs after the window is set up. The QPointer stops the step if the
    // window was destroyed in between.
    QTimer::singleShot(0, this, [self] {
        if (!self)
            return;
        self->hideWindow(true);
        self->chooseLayout([self](bool chosen) {
            if (!self)
                return;
            if (!chosen) {
                // Outcome 0 marks a run that ended at the layout choice; a cancelled destination
                // gives 2.
                self->m_outcome = 0;
                self->finish(ResponseCancelled);
                return;
            }
            self->queryStep();
        });
    });
    return OutcomeProceed;
}

void ReportRun::queryStep()
{
    if (m_setup.queryClass.isEmpty()) {
        askDestination();
        return;
    }
    // The window is shown for the wizard, which is parented to it.
    hideWindow(false);
    QPointer<ReportRun> self(this);
    KV_QWPREACTION(*host(), this, [self](quint8 choice) {
        if (!self)
            return;
        if (choice != 1 && choice != 2) { // no query: every record
            self->askDestination();
            return;
        }
        KvqwWizardOptions options;
        // Choice 2 restricts the wizard to a new query; choice 1 opens it normally.
        options.NewQueryOnly = choice == 2;
        options.querySize = 1024;
        options.names = self->m_process->names();
        KV_QWIZARD(*self->host(), self, self->m_queryFields, self->m_setup.queryClass, self->m_queryText,
                   self->m_queryDescription, options, [self](const KvqwWizardResult &r) {
                       if (!self)
                           return;
                       // A response of 0 keeps the previous query; either way the run moves on to
                       // the destination.
                       if (r.response != 0)
                           self->setQuery(r.query, r.description);
                       self->askDestination();
                   });
    });
}

void ReportRun::askDestination()
{
    // The layout is built here, after any query, so buildLayout can use the query description.
    buildLayout(m_layout);

    GlobalPrinter &printer = GlobalPrinter::instance();
    {
        WaitCursor wait;
        m_savedPrinter = printer.snapshot();
        m_printerSaved = true;
    }
    // Copies are reset to 1 so that handOver can later raise the preview's copies to whatever the
    // user chooses.
    printer.setCopies(1);

    // Settings are reset to defaults before the fixed values, so nothing carries over from an
    // earlier question.
    m_settings = ReportPreviewSettings();
    m_settings.options[1] = 2;
    m_settings.options[2] = 0;
    m_settings.options[3] = m_setup.options3;
    m_settings.options[4] = 4;
    m_settings.options[5] = 0x80;
    m_settings.options[6] = 0x73;
    m_settings.options[7] = 0;
    m_settings.procedureName = m_setup.procedure;
    m_settings.reportTitle = m_setup.title;
    m_settings.iniFileName = QStringLiteral("vrnhscrv.ini");
    m_settings.popFill = QStringLiteral("0");
    m_settings.stringText = QStringLiteral("PageNumber##");
    m_settings.colCorrection = 500;
    m_settings.rowCorrection = 10;
    m_settings.restoreHelp = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("Vrnhscrv.hlp"));
    m_settings.dialogTitle = QStringLiteral("Select Printer");
    m_settings.upWidth2 = m_settings.upWidth4 = 8500;
    m_settings.upHeight2 = m_settings.upHeight4 = 11000;
    m_settings.upPaper2 = m_settings.upPaper4 = 1;
    m_settings.helpFile = QStringLiteral("QVRHELP.HLP");

    m_endState = 0;
    hideWindow(true); // out of sight while the destination is chosen
    QPointer<ReportRun> self(this);
    reportPreviewManager()->destination(this, m_pageList, m_settings, [self](int destination) {
        if (!self)
            return;
        // Any answer other than Preview or Print counts as cancelled: the saved printer is
        // restored and the outcome becomes 2.
        if (destination != ReportDestination::Preview && destination != ReportDestination::Print) {
            self->restorePrinter();
            self->m_pageList.clear();
            self->m_outcome = 2;
            self->finish(ResponseCancelled);
            return;
        }
        self->m_settings.destination = destination;
        // Marked empty until endReport finds pages.
        self->m_endState = 1; // unless the end says otherwise
        self->hideWindow(false);
        self->m_running = true;
        // Qualified so that the base init runs; an unqualified call here would reach this class's
        // init and open the file again.
        self->ReportWindow::init(); // the records flow
    });
}

int ReportRun::openReport()
{
    // The report is laid out on the paper of the printer it prints with,
    // and its pages go two or four to a sheet of that paper.
    const GlobalPrinter &printer = GlobalPrinter::instance();
    // A printer paper of 0 lays the report out on a user-sized sheet of the printer's paper size
    // instead of a numbered paper.
    if (const int paper = printer.paper(); paper != 0) {
        m_layout.setPaper(paper);
        m_layout.setSheetSize(QSize());
    } else {
        m_layout.setPaper(ReportPaper::UserSize);
        m_layout.setSheetSize(printer.paperSize());
    }
    // The n-up settings take upright dimensions. A landscape sheet of 11000 by 8500 gives width
    // 8500 and height 11000.
    const QSize upright = m_layout.landscape() ? m_layout.sheet().transposed() : m_layout.sheet();
    m_settings.upPaper2 = m_settings.upPaper4 = m_layout.paper();
    m_settings.upWidth2 = m_settings.upWidth4 = upright.width();
    m_settings.upHeight2 = m_settings.upHeight4 = upright.height();
    const int result = ReportWindow::openReport();
    if (result == OutcomeProceed)
        reportOpened(m_layout);
    return result;
}

void ReportRun::endReport()
{
    // m_endState ends as 0 when pages are handed over, 1 when the report is empty and 2 when it
    // was cancelled with pages already made.
    const bool completed = response() == ResponseCompleted;
    if (!completed && !m_layout.pages().isEmpty())
        m_endState = 2;
    // A page lost here is told like one lost at closing.
    if (completed && m_layout.isOpen()) {
        if (const Result<> ended = recordsEnded(m_layout); !ended)
            tell(QStringLiteral("Report Error"), ended.detail, MessageIcon::Exclamation);
    }
    ReportWindow::endReport(); // closes the last page, or drops the pages
    if (!completed)
        return;
    // Checked again because the base end can change the response, for example when the last page
    // cannot be written. Without pages the run counts as empty.
    if (response() == ResponseCompleted) {
        m_endState = 0;
        m_pages = takePages();
        m_pageList = m_pages ? m_pages->files() : QStringList();
        m_handOverDue = !m_pageList.isEmpty();
        if (!m_handOverDue)
            m_endState = 1;
    } else {
        m_endState = 1;
    }
}

bool ReportRun::queryClose(CloseReason reason)
{
    // Closing is refused while the pages are with the preview manager.
    if (m_handingOver)
        return false;
    // The base result is ignored. The first close with pages due starts handOver on the next
    // event-loop turn and refuses. The finish at its end closes again with nothing due.
    ReportWindow::queryClose(reason);
    if (m_handOverDue) {
        m_handOverDue = false;
        m_handingOver = true;
        QTimer::singleShot(0, this, &ReportRun::handOver);
        return false;
    }
    return true;
}

void ReportRun::handOver()
{
    hideWindow(true);
    if (m_settings.destination == ReportDestination::Print)
        m_settings.destination = ReportDestination::PrintAtEnd;
    const int copies = GlobalPrinter::instance().copies();
    // Copies only grow. Settings at 1 and a printer set to 3 give 3.
    if (copies > m_settings.copies)
        m_settings.copies = copies;
    QPointer<ReportRun> self(this);
    reportPreviewManager()->reportPreview(this, m_pageList, m_settings, &m_layout, [self](int result) {
        if (!self)
            return;
        // Only result 1 counts as done (outcome 1); anything else gives outcome 2 and a cancelled
        // finish.
        self->m_outcome = result == 1 ? 1 : 2;
        // The page files are deleted before the list is cleared, while the names are still known.
        reportPreviewManager()->cleanupFiles(self->m_pageList);
        self->m_pageList.clear();
        self->m_pages.reset(); // whatever the preview left behind goes too
        self->m_handingOver = false;
        self->hideWindow(false);
        self->finish(self->m_outcome == 1 ? ResponseCompleted : ResponseCancelled);
    });
}

void ReportRun::restorePrinter()
{
    if (!m_printerSaved)
        return;
    // The flag is cleared first, so later calls do nothing until askDestination saves the printer
    // again.
    m_printerSaved = false;
    GlobalPrinter &printer = GlobalPrinter::instance();
    WaitCursor wait;
    printer.restore(m_savedPrinter);
    printer.setPrintToFile(false);
}

int ReportRun::shutdown()
{
    ReportWindow::shutdown();
    m_pages.reset();
    m_pageList.clear();
    // The end-state message is told before the printer is restored and the file closed.
    if (m_endState == 1)
        tell(QStringLiteral("Please note..."), QStringLiteral("|Report is empty!||Nothing to print or preview.|"),
             MessageIcon::Exclamation);
    else if (m_endState == 2)
        tell(QStringLiteral("Please note..."), QStringLiteral("|Report was canceled!|"), MessageIcon::Exclamation);
    restorePrinter();
    m_process.reset();
    setProcess(nullptr);
    if (m_file) {
        m_file->close();
        m_file = nullptr;
    }
    // onOutcome receives 0 when no layout was chosen, 1 when the pages were printed and 2
    // otherwise.
    if (onOutcome)
        onOutcome(m_outcome);
    // A window that never came into sight keeps the place it had.
    const QMdiSubWindow *sub = subWindow();
    // OutcomeProceed only when the window is visible and the records were started; a run that
    // stopped earlier returns OutcomeCancel.
    return sub && sub->isVisible() && m_running ? OutcomeProceed : OutcomeCancel;
}

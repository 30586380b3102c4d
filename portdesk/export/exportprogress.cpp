/*
 * Runs one export pass on a worker thread and settles its result on the window's own thread.
 * init() starts the JobRunner, whose worker calls ExportPass::run() and stores the result in
 * m_outcome. The runner's finished signal, queued to this thread, calls passEnded(). passEnded()
 * reports errors, shows skipped records, asks once about lost values (lossNotices,
 * keepDespiteLosses) and then commits or discards the output before finish(). The Cancel button
 * and queryClose() only ask the pass to stop, so the window still ends through passEnded(); the
 * exception is a program close, which stops the worker and discards at once. m_ended marks that
 * the run has been settled by either path.
 */
#include "exportprogress.h"

#include "framework/accessibility.h"
#include "framework/dialogservice.h"
#include "framework/progresspanel.h"
#include "framework/valuelabel.h"
#include "runtime/csvfile.h"
#include "runtime/daynumber.h"
#include "runtime/picture.h"
#include "runtime/stockmessages.h"

#include <QDate>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QString counted(qint64 n, const char *one, const char *many)
{
    // For example, counted(1, "value", "values") gives "1 value" and counted(3, ...) gives "3
    // values"; zero takes the plural form.
    return QStringLiteral("%1 %2").arg(n).arg(QLatin1String(n == 1 ? one : many));
}

// A day number the date pictures cannot write, as a reader names the date
// (29 December 1800): the Gregorian calendar carried on before 1 January
// 1801 and past 9999, years before the first counted back as BC.
QString spelledDate(int day)
{
    // The day's distance from DayNumber::First is added to First's date, so a day below First
    // lands before it. QDate has no year 0: negative years come out as their absolute value with "
    // BC", so year -1 reads "1 BC".
    const QDate date = DayNumber::toQDate(DayNumber::First).addDays(day - DayNumber::First);
    const int year = date.year();
    return QStringLiteral("%1 %2 %3%4")
        .arg(date.day())
        .arg(QLocale::c().monthName(date.month()))
        .arg(year < 0 ? -year : year)
        .arg(year < 0 ? QStringLiteral(" BC") : QString());
}

// The character-set name used in the loss and UTF-8 messages, chosen by the job's ansiToOem
// option.
QString setName(const ExportJob &job) { return job.ansiToOem ? QStringLiteral("OEM") : QStringLiteral("ANSI"); }

// What an export could not keep as stored, told and asked about before it
// replaces anything: one notice (title and paragraph) per kind.
struct LossNotice
{
    QString title;
    QString text;
};

// The stock message that names the records an export passed over because
// they cannot be read.
StockMessage unreadableMessage(const ExportPass &pass)
{
    // Fills the stock message with the export's data-file name and the store error recorded with
    // the unreadable records.
    return expandedStockMessage(Msg::UnreadableNotExported,
                                storeErrorContext(exportMember(pass.job().file).fileName, pass.unreadable().error()));
}

// Notices come in a fixed order: lost characters, dates changing century, unwritten dates, then
// unreadable records. Each is added only when its count is above zero (or the unreadable list is
// not empty), and their order is the order of the paragraphs in the one question.
QList<LossNotice> lossNotices(const ExportPass &pass)
{
    const ExportJob &job = pass.job();
    QList<LossNotice> notices;
    if (const ValueLoss &loss = pass.losses(); loss.values > 0)
        notices << LossNotice{
            QStringLiteral("Characters Not Exported"),
            QStringLiteral("%1 in %2 %3 characters that a dBase file in the %4 character set cannot "
                           "hold; each was written as \"?\". The first is record %5: \"%6\".")
                .arg(counted(loss.values, "value", "values"), counted(loss.records, "record", "records"),
                     loss.values == 1 ? QStringLiteral("holds") : QStringLiteral("hold"), setName(job))
                .arg(loss.firstRecord)
                .arg(loss.firstName)};
    if (const ValueLoss &loss = pass.dateLosses(); loss.values > 0) {
        // The window of read-back years is start to start + 99: if twoDigitYearStart() returned
        // 1930, the text names 1930 to 2029.
        const int start = Picture::twoDigitYearStart();
        const bool one = loss.values == 1;
        // The first date is shown twice: through the "@d8" picture, and as the job's own date
        // picture writes it. An empty picture is used when Csv::datePicture() gives none for the
        // job's date type.
        notices << LossNotice{
            QStringLiteral("Dates Change Century"),
            QStringLiteral("%1 in %2 %3 outside the years %4 to %5, in which a two-digit year is read back, so the "
                           "date format \"%6\" writes %7 of another century. The first is record %8: \"%9\", "
                           "dated %10, written as \"%11\".")
                .arg(counted(loss.values, "date", "dates"), counted(loss.records, "record", "records"),
                     one ? QStringLiteral("lies") : QStringLiteral("lie"))
                .arg(start)
                .arg(start + 99)
                .arg(job.dayType.trimmed(), one ? QStringLiteral("it as a date") : QStringLiteral("them as dates"))
                .arg(loss.firstRecord)
                .arg(
                    loss.firstName, formatPicture(u"@d8", Decimal::fromInt(loss.firstDay)),
                    formatPicture(Csv::datePicture(job.dayType).value_or(QString()), Decimal::fromInt(loss.firstDay)))};
    }
    // These dates lie outside what the date pictures can write, so the first one is spelled out by
    // spelledDate() instead.
    if (const ValueLoss &loss = pass.unwrittenDates(); loss.values > 0) {
        const bool one = loss.values == 1;
        notices << LossNotice{
            QStringLiteral("Dates Not Exported"),
            QStringLiteral("%1 in %2 %3 outside the dates from 1 January 1801 to 31 December 9999 that the program "
                           "reads and writes; %4 written as %5. The first is record %6: \"%7\", dated %8.")
                .arg(counted(loss.values, "date", "dates"), counted(loss.records, "record", "records"),
                     one ? QStringLiteral("lies") : QStringLiteral("lie"),
                     one ? QStringLiteral("it was") : QStringLiteral("they were"),
                     one ? QStringLiteral("an empty date") : QStringLiteral("empty dates"))
                .arg(loss.firstRecord)
                .arg(loss.firstName, spelledDate(loss.firstDay))};
    }
    if (!pass.unreadable().isEmpty()) {
        const StockMessage m = unreadableMessage(pass);
        notices << LossNotice{m.title, m.text};
    }
    return notices;
}

// Whether an export that could not keep every value or record as stored
// is to replace the target: the user is told what and where, and asked
// once; No (the default) leaves the target as it was.
bool keepDespiteLosses(const ExportPass &pass, QObject *asker)
{
    const QList<LossNotice> notices = lossNotices(pass);
    // With nothing lost, the export is kept without asking.
    if (notices.isEmpty())
        return true;
    QStringList paragraphs;
    for (const LossNotice &n : notices)
        paragraphs << n.text;
    // Paragraphs are joined with "||", and the question naming the target always comes last.
    const QString text = paragraphs.join(QStringLiteral("||"))
                         + QStringLiteral("||Keep this export? (No leaves %1 as it was.)").arg(pass.job().target);
    // A single notice keeps its own title; two or more share "Export Incomplete". No is the
    // default answer, so dismissing the question leaves the target alone.
    return askQuestion(notices.size() == 1 ? notices.first().title : QStringLiteral("Export Incomplete"), text,
                       MessageAnswer::Yes | MessageAnswer::No, MessageAnswer::No, asker, MessageIcon::Exclamation)
           == MessageAnswer::Yes;
}

} // namespace

ExportProgressWindow::ExportProgressWindow(const QString &procedure, std::shared_ptr<ExportPass> pass, QWidget *parent)
    : ProcedureWindow(procedure, parent)
    , m_pass(std::move(pass))
{
    setKitKeys(false);
    setWindowTitle(QStringLiteral("Progress..."));
    ProgressLook look;
    look.bar.name = QStringLiteral("Progress");
    look.below = {{.name = QStringLiteral("Progress text")},
                  {.name = QStringLiteral("Percent completed"),
                   .feed = ProgressFeed::Percent,
                   .format = QStringLiteral("%1% Complete")}};
    look.cancel.caption = QStringLiteral("Cancel");
    m_panel = new ProgressPanel(look);
    m_bar = m_panel->bar();
    m_userText = m_panel->line(0);
    m_percentText = m_panel->line(1);
    m_cancel = m_panel->cancelButton();
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_panel);
    // cancel() only sets the pass's flag. The run notices it and ends as Cancelled, which reaches
    // passEnded(). Disabling the button stops repeat clicks.
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        m_pass->cancel();
        m_cancel->setEnabled(false);
    });
    setEscapeButton(m_cancel);
}

ExportProgressWindow::~ExportProgressWindow() { stopWorker(); }

int ExportProgressWindow::percent() const { return m_bar->value(); }
// False once passEnded() or a program close has marked the run as ended, even while the runner
// still reports running.
bool ExportProgressWindow::isRunning() const { return m_runner.isRunning() && !m_ended; }

int ExportProgressWindow::init()
{
    setWindowTitle(QStringLiteral("Processing Records"));
    m_percentText->setText(QStringLiteral("0% Completed"));
    m_userText->setText(m_pass->job().format == ExportFormat::Comma ? QStringLiteral("Exporting to ASCII data")
                                                                    : QStringLiteral("Exporting Data"));
    // The panel shows what the worker reports through its JobControl.
    m_panel->follow(m_runner);
    // Queued, so passEnded(), and with it commit(), runs on this window's thread, as ExportPass
    // requires, whichever thread emits finished.
    connect(&m_runner, &JobRunner::finished, this, &ExportProgressWindow::passEnded, Qt::QueuedConnection);
    m_runner.start([this](JobControl &control) {
        // m_outcome is written on the worker and read only in passEnded(), after finished; until
        // run() returns it holds Cancelled.
        m_outcome = m_pass->run([&control](qint64 done, qint64 total) {
            // Percent is done * 100 / total, capped at 100; a total of 0 shows 0. For example, 250
            // of 1000 records shows 25.
            control.report(total > 0 ? int(qMin<qint64>(100, done * 100 / total)) : 0, done);
        });
    });
    return OutcomeProceed;
}

// Sets the cancel flag before stopping the runner; used by the destructor, by passEnded() and by a
// program close.
void ExportProgressWindow::stopWorker()
{
    m_pass->cancel();
    m_runner.stop();
}

void ExportProgressWindow::passEnded()
{
    stopWorker();
    m_ended = true;
    // Only a successful commit sets ResponseCompleted; every other path leaves ResponseCancelled,
    // so the output is discarded below.
    int response = ResponseCancelled;
    const QString file = exportMember(m_pass->job().file).fileName;
    // Read errors go through the stock RetrievalFailed message with the data file's name and the
    // error's text; other errors show their own title and text.
    const auto tell = [this, &file](const ExportError &error) {
        if (error.kind == ExportError::Kind::ReadError)
            messages().throwMessage(Msg::RetrievalFailed, ErrorContext{file, {}, {}, 0, error.text});
        else
            showMessage(error.title, error.text, MessageIcon::Exclamation, this);
    };
    if (!m_outcome) {
        tell(m_outcome.error());
    } else {
        switch (*m_outcome) {
        case ExportPass::Outcome::Completed:
            // Each record left out for a value too wide for its field gets its own message, before
            // the loss question.
            for (const QString &text : m_pass->skipped())
                showMessage(QString(), text, MessageIcon::Exclamation, this);
            // Answering No leaves the response cancelled, so the output is discarded and the
            // target is not touched.
            if (!keepDespiteLosses(*m_pass, this))
                break;
            // A failed commit leaves the target and its companions as they were; the output is
            // discarded below.
            if (const Result<void, ExportError> committed = m_pass->commit(); !committed) {
                tell(committed);
                break;
            }
            response = ResponseCompleted;
            // The UTF-8 notice comes only after the new file has replaced the target.
            if (m_pass->writesUtf8())
                showMessage(QStringLiteral("Export Written as UTF-8"),
                            QStringLiteral("Some values hold characters that the %1 character set cannot hold, so %2 "
                                           "was written as UTF-8 text (with a byte-order mark) to keep every "
                                           "character.")
                                .arg(setName(m_pass->job()), m_pass->job().target),
                            MessageIcon::Information, this);
            break;
        case ExportPass::Outcome::NoRecords:
            // When nothing passed, unreadable records are named first, then the stock NoRecords
            // message follows.
            if (!m_pass->unreadable().isEmpty()) {
                const StockMessage m = unreadableMessage(*m_pass);
                showMessage(m.title, m.text, m.icon, this);
            }
            messages().throwMessage(Msg::NoRecords, ErrorContext{file, {}, {}, 0, {}});
            break;
        case ExportPass::Outcome::Cancelled: break;
        }
    }
    // Removes the temporary files on every path that did not commit.
    if (response != ResponseCompleted)
        m_pass->discard();
    finish(response);
}

bool ExportProgressWindow::queryClose(CloseReason reason)
{
    // After the run has ended, or when finish() closes the window, the close goes ahead.
    if (m_ended || reason == CloseReason::Finish)
        return true;
    // Closing the window cancels the run; it ends once the worker stops.
    m_pass->cancel();
    m_cancel->setEnabled(false);
    // At program exit there is no waiting for passEnded(): the worker is stopped, the run is
    // marked ended, and the output is dropped here. Any other close is refused, and the window
    // closes later through passEnded() and finish().
    if (reason == CloseReason::Program) {
        stopWorker();
        m_ended = true;
        m_pass->discard();
        return true;
    }
    return false;
}

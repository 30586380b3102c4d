/*
 * Builds the windows around an import and shows its results. askImportWarning asks its question
 * through the message service. TextViewerWindow reads its whole file once in init and then
 * searches and prints the lines it holds. DupesFoundWindow opens such a viewer on the duplicates
 * file. OverrideTextWindow hands its entry to a callback at most once. ImportProgressWindow starts
 * runImport on a JobRunner in init, shows each count the run reports, and refuses every close
 * until the runner's finished signal has reached ended.
 */
#include "importwindows.h"

#include "framework/accessibility.h"
#include "framework/dialogservice.h"
#include "framework/lengthlimit.h"
#include "framework/progresspanel.h"
#include "framework/valuelabel.h"
#include "framework/windowcontrols.h"
#include "runtime/codepage.h"
#include "runtime/regularfile.h"
#include "runtime/stockmessages.h"
#include "runtime/textwidth.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPrinter>
#include <QPushButton>
#include <QStringDecoder>
#include <QTextDocument>
#include <QVBoxLayout>

// Only the Ok answer, captioned "Continue", gives true; Cancel or any other answer gives false.
bool askImportWarning(QWidget *asker)
{
    MessageRequest r;
    r.title = QStringLiteral("Exclusive File Access Required");
    r.text = QStringLiteral("Please Note!|Importing Data requires that no other user is logged on to the program "
                            "apart from yourself.  Please ensure this is the case before proceeding.");
    r.icon = MessageIcon::Exclamation;
    r.buttons = MessageAnswer::Ok | MessageAnswer::Cancel;
    r.defaultButton = MessageAnswer::Ok;
    // Captions are keyed by the answer's int value, so only the Ok button is relabelled.
    r.captions.insert(int(MessageAnswer::Ok), QStringLiteral("Continue"));
    r.asker = asker;
    return messages().message(r) == MessageAnswer::Ok;
}

// ---------------------------------------------------------------------------

TextViewerWindow::TextViewerWindow(const QString &procedure, const QString &path)
    : ProcedureWindow(procedure)
    , m_path(path)
{
    setWindowTitle(QStringLiteral("View an ASCII File"));
    // The source viewer differs from the duplicates viewer in two ways: a fixed-width font and
    // Search placed before Print.
    const bool source = procedure == QLatin1String("ViewImpFile");
    m_lines = new QListWidget;
    m_lines->setAccessibleName(QStringLiteral("Lines of the file"));
    m_lines->setUniformItemSizes(true);
    if (source)
        m_lines->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_find = new QLineEdit;
    limitLength(m_find, 32);
    auto *findLabel = new QLabel(QStringLiteral("&Find what:"));
    findLabel->setBuddy(m_find);
    m_matchCase = new QCheckBox(QStringLiteral("Match &case"));
    m_up = new QCheckBox(QStringLiteral("Search &up"));
    auto *searchButton = makeButton(QStringLiteral("&Search..."), QStringLiteral("Find a text in the file"));
    auto *printButton = makeButton(QStringLiteral("&Print..."), QStringLiteral("Print the file's lines"));
    auto *closeButton = makeButton(QStringLiteral("&Close"));
    connect(searchButton, &QPushButton::clicked, this, &TextViewerWindow::search);
    connect(printButton, &QPushButton::clicked, this, &TextViewerWindow::print);
    connect(closeButton, &QPushButton::clicked, this, [this] { finish(ResponseCancelled); });
    auto *findRow = new QHBoxLayout;
    findRow->addWidget(findLabel);
    findRow->addWidget(m_find, 1);
    findRow->addWidget(m_matchCase);
    findRow->addWidget(m_up);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton *b : source ? QList<QPushButton *>{searchButton, printButton, closeButton}
                                 : QList<QPushButton *>{printButton, searchButton, closeButton})
        buttons->addWidget(b);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_lines, 1);
    layout->addLayout(findRow);
    layout->addLayout(buttons);
    resize(640, 420);
}

int TextViewerWindow::init()
{
    // Whatever is under the name is not waited on: a named pipe is refused.
    QFile file;
    // A name that clipped leaves empty is reported as not found without trying to open it; any
    // other name goes through openRegularFile.
    const Result<> opened
        = clipped(m_path).isEmpty() ? Result<>(StoreCode::FileNotFound, QString()) : openRegularFile(file, m_path);
    if (!opened) {
        ErrorContext ctx;
        ctx.file = m_path;
        // The code is FileNotFound whatever the open failed on; only errorText carries the open's
        // own detail.
        ctx.errorCode = StoreCode::FileNotFound;
        ctx.errorText = opened.detail;
        messages().throwMessage(Msg::FileLoadError, ctx);
        // OutcomeFatal keeps the window from opening once the message has been thrown.
        return OutcomeFatal;
    }
    QStringList lines;
    // peek does not consume the four bytes, so skip must pass over the mark before decoding, or
    // the mark would show at the start of the first line.
    if (const auto mark = CodePage::byteOrderMark(file.peek(4))) {
        // Unicode text, as its byte order mark says.
        file.skip(mark->size);
        QStringDecoder decoder = mark->textDecoder();
        const QString text = decoder.decode(file.readAll());
        lines = text.split(u'\n');
        // Splitting "a\nb\n" gives "a", "b" and "", and the trailing empty entry is dropped; empty
        // text splits to one empty entry, which is dropped too, leaving no lines.
        if (text.isEmpty() || text.endsWith(u'\n'))
            lines.removeLast();
        // Lines ended by CR LF keep their CR after the split on LF, so trailing CRs are chopped
        // here.
        for (QString &line : lines)
            while (line.endsWith(u'\r'))
                line.chop(1);
    } else {
        // The file is UTF-8 or in the ANSI page as a whole, as the import
        // reads it.
        QList<QByteArray> bytes;
        CodePage::Utf8Detector detector;
        // The whole file goes through the detector before any line is decoded, so a single code
        // page is chosen for every line rather than line by line.
        while (!file.atEnd()) {
            QByteArray line = file.readLine();
            detector.add(line);
            // Chops every trailing CR and LF, so a line ending "\r\n" or "\r\r\n" keeps only its
            // text.
            while (line.endsWith('\n') || line.endsWith('\r'))
                line.chop(1);
            bytes << line;
        }
        const int page = detector.readsAsUtf8() ? CodePage::Utf8 : CodePage::codePage(CodePage::Set::Ansi);
        for (const QByteArray &line : std::as_const(bytes))
            lines << CodePage::decode(line, page);
    }
    m_lines->addItems(lines);
    return OutcomeProceed;
}

void TextViewerWindow::search()
{
    const QString text = m_find->text();
    const int count = m_lines->count();
    // An empty find text or an empty list gets a beep rather than a search.
    if (text.isEmpty() || count == 0) {
        QApplication::beep();
        return;
    }
    const Qt::CaseSensitivity cs = m_matchCase->isChecked() ? Qt::CaseSensitive : Qt::CaseInsensitive;
    const int step = m_up->isChecked() ? -1 : 1;
    const int current = m_lines->currentRow();
    // With no current row the search starts at the first line going down or the last going up.
    // Otherwise it starts one step past the current row. Example: with 10 lines, current row 9 and
    // searching down, row becomes 10, the loop never runs and the window beeps; the search does
    // not wrap.
    int row = current < 0 ? (step > 0 ? 0 : count - 1) : current + step;
    for (; row >= 0 && row < count; row += step) {
        // The match is a substring test under the chosen case sensitivity.
        if (m_lines->item(row)->text().contains(text, cs)) {
            m_lines->setCurrentRow(row);
            m_lines->scrollToItem(m_lines->item(row));
            return;
        }
    }
    QApplication::beep();
}

void TextViewerWindow::print()
{
    QPrinter printer;
    // A cancelled print setup prints nothing.
    if (!dialogs().printSetup(&printer, this))
        return;
    QStringList text;
    const auto selected = m_lines->selectedItems();
    // Only a selection of two or more lines limits the printout, in selectedItems order; one
    // selected line or none prints the whole file.
    if (selected.size() > 1) {
        for (QListWidgetItem *item : selected)
            text << item->text();
    } else {
        for (int i = 0; i < m_lines->count(); ++i)
            text << m_lines->item(i)->text();
    }
    QTextDocument doc;
    // Printing in the list's font keeps the source viewer's fixed-width columns on paper.
    doc.setDefaultFont(m_lines->font());
    doc.setPlainText(text.join(u'\n'));
    doc.print(&printer);
}

// ---------------------------------------------------------------------------

DupesFoundWindow::DupesFoundWindow(qint64 count, bool listed, const QString &duplicatesPath)
    : ProcedureWindow(QStringLiteral("DupesFound"))
    , m_path(duplicatesPath)
{
    setWindowTitle(QStringLiteral("Duplicates Found"));
    auto *prompt = new QLabel(QStringLiteral("Total duplicates found:"));
    auto *value = new ValueLabel(QStringLiteral("Total duplicates found"), QString::number(count));
    auto *cont = makeButton(QStringLiteral("&Continue"));
    auto *view = makeButton(QStringLiteral("&View Duplicates"), QStringLiteral("Look at the duplicates file"));
    // Without a listed duplicates file there is nothing to view, so the button stays disabled.
    view->setEnabled(listed);
    connect(cont, &QPushButton::clicked, this, [this] { finish(ResponseCompleted); });
    connect(view, &QPushButton::clicked, this,
            [this] { call(new TextViewerWindow(QStringLiteral("ViewDupesFile"), m_path)); });
    auto *layout = new QGridLayout(this);
    layout->addWidget(prompt, 0, 0);
    layout->addWidget(value, 0, 1);
    layout->addWidget(cont, 1, 0);
    layout->addWidget(view, 1, 1);
}

// ---------------------------------------------------------------------------

OverrideTextWindow::OverrideTextWindow(const QString &fieldName, const QString &text,
                                       std::function<void(const QString &)> accepted)
    : ProcedureWindow(QStringLiteral("GetOvrText"))
    , m_accepted(std::move(accepted))
{
    setWindowTitle(QStringLiteral("Enter the Override Text"));
    auto *name = new ValueLabel(QStringLiteral("Field"), cutToWidth(fieldName, 40).toString());
    auto *info = new QLabel(QStringLiteral(
        "The text you enter here will be inserted into the above field for every record, regardless of what is in "
        "the incoming file. You can also insert text into fields which have not been matched against any incoming "
        "field."));
    info->setWordWrap(true);
    auto *dates = new QLabel(QStringLiteral(
        "Date Fields: for ASCII files use the format as set up in the options window. For DBASE you must use YYYYMMDD"));
    dates->setWordWrap(true);
    m_entry = new QLineEdit(text); // cut to the limit below, between whole characters
    limitLength(m_entry, 60);
    auto *prompt = new QLabel(QStringLiteral("Override Text:"));
    prompt->setBuddy(m_entry);
    auto *ok = makeButton(QStringLiteral("OK"));
    ok->setDefault(true);
    auto *cancel = makeButton(QStringLiteral("Cancel"));
    // accept runs before finish, so the callback has the text before the window ends.
    connect(ok, &QPushButton::clicked, this, [this] {
        accept();
        finish(ResponseCompleted);
    });
    connect(cancel, &QPushButton::clicked, this, [this] {
        // Setting m_done here keeps a later close-box accept from handing over the text after
        // Cancel.
        m_done = true;
        finish(ResponseCancelled);
    });
    auto *layout = new QGridLayout(this);
    layout->addWidget(name, 0, 0, 1, 2);
    layout->addWidget(info, 1, 0, 1, 2);
    layout->addWidget(dates, 2, 0, 1, 2);
    layout->addWidget(prompt, 3, 0);
    layout->addWidget(m_entry, 3, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons, 4, 0, 1, 2);
    resize(420, 220);
}

void OverrideTextWindow::accept()
{
    // m_done makes the callback run at most once, whether OK or the close box comes first.
    if (m_done)
        return;
    m_done = true;
    if (m_accepted)
        m_accepted(clipped(m_entry->text()));
}

bool OverrideTextWindow::queryClose(CloseReason reason)
{
    // The close box keeps what the entry holds, as OK does.
    if (reason == CloseReason::User)
        accept();
    return true;
}

// ---------------------------------------------------------------------------

ImportProgressWindow::ImportProgressWindow(ImportJob job, std::shared_ptr<ImportOutcome> outcome)
    : ProcedureWindow(QStringLiteral("ImportProgress"))
    , m_job(std::move(job))
    , m_outcome(std::move(outcome))
{
    setWindowTitle(QStringLiteral("Importing Records"));
    setKitKeys(false);
    ProgressLook look;
    look.above = {{.name = QStringLiteral("Records processed"),
                   .prompt = QStringLiteral("Records processed:"),
                   .value = QStringLiteral("0"),
                   .align = Qt::AlignRight | Qt::AlignVCenter,
                   .minimumWidth = 100,
                   .feed = ProgressFeed::Count}};
    look.cancel = {.caption = QStringLiteral("&Cancel"),
                   .tip = QStringLiteral("Stop the import after the records being written"),
                   .align = {}};
    m_panel = new ProgressPanel(look);
    m_count = m_panel->line(0);
    m_cancelButton = m_panel->cancelButton();
    connect(m_cancelButton, &QPushButton::clicked, this, &ImportProgressWindow::cancel);
    // Escape acts as the Cancel button and goes through the same cancel.
    setEscapeButton(m_cancelButton);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_panel);
}

// The worker's job reads m_job and writes *m_outcome through this, so the runner is stopped in the
// body, before those members are destroyed.
ImportProgressWindow::~ImportProgressWindow() { m_runner.stop(); }

int ImportProgressWindow::init()
{
    m_panel->follow(m_runner);
    // Queued, so ended runs on the window's thread after the worker has written *m_outcome.
    connect(&m_runner, &JobRunner::finished, this, &ImportProgressWindow::ended, Qt::QueuedConnection);
    m_runner.start([this](JobControl &control) {
        *m_outcome = runImport(
            m_job, [&control](qint64 processed) { control.report(0, processed); }, control.stopRequest());
    });
    return OutcomeProceed;
}

void ImportProgressWindow::cancel()
{
    m_runner.cancel();
    // Disabling the button stops a second click; a close box still calls cancel again while the
    // run lasts.
    m_cancelButton->setEnabled(false);
    m_count->setText(m_count->text());
}

void ImportProgressWindow::ended()
{
    // m_ended is set before finish, so the close that finish triggers is let through by
    // queryClose.
    m_ended = true;
    m_count->setText(QString::number(m_outcome->processed));
    // A run stopped by cancel ends as cancelled; one that ended on an error still ends as
    // completed, and its error is left in the outcome.
    finish(m_outcome->cancelled ? ResponseCancelled : ResponseCompleted);
}

bool ImportProgressWindow::queryClose(CloseReason reason)
{
    // The run owns its batch until it has committed it: a close asks it to
    // stop, and the window ends when it has.
    if (m_ended)
        return true;
    // A close other than finish asks the run to stop, yet is refused; the window only closes
    // through ended once the run has stopped.
    if (reason != CloseReason::Finish)
        cancel();
    return false;
}

#include "filemaintenance.h"

#include "appkit/procedures.h"
#include "dictionary/dictionary.h"
#include "framework/progresspanel.h"
#include "framework/windowcontrols.h"
#include "kits/fileconversion.h"
#include "runtime/regularfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMdiSubWindow>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

// The help page of the File Manager lives in this static library.
static void initMaintenanceHelp()
{
    static const bool done = [] {
        Q_INIT_RESOURCE(maintenancehelp);
        return true;
    }();
    Q_UNUSED(done);
}

QList<MaintenanceFile> maintenanceFiles()
{
    auto row = [](const QString &label, const QString &description, FileAccess *access) {
        return MaintenanceFile{label, description, access ? access->def() : nullptr,
                               [access] { return access ? access->name() : QString(); }};
    };
    // Already in the order of their descriptions.
    return {row(QStringLiteral("Currency"), QStringLiteral("Currency"), CurrencyAccess),
            row(QStringLiteral("Customers"), QStringLiteral("Customer Information"), CustomersAccess),
            row(QStringLiteral("Lookup"), QStringLiteral("Lookup - Reference"), LookupAccess),
            row(QStringLiteral("Products"), QStringLiteral("Product Information"), ProductsAccess),
            row(QStringLiteral("Vendors"), QStringLiteral("Vendor Information"), VendorsAccess)};
}

// --- the work of one file --------------------------------------------------------------

namespace {

// Runs `action` over one file on the runner's thread: every file it opens
// gets that thread's own connection.
MaintenanceOutcome runOnWorker(MaintenanceAction action, const TableDef *def, const QString &storedName,
                               JobControl &control)
{
    if (!def) {
        MaintenanceOutcome none;
        none.code = StoreCode::FileNotFound;
        none.errorText = StoreError(none.code).message();
        return none;
    }
    QElapsedTimer shown;
    shown.start();
    int lastPercent = -2;
    QString lastLine;
    return runMaintenanceAction(action, *def, storedName, [&](const QString &line, int percent) {
        // Tell the window of every change of line or percentage, and of
        // work that cannot say how far it is a few times a second.
        if (line != lastLine || percent != lastPercent || (percent < 0 && shown.elapsed() >= 100)) {
            lastLine = line;
            lastPercent = percent;
            shown.restart();
            control.report(percent, 0, line);
        }
        return !control.cancelled();
    });
}

} // namespace

// --- the File Manager ---------------------------------------------------------------------

FileMaintenance::FileMaintenance(QList<MaintenanceFile> files, QWidget *parent)
    : ProcedureWindow(QStringLiteral("FileMaintenance"), parent)
    , m_files(std::move(files))
{
    initMaintenanceHelp();
    setWindowTitle(QStringLiteral("File Manager"));
    setHelpKeyword(QStringLiteral("~File_Manager"));
    setFont(QFont(QStringLiteral("Arial")));

    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("fileList"));
    m_list->setAccessibleName(QStringLiteral("Data files"));
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setAllColumnsShowFocus(true);
    m_list->setColumnCount(4);
    m_list->setHeaderLabels({QString(), QStringLiteral("Table"), QStringLiteral("Records"), QStringLiteral("File")});
    m_list->headerItem()->setData(TagColumn, Qt::AccessibleTextRole, QStringLiteral("Tagged"));
    for (const MaintenanceFile &f : m_files) {
        auto *item = new QTreeWidgetItem(m_list, {QString(), f.description, QStringLiteral("?"), QString()});
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(TagColumn, Qt::Unchecked);
        item->setData(TagColumn, Qt::AccessibleTextRole, QStringLiteral("Not tagged"));
    }
    // The tick and the accessible text always say what a run will process.
    connect(m_list, &QTreeWidget::itemChanged, this, [](QTreeWidgetItem *item, int column) {
        if (column != TagColumn)
            return;
        const QString text
            = item->checkState(TagColumn) == Qt::Checked ? QStringLiteral("Tagged") : QStringLiteral("Not tagged");
        if (item->data(TagColumn, Qt::AccessibleTextRole).toString() != text)
            item->setData(TagColumn, Qt::AccessibleTextRole, text);
    });
    m_list->header()->resizeSection(TagColumn, 28);
    m_list->header()->resizeSection(TableColumn, 170);
    m_list->header()->resizeSection(RecordsColumn, 80);
    m_list->header()->setStretchLastSection(true);
    if (m_list->topLevelItemCount() > 0)
        m_list->setCurrentItem(m_list->topLevelItem(0));

    auto *tagAllButton = makeButton(QStringLiteral("&Tag All"), QStringLiteral("Tag all the files"), this);
    auto *untagAllButton = makeButton(QStringLiteral("&Untag All"), QStringLiteral("Untag all of the files"), this);
    auto *buildButton
        = makeButton(QStringLiteral("&Build"), QStringLiteral("Build the key files for the tagged data files"), this);
    auto *packButton = makeButton(QStringLiteral("&Pack"), QStringLiteral("Pack the tagged data files"), this);
    auto *releaseButton
        = makeButton(QStringLiteral("&Release"), QStringLiteral("Release any held records in the tagged files"), this);
    auto *fixButton = makeButton(QStringLiteral("&Fix"), QString(), this);
    auto *infoButton = makeButton(QStringLiteral("&Info"), QString(), this);
    auto *helpButton = makeButton(QStringLiteral("Help"), QString(), this);
    auto *doneButton = makeButton(QStringLiteral("&Done"), QStringLiteral("Close this window"), this);
    connect(tagAllButton, &QPushButton::clicked, this, [this] { tagAll(true); });
    connect(untagAllButton, &QPushButton::clicked, this, [this] { tagAll(false); });
    connect(buildButton, &QPushButton::clicked, this, [this] { runAction(MaintenanceAction::Build); });
    connect(packButton, &QPushButton::clicked, this, [this] { runAction(MaintenanceAction::Pack); });
    connect(releaseButton, &QPushButton::clicked, this, [this] { runAction(MaintenanceAction::Release); });
    connect(fixButton, &QPushButton::clicked, this, [this] { runAction(MaintenanceAction::Fix); });
    connect(infoButton, &QPushButton::clicked, this, [this] { runAction(MaintenanceAction::Info); });
    connect(helpButton, &QPushButton::clicked, this, &ProcedureWindow::showHelp);
    connect(doneButton, &QPushButton::clicked, this, [this] { finish(ResponseCompleted); });

    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {tagAllButton, untagAllButton, buildButton, packButton, releaseButton, fixButton, infoButton,
                           helpButton, doneButton})
        buttons->addWidget(b);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_list, 1);
    layout->addLayout(buttons);
    resize(640, 260);
}

QString FileMaintenance::repairProgram()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("varnrepair"));
}

int FileMaintenance::init()
{
    // The other windows close first, so that their files are free for the
    // exclusive opens; one that declines keeps its files, which then fail to
    // open in their turn.
    if (host())
        host()->closeAll();
    m_list->setFocus();
    return OutcomeProceed;
}

int FileMaintenance::shutdown()
{
    return OutcomeHandled; // keeps no position
}

bool FileMaintenance::isTagged(int row) const
{
    QTreeWidgetItem *item = m_list->topLevelItem(row);
    return item && item->checkState(TagColumn) == Qt::Checked;
}

void FileMaintenance::setTagged(int row, bool tagged)
{
    if (QTreeWidgetItem *item = m_list->topLevelItem(row))
        item->setCheckState(TagColumn, tagged ? Qt::Checked : Qt::Unchecked);
}

void FileMaintenance::tagAll(bool tagged)
{
    for (int row = 0; row < m_list->topLevelItemCount(); ++row)
        setTagged(row, tagged);
}

void FileMaintenance::runAction(MaintenanceAction action)
{
    if (callee())
        return;
    QList<int> rows;
    for (int row = 0; row < m_list->topLevelItemCount(); ++row)
        if (isTagged(row))
            rows << row;
    if (rows.isEmpty()) {
        const int current = m_list->indexOfTopLevelItem(m_list->currentItem());
        if (current < 0)
            return;
        rows << current;
    }
    auto *progress = new MaintenanceProgress(action, m_files, rows);
    connect(progress, &MaintenanceProgress::fileDone, this,
            [this, action](int row, const MaintenanceOutcome &outcome) { showOutcome(row, action, outcome); });
    call(progress, [this](const WindowResult &) { m_list->setFocus(); });
}

void FileMaintenance::showOutcome(int row, MaintenanceAction action, const MaintenanceOutcome &outcome)
{
    QTreeWidgetItem *item = m_list->topLevelItem(row);
    if (!item)
        return;
    // Each outcome replaces what an earlier action left in the "File"
    // column: its error, the repair program's account, or the stored name
    // "&Info" read, which the column shows again after a later action that
    // went well (blank until "&Info" has read it).
    QString file;
    if (action == MaintenanceAction::Fix) {
        // Declined at the question: the file is untouched, the row too.
        if (outcome.summary.isEmpty())
            return;
        // The file is not opened here, so its count is not refreshed.
        file = outcome.summary;
    } else {
        item->setText(RecordsColumn,
                      outcome.opened && outcome.records >= 0 ? QString::number(outcome.records) : QStringLiteral("?"));
        if (outcome.code != 0) {
            file = QStringLiteral("Error : ") + outcome.errorText;
        } else if (!outcome.summary.isEmpty()) {
            file = outcome.summary; // what Build could not make again of a user's
        } else if (action == MaintenanceAction::Info) {
            file = outcome.storedName;
            item->setData(FileColumn, StoredNameRole, file);
        } else {
            file = item->data(FileColumn, StoredNameRole).toString();
        }
    }
    item->setText(FileColumn, file);
    item->setToolTip(FileColumn, file); // whole, where the column cuts it short
}

// --- the progress window --------------------------------------------------------------------

MaintenanceProgress::MaintenanceProgress(MaintenanceAction action, QList<MaintenanceFile> files, QList<int> rows,
                                         QWidget *parent)
    : ProcedureWindow(QStringLiteral("FileMaintenanceProgress"), parent)
    , m_actionKind(action)
    , m_files(std::move(files))
    , m_rows(std::move(rows))
{
    setWindowTitle(QStringLiteral("Progress..."));
    setFont(QFont(QStringLiteral("Arial")));
    setHelpKeyword(QStringLiteral("~File_Manager"));

    const auto value = [](const QString &name, const QString &prompt) {
        return ProgressLook::Line{.name = name, .prompt = prompt, .minimumWidth = 160, .selectable = true};
    };
    ProgressLook look;
    look.above = {value(QStringLiteral("Current File"), QStringLiteral("Current File :")),
                  value(QStringLiteral("Action"), QStringLiteral("Action :"))};
    look.above[1].feed = ProgressFeed::Text;
    look.bar = {.name = QStringLiteral("Progress"), .prompt = QStringLiteral("Progress :"), .textVisible = false};
    look.below = {value(QStringLiteral("Percent done"), QString()),
                  value(QStringLiteral("Files Left"), QStringLiteral("Files Left     :"))};
    look.below[0].align = Qt::AlignRight;
    look.below[0].feed = ProgressFeed::Percent;
    look.below[0].format = QStringLiteral("%1%");
    look.cancel = {.caption = QStringLiteral("&Cancel"), .align = Qt::AlignRight};
    m_panel = new ProgressPanel(look, this);
    m_file = m_panel->line(0);
    m_action = m_panel->line(1);
    m_bar = m_panel->bar();
    m_percent = m_panel->line(2);
    m_left = m_panel->line(3);
    m_cancel = m_panel->cancelButton();
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        m_cancelled = true;
        m_runner.cancel();
        if (!m_busy)
            nextFile();
    });
    setEscapeButton(m_cancel);
    m_panel->follow(m_runner);
    connect(&m_runner, &JobRunner::finished, this, &MaintenanceProgress::workDone, Qt::QueuedConnection);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_panel);
    showProgress(QString(), 0);
}

MaintenanceProgress::~MaintenanceProgress() { stopWorker(); }

int MaintenanceProgress::init()
{
    setFilesLeft(int(m_rows.size()));
    m_cancel->setFocus();
    QTimer::singleShot(0, this, &MaintenanceProgress::nextFile);
    return OutcomeProceed;
}

bool MaintenanceProgress::queryClose(CloseReason)
{
    // Closing stops the file in work (undone) and the rest of the run.
    m_cancelled = true;
    m_runner.cancel();
    return true;
}

int MaintenanceProgress::shutdown()
{
    stopWorker();
    return OutcomeHandled; // keeps no position
}

void MaintenanceProgress::stopWorker()
{
    // A repair that runs is never stopped part-way: it goes on by itself.
    if (m_repair) {
        disconnect(m_repair, nullptr, this, nullptr);
        m_repair->setParent(nullptr);
        connect(m_repair, &QProcess::finished, m_repair, &QObject::deleteLater);
        m_repair = nullptr;
    }
    m_runner.stop();
}

void MaintenanceProgress::setFilesLeft(int count)
{
    m_left->setText(QString::number(count));
    emit filesLeftShown(count);
}

void MaintenanceProgress::showProgress(const QString &line, int percent)
{
    m_action->setText(line);
    // Work that cannot say how far it is steps the bar on, round and round.
    m_panel->setProgress(percent);
}

void MaintenanceProgress::nextFile()
{
    if (isClosed() || m_busy)
        return;
    if (m_cancelled || m_next >= m_rows.size()) {
        setFilesLeft(int(m_rows.size()) - m_next);
        finish(m_cancelled ? ResponseCancelled : ResponseCompleted);
        return;
    }
    const int row = m_rows.at(m_next);
    const MaintenanceFile &file = m_files.at(row);
    setFilesLeft(int(m_rows.size()) - m_next);
    m_file->setText(file.label);
    showProgress(QString(), 0);
    if (m_actionKind == MaintenanceAction::Fix) {
        MaintenanceOutcome outcome;
        if (startFix(file, &outcome)) {
            m_busy = true; // until the repair program ends (fixDone)
            showProgress(QStringLiteral("Fixing File"), -1);
            return;
        }
        if (isClosed())
            return;
        ++m_next;
        emit fileDone(row, outcome);
        QTimer::singleShot(0, this, &MaintenanceProgress::nextFile);
        return;
    }
    m_busy = true;
    const MaintenanceAction action = m_actionKind;
    const TableDef *def = file.def;
    const QString storedName = file.storedName ? file.storedName() : QString();
    m_runner.start([this, action, def, storedName](JobControl &control) {
        m_outcome = runOnWorker(action, def, storedName, control);
    });
}

void MaintenanceProgress::workDone()
{
    m_busy = false;
    if (isClosed())
        return;
    const MaintenanceOutcome outcome = m_outcome;
    const int row = m_rows.at(m_next);
    ++m_next;
    emit fileDone(row, outcome);
    const bool exclusive = m_actionKind != MaintenanceAction::Info;
    if (exclusive && !outcome.opened && outcome.code != StoreCode::FileNotFound) {
        tell(QStringLiteral("File Access Error"),
             QStringLiteral("This option requires exclusive file access.|Please ensure no other users are in the "
                            "system. |An error occured trying to open the file : Error ")
                 + outcome.errorText);
        if (isClosed())
            return;
    }
    nextFile();
}

bool MaintenanceProgress::startFix(const MaintenanceFile &file, MaintenanceOutcome *out)
{
    const QString storedName = file.storedName ? file.storedName() : QString();
    // A file whose tables cannot be listed is tried all the same; Fix reports it.
    if (StoreTable::tableNames(storedName).valueOr(QStringList()).size() > 1) {
        const MessageAnswer answer
            = ask(QStringLiteral("Warning"),
                  QStringLiteral("This is a multi-table TPS file. You can try using Fix, but the results are not "
                                 "guarenteed and could damage your file further.  Do you want to continue ? "),
                  int(MessageAnswer::Yes) | int(MessageAnswer::No), MessageAnswer::No);
        if (answer != MessageAnswer::Yes) {
            out->code = StoreCode::Cancelled;
            return false;
        }
    }
    const StoreTable table(file.def);
    StoreError e;
    const QString example = ds_MakeTPE(table, storedName, &e);
    QString problem;
    if (example == QLatin1String("1"))
        problem = QStringLiteral("Unable to create TPE Example file.");
    else if (example == QLatin1String("2"))
        problem = QStringLiteral("Not a TOPSPEED file.");
    else if (example == QLatin1String("3"))
        problem = QStringLiteral("Error creating TPE file : ") + e.message().trimmed();
    if (problem.isEmpty()) {
        // Waited for without blocking: the row shows what it did.
        m_repair = new QProcess(this);
        m_repair->setProcessChannelMode(QProcess::SeparateChannels);
        connect(m_repair, &QProcess::finished, this, &MaintenanceProgress::fixDone);
        m_repair->start(FileMaintenance::repairProgram(), {StoreTable::resolvedPath(storedName), example});
        if (m_repair->waitForStarted(30000)) {
            m_example = example;
            return true;
        }
        delete m_repair;
        m_repair = nullptr;
        removeOwnFile(example);
        problem = QStringLiteral("The repair program %1 could not be started.").arg(FileMaintenance::repairProgram());
    }
    out->code = StoreCode::FileSystemError;
    out->errorText = problem;
    out->summary = QStringLiteral("Error : ") + problem;
    tell(QStringLiteral("Error"), problem);
    return false;
}

QString MaintenanceProgress::repairSummary(int exitCode, bool crashed, const QStringList &lines,
                                           const QStringList &errors)
{
    if (crashed || (lines.isEmpty() && errors.isEmpty()))
        return QStringLiteral("Error : The repair program stopped before it finished.");
    // 4: done, but its log could not be written.
    if (exitCode != 0 && exitCode != 4)
        return QStringLiteral("Error : ") + (errors.isEmpty() ? lines : errors).join(u' ');
    // "Repaired: 1180 records kept, 20 lost." (or "Repaired: 1178 records
    // kept whole, 2 kept cut, 20 lost."), that more may be lost than that,
    // that the file was cut short and where the damaged file was kept, and
    // what of a user's was left out; or the verdict on a sound file
    // ("<data file>: no damage found; ..."), which the row begins with
    // rather than with the file's path.
    static const QStringList told{QStringLiteral("Repaired:"), QStringLiteral("The count of lost records may be short"),
                                  QStringLiteral("The file is cut short"),
                                  QStringLiteral("The damaged file is kept as"), QStringLiteral("Left out:")};
    QStringList said;
    for (const QString &start : told)
        for (const QString &line : lines)
            if (line.startsWith(start))
                said << line;
    for (const QString &line : lines)
        if (const qsizetype at = line.indexOf(QLatin1String(": no damage found")); at >= 0) {
            QString verdict = line.mid(at + 2);
            verdict[0] = verdict[0].toUpper();
            said.prepend(verdict);
        }
    if (said.isEmpty() && !lines.isEmpty())
        said << lines.last();
    return (said + errors).join(u' ');
}

void MaintenanceProgress::fixDone()
{
    QProcess *repair = m_repair;
    m_repair = nullptr;
    m_busy = false;
    repair->deleteLater();
    if (isClosed())
        return;
    // The lines of an output that start with `prefix`, without it.
    const auto linesOf = [](const QByteArray &output, QStringView prefix) {
        QStringList lines;
        for (QString line : QString::fromLocal8Bit(output).split(u'\n')) {
            line = line.trimmed();
            if (!line.startsWith(prefix))
                continue;
            line.remove(0, prefix.size());
            if (!line.isEmpty())
                lines << line;
        }
        return lines;
    };
    // What went wrong comes on the error output, each line after the
    // program's name (whatever else is there is not the program's account).
    const QString name = QFileInfo(FileMaintenance::repairProgram()).fileName() + QStringLiteral(": ");
    const QStringList lines = linesOf(repair->readAllStandardOutput(), {});
    const QStringList errors = linesOf(repair->readAllStandardError(), name);
    const bool crashed = repair->exitStatus() != QProcess::NormalExit;
    MaintenanceOutcome outcome;
    outcome.code = !crashed && repair->exitCode() == 0 ? 0 : StoreCode::FileSystemError;
    outcome.summary = repairSummary(repair->exitCode(), crashed, lines, errors);
    // The example file stays beside a file the repair changed (what it was
    // repaired or converted by); beside one it left as it was, nothing does.
    const bool changed = std::any_of(lines.cbegin(), lines.cend(), [](const QString &line) {
        return line.startsWith(QLatin1String("Repaired:"))
               || (line.contains(QLatin1String(": no damage found; "))
                   && !line.endsWith(QLatin1String("nothing changed.")));
    });
    if (!changed)
        removeOwnFile(m_example);
    m_example.clear();
    if (outcome.code)
        outcome.errorText = outcome.summary.startsWith(u"Error : ") ? outcome.summary.mid(8) : outcome.summary;
    showProgress(QStringLiteral("Fixing File"), 100);
    const int row = m_rows.at(m_next);
    ++m_next;
    emit fileDone(row, outcome);
    nextFile();
}

void registerFileMaintenance()
{
    registerProcedure(QStringLiteral("FileMaintenance"), [] { return new FileMaintenance; });
}

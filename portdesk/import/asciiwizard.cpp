#include "asciiwizard.h"

#include "appkit/procedures.h"
#include "dbfwizard.h"
#include "framework/dialogservice.h"
#include "framework/fielddraglist.h"
#include "framework/lengthlimit.h"
#include "framework/windowcontrols.h"
#include "importrun.h"
#include "importwindows.h"
#include "portdesk/core/portstart.h" // Glo_impwarning
#include "runtime/regularfile.h"
#include "savedmaps.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyle>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

// The wizards' help page (the resource lives in a static library).
static void initImportHelp()
{
    static const bool done = [] {
        Q_INIT_RESOURCE(importhelp);
        return true;
    }();
    Q_UNUSED(done);
}

namespace {

// Makes each column of `list` as wide as the list format gives it (`units`,
// in dialog units) and never narrower than its heading, and the list as wide
// as its columns, so that the last ones show without scrolling.
void fitColumns(QTreeWidget *list, std::initializer_list<int> units)
{
    QStyle *style = list->style();
    const int margin = 2 * style->pixelMetric(QStyle::PM_HeaderMargin, nullptr, list) + 8;
    int columns = 0;
    int c = 0;
    for (const int u : units) {
        const int heading = list->header()->fontMetrics().horizontalAdvance(list->headerItem()->text(c));
        const int width = std::max(dialogUnits(list, u, 0).width(), heading + margin);
        list->header()->resizeSection(c++, width);
        columns += width;
    }
    list->setMinimumWidth(columns + 2 * list->frameWidth()
                          + style->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, list));
}

} // namespace

AsciiImportWizard::AsciiImportWizard(ImportTarget target)
    : AsciiImportWizard(target, ImportSourceKind::Csv)
{ }

AsciiImportWizard::AsciiImportWizard(ImportTarget target, ImportSourceKind kind)
    : ProcedureWindow(kind == ImportSourceKind::DBase ? QStringLiteral("ImportDBase") + importDestination(target).name
                                                      : importDestination(target).procedure)
    , m_kind(kind)
    , m_dest(importDestination(target))
{
    setWindowTitle((kind == ImportSourceKind::DBase ? QStringLiteral("Data Import Options - DBASE files - ")
                                                    : QStringLiteral("Data Import Options - ASCII files - "))
                   + m_dest.name);
    setKitKeys(false); // the import wizards do not answer F5 and F6
    initImportHelp();
    setHelpKeyword(QStringLiteral("~Import_Options"));
    buildWindow();
}

AsciiImportWizard::~AsciiImportWizard() = default;

void AsciiImportWizard::buildWindow()
{
    auto *page = new QWidget;
    auto *grid = new QGridLayout(page);
    buildFileRows(grid);
    buildReadRow(grid);
    buildFieldLists(grid);
    grid->addWidget(buildMapsBox(), 7, 0);
    grid->addWidget(buildDuplicatesBox(), 7, 1, 1, 3);
    buildButtons(page);
}

// 1. The file, how it is read, and how many records.
void AsciiImportWizard::buildFileRows(QGridLayout *grid)
{
    m_fileEntry = new QLineEdit;
    limitLength(m_fileEntry, 255);
    m_fileLabel = new QLabel(QStringLiteral("Comma-separated file to import:"));
    m_fileLabel->setBuddy(m_fileEntry);
    m_chooseButton = makePickerButton(QStringLiteral("Choose a file to import from"));
    m_viewButton = makeButton(QStringLiteral("&View File"), QStringLiteral("Look at the comma separated file"));
    auto *fileRow = new QHBoxLayout;
    fileRow->addWidget(m_fileLabel);
    fileRow->addWidget(m_fileEntry, 1);
    fileRow->addWidget(m_chooseButton);
    fileRow->addWidget(m_viewButton);
    grid->addLayout(fileRow, 0, 0, 1, 4);
    connect(m_chooseButton, &QPushButton::clicked, this, &AsciiImportWizard::chooseFile);
    connect(m_viewButton, &QPushButton::clicked, this, &AsciiImportWizard::viewFile);

    m_oem = new QCheckBox(QStringLiteral("OEM to ANSI"));
    m_oem->setToolTip(QStringLiteral("Used with languages that use special accent characters"));
    m_quotes = new QCheckBox(QStringLiteral("Double Quotation Marks (eg; \"ABC Ltd\",)"));
    m_dateFormat = new QComboBox;
    m_dateFormat->addItems(importDateFormats());
    m_dateFormat->setToolTip(
        QStringLiteral("By pressing the View button you can see the format of incoming date fields"));
    m_dateLabel = new QLabel(QStringLiteral("Date Format"));
    m_dateLabel->setBuddy(m_dateFormat);
    m_max = new QLineEdit;
    m_max->setValidator(new QIntValidator(0, 2147483647, m_max));
    m_maxLabel = new QLabel(QStringLiteral("Maximum records to import:"));
    m_maxLabel->setBuddy(m_max);
    m_skip = new QCheckBox(QStringLiteral("Skip first record"));
    m_skip->setToolTip(
        QStringLiteral("If the first record just describes the fields then click here to avoid importing it"));
    grid->addWidget(new QLabel(QStringLiteral(
                        "1. Select the file you want to import from. Press View File to see if \"\" are used.")),
                    1, 0, 1, 4);
    grid->addWidget(m_oem, 2, 0);
    grid->addWidget(m_quotes, 2, 1);
    grid->addWidget(m_dateLabel, 2, 2);
    grid->addWidget(m_dateFormat, 2, 3);
    grid->addWidget(m_maxLabel, 3, 0);
    grid->addWidget(m_max, 3, 1);
    grid->addWidget(new QLabel(QStringLiteral("(Leave zero to import all records)")), 3, 2);
    grid->addWidget(m_skip, 3, 3);
}

// 2. Reading the first and the next record.
void AsciiImportWizard::buildReadRow(QGridLayout *grid)
{
    m_first = makeButton(QStringLiteral("&First"),
                         QStringLiteral("Read in First Record from import file - for test purposes"));
    m_next = makeButton(QStringLiteral("&Next"), QStringLiteral("Read next record"));
    auto *readRow = new QHBoxLayout;
    readRow->addWidget(new QLabel(QStringLiteral("2. Press FIRST to read in 1st record")));
    readRow->addStretch();
    readRow->addWidget(m_first);
    readRow->addWidget(m_next);
    grid->addLayout(readRow, 4, 0, 1, 4);
    connect(m_first, &QPushButton::clicked, this, &AsciiImportWizard::readFirst);
    connect(m_next, &QPushButton::clicked, this, &AsciiImportWizard::readNext);
}

// 3. The source file's fields dragged onto the existing fields.
void AsciiImportWizard::buildFieldLists(QGridLayout *grid)
{
    m_sourceList = new FieldDragList(QStringLiteral("Source File Field"));
    m_sourceList->setColumnCount(2);
    m_sourceList->setHeaderHidden(false);
    m_sourceList->setHeaderLabels({QStringLiteral("No."), QStringLiteral("Source File Field")});
    m_destList = new QTreeWidget;
    m_destList->setAccessibleName(QStringLiteral("Existing Field"));
    m_destList->setRootIsDecorated(false);
    m_destList->setUniformRowHeights(true);
    m_destList->setColumnCount(4);
    m_destList->setHeaderLabels({QStringLiteral("Existing Field"), QStringLiteral("Source File Field"),
                                 QStringLiteral("Override"), QStringLiteral("No.")});
    fitColumns(m_destList, {71, 71, 51, 24});
    m_destList->setContextMenuPolicy(Qt::CustomContextMenu);
    m_destList->setToolTip(QStringLiteral("Double click: unlink. Right click: override text"));
    grid->addWidget(m_sourceList, 5, 0, 1, 2);
    grid->addWidget(m_destList, 5, 2, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("3. Click on a field in the left list and \"drag\" it across to the "
                                              "matching\nfield in the right hand list.  Double click: \"unlink\". "
                                              "Right Click: Override")),
                    6, 0, 1, 4);
    m_sourceList->dropped = [this](const QPoint &globalPos) { dropped(globalPos); };
    connect(m_destList, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem *item) { unlink(item->data(0, Qt::UserRole).toInt()); });
    connect(m_destList, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        QTreeWidgetItem *item = m_destList->itemAt(pos);
        if (!item)
            item = m_destList->currentItem();
        if (item)
            editOverride(item->data(0, Qt::UserRole).toInt());
    });
}

QGroupBox *AsciiImportWizard::buildMapsBox()
{
    auto *maps = new QGroupBox(QStringLiteral("Map Structures"));
    m_mapByName = makeButton(QStringLiteral("&Map by Name"), QStringLiteral("Match up (\"map\") like-named fields"));
    m_retrieveMap = makeButton(QStringLiteral("&Retrieve"),
                               QStringLiteral("Retrieve a stored Map Structure after clicking on FIRST"));
    m_saveMap = makeButton(QStringLiteral("S&ave"), QStringLiteral("Save this Map Structure"));
    auto *mapsLayout = new QHBoxLayout(maps);
    mapsLayout->addWidget(m_retrieveMap);
    mapsLayout->addWidget(m_saveMap);
    mapsLayout->addWidget(m_mapByName);
    connect(m_mapByName, &QPushButton::clicked, this, &AsciiImportWizard::mapByName);
    connect(m_retrieveMap, &QPushButton::clicked, this, &AsciiImportWizard::retrieveMap);
    connect(m_saveMap, &QPushButton::clicked, this, &AsciiImportWizard::saveMap);
    return maps;
}

QGroupBox *AsciiImportWizard::buildDuplicatesBox()
{
    auto *dupes = new QGroupBox(QStringLiteral("Duplicate Checking"));
    m_checkDupes = new QCheckBox(QStringLiteral("Check for duplicate records"));
    m_actionGroup = new QGroupBox(QStringLiteral("If a duplicate is found:  "));
    m_add = new QRadioButton(QStringLiteral("Add it to the file"));
    m_ignore = new QRadioButton(QStringLiteral("Ignore it"));
    auto *actionLayout = new QVBoxLayout(m_actionGroup);
    actionLayout->addWidget(m_add);
    actionLayout->addWidget(m_ignore);
    m_dupeFile = new QCheckBox(QStringLiteral("Store duplicates in a text file"));
    m_dupeName = new QLineEdit;
    limitLength(m_dupeName, 60);
    m_dupeNameLabel = new QLabel(QStringLiteral(" Filename:"));
    m_dupeNameLabel->setBuddy(m_dupeName);
    auto *dupesLayout = new QGridLayout(dupes);
    dupesLayout->addWidget(m_checkDupes, 0, 0, 1, 2);
    dupesLayout->addWidget(m_actionGroup, 1, 0, 1, 2);
    dupesLayout->addWidget(m_dupeFile, 2, 0, 1, 2);
    dupesLayout->addWidget(m_dupeNameLabel, 3, 0);
    dupesLayout->addWidget(m_dupeName, 3, 1);
    for (QAbstractButton *b : {static_cast<QAbstractButton *>(m_checkDupes), static_cast<QAbstractButton *>(m_add),
                               static_cast<QAbstractButton *>(m_ignore)})
        connect(b, &QAbstractButton::toggled, this, &AsciiImportWizard::enableControls);
    return dupes;
}

// Start, Cancel and Help under the page.
void AsciiImportWizard::buildButtons(QWidget *page)
{
    m_start = makeButton(QStringLiteral("&Start"), QStringLiteral("Start the import process"));
    auto *cancel = makeButton(QStringLiteral("&Cancel"));
    auto *help = makeHelpButton();
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_start);
    buttons->addWidget(cancel);
    buttons->addWidget(help);

    auto *tabs = new QTabWidget;
    tabs->addTab(page, QStringLiteral("General"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(tabs, 1);
    layout->addLayout(buttons);
    resize(900, 680);

    connect(m_start, &QPushButton::clicked, this, &AsciiImportWizard::start);
    connect(cancel, &QPushButton::clicked, this, [this] { finish(ResponseCancelled); });
    connect(help, &QPushButton::clicked, this, &ProcedureWindow::showHelp);
}

int AsciiImportWizard::init()
{
    if (Glo_impwarning != 0 && !askImportWarning(this))
        return OutcomeFatal;
    FileAccess *access = m_dest.access();
    if (!access || access->open() != 0) {
        showMessage(QString(),
                    QStringLiteral("Could not open file :")
                        + (access ? clipped(access->lastError().text()) : QString()),
                    MessageIcon::Exclamation, this);
        return OutcomeFatal;
    }
    m_opened = true;
    m_options = m_kind == ImportSourceKind::DBase ? ImportOptions::loadDBase(IniFile(importOptionsPath()))
                                                  : ImportOptions::load(IniFile(importOptionsPath()));
    m_options.maxRecords = 0;
    m_rows = BuildDestFields(m_dest);
    showOptions();
    refreshSource();
    refreshDest();
    enableControls();
    // Inside its subwindow the layout does not hold the window to the size
    // its controls need: without this a check box or button text is cut off.
    setMinimumSize(minimumSizeHint());
    resize(size().expandedTo(minimumSize()));
    m_fileEntry->setFocus();
    return OutcomeProceed;
}

int AsciiImportWizard::shutdown()
{
    m_reader.reset();
    m_source.close();
    if (m_opened) {
        m_dest.access()->close();
        readOptions();
        IniFile ini(importOptionsPath());
        ini.reportUnsaved(m_kind == ImportSourceKind::DBase ? m_options.saveDBase(ini) : m_options.save(ini));
    }
    return OutcomeCancel; // the wizard keeps no window position
}

void AsciiImportWizard::showOptions()
{
    m_oem->setChecked(m_options.oemToAnsi);
    m_quotes->setChecked(m_options.quotes);
    const int format = m_dateFormat->findText(m_options.dayType);
    if (format >= 0) {
        m_dateFormat->setCurrentIndex(format);
    } else {
        // A setting none of the six: kept as it is (no date is read with it).
        m_dateFormat->addItem(m_options.dayType);
        m_dateFormat->setCurrentIndex(m_dateFormat->count() - 1);
    }
    m_max->setText(QString::number(m_options.maxRecords));
    m_skip->setChecked(m_options.skipFirst);
    m_checkDupes->setChecked(m_options.checkDupes);
    (m_options.dupeAction == 1 ? m_add : m_ignore)->setChecked(true);
    m_dupeFile->setChecked(m_options.dupeFile);
    m_dupeName->setText(m_options.dupeFileName);
}

void AsciiImportWizard::readOptions()
{
    m_options.oemToAnsi = m_oem->isChecked();
    m_options.quotes = m_quotes->isChecked();
    m_options.dayType = m_dateFormat->currentText();
    m_options.maxRecords = m_max->text().toLongLong();
    m_options.skipFirst = m_skip->isChecked();
    m_options.checkDupes = m_checkDupes->isChecked();
    m_options.dupeAction = m_ignore->isChecked() ? 2 : 1;
    m_options.dupeFile = m_dupeFile->isChecked();
    m_options.dupeFileName = clipped(m_dupeName->text());
}

void AsciiImportWizard::enableControls()
{
    m_next->setEnabled(m_loaded);
    m_start->setEnabled(m_loaded);
    m_mapByName->setEnabled(m_loaded);
    m_retrieveMap->setEnabled(m_loaded);
    m_saveMap->setEnabled(m_loaded);
    const bool check = m_checkDupes->isChecked();
    m_actionGroup->setEnabled(check);
    const bool file = check && m_add->isChecked();
    m_dupeFile->setEnabled(file);
    m_dupeName->setEnabled(file);
    m_dupeNameLabel->setEnabled(file);
}

void AsciiImportWizard::chooseFile()
{
    FileRequest r;
    r.mode = FileRequest::OpenFile;
    r.title = QStringLiteral("Choose a File");
    const QString current = clipped(m_fileEntry->text());
    r.start = current.isEmpty() ? dataPath() : current;
    r.filters = QStringLiteral("Comma Separated *.BAS (*.BAS *.bas);;Comma Separated *.ASC (*.ASC *.asc);;"
                               "Comma Separated *.TXT (*.TXT *.txt);;Comma Separated *.DOC (*.DOC *.doc);;"
                               "All Files (*)");
    r.asker = this;
    const QString chosen = dialogs().file(r);
    if (!chosen.isEmpty())
        m_fileEntry->setText(chosen);
}

void AsciiImportWizard::viewFile()
{
    const QString path = clipped(m_fileEntry->text());
    if (path.isEmpty()) {
        QApplication::beep();
        m_fileEntry->setFocus();
        return;
    }
    call(new TextViewerWindow(QStringLiteral("ViewImpFile"), path));
}

void AsciiImportWizard::readFirst()
{
    const QString path = clipped(m_fileEntry->text());
    if (path.isEmpty()) {
        QApplication::beep();
        m_chooseButton->setFocus();
        return;
    }
    m_reader.reset();
    m_source.close();
    // Read-only: the source may be read-only, and others may go on using it.
    // Whatever is under its name is not waited on: a named pipe is refused.
    if (const Result<> opened = openRegularFile(m_source, path); !opened) {
        if (opened.code == StoreCode::FileNotFound) {
            showMessage(QStringLiteral("Error opening file!"),
                        QStringLiteral("Error opening: ") + path + QStringLiteral("|Error: ") + opened.detail,
                        MessageIcon::Exclamation, this);
            m_chooseButton->setFocus();
        } else {
            showMessage(QString(), QStringLiteral("Error on Get(ImpFile) ") + opened.detail, MessageIcon::Exclamation,
                        this);
        }
        return;
    }
    m_sourcePath = path;
    Csv::ReadOptions options;
    options.quotes = m_quotes->isChecked();
    options.maxColumnChars = ImportColumnChars;
    options.readIn = m_oem->isChecked() ? CodePage::Set::Oem : CodePage::Set::Ansi;
    m_reader = std::make_unique<CsvReader>(m_source, options);
    Csv::Record record;
    const Csv::ReadStatus status = readSource(&record);
    if (status != Csv::ReadStatus::Ok) {
        if (status == Csv::ReadStatus::EndOfFile || status == Csv::ReadStatus::NotReadable)
            showMessage(QString(),
                        QStringLiteral("Error on Get(ImpFile) ") + QStringLiteral("No record could be read."),
                        MessageIcon::Exclamation, this);
        return;
    }
    showRecord(record);
    m_loaded = true;
    enableControls();
    // Letters that look wrong in the list are explained at once.
    if (const std::optional<Csv::MixedText> &mixed = m_reader->mixedText())
        showMessage(QStringLiteral("Code Page"),
                    Csv::mixedTextNotice(*mixed, readingPage())
                        + QStringLiteral("|To import those values whole, save %1 %2 too (or the whole file again as "
                                         "UTF-8) and press First again.")
                              .arg(mixed->lines == 1 ? QStringLiteral("that line") : QStringLiteral("those lines"),
                                   readingName(*mixed)),
                    MessageIcon::Information, this);
    // So is a file that reads as letters both as UTF-8 and in the page,
    // with what gives each reading for certain.
    if (const std::optional<Csv::CloseReading> &close = m_reader->closeReading())
        showMessage(QStringLiteral("Code Page"),
                    Csv::closeReadingNotice(*close, readingPage())
                        + QStringLiteral("|If it was written in %1, have the program that wrote it save it again as "
                                         "UTF-8: its text is then what was meant. If it was written as UTF-8, save "
                                         "it as UTF-8 with a byte order mark (\"UTF-8 with BOM\"), which is always "
                                         "read as UTF-8. Then press First again.")
                              .arg(CodePage::pageName(readingPage())),
                    MessageIcon::Information, this);
}

int AsciiImportWizard::readingPage() const
{
    return CodePage::codePage(m_oem->isChecked() ? CodePage::Set::Oem : CodePage::Set::Ansi);
}

QString AsciiImportWizard::readingName(const Csv::MixedText &mixed) const
{
    return mixed.utf8 ? QStringLiteral("as UTF-8") : QStringLiteral("in ") + CodePage::pageName(readingPage());
}

bool AsciiImportWizard::acceptsCodePage(const QString &path)
{
    std::optional<Csv::MixedText> mixed;
    if (m_reader && QFileInfo(m_sourcePath) == QFileInfo(path)) {
        mixed = m_reader->mixedText();
    } else {
        // Another file than First read: its first record tells.
        QFile file;
        if (openRegularFile(file, path)) {
            CsvReader reader(file);
            Csv::Record record;
            (void)reader.readRecord(&record);
            mixed = reader.mixedText();
        }
    }
    if (!mixed)
        return true;
    return askQuestion(QStringLiteral("Code Page"),
                       Csv::mixedTextNotice(*mixed, readingPage())
                           + QStringLiteral("||Import the file %1? (No imports nothing.)").arg(readingName(*mixed)),
                       MessageAnswer::Yes | MessageAnswer::No, MessageAnswer::No, this, MessageIcon::Exclamation)
           == MessageAnswer::Yes;
}

Csv::ReadStatus AsciiImportWizard::readSource(Csv::Record *record)
{
    const Csv::ReadStatus status = m_reader->readRecord(record);
    if (const Csv::Failure failure = Csv::readFailure(status, *record); !failure.ok())
        showMessage(QString(), QStringLiteral("Error on Get(ImpFile) ") + failure.message, MessageIcon::Exclamation,
                    this);
    return status;
}

void AsciiImportWizard::readNext()
{
    if (!m_loaded || !m_reader) {
        QApplication::beep();
        m_first->setFocus();
        return;
    }
    Csv::Record record;
    const Csv::ReadStatus status = readSource(&record);
    if (status != Csv::ReadStatus::Ok) {
        if (status == Csv::ReadStatus::EndOfFile || status == Csv::ReadStatus::NotReadable)
            QApplication::beep(); // past the last record: the record shown stays
        return;
    }
    showRecord(record);
}

void AsciiImportWizard::showRecord(const Csv::Record &record)
{
    int last = int(record.columns.size());
    while (last > 0 && clipped(record.columns.at(last - 1)).isEmpty())
        --last;
    m_columns = record.columns.mid(0, last);
    refreshSource();
}

void AsciiImportWizard::refreshSource()
{
    m_sourceList->clear();
    if (!m_loaded && m_columns.isEmpty()) {
        auto *item = new QTreeWidgetItem({QStringLiteral("1"), QStringLiteral("Click on FIRST button")});
        item->setData(0, Qt::UserRole, 0);
        m_sourceList->addTopLevelItem(item);
        return;
    }
    for (int c = 1; c <= m_columns.size(); ++c) {
        auto *item = new QTreeWidgetItem({QString::number(c), listText(m_columns.at(c - 1))});
        item->setData(0, Qt::UserRole, c);
        m_sourceList->addTopLevelItem(item);
    }
    if (m_sourceList->topLevelItemCount() > 0)
        m_sourceList->setCurrentItem(m_sourceList->topLevelItem(0));
    m_sourceList->scrollToTop();
}

void AsciiImportWizard::refreshDest()
{
    const int current = m_destList->currentItem() ? m_destList->indexOfTopLevelItem(m_destList->currentItem()) : 0;
    const int top = m_destList->verticalScrollBar() ? m_destList->verticalScrollBar()->value() : 0;
    m_destList->clear();
    for (const DestFieldRow &row : std::as_const(m_rows)) {
        auto *item = new QTreeWidgetItem({row.desc, row.linkedText, listText(row.override),
                                          row.linkedSeq ? QString::number(row.linkedSeq) : QString()});
        item->setData(0, Qt::UserRole, row.seq);
        m_destList->addTopLevelItem(item);
    }
    if (m_destList->topLevelItemCount() > 0)
        m_destList->setCurrentItem(m_destList->topLevelItem(std::min(current, m_destList->topLevelItemCount() - 1)));
    m_destList->verticalScrollBar()->setValue(top);
}

void AsciiImportWizard::link(int column, int seq)
{
    if (column < 1 || column > m_columns.size() || seq < 1 || seq > m_rows.size())
        return;
    if (m_unlinkable.contains(column)) {
        QApplication::beep();
        return;
    }
    // A column is linked to one destination at a time: linking it again moves it.
    for (DestFieldRow &row : m_rows) {
        if (row.linkedSeq == column) {
            row.linkedSeq = 0;
            row.linkedText.clear();
            QApplication::beep();
            break;
        }
    }
    DestFieldRow &target = m_rows[seq - 1];
    target.linkedSeq = column;
    target.linkedText = clipped(listText(m_columns.at(column - 1)));
    refreshDest();
}

void AsciiImportWizard::unlink(int seq)
{
    if (seq < 1 || seq > m_rows.size())
        return;
    m_rows[seq - 1].linkedSeq = 0;
    m_rows[seq - 1].linkedText.clear();
    refreshDest();
}

void AsciiImportWizard::editOverride(int seq)
{
    if (seq < 1 || seq > m_rows.size())
        return;
    const DestFieldRow &row = m_rows.at(seq - 1);
    QPointer<AsciiImportWizard> self(this);
    call(new OverrideTextWindow(row.desc, row.override, [self, seq](const QString &text) {
        if (!self)
            return;
        self->m_rows[seq - 1].override = text;
        self->refreshDest();
    }));
}

void AsciiImportWizard::dropped(const QPoint &globalPos)
{
    QTreeWidgetItem *from = m_sourceList->currentItem();
    const QPoint at = m_destList->viewport()->mapFromGlobal(globalPos);
    if (!from || !m_destList->viewport()->rect().contains(at))
        return;
    QTreeWidgetItem *to = m_destList->itemAt(at);
    if (!to)
        return; // below the last row: no row to link
    link(from->data(0, Qt::UserRole).toInt(), to->data(0, Qt::UserRole).toInt());
}

void AsciiImportWizard::mapByName()
{
    for (int c = 1; c <= m_columns.size(); ++c) {
        const QString name = clipped(listText(m_columns.at(c - 1))).toUpper();
        if (name.isEmpty() || m_unlinkable.contains(c))
            continue;
        for (DestFieldRow &row : m_rows) {
            if (row.desc == name) {
                row.linkedSeq = c;
                row.linkedText = clipped(listText(m_columns.at(c - 1)));
                break;
            }
        }
    }
    refreshDest();
}

void AsciiImportWizard::saveMap()
{
    if (!m_loaded)
        return;
    SaveImportMap(this, m_dest.name, m_kind == ImportSourceKind::DBase ? MapTypeDBase : MapTypeAscii,
                  clipped(m_fileEntry->text()), m_rows, [this] {
                      refreshSource();
                      refreshDest();
                  });
}

void AsciiImportWizard::retrieveMap()
{
    if (!m_loaded)
        return;
    RetrieveImportMap(this, m_dest.name, [this](qint64 sysid) {
        ApplyImportMap(sysid, m_rows, m_columns, this);
        for (DestFieldRow &row : m_rows) {
            if (m_unlinkable.contains(row.linkedSeq)) {
                row.linkedSeq = 0;
                row.linkedText.clear();
            }
        }
        refreshSource();
        refreshDest();
    });
}

QString AsciiImportWizard::duplicatesPath() const
{
    return QDir(startupFolder()).absoluteFilePath(clipped(m_options.dupeFileName));
}

void AsciiImportWizard::start()
{
    readOptions();
    const bool keepDuplicates = m_options.checkDupes && m_options.dupeFile;
    if (keepDuplicates && m_options.dupeFileName.isEmpty()) {
        QApplication::beep();
        m_dupeName->setFocus();
        return;
    }
    const QString source = QFileInfo(clipped(m_fileEntry->text())).absoluteFilePath();
    if (keepDuplicates && QFileInfo(duplicatesPath()) == QFileInfo(source)) {
        // Writing the duplicates file would empty the file being imported.
        showMessage(QStringLiteral("Duplicates File"),
                    QStringLiteral("The duplicates file has the same name as the file you import from.|"
                                   "Please choose another name for the duplicates file."),
                    MessageIcon::Exclamation, this);
        m_dupeName->setFocus();
        return;
    }
    if (!BuildImportMap(m_rows).anyLinked) {
        showMessage(QStringLiteral("No Fields Selected!"),
                    QStringLiteral("Before starting the import you must \"Drag\" over theSource File fields you "
                                   "want to import and \"Drop\" them on to the relevant field")
                        + (m_kind == ImportSourceKind::DBase ? QStringLiteral(" in the right hand list.")
                                                             : QStringLiteral(".")),
                    MessageIcon::Exclamation, this);
        return;
    }
    if (m_kind == ImportSourceKind::Csv && !acceptsCodePage(source))
        return;
    if (!prepareRun())
        return;
    ImportJob job;
    job.dest = &m_dest;
    job.source = m_kind;
    job.sourcePath = source;
    job.destinationName = m_dest.access()->table().storedName();
    job.duplicatesPath = duplicatesPath();
    job.options = m_options;
    job.rows = m_rows;
    job.primed = m_dest.access()->newRecord();
    job.batchSize = m_batchSize;
    auto outcome = std::make_shared<ImportOutcome>();
    call(new ImportProgressWindow(job, outcome), [this, outcome](const WindowResult &) { afterRun(*outcome); });
}

void AsciiImportWizard::afterRun(const ImportOutcome &outcome)
{
    if (outcome.skippedFirst) {
        m_options.skipFirst = false; // the option is used up by the run
        m_skip->setChecked(false);
    }
    if (!outcome.codePageNotice.isEmpty())
        showMessage(QStringLiteral("Code Page"),
                    outcome.codePageNotice + QStringLiteral("|%1 records were imported.").arg(outcome.inserted),
                    MessageIcon::Information, this);
    if (!outcome.errorText.isEmpty())
        showMessage(QStringLiteral("Import Error"),
                    outcome.errorText + QStringLiteral("|%1 records were imported.").arg(outcome.inserted),
                    MessageIcon::Exclamation, this);
    else if (outcome.cancelled)
        showMessage(QStringLiteral("Import Cancelled"),
                    QStringLiteral("The import was cancelled. %1 records were imported.").arg(outcome.inserted),
                    MessageIcon::Information, this);
    if (outcome.insertFailures > 0)
        showMessage(QStringLiteral("Record Insert Error"),
                    QStringLiteral("%1 records could not be added to the file.").arg(outcome.insertFailures),
                    MessageIcon::Exclamation, this);
    if (outcome.unlisted > 0)
        showMessage(QStringLiteral("Records Not Imported"),
                    QStringLiteral("%1 records were not imported: they had no %2, and no list would show them.")
                        .arg(outcome.unlisted)
                        .arg(m_dest.listedBy()),
                    MessageIcon::Information, this);
    if (const QString values = missedValuesMessage(outcome.missed, m_dest, m_kind, outcome.declaredPage);
        !values.isEmpty())
        showMessage(QStringLiteral("Values Not Imported"), values, MessageIcon::Information, this);
    auto close = [this](const WindowResult &) { finish(ResponseCompleted); };
    if (outcome.duplicates > 0) {
        call(new DupesFoundWindow(outcome.duplicates, m_options.checkDupes && m_options.dupeFile, duplicatesPath()),
             close);
        return;
    }
    finish(ResponseCompleted);
}

ProcedureWindow *ImportASCIIProducts() { return new AsciiImportWizard(ImportTarget::Products); }
ProcedureWindow *ImportASCIIVendors() { return new AsciiImportWizard(ImportTarget::Vendors); }
ProcedureWindow *ImportASCIICustomers() { return new AsciiImportWizard(ImportTarget::Customers); }

void registerImportProcedures()
{
    registerProcedure(QStringLiteral("ImportASCIIProducts"), ImportASCIIProducts);
    registerProcedure(QStringLiteral("ImportASCIIVendors"), ImportASCIIVendors);
    registerProcedure(QStringLiteral("ImportASCIICustomers"), ImportASCIICustomers);
    registerProcedure(QStringLiteral("ImportDBaseProducts"), ImportDBaseProducts);
    registerProcedure(QStringLiteral("ImportDBaseVendors"), ImportDBaseVendors);
    registerProcedure(QStringLiteral("ImportDBaseCustomers"), ImportDBaseCustomers);
}

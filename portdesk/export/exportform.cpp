/*
 * Shows the export form for one of three files (products, vendors, customers) and runs its export.
 * The file's field catalogue is copied into the exportsels work table, and the tree widget mirrors
 * that table: m_rowIds maps each list row to its stored row id, and every tag change writes the
 * table first and then reloads the list. init opens the files and reads the options from
 * DORVA.INI, and shutdown closes the files and writes the options back. start checks the name and
 * the record count, then runExport creates an ExportPass, offers the query wizard and hands the
 * pass to a progress window, after which the form finishes.
 */
#include "exportform.h"

#include "appkit/procedures.h"
#include "dictionary/dictionary.h"
#include "exportpass.h"
#include "exportprogress.h"
#include "framework/accessibility.h"
#include "framework/dialogservice.h"
#include "framework/lengthlimit.h"
#include "framework/waitcursor.h"
#include "framework/windowhost.h"
#include "portdesk/core/descriptionwindow.h"
#include "portdesk/core/exportfolders.h"
#include "portdesk/core/workfile.h"
#include "querykit/querykit.h"
#include "runtime/inifile.h"
#include "runtime/stockmessages.h"
#include "runtime/storecursor.h"
#include "savedselections.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <optional>

namespace {

// Section of DORVA.INI holding the form's options; init reads it and shutdown writes it.
const QString Section = QStringLiteral("EXPFORM1");
// The six date formats offered. A date button's id is its index here, and a stored Glo_daytype
// that is not in this list falls back to the first entry.
const QStringList DayTypes = {QStringLiteral("mm/dd/yy"),   QStringLiteral("mm/dd/yyyy"), QStringLiteral("dd/mm/yy"),
                              QStringLiteral("dd/mm/yyyy"), QStringLiteral("dd.mm.yy"),   QStringLiteral("dd.mm.yyyy")};

// A fresh IniFile on DORVA.INI in the start-up folder on each call.
IniFile optionsFile() { return IniFile(QDir(startupFolder()).filePath(QStringLiteral("DORVA.INI"))); }

// Returns the text after the last '/', or the whole name when there is none; "out/data.txt" gives
// "data.txt". A backslash is not treated as a separator.
QString lastComponent(const QString &name)
{
    const qsizetype slash = name.lastIndexOf(u'/');
    return slash >= 0 ? name.mid(slash + 1) : name;
}

// Filter string for the file dialog: the dBase formats offer .DBF, and the Comma case falls
// through to the shared return with four text extensions.
QString filtersFor(ExportFormat f)
{
    switch (f) {
    case ExportFormat::DBase3: return QStringLiteral("dBase III *.DBF (*.DBF *.dbf);;All Files (*)");
    case ExportFormat::DBase4: return QStringLiteral("dBase IV *.DBF (*.DBF *.dbf);;All Files (*)");
    case ExportFormat::Comma: break;
    }
    return QStringLiteral("Comma Separated *.BAS (*.BAS *.bas);;Comma Separated *.ASC (*.ASC *.asc);;"
                          "Comma Separated *.TXT (*.TXT *.txt);;Comma Separated *.DOC (*.DOC *.doc);;All Files (*)");
}

// Creates a parentless button; the layout it is added to takes it into the form. Its accessible
// name comes from the caption through accessibleText.
QPushButton *button(const QString &caption, const QString &tip = QString())
{
    auto *b = new QPushButton(caption);
    if (!tip.isEmpty())
        b->setToolTip(tip);
    b->setAccessibleName(accessibleText(caption));
    return b;
}

} // namespace

// The forms' help page (the resource lives in a static library).
static void initExportHelp()
{
    // The static local's initializer registers the help resource once per process, on the first
    // form built.
    static const bool done = [] {
        Q_INIT_RESOURCE(exporthelp);
        return true;
    }();
    Q_UNUSED(done);
}

// Builds the grid in order: the file row is row 0, the field list spans rows 1 to 4 of column 0,
// the options fill column 1, and the buttons sit in row 5.
ExportForm::ExportForm(ExportFile file, QWidget *parent)
    : ProcedureWindow(exportMember(file).procedure, parent)
    , m_member(exportMember(file))
{
    setWindowTitle(m_member.title);
    setKitKeys(false); // the export forms do not answer F5 and F6
    initExportHelp();
    setHelpKeyword(QStringLiteral("~Export_Options"));
    auto *grid = new QGridLayout(this);
    buildFileRow(grid);
    buildFieldList(grid);
    buildFormatOptions(grid);
    buildSelections(grid);
    buildButtons(grid);
}

// The file to export to and its picker.
void ExportForm::buildFileRow(QGridLayout *grid)
{
    auto *prompt = new QLabel(QStringLiteral("File to export to:"));
    m_name = new QLineEdit;
    // The typed name is capped at 90 characters.
    limitLength(m_name, 90);
    prompt->setBuddy(m_name);
    m_name->setAccessibleName(QStringLiteral("File to export to"));
    auto *browse = button(QStringLiteral("..."), QStringLiteral("Start the Export Process"));
    browse->setAccessibleName(QStringLiteral("Choose a File to Export to"));
    auto *nameRow = new QHBoxLayout;
    nameRow->addWidget(prompt);
    nameRow->addWidget(m_name, 1);
    nameRow->addWidget(browse);
    grid->addLayout(nameRow, 0, 0, 1, 3);
    connect(browse, &QPushButton::clicked, this, [this] { chooseFile(); });
}

// The file's fields, tagged for the export.
void ExportForm::buildFieldList(QGridLayout *grid)
{
    m_list = new QTreeWidget;
    // Column 0 holds "1" for a tagged row; toggleSelected and updateTagButton read that text to
    // learn the row's state.
    m_list->setHeaderLabels({QString(), QStringLiteral("Field Name"), QStringLiteral("Field Description")});
    m_list->setRootIsDecorated(false);
    m_list->setToolTip(QStringLiteral("Browsing Records"));
    m_list->setAccessibleName(QStringLiteral("Browsing Records"));
    m_list->setColumnWidth(0, 40);
    m_list->setColumnWidth(1, 130);
    m_list->setMinimumWidth(400);
    grid->addWidget(m_list, 1, 0, 4, 1);

    auto *tagButtons = new QHBoxLayout;
    auto *tagAllButton = button(QStringLiteral("Tag &All"));
    m_tagButton
        = button(QStringLiteral("&Tag"), QStringLiteral("You can also Tag/Untag by double clicking on a field"));
    auto *untagAllButton = button(QStringLiteral("&UntagAll"));
    tagButtons->addWidget(tagAllButton);
    tagButtons->addWidget(m_tagButton);
    tagButtons->addWidget(untagAllButton);
    grid->addLayout(tagButtons, 5, 0);
    // Double click, the Tag button and the current-item change all act on the current row only.
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this] { toggleSelected(); });
    connect(m_list, &QTreeWidget::currentItemChanged, this, [this] { updateTagButton(); });
    connect(m_tagButton, &QPushButton::clicked, this, [this] { toggleSelected(); });
    connect(tagAllButton, &QPushButton::clicked, this, [this] { tagAll(true); });
    connect(untagAllButton, &QPushButton::clicked, this, [this] { tagAll(false); });
}

// The file format, its options and the date format.
void ExportForm::buildFormatOptions(QGridLayout *grid)
{
    auto *formatBox = new QGroupBox(QStringLiteral("File Format"));
    formatBox->setAccessibleName(QStringLiteral("File Format"));
    auto *formatLayout = new QVBoxLayout(formatBox);
    m_formats = new QButtonGroup(this);
    const QStringList formatNames
        = {QStringLiteral("dBase III"), QStringLiteral("dBase IV"), QStringLiteral("Comma Delimited ASCII")};
    for (int i = 0; i < formatNames.size(); ++i) {
        auto *r = new QRadioButton(formatNames[i]);
        r->setAccessibleName(formatNames[i]);
        // Ids start at 1 because format() casts the checked id straight to ExportFormat and
        // formatChosen treats id 3 as the comma format.
        m_formats->addButton(r, i + 1);
        formatLayout->addWidget(r);
    }
    // One format button is checked from construction on, so checkedId is never -1 in format().
    m_formats->button(1)->setChecked(true);
    grid->addWidget(formatBox, 1, 1);

    m_quoted = new QCheckBox(QStringLiteral("Enclose fields in double quotation marks"));
    m_header = new QCheckBox(QStringLiteral("Insert Header Record with field names"));
    m_oem = new QCheckBox(QStringLiteral("Convert ANSI to OEM"));
    for (QCheckBox *c : {m_quoted, m_header, m_oem})
        c->setAccessibleName(c->text());
    auto *checks = new QVBoxLayout;
    checks->addWidget(m_quoted);
    checks->addWidget(m_header);
    checks->addWidget(m_oem);
    grid->addLayout(checks, 2, 1);

    m_dateBox = new QGroupBox(QStringLiteral("Date Format"));
    m_dateBox->setAccessibleName(QStringLiteral("Date Format"));
    auto *dateLayout = new QGridLayout(m_dateBox);
    m_dates = new QButtonGroup(this);
    for (int i = 0; i < DayTypes.size(); ++i) {
        auto *r = new QRadioButton(DayTypes[i]);
        r->setAccessibleName(DayTypes[i]);
        m_dates->addButton(r, i);
        // Two dates per row: index 3 goes to row 1, column 1.
        dateLayout->addWidget(r, i / 2, i % 2);
    }
    grid->addWidget(m_dateBox, 3, 1);
    connect(m_formats, &QButtonGroup::idClicked, this, [this](int id) { formatChosen(id); });
    // A click stores the format text; shutdown saves it and runExport passes it to the job.
    connect(m_dates, &QButtonGroup::idClicked, this, [this](int id) { m_dayType = DayTypes.value(id); });
}

// Saving and retrieving the fields tagged.
void ExportForm::buildSelections(QGridLayout *grid)
{
    auto *selections = new QGroupBox(QStringLiteral("Selections"));
    selections->setAccessibleName(QStringLiteral("Selections"));
    auto *selLayout = new QHBoxLayout(selections);
    auto *save = button(QStringLiteral("Sa&ve"), QStringLiteral("Save this selection"));
    auto *retrieve = button(QStringLiteral("&Retrieve"), QStringLiteral("Retrieve a saved selection"));
    selLayout->addWidget(save);
    selLayout->addWidget(retrieve);
    grid->addWidget(selections, 4, 1);
    connect(save, &QPushButton::clicked, this, [this] { saveSelection(); });
    connect(retrieve, &QPushButton::clicked, this, [this] { retrieveSelection(); });
}

void ExportForm::buildButtons(QGridLayout *grid)
{
    auto *buttons = new QHBoxLayout;
    auto *startButton = button(QStringLiteral("&Start"), QStringLiteral("Start the Export Process"));
    // As the default button, Start is pressed by Enter in the name field.
    startButton->setDefault(true);
    startButton->setAutoDefault(true);
    auto *cancel = button(QStringLiteral("Cancel"));
    auto *help = button(QStringLiteral("Help"));
    buttons->addStretch();
    buttons->addWidget(startButton);
    buttons->addWidget(cancel);
    buttons->addWidget(help);
    grid->addLayout(buttons, 5, 1);
    connect(startButton, &QPushButton::clicked, this, [this] { start(); });
    connect(cancel, &QPushButton::clicked, this, [this] { finish(ResponseCancelled); });
    connect(help, &QPushButton::clicked, this, [this] { showHelp(); });
}

ExportForm::~ExportForm() = default;

// Refuses with OutcomeFatal while another export form is open or any open fails; otherwise loads
// the options and rebuilds the field list.
int ExportForm::init()
{
    // The field list is one work table for the three forms, so one export
    // form is open at a time: another one brings the open one forward.
    if (host()) {
        // Looks through the host's windows for another export form that is not closed.
        for (ProcedureWindow *w : host()->windows())
            if (w != this && qobject_cast<ExportForm *>(w) && !w->isClosed()) {
                host()->activate(w);
                return OutcomeFatal;
            }
    }
    // The member's relations are opened first; any nonzero result counts as a failure.
    if (m_member.relations()->open() != 0)
        return OutcomeFatal;
    // On failure, undoes the opens already made. The || stops at the first failure, so outlayt is
    // closed only when its own open succeeded, which is what the isOpen test checks.
    if (outlaytRelations->open() != 0 || exportselsAccess->open() != 0) {
        m_member.relations()->close();
        if (outlaytRelations->file()->isOpen())
            outlaytRelations->close();
        return OutcomeFatal;
    }
    // Tells shutdown there are files to close; a refused or failed init leaves it false, so
    // shutdown returns at once.
    m_relationsOpen = true;

    // Two names are kept, one for dBase and one for comma files. The box starts on the upper-cased
    // dBase name, and m_nameKind 1 marks that it holds the dBase name.
    m_dbaseName = m_member.dbaseName;
    m_commaName = m_member.commaName;
    m_name->setText(m_member.dbaseName.toUpper());
    m_nameKind = 1;

    const IniFile ini = optionsFile();
    // Defaults when a key is missing: OEM conversion off, quoting on, header record on.
    m_oem->setChecked(ini.number(Section, u"DORVA_ANSItoOEM", 0) != 0);
    m_quoted->setChecked(ini.number(Section, u"Glo_commas", 1) != 0);
    m_header->setChecked(ini.number(Section, u"Glo_headerRec", 1) != 0);
    m_dayType = ini.value(Section, u"Glo_daytype", DayTypes.first());
    qsizetype day = DayTypes.indexOf(clipped(m_dayType));
    // A setting that is none of the six (a hand-edited file) would write
    // every date empty: the form takes the default, shown chosen.
    if (day < 0) {
        day = 0;
        m_dayType = DayTypes.first();
    }
    m_dates->button(int(day))->setChecked(true);

    // The wait cursor is scoped to the build, so it is gone before retryWrite shows any message.
    StoreError built;
    {
        WaitCursor wait;
        built = buildCatalogue();
    }
    // The answer is ignored: an insert failure is reported once and not retried, and the form goes
    // on with whatever rows were written.
    retryWrite(built, Msg::InsertFailed);
    loadList();
    updateCommaControls();
    // Inside its subwindow the layout does not keep the form from being
    // dragged smaller than its controls need.
    setMinimumSize(minimumSizeHint());
    m_name->setFocus();
    return OutcomeProceed;
}

// Does nothing unless init opened the files. It closes the three files it opened, then writes the
// five options; Glo_dorvaquery is always written empty.
int ExportForm::shutdown()
{
    if (!m_relationsOpen)
        return OutcomeProceed;
    outlaytRelations->close();
    m_member.relations()->close();
    exportselsAccess->close();
    m_relationsOpen = false;
    IniFile ini = optionsFile();
    const auto n = [](bool b) { return QString::number(b ? 1 : 0); };
    ini.reportUnsaved(ini.setValues(Section, {{QStringLiteral("DORVA_ANSItoOEM"), n(m_oem->isChecked())},
                                              {QStringLiteral("Glo_commas"), n(m_quoted->isChecked())},
                                              {QStringLiteral("Glo_headerRec"), n(m_header->isChecked())},
                                              {QStringLiteral("Glo_dorvaquery"), QString()},
                                              {QStringLiteral("Glo_daytype"), m_dayType}}));
    return OutcomeProceed;
}

// Empties exportsels and inserts one row per catalogue field, in catalogue order, all within one
// bulk write. tagged sets each row's TAGGED to "1" or to a blank.
StoreError ExportForm::buildCatalogue(bool tagged)
{
    StoreTable &t = exportselsAccess->table();
    StoreError err = t.beginBulkWrite();
    if (!err.ok())
        return err;
    {
        StoreCursor c(t, -1);
        Record r(&exportselsDef());
        // All rows are read into old before any is removed, so the cursor never walks a table it
        // is deleting from.
        QList<Record> old;
        while (c.next(r))
            old << r;
        // A cursor error skips the removals and the inserts, but the bulk write is still ended.
        if (!c.error().ok())
            err = c.error();
        for (qsizetype i = 0; err.ok() && i < old.size(); ++i)
            err = t.remove(old[i]);
    }
    Record row(&exportselsDef());
    const QList<CatalogueRow> catalogue = m_member.catalogue();
    for (qsizetype i = 0; err.ok() && i < catalogue.size(); ++i) {
        const CatalogueRow &c = catalogue[i];
        // The one Record is reused for every insert, so it is cleared and its row id and version
        // reset each time.
        row.clear();
        row.setRowId(0);
        row.setVersion(0);
        // Names are stored upper-cased; the k_FieldName key ignores case anyway.
        row.setText(EXS::FIELDNAME, c.name.toUpper());
        row.setText(EXS::FIELDDESC, c.description);
        row.setText(EXS::TAGGED, tagged ? u"1" : u" ");
        err = t.insert(row);
    }
    // Once begun, the bulk write is always ended. The first error wins: a failed insert is
    // returned in place of the end's result.
    const StoreError ended = t.endBulkWrite();
    return err.ok() ? ended : err;
}

// Returns true only when the user answers Yes to an update-failed message, and callers loop while
// it does. Success gives false, and so does a failure whose message is not UpdateFailed, which
// includes init's InsertFailed call.
bool ExportForm::retryWrite(const StoreError &error, int message)
{
    if (error.ok())
        return false;
    const int number = exportselsAccess->writeMessage(error, message);
    return exportselsAccess->report(number, error) == MessageAnswer::Yes && number == Msg::UpdateFailed;
}

void ExportForm::loadList()
{
    // Remembers the current row (none counts as 0) and restores it after the reload, clamped to
    // the new count: row 5 with 3 rows left becomes row 2.
    const int current = qMax(0, m_list->indexOfTopLevelItem(m_list->currentItem()));
    m_list->clear();
    m_rowIds.clear();
    // m_rowIds grows in step with the list, so list row i is stored row m_rowIds[i], which setTag
    // relies on.
    StoreCursor c(exportselsAccess->table(), -1);
    Record r(&exportselsDef());
    while (c.next(r)) {
        const bool tagged = r.text(EXS::TAGGED) == u"1";
        auto *item = new QTreeWidgetItem(
            {tagged ? QStringLiteral("1") : QString(), r.text(EXS::FIELDNAME), r.text(EXS::FIELDDESC)});
        item->setIcon(0, style()->standardIcon(tagged ? QStyle::SP_DialogApplyButton : QStyle::SP_DialogCancelButton));
        item->setData(0, Qt::AccessibleTextRole, tagged ? QStringLiteral("Tagged") : QStringLiteral("Not tagged"));
        m_list->addTopLevelItem(item);
        m_rowIds << r.rowId();
    }
    if (m_list->topLevelItemCount() > 0)
        m_list->setCurrentItem(m_list->topLevelItem(qMin(current, m_list->topLevelItemCount() - 1)));
    updateTagButton();
}

// Walks the same cursor order as loadList, so tags[i] belongs to list row i as long as the table
// has not changed since.
QList<bool> ExportForm::tags() const
{
    QList<bool> out;
    StoreCursor c(exportselsAccess->table(), -1);
    Record r(&exportselsDef());
    while (c.next(r))
        out << (r.text(EXS::TAGGED) == u"1");
    return out;
}

// A row outside the list is a no-op success. The row is fetched by its stored id, and one that has
// vanished is also treated as success.
StoreError ExportForm::setTag(int row, bool tagged)
{
    Record r(&exportselsDef());
    if (row < 0 || row >= m_rowIds.size())
        return StoreError();
    StoreError err = exportselsAccess->table().fetchRow(m_rowIds[row], r);
    if (err.code == StoreCode::RecordNotAvailable)
        return StoreError(); // gone from the list: nothing to tag
    if (!err.ok())
        return err;
    r.setText(EXS::TAGGED, tagged ? u"1" : u" ");
    return exportselsAccess->table().update(r);
}

void ExportForm::toggleSelected()
{
    const int row = m_list->indexOfTopLevelItem(m_list->currentItem());
    if (row < 0)
        return;
    // The new state is the opposite of the one shown.
    const bool tagged = m_list->currentItem()->text(0) != u"1";
    // Each retry fetches and writes the row again.
    while (retryWrite(setTag(row, tagged), Msg::UpdateFailed)) { }
    loadList();
    // Moves to the next row, so repeated presses tag down the list; on the last row the cursor
    // stays where loadList put it.
    if (row + 1 < m_list->topLevelItemCount())
        m_list->setCurrentItem(m_list->topLevelItem(row + 1));
    updateTagButton();
}

// Tags or untags every row in one bulk write. A failure stops the remaining rows, ends the write
// and offers to retry the whole pass.
void ExportForm::tagAll(bool tagged)
{
    StoreTable &t = exportselsAccess->table();
    StoreError err;
    do {
        err = t.beginBulkWrite();
        // In a do-while, continue jumps to the condition, so a failed begin is offered for retry
        // without calling endBulkWrite.
        if (!err.ok())
            continue;
        for (int i = 0; err.ok() && i < m_rowIds.size(); ++i)
            err = setTag(i, tagged);
        const StoreError ended = t.endBulkWrite();
        if (err.ok())
            err = ended;
    } while (retryWrite(err, Msg::UpdateFailed));
    loadList();
}

void ExportForm::saveSelection()
{
    // The selection is saved with type "A" for the comma format and "D" for either dBase format.
    const QString type = format() == ExportFormat::Comma ? QStringLiteral("A") : QStringLiteral("D");
    const QString label = m_member.fileLabel;
    // Shared, so the description window can write the text the callback reads after the window
    // closes.
    auto text = std::make_shared<QString>();
    call(new DescriptionWindow(QStringLiteral("GetOtlyDesc"), text), [this, text, type, label](const WindowResult &) {
        // A description that is blank after clipping saves nothing; the list is reloaded either
        // way.
        if (!clipped(*text).isEmpty())
            StoreExportSelection(label, type, *text);
        loadList();
    });
}

void ExportForm::retrieveSelection()
{
    // Only a completed choice that carries a record is applied; the selection is identified by its
    // OTLY::NUMBER.
    call(new ExportSelectionListWindow(m_member.fileLabel), [this](const WindowResult &result) {
        if (result.response == ResponseCompleted && !result.record.isNull())
            applySelection(result.record.number(OTLY::NUMBER));
        loadList();
    });
}

// Every field of the catalogue, in its order, with exactly the selection's
// fields tagged; tags set since the form opened are reset.
void ExportForm::applySelection(qint64 number)
{
    // The selection's fields are read once. Each try rebuilds the catalogue untagged and then tags
    // the found fields in a second bulk write, since buildCatalogue ends its own.
    const QStringList fields = ExportSelectionFields(number);
    QStringList missing;
    StoreTable &t = exportselsAccess->table();
    StoreError err;
    do {
        missing.clear();
        // Held in an optional so it can be dropped before retryWrite shows a message; it is
        // created again on each retry.
        std::optional<WaitCursor> wait(std::in_place);
        err = buildCatalogue(false);
        if (err.ok())
            err = t.beginBulkWrite();
        if (err.ok()) {
            Record key(&exportselsDef());
            Record row(&exportselsDef());
            for (qsizetype i = 0; err.ok() && i < fields.size(); ++i) {
                key.setText(EXS::FIELDNAME, fields[i]);
                // A nonzero result counts as not found; such names are collected and reported only
                // after the whole pass succeeds.
                if (exportselsAccess->tryFetch(EXS::k_FieldName, key, row) != 0) {
                    missing << fields[i];
                    continue;
                }
                row.setText(EXS::TAGGED, u"1");
                err = t.update(row);
            }
            const StoreError ended = t.endBulkWrite();
            if (err.ok())
                err = ended;
        }
        wait.reset();
    } while (retryWrite(err, Msg::UpdateFailed));
    // When the user declines a retry, the missing fields are not reported.
    if (!err.ok())
        return;
    for (const QString &field : std::as_const(missing))
        ReportSelectionFieldNotFound(field, m_member.fileName, this);
}

void ExportForm::updateTagButton()
{
    QTreeWidgetItem *item = m_list->currentItem();
    // The caption follows the current row's tag; with no current row it reads &Tag.
    const QString caption = item && item->text(0) == u"1" ? QStringLiteral("&Untag") : QStringLiteral("&Tag");
    m_tagButton->setText(caption);
    m_tagButton->setAccessibleName(accessibleText(caption));
}

ExportFormat ExportForm::format() const { return ExportFormat(m_formats->checkedId()); }
QString ExportForm::targetName() const { return m_name->text(); }

// Keeps the two names apart: dBase III and IV share m_dbaseName and the comma format has
// m_commaName. Going from comma to dBase IV saves the box into m_commaName and shows m_dbaseName.
// Going from dBase III to IV saves the box into m_dbaseName and shows the same text again.
void ExportForm::formatChosen(int id)
{
    if (id == m_lastFormat)
        return;
    if (id == 3) {
        m_dbaseName = m_name->text();
        m_name->setText(m_commaName);
        m_nameKind = 3;
    } else {
        if (m_nameKind == 3)
            m_commaName = m_name->text();
        else
            m_dbaseName = m_name->text();
        m_nameKind = 1;
        m_name->setText(m_dbaseName);
    }
    m_lastFormat = id;
    updateCommaControls();
}

// Quoting, the header record and the date format apply only to comma files, so they are disabled
// for dBase.
void ExportForm::updateCommaControls()
{
    const bool comma = format() == ExportFormat::Comma;
    m_quoted->setEnabled(comma);
    m_header->setEnabled(comma);
    m_dateBox->setEnabled(comma);
}

// The dialog starts at the typed name, resolved, or at the data path when the box is blank; a
// cancelled dialog leaves the box as it was.
void ExportForm::chooseFile()
{
    FileRequest req;
    req.mode = FileRequest::SaveFile;
    req.title = QStringLiteral("Choose a File to Export to");
    const QString name = clipped(m_name->text());
    req.start = name.isEmpty() ? dataPath() : resolveTarget(name);
    req.filters = filtersFor(format());
    req.asker = this;
    const QString chosen = dialogs().file(req);
    if (!chosen.isEmpty())
        m_name->setText(chosen);
}

// Leading spaces are dropped and the name clipped. Absolute paths are only cleaned, dot-relative
// names resolve against the start-up folder, and others resolve against the data path, or the
// start-up folder when that is empty. "  out.txt" with data path "/data" gives "/data/out.txt",
// and "../x.dbf" with start-up "/app/bin" gives "/app/x.dbf".
QString ExportForm::resolveTarget(const QString &name)
{
    QString n = name;
    while (n.startsWith(u' '))
        n.remove(0, 1);
    n = clipped(n);
    if (QDir::isAbsolutePath(n))
        return QDir::cleanPath(n);
    if (n == u"." || n == u".." || n.startsWith(u"./") || n.startsWith(u"../"))
        return QDir::cleanPath(QDir(startupFolder()).filePath(n));
    QString path = dataPath();
    if (path.isEmpty())
        path = startupFolder();
    return QDir::cleanPath(QDir(path).filePath(n));
}

// An empty result means the name is acceptable, and "beep" marks a blank name that only beeps. The
// part before the first dot of the last component, at most 32 characters and upper-cased, is
// compared with CON: "con.txt" is refused and "CONTROL.TXT" passes.
QString ExportForm::nameProblem(const QString &name)
{
    const QString n = clipped(name).trimmed();
    if (n.isEmpty())
        return QStringLiteral("beep");
    const QString last = lastComponent(n);
    if (!last.contains(u'.'))
        return QStringLiteral("Invalid Filename - there must be a file extension!");
    if (clipped(last.left(last.indexOf(u'.')).left(32).toUpper()) == u"CON")
        return QStringLiteral("Invalid Filename - CON is reserved for internal use");
    return QString();
}

void ExportForm::start()
{
    // Once a pass has been created, Start does nothing.
    if (m_started)
        return;
    const QString problem = nameProblem(m_name->text());
    if (!problem.isEmpty()) {
        QApplication::beep();
        if (problem != u"beep")
            showMessage(QString(), problem, MessageIcon::Exclamation, this);
        m_name->setFocus();
        return;
    }
    // A file that cannot be counted goes on to the export, whose read reports it.
    if (const Result<qint64> count = m_member.access()->table().records(); count && *count == 0) {
        MessageRequest req;
        req.title = QStringLiteral("No Records Available for Export!");
        req.text = QStringLiteral("File: %1 has no records in it.|Export Cancelled.").arg(m_member.fileName);
        req.icon = MessageIcon::Information;
        req.buttons = int(MessageAnswer::Abort);
        req.defaultButton = MessageAnswer::Abort;
        req.asker = this;
        messages().message(req);
        finish(ResponseCancelled);
        return;
    }
    runExport();
}

void ExportForm::runExport()
{
    ExportJob job;
    job.file = m_member.file;
    job.format = format();
    // The target is resolved the same way chooseFile resolves its start path.
    job.target = resolveTarget(m_name->text());
    job.source = m_member.storedName();
    job.quoted = m_quoted->isChecked();
    job.header = m_header->isChecked();
    job.dayType = m_dayType;
    job.ansiToOem = m_oem->isChecked();

    // The tags of the field list, in stored order; the warning of a list
    // longer than the formats take is kept, though no list comes near it.
    job.tags = tags();
    // The limit is 512 fields for dBase IV and 200 otherwise. One message is shown per row past
    // it, so 203 rows under dBase III give three messages.
    const int limit = job.format == ExportFormat::DBase4 ? 512 : 200;
    for (qsizetype n = limit; n < job.tags.size(); ++n)
        showMessage(QString(),
                    job.format == ExportFormat::DBase4 ? QStringLiteral("Fields exceeded DBASE IV limit of 512!")
                                                       : QStringLiteral("Fields exceeded 200!"),
                    MessageIcon::Exclamation, this);

    auto pass = std::make_shared<ExportPass>(job);
    // A pass that cannot be created shows its own title and text, and the form finishes cancelled.
    if (const Result<void, ExportError> created = pass->create(); !created) {
        showMessage(created.title, created.text, MessageIcon::Exclamation, this);
        finish(ResponseCancelled);
        return;
    }
    // m_started is set only once the pass exists; its targets are then remembered.
    m_started = true;
    portdesk::rememberExport(pass->targets());

    KVQW_FIELDSQUEUE fields;
    qint32 error = 0;
    // A queueing error is reported, but the export still goes on.
    KV_ADDFIELDSQUEUEDATA(fields, error, ExportLayout::queryFieldDefinition(m_member.file));
    if (error != 0)
        showMessage(QStringLiteral("Query Wizard Error# %1").arg(error),
                    QStringLiteral("An error has prevented the Query Wizard from initializing."),
                    MessageIcon::Exclamation, this);
    KV_INITFIELDSQUEUE(fields, m_member.className);

    // The callbacks can run after the form is gone, so each one checks self before use.
    QPointer<ExportForm> self(this);
    // Stores the query on the pass and opens the progress window; when that window closes, the
    // form finishes.
    auto run = [self, pass](const QString &query) {
        if (!self)
            return;
        ExportJob j = pass->job();
        pass->setQuery(query);
        self->call(new ExportProgressWindow(self->m_member.process(j.format), pass), [self](const WindowResult &) {
            if (self)
                self->finish(ResponseCancelled);
        });
    };
    KV_QWPREACTION(*host(), this, [self, fields, run](quint8 choice) {
        if (!self)
            return;
        // Choices 1 and 2 open the query wizard, 2 for a new query only; any other choice runs
        // with an empty query.
        if (choice != 1 && choice != 2) {
            run(QString());
            return;
        }
        KvqwWizardOptions o;
        o.NewQueryOnly = choice == 2;
        o.querySize = 1024;
        o.descriptionSize = 0;
        o.names.bindTable(&self->m_member.def());
        KV_QWIZARD(*self->host(), self, fields, self->m_member.className, QString(), QString(), o,
                   [run](const KvqwWizardResult &r) { run(r.response == 0 ? QString() : r.query); });
    });
}

namespace {
// Hands a new form for the file to the host and returns the host's result.
bool startForm(WindowHost &host, ExportFile file) { return host.start(new ExportForm(file)); }
} // namespace

bool ExportProductsData(WindowHost &host) { return startForm(host, ExportFile::Products); }
bool ExportVendorsData(WindowHost &host) { return startForm(host, ExportFile::Vendors); }
bool ExportCustomersData(WindowHost &host) { return startForm(host, ExportFile::Customers); }

void registerExportProcedures()
{
    // Each name is registered with a factory that builds a new form for its file.
    registerProcedure(QStringLiteral("ExportProductsData"), [] { return new ExportForm(ExportFile::Products); });
    registerProcedure(QStringLiteral("ExportVendorsData"), [] { return new ExportForm(ExportFile::Vendors); });
    registerProcedure(QStringLiteral("ExportCustomersData"), [] { return new ExportForm(ExportFile::Customers); });
}

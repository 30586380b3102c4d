/*
 * Keeps export field selections in the work file and offers the windows that list and update them.
 * StoreExportSelection() inserts a selection row in outlayt, then one subotlayt row for each
 * tagged row of exportsels, inside one transaction; ExportSelectionFields() reads those rows back
 * by selection number. Each routine opens the selection tables through a SelectionTablesOpen,
 * which closes them again when the routine returns. The list window shows only the selections of
 * one file label, compared in upper case, and a typed letter jumps to the first selection of that
 * type.
 */
#include "savedselections.h"

#include "framework/accessibility.h"
#include "framework/browselist.h"
#include "framework/browseview.h"
#include "framework/dialogservice.h"
#include "framework/pictureentry.h"
#include "framework/valuelabel.h"
#include "framework/windowcontrols.h"
#include "portdesk/core/workfile.h"
#include "runtime/filerelations.h"
#include "runtime/storecursor.h"
#include "runtime/storetable.h"

#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The wait in milliseconds given to StoreTransaction.
constexpr int TransactionWaitMs = 2000;
// Width to which the field name is padded in the "Field Not Found!" text.
constexpr int FieldChars = 40;

// Opens the selection tables for one routine and closes them again at its end.
class SelectionTablesOpen
{
public:
    // An open() result of 0 counts as opened, and only then are the tables closed at the end. ok()
    // also needs subotlaytAccess to be open.
    SelectionTablesOpen() { m_ok = outlaytRelations && outlaytRelations->open() == 0; }
    ~SelectionTablesOpen()
    {
        if (m_ok)
            outlaytRelations->close();
    }
    bool ok() const { return m_ok && subotlaytAccess->isOpen(); }

private:
    bool m_ok = false;
};

// Typing a letter in the list moves to the first selection of that type.
class TypeLocator : public QObject
{
public:
    TypeLocator(BrowseList *list, QString label)
        : QObject(list)
        , m_list(list)
        , m_label(std::move(label))
    { }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return QObject::eventFilter(watched, event);
        const auto *key = static_cast<QKeyEvent *>(event);
        const QString text = key->text();
        // Only a single letter counts, typed alone or with Shift or from the keypad; Ctrl and Alt
        // combinations, digits and longer text pass on.
        if (text.size() != 1 || !text.at(0).isLetter()
            || (key->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier)) != 0)
            return QObject::eventFilter(watched, event);
        // Builds a key of this list's file label and the upper-cased letter and moves the list to
        // it; with the list sorted on k_filename, this reaches that type's selections. The key
        // press is consumed.
        Record at(&outlaytDef());
        at.setText(OTLY::FILENAME, m_label);
        at.setText(OTLY::TYPE, text.toUpper());
        m_list->resetAround(at);
        return true;
    }

private:
    BrowseList *m_list;
    QString m_label;
};

} // namespace

qint64 StoreExportSelection(const QString &fileLabel, const QString &type, const QString &description)
{
    SelectionTablesOpen open;
    // Returns 0 with nothing inserted when the selection tables or exportsels are not open.
    if (!open.ok() || !exportselsAccess->isOpen())
        return 0; // the file object has said why; the form holds the field list open
    Record selection = outlaytAccess->newRecord();
    selection.setText(OTLY::FILENAME, fileLabel.toUpper());
    selection.setText(OTLY::TYPE, type);
    selection.setText(OTLY::DESCRIPTION, description);
    // The selection and its fields are stored together or not at all.
    StoreTransaction tx(outlaytAccess->table(), TransactionWaitMs);
    if (outlaytAccess->insert(selection) != 0)
        return 0;
    // The number is read from the record after insert(), which is where the new selection's number
    // is taken from.
    const qint64 number = selection.number(OTLY::NUMBER);
    // Key -1 reads exportsels in its stored order, so the fields are saved in the order the list
    // shows them.
    StoreCursor c(exportselsAccess->table(), -1);
    Record field(&exportselsDef());
    Record row(&subotlaytDef());
    while (c.next(field)) {
        // Rows with a blank tag are not part of the selection.
        if (clipped(field.text(EXS::TAGGED)).isEmpty())
            continue;
        // The one Record is reused for every field; clearing it and zeroing its row id and version
        // each time keeps the previous row's values out of the next insert.
        row.clear();
        row.setRowId(0);
        row.setVersion(0);
        row.setNumber(SOTLY::NUMBER, number);
        row.setText(SOTLY::FIELD, field.text(EXS::FIELDNAME));
        (void)subotlaytAccess->insert(row); // a failure is reported; the other fields go on
    }
    // The transaction is committed only when it is active; a failed commit is reported through
    // outlaytAccess and gives 0.
    if (tx.isActive()) {
        const StoreError e = tx.commit();
        if (!e.ok()) {
            outlaytAccess->report(Msg::InsertFailed, e);
            return 0;
        }
    }
    return number;
}

QStringList ExportSelectionFields(qint64 number)
{
    QStringList out;
    SelectionTablesOpen open;
    if (!open.ok())
        return out;
    // The range runs from the number to the same number on k_number, so only that selection's rows
    // are read, in key order. The list is empty when the tables are not open or the selection has
    // no fields.
    StoreCursor c(subotlaytAccess->table(), SOTLY::k_number);
    Record values(&subotlaytDef());
    values.setNumber(SOTLY::NUMBER, number);
    c.setRange(values, values, 1);
    Record row(&subotlaytDef());
    while (c.next(row))
        out << row.text(SOTLY::FIELD);
    return out;
}

void ReportSelectionFieldNotFound(const QString &field, const QString &fileName, QWidget *asker)
{
    // The field name is padded to FieldChars characters before the text that follows it.
    showMessage(QStringLiteral("Field Not Found!"),
                field.leftJustified(FieldChars, u' ')
                    + QStringLiteral(": this field has not been found in the record structure") + QStringLiteral("of ")
                    + fileName,
                MessageIcon::Information, asker);
}

// --- the list of saved selections -----------------------------------------------------

ExportSelectionListWindow::ExportSelectionListWindow(const QString &fileLabel)
    : BrowseWindow(QStringLiteral("Pickoutl"), outlaytAccess, outlaytRelations, RequestSelect)
    , m_label(clipped(fileLabel).toUpper().left(29))
{
    // m_label is the file label clipped, upper-cased and cut to 29 characters; the filter and the
    // type locator both use it.
    setWindowTitle(QStringLiteral("Export Field Selections"));
    BrowseList *l = list();
    l->view()->setToolTip(QStringLiteral("Browsing Records"));
    l->view()->setAccessibleName(QStringLiteral("Export Field Selections"));

    m_select = makeButton(QStringLiteral("&Select"));
    m_insert = makeButton(QStringLiteral("&Insert"));
    m_change = makeButton(QStringLiteral("&Change"));
    m_delete = makeButton(QStringLiteral("&Delete"));
    m_close = makeButton(QStringLiteral("Close"));

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(l->view(), 1);
    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {m_select, m_insert, m_change, m_delete})
        buttons->addWidget(b);
    buttons->addStretch(1);
    buttons->addWidget(m_close);
    layout->addLayout(buttons);

    // One column for each field added below, in the same order.
    l->setFormat(QStringLiteral("56R(2)|M~Number~C(0)@n-14@"
                                "56L(2)|M~Filename~@s13@"
                                "24L(2)|M~Type~@s1@"
                                "200L(2)|M~Description~@s50@"));
    l->addField(OTLY::NUMBER);
    l->addField(OTLY::FILENAME);
    l->addField(OTLY::TYPE);
    l->addField(OTLY::DESCRIPTION);
    // This sort order lets the type locator's key of file label and type land on the first
    // selection of a typed type.
    l->addSortOrder(OTLY::k_filename);
    l->view()->installEventFilter(new TypeLocator(l, m_label));
    // Only the selections of the calling form's data file; the key ignores case.
    l->filterNames().bindValue(QStringLiteral("loc:tempstr"), [this] { return ExpressionValue::fromText(m_label); });
    // Both sides are upper-cased, so a stored label in any case matches.
    l->filters().setFilter(QStringLiteral("5 Standard"), QStringLiteral("UPPER(OTLY:FILENAME) = UPPER(loc:tempstr)"));
    l->applyFilter();
    l->setSelectButton(m_select);
    l->setInsertButton(m_insert);
    l->setChangeButton(m_change);
    l->setDeleteButton(m_delete);
    // Insert, change and delete requests each open a new selection form for the highlighted
    // record.
    l->setUpdateProcedure(
        [](int request, const Record &r) -> ProcedureWindow * { return new ExportSelectionFormWindow(request, r); });
    setCloseButton(m_close);
    resize(600, 340);
}

int ExportSelectionListWindow::init()
{
    // The base init() runs first; setting the text afterwards keeps "Close" whatever caption that
    // gave the button.
    const int outcome = BrowseWindow::init();
    // This list's way out without a choice reads "Close", pick list or not.
    m_close->setText(QStringLiteral("Close"));
    return outcome;
}

// --- the form of one selection ----------------------------------------------------------

ExportSelectionFormWindow::ExportSelectionFormWindow(int request, const Record &record)
    : UpdateForm(QStringLiteral("UpdOutL"), outlaytAccess, outlaytRelations, request, record)
{
    setWindowTitle(QStringLiteral("Update Selection"));
    setRecordName(QStringLiteral("Outlayt"));

    auto *fields = new QFormLayout;
    auto *filePrompt = new QLabel(QStringLiteral("Filename:"));
    // The file label and type are plain labels, not bound entries, so the form shows them but
    // never changes them; a null record shows them blank.
    m_fileName = new ValueLabel(QStringLiteral("Filename"), record.isNull() ? QString() : record.text(OTLY::FILENAME));
    m_fileName->setMinimumWidth(m_fileName->fontMetrics().averageCharWidth() * 15);
    fields->addRow(filePrompt, m_fileName);
    auto *typePrompt = new QLabel(QStringLiteral("Type:"));
    m_type = new ValueLabel(QStringLiteral("Type"), record.isNull() ? QString() : record.text(OTLY::TYPE));
    fields->addRow(typePrompt, m_type);
    auto *descPrompt = new QLabel(QStringLiteral("Description:"));
    // The description is the only bound entry, so it is the only value this form can change.
    m_description = bindEntry(new PictureEntry(QStringLiteral("@s50")), OTLY::DESCRIPTION, descPrompt);
    m_description->setMinimumWidth(m_description->fontMetrics().averageCharWidth() * 52);
    addHistoryField(m_description, OTLY::DESCRIPTION);
    fields->addRow(descPrompt, m_description);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addLayout(addOkCancelButtons());
    // New selections come only from an export form's "Sa&ve".
    setInsertRefused(true);
}

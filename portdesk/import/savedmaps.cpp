#include "savedmaps.h"

#include "framework/browselist.h"
#include "framework/browselocator.h"
#include "framework/browseview.h"
#include "framework/dialogservice.h"
#include "framework/pictureentry.h"
#include "framework/windowcontrols.h"
#include "portdesk/core/descriptionwindow.h"
#include "portdesk/core/workfile.h"
#include "runtime/filerelations.h"
#include "runtime/storetable.h"
#include "runtime/textwidth.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

const QString MapTypeAscii = QStringLiteral("ASCII");
const QString MapTypeDBase = QStringLiteral("dBASE");

namespace {

constexpr int SourceFileChars = 65;
constexpr int TransactionWaitMs = 2000;

// Opens the map tables for one routine and closes them again at its end.
class MapTablesOpen
{
public:
    MapTablesOpen() { m_ok = ImpLaytRelations && ImpLaytRelations->open() == 0; }
    ~MapTablesOpen()
    {
        if (m_ok)
            ImpLaytRelations->close();
    }
    bool ok() const { return m_ok && SUBIMAccess->isOpen(); }

private:
    bool m_ok = false;
};

// A read-only text box that shows a map's description.
QPlainTextEdit *makeDescriptionBox(const QString &name)
{
    auto *box = new QPlainTextEdit;
    box->setAccessibleName(name);
    box->setTabChangesFocus(true);
    box->setMinimumHeight(box->fontMetrics().lineSpacing() * 4);
    return box;
}

} // namespace

qint64 StoreImportMap(const QString &destination, const QString &type, const QString &sourcePath,
                      const QString &description, const QList<DestFieldRow> &rows)
{
    MapTablesOpen open;
    if (!open.ok())
        return 0; // the file object has said why
    Record map = ImpLaytAccess->newRecord();
    map.setText(IMPL::FILENAME, destination.toUpper());
    map.setText(IMPL::SOURCEFILE, cutToWidth(clipped(sourcePath).toUpper(), SourceFileChars).toString());
    map.setText(IMPL::TYPE, type);
    map.setMemo(description);
    // The map and its rows are stored together or not at all: a map without
    // its rows would unlink every field when applied.
    StoreTransaction tx(ImpLaytAccess->table(), TransactionWaitMs);
    if (ImpLaytAccess->insert(map) != 0)
        return 0;
    const qint64 sysid = map.number(IMPL::SYSID);
    Record row(&subimDef());
    for (const DestFieldRow &d : rows) {
        row.clear();
        row.setRowId(0);
        row.setVersion(0);
        row.setNumber(SUBIM::SYSID, sysid);
        row.setNumber(SUBIM::DESTFSEQ, d.seq);
        row.setNumber(SUBIM::SOURCESEQ, d.linkedSeq);
        (void)SUBIMAccess->insert(row); // a failure is reported; the other rows go on
    }
    if (tx.isActive()) {
        const StoreError e = tx.commit();
        if (!e.ok()) {
            ImpLaytAccess->report(Msg::InsertFailed, e);
            return 0;
        }
    }
    return sysid;
}

void ApplyImportMap(qint64 sysid, QList<DestFieldRow> &rows, const QStringList &sourceTexts, QWidget *asker)
{
    MapTablesOpen open;
    if (!open.ok())
        return;
    Record key(&subimDef());
    Record found(&subimDef());
    for (DestFieldRow &d : rows) {
        key.setNumber(SUBIM::DESTFSEQ, d.seq);
        key.setNumber(SUBIM::SYSID, sysid);
        if (SUBIMAccess->tryFetch(SUBIM::k_DestfSeq, key, found) != 0)
            continue; // no row in the map: the field stays as it is
        const qint64 source = found.number(SUBIM::SOURCESEQ);
        if (source == 0) {
            d.linkedSeq = 0;
            d.linkedText.clear();
            continue;
        }
        if (source > 0 && source <= sourceTexts.size()) {
            d.linkedSeq = int(source);
            d.linkedText = clipped(listText(sourceTexts.at(int(source) - 1)));
            continue;
        }
        showMessage(QStringLiteral("Source File Field Not Found!"),
                    QStringLiteral("No. ") + QString::number(source)
                        + QStringLiteral(": While retrieving a saved layout an unsuccessful attempt")
                        + QStringLiteral("to find this field No. in the Source File was made."),
                    MessageIcon::Information, asker);
        d.linkedSeq = 0;
        d.linkedText.clear();
    }
}

void SaveImportMap(ProcedureWindow *wizard, const QString &destination, const QString &type, const QString &sourcePath,
                   const QList<DestFieldRow> &rows, std::function<void()> done)
{
    auto text = std::make_shared<QString>();
    wizard->call(new DescriptionWindow(QStringLiteral("GetImpDesc"), text), [=](const WindowResult &) {
        if (!clipped(*text).isEmpty())
            StoreImportMap(destination, type, sourcePath, *text, rows);
        if (done)
            done();
    });
}

void RetrieveImportMap(ProcedureWindow *wizard, const QString &destination, std::function<void(qint64 sysid)> apply)
{
    wizard->call(new ImportMapListWindow(destination), [apply](const WindowResult &result) {
        // Only a map chosen with Select is applied; Close and the close box
        // apply nothing.
        if (result.response != ResponseCompleted || result.record.isNull())
            return;
        if (apply)
            apply(result.record.number(IMPL::SYSID));
    });
}

// --- the list of saved maps ----------------------------------------------------------

ImportMapListWindow::ImportMapListWindow(const QString &destination)
    : BrowseWindow(QStringLiteral("GetImpLayt"), ImpLaytAccess, ImpLaytRelations, RequestSelect)
    , m_label(cutToWidth(clipped(destination).toUpper(), 59).toString())
{
    setWindowTitle(QStringLiteral("Saved Import Map Structures"));
    BrowseList *l = list();
    l->view()->setToolTip(QStringLiteral("Browsing Records"));
    l->view()->setAccessibleName(QStringLiteral("Saved Import Map Structures"));
    m_description = makeDescriptionBox(QStringLiteral("Description"));
    m_description->setReadOnly(true);

    m_select = makeButton(QStringLiteral("&Select"));
    m_insert = makeButton(QStringLiteral("&Insert"));
    m_insert->hide(); // new maps come only from a wizard's "S&ave"
    m_change = makeButton(QStringLiteral("&Change"));
    m_delete = makeButton(QStringLiteral("&Delete"));
    m_close = makeButton(QStringLiteral("Close"));

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(l->view(), 3);
    layout->addWidget(m_description, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_select);
    buttons->addWidget(m_insert);
    buttons->addWidget(m_change);
    buttons->addWidget(m_delete);
    buttons->addStretch(1);
    buttons->addWidget(m_close);
    layout->addLayout(buttons);

    l->setFormat(QStringLiteral("80L(2)|M~Destination File~@s20@"
                                "30R(2)|M~ID#~C(0)@n6@"
                                "170L(2)|M~Source File~@s65@"
                                "44L(2)|M~Type~@s10@"));
    l->addField(IMPL::FILENAME);
    l->addField(IMPL::SYSID);
    l->addField(IMPL::SOURCEFILE);
    l->addField(IMPL::TYPE);
    l->addSortOrder(IMPL::k_Filename, new KeyLocator(IMPL::FILENAME));
    // Only the maps of the calling wizard's destination; the key ignores case.
    l->filterNames().bindValue(QStringLiteral("loc:tempStr"), [this] { return ExpressionValue::fromText(m_label); });
    l->filters().setFilter(QStringLiteral("5 Standard"), QStringLiteral("UPPER(IMPL:FILENAME) = UPPER(loc:tempStr)"));
    l->applyFilter();
    l->setSelectButton(m_select);
    l->setChangeButton(m_change);
    l->setDeleteButton(m_delete);
    l->setUpdateProcedure(
        [](int request, const Record &r) -> ProcedureWindow * { return new ImportMapFormWindow(request, r); });
    setCloseButton(m_close);
    connect(l, &BrowseList::currentChanged, this, &ImportMapListWindow::showDescription);
    resize(780, 420);
}

int ImportMapListWindow::init()
{
    const int outcome = BrowseWindow::init();
    // This list's way out without a choice reads "Close", pick list or not.
    m_close->setText(QStringLiteral("Close"));
    showDescription();
    return outcome;
}

void ImportMapListWindow::showDescription()
{
    const Record r = list()->currentRecord();
    m_description->setPlainText(r.isNull() ? QString() : r.memo());
}

// --- the form of one map -----------------------------------------------------------------

ImportMapFormWindow::ImportMapFormWindow(int request, const Record &record)
    : UpdateForm(QStringLiteral("UpdImpLayt"), ImpLaytAccess, ImpLaytRelations, request, record)
{
    setWindowTitle(QStringLiteral("Update a saved layout"));
    setRecordName(QStringLiteral("ImpLayt"));

    auto *fields = new QFormLayout;
    auto entry = [&](const QString &prompt, const QString &picture, int field, int width) {
        auto *label = new QLabel(prompt);
        PictureEntry *e = bindEntry(new PictureEntry(picture), field, label);
        e->setMinimumWidth(e->fontMetrics().averageCharWidth() * (width + 2));
        addHistoryField(e, field);
        fields->addRow(label, e);
        return e;
    };
    m_destination = entry(QStringLiteral("Destination File:"), QStringLiteral("@s20"), IMPL::FILENAME, 30);
    m_source = entry(QStringLiteral("Source File:"), QStringLiteral("@s65"), IMPL::SOURCEFILE, 30);
    m_type = entry(QStringLiteral("Type:"), QStringLiteral("@s10"), IMPL::TYPE, 10);
    auto *descPrompt = new QLabel(QStringLiteral("Description:"));
    m_description = bindText(makeDescriptionBox(QStringLiteral("Description")), MemoField, descPrompt);
    addHistoryField(m_description, MemoField);
    fields->addRow(descPrompt, m_description);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(fields, 1);
    layout->addLayout(addOkCancelButtons());
    // New maps come only from a wizard's "S&ave".
    setInsertRefused(true);
}

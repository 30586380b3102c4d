/*
 * Qt Test suite that drives saved export field selections through the export form, the "Pickoutl"
 * selection list, the "GetOtlyDesc" description prompt and the "UpdOutL" change form. initTestCase
 * builds one temporary data folder with the dictionary, the work file tables and empty Products
 * and Vendors tables. init and cleanup give each test a fresh MdiFrame and DialogScript. cleanup
 * drops and recreates outlayt and subotlayt so no saved selection carries over. Tests check
 * results both on screen and by reading outlayt (one row per selection) and subotlayt (one row per
 * field, keyed by the selection's NUMBER) back through stored().
 */
#include "dialogscript.h"
#include "dictionary/dictionary.h"
#include "framework/browselist.h"
#include "framework/browseview.h"
#include "framework/pictureentry.h"
#include "mdiframe.h"
#include "namedcontrols.h"
#include "portdesk/core/descriptionwindow.h"
#include "portdesk/core/workfile.h"
#include "portdesk/export/exportform.h"
#include "portdesk/export/savedselections.h"
#include "procedurewindows.h"
#include "runtime/storecursor.h"
#include "runtime/storetable.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

// Saved export field selections driven through the export form's "Sa&ve" and
// "&Retrieve" and the selection windows, every question answered by the
// scripted dialog service.
class TestSavedSelections : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();
    void saveCloseReopenRetrieve();
    void closeAppliesNothing_data();
    void closeAppliesNothing();
    void emptySelectionAndMissingField();
    void changeDeleteAndInsertRefused();

private:
    // Starts the products or vendors export procedure and looks up its window by the procedure
    // name; null when the start was refused or the window is not an ExportForm.
    ExportForm *open(ExportFile file);
    ProcedureWindow *windowNamed(const QString &name) const { return ::windowNamed(m_frame->host, name); }
    template<class T>
    T *waitFor(const QString &procedure)
    {
        return openedWindow<T>(m_frame->host, procedure);
    }
    // Tags exactly the rows `rows` of the form's list through its buttons.
    void tagRows(ExportForm *form, const QList<int> &rows);
    // "&Retrieve", then the listed selection `row` highlighted and selected.
    void retrieve(ExportForm *form, int row);
    void closeForm(ExportForm *form)
    {
        click(form, QStringLiteral("Cancel"));
        QTRY_VERIFY(!windowNamed(form->member().procedure));
    }
    // Reads every record of `table` in the work file in cursor order; an empty list when the table
    // cannot be opened, so size checks then fail rather than crash.
    static QList<Record> stored(const TableDef &def, const QString &table)
    {
        QList<Record> out;
        StoreTable t(&def);
        if (!t.open(workFileName(), table).ok())
            return out;
        StoreCursor c(t, -1);
        Record r(&def);
        while (c.next(r))
            out << r;
        return out;
    }
    // Expected tag vector, e.g. count 5 and rows {1,3} give false,true,false,true,false; every row
    // must be below count.
    static QList<bool> tagsOnly(int count, const QList<int> &rows)
    {
        QList<bool> out(count, false);
        for (int r : rows)
            out[r] = true;
        return out;
    }

    QTemporaryDir m_dir;
    std::unique_ptr<MdiFrame> m_frame;
    std::unique_ptr<DialogScript> m_script;
};

void TestSavedSelections::initTestCase()
{
    QVERIFY(m_dir.isValid());
    setStartupFolder(m_dir.path());
    QDir().mkpath(m_dir.filePath(QStringLiteral("data")));
    setDataPath(m_dir.filePath(QStringLiteral("data")) + u'/');
    DictionaryInit();
    WorkFileInit();
    QVERIFY(WorkFileCreateTables().ok());
    // Runs before the two creates below, which take their file names from Glo_productsfile and
    // Glo_vendorsfile.
    SetDataFileNames();
    StoreTable products(&productsDef());
    QVERIFY(products.create(Glo_productsfile.get(), QStringLiteral("Products")).ok());
    StoreTable vendors(&vendorsDef());
    QVERIFY(vendors.create(Glo_vendorsfile.get(), QStringLiteral("Vendors")).ok());
}

void TestSavedSelections::init()
{
    m_frame = std::make_unique<MdiFrame>();
    QVERIFY(m_frame->showActive());
    m_script = std::make_unique<DialogScript>();
}

void TestSavedSelections::cleanup()
{
    m_frame->host.closeAll();
    // Waits until the host reports no windows, so VERIFY_SCRIPT also covers questions asked while
    // the windows close.
    QTRY_VERIFY(m_frame->host.windows().isEmpty());
    VERIFY_SCRIPT(*m_script);
    // The script is released before the frame it answered for.
    m_script.reset();
    m_frame.reset();
    // Each test starts without saved selections.
    for (const QString &table : {QStringLiteral("outlayt"), QStringLiteral("subotlayt")}) {
        // Dropping and recreating both tables empties them without touching the Products and
        // Vendors files made in initTestCase.
        QVERIFY(StoreTable::removeTable(workFileName(), table).ok());
    }
    QVERIFY(WorkFileCreateTables().ok());
}

void TestSavedSelections::cleanupTestCase()
{
    WorkFileKill();
    DictionaryKill();
}

ExportForm *TestSavedSelections::open(ExportFile file)
{
    const bool started
        = file == ExportFile::Products ? ExportProductsData(m_frame->host) : ExportVendorsData(m_frame->host);
    if (!started)
        return nullptr;
    return qobject_cast<ExportForm *>(windowNamed(exportMember(file).procedure));
}

void TestSavedSelections::tagRows(ExportForm *form, const QList<int> &rows)
{
    // UntagAll first, so tags from earlier steps or a retrieval never linger; with an empty `rows`
    // everything ends untagged.
    auto *list = named<QTreeWidget>(form, QStringLiteral("Browsing Records"));
    click(form, QStringLiteral("UntagAll"));
    for (int r : rows) {
        list->setCurrentItem(list->topLevelItem(r));
        click(form, QStringLiteral("Tag"));
    }
    QCOMPARE(form->tags(), tagsOnly(list->topLevelItemCount(), rows));
}

void TestSavedSelections::retrieve(ExportForm *form, int row)
{
    click(form, QStringLiteral("Retrieve"));
    auto *list = waitFor<ExportSelectionListWindow>(QStringLiteral("Pickoutl"));
    QVERIFY(list);
    // The list fills asynchronously; Home then `row` presses of Down make that row current before
    // Select.
    QTRY_VERIFY(list->list()->rows() > row);
    QTest::keyClick(list->list()->view(), Qt::Key_Home);
    for (int i = 0; i < row; ++i)
        QTest::keyClick(list->list()->view(), Qt::Key_Down);
    click(list, QStringLiteral("Select"));
    QTRY_VERIFY(!windowNamed(QStringLiteral("Pickoutl")));
}

// The tags survive the form: saved while comma-delimited was chosen, the form
// closed, a new form (every field tagged, dBase III) gets exactly the saved
// tags back and keeps its format.
void TestSavedSelections::saveCloseReopenRetrieve()
{
    ExportForm *form = open(ExportFile::Products);
    QVERIFY(form);
    named<QAbstractButton>(form, QStringLiteral("Comma Delimited ASCII"))->click();
    // Rows 0, 3 and 47 are expected to store as the fields DESCRIPTION, PCATEGORY and MEMO, in
    // that order.
    const QList<int> chosen = {0, 3, 47};
    tagRows(form, chosen);
    const QList<bool> saved = form->tags();
    click(form, QStringLiteral("Save"));
    auto *ask = waitFor<DescriptionWindow>(QStringLiteral("GetOtlyDesc"));
    QVERIFY(ask);
    QCOMPARE(ask->windowTitle(), QStringLiteral("Please Enter Structure Description"));
    QTest::keyClicks(named<QLineEdit>(ask, QStringLiteral("Structure Description")), QStringLiteral("Names and memo"));
    click(ask, QStringLiteral("OK"));
    // Saving finishes after the OK click, so the count is polled until the one outlayt row
    // appears.
    QTRY_COMPARE(stored(outlaytDef(), QStringLiteral("outlayt")).size(), 1);
    const Record selection = stored(outlaytDef(), QStringLiteral("outlayt")).at(0);
    QCOMPARE(selection.text(OTLY::FILENAME), QStringLiteral("PRODUCTS"));
    // Type "A" is expected because comma-delimited was chosen before saving.
    QCOMPARE(selection.text(OTLY::TYPE), QStringLiteral("A"));
    QCOMPARE(selection.text(OTLY::DESCRIPTION), QStringLiteral("Names and memo"));
    QStringList fields;
    for (const Record &r : stored(subotlaytDef(), QStringLiteral("subotlayt"))) {
        // Every field row must carry the NUMBER of the selection it belongs to.
        QCOMPARE(r.number(SOTLY::NUMBER), selection.number(OTLY::NUMBER));
        fields << r.text(SOTLY::FIELD);
    }
    QCOMPARE(fields, (QStringList{"DESCRIPTION", "PCATEGORY", "MEMO"}));
    // Saving leaves the form's own tags unchanged.
    QCOMPARE(form->tags(), saved);
    closeForm(form);

    form = open(ExportFile::Products);
    QVERIFY(form);
    // A new form starts with every row tagged and dBase III chosen, so the later comparison shows
    // the retrieval replaced the tags.
    QVERIFY(!form->tags().contains(false));
    QCOMPARE(form->format(), ExportFormat::DBase3);
    retrieve(form, 0);
    QTRY_COMPARE(form->tags(), saved);
    // Retrieval restores tags only; the format stays what the new form chose.
    QCOMPARE(form->format(), ExportFormat::DBase3);
    auto *list = named<QTreeWidget>(form, QStringLiteral("Browsing Records"));
    // A tagged row shows "1" with accessible text "Tagged"; an untagged row shows empty text.
    QCOMPARE(list->topLevelItem(3)->text(0), QStringLiteral("1"));
    QCOMPARE(list->topLevelItem(3)->data(0, Qt::AccessibleTextRole).toString(), QStringLiteral("Tagged"));
    QCOMPARE(list->topLevelItem(1)->text(0), QString());
}

void TestSavedSelections::closeAppliesNothing_data()
{
    // false presses the Close button, true asks the window to close as its close box would.
    QTest::addColumn<bool>("closeBox");
    QTest::newRow("Close button") << false;
    QTest::newRow("close box") << true;
}

// Leaving the list without Select leaves the tags as they are.
void TestSavedSelections::closeAppliesNothing()
{
    QFETCH(bool, closeBox);
    ExportForm *form = open(ExportFile::Products);
    QVERIFY(form);
    tagRows(form, {1});
    // Stores the current tags (row 1 only) as a type "D" selection; a positive return is the new
    // selection's number.
    QVERIFY(StoreExportSelection(QStringLiteral("Products"), QStringLiteral("D"), QStringLiteral("Other")) > 0);
    // Retagging makes the form differ from the stored selection, so an applied retrieval would
    // show.
    tagRows(form, {2, 4});
    const QList<bool> before = form->tags();
    click(form, QStringLiteral("Retrieve"));
    auto *list = waitFor<ExportSelectionListWindow>(QStringLiteral("Pickoutl"));
    QVERIFY(list);
    QCOMPARE(list->windowTitle(), QStringLiteral("Export Field Selections"));
    QTRY_COMPARE(list->list()->rows(), 1);
    QVERIFY(list->list()->hasRecord());
    QCOMPARE(list->closeButton()->text(), QStringLiteral("Close"));
    if (closeBox)
        QVERIFY(list->requestClose());
    else
        click(list, QStringLiteral("Close"));
    QTRY_VERIFY(form->isEnabled() && !windowNamed(QStringLiteral("Pickoutl")));
    QCOMPARE(form->tags(), before);
    // Closing the list raised no message.
    QVERIFY(m_script->asked().isEmpty());
}

// A selection saved with nothing tagged has no field rows and untags
// everything; a saved field the catalogue lacks is reported with its stored
// width and the file's name, and the other fields still apply.
void TestSavedSelections::emptySelectionAndMissingField()
{
    ExportForm *form = open(ExportFile::Products);
    QVERIFY(form);
    tagRows(form, {});
    const qint64 empty = StoreExportSelection(QStringLiteral("PRODUCTS"), QStringLiteral("D"), QStringLiteral("None"));
    QVERIFY(empty > 0);
    // Storing with nothing tagged writes a selection with no field rows.
    QVERIFY(ExportSelectionFields(empty).isEmpty());
    tagRows(form, {0});
    const qint64 withMissing
        = StoreExportSelection(QStringLiteral("PRODUCTS"), QStringLiteral("D"), QStringLiteral("Missing"));
    {
        // Adds a field row the catalogue lacks straight into subotlayt; open and insert report
        // success as 0.
        QVERIFY(subotlaytAccess->open() == 0);
        Record r(&subotlaytDef());
        r.setNumber(SOTLY::NUMBER, withMissing);
        r.setText(SOTLY::FIELD, u"RETIRED");
        QVERIFY(subotlaytAccess->insert(r) == 0);
        subotlaytAccess->close();
    }
    // Everything tagged, so retrieving the empty selection has tags to clear.
    click(form, QStringLiteral("Tag All"));

    retrieve(form, 0); // both are of type "D": stored order
    QTRY_VERIFY(!form->tags().contains(true));

    // The answer is queued before the retrieve that raises the message.
    m_script->answerMessage(QStringLiteral("Field Not Found!"), MessageAnswer::Ok);
    retrieve(form, 1);
    QTRY_COMPARE(m_script->asked().size(), 1);
    // The field name is padded to its stored width before the message, compared verbatim.
    QCOMPARE(m_script->asked().at(0).text,
             QStringLiteral("RETIRED                                 : this field has not been found in the record "
                            "structureof Products"));
    QCOMPARE(m_script->asked().at(0).message.icon, MessageIcon::Information);
    // Only row 0, saved with the "Missing" selection, stays tagged; the unknown field adds
    // nothing.
    QTRY_COMPARE(form->tags(), tagsOnly(form->tags().size(), {0}));
}

// The list of a form holds only its file's selections, type "A" first;
// Change edits the description only; Delete asks and takes the field rows
// with it; Insert is refused.
void TestSavedSelections::changeDeleteAndInsertRefused()
{
    ExportForm *form = open(ExportFile::Vendors);
    QVERIFY(form);
    // A PRODUCTS selection that the vendors form's list must leave out.
    QVERIFY(StoreExportSelection(QStringLiteral("PRODUCTS"), QStringLiteral("A"), QStringLiteral("Products")) > 0);
    const qint64 d = StoreExportSelection(QStringLiteral("VENDORS"), QStringLiteral("D"), QStringLiteral("Vendors D"));
    const qint64 a = StoreExportSelection(QStringLiteral("VENDORS"), QStringLiteral("A"), QStringLiteral("Vendors A"));
    // Selection numbers rise in storing order, so `a` was stored after `d`.
    QVERIFY(d > 0 && a > d);
    click(form, QStringLiteral("Retrieve"));
    auto *list = waitFor<ExportSelectionListWindow>(QStringLiteral("Pickoutl"));
    QVERIFY(list);
    QTRY_COMPARE(list->list()->rows(), 2);
    QTest::keyClick(list->list()->view(), Qt::Key_Home);
    // Home lands on `a` although it was stored later, because type "A" sorts first.
    QCOMPARE(list->list()->currentRecord().number(OTLY::NUMBER), a);
    // Pressing D moves to the first row whose type starts with D.
    QTest::keyClick(list->list()->view(), Qt::Key_D); // the type locator
    QTRY_COMPARE(list->list()->currentRecord().number(OTLY::NUMBER), d);
    const QAbstractItemModel *model = list->list()->view()->model();
    QCOMPARE(model->headerData(3, Qt::Horizontal).toString(), QStringLiteral("Description"));

    // Queued before Insert, which answers with this refusal instead of opening a form.
    m_script->answerMessage(QStringLiteral("Invalid Request"), MessageAnswer::Ok);
    click(list, QStringLiteral("Insert"));
    QTRY_COMPARE(m_script->asked().size(), 1);
    QCOMPARE(m_script->asked().at(0).text, QStringLiteral("This form cannot be used to insert a record"));
    // The list is enabled again once the refusal is answered.
    QTRY_VERIFY(list->isEnabled());

    click(list, QStringLiteral("Change"));
    auto *change = waitFor<ExportSelectionFormWindow>(QStringLiteral("UpdOutL"));
    QVERIFY(change);
    QCOMPARE(change->windowTitle(), QStringLiteral("Changing a Outlayt Record"));
    // File name and type are shown as displays in the change form; only the description is
    // entered.
    QCOMPARE(change->fileNameDisplay()->text(), QStringLiteral("VENDORS"));
    QCOMPARE(change->typeDisplay()->text(), QStringLiteral("D"));
    PictureEntry *desc = named<PictureEntry>(change, QStringLiteral("Description"));
    desc->selectAll();
    QTest::keyClicks(desc, QStringLiteral("Renamed"));
    click(change, QStringLiteral("OK"));
    QTRY_VERIFY(!windowNamed(QStringLiteral("UpdOutL")));
    // The list shows the edited description and keeps the type "D".
    QTRY_COMPARE(list->list()->currentRecord().text(OTLY::DESCRIPTION), QStringLiteral("Renamed"));
    QCOMPARE(list->list()->currentRecord().text(OTLY::TYPE), QStringLiteral("D"));

    // Delete asks for confirmation; Yes is queued before the click.
    m_script->answerMessage(QStringLiteral("Confirm Delete"), MessageAnswer::Yes);
    click(list, QStringLiteral("Delete"));
    QTRY_COMPARE(list->list()->rows(), 1);
    click(list, QStringLiteral("Close"));
    QTRY_VERIFY(!windowNamed(QStringLiteral("Pickoutl")));
    // The PRODUCTS selection and `a` remain, and no field row of `d` is left behind.
    QCOMPARE(stored(outlaytDef(), QStringLiteral("outlayt")).size(), 2);
    for (const Record &r : stored(subotlaytDef(), QStringLiteral("subotlayt")))
        QVERIFY(r.number(SOTLY::NUMBER) != d);
}

// The Q_OBJECT class is declared in this .cpp, so its moc output is included after QTEST_MAIN.
QTEST_MAIN(TestSavedSelections)
#include "tst_savedselections.moc"

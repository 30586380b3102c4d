/*
 * Drives the browse list and update form through their widgets and keys, against a temporary
 * "Things" file with four fields and three keys. For each test, init builds a fresh directory,
 * file object, relations and MDI frame. fill writes records with codes 1, 2, 3… in insertion
 * order, and openBrowse starts a ThingsBrowse that holds pages of 20 rows and never more than 60
 * at once. Each question the code shows must have been queued on the DialogScript beforehand, and
 * cleanup fails the test on any unexpected one. FileHolder, BusyWait, StatusTexts and
 * asOtherStation stand in for other programs and stations competing for the same file.
 */
#include "browsesupport.h"
#include "dialogscript.h"
#include "framework/browselist.h"
#include "framework/browsemodel.h"
#include "framework/browseview.h"
#include "framework/browsewindow.h"
#include "framework/busywait.h"
#include "framework/pictureentry.h"
#include "framework/updateform.h"
#include "framework/windowhost.h"
#include "mdiframe.h"
#include "otherstation.h"
#include "runtime/filerelations.h"
#include "runtime/sqlitedb.h"
#include "runtime/storecursor.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QStatusTipEvent>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <sqlite3.h>
#include <thread>

namespace {

namespace THG {
// Field numbers follow the order of the fields list in makeThingsDef, so THG::Code is the second
// field.
enum Field : int { Name, Code, Flag, Id };
// Key numbers follow the order of t.keys, so BYNAME is 0; bindTabs and addSortOrder rely on these
// numbers.
enum Key : int { BYNAME, BYCODE, BYID };
} // namespace THG

// Builds the table definition: a name key with repeats allowed, a unique code key, and a unique
// auto-numbered Id key. Because of the auto number, an insert that leaves Id at 0 is given the
// next number; copyCommands expects 3 for the third record.
TableDef makeThingsDef()
{
    TableDef t;
    t.label = QStringLiteral("Things");
    t.prefix = QStringLiteral("THG");
    t.fields = {{"Name", FieldType::String, 30, 0},
                {"Code", FieldType::Long, 4, 0},
                {"Flag", FieldType::String, 1, 0},
                {"Id", FieldType::Long, 4, 0}};
    KeyDef byName{"BYNAME", "Thing Name", {THG::Name}};
    KeyDef byCode{"BYCODE", "Thing Code", {THG::Code}};
    // With codes unique, a copied record or an entered code that repeats an existing one is
    // refused with "Duplicate Key Error" or "Creates Duplicate Key".
    byCode.unique = true;
    KeyDef byId{"BYID", "Thing Number", {THG::Id}};
    byId.unique = true;
    byId.autoNumber = true;
    t.keys = {byName, byCode, byId};
    return t;
}

// Built once on first call. Every Record here holds a pointer to this definition, and the
// function-local static outlives all of them.
const TableDef &thingsDef()
{
    static const TableDef t = makeThingsDef();
    return t;
}

// An update form of two picture entries and a check box bound to Name, Code and Flag. The base
// class takes the request and record, runs the OK and Cancel logic, and asks "Save Record" when
// there are unsaved edits.
class ThingsForm : public UpdateForm
{
public:
    // The procedure name keys the form's history: historyKeyAndCheckBox passes a name no other
    // test has completed so that Ctrl+' starts with nothing to recall.
    ThingsForm(FileAccess *fa, FileRelations *fr, int request, const Record &r, const QString &procedure,
               bool history = true)
        : UpdateForm(procedure, fa, fr, request, r)
    {
        setWindowTitle(QStringLiteral("Update Things"));
        setRecordName(QStringLiteral("Thing"));
        auto *layout = new QVBoxLayout(this);
        auto *prompt = new QLabel(QStringLiteral("&Name"));
        name = bindEntry(new PictureEntry(QStringLiteral("@s30")), THG::Name, prompt);
        auto *codePrompt = new QLabel(QStringLiteral("Code"));
        code = bindEntry(new PictureEntry(QStringLiteral("@n6")), THG::Code, codePrompt);
        // A checked box is stored as "Y" and an unchecked one as "N", as historyKeyAndCheckBox
        // reads back.
        flag = bindCheck(new QCheckBox(QStringLiteral("Flag")), THG::Flag);
        // Once the form has completed, Ctrl+' in the name entry recalls the last value. Before any
        // completion it blanks the entry, and changedByAnotherStation uses it to recall the user's
        // own typing.
        if (history)
            addHistoryField(name, THG::Name);
        ok = new QPushButton(QStringLiteral("OK"));
        cancel = new QPushButton(QStringLiteral("Cancel"));
        // Registering the buttons lets the base class run completion, the Save Record question and
        // the Esc handling without any handlers here.
        setOkButton(ok);
        setCancelButton(cancel);
        for (QWidget *w : {static_cast<QWidget *>(prompt), static_cast<QWidget *>(name),
                           static_cast<QWidget *>(codePrompt), static_cast<QWidget *>(code),
                           static_cast<QWidget *>(flag), static_cast<QWidget *>(ok), static_cast<QWidget *>(cancel)})
            layout->addWidget(w);
    }
    PictureEntry *name;
    PictureEntry *code;
    QCheckBox *flag;
    QPushButton *ok;
    QPushButton *cancel;
    // Off by default so most tests can save a record with a blank name; formRefusesBadEntries
    // switches it on after the form opens.
    bool refuseBlank = false;

protected:
    // Passes whenever refuseBlank is off. Otherwise requireField shows "Name Required" for an
    // empty name, and a false result keeps the form open.
    bool validateRecord() override
    {
        return !refuseBlank || requireField(THG::Name, QStringLiteral("Name Required"), QStringLiteral("Type a name."));
    }
};

// A browse with two sort tabs, a locator display and five buttons. Every insert, change or delete
// request builds a fresh ThingsForm through the update procedure.
class ThingsBrowse : public BrowseWindow
{
public:
    // narrowing picks the locator. A FilterTextLocator cuts the list down to matching names, while
    // a KeyLocator jumps within the whole list.
    ThingsBrowse(FileAccess *fa, FileRelations *fr, int request, bool narrowing)
        : BrowseWindow(QStringLiteral("BrowseThings"), fa, fr, request)
    {
        setWindowTitle(QStringLiteral("Browse Things"));
        auto *layout = new QVBoxLayout(this);
        tabs = new QTabBar;
        tabs->addTab(QStringLiteral("By Name"));
        tabs->addTab(QStringLiteral("By Code"));
        locatorText = new ValueLabel(QStringLiteral("Locator"));
        select = new QPushButton(QStringLiteral("&Select"));
        insert = new QPushButton(QStringLiteral("&Insert"));
        change = new QPushButton(QStringLiteral("&Change"));
        remove = new QPushButton(QStringLiteral("&Delete"));
        close = new QPushButton(QStringLiteral("Close"));
        layout->addWidget(tabs);
        layout->addWidget(list()->view());
        for (QWidget *w :
             {static_cast<QWidget *>(locatorText), static_cast<QWidget *>(select), static_cast<QWidget *>(insert),
              static_cast<QWidget *>(change), static_cast<QWidget *>(remove), static_cast<QWidget *>(close)})
            layout->addWidget(w);
        // The leading numbers are column widths in the view's own units: listFormatKeepsUserWidths
        // shows 80 becoming 120 once the user widens the first column.
        list()->setFormat(QStringLiteral("80L(2)|M~Name~@s30@40R(2)|M~Code~L(2)@n6@"));
        list()->addField(THG::Name);
        list()->addField(THG::Code);
        // Flag is added after the two formatted columns, so it is read into each record but gets
        // no column; iconColumnAndHiddenFields checks there are 2 columns.
        list()->addField(THG::Flag); // hidden
        BrowseLocator *loc = narrowing ? static_cast<BrowseLocator *>(new FilterTextLocator(THG::Name))
                                       : static_cast<BrowseLocator *>(new KeyLocator(THG::Name));
        loc->setDisplay(locatorText);
        // Only the name order has a locator, so typing in the code order moves nothing.
        list()->addSortOrder(THG::BYNAME, loc);
        list()->addSortOrder(THG::BYCODE);
        // Tab 0 selects the first sort order added (BYNAME) and tab 1 the second (BYCODE).
        list()->bindTabs(tabs, {0, 1});
        list()->setSelectButton(select);
        list()->setInsertButton(insert);
        list()->setChangeButton(change);
        list()->setDeleteButton(remove);
        list()->addCopyItems();
        setCloseButton(close);
        // Each request replaces lastForm. Because lastForm is a QPointer, it turns null once the
        // form is destroyed, and the tests wait on that with QTRY_VERIFY(!b->lastForm).
        list()->setUpdateProcedure([this, fa, fr](int rq, const Record &r) {
            // formName and formHistory are read when the request comes in, not at construction, so
            // a test can change them after openBrowse and before clicking.
            lastForm = new ThingsForm(fa, fr, rq, r, formName, formHistory);
            return lastForm;
        });
        resize(400, 300);
    }
    QTabBar *tabs;
    ValueLabel *locatorText;
    QPushButton *select, *insert, *change, *remove, *close;
    QPointer<ThingsForm> lastForm;
    QString formName = QStringLiteral("UpdateThings");
    // Off in the "form without history" row of changedByAnotherStation, where the conflict message
    // leaves out the Ctrl+' hint.
    bool formHistory = true; // the form's name entry is a history field
};

// Leaves Id at 0 for the auto number and leaves Flag unset.
Record thing(const QString &name, int code)
{
    Record r(&thingsDef());
    r.setText(THG::Name, name);
    r.setNumber(THG::Code, code);
    return r;
}

} // namespace

// The browse list and update form machinery, driven through their widgets:
// paging, locators, sort tabs, refresh around a saved record, pick lists,
// copies, filters, and the form's requests, history and "Save Record".
class TestBrowseList : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void pagesThroughTheWholeOrder_data();
    void pagesThroughTheWholeOrder();
    void keyLocatorJumps();
    void filterLocatorNarrows();
    void sortTabKeepsHighlightedRecord();
    void formResultIsHighlighted();
    void deleteAsksAndHighlightsWhatFollows_data();
    void deleteAsksAndHighlightsWhatFollows();
    void pickListHandsBackChoice();
    void pickListOnEmptyList();
    void copyCommands();
    void filterErrorReportedOnce();
    void saveRecordOnClose_data();
    void saveRecordOnClose();
    void formRefusesBadEntries();
    void historyKeyAndCheckBox();
    void listFormatKeepsUserWidths();
    void iconColumnAndHiddenFields();
    void recordAddedStartsAnother();
    void modelPassesModelTester();
    void changedByAnotherStation_data();
    void changedByAnotherStation();
    void failedUpdateOffersRetry_data();
    void failedUpdateOffersRetry();
    void browseWaitsForLockedFile_data();
    void browseWaitsForLockedFile();
    void browseOfRemovedFile();
    void unreadableRecordsLeftOutAndToldOnce();

private:
    // Returns null when the host refuses to start the window; tests that QVERIFY the result stop
    // there.
    ThingsBrowse *openBrowse(int request = RequestNone, bool narrowing = false);
    void fill(const QStringList &names);
    QStringList namesInOrder();
    QString current(ThingsBrowse *b)
    {
        // "(none)" is returned instead of reading a record when nothing is highlighted, so an
        // empty list fails a comparison visibly rather than reading a missing row.
        return b->list()->hasRecord() ? b->list()->currentRecord().text(THG::Name) : QStringLiteral("(none)");
    }

    std::unique_ptr<DialogScript> m_script; // fails a test on any question it did not expect
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<MdiFrame> m_frame;
    QMdiArea *m_area = nullptr;
    WindowHost *m_host = nullptr;
    std::unique_ptr<FileAccess> m_file;
    std::unique_ptr<FileRelations> m_relations;
};

// Everything is rebuilt per test, so no test sees another's records or windows. setCreate makes
// the file at its first open.
void TestBrowseList::init()
{
    m_script = std::make_unique<DialogScript>();
    m_dir = std::make_unique<QTemporaryDir>();
    m_file = std::make_unique<FileAccess>();
    const QString name = m_dir->filePath(QStringLiteral("things"));
    m_file->init(&thingsDef(), [name] { return name; });
    m_file->setCreate(true);
    // The text given with BYCODE is the one a duplicate code message ends with, as copyCommands
    // checks.
    m_file->addKey(THG::BYCODE, QStringLiteral("Thing Code"));
    m_relations = std::make_unique<FileRelations>();
    m_relations->init(m_file.get(), true);
    m_frame = std::make_unique<MdiFrame>();
    m_area = m_frame->area;
    m_host = &m_frame->host;
    // Without an active, shown frame the key clicks would reach no window, so the test stops here.
    QVERIFY(m_frame->showActive());
}

// The report is taken before closeAll, so a question raised while windows close is not counted.
// Windows close before the frame goes, the relations go before the file shuts down, and the file
// shuts down before its directory is removed. The QVERIFY comes last so the teardown finishes even
// when it fails.
void TestBrowseList::cleanup()
{
    const QString problems = m_script->report();
    m_host->closeAll();
    m_frame.reset();
    m_host = nullptr;
    m_relations.reset();
    m_file->shutdown();
    m_file.reset();
    m_dir.reset();
    m_script.reset();
    QVERIFY2(problems.isEmpty(), qPrintable(problems));
}

// A page of 20 and a ceiling of 60 rows make even a few hundred records force paging. resetFirst
// loads from the start of the order, so a browse opens on the first record.
ThingsBrowse *TestBrowseList::openBrowse(int request, bool narrowing)
{
    auto *b = new ThingsBrowse(m_file.get(), m_relations.get(), request, narrowing);
    if (!m_host->start(b))
        return nullptr;
    b->list()->model()->setPageSize(20);
    b->list()->model()->setMaxRows(60);
    b->list()->resetFirst();
    return b;
}

// Sequential codes keep the unique code key free of repeats and make the code order equal the
// insertion order. The file is closed afterwards, and the browse opens it itself.
void TestBrowseList::fill(const QStringList &names)
{
    QVERIFY(m_file->open() == 0);
    int code = 1;
    for (const QString &n : names) {
        Record r = thing(n, code++);
        QCOMPARE(m_file->insert(r), 0);
    }
    m_file->close();
}

void TestBrowseList::pagesThroughTheWholeOrder_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("count");
    QTest::newRow("names, 300") << int(THG::Key::BYNAME) << 300;
    QTest::newRow("codes, 300") << int(THG::Key::BYCODE) << 300;
    // Seven records are fewer than one page of 20, so the whole order fits without paging.
    QTest::newRow("fewer than a page") << int(THG::Key::BYNAME) << 7;
}

void TestBrowseList::pagesThroughTheWholeOrder()
{
    QFETCH(int, key);
    QFETCH(int, count);
    QStringList names;
    for (int i = 0; i < count; ++i)
        names << QStringLiteral("%1 thing %2").arg(QChar(u'a' + (i * 7) % 26)).arg(i, 3, 10, QChar(u'0'));
    fill(names);
    QStringList expected = names; // codes follow the insertion order
    // Sorted ignoring case, as the name key orders; keyLocatorJumps shows "banana" sorting before
    // "Bandana".
    if (key == THG::BYNAME)
        std::sort(expected.begin(), expected.end(),
                  [](const QString &a, const QString &b) { return a.toUpper() < b.toUpper(); });

    ThingsBrowse *b = openBrowse();
    QVERIFY(b);
    b->tabs->setCurrentIndex(key == THG::BYNAME ? 0 : 1);
    BrowseView *view = b->list()->view();
    BrowseModel *model = b->list()->model();
    QTest::keyClick(view, Qt::Key_Home);

    // Down through every record, one at a time, then up again: nothing
    // skipped, nothing twice, and never more than the bounded rows in memory.
    QStringList seen{current(b)};
    for (int i = 1; i < count; ++i) {
        QTest::keyClick(view, Qt::Key_Down);
        seen << current(b);
        // Checked after every move: paging down must drop rows above as it adds rows below.
        QVERIFY(model->rows() <= model->maxRows());
    }
    QCOMPARE(seen, expected);
    QTest::keyClick(view, Qt::Key_Down); // at the end: stays
    QCOMPARE(current(b), expected.last());
    QStringList back{current(b)};
    for (int i = 1; i < count; ++i) {
        QTest::keyClick(view, Qt::Key_Up);
        back << current(b);
        QVERIFY(model->rows() <= model->maxRows());
    }
    std::reverse(back.begin(), back.end());
    QCOMPARE(back, expected);

    // Pages, and the ends of the order.
    auto pressUntilStill = [&](Qt::Key key) {
        for (QString before; before != current(b);) {
            before = current(b);
            QTest::keyClick(view, key);
            QVERIFY(model->rows() <= model->maxRows());
        }
    };
    pressUntilStill(Qt::Key_PageDown);
    QCOMPARE(current(b), expected.last());
    // Ctrl+Home is checked separately from PageUp to reach the first record in one step from the
    // end.
    QTest::keyClick(view, Qt::Key_Home, Qt::ControlModifier);
    QCOMPARE(current(b), expected.first());
    QTest::keyClick(view, Qt::Key_End);
    QCOMPARE(current(b), expected.last());
    pressUntilStill(Qt::Key_PageUp);
    QCOMPARE(current(b), expected.first());
    // The scroll bar reads on at its end.
    view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
    QVERIFY(model->rows() <= model->maxRows());
}

// Typed text is matched without regard to case against the start of the name and jumps to the
// first name at or after it. "Ban" plus "x" gives "Banx", which is past both "Ban…" names, so it
// lands on cherry; "zz" is past every name, so it lands on the last one, elder.
void TestBrowseList::keyLocatorJumps()
{
    fill({"Apple", "banana", "Bandana", "cherry", "Date", "elder"});
    ThingsBrowse *b = openBrowse();
    BrowseView *view = b->list()->view();
    QTest::keyClicks(view, "B");
    QCOMPARE(current(b), QStringLiteral("banana"));
    QCOMPARE(b->locatorText->text(), QStringLiteral("B"));
    QTest::keyClicks(view, "and");
    QCOMPARE(current(b), QStringLiteral("Bandana"));
    QCOMPARE(b->list()->rows(), 6); // jumping keeps the whole list
    QTest::keyClick(view, Qt::Key_Backspace);
    QCOMPARE(b->locatorText->text(), QStringLiteral("Ban"));
    QTest::keyClicks(view, "x"); // past every entry: the last
    QCOMPARE(current(b), QStringLiteral("cherry"));
    QTest::keyClick(view, Qt::Key_Down); // moving clears the typed text
    QCOMPARE(b->locatorText->text(), QString());
    QTest::keyClicks(view, "zz");
    QCOMPARE(current(b), QStringLiteral("elder"));
}

// Typed text keeps only names that start with it, ignoring case. "ban" keeps banana, band and
// Bandana, with banana first in name order. "banda" keeps only Bandana, since band is too short.
// "bandaq" keeps none, and with no record highlighted, Change and Delete are disabled.
void TestBrowseList::filterLocatorNarrows()
{
    fill({"Apple", "banana", "Bandana", "band", "cherry"});
    ThingsBrowse *b = openBrowse(RequestNone, true);
    BrowseView *view = b->list()->view();
    QTest::keyClicks(view, "ban");
    QCOMPARE(b->list()->rows(), 3);
    QCOMPARE(current(b), QStringLiteral("banana"));
    QTest::keyClicks(view, "dA");
    QCOMPARE(b->list()->rows(), 1);
    QCOMPARE(current(b), QStringLiteral("Bandana"));
    QTest::keyClicks(view, "q");
    QCOMPARE(b->list()->rows(), 0);
    QVERIFY(!b->change->isEnabled() && !b->remove->isEnabled());
    // Esc clears the typed text and brings back all five rows.
    QTest::keyClick(view, Qt::Key_Escape);
    QCOMPARE(b->list()->rows(), 5);
    QCOMPARE(b->locatorText->text(), QString());
}

// Switching the order keeps the same record highlighted. Row 0 of the code order is delta because
// it was inserted first and so got code 1.
void TestBrowseList::sortTabKeepsHighlightedRecord()
{
    fill({"delta", "alpha", "charlie", "bravo"});
    ThingsBrowse *b = openBrowse();
    QTest::keyClicks(b->list()->view(), "ch");
    QCOMPARE(current(b), QStringLiteral("charlie"));
    b->tabs->setCurrentIndex(1);
    QCOMPARE(b->list()->key(), int(THG::BYCODE));
    QCOMPARE(current(b), QStringLiteral("charlie"));
    QCOMPARE(b->list()->model()->record(0).text(THG::Name), QStringLiteral("delta"));
}

void TestBrowseList::formResultIsHighlighted()
{
    QStringList names;
    for (int i = 0; i < 200; ++i)
        names << QStringLiteral("item %1").arg(i, 3, 10, QChar(u'0'));
    fill(names);
    ThingsBrowse *b = openBrowse();
    BrowseView *view = b->list()->view();
    for (int i = 0; i < 120; ++i)
        QTest::keyClick(view, Qt::Key_Down);
    QCOMPARE(current(b), QStringLiteral("item 120"));
    // The highlighted row's distance from the top of the visible area, compared after the change
    // to show the list kept its place on screen.
    const int offset = view->currentRow() - view->verticalScrollBar()->value();

    // Change: renamed, still highlighted at the same place in the list.
    b->change->click();
    QVERIFY(b->lastForm);
    // The title comes from the request and the record name given by setRecordName.
    QCOMPARE(b->lastForm->windowTitle(), QStringLiteral("Changing a Thing Record"));
    QCOMPARE(b->lastForm->name->text(), QStringLiteral("item 120"));
    b->lastForm->name->setText(QStringLiteral("item 120 changed"));
    b->lastForm->ok->click();
    QTRY_COMPARE(current(b), QStringLiteral("item 120 changed"));
    QCOMPARE(view->currentRow() - view->verticalScrollBar()->value(), offset);

    // Insert far away in the order: the list moves there.
    QTest::keyClick(view, Qt::Key_Insert);
    QVERIFY(b->lastForm);
    QCOMPARE(b->lastForm->windowTitle(), QStringLiteral("Adding a Thing Record"));
    b->lastForm->name->setText(QStringLiteral("zebra"));
    b->lastForm->code->setText(QStringLiteral("999"));
    b->lastForm->ok->click();
    QTRY_COMPARE(current(b), QStringLiteral("zebra"));
    QCOMPARE(b->list()->currentRecord().number(THG::Code), 999);
    QVERIFY(b->list()->currentRecord().number(THG::Id) > 0);

    // A cancelled form keeps the highlighted record.
    QTest::keyClick(view, Qt::Key_Up);
    const QString before = current(b);
    QTest::keyClick(view, Qt::Key_Return);
    QVERIFY(b->lastForm);
    b->lastForm->cancel->click();
    QTRY_VERIFY(!b->lastForm);
    QTRY_COMPARE(current(b), before);
    QVERIFY(b->subWindow()->isEnabled());
}

void TestBrowseList::deleteAsksAndHighlightsWhatFollows_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("after");
    QTest::addColumn<int>("rows");
    // Yes deletes bravo and highlights the record that followed it; No leaves all four rows with
    // bravo still highlighted.
    QTest::newRow("yes") << int(MessageAnswer::Yes) << "charlie" << 3;
    QTest::newRow("no") << int(MessageAnswer::No) << "bravo" << 4;
}

void TestBrowseList::deleteAsksAndHighlightsWhatFollows()
{
    QFETCH(int, answer);
    QFETCH(QString, after);
    QFETCH(int, rows);
    fill({"alpha", "bravo", "charlie", "delta"});
    ThingsBrowse *b = openBrowse();
    // Down from alpha highlights bravo, the record the delete asks about.
    QTest::keyClick(b->list()->view(), Qt::Key_Down);
    DialogScript &script = *m_script;
    script.answerMessage(QStringLiteral("Confirm Delete"), MessageAnswer(answer));
    QTest::keyClick(b->list()->view(), Qt::Key_Delete);
    QTRY_COMPARE(current(b), after);
    QCOMPARE(b->list()->rows(), rows);
    QVERIFY(m_area->subWindowList().size() == 1); // the form never opened
    VERIFY_SCRIPT(script);
}

void TestBrowseList::pickListHandsBackChoice()
{
    fill({"alpha", "bravo", "charlie"});
    ThingsBrowse *plain = openBrowse();
    // A plain browse hides Select and labels its close button "Close"; a pick list shows Select
    // and labels it "Cancel".
    QVERIFY(!plain->select->isVisible());
    QCOMPARE(plain->close->text(), QStringLiteral("Close"));
    QVERIFY(!popupItem(plain->list(), QStringLiteral("&Select"))->isVisible());

    // A plain browse has no Cancel: Esc leaves it open.
    QTest::keyClick(plain->list()->view(), Qt::Key_Escape);
    QVERIFY(!plain->isClosed());

    // Called from the plain browse as a pick list.
    WindowResult got;
    int calls = 0;
    // Opens a pick list called from the plain browse. The callback records each result and counts
    // calls, and it captures got and calls by reference, so both live for the rest of the test.
    // Returns null when the call is refused.
    const auto callPick = [&] {
        auto *pick = new ThingsBrowse(m_file.get(), m_relations.get(), RequestSelect, false);
        return plain->call(pick,
                           [&](const WindowResult &r) {
                               got = r;
                               ++calls;
                           })
                   ? pick
                   : nullptr;
    };
    ThingsBrowse *pick = callPick();
    QVERIFY(pick);
    QVERIFY(pick->select->isVisible() && pick->select->isEnabled());
    QCOMPARE(pick->close->text(), QStringLiteral("Cancel"));
    QTest::keyClick(pick->list()->view(), Qt::Key_Down);
    // Return on a pick list selects: the caller receives a completed response carrying bravo with
    // its row id.
    QTest::keyClick(pick->list()->view(), Qt::Key_Return);
    QTRY_COMPARE(calls, 1);
    QCOMPARE(got.response, int(ResponseCompleted));
    QCOMPARE(got.record.text(THG::Name), QStringLiteral("bravo"));
    QVERIFY(got.record.rowId() != 0);

    // Cancel, the close box: cancelled.
    QVERIFY((pick = callPick()));
    pick->close->click();
    QTRY_COMPARE(calls, 2);
    QCOMPARE(got.response, int(ResponseCancelled));

    // Esc is Cancel, once the locator has let go of it: the typed text goes first.
    QVERIFY((pick = callPick()));
    QTest::keyClicks(pick->list()->view(), "br");
    QCOMPARE(pick->locatorText->text(), QStringLiteral("br"));
    QTest::keyClick(pick->list()->view(), Qt::Key_Escape);
    QCOMPARE(pick->locatorText->text(), QString());
    QVERIFY(!pick->isClosed());
    QTest::keyClick(pick->list()->view(), Qt::Key_Escape);
    QTRY_COMPARE(calls, 3);
    QCOMPARE(got.response, int(ResponseCancelled));
}

void TestBrowseList::pickListOnEmptyList()
{
    // On an empty list, Select shows but is disabled, and Return closes nothing.
    ThingsBrowse *pick = openBrowse(RequestSelect);
    QVERIFY(pick->select->isVisible());
    QVERIFY(!pick->select->isEnabled());
    QTest::keyClick(pick->list()->view(), Qt::Key_Return); // nothing to choose
    QVERIFY(!pick->isClosed());
    // New, OK: the new entry is highlighted and can be chosen.
    pick->insert->click();
    pick->lastForm->name->setText(QStringLiteral("first"));
    pick->lastForm->ok->click();
    QTRY_COMPARE(current(pick), QStringLiteral("first"));
    QVERIFY(pick->select->isEnabled());
    // The popup's Select item closes the pick list and hands back the highlighted record, just as
    // Return does.
    popupItem(pick->list(), QStringLiteral("&Select"))->trigger();
    QVERIFY(pick->isClosed());
    QCOMPARE(pick->response(), int(ResponseCompleted));
    QCOMPARE(pick->handBack().text(THG::Name), QStringLiteral("first"));
}

void TestBrowseList::copyCommands()
{
    ThingsBrowse *b = openBrowse();
    // On an empty list the copy items do nothing.
    popupItem(b->list(), QStringLiteral("C&opy"))->trigger();
    popupItem(b->list(), QStringLiteral("Copy with &Edit"))->trigger();
    QVERIFY(!b->lastForm);
    b->close->click();

    fill({"alpha", "bravo"});
    b = openBrowse();
    QTest::keyClick(b->list()->view(), Qt::Key_Down);
    // The direct copy duplicates the unique code: refused, the browse stays.
    DialogScript &script = *m_script;
    script.answerMessage(QStringLiteral("Duplicate Key Error"), MessageAnswer::Ok);
    popupItem(b->list(), QStringLiteral("C&opy"))->trigger();
    VERIFY_SCRIPT(script);
    QVERIFY(script.asked().at(0).text.endsWith(QStringLiteral("Thing Code")));
    QVERIFY(!b->isClosed());
    QCOMPARE(b->list()->rows(), 2);
    QCOMPARE(current(b), QStringLiteral("bravo"));

    // Copy with edit: an insert of the highlighted values, a number of its own.
    popupItem(b->list(), QStringLiteral("Copy with &Edit"))->trigger();
    QVERIFY(b->lastForm);
    QCOMPARE(b->lastForm->windowTitle(), QStringLiteral("Adding a Thing Record"));
    QCOMPARE(b->lastForm->name->text(), QStringLiteral("bravo"));
    QCOMPARE(b->lastForm->record().number(THG::Id), 0);
    b->lastForm->code->setText(QStringLiteral("7"));
    b->lastForm->ok->click();
    QTRY_COMPARE(b->list()->rows(), 3);
    QCOMPARE(b->list()->currentRecord().number(THG::Code), 7);
    QCOMPARE(b->list()->currentRecord().number(THG::Id), 3);
}

void TestBrowseList::filterErrorReportedOnce()
{
    fill({"alpha", "bravo", "charlie", "delta"});
    ThingsBrowse *b = openBrowse();
    // Filters are combined with AND, each in parentheses: Code > 1 AND (Code < 4 OR Name =
    // 'alpha') keeps bravo (2) and charlie (3), while alpha fails the first part.
    b->list()->filters().setFilter(QStringLiteral("5 Standard"), QStringLiteral("THG:Code > 1"));
    b->list()->filters().setFilter(QStringLiteral("6 Query"), QStringLiteral("THG:Code < 4 OR THG:Name = 'alpha'"));
    b->list()->applyFilter();
    QCOMPARE(b->list()->rows(), 2); // bravo, charlie: the OR stays inside its part
    DialogScript &script = *m_script;
    script.answerMessage(QStringLiteral("Filter Error"), MessageAnswer::Ok);
    // A division by zero fails on every row. The script expects a single "Filter Error", even
    // though refresh and resetLast then read the list twice more.
    b->list()->filters().setFilter(QStringLiteral("6 Query"), QStringLiteral("THG:Code / 0 = 1"));
    b->list()->applyFilter();
    QCOMPARE(b->list()->rows(), 0);
    b->list()->refresh();
    b->list()->resetLast();
    VERIFY_SCRIPT(script);
}

void TestBrowseList::saveRecordOnClose_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("closed");
    QTest::addColumn<QString>("stored");
    QTest::newRow("yes saves") << int(MessageAnswer::Yes) << true << "alpha 2";
    QTest::newRow("no discards") << int(MessageAnswer::No) << true << "alpha";
    // Cancel on the Save Record question keeps the form open with its edits, so nothing is stored
    // and the test closes it by its close box.
    QTest::newRow("cancel stays") << int(MessageAnswer::Cancel) << false << "alpha";
}

void TestBrowseList::saveRecordOnClose()
{
    QFETCH(int, answer);
    QFETCH(bool, closed);
    QFETCH(QString, stored);
    fill({"alpha"});
    ThingsBrowse *b = openBrowse();
    b->change->click();
    QPointer<ThingsForm> form = b->lastForm;
    // Unchanged: closes at once.
    form->cancel->click();
    QTRY_VERIFY(!form);
    b->change->click();
    form = b->lastForm;
    form->name->setText(QStringLiteral("alpha 2"));
    DialogScript &script = *m_script;
    script.answerMessage(QStringLiteral("Save Record"), MessageAnswer(answer));
    form->cancel->click();
    VERIFY_SCRIPT(script);
    // After Yes or No the form may already be deleted (null) or only closed.
    QCOMPARE(form.isNull() || form->isClosed(), closed);
    if (!closed) {
        script.answerMessage(QStringLiteral("Save Record"), MessageAnswer::No);
        form->subWindow()->close(); // the close box asks as well
        VERIFY_SCRIPT(script);
    }
    QTRY_VERIFY(b->subWindow()->isEnabled());
    QTRY_COMPARE(current(b), stored);
}

// Four refusals in turn: a blank name under refuseBlank, letters in the numeric code entry
// ("Invalid Entry" naming Code), code 1 repeating alpha's code on insert, and on change, each
// leaving the form open. Code 2 is free and is saved.
void TestBrowseList::formRefusesBadEntries()
{
    fill({"alpha"});
    ThingsBrowse *b = openBrowse();
    b->insert->click();
    ThingsForm *form = b->lastForm;
    form->refuseBlank = true;
    DialogScript &script = *m_script;
    script.answerMessage(QStringLiteral("Name Required"), MessageAnswer::Ok);
    form->ok->click();
    QVERIFY(!form->isClosed());
    form->name->setText(QStringLiteral("beta"));
    form->code->setText(QStringLiteral("abc"));
    script.answerMessage(QStringLiteral("Invalid Entry"), MessageAnswer::Ok);
    form->ok->click();
    QVERIFY(!form->isClosed());
    QVERIFY(script.asked().last().text.contains(QStringLiteral("Code")));
    // A duplicate code: the file object's message, the form stays open.
    form->code->setText(QStringLiteral("1"));
    script.answerMessage(QStringLiteral("Duplicate Key Error"), MessageAnswer::Ok);
    form->ok->click();
    QVERIFY(!form->isClosed());
    VERIFY_SCRIPT(script);
    form->code->setText(QStringLiteral("2"));
    form->ok->click();
    QTRY_COMPARE(current(b), QStringLiteral("beta"));

    // A change that duplicates a unique key is refused with "Record was not updated".
    b->change->click();
    form = b->lastForm;
    form->code->setText(QStringLiteral("1"));
    script.answerMessage(QStringLiteral("Record was not updated"), MessageAnswer::Ok);
    form->ok->click();
    VERIFY_SCRIPT(script);
    QVERIFY(!form->isClosed());
    QVERIFY(script.asked().last().text.contains(QStringLiteral("Creates Duplicate Key")));
}

void TestBrowseList::historyKeyAndCheckBox()
{
    fill({"alpha"});
    ThingsBrowse *b = openBrowse();
    // A name no other test has completed, so the form starts with no history to recall.
    b->formName = QStringLiteral("UpdateThingsFresh"); // a form no other test completed
    b->insert->click();
    ThingsForm *form = b->lastForm;
    // Before OK ever completed this form, the history key blanks the entry.
    form->name->setText(QStringLiteral("typed"));
    form->name->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), form->name);
    QTest::keyClick(form->name, Qt::Key_Apostrophe, Qt::ControlModifier);
    QCOMPARE(form->name->text(), QString());
    form->name->setText(QStringLiteral("gamma"));
    form->code->setText(QStringLiteral("5"));
    form->flag->setChecked(true);
    form->ok->click();
    QTRY_COMPARE(current(b), QStringLiteral("gamma"));
    QCOMPARE(b->list()->currentRecord().text(THG::Flag), QStringLiteral("Y"));

    // A new insert starts with the box unchecked. Ctrl+' now recalls "gamma" from the completed
    // insert, and code 6 keeps the unique key free; the unchecked box is stored as "N".
    b->insert->click();
    form = b->lastForm;
    QVERIFY(!form->flag->isChecked());
    QTRY_COMPARE(QApplication::focusWidget(), form->name); // the form opens in its first entry
    QTest::keyClick(form->name, Qt::Key_Apostrophe, Qt::ControlModifier);
    QCOMPARE(form->name->text(), QStringLiteral("gamma"));
    form->code->setText(QStringLiteral("6"));
    form->ok->click();
    // After OK the form may only be hidden or already closed.
    QTRY_VERIFY(!form->isVisible() || form->isClosed());
    QTRY_COMPARE(b->list()->rows(), 3);
    QCOMPARE(b->list()->currentRecord().text(THG::Flag), QStringLiteral("N"));
}

void TestBrowseList::listFormatKeepsUserWidths()
{
    ThingsBrowse *b = openBrowse();
    const QString given = QStringLiteral("80L(2)|M~Name~@s30@40R(2)|M~Code~L(2)@n6@");
    QCOMPARE(b->list()->formatString(), given);
    BrowseView *view = b->list()->view();
    // The width is given in the view's units, converted to pixels and rounded, so the format
    // string reads back exactly 120.
    view->setColumnWidth(0, int(120 * view->pixelsPerUnit() + 0.5));
    QCOMPARE(b->list()->formatString(), QStringLiteral("120L(2)|M~Name~@s30@40R(2)|M~Code~L(2)@n6@"));
    QCOMPARE(b->list()->model()->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Code"));
}

// A browse built without ThingsBrowse. The "I" in the first column's format puts an icon beside
// the name, chosen per record by the icon rule: Flag "Y" gives 1 and anything else gives 2, so
// charlie's icon differs from alpha's.
void TestBrowseList::iconColumnAndHiddenFields()
{
    fill({"alpha", "bravo"});
    QCOMPARE(m_file->open(), 0);
    Record r = thing(QStringLiteral("charlie"), 9);
    r.setText(THG::Flag, u"Y");
    QCOMPARE(m_file->insert(r), 0);
    m_file->close();
    auto *w = new BrowseWindow(QStringLiteral("BrowseIcons"), m_file.get(), m_relations.get(), RequestNone);
    BrowseList *l = w->list();
    l->setFormat(QStringLiteral("10L(2)I@s30@40R(2)|M~Code~@n6@"));
    l->addField(THG::Name);
    l->addField(THG::Code);
    l->addField(THG::Flag); // hidden: no third column
    l->setIcons({QStringLiteral("~Greenb.ico"), QStringLiteral("~Redb.ico")});
    l->setIconRule(0, [](const Record &rec) { return rec.text(THG::Flag) == u"Y" ? 1 : 2; });
    l->addSortOrder(THG::BYNAME);
    QVERIFY(m_host->start(w));
    BrowseModel *m = l->model();
    QCOMPARE(m->columnCount(), 2);
    // Row 2 is charlie, the third name in name order.
    QCOMPARE(m->data(m->index(2, 0), Qt::DisplayRole).toString(), QStringLiteral("charlie"));
    const QIcon green = m->data(m->index(2, 0), Qt::DecorationRole).value<QIcon>();
    const QIcon red = m->data(m->index(0, 0), Qt::DecorationRole).value<QIcon>();
    QVERIFY(!green.isNull() && !red.isNull());
    QVERIFY(green.pixmap(16).toImage() != red.pixmap(16).toImage());
    QVERIFY(!m->data(m->index(0, 1), Qt::DecorationRole).isValid());
    // The code is shown right-aligned in six characters, as its picture sets.
    QCOMPARE(m->data(m->index(2, 1), Qt::DisplayRole).toString(), QStringLiteral("     9"));
    QCOMPARE(m->record(2).text(THG::Flag), QStringLiteral("Y"));
}

void TestBrowseList::recordAddedStartsAnother()
{
    ThingsBrowse *b = openBrowse();
    b->insert->click();
    ThingsForm *form = b->lastForm;
    // With this on, each successful insert asks "Record Added"; Yes keeps the form open on a new
    // blank record.
    form->setAskRecordAdded(true);
    form->name->setText(QStringLiteral("first"));
    m_script->answerMessage(QStringLiteral("Record Added"), MessageAnswer::Yes);
    form->ok->click();
    VERIFY_SCRIPT(*m_script);
    QVERIFY(!form->isClosed());
    QCOMPARE(form->name->text(), QString()); // a new record
    form->name->setText(QStringLiteral("second"));
    // The first record kept its default code, so the second gets a code of its own for the unique
    // code key.
    form->code->setText(QStringLiteral("2"));
    m_script->answerMessage(QStringLiteral("Record Added"), MessageAnswer::No);
    form->ok->click();
    VERIFY_SCRIPT(*m_script);
    QTRY_COMPARE(current(b), QStringLiteral("second"));
    QCOMPARE(b->list()->rows(), 2);
}

namespace {

// Another connection to a data file that holds SQLite's exclusive lock (as
// another program does while it commits) until released.
class FileHolder
{
public:
    // Opens its own connection and takes the exclusive lock straight away. held() is false when
    // the open fails or another connection already holds a lock.
    explicit FileHolder(const QString &path)
    {
        sqlite3_open(path.toUtf8().constData(), &m_db);
        m_held = sqlite3_exec(m_db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    // The releaser thread is joined before release and close, so it never uses the connection
    // after it is closed.
    ~FileHolder()
    {
        if (m_releaser.joinable())
            m_releaser.join();
        release();
        sqlite3_close(m_db);
    }
    bool held() const { return m_held; }
    // ROLLBACK ends the transaction without writing anything and frees the lock. A second call
    // does nothing, so a test may release early and the destructor still works.
    void release()
    {
        if (m_held)
            sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        m_held = false;
    }
    // Releases from another thread once `when` is set (the GUI thread is
    // busy waiting then).
    void releaseWhen(const std::atomic<bool> &when)
    {
        m_releaser = std::thread([this, &when] {
            while (!when)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            release();
        });
    }

private:
    sqlite3 *m_db = nullptr;
    bool m_held = false;
    std::thread m_releaser;
};

// Records the status texts a window is sent.
class StatusTexts : public QObject
{
public:
    // Only watches: the filter returns false, so every event still reaches the window.
    explicit StatusTexts(QWidget *window) { window->installEventFilter(this); }
    QStringList texts;
    // Atomic because the releaser thread reads it while the GUI thread sets it from the event
    // filter.
    std::atomic<bool> waiting{false};

protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::StatusTip) {
            const QString t = static_cast<QStatusTipEvent *>(e)->tip();
            texts << t;
            if (t.startsWith(u"Waiting for"))
                waiting = true;
        }
        return false;
    }
};

// Restores the wait for busy files when a test ends.
struct BusyWait
{
    // Saves the current busy-file wait and sets ms. The destructor puts it back even when a failed
    // QVERIFY returns early, so the next test gets the usual wait.
    explicit BusyWait(int ms)
        : saved(busyFileWait())
    {
        setBusyFileWait(ms);
    }
    ~BusyWait() { setBusyFileWait(saved); }
    int saved;
};

} // namespace

// The names stored in the file, in name order (the file must be open).
QStringList TestBrowseList::namesInOrder()
{
    QStringList names;
    StoreCursor c(m_file->table(), THG::BYNAME);
    Record r;
    while (c.next(r))
        names << r.text(THG::Name);
    return names;
}

void TestBrowseList::modelPassesModelTester()
{
    QStringList names;
    for (int i = 0; i < 150; ++i)
        names << QStringLiteral("item %1").arg(i, 3, 10, QChar(u'0'));
    fill(names);
    ThingsBrowse *b = openBrowse();
    // The tester checks the model's structure and every signal it sends as the list pages, jumps
    // and changes, and reports any breach as a QtTest failure.
    QAbstractItemModelTester tester(b->list()->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    BrowseView *view = b->list()->view();
    // Pages added below and dropped above, then the other way, a jump, a
    // new order, a change, a delete.
    for (int i = 0; i < 8; ++i)
        QTest::keyClick(view, Qt::Key_PageDown);
    QTest::keyClick(view, Qt::Key_End);
    for (int i = 0; i < 8; ++i)
        QTest::keyClick(view, Qt::Key_PageUp);
    // Typing "item 07" jumps to the first name at or after it, "item 070", well past the rows
    // loaded by the earlier paging.
    QTest::keyClicks(view, QStringLiteral("item 07"));
    QTRY_COMPARE(current(b), QStringLiteral("item 070"));
    // Here codes follow names, so the code order highlights the same record and keeps it.
    b->tabs->setCurrentIndex(1);
    QTRY_COMPARE(current(b), QStringLiteral("item 070"));
    b->change->click();
    QVERIFY(b->lastForm);
    b->lastForm->name->setText(QStringLiteral("moved"));
    b->lastForm->ok->click();
    QTRY_COMPARE(current(b), QStringLiteral("moved"));
    // "moved" keeps code 71, so in the code order the next record is code 72, "item 071", which is
    // highlighted once the delete is done.
    m_script->answerMessage(QStringLiteral("Confirm Delete"), MessageAnswer::Yes);
    QTest::keyClick(view, Qt::Key_Delete);
    QTRY_COMPARE(current(b), QStringLiteral("item 071"));
    VERIFY_SCRIPT(*m_script);
}

void TestBrowseList::changedByAnotherStation_data()
{
    QTest::addColumn<QString>("ours");   // our request: "change" or "delete"; "cancel": a change left by Cancel
    QTest::addColumn<QString>("theirs"); // the other station's write meanwhile
    QTest::addColumn<bool>("history");   // the form has a history field
    QTest::addColumn<QString>("told");   // the title of what we are told
    QTest::addColumn<QString>("saying"); // how its text begins
    QTest::addColumn<QStringList>("after");
    const QString changed = QStringLiteral("This record was changed by another station.");
    QTest::newRow("change meets a change")
        << "change"
        << "change" << true << "Record Was Not Updated"
        << changed
               + QStringLiteral(" Those changes will now be displayed. Use the Ditto Button or Ctrl+' to "
                                "recall your changes.")
        << QStringList({"alpha by us 7", "bravo 2"});
    QTest::newRow("change meets a change, form without history")
        << "change"
        << "change" << false << "Update Operation Error" << changed << QStringList({"alpha by us 7", "bravo 2"});
    QTest::newRow("change meets a delete") << "change"
                                           << "delete" << true << "Update Operation Error"
                                           << "This record was deleted by another station." << QStringList({"bravo 2"});
    QTest::newRow("change meets a delete, left by Cancel")
        << "cancel"
        << "delete" << true << "Update Operation Error"
        << "This record was deleted by another station." << QStringList({"bravo 2"});
    QTest::newRow("delete meets a change")
        << "delete"
        << "change" << true << "Update Operation Error" << changed << QStringList({"alpha by the other 7", "bravo 2"});
}

// A write that meets another station's never goes over it. A change shows
// the other station's version, which the next OK writes over, with the
// user's values a Ctrl+' away; a change of a record deleted meanwhile says
// so and offers to close the form (No keeps it, and OK asks again rather
// than adding the record anew); a delete of a changed record is refused.
void TestBrowseList::changedByAnotherStation()
{
    QFETCH(QString, ours);
    QFETCH(QString, theirs);
    QFETCH(bool, history);
    QFETCH(QString, told);
    QFETCH(QString, saying);
    QFETCH(QStringList, after);
    fill({"alpha", "bravo"});
    ThingsBrowse *b = openBrowse();
    b->formHistory = history;
    // The row of alpha, the first record in name order and so the one highlighted when the browse
    // opens.
    const qint64 row = b->list()->currentRecord().rowId();
    // Writes through a separate table opened as another station: it deletes the record, or renames
    // it with code 7. A failed read is passed back as it is, so the QVERIFY2 shows its message.
    auto otherWrites = [&] {
        const StoreError e
            = asOtherStation(m_file->name(), &thingsDef(), QStringLiteral("Things"), [&](StoreTable &t) -> StoreError {
                  Record r;
                  const StoreError read = t.fetchRow(row, r);
                  if (!read.ok() || theirs == u"delete")
                      return read.ok() ? t.remove(r) : read;
                  r.setText(THG::Name, u"alpha by the other");
                  r.setNumber(THG::Code, 7);
                  return t.update(r);
              });
        QVERIFY2(e.ok(), qPrintable(e.message()));
    };
    DialogScript &script = *m_script;
    if (ours == u"delete") {
        // otherWrites runs as Yes is given, so the other station's change lands between the
        // question and the delete, which is then refused; alpha stays as the other station left
        // it.
        script.answerMessage(QStringLiteral("Confirm Delete"), MessageAnswer::Yes, otherWrites);
        script.answerMessage(told, MessageAnswer::Ok);
        b->remove->click();
        VERIFY_SCRIPT(script);
    } else {
        // The form reads the record first and otherWrites follows, so the form's OK meets a record
        // changed or deleted since it was read.
        b->change->click();
        QPointer<ThingsForm> form = b->lastForm;
        QVERIFY(form);
        otherWrites();
        form->name->setText(QStringLiteral("alpha by us"));
        const bool gone = theirs == u"delete";
        // For a deleted record the message offers to close the form; No keeps it open with the
        // user's entries.
        script.answerMessage(told, gone ? MessageAnswer::No : MessageAnswer::Ok);
        form->ok->click();
        VERIFY_SCRIPT(script);
        QVERIFY(script.asked().last().text.startsWith(saying));
        QVERIFY(form && !form->isClosed());
        // A second attempt asks again rather than adding the record anew: either through Cancel,
        // answering Yes to Save Record, or through OK. Yes then closes the form, and only bravo
        // remains.
        if (gone) {
            QCOMPARE(form->name->text(), QStringLiteral("alpha by us")); // as the user left it
            if (ours == u"cancel") {
                script.answerMessage(QStringLiteral("Save Record"), MessageAnswer::Yes);
                script.answerMessage(told, MessageAnswer::Yes);
                form->cancel->click();
            } else {
                script.answerMessage(told, MessageAnswer::Yes);
                form->ok->click();
            }
            VERIFY_SCRIPT(script);
            QTRY_VERIFY(!form);
        } else {
            // The other station's version on screen, and nothing changed
            // since it was read: Cancel now would close without asking.
            QCOMPARE(form->name->text(), QStringLiteral("alpha by the other"));
            QCOMPARE(form->code->storedValue(), QStringLiteral("7"));
            QVERIFY(!form->hasChanges());
            // With a history field, Ctrl+' brings back the user's "alpha by us". Without one the
            // user must retype it. OK then writes over the other station's version and keeps its
            // code 7.
            if (history) {
                QTRY_COMPARE(QApplication::focusWidget(), form->name);
                QTest::keyClick(form->name, Qt::Key_Apostrophe, Qt::ControlModifier);
                QCOMPARE(form->name->text(), QStringLiteral("alpha by us"));
            } else {
                form->name->setText(QStringLiteral("alpha by us"));
            }
            form->ok->click();
            QTRY_VERIFY(!form);
            VERIFY_SCRIPT(script);
        }
    }
    QTRY_VERIFY(b->subWindow()->isEnabled());
    QStringList rows;
    StoreCursor c(m_file->table(), THG::BYNAME);
    Record r;
    while (c.next(r))
        rows << QStringLiteral("%1 %2").arg(r.text(THG::Name)).arg(r.number(THG::Code));
    QCOMPARE(rows, after);
}

void TestBrowseList::failedUpdateOffersRetry_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("stored");
    QTest::newRow("yes tries again") << int(MessageAnswer::Yes) << "alpha 2";
    QTest::newRow("no keeps the form") << int(MessageAnswer::No) << "alpha";
}

void TestBrowseList::failedUpdateOffersRetry()
{
    QFETCH(int, answer);
    QFETCH(QString, stored);
    BusyWait noWait(0); // the lock outlasts the wait: the write fails at once
    fill({"alpha"});
    ThingsBrowse *b = openBrowse();
    b->change->click();
    QPointer<ThingsForm> form = b->lastForm;
    QVERIFY(form);
    form->name->setText(QStringLiteral("alpha 2"));
    // The lock is taken only after the form has read the record, so only the save meets it. The
    // answer's action releases it before Yes retries, so the retry succeeds; No keeps the form and
    // the old name.
    FileHolder holder(m_file->table().path());
    QVERIFY(holder.held());
    DialogScript &script = *m_script;
    script.answerMessage(QStringLiteral("Record Update Error"), MessageAnswer(answer), [&] { holder.release(); });
    form->ok->click();
    VERIFY_SCRIPT(script);
    if (answer == int(MessageAnswer::Yes)) {
        QTRY_VERIFY(!form);
    } else {
        QVERIFY(form && !form->isClosed());
        script.answerMessage(QStringLiteral("Save Record"), MessageAnswer::No);
        form->cancel->click();
        VERIFY_SCRIPT(script);
        QTRY_VERIFY(!form);
    }
    QTRY_VERIFY(b->subWindow()->isEnabled());
    b->list()->refresh();
    QCOMPARE(namesInOrder(), QStringList({stored}));
}

void TestBrowseList::browseWaitsForLockedFile_data()
{
    QTest::addColumn<bool>("released");
    QTest::newRow("released while the browse waits") << true;
    QTest::newRow("held past the wait") << false;
}

void TestBrowseList::browseWaitsForLockedFile()
{
    QFETCH(bool, released);
    QStringList names;
    for (int i = 0; i < 100; ++i)
        names << QStringLiteral("item %1").arg(i, 3, 10, QChar(u'0'));
    fill(names);
    ThingsBrowse *b = openBrowse();
    QCOMPARE(current(b), QStringLiteral("item 000"));
    // With 60 s the read waits long enough for the releaser thread; with 0 it fails at once and
    // says so. status is declared before holder, so the holder, destroyed first, joins its thread
    // while status.waiting still exists.
    BusyWait wait(released ? 60000 : 0);
    StatusTexts status(&m_frame->main);
    FileHolder holder(m_file->table().path());
    QVERIFY(holder.held());
    if (released)
        holder.releaseWhen(status.waiting);
    else
        m_script->answerMessage(QStringLiteral("Record Retrieval Error"), MessageAnswer::Ok);
    QTest::keyClick(b->list()->view(), Qt::Key_End);
    VERIFY_SCRIPT(*m_script);
    if (released) {
        // It waited, said so, and read on.
        QVERIFY(status.texts.contains(QStringLiteral("Waiting for things (in use by another program)...")));
        // The last status text is empty: the waiting notice is cleared once reading goes on.
        QCOMPARE(status.texts.last(), QString());
        QCOMPARE(current(b), QStringLiteral("item 099"));
    } else {
        // Reported once; the rows stay as they were and read again later.
        QCOMPARE(current(b), QStringLiteral("item 000"));
        holder.release();
        QTest::keyClick(b->list()->view(), Qt::Key_End);
        QCOMPARE(current(b), QStringLiteral("item 099"));
    }
    // No busy cursor may be left behind on either path.
    QVERIFY(QApplication::overrideCursor() == nullptr);
}

void TestBrowseList::browseOfRemovedFile()
{
    fill({"alpha", "bravo", "charlie"});
    ThingsBrowse *b = openBrowse();
    const QString path = m_file->table().path();
    // The browse still reads from the file it had open; the change is refused with "Record Update
    // Error", and afterwards the file has not been made anew.
    QVERIFY(QFile::remove(path));
    // Reading goes on from what the program had open; a change is refused
    // and said to be refused, never taken as saved.
    QTest::keyClick(b->list()->view(), Qt::Key_End);
    QCOMPARE(current(b), QStringLiteral("charlie"));
    b->change->click();
    QPointer<ThingsForm> form = b->lastForm;
    QVERIFY(form);
    form->name->setText(QStringLiteral("charlie 2"));
    m_script->answerMessage(QStringLiteral("Record Update Error"), MessageAnswer::No);
    form->ok->click();
    VERIFY_SCRIPT(*m_script);
    QVERIFY(form && !form->isClosed());
    m_script->answerMessage(QStringLiteral("Save Record"), MessageAnswer::No);
    form->cancel->click();
    VERIFY_SCRIPT(*m_script);
    QTRY_VERIFY(!form);
    QVERIFY(!QFile::exists(path));
}

// Records that another program left unreadable (a number typed as words in
// the sqlite3 shell) are left out of the list, which shows every other
// record and says once which records it could not read, however often it
// reads past them; the window stays open.
void TestBrowseList::unreadableRecordsLeftOutAndToldOnce()
{
    QStringList names;
    for (int i = 0; i < 100; ++i)
        names << QStringLiteral("item %1").arg(i, 3, 10, QChar(u'0'));
    // Record n + 1 holds "item n", so the unreadable names are records 5, 8 and 81, and with the
    // update below their codes become "abc5", "abc8" and "abc81".
    fill(names); // item n is record n + 1
    const QStringList unreadable = {"item 004", "item 007", "item 080"};
    {
        // The connection is scoped, so it is closed before the browse opens the file.
        SqliteDb db;
        QCOMPARE(db.open(StoreTable::resolvedPath(m_file->name()), false), SQLITE_OK);
        QCOMPARE(
            db.exec("UPDATE Things SET Code = 'abc' || _id WHERE Name IN ('" + unreadable.join("', '").toUtf8() + "')"),
            SQLITE_OK);
    }
    QStringList readable = names;
    for (const QString &n : unreadable)
        readable.removeOne(n);

    // Queued before the browse opens: the first page already reads past records 5 and 8, and they
    // are told together in one message.
    m_script->answerMessage(QStringLiteral("Record Retrieval Error"), MessageAnswer::Ok);
    ThingsBrowse *b = openBrowse();
    QVERIFY(b);
    QTRY_COMPARE(m_script->stockMessages().size(), 1);
    VERIFY_SCRIPT(*m_script);
    QCOMPARE(m_script->stockMessages().at(0).stockNumber, int(Msg::UnreadableLeftOut));
    QCOMPARE(m_script->stockMessages().at(0).context.file, m_file->name());
    const QString first = m_script->asked().last().text;
    QVERIFY2(first.contains(u"record 5 not readable: Code holds 'abc5', which is no whole number; "
                            "record 8 is not readable either)) attempting to access a record from the ")
                 && first.endsWith(u" file.|The list shows every record that can be read."),
             qPrintable(first));
    // The first page is still 20 rows, all readable records, even with two records left out.
    QCOMPARE(b->list()->rows(), 20);
    QCOMPARE(current(b), QStringLiteral("item 000"));

    // Down through the whole list and up again: every readable record once;
    // the third unreadable one is told when the list first reads past it.
    m_script->answerMessage(QStringLiteral("Record Retrieval Error"), MessageAnswer::Ok);
    BrowseView *view = b->list()->view();
    QStringList seen{current(b)};
    for (int i = 1; i < readable.size(); ++i) {
        QTest::keyClick(view, Qt::Key_Down);
        seen << current(b);
    }
    QCOMPARE(seen, readable);
    QTRY_COMPARE(m_script->stockMessages().size(), 2);
    VERIFY_SCRIPT(*m_script);
    QVERIFY(m_script->asked().last().text.contains(u"(File System Error (record 81 not readable: Code holds"));
    QStringList back{current(b)};
    for (int i = 1; i < readable.size(); ++i) {
        QTest::keyClick(view, Qt::Key_Up);
        back << current(b);
    }
    std::reverse(back.begin(), back.end());
    QCOMPARE(back, readable);
    // End, Home and refresh read past all three records again, yet no third message is raised.
    QTest::keyClick(view, Qt::Key_End);
    QTest::keyClick(view, Qt::Key_Home);
    b->list()->refresh();
    QCoreApplication::processEvents();
    QCOMPARE(m_script->stockMessages().size(), 2);
    QVERIFY(b->isVisible());
}

QTEST_MAIN(TestBrowseList)
#include "tst_browselist.moc"

// The query wizard and its windows driven through their widgets: building,
// saving, reusing, typing and combining queries.

#include "dialogscript.h"
#include "framework/accessibility.h"
#include "framework/drawnicons.h"
#include "framework/lengthlimit.h"
#include "framework/windowhost.h"
#include "modalwatch.h"
#include "procedurewindows.h"
#include "querykit/displaytexts.h"
#include "querykit/querystore.h"
#include "querykit/savedquerylist.h"
#include "querykit/wizardwindow.h"
#include "runtime/daynumber.h"
#include "support_querykit.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include "framework/pictureentry.h"

namespace {

// The window that calls the wizard in every test: init starts it in the host, each run of the
// wizard gets it as the caller, and the tests check that it is disabled while the wizard runs and
// enabled again once a result comes back.
class CallerWindow : public ProcedureWindow
{
public:
    // The procedure name given to the base class is what the host knows this window by; the title
    // is the same text that each call passes to KV_QWIZARD.
    CallerWindow()
        : ProcedureWindow(QStringLiteral("BrowseCustomers"))
    {
        setWindowTitle(QStringLiteral("Customers"));
    }
};

// The rows of a list, top to bottom.
QStringList texts(const QTreeWidget *list)
{
    // Only column 0 is read, so this compares what a list shows and not any other columns a list
    // may carry.
    QStringList t;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        t << list->topLevelItem(i)->text(0);
    return t;
}

// Every field of the sample list bound as a blank host value, as a browse
// binds its record buffer.
ExpressionNames sampleNames()
{
    // Each lambda builds a fresh blank text value every time it is called, so every name the
    // wizard's expressions use resolves to an empty value rather than failing to bind.
    ExpressionNames names;
    for (const KVQW_FIELDSQUEUE_ENTRY &f : sampleFields())
        names.bindValue(f.QWFLDNAME, [] { return ExpressionValue::fromText(QString()); });
    return names;
}

} // namespace

// Each slot runs against a fresh store, dialog script, main window, MDI area, host and caller
// built by init, and is torn down by cleanup. A wizard run is begun by call() or KV_QWIZARD and
// ends only when its callback fills m_result, so tests wait on m_result before checking what came
// back. Scripted answers in m_store->ui are used up in order by the messages that the library
// shows.
class TestWizard : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void newQueryOfTwoConditions();
    void savedQueryIsListedAndReused();
    void manualQuery();
    void invalidManualQueryIsRefused();
    void cancelLeavesCallersQuery_data();
    void cancelLeavesCallersQuery();
    void closingTheWindowCancels();
    void joinsSavedQueryToCallersQuery_data();
    void joinsSavedQueryToCallersQuery();
    void newQueryJoinedThroughCombineQueries();
    void conditionListEditing();
    void queryOptions_data();
    void queryOptions();
    void openQueryByNumber_data();
    void openQueryByNumber();
    void savedQueryListDeletesAndRefusesInvalid();
    void savedQueryListReadsAgainWhenActivated_data();
    void savedQueryListReadsAgainWhenActivated();
    void savedQueryListReturnsWhenItCannotRead_data();
    void savedQueryListReturnsWhenItCannotRead();
    void savedQueryListDeletesTheQueryItAskedAbout();
    void dropListFieldWithPartialMatchIsTyped();
    void savingThroughTheDialogService();
    void lookupFillsTheEntry();
    void numberValueInTheExpression_data();
    void numberValueInTheExpression();
    void valueEntryStopsAtItsWidth_data();
    void valueEntryStopsAtItsWidth();
    void unreadableValueStaysOnThePage_data();
    void unreadableValueStaysOnThePage();
    void emptySavedListChangesNothing_data();
    void emptySavedListChangesNothing();
    void valueEntryTakesWhatTheConditionKeeps_data();
    void valueEntryTakesWhatTheConditionKeeps();
    void longMemoConditionReachesTheFilter();

private:
    // Opens the wizard for the caller with the given incoming query and description. It resets
    // m_result first, so a later wait sees only this run's result.
    void call(const QString &query, const QString &description, KvqwWizardOptions options);
    // The open window whose procedure name is "KV_QWIZARD", or null when no wizard is open.
    QueryWizardWindow *wizard() const;
    // The open window whose procedure name is "BrowseQBE2", or null when the saved-query list is
    // not showing.
    SavedQueryList *savedList() const;
    ProcedureWindow *windowNamed(const QString &procedure) const;
    // Matches on the accessible name, not the caption, and only on buttons visible within the
    // window, so a button kept on a hidden page never matches.
    static QPushButton *button(QWidget *window, const QString &name);
    // Matches on the accessible name whether or not the list is visible; the first match wins.
    static QTreeWidget *list(QWidget *window, const QString &name);
    // Makes the given row of the named list current; the test fails when the list is missing or
    // has fewer rows.
    static void choose(QWidget *window, const QString &listName, int row);
    // Clicks the visible button with that accessible name; the test fails when that button is
    // absent or disabled, because clicking a disabled button would pass silently.
    static void click(QWidget *window, const QString &name);
    // Adds one condition from page 1: field row, operation row, typed value.
    void addCondition(int fieldRow, int opRow, const QString &value);
    // From page 1 of a new query to the value page of the field and operation.
    void openValuePage(int fieldRow, int opRow, PictureEntry **entry);
    // The sample fields and a memo field ("Memo or Notes", "@s255").
    void useFieldsWithMemo();
    // Saves a query of one condition (City is the description) under each
    // description, through the wizard.
    bool saveQueries(const QStringList &descriptions);
    // Saves Alpha, Beta and Gamma, then opens the saved-query list with
    // Beta highlighted.
    SavedQueryList *listOfThreeAtBeta();

    // Holds the database the wizard reads and writes, and the scripted UI: messages shown, answers
    // queued and descriptions to type.
    StoreFixture *m_store = nullptr;
    DialogScript *m_script = nullptr;
    QMainWindow *m_main = nullptr;
    QMdiArea *m_area = nullptr;
    WindowHost *m_host = nullptr;
    CallerWindow *m_caller = nullptr;
    // The numbered field queue that every run receives; lookupFillsTheEntry and useFieldsWithMemo
    // change it before they start the wizard.
    KVQW_FIELDSQUEUE m_fields;
    // Empty until the wizard's callback runs; call() clears it before each run.
    std::optional<KvqwWizardResult> m_result;
};

void TestWizard::init()
{
    // The store comes first because the script is attached to its UI and the fields are numbered
    // from it.
    m_store = new StoreFixture;
    setWindowTexts();
    m_script = new DialogScript;
    // Once attached, messages the library shows are checked against the answers scripted through
    // m_script, in the order they appear.
    m_store->ui.attach(*m_script); // the library's messages kept in order with its progress
    m_fields = m_store->numberedFields();
    // Messages raised while the fields were being numbered are dropped, so that titles() checks in
    // the tests see only messages from the wizard.
    m_store->ui.shown.clear();
    m_main = new QMainWindow;
    m_area = new QMdiArea;
    m_main->setCentralWidget(m_area);
    m_main->resize(1000, 700);
    // The host places procedure windows as subwindows of this area; windowNamed() looks through it
    // to find the wizard and the list.
    m_host = new WindowHost(m_area);
    // The main window is shown before the caller starts, so the caller's subwindow and the later
    // focus and activation checks have a visible frame.
    m_main->show();
    m_caller = new CallerWindow;
    // Every test relies on a running caller. A failure here stops the test before any call.
    QVERIFY(m_host->start(m_caller));
    m_result.reset();
}

void TestWizard::cleanup()
{
    // The dialog script is checked while everything it drove still exists.
    VERIFY_SCRIPT(*m_script);
    // The host goes before the main window, which owns the area the host was built on through
    // setCentralWidget.
    delete m_host;
    delete m_main;
    delete m_script;
    delete m_store;
}

void TestWizard::call(const QString &query, const QString &description, KvqwWizardOptions options)
{
    m_result.reset();
    // Every call binds the same blank field names, so the names that a test put in options are
    // replaced below.
    ExpressionNames names = sampleNames();
    // The trailing blanks are part of the bound value; lookupFillsTheEntry expects the entry to
    // show plain "Bergen".
    names.bindValue(QStringLiteral("LOC:Pick"), [] { return ExpressionValue::fromText(QStringLiteral("Bergen  ")); });
    // This overwrites options.names, which is why longMemoConditionReachesTheFilter calls
    // KV_QWIZARD itself in order to add its extra binding.
    options.names = names;
    // The callback stores a copy of the result; tests wait on m_result before they read it.
    KV_QWIZARD(*m_host, m_caller, m_fields, QStringLiteral("Customers"), query, description, options,
               [this](const KvqwWizardResult &r) { m_result = r; });
}

// The leading :: calls the free helper from the support code, not this member, which would
// otherwise call itself.
ProcedureWindow *TestWizard::windowNamed(const QString &procedure) const { return ::windowNamed(*m_host, procedure); }

QueryWizardWindow *TestWizard::wizard() const
{
    // The cast is unchecked: it relies on "KV_QWIZARD" naming only a QueryWizardWindow. A null
    // result passes through as null.
    return static_cast<QueryWizardWindow *>(windowNamed(QStringLiteral("KV_QWIZARD")));
}

SavedQueryList *TestWizard::savedList() const
{
    return static_cast<SavedQueryList *>(windowNamed(QStringLiteral("BrowseQBE2")));
}

QPushButton *TestWizard::button(QWidget *window, const QString &name)
{
    // Several pages may hold buttons with the same accessible name, such as Cancel, so only the
    // one visible inside the window counts.
    for (QPushButton *b : window->findChildren<QPushButton *>())
        if (b->accessibleName() == name && b->isVisibleTo(window))
            return b;
    return nullptr;
}

QTreeWidget *TestWizard::list(QWidget *window, const QString &name)
{
    for (QTreeWidget *l : window->findChildren<QTreeWidget *>())
        if (l->accessibleName() == name)
            return l;
    return nullptr;
}

void TestWizard::choose(QWidget *window, const QString &listName, int row)
{
    QTreeWidget *l = list(window, listName);
    // The list's name is printed with the failure, so a wrong name shows up directly in the test
    // log.
    QVERIFY2(l, qPrintable(listName));
    // A row past the end would give a null item, so it is refused here instead.
    QVERIFY(row < l->topLevelItemCount());
    l->setCurrentItem(l->topLevelItem(row));
}

void TestWizard::click(QWidget *window, const QString &name)
{
    QPushButton *b = button(window, name);
    QVERIFY2(b, qPrintable(QStringLiteral("no visible button ") + name));
    // The name printed with the failure identifies the button that was disabled.
    QVERIFY2(b->isEnabled(), qPrintable(name));
    b->click();
}

void TestWizard::openValuePage(int fieldRow, int opRow, PictureEntry **entry)
{
    QueryWizardWindow *w = wizard();
    QVERIFY(w);
    // The path always begins on the field page: a new query, or the page that Delete of the last
    // row returns to.
    QCOMPARE(w->currentPage(), int(QueryWizardWindow::FieldPage));
    choose(w, QStringLiteral("Fields"), fieldRow);
    click(w, QStringLiteral("Next >"));
    QCOMPARE(w->currentPage(), int(QueryWizardWindow::OperationPage));
    choose(w, QStringLiteral("Operations"), opRow);
    click(w, QStringLiteral("Next >"));
    // Two Next clicks reach the value page; check-box fields skip the operation page and would
    // fail the check before this one.
    QCOMPARE(w->currentPage(), int(QueryWizardWindow::ValuePage));
    *entry = w->findChild<PictureEntry *>();
    QVERIFY(*entry && (*entry)->isVisibleTo(w));
}

void TestWizard::addCondition(int fieldRow, int opRow, const QString &value)
{
    PictureEntry *entry = nullptr;
    openValuePage(fieldRow, opRow, &entry);
    QVERIFY(entry);
    // setText places the value without key-by-key typing; tests that check the entry's width limit
    // type with keyClicks instead.
    entry->setText(value);
    // Next on the value page stores the condition and returns to the list of conditions, which the
    // following check confirms.
    click(wizard(), QStringLiteral("Next >"));
    QCOMPARE(wizard()->currentPage(), int(QueryWizardWindow::ConditionPage));
}

void TestWizard::newQueryOfTwoConditions()
{
    KvqwWizardOptions o;
    // NewQueryOnly opens the wizard straight on a new query; without it, the saved-query list
    // comes first.
    o.NewQueryOnly = true;
    call(QString(), QString(), o);
    QueryWizardWindow *w = wizard();
    QVERIFY(w);
    QCOMPARE(w->windowTitle(), QStringLiteral("(New Query)"));
    // The caller stays disabled until the result has been delivered; the last line of this test
    // waits for it to come back.
    QVERIFY(!m_caller->isEnabled()); // blocked while the wizard runs

    addCondition(0, 0, QStringLiteral("Oslo")); // City Is Equal To Oslo
    // AND begins a second condition and adds a conjunction line as row 1 of the current-query
    // list, between the two condition rows.
    click(w, QStringLiteral("AND"));
    // The conjunction line is drawn in the row's colour 255: red.
    QCOMPARE(list(w, QStringLiteral("Current Query"))->topLevelItem(1)->foreground(0).color(), QColor(Qt::red));
    // Field row 2 with operation row 2 becomes "PRO:Cost > 100" in the expected text below.
    addCondition(2, 2, QStringLiteral("100")); // Cost Is Greater Than 100

    // The only message, "Save Query", gets No, so nothing is stored.
    m_store->ui.answers = {MessageAnswer::No}; // do not save
    click(w, QStringLiteral("Finish"));
    QTRY_VERIFY(m_result.has_value());
    // The text condition compares uppercase on both sides, with "Oslo" becoming 'OSLO' inside
    // UPPER(CUS:City), while the number goes in bare; the conjunction sits between them with
    // single spaces.
    const QString expected = QStringLiteral("UPPER(CUS:City) = 'OSLO' AND PRO:Cost > 100");
    // -1 marks a new query that was applied but not saved; an unsaved query's description is its
    // own query text.
    QCOMPARE(m_result->response, -1);
    QCOMPARE(m_result->query, expected);
    QCOMPARE(m_result->description, expected);
    // The global response mirrors the value handed to the callback.
    QCOMPARE(KVQW_Response, -1);
    QCOMPARE(m_store->ui.titles(), QStringList{QStringLiteral("Save Query")});
    // The caller's enabling is waited for, not checked at once, since it may follow the result
    // after further events.
    QTRY_VERIFY(m_caller->isEnabled());
}

void TestWizard::savedQueryIsListedAndReused()
{
    KvqwWizardOptions o;
    o.NewQueryOnly = true;
    call(QString(), QString(), o);
    // Begins With on "Mc" uses the length of the value: two characters give SUB(CUS:LastName,1,2),
    // compared with 'MC'.
    addCondition(5, 6, QStringLiteral("Mc")); // Last Name Begins With Mc
    // Yes to "Save Query", and the description typed when asked is "The Mc family".
    m_store->ui.answers = {MessageAnswer::Yes};
    m_store->ui.descriptions = {QStringLiteral("The Mc family")};
    click(wizard(), QStringLiteral("Finish"));
    QTRY_VERIFY(m_result.has_value());
    const QString expected = QStringLiteral("UPPER(SUB(CUS:LastName,1,2)) = 'MC'");
    // A saved query hands back its number, which is positive; later runs are expected to return
    // the same number.
    QVERIFY(m_result->response > 0);
    const qint32 saved = m_result->response;
    QCOMPARE(m_result->query, expected);
    QCOMPARE(m_result->description, QStringLiteral("The Mc family"));
    // The one condition is kept as one element row.
    QCOMPARE(m_store->select(QStringLiteral("SELECT COUNT(*) FROM KVQW_Elements")).value(0).value(0).toInt(), 1);

    // Second run: the list of the class shows it; Select applies it at once.
    call(QStringLiteral("whatever"), QStringLiteral("old"), KvqwWizardOptions());
    QTRY_VERIFY(savedList());
    SavedQueryList *l = savedList();
    QTreeWidget *rows = list(l, QStringLiteral("Saved Queries"));
    QCOMPARE(rows->topLevelItemCount(), 1);
    QCOMPARE(rows->topLevelItem(0)->text(0), QStringLiteral("The Mc family"));
    // Join buttons are hidden unless AllowJoin is set.
    QVERIFY(!button(l, QStringLiteral("AND Join"))); // joining not allowed
    click(l, QStringLiteral("Select"));
    QTRY_VERIFY(m_result.has_value());
    // Select applies the stored query and its number directly; no wizard window is opened.
    QCOMPARE(m_result->response, saved);
    QCOMPARE(m_result->query, expected);
    QCOMPARE(m_result->description, QStringLiteral("The Mc family"));
    QVERIFY(!wizard());

    // Third run: Change opens it on its conditions; Finish may overwrite it.
    call(QString(), QString(), KvqwWizardOptions());
    QTRY_VERIFY(savedList());
    // Change opens the highlighted saved query in the wizard instead of applying it.
    click(savedList(), QStringLiteral("Change"));
    QTRY_VERIFY(wizard());
    QCOMPARE(wizard()->currentPage(), int(QueryWizardWindow::ConditionPage));
    QCOMPARE(wizard()->windowTitle(), QStringLiteral("The Mc family"));
    QCOMPARE(wizard()->rows().size(), 1);
    // Two Yes answers are queued because Finish on a query opened from the list asks more than one
    // question before it stores the query.
    m_store->ui.answers = {MessageAnswer::Yes, MessageAnswer::Yes};
    m_store->ui.descriptions = {QStringLiteral("Mc again")};
    click(wizard(), QStringLiteral("Finish"));
    QTRY_VERIFY(m_result.has_value());
    QCOMPARE(m_result->response, saved); // overwritten, not added
    // The count stays at one, so the query was updated in place.
    QCOMPARE(m_store->select(QStringLiteral("SELECT COUNT(*) FROM KVQW_Queries")).value(0).value(0).toInt(), 1);
}

void TestWizard::manualQuery()
{
    KvqwWizardOptions o;
    o.NewQueryOnly = true;
    call(QString(), QString(), o);
    QueryWizardWindow *w = wizard();
    // The typed-query page; its Manual button is hidden once it is showing.
    click(w, QStringLiteral("Manual"));
    QCOMPARE(w->currentPage(), int(QueryWizardWindow::ManualPage));
    QVERIFY(!button(w, QStringLiteral("Manual")));
    auto *text = w->findChild<QPlainTextEdit *>();
    text->setPlainText(QStringLiteral("UPPER(CUS:Region) = 'NORTH' OR "));
    // The cursor is moved to the end so that the field picked next is appended after "OR ".
    text->moveCursor(QTextCursor::End);
    choose(w, QStringLiteral("Field List"), 1); // Company
    // The click signal is emitted directly; the wizard inserts the picked field's name,
    // CUS:Company, at the cursor.
    emit list(w, QStringLiteral("Field List"))->itemClicked(list(w, QStringLiteral("Field List"))->currentItem(), 0);
    // Text typed on the manual page goes in as written; it is not uppercased like a built
    // condition.
    text->insertPlainText(QStringLiteral(" = 'ACME'"));
    m_store->ui.answers = {MessageAnswer::Yes};
    m_store->ui.descriptions = {QStringLiteral("Typed")};
    click(w, QStringLiteral("Finish"));
    QTRY_VERIFY(m_result.has_value());
    QCOMPARE(m_result->query, QStringLiteral("UPPER(CUS:Region) = 'NORTH' OR CUS:Company = 'ACME'"));
    QVERIFY(m_result->response > 0);
    // A typed query is stored with MANUAL set to 1.
    QCOMPARE(m_store->select(QStringLiteral("SELECT MANUAL FROM KVQW_Queries")).value(0).value(0).toInt(), 1);
}

void TestWizard::invalidManualQueryIsRefused()
{
    KvqwWizardOptions o;
    o.NewQueryOnly = true;
    call(QStringLiteral("CUS:City = 'X'"), QStringLiteral("City X"), o);
    QueryWizardWindow *w = wizard();
    click(w, QStringLiteral("Manual"));
    // The text ends on AND, so it cannot be read as a query.
    w->findChild<QPlainTextEdit *>()->setPlainText(QStringLiteral("CUS:Colour = 'RED' AND"));
    click(w, QStringLiteral("Finish"));
    // The refusal is one message whose text is the library's invalid-query text.
    QCOMPARE(m_store->ui.titles(), QStringList{QStringLiteral("Invalid Query")});
    QCOMPARE(m_store->ui.shown.value(0).text, displayText(QwText::InvalidQueryText));
    QVERIFY(wizard());
    // The wizard stays on the typed-query page with the bad text, and no result is sent.
    QCOMPARE(w->currentPage(), int(QueryWizardWindow::ManualPage));
    QVERIFY(!m_result.has_value());
    // No rows: Cancel ends the wizard, the caller keeps its query.
    click(w, QStringLiteral("Cancel"));
    QTRY_VERIFY(m_result.has_value());
    QCOMPARE(m_result->response, 0);
    QCOMPARE(m_result->query, QStringLiteral("CUS:City = 'X'"));
}

void TestWizard::cancelLeavesCallersQuery_data()
{
    // Each row runs the same steps, cancelling either by the Cancel button or by Esc in the
    // focused list.
    QTest::addColumn<bool>("esc");
    QTest::newRow("Cancel clicked") << false;
    QTest::newRow("Esc in the page's list") << true;
}

void TestWizard::cancelLeavesCallersQuery()
{
    QFETCH(bool, esc);
    // Cancel, or Esc where the focus is (a list of the page), which presses it.
    const auto cancel = [this, esc] {
        if (!esc) {
            click(wizard(), QStringLiteral("Cancel"));
            return;
        }
        // Esc must go to the focused widget, which on these pages is expected to be a tree list;
        // the key then acts as the Cancel button.
        QWidget *focus = wizard()->focusWidget();
        QVERIFY(qobject_cast<QTreeWidget *>(focus));
        QTest::keyClick(focus, Qt::Key_Escape);
    };
    KvqwWizardOptions o;
    o.NewQueryOnly = true;
    call(QStringLiteral("CUS:City = 'X'"), QStringLiteral("City X"), o);
    // One condition is added first, so that Cancel on a later page has a condition page to return
    // to.
    addCondition(0, 0, QStringLiteral("Bergen"));
    // Cancel on page 2 of a second condition begun with OR: back on page 4,
    // the OR undone.
    click(wizard(), QStringLiteral("OR"));
    choose(wizard(), QStringLiteral("Fields"), 0);
    // After OR, picking a field and Next reaches the operation page of the second condition.
    click(wizard(), QStringLiteral("Next >"));
    cancel();
    // Cancel on the operation page returns to the conditions, and the OR just added is removed
    // from row 0.
    QCOMPARE(wizard()->currentPage(), int(QueryWizardWindow::ConditionPage));
    QCOMPARE(wizard()->rows().value(0).CONJUNCTION, QString());
    // A second cancel on the condition page ends the wizard.
    cancel();
    QTRY_VERIFY(m_result.has_value());
    // Cancel returns 0 along with the caller's own query and description, leaving the condition
    // built here unused.
    QCOMPARE(m_result->response, 0);
    QCOMPARE(m_result->query, QStringLiteral("CUS:City = 'X'"));
    QCOMPARE(m_result->description, QStringLiteral("City X"));
    QCOMPARE(KVQW_Response, 0);
}

void TestWizard::closingTheWindowCancels()
{
    KvqwWizardOptions o;
    o.NewQueryOnly = true;
    call(QStringLiteral("CUS:City = 'X'"), QStringLiteral("City X"), o);
    addCondition(0, 0, QStringLiteral("Bergen"));
    // requestClose returns true when the wizard accepts the close; the result is then the same as
    // Cancel.
    QVERIFY(wizard()->requestClose());
    QTRY_VERIFY(m_result.has_value());
    QCOMPARE(m_result->response, 0);
    QCOMPARE(m_result->query, QStringLiteral("CUS:City = 'X'"));
}

void TestWizard::joinsSavedQueryToCallersQuery_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("descriptionSize");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("description");
    // Each join wraps both sides in parentheses, the caller's first. "(City X) AND (Oslo)" is 19
    // characters and fits in 60.
    QTest::newRow("and") << "AND Join" << 60 << "(CUS:City = 'X') AND (UPPER(CUS:City) = 'OSLO')"
                         << "(City X) AND (Oslo)";
    // "(City X) OR (Oslo)" is 18 characters, more than 14, so the fixed text "Multiple Queries
    // Active" is used instead.
    QTest::newRow("or, description too small") << "OR Join" << 14 << "(CUS:City = 'X') OR (UPPER(CUS:City) = 'OSLO')"
                                               << "Multiple Queries Active";
}

void TestWizard::joinsSavedQueryToCallersQuery()
{
    QFETCH(QString, button);
    QFETCH(int, descriptionSize);
    KvqwWizardOptions o;
    o.NewQueryOnly = true;
    // The first run saves a City query described "Oslo", for the second run to join.
    call(QString(), QString(), o);
    addCondition(0, 0, QStringLiteral("Oslo"));
    m_store->ui.answers = {MessageAnswer::Yes};
    m_store->ui.descriptions = {QStringLiteral("Oslo")};
    click(wizard(), QStringLiteral("Finish"));
    QTRY_VERIFY(m_result.has_value());

    KvqwWizardOptions join;
    // AllowJoin shows the AND Join and OR Join buttons on the saved-query list.
    join.AllowJoin = true;
    join.descriptionSize = descriptionSize;
    call(QStringLiteral("CUS:City = 'X'"), QStringLiteral("City X"), join);
    QTRY_VERIFY(savedList());
    click(savedList(), button);
    QTRY_VERIFY(m_result.has_value());
    // -2 marks a query built by joining one query to another.
    QCOMPARE(m_result->response, -2);
    QTEST(m_result->query, "query");
    QTEST(m_result->description, "description");
}

void TestWizard::newQueryJoinedThroughCombineQueries()
{
    KvqwWizardOptions o;
    // Without NewQueryOnly the list opens first; Insert starts a new query from it.
    o.AllowJoin = true;
    call(QStringLiteral("CUS:City = 'X'"), QStringLiteral("City X"), o);
    QTRY_VERIFY(savedList());
    click(savedList(), QStringLiteral("Insert"));
    QTRY_VERIFY(wizard());
    addCondition(2, 3, QStringLiteral("5")); // Cost Is Less Than 5
    m_store->ui.answers = {MessageAnswer::No};
    // With the new query left unsaved, the Combine Queries window appears instead of a result.
    click(wizard(), QStringLiteral("Finish"));
    ProcedureWindow *combine = nullptr;
    QTRY_VERIFY((combine = windowNamed(QStringLiteral("CombineQueries"))));
    QCOMPARE(combine->windowTitle(), QStringLiteral("Combine Queries"));
    // Each choice has its own drawn icon, none the neutral square.
    const QImage neutral = drawnIcon(u"no such icon").pixmap(18).toImage();
    QList<QImage> icons;
    for (QPushButton *b : combine->findChildren<QPushButton *>()) {
        const QImage icon = b->icon().pixmap(18).toImage();
        // Each button's icon must differ from the neutral one and from every icon found before it.
        QVERIFY2(icon != neutral && !icons.contains(icon), qPrintable(b->text()));
        icons << icon;
    }
    // The Combine Queries window has exactly three buttons.
    QCOMPARE(icons.size(), 3);
    click(combine, QStringLiteral("OR Join to Previous Query"));
    QTRY_VERIFY(m_result.has_value());
    QCOMPARE(m_result->response, -2);
    QCOMPARE(m_result->query, QStringLiteral("(CUS:City = 'X') OR (PRO:Cost < 5)"));
    // The unsaved side of the join is described as "<Unsaved Query>".
    QCOMPARE(m_result->description, QStringLiteral("(City X) OR (<Unsaved Query>)"));
}

void TestWizard::conditionListEditing()
{
    KvqwWizardOptions o;
    o.NewQueryOnly = true;
    call(QString(), QString(), o);
    QueryWizardWindow *w = wizard();
    addCondition(0, 0, QStringLiteral("Oslo"));
    click(w, QStringLiteral("AND"));
    // Field row 1 with operation row 1 is Company, Is NOT Equal To, which the Change steps below
    // read back.
    addCondition(1, 1, QStringLiteral("Acme"));
    QCOMPARE(w->rows().value(0).CONJUNCTION, QStringLiteral("AND"));

    // The conjunction line of the first row flips AND to OR.
    choose(w, QStringLiteral("Current Query"), 1);
    click(w, QStringLiteral("Change"));
    QCOMPARE(w->rows().value(0).CONJUNCTION, QStringLiteral("OR"));

    // Change of the second row: page 1 on its field, then a new value.
    choose(w, QStringLiteral("Current Query"), 2);
    click(w, QStringLiteral("Change"));
    QCOMPARE(w->currentPage(), int(QueryWizardWindow::FieldPage));
    QCOMPARE(list(w, QStringLiteral("Fields"))->currentItem()->text(0), QStringLiteral("Company"));
    click(w, QStringLiteral("Next >"));
    QCOMPARE(list(w, QStringLiteral("Operations"))->currentItem()->text(0), QStringLiteral("Is NOT Equal To"));
    click(w, QStringLiteral("Next >"));
    auto *entry = w->findChild<PictureEntry *>();
    QCOMPARE(entry->text(), QStringLiteral("Acme"));
    entry->setText(QStringLiteral("Bolt"));
    click(w, QStringLiteral("Next >"));
    // Change replaces the row in place, with the same count, and leaves the conjunction before it
    // as it was.
    QCOMPARE(w->rows().size(), 2);
    QCOMPARE(w->rows().value(1).VALUE, QStringLiteral("Bolt"));
    QCOMPARE(w->rows().value(0).CONJUNCTION, QStringLiteral("OR"));

    // Delete of the last row blanks the conjunction before it; of the only
    // row, back to page 1.
    choose(w, QStringLiteral("Current Query"), 2);
    // The deleted row was last, so row 0 has no conjunction to follow it.
    click(w, QStringLiteral("Delete"));
    QCOMPARE(w->rows().size(), 1);
    QCOMPARE(w->rows().value(0).CONJUNCTION, QString());
    choose(w, QStringLiteral("Current Query"), 0);
    click(w, QStringLiteral("Delete"));
    // With no condition left, the wizard returns to picking a field.
    QCOMPARE(w->currentPage(), int(QueryWizardWindow::FieldPage));

    // A check-box field skips the operation page both ways.
    choose(w, QStringLiteral("Fields"), 4); // Downloaded
    click(w, QStringLiteral("Next >"));
    QCOMPARE(w->currentPage(), int(QueryWizardWindow::ValuePage));
    click(w, QStringLiteral("< Back"));
    QCOMPARE(w->currentPage(), int(QueryWizardWindow::FieldPage));
    click(w, QStringLiteral("Cancel"));
    QTRY_VERIFY(m_result.has_value());
    QCOMPARE(m_result->response, 0);
}

void TestWizard::queryOptions_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("choice");
    // Each button maps to its choice number: 1 saved, 2 new, 3 none. Closing the window without a
    // button gives 0.
    QTest::newRow("saved") << "Select a Previously Saved Query" << 1;
    QTest::newRow("new") << "Create a New Query" << 2;
    QTest::newRow("none") << "Do Not Apply a Query" << 3;
    QTest::newRow("closed") << QString() << 0;
}

void TestWizard::queryOptions()
{
    QFETCH(QString, button);
    std::optional<int> choice;
    // The callback receives the choice as a quint8; the wait below ends when it has run.
    KV_QWPREACTION(*m_host, m_caller, [&](quint8 c) { choice = c; });
    ProcedureWindow *w = windowNamed(QStringLiteral("KV_QWPREACTION"));
    QVERIFY(w);
    QCOMPARE(w->windowTitle(), QStringLiteral("Query Options"));
    // An empty button name means the window is closed instead of clicked.
    if (button.isEmpty())
        w->requestClose();
    else
        click(w, button);
    QTRY_VERIFY(choice.has_value());
    QTEST(*choice, "choice");
}

void TestWizard::openQueryByNumber_data()
{
    QTest::addColumn<bool>("manual");
    QTest::addColumn<bool>("noManual");
    QTest::addColumn<bool>("deleted");
    QTest::addColumn<bool>("invalid");
    // Pages compare with currentPage() as plain numbers: 4 for conditions and 5 for a typed query.
    QTest::addColumn<int>("page"); // page the wizard opens on; 0 none
    QTest::addColumn<QString>("message");
    QTest::newRow("conditions") << false << false << false << false << 4 << "";
    QTest::newRow("manual") << true << false << false << false << 5 << "";
    // A typed query opened with NoManualQuery is refused with a message, and no wizard opens.
    QTest::newRow("manual barred") << true << true << false << false << 0 << "Restricted Query";
    // A deleted query cannot be loaded; the message title is "ErrorLoadingQuery".
    QTest::newRow("deleted") << false << false << true << false << 0 << "ErrorLoadingQuery";
    // A query marked invalid still opens on its conditions, but a message says it is no longer
    // valid.
    QTest::newRow("invalid") << false << false << false << true << 4 << "Query No Longer Valid";
}

void TestWizard::openQueryByNumber()
{
    QFETCH(bool, manual);
    QFETCH(bool, noManual);
    QFETCH(bool, deleted);
    QFETCH(bool, invalid);
    QFETCH(int, page);
    QFETCH(QString, message);
    KvqwWizardOptions o;
    o.NewQueryOnly = true;
    call(QString(), QString(), o);
    // The first run saves either a typed query or one built from conditions, described "Oslo".
    if (manual) {
        click(wizard(), QStringLiteral("Manual"));
        wizard()->findChild<QPlainTextEdit *>()->setPlainText(QStringLiteral("CUS:City = 'Oslo'"));
    } else {
        addCondition(0, 0, QStringLiteral("Oslo"));
    }
    m_store->ui.answers = {MessageAnswer::Yes};
    m_store->ui.descriptions = {QStringLiteral("Oslo")};
    click(wizard(), QStringLiteral("Finish"));
    QTRY_VERIFY(m_result.has_value());
    const qint32 number = m_result->response;
    QVERIFY(number > 0);
    // The stored query is changed behind the wizard's back before it is opened by number.
    if (deleted)
        QVERIFY(m_store->exec(QStringLiteral("DELETE FROM KVQW_Queries")));
    if (invalid)
        QVERIFY(m_store->exec(QStringLiteral("UPDATE KVQW_Queries SET INVALID = 1")));
    // Messages from the saving run are dropped so that only the opening run's messages are
    // compared.
    m_store->ui.shown.clear();

    KvqwWizardOptions byNumber;
    // OpenQueryNo opens the wizard on that saved query, without the list.
    byNumber.OpenQueryNo = number;
    byNumber.NoManualQuery = noManual;
    call(QStringLiteral("keep"), QStringLiteral("kept"), byNumber);
    // When the query cannot be opened, the wizard never shows and the caller's "keep" comes back
    // with response 0.
    if (page == 0) {
        QTRY_VERIFY(m_result.has_value());
        QCOMPARE(m_result->response, 0);
        QCOMPARE(m_result->query, QStringLiteral("keep"));
        QCOMPARE(m_store->ui.titles(), QStringList{message});
        QVERIFY(!wizard());
        return;
    }
    QTRY_VERIFY(wizard());
    QCOMPARE(wizard()->currentPage(), page);
    QCOMPARE(m_store->ui.titles(), message.isEmpty() ? QStringList() : QStringList{message});
    // The window title is the saved description.
    QCOMPARE(wizard()->windowTitle(), QStringLiteral("Oslo"));
    // The Manual button is hidden exactly when the query was typed, since that wizard already
    // shows the manual page.
    QVERIFY(!button(wizard(), QStringLiteral("Manual")) == manual);
    if (manual)
        QCOMPARE(wizard()->findChild<QPlainTextEdit *>()->toPlainText(), QStringLiteral("CUS:City = 'Oslo'"));
    click(wizard(), QStringLiteral("Cancel"));
    QTRY_VERIFY(m_result.has_value());
    QCOMPARE(m_result->response, 0);
}

void TestWizard::savedQueryListDeletesAndRefusesInvalid()
{
    QVERIFY(saveQueries({QStringLiteral("Alpha"), QStringLiteral("Beta")}));
    // Beta is marked invalid directly in the table, so Select on it must refuse it.
    QVERIFY(m_store->exec(QStringLiteral("UPDATE KVQW_Queries SET INVALID = 1 WHERE DESCRIPTION = 'Beta'")));
    m_store->ui.shown.clear();

    call(QString(), QString(), KvqwWizardOptions());
    QTRY_VERIFY(savedList());
    SavedQueryList *l = savedList();
    QTreeWidget *rows = list(l, QStringLiteral("Saved Queries"));
    QCOMPARE(rows->topLevelItemCount(), 2);
    // The list opens at the query handled last.
    QCOMPARE(rows->currentItem()->text(0), QStringLiteral("Beta"));
    // Select on an invalid query shows a message and keeps the list open, without a result.
    click(l, QStringLiteral("Select"));
    QCOMPARE(m_store->ui.titles(), QStringList{QStringLiteral("Query No Longer Valid")});
    QVERIFY(savedList()); // stays open
    QVERIFY(!m_result.has_value());

    // A typed character goes to the first description at or after it.
    QTest::keyClick(rows, Qt::Key_A);
    QCOMPARE(rows->currentItem()->text(0), QStringLiteral("Alpha"));
    QTest::keyClick(rows, Qt::Key_B);
    QCOMPARE(rows->currentItem()->text(0), QStringLiteral("Beta"));

    // Delete after confirming: the row goes, the list stays.
    m_store->ui.answers = {MessageAnswer::Ok};
    click(l, QStringLiteral("Delete"));
    QCOMPARE(rows->topLevelItemCount(), 1);
    QCOMPARE(rows->topLevelItem(0)->text(0), QStringLiteral("Alpha"));
    // Both the query and its one element row go, leaving Alpha's one of each.
    QCOMPARE(m_store->select(QStringLiteral("SELECT COUNT(*) FROM KVQW_Queries")).value(0).value(0).toInt(), 1);
    QCOMPARE(m_store->select(QStringLiteral("SELECT COUNT(*) FROM KVQW_Elements")).value(0).value(0).toInt(), 1);
    m_store->ui.answers = {MessageAnswer::Ok};
    click(l, QStringLiteral("Delete"));
    QCOMPARE(rows->topLevelItemCount(), 0);
    // On an empty list, Change and Delete are disabled; Close still ends the run.
    QVERIFY(!button(l, QStringLiteral("Change"))->isEnabled());
    QVERIFY(!button(l, QStringLiteral("Delete"))->isEnabled());
    click(l, QStringLiteral("Close"));
    QTRY_VERIFY(m_result.has_value());
    // Closing the list returns 0.
    QCOMPARE(m_result->response, 0);
}

bool TestWizard::saveQueries(const QStringList &descriptions)
{
    KvqwWizardOptions o;
    // Each saved query holds one City condition whose value is its own description.
    o.NewQueryOnly = true;
    for (const QString &d : descriptions) {
        call(QString(), QString(), o);
        addCondition(0, 0, d);
        m_store->ui.answers = {MessageAnswer::Yes};
        m_store->ui.descriptions = {d};
        click(wizard(), QStringLiteral("Finish"));
        // qWaitFor is used because QTRY_VERIFY returns without a value, which a bool function
        // cannot do; the false return lets callers fail instead.
        if (!QTest::qWaitFor([this] { return m_result.has_value(); }))
            return false;
    }
    return true;
}

SavedQueryList *TestWizard::listOfThreeAtBeta()
{
    // A null return tells the caller that one of the saves did not finish.
    if (!saveQueries({QStringLiteral("Alpha"), QStringLiteral("Beta"), QStringLiteral("Gamma")}))
        return nullptr;
    // Messages from the three saves are dropped before the list opens.
    m_store->ui.shown.clear();
    call(QStringLiteral("CUS:City = 'X'"), QStringLiteral("City X"), KvqwWizardOptions());
    // The list may open after further events, so the check waits for it.
    if (!QTest::qWaitFor([this] { return savedList() != nullptr; }))
        return nullptr;
    QTreeWidget *rows = list(savedList(), QStringLiteral("Saved Queries"));
    // The list shows Alpha, Beta and Gamma in that order, so row 1 is Beta.
    rows->setCurrentItem(rows->topLevelItem(1));
    return savedList();
}

// Another station (a connection of its own on the same file) deletes a
// query while this station's list shows it: the list reads again around its
// highlighted query when its window gets the focus back or is resized.
void TestWizard::savedQueryListReadsAgainWhenActivated_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("deleted");
    QTest::addColumn<QStringList>("listed");
    QTest::addColumn<QString>("highlighted");
    QTest::newRow("frame activated, the highlighted query gone: the next one")
        << "frame"
        << "Beta" << QStringList{"Alpha", "Gamma"} << "Gamma";
    QTest::newRow("subwindow activated, another query gone: the highlight stays")
        << "subwindow"
        << "Alpha" << QStringList{"Beta", "Gamma"} << "Beta";
    QTest::newRow("resized, the last query gone") << "resize"
                                                  << "Gamma" << QStringList{"Alpha", "Beta"} << "Beta";
}

void TestWizard::savedQueryListReadsAgainWhenActivated()
{
    QFETCH(QString, how);
    QFETCH(QString, deleted);
    QFETCH(QStringList, listed);
    QFETCH(QString, highlighted);
    // The main window must be active before the list opens, so that the later change of activation
    // is real.
    m_main->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_main));
    SavedQueryList *l = listOfThreeAtBeta();
    QVERIFY(l);
    QTreeWidget *rows = list(l, QStringLiteral("Saved Queries"));
    // Elements are deleted before their query because they are selected by the query's QUERYNO; %1
    // fills both statements.
    QVERIFY(m_store->exec(
        QStringLiteral("DELETE FROM KVQW_Elements WHERE QUERYNO IN (SELECT QUERYNO FROM KVQW_Queries WHERE "
                       "DESCRIPTION = '%1'); DELETE FROM KVQW_Queries WHERE DESCRIPTION = '%1'")
            .arg(deleted)));
    QCoreApplication::processEvents();
    QCOMPARE(rows->topLevelItemCount(), 3); // nothing has told the list yet

    if (how == u"frame") {
        // A second top-level window takes activation so that the main window can get it back.
        QWidget elsewhere;
        elsewhere.show();
        elsewhere.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&elsewhere));
        m_main->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_main));
    } else if (how == u"subwindow") {
        // Another procedure window is started in the area; starting makes it the active subwindow,
        // and the list's subwindow is then reactivated.
        auto *other = new ProcedureWindow(QStringLiteral("OtherBrowse"));
        QVERIFY(m_host->start(other));
        QCOMPARE(m_area->activeSubWindow(), other->subWindow());
        m_area->setActiveSubWindow(l->subWindow());
    } else {
        // Growing the list's subwindow by 30 by 40 also makes the list read again.
        l->subWindow()->resize(l->subWindow()->size() + QSize(30, 40));
    }
    // The reload may follow the event by a turn of the loop, so the check waits for it.
    QTRY_COMPARE(texts(rows), listed);
    QCOMPARE(rows->currentItem()->text(0), highlighted);
    // The store's current query record follows the highlight after the reload.
    QCOMPARE(QueryStore::instance().query().text(KVQW_QR::DESCRIPTION), highlighted);
    // A reload that finds its query gone does so without a message.
    QCOMPARE(m_store->ui.titles(), QStringList());

    // Where the reload moved the highlight off the query that was chosen,
    // the first Select (the click may have been the one that brought the
    // window back) acts on nothing the user has not seen: the list stays.
    if (deleted == u"Beta") {
        click(l, QStringLiteral("Select"));
        QCoreApplication::processEvents();
        QVERIFY(!m_result.has_value());
        QCOMPARE(savedList(), l);
        QCOMPARE(rows->currentItem()->text(0), highlighted);
    }
    click(l, QStringLiteral("Select"));
    // The second Select acts on what the list now shows.
    QTRY_VERIFY(m_result.has_value());
    QCOMPARE(m_result->description, highlighted);
}

// A query that cannot be read (deleted by another station since the list
// read it, or its table gone) is told, and the message's "Returning to
// previous window." holds: the list closes and the caller's query stays.
void TestWizard::savedQueryListReturnsWhenItCannotRead_data()
{
    // Each row breaks the store after the list has read it, then acts on the highlighted Beta.
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("how");
    QTest::newRow("select a query deleted elsewhere") << "DELETE FROM KVQW_Queries WHERE DESCRIPTION = 'Beta'"
                                                      << "Select";
    QTest::newRow("change a query deleted elsewhere") << "DELETE FROM KVQW_Queries WHERE DESCRIPTION = 'Beta'"
                                                      << "Change";
    QTest::newRow("reading the list again fails") << "DROP TABLE KVQW_Queries"
                                                  << "resize";
}

void TestWizard::savedQueryListReturnsWhenItCannotRead()
{
    QFETCH(QString, sql);
    QFETCH(QString, how);
    SavedQueryList *l = listOfThreeAtBeta();
    QVERIFY(l);
    // The statement runs while the list still shows the three queries it read.
    QVERIFY(m_store->exec(sql));
    if (how == u"resize")
        l->subWindow()->resize(l->subWindow()->size() + QSize(30, 40));
    else
        click(l, how);
    QTRY_VERIFY(m_result.has_value());
    // The list closes and no wizard opens; control returns to the caller.
    QVERIFY(!savedList());
    QVERIFY(!wizard());
    // Exactly one message is shown, and its text ends with the returning sentence.
    QCOMPARE(m_store->ui.titles(), QStringList{QStringLiteral("Record Retrieval Error")});
    QVERIFY(m_store->ui.shown[0].text.endsWith(u"Returning to previous window."));
    // The caller gets response 0 with its own query and description.
    QCOMPARE(m_result->response, 0);
    QCOMPARE(m_result->query, QStringLiteral("CUS:City = 'X'"));
    QCOMPARE(m_result->description, QStringLiteral("City X"));
}

// The list read again while "Confirm Delete" is open (the window got the
// focus back) never moves the delete to another query: here another station
// deleted the highlighted Beta meanwhile, and Gamma, now highlighted, stays.
void TestWizard::savedQueryListDeletesTheQueryItAskedAbout()
{
    SavedQueryList *l = listOfThreeAtBeta();
    QVERIFY(l);
    // Beta is gone from the table but still highlighted in the list.
    QVERIFY(m_store->exec(QStringLiteral("DELETE FROM KVQW_Queries WHERE DESCRIPTION = 'Beta'")));
    // The answer is given while the confirmation is open: the subwindow is resized and events are
    // run so that the list reads again before Ok takes effect.
    m_script->answerMessage(QStringLiteral("Confirm Delete"), MessageAnswer::Ok, [l] {
        l->subWindow()->resize(l->subWindow()->size() + QSize(30, 40));
        QCoreApplication::processEvents();
    });
    click(l, QStringLiteral("Delete"));
    // Alpha and Gamma remain, so the delete did not move to Gamma, the row highlighted after the
    // reload.
    QCOMPARE(m_store->select(QStringLiteral("SELECT DESCRIPTION FROM KVQW_Queries ORDER BY DESCRIPTION")),
             (QList<QVariantList>{{"Alpha"}, {"Gamma"}}));
    QCOMPARE(texts(list(l, QStringLiteral("Saved Queries"))), (QStringList{"Alpha", "Gamma"}));
    // The list stays open after a delete.
    QVERIFY(savedList() == l);
    click(l, QStringLiteral("Close"));
    QTRY_VERIFY(m_result.has_value());
}

void TestWizard::dropListFieldWithPartialMatchIsTyped()
{
    KvqwWizardOptions o;
    o.NewQueryOnly = true;
    call(QString(), QString(), o);
    QueryWizardWindow *w = wizard();
    choose(w, QStringLiteral("Fields"), 6); // Phone Type, a drop list
    click(w, QStringLiteral("Next >"));
    // Operation row 0 on a drop-list field shows the list of options instead of an entry.
    choose(w, QStringLiteral("Operations"), 0); // Is Equal To: the options list
    click(w, QStringLiteral("Next >"));
    QTreeWidget *values = list(w, QStringLiteral("Values"));
    QVERIFY(values->isVisibleTo(w));
    // The text entry is hidden while the options list is in use.
    QVERIFY(!w->findChild<PictureEntry *>()->isVisibleTo(w));
    // The drop list offers six options.
    QCOMPARE(values->topLevelItemCount(), 6);
    choose(w, QStringLiteral("Values"), 2); // Cellular
    click(w, QStringLiteral("Next >"));
    // The chosen option's text becomes the condition's value.
    QCOMPARE(w->rows().value(0).VALUE, QStringLiteral("Cellular"));

    // Change it to Begins With: an entry that starts with the option.
    choose(w, QStringLiteral("Current Query"), 0);
    click(w, QStringLiteral("Change"));
    click(w, QStringLiteral("Next >"));
    // Operation row 6 is Begins With; it shows the entry, which starts from the option already
    // chosen.
    choose(w, QStringLiteral("Operations"), 6);
    click(w, QStringLiteral("Next >"));
    auto *entry = w->findChild<PictureEntry *>();
    QVERIFY(entry->isVisibleTo(w));
    QVERIFY(!values->isVisibleTo(w));
    QCOMPARE(entry->text(), QStringLiteral("Cellular"));
    entry->setText(QStringLiteral("Cell"));
    click(w, QStringLiteral("Next >"));
    QCOMPARE(w->rows().value(0).VALUE, QStringLiteral("Cell"));
    // That operation is stored as opcode 7.
    QCOMPARE(w->rows().value(0).OPCODE, quint8(7));
    // Cancel on the condition page ends the run.
    click(w, QStringLiteral("Cancel"));
    QTRY_VERIFY(m_result.has_value());
}

void TestWizard::savingThroughTheDialogService()
{
    KVQW_SetQueryUi(nullptr); // the default: the library's own description form
    KvqwWizardOptions o;
    o.NewQueryOnly = true;
    call(QString(), QString(), o);
    addCondition(0, 0, QStringLiteral("Oslo"));

    // The description form is a real modal dialog, answered as it opens.
    QStringList seen;
    // Registers a handler for the next modal dialog that opens: it records the title, types the
    // text and presses Ok or Cancel.
    auto drive = [&](const QString &text, bool accept) {
        whenOpen([&seen, text, accept](QWidget *modal) {
            seen << modal->windowTitle();
            modal->findChild<QLineEdit *>()->setText(text);
            auto *box = modal->findChild<QDialogButtonBox *>();
            box->button(accept ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel)->click();
        });
    };

    // Cancel after typing: asked to confirm; the wizard stays.
    m_script->answerMessage(QStringLiteral("Save Query"), MessageAnswer::Yes);
    m_script->answerMessage(QStringLiteral("Update Cancelled"), MessageAnswer::Yes);
    drive(QStringLiteral("Typed then dropped"), false);
    click(wizard(), QStringLiteral("Finish"));
    // The form was cancelled, so the wizard stays open, nothing is returned and nothing is stored.
    QVERIFY(wizard());
    QVERIFY(!m_result.has_value());
    QCOMPARE(m_store->select(QStringLiteral("SELECT COUNT(*) FROM KVQW_Queries")).value(0).value(0).toInt(), 0);

    // Esc is Cancel: after typing it asks too; No keeps the form, Yes leaves it.
    m_script->answerMessage(QStringLiteral("Save Query"), MessageAnswer::Yes);
    m_script->answerMessage(QStringLiteral("Update Cancelled"), MessageAnswer::No);
    m_script->answerMessage(QStringLiteral("Update Cancelled"), MessageAnswer::Yes);
    bool keptOnNo = false;
    whenOpen([&seen, &keptOnNo](QWidget *modal) {
        seen << modal->windowTitle();
        auto *entry = modal->findChild<QLineEdit *>();
        entry->setText(QStringLiteral("Typed then dropped"));
        QTest::keyClick(entry, Qt::Key_Escape);
        // After the first Esc and a No, the form must still be showing.
        keptOnNo = modal->isVisible();
        QTest::keyClick(entry, Qt::Key_Escape);
    });
    click(wizard(), QStringLiteral("Finish"));
    QVERIFY(keptOnNo);
    QVERIFY(wizard());
    QVERIFY(!m_result.has_value());
    QCOMPARE(m_store->select(QStringLiteral("SELECT COUNT(*) FROM KVQW_Queries")).value(0).value(0).toInt(), 0);

    // The third attempt types a description and presses Ok, which saves it.
    m_script->answerMessage(QStringLiteral("Save Query"), MessageAnswer::Yes);
    drive(QStringLiteral("Oslo people"), true);
    click(wizard(), QStringLiteral("Finish"));
    QTRY_VERIFY(m_result.has_value());
    // The form was opened three times, each time under the same title.
    QCOMPARE(seen, (QStringList{QStringLiteral("Adding a New Query"), QStringLiteral("Adding a New Query"),
                                QStringLiteral("Adding a New Query")}));
    QCOMPARE(m_result->description, QStringLiteral("Oslo people"));
    QCOMPARE(m_store->select(QStringLiteral("SELECT DESCRIPTION FROM KVQW_Queries")).value(0).value(0).toString(),
             QStringLiteral("Oslo people"));
    // Puts back the fixture's UI, which this test replaced at its start.
    KVQW_SetQueryUi(&m_store->ui);
}

void TestWizard::lookupFillsTheEntry()
{
    // Field 0 gets a lookup whose value call() binds to "Bergen  ".
    m_fields[0].QWFLDLOOKUP = QStringLiteral("LOC:Pick");
    KvqwWizardOptions o;
    o.NewQueryOnly = true;
    call(QString(), QString(), o);
    QueryWizardWindow *w = wizard();
    choose(w, QStringLiteral("Fields"), 0);
    click(w, QStringLiteral("Next >"));
    // The second Next accepts the preselected operation and reaches the value page.
    click(w, QStringLiteral("Next >"));
    QToolButton *lookup = w->findChild<QToolButton *>();
    QVERIFY(lookup->isVisibleTo(w));
    // The lookup button fills the entry from the bound value; the trailing blanks are not kept.
    lookup->click();
    QCOMPARE(w->findChild<PictureEntry *>()->text(), QStringLiteral("Bergen"));
    click(w, QStringLiteral("Next >"));
    QCOMPARE(w->rows().value(0).VALUE, QStringLiteral("Bergen"));
    // A field without a lookup has no button.
    click(w, QStringLiteral("AND"));
    choose(w, QStringLiteral("Fields"), 1);
    click(w, QStringLiteral("Next >"));
    click(w, QStringLiteral("Next >"));
    // The same tool button is hidden for field 1, which has no lookup.
    QVERIFY(!lookup->isVisibleTo(w));
    // The first Cancel leaves the second condition's value page, and the second ends the run.
    click(w, QStringLiteral("Cancel"));
    click(w, QStringLiteral("Cancel"));
    QTRY_VERIFY(m_result.has_value());
}

void TestWizard::useFieldsWithMemo()
{
    // The sample definition with one more record: a memo field with the picture @s255 whose name
    // is CUS:Memo.
    m_fields = m_store->numberedFields(
        QStringLiteral("Customers"),
        sampleDefinition()
            + fieldRecord({QStringLiteral("Memo or Notes"), QStringLiteral("0"), QStringLiteral("CUS:Memo"),
                           QStringLiteral("@s255"), QStringLiteral("2000"), QStringLiteral("1"), QStringLiteral("1"),
                           QString(), QString()}));
    // Messages from renumbering the fields are dropped before the test checks them.
    m_store->ui.shown.clear();
}

void TestWizard::valueEntryTakesWhatTheConditionKeeps_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("opRow");
    QTest::addColumn<QString>("typed");
    // 300 characters is more than any text entry in these rows takes.
    const QString x300(300, u'x');
    struct Kind
    {
        const char *field;
        int firstOperation; // 0-based; a drop list offers its choices for the first two
        int operations;
        QString typed;
    };
    // Text kinds are tried on 10 operations; number, date and time on 6.
    const Kind kinds[] = {{"City", 0, 10, x300},
                          {"Memo or Notes", 0, 10, x300},
                          {"Phone Type", 2, 10, x300},
                          {"Cost", 0, 6, QStringLiteral("12345678")},
                          {"Customer Date", 0, 6, QStringLiteral("01/02/2003")},
                          {"Start Time", 0, 6, QStringLiteral("12:30")}};
    // One row per field and operation, named with the 1-based operation number.
    for (const Kind &k : kinds)
        for (int op = k.firstOperation; op < k.operations; ++op)
            QTest::addRow("%s, operation %d", k.field, op + 1) << QString::fromLatin1(k.field) << op << k.typed;
}

// For every class of field and every operation, the value entry takes no
// more than a condition keeps, and what it took reaches the condition whole.
void TestWizard::valueEntryTakesWhatTheConditionKeeps()
{
    QFETCH(QString, field);
    QFETCH(int, opRow);
    QFETCH(QString, typed);
    // The memo field is added so that its entry is tested with the others.
    useFieldsWithMemo();
    KvqwWizardOptions o;
    o.NewQueryOnly = true;
    call(QString(), QString(), o);
    QTreeWidget *fields = list(wizard(), QStringLiteral("Fields"));
    // The field's row is found by its shown name, since the memo field changes the order of the
    // rows.
    int fieldRow = -1;
    for (int i = 0; i < fields->topLevelItemCount(); ++i)
        if (fields->topLevelItem(i)->text(0) == field)
            fieldRow = i;
    QVERIFY(fieldRow >= 0);
    PictureEntry *entry = nullptr;
    openValuePage(fieldRow, opRow, &entry);
    QVERIFY(entry);
    // The entry's own limit is positive and never more than a condition's value holds.
    QVERIFY(lengthLimit(entry) > 0 && lengthLimit(entry) <= ConditionValueChars);
    entry->setText(typed);
    // The text the entry kept after setText is what the condition must hold.
    const QString kept = entry->text();
    QVERIFY(!kept.isEmpty());
    // Only text kinds compare the stored value with the entry; numbers and dates are stored in
    // another form, as the date row of valueEntryStopsAtItsWidth shows.
    const bool text = field != u"Cost" && field != u"Customer Date" && field != u"Start Time";
    click(wizard(), QStringLiteral("Next >"));
    QCOMPARE(wizard()->currentPage(), int(QueryWizardWindow::ConditionPage));
    QCOMPARE(wizard()->rows().size(), 1);
    if (text)
        QCOMPARE(wizard()->rows().at(0).VALUE, kept);
    // No message may be shown: the value taken always fits the condition.
    QCOMPARE(m_store->ui.titles(), QStringList());
}

// A memo condition of 255 characters: the condition list, the typed query
// page and the filter handed back hold all of it; saved, the query keeps it
// as its text, since a saved condition keeps 80.
void TestWizard::longMemoConditionReachesTheFilter()
{
    useFieldsWithMemo();
    KvqwWizardOptions o;
    o.NewQueryOnly = true;
    // KV_QWIZARD is called directly because call() would replace these names; CUS:Memo gets its
    // own blank binding here.
    o.names = sampleNames();
    o.names.bindValue(QStringLiteral("CUS:Memo"), [] { return ExpressionValue::fromText(QString()); });
    KV_QWIZARD(*m_host, m_caller, m_fields, QStringLiteral("Customers"), QString(), QString(), o,
               [this](const KvqwWizardResult &r) { m_result = r; });
    QString value;
    // "word0 word1 …" is appended until the text is at least ConditionValueChars long.
    for (int i = 0; value.size() < ConditionValueChars; ++i)
        value += QStringLiteral("word%1 ").arg(i);
    // Cut to exactly ConditionValueChars characters, ending in '!', so a value cut short shows.
    value = value.left(ConditionValueChars - 1) + u'!';
    PictureEntry *entry = nullptr;
    openValuePage(6, 0, &entry); // Memo or Notes, Is Equal To
    QVERIFY(entry);
    QCOMPARE(list(wizard(), QStringLiteral("Fields"))->currentItem()->text(0), QStringLiteral("Memo or Notes"));
    // "more" is typed past the limit and must be dropped.
    QTest::keyClicks(entry, value + QStringLiteral("more"));
    QCOMPARE(entry->text(), value);
    click(wizard(), QStringLiteral("Next >"));
    QCOMPARE(wizard()->rows().at(0).VALUE, value);
    // A text condition compares uppercase: UPPER(CUS:Memo) against the value in capitals.
    const QString expected = QStringLiteral("UPPER(CUS:Memo) = '%1'").arg(value.toUpper());
    click(wizard(), QStringLiteral("Manual"));
    QCOMPARE(wizard()->currentPage(), int(QueryWizardWindow::ManualPage));
    QCOMPARE(wizard()->findChild<QPlainTextEdit *>()->toPlainText(), expected);
    // With a condition in the list, Cancel on the manual page returns to the conditions, not out
    // of the wizard.
    click(wizard(), QStringLiteral("Cancel")); // back to the conditions
    QCOMPARE(wizard()->currentPage(), int(QueryWizardWindow::ConditionPage));
    m_store->ui.answers = {MessageAnswer::Yes};
    m_store->ui.descriptions = {QStringLiteral("Long note")};
    click(wizard(), QStringLiteral("Finish"));
    QTRY_VERIFY(m_result.has_value());
    QCOMPARE(m_result->query, expected);
    // Saving such a condition adds the "Query Saved as Text" message after "Save Query".
    QCOMPARE(m_store->ui.titles(), (QStringList{QStringLiteral("Save Query"), QStringLiteral("Query Saved as Text")}));
    QCOMPARE(m_store->select(QStringLiteral("SELECT MANUAL, QUERYSTRING FROM KVQW_Queries")).value(0),
             (QVariantList{1, expected}));
    // As text, it has no element rows.
    QCOMPARE(m_store->select(QStringLiteral("SELECT COUNT(*) FROM KVQW_Elements")).value(0).value(0).toInt(), 0);
}

// Defines main() running every slot of TestWizard; the slots defined after it are already declared
// in the class.
QTEST_MAIN(TestWizard)
// The expression compares with the number typed, not with the entry's
// picture form.
void TestWizard::numberValueInTheExpression_data()
{
    QTest::addColumn<int>("opRow");
    QTest::addColumn<bool>("absolute");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("expected");
    // With the check box set, the field is wrapped in ABS().
    QTest::newRow("greater, absolute") << 2 << true << "100"
                                       << "ABS(PRO:Cost) > 100";
    // Operation row 4 writes ">=" as "=>".
    QTest::newRow("greater or equal") << 4 << false << "100"
                                      << "PRO:Cost => 100";
    QTest::newRow("places kept") << 0 << false << "12.5"
                                 << "PRO:Cost = 12.5";
    // Grouping is dropped and the trailing zero too: "-1,234.50" becomes -1234.5.
    QTest::newRow("grouped, negative") << 3 << false << "-1,234.50"
                                       << "PRO:Cost < -1234.5";
    // A blank entry compares with 0.
    QTest::newRow("blank is zero") << 1 << false << ""
                                   << "PRO:Cost <> 0";
}

void TestWizard::numberValueInTheExpression()
{
    QFETCH(int, opRow);
    QFETCH(bool, absolute);
    QFETCH(QString, typed);
    KvqwWizardOptions o;
    o.NewQueryOnly = true;
    call(QString(), QString(), o);
    PictureEntry *entry = nullptr;
    openValuePage(2, opRow, &entry); // Cost, @n14.2B
    QVERIFY(entry);
    // The value is typed key by key, so the entry's picture shapes it.
    QTest::keyClicks(entry, typed);
    QCheckBox *match = nullptr;
    // The absolute-values box is found by its visible caption, the library's display text.
    for (QCheckBox *c : wizard()->findChildren<QCheckBox *>())
        if (c->isVisibleTo(wizard()) && c->text() == displayText(QwText::AbsoluteValuesCheck))
            match = c;
    QVERIFY(match);
    match->setChecked(absolute);
    click(wizard(), QStringLiteral("Next >"));
    QCOMPARE(wizard()->currentPage(), int(QueryWizardWindow::ConditionPage));
    // No to "Save Query"; only the expression is checked.
    m_store->ui.answers = {MessageAnswer::No};
    click(wizard(), QStringLiteral("Finish"));
    QTRY_VERIFY(m_result.has_value());
    QTEST(m_result->query, "expected");
}

// Typing stops at the width of the value entry's picture, and what the row
// takes is what the entry shows.
void TestWizard::valueEntryStopsAtItsWidth_data()
{
    QTest::addColumn<int>("fieldRow");
    QTest::addColumn<int>("opRow");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("value");
    const QString x300(300, u'x');
    // Contains on text takes 30 characters; Is Equal To on field 0 takes 20.
    QTest::newRow("text, contains") << 1 << 7 << x300 << QString(30, u'x') << QString(30, u'x');
    QTest::newRow("text, equal") << 0 << 0 << x300 << QString(20, u'x') << QString(20, u'x');
    // The number entry stops at 14 digits, and the row keeps those 14.
    QTest::newRow("number") << 2 << 0 << "12345678901234567890"
                            << "12345678901234"
                            << "12345678901234";
    // A date entry takes what its reader reads, longer than the picture
    // shows: a four-digit year.
    QTest::newRow("date") << 3 << 0 << "01/02/2003"
                          << "01/02/2003" << QString::number(DayNumber::fromQDate(QDate(2003, 1, 2)));
}

void TestWizard::valueEntryStopsAtItsWidth()
{
    QFETCH(int, fieldRow);
    QFETCH(int, opRow);
    QFETCH(QString, typed);
    KvqwWizardOptions o;
    o.NewQueryOnly = true;
    call(QString(), QString(), o);
    PictureEntry *entry = nullptr;
    openValuePage(fieldRow, opRow, &entry);
    QVERIFY(entry);
    // Typed key by key, so the entry stops at its width.
    QTest::keyClicks(entry, typed);
    QTEST(entry->text(), "shown");
    click(wizard(), QStringLiteral("Next >"));
    QCOMPARE(wizard()->currentPage(), int(QueryWizardWindow::ConditionPage));
    QCOMPARE(wizard()->rows().size(), 1);
    // The row holds the value taken from the entry, which for a date is its day number.
    QTEST(wizard()->rows().at(0).VALUE, "value");
    // No message: the value taken is always readable.
    QVERIFY(m_store->ui.shown.isEmpty());
}

// A number or date that cannot be read is refused with a message; the
// wizard stays on the value page and no condition is added.
void TestWizard::unreadableValueStaysOnThePage_data()
{
    QTest::addColumn<int>("fieldRow");
    QTest::addColumn<QString>("typed");
    // Letters after digits make the number unreadable.
    QTest::newRow("number") << 2 << "12abc";
    QTest::newRow("date") << 3 << "13/45/99";
    // Taken whole and refused, never cut into another date.
    QTest::newRow("date typed too long") << 3 << "01/02/2003999";
}

void TestWizard::unreadableValueStaysOnThePage()
{
    QFETCH(int, fieldRow);
    QFETCH(QString, typed);
    KvqwWizardOptions o;
    o.NewQueryOnly = true;
    // The caller's query must survive the refusal and the Cancel that follows.
    call(QStringLiteral("CUS:City = 'X'"), QStringLiteral("City X"), o);
    PictureEntry *entry = nullptr;
    openValuePage(fieldRow, 0, &entry);
    QVERIFY(entry);
    QTest::keyClicks(entry, typed);
    click(wizard(), QStringLiteral("Next >"));
    // Exactly one message, "Invalid Entry".
    QCOMPARE(m_store->ui.titles(), QStringList{QStringLiteral("Invalid Entry")});
    // The message names the field by its description.
    QVERIFY(m_store->ui.shown.value(0).text.contains(sampleFields().at(fieldRow).QWFLDDESC));
    QCOMPARE(wizard()->currentPage(), int(QueryWizardWindow::ValuePage));
    QVERIFY(wizard()->rows().isEmpty());
    // The entry keeps the typed text unchanged.
    QCOMPARE(entry->text(), typed); // left for the user to mend
    click(wizard(), QStringLiteral("Cancel"));
    QTRY_VERIFY(m_result.has_value());
    QCOMPARE(m_result->response, 0);
    // Cancel from the value page of a first condition ends the run with the caller's query.
    QCOMPARE(m_result->query, QStringLiteral("CUS:City = 'X'"));
}

// With no saved query of the class, Select and the join buttons do nothing:
// the list stays, and closing it leaves the caller's query as it was.
void TestWizard::emptySavedListChangesNothing_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("query");
    // Select with no incoming query; the other rows carry one.
    QTest::newRow("select, no query") << "Select" << QString();
    QTest::newRow("select, a query") << "Select"
                                     << "CUS:City = 'X'";
    QTest::newRow("and join") << "AND Join"
                              << "CUS:City = 'X'";
    QTest::newRow("or join") << "OR Join"
                             << "CUS:City = 'X'";
}

void TestWizard::emptySavedListChangesNothing()
{
    QFETCH(QString, button);
    QFETCH(QString, query);
    KvqwWizardOptions o;
    // AllowJoin shows the join buttons, so they can be checked disabled too.
    o.AllowJoin = true;
    call(query, QStringLiteral("City X"), o);
    QTRY_VERIFY(savedList());
    SavedQueryList *l = savedList();
    QCOMPARE(list(l, QStringLiteral("Saved Queries"))->topLevelItemCount(), 0);
    // Qualified, since the local QString named button hides the static member.
    QPushButton *b = TestWizard::button(l, button);
    QVERIFY2(b, qPrintable(button));
    QVERIFY(!b->isEnabled());
    // The caption is never cut, and no button covers another.
    QTRY_VERIFY(b->width() >= b->fontMetrics().horizontalAdvance(accessibleText(b->text())) + b->iconSize().width());
    // Each visible button's rectangle is checked against all rectangles kept before it.
    QList<QRect> taken;
    for (QPushButton *other : l->findChildren<QPushButton *>()) {
        if (!other->isVisibleTo(l))
            continue;
        for (const QRect &r : std::as_const(taken))
            QVERIFY2(!r.intersects(other->geometry()), qPrintable(other->text()));
        taken << other->geometry();
    }
    // A mouse click, since click() refuses disabled buttons; the list must stay open.
    QTest::mouseClick(b, Qt::LeftButton);
    QVERIFY(savedList() == l);
    click(l, QStringLiteral("Close"));
    QTRY_VERIFY(m_result.has_value());
    QCOMPARE(m_result->response, 0);
    QCOMPARE(m_result->query, query);
    QCOMPARE(m_result->description, QStringLiteral("City X"));
    // Neither the combine window nor the wizard opened.
    QVERIFY(!windowNamed(QStringLiteral("CombineQueries")));
    QVERIFY(!wizard());
}

#include "tst_wizard.moc"

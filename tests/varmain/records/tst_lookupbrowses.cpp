/*
 * Tests the category, product-category, download-description and currency browse windows by
 * driving them through a window host inside an MDI frame, using button clicks, popup items and
 * keystrokes, then checking titles, list order, locators, refusals and where the files are
 * written. init gives each test a fresh temporary startup folder whose "first" subfolder is the
 * data path, starts the dictionary and shows the frame. Records are usually seeded straight into
 * the files with open, insert and close before any window is opened. Expected message boxes are
 * queued in a DialogScript before the click that raises them. cleanup fails the test if the script
 * reported problems.
 */
#include "appkit/procedures.h"
#include "browsesupport.h"
#include "callerwindow.h"
#include "dialogscript.h"
#include "dictionary/dictionary.h"
#include "drainevents.h"
#include "framework/browselist.h"
#include "framework/browsemodel.h"
#include "framework/browseview.h"
#include "framework/helpwindow.h"
#include "framework/pictureentry.h"
#include "framework/windowhost.h"
#include "layoutcheck.h"
#include "mdiframe.h"
#include "runtime/storecursor.h"
#include "screenshots.h"
#include "varmain/records/lookupbrowses.h"
#include "varmain/records/lookupwindows.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Joins each button's text and tooltip with '|', in the order given, so a button without a tooltip
// gives "text|", as the currency rows expect.
QStringList texts(const QList<QPushButton *> &buttons)
{
    QStringList out;
    for (QPushButton *b : buttons)
        out << b->text() + QLatin1Char('|') + b->toolTip();
    return out;
}

} // namespace

// The category, product-category, download-description and currency windows
// as a user meets them: texts, orders, locators, copies, the refusals, the
// pick lists, and where the two files live.
class TestLookupBrowses : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void browseTexts_data();
    void browseTexts();
    void categoryCaseVariantRefused();
    void productCategoriesAllowDuplicates();
    void blankEntryRefused_data();
    void blankEntryRefused();
    void copyCommands_data();
    void copyCommands();
    void copyWithEditBlanksCategory();
    void pickList();
    void currencyTabsAndLocators();
    void currenciesSharedListsPerPath();
    void frameProceduresRegistered();
    void windowsAreWhole();

private:
    // Casts before starting, so a factory that returns another window type yields nullptr without
    // reaching the host; a start the host refuses also yields nullptr, and callers catch both with
    // QVERIFY.
    template<class W>
    W *open(ProcedureWindow *w)
    {
        auto *typed = dynamic_cast<W *>(w);
        if (!typed || !m_host->start(w))
            return nullptr;
        return typed;
    }
    // A form opened by a click becomes the host's active window, so the cast finds it; it gives
    // null when the host is gone or the active window is of another kind.
    LookupFormWindow *lookupForm()
    {
        return m_host ? qobject_cast<LookupFormWindow *>(m_host->activeWindow()) : nullptr;
    }
    // Unlike lookupForm, this does not check m_host, so it may only be called while the frame
    // exists.
    CurrencyFormWindow *currencyForm() { return qobject_cast<CurrencyFormWindow *>(m_host->activeWindow()); }
    void usePath(const QString &name);
    void addLookup(int field, const QString &value, const QString &category = QString());
    QStringList listed(BrowseList *list, int field);

    // Owns the temporary startup folder; every data path and file in a test lives under it, and
    // resetting it in cleanup removes them all.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<DialogScript> m_script;
    std::unique_ptr<MdiFrame> m_frame;
    // Both point into m_frame and do not own anything; cleanup nulls m_host after the frame is
    // destroyed.
    QMdiArea *m_area = nullptr;
    WindowHost *m_host = nullptr;
};

void TestLookupBrowses::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_script = std::make_unique<DialogScript>();
    // The startup folder and data path are set before the frame is built, so the files the windows
    // open resolve under the temporary folder.
    setStartupFolder(m_dir->path());
    DictionaryInit();
    usePath(QStringLiteral("first"));
    m_frame = std::make_unique<MdiFrame>();
    m_area = m_frame->area;
    m_host = &m_frame->host;
    QVERIFY(m_frame->showActive());
}

void TestLookupBrowses::cleanup()
{
    // The report is read before clear() would discard it, and it is checked only at the end,
    // because a failing QVERIFY returns at once and would skip closing windows, freeing the
    // dictionary and removing the folder.
    const QString problems = m_script->report();
    m_script->clear();
    // Closing a form that still holds changes asks "Save Record"; answering No lets closeAll
    // finish without writing. The answer is queued after clear(), so it never appears in the
    // report above.
    m_script->answerMessage(QStringLiteral("Save Record"), MessageAnswer::No);
    m_host->closeAll();
    // The frame is destroyed before DictionaryKill, and m_host is nulled because it pointed into
    // the frame.
    m_frame.reset();
    m_host = nullptr;
    DictionaryKill();
    m_script.reset();
    m_dir.reset();
    QVERIFY2(problems.isEmpty(), qPrintable(problems));
}

void TestLookupBrowses::usePath(const QString &name)
{
    // Creates the subfolder, sets the data path with a trailing slash (for example <tmp>/second/),
    // then calls SetDataFileNames so the lookup file name follows the new path, as
    // currenciesSharedListsPerPath checks.
    QDir(m_dir->path()).mkpath(name);
    setDataPath(m_dir->filePath(name) + QLatin1Char('/'));
    SetDataFileNames();
}

// Writes one lookup record directly to the file, with no window involved; a non-zero result from
// open or insert fails the test. Passing a category as well puts the same record into two lists.
void TestLookupBrowses::addLookup(int field, const QString &value, const QString &category)
{
    QCOMPARE(LookupAccess->open(), 0);
    Record r(&lookupDef());
    r.setText(field, value);
    if (!category.isEmpty())
        r.setText(LOO::CATEGORY, category);
    QCOMPARE(LookupAccess->insert(r), 0);
    LookupAccess->close();
}

// Reads the field of each row through the model in display order, so it sees only the rows the
// list holds at the moment, which is the filtered set while a currency locator is typed.
QStringList TestLookupBrowses::listed(BrowseList *list, int field)
{
    QStringList out;
    for (int i = 0; i < list->rows(); ++i)
        out << list->model()->record(i).text(field);
    return out;
}

// "which" indexes the factory and form arrays in browseTexts: 0 categories, 1 product categories,
// 2 download descriptions, 3 currencies. The double spaces in two titles and the trailing space in
// the currency prompt are expected exactly.
void TestLookupBrowses::browseTexts_data()
{
    QTest::addColumn<int>("which");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("header");
    QTest::addColumn<QStringList>("buttons");
    QTest::addColumn<QString>("formTitle");
    QTest::addColumn<QString>("prompt");
    const QStringList category{
        "&Select|Select a Category", "&New|Add a Category",           "&Modify|Modify a Category",
        "&Delete|Delete a Category", "C&opy|Copy Highlighted Record", "Help|Help",
        "Close|Close Window"};
    QTest::newRow("categories") << 0 << "Browse Lookup -  Categories"
                                << "Category" << category << "Update Lookup - Vendor or Customer Categories"
                                << "Category";
    // The product-category browse has its own tooltips, and in window order C&opy comes after Help
    // and Close.
    QTest::newRow("product categories") << 1 << "Browse Lookup - Product Categories"
                                        << "Product Category"
                                        << QStringList{"&Select|Select Product Category",
                                                       "&New|Add a Product Category",
                                                       "&Modify|Modify a Product Category",
                                                       "&Delete|Delete a Product Category",
                                                       "Help|Help",
                                                       "Close|Close Window",
                                                       "C&opy|Copy Highlighted Record"}
                                        << "Update Lookup - Product Categories"
                                        << "Category - Product";
    QTest::newRow("download descriptions") << 2 << "Browse Lookup -  Description of File"
                                           << "Description of File" << category << "Update Lookup - Description of File"
                                           << "Description of File";
    QTest::newRow("currencies") << 3 << "Browse Product Price Currency Codes"
                                << "ISO 4217"
                                << QStringList{"&Select|", "&Insert|", "&Change|", "&Delete|", "Close|", "Help|Help"}
                                << "Update the Currency File"
                                << "ISO 4217 ";
}

void TestLookupBrowses::browseTexts()
{
    QFETCH(int, which);
    QFETCH(QString, title);
    QFETCH(QString, header);
    QFETCH(QStringList, buttons);
    QFETCH(QString, formTitle);
    QFETCH(QString, prompt);
    // Both arrays follow the same order as "which" in the data rows.
    ProcedureWindow *(*factories[])(int) = {BrowseCategory, BrowsePCategory, BrowseLkupFileDL, BrowseCurrency};
    ProcedureWindow *(*forms[])(int, const Record &)
        = {UpdateCategory, UpdateCategoryP, UpdateDescFile, UpdateCurrency};
    // RequestNone opens a plain browse rather than a pick list, which is why Select is hidden.
    auto *w = open<BrowseWindow>(factories[which](RequestNone));
    QVERIFY(w);
    QCOMPARE(w->windowTitle(), title);
    QCOMPARE(w->list()->model()->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), header);
    QCOMPARE(w->list()->view()->statusTip(), QStringLiteral("Browsing Records"));
    QList<QPushButton *> shown;
    // Lookup browses are checked in child order, which also catches misplaced buttons; the
    // currency browse is checked through its accessors in a fixed order, and it also has two tabs
    // and no C&opy popup item.
    if (auto *l = qobject_cast<LookupBrowseWindow *>(w)) {
        shown = {l->selectButton(), l->newButton(), l->modifyButton(), l->deleteButton(), l->copyButton()};
        // In window order, Help and Close around C&opy as the member has it.
        const QList<QPushButton *> all = w->findChildren<QPushButton *>();
        QStringList order;
        for (QPushButton *b : all)
            order << b->text() + QLatin1Char('|') + b->toolTip();
        QCOMPARE(order, buttons);
        QVERIFY(!l->selectButton()->isVisible());
        QVERIFY(popupItem(w->list(), QStringLiteral("C&opy"))
                && popupItem(w->list(), QStringLiteral("Copy with &Edit")));
    } else {
        auto *c = qobject_cast<CurrencyBrowseWindow *>(w);
        QCOMPARE(texts({c->selectButton(), c->insertButton(), c->changeButton(), c->deleteButton(), c->closeButton(),
                        c->helpButton()}),
                 buttons);
        QVERIFY(!popupItem(w->list(), QStringLiteral("C&opy")));
        QCOMPARE(c->sheet()->tabText(0), QStringLiteral("ISO 4217 Currency Code"));
        QCOMPARE(c->sheet()->tabText(1), QStringLiteral("Currency"));
    }
    // All three lookup browses share one help keyword, and pagePath must find a page for it.
    QCOMPARE(w->helpKeyword(), which == 3 ? QStringLiteral("~BrowseCurrency") : QStringLiteral("~BrowseCategory"));
    QVERIFY(!HelpWindow::pagePath(w->helpKeyword()).isEmpty());

    // The form: its own title until a request replaces it.
    ProcedureWindow *form = forms[which](RequestInsert, Record(which == 3 ? &currencyDef() : &lookupDef()));
    QCOMPARE(form->windowTitle(), formTitle);
    QVERIFY(form->findChild<QLabel *>() && form->findChild<QLabel *>()->text() == prompt);
    delete form;
    // Inserting through the list opens the form through the host and makes it active; while it is
    // open the browse's subwindow is disabled, and it is re-enabled only after the asynchronous
    // close, hence QTRY.
    w->list()->insert();
    ProcedureWindow *active = m_host->activeWindow();
    QCOMPARE(active->windowTitle(),
             which == 3 ? QStringLiteral("Adding a Currency Record") : QStringLiteral("Adding a Lookup Record"));
    active->requestClose();
    QTRY_VERIFY(w->subWindow()->isEnabled());
}

void TestLookupBrowses::categoryCaseVariantRefused()
{
    // Category keys compare without regard to case: "TOOLS" is refused against "Tools", the
    // message names the key LOO:KeyCategory, and the form stays open with focus back in its entry.
    addLookup(LOO::CATEGORY, QStringLiteral("Tools"));
    auto *w = open<LookupBrowseWindow>(BrowseCategory());
    w->newButton()->click();
    LookupFormWindow *form = lookupForm();
    QVERIFY(form);
    form->entry()->setText(QStringLiteral("TOOLS"));
    // The answer has to be queued before the click, because the message box is modal;
    // VERIFY_SCRIPT then checks that it was actually asked.
    m_script->answerMessage(QStringLiteral("Duplicate Key Error"), MessageAnswer::Ok);
    form->okButton()->click();
    VERIFY_SCRIPT(*m_script);
    QCOMPARE(m_script->asked().last().text,
             QStringLiteral("Adding this record creates a duplicate entry for the key: LOO:KeyCategory"));
    QVERIFY(!form->isClosed());
    QCOMPARE(QApplication::focusWidget(), form->entry());
    form->entry()->setText(QStringLiteral("Hardware"));
    form->okButton()->click();
    // The list is sorted by category, so Hardware comes before Tools, and the record just added
    // becomes current.
    QTRY_COMPARE(listed(w->list(), LOO::CATEGORY), (QStringList{"Hardware", "Tools"}));
    QCOMPARE(w->list()->currentRecord().text(LOO::CATEGORY), QStringLiteral("Hardware"));

    // Renaming one into the other's name is refused when it is written.
    w->modifyButton()->click();
    form = lookupForm();
    form->entry()->setText(QStringLiteral("tools"));
    // A modify to "tools" collides with the existing key only when written, and the refusal shows
    // under a different title from the insert case.
    m_script->answerMessage(QStringLiteral("Record was not updated"), MessageAnswer::Ok);
    form->okButton()->click();
    VERIFY_SCRIPT(*m_script);
    QVERIFY(!form->isClosed());
}

void TestLookupBrowses::productCategoriesAllowDuplicates()
{
    // Product categories keep no unique key: "SAWS" is accepted beside "saws". The record that
    // carries only a vendor category has a blank product category and is not listed.
    addLookup(LOO::PCATEGORY, QStringLiteral("saws"));
    addLookup(LOO::PCATEGORY, QStringLiteral("Drills"));
    addLookup(LOO::CATEGORY, QStringLiteral("A vendor category")); // another list: not shown
    auto *w = open<LookupBrowseWindow>(BrowsePCategory());
    w->newButton()->click();
    lookupForm()->entry()->setText(QStringLiteral("SAWS"));
    lookupForm()->okButton()->click();
    QTRY_COMPARE(listed(w->list(), LOO::PCATEGORY), (QStringList{"Drills", "saws", "SAWS"}));
    QCOMPARE(w->list()->currentRecord().text(LOO::PCATEGORY), QStringLiteral("SAWS"));
    // Typing jumps to the first entry at or after the text.
    QTest::keyClicks(w->list()->view(), "s");
    QCOMPARE(w->list()->currentRecord().text(LOO::PCATEGORY), QStringLiteral("saws"));
}

void TestLookupBrowses::blankEntryRefused_data()
{
    QTest::addColumn<int>("which");
    QTest::addColumn<QString>("title");
    QTest::newRow("category") << 0 << "Blank Category";
    QTest::newRow("product category") << 1 << "Blank Product Category";
    QTest::newRow("download description") << 2 << "Blank Description of File";
    QTest::newRow("currency without code and name") << 3 << "Blank Currency";
}

// On an untouched insert form, accept() returns false, shows the blank-entry message named by the
// data row, leaves the form open and writes nothing to the file.
void TestLookupBrowses::blankEntryRefused()
{
    QFETCH(int, which);
    QFETCH(QString, title);
    ProcedureWindow *(*factories[])(int) = {BrowseCategory, BrowsePCategory, BrowseLkupFileDL, BrowseCurrency};
    auto *w = open<BrowseWindow>(factories[which](RequestNone));
    w->list()->insert();
    auto *form = qobject_cast<UpdateForm *>(m_host->activeWindow());
    QVERIFY(form);
    m_script->answerMessage(title, MessageAnswer::Ok);
    QVERIFY(!form->accept());
    VERIFY_SCRIPT(*m_script);
    QVERIFY(!form->isClosed());
    FileAccess *file = which == 3 ? CurrencyAccess : LookupAccess;
    // valueOr(-1) turns an unreadable count into -1, so this check cannot pass merely by default.
    QCOMPARE(file->table().records().valueOr(-1), 0);
    // Because the form is unchanged, closing it raises no save question, so none needs to be
    // scripted.
    form->requestClose(); // nothing typed: no question
    QTRY_VERIFY(w->subWindow()->isEnabled());
}

// The category list refuses a copy as a duplicate key; the other two lists accept it as a second
// identical row.
void TestLookupBrowses::copyCommands_data()
{
    QTest::addColumn<int>("which");
    QTest::addColumn<int>("field");
    QTest::addColumn<QStringList>("afterDirectCopy");
    QTest::newRow("categories: refused, the browse stays") << 0 << int(LOO::CATEGORY) << QStringList{"Paint", "Tools"};
    QTest::newRow("product categories: a second row")
        << 1 << int(LOO::PCATEGORY) << QStringList{"Paint", "Tools", "Tools"};
    QTest::newRow("download descriptions: a second row")
        << 2 << int(LOO::DESCFILE) << QStringList{"Paint", "Tools", "Tools"};
}

void TestLookupBrowses::copyCommands()
{
    QFETCH(int, which);
    QFETCH(int, field);
    QFETCH(QStringList, afterDirectCopy);
    // Only the three lookup browses are covered; the currency browse has no copy commands.
    ProcedureWindow *(*factories[])(int) = {BrowseCategory, BrowsePCategory, BrowseLkupFileDL};
    // On an empty list the copy commands do nothing.
    auto *w = open<LookupBrowseWindow>(factories[which](RequestNone));
    QVERIFY(!w->copyButton()->isEnabled());
    // On an empty list the button is disabled, and both the direct call and the two popup items
    // must leave the browse active and the file empty.
    w->list()->copyWithEdit();
    popupItem(w->list(), QStringLiteral("C&opy"))->trigger();
    popupItem(w->list(), QStringLiteral("Copy with &Edit"))->trigger();
    QCOMPARE(m_host->activeWindow(), w);
    QCOMPARE(LookupAccess->table().records().valueOr(-1), 0);
    w->closeButton()->click();

    // The records are seeded only after the first browse has been closed, so the reopened browse
    // starts with Paint and Tools.
    addLookup(field, QStringLiteral("Paint"));
    addLookup(field, QStringLiteral("Tools"));
    w = open<LookupBrowseWindow>(factories[which](RequestNone));
    // Down moves the highlight from Paint, the first row, to Tools, so both copies below take
    // Tools.
    QTest::keyClick(w->list()->view(), Qt::Key_Down);
    if (which == 0)
        m_script->answerMessage(QStringLiteral("Duplicate Key Error"), MessageAnswer::Ok);
    popupItem(w->list(), QStringLiteral("C&opy"))->trigger();
    VERIFY_SCRIPT(*m_script);
    QVERIFY(!w->isClosed());
    QCOMPARE(listed(w->list(), field), afterDirectCopy);
    QCOMPARE(w->list()->currentRecord().text(field), QStringLiteral("Tools"));

    // The C&opy button copies with edit: the insert form shows the value.
    w->copyButton()->click();
    LookupFormWindow *form = lookupForm();
    QVERIFY(form);
    QCOMPARE(form->windowTitle(), QStringLiteral("Adding a Lookup Record"));
    QCOMPARE(form->entry()->text(), QStringLiteral("Tools"));
    if (which == 0) {
        m_script->answerMessage(QStringLiteral("Duplicate Key Error"), MessageAnswer::Ok);
        form->okButton()->click();
        VERIFY_SCRIPT(*m_script);
        QVERIFY(!form->isClosed());
        // The copied form still holds its unchanged value, so Cancel closes it without asking
        // about saving.
        form->cancelButton()->click(); // unchanged: closes without a question
    } else {
        form->okButton()->click();
    }
    QTRY_VERIFY(w->subWindow()->isEnabled());
    // For example, categories stay at 2 rows after both refusals, while the other two lists go
    // from 3 rows after the direct copy to 4 after the copy with edit.
    QTRY_COMPARE(w->list()->rows(), int(afterDirectCopy.size()) + (which == 0 ? 0 : 1));
}

void TestLookupBrowses::copyWithEditBlanksCategory()
{
    // A record in two lists: a product category that also carries a vendor category.
    addLookup(LOO::PCATEGORY, QStringLiteral("Saws"), QStringLiteral("Hardware"));
    // Copy with Edit leaves the vendor category blank in the copy, so saving it adds a second
    // "Saws" product category while the categories browse still shows Hardware only once.
    auto *w = open<LookupBrowseWindow>(BrowsePCategory());
    popupItem(w->list(), QStringLiteral("Copy with &Edit"))->trigger();
    LookupFormWindow *form = lookupForm();
    QVERIFY(form->record().isBlank(LOO::CATEGORY));
    form->okButton()->click(); // unchanged: a second identical entry
    QTRY_COMPARE(listed(w->list(), LOO::PCATEGORY), (QStringList{"Saws", "Saws"}));
    auto *categories = open<LookupBrowseWindow>(BrowseCategory());
    QCOMPARE(listed(categories->list(), LOO::CATEGORY), QStringList{"Hardware"});
}

void TestLookupBrowses::pickList()
{
    // CallerWindow stands in for a window that asks for a pick; calls counts the results it
    // receives and result holds the last one.
    auto *caller = new CallerWindow;
    QVERIFY(m_host->start(caller));
    auto *pick = qobject_cast<LookupBrowseWindow *>(BrowseCategory());
    // Opened as a pick list, the browse shows Select, keeps it disabled while the list is empty,
    // and labels its close button Cancel.
    caller->pick(pick);
    QVERIFY(pick->selectButton()->isVisible());
    QVERIFY(!pick->selectButton()->isEnabled());
    QCOMPARE(pick->closeButton()->text(), QStringLiteral("Cancel"));
    pick->newButton()->click();
    lookupForm()->entry()->setText(QStringLiteral("Wholesale"));
    lookupForm()->okButton()->click();
    QTRY_COMPARE(pick->list()->rows(), 1);
    QTRY_VERIFY(pick->selectButton()->isEnabled());
    pick->selectButton()->click();
    // Select hands the highlighted record back with ResponseCompleted; the result arrives
    // asynchronously, hence QTRY.
    QTRY_COMPARE(caller->calls, 1);
    QCOMPARE(caller->result.response, int(ResponseCompleted));
    QCOMPARE(caller->result.record.text(LOO::CATEGORY), QStringLiteral("Wholesale"));

    // Cancel after adding: cancelled, and the new entry stays in the file.
    pick = qobject_cast<LookupBrowseWindow *>(BrowseCategory());
    caller->pick(pick);
    pick->newButton()->click();
    lookupForm()->entry()->setText(QStringLiteral("Retail"));
    lookupForm()->okButton()->click();
    QTRY_COMPARE(pick->list()->rows(), 2);
    // Cancel returns ResponseCancelled, but "Retail" was already written by its form, so the file
    // now holds 2 records: Wholesale and Retail.
    pick->closeButton()->click();
    QTRY_COMPARE(caller->calls, 2);
    QCOMPARE(caller->result.response, int(ResponseCancelled));
    QCOMPARE(LookupAccess->open(), 0);
    QCOMPARE(LookupAccess->table().records().valueOr(-1), 2);
    LookupAccess->close();
}

void TestLookupBrowses::currencyTabsAndLocators()
{
    QCOMPARE(CurrencyAccess->open(), 0);
    // Five records, including one with a blank code and one with a blank name, so that each tab's
    // omission of blanks can be seen.
    for (auto [code, name] : {std::pair{"EUR", "Euro"}, std::pair{"usd", "US Dollar"}, std::pair{"ESP", "Peseta"},
                              std::pair{"", "Ecu"}, std::pair{"GBP", ""}}) {
        Record r(&currencyDef());
        r.setText(CUR::ISO3CODE, QString::fromLatin1(code));
        r.setText(CUR::CURRENCY, QString::fromLatin1(name));
        QCOMPARE(CurrencyAccess->insert(r), 0);
    }
    CurrencyAccess->close();
    auto *w = open<CurrencyBrowseWindow>(BrowseCurrency());
    BrowseList *l = w->list();
    // Opens by code; a blank code is not listed there.
    QCOMPARE(w->sheet()->currentIndex(), 0);
    // The code order ignores case, so "usd" comes last; with "e" typed the locator narrows the
    // list to ESP and EUR, and "eu" narrows it to EUR.
    QCOMPARE(listed(l, CUR::ISO3CODE), (QStringList{"ESP", "EUR", "GBP", "usd"}));
    QTest::keyClicks(l->view(), "e");
    QCOMPARE(w->codeLocator()->text(), QStringLiteral("e"));
    QCOMPARE(listed(l, CUR::ISO3CODE), (QStringList{"ESP", "EUR"}));
    QTest::keyClicks(l->view(), "u");
    QCOMPARE(listed(l, CUR::ISO3CODE), QStringList{"EUR"});

    // The "Currency" tab: by name, with its own locator.
    w->sheet()->setCurrentIndex(1);
    // The name tab lists every record with a name, so GBP, whose name is blank, is missing; the
    // highlight carries over to Euro, the record that was current on the code tab.
    QCOMPARE(listed(l, CUR::CURRENCY), (QStringList{"Ecu", "Euro", "Peseta", "US Dollar"}));
    QCOMPARE(l->currentRecord().text(CUR::CURRENCY), QStringLiteral("Euro"));
    QTest::keyClicks(l->view(), "EC");
    QCOMPARE(w->nameLocator()->text(), QStringLiteral("EC"));
    QCOMPARE(listed(l, CUR::CURRENCY), QStringList{"Ecu"});
    // Each tab keeps its own locator: going back to the code tab restores "eu" and its filtered
    // list.
    w->sheet()->setCurrentIndex(0);
    QCOMPARE(listed(l, CUR::ISO3CODE), QStringList{"EUR"});
    QCOMPARE(w->codeLocator()->text(), QStringLiteral("eu"));

    // Insert from the code tab: the new currency is highlighted.
    QTest::keyClick(l->view(), Qt::Key_Escape);
    w->insertButton()->click();
    CurrencyFormWindow *form = currencyForm();
    QCOMPARE(form->windowTitle(), QStringLiteral("Adding a Currency Record"));
    form->codeEntry()->setText(QStringLiteral("JPY"));
    form->nameEntry()->setText(QStringLiteral("Yen"));
    form->okButton()->click();
    // The new currency becomes the current record; QTRY waits for the form's save and the list
    // refresh.
    QTRY_COMPARE(l->currentRecord().text(CUR::ISO3CODE), QStringLiteral("JPY"));
    // A duplicate code, in another case: refused.
    w->insertButton()->click();
    form = currencyForm();
    form->codeEntry()->setText(QStringLiteral("jpy"));
    // The currency code is a unique key that ignores case, so "jpy" clashes with "JPY", and the
    // message ends with that key's description.
    m_script->answerMessage(QStringLiteral("Duplicate Key Error"), MessageAnswer::Ok);
    form->okButton()->click();
    VERIFY_SCRIPT(*m_script);
    QVERIFY(m_script->asked().last().text.endsWith(QStringLiteral("ISO 3 Letter Code Currency")));
}

void TestLookupBrowses::currenciesSharedListsPerPath()
{
    auto *currencies = open<CurrencyBrowseWindow>(BrowseCurrency());
    currencies->insertButton()->click();
    // A currency with only a code and no name is accepted, unlike the fully blank one in
    // blankEntryRefused.
    currencyForm()->codeEntry()->setText(QStringLiteral("CHF"));
    currencyForm()->okButton()->click();
    QTRY_COMPARE(currencies->list()->rows(), 1);
    auto *categories = open<LookupBrowseWindow>(BrowseCategory());
    categories->newButton()->click();
    lookupForm()->entry()->setText(QStringLiteral("Suppliers"));
    lookupForm()->okButton()->click();
    QTRY_COMPARE(categories->list()->rows(), 1);
    // Every window must close before the data path is changed.
    QVERIFY(m_host->closeAll());

    // The currency file sits in the startup folder, while the lookup file sits in the data path.
    QVERIFY(QFileInfo::exists(m_dir->filePath(QStringLiteral("CURRENCY.tps"))));
    QVERIFY(QFileInfo::exists(m_dir->filePath(QStringLiteral("first/Lookup.tps"))));

    // Another data path: the same currencies, its own (empty) lookup lists.
    usePath(QStringLiteral("second"));
    currencies = open<CurrencyBrowseWindow>(BrowseCurrency());
    QCOMPARE(listed(currencies->list(), CUR::ISO3CODE), QStringList{"CHF"});
    categories = open<LookupBrowseWindow>(BrowseCategory());
    QCOMPARE(categories->list()->rows(), 0);
    QVERIFY(QFileInfo::exists(m_dir->filePath(QStringLiteral("second/Lookup.tps"))));
}

void TestLookupBrowses::frameProceduresRegistered()
{
    // Registration makes each of the four procedures creatable by name; every instance reports its
    // own name and RequestNone, and is deleted without ever being started.
    registerLookupProcedures();
    const QStringList names{"BrowseCategory", "BrowsePCategory", "BrowseLkupFileDL", "BrowseCurrency"};
    for (const QString &name : names) {
        QVERIFY(hasProcedure(name));
        ProcedureWindow *w = createProcedure(name);
        QCOMPARE(w->procedureName(), name);
        QCOMPARE(w->request(), int(RequestNone));
        delete w;
    }
}

// Every window shown is whole (as it is, and at its least size where it has
// one): the category browse and its form, the currency browse and its form,
// and the currency browse in use (the form gone, the name tab, the locator
// typed). With VARN_SCREENSHOTS naming a folder, pictures of them for a person
// to look at.
void TestLookupBrowses::windowsAreWhole()
{
    QCOMPARE(CurrencyAccess->open(), 0);
    // Nine currencies, enough to fill the list that is checked and pictured.
    const char *rows[][2] = {{"AUD", "Australian Dollar"}, {"CAD", "Canadian Dollar"},
                             {"CHF", "Swiss Franc"},       {"EUR", "Euro"},
                             {"GBP", "Pound Sterling"},    {"JPY", "Yen"},
                             {"NOK", "Norwegian Krone"},   {"SEK", "Swedish Krona"},
                             {"USD", "US Dollar"}};
    for (const auto &row : rows) {
        Record r(&currencyDef());
        r.setText(CUR::ISO3CODE, QString::fromLatin1(row[0]));
        r.setText(CUR::CURRENCY, QString::fromLatin1(row[1]));
        QCOMPARE(CurrencyAccess->insert(r), 0);
    }
    CurrencyAccess->close();
    addLookup(LOO::CATEGORY, QStringLiteral("Hardware"));
    addLookup(LOO::CATEGORY, QStringLiteral("Suppliers"));
    auto *categories = open<LookupBrowseWindow>(BrowseCategory());
    QVERIFY(categories);
    // Each window is moved to its own spot in the frame, so that they do not overlap in the shared
    // screenshot.
    categories->subWindow()->move(10, 10);
    VERIFY_WHOLE(categories);
    categories->modifyButton()->click();
    QTRY_VERIFY(lookupForm());
    lookupForm()->subWindow()->move(40, 330);
    VERIFY_WHOLE(lookupForm());
    auto *w = open<CurrencyBrowseWindow>(BrowseCurrency());
    QVERIFY(w);
    w->subWindow()->move(400, 10);
    VERIFY_WHOLE(w);
    // Two Down presses move the highlight to the third row, CHF, which Change then opens.
    QTest::keyClick(w->list()->view(), Qt::Key_Down);
    QTest::keyClick(w->list()->view(), Qt::Key_Down);
    w->changeButton()->click();
    QTRY_VERIFY(currencyForm());
    currencyForm()->subWindow()->move(430, 400);
    VERIFY_WHOLE(currencyForm());
    QVERIFY(saveScreenshot(m_area, QStringLiteral("lookup-windows.png")));
    // Once the form has closed, the browse is re-enabled and checked again on the name tab with
    // "s" typed into its locator.
    currencyForm()->requestClose();
    QTRY_VERIFY(w->subWindow()->isEnabled());
    w->sheet()->setCurrentIndex(1);
    QTest::keyClicks(w->list()->view(), "s");
    VERIFY_WHOLE(w);
    QVERIFY(saveScreenshot(w->subWindow(), QStringLiteral("currency-browse.png")));
}

// QTEST_MAIN creates the application and runs every private slot, with init and cleanup around
// each one; the moc include is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestLookupBrowses)
#include "tst_lookupbrowses.moc"

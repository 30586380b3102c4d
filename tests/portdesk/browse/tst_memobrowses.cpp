// The import/export program's read-only memo browses driven through their
// widgets: key order, tabs and locators, the memo and product details of the
// highlighted record, nothing that writes, the query wizard in filter and
// navigation mode with the kept filter mode, links opened through a stand-in,
// and the frame's Browse menu and toolbar.
#include "framework/browselist.h"
#include "framework/browsemodel.h"
#include "framework/browseview.h"
#include "dialogscript.h"
#include "procedurewindows.h"
#include "dictionary/dictionary.h"
#include "drainevents.h"
#include "framework/guierrorreporter.h"
#include "framework/helpwindow.h"
#include "layoutcheck.h"
#include "mdiframe.h"
#include "portdesk/browse/memobrowse.h"
#include "portdesk/core/portframe.h"
#include "portdesk/core/portsplash.h"
#include "portdesk/core/portstart.h"
#include "appkit/procedures.h"
#include "querykit/querykit.h"
#include "appkit/querytexts.h"
#include "framework/shell.h"
#include "framework/windowhost.h"

#include <QAccessible>
#include <QAction>
#include <QDir>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

using portdesk::MemoBrowseMember;
using portdesk::MemoBrowseWindow;

namespace {

// The three members by number: 0 products, 1 vendors, 2 customers.
const MemoBrowseMember &memberAt(int which)
{
    const MemoBrowseMember *members[] = {&portdesk::browseProductsMemoMember(), &portdesk::browseVendorsMemoMember(),
                                         &portdesk::browseCustomersMemoMember()};
    return *members[which];
}

FileAccess *fileAt(int which)
{
    FileAccess *files[] = {ProductsAccess, VendorsAccess, CustomersAccess};
    return files[which];
}

int nameField(int which)
{
    const int names[] = {PRO::Description, VEN::VendorName, CUS::Company};
    return names[which];
}

int linkField(int which)
{
    const int links[] = {PRO::LLink, VEN::ILink, CUS::ILink};
    return links[which];
}

// A display string or entry as a screen reader reads it: its name and its text.
QStringList said(QWidget *w)
{
    QAccessibleInterface *a = QAccessible::queryAccessibleInterface(w);
    QAccessibleTextInterface *text = a ? a->textInterface() : nullptr;
    if (!text)
        return {};
    // A shown value is heard as "prompt: value": the prompt is compared.
    QString name = a->text(QAccessible::Name);
    const QString value = text->text(0, text->characterCount());
    if (!value.isEmpty() && name.endsWith(QStringLiteral(": ") + value))
        name.chop(value.size() + 2);
    return {name, value};
}

QPushButton *visibleButton(QWidget *window, const QString &name)
{
    for (QPushButton *b : window->findChildren<QPushButton *>())
        if (b->accessibleName() == name && b->isVisibleTo(window))
            return b;
    return nullptr;
}

} // namespace

class TestMemoBrowses : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void opensReadOnlyInKeyOrder_data();
    void opensReadOnlyInKeyOrder();
    void productDetails();
    void tabsAndLocators();
    void queryFilters_data();
    void queryFilters();
    void navigationModeAndKeys();
    void filterModeIsKeptQueryIsNot();
    void linksGoToTheLauncher();
    void laidOutAndNamed_data();
    void laidOutAndNamed();
    void fromTheFramesMenuAndToolbar();
    void reopensAsLeft();

private:
    MemoBrowseWindow *open(int which);
    void add(int which, const QString &name, const QList<QPair<int, QString>> &values = {},
             const QString &memo = QString());
    QStringList listed(MemoBrowseWindow *w, int field) const;
    ProcedureWindow *windowNamed(const QString &procedure) const;
    // Runs the query wizard from the Query button with a query typed by hand.
    void typeQuery(MemoBrowseWindow *w, const QString &query);

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<DialogScript> m_script;
    std::unique_ptr<MdiFrame> m_frame;
    WindowHost *m_host = nullptr;
    GuiErrorReporter m_errors;
};

void TestMemoBrowses::initTestCase()
{
    setGlobalErrors(&m_errors);
    SetQueryWizardTexts();
    KV_SETQWFILEPATHS(std::nullopt, [] { return dataPath(); });
}

void TestMemoBrowses::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_script = std::make_unique<DialogScript>();
    setStartupFolder(m_dir->path());
    DictionaryInit();
    QDir(m_dir->path()).mkpath(QStringLiteral("data"));
    setDataPath(m_dir->filePath(QStringLiteral("data")) + QLatin1Char('/'));
    SetDataFileNames();
    m_frame = std::make_unique<MdiFrame>();
    m_host = &m_frame->host;
    QVERIFY(m_frame->showActive());
}

void TestMemoBrowses::cleanup()
{
    setShellOpener(nullptr);
    const QString problems = m_script->report();
    m_script->clear();
    if (m_host)
        m_host->closeAll();
    m_frame.reset();
    m_host = nullptr;
    DictionaryKill();
    m_script.reset();
    m_dir.reset();
    QVERIFY2(problems.isEmpty(), qPrintable(problems));
}

MemoBrowseWindow *TestMemoBrowses::open(int which)
{
    auto *w = new MemoBrowseWindow(memberAt(which));
    return m_host->start(w) ? w : nullptr;
}

void TestMemoBrowses::add(int which, const QString &name, const QList<QPair<int, QString>> &values,
                          const QString &memo)
{
    FileAccess *file = fileAt(which);
    QCOMPARE(file->open(), 0);
    Record r = file->newRecord();
    r.setText(nameField(which), name);
    for (const auto &[field, value] : values)
        r.setText(field, value);
    r.setMemo(memo);
    QCOMPARE(file->insert(r), 0);
    file->close();
}

QStringList TestMemoBrowses::listed(MemoBrowseWindow *w, int field) const
{
    QStringList out;
    for (int i = 0; i < w->list()->rows(); ++i)
        out << w->list()->model()->record(i).text(field);
    return out;
}

ProcedureWindow *TestMemoBrowses::windowNamed(const QString &procedure) const
{
    return ::windowNamed(*m_host, procedure);
}

void TestMemoBrowses::typeQuery(MemoBrowseWindow *w, const QString &query)
{
    QVERIFY(w->queryButton()->isEnabled());
    w->queryButton()->click();
    QTRY_VERIFY(windowNamed(QStringLiteral("BrowseQBE2")));
    QPushButton *insert = visibleButton(windowNamed(QStringLiteral("BrowseQBE2")), QStringLiteral("Insert"));
    QVERIFY(insert);
    insert->click();
    QTRY_VERIFY(windowNamed(QStringLiteral("KV_QWIZARD")));
    ProcedureWindow *wizard = windowNamed(QStringLiteral("KV_QWIZARD"));
    QTRY_VERIFY(visibleButton(wizard, QStringLiteral("Manual")));
    visibleButton(wizard, QStringLiteral("Manual"))->click();
    auto *text = wizard->findChild<QPlainTextEdit *>();
    QVERIFY(text);
    text->setPlainText(query);
    m_script->answerMessage(QStringLiteral("Save Query"), MessageAnswer::No);
    visibleButton(wizard, QStringLiteral("Finish"))->click();
    QTRY_VERIFY(!windowNamed(QStringLiteral("KV_QWIZARD")));
    QTRY_COMPARE(w->queryText(), query);
}

void TestMemoBrowses::opensReadOnlyInKeyOrder_data()
{
    QTest::addColumn<int>("which");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("headers");
    QTest::addColumn<QString>("link");
    QTest::newRow("products") << 0 << "Browse Products - With Memo"
                              << QStringList{"", "Description", "Price", "Picture"} << "&Local Link";
    QTest::newRow("vendors") << 1 << "Browse Vendors - With Memo"
                             << QStringList{"", "Vendor Name", "Primary ID", "Last Name"} << "&Internet";
    QTest::newRow("customers") << 2 << "Browse Customers - With Memo"
                               << QStringList{"", "Company", "Primary Association", "Last Name"} << "&Internet";
}

// Rows in the name order whatever their case; the memo of the highlighted
// row; the link mark; and no way to insert, change or delete.
void TestMemoBrowses::opensReadOnlyInKeyOrder()
{
    QFETCH(int, which);
    QFETCH(QString, title);
    QFETCH(QStringList, headers);
    QFETCH(QString, link);
    add(which, QStringLiteral("Delta"));
    add(which, QStringLiteral("alpha"), {{linkField(which), QStringLiteral("https://example.org/a")}},
        QStringLiteral("First line\nSecond line"));
    add(which, QStringLiteral("Bravo"), {}, QStringLiteral("Bravo's notes"));

    MemoBrowseWindow *w = open(which);
    QVERIFY(w);
    QCOMPARE(w->windowTitle(), title);
    QCOMPARE(w->linkButton()->text(), link);
    QVERIFY(!HelpWindow::pagePath(w->helpKeyword()).isEmpty());
    BrowseModel *model = w->list()->model();
    QStringList shown;
    for (int c = 0; c < model->columnCount(); ++c)
        shown << model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    QCOMPARE(shown, headers);
    QCOMPARE(listed(w, nameField(which)), (QStringList{"alpha", "Bravo", "Delta"}));
    QCOMPARE(model->columns().at(0).iconNumber(model->record(0)), 1);
    QCOMPARE(model->columns().at(0).iconNumber(model->record(1)), 2);

    // The memo follows the highlight, keys included.
    QTRY_COMPARE(w->memoBox()->toPlainText(), QStringLiteral("First line\nSecond line"));
    QVERIFY(w->memoBox()->isReadOnly());
    QTest::keyClick(w->list()->view(), Qt::Key_Down);
    QTRY_COMPARE(w->memoBox()->toPlainText(), QStringLiteral("Bravo's notes"));
    QTest::keyClick(w->list()->view(), Qt::Key_Down);
    QTRY_VERIFY(w->memoBox()->toPlainText().isEmpty());

    // Read only: the only buttons are link, query, help and close; the keys
    // and the popup that update other lists do nothing here.
    QStringList buttons;
    for (QPushButton *b : w->findChildren<QPushButton *>())
        if (b->isVisibleTo(w))
            buttons << b->text();
    buttons.sort();
    QStringList expected{"&Query", "&Reset", "Close", "Help", link};
    expected.sort();
    QCOMPARE(buttons, expected);
    emit w->list()->view()->customContextMenuRequested(QPoint(4, 4));
    QVERIFY(!w->list()->popupMenu()->isVisible());
    for (int key : {int(Qt::Key_Insert), int(Qt::Key_Delete), int(Qt::Key_Return)})
        QTest::keyClick(w->list()->view(), Qt::Key(key));
    QTest::mouseDClick(w->list()->view()->viewport(), Qt::LeftButton, {},
                       w->list()->view()->visualRect(model->index(0, 1)).center());
    DRAIN_EVENTS();
    QCOMPARE(m_host->windows().size(), 1);
    QCOMPARE(fileAt(which)->open(), 0);
    QCOMPARE(fileAt(which)->table().records().valueOr(-1), 3);
    fileAt(which)->close();
    QCOMPARE(w->list()->rows(), 3);
}

void TestMemoBrowses::productDetails()
{
    add(0, QStringLiteral("Drill"),
        {{PRO::MFG, QStringLiteral("Acme Tools")},
         {PRO::PCategory, QStringLiteral("Hardware")},
         {PRO::ExtendDesc, QStringLiteral("Cordless, two batteries")},
         {PRO::Price, QStringLiteral("1234.5")},
         {PRO::Iso3code1, QStringLiteral("EUR")},
         {PRO::Price3, QStringLiteral("99")},
         {PRO::Iso3code3, QStringLiteral("NOK")},
         {PRO::Date1, QString::number(80000)}},
        QStringLiteral("Keep the receipt."));
    add(0, QStringLiteral("Saw"));
    MemoBrowseWindow *w = open(0);
    QVERIFY(w);
    QCOMPARE(w->sheet()->count(), 1);
    QVERIFY(!w->sheet()->tabBar()->isVisible());
    QTRY_COMPARE(w->detail(QStringLiteral("MFG"))->text(), QStringLiteral("Acme Tools"));
    const QList<QPair<const char *, const char *>> expected = {
        {"MFG", "Acme Tools"}, {"Product Category", "Hardware"}, {"Extended", "Cordless, two batteries"},
        {"Price", "1,234.50"}, {"CC", "EUR"}, {"Price 2", ""}, {"CC 2", ""}, {"Price 3", "99.00"},
        {"CC 3", "NOK"}};
    for (const auto &[name, value] : expected) {
        QLabel *d = w->detail(QString::fromLatin1(name));
        QVERIFY2(d, name);
        QCOMPARE(d->text(), QString::fromLatin1(value));
        // Read as text, under its own name.
        QCOMPARE(said(d), (QStringList{QString::fromLatin1(name), QString::fromLatin1(value)}));
    }
    // The date of the first price, in the locale's short form with a four-digit year.
    const QDate date = QDate(1801, 1, 1).addDays(80000 - 4);
    QVERIFY2(w->detail(QStringLiteral("Date"))->text().contains(QString::number(date.year())),
             qPrintable(w->detail(QStringLiteral("Date"))->text()));
    QCOMPARE(w->memoBox()->toPlainText(), QStringLiteral("Keep the receipt."));
    // The list's price column shows its picture's text.
    QCOMPARE(w->list()->model()->data(w->list()->model()->index(0, 2), Qt::DisplayRole).toString().trimmed(),
             QStringLiteral("1,234.50"));
    w->list()->view()->setCurrentIndex(w->list()->model()->index(1, 1));
    QTRY_VERIFY(w->detail(QStringLiteral("MFG"))->text().isEmpty());
    QVERIFY(w->detail(QStringLiteral("Price"))->text().isEmpty());
    QVERIFY(w->memoBox()->toPlainText().isEmpty());
}

// Each tab has its order and its own locator: typing narrows the list to
// the names that begin with the text, in any case.
void TestMemoBrowses::tabsAndLocators()
{
    add(1, QStringLiteral("Abacus"), {{VEN::PrimaryID, QStringLiteral("c")}, {VEN::LastName, QStringLiteral("Berg")}});
    add(1, QStringLiteral("aBle"), {{VEN::PrimaryID, QStringLiteral("a")}, {VEN::LastName, QStringLiteral("Aas")}});
    add(1, QStringLiteral("Acme"), {{VEN::PrimaryID, QStringLiteral("b")}, {VEN::LastName, QStringLiteral("Cole")}});
    MemoBrowseWindow *w = open(1);
    QVERIFY(w);
    QStringList tabs;
    for (int i = 0; i < w->sheet()->count(); ++i)
        tabs << w->sheet()->tabText(i);
    QCOMPARE(tabs, (QStringList{"&Vendor Names", "Prim&ary ID", "F&ull Name"}));
    QCOMPARE(listed(w, VEN::VendorName), (QStringList{"Abacus", "aBle", "Acme"}));
    w->list()->view()->setFocus();
    QTest::keyClicks(w->list()->view(), QStringLiteral("ab"));
    QCOMPARE(listed(w, VEN::VendorName), (QStringList{"Abacus", "aBle"}));
    QCOMPARE(w->locatorDisplay(0)->text(), QStringLiteral("ab"));
    QCOMPARE(said(w->locatorDisplay(0)), (QStringList{"Loc.", "ab"}));
    QTest::keyClick(w->list()->view(), Qt::Key_Escape);
    QCOMPARE(w->list()->rows(), 3);

    w->sheet()->setCurrentIndex(1);
    QCOMPARE(listed(w, VEN::VendorName), (QStringList{"aBle", "Acme", "Abacus"}));
    w->sheet()->setCurrentIndex(2);
    QCOMPARE(listed(w, VEN::VendorName), (QStringList{"aBle", "Abacus", "Acme"}));
    QTest::keyClicks(w->list()->view(), QStringLiteral("c"));
    QCOMPARE(listed(w, VEN::VendorName), QStringList{"Acme"});
}

void TestMemoBrowses::queryFilters_data()
{
    QTest::addColumn<int>("which");
    QTest::addColumn<QString>("query");
    QTest::newRow("products") << 0 << "PRO:MFG = 'Oslo'";
    QTest::newRow("vendors") << 1 << "ven:City = 'Oslo'";
    QTest::newRow("customers") << 2 << "CUS:City = 'Oslo'";
}

// In filter mode a query over the class's own fields narrows the list
// through its view; Reset brings every record back.
void TestMemoBrowses::queryFilters()
{
    QFETCH(int, which);
    QFETCH(QString, query);
    const int city = which == 0 ? int(PRO::MFG) : which == 1 ? int(VEN::City) : int(CUS::City);
    add(which, QStringLiteral("Acme"), {{city, QStringLiteral("Oslo")}});
    add(which, QStringLiteral("Bolt"), {{city, QStringLiteral("Rome")}});
    add(which, QStringLiteral("Crane"), {{city, QStringLiteral("Oslo")}});
    QVERIFY(m_host->iniFile().setValue(memberAt(which).procedure, u"QwFilterStatus", QStringLiteral("1")));

    MemoBrowseWindow *w = open(which);
    QVERIFY(w);
    QVERIFY(w->filterToggle()->isChecked());
    QCOMPARE(w->list()->rows(), 3); // no query yet
    QVERIFY(!w->resetButton()->isEnabled());
    typeQuery(w, query);
    QTRY_COMPARE(listed(w, nameField(which)), (QStringList{"Acme", "Crane"}));
    QCOMPARE(w->queryDescDisplay()->text(), query);
    QCOMPARE(said(w->queryDescDisplay()), (QStringList{"Query", query}));
    QVERIFY(w->resetButton()->isEnabled());
    for (int i = 0; i < 4; ++i)
        QVERIFY(!w->navigationButton(i)->isEnabled());
    // The locator narrows what the query left.
    w->list()->view()->setFocus();
    QTest::keyClicks(w->list()->view(), QStringLiteral("c"));
    QTRY_COMPARE(listed(w, nameField(which)), QStringList{"Crane"});
    QTest::keyClick(w->list()->view(), Qt::Key_Escape);
    QTRY_COMPARE(w->list()->rows(), 2);

    w->resetButton()->click();
    QCOMPARE(w->list()->rows(), 3);
    QVERIFY(w->queryDescDisplay()->text().isEmpty());
    QVERIFY(!w->resetButton()->isEnabled());
    QVERIFY(w->filterToggle()->isChecked());
}

// Navigation mode: the list stays whole and the buttons step through the
// matching records in the order of the current tab; the toggle switches to
// filtering and back; cancelling the wizard keeps the query.
void TestMemoBrowses::navigationModeAndKeys()
{
    const QList<std::array<const char *, 3>> vendors = {
        {"Acme", "Oslo", "Eide"}, {"Bolt", "Rome", "Dahl"}, {"Crane", "Oslo", "Aas"},
        {"Dyno", "Oslo", "Berg"}, {"Elm", "Rome", "Cole"}};
    for (const auto &[name, city, last] : vendors)
        add(1, QString::fromLatin1(name), {{VEN::City, QString::fromLatin1(city)}, {VEN::LastName, QString::fromLatin1(last)}},
            QStringLiteral("Memo of ") + QString::fromLatin1(name));
    MemoBrowseWindow *w = open(1);
    QVERIFY(w);
    QVERIFY(!w->filterToggle()->isChecked()); // no "QwFilterStatus": off
    for (int i = 0; i < 4; ++i)
        QVERIFY(!w->navigationButton(i)->isEnabled());
    // The list's own keys move the highlight and the memo follows.
    QTest::keyClick(w->list()->view(), Qt::Key_End);
    QTRY_COMPARE(w->list()->currentRecord().text(VEN::VendorName), QStringLiteral("Elm"));
    QTRY_COMPARE(w->memoBox()->toPlainText(), QStringLiteral("Memo of Elm"));
    QTest::keyClick(w->list()->view(), Qt::Key_Home);
    QTRY_COMPARE(w->list()->currentRecord().text(VEN::VendorName), QStringLiteral("Acme"));

    w->list()->view()->setCurrentIndex(w->list()->model()->index(2, 1)); // Crane
    typeQuery(w, QStringLiteral("ven:City = 'Oslo'"));
    QCOMPARE(w->list()->rows(), 5);
    QTRY_COMPARE(w->list()->currentRecord().text(VEN::VendorName), QStringLiteral("Acme"));
    for (int i = 0; i < 4; ++i)
        QTRY_VERIFY(w->navigationButton(i)->isEnabled());
    w->navigationButton(2)->click();
    QTRY_COMPARE(w->list()->currentRecord().text(VEN::VendorName), QStringLiteral("Crane"));
    QTRY_COMPARE(w->memoBox()->toPlainText(), QStringLiteral("Memo of Crane"));
    w->navigationButton(3)->click();
    QTRY_COMPARE(w->list()->currentRecord().text(VEN::VendorName), QStringLiteral("Dyno"));
    w->navigationButton(1)->click();
    QTRY_COMPARE(w->list()->currentRecord().text(VEN::VendorName), QStringLiteral("Crane"));

    // Another tab keeps the query; "last" is last in that tab's order.
    w->sheet()->setCurrentIndex(2); // by last name: Aas, Berg, Cole, Dahl, Eide
    QTRY_VERIFY(w->navigationButton(3)->isEnabled());
    w->navigationButton(3)->click();
    QTRY_COMPARE(w->list()->currentRecord().text(VEN::VendorName), QStringLiteral("Acme"));
    QTRY_VERIFY(w->navigationButton(0)->isEnabled());
    w->navigationButton(0)->click();
    QTRY_COMPARE(w->list()->currentRecord().text(VEN::VendorName), QStringLiteral("Crane"));

    // The toggle: only the matches, navigation off; and back.
    w->filterToggle()->click();
    QTRY_COMPARE(listed(w, VEN::VendorName), (QStringList{"Crane", "Dyno", "Acme"}));
    QVERIFY(!w->navigationButton(2)->isEnabled());
    w->filterToggle()->click();
    QTRY_COMPARE(w->list()->rows(), 5);
    QVERIFY(w->navigationButton(2)->isEnabled());

    // The wizard cancelled: the query and its description stay.
    w->queryButton()->click();
    QTRY_VERIFY(windowNamed(QStringLiteral("BrowseQBE2")));
    ProcedureWindow *chooser = windowNamed(QStringLiteral("BrowseQBE2"));
    chooser->finish(ResponseCancelled);
    QTRY_VERIFY(!windowNamed(QStringLiteral("BrowseQBE2")));
    QTRY_VERIFY(w->isEnabled());
    QCOMPARE(w->queryText(), QStringLiteral("ven:City = 'Oslo'"));
    QCOMPARE(w->queryDescDisplay()->text(), QStringLiteral("ven:City = 'Oslo'"));
    QVERIFY(w->resetButton()->isEnabled());
}

// The filter mode outlives the window through "QwFilterStatus"; the query
// does not.
void TestMemoBrowses::filterModeIsKeptQueryIsNot()
{
    add(2, QStringLiteral("Acme"), {{CUS::City, QStringLiteral("Oslo")}});
    add(2, QStringLiteral("Bolt"), {{CUS::City, QStringLiteral("Rome")}});
    MemoBrowseWindow *w = open(2);
    QVERIFY(w);
    w->filterToggle()->click();
    typeQuery(w, QStringLiteral("CUS:City = 'Rome'"));
    QTRY_COMPARE(listed(w, CUS::Company), QStringList{"Bolt"});
    w->closeButton()->click();
    QTRY_VERIFY(!windowNamed(QStringLiteral("BrowseCustomersMemo")));
    QCOMPARE(m_host->iniFile().value(u"BrowseCustomersMemo", u"QwFilterStatus"), QStringLiteral("1"));

    w = open(2);
    QVERIFY(w);
    QVERIFY(w->filterToggle()->isChecked());
    QVERIFY(w->queryText().isEmpty());
    QCOMPARE(w->list()->rows(), 2);
    w->filterToggle()->click();
    w->closeButton()->click();
    QTRY_VERIFY(!windowNamed(QStringLiteral("BrowseCustomersMemo")));
    QCOMPARE(m_host->iniFile().value(u"BrowseCustomersMemo", u"QwFilterStatus"), QStringLiteral("0"));
}

// The link button hands the highlighted record's own link to the desktop's
// launcher (a stand-in here) as a URL: a web address as it is, a path as a
// file URL, so text in a link is never run as a command; a blank link and
// an empty list open nothing.
void TestMemoBrowses::linksGoToTheLauncher()
{
    QList<QUrl> opened;
    setShellOpener([&opened](const QUrl &url) {
        opened << url;
        return true;
    });
    MemoBrowseWindow *empty = open(1);
    QVERIFY(empty);
    QVERIFY(!empty->linkButton()->isEnabled());
    empty->closeButton()->click();
    QTRY_VERIFY(!windowNamed(QStringLiteral("BrowseVendorsMemo")));

    add(1, QStringLiteral("Acme"),
        {{VEN::ILink, QStringLiteral("https://acme.example.org/")}, {VEN::LLink, QStringLiteral("/not/this")}});
    add(1, QStringLiteral("Blank"), {{VEN::LLink, QStringLiteral("https://local.example.org/")}});
    add(1, QStringLiteral("Cmd"), {{VEN::ILink, QStringLiteral("touch /tmp/x; echo done")}});
    MemoBrowseWindow *w = open(1);
    QVERIFY(w);
    QVERIFY(w->linkButton()->isEnabled());
    QCOMPARE(w->linkButton()->toolTip(), QStringLiteral("Launch Browser and Connect to Internet"));
    w->linkButton()->click();
    QCOMPARE(opened, QList<QUrl>{QUrl(QStringLiteral("https://acme.example.org/"))});
    w->list()->view()->setCurrentIndex(w->list()->model()->index(1, 1));
    w->linkButton()->click();
    QCOMPARE(opened.size(), 1); // the vendor's local link is not its internet link
    w->list()->view()->setCurrentIndex(w->list()->model()->index(2, 1));
    w->linkButton()->click();
    QCOMPARE(opened.size(), 2);
    QVERIFY(opened.last().isLocalFile());
    QVERIFY(opened.last().toLocalFile().endsWith(QStringLiteral("touch /tmp/x; echo done")));

    // A product's link is its local link.
    add(0, QStringLiteral("Drill"), {{PRO::LLink, QStringLiteral("manuals\\drill.html")},
                                     {PRO::ILink, QStringLiteral("https://not.this/")}});
    MemoBrowseWindow *p = open(0);
    QVERIFY(p);
    p->linkButton()->click();
    QCOMPARE(opened.size(), 3);
    QVERIFY(opened.last().toLocalFile().endsWith(QStringLiteral("manuals/drill.html")));
}

void TestMemoBrowses::laidOutAndNamed_data()
{
    QTest::addColumn<int>("which");
    QTest::addColumn<QString>("picture");
    QTest::newRow("products") << 0 << "browse-products-memo.png";
    QTest::newRow("vendors") << 1 << "browse-vendors-memo.png";
    QTest::newRow("customers") << 2 << "browse-customers-memo.png";
}

// Every control sits whole inside the window and has a name a screen
// reader gives; the window keeps the size limits of its kind. With
// VARN_SCREENSHOTS naming a folder, a picture of each window for a person
// to look at.
void TestMemoBrowses::laidOutAndNamed()
{
    QFETCH(int, which);
    QFETCH(QString, picture);
    add(which, QStringLiteral("Northern Lights Trading"),
        {{linkField(which), QStringLiteral("https://example.org/")}}, QStringLiteral("Pays within 30 days.\nAsk for Kari."));
    add(which, QStringLiteral("Bolt & Nut"));
    MemoBrowseWindow *w = open(which);
    QVERIFY(w);
    QTRY_VERIFY(w->isVisible());
    DRAIN_EVENTS(); // the layout settles before it is measured
    QCOMPARE(cutOff(w), QString());
    for (QAbstractButton *b : w->findChildren<QAbstractButton *>()) {
        if (!b->isVisibleTo(w) || qobject_cast<QTabBar *>(b->parentWidget()))
            continue;
        QAccessibleInterface *a = QAccessible::queryAccessibleInterface(b);
        QVERIFY2(a && !a->text(QAccessible::Name).isEmpty(), qPrintable(b->toolTip()));
    }
    for (QWidget *c : QList<QWidget *>{w->list()->view(), w->sheet(), w->memoBox(), w->queryDescDisplay(),
                                      w->locatorDisplay(0)}) {
        QAccessibleInterface *a = QAccessible::queryAccessibleInterface(c);
        QVERIFY2(a && !a->text(QAccessible::Name).isEmpty(), c->metaObject()->className());
    }
    // The list's cells are read as text, the mark column by what it means.
    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(w->list()->view());
    QAccessibleTableInterface *table = list ? list->tableInterface() : nullptr;
    QVERIFY(table);
    QCOMPARE(table->cellAt(0, 0)->text(QAccessible::Name), QStringLiteral("No link"));
    QCOMPARE(table->cellAt(1, 0)->text(QAccessible::Name), QStringLiteral("Link: https://example.org/"));
    QCOMPARE(table->cellAt(1, 1)->text(QAccessible::Name), QStringLiteral("Northern Lights Trading"));
    QCOMPARE(said(w->memoBox()).value(1), QString());
    w->list()->view()->setCurrentIndex(w->list()->model()->index(1, 1));
    QTRY_COMPARE(said(w->memoBox()).value(1), QStringLiteral("Pays within 30 days.\nAsk for Kari."));

    // The window cannot be made smaller than its least size (for vendors and
    // customers the size it opens with, every column of the list shown);
    // products also have a greatest size.
    const QSize opened = w->size();
    const QSize frame = w->subWindow()->size() - w->size();
    if (which != 0)
        QVERIFY(w->minimumWidth() >= w->list()->view()->neededWidth());
    w->subWindow()->resize(80, 60);
    QTRY_COMPARE(w->size(), w->minimumSize());
    DRAIN_EVENTS();
    QCOMPARE(cutOff(w), QString());
    w->subWindow()->resize(4000, 3000);
    if (which == 0)
        QTRY_COMPARE(w->height(), w->maximumHeight());
    else
        QTRY_VERIFY(w->height() > opened.height());
    w->subWindow()->resize(opened + frame);
    QTRY_COMPARE(w->size(), opened);

    const QString folder = qEnvironmentVariable("VARN_SCREENSHOTS");
    if (!folder.isEmpty()) {
        w->subWindow()->move(0, 0);
        DRAIN_EVENTS();
        QVERIFY(w->subWindow()->grab().save(QDir(folder).filePath(picture)));
    }
}

// The frame's Browse menu and toolbar open the three browses, each beside
// the others.
void TestMemoBrowses::fromTheFramesMenuAndToolbar()
{
    // This test runs the program's own start-up in a folder of its own.
    m_host->closeAll();
    m_frame.reset();
    m_host = nullptr;
    DictionaryKill();
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_dir->path()));
    setStartupFolder(QString());
    setDataPath(QString());
    portdesk::registerBrowseProcedures();
    portdesk::programStartUp();
    QCOMPARE(PathsAccess->open(), 0);
    Record path = PathsAccess->newRecord();
    path.setText(PAT::PathName, m_dir->path() + u'/');
    path.setText(PAT::PathDesc, u"Here");
    QCOMPARE(PathsAccess->insert(path), 0);
    PathsAccess->close();

    auto *frame = new portdesk::ImportExportFrame;
    frame->open();
    portdesk::SplashWindow *splash = nullptr;
    QTRY_VERIFY((splash = qobject_cast<portdesk::SplashWindow *>(frame->host().activeWindow())));
    QTest::mouseClick(splash, Qt::LeftButton);
    BrowseWindow *table = nullptr;
    QTRY_VERIFY((table = qobject_cast<BrowseWindow *>(frame->host().activeWindow()))
                && table->procedureName() == QStringLiteral("OpenPathsTable"));
    QTRY_VERIFY(table->list()->rows() > 0);
    for (QPushButton *b : table->findChildren<QPushButton *>())
        if (b->text() == QStringLiteral("&Select Path"))
            b->click();
    QTRY_VERIFY(frame->isReady());

    auto opened = [frame](const QString &procedure) -> MemoBrowseWindow * {
        for (ProcedureWindow *w : frame->host().windows())
            if (w->procedureName() == procedure && !w->isClosed())
                return qobject_cast<MemoBrowseWindow *>(w);
        return nullptr;
    };
    const QList<QPair<QString, QString>> items = {{"&Products", "BrowseProductsMemo"},
                                                  {"&Vendors", "BrowseVendorsMemo"},
                                                  {"&Customers", "BrowseCustomersMemo"}};
    for (const auto &[text, procedure] : items) {
        QAction *item = nullptr;
        for (QAction *a : frame->menu(2)->actions())
            if (a->text() == text)
                item = a;
        QVERIFY2(item && item->isEnabled(), qPrintable(text));
        item->trigger();
        QTRY_VERIFY2(opened(procedure), qPrintable(procedure));
    }
    // Three at once, each usable.
    for (const auto &[text, procedure] : items)
        QVERIFY(opened(procedure)->isEnabled());
    opened(QStringLiteral("BrowseVendorsMemo"))->closeButton()->click();
    QTRY_VERIFY(!opened(QStringLiteral("BrowseVendorsMemo")));

    QAction *tool = nullptr;
    for (QAction *a : frame->toolBar()->actions())
        if (a->toolTip() == QStringLiteral("Browse - Vendors"))
            tool = a;
    QVERIFY(tool && tool->isEnabled());
    tool->trigger();
    QTRY_VERIFY(opened(QStringLiteral("BrowseVendorsMemo")));
    // Started beside the frame: its menu stays usable.
    QVERIFY(frame->menu(2)->actions().first()->isEnabled());

    for (ProcedureWindow *w : frame->host().windows())
        w->finish(ResponseCancelled);
    QTRY_VERIFY(frame->host().windows().isEmpty());
    delete frame;
    DRAIN_EVENTS();
    portdesk::programCloseDown();
    QDir::setCurrent(before);
    DictionaryInit(); // cleanup() releases it again
}

// Opened again, the products browse comes back at the size it was closed
// with, its controls filling the window (the widening its list got on the
// first opening is kept).
void TestMemoBrowses::reopensAsLeft()
{
    add(0, QStringLiteral("Lantern"), {{PRO::PictureFile, QStringLiteral("/pictures/lantern.png")}});
    MemoBrowseWindow *w = open(0);
    QVERIFY(w);
    QTRY_VERIFY(w->isVisible());
    DRAIN_EVENTS();
    const QSize sub = w->subWindow()->size();
    const QSize inside = w->size();
    m_host->closeAll();
    QTRY_VERIFY(m_host->windows().isEmpty());
    w = open(0);
    QVERIFY(w);
    QTRY_VERIFY(w->isVisible());
    DRAIN_EVENTS();
    QCOMPARE(w->subWindow()->size(), sub);
    QVERIFY2(w->width() >= inside.width(), qPrintable(QStringLiteral("%1 < %2").arg(w->width()).arg(inside.width())));
    QCOMPARE(w->height(), inside.height());
}

QTEST_MAIN(TestMemoBrowses)
#include "tst_memobrowses.moc"

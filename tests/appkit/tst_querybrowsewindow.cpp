// The one browse window as each program's browses use it, driven through
// their widgets: orders, tabs and locators, the product details and the memo
// of the highlighted record, the query wizard in filter and navigation mode
// and the kept filter mode.
#include "querybrowsefixture.h"

#include "drainevents.h"
#include "layoutcheck.h"
#include "screenshots.h"

#include "portdesk/browse/memobrowse.h"
#include "varmain/records/querybrowses.h"

#include <QLabel>
#include <QMdiSubWindow>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>

namespace {

using DataFile = QueryBrowseMember::DataFile;

FileAccess *fileOf(const QueryBrowseMember &m)
{
    switch (m.file) {
    case DataFile::Products: return ProductsAccess;
    case DataFile::Vendors: return VendorsAccess;
    case DataFile::Customers: return CustomersAccess;
    }
    return nullptr;
}

int nameField(const QueryBrowseMember &m)
{
    const int names[] = {PRO::Description, VEN::VendorName, CUS::Company};
    return names[int(m.file)];
}

// The field the queries here ask for: a product's manufacturer, a vendor's
// or customer's city.
int placeField(const QueryBrowseMember &m)
{
    const int places[] = {PRO::MFG, VEN::City, CUS::City};
    return places[int(m.file)];
}

// Vendors and Customers number their shared fields alike up to the date.
static_assert(int(VEN::PrimaryID) == int(CUS::PrimaryID) && int(VEN::LastName) == int(CUS::LastName));

// Every browse of both programs that these tests open.
QList<const QueryBrowseMember *> allMembers()
{
    return {&browseProductsMember(),
            &browseProductsMemoMember(),
            &browseVendorsMember(),
            &browseVendorsEmailMember(),
            &browseVendorsMemoMember(),
            &browseCustomersMember(),
            &browseCustomersEmailMember(),
            &browseCustomersMemoMember(),
            &selectVendorsMFGMember(),
            &portdesk::browseProductsMemoMember(),
            &portdesk::browseVendorsMemoMember(),
            &portdesk::browseCustomersMemoMember()};
}

} // namespace

class TestQueryBrowseWindow : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { m.initTestCase(); }
    void init() { QVERIFY(m.init()); }
    void cleanup()
    {
        const QString problems = m.cleanup();
        QVERIFY2(problems.isEmpty(), qPrintable(problems));
    }

    void tabsAndLocators_data();
    void tabsAndLocators();
    void productDetails_data();
    void productDetails();
    void memoFollowsHighlight_data();
    void memoFollowsHighlight();
    void filterMode_data();
    void filterMode();
    void navigationMode_data();
    void navigationMode();
    void wholeAtLeastSize_data();
    void wholeAtLeastSize();

private:
    // A record of the member's file named `name`, with further field values
    // and a memo.
    void add(const QueryBrowseMember &member, const QString &name, const QList<QPair<int, QString>> &values = {},
             const QString &memo = QString());

    QueryBrowseFixture m;
};

void TestQueryBrowseWindow::add(const QueryBrowseMember &member, const QString &name,
                                const QList<QPair<int, QString>> &values, const QString &memo)
{
    FileAccess *file = fileOf(member);
    QCOMPARE(file->open(), 0);
    Record r = file->newRecord();
    r.setText(nameField(member), name);
    for (const auto &[field, value] : values)
        r.setText(field, value);
    r.setMemo(memo);
    QCOMPARE(file->insert(r), 0);
    file->close();
}

void TestQueryBrowseWindow::tabsAndLocators_data()
{
    QTest::addColumn<const QueryBrowseMember *>("member");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("tabs");
    QTest::addColumn<QString>("link");
    QTest::addColumn<bool>("reports");
    QTest::addColumn<QString>("locator");
    const QStringList vendorTabs{"&Vendor Names", "Prim&ary ID", "F&ull Name"};
    const QStringList customerTabs{"Cust&omer", "Prim&ary ID", "F&ull Name"};
    QTest::newRow("main vendors") << &browseVendorsMember() << "Browse Vendors" << vendorTabs << "&Internet" << true
                                  << "Locator";
    QTest::newRow("main vendor e-mail") << &browseVendorsEmailMember() << "Browse Vendor Email Addresses" << vendorTabs
                                        << "&Email" << false << "Locator";
    QTest::newRow("main customers") << &browseCustomersMember() << "Browse Customers " << customerTabs << "&Internet"
                                    << true << "Locator";
    QTest::newRow("main customer e-mail")
        << &browseCustomersEmailMember() << "Browse Customer Email Addresses"
        << QStringList{"Cus&tomer", "Prim&ary ID", "F&ull Name"} << "&Email" << false << "Locator";
    QTest::newRow("main vendors memo") << &browseVendorsMemoMember()
                                       << "Browse Vendors - With Memo and Copy to Customers" << vendorTabs
                                       << "&Internet" << false << "Loc.";
    QTest::newRow("main customers memo") << &browseCustomersMemoMember()
                                         << "Browse Customers - With Memo and Copy to Vendors" << customerTabs
                                         << "&Internet" << false << "Loc.";
    QTest::newRow("import/export vendors") << &portdesk::browseVendorsMemoMember() << "Browse Vendors - With Memo"
                                           << vendorTabs << "&Internet" << false << "Loc.";
    QTest::newRow("import/export customers") << &portdesk::browseCustomersMemoMember() << "Browse Customers - With Memo"
                                             << customerTabs << "&Internet" << false << "Loc.";
}

// Each tab has its order and its own locator: typing narrows the list to
// the records whose field begins with the text, in any case.
void TestQueryBrowseWindow::tabsAndLocators()
{
    QFETCH(const QueryBrowseMember *, member);
    QFETCH(QString, title);
    QFETCH(QStringList, tabs);
    QFETCH(QString, link);
    QFETCH(bool, reports);
    QFETCH(QString, locator);
    const int primary = VEN::PrimaryID, last = VEN::LastName;
    add(*member, QStringLiteral("Delta"), {{primary, QStringLiteral("b")}, {last, QStringLiteral("Cole")}});
    add(*member, QStringLiteral("alpha"), {{primary, QStringLiteral("c")}, {last, QStringLiteral("Berg")}});
    add(*member, QStringLiteral("Bravo"), {{primary, QStringLiteral("a")}, {last, QStringLiteral("Aas")}});
    add(*member, QStringLiteral("Alto"), {{primary, QStringLiteral("d")}, {last, QStringLiteral("Dahl")}});
    const int name = nameField(*member);

    QueryBrowseWindow *w = m.open(*member);
    QVERIFY(w);
    QCOMPARE(w->windowTitle(), title);
    QCOMPARE(w->linkButton()->text(), link);
    QCOMPARE(w->reportsButton() != nullptr, reports);
    QVERIFY(!w->selectButton()->isVisible());
    QStringList shown;
    for (int i = 0; i < w->sheet()->count(); ++i)
        shown << w->sheet()->tabText(i);
    QCOMPARE(shown, tabs);
    // A first start: navigation mode, no query.
    QVERIFY(!w->filterToggle()->isChecked());
    QVERIFY(w->queryButton()->isEnabled());
    QVERIFY(!w->resetButton()->isEnabled());
    for (int i = 0; i < 4; ++i)
        QVERIFY(!w->navigationButton(i)->isEnabled());

    QCOMPARE(listed(w, name), (QStringList{"alpha", "Alto", "Bravo", "Delta"}));
    w->list()->view()->setFocus();
    QTest::keyClicks(w->list()->view(), QStringLiteral("aL"));
    QCOMPARE(listed(w, name), (QStringList{"alpha", "Alto"}));
    QCOMPARE(w->locatorDisplay(0)->text(), QStringLiteral("aL"));
    QCOMPARE(said(w->locatorDisplay(0)), (QStringList{locator, "aL"}));
    QTest::keyClick(w->list()->view(), Qt::Key_Escape);
    QCOMPARE(w->list()->rows(), 4);

    w->sheet()->setCurrentIndex(1);
    QCOMPARE(listed(w, name), (QStringList{"Bravo", "Delta", "alpha", "Alto"}));
    QTest::keyClicks(w->list()->view(), QStringLiteral("C"));
    QCOMPARE(listed(w, name), QStringList{"alpha"});
    QCOMPARE(w->locatorDisplay(1)->text(), QStringLiteral("C"));
    QTest::keyClick(w->list()->view(), Qt::Key_Escape);
    w->sheet()->setCurrentIndex(2);
    QCOMPARE(listed(w, name), (QStringList{"Bravo", "alpha", "Delta", "Alto"}));
    QTest::keyClicks(w->list()->view(), QStringLiteral("c"));
    QCOMPARE(listed(w, name), QStringList{"Delta"});
    QTest::keyClick(w->list()->view(), Qt::Key_Escape);
    w->sheet()->setCurrentIndex(0);
    QTest::keyClicks(w->list()->view(), QStringLiteral("b"));
    QCOMPARE(listed(w, name), QStringList{"Bravo"});
}

void TestQueryBrowseWindow::productDetails_data()
{
    QTest::addColumn<const QueryBrowseMember *>("member");
    QTest::addColumn<bool>("picture");
    QTest::newRow("main products") << &browseProductsMember() << true;
    QTest::newRow("main products memo") << &browseProductsMemoMember() << false;
    QTest::newRow("import/export products memo") << &portdesk::browseProductsMemoMember() << false;
}

// The highlighted product's details under the list, each read as text
// under its own name; the picture beside them where the browse has one.
void TestQueryBrowseWindow::productDetails()
{
    QFETCH(const QueryBrowseMember *, member);
    QFETCH(bool, picture);
    add(*member, QStringLiteral("Drill"),
        {{PRO::MFG, QStringLiteral("Acme Tools")},
         {PRO::PCategory, QStringLiteral("Hardware")},
         {PRO::ExtendDesc, QStringLiteral("Cordless, two batteries")},
         {PRO::Price, QStringLiteral("1234.5")},
         {PRO::Iso3code1, QStringLiteral("EUR")},
         {PRO::Price3, QStringLiteral("99")},
         {PRO::Iso3code3, QStringLiteral("NOK")},
         {PRO::Date1, QString::number(80000)},
         {PRO::LLink, QStringLiteral("/tmp/drill.html")}},
        QStringLiteral("Keep the receipt."));
    add(*member, QStringLiteral("Saw"));
    QueryBrowseWindow *w = m.open(*member);
    QVERIFY(w);
    QCOMPARE(w->sheet()->count(), 1);
    QVERIFY(!w->sheet()->tabBar()->isVisible());
    QCOMPARE(listed(w, PRO::Description), (QStringList{"Drill", "Saw"}));
    // The icon column: green with a link, red without.
    BrowseModel *model = w->list()->model();
    QVERIFY(!model->data(model->index(0, 0), Qt::DecorationRole).isNull());
    QVERIFY(model->data(model->index(0, 0), Qt::DecorationRole) != model->data(model->index(1, 0), Qt::DecorationRole));

    QVERIFY(w->detail(QStringLiteral("MFG")));
    QTRY_COMPARE(w->detail(QStringLiteral("MFG"))->text(), QStringLiteral("Acme Tools"));
    const QList<QPair<const char *, const char *>> expected = {{"MFG", "Acme Tools"},
                                                               {"Product Category", "Hardware"},
                                                               {"Extended", "Cordless, two batteries"},
                                                               {"Price", "1,234.50"},
                                                               {"CC", "EUR"},
                                                               {"Price 2", ""},
                                                               {"CC 2", ""},
                                                               {"Price 3", "99.00"},
                                                               {"CC 3", "NOK"}};
    for (const auto &[name, value] : expected) {
        QLabel *d = w->detail(QString::fromLatin1(name));
        QVERIFY2(d, name);
        QCOMPARE(d->text(), QString::fromLatin1(value));
        QCOMPARE(said(d), (QStringList{QString::fromLatin1(name), QString::fromLatin1(value)}));
    }
    // The date of the first price, in the locale's short form with a four-digit year.
    const QDate date = QDate(1801, 1, 1).addDays(80000 - 4);
    QVERIFY2(w->detail(QStringLiteral("Date"))->text().contains(QString::number(date.year())),
             qPrintable(w->detail(QStringLiteral("Date"))->text()));
    if (w->memoBox())
        QCOMPARE(w->memoBox()->toPlainText(), QStringLiteral("Keep the receipt."));
    bool hasPicture = false;
    for (QLabel *l : w->findChildren<QLabel *>())
        hasPicture = hasPicture || l->accessibleName() == QStringLiteral("Picture");
    QCOMPARE(hasPicture, picture);
    // The list's price column shows its picture's text.
    QCOMPARE(model->data(model->index(0, 2), Qt::DisplayRole).toString().trimmed(), QStringLiteral("1,234.50"));

    w->list()->view()->setCurrentIndex(model->index(1, 1));
    QTRY_VERIFY(w->detail(QStringLiteral("MFG"))->text().isEmpty());
    QVERIFY(w->detail(QStringLiteral("Price"))->text().isEmpty());
    if (w->memoBox())
        QVERIFY(w->memoBox()->toPlainText().isEmpty());
}

void TestQueryBrowseWindow::memoFollowsHighlight_data()
{
    QTest::addColumn<const QueryBrowseMember *>("member");
    QTest::addColumn<int>("fieldRecords");
    QTest::addColumn<QString>("name");
    // The main program's vendor and customer memo browses offer the fields
    // of both files.
    QTest::newRow("main products") << &browseProductsMemoMember() << 48 << "Memo";
    QTest::newRow("main vendors") << &browseVendorsMemoMember() << 60 << "Memo or Notes";
    QTest::newRow("main customers") << &browseCustomersMemoMember() << 60 << "Memo or Notes";
    QTest::newRow("import/export products") << &portdesk::browseProductsMemoMember() << 48 << "Memo";
    QTest::newRow("import/export vendors") << &portdesk::browseVendorsMemoMember() << 31 << "Memo or Notes";
    QTest::newRow("import/export customers") << &portdesk::browseCustomersMemoMember() << 29 << "Memo or Notes";
}

// The memo box follows the highlight, by keys and by selection, blank for a
// record without a memo; it is read-only, named as its tip says, and there
// is no Reports button.
void TestQueryBrowseWindow::memoFollowsHighlight()
{
    QFETCH(const QueryBrowseMember *, member);
    QFETCH(int, fieldRecords);
    QFETCH(QString, name);
    add(*member, QStringLiteral("Alpha"), {}, QStringLiteral("Line one\nLine two"));
    add(*member, QStringLiteral("Bravo"), {}, QStringLiteral("Bravo's notes"));
    add(*member, QStringLiteral("Delta"));
    QueryBrowseWindow *w = m.open(*member);
    QVERIFY(w);
    QVERIFY(w->memoBox());
    QVERIFY(!w->reportsButton());
    QVERIFY(w->memoBox()->isReadOnly());
    QCOMPARE(w->memoBox()->accessibleName(), name);
    QCOMPARE(w->memoBox()->toolTip(), name);
    QTRY_COMPARE(w->memoBox()->toPlainText(), QStringLiteral("Line one\nLine two"));
    QTest::keyClick(w->list()->view(), Qt::Key_Down);
    QTRY_COMPARE(w->memoBox()->toPlainText(), QStringLiteral("Bravo's notes"));
    QTest::keyClick(w->list()->view(), Qt::Key_Down);
    QTRY_VERIFY(w->memoBox()->toPlainText().isEmpty());
    w->list()->view()->setCurrentIndex(w->list()->model()->index(0, 1));
    QTRY_COMPARE(w->memoBox()->toPlainText(), QStringLiteral("Line one\nLine two"));

    KVQW_FIELDSQUEUE q;
    qint32 error = 0;
    KV_ADDFIELDSQUEUEDATA(q, error, member->queryFields());
    QCOMPARE(error, 0);
    QCOMPARE(int(q.size()), fieldRecords);
}

void TestQueryBrowseWindow::filterMode_data()
{
    QTest::addColumn<const QueryBrowseMember *>("member");
    QTest::newRow("main vendors") << &browseVendorsMember();
    QTest::newRow("main products") << &browseProductsMember();
    QTest::newRow("import/export products") << &portdesk::browseProductsMemoMember();
    QTest::newRow("import/export vendors") << &portdesk::browseVendorsMemoMember();
    QTest::newRow("import/export customers") << &portdesk::browseCustomersMemoMember();
}

// In filter mode a query over the class's own fields narrows the list
// through its view, the locator narrows what the query left, Reset brings
// every record back. The mode outlives the window through the member's own
// "QwFilterStatus"; the query does not.
void TestQueryBrowseWindow::filterMode()
{
    QFETCH(const QueryBrowseMember *, member);
    const int place = placeField(*member);
    const QString field = fileOf(*member)->def()->qualifiedName(place);
    const QString oslo = field + QStringLiteral(" = 'Oslo'");
    add(*member, QStringLiteral("Acme"), {{place, QStringLiteral("Oslo")}});
    add(*member, QStringLiteral("Bolt"), {{place, QStringLiteral("Rome")}});
    add(*member, QStringLiteral("Crane"), {{place, QStringLiteral("Oslo")}});
    QVERIFY(m.host->iniFile().setValue(member->procedure, u"QwFilterStatus", QStringLiteral("1")));
    const int name = nameField(*member);

    QueryBrowseWindow *w = m.open(*member);
    QVERIFY(w);
    // Saved filter mode, but a browse opens without a query: every record.
    QVERIFY(w->filterToggle()->isChecked());
    QCOMPARE(w->list()->rows(), 3);
    QVERIFY(!w->resetButton()->isEnabled());
    m.typeQuery(w, oslo);
    QCOMPARE(w->queryText(), oslo);
    QTRY_COMPARE(listed(w, name), (QStringList{"Acme", "Crane"}));
    QCOMPARE(w->queryDescDisplay()->text(), oslo);
    QCOMPARE(said(w->queryDescDisplay()), (QStringList{"Query", oslo}));
    QVERIFY(w->resetButton()->isEnabled());
    for (int i = 0; i < 4; ++i)
        QVERIFY(!w->navigationButton(i)->isEnabled());
    w->list()->view()->setFocus();
    QTest::keyClicks(w->list()->view(), QStringLiteral("c"));
    QTRY_COMPARE(listed(w, name), QStringList{"Crane"});
    QTest::keyClick(w->list()->view(), Qt::Key_Escape);
    QTRY_COMPARE(w->list()->rows(), 2);

    // The toggle switches the list between whole and filtered.
    w->filterToggle()->click();
    QCOMPARE(w->list()->rows(), 3);
    QVERIFY(w->nextButton()->isEnabled());
    w->filterToggle()->click();
    QCOMPARE(w->list()->rows(), 2);

    // Reset: every record again, the mode unchanged.
    w->resetButton()->click();
    QCOMPARE(w->list()->rows(), 3);
    QVERIFY(w->queryDescDisplay()->text().isEmpty());
    QVERIFY(!w->resetButton()->isEnabled());
    QVERIFY(w->filterToggle()->isChecked());

    m.typeQuery(w, field + QStringLiteral(" = 'Rome'"));
    QTRY_COMPARE(listed(w, name), QStringList{"Bolt"});
    QVERIFY(w->closeButton()->isEnabled());
    w->closeButton()->click();
    QTRY_VERIFY(!m.windowNamed(member->procedure));
    QCOMPARE(m.host->iniFile().value(member->procedure, u"QwFilterStatus"), QStringLiteral("1"));

    w = m.open(*member);
    QVERIFY(w);
    QVERIFY(w->filterToggle()->isChecked());
    QVERIFY(w->queryText().isEmpty());
    QCOMPARE(w->list()->rows(), 3);
    w->filterToggle()->click();
    w->closeButton()->click();
    QTRY_VERIFY(!m.windowNamed(member->procedure));
    QCOMPARE(m.host->iniFile().value(member->procedure, u"QwFilterStatus"), QStringLiteral("0"));
    // Each member keeps its own mode.
    for (const QueryBrowseMember *other : allMembers())
        if (other->procedure != member->procedure)
            QVERIFY2(!m.host->iniFile().contains(other->procedure, u"QwFilterStatus"), qPrintable(other->procedure));
}

void TestQueryBrowseWindow::navigationMode_data()
{
    QTest::addColumn<const QueryBrowseMember *>("member");
    QTest::newRow("main vendors") << &browseVendorsMember();
    QTest::newRow("main vendors memo") << &browseVendorsMemoMember();
    QTest::newRow("import/export vendors memo") << &portdesk::browseVendorsMemoMember();
}

// Navigation mode: the list stays whole and the buttons step through the
// matching records in the order of the current tab, the memo following;
// the toggle switches to filtering and back; cancelling the wizard keeps
// the query.
void TestQueryBrowseWindow::navigationMode()
{
    QFETCH(const QueryBrowseMember *, member);
    const QList<std::array<const char *, 3>> vendors = {{"Acme", "Oslo", "Eide"},
                                                        {"Bolt", "Rome", "Dahl"},
                                                        {"Crane", "Oslo", "Aas"},
                                                        {"Dyno", "Oslo", "Berg"},
                                                        {"Elm", "Rome", "Cole"}};
    for (const auto &[name, city, last] : vendors)
        add(*member, QString::fromLatin1(name),
            {{VEN::City, QString::fromLatin1(city)}, {VEN::LastName, QString::fromLatin1(last)}},
            QStringLiteral("Memo of ") + QString::fromLatin1(name));
    QueryBrowseWindow *w = m.open(*member);
    QVERIFY(w);
    QVERIFY(!w->filterToggle()->isChecked()); // no "QwFilterStatus": off
    for (int i = 0; i < 4; ++i)
        QVERIFY(!w->navigationButton(i)->isEnabled());
    auto highlighted = [w] { return w->list()->currentRecord().text(VEN::VendorName); };
    auto memoShows = [w](const char *name) {
        return !w->memoBox() || w->memoBox()->toPlainText() == QStringLiteral("Memo of ") + QString::fromLatin1(name);
    };
    // The list's own keys move the highlight and the memo follows.
    QTest::keyClick(w->list()->view(), Qt::Key_End);
    QTRY_COMPARE(highlighted(), QStringLiteral("Elm"));
    QTRY_VERIFY(memoShows("Elm"));
    QTest::keyClick(w->list()->view(), Qt::Key_Home);
    QTRY_COMPARE(highlighted(), QStringLiteral("Acme"));

    w->list()->view()->setCurrentIndex(w->list()->model()->index(2, 1)); // Crane
    m.typeQuery(w, QStringLiteral("ven:City = 'Oslo'"));
    // The list stays whole and the first match is highlighted.
    QCOMPARE(w->list()->rows(), 5);
    QTRY_COMPARE(highlighted(), QStringLiteral("Acme"));
    for (int i = 0; i < 4; ++i)
        QTRY_VERIFY(w->navigationButton(i)->isEnabled());
    w->nextButton()->click();
    QTRY_COMPARE(highlighted(), QStringLiteral("Crane"));
    QTRY_VERIFY(memoShows("Crane"));
    w->lastButton()->click();
    QTRY_COMPARE(highlighted(), QStringLiteral("Dyno"));
    w->previousButton()->click();
    QTRY_COMPARE(highlighted(), QStringLiteral("Crane"));
    QCOMPARE(w->list()->rows(), 5);

    // Another tab keeps the query; "last" is last in that tab's order.
    w->sheet()->setCurrentIndex(2); // by last name: Aas, Berg, Cole, Dahl, Eide
    QTRY_VERIFY(w->lastButton()->isEnabled());
    w->lastButton()->click();
    QTRY_COMPARE(highlighted(), QStringLiteral("Acme"));
    QTRY_VERIFY(w->firstButton()->isEnabled());
    w->firstButton()->click();
    QTRY_COMPARE(highlighted(), QStringLiteral("Crane"));

    // The toggle: only the matches, navigation off; and back.
    w->filterToggle()->click();
    QTRY_COMPARE(listed(w, VEN::VendorName), (QStringList{"Crane", "Dyno", "Acme"}));
    QVERIFY(!w->nextButton()->isEnabled());
    w->filterToggle()->click();
    QTRY_COMPARE(w->list()->rows(), 5);
    QVERIFY(w->nextButton()->isEnabled());

    // The wizard cancelled: the query and its description stay.
    w->queryButton()->click();
    QTRY_VERIFY(m.windowNamed(QStringLiteral("BrowseQBE2")));
    m.windowNamed(QStringLiteral("BrowseQBE2"))->finish(ResponseCancelled);
    QTRY_VERIFY(!m.windowNamed(QStringLiteral("BrowseQBE2")));
    QTRY_VERIFY(w->isEnabled());
    QCOMPARE(w->queryText(), QStringLiteral("ven:City = 'Oslo'"));
    QCOMPARE(w->queryDescDisplay()->text(), QStringLiteral("ven:City = 'Oslo'"));
    QVERIFY(w->resetButton()->isEnabled());
}

void TestQueryBrowseWindow::wholeAtLeastSize_data()
{
    QTest::addColumn<const QueryBrowseMember *>("member");
    QTest::addColumn<QString>("picture");
    QTest::newRow("main products") << &browseProductsMember() << "browse-products-least.png";
    QTest::newRow("main products memo") << &browseProductsMemoMember() << "browse-products-memo-least.png";
    QTest::newRow("main vendors") << &browseVendorsMember() << "browse-vendors-least.png";
    QTest::newRow("main phone list") << &browseVendorPHListMember() << "browse-vendor-phones-least.png";
    QTest::newRow("import/export products memo")
        << &portdesk::browseProductsMemoMember() << "browse-products-memo-portdesk-least.png";
}

// Made as small as it may become (a browse without a least size: as it
// opens), every control of the browse still sits whole inside it. With
// VARN_SCREENSHOTS naming a folder, a picture of each for a person to look
// at.
void TestQueryBrowseWindow::wholeAtLeastSize()
{
    QFETCH(const QueryBrowseMember *, member);
    QFETCH(QString, picture);
    add(*member, QStringLiteral("Northern Lights Trading"), {}, QStringLiteral("Pays within 30 days."));
    QueryBrowseWindow *w = m.open(*member);
    QVERIFY(w);
    QTRY_VERIFY(w->isVisible());
    if (!w->minimumSize().isEmpty()) {
        w->subWindow()->resize(80, 60);
        QTRY_COMPARE(w->size(), w->minimumSize());
    }
    DRAIN_EVENTS(); // the layout settles before it is measured
    QCOMPARE(cutOff(w), QString());
    QVERIFY(saveScreenshot(w, picture));
}

QTEST_MAIN(TestQueryBrowseWindow)
#include "tst_querybrowsewindow.moc"

// The import/export program's read-only memo browses driven through their
// widgets: key order, nothing that writes, links opened through a stand-in,
// layout and names, the kept size, and the frame's Browse menu and toolbar.
// What the window does alike in both programs (tabs and locators, details,
// the memo, the query wizard) is tested in tests/appkit.
#include "portframe.h"
#include "querybrowsefixture.h"

#include "appkit/procedures.h"
#include "appkit/querybrowse.h"
#include "appkit/querytexts.h"
#include "dialogscript.h"
#include "dictionary/dictionary.h"
#include "drainevents.h"
#include "framework/browselist.h"
#include "framework/browsemodel.h"
#include "framework/browseview.h"
#include "framework/helpwindow.h"
#include "framework/shell.h"
#include "framework/windowhost.h"
#include "layoutcheck.h"
#include "mdiframe.h"
#include "portdesk/browse/memobrowse.h"
#include "portdesk/core/portframe.h"
#include "portdesk/core/portsplash.h"
#include "portdesk/core/portstart.h"
#include "procedurewindows.h"
#include "querykit/querykit.h"
#include "screenshots.h"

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

namespace {

// The three members by number: 0 products, 1 vendors, 2 customers.
const QueryBrowseMember &memberAt(int which)
{
    const QueryBrowseMember *members[] = {&portdesk::browseProductsMemoMember(), &portdesk::browseVendorsMemoMember(),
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
    void linksGoToTheLauncher();
    void laidOutAndNamed_data();
    void laidOutAndNamed();
    void fromTheFramesMenuAndToolbar();
    void reopensAsLeft();

private:
    QueryBrowseWindow *open(int which) { return m.open(memberAt(which)); }
    void add(int which, const QString &name, const QList<QPair<int, QString>> &values = {},
             const QString &memo = QString());
    ProcedureWindow *windowNamed(const QString &procedure) const { return m.windowNamed(procedure); }

    QueryBrowseFixture m;
};

void TestMemoBrowses::initTestCase() { m.initTestCase(); }

void TestMemoBrowses::init() { QVERIFY(m.init()); }

void TestMemoBrowses::cleanup()
{
    const QString problems = m.cleanup();
    QVERIFY2(problems.isEmpty(), qPrintable(problems));
}

void TestMemoBrowses::add(int which, const QString &name, const QList<QPair<int, QString>> &values, const QString &memo)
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

// Rows in the name order whatever their case; the link mark; and no way to
// insert, change or delete.
void TestMemoBrowses::opensReadOnlyInKeyOrder()
{
    QFETCH(int, which);
    QFETCH(QString, title);
    QFETCH(QStringList, headers);
    QFETCH(QString, link);
    add(which, QStringLiteral("Delta"));
    add(which, QStringLiteral("alpha"), {{linkField(which), QStringLiteral("https://example.org/a")}});
    add(which, QStringLiteral("Bravo"));

    QueryBrowseWindow *w = open(which);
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
    QCOMPARE(m.host->windows().size(), 1);
    QCOMPARE(fileAt(which)->open(), 0);
    QCOMPARE(fileAt(which)->table().records().valueOr(-1), 3);
    fileAt(which)->close();
    QCOMPARE(w->list()->rows(), 3);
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
    QueryBrowseWindow *empty = open(1);
    QVERIFY(empty);
    QVERIFY(!empty->linkButton()->isEnabled());
    empty->closeButton()->click();
    QTRY_VERIFY(!windowNamed(QStringLiteral("BrowseVendorsMemo")));

    add(1, QStringLiteral("Acme"),
        {{VEN::ILink, QStringLiteral("https://acme.example.org/")}, {VEN::LLink, QStringLiteral("/not/this")}});
    add(1, QStringLiteral("Blank"), {{VEN::LLink, QStringLiteral("https://local.example.org/")}});
    add(1, QStringLiteral("Cmd"), {{VEN::ILink, QStringLiteral("touch /tmp/x; echo done")}});
    QueryBrowseWindow *w = open(1);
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
    add(0, QStringLiteral("Drill"),
        {{PRO::LLink, QStringLiteral("manuals\\drill.html")}, {PRO::ILink, QStringLiteral("https://not.this/")}});
    QueryBrowseWindow *p = open(0);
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
    add(which, QStringLiteral("Northern Lights Trading"), {{linkField(which), QStringLiteral("https://example.org/")}},
        QStringLiteral("Pays within 30 days.\nAsk for Kari."));
    add(which, QStringLiteral("Bolt & Nut"));
    QueryBrowseWindow *w = open(which);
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
    for (QWidget *c :
         QList<QWidget *>{w->list()->view(), w->sheet(), w->memoBox(), w->queryDescDisplay(), w->locatorDisplay(0)}) {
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

    if (!qEnvironmentVariableIsEmpty("VARN_SCREENSHOTS")) {
        w->subWindow()->move(0, 0);
        DRAIN_EVENTS();
        QVERIFY(saveScreenshot(w->subWindow(), picture));
    }
}

// The frame's Browse menu and toolbar open the three browses, each beside
// the others.
void TestMemoBrowses::fromTheFramesMenuAndToolbar()
{
    // This test runs the program's own start-up in a folder of its own.
    m.host->closeAll();
    m.frame.reset();
    m.host = nullptr;
    DictionaryKill();
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m.dir->path()));
    setStartupFolder(QString());
    setDataPath(QString());
    portdesk::registerBrowseProcedures();
    portdesk::programStartUp();
    auto *frame = openPortFrameOnPath(m.dir->path() + u'/');
    QVERIFY(frame->isReady());

    auto opened = [frame](const QString &procedure) -> QueryBrowseWindow * {
        for (ProcedureWindow *w : frame->host().windows())
            if (w->procedureName() == procedure && !w->isClosed())
                return qobject_cast<QueryBrowseWindow *>(w);
        return nullptr;
    };
    const QList<QPair<QString, QString>> items = {
        {"&Products", "BrowseProductsMemo"}, {"&Vendors", "BrowseVendorsMemo"}, {"&Customers", "BrowseCustomersMemo"}};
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
    QueryBrowseWindow *w = open(0);
    QVERIFY(w);
    QTRY_VERIFY(w->isVisible());
    DRAIN_EVENTS();
    const QSize sub = w->subWindow()->size();
    const QSize inside = w->size();
    m.host->closeAll();
    QTRY_VERIFY(m.host->windows().isEmpty());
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

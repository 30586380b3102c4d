// The main program's query browses and the vendor pick lists driven through
// their widgets: the field lists, links, reports, the phone lists, the pick
// lists, forms, copies and missing forms. What the window does alike in both
// programs is tested in tests/appkit.
#include "querybrowsefixture.h"

#include "appkit/procedures.h"
#include "appkit/querybrowse.h"
#include "appkit/queryfields.h"
#include "appkit/querytexts.h"
#include "callerwindow.h"
#include "dialogscript.h"
#include "dictionary/dictionary.h"
#include "framework/browselist.h"
#include "framework/browselocator.h"
#include "framework/browsemodel.h"
#include "framework/browseview.h"
#include "framework/helpwindow.h"
#include "framework/shell.h"
#include "framework/windowhost.h"
#include "mdiframe.h"
#include "procedurewindows.h"
#include "querykit/querykit.h"
#include "runtime/storecursor.h"
#include "varmain/core/globals.h"
#include "varmain/records/querybrowses.h"

#include <QAccessible>
#include <QAction>
#include <QDir>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include <sys/stat.h>

namespace {

// A report stand-in: remembers what the browse left for it.
class ReportStandIn : public ProcedureWindow
{
public:
    static inline QString seenFormat;
    static inline int runs = 0;
    // The procedure name matches the RPTVendors registration in linksAndReports.
    ReportStandIn()
        : ProcedureWindow(QStringLiteral("RPTVendors"))
    { }

protected:
    // Copies the global report format at the moment the report starts, so the test can compare it
    // with the browse's own format string.
    int init() override
    {
        seenFormat = Glo::reportformat;
        ++runs;
        return OutcomeHandled;
    }
};

// An update-form stand-in: keeps the request and record it was called with.
class FormStandIn : public ProcedureWindow
{
public:
    // One pair is added per construction: the request code and the vendor name of the record
    // handed over. It is static and shared by every test, so each test that installs FormStandIn
    // clears it first.
    static inline QList<QPair<int, QString>> calls;
    FormStandIn(int request, const Record &record)
        : ProcedureWindow(QStringLiteral("UpdateVendors"))
    {
        // Only the name is kept, so that a whole call list can be compared with a QList of pairs
        // in one QCOMPARE.
        calls << qMakePair(request, record.text(VEN::VendorName));
    }

protected:
    int init() override { return OutcomeHandled; }
};

// What a screen reader reads of a list's cell.
QString cellSaid(QAbstractItemView *view, int row, int column)
{
    // Each step can yield null: the view may have no accessible interface, the interface may not
    // be a table, or the cell may not exist. Any missing step gives an empty string, so a bad cell
    // fails the compare instead of crashing the test.
    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(view);
    QAccessibleTableInterface *table = list ? list->tableInterface() : nullptr;
    QAccessibleInterface *cell = table ? table->cellAt(row, column) : nullptr;
    return cell ? cell->text(QAccessible::Name) : QString();
}

} // namespace

// The private slots run as Qt Test cases, and each *_data slot feeds rows to the slot of the same
// name. The fixture m holds the host, the frame and the dialog script that the tests share.
class TestQueryBrowses : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void fieldDefinitions_data();
    void fieldDefinitions();
    void linkBrowses_data();
    void linkBrowses();
    void phoneLists();
    void linksAndReports();
    void storedLinksOfAProductBrowse();
    void pickListHandsBackMarkedVendor_data();
    void pickListHandsBackMarkedVendor();
    void missingFormIsReported();
    void brokenFieldListLeavesPlainBrowse();
    void formsAndCopies();
    void namedPipeUnderTheJournal();
    void crossCopy_data();
    void crossCopy();
    void firstOpeningShowsEveryColumn_data();
    void firstOpeningShowsEveryColumn();
    void registered();

private:
    // Forwards to the fixture. A browse opened without a request uses RequestNone.
    QueryBrowseWindow *open(const QueryBrowseMember &member, int request = RequestNone)
    {
        return m.open(member, request);
    }
    // The vendor file is opened and closed around each insert, so tests can add any number of
    // vendors before opening a browse. The city also decides the internet link.
    void addVendor(const QString &name, const QString &primary, const QString &last, const QString &city,
                   const QString &mfg = QString());
    // The items of the list's popup menu as a right click shows them; empty
    // when no menu opens.
    QStringList popupItems(QueryBrowseWindow *w);
    // Forwards to the fixture's lookup of an open procedure window by name. Tests poll it until it
    // returns null to see that a browse has closed.
    ProcedureWindow *windowNamed(const QString &procedure) const { return m.windowNamed(procedure); }

    // The fixture shared by every test. It is set up once in initTestCase and then checked again
    // in init and cleanup around each test.
    QueryBrowseFixture m;
};

void TestQueryBrowses::initTestCase() { m.initTestCase(); }

void TestQueryBrowses::init()
{
    // A fixture that fails to set up stops the test here, before any record is written.
    QVERIFY(m.init());
    // UpdateVendors is reset to an empty factory before every test, because formsAndCopies and
    // namedPipeUnderTheJournal install FormStandIn. missingFormIsReported depends on this default.
    registerRecordProcedure(QStringLiteral("UpdateVendors"), {});
}

void TestQueryBrowses::cleanup()
{
    // The fixture gathers whatever went wrong during the test as text. An empty string means
    // nothing did, and otherwise the text becomes the failure message.
    const QString problems = m.cleanup();
    QVERIFY2(problems.isEmpty(), qPrintable(problems));
}

void TestQueryBrowses::addVendor(const QString &name, const QString &primary, const QString &last, const QString &city,
                                 const QString &mfg)
{
    // A result of 0 means success, both for open and for insert.
    QCOMPARE(VendorsAccess->open(), 0);
    Record r = VendorsAccess->newRecord();
    r.setText(VEN::VendorName, name);
    r.setText(VEN::PrimaryID, primary);
    r.setText(VEN::LastName, last);
    r.setText(VEN::City, city);
    r.setText(VEN::MFG, mfg);
    r.setText(VEN::ILink, city.isEmpty() ? QString() : QStringLiteral("https://example.org/") + name);
    QCOMPARE(VendorsAccess->insert(r), 0);
    VendorsAccess->close();
}

QStringList TestQueryBrowses::popupItems(QueryBrowseWindow *w)
{
    // The signal is emitted straight from the view instead of simulating a mouse press. The point
    // (4,4) lies inside the view.
    QMenu *menu = w->list()->popupMenu();
    emit w->list()->view()->customContextMenuRequested(QPoint(4, 4));
    QStringList items;
    // The list shows its menu only when it has something to offer. If the menu stays hidden, an
    // empty list is returned, and phoneLists checks for exactly that.
    if (menu->isVisible()) {
        for (QAction *a : menu->actions())
            if (a->isVisible() && !a->isSeparator())
                items << a->text();
        // The menu is hidden again so that it cannot catch input in later steps of the test.
        menu->hide();
    }
    return items;
}

void TestQueryBrowses::fieldDefinitions_data()
{
    // Each row gives the expected Latin-1 byte length of a field definition, how many fields it
    // parses into, and how many of those fields are drop lists.
    QTest::addColumn<QString>("definition");
    QTest::addColumn<int>("bytes");
    QTest::addColumn<int>("fields");
    QTest::addColumn<int>("dropLists");
    QTest::newRow("products") << productsQueryFields() << 2279 << 48 << 0;
    QTest::newRow("products reports") << productsReportQueryFields() << 2317 << 48 << 0;
    QTest::newRow("customers") << customersQueryFields() << 1400 << 29 << 2;
    QTest::newRow("vendors") << vendorsQueryFields() << 1415 << 31 << 2;
}

void TestQueryBrowses::fieldDefinitions()
{
    QFETCH(QString, definition);
    QFETCH(int, bytes);
    QFETCH(int, fields);
    QFETCH(int, dropLists);
    // The size is measured on the Latin-1 encoding, so any edit to the definition text changes
    // this count.
    QCOMPARE(definition.toLatin1().size(), bytes);
    KVQW_FIELDSQUEUE queue;
    qint32 error = 0;
    // Parses the definition into queue and leaves error nonzero if the parse fails.
    KV_ADDFIELDSQUEUEDATA(queue, error, definition);
    QCOMPARE(error, 0);
    QCOMPARE(queue.size(), fields);
    int drops = 0;
    // Entries whose control code is 3 are counted against dropLists. Each of them must carry the
    // phone-type options. For example, the customers row expects two such entries and the products
    // rows expect none.
    for (const KVQW_FIELDSQUEUE_ENTRY &e : queue)
        if (e.QWFLDCONTROL == 3) {
            ++drops;
            QCOMPARE(e.QWFLDOPTIONS, QStringLiteral("Home|Work|Cellular|Pager|Fax|Other"));
        }
    QCOMPARE(drops, dropLists);
}

void TestQueryBrowses::linkBrowses_data()
{
    // Each row gives the browse member, its title, the PRO field whose link it shows, the link
    // button caption, and whether it is a file browse with the D and L columns.
    QTest::addColumn<const QueryBrowseMember *>("member");
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("linkField");
    QTest::addColumn<QString>("linkText");
    QTest::addColumn<bool>("fileBrowse");
    QTest::newRow("internet") << &browseProductsInternetMember() << "Browse Products - Internet" << int(PRO::ILink)
                              << "&Internet" << false;
    QTest::newRow("download") << &browseProductsFDLMember() << "Browse Products - File Downloads" << int(PRO::FLink)
                              << "Do&wnload File" << true;
    QTest::newRow("pdf") << &browseProductsPDFMember() << "Browse Products - PDF Files" << int(PRO::PDFLink)
                         << ".P&DF Files" << false;
    QTest::newRow("local") << &browseProductsFLocalMember() << "Browse Products - Local Files" << int(PRO::FLocalLink)
                           << "&Local Files" << true;
}

// Each browse marks its own link kind, opens that link, and the file
// browses mark downloaded/installed (upper-case "Y" only) and show the
// highlighted product's download file.
void TestQueryBrowses::linkBrowses()
{
    QFETCH(const QueryBrowseMember *, member);
    QFETCH(QString, title);
    QFETCH(int, linkField);
    QFETCH(QString, linkText);
    QFETCH(bool, fileBrowse);

    QCOMPARE(ProductsAccess->open(), 0);
    Record r(&productsDef());
    r.setText(PRO::Description, QStringLiteral("Alpha"));
    // Every link kind is filled with a different address: only the member's own may show.
    for (int f : {PRO::LLink, PRO::ILink, PRO::OLink, PRO::FLink, PRO::FLocalLink, PRO::PDFLink})
        r.setText(f, QStringLiteral("https://example.org/") + QString::number(f));
    // Alpha is downloaded with an upper-case Y but has lower-case y for local. Beta, added below,
    // is not downloaded but is local with an upper-case Y. This gives each mark column one row of
    // each kind.
    r.setText(PRO::DLFile, QStringLiteral("Y"));
    r.setText(PRO::LFLoc, QStringLiteral("y"));
    r.setText(PRO::DescFile, QStringLiteral("Installer"));
    r.setText(PRO::SizeFile, QStringLiteral("2048"));
    QCOMPARE(ProductsAccess->insert(r), 0);
    r = Record(&productsDef());
    r.setText(PRO::Description, QStringLiteral("Beta"));
    // Beta has only LLink, which none of the four browses shows. It is therefore the row with no
    // link in every case.
    r.setText(PRO::LLink, QStringLiteral("https://example.org/other"));
    r.setText(PRO::DLFile, QStringLiteral("N"));
    r.setText(PRO::LFLoc, QStringLiteral("Y"));
    QCOMPARE(ProductsAccess->insert(r), 0);
    ProductsAccess->close();

    QList<QUrl> opened;
    // Link opens go to this recorder instead of the shell, and it reports success. The opener is
    // reset to nullptr at the end of the test.
    setShellOpener([&opened](const QUrl &url) {
        opened << url;
        return true;
    });
    QueryBrowseWindow *w = open(*member);
    QVERIFY(w);
    QCOMPARE(w->windowTitle(), title);
    QCOMPARE(w->linkButton()->text(), linkText);
    BrowseModel *model = w->list()->model();
    QStringList headers;
    for (int c = 0; c < model->columnCount(); ++c)
        headers << model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    // Column 0 has no header because it holds the link mark. File browses put D and L between
    // Description and Price.
    QCOMPARE(headers, fileBrowse ? (QStringList{"", "Description", "D", "L", "Price"})
                                 : (QStringList{"", "Description", "Price"}));
    QCOMPARE(listed(w, PRO::Description), (QStringList{"Alpha", "Beta"}));
    const Record alpha = model->record(0), beta = model->record(1);
    const auto iconAt = [&](int column, const Record &row) { return model->columns().at(column).iconNumber(row); };
    // The text of the link column is the address itself, once padding is trimmed.
    QCOMPARE(model->data(model->index(0, 0), Qt::DisplayRole).toString().trimmed(),
             QStringLiteral("https://example.org/") + QString::number(linkField));
    // Icon 1 marks a row that has the browse's link and icon 2 a row that lacks it.
    QCOMPARE(iconAt(0, alpha), 1);
    QCOMPARE(iconAt(0, beta), 2);
    // Each mark says what it means, to screen readers and as a tool tip.
    QAbstractItemView *view = w->list()->view();
    QCOMPARE(cellSaid(view, 0, 0), QStringLiteral("Link: https://example.org/") + QString::number(linkField));
    QCOMPARE(cellSaid(view, 1, 0), QStringLiteral("No link"));
    QCOMPARE(model->data(model->index(1, 0), Qt::ToolTipRole).toString(), QStringLiteral("No link"));
    if (fileBrowse) {
        QCOMPARE(cellSaid(view, 0, 2), QStringLiteral("Downloaded"));
        QCOMPARE(cellSaid(view, 1, 2), QStringLiteral("Not downloaded"));
        QCOMPARE(cellSaid(view, 0, 3), QStringLiteral("Not installed locally"));
        QCOMPARE(cellSaid(view, 1, 3), QStringLiteral("Installed locally"));
        QCOMPARE(model->data(model->index(0, 2), Qt::ToolTipRole).toString(), QStringLiteral("Downloaded"));
    }
    // In the D column a downloaded row shows icon 1 and any other row icon 2. In the L column an
    // upper-case Y shows icon 3 and anything else icon 2.
    if (fileBrowse) {
        QCOMPARE(iconAt(2, alpha), 1); // downloaded
        QCOMPARE(iconAt(2, beta), 2);
        QCOMPARE(iconAt(3, alpha), 2); // lower-case "y" is not installed
        QCOMPARE(iconAt(3, beta), 3);
        QVERIFY(model->data(model->index(0, 2), Qt::DisplayRole).toString().trimmed().isEmpty()); // the mark alone
        // The file details follow the highlight, so QTRY_ waits for them to update.
        w->list()->view()->setCurrentIndex(model->index(0, 0));
        QTRY_COMPARE(w->detail(QStringLiteral("Description of File"))->text(), QStringLiteral("Installer"));
        // The stored size "2048" is shown with digit grouping as "2,048".
        QCOMPARE(w->detail(QStringLiteral("Size"))->text(), QStringLiteral("2,048"));
        // The display strings give their value as text, not only their prompt.
        QCOMPARE(said(w->detail(QStringLiteral("Description of File"))),
                 (QStringList{QStringLiteral("Description of File"), QStringLiteral("Installer")}));
        QCOMPARE(said(w->detail(QStringLiteral("Size"))),
                 (QStringList{QStringLiteral("Size"), QStringLiteral("2,048")}));
        w->list()->view()->setCurrentIndex(model->index(1, 0));
        QTRY_VERIFY(w->detail(QStringLiteral("Description of File"))->text().isEmpty());
        QVERIFY(w->detail(QStringLiteral("Size"))->text().isEmpty());
    } else {
        // Non-file browses create no file-description detail at all, so detail() returns null.
        QVERIFY(!w->detail(QStringLiteral("Description of File")));
    }

    w->list()->view()->setCurrentIndex(model->index(0, 0));
    // The link opens for the highlighted row, which is Alpha. The only URL recorded is that row's
    // address for this browse's field.
    w->linkButton()->click();
    QCOMPARE(opened, QList<QUrl>{QUrl(QStringLiteral("https://example.org/") + QString::number(linkField))});
    // A product without this kind of link opens nothing.
    w->list()->view()->setCurrentIndex(model->index(1, 0));
    w->linkButton()->click();
    QCOMPARE(opened.size(), 1);
    setShellOpener(nullptr);
}

// The phone lists are read-only: no update buttons, link or report; the
// strings under the list follow the highlight with their pictures, and a
// query narrows the list as in the other browses.
void TestQueryBrowses::phoneLists()
{
    // Acme and Zenith have names but no phone data. The third vendor has only a primary ID, which
    // tests the rule that unnamed vendors are left out.
    addVendor(QStringLiteral("Acme"), QString(), QString(), QString());
    addVendor(QStringLiteral("Zenith"), QString(), QString(), QString());
    addVendor(QString(), QStringLiteral("Nameless"), QString(), QString());
    QCOMPARE(VendorsAccess->open(), 0);
    Record r = VendorsAccess->newRecord();
    r.setText(VEN::VendorName, QStringLiteral("Bell"));
    r.setText(VEN::PhoneNum, QStringLiteral("5551234567"));
    r.setText(VEN::Extension, QStringLiteral("0042"));
    r.setText(VEN::PhoneType, QStringLiteral("Work"));
    r.setText(VEN::PhoneInt1, QStringLiteral("+47 22 00 00 00"));
    r.setText(VEN::AccountNum, QStringLiteral("A-17"));
    QCOMPARE(VendorsAccess->insert(r), 0);
    VendorsAccess->close();

    // The filter status is written under the browse's procedure name before it opens, which is
    // where the browse keeps its settings.
    QVERIFY(m.host->iniFile().setValue(u"BrowseVendorPHList", u"QwFilterStatus", QStringLiteral("1")));
    QueryBrowseWindow *w = open(browseVendorPHListMember());
    QVERIFY(w);
    QCOMPARE(w->windowTitle(), QStringLiteral("Browse Vendor Phone List"));
    // A vendor without a name is not listed.
    QCOMPARE(listed(w, VEN::VendorName), (QStringList{"Acme", "Bell", "Zenith"}));
    QCOMPARE(w->list()->model()->columnCount(), 1);
    // QVERIFY2 reports the caption of whichever button is unexpectedly visible.
    for (QPushButton *b :
         {w->selectButton(), w->newButton(), w->modifyButton(), w->deleteButton(), w->copyButton(), w->linkButton()})
        QVERIFY2(!b->isVisibleTo(w), qPrintable(b->text()));
    // Phone lists have no reports button at all, so the getter returns null.
    QVERIFY(!w->reportsButton());
    w->list()->view()->setCurrentIndex(w->list()->model()->index(1, 0));
    // The stored "5551234567" is shown through a phone picture as "(555) 123-4567", and the
    // extension "0042" is shown as 42.
    QTRY_COMPARE(w->detail(QStringLiteral("1st"))->text(), QStringLiteral("(555) 123-4567"));
    QCOMPARE(w->detail(QStringLiteral("1st Ext"))->text().trimmed(), QStringLiteral("42"));
    QCOMPARE(w->detail(QStringLiteral("1st Type"))->text(), QStringLiteral("Work"));
    QCOMPARE(w->detail(QStringLiteral("Int 1"))->text(), QStringLiteral("+47 22 00 00 00"));
    QCOMPARE(w->detail(QStringLiteral("Account#"))->text(), QStringLiteral("A-17"));
    // No phone numbers: blank strings.
    w->list()->view()->setCurrentIndex(w->list()->model()->index(0, 0));
    QTRY_VERIFY(w->detail(QStringLiteral("Account#"))->text().isEmpty());
    QVERIFY(w->detail(QStringLiteral("1st"))->text().trimmed().isEmpty());
    QVERIFY(w->detail(QStringLiteral("2nd Ext"))->text().trimmed().isEmpty());
    // The popup offers nothing: there is nothing to insert, change or delete.
    QCOMPARE(popupItems(w), QStringList());
    // Insert and Delete on the list change nothing.
    QTest::keyClick(w->list()->view(), Qt::Key_Insert);
    QTest::keyClick(w->list()->view(), Qt::Key_Delete);
    QCOMPARE(w->list()->rows(), 3);
    // The query is typed through the fixture. The list refreshes afterwards, so QTRY_ waits for
    // it.
    m.typeQuery(w, QStringLiteral("ven:VendorName = 'Bell'"));
    QTRY_COMPARE(listed(w, VEN::VendorName), (QStringList{"Bell"}));

    // Customers without a company are listed, first.
    QCOMPARE(CustomersAccess->open(), 0);
    // One customer has a company and one has an empty company. Both share a last name, so only the
    // company decides the order.
    for (const char *company : {"Widgets", ""}) {
        Record c = CustomersAccess->newRecord();
        c.setText(CUS::Company, QString::fromLatin1(company));
        c.setText(CUS::LastName, QStringLiteral("Smith"));
        QCOMPARE(CustomersAccess->insert(c), 0);
    }
    CustomersAccess->close();
    QueryBrowseWindow *c = open(browseCustomerPHListMember());
    QVERIFY(c);
    QCOMPARE(c->windowTitle(), QStringLiteral("Browse Customer Phone List"));
    // The empty company sorts ahead of Widgets.
    QCOMPARE(listed(c, CUS::Company), (QStringList{"", "Widgets"}));
}

void TestQueryBrowses::linksAndReports()
{
    QList<QUrl> opened;
    setShellOpener([&opened](const QUrl &url) {
        opened << url;
        return true;
    });
    addVendor(QStringLiteral("Acme"), QString(), QString(), QStringLiteral("Oslo"));
    QCOMPARE(VendorsAccess->open(), 0);
    Record r = VendorsAccess->newRecord();
    r.setText(VEN::VendorName, QStringLiteral("Mailer"));
    r.setText(VEN::ELink, QStringLiteral("sales@example.org"));
    QCOMPARE(VendorsAccess->insert(r), 0);
    VendorsAccess->close();

    // With an empty report factory there is nothing to run, and the Reports button starts
    // disabled.
    registerProcedure(QStringLiteral("RPTVendors"), {});
    QueryBrowseWindow *w = open(browseVendorsMember());
    QVERIFY(w);
    QVERIFY(!w->reportsButton()->isEnabled()); // no report to call
    // A list with an update form offers its commands.
    QCOMPARE(popupItems(w), (QStringList{"&Insert", "&Change", "&Delete", "C&opy", "Copy with &Edit"}));
    // Nothing has been highlighted yet, so the click acts on row 0, Acme. It opens Acme's internet
    // link.
    w->linkButton()->click();
    QCOMPARE(opened.value(0), QUrl(QStringLiteral("https://example.org/Acme")));
    w->closeButton()->click();
    // The browse must be gone before it is opened again below. QTRY_ waits because closing may
    // finish after the click returns.
    QTRY_VERIFY(!windowNamed(QStringLiteral("BrowseVendors")));

    QueryBrowseWindow *mail = open(browseVendorsEmailMember());
    QVERIFY(mail);
    // Row 1 is Mailer. The e-mail browse opens its address as a mailto: URL.
    mail->list()->view()->setCurrentIndex(mail->list()->model()->index(1, 0));
    mail->linkButton()->click();
    QCOMPARE(opened.value(1), QUrl(QStringLiteral("mailto:sales@example.org")));
    setShellOpener(nullptr);

    // The browse is reopened after this registration, because the Reports button shown above was
    // disabled when that browse opened.
    registerProcedure(QStringLiteral("RPTVendors"), [] { return new ReportStandIn; });
    // A leftover value that the run must clear, as the last check confirms.
    Glo::reportorder = QStringLiteral("old");
    w = open(browseVendorsMember());
    QVERIFY(w && w->reportsButton()->isEnabled());
    w->reportsButton()->click();
    QTRY_COMPARE(ReportStandIn::runs, 1);
    // The report receives the list's own format string through Glo::reportformat. That string must
    // include the Vendor Name column.
    QCOMPARE(ReportStandIn::seenFormat, w->list()->formatString());
    QVERIFY2(ReportStandIn::seenFormat.contains(QStringLiteral("|M~Vendor Name~@s35@")),
             qPrintable(ReportStandIn::seenFormat));
    QVERIFY(Glo::reportorder.isEmpty());
    // The empty factory is put back so that later tests see no report.
    registerProcedure(QStringLiteral("RPTVendors"), {});
}

// Links brought over from other systems: backslashes are folders, a drive
// letter cannot be reached here and is named in a message; an empty list
// has nothing to open.
void TestQueryBrowses::storedLinksOfAProductBrowse()
{
    QList<QUrl> opened;
    setShellOpener([&opened](const QUrl &url) {
        opened << url;
        return true;
    });
    // With no products the PDF browse has no rows, and its link button stays disabled.
    QueryBrowseWindow *empty = open(browseProductsPDFMember());
    QVERIFY(empty);
    QCOMPARE(empty->list()->rows(), 0);
    QVERIFY(!empty->linkButton()->isEnabled());
    empty->closeButton()->click();
    QTRY_VERIFY(!windowNamed(QStringLiteral("BrowseProductsPDF")));

    QCOMPARE(ProductsAccess->open(), 0);
    // One link has a drive letter and one is a relative path with backslashes. Each description is
    // the first character of the link, "C" or "m", so the drive-letter product is row 0.
    for (const char *link : {"C:\\Docs\\charlie.pdf", "manuals\\drill.pdf"}) {
        Record r(&productsDef());
        r.setText(PRO::Description, QString::fromLatin1(link).left(1));
        r.setText(PRO::PDFLink, QString::fromLatin1(link));
        QCOMPARE(ProductsAccess->insert(r), 0);
    }
    ProductsAccess->close();
    QueryBrowseWindow *w = open(browseProductsPDFMember());
    QVERIFY(w);
    w->list()->view()->setCurrentIndex(w->list()->model()->index(0, 0));
    QVERIFY(w->linkButton()->isEnabled());
    // The message about the unreachable drive is answered with Ok. pending() reaching 0 shows it
    // was really asked.
    m.script->answerMessage(QStringLiteral("Open Link"), MessageAnswer::Ok);
    w->linkButton()->click();
    QCOMPARE(m.script->pending(), 0);
    QVERIFY(m.script->asked().last().message.text.contains(QStringLiteral("C:\\Docs\\charlie.pdf")));
    QVERIFY(opened.isEmpty());
    w->list()->view()->setCurrentIndex(w->list()->model()->index(1, 0));
    w->linkButton()->click();
    // The backslashes become slashes, the path is resolved against the current directory, and it
    // is opened as a local file URL.
    QCOMPARE(opened, QList<QUrl>{QUrl::fromLocalFile(QDir::current().filePath(QStringLiteral("manuals/drill.pdf")))});
    setShellOpener(nullptr);
}

void TestQueryBrowses::pickListHandsBackMarkedVendor_data()
{
    QTest::addColumn<bool>("manufacturer");
    QTest::newRow("MFG") << true;
    QTest::newRow("PTB") << false;
}

void TestQueryBrowses::pickListHandsBackMarkedVendor()
{
    QFETCH(bool, manufacturer);
    // The same four vendors are marked in either MFG or PTB, depending on the row.
    const int mark = manufacturer ? VEN::MFG : VEN::PTB;
    QCOMPARE(VendorsAccess->open(), 0);
    // Inside this loop m is the mark text of the pair, which hides the fixture member m. Only Acme
    // and Dyno carry an exact "Y".
    for (auto [n, m] :
         {std::pair{"Acme", "Y"}, std::pair{"Bolt", "y"}, std::pair{"Crane", ""}, std::pair{"Dyno", "Y"}}) {
        Record r = VendorsAccess->newRecord();
        r.setText(VEN::VendorName, QString::fromLatin1(n));
        r.setText(mark, QString::fromLatin1(m));
        QCOMPARE(VendorsAccess->insert(r), 0);
    }
    VendorsAccess->close();
    const QString name = manufacturer ? QStringLiteral("SelectVendorsMFG") : QStringLiteral("SelectVendorsPTB");
    // This registers the Select pick lists that createRecordProcedure looks up by name below.
    registerQueryBrowses();

    auto *caller = new CallerWindow;
    QVERIFY(m.host->start(caller));
    // The caller's value is "D". The pick list opens at Dyno, the first marked name at or after
    // it.
    Record at(&vendorsDef());
    at.setText(VEN::VendorName, QStringLiteral("D"));
    // The pick list is created as a record procedure with RequestSelect, then handed to the caller
    // window.
    auto *pick = qobject_cast<QueryBrowseWindow *>(createRecordProcedure(name, RequestSelect, at));
    QVERIFY(pick);
    caller->pick(pick);
    QCOMPARE(pick->windowTitle(), manufacturer ? QStringLiteral("Select MFG") : QStringLiteral("Select Place To Buy"));
    QVERIFY(pick->selectButton()->isVisible());
    QCOMPARE(pick->closeButton()->text(), QStringLiteral("Cancel"));
    QVERIFY(!pick->reportsButton());
    // Only an exact "Y" is listed; the list opens at the caller's value.
    QCOMPARE(listed(pick, VEN::VendorName), (QStringList{"Acme", "Dyno"}));
    QCOMPARE(pick->list()->currentRecord().text(VEN::VendorName), QStringLiteral("Dyno"));
    // A query narrows the marked vendors; the fixed filter stays.
    pick->filterToggle()->click();
    m.typeQuery(pick, QStringLiteral("ven:VendorName <> 'Dyno'"));
    // The query removes Dyno, while Bolt and Crane stay out because the mark filter still applies.
    // Only Acme is left.
    QCOMPARE(listed(pick, VEN::VendorName), QStringList{"Acme"});
    pick->selectButton()->click();
    // Select answers the caller exactly once, with ResponseCompleted and the picked record.
    QTRY_COMPARE(caller->calls, 1);
    QCOMPARE(caller->result.response, int(ResponseCompleted));
    QCOMPARE(caller->result.record.text(VEN::VendorName), QStringLiteral("Acme"));
    // The filter status is saved under the pick list's own name, and nothing is written for
    // BrowseVendors. The settings of the two are kept apart.
    QCOMPARE(m.host->iniFile().value(name, u"QwFilterStatus"), QStringLiteral("1"));
    QVERIFY(!m.host->iniFile().contains(u"BrowseVendors", u"QwFilterStatus"));
}

void TestQueryBrowses::missingFormIsReported()
{
    addVendor(QStringLiteral("Acme"), QString(), QString(), QString());
    QueryBrowseWindow *w = open(browseVendorsMember());
    QVERIFY(w);
    // init left UpdateVendors with an empty factory, so New reports the undefined procedure. The
    // script answers that message.
    m.script->answerMessage(QStringLiteral("Procedure not defined"), MessageAnswer::Ok);
    w->newButton()->click();
    QTRY_VERIFY(m.script->pending() == 0);
    QVERIFY(m.script->asked().value(0).text.contains(QStringLiteral("UpdateVendors")));
    // After the message the browse stays usable, and no record has been added.
    QVERIFY(w->isEnabled());
    QCOMPARE(w->list()->rows(), 1);
}

void TestQueryBrowses::brokenFieldListLeavesPlainBrowse()
{
    addVendor(QStringLiteral("Acme"), QString(), QString(), QString());
    // This is a copy of the vendors member that differs only in its field definition.
    static QueryBrowseMember broken = browseVendorsMember();
    // The definition ends with KVQW_TEXTEND right after a single entry. The text is a
    // function-local static because the function returns a reference.
    broken.queryFields = []() -> const QString & {
        static const QString unfinished = QStringLiteral("Company Name") + KVQW_TEXTEND;
        return unfinished;
    };
    // Opening answers the Query Wizard error that carries the definition-end code.
    m.script->answerMessage(QStringLiteral("Query Wizard Error# %1").arg(KVQW_DefinitionEndError), MessageAnswer::Ok);
    QueryBrowseWindow *w = open(broken);
    QVERIFY(w);
    QCOMPARE(m.script->asked().value(0).text,
             QStringLiteral("An error has prevented the Query Wizard from initializing."));
    // Query and Reset are disabled, but the list still loads its one record.
    QVERIFY(!w->queryButton()->isEnabled());
    QVERIFY(!w->resetButton()->isEnabled());
    QCOMPARE(w->list()->rows(), 1);
}

void TestQueryBrowses::formsAndCopies()
{
    addVendor(QStringLiteral("Acme"), QString(), QString(), QString());
    addVendor(QStringLiteral("Bolt"), QString(), QString(), QString());
    // From here on every update form is a FormStandIn, which records each call.
    registerRecordProcedure(QStringLiteral("UpdateVendors"),
                            [](int request, const Record &r) { return new FormStandIn(request, r); });
    FormStandIn::calls.clear();
    QueryBrowseWindow *w = open(browseVendorsMember());
    QVERIFY(w);
    // Bolt is highlighted, so both form calls receive Bolt's record.
    w->list()->view()->setCurrentIndex(w->list()->model()->index(1, 0));
    // The Copy button opens the form with RequestInsert, and Modify opens it with RequestChange.
    w->copyButton()->click();
    QTRY_COMPARE(FormStandIn::calls.size(), 1);
    w->modifyButton()->click();
    QTRY_COMPARE(FormStandIn::calls.size(), 2);
    const QList<QPair<int, QString>> expected{{RequestInsert, QStringLiteral("Bolt")},
                                              {RequestChange, QStringLiteral("Bolt")}};
    QCOMPARE(FormStandIn::calls, expected);
    // The popup's "C&opy" adds the duplicate at once.
    QAction *copy = nullptr;
    // The popup is searched by caption. Its Copy inserts the duplicate without opening any form.
    for (QAction *a : w->list()->popupMenu()->actions())
        if (a->text() == QStringLiteral("C&opy"))
            copy = a;
    QVERIFY(copy);
    copy->trigger();
    QTRY_COMPARE(listed(w, VEN::VendorName), (QStringList{"Acme", "Bolt", "Bolt"}));
    // The empty factory is restored so that later tests see no update form.
    registerRecordProcedure(QStringLiteral("UpdateVendors"), {});
}

// A named pipe put under the data file's journal while its browse is open:
// Modify says at once that the record
// cannot be read, naming the pipe, and shows no form; nothing waits on the
// pipe, and once it is gone the form opens.
void TestQueryBrowses::namedPipeUnderTheJournal()
{
    addVendor(QStringLiteral("Acme"), QString(), QString(), QString());
    registerRecordProcedure(QStringLiteral("UpdateVendors"),
                            [](int request, const Record &r) { return new FormStandIn(request, r); });
    // The guard removes the FormStandIn factory even if a check fails part way through.
    const auto unregister = qScopeGuard([] { registerRecordProcedure(QStringLiteral("UpdateVendors"), {}); });
    FormStandIn::calls.clear();
    QueryBrowseWindow *w = open(browseVendorsMember());
    QVERIFY(w);
    w->list()->view()->setCurrentIndex(w->list()->model()->index(0, 0));
    // The journal lies next to the resolved vendor table path, with "-journal" appended.
    const QString journal = StoreTable::resolvedPath(VendorsAccess->name()) + QStringLiteral("-journal");
    // mkfifo returns 0 once the named pipe has been created with mode 0666.
    QCOMPARE(::mkfifo(QFile::encodeName(journal).constData(), 0666), 0);
    {
        // This script is local to the block and answers any message with Ok. It goes out of scope
        // before the pipe is removed.
        DialogScript script;
        script.answerUnscripted(MessageAnswer::Ok);
        w->modifyButton()->click();
        // The message is checked right after the click, with no QTRY_, so Modify must report it
        // without waiting on the pipe.
        QVERIFY(!script.asked().isEmpty());
        QCOMPARE(script.asked().first().title, QStringLiteral("Record Retrieval Error"));
        QVERIFY2(script.asked().first().text.contains(journal + QStringLiteral(" is a named pipe (FIFO), not a file")),
                 qPrintable(script.asked().first().text));
        QVERIFY(FormStandIn::calls.isEmpty());
    }
    // Once the pipe is removed, the same Modify opens the form.
    QVERIFY(QFile::remove(journal));
    w->modifyButton()->click();
    QTRY_COMPARE(FormStandIn::calls.size(), 1);
}

// The copy into the other file: field by field, memo and date included, a
// new record each time; a vendor name too long for a company is shortened
// and the user is told.
void TestQueryBrowses::crossCopy_data()
{
    // Each row gives the copy direction and whether the copy is triggered from the popup or the
    // button.
    QTest::addColumn<bool>("toCustomers");
    QTest::addColumn<bool>("byPopup");
    QTest::newRow("vendor to customer, button") << true << false;
    QTest::newRow("customer to vendor, popup") << false << true;
}

void TestQueryBrowses::crossCopy()
{
    QFETCH(bool, toCustomers);
    QFETCH(bool, byPopup);
    // The source and target files and their matching name, city, country and date fields are all
    // chosen by direction.
    FileAccess *from = toCustomers ? VendorsAccess : CustomersAccess;
    FileAccess *to = toCustomers ? CustomersAccess : VendorsAccess;
    const int fromName = toCustomers ? int(VEN::VendorName) : int(CUS::Company);
    const int toName = toCustomers ? int(CUS::Company) : int(VEN::VendorName);
    const int fromCity = toCustomers ? int(VEN::City) : int(CUS::City);
    const int toCity = toCustomers ? int(CUS::City) : int(VEN::City);
    const int fromCountry = toCustomers ? int(VEN::Country) : int(CUS::Country);
    const int toCountry = toCustomers ? int(CUS::Country) : int(VEN::Country);
    const int fromDate = toCustomers ? int(VEN::VendDate) : int(CUS::CustDate);
    const int toDate = toCustomers ? int(CUS::CustDate) : int(VEN::VendDate);
    // The vendor name is 34 characters long. Copied into a customer it is cut to its first 30, and
    // the user is told.
    const QString name = toCustomers ? QStringLiteral("Northern Lights Trading Company AS") // 34
                                     : QStringLiteral("Widgets");
    QCOMPARE(from->open(), 0);
    Record r = from->newRecord();
    r.setText(fromName, name);
    r.setText(fromCity, QStringLiteral("Bergen"));
    r.setText(fromCountry, QStringLiteral("Norway"));
    // A raw date number that the test only checks for being copied unchanged.
    r.setNumber(fromDate, 80000);
    r.setMemo(QStringLiteral("Pays on time"));
    QCOMPARE(from->insert(r), 0);
    from->close();

    QueryBrowseWindow *w = open(toCustomers ? browseVendorsMemoMember() : browseCustomersMemoMember());
    QVERIFY(w);
    QAction *copy = nullptr;
    for (QAction *a : w->list()->popupMenu()->actions()) {
        // The memo browses offer no "Copy with Edit" in the popup.
        QVERIFY(a->text() != QStringLiteral("Copy with &Edit"));
        if (a->text() == QStringLiteral("C&opy"))
            copy = a;
    }
    QVERIFY(copy);
    w->list()->view()->setCurrentIndex(w->list()->model()->index(0, 0));
    // Two copies are made. Each one must add a separate record to the other file. Only the copy to
    // customers shortens the name, so only that direction answers a message each time.
    for (int i = 0; i < 2; ++i) {
        if (toCustomers)
            m.script->answerMessage(QStringLiteral("Copy to Customers"), MessageAnswer::Ok);
        if (byPopup)
            copy->trigger();
        else
            w->copyButton()->click();
    }
    // The source browse still lists one row, because the copies go into the other file.
    QCOMPARE(w->list()->rows(), 1);

    QCOMPARE(to->open(), 0);
    StoreCursor cursor(to->table(), -1);
    QList<Record> added;
    Record out(to->def());
    // Both copies are whole records of the other file.
    while (cursor.next(out))
        added << out;
    to->close();
    QCOMPARE(added.size(), 2);
    for (const Record &a : added) {
        QCOMPARE(a.text(toName), toCustomers ? name.left(30) : name);
        QCOMPARE(a.text(toCity), QStringLiteral("Bergen"));
        QCOMPARE(a.text(toCountry), QStringLiteral("Norway"));
        QCOMPARE(a.number(toDate), 80000);
        QCOMPARE(a.memo(), QStringLiteral("Pays on time"));
        if (!toCustomers) {
            // Vendors made from customers get N in both the MFG and PTB marks.
            QCOMPARE(a.text(VEN::MFG), QStringLiteral("N"));
            QCOMPARE(a.text(VEN::PTB), QStringLiteral("N"));
        }
    }
}

// A browse opened for the first time is wide enough for all its columns
// (the frame here has room for them).
void TestQueryBrowses::firstOpeningShowsEveryColumn_data()
{
    // Each row is a browse that is opened fresh, with no saved width.
    QTest::addColumn<const QueryBrowseMember *>("member");
    QTest::newRow("products") << &browseProductsMember();
    QTest::newRow("product memos") << &browseProductsMemoMember();
    QTest::newRow("vendor memos") << &browseVendorsMemoMember();
    QTest::newRow("customer memos") << &browseCustomersMemoMember();
}

void TestQueryBrowses::firstOpeningShowsEveryColumn()
{
    QFETCH(const QueryBrowseMember *, member);
    QueryBrowseWindow *w = open(*member);
    QVERIFY(w);
    BrowseView *view = w->list()->view();
    // This checks the precondition that the frame's viewport has room for every column.
    QVERIFY(view->neededWidth() < m.frame->area->viewport()->width());
    // The window may be resized after it opens, so QTRY_ waits until the view is at least as wide
    // as its columns need and shows no horizontal scroll bar.
    QTRY_VERIFY(view->width() >= view->neededWidth() && !view->horizontalScrollBar()->isVisible());
}

void TestQueryBrowses::registered()
{
    registerQueryBrowses();
    // Each of these 15 names must be registered. Each must create a window that reports the same
    // procedure name and has a help page.
    for (const char *n : {"BrowseProducts", "BrowseProductsQL", "BrowseProductsInternet", "BrowseProductsFDL",
                          "BrowseProductsPDF", "BrowseProductsFLocal", "BrowseCustomers", "BrowseCustomersEmail",
                          "BrowseVendors", "BrowseVendorsEmail", "BrowseVendorPHList", "BrowseCustomerPHList",
                          "BrowseProductsMemo", "BrowseVendorsMemo", "BrowseCustomersMemo"}) {
        const QString name = QString::fromLatin1(n);
        QVERIFY2(hasProcedure(name), n);
        // The unique_ptr deletes each test window before the next name is tried.
        std::unique_ptr<ProcedureWindow> w(createProcedure(name));
        QCOMPARE(w->procedureName(), name);
        QVERIFY2(!HelpWindow::pagePath(w->helpKeyword()).isEmpty(), n);
    }
    // The two pick lists are record procedures, which take a request and a record, so they are
    // checked apart from the plain procedures.
    QVERIFY(hasRecordProcedure(QStringLiteral("SelectVendorsMFG")));
    QVERIFY(hasRecordProcedure(QStringLiteral("SelectVendorsPTB")));
}

// Creates the application and runs every private slot. The moc include is needed because the test
// class is declared in this .cpp file.
QTEST_MAIN(TestQueryBrowses)
#include "tst_querybrowses.moc"

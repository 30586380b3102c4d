#include "memobrowse.h"

#include "framework/accessibility.h"
#include "framework/browselist.h"
#include "framework/browselocator.h"
#include "framework/browseview.h"
#include "dictionary/dictionary.h"
#include "framework/drawnicons.h"
#include "runtime/picture.h"
#include "appkit/procedures.h"
#include "appkit/querybar.h"
#include "appkit/queryfields.h"
#include "framework/shell.h"
#include "framework/valuelabel.h"
#include "framework/windowcontrols.h"

#include <algorithm>

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

// The browses' help pages (the resource lives in a static library).
static void initBrowseHelp()
{
    static const bool done = [] {
        Q_INIT_RESOURCE(browsehelp);
        return true;
    }();
    Q_UNUSED(done);
}

namespace portdesk {

namespace {

FileAccess *accessOf(MemoBrowseMember::DataFile f)
{
    switch (f) {
    case MemoBrowseMember::DataFile::Products: return ProductsAccess;
    case MemoBrowseMember::DataFile::Vendors: return VendorsAccess;
    case MemoBrowseMember::DataFile::Customers: return CustomersAccess;
    }
    return nullptr;
}

FileRelations *relationsOf(MemoBrowseMember::DataFile f)
{
    switch (f) {
    case MemoBrowseMember::DataFile::Products: return ProductsRelations;
    case MemoBrowseMember::DataFile::Vendors: return VendorsRelations;
    case MemoBrowseMember::DataFile::Customers: return CustomersRelations;
    }
    return nullptr;
}

} // namespace

MemoBrowseWindow::MemoBrowseWindow(const MemoBrowseMember &member)
    : BrowseWindow(member.procedure, accessOf(member.file), relationsOf(member.file), RequestNone),
      m_member(member)
{
    initBrowseHelp();
    setWindowTitle(member.title);
    setWindowIcon(drawnIcon(member.icon));
    setHelpKeyword(member.help);
    BrowseList *l = list();
    l->view()->setAccessibleName(member.title);
    l->view()->setToolTip(QStringLiteral("Browsing Records"));

    m_link = makeButton(member.linkText, member.linkTip);
    m_bar = new QueryBar(this, {member.procedure, member.queryClass, member.queryFields, accessOf(member.file)});
    m_help = makeHelpButton();
    m_close = makeButton(QStringLiteral("Close"), QStringLiteral("Close Window"));

    // --- sheet: one page per sort order, each with its locator string ------------------
    m_sheet = new QTabWidget;
    m_sheet->setAccessibleName(QStringLiteral("Sort Order"));
    for (const MemoBrowseTab &t : member.tabs) {
        auto *page = new QWidget;
        auto *row = new QHBoxLayout(page);
        row->setContentsMargins(6, 2, 6, 2);
        ValueLabel *display = displayString(member.locatorPrompt, t.locatorWidth);
        auto *prompt = new QLabel(member.locatorPrompt);
        prompt->setBuddy(display);
        row->addWidget(prompt);
        row->addWidget(display);
        row->addStretch(1);
        m_locators << display;
        m_sheet->addTab(page, t.text);
    }
    if (member.tabs.size() == 1)
        m_sheet->tabBar()->hide();
    m_sheet->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);

    m_queryDesc = displayString(QStringLiteral("Query"), 60);
    m_bar->setDescriptionDisplay(m_queryDesc);
    auto *descPrompt = new QLabel(QStringLiteral("Query"));
    descPrompt->setBuddy(m_queryDesc);

    // Shows the highlighted record's memo; the browse stores nothing.
    m_memo = new QPlainTextEdit;
    m_memo->setReadOnly(true);
    m_memo->setAccessibleName(member.memoTip);
    m_memo->setToolTip(member.memoTip);
    m_memo->setStatusTip(member.memoTip);
    m_memo->setMinimumHeight(m_memo->fontMetrics().height() * 3);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(l->view(), 4);
    layout->addWidget(m_sheet);
    if (member.productDetails)
        layout->addWidget(buildProductDetails());
    auto *descRow = new QHBoxLayout;
    descRow->addWidget(descPrompt);
    descRow->addWidget(m_queryDesc, 1);
    layout->addLayout(descRow);
    layout->addWidget(m_memo, 1);

    // The filter toggle sits between the previous and next buttons.
    auto *buttons = new QHBoxLayout;
    for (QWidget *w : QList<QWidget *>{m_link, m_bar->queryButton(), m_bar->resetButton(),
                                       m_bar->navigationButton(0), m_bar->navigationButton(1), m_bar->filterToggle(),
                                       m_bar->navigationButton(2), m_bar->navigationButton(3)})
        buttons->addWidget(w);
    buttons->addStretch(1);
    buttons->addWidget(m_help);
    buttons->addWidget(m_close);
    layout->addLayout(buttons);

    // --- the list: no update form, so Insert, Delete, Enter and the popup change nothing ---
    l->setFormat(member.format);
    for (int f : member.fields)
        l->addField(f);
    l->setIcons({QStringLiteral("~Greenb.ico"), QStringLiteral("~Redb.ico")});
    const int linkField = member.linkField;
    l->setIconRule(0, [linkField](const Record &r) { return r.isBlank(linkField) ? 2 : 1; },
                   {QStringLiteral("Link"), QStringLiteral("No link")});
    // The orders of the second and later tabs come first, the first tab's
    // last; the tabs choose between them.
    QList<int> orderForTab(member.tabs.size(), 0);
    QList<FilterTextLocator *> locators;
    for (int i = 0; i < member.tabs.size(); ++i) {
        auto *loc = new FilterTextLocator(member.tabs[i].locatorField);
        loc->setDisplay(m_locators[i]);
        locators << loc;
    }
    for (int i = 1; i < member.tabs.size(); ++i)
        orderForTab[i] = l->addSortOrder(member.tabs[i].key, locators[i]);
    orderForTab[0] = l->addSortOrder(member.tabs[0].key, locators[0]);
    l->setSortOrder(orderForTab[0]);
    if (member.tabs.size() > 1)
        l->bindTabs(m_sheet->tabBar(), orderForTab);
    l->applyFilter();
    l->addRowButton(m_link); // nothing to open on an empty list

    connect(m_link, &QPushButton::clicked, this, &MemoBrowseWindow::openLink);
    connect(m_help, &QPushButton::clicked, this, &ProcedureWindow::showHelp);
    connect(l, &BrowseList::currentChanged, this, &MemoBrowseWindow::showRecord);
    setCloseButton(m_close);

    if (member.minWidth > 0)
        setMinimumSize(dialogUnits(this, member.minWidth, member.minHeight));
    if (member.maxWidth > 0)
        setMaximumSize(dialogUnits(this, member.maxWidth, member.maxHeight));
    if (member.minWidth > 0) {
        resize(minimumSize());
    } else {
        // The window opens wide enough for every column of its list, and
        // that opening size is the smallest it may become.
        const QMargins margins = layout->contentsMargins();
        const int listWidth = l->view()->neededWidth() + margins.left() + margins.right();
        const QSize opening(std::max({sizeHint().width(), listWidth, 600}), qMax(sizeHint().height(), 420));
        resize(opening);
        setMinimumSize(opening);
    }
}

QWidget *MemoBrowseWindow::buildProductDetails()
{
    auto *box = new QWidget;
    auto *grid = new QGridLayout(box);
    grid->setContentsMargins(0, 0, 0, 0);
    // Each currency code shows the prompt "CC"; screen readers tell the
    // three apart by their number.
    auto add = [&](int row, int column, const QString &prompt, const QString &name, int characters) {
        ValueLabel *display = displayString(name, characters);
        auto *label = new QLabel(prompt);
        label->setBuddy(display);
        grid->addWidget(label, row, column);
        grid->addWidget(display, row, column + 1);
        m_details << qMakePair(name, display);
    };
    add(0, 0, QStringLiteral("MFG"), QStringLiteral("MFG"), 40);
    add(1, 0, QStringLiteral("Product Category"), QStringLiteral("Product Category"), 40);
    add(2, 0, QStringLiteral("Extended"), QStringLiteral("Extended"), 60);
    add(3, 0, QStringLiteral("Date"), QStringLiteral("Date"), 10);
    add(0, 2, QStringLiteral("Price"), QStringLiteral("Price"), 14);
    add(1, 2, QStringLiteral("Price 2"), QStringLiteral("Price 2"), 14);
    add(2, 2, QStringLiteral("Price 3"), QStringLiteral("Price 3"), 14);
    add(0, 4, QStringLiteral("CC"), QStringLiteral("CC"), 3);
    add(1, 4, QStringLiteral("CC"), QStringLiteral("CC 2"), 3);
    add(2, 4, QStringLiteral("CC"), QStringLiteral("CC 3"), 3);
    grid->setColumnStretch(1, 1);
    return box;
}

ValueLabel *MemoBrowseWindow::detail(const QString &name) const
{
    for (const auto &d : m_details)
        if (d.first == name)
            return d.second;
    return nullptr;
}

QPushButton *MemoBrowseWindow::queryButton() const { return m_bar->queryButton(); }
QPushButton *MemoBrowseWindow::resetButton() const { return m_bar->resetButton(); }
QToolButton *MemoBrowseWindow::navigationButton(int i) const { return m_bar->navigationButton(i); }
QToolButton *MemoBrowseWindow::filterToggle() const { return m_bar->filterToggle(); }
const QString &MemoBrowseWindow::queryText() const { return m_bar->queryText(); }
bool MemoBrowseWindow::filterMode() const { return m_bar->filterMode(); }

void MemoBrowseWindow::showRecord()
{
    const Record r = list()->currentRecord();
    m_memo->setPlainText(r.isNull() ? QString() : r.memo());
    if (m_details.isEmpty())
        return;
    if (r.isNull()) {
        for (const auto &d : std::as_const(m_details))
            d.second->setText(QString());
        return;
    }
    auto set = [&](const QString &name, const QString &text) {
        if (ValueLabel *l = detail(name))
            l->setText(text);
    };
    set(QStringLiteral("MFG"), r.text(PRO::MFG));
    set(QStringLiteral("Product Category"), r.text(PRO::PCategory));
    set(QStringLiteral("Extended"), r.text(PRO::ExtendDesc));
    set(QStringLiteral("Date"), formatPicture(u"@d17B", r.decimal(PRO::Date1)).trimmed());
    set(QStringLiteral("Price"), formatPicture(u"@n14.2B", r.decimal(PRO::Price)).trimmed());
    set(QStringLiteral("Price 2"), formatPicture(u"@n14.2B", r.decimal(PRO::Price2)).trimmed());
    set(QStringLiteral("Price 3"), formatPicture(u"@n14.2B", r.decimal(PRO::Price3)).trimmed());
    set(QStringLiteral("CC"), r.text(PRO::Iso3code1));
    set(QStringLiteral("CC 2"), r.text(PRO::Iso3code2));
    set(QStringLiteral("CC 3"), r.text(PRO::Iso3code3));
}

int MemoBrowseWindow::init()
{
    m_bar->initFields();
    const int outcome = BrowseWindow::init();
    if (outcome != OutcomeProceed)
        return outcome;
    m_bar->init();
    showRecord();
    return OutcomeProceed;
}

int MemoBrowseWindow::shutdown()
{
    const int outcome = BrowseWindow::shutdown();
    m_bar->save();
    return outcome;
}

void MemoBrowseWindow::openLink()
{
    // The link is handed to the desktop as a URL or file, never run.
    const Record r = list()->currentRecord();
    OpenLinkWithShell(this, r.isNull() ? QString() : r.text(m_member.linkField));
}

// --- the three members ----------------------------------------------------------------------

namespace {

using DataFile = MemoBrowseMember::DataFile;

MemoBrowseMember makeProducts()
{
    MemoBrowseMember m;
    m.procedure = QStringLiteral("BrowseProductsMemo");
    m.title = QStringLiteral("Browse Products - With Memo");
    m.icon = QStringLiteral("product4.ico");
    m.help = QStringLiteral("~BrowseProducts");
    m.file = DataFile::Products;
    m.queryClass = QStringLiteral("Products");
    m.queryFields = productsQueryFields;
    m.format = QStringLiteral("10L(2)I@s120@144L(2)|M~Description~@s35@44D(12)|M~Price~L(2)@n11.2B@"
                              "256D(12)|M~Picture~L(2)@s64@");
    m.fields = {PRO::LLink, PRO::Description, PRO::Price, PRO::PictureFile};
    m.linkField = PRO::LLink;
    m.linkText = QStringLiteral("&Local Link");
    m.linkTip = QStringLiteral("Launch Browser and Connect to Local Link");
    m.tabs = {{QString(), PRO::KEYDESCRIPTION, PRO::Description, 35}};
    m.locatorPrompt = QStringLiteral("Locator");
    m.memoTip = QStringLiteral("Memo");
    m.productDetails = true;
    m.minWidth = 494;
    m.minHeight = 240;
    m.maxWidth = 540;
    m.maxHeight = 280;
    return m;
}

MemoBrowseMember makeVendors()
{
    MemoBrowseMember m;
    m.procedure = QStringLiteral("BrowseVendorsMemo");
    m.title = QStringLiteral("Browse Vendors - With Memo");
    m.icon = QStringLiteral("vendor2.ico");
    m.help = QStringLiteral("~BrowseVendors");
    m.file = DataFile::Vendors;
    m.queryClass = QStringLiteral("Vendors");
    m.queryFields = vendorsQueryFields;
    m.format = QStringLiteral("10L(2)I@s120@125L(2)|M~Vendor Name~@s35@160L(2)|M~Primary ID~@s40@"
                              "100L(2)|M~Last Name~@s25@");
    m.fields = {VEN::ILink, VEN::VendorName, VEN::PrimaryID, VEN::LastName, VEN::FirstName, VEN::MI};
    m.linkField = VEN::ILink;
    m.linkText = QStringLiteral("&Internet");
    m.linkTip = QStringLiteral("Launch Browser and Connect to Internet");
    m.tabs = {{QStringLiteral("&Vendor Names"), VEN::KEYVENDORNAME, VEN::VendorName, 35},
              {QStringLiteral("Prim&ary ID"), VEN::KEYPRIMARYID, VEN::PrimaryID, 40},
              {QStringLiteral("F&ull Name"), VEN::PRIMARYFULLNAME, VEN::LastName, 25}};
    m.locatorPrompt = QStringLiteral("Loc.");
    m.memoTip = QStringLiteral("Memo or Notes");
    return m;
}

MemoBrowseMember makeCustomers()
{
    MemoBrowseMember m;
    m.procedure = QStringLiteral("BrowseCustomersMemo");
    m.title = QStringLiteral("Browse Customers - With Memo");
    m.icon = QStringLiteral("customer3.ico");
    m.help = QStringLiteral("~BrowseCustomers");
    m.file = DataFile::Customers;
    m.queryClass = QStringLiteral("Customers");
    m.queryFields = customersQueryFields;
    m.format = QStringLiteral("10L(2)I@s120@112L(2)|M~Company~@s30@160L(2)|M~Primary Association~@s40@"
                              "100L(2)|M~Last Name~@s25@");
    m.fields = {CUS::ILink, CUS::Company, CUS::PrimaryID, CUS::LastName, CUS::FirstName, CUS::MI};
    m.linkField = CUS::ILink;
    m.linkText = QStringLiteral("&Internet");
    m.linkTip = QStringLiteral("Launch Browser and Connect to Internet");
    m.tabs = {{QStringLiteral("Cust&omer"), CUS::KEYCOMPANY, CUS::Company, 30},
              {QStringLiteral("Prim&ary ID"), CUS::KEYPRIMARYID, CUS::PrimaryID, 40},
              {QStringLiteral("F&ull Name"), CUS::KEYFULLNAME, CUS::LastName, 25}};
    m.locatorPrompt = QStringLiteral("Loc.");
    m.memoTip = QStringLiteral("Memo or Notes");
    return m;
}

} // namespace

const MemoBrowseMember &browseProductsMemoMember()
{
    static const MemoBrowseMember m = makeProducts();
    return m;
}

const MemoBrowseMember &browseVendorsMemoMember()
{
    static const MemoBrowseMember m = makeVendors();
    return m;
}

const MemoBrowseMember &browseCustomersMemoMember()
{
    static const MemoBrowseMember m = makeCustomers();
    return m;
}

void registerBrowseProcedures()
{
    for (const MemoBrowseMember *m : {&browseProductsMemoMember(), &browseVendorsMemoMember(),
                                      &browseCustomersMemoMember()})
        registerProcedure(m->procedure, [m] { return new MemoBrowseWindow(*m); });
}

} // namespace portdesk

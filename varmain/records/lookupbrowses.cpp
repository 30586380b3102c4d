/*
 * Builds the lookup and currency browse windows and the procedures that open them and their forms.
 * Three LookupMember descriptions, each made on first use and kept as a function-local static,
 * drive one LookupBrowseWindow class for categories, product categories and file descriptions. The
 * browse's update procedure keeps a pointer to its member, which relies on those statics living as
 * long as the program. The currency browse has two sort orders, each with a filter locator shown
 * on its own tab. registerLookupProcedures files the four browses under their names, and the
 * Update functions make the matching form windows directly.
 */
#include "lookupbrowses.h"

#include "appkit/procedures.h"
#include "dictionary/dictionary.h"
#include "framework/accessibility.h"
#include "framework/browselist.h"
#include "framework/browselocator.h"
#include "framework/browseview.h"
#include "framework/valuelabel.h"
#include "framework/windowcontrols.h"
#include "lookupwindows.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

// The help pages of these windows live in this static library: registered
// when the first window is made.
void initRecordsHelp()
{
    // The static's initializer registers the help resources on the first call only, however many
    // windows are made later.
    static const bool done = [] {
        Q_INIT_RESOURCE(recordshelp);
        return true;
    }();
    // done exists only to force the initializer to run; nothing reads it.
    Q_UNUSED(done);
}

namespace {

const QString categoryHelp = QStringLiteral("~BrowseCategory");
const QString currencyHelp = QStringLiteral("~BrowseCurrency");

LookupMember makeCategory()
{
    LookupMember m;
    m.browse = QStringLiteral("BrowseCategory");
    m.title = QStringLiteral("Browse Lookup -  Categories");
    m.format = QStringLiteral("80L(2)|M~Category~@s40@");
    m.field = LOO::CATEGORY;
    m.key = LOO::KEYCATEGORY;
    // False puts Copy before Help and Close; the product list sets true and puts Copy last.
    m.copyButtonLast = false;
    m.selectTip = QStringLiteral("Select a Category");
    m.newTip = QStringLiteral("Add a Category");
    m.modifyTip = QStringLiteral("Modify a Category");
    m.deleteTip = QStringLiteral("Delete a Category");
    // When true, a copied record's LOO::CATEGORY text is cleared before the form receives it (see
    // setPrimeRecord in the browse).
    m.blankCategoryOnCopy = false;
    m.form = QStringLiteral("UpdateCategory");
    m.formTitle = QStringLiteral("Update Lookup - Vendor or Customer Categories");
    m.prompt = QStringLiteral("Category");
    m.blankTitle = QStringLiteral("Blank Category");
    m.blankText = QStringLiteral("Please type a category.|A blank category would be saved but never listed.");
    return m;
}

LookupMember makeProductCategory()
{
    LookupMember m;
    m.browse = QStringLiteral("BrowsePCategory");
    m.title = QStringLiteral("Browse Lookup - Product Categories");
    m.format = QStringLiteral("80L(2)|M~Product Category~@s40@");
    m.field = LOO::PCATEGORY;
    m.key = LOO::KEYCATEGORYP;
    m.copyButtonLast = true;
    m.selectTip = QStringLiteral("Select Product Category");
    m.newTip = QStringLiteral("Add a Product Category");
    m.modifyTip = QStringLiteral("Modify a Product Category");
    m.deleteTip = QStringLiteral("Delete a Product Category");
    m.blankCategoryOnCopy = true;
    m.form = QStringLiteral("UpdateCategoryP");
    m.formTitle = QStringLiteral("Update Lookup - Product Categories");
    m.prompt = QStringLiteral("Category - Product");
    m.blankTitle = QStringLiteral("Blank Product Category");
    m.blankText
        = QStringLiteral("Please type a product category.|A blank product category would be saved but never listed.");
    return m;
}

LookupMember makeDescFile()
{
    // Starts from the category member, so whatever is not set here is kept from it: the select,
    // new, modify and delete tips and Copy placed before Help and Close.
    LookupMember m = makeCategory();
    m.browse = QStringLiteral("BrowseLkupFileDL");
    m.title = QStringLiteral("Browse Lookup -  Description of File");
    m.format = QStringLiteral("160L~Description of File~@s40@");
    m.field = LOO::DESCFILE;
    m.key = LOO::KEYDESCFILE;
    m.blankCategoryOnCopy = true;
    m.form = QStringLiteral("UpdateDescFile");
    m.formTitle = QStringLiteral("Update Lookup - Description of File");
    m.prompt = QStringLiteral("Description of File");
    m.blankTitle = QStringLiteral("Blank Description of File");
    m.blankText
        = QStringLiteral("Please type a description of the file.|A blank description would be saved but never listed.");
    return m;
}

// A frame standing for a sheet with one untitled tab.
QFrame *sheetFrame(QWidget *content)
{
    // The frame has no parent here; it is owned once the caller's layout adds it.
    auto *frame = new QFrame;
    frame->setFrameShape(QFrame::StyledPanel);
    auto *layout = new QVBoxLayout(frame);
    layout->addWidget(content);
    return frame;
}

} // namespace

const LookupMember &categoryMember()
{
    // Made once on first call and kept for the program, so every reference handed out stays valid,
    // including the pointer a browse's update procedure keeps.
    static const LookupMember m = makeCategory();
    return m;
}

const LookupMember &productCategoryMember()
{
    static const LookupMember m = makeProductCategory();
    return m;
}

const LookupMember &descFileMember()
{
    static const LookupMember m = makeDescFile();
    return m;
}

// --- the three Lookup lists ---------------------------------------------------------

LookupBrowseWindow::LookupBrowseWindow(const LookupMember &member, int request)
    : BrowseWindow(member.browse, LookupAccess, LookupRelations, request)
    , m_member(member)
{
    initRecordsHelp();
    setWindowTitle(member.title);
    // All three lookup lists share the category help page; Help shows it through showHelp.
    setHelpKeyword(categoryHelp);
    BrowseList *l = list();
    l->view()->setAccessibleName(member.title);

    m_select = makeButton(QStringLiteral("&Select"), member.selectTip);
    m_new = makeButton(QStringLiteral("&New"), member.newTip);
    m_modify = makeButton(QStringLiteral("&Modify"), member.modifyTip);
    m_delete = makeButton(QStringLiteral("&Delete"), member.deleteTip);
    m_copy = makeButton(QStringLiteral("C&opy"), QStringLiteral("Copy Highlighted Record"));
    m_help = makeHelpButton();
    m_close = makeButton(QStringLiteral("Close"), QStringLiteral("Close Window"));

    auto *layout = new QVBoxLayout(this);
    // The framed list view takes all extra height (stretch 1), and the button rows keep their
    // natural size.
    layout->addWidget(sheetFrame(l->view()), 1);
    auto *update = new QHBoxLayout;
    for (QPushButton *b : {m_select, m_new, m_modify, m_delete})
        update->addWidget(b);
    layout->addLayout(update);
    auto *others = new QHBoxLayout;
    others->addStretch(1);
    // Product categories get Help, Close, Copy; the other two lists get Copy, Help, Close.
    const QList<QPushButton *> rest = member.copyButtonLast ? QList<QPushButton *>{m_help, m_close, m_copy}
                                                            : QList<QPushButton *>{m_copy, m_help, m_close};
    for (QPushButton *b : rest)
        others->addWidget(b);
    layout->addLayout(others);

    l->setFormat(member.format);
    l->addField(member.field);
    // A single sort order on the member's key, located by the same field that the list shows.
    l->addSortOrder(member.key, new KeyLocator(member.field));
    l->setSelectButton(m_select);
    l->setInsertButton(m_new);
    l->setChangeButton(m_modify);
    l->setDeleteButton(m_delete);
    l->addCopyItems();
    // The button copies with edit; only a highlighted record.
    l->setCopyButton(m_copy);
    connect(m_help, &QPushButton::clicked, this, &ProcedureWindow::showHelp);
    setCloseButton(m_close);

    const bool blankCategory = member.blankCategoryOnCopy;
    // The flag is captured by value. The hook runs for each record primed for a form but changes
    // only copied records, and only when the member asks.
    l->setPrimeRecord([blankCategory](Record &r, bool copied) {
        if (copied && blankCategory)
            r.setText(LOO::CATEGORY, u"");
    });
    // The address of the member is captured, not a copy; the factories only pass the static
    // members, which outlive the window.
    const LookupMember *m = &member;
    l->setUpdateProcedure(
        [m](int request, const Record &r) -> ProcedureWindow * { return new LookupFormWindow(*m, request, r); });
    resize(380, 340);
}

// --- currencies -----------------------------------------------------------------------

CurrencyBrowseWindow::CurrencyBrowseWindow(int request)
    : BrowseWindow(QStringLiteral("BrowseCurrency"), CurrencyAccess, CurrencyRelations, request)
{
    initRecordsHelp();
    setWindowTitle(QStringLiteral("Browse Product Price Currency Codes"));
    setHelpKeyword(currencyHelp);
    BrowseList *l = list();
    l->view()->setAccessibleName(windowTitle());

    m_sheet = new QTabWidget;
    m_sheet->setAccessibleName(QStringLiteral("Sort Order"));
    // Makes one tab page with a Locator prompt and a sunken label. The label is sized for the
    // given number of characters plus two average character widths, so 3 gives room for 5. The
    // label is stored through display so that a locator can show its typed text in it.
    auto locatorPage = [](ValueLabel **display, int characters) {
        auto *page = new QWidget;
        auto *row = new QHBoxLayout(page);
        auto *prompt = new QLabel(QStringLiteral("Locator"));
        *display = new ValueLabel(QStringLiteral("Locator"));
        (*display)->setFrameShape(QFrame::Panel);
        (*display)->setFrameShadow(QFrame::Sunken);
        (*display)->setMinimumWidth((*display)->fontMetrics().averageCharWidth() * (characters + 2));
        row->addWidget(prompt);
        row->addWidget(*display);
        row->addStretch(1);
        return page;
    };
    m_sheet->addTab(locatorPage(&m_codeLocator, 3), QStringLiteral("ISO 4217 Currency Code"));
    m_sheet->addTab(locatorPage(&m_nameLocator, 45), QStringLiteral("Currency"));

    m_select = makeButton(QStringLiteral("&Select"));
    m_insert = makeButton(QStringLiteral("&Insert"));
    m_change = makeButton(QStringLiteral("&Change"));
    m_delete = makeButton(QStringLiteral("&Delete"));
    m_close = makeButton(QStringLiteral("Close"));
    m_help = makeHelpButton();

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(l->view(), 1);
    layout->addWidget(m_sheet);
    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {m_select, m_insert, m_change, m_delete})
        buttons->addWidget(b);
    buttons->addStretch(1);
    buttons->addWidget(m_close);
    buttons->addWidget(m_help);
    layout->addLayout(buttons);

    l->setFormat(QStringLiteral("44L(2)|M~ISO 4217~@s3@80L(2)|M~Currency~@s45@"));
    l->addField(CUR::ISO3CODE);
    l->addField(CUR::CURRENCY);
    // Each filter locator shows what the user types in its tab's label: three characters wide for
    // the ISO code and 45 for the currency name.
    auto *byCode = new FilterTextLocator(CUR::ISO3CODE);
    byCode->setDisplay(m_codeLocator);
    auto *byName = new FilterTextLocator(CUR::CURRENCY);
    byName->setDisplay(m_nameLocator);
    const int codeOrder = l->addSortOrder(CUR::KEYISO3CODE, byCode);
    const int nameOrder = l->addSortOrder(CUR::KEYCURRENCY, byName);
    // The tabs are paired with the sort orders in the order given: the first tab with the code
    // order, the second with the name order.
    l->bindTabs(m_sheet->tabBar(), {codeOrder, nameOrder});
    l->setSelectButton(m_select);
    l->setInsertButton(m_insert);
    l->setChangeButton(m_change);
    l->setDeleteButton(m_delete);
    connect(m_help, &QPushButton::clicked, this, &ProcedureWindow::showHelp);
    setCloseButton(m_close);
    // Insert, Change and Delete open a CurrencyFormWindow with the list's request and record.
    l->setUpdateProcedure(
        [](int request, const Record &r) -> ProcedureWindow * { return new CurrencyFormWindow(request, r); });
    resize(420, 360);
}

// --- factories --------------------------------------------------------------------------

ProcedureWindow *BrowseCategory(int request) { return new LookupBrowseWindow(categoryMember(), request); }

ProcedureWindow *BrowsePCategory(int request) { return new LookupBrowseWindow(productCategoryMember(), request); }

ProcedureWindow *BrowseLkupFileDL(int request) { return new LookupBrowseWindow(descFileMember(), request); }

ProcedureWindow *BrowseCurrency(int request) { return new CurrencyBrowseWindow(request); }

void registerLookupProcedures()
{
    // Called with no request, so the browse factories' default request applies to each registered
    // procedure.
    registerProcedure(QStringLiteral("BrowseCategory"), [] { return BrowseCategory(); });
    registerProcedure(QStringLiteral("BrowsePCategory"), [] { return BrowsePCategory(); });
    registerProcedure(QStringLiteral("BrowseLkupFileDL"), [] { return BrowseLkupFileDL(); });
    registerProcedure(QStringLiteral("BrowseCurrency"), [] { return BrowseCurrency(); });
}

// The same forms that the browses' update procedures open, made here directly from a request and a
// record.
ProcedureWindow *UpdateCategory(int request, const Record &record)
{
    return new LookupFormWindow(categoryMember(), request, record);
}

ProcedureWindow *UpdateCategoryP(int request, const Record &record)
{
    return new LookupFormWindow(productCategoryMember(), request, record);
}

ProcedureWindow *UpdateDescFile(int request, const Record &record)
{
    return new LookupFormWindow(descFileMember(), request, record);
}

ProcedureWindow *UpdateCurrency(int request, const Record &record) { return new CurrencyFormWindow(request, record); }

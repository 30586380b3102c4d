#include "appkit/querybrowse.h"

#include "appkit/procedures.h"
#include "appkit/querybar.h"
#include "dictionary/dictionary.h"
#include "dictionary/pictures.h"
#include "framework/accessibility.h"
#include "framework/browselist.h"
#include "framework/browselocator.h"
#include "framework/browseview.h"
#include "framework/drawnicons.h"
#include "framework/shell.h"
#include "framework/valuelabel.h"
#include "framework/windowcontrols.h"
#include "framework/windowhost.h"
#include "runtime/messageservice.h"
#include "runtime/picture.h"

#include <algorithm>

#include <QApplication>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString standardFilter = QStringLiteral("5 Standard");

FileAccess *accessOf(QueryBrowseMember::DataFile f)
{
    switch (f) {
    case QueryBrowseMember::DataFile::Products: return ProductsAccess;
    case QueryBrowseMember::DataFile::Vendors: return VendorsAccess;
    case QueryBrowseMember::DataFile::Customers: return CustomersAccess;
    }
    return nullptr;
}

FileRelations *relationsOf(QueryBrowseMember::DataFile f)
{
    switch (f) {
    case QueryBrowseMember::DataFile::Products: return ProductsRelations;
    case QueryBrowseMember::DataFile::Vendors: return VendorsRelations;
    case QueryBrowseMember::DataFile::Customers: return CustomersRelations;
    }
    return nullptr;
}

} // namespace

QueryBrowseWindow::QueryBrowseWindow(const QueryBrowseMember &member, int request, const Record &position)
    : BrowseWindow(member.procedure, accessOf(member.file), relationsOf(member.file), request)
    , m_member(member)
    , m_file(accessOf(member.file))
    , m_position(position)
{
    if (member.loadHelp)
        member.loadHelp();
    setWindowTitle(member.title);
    setWindowIcon(drawnIcon(member.icon));
    setHelpKeyword(member.help);
    buildButtons();
    buildSheet();
    layOut();
    setUpList();
    connectCommands();
    setUpSize();
}

// The buttons join the window as layOut() places them (see there); those a
// read-only list does not lay out join it afterwards.
void QueryBrowseWindow::buildButtons()
{
    m_select = makeButton(QStringLiteral("&Select"), m_member.selectTip);
    m_link = makeButton(m_member.linkText, m_member.linkTip);
    if (!m_member.report.isEmpty())
        m_reports = makeButton(QStringLiteral("Repor&ts"), m_member.reportTip);
    m_copy = makeButton(QStringLiteral("C&opy"), QStringLiteral("Copy Highlighted Record"));
    m_bar = new QueryBar(this, {m_member.procedure, m_member.queryClass, m_member.queryFields, m_file});
    m_new = makeButton(QStringLiteral("&New"), m_member.newTip);
    m_modify = makeButton(QStringLiteral("&Modify"), m_member.modifyTip);
    m_delete = makeButton(QStringLiteral("&Delete"), m_member.deleteTip);
    m_help = makeHelpButton();
    m_close = makeButton(QStringLiteral("Close"), QStringLiteral("Close Window"));
}

// One page per sort order, each with its locator string; a single untitled
// tab shows no tab bar.
void QueryBrowseWindow::buildSheet()
{
    m_sheet = new QTabWidget;
    m_sheet->setAccessibleName(QStringLiteral("Sort Order"));
    for (const QueryBrowseTab &t : m_member.tabs) {
        auto *page = new QWidget;
        auto *row = new QHBoxLayout(page);
        row->setContentsMargins(6, 2, 6, 2);
        ValueLabel *display = displayString(m_member.locatorPrompt, t.locatorWidth);
        auto *prompt = new QLabel(m_member.locatorPrompt);
        prompt->setBuddy(display);
        row->addWidget(prompt);
        row->addWidget(display);
        row->addStretch(1);
        m_locators << display;
        m_sheet->addTab(page, t.text);
    }
    if (m_member.tabs.size() == 1 && m_member.tabs.first().text.isEmpty()) {
        // Nothing to choose: the sheet is no stop for Tab either (the
        // hidden tab bar would take the focus from nobody and keep Tab
        // where it is).
        m_sheet->tabBar()->hide();
        m_sheet->setFocusPolicy(Qt::NoFocus);
    }
    m_sheet->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    m_queryDescLabel = displayString(QStringLiteral("Query"), 60);
    m_bar->setDescriptionDisplay(m_queryDescLabel);
}

// The list; the sheet; the details of the highlighted record; the query's
// description; the memo; the list's buttons and the query bar; the update
// buttons, Help and Close (a read-only list has Help and Close at the end of
// the one row of buttons).
//
// The controls join the window in the order they are laid out here, which
// is the order they stand in on the screen, left to right and top to
// bottom: Tab goes through them, and a screen reader lists them, in the
// order of joining.
void QueryBrowseWindow::layOut()
{
    BrowseList *l = list();
    l->view()->setAccessibleName(m_member.title.trimmed());
    l->view()->setToolTip(QStringLiteral("Browsing Records"));
    l->view()->setStatusTip(QStringLiteral("Browsing Records"));

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(l->view(), 4);
    layout->addWidget(m_sheet);
    if (m_member.details == QueryBrowseMember::Details::Product)
        layout->addWidget(buildDetails());
    auto *descRow = new QHBoxLayout;
    auto *descPrompt = new QLabel(QStringLiteral("Query"));
    descPrompt->setBuddy(m_queryDescLabel);
    descRow->addWidget(descPrompt);
    descRow->addWidget(m_queryDescLabel, 1);
    layout->addLayout(descRow);
    if (m_member.details == QueryBrowseMember::Details::DownloadFile)
        layout->addWidget(buildDownloadDetails());
    if (m_member.details == QueryBrowseMember::Details::Phone)
        layout->addWidget(buildPhoneDetails());
    if (!m_member.memoTip.isEmpty()) {
        // Shows the highlighted record's memo; the memo is edited in the form.
        m_memo = new QPlainTextEdit;
        m_memo->setReadOnly(true);
        m_memo->setAccessibleName(m_member.memoTip);
        m_memo->setToolTip(m_member.memoTip);
        m_memo->setStatusTip(m_member.memoTip);
        m_memo->setMinimumHeight(m_memo->fontMetrics().height() * 3);
        layout->addWidget(m_memo, 1);
    }

    // The filter toggle sits between the previous and next buttons.
    auto *bar = new QHBoxLayout;
    for (QWidget *w : QList<QWidget *>{m_select, m_link})
        bar->addWidget(w);
    if (m_reports)
        bar->addWidget(m_reports);
    for (QWidget *w : QList<QWidget *>{m_bar->queryButton(), m_bar->resetButton(), m_bar->navigationButton(0),
                                       m_bar->navigationButton(1), m_bar->filterToggle(), m_bar->navigationButton(2),
                                       m_bar->navigationButton(3)})
        bar->addWidget(w);
    bar->addStretch(1);
    layout->addLayout(bar);
    QHBoxLayout *last = bar;
    if (!m_member.updateForm.isEmpty()) {
        last = new QHBoxLayout;
        for (QPushButton *b : {m_new, m_modify, m_delete, m_copy})
            last->addWidget(b);
        last->addStretch(1);
        layout->addLayout(last);
    }
    last->addWidget(m_help);
    last->addWidget(m_close);
    for (QPushButton *b : {m_select, m_new, m_modify, m_delete, m_copy})
        if (!b->parentWidget())
            b->setParent(this);
}

void QueryBrowseWindow::setUpList()
{
    BrowseList *l = list();
    l->setFormat(m_member.format);
    QList<QPair<int, QueryBrowseMember::Mark>> markColumns;
    for (int i = 0; i < m_member.fields.size(); ++i) {
        const int f = m_member.fields[i];
        auto mark = std::find_if(m_member.marks.begin(), m_member.marks.end(),
                                 [f](const QueryBrowseMember::Mark &m) { return m.field == f; });
        if (mark == m_member.marks.end()) {
            l->addField(f);
            continue;
        }
        l->addComputedField([](const Record &) { return QString(); });
        markColumns << qMakePair(i, *mark);
    }
    if (m_member.iconField >= 0 || !markColumns.isEmpty())
        l->setIcons(m_member.icons);
    if (m_member.iconField >= 0) {
        const int field = m_member.iconField;
        l->setIconRule(0, [field](const Record &r) { return r.isBlank(field) ? 2 : 1; },
                       {QStringLiteral("Link"), QStringLiteral("No link")});
    }
    for (const auto &[column, mark] : markColumns) {
        QStringList texts(qMax(mark.yesIcon, 2));
        texts[1] = mark.noText;
        texts[mark.yesIcon - 1] = mark.yesText;
        l->setIconRule(
            column, [mark](const Record &r) { return r.text(mark.field) == QLatin1String("Y") ? mark.yesIcon : 2; },
            texts);
    }
    // The orders of the second and later tabs come first, the first tab's
    // last; the tabs choose between them.
    QList<int> orderForTab(m_member.tabs.size(), 0);
    QList<FilterTextLocator *> locators;
    for (int i = 0; i < m_member.tabs.size(); ++i) {
        auto *loc = new FilterTextLocator(m_member.tabs[i].locatorField);
        loc->setDisplay(m_locators[i]);
        locators << loc;
    }
    for (int i = 1; i < m_member.tabs.size(); ++i)
        orderForTab[i] = l->addSortOrder(m_member.tabs[i].key, locators[i]);
    if (!m_member.tabs.isEmpty())
        orderForTab[0] = l->addSortOrder(m_member.tabs[0].key, locators[0]);
    l->setSortOrder(orderForTab.value(0));
    if (m_member.tabs.size() > 1)
        l->bindTabs(m_sheet->tabBar(), orderForTab);
    if (!m_member.standardFilter.isEmpty())
        l->filters().setFilter(standardFilter, m_member.standardFilter);
    if (m_member.bindQueryDesc)
        l->filterNames().bindValue(QStringLiteral("LOC:QueryDesc"),
                                   [this] { return ExpressionValue::fromText(m_bar->queryDesc()); });
    l->applyFilter();
}

void QueryBrowseWindow::connectCommands()
{
    BrowseList *l = list();
    if (m_member.linkText.isEmpty())
        m_link->hide();
    else
        l->addRowButton(m_link); // nothing to open on an empty list
    if (m_member.updateForm.isEmpty()) {
        // A read-only list: the list's keys and popup find no buttons or form.
        for (QPushButton *b : {m_select, m_new, m_modify, m_delete, m_copy})
            b->hide();
    } else {
        l->setSelectButton(m_select);
        l->setInsertButton(m_new);
        l->setChangeButton(m_modify);
        l->setDeleteButton(m_delete);
        if (m_member.crossCopy == QueryBrowseMember::CrossCopy::None) {
            l->setCopyButton(m_copy);
            l->addCopyItems();
        } else {
            const QString tip = m_member.crossCopy == QueryBrowseMember::CrossCopy::ToCustomers
                                    ? QStringLiteral("Copy Highlighted Record to Customers")
                                    : QStringLiteral("Copy Highlighted Record to Vendors");
            m_copy->setToolTip(tip);
            m_copy->setStatusTip(tip);
            connect(m_copy, &QPushButton::clicked, this, [this] { crossCopy(true); });
            l->addPopupItem(QStringLiteral("C&opy"), [this] { crossCopy(false); });
        }
        const QString form = m_member.updateForm;
        l->setUpdateProcedure([form](int request, const Record &r) { return openRecordProcedure(form, request, r); });
    }

    connect(m_link, &QPushButton::clicked, this, &QueryBrowseWindow::openLink);
    if (m_reports) {
        m_reports->setEnabled(hasProcedure(m_member.report));
        connect(m_reports, &QPushButton::clicked, this, &QueryBrowseWindow::runReport);
    }
    connect(m_help, &QPushButton::clicked, this, &ProcedureWindow::showHelp);
    connect(l, &BrowseList::currentChanged, this, &QueryBrowseWindow::showDetails);
    setCloseButton(m_close);
}

void QueryBrowseWindow::setUpSize()
{
    if (m_member.minWidth > 0)
        setMinimumSize(dialogUnits(this, m_member.minWidth, m_member.minHeight));
    if (m_member.maxWidth > 0)
        setMaximumSize(dialogUnits(this, m_member.maxWidth, m_member.maxHeight));
    QSize opening(qMax(minimumWidth(), 640), qMax(minimumHeight(), 440));
    if (m_member.leastIsOpeningSize && m_member.minWidth <= 0) {
        const QMargins margins = layout()->contentsMargins();
        const int listWidth = list()->view()->neededWidth() + margins.left() + margins.right();
        opening = opening.expandedTo(sizeHint()).expandedTo(QSize(listWidth, 0));
        setMinimumSize(opening);
    }
    resize(opening);
}

// A detail of the highlighted record in `grid`: its prompt at `column` (none
// when blank) and its display string, read as `name`, beside it.
void QueryBrowseWindow::addDetail(QGridLayout *grid, int row, int column, const QString &prompt, const QString &name,
                                  int characters)
{
    ValueLabel *display = displayString(name, characters);
    if (!prompt.isEmpty()) {
        auto *label = new QLabel(prompt);
        label->setBuddy(display);
        grid->addWidget(label, row, column);
    }
    grid->addWidget(display, row, column + 1);
    m_details << qMakePair(name, display);
}

QWidget *QueryBrowseWindow::buildDetails()
{
    auto *box = new QWidget;
    auto *grid = new QGridLayout(box);
    grid->setContentsMargins(0, 0, 0, 0);
    // Row by row, as they are read. Each currency code shows the prompt
    // "CC"; screen readers tell the three apart by their number.
    addDetail(grid, 0, 0, QStringLiteral("MFG"), QStringLiteral("MFG"), 40);
    addDetail(grid, 0, 2, QStringLiteral("Price"), QStringLiteral("Price"), 14);
    addDetail(grid, 0, 4, QStringLiteral("CC"), QStringLiteral("CC"), 3);
    // The picture stands beside the four rows, from the first one on.
    if (m_member.productPicture) {
        m_picture = new QLabel;
        m_picture->setAccessibleName(QStringLiteral("Picture"));
        m_picture->setFixedSize(96, 96);
        m_picture->setAlignment(Qt::AlignCenter);
        m_picture->setFrameShape(QFrame::StyledPanel);
        grid->addWidget(m_picture, 0, 6, 4, 1);
    }
    addDetail(grid, 1, 0, QStringLiteral("Product Category"), QStringLiteral("Product Category"), 40);
    addDetail(grid, 1, 2, QStringLiteral("Price 2"), QStringLiteral("Price 2"), 14);
    addDetail(grid, 1, 4, QStringLiteral("CC"), QStringLiteral("CC 2"), 3);
    addDetail(grid, 2, 0, QStringLiteral("Extended"), QStringLiteral("Extended"), 60);
    addDetail(grid, 2, 2, QStringLiteral("Price 3"), QStringLiteral("Price 3"), 14);
    addDetail(grid, 2, 4, QStringLiteral("CC"), QStringLiteral("CC 3"), 3);
    addDetail(grid, 3, 0, QStringLiteral("Date"), QStringLiteral("Date"), 10);
    grid->setColumnStretch(1, 1);
    return box;
}

QWidget *QueryBrowseWindow::buildDownloadDetails()
{
    auto *box = new QWidget;
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    for (const auto &[prompt, characters] :
         {qMakePair(QStringLiteral("Description of File"), 40), qMakePair(QStringLiteral("Size"), 10),
          qMakePair(QStringLiteral("Date"), 10)}) {
        ValueLabel *display = displayString(prompt, characters);
        auto *label = new QLabel(prompt);
        label->setBuddy(display);
        row->addWidget(label);
        row->addWidget(display);
        m_details << qMakePair(prompt, display);
    }
    row->addStretch(1);
    return box;
}

QWidget *QueryBrowseWindow::buildPhoneDetails()
{
    auto *box = new QWidget;
    auto *grid = new QGridLayout(box);
    grid->setContentsMargins(0, 0, 0, 0);
    for (int i = 0; i < 2; ++i) {
        const QString prompt = i == 0 ? QStringLiteral("1st") : QStringLiteral("2nd");
        addDetail(grid, i, 0, prompt, prompt, 14);
        addDetail(grid, i, 1, QString(), prompt + QStringLiteral(" Ext"), 4);
        addDetail(grid, i, 2, QString(), prompt + QStringLiteral(" Type"), 8);
    }
    addDetail(grid, 2, 0, QStringLiteral("Int 1"), QStringLiteral("Int 1"), 30);
    addDetail(grid, 3, 0, QStringLiteral("Int 2"), QStringLiteral("Int 2"), 30);
    addDetail(grid, 4, 0, QStringLiteral("Account#"), QStringLiteral("Account#"), 20);
    grid->setColumnStretch(4, 1);
    return box;
}

ValueLabel *QueryBrowseWindow::detail(const QString &prompt) const
{
    for (const auto &d : m_details)
        if (d.first == prompt)
            return d.second;
    return nullptr;
}

void QueryBrowseWindow::showDetails()
{
    const Record r = list()->currentRecord();
    if (m_memo)
        m_memo->setPlainText(r.isNull() ? QString() : r.memo());
    if (m_details.isEmpty())
        return;
    auto set = [&](const QString &prompt, const QString &text) {
        if (ValueLabel *l = detail(prompt))
            l->setText(r.isNull() ? QString() : text);
    };
    if (r.isNull()) {
        for (const auto &d : m_details)
            d.second->setText(QString());
        if (m_picture)
            m_picture->clear();
        return;
    }
    // A field as the dictionary's picture shows it.
    auto number = [&](int field) { return formatPicture(fieldPicture(*r.def(), field), r.decimal(field)).trimmed(); };
    auto pictured = [&](int field) { return formatPicture(fieldPicture(*r.def(), field), r.text(field)); };
    if (m_member.details == QueryBrowseMember::Details::Phone) {
        // Vendors and Customers share the phone fields' names, not their numbers.
        const bool vendors = m_member.file == QueryBrowseMember::DataFile::Vendors;
        const int fields[] = {vendors ? int(VEN::PhoneNum) : int(CUS::PhoneNum),
                              vendors ? int(VEN::Extension) : int(CUS::Extension),
                              vendors ? int(VEN::PhoneType) : int(CUS::PhoneType),
                              vendors ? int(VEN::PhoneNum2) : int(CUS::PhoneNum2),
                              vendors ? int(VEN::Extension2) : int(CUS::Extension2),
                              vendors ? int(VEN::PhoneType2) : int(CUS::PhoneType2),
                              vendors ? int(VEN::PhoneInt1) : int(CUS::PhoneInt1),
                              vendors ? int(VEN::PhoneInt2) : int(CUS::PhoneInt2),
                              vendors ? int(VEN::AccountNum) : int(CUS::AccountNum)};
        for (int i = 0; i < 2; ++i) {
            const QString prompt = i == 0 ? QStringLiteral("1st") : QStringLiteral("2nd");
            set(prompt, pictured(fields[3 * i]));
            set(prompt + QStringLiteral(" Ext"), pictured(fields[3 * i + 1]));
            set(prompt + QStringLiteral(" Type"), r.text(fields[3 * i + 2]));
        }
        set(QStringLiteral("Int 1"), r.text(fields[6]));
        set(QStringLiteral("Int 2"), r.text(fields[7]));
        set(QStringLiteral("Account#"), r.text(fields[8]));
        return;
    }
    if (m_member.details == QueryBrowseMember::Details::DownloadFile) {
        set(QStringLiteral("Description of File"), r.text(PRO::DescFile));
        set(QStringLiteral("Size"), number(PRO::SizeFile));
        set(QStringLiteral("Date"), number(PRO::DateFile));
        return;
    }
    set(QStringLiteral("MFG"), r.text(PRO::MFG));
    set(QStringLiteral("Product Category"), r.text(PRO::PCategory));
    set(QStringLiteral("Extended"), r.text(PRO::ExtendDesc));
    set(QStringLiteral("Date"), number(PRO::Date1));
    set(QStringLiteral("Price"), number(PRO::Price));
    set(QStringLiteral("Price 2"), number(PRO::Price2));
    set(QStringLiteral("Price 3"), number(PRO::Price3));
    set(QStringLiteral("CC"), r.text(PRO::Iso3code1));
    set(QStringLiteral("CC 2"), r.text(PRO::Iso3code2));
    set(QStringLiteral("CC 3"), r.text(PRO::Iso3code3));
    if (!m_picture)
        return;
    // The picture follows the highlighted product: its image file in the data path.
    const QString file = r.text(PRO::PictureFile);
    QPixmap image;
    if (!file.isEmpty())
        image.load(dataPath() + file);
    if (image.isNull())
        m_picture->clear();
    else
        m_picture->setPixmap(image.scaled(m_picture->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

// --- opening and closing ------------------------------------------------------------------

int QueryBrowseWindow::init()
{
    m_bar->initFields();
    const int outcome = BrowseWindow::init();
    if (outcome != OutcomeProceed)
        return outcome;
    // A pick list opens where the caller's value would stand.
    if (!m_position.isNull() && m_position.def() == m_file->def())
        list()->resetAround(m_position);

    m_bar->init();
    showDetails();
    return OutcomeProceed;
}

// --- the cross copy ----------------------------------------------------------------------------

namespace {

// The vendor or customer `source` as a record of the other file: the fields
// of like name copied as they stand, the company and the vendor name and the
// two dates each for the other, the memo whole. The vendor's own marks
// (manufacturer, place to buy) start unchecked. `cut` is set when the name
// did not fit its new field and was shortened.
Record crossRecord(const Record &source, const TableDef *destination, bool *cut)
{
    Record out(destination);
    const bool toVendors = destination == VendorsAccess->def();
    const int name = toVendors ? int(VEN::VendorName) : int(CUS::Company);
    const int sourceName = toVendors ? int(CUS::Company) : int(VEN::VendorName);
    const int date = toVendors ? int(VEN::VendDate) : int(CUS::CustDate);
    const int sourceDate = toVendors ? int(CUS::CustDate) : int(VEN::VendDate);
    for (int f = 0; f < int(destination->fields.size()); ++f) {
        const int from = source.def()->fieldIndex(destination->fields.at(f).name);
        if (from < 0)
            continue;
        if (destination->fields.at(f).type == FieldType::String)
            out.setRawString(f, source.rawString(from));
        else
            out.setRawNumber(f, source.number(from));
    }
    *cut = !out.setText(name, source.text(sourceName));
    out.setRawNumber(date, source.number(sourceDate));
    if (toVendors) {
        out.setText(VEN::MFG, u"N");
        out.setText(VEN::PTB, u"N");
    }
    out.setMemo(source.memo());
    return out;
}

} // namespace

bool QueryBrowseWindow::crossCopy(bool fromButton)
{
    const bool toCustomers = m_member.crossCopy == QueryBrowseMember::CrossCopy::ToCustomers;
    const Record source = list()->currentRecord();
    // An empty file (or one that cannot be read), or a query that leaves no
    // row highlighted: nothing to copy.
    if (m_file->table().records().valueOr(0) <= 0 || source.isNull()) {
        if (fromButton)
            QApplication::beep();
        return false;
    }
    FileAccess *destination = toCustomers ? CustomersAccess : VendorsAccess;
    if (destination->open() != 0)
        return false;
    bool cut = false;
    Record copy = crossRecord(source, destination->def(), &cut);
    const bool added = destination->insert(copy) == 0;
    if (!added)
        destination->cancelAutoIncrement();
    destination->close();
    if (!added)
        return false;
    if (cut)
        tell(QStringLiteral("Copy to Customers"),
             QStringLiteral("The vendor name \"%1\" is longer than a company name; the new customer's "
                            "company is \"%2\".")
                 .arg(source.text(VEN::VendorName), copy.text(CUS::Company)),
             MessageIcon::Information);
    list()->refresh();
    return true;
}

int QueryBrowseWindow::shutdown()
{
    const int outcome = BrowseWindow::shutdown();
    m_bar->save();
    return outcome;
}

// --- links and reports --------------------------------------------------------------------------

void QueryBrowseWindow::openLink()
{
    if (m_member.linkField < 0)
        return;
    const Record r = list()->currentRecord();
    const QString text = r.isNull() ? QString() : r.text(m_member.linkField);
    OpenLinkWithShell(this, m_member.mailto ? QStringLiteral("mailto:") + text : text);
}

void QueryBrowseWindow::runReport()
{
    ProcedureWindow *report = createProcedure(m_member.report);
    if (!report)
        return;
    // The report reads the list's columns as the user left them.
    if (m_member.handToReport)
        m_member.handToReport(list()->formatString());
    const bool redraw = m_member.refreshAfterReport;
    QPointer<QueryBrowseWindow> self(this);
    call(report, [self, redraw](const WindowResult &) {
        if (self && redraw)
            self->list()->refresh();
    });
}

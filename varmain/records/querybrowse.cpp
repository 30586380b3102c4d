/*
 * Shows one data file (Products, Vendors or Customers) as a browse list whose buttons, sort tabs,
 * detail panel and memo are all chosen by the QueryBrowseMember it is built from. The constructor
 * lays out the window and wires the list, its sort orders, locators and filters to the QueryBar.
 * Each move of the highlight runs showDetails, which finds its labels through the prompt-keyed
 * m_details list that the build functions fill. init positions the list and starts the query bar,
 * shutdown saves the bar after the base class closes, and crossCopy turns a vendor into a customer
 * or the reverse.
 */
#include "querybrowse.h"

#include "framework/accessibility.h"
#include "framework/browselist.h"
#include "framework/browselocator.h"
#include "framework/browseview.h"
#include "dictionary/dictionary.h"
#include "framework/drawnicons.h"
#include "runtime/errorreporter.h"
#include "varmain/core/globals.h"
#include "lookupwindows.h"
#include "runtime/picture.h"
#include "appkit/procedures.h"
#include "appkit/querybar.h"
#include "framework/shell.h"
#include "framework/valuelabel.h"
#include "framework/windowcontrols.h"
#include "framework/windowhost.h"

#include <algorithm>

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QApplication>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Name of the list filter slot that holds the member's standing filter expression.
const QString standardFilter = QStringLiteral("5 Standard");

// Gives the same file object to the base class and to m_file; a value outside the three cases
// yields nullptr.
FileAccess *accessOf(QueryBrowseMember::DataFile f)
{
    switch (f) {
    case QueryBrowseMember::DataFile::Products: return ProductsAccess;
    case QueryBrowseMember::DataFile::Vendors: return VendorsAccess;
    case QueryBrowseMember::DataFile::Customers: return CustomersAccess;
    }
    return nullptr;
}

// Paired with accessOf: the relations passed to the base class for the same file.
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
    : BrowseWindow(member.procedure, accessOf(member.file), relationsOf(member.file), request),
      m_member(member), m_file(accessOf(member.file)), m_position(position)
{
    initRecordsHelp();
    setWindowTitle(member.title);
    setWindowIcon(drawnIcon(member.icon));
    setHelpKeyword(member.help);
    BrowseList *l = list();
    l->view()->setAccessibleName(member.title.trimmed());
    l->view()->setStatusTip(QStringLiteral("Browsing Records"));

    // --- buttons ---------------------------------------------------------------------
    m_select = makeButton(QStringLiteral("&Select"), member.selectTip);
    // The link button is always made; it is hidden later if the member gives no link text.
    m_link = makeButton(member.linkText, member.linkTip);
    if (!member.report.isEmpty())
        m_reports = makeButton(QStringLiteral("Repor&ts"), member.reportTip);
    m_copy = makeButton(QStringLiteral("C&opy"), QStringLiteral("Copy Highlighted Record"));
    // The query bar works on this window's procedure, query class and fields, over the same file
    // as the list.
    m_bar = new QueryBar(this, {member.procedure, member.queryClass, member.queryFields, m_file});
    m_new = makeButton(QStringLiteral("&New"), member.newTip);
    m_modify = makeButton(QStringLiteral("&Modify"), member.modifyTip);
    m_delete = makeButton(QStringLiteral("&Delete"), member.deleteTip);
    m_help = makeHelpButton();
    m_close = makeButton(QStringLiteral("Close"), QStringLiteral("Close Window"));

    // --- sheet: one page per sort order, each with its locator string --------------------
    m_sheet = new QTabWidget;
    m_sheet->setAccessibleName(QStringLiteral("Sort Order"));
    // One page per tab; m_locators gets one display per tab, in tab order, so index i here is the
    // locator of tab i below.
    for (const QueryBrowseTab &t : member.tabs) {
        auto *page = new QWidget;
        auto *row = new QHBoxLayout(page);
        ValueLabel *display = displayString(QStringLiteral("Locator"), t.locatorWidth);
        auto *prompt = new QLabel(member.locatorPrompt);
        prompt->setBuddy(display);
        row->addWidget(prompt);
        row->addWidget(display);
        row->addStretch(1);
        m_locators << display;
        m_sheet->addTab(page, t.text);
    }
    // A single untitled tab needs no tab bar; its page and locator still show.
    if (member.tabs.size() == 1 && member.tabs.first().text.isEmpty())
        m_sheet->tabBar()->hide();
    m_sheet->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    // The query bar writes its current query description into this 60-character display.
    m_queryDescLabel = displayString(QStringLiteral("Query"), 60);
    m_bar->setDescriptionDisplay(m_queryDescLabel);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(l->view(), 1);
    auto *queryRow = new QHBoxLayout;
    queryRow->addWidget(m_sheet, 1);
    // Product details go straight under the list, above the sort sheet and query row; download and
    // phone details go below the query description.
    if (member.details == QueryBrowseMember::Details::Product)
        layout->addWidget(buildDetails());
    auto *descRow = new QHBoxLayout;
    auto *descPrompt = new QLabel(QStringLiteral("Query"));
    descPrompt->setBuddy(m_queryDescLabel);
    descRow->addWidget(descPrompt);
    descRow->addWidget(m_queryDescLabel, 1);
    layout->addLayout(queryRow);
    layout->addLayout(descRow);
    if (member.details == QueryBrowseMember::Details::DownloadFile)
        layout->addWidget(buildDownloadDetails());
    if (member.details == QueryBrowseMember::Details::Phone)
        layout->addWidget(buildPhoneDetails());
    // The memo pane exists only when the member gives a memo tip; showDetails tests m_memo for
    // null.
    if (!member.memoTip.isEmpty()) {
        // Shows the highlighted record's memo; the memo is edited in the form.
        m_memo = new QPlainTextEdit;
        m_memo->setReadOnly(true);
        m_memo->setAccessibleName(QStringLiteral("Memo"));
        m_memo->setToolTip(member.memoTip);
        m_memo->setStatusTip(member.memoTip);
        m_memo->setMaximumHeight(90);
        layout->addWidget(m_memo);
    }

    auto *bar = new QHBoxLayout;
    for (QWidget *w : QList<QWidget *>{m_select, m_link})
        bar->addWidget(w);
    if (m_reports)
        bar->addWidget(m_reports);
    // The bar's navigation buttons 0 and 1 come before its filter toggle, 2 and 3 after it.
    for (QWidget *w : QList<QWidget *>{m_bar->queryButton(), m_bar->resetButton(), m_bar->navigationButton(0),
                                       m_bar->navigationButton(1), m_bar->filterToggle(), m_bar->navigationButton(2),
                                       m_bar->navigationButton(3)})
        bar->addWidget(w);
    bar->addStretch(1);
    layout->addLayout(bar);
    auto *updates = new QHBoxLayout;
    for (QPushButton *b : {m_new, m_modify, m_delete, m_copy})
        updates->addWidget(b);
    updates->addStretch(1);
    updates->addWidget(m_help);
    updates->addWidget(m_close);
    layout->addLayout(updates);

    // --- the list ----------------------------------------------------------------------------
    l->setFormat(member.format);
    // A field with a matching Mark gets an empty computed column and an icon rule instead of its
    // text; the pair keeps the column index i for that rule.
    QList<QPair<int, QueryBrowseMember::Mark>> markColumns;
    for (int i = 0; i < member.fields.size(); ++i) {
        const int f = member.fields[i];
        auto mark = std::find_if(member.marks.begin(), member.marks.end(),
                                 [f](const QueryBrowseMember::Mark &m) { return m.field == f; });
        if (mark == member.marks.end()) {
            l->addField(f);
            continue;
        }
        l->addComputedField([](const Record &) { return QString(); });
        markColumns << qMakePair(i, *mark);
    }
    // Icons are needed for the link column and for any marked column.
    if (member.iconField >= 0 || !markColumns.isEmpty())
        l->setIcons(member.icons);
    if (member.iconField >= 0) {
        const int field = member.iconField;
        // The link icon sits in column 0: a blank link field shows icon 2, "No link", any other
        // value icon 1, "Link"; each text sits at its icon number minus one.
        l->setIconRule(0, [field](const Record &r) { return r.isBlank(field) ? 2 : 1; },
                       {QStringLiteral("Link"), QStringLiteral("No link")});
    }
    // The texts list is sized to hold both the yes and the no icon. With yesIcon 3: texts become
    // ["", noText, yesText], a record whose field is exactly "Y" shows icon 3 and any other value
    // icon 2.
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
    QList<int> orderForTab(member.tabs.size(), 0);
    // Each tab's locator searches its own locator field and echoes the typed text into that tab's
    // display.
    QList<FilterTextLocator *> locators;
    for (int i = 0; i < member.tabs.size(); ++i) {
        auto *loc = new FilterTextLocator(member.tabs[i].locatorField);
        loc->setDisplay(m_locators[i]);
        locators << loc;
    }
    // orderForTab[i] holds whatever index addSortOrder returned for tab i, so bindTabs can map a
    // tab to its order whatever the add sequence.
    for (int i = 1; i < member.tabs.size(); ++i)
        orderForTab[i] = l->addSortOrder(member.tabs[i].key, locators[i]);
    if (!member.tabs.isEmpty())
        orderForTab[0] = l->addSortOrder(member.tabs[0].key, locators[0]);
    // value(0) gives order 0 when there are no tabs at all.
    l->setSortOrder(orderForTab.value(0));
    // Only with two or more tabs do tab changes switch the sort order.
    if (member.tabs.size() > 1)
        l->bindTabs(m_sheet->tabBar(), orderForTab);
    if (!member.standardFilter.isEmpty())
        l->filters().setFilter(standardFilter, member.standardFilter);
    // Filter expressions can use LOC:QueryDesc; the lambda reads the bar's description each time
    // the filter is evaluated, not once here.
    if (member.bindQueryDesc)
        l->filterNames().bindValue(QStringLiteral("LOC:QueryDesc"),
                                   [this] { return ExpressionValue::fromText(m_bar->queryDesc()); });
    // Applied only after every sort order, standard filter and bound name is in place.
    l->applyFilter();

    if (member.linkText.isEmpty())
        m_link->hide();
    else
        l->addRowButton(m_link); // nothing to open on an empty list
    if (member.updateForm.isEmpty()) {
        // A read-only list: the list's keys and popup find no buttons or form.
        for (QPushButton *b : {m_select, m_new, m_modify, m_delete, m_copy})
            b->hide();
    } else {
        l->setSelectButton(m_select);
        l->setInsertButton(m_new);
        l->setChangeButton(m_modify);
        l->setDeleteButton(m_delete);
        // Without cross copy the list's own copy button and popup items copy within the file; with
        // it, the button calls crossCopy(true), which beeps on nothing to copy, and the popup item
        // calls crossCopy(false), which stays silent.
        if (member.crossCopy == QueryBrowseMember::CrossCopy::None) {
            l->setCopyButton(m_copy);
            l->addCopyItems();
        } else {
            const QString tip = member.crossCopy == QueryBrowseMember::CrossCopy::ToCustomers
                                    ? QStringLiteral("Copy Highlighted Record to Customers")
                                    : QStringLiteral("Copy Highlighted Record to Vendors");
            m_copy->setToolTip(tip);
            m_copy->setStatusTip(tip);
            connect(m_copy, &QPushButton::clicked, this, [this] { crossCopy(true); });
            l->addPopupItem(QStringLiteral("C&opy"), [this] { crossCopy(false); });
        }
        const QString form = member.updateForm;
        // Insert, change, delete and copy requests from the list open the named form with the
        // request and the highlighted record.
        l->setUpdateProcedure([form](int request, const Record &r) {
            return openRecordProcedure(form, request, r);
        });
    }

    connect(m_link, &QPushButton::clicked, this, &QueryBrowseWindow::openLink);
    if (m_reports) {
        // Reports stay disabled when no procedure of the report's name exists; runReport also
        // copes with a null procedure.
        m_reports->setEnabled(hasProcedure(member.report));
        connect(m_reports, &QPushButton::clicked, this, &QueryBrowseWindow::runReport);
    }
    connect(m_help, &QPushButton::clicked, this, &ProcedureWindow::showHelp);
    // The detail panel and memo follow every change of the highlighted row.
    connect(l, &BrowseList::currentChanged, this, &QueryBrowseWindow::showDetails);
    setCloseButton(m_close);

    // Sizes are in dialog units; a zero width leaves that limit unset.
    if (member.minWidth > 0)
        setMinimumSize(dialogUnits(this, member.minWidth, member.minHeight));
    if (member.maxWidth > 0)
        setMaximumSize(dialogUnits(this, member.maxWidth, member.maxHeight));
    // The start size is at least 640 by 440 and never below the minimum; Qt still keeps it within
    // any maximum set above.
    resize(qMax(minimumWidth(), 640), qMax(minimumHeight(), 440));
}

// Each prompt/display pair is recorded in m_details under its prompt, the key showDetails uses to
// find the display. The picture spans rows 0 to 3 in column 6.
QWidget *QueryBrowseWindow::buildDetails()
{
    auto *box = new QWidget;
    auto *grid = new QGridLayout(box);
    grid->setContentsMargins(0, 0, 0, 0);
    auto add = [&](int row, int column, const QString &prompt, int characters) {
        ValueLabel *display = displayString(prompt, characters);
        auto *label = new QLabel(prompt);
        label->setBuddy(display);
        grid->addWidget(label, row, column);
        grid->addWidget(display, row, column + 1);
        m_details << qMakePair(prompt, display);
    };
    add(0, 0, QStringLiteral("MFG"), 40);
    add(1, 0, QStringLiteral("Product Category"), 40);
    add(2, 0, QStringLiteral("Extended"), 60);
    add(3, 0, QStringLiteral("Date"), 10);
    add(0, 2, QStringLiteral("Price"), 14);
    add(1, 2, QStringLiteral("Price 2"), 14);
    add(2, 2, QStringLiteral("Price 3"), 14);
    // The three currency codes share the prompt "CC": told apart by number.
    add(0, 4, QStringLiteral("CC"), 3);
    add(1, 4, QStringLiteral("CC 2"), 3);
    add(2, 4, QStringLiteral("CC 3"), 3);
    // Rows 1 and 2 of column 4 hold the labels of "CC 2" and "CC 3": their visible text becomes
    // "CC" while m_details keeps the numbered keys.
    for (int i = 1; i <= 2; ++i)
        if (auto *l = qobject_cast<QLabel *>(grid->itemAtPosition(i, 4)->widget()))
            l->setText(QStringLiteral("CC"));
    m_picture = new QLabel;
    m_picture->setAccessibleName(QStringLiteral("Picture"));
    m_picture->setFixedSize(96, 96);
    m_picture->setAlignment(Qt::AlignCenter);
    m_picture->setFrameShape(QFrame::StyledPanel);
    grid->addWidget(m_picture, 0, 6, 4, 1);
    return box;
}

// A single row of three prompt/display pairs, recorded in m_details like the product details.
QWidget *QueryBrowseWindow::buildDownloadDetails()
{
    auto *box = new QWidget;
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    for (const auto &[prompt, characters] : {qMakePair(QStringLiteral("Description of File"), 40),
                                             qMakePair(QStringLiteral("Size"), 10),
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

// Here the lookup name can differ from the visible prompt: the Ext and Type displays have no label
// and are keyed by the phone prompt plus a suffix. A label sits one column left of its display.
QWidget *QueryBrowseWindow::buildPhoneDetails()
{
    auto *box = new QWidget;
    auto *grid = new QGridLayout(box);
    grid->setContentsMargins(0, 0, 0, 0);
    auto add = [&](int row, int column, const QString &prompt, const QString &name, int characters) {
        ValueLabel *display = displayString(name, characters);
        if (!prompt.isEmpty()) {
            auto *label = new QLabel(prompt);
            label->setBuddy(display);
            grid->addWidget(label, row, column - 1);
        }
        grid->addWidget(display, row, column);
        m_details << qMakePair(name, display);
    };
    for (int i = 0; i < 2; ++i) {
        const QString prompt = i == 0 ? QStringLiteral("1st") : QStringLiteral("2nd");
        add(i, 1, prompt, prompt, 14);
        add(i, 2, QString(), prompt + QStringLiteral(" Ext"), 4);
        add(i, 3, QString(), prompt + QStringLiteral(" Type"), 8);
    }
    add(2, 1, QStringLiteral("Int 1"), QStringLiteral("Int 1"), 30);
    add(3, 1, QStringLiteral("Int 2"), QStringLiteral("Int 2"), 30);
    add(4, 1, QStringLiteral("Account#"), QStringLiteral("Account#"), 20);
    // The stretch column after the last display keeps the fields packed to the left.
    grid->setColumnStretch(4, 1);
    return box;
}

// Linear search by key; nullptr when this window has no such display, which makes showDetails skip
// that value.
ValueLabel *QueryBrowseWindow::detail(const QString &prompt) const
{
    for (const auto &d : m_details)
        if (d.first == prompt)
            return d.second;
    return nullptr;
}

// Fills the memo and whichever detail panel was built from the highlighted row, clearing all of
// them when no row is highlighted.
void QueryBrowseWindow::showDetails()
{
    const Record r = list()->currentRecord();
    if (m_memo)
        m_memo->setPlainText(r.isNull() ? QString() : r.memo());
    // No detail panel: only the memo is kept up to date.
    if (m_details.isEmpty())
        return;
    auto set = [&](const QString &prompt, const QString &text) {
        if (ValueLabel *l = detail(prompt))
            l->setText(r.isNull() ? QString() : text);
    };
    // With no highlighted row every display and the picture are emptied.
    if (r.isNull()) {
        for (const auto &d : m_details)
            d.second->setText(QString());
        if (m_picture)
            m_picture->clear();
        return;
    }
    if (m_member.details == QueryBrowseMember::Details::Phone) {
        // Vendors and Customers share the phone fields' names, not their numbers.
        const bool vendors = m_member.file == QueryBrowseMember::DataFile::Vendors;
        // Three fields per phone (number, extension, type) then Int 1, Int 2 and account; phone i
        // uses fields[3*i] to fields[3*i+2], so the 2nd phone reads fields[3], [4] and [5].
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
            set(prompt, formatPicture(u"@P(###) ###-####PB", r.text(fields[3 * i])));
            set(prompt + QStringLiteral(" Ext"), formatPicture(u"@P<<<#PB", r.text(fields[3 * i + 1])));
            set(prompt + QStringLiteral(" Type"), r.text(fields[3 * i + 2]));
        }
        set(QStringLiteral("Int 1"), r.text(fields[6]));
        set(QStringLiteral("Int 2"), r.text(fields[7]));
        set(QStringLiteral("Account#"), r.text(fields[8]));
        return;
    }
    // Download files are product records: the file's description, size and date.
    if (m_member.details == QueryBrowseMember::Details::DownloadFile) {
        set(QStringLiteral("Description of File"), r.text(PRO::DescFile));
        set(QStringLiteral("Size"), formatPicture(u"@n10B", r.decimal(PRO::SizeFile)).trimmed());
        set(QStringLiteral("Date"), formatPicture(u"@d17B", r.decimal(PRO::DateFile)));
        return;
    }
    set(QStringLiteral("MFG"), r.text(PRO::MFG));
    set(QStringLiteral("Product Category"), r.text(PRO::PCategory));
    set(QStringLiteral("Extended"), r.text(PRO::ExtendDesc));
    set(QStringLiteral("Date"), formatPicture(u"@d17B", r.decimal(PRO::Date1)));
    set(QStringLiteral("Price"), formatPicture(u"@n14.2B", r.decimal(PRO::Price)).trimmed());
    set(QStringLiteral("Price 2"), formatPicture(u"@n14.2B", r.decimal(PRO::Price2)).trimmed());
    set(QStringLiteral("Price 3"), formatPicture(u"@n14.2B", r.decimal(PRO::Price3)).trimmed());
    set(QStringLiteral("CC"), r.text(PRO::Iso3code1));
    set(QStringLiteral("CC 2"), r.text(PRO::Iso3code2));
    set(QStringLiteral("CC 3"), r.text(PRO::Iso3code3));
    // The picture follows the highlighted product: its image file in the data path.
    const QString file = r.text(PRO::PictureFile);
    // A blank or unloadable picture file leaves the picture cleared rather than showing the
    // previous product's image.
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
    // The query bar's fields are set up before the base class opens the list; the bar itself
    // starts after the list is positioned.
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
    // Fields are matched by name: a destination field the source lacks keeps its blank value;
    // string fields take the raw stored text, all others the number.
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
    // Dates are copied as stored numbers, not as text.
    out.setRawNumber(date, source.number(sourceDate));
    if (toVendors) {
        out.setText(VEN::MFG, u"N");
        out.setText(VEN::PTB, u"N");
    }
    out.setMemo(source.memo());
    return out;
}

} // namespace

// Returns true only when the new record was inserted; the list is then refreshed.
bool QueryBrowseWindow::crossCopy(bool fromButton)
{
    const bool toCustomers = m_member.crossCopy == QueryBrowseMember::CrossCopy::ToCustomers;
    const Record source = list()->currentRecord();
    // An empty file (or one that cannot be read), or a query that leaves no
    // row highlighted: nothing to copy.
    if (m_file->table().records().valueOr(0) <= 0 || source.isNull()) {
        // Only the button beeps; the popup item fails silently.
        if (fromButton)
            QApplication::beep();
        return false;
    }
    FileAccess *destination = toCustomers ? CustomersAccess : VendorsAccess;
    // The destination is opened just for this insert and closed again whether or not it succeeds.
    if (destination->open() != 0)
        return false;
    bool cut = false;
    Record copy = crossRecord(source, destination->def(), &cut);
    // A failed insert cancels the auto-increment it may have claimed, before the file is closed.
    const bool added = destination->insert(copy) == 0;
    if (!added)
        destination->cancelAutoIncrement();
    destination->close();
    if (!added)
        return false;
    // The new record's name was shortened: the message shows the vendor name and the company it
    // became.
    if (cut)
        tell(QStringLiteral("Copy to Customers"),
             QStringLiteral("The vendor name \"%1\" is longer than a company name; the new customer's "
                            "company is \"%2\".")
                 .arg(source.text(VEN::VendorName), copy.text(CUS::Company)),
             MessageIcon::Information);
    list()->refresh();
    return true;
}

// The base class closes the window first; the query bar's state is saved afterwards and the base
// outcome is returned unchanged.
int QueryBrowseWindow::shutdown()
{
    const int outcome = BrowseWindow::shutdown();
    m_bar->save();
    return outcome;
}

// --- links and reports --------------------------------------------------------------------------

void QueryBrowseWindow::openLink()
{
    // Members without a link field do nothing here, even if the link button shows.
    if (m_member.linkField < 0)
        return;
    const Record r = list()->currentRecord();
    const QString text = r.isNull() ? QString() : r.text(m_member.linkField);
    // With no highlighted row an empty text is passed; mail members get the field prefixed with
    // "mailto:".
    OpenLinkWithShell(this, m_member.mailto ? QStringLiteral("mailto:") + text : text);
}

void QueryBrowseWindow::runReport()
{
    // A report that cannot be created is skipped without a message.
    ProcedureWindow *report = createProcedure(m_member.report);
    if (!report)
        return;
    // The report reads the list's columns as the user left them; it asks
    // for its own query, order and description.
    Glo::reportformat = list()->formatString();
    // Order and description are cleared so no earlier report's values reach this one.
    Glo::reportorder.clear();
    Glo::reportdesc.clear();
    const bool redraw = m_member.refreshAfterReport;
    // The report may outlive this window; the guarded pointer stops the refresh if the window has
    // gone, and only members asking for it redraw.
    QPointer<QueryBrowseWindow> self(this);
    call(report, [self, redraw](const WindowResult &) {
        if (self && redraw)
            self->list()->refresh();
    });
}

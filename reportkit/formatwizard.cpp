/*
 * Runs the Format Report wizard, a window of three tabs where the user picks a report's columns
 * with their total or average marks, its sort order and its group break options, edited in
 * m_layout. REPORTWIZARD creates the window with a shared outcome. init opens the report store and
 * shows or hides tabs and buttons according to m_withSort and applyMode. acceptLayout,
 * saveDefinition and cancelLayout fill the outcome and finish, and shutdown closes the store.
 * m_syncing is set while code fills widgets itself, so their change signals do not write back into
 * m_layout; the sort option is blank until decided, then 'U', 'S' or 'D'.
 */
#include "formatwizard.h"

#include "formattext.h"
#include "messages.h"
#include "reportentryform.h"
#include "runtime/record.h" // clipped
#include "runtime/textwidth.h"
#include "rwfile.h"
#include "sortdesigner.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace ReportKit {

namespace {

// Shown in the Sort Order box in place of a sort order whose display text is empty.
const QString NoSortText = QStringLiteral("Click the \"Define Sort Order\" button to create your custom sort order.");

// Page headings: bold, at 1.2 times the label's default point size.
QLabel *headingLabel(const QString &text)
{
    auto *l = new QLabel(text);
    QFont f = l->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.2);
    l->setFont(f);
    return l;
}

QLabel *bodyLabel(const QString &text)
{
    auto *l = new QLabel(text);
    l->setWordWrap(true);
    return l;
}

// The wizard's picture: a report page with a heading, columns and a total
// line, drawn here.
QPixmap reportPicture()
{
    QPixmap pm(40, 48);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x33, 0x33, 0x33), 1.5));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(4.5, 2.5, 31, 43));
    p.fillRect(QRectF(8, 6, 24, 5), QColor(0x1f, 0x3f, 0x7a));
    p.setPen(QPen(QColor(0x70, 0x70, 0x70), 1));
    // Five rows, from y 15 to 33 in steps of 4, each with a left and a right column line.
    for (int y = 15; y <= 33; y += 4) {
        p.drawLine(QPointF(8, y), QPointF(18, y));
        p.drawLine(QPointF(21, y), QPointF(32, y));
    }
    // The red line at y 38 sits under the right column only.
    p.setPen(QPen(QColor(0xa0, 0x20, 0x20), 1.5));
    p.drawLine(QPointF(21, 38), QPointF(32, 38));
    return pm;
}

// Orders fields by clipped description. remove relies on the available list staying in this order,
// because it inserts with upper_bound using the same comparison.
bool byDesc(const TQRPTFIELD &a, const TQRPTFIELD &b) { return clipped(a.DESC) < clipped(b.DESC); }

// Matches descriptions after clipped, so that a layout column and an available field with the same
// clipped text count as one field.
bool sameDesc(const QString &a, const QString &b) { return clipped(a) == clipped(b); }

} // namespace

// ---------------------------------------------------------------------------

// ---------------------------------------------------------------------------

FormatReportWindow::FormatReportWindow(const ReportFieldLists &lists, quint8 applyMode, qint32 reportId,
                                       const QString &viewClass, const ReportLayout &layout,
                                       std::shared_ptr<FormatWizardOutcome> outcome)
    : ProcedureWindow(QStringLiteral("REPORTWIZARD"))
    , m_sortFields(lists.sortFields)
    , m_sortOrders(lists.sortOrders)
    , m_withSort(lists.withSortPages)
    , m_applyMode(applyMode)
    , m_reportId(reportId)
    , m_viewClass(viewClass)
    , m_layout(layout)
    , m_outcome(std::move(outcome))
{
    initReportKitHelp();
    setWindowTitle(QStringLiteral("Format Report"));
    setHelpKeyword(QStringLiteral("~RwColumnLayout"));
    // Available fields are sorted by clipped description. Any field whose description matches a
    // layout column is then dropped, so a field appears in only one of the two lists.
    m_available = lists.availableFields;
    std::stable_sort(m_available.begin(), m_available.end(), byDesc);
    m_available.removeIf([this](const TQRPTFIELD &f) {
        return std::any_of(m_layout.columns.begin(), m_layout.columns.end(),
                           [&](const TQRPTFIELD &c) { return sameDesc(c.DESC, f.DESC); });
    });

    // The tabs are added in the order that tabChanged's help keyword table and the LayoutTab,
    // SortTab and GroupingTab indexes follow.
    m_tabs = new QTabWidget;
    m_tabs->addTab(buildLayoutTab(), QStringLiteral("Layout"));
    m_tabs->addTab(buildSortTab(), QStringLiteral("Sort Order"));
    m_tabs->addTab(buildGroupingTab(), QStringLiteral("Grouping"));
    m_tabs->setAccessibleName(QStringLiteral("Format Report"));
    // Every tab switch refreshes the help keyword, the Grouping tab's availability and the
    // Back/Next states.
    connect(m_tabs, &QTabWidget::currentChanged, this, [this](int tab) { tabChanged(tab); });

    m_back = new QPushButton(QStringLiteral("< Back"));
    m_back->setToolTip(QStringLiteral("Go Back to the Previous Page"));
    m_back->setStatusTip(QStringLiteral("Previous Page"));
    m_next = new QPushButton(QStringLiteral("Next >"));
    m_next->setToolTip(QStringLiteral("Go Forward to the Next Page"));
    m_next->setStatusTip(QStringLiteral("Next Page"));
    m_ok = new QPushButton(QStringLiteral("OK"));
    m_cancel = new QPushButton(QStringLiteral("Cancel"));
    m_save = new QPushButton(QStringLiteral("&Save"));
    m_saveAs = new QPushButton(QStringLiteral("Save As..."));
    connect(m_back, &QPushButton::clicked, this, [this] { back(); });
    connect(m_next, &QPushButton::clicked, this, [this] { next(); });
    connect(m_ok, &QPushButton::clicked, this, [this] { acceptLayout(); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { cancelLayout(); });
    connect(m_save, &QPushButton::clicked, this, [this] { saveDefinition(false); });
    connect(m_saveAs, &QPushButton::clicked, this, [this] { saveDefinition(true); });

    auto *picture = new QLabel;
    picture->setPixmap(reportPicture());
    picture->setAccessibleName(QStringLiteral("Custom Report Wizard"));
    auto *brand = new QLabel(QStringLiteral("Custom Report Wizard"));
    QFont brandFont(QStringLiteral("Arial"));
    brandFont.setBold(true);
    brand->setFont(brandFont);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(picture);
    buttons->addWidget(brand);
    buttons->addStretch();
    // The picture and brand sit on the left; the stretch pushes the six buttons to the right in
    // this order.
    for (QPushButton *b : {m_back, m_next, m_ok, m_cancel, m_save, m_saveAs})
        buttons->addWidget(b);

    auto *layoutBox = new QVBoxLayout(this);
    layoutBox->addWidget(m_tabs, 1);
    layoutBox->addLayout(buttons);
}

QWidget *FormatReportWindow::buildLayoutTab()
{
    auto *page = new QWidget;
    m_availableList = new FieldDragList(QStringLiteral("Available fields"));
    m_columnList = new FieldDragList(QStringLiteral("Show these fields in this order"));
    for (FieldDragList *list : {m_availableList, m_columnList}) {
        // Wide enough for 24 'x' characters in the list's own font.
        list->setMinimumWidth(list->fontMetrics().horizontalAdvance(QString(24, u'x')));
        // Each list reports a drop with its global position; dropFrom works out from the source
        // list and the target what to do.
        list->dropped = [this, list](const QPoint &at) { dropFrom(list, at); };
    }
    connect(m_availableList, &QTreeWidget::itemDoubleClicked, this, [this] { add(); });
    connect(m_columnList, &QTreeWidget::itemDoubleClicked, this, [this] { remove(); });
    // Selection changes made by fillLists or refreshLayout arrive while m_syncing is set and are
    // ignored. A user's selection refreshes the buttons and checkboxes for the new row.
    connect(m_columnList, &QTreeWidget::currentItemChanged, this, [this] {
        if (!m_syncing)
            refreshLayout();
    });
    auto *availableLabel = new QLabel(QStringLiteral("Available fields:"));
    availableLabel->setBuddy(m_availableList);
    auto *columnLabel = new QLabel(QStringLiteral("Show these fields in this order:"));
    columnLabel->setBuddy(m_columnList);

    m_add = new QPushButton(QStringLiteral("Add ->"));
    m_remove = new QPushButton(QStringLiteral("<- Remove"));
    m_add->setAccessibleName(QStringLiteral("Add"));
    m_remove->setAccessibleName(QStringLiteral("Remove"));
    connect(m_add, &QPushButton::clicked, this, [this] { add(); });
    connect(m_remove, &QPushButton::clicked, this, [this] { remove(); });
    m_down = new QToolButton;
    m_down->setIcon(style()->standardIcon(QStyle::SP_ArrowDown));
    m_down->setToolTip(QStringLiteral("Move field down (right)"));
    m_down->setStatusTip(QStringLiteral("Move field down (right)"));
    m_down->setAccessibleName(QStringLiteral("Move field down (right)"));
    m_up = new QToolButton;
    m_up->setIcon(style()->standardIcon(QStyle::SP_ArrowUp));
    m_up->setToolTip(QStringLiteral("Move field up (left)"));
    m_up->setStatusTip(QStringLiteral("Move field up (left)"));
    m_up->setAccessibleName(QStringLiteral("Move field up (left)"));
    connect(m_down, &QToolButton::clicked, this, [this] { move(1); });
    connect(m_up, &QToolButton::clicked, this, [this] { move(-1); });
    m_average = new QCheckBox(QStringLiteral("Average"));
    m_total = new QCheckBox(QStringLiteral("Total"));
    connect(m_average, &QCheckBox::clicked, this, [this](bool on) { setAverage(on); });
    connect(m_total, &QCheckBox::clicked, this, [this](bool on) { setTotal(on); });

    auto *middle = new QVBoxLayout;
    middle->addStretch();
    middle->addWidget(m_add);
    middle->addWidget(m_remove);
    middle->addStretch();
    auto *right = new QVBoxLayout;
    right->addStretch();
    right->addWidget(m_up);
    right->addWidget(m_down);
    right->addSpacing(12);
    right->addWidget(m_average);
    right->addWidget(m_total);
    right->addStretch();

    auto *grid = new QGridLayout;
    grid->addWidget(availableLabel, 0, 0);
    grid->addWidget(columnLabel, 0, 2);
    grid->addWidget(m_availableList, 1, 0);
    grid->addLayout(middle, 1, 1);
    grid->addWidget(m_columnList, 1, 2);
    grid->addLayout(right, 1, 3);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(2, 1);

    auto *l = new QVBoxLayout(page);
    l->addWidget(headingLabel(QStringLiteral("Define the Report Column Layout")));
    l->addWidget(bodyLabel(QStringLiteral("Select from the \"Available\" fields those fields you wish to print in "
                                          "the report. The fields will be printed from left to right in your "
                                          "report.")));
    l->addLayout(grid, 1);
    return page;
}

QWidget *FormatReportWindow::buildSortTab()
{
    auto *page = new QWidget;
    auto *optionBox = new QGroupBox(QStringLiteral("Sellect a Sorting Option"));
    m_optionDefault = new QRadioButton(QStringLiteral("Use the Default Sort Order"));
    m_optionPredefined = new QRadioButton(QStringLiteral("Select a &Predefined Sort Order (fastest)"));
    m_optionCustom = new QRadioButton(QStringLiteral("Define Your Own &Custom Sort Order (slowest)"));
    auto *options = new QButtonGroup(page);
    options->addButton(m_optionDefault);
    options->addButton(m_optionPredefined);
    options->addButton(m_optionCustom);
    // The radio buttons pass the sort option characters: 'U' for default, 'S' for predefined, 'D'
    // for custom.
    connect(m_optionDefault, &QRadioButton::clicked, this, [this] { chooseSortOption(u'U'); });
    connect(m_optionPredefined, &QRadioButton::clicked, this, [this] { chooseSortOption(u'S'); });
    connect(m_optionCustom, &QRadioButton::clicked, this, [this] { chooseSortOption(u'D'); });
    auto *ol = new QVBoxLayout(optionBox);
    ol->addWidget(m_optionDefault);
    ol->addWidget(m_optionPredefined);
    ol->addWidget(m_optionCustom);

    m_predefinedPrompt = new QLabel(QStringLiteral("Predefined Sort:"));
    m_predefined = new QComboBox;
    m_predefined->setMinimumContentsLength(40);
    m_predefined->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_predefinedPrompt->setBuddy(m_predefined);
    // activated is emitted only on a user choice, so indexes set by code do not reach
    // choosePredefined.
    connect(m_predefined, &QComboBox::activated, this, [this](int index) { choosePredefined(index); });
    m_define = new QPushButton(QStringLiteral("&Define Sort Order"));
    connect(m_define, &QPushButton::clicked, this, [this] { defineSortOrder(); });
    auto *choiceRow = new QHBoxLayout;
    choiceRow->addWidget(m_predefinedPrompt);
    choiceRow->addWidget(m_predefined);
    choiceRow->addWidget(m_define);
    choiceRow->addStretch();

    m_sortBox = new QGroupBox(QStringLiteral("Sort Order"));
    m_sortDisplay = new QLabel;
    m_sortDisplay->setWordWrap(true);
    m_sortDisplay->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    auto *sl = new QVBoxLayout(m_sortBox);
    sl->addWidget(m_sortDisplay);

    auto *l = new QVBoxLayout(page);
    l->addWidget(headingLabel(QStringLiteral("Select a Sort Order for the Report")));
    l->addWidget(bodyLabel(QStringLiteral(
        "You may select from a predefined sort order or create a custom sort order of your own. Custom sort "
        "orders should only be used when accessing a limited amount of data or when defining the sort order for "
        "a report or other output.")));
    l->addWidget(optionBox);
    l->addLayout(choiceRow);
    l->addWidget(m_sortBox);
    l->addStretch();
    return page;
}

QWidget *FormatReportWindow::buildGroupingTab()
{
    auto *page = new QWidget;
    m_suppress = new QCheckBox(QStringLiteral("&Suppress Report Detail Rows"));
    // Only a user's toggle writes GSUPPRESS; showBreaks and suppressRule set the box under
    // m_syncing.
    connect(m_suppress, &QCheckBox::toggled, this, [this](bool on) {
        if (!m_syncing)
            m_layout.breaks.GSUPPRESS = on ? 1 : 0;
    });
    auto *levels = new QHBoxLayout;
    // Index 0 is the first break level and index 1 the second, matching the break group's arrays.
    for (int i = 0; i < 2; ++i) {
        m_level[i]
            = new QGroupBox(i == 0 ? QStringLiteral("&First Break Level") : QStringLiteral("&Second Break Level"));
        m_levelTitle[i] = new QLabel;
        m_page[i] = new QCheckBox(QStringLiteral("New Page After Group"));
        m_head[i] = new QCheckBox(QStringLiteral("Group Identifier in Heading"));
        m_foot[i] = new QCheckBox(QStringLiteral("Group Identifier in Footing"));
        m_groupTotal[i] = new QCheckBox(QStringLiteral("Group Totals"));
        const QString level = i == 0 ? QStringLiteral(" (First Break Level)") : QStringLiteral(" (Second Break Level)");
        auto *bl = new QVBoxLayout(m_level[i]);
        bl->addWidget(m_levelTitle[i]);
        for (QCheckBox *c : {m_page[i], m_head[i], m_foot[i], m_groupTotal[i]}) {
            c->setAccessibleName(c->text() + level);
            bl->addWidget(c);
            // A toggle of any of the eight checkboxes rereads all of them into the break group.
            connect(c, &QCheckBox::toggled, this, [this] { breakCheckChanged(); });
        }
        levels->addWidget(m_level[i]);
    }
    auto *l = new QVBoxLayout(page);
    l->addWidget(headingLabel(QStringLiteral("Group Heading and Footing Options")));
    l->addWidget(bodyLabel(QStringLiteral(
        "You may choose to create group breaks on the first and second levels of the selected sort order. Group "
        "breaks are commonly used for displaying subtotals and starting a new page for each group.")));
    l->addWidget(m_suppress);
    l->addLayout(levels);
    l->addStretch();
    return page;
}

int FormatReportWindow::init()
{
    // Without the report store the window cannot run, and the caller sees a fatal outcome.
    if (!OpenReportStore())
        return OutcomeFatal;
    m_fileOpen = true;
    RwState &s = rwState();

    if (m_withSort) {
        m_sortOption = u' ';
        // Kept so that a cancel can hand back the sort order the caller passed in, whatever the
        // Sort Order tab changed.
        m_sortOrderAtOpen = m_layout.sortOrder;
        for (const TQSORTORDER &o : m_sortOrders)
            m_predefined->addItem(clipped(o.KEYDESC));
        // With no combo entry selected, decideSortOption or chooseSortOption choose one later.
        m_predefined->setCurrentIndex(-1);
    } else {
        m_back->hide();
        m_next->hide();
        // Without sort pages, only the Layout tab is shown and no navigation is needed.
        m_tabs->setTabVisible(SortTab, false);
        m_tabs->setTabVisible(GroupingTab, false);
    }
    // Both lists start with their first row selected, when they have any rows.
    fillLists(0, 0);

    // applyMode 0 edits the current record's format in place, so the Save buttons are hidden.
    if (m_applyMode == 0) {
        m_save->hide();
        m_saveAs->hide();
        setWindowTitle(QStringLiteral("Modify Report Format (") + s.record.description() + u')');
    } else {
        m_ok->setText(QStringLiteral("&Apply"));
        if (!clipped(m_viewClass).isEmpty() && m_reportId > 0) {
            if (RwFetchById(m_reportId) != StoreCode::Ok)
                s.record.clear();
            setWindowTitle(QStringLiteral("Modify Report Format (") + s.record.description() + u')');
        } else {
            setWindowTitle(QStringLiteral("Define Report Format"));
            // A new definition has no stored report to copy, so only Save is offered.
            m_saveAs->setEnabled(false);
        }
    }
    m_ok->setDefault(true);
    // Until a sort order is decided, the grouping shows what the caller gave.
    const QList<SortExpression> expressions = sortOrderExpressions(m_layout.sortOrder);
    // Example: "-UPPER(PRO:Description),PRO:Price" gives the descriptions of PRO:Description and
    // PRO:Price as the two break titles and a count of 2.
    for (int i = 0; i < 2; ++i)
        m_breakTitle[i] = i < expressions.size() ? sortFieldDescription(expressions[i].name, m_sortFields) : QString();
    m_sortCount = int(expressions.size());
    showBreaks();
    refreshLayout();
    suppressRule();
    // Sets the help keyword and the Back/Next states for the first tab; the sort option stays
    // undecided until the Sort Order tab is opened.
    tabChanged(LayoutTab);
    return OutcomeProceed;
}

int FormatReportWindow::shutdown()
{
    // On cancel the caller gets the edited columns and breaks back, but with sort pages the sort
    // order is the one from open.
    if (m_outcome->result == ReportWizardCancelled) {
        m_outcome->layout = m_layout;
        m_outcome->layout.sortOrder = m_withSort ? m_sortOrderAtOpen : m_layout.sortOrder;
    }
    if (m_fileOpen)
        CloseReportStore();
    m_fileOpen = false;
    // RwResponse is set to cancelled on every close, accepted or not; REPORTWIZARD passes the
    // outcome's result to the caller instead.
    rwState().RwResponse = ResponseCancelled;
    return OutcomeProceed;
}

// --- Layout page -------------------------------------------------------------

int FormatReportWindow::currentColumn() const
{
    QTreeWidgetItem *item = m_columnList->currentItem();
    // -1 when nothing is selected; callers check for it before indexing m_layout.columns.
    return item ? m_columnList->indexOfTopLevelItem(item) : -1;
}

int FormatReportWindow::currentAvailable() const
{
    QTreeWidgetItem *item = m_availableList->currentItem();
    return item ? m_availableList->indexOfTopLevelItem(item) : -1;
}

void FormatReportWindow::fillLists(int availableRow, int columnRow)
{
    // Clearing and refilling the lists changes their current items; m_syncing keeps those changes
    // from triggering refreshLayout midway.
    m_syncing = true;
    auto fill = [](QTreeWidget *list, const RptFieldQueue &rows, int current) {
        list->clear();
        for (const TQRPTFIELD &f : rows)
            list->addTopLevelItem(new QTreeWidgetItem(QStringList{clipped(f.DESC)}));
        if (!rows.isEmpty())
            list->setCurrentItem(list->topLevelItem(qBound(0, current, int(rows.size()) - 1)));
    };
    fill(m_availableList, m_available, availableRow);
    fill(m_columnList, m_layout.columns, columnRow);
    m_syncing = false;
}

void FormatReportWindow::refreshLayout()
{
    const int count = int(m_layout.columns.size());
    m_syncing = true;
    if (count > 0) {
        int row = currentColumn();
        // With columns but no selection, the first column becomes current, so the checkboxes
        // always describe a real row.
        if (row < 0) {
            row = 0;
            m_columnList->setCurrentItem(m_columnList->topLevelItem(0));
        }
        m_remove->setEnabled(true);
        m_ok->setEnabled(true);
        m_up->setEnabled(row > 0);
        m_down->setEnabled(row < count - 1);
        // Up is disabled on the first row and Down on the last. A ColumnPlain column can be
        // neither totalled nor averaged, and a totalled column cannot be averaged, nor the
        // reverse: kind ColumnTotal leaves Total checked and enabled but Average disabled.
        const qint32 kind = m_layout.columns[row].TOTAL;
        m_total->setChecked(kind == ColumnTotal);
        m_average->setChecked(kind == ColumnAverage);
        m_total->setEnabled(kind != ColumnPlain && kind != ColumnAverage);
        m_average->setEnabled(kind != ColumnPlain && kind != ColumnTotal);
    } else {
        for (QWidget *w : std::initializer_list<QWidget *>{m_remove, m_ok, m_up, m_down, m_average, m_total})
            w->setEnabled(false);
        m_average->setChecked(false);
        m_total->setChecked(false);
    }
    // Add is usable only while some field is left to add.
    m_add->setEnabled(!m_available.isEmpty());
    m_syncing = false;
}

void FormatReportWindow::add()
{
    const int from = currentAvailable();
    // No selection, or an index beyond the list, adds nothing.
    if (from < 0 || from >= m_available.size())
        return;
    const TQRPTFIELD field = m_available.takeAt(from);
    int at = int(m_layout.columns.size());
    // m_dropAt is set only during a drop: a row inside the column list inserts before that row;
    // otherwise the field is appended.
    if (m_dropAt >= 0 && m_dropAt < at)
        at = m_dropAt;
    m_layout.columns.insert(at, field);
    // The available selection stays at the row that was taken (clamped), and the new column
    // becomes current.
    fillLists(from, at);
    refreshLayout();
}

void FormatReportWindow::remove()
{
    const int from = currentColumn();
    if (from < 0 || from >= m_layout.columns.size())
        return;
    const TQRPTFIELD column = m_layout.columns.takeAt(from);
    // upper_bound with the byDesc ordering puts the field back in its sorted place, after any
    // field with an equal description.
    const auto at = std::upper_bound(m_available.begin(), m_available.end(), column, byDesc);
    const int availableRow = int(at - m_available.begin());
    m_available.insert(availableRow, column);
    fillLists(availableRow, from);
    refreshLayout();
}

void FormatReportWindow::move(int step)
{
    const int from = currentColumn();
    const int to = from + step;
    // A move past either end, or with no selection, is ignored.
    if (from < 0 || to < 0 || to >= m_layout.columns.size())
        return;
    m_layout.columns.move(from, to);
    fillLists(currentAvailable(), to);
    refreshLayout();
}

void FormatReportWindow::setAverage(bool on)
{
    const int row = currentColumn();
    if (row < 0)
        return;
    // Unchecking sets ColumnNumericNoTotal, which refreshLayout shows with both boxes enabled and
    // unchecked, so the user can switch from average to total.
    m_layout.columns[row].TOTAL = on ? ColumnAverage : ColumnNumericNoTotal;
    refreshLayout();
}

void FormatReportWindow::setTotal(bool on)
{
    const int row = currentColumn();
    if (row < 0)
        return;
    // As with Average, unchecking returns the column to ColumnNumericNoTotal rather than to its
    // earlier kind.
    m_layout.columns[row].TOTAL = on ? ColumnTotal : ColumnNumericNoTotal;
    refreshLayout();
}

void FormatReportWindow::dropFrom(FieldDragList *source, const QPoint &globalPos)
{
    auto over = [&](FieldDragList *list) {
        // A drop counts only when the pointer lies inside the visible viewport of the target list.
        return list->isVisible() && list->viewport()->rect().contains(list->viewport()->mapFromGlobal(globalPos));
    };
    if (source == m_availableList && over(m_columnList)) {
        const QModelIndex under = m_columnList->indexAt(m_columnList->viewport()->mapFromGlobal(globalPos));
        // The row under the pointer becomes the insertion point; below the last row the index is
        // invalid and the field is appended.
        m_dropAt = under.isValid() ? under.row() : -1;
        add();
        // Reset so that later adds from the button or a double-click append again.
        m_dropAt = -1;
    } else if (source == m_columnList && over(m_availableList)) {
        // A drop from the column list anywhere else, or onto itself, does nothing.
        remove();
    }
}

// --- Sort Order page ---------------------------------------------------------

void FormatReportWindow::tabChanged(int tab)
{
    // Help keywords follow the tab order; qBound keeps an unexpected index inside the table.
    static const char *const keywords[] = {"~RwColumnLayout", "~RwSortOrder", "~RwHeadingFooting"};
    setHelpKeyword(QLatin1String(keywords[qBound(0, tab, 2)]));
    // The first visit to the Sort Order tab picks the option from the caller's sort order.
    // chooseSortOption calls back here, and by then the option is no longer blank, so this runs
    // only once.
    if (tab == SortTab && m_sortOption == u' ')
        decideSortOption();
    // Grouping needs a decided, non-default option with at least one sort expression; a custom
    // option with a blank text gives m_sortCount 0 and keeps the tab disabled.
    const bool groupingOpen = m_sortOption != u' ' && m_sortOption != u'U' && m_sortCount > 0;
    m_tabs->setTabEnabled(GroupingTab, groupingOpen);
    m_back->setEnabled(tab != LayoutTab);
    // Next moves on only to a tab that is usable: always from Layout, from Sort Order only when
    // Grouping is open.
    m_next->setEnabled(tab == LayoutTab || (tab == SortTab && groupingOpen));
}

void FormatReportWindow::decideSortOption()
{
    // A blank sort order means the default option; one equal to a predefined order's KEYSORT means
    // that predefined order; any other text is custom.
    QChar option = u'D';
    const QString current = clipped(m_layout.sortOrder);
    if (current.isEmpty()) {
        option = u'U';
    } else {
        for (int i = 0; i < m_sortOrders.size(); ++i) {
            // Both sides are clipped before comparing, and the first matching predefined order is
            // the one selected.
            if (clipped(m_sortOrders[i].KEYSORT) == current) {
                option = u'S';
                m_predefined->setCurrentIndex(i);
                break;
            }
        }
    }
    // The option is applied exactly as if the user had clicked its radio button.
    chooseSortOption(option);
}

void FormatReportWindow::chooseSortOption(QChar option)
{
    m_sortOption = option;
    m_optionDefault->setChecked(option == u'U');
    m_optionPredefined->setChecked(option == u'S');
    m_optionCustom->setChecked(option == u'D');
    m_predefinedPrompt->setVisible(option == u'S');
    m_predefined->setVisible(option == u'S');
    m_define->setVisible(option == u'D');
    m_sortBox->setVisible(option != u'U');
    // The default option clears the sort count, and through groupingAvailability the whole break
    // group, but leaves m_layout.sortOrder as it was; chosenSortOrder returns blank for it.
    if (option == u'U') {
        m_sortCount = 0;
        groupingAvailability();
    } else {
        // Choosing predefined with nothing selected takes the first entry, whose KEYSORT then
        // becomes the sort order.
        if (option == u'S' && m_predefined->currentIndex() < 0 && m_predefined->count() > 0)
            m_predefined->setCurrentIndex(0);
        if (option == u'S' && m_predefined->currentIndex() >= 0)
            m_layout.sortOrder = m_sortOrders[m_predefined->currentIndex()].KEYSORT;
        refreshSortDisplay();
    }
    // Refreshes the Grouping tab and Next for the new option, whichever tab is showing.
    tabChanged(m_tabs->currentIndex());
}

void FormatReportWindow::choosePredefined(int index)
{
    // Ignores an index that does not name a predefined order, such as -1.
    if (index < 0 || index >= m_sortOrders.size())
        return;
    m_layout.sortOrder = m_sortOrders[index].KEYSORT;
    refreshSortDisplay();
    tabChanged(m_tabs->currentIndex());
}

void FormatReportWindow::defineSortOrder()
{
    auto outcome = std::make_shared<SortDesignerOutcome>();
    // The designer starts from the current sort order. The shared outcome outlives this call
    // because the callback holds it.
    call(new SortDesignerWindow(m_sortFields, m_layout.sortOrder, outcome), [this, outcome](const WindowResult &) {
        // A cancelled designer leaves the sort order and break titles untouched.
        if (!outcome->accepted)
            return;
        m_layout.sortOrder = outcome->sortOrder;
        refreshSortDisplay();
        tabChanged(m_tabs->currentIndex());
    });
}

void FormatReportWindow::refreshSortDisplay()
{
    const QList<SortExpression> expressions = sortOrderExpressions(m_layout.sortOrder);
    const QString text = sortOrderDisplay(m_layout.sortOrder, m_sortFields);
    // A blank display text shows the hint telling the user to define a sort order.
    m_sortDisplay->setText(text.isEmpty() ? NoSortText : text);
    // Break titles come from the first two sort expressions' fields, blank for a level the order
    // does not reach.
    for (int i = 0; i < 2; ++i)
        m_breakTitle[i] = i < expressions.size() ? sortFieldDescription(expressions[i].name, m_sortFields) : QString();
    m_sortCount = int(expressions.size());
    groupingAvailability();
}

void FormatReportWindow::groupingAvailability()
{
    BreakGroup &g = m_layout.breaks;
    if (m_sortCount == 0) {
        m_breakTitle[0].clear();
        m_breakTitle[1].clear();
        // With no sort expression the whole break group, Suppress included, goes back to its
        // defaults.
        g = BreakGroup();
    } else if (m_sortCount == 1) {
        m_breakTitle[1].clear();
        // With one expression the level-2 flags are zeroed, as there is no second sort field to
        // break on.
        g.GHEAD[1] = g.GFOOT[1] = g.GPAGE[1] = g.GTOTAL[1] = 0;
    }
    showBreaks();
    suppressRule();
}

// --- Grouping page -----------------------------------------------------------

void FormatReportWindow::showBreaks()
{
    const BreakGroup &g = m_layout.breaks;
    m_syncing = true;
    for (int i = 0; i < 2; ++i) {
        m_levelTitle[i]->setText(m_breakTitle[i]);
        m_page[i]->setChecked(g.GPAGE[i]);
        m_head[i]->setChecked(g.GHEAD[i]);
        m_foot[i]->setChecked(g.GFOOT[i]);
        m_groupTotal[i]->setChecked(g.GTOTAL[i]);
        // A level box is enabled only when the sort order has that many expressions: with
        // m_sortCount 1 the first is enabled and the second disabled.
        m_level[i]->setEnabled(m_sortCount > i);
    }
    m_suppress->setChecked(g.GSUPPRESS);
    m_syncing = false;
}

void FormatReportWindow::breakCheckChanged()
{
    // Ignores toggles caused by showBreaks filling the boxes.
    if (m_syncing)
        return;
    BreakGroup &g = m_layout.breaks;
    for (int i = 0; i < 2; ++i) {
        g.GPAGE[i] = m_page[i]->isChecked();
        g.GHEAD[i] = m_head[i]->isChecked();
        g.GFOOT[i] = m_foot[i]->isChecked();
        g.GTOTAL[i] = m_groupTotal[i]->isChecked();
    }
    suppressRule();
}

void FormatReportWindow::suppressRule()
{
    BreakGroup &g = m_layout.breaks;
    // Suppress is allowed only while some footing identifier or group total is on, at either
    // level.
    const bool allowed = g.GFOOT[0] || g.GFOOT[1] || g.GTOTAL[0] || g.GTOTAL[1];
    m_suppress->setEnabled(allowed);
    // Nothing to undo when Suppress is allowed or already off.
    if (allowed || !g.GSUPPRESS)
        return;
    // The flag is cleared directly and the box unchecked under m_syncing, so the toggled handler
    // does not write it again.
    g.GSUPPRESS = 0;
    m_syncing = true;
    m_suppress->setChecked(false);
    m_syncing = false;
    ReportKit::inform(
        QStringLiteral("Suppress Details Deactivated"),
        QStringLiteral("Disabling \"Suppress Report Detail Rows\"||To suppress report detail, a footer total "
                       "or footer identifier must be enabled."),
        MessageIcon::Information);
}

void FormatReportWindow::back()
{
    const int tab = m_tabs->currentIndex();
    // Back stops at the Layout tab.
    if (tab > LayoutTab)
        m_tabs->setCurrentIndex(tab - 1);
}

void FormatReportWindow::next()
{
    const int tab = m_tabs->currentIndex();
    // From Sort Order, Next goes on only when the Grouping tab is enabled.
    if (tab == LayoutTab)
        m_tabs->setCurrentIndex(SortTab);
    else if (tab == SortTab && m_tabs->isTabEnabled(GroupingTab))
        m_tabs->setCurrentIndex(GroupingTab);
}

// --- Results -----------------------------------------------------------------

QString FormatReportWindow::chosenSortOrder() const
{
    // The default option gives a blank sort order even if m_layout.sortOrder still holds an
    // earlier choice.
    if (m_sortOption == u'U')
        return QString();
    if (m_sortOption == u'S') {
        const int i = m_predefined->currentIndex();
        // The selected predefined order's KEYSORT; without a valid selection, the layout's sort
        // order stands.
        return i >= 0 && i < m_sortOrders.size() ? m_sortOrders[i].KEYSORT : m_layout.sortOrder;
    }
    return m_layout.sortOrder;
}

RptFieldQueue FormatReportWindow::storedColumns()
{
    RptFieldQueue columns = m_layout.columns;
    const BreakGroup &g = m_layout.breaks;
    // Without Suppress the columns are stored exactly as laid out.
    if (!g.GSUPPRESS)
        return columns;
    // With a count of zero, the break titles and count are first rebuilt from m_layout.sortOrder
    // before they are matched.
    if (m_sortCount == 0)
        refreshSortDisplay();
    // The footing's value must be printed somewhere: a break field that is
    // not a column goes in front.
    for (int level = 0; level < 2; ++level) {
        // The first level gets a break field in front when either footing identifier is on; the
        // second only when its own footing identifier is on.
        if (level == 0 ? !(g.GFOOT[0] || g.GFOOT[1]) : !g.GFOOT[1])
            continue;
        auto found = std::find_if(m_available.begin(), m_available.end(),
                                  [&](const TQRPTFIELD &f) { return sameDesc(f.DESC, m_breakTitle[level]); });
        // Only a break field still in the available list, so not already a column, is inserted.
        // With columns A and B and break fields X and Y, level 0 inserts X at 0 and level 1
        // inserts Y at 1, giving X, Y, A, B. qMin keeps the position valid for an empty list.
        if (found != m_available.end() && !m_breakTitle[level].isEmpty())
            columns.insert(qMin(level, int(columns.size())), *found);
    }
    return columns;
}

RptFieldQueue FormatReportWindow::markedColumns(const QString &sortOrder, const RptFieldQueue &columns) const
{
    RptFieldQueue marked = columns;
    // A blank sort order has no break fields to mark, so the columns pass through unchanged.
    if (!clipped(sortOrder).isEmpty())
        SortOrderToBreaks(sortOrder, m_layout.breaks, marked, m_sortFields);
    return marked;
}

void FormatReportWindow::acceptLayout()
{
    // With sort pages, the option chosen on the Sort Order tab decides the sort order put in the
    // layout; without them the caller's sort order is kept.
    if (m_withSort)
        m_layout.sortOrder = chosenSortOrder();
    RptFieldQueue columns = m_layout.columns;
    // applyMode 0 writes the column list, cut to its width, into the current record's FORMATSTR,
    // with break fields added in front when details are suppressed. Other modes leave the record
    // alone and use the columns as laid out.
    if (m_applyMode == 0) {
        columns = storedColumns();
        rwState().record.FORMATSTR = cutToWidth(FormatText(columns), ReportKitWidth::FormatText).toString();
    }
    m_outcome->result = ReportWizardApplied;
    m_outcome->layout = m_layout;
    m_outcome->layout.columns = markedColumns(m_layout.sortOrder, columns);
    // When finish returns false, the outcome is turned back into a cancellation.
    if (!finish(ResponseCompleted))
        m_outcome->result = ReportWizardCancelled;
}

void FormatReportWindow::cancelLayout()
{
    // shutdown fills the outcome's layout when the result is cancelled.
    m_outcome->result = ReportWizardCancelled;
    finish(ResponseCancelled);
}

void FormatReportWindow::saveDefinition(bool asNew)
{
    if (m_withSort)
        m_layout.sortOrder = chosenSortOrder();
    RwState &s = rwState();
    // Save overwrites the report the wizard was opened with, refetched so the record is current.
    // Save As, or a wizard without a report id, clears the record and inserts a new one.
    const bool change = !asNew && m_reportId > 0;
    if (change) {
        if (RwFetchById(m_reportId) != StoreCode::Ok)
            return; // the definition is gone: nothing to save over
    } else {
        s.record.clear();
    }
    // The definition keeps the columns as the user laid them out; the break
    // levels are marked only in what the caller gets back.
    const RptFieldQueue columns = storedColumns();
    s.record.FORMATSTR = cutToWidth(FormatText(columns), ReportKitWidth::FormatText).toString();
    s.record.VIEWCLASS = m_viewClass.left(RW::ViewClassWidth);
    s.record.SORTORDER = cutToWidth(m_layout.sortOrder, ReportKitWidth::SortOrder).toString();
    s.record.BRKGRP = m_layout.breaks;
    // The entry form reads the request to decide between changing and inserting the record.
    s.RwRequest = change ? RequestChange : RequestInsert;
    call(new ReportEntryForm, [this](const WindowResult &r) {
        if (r.response != ResponseCompleted)
            return;
        // On a completed entry form, the outcome's result becomes the record's SYSID instead of an
        // applied or cancelled code.
        m_outcome->result = rwState().record.SYSID;
        m_outcome->layout = m_layout;
        m_outcome->layout.columns = markedColumns(m_layout.sortOrder, m_layout.columns);
        if (!finish(ResponseCompleted))
            m_outcome->result = ReportWizardCancelled;
    });
}

} // namespace ReportKit

using namespace ReportKit;

void REPORTWIZARD(WindowHost &host, ProcedureWindow *caller, const ReportFieldLists &lists, quint8 applyMode,
                  qint32 reportId, const QString &viewClass, const ReportLayout &layout,
                  std::function<void(qint32 result, const ReportLayout &layout)> then)
{
    // The outcome starts as the caller's layout and is shared by the window and the completion
    // callback.
    auto outcome = std::make_shared<FormatWizardOutcome>();
    outcome->layout = layout;
    auto *window = new FormatReportWindow(lists, applyMode, reportId, viewClass, layout, outcome);
    // After the window closes, the result and layout are handed to `then`, when one was given.
    host.call(caller, window, [outcome, then = std::move(then)](const WindowResult &) {
        if (then)
            then(outcome->result, outcome->layout);
    });
}

/*
 * Shows a BrowseModel as a read-only, single-row-selection list and drives the model's sliding
 * window. Keys, the wheel, the scroll bar's ends and resizes call fetchBelowIfNear,
 * fetchAboveIfNear or fillView. These fetch a page and then move the scroll bar by the rows added
 * or dropped, so the same rows stay in view. m_fetching blocks re-entry, because a fetch changes
 * the scroll bar, which calls scrolled. Command keys become signals for the owner, and typed
 * characters go first to the locator callback; the model must be given through setBrowseModel so
 * m_model is set.
 */
#include "browseview.h"

#include "browsemodel.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QScrollBar>
#include <QStyle>

namespace {

// Rows kept between the highlighted row and the end of what is loaded
// before more is read.
constexpr int Margin = 2;

// Average character width of the list's font, as dialog units count it.
double averageCharWidth(const QFontMetrics &fm)
{
    // Takes the mean width of the 52 letters. pixelsPerUnit takes a quarter of it, since a
    // horizontal dialog unit is a quarter of the average character width.
    static const QString sample = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    return fm.horizontalAdvance(sample) / double(sample.size());
}

} // namespace

BrowseView::BrowseView(QWidget *parent)
    : QTableView(parent)
{
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Scrolling per item makes the scroll bar's value a row index, which the fetch code shifts by
    // row counts.
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setTabKeyNavigation(false);
    setWordWrap(false);
    setShowGrid(false);
    setCornerButtonEnabled(false);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // A fixed row height lets visibleRows divide the viewport height by it.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setStretchLastSection(true);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Dragging the scroll bar to either end reads on in that direction.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &BrowseView::scrolled);
    connect(this, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &index) {
        if (index.isValid())
            emit activatedRow();
    });
}

void BrowseView::setBrowseModel(BrowseModel *model)
{
    m_model = model;
    setModel(model);
}

int BrowseView::currentRow() const
{
    const QModelIndex i = currentIndex();
    return i.isValid() ? i.row() : -1;
}

void BrowseView::highlight(int row)
{
    // No model or a row out of range clears the highlight, so a load's -1 can be passed straight
    // in.
    if (!m_model || row < 0 || row >= m_model->rows()) {
        clearSelection();
        setCurrentIndex(QModelIndex());
        return;
    }
    const QModelIndex i = m_model->index(row, 0);
    selectionModel()->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    scrollTo(i, QAbstractItemView::EnsureVisible);
}

int BrowseView::visibleRows() const
{
    const int h = verticalHeader()->defaultSectionSize();
    // Counts whole rows only, at least 1; for example, a 200 px viewport with 20 px rows gives 10.
    return qMax(1, viewport()->height() / qMax(1, h));
}

double BrowseView::pixelsPerUnit() const { return averageCharWidth(fontMetrics()) / 4.0; }

void BrowseView::applyColumnWidths()
{
    if (!m_model)
        return;
    const double unit = pixelsPerUnit();
    QHeaderView *header = horizontalHeader();
    for (int c = 0; c < m_model->columns().size(); ++c) {
        const ListColumn &f = m_model->columns().at(c).format;
        header->setSectionResizeMode(c, f.resizable() ? QHeaderView::Interactive : QHeaderView::Fixed);
        // For example, 40 units at 8 px per average character gives 2 px per unit, or 80 px, and
        // never less than 4 px.
        header->resizeSection(c, qMax(4, int(f.width * unit + 0.5)));
    }
}

// Reverses the applyColumnWidths conversion and rounds to the nearest unit.
int BrowseView::columnWidthUnits(int column) const { return int(columnWidth(column) / pixelsPerUnit() + 0.5); }

int BrowseView::neededWidth() const
{
    if (!m_model || m_model->columns().isEmpty())
        return 0;
    const int last = int(m_model->columns().size()) - 1;
    int width = 0;
    for (int c = 0; c < last; ++c)
        if (!isColumnHidden(c))
            width += columnWidth(c);
    // The last column stretches over what is left: its own width is the format's.
    width += qMax(4, int(m_model->columns().at(last).format.width * pixelsPerUnit() + 0.5));
    if (verticalHeader()->isVisible())
        width += verticalHeader()->width();
    // Adds the frame on both sides and room for a vertical scroll bar, whether it is shown or not.
    return width + 2 * frameWidth() + style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
}

void BrowseView::fillView()
{
    if (!m_model || m_fetching)
        return;
    // Enough rows for the list's height, plus a margin to move into.
    int guard = 0;
    // guard caps the loop at 100 fetches, however few rows each one brings.
    while (m_model->moreBelow() && m_model->rows() < visibleRows() + Margin && guard++ < 100) {
        const int top = verticalScrollBar()->value();
        m_fetching = true;
        const int got = m_model->fetchBelow();
        m_fetching = false;
        if (got == 0)
            break;
        // When rows were dropped above, the scroll bar moves back by as many rows so the same rows
        // stay in view.
        if (m_model->rowsShifted() > 0)
            verticalScrollBar()->setValue(top - m_model->rowsShifted());
    }
}

void BrowseView::fetchBelowIfNear(int row)
{
    // Reads only when the row is within visibleRows() + Margin of the loaded end. With 100 rows
    // and 10 visible, row 88 triggers a read and row 87 does not.
    if (!m_model || m_fetching || !m_model->moreBelow() || row < m_model->rows() - visibleRows() - Margin)
        return;
    const int top = verticalScrollBar()->value();
    m_fetching = true;
    m_model->fetchBelow();
    m_fetching = false;
    // Rows dropped above: the same rows stay in view (the highlighted row's
    // index moved with them).
    if (const int shift = m_model->rowsShifted(); shift > 0)
        verticalScrollBar()->setValue(qMax(0, top - shift));
}

void BrowseView::fetchAboveIfNear(int row)
{
    // This mirrors the check below: with 10 visible rows, only rows 0 to 12 trigger a read above.
    if (!m_model || m_fetching || !m_model->moreAbove() || row > visibleRows() + Margin)
        return;
    const int top = verticalScrollBar()->value();
    m_fetching = true;
    const int added = m_model->fetchAbove();
    m_fetching = false;
    // Rows added above push the current rows down by added, and moving the scroll bar by as much
    // keeps them where they were.
    if (added > 0)
        verticalScrollBar()->setValue(top + added);
}

void BrowseView::scrolled(int value)
{
    if (m_fetching || !m_model)
        return;
    // Only the very ends of the scroll bar trigger a read.
    if (value >= verticalScrollBar()->maximum())
        fetchBelowIfNear(m_model->rows() - 1);
    else if (value <= verticalScrollBar()->minimum())
        fetchAboveIfNear(0);
}

void BrowseView::keyPressEvent(QKeyEvent *event)
{
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    const int row = currentRow();
    switch (event->key()) {
    case Qt::Key_Insert: emit insertKey(); return;
    case Qt::Key_Delete: emit deleteKey(); return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Ctrl+Enter asks for a change and plain Enter activates the current row. With no current
        // row the key is ignored, so Qt passes it on to the parent widget.
        if (ctrl)
            emit changeKey();
        else if (row >= 0)
            emit activatedRow();
        else
            event->ignore();
        return;
    case Qt::Key_Home:
        emit navigated();
        emit topKey();
        return;
    case Qt::Key_End:
        emit navigated();
        emit bottomKey();
        return;
    case Qt::Key_Down:
        emit navigated();
        // The read happens before the base class moves the current row, using the row it is about
        // to move to; the break then lets QTableView make the move.
        fetchBelowIfNear(row + 1);
        break;
    case Qt::Key_PageDown:
        emit navigated();
        fetchBelowIfNear(row + visibleRows());
        break;
    case Qt::Key_Up:
        emit navigated();
        fetchAboveIfNear(row - 1);
        break;
    case Qt::Key_PageUp:
        emit navigated();
        fetchAboveIfNear(row - visibleRows());
        break;
    default:
        // The locator sees the key first; true means it took the key.
        if (m_locator && m_locator(*event))
            return;
        // No keyboard search of the view's own: the locators do that.
        if (!event->text().isEmpty() && !ctrl && event->text().at(0).isPrint()) {
            event->accept();
            return;
        }
        break;
    }
    QTableView::keyPressEvent(event);
}

void BrowseView::wheelEvent(QWheelEvent *event)
{
    emit navigated();
    const int before = verticalScrollBar()->value();
    QTableView::wheelEvent(event);
    // At either end the scroll bar does not move: read on in that direction.
    if (verticalScrollBar()->value() == before && m_model) {
        if (event->angleDelta().y() > 0)
            fetchAboveIfNear(0);
        else if (event->angleDelta().y() < 0)
            fetchBelowIfNear(m_model->rows() - 1);
    }
}

void BrowseView::mousePressEvent(QMouseEvent *event)
{
    emit navigated();
    QTableView::mousePressEvent(event);
}

void BrowseView::resizeEvent(QResizeEvent *event)
{
    QTableView::resizeEvent(event);
    // A taller list may need more rows to fill it.
    fillView();
}

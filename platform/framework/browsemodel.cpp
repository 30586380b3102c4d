/*
 * Keeps a sliding window of records read through a StoreCursor that setOrder rebuilds. The prefix,
 * the filter and the unreadable-record callback live on the model and are put onto each new cursor
 * by makeCursor. The loads replace the whole window through replaceRows, while fetchBelow and
 * fetchAbove add a page at one end and trim the other end to maxRows(). Every read goes through
 * readPage, which waits while the file is locked, keeps the error and hands out any left-out
 * records. m_moreAbove and m_moreBelow come from whether a read returned a full page.
 */
#include "browsemodel.h"

#include "busywait.h"
#include "runtime/storetable.h"

#include <QFileInfo>
#include <algorithm>
#include <utility>

namespace {

// Maps a list-format alignment letter to Qt flags. R and D align right, C centres, and any other
// letter, including a null one, aligns left.
Qt::Alignment alignmentOf(QChar a)
{
    switch (a.toUpper().unicode()) {
    case u'R':
    case u'D': return Qt::AlignRight | Qt::AlignVCenter;
    case u'C': return Qt::AlignHCenter | Qt::AlignVCenter;
    default: return Qt::AlignLeft | Qt::AlignVCenter;
    }
}

} // namespace

BrowseModel::BrowseModel(QObject *parent)
    : QAbstractTableModel(parent)
{ }

BrowseModel::~BrowseModel() = default;

void BrowseModel::setColumns(const QList<BrowseColumn> &columns)
{
    beginResetModel();
    m_columns = columns;
    endResetModel();
}

void BrowseModel::setOrder(StoreTable *table, int key)
{
    m_key = key;
    // A null table leaves the model with no cursor, so every load returns -1 and every fetch adds
    // nothing.
    makeCursor(table, table ? std::make_unique<StoreCursor>(*table, key) : nullptr);
}

void BrowseModel::setOrder(StoreTable *table, const QList<StoreCursor::OrderPart> &order)
{
    m_key = -1;
    makeCursor(table, table ? std::make_unique<StoreCursor>(*table, order) : nullptr);
}

void BrowseModel::makeCursor(StoreTable *table, std::unique_ptr<StoreCursor> cursor)
{
    m_table = table;
    m_cursor = std::move(cursor);
    if (m_cursor) {
        // A prefix or filter set before the cursor existed is carried over here, so setPrefix and
        // setFilter may come before setOrder.
        m_cursor->setPrefix(m_prefix);
        m_cursor->setFilter(m_filter);
    }
    // Puts the unreadable-record callback onto the new cursor, because the old cursor's callback
    // went with it.
    setLeaveOutUnreadable(m_leaveOutUnreadable);
    // Drops the rows of the old order; replaceRows also resets m_shifted.
    replaceRows({});
    m_moreAbove = m_moreBelow = false;
}

void BrowseModel::setLeaveOutUnreadable(bool on)
{
    m_leaveOutUnreadable = on;
    if (!m_cursor)
        return;
    if (on)
        m_cursor->setSkipUnreadable([this](qint64 rowId, const StoreError &e) { m_leftOut << Unreadable{rowId, e}; });
    else
        m_cursor->setSkipUnreadable({});
}

void BrowseModel::setPrefix(const QString &text)
{
    m_prefix = text;
    if (m_cursor)
        m_cursor->setPrefix(text);
}

void BrowseModel::setFilter(std::function<bool(const Record &)> filter)
{
    m_filter = std::move(filter);
    if (m_cursor)
        m_cursor->setFilter(m_filter);
}

// Values below 1 become 1, so setPageSize(0) reads pages of one row.
void BrowseModel::setPageSize(int rows) { m_pageSize = qMax(1, rows); }

int BrowseModel::readPage(StoreCursor::Direction direction, int n, QList<Record> &out)
{
    if (!m_cursor)
        return 0;
    int got = 0;
    // The lambda can run more than once while the file is locked. Because got adds up across
    // attempts and each attempt asks only for n - got, 20 rows read before a lock on a 50-row page
    // lead to a retry asking for 30.
    m_error = retryWhileLocked(m_waitWidget, busyFileStatus(QFileInfo(m_table->path()).completeBaseName()), [&] {
        // The cursor stays after the last row it handed out, so a read that
        // failed part way goes on from there.
        got += m_cursor->readPage(direction, n - got, out);
        return m_cursor->error();
    });
    if (!m_error.ok())
        emit readFailed(m_error);
    if (!m_leftOut.isEmpty())
        emit unreadableLeftOut(std::exchange(m_leftOut, {}));
    return got;
}

void BrowseModel::replaceRows(QList<Record> rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
    // Cleared after the reset so rowsShifted() reports 0 after any load.
    m_shifted = 0;
}

int BrowseModel::loadFirst()
{
    if (!m_cursor)
        return -1;
    QList<Record> rows;
    // The load starts from the beginning of the order, wherever the previous read left the cursor.
    m_cursor->reset();
    const int got = readPage(StoreCursor::Forward, m_pageSize, rows);
    if (!m_error.ok())
        return -1;
    m_moreAbove = false;
    // A full page only means more rows may follow. When the table holds exactly a page, the next
    // fetchBelow reads 0 rows and clears the flag.
    m_moreBelow = got == m_pageSize;
    replaceRows(std::move(rows));
    return m_rows.isEmpty() ? -1 : 0;
}

int BrowseModel::loadLast()
{
    if (!m_cursor)
        return -1;
    QList<Record> rows;
    m_cursor->reset();
    const int got = readPage(StoreCursor::Backward, m_pageSize, rows);
    if (!m_error.ok())
        return -1;
    // A backward read returns the last row first, and reversing it puts the rows in display order,
    // so the returned row is the last.
    std::reverse(rows.begin(), rows.end());
    m_moreAbove = got == m_pageSize;
    m_moreBelow = false;
    replaceRows(std::move(rows));
    return int(m_rows.size()) - 1;
}

int BrowseModel::loadAt(const Record &values, int parts)
{
    if (!m_cursor)
        return -1;
    QList<Record> below;
    m_cursor->startAt(values, parts);
    const int got = readPage(StoreCursor::Forward, m_pageSize, below);
    if (!m_error.ok())
        return -1;
    // When no row is at or after values, the end of the order is shown and its last row is
    // returned.
    if (below.isEmpty())
        return loadLast();
    // Fill a short page from above, so the list is not half empty at the end.
    QList<Record> above;
    // Stays true when the forward page was full; otherwise only a backward fill that comes up
    // short clears it.
    m_moreAbove = true;
    if (got < m_pageSize) {
        m_cursor->setPosition(m_cursor->positionOf(below.first()), false);
        // For example, with a page of 50 and 20 rows found, want is 30. Fewer than 30 rows above
        // means the start of the order was reached.
        const int want = m_pageSize - got;
        if (readPage(StoreCursor::Backward, want, above) < want)
            m_moreAbove = false;
        std::reverse(above.begin(), above.end());
    }
    m_moreBelow = got == m_pageSize;
    // This is the index of the first row at or after values in the joined list, which is returned
    // for highlighting.
    const int first = int(above.size());
    replaceRows(above + below);
    return first;
}

int BrowseModel::loadAround(const Record &record)
{
    if (!m_cursor)
        return -1;
    // The position is taken once, and both reads start from it: forward with true, backward with
    // false.
    const StorePosition at = m_cursor->positionOf(record);
    QList<Record> below, above;
    m_cursor->setPosition(at, true);
    const int gotBelow = readPage(StoreCursor::Forward, m_pageSize, below);
    if (!m_error.ok())
        return -1;
    // At least half a page goes above so the record does not sit at the top, and more when the
    // rows below came short. With a page of 50, a full page below gives want 25, and 10 rows below
    // give want 40.
    const int want = qMax(m_pageSize / 2, m_pageSize - gotBelow);
    m_cursor->setPosition(at, false);
    const int gotAbove = readPage(StoreCursor::Backward, want, above);
    if (!m_error.ok())
        return -1;
    std::reverse(above.begin(), above.end());
    m_moreAbove = gotAbove == want;
    m_moreBelow = gotBelow == m_pageSize;
    const int first = int(above.size());
    replaceRows(above + below);
    if (m_rows.isEmpty())
        return -1;
    // The record's own row is used while it is still listed; it may have been filtered out or
    // removed. Otherwise the row after its place is used, or the last row when nothing follows.
    const int exact = rowOf(record.rowId());
    if (exact >= 0)
        return exact;
    return below.isEmpty() ? int(m_rows.size()) - 1 : first;
}

int BrowseModel::fetchBelow() { return fetch(StoreCursor::Forward); }

int BrowseModel::fetchAbove() { return fetch(StoreCursor::Backward); }

int BrowseModel::fetch(StoreCursor::Direction direction)
{
    const bool below = direction == StoreCursor::Forward;
    // Cleared first so rowsShifted() reports only this fetch, early returns included.
    m_shifted = 0;
    // An empty window has no edge row to continue from.
    if (!m_cursor || m_rows.isEmpty() || !(below ? m_moreBelow : m_moreAbove))
        return 0;
    QList<Record> more;
    // Resumes from the edge row the window grows from, not from wherever the last read left the
    // cursor.
    m_cursor->setPosition(m_cursor->positionOf(below ? m_rows.last() : m_rows.first()), false);
    const int got = readPage(direction, m_pageSize, more);
    if (!m_error.ok())
        return 0;
    (below ? m_moreBelow : m_moreAbove) = got == m_pageSize;
    if (got == 0)
        return 0;
    if (below) {
        // For example, with 100 rows and 50 read, the new rows are 100 to 149.
        beginInsertRows(QModelIndex(), int(m_rows.size()), int(m_rows.size()) + got - 1);
        m_rows.append(std::move(more));
        endInsertRows();
        // Growing at the bottom drops rows from the top, and growing at the top drops rows from
        // the bottom, so the window never passes maxRows().
        trimAbove();
    } else {
        std::reverse(more.begin(), more.end());
        beginInsertRows(QModelIndex(), 0, got - 1);
        m_rows = std::move(more) + m_rows;
        endInsertRows();
        trimBelow();
    }
    return got;
}

void BrowseModel::trimAbove()
{
    // For example, with maxRows 150 and 200 rows after a fetch, 50 rows go from the top and
    // m_shifted becomes 50.
    const int extra = int(m_rows.size()) - maxRows();
    if (extra <= 0)
        return;
    beginRemoveRows(QModelIndex(), 0, extra - 1);
    m_rows.remove(0, extra);
    endRemoveRows();
    // Rows were dropped, so there is again something above to fetch.
    m_moreAbove = true;
    // Only a trim at the top moves row indices, so trimBelow leaves m_shifted alone.
    m_shifted = extra;
}

void BrowseModel::trimBelow()
{
    const int extra = int(m_rows.size()) - maxRows();
    if (extra <= 0)
        return;
    const int from = int(m_rows.size()) - extra;
    beginRemoveRows(QModelIndex(), from, int(m_rows.size()) - 1);
    m_rows.remove(from, extra);
    endRemoveRows();
    m_moreBelow = true;
}

int BrowseModel::rowOf(qint64 rowId) const
{
    // Row id 0 is treated as no row and never matches.
    if (rowId == 0)
        return -1;
    for (int i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].rowId() == rowId)
            return i;
    return -1;
}

QString BrowseModel::cellText(const Record &record, int column) const
{
    const BrowseColumn &c = m_columns.at(column);
    // A field column formats the field through its picture. Otherwise compute gives the text, or
    // the text is empty when there is none.
    if (c.field >= 0)
        return c.picture.format(record.text(c.field));
    return c.compute ? c.compute(record) : QString();
}

int BrowseModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }

int BrowseModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_columns.size()); }

QVariant BrowseModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size() || index.column() >= m_columns.size())
        return QVariant();
    const Record &r = m_rows.at(index.row());
    const BrowseColumn &c = m_columns.at(index.column());
    // What an icon column's mark means, in words.
    auto markText = [&]() -> QString {
        if (!c.format.icon() || !c.iconNumber)
            return {};
        // iconNumber counts from 1, so number 0 or a number past the texts gets an empty string
        // from value().
        return c.iconTexts.value(c.iconNumber(r) - 1);
    };
    switch (role) {
    case Qt::DisplayRole: return cellText(r, index.column());
    case Qt::AccessibleTextRole: {
        const QString text = cellText(r, index.column());
        const QString mark = markText();
        // A screen reader gets "mark: text", just the mark when the text is blank, or the plain
        // text when there is no mark.
        return mark.isEmpty() ? text : text.trimmed().isEmpty() ? mark : mark + QStringLiteral(": ") + text;
    }
    case Qt::ToolTipRole: {
        const QString mark = markText();
        return mark.isEmpty() ? QVariant() : QVariant(mark);
    }
    case Qt::DecorationRole:
        if (c.format.icon() && c.iconNumber) {
            const int n = c.iconNumber(r);
            // Numbers outside 1 to the icon count show no icon.
            if (n >= 1 && n <= m_icons.size())
                return m_icons.at(n - 1);
        }
        return QVariant();
    case Qt::TextAlignmentRole: return QVariant::fromValue(alignmentOf(c.format.alignment));
    case RowIdRole: return r.rowId();
    default: return QVariant();
    }
}

QVariant BrowseModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Vertical headers and sections out of range fall back to the base class.
    if (orientation != Qt::Horizontal || section < 0 || section >= m_columns.size())
        return QAbstractTableModel::headerData(section, orientation, role);
    const ListColumn &f = m_columns.at(section).format;
    if (role == Qt::DisplayRole)
        return f.headerText();
    if (role == Qt::TextAlignmentRole) {
        // The header is left-aligned when there is no header format or it gives no alignment
        // letter.
        const QChar a = f.header && !f.header->alignment.isNull() ? f.header->alignment : QChar(u'L');
        return QVariant::fromValue(alignmentOf(a));
    }
    return QVariant();
}

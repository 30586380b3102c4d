#pragma once

#include "framework/framework_export.h"

#include "runtime/listformat.h"
#include "runtime/picture.h"
#include "runtime/record.h"
#include "runtime/storecursor.h"

#include <QAbstractTableModel>
#include <QIcon>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

class StoreTable;

// What one column of a browse list shows of a row: a field of the record
// through the column's picture, or a text the window computes; an icon
// column shows, besides its text, the icon whose number (1 = the first of
// the list's icons, 0 = none) the column's icon rule gives, and says what
// the icon means in words (tool tip and screen readers).
struct BrowseColumn
{
    ListColumn format; // from the list-format string
    int field = -1;    // -1: `compute` gives the text
    std::function<QString(const Record &)> compute;
    std::function<int(const Record &)> iconNumber; // icon columns
    QStringList iconTexts;                         // the text of icon n at n - 1
    Picture picture;
};

// The rows of a browse list: a window of consecutive records of one table in
// one key's order, read by keyset pages (StoreCursor), never by offset and
// never by counting the file. The window slides as the user moves: pages are
// added at one end and dropped at the other, so the model never holds more
// than maxRows() records however far the user pages.
//
// Each row keeps the whole record it was read as (hidden fields included),
// with its row id, which identifies it across reloads.
//
// The table must be open while the model reads; the model does not own it.
// Reading errors leave the rows as they were and are kept in error(); a file
// that another program holds for a moment is waited for first.
class FRAMEWORK_EXPORT BrowseModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit BrowseModel(QObject *parent = nullptr);
    ~BrowseModel() override;

    // --- set-up ---------------------------------------------------------------
    void setColumns(const QList<BrowseColumn> &columns);
    const QList<BrowseColumn> &columns() const { return m_columns; }
    // Icons for icon columns, numbered from 1.
    void setIcons(const QList<QIcon> &icons) { m_icons = icons; }
    // Reads `table` in the order of `key` (-1: record order). Drops the rows.
    void setOrder(StoreTable *table, int key);
    // Reads `table` in an order of the caller's (a key's components with
    // some descending, say). Drops the rows; key() is then -1.
    void setOrder(StoreTable *table, const QList<StoreCursor::OrderPart> &order);
    int key() const { return m_key; }
    StoreTable *table() const { return m_table; }
    // Only rows whose key's first component begins with `text` (a narrowing
    // locator); empty lifts it. Takes effect at the next load.
    void setPrefix(const QString &text);
    const QString &prefix() const { return m_prefix; }
    // Only rows that `filter` accepts; null lifts it. Takes effect at the next load.
    void setFilter(std::function<bool(const Record &)> filter);
    // Records that cannot be read (a value another program wrote that the
    // store cannot read exactly) are left out of the rows, and each read
    // that leaves some out tells them by unreadableLeftOut(), instead of the
    // read failing with the first of them (readFailed()). Takes effect at
    // the next load.
    void setLeaveOutUnreadable(bool on);
    // Rows read per page (at least 1) and the most rows kept (at least
    // 3 pages).
    void setPageSize(int rows);
    int pageSize() const { return m_pageSize; }
    int maxRows() const { return qMax(m_maxRows, 3 * m_pageSize); }
    void setMaxRows(int rows) { m_maxRows = rows; }
    // A read that meets the file held by another program waits and tries
    // again (retryWhileLocked), showing the wait in `widget`'s window.
    void setWaitWidget(QWidget *widget) { m_waitWidget = widget; }

    // --- loading ---------------------------------------------------------------
    // Each load replaces the rows and returns the row to highlight (-1 when
    // the list is empty).
    int loadFirst();
    int loadLast();
    // From the first row whose first `parts` key components are >= those of
    // `values` (a locator's jump); near the end of the order the page is
    // filled from above. Returns that row, or the last row when none is >=.
    int loadAt(const Record &values, int parts);
    // Around `record`'s place in the order: the row with its id when it is
    // listed, else the row that follows its place (or precedes it at the end).
    int loadAround(const Record &record);

    // Adds up to a page below the last row / above the first row, dropping
    // rows at the other end beyond maxRows(). Returns the rows added; 0 at
    // the end of the order. Rows dropped above shift every row index down
    // by that many (rowsShifted() tells how many the last fetch dropped).
    int fetchBelow();
    int fetchAbove();
    int rowsShifted() const { return m_shifted; }
    // Whether rows may exist beyond the loaded ones (true until a read
    // has shown otherwise).
    bool moreBelow() const { return m_moreBelow; }
    bool moreAbove() const { return m_moreAbove; }

    // --- rows --------------------------------------------------------------------
    int rows() const { return int(m_rows.size()); }
    const Record &record(int row) const { return m_rows.at(row); }
    // The row holding record `rowId`; -1 when it is not loaded.
    int rowOf(qint64 rowId) const;
    // The error of the last read (Ok when none).
    StoreError error() const { return m_error; }

    // The text column `column` shows for `record`.
    QString cellText(const Record &record, int column) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // The row id of a row (Qt::UserRole of any cell).
    static constexpr int RowIdRole = Qt::UserRole;

    // A record left out of the rows, with why it cannot be read.
    struct Unreadable
    {
        qint64 rowId;
        StoreError error;
    };

signals:
    // A read failed (the rows stay as they were).
    void readFailed(const StoreError &error);
    // A read left out records that cannot be read (setLeaveOutUnreadable);
    // the rows it read are in place by the time the load returns.
    void unreadableLeftOut(const QList<BrowseModel::Unreadable> &records);

private:
    int readPage(StoreCursor::Direction direction, int n, QList<Record> &out);
    void makeCursor(StoreTable *table, std::unique_ptr<StoreCursor> cursor);
    int fetch(StoreCursor::Direction direction);
    void replaceRows(QList<Record> rows);
    void trimAbove();
    void trimBelow();

    QList<BrowseColumn> m_columns;
    QList<QIcon> m_icons;
    StoreTable *m_table = nullptr;
    int m_key = -1;
    std::unique_ptr<StoreCursor> m_cursor;
    QString m_prefix;
    std::function<bool(const Record &)> m_filter;
    bool m_leaveOutUnreadable = false;
    QList<Unreadable> m_leftOut; // by the read under way
    int m_pageSize = 50;
    int m_maxRows = 0;
    QList<Record> m_rows;
    bool m_moreAbove = false;
    bool m_moreBelow = false;
    int m_shifted = 0;
    StoreError m_error;
    QPointer<QWidget> m_waitWidget;
};

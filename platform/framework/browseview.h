#pragma once

#include "framework/framework_export.h"

#include <QTableView>
#include <functional>

class BrowseModel;

// The list control of a browse: a table of rows read by pages
// (BrowseModel). It loads more rows as the user moves toward either end of
// what is loaded (arrow and page keys, the scroll bar, the wheel), keeps the
// highlighted row and the visible rows in place when rows are added or
// dropped, and turns the browse's keys into commands:
//   Insert -> insertKey, Delete -> deleteKey, Enter or a double click ->
//   activated (select in a pick list, else change), Ctrl+Enter -> changeKey,
//   Home / Ctrl+Home -> topKey, End / Ctrl+End -> bottomKey; printable keys,
//   Backspace and Escape go to locatorKey first.
// Column widths come from the list format, in dialog units.
class FRAMEWORK_EXPORT BrowseView : public QTableView
{
    Q_OBJECT
public:
    explicit BrowseView(QWidget *parent = nullptr);

    void setBrowseModel(BrowseModel *model);
    BrowseModel *browseModel() const { return m_model; }

    // The highlighted row; -1 when none.
    int currentRow() const;
    // Highlights `row` and scrolls it into view (-1: nothing highlighted).
    void highlight(int row);
    // Rows that fit in the list as it is now (at least 1).
    int visibleRows() const;
    // Sets the columns' widths from the format (dialog units); the last
    // column takes the rest of the room.
    void applyColumnWidths();
    // A column's width in dialog units, as the user has it now.
    int columnWidthUnits(int column) const;
    // The width (pixels) that shows every column whole: the columns as
    // wide as they are, the last at its format's width, with the frame and
    // room for a vertical scroll bar.
    int neededWidth() const;
    // Pixels per horizontal dialog unit of the list's font.
    double pixelsPerUnit() const;
    // Loads more rows when fewer are loaded than the list can show.
    void fillView();

    // Set by the browse: a handler of locator keys; returns true when it
    // took the key.
    void setLocatorHandler(std::function<bool(const QKeyEvent &)> handler) { m_locator = std::move(handler); }

signals:
    void insertKey();
    void deleteKey();
    void changeKey();
    void activatedRow();
    void topKey();
    void bottomKey();
    // The user moved through the list by keys or mouse (not by a locator).
    void navigated();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void fetchBelowIfNear(int row);
    void fetchAboveIfNear(int row);
    void scrolled(int value);

    BrowseModel *m_model = nullptr;
    std::function<bool(const QKeyEvent &)> m_locator;
    bool m_fetching = false;
};

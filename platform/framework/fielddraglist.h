#pragma once

#include "framework/framework_export.h"

#include <QPoint>
#include <QTreeWidget>

#include <functional>

// A list whose rows can be dragged with the mouse onto another list of the
// same window. The drag is followed by the list itself (the pressed list
// keeps the mouse until the button is released), so it works the same on
// every platform; the window decides what a drop does.
class FRAMEWORK_EXPORT FieldDragList : public QTreeWidget
{
public:
    explicit FieldDragList(const QString &accessibleName);

    // Called with the global position where a drag of this list's current
    // row was released (outside the list, or on another row of it).
    std::function<void(const QPoint &globalPos)> dropped;

    bool isDragging() const { return m_dragging; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QPoint m_pressAt;
    bool m_pressed = false;
    bool m_dragging = false;
};

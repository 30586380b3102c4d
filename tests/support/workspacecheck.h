#pragma once

#include "layoutcheck.h"

#include <QAbstractButton>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScrollBar>

// The cut-off check (layoutcheck.h) carried to the frame's workspace: the
// first control of the window in `sub` that is cut off inside the window, or
// a button that lies outside the part of the MDI area the user sees without
// scrolling, described; blank when the window is whole and in view. A
// button in contents the window scrolls itself needs only lie whole there,
// except OK, Cancel, Help and Close, which are never scrolled away.
inline QString cutOffInWorkspace(QMdiSubWindow *sub)
{
    QWidget *window = sub->widget();
    if (!window)
        return {};
    if (const QString cut = cutOff(window); !cut.isEmpty())
        return cut;
    QMdiArea *area = sub->mdiArea();
    if (!area)
        return {};
    QWidget *view = area->viewport();
    const QRect seen = view->rect();
    for (QAbstractButton *b : window->findChildren<QAbstractButton *>()) {
        if (!b->isVisibleTo(window))
            continue;
        if (placeOf(b, window) != window) {
            static const QStringList kept{"OK", "Cancel", "Help", "Close"};
            if (kept.contains(QString(b->text()).remove(u'&')))
                return QStringLiteral("\"%1\" of \"%2\" scrolls with the contents")
                    .arg(b->text(), window->windowTitle());
            continue;
        }
        const QRect g(b->mapTo(view, QPoint(0, 0)), b->size());
        if (!seen.contains(g))
            return QStringLiteral("%1 \"%2\" of \"%3\" at %4,%5 %6x%7 lies outside the workspace %8x%9")
                .arg(QString::fromLatin1(b->metaObject()->className()), b->text(), window->windowTitle())
                .arg(g.x())
                .arg(g.y())
                .arg(g.width())
                .arg(g.height())
                .arg(seen.width())
                .arg(seen.height());
    }
    return {};
}

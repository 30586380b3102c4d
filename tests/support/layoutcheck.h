#pragma once

#include "drainevents.h"

#include <QAbstractButton>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QScrollArea>
#include <QString>
#include <QTabBar>
#include <QTest>
#include <QWidget>
#include <algorithm>

// What `c` of `window` must lie whole in: the contents of a scroll area of
// the window that `c` lies in (the user scrolls to it), else the window.
inline QWidget *placeOf(QWidget *c, QWidget *window)
{
    for (QWidget *p = c->parentWidget(); p && p != window; p = p->parentWidget()) {
        QWidget *viewport = p->parentWidget();
        auto *scroll = viewport ? qobject_cast<QScrollArea *>(viewport->parentWidget()) : nullptr;
        if (scroll && scroll->widget() == p)
            return p;
    }
    return window;
}

// The first control of `window` that is cut off (outside the window or the
// scrolled contents it lies in, or smaller than it needs to show its text),
// described; blank when none is.
inline QString cutOff(QWidget *window)
{
    for (QWidget *c : window->findChildren<QWidget *>()) {
        if (!c->isVisibleTo(window) || qobject_cast<QTabBar *>(c->parentWidget()))
            continue;
        if (!qobject_cast<QAbstractButton *>(c) && !qobject_cast<QLabel *>(c) && !qobject_cast<QTabBar *>(c))
            continue;
        QWidget *place = placeOf(c, window);
        const QRect inside = place->rect();
        const QRect g(c->mapTo(place, QPoint(0, 0)), c->size());
        QSize need = c->minimumSizeHint();
        // A push button's least size has a floor of its own (the style's
        // usual button width); a narrower one still shows all of its text.
        if (auto *b = qobject_cast<QPushButton *>(c); b && !b->text().isEmpty()) {
            const int text = b->fontMetrics().horizontalAdvance(QString(b->text()).remove(u'&'));
            const int icon = b->icon().isNull() ? 0 : b->iconSize().width() + 4;
            need.setWidth(std::min(need.width(), text + icon + 8));
        }
        // A tab bar's least size leaves room for scroll buttons; one as wide
        // as all of its tabs needs none.
        if (qobject_cast<QTabBar *>(c))
            need = need.boundedTo(c->sizeHint());
        if (!inside.contains(g) || c->width() < need.width() || c->height() < need.height()) {
            QString name = c->accessibleName();
            if (auto *l = qobject_cast<QLabel *>(c); l && name.isEmpty())
                name = l->text();
            return QStringLiteral("%1 \"%2\" at %3,%4 %5x%6 (needs %7x%8)")
                .arg(QString::fromLatin1(c->metaObject()->className()), name)
                .arg(g.x())
                .arg(g.y())
                .arg(g.width())
                .arg(g.height())
                .arg(need.width())
                .arg(need.height());
        }
    }
    return {};
}

// Verifies that no control of `window` (a window of a workspace, or one of
// its own) is cut off, as it is now and, when it has a least size, made as
// small as it may become; then it gets its size back.
#define VERIFY_WHOLE(window) \
    do { \
        QWidget *const whole_ = (window); \
        QWidget *const frame_ \
            = qobject_cast<QMdiSubWindow *>(whole_->parentWidget()) ? whole_->parentWidget() : whole_; \
        DRAIN_EVENTS(); /* the layout settles before it is measured */ \
        QCOMPARE(cutOff(whole_), QString()); \
        if (!whole_->minimumSize().isEmpty() && whole_->minimumSize() != whole_->size()) { \
            const QSize opened_ = frame_->size(); \
            frame_->resize(80, 60); \
            QTRY_COMPARE(whole_->size(), whole_->minimumSize()); \
            DRAIN_EVENTS(); \
            QCOMPARE(cutOff(whole_), QString()); \
            frame_->resize(opened_); \
            QTRY_COMPARE(frame_->size(), opened_); \
            DRAIN_EVENTS(); \
        } \
    } while (false)

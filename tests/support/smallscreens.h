#pragma once

// Windows of a workspace on a small screen and on one scaled up: rows of the
// screens' available areas, a test frame put on one, and the check that a
// window stands in its workspace with its buttons in view.

#include "mdiframe.h"
#include "workspacecheck.h"

#include <QRect>
#include <QScrollArea>
#include <QTest>

// Rows "screen" (an available area) and "scrolls" (whether a large window
// scrolls its contents there): 800 x 600 and 1280 x 1024 at a scale of 2
// (640 x 512 as widgets see it) do, 1280 x 1024 does not.
inline void addScreenRows()
{
    QTest::addColumn<QRect>("screen");
    QTest::addColumn<bool>("scrolls");
    QTest::newRow("800x600") << QRect(0, 0, 800, 600) << true;
    QTest::newRow("1280x1024 at a scale of 2") << QRect(0, 0, 640, 512) << true;
    QTest::newRow("1280x1024") << QRect(0, 0, 1280, 1024) << false;
}

// Puts `frame` on a screen whose available area is `screen`, filling it as
// a program's frame opens there.
inline void fillScreen(MdiFrame &frame, const QRect &screen)
{
    frame.host.setScreenArea(screen);
    frame.main.setGeometry(screen);
}

// Where the window in `sub` does not stand in its workspace, whole and with
// its buttons in view (cutOffInWorkspace), or where the buttons captioned
// `captions` (a mnemonic aside) are scrolled with its contents or missing,
// described; blank when all is well.
inline QString outOfWorkspace(QMdiSubWindow *sub, const QStringList &captions)
{
    QWidget *window = sub->widget();
    if (!sub->mdiArea()->viewport()->rect().contains(sub->geometry()))
        return QStringLiteral("\"%1\" at %2,%3 %4x%5 lies outside the workspace")
            .arg(window->windowTitle())
            .arg(sub->x())
            .arg(sub->y())
            .arg(sub->width())
            .arg(sub->height());
    if (const QString cut = cutOffInWorkspace(sub); !cut.isEmpty())
        return cut;
    for (const QString &caption : captions) {
        QAbstractButton *found = nullptr;
        for (QAbstractButton *b : window->findChildren<QAbstractButton *>())
            if (QString(b->text()).remove(u'&') == caption && b->isVisibleTo(window))
                found = b;
        if (!found)
            return QStringLiteral("no button \"%1\"").arg(caption);
        if (placeOf(found, window) != window)
            return QStringLiteral("\"%1\" scrolls with the contents").arg(caption);
    }
    return {};
}

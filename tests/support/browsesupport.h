#pragma once

// Helpers for tests that drive browse lists through their widgets.
#include "framework/browselist.h"

#include <QAction>
#include <QMenu>

// The item of the list's popup menu with `text` ("C&opy"), or null.
inline QAction *popupItem(BrowseList *list, const QString &text)
{
    for (QAction *a : list->popupMenu()->actions())
        if (a->text() == text)
            return a;
    return nullptr;
}

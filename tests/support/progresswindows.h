#pragma once

#include "framework/progresswindow.h"

#include <QApplication>
#include <QTest>

// A progress window that finished stays on for a moment before it closes
// itself; the next case (or the end of the program) must not begin while
// one is still on, or it outlives the application. In a test's cleanup():
//
//   WAIT_FOR_PROGRESS_WINDOWS_CLOSED();
inline int openProgressWindows()
{
    int n = 0;
    for (QWidget *w : QApplication::topLevelWidgets())
        n += qobject_cast<ProgressWindow *>(w) ? 1 : 0;
    return n;
}

#define WAIT_FOR_PROGRESS_WINDOWS_CLOSED() QTRY_COMPARE(openProgressWindows(), 0)

#pragma once

#include "framework/procedurewindow.h"
#include "framework/windowhost.h"

#include <QString>
#include <QTest>

// Finding a procedure's window in a window host, for tests that drive the
// windows a call opens.

// The open (not closed) window of `procedure`; null when there is none.
inline ProcedureWindow *windowNamed(const WindowHost &host, const QString &procedure)
{
    for (ProcedureWindow *w : host.windows())
        if (w->procedureName() == procedure && !w->isClosed())
            return w;
    return nullptr;
}

// The window of `procedure` as a T once it is open and waits for no window of
// its own (polled up to five seconds); null when it does not get there.
template<class T = ProcedureWindow>
T *readyWindow(const WindowHost &host, const QString &procedure)
{
    const bool ready = QTest::qWaitFor([&] {
        ProcedureWindow *w = windowNamed(host, procedure);
        return w && !w->callee();
    });
    return ready ? dynamic_cast<T *>(windowNamed(host, procedure)) : nullptr;
}

// The window of `procedure` as a T once its first showing is done (polled up
// to five seconds); null when it does not get there.
template<class T = ProcedureWindow>
T *openedWindow(const WindowHost &host, const QString &procedure)
{
    const bool opened = QTest::qWaitFor([&] {
        ProcedureWindow *w = windowNamed(host, procedure);
        return w && w->isOpened();
    });
    return opened ? dynamic_cast<T *>(windowNamed(host, procedure)) : nullptr;
}

#pragma once

#include "framework/procedurewindow.h"

// A window for tests that calls another window (a form, a pick list) and
// keeps what it answered:
//
//   auto *caller = new CallerWindow;
//   QVERIFY(host.start(caller));
//   caller->open(form);             // or caller->pick(list): RequestSelect
//   QTRY_COMPARE(caller->calls, 1);
//   caller->result.response ...
class CallerWindow : public ProcedureWindow
{
public:
    CallerWindow()
        : ProcedureWindow(QStringLiteral("Caller"))
    {
        resize(200, 100);
    }

    int calls = 0;       // answers received
    WindowResult result; // the last answer

    void open(ProcedureWindow *callee)
    {
        call(callee, [this](const WindowResult &r) {
            result = r;
            ++calls;
        });
    }
    void pick(ProcedureWindow *list)
    {
        list->setRequest(RequestSelect);
        open(list);
    }
};

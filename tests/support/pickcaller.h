#pragma once
// The caller of a pick list in window tests: a window that calls it with
// RequestSelect and keeps what it handed back.
#include "procedurewindow.h"

class PickCaller : public ProcedureWindow
{
public:
    PickCaller() : ProcedureWindow(QStringLiteral("Caller")) { resize(200, 100); }
    int calls = 0;
    WindowResult result;
    void pick(ProcedureWindow *list)
    {
        list->setRequest(RequestSelect);
        call(list, [this](const WindowResult &r) {
            result = r;
            ++calls;
        });
    }
};

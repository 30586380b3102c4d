#pragma once

#include "errorreporter.h"

#include <functional>

// The error reporter of the programs: shows the stock messages (titles,
// texts, icons, buttons and default buttons of stockmessages.h, macros
// filled) as message boxes through the dialog service.
//
// Install once at start-up: `static GuiErrorReporter errors; setGlobalErrors(&errors);`
class GuiErrorReporter : public ErrorReporter
{
public:
    MessageAnswer throwMessage(int number, const ErrorContext &ctx) override;

    // Called after a message that the program cannot go on from (such as
    // "File Creation Error") has been acknowledged. The program decides how
    // to end (for example by closing its windows first); by default nothing
    // more happens and the caller's error result stands.
    void setEndProgramHandler(std::function<void(int number)> handler) { m_endProgram = std::move(handler); }

private:
    std::function<void(int)> m_endProgram;
};

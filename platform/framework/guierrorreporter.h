#pragma once

#include "runtime/errorreporter.h"

// The error reporter of the programs: shows the stock messages (titles,
// texts, icons, buttons and default buttons of stockmessages.h, macros
// filled) as message boxes through the dialog service.
//
// Install once at start-up: `static GuiErrorReporter errors; setGlobalErrors(&errors);`
class GuiErrorReporter : public ErrorReporter
{
public:
    // A message that the program cannot go on from (such as "File Creation
    // Error") ends it, once acknowledged, through programCannotGoOn with the
    // message's title; the caller's error result stands.
    MessageAnswer throwMessage(int number, const ErrorContext &ctx) override;
};

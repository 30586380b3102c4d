#pragma once

// An error reporter for tests: keeps every stock message shown, with its
// macros, and answers with a set button.
#include "runtime/errorreporter.h"

#include <QList>

class RecordingReporter : public ErrorReporter
{
public:
    struct Shown
    {
        int number;
        ErrorContext ctx;
    };
    QList<Shown> shown;
    MessageAnswer answer = MessageAnswer::Ok;

    MessageAnswer throwMessage(int number, const ErrorContext &ctx) override
    {
        shown << Shown{number, ctx};
        return answer;
    }
};

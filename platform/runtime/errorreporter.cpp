#include "errorreporter.h"

#include <cstdio>

namespace {

class StderrReporter : public ErrorReporter
{
public:
    MessageAnswer throwMessage(int number, const ErrorContext &ctx) override
    {
        std::fprintf(stderr, "message %d: file %s, %s (%d) %s\n", number, qPrintable(ctx.file),
                     qPrintable(ctx.errorText), ctx.errorCode, qPrintable(ctx.message));
        return MessageAnswer::Ok;
    }
};

StderrReporter g_default;
ErrorReporter *g_current = &g_default;

} // namespace

ErrorReporter &globalErrors() { return *g_current; }

void setGlobalErrors(ErrorReporter *reporter) { g_current = reporter ? reporter : &g_default; }

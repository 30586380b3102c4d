#include "errorreporter.h"

#include "stockmessages.h"

#include <cstdio>

namespace {

// Without windows: the message goes to stderr and the default button answers.
class StderrReporter : public ErrorReporter
{
public:
    MessageAnswer throwMessage(int number, const ErrorContext &ctx) override
    {
        const StockMessage m = expandedStockMessage(number, ctx);
        QString text = m.text;
        text.replace(u'|', u' ');
        std::fprintf(stderr, "%s: %s\n", qPrintable(m.title), qPrintable(text));
        return m.defaultButton;
    }
};

StderrReporter g_default;
ErrorReporter *g_current = &g_default;

} // namespace

ErrorReporter &globalErrors() { return *g_current; }

void setGlobalErrors(ErrorReporter *reporter) { g_current = reporter ? reporter : &g_default; }

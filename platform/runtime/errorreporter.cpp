/*
 * Shows stock messages where there are no windows, and keeps the process-wide reporter. The
 * default reporter expands the numbered message from its context and prints it to stderr,
 * answering with its default button. Installing null restores that default, so globalErrors()
 * always has a reporter.
 */
#include "errorreporter.h"

#include "stockmessages.h"

#include <cstdio>

MessageAnswer answerWithoutWindows(const QString &title, const QString &text, MessageAnswer defaultButton)
{
    QString line = text;
    // Each "|" becomes a blank so the message prints as one line.
    line.replace(u'|', u' ');
    std::fprintf(stderr, "%s: %s\n", qPrintable(title), qPrintable(line));
    return defaultButton;
}

namespace {

class StderrReporter : public ErrorReporter
{
public:
    MessageAnswer throwMessage(int number, const ErrorContext &ctx) override
    {
        const StockMessage m = expandedStockMessage(number, ctx);
        return answerWithoutWindows(m.title, m.text, m.defaultButton);
    }
};

StderrReporter g_default;
ErrorReporter *g_current = &g_default;

} // namespace

ErrorReporter &globalErrors() { return *g_current; }

void setGlobalErrors(ErrorReporter *reporter) { g_current = reporter ? reporter : &g_default; }

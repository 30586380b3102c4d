#include "messages.h"

#include <QCoreApplication>

#include <cstdio>

ReportKitMessages::~ReportKitMessages() = default;

namespace {

// Used until the host installs its own: the library can report without windows.
class StderrMessages : public ReportKitMessages
{
public:
    MessageAnswer ask(const QString &title, const QString &text, int, MessageAnswer defaultButton,
                      MessageIcon) override
    {
        std::fprintf(stderr, "reportkit: %s: %s\n", qPrintable(title), qPrintable(text));
        return defaultButton;
    }
    void endProgram(const QString &reason) override
    {
        std::fprintf(stderr, "reportkit: %s\n", qPrintable(reason));
        if (QCoreApplication::instance())
            QCoreApplication::exit(1);
    }
};

StderrMessages g_default;
ReportKitMessages *g_current = &g_default;

} // namespace

void setReportKitMessages(ReportKitMessages *service) { g_current = service ? service : &g_default; }

namespace ReportKit {

ReportKitMessages &messages() { return *g_current; }

void showMessage(const QString &title, const QString &text, MessageIcon icon)
{
    messages().ask(title, text, int(MessageAnswer::Ok), MessageAnswer::Ok, icon);
}

} // namespace ReportKit

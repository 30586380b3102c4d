#include "messages.h"

#include "framework/dialogservice.h"

#include <QApplication>

ReportKitMessages::~ReportKitMessages() = default;

namespace {

// The default: a thin adapter over the framework's dialog service.
class DialogMessages : public ReportKitMessages
{
public:
    MessageAnswer ask(const QString &title, const QString &text, int buttons, MessageAnswer defaultButton,
                      MessageIcon icon) override
    {
        return askQuestion(title, text, buttons, defaultButton, QApplication::activeWindow(), icon);
    }
    void endProgram(const QString &reason) override { programCannotGoOn(reason); }
};

DialogMessages g_default;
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

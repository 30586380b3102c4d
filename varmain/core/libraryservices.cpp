#include "libraryservices.h"

#include "dialogservice.h"
#include "programstart.h"
#include "querykit.h"
#include "reportkit.h"

#include <QApplication>

namespace {

class ReportServices : public ReportKitMessages
{
public:
    MessageAnswer ask(const QString &title, const QString &text, int buttons, MessageAnswer defaultButton,
                      MessageIcon icon) override
    {
        return askQuestion(title, text, buttons, defaultButton, QApplication::activeWindow(), icon);
    }
    void endProgram(const QString &) override { requestProgramEnd(); }
};

ReportServices g_report;

} // namespace

void installLibraryServices()
{
    KVQW_UseDialogUi([] { requestProgramEnd(); });
    setReportKitMessages(&g_report);
}

void removeLibraryServices()
{
    KVQW_SetQueryUi(nullptr);
    setReportKitMessages(nullptr);
}

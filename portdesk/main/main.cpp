#include "portdesk/browse/memobrowse.h"
#include "portdesk/core/portstart.h"
#include "portdesk/export/exportform.h"
#include "portdesk/import/asciiwizard.h"

#include "appkit/programshell.h"
#include "framework/dialogservice.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Varnholt 32 Scrivet Import/Export"));
    // Every message and dialog from here on is a real window.
    installDialogs();
    registerImportProcedures();
    registerExportProcedures();
    portdesk::registerBrowseProcedures();
    portdesk::ProgramStart();
    // Ended by a signal, with everything closed: the process ends by it.
    endByProgramEndSignal();
    return 0;
}

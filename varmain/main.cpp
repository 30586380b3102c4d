#include "varmain/core/programstart.h"
#include "varmain/reports/programprocedures.h"

#include "appkit/programshell.h"
#include "framework/dialogservice.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Varnholt 32 Scrivet"));
    // Every message and dialog from here on is a real window.
    installDialogs();
    registerProgramProcedures();
    ProgramStart();
    // Ended by a signal, with everything closed: the process ends by it.
    endByProgramEndSignal();
    return 0;
}

#include "asciiwizard.h"
#include "exportform.h"
#include "memobrowse.h"
#include "portstart.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Varnholt 32 Scrivet Import/Export"));
    registerImportProcedures();
    registerExportProcedures();
    portdesk::registerBrowseProcedures();
    portdesk::ProgramStart();
    return 0;
}

#include "varmain/core/programstart.h"
#include "varmain/reports/programprocedures.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Varnholt 32 Scrivet"));
    registerProgramProcedures();
    ProgramStart();
    return 0;
}

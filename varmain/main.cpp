#include "lookupbrowses.h"
#include "programstart.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Varnholt 32 Scrivet"));
    registerLookupProcedures();
    ProgramStart();
    return 0;
}

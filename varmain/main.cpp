#include "contactforms.h"
#include "lookupbrowses.h"
#include "programstart.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Varnholt 32 Scrivet"));
    registerLookupProcedures();
    registerContactForms();
    ProgramStart();
    return 0;
}

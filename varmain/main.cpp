#include "contactforms.h"
#include "filemaintenance.h"
#include "lookupbrowses.h"
#include "productform.h"
#include "programstart.h"
#include "querybrowses.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Varnholt 32 Scrivet"));
    registerLookupProcedures();
    registerProductForm();
    registerQueryBrowses();
    registerContactForms();
    registerFileMaintenance();
    ProgramStart();
    return 0;
}

#include "varmain/records/contactforms.h"
#include "varmain/core/filemaintenance.h"
#include "varmain/records/lookupbrowses.h"
#include "varmain/records/productform.h"
#include "varmain/core/programstart.h"
#include "varmain/records/querybrowses.h"
#include "varmain/reports/programpreview.h"
#include "varmain/reports/reports.h"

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
    installProgramPreviewManager();
    registerReportProcedures();
    ProgramStart();
    return 0;
}

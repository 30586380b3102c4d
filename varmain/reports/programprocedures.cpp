/*
 * Performs the program's start-up registrations in sequence. The preview manager is installed just
 * before the report procedures, which are offered only once a manager exists.
 */
#include "programprocedures.h"

#include "programpreview.h"
#include "reports.h"
#include "varmain/core/filemaintenance.h"
#include "varmain/records/contactforms.h"
#include "varmain/records/lookupbrowses.h"
#include "varmain/records/productform.h"
#include "varmain/records/querybrowses.h"

void registerProgramProcedures()
{
    registerLookupProcedures();
    registerProductForm();
    registerQueryBrowses();
    registerContactForms();
    registerFileMaintenance();
    installProgramPreviewManager();
    registerReportProcedures();
}

#include "portstart.h"

#include "appkit/appglobals.h"
#include "appkit/querytexts.h"
#include "dictionary/dictionary.h"
#include "exportfolders.h"
#include "portframe.h"
#include "querykit/querykit.h"
#include "workfile.h"

int Glo_impwarning = 0;

namespace portdesk {

namespace {

const QString iniName = QStringLiteral("VRNHimx.ini");

} // namespace

QString programIniPath() { return startupFile(iniName); }

void programStartUp()
{
    startProgramShell(iniName);
    DictionaryInit();
    WorkFileInit();
    // The work file and its tables are there from the start, each table
    // made when missing; what still cannot be made is reported when a
    // window opens it.
    (void)WorkFileCreateTables();
    Glo_impwarning = 1;
    writeKitOptionFiles(startupFolder());
    // The query library reads the data path at every use of its store, so
    // the store follows the path the user chooses.
    KV_SETQWFILEPATHS(1, [] { return dataPath(); });
    SetQueryWizardTexts();
    recoverExportFolders();
}

void programCloseDown()
{
    WorkFileKill();
    DictionaryKill();
    closeProgramShell();
}

void ProgramStart()
{
    programStartUp();
    if (!programEndRequested())
        Main();
    programCloseDown();
}

} // namespace portdesk

#include "programstart.h"

#include "appkit/programshell.h"
#include "appkit/querytexts.h"
#include "dictionary/dictionary.h"
#include "framework/dialogservice.h"
#include "globals.h"
#include "kits/fileconversion.h"
#include "mainframe.h"
#include "querykit/querykit.h"
#include "report/report.h"
#include "reportkit/reportkit.h"

namespace {

const QString iniName = QStringLiteral("vrnhscrv.ini");
bool g_filesHandedOver = false;

// The data files, in the order the file-conversion library gets them.
void handOverDataFiles()
{
    if (g_filesHandedOver)
        return;
    g_filesHandedOver = true;
    ds_AddDriver(QStringLiteral("Tps"));
    ds_IgnoreDriver(QStringLiteral("AllFiles"), 1);
    const struct
    {
        const char *prefix;
        const TableDef &def;
    } files[] = {
        {"CUR", currencyDef()}, {"CUS", customersDef()}, {"LOO", lookupDef()},
        {"PAT", pathsDef()},    {"PRO", productsDef()},  {"VEN", vendorsDef()},
    };
    for (const auto &f : files)
        ds_UsingFile(QString::fromLatin1(f.prefix), f.def.label, f.def, f.def.structureNumber);
}

} // namespace

QString programIniPath() { return startupFile(iniName); }

void programStartUp()
{
    startProgramShell(iniName);
    // Page images left behind by report runs of a process that crashed.
    PageFiles::sweepStale();
    DictionaryInit();
    handOverDataFiles();
    writeKitOptionFiles(startupFolder());
    // The query library reads the data path at every use of its store, so
    // the store follows the path the user chooses.
    KV_SETQWFILEPATHS(1, [] { return dataPath(); });
    SetQueryWizardTexts();
    fillStates();
    // No data path yet: the report library is given a name it leaves alone;
    // the path table names the real file once a path is chosen.
    nameReportDefinitions(dataPath() + QStringLiteral("/RWReport.tps"));
}

namespace {

QString g_reportDefinitions;

} // namespace

void nameReportDefinitions(const QString &name)
{
    g_reportDefinitions = name;
    REPWIZINIT(name);
}

QString reportDefinitionsName() { return g_reportDefinitions; }

void programCloseDown()
{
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

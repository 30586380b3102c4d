#include "programstart.h"

#include "dictionary.h"
#include "fileconversion.h"
#include "globals.h"
#include "guierrorreporter.h"
#include "mainframe.h"
#include "querytexts.h"

#include <QDir>

namespace {

bool g_filesHandedOver = false;
bool g_endRequested = false;

GuiErrorReporter &programErrors()
{
    static GuiErrorReporter errors;
    return errors;
}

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

QString programIniPath() { return QDir(startupFolder()).filePath(QStringLiteral("vrnhscrv.ini")); }

void requestProgramEnd()
{
    g_endRequested = true;
    if (MainFrame *frame = MainFrame::current())
        QMetaObject::invokeMethod(frame, &MainFrame::endProgram, Qt::QueuedConnection);
}

bool programEndRequested() { return g_endRequested; }

void programStartUp()
{
    g_endRequested = false;
    // The start-up folder, captured before anything resolves a file in it.
    startupFolder();
    // Help pages are named by keyword (helpwindow.h): nothing to set up.
    programErrors().setEndProgramHandler([](int) { requestProgramEnd(); });
    setGlobalErrors(&programErrors());
    Glo::ini.setPath(programIniPath());
    DictionaryInit();
    handOverDataFiles();
    writeKitOptionFiles(startupFolder());
    // The query library's store follows the data path; it is handed the
    // path's getter and its texts once the program links the library.
    SetQueryWizardTexts();
    fillStates();
}

void programCloseDown()
{
    DictionaryKill();
    setGlobalErrors(nullptr);
}

void ProgramStart()
{
    programStartUp();
    if (!programEndRequested())
        Main();
    programCloseDown();
}

#include "programshell.h"

#include "appframe.h"
#include "appglobals.h"
#include "dictionary/dictionary.h"
#include "framework/dialogservice.h"

#include <QDir>

namespace {

bool g_endRequested = false;

} // namespace

QString startupFile(const QString &name) { return QDir(startupFolder()).filePath(name); }

void requestProgramEnd()
{
    g_endRequested = true;
    if (AppFrame *frame = AppFrame::current())
        QMetaObject::invokeMethod(frame, &AppFrame::endProgram, Qt::QueuedConnection);
}

bool programEndRequested() { return g_endRequested; }

void startProgramShell(const QString &iniName)
{
    g_endRequested = false;
    // The start-up folder, captured before anything resolves a file in it.
    startupFolder();
    // Help pages are named by keyword (helpwindow.h): nothing to set up.
    // Every message, the libraries' and the stock messages included, goes
    // through the one message service; whatever cannot go on ends the
    // program this one way.
    setProgramEndHandler([](const QString &) { requestProgramEnd(); });
    Glo::ini.setPath(startupFile(iniName));
}

void closeProgramShell() { setProgramEndHandler({}); }

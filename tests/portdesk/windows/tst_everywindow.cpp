#include "appkit/appglobals.h"
#include "appkit/procedures.h"
#include "dialogscript.h"
#include "dictionary/dictionary.h"
#include "drainevents.h"
#include "framewalk.h"
#include "framework/valuelabel.h"
#include "framework/windowhost.h"
#include "offscreenscreen.h"
#include "portdesk/browse/memobrowse.h"
#include "portdesk/core/portcommands.h"
#include "portdesk/core/portframe.h"
#include "portdesk/core/portstart.h"
#include "portdesk/export/exportform.h"
#include "portdesk/import/asciiwizard.h"
#include "portdesk/import/importwindows.h"
#include "screenreadercheck.h"
#include "workspacecheck.h"

#include <QDir>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTemporaryDir>
#include <QTest>

using portdesk::ImportExportFrame;

// Every window of the import/export program that its menus and toolbar open,
// as at the first start on the screen: each fits the frame's workspace (the
// frame grows for it as far as the screen allows) with every button in
// view, and a screen reader hears every text it shows. The windows of the
// import run are opened as the run opens them.
class TestEveryWindow : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void menuAndToolbarWindows_data();
    void menuAndToolbarWindows();
    void windowsOfTheImportRun();

private:
    ImportExportFrame *openFrame();

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<DialogScript> m_script;
    QString m_folderBefore;
};

void TestEveryWindow::initTestCase()
{
    registerImportProcedures();
    registerExportProcedures();
    portdesk::registerBrowseProcedures();
}

void TestEveryWindow::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_script = std::make_unique<DialogScript>();
    m_folderBefore = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_dir->path()));
    setStartupFolder(QString());
    setDataPath(QString());
    portdesk::programStartUp();
    Glo_impwarning = 0; // the import warning is a question, not a window
}

void TestEveryWindow::cleanup()
{
    delete ImportExportFrame::current();
    DRAIN_EVENTS();
    portdesk::programCloseDown();
    const QString problems = m_script->report();
    m_script.reset();
    QDir::setCurrent(m_folderBefore);
    m_dir.reset();
    QVERIFY2(problems.isEmpty(), qPrintable(problems));
}

ImportExportFrame *TestEveryWindow::openFrame()
{
    return openFrameOn<ImportExportFrame>(m_dir->path() + QLatin1Char('/'));
}

void TestEveryWindow::menuAndToolbarWindows_data()
{
    addFrameWindowRows(portdesk::frameMenuItems(), portdesk::frameToolButtons());
}

void TestEveryWindow::menuAndToolbarWindows()
{
    QFETCH(int, command);
    QFETCH(QString, procedure);
    ImportExportFrame *frame = openFrame();
    QVERIFY(frame);
    frame->run(FrameCommand(command), procedure);
    ProcedureWindow *w = nullptr;
    QTRY_VERIFY((w = frame->host().activeWindow()));
    QVERIFY(w->subWindow());
    const QString cut = cutOffInWorkspace(w->subWindow());
    QVERIFY2(cut.isEmpty(), qPrintable(cut));
    VERIFY_READABLE(w);
}

void TestEveryWindow::windowsOfTheImportRun()
{
    ImportExportFrame *frame = openFrame();
    QVERIFY(frame);
    const QString dupes = m_dir->filePath(QStringLiteral("DUPES.TXT"));
    frame->host().start(new DupesFoundWindow(7, true, dupes));
    ProcedureWindow *w = nullptr;
    QTRY_VERIFY((w = frame->host().activeWindow()));
    QCOMPARE(w->windowTitle(), QStringLiteral("Duplicates Found"));
    QCOMPARE(QAccessible::queryAccessibleInterface(w->findChild<ValueLabel *>())->text(QAccessible::Name),
             QStringLiteral("Total duplicates found: 7"));
    VERIFY_READABLE(w);
    const QString cut = cutOffInWorkspace(w->subWindow());
    QVERIFY2(cut.isEmpty(), qPrintable(cut));
}

VARN_TEST_MAIN_ON_SCREEN(TestEveryWindow)
#include "tst_everywindow.moc"

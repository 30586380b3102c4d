#include "appkit/appglobals.h"
#include "appkit/procedures.h"
#include "dialogscript.h"
#include "dictionary/dictionary.h"
#include "drainevents.h"
#include "framewalk.h"
#include "framework/procedurewindow.h"
#include "framework/windowhost.h"
#include "offscreenscreen.h"
#include "screenreadercheck.h"
#include "varmain/core/framecommands.h"
#include "varmain/core/mainframe.h"
#include "varmain/core/programstart.h"
#include "varmain/reports/programprocedures.h"
#include "workspacecheck.h"

#include <QDir>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTemporaryDir>
#include <QTest>

// Every window of the main program that its menus and toolbar open, as at
// the first start on the screen: each fits the frame's workspace (the frame
// grows for it as far as the screen allows) with every button in view, and a
// screen reader hears every text it shows.
class TestEveryWindow : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void menuAndToolbarWindows_data();
    void menuAndToolbarWindows();

private:
    MainFrame *openFrame();

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<DialogScript> m_script;
    QString m_folderBefore;
};

void TestEveryWindow::initTestCase() { registerProgramProcedures(); }

void TestEveryWindow::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_script = std::make_unique<DialogScript>();
    m_folderBefore = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_dir->path()));
    setStartupFolder(QString());
    setDataPath(QString());
    programStartUp();
}

void TestEveryWindow::cleanup()
{
    delete MainFrame::current();
    DRAIN_EVENTS();
    programCloseDown();
    const QString problems = m_script->report();
    m_script.reset();
    QDir::setCurrent(m_folderBefore);
    m_dir.reset();
    QVERIFY2(problems.isEmpty(), qPrintable(problems));
}

MainFrame *TestEveryWindow::openFrame() { return openFrameOn<MainFrame>(m_dir->path() + QLatin1Char('/')); }

void TestEveryWindow::menuAndToolbarWindows_data() { addFrameWindowRows(frameMenuItems(), frameToolButtons()); }

void TestEveryWindow::menuAndToolbarWindows()
{
    QFETCH(int, command);
    QFETCH(QString, procedure);
    MainFrame *frame = openFrame();
    QVERIFY(frame);
    frame->run(FrameCommand(command), procedure);
    ProcedureWindow *w = nullptr;
    QTRY_VERIFY((w = frame->host().activeWindow()));
    QVERIFY(w->subWindow());
    const QString cut = cutOffInWorkspace(w->subWindow());
    QVERIFY2(cut.isEmpty(), qPrintable(cut));
    VERIFY_READABLE(w);
}

VARN_TEST_MAIN_ON_SCREEN(TestEveryWindow)
#include "tst_everywindow.moc"

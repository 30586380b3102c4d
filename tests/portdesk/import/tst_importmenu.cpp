/*
 * Exercises the import/export frame's Import menu and toolbar in a Qt test. Each test gets a fresh
 * temporary folder as the current folder, a dialog script that answers the "Exclusive File Access
 * Required" warning, and registered import procedures. The test triggers menu and toolbar actions,
 * then finds each resulting wizard among the frame host's windows by its procedure name. Cleanup
 * deletes the frame and closes the program down before reading the script's report.
 */
#include "appkit/procedures.h"
#include "dialogscript.h"
#include "drainevents.h"
#include "framework/browselist.h"
#include "framework/browsewindow.h"
#include "portdesk/core/portframe.h"
#include "portdesk/core/portsplash.h"
#include "portdesk/core/portstart.h"
#include "portdesk/import/asciiwizard.h"
#include "portframe.h"

#include <QAction>
#include <QDir>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>

using portdesk::ImportExportFrame;

// The import/export program's frame opens the comma-separated wizards from
// its Import menu (each on its own) and from its toolbar.
class TestImportMenu : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void menuAndToolbarOpenTheWizards();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<DialogScript> m_script;
    QString m_folderBefore;
};

void TestImportMenu::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_script = std::make_unique<DialogScript>();
    m_folderBefore = QDir::currentPath();
    // The frame is opened on this folder; cleanup restores the previous folder before the
    // temporary directory is removed.
    QVERIFY(QDir::setCurrent(m_dir->path()));
    setStartupFolder(QString());
    setDataPath(QString());
    registerImportProcedures();
}

void TestImportMenu::cleanup()
{
    delete ImportExportFrame::current();
    DRAIN_EVENTS();
    portdesk::programCloseDown();
    // The report is taken before the script is reset, and checked last so every teardown step runs
    // even when it fails.
    const QString problems = m_script->report();
    m_script.reset();
    QDir::setCurrent(m_folderBefore);
    m_dir.reset();
    QVERIFY2(problems.isEmpty(), qPrintable(problems));
}

void TestImportMenu::menuAndToolbarOpenTheWizards()
{
    portdesk::programStartUp();
    auto *frame = openPortFrameOnPath(m_dir->path() + u'/');
    QVERIFY(frame->isReady());

    auto wizard = [frame](const QString &procedure) -> AsciiImportWizard * {
        for (ProcedureWindow *w : frame->host().windows())
            if (w->procedureName() == procedure)
                return qobject_cast<AsciiImportWizard *>(w);
        return nullptr;
    };
    QAction *item = nullptr;
    // Only menu index 3 is searched; if no text matches, item stays null and the QVERIFY below
    // fails.
    for (QAction *a : frame->menu(3)->actions())
        if (a->text() == QStringLiteral("Products - &ASCII"))
            item = a;
    QVERIFY(item && item->isEnabled());
    m_script->answerMessage(QStringLiteral("Exclusive File Access Required"), MessageAnswer::Ok);
    item->trigger();
    QTRY_VERIFY(wizard(QStringLiteral("ImportASCIIProducts")));
    QCOMPARE(wizard(QStringLiteral("ImportASCIIProducts"))->destination().name, QStringLiteral("Products"));

    // The menu item of another wizard, declined at its warning: no window.
    for (QAction *a : frame->menu(3)->actions())
        if (a->text() == QStringLiteral("V&endors - ASCII"))
            item = a;
    // Waiting for the answer to be used, then draining events, lets a window opened late still be
    // caught by the check below.
    m_script->answerMessage(QStringLiteral("Exclusive File Access Required"), MessageAnswer::Cancel);
    item->trigger();
    QTRY_COMPARE(m_script->pending(), 0);
    DRAIN_EVENTS();
    QVERIFY(!wizard(QStringLiteral("ImportASCIIVendors")));
    QAction *tool = nullptr;
    for (QAction *a : frame->toolBar()->actions())
        if (a->toolTip() == QStringLiteral("Import - ASCII - Customers"))
            tool = a;
    QVERIFY(tool && tool->isEnabled());
    m_script->answerMessage(QStringLiteral("Exclusive File Access Required"), MessageAnswer::Ok);
    tool->trigger();
    QTRY_VERIFY(wizard(QStringLiteral("ImportASCIICustomers")));
    // Called by the frame: the frame's commands wait until it ends.
    QTRY_VERIFY(!item->isEnabled());

    // Cancelling every open wizard leaves no windows behind for cleanup.
    for (ProcedureWindow *w : frame->host().windows())
        w->finish(ResponseCancelled);
    QTRY_VERIFY(frame->host().windows().isEmpty());
}

QTEST_MAIN(TestImportMenu)
#include "tst_importmenu.moc"

/*
 * Checks, for each of three rows, that a frame's menu item and its toolbar button both bring up
 * the export form named by the row's procedure. Each row moves into a fresh temporary working
 * folder, clears the startup and data paths, registers the export procedures and starts the
 * program, then opens a frame on a new data folder. The menu route runs first and its form is
 * closed; the toolbar route follows. Teardown deletes the current frame, drains events, closes the
 * program down, restores the folder and checks the dialog script.
 */
#include "appkit/appframe.h"
#include "dialogscript.h"
#include "dictionary/dictionary.h"
#include "drainevents.h"
#include "framework/browselist.h"
#include "framework/browsewindow.h"
#include "portdesk/core/portcommands.h"
#include "portdesk/core/portframe.h"
#include "portdesk/core/portsplash.h"
#include "portdesk/core/portstart.h"
#include "portdesk/export/exportform.h"
#include "portframe.h"

#include <QAction>
#include <QDir>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>

using portdesk::ImportExportFrame;

// The frame's Export menu items and toolbar buttons open the export forms.
class TestExportMenu : public QObject
{
    Q_OBJECT
private slots:
    void commandsOpenForms_data();
    void commandsOpenForms();
};

void TestExportMenu::commandsOpenForms_data()
{
    // The columns are the menu text, the toolbar tooltip and the procedure that both routes must
    // open.
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("tool");
    QTest::addColumn<QString>("procedure");
    QTest::newRow("products") << "&Products"
                              << "Export Products"
                              << "ExportProductsData";
    QTest::newRow("vendors") << "&Vendors"
                             << "Export Vendors"
                             << "ExportVendorsData";
    QTest::newRow("customers") << "&Customers"
                               << "Export Customers"
                               << "ExportCustomersData";
}

void TestExportMenu::commandsOpenForms()
{
    QFETCH(QString, item);
    QFETCH(QString, tool);
    QFETCH(QString, procedure);
    QTemporaryDir dir;
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir.path()));
    setStartupFolder(QString());
    setDataPath(QString());
    // Made before start-up so that it spans the whole row; VERIFY_SCRIPT checks it only after
    // close-down.
    DialogScript script;
    registerExportProcedures();
    portdesk::programStartUp();
    QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("data"))));
    auto *frame = openPortFrameOnPath(dir.filePath(QStringLiteral("data")) + u'/');
    QVERIFY(frame->isReady());

    // Stays -1 if no item matches both text and procedure; if several match, the last one wins.
    int index = -1;
    const QList<FrameMenuItem> &items = portdesk::frameMenuItems();
    for (int i = 0; i < items.size(); ++i)
        if (items.at(i).text == item && items.at(i).procedure == procedure)
            index = i;
    QAction *action = frame->menuAction(index);
    QVERIFY(action);
    QVERIFY(action->isEnabled());
    action->trigger();
    ProcedureWindow *form = nullptr;
    // QTRY_VERIFY retries until the active window is this procedure's form, since the form may
    // appear only after events run.
    QTRY_VERIFY((form = frame->host().activeWindow()) && form->procedureName() == procedure);
    QVERIFY(qobject_cast<ExportForm *>(form));
    QVERIFY(form->requestClose());
    // Waits until the menu's form is gone or inactive, so the toolbar check below cannot pass on
    // it.
    QTRY_VERIFY(frame->host().windows().isEmpty() || frame->host().activeWindow() != form);

    QAction *button = nullptr;
    // Buttons are found by tooltip; the last match wins.
    for (QAction *a : frame->toolBar()->actions())
        if (a->toolTip() == tool)
            button = a;
    QVERIFY(button);
    QVERIFY(button->isEnabled());
    button->trigger();
    QTRY_VERIFY((form = frame->host().activeWindow()) && form->procedureName() == procedure);

    delete ImportExportFrame::current();
    DRAIN_EVENTS();
    portdesk::programCloseDown();
    QDir::setCurrent(before);
    VERIFY_SCRIPT(script);
}

QTEST_MAIN(TestExportMenu)
#include "tst_exportmenu.moc"

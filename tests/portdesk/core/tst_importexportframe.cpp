#include "appkit/appglobals.h"
#include "appkit/procedures.h"
#include "childrun.h"
#include "dialogscript.h"
#include "dictionary/dictionary.h"
#include "drainevents.h"
#include "framework/browselist.h"
#include "framework/browsewindow.h"
#include "framework/helpwindow.h"
#include "framework/pictureentry.h"
#include "framework/updateform.h"
#include "framework/windowhost.h"
#include "portdesk/core/exportfolders.h"
#include "portdesk/core/portcommands.h"
#include "portdesk/core/portframe.h"
#include "portdesk/core/portsplash.h"
#include "portdesk/core/portstart.h"
#include "runtime/filereplace.h"
#include "runtime/inifile.h"
#include "screenshots.h"
#include "workspacecheck.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMap>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QUrl>

#include <csignal>
#include <unistd.h>

using portdesk::ImportExportFrame;

namespace {

const QString frameTitle = QStringLiteral("Varnholt 32 Scrivet Import/Export");

QPushButton *button(QWidget *w, const QString &text)
{
    for (QPushButton *b : w->findChildren<QPushButton *>())
        if (b->text() == text)
            return b;
    return nullptr;
}

// A window standing in for an import wizard: this test links the program's
// start-up and frame only, not its imports, exports and browses.
class FakeWindow : public ProcedureWindow
{
    Q_OBJECT
public:
    explicit FakeWindow(const QString &name)
        : ProcedureWindow(name)
    {
        setWindowTitle(name);
    }
};

int itemIndex(const QString &text, int menu)
{
    const QList<FrameMenuItem> &items = portdesk::frameMenuItems();
    for (int i = 0; i < items.size(); ++i)
        if (items.at(i).text == text && items.at(i).menu == menu)
            return i;
    return -1;
}

} // namespace

// The import/export program as a user meets it: start-up in its folder,
// splash, the path choice, the frame's menus and toolbar, Exit and New Path,
// and the positions its windows keep; and the main program beside it.
class TestImportExportFrame : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void newUserInAnEmptyFolder();
    void goneDataPathIsOfferedNotOpened();
    void menusAndToolbarAsDesigned();
    void exitAlert_data();
    void exitAlert();
    void pathsWithoutLimits_data();
    void pathsWithoutLimits();
    void positionsComeBackAfterRestart();
    void frameOpensWithinTheScreen_data();
    void frameOpensWithinTheScreen();
    void besideTheMainProgram();
    void signalEndsAsExitProgramDoes_data();
    void signalEndsAsExitProgramDoes();
    void cutOffExportsMadeWholeAtStart();
    void plantedFilesLeftAloneAtStart_data();
    void plantedFilesLeftAloneAtStart();
    void namesInTheIniFileOnlyPlain_data();
    void namesInTheIniFileOnlyPlain();

private:
    // Start-up in the folder, then a frame opened on a path of PATHS: its
    // splash is clicked away and the path described `desc` is selected.
    ImportExportFrame *openFrame(const QString &desc);
    // A new frame opened and its splash clicked away: the path table. The
    // frame opens in `screen` (an available area) when one is given.
    BrowseWindow *openToPathTable(ImportExportFrame *&frame, const QRect &screen = QRect());
    void addPath(const QString &path, const QString &desc);
    // The path table that is open, selecting the row described `desc`.
    void selectPath(ImportExportFrame *frame, const QString &desc);
    QString tmp(const QString &name) const { return m_dir->filePath(name); }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<DialogScript> m_script;
    QString m_folderBefore;
};

void TestImportExportFrame::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_script = std::make_unique<DialogScript>();
    // The program's folder is the one it is started in.
    m_folderBefore = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_dir->path()));
    setStartupFolder(QString());
    setDataPath(QString());
}

void TestImportExportFrame::cleanup()
{
    delete ImportExportFrame::current();
    DRAIN_EVENTS();
    portdesk::programCloseDown();
    const QString problems = m_script->report();
    m_script.reset();
    // The program never moved out of its folder.
    QCOMPARE(QDir::currentPath(), m_dir->path());
    QDir::setCurrent(m_folderBefore);
    m_dir.reset();
    QVERIFY2(problems.isEmpty(), qPrintable(problems));
}

void TestImportExportFrame::addPath(const QString &path, const QString &desc)
{
    QCOMPARE(PathsAccess->open(), 0);
    Record r = PathsAccess->newRecord();
    r.setText(PAT::PathName, path);
    r.setText(PAT::PathDesc, desc);
    QCOMPARE(PathsAccess->insert(r), 0);
    PathsAccess->close();
}

void TestImportExportFrame::selectPath(ImportExportFrame *frame, const QString &desc)
{
    BrowseWindow *table = nullptr;
    QTRY_VERIFY((table = qobject_cast<BrowseWindow *>(frame->host().activeWindow()))
                && table->procedureName() == QStringLiteral("OpenPathsTable"));
    QTRY_VERIFY(table->list()->rows() > 0);
    Record wanted(&pathsDef());
    wanted.setText(PAT::PathDesc, desc);
    table->list()->resetAround(wanted);
    QCOMPARE(table->list()->currentRecord().text(PAT::PathDesc), desc);
    button(table, QStringLiteral("&Select Path"))->click();
}

ImportExportFrame *TestImportExportFrame::openFrame(const QString &desc)
{
    ImportExportFrame *frame = nullptr;
    openToPathTable(frame);
    [&] {
        selectPath(frame, desc);
        QTRY_VERIFY(frame->isReady());
    }();
    return frame;
}

BrowseWindow *TestImportExportFrame::openToPathTable(ImportExportFrame *&frame, const QRect &screen)
{
    frame = new ImportExportFrame;
    if (!screen.isNull())
        frame->setScreenArea(screen);
    frame->open();
    BrowseWindow *table = nullptr;
    [&] {
        portdesk::SplashWindow *splash = nullptr;
        QTRY_VERIFY((splash = qobject_cast<portdesk::SplashWindow *>(frame->host().activeWindow())));
        QTest::mouseClick(splash, Qt::LeftButton);
        QTRY_VERIFY((table = qobject_cast<BrowseWindow *>(frame->host().activeWindow()))
                    && table->procedureName() == QStringLiteral("OpenPathsTable"));
    }();
    return table;
}

void TestImportExportFrame::newUserInAnEmptyFolder()
{
    portdesk::programStartUp();
    QCOMPARE(Glo::ini.path(), tmp("VRNHimx.ini"));
    QCOMPARE(Glo_impwarning, 1);
    QVERIFY(QFileInfo::exists(tmp("dorvad.tps")));
    QCOMPARE(IniFile(tmp("GCALC.INI")).value(u"Options", u"CALC1"), QStringLiteral("~Calculator_with_tape"));
    QCOMPARE(IniFile(tmp("GCAL.INI")).value(u"Options", u"CAL5"), QStringLiteral("~Calendar"));

    auto *frame = new ImportExportFrame;
    frame->open();
    QCOMPARE(frame->windowTitle(), frameTitle);
    // The splash: the program's picture and the maker's lines; a click ends it.
    portdesk::SplashWindow *splash = nullptr;
    QTRY_VERIFY((splash = qobject_cast<portdesk::SplashWindow *>(frame->host().activeWindow())));
    QVERIFY(splash->webText()->text().startsWith(QStringLiteral("Web Site - ")));
    QVERIFY(splash->emailText()->text().startsWith(QStringLiteral("Email - ")));
    QTest::mouseClick(splash, Qt::LeftButton);

    // The path table insists on a path; a new one is made on request.
    BrowseWindow *table = nullptr;
    QTRY_VERIFY((table = qobject_cast<BrowseWindow *>(frame->host().activeWindow())));
    QCOMPARE(table->windowTitle(), QStringLiteral("Choose/Create Path - Import/Export"));
    QVERIFY(!HelpWindow::pagePath(table->helpKeyword()).isEmpty());
    const QList<QLabel *> labels = table->findChildren<QLabel *>();
    QVERIFY(std::any_of(labels.begin(), labels.end(), [](QLabel *l) { return l->text() == u"Locator"; }));
    m_script->answerMessage(QStringLiteral("Exit Alert!"), MessageAnswer::Ok);
    button(table, QStringLiteral("&Select Path"))->click();
    VERIFY_SCRIPT(*m_script);
    QVERIFY(!table->isClosed());

    button(table, QStringLiteral("&New"))->click();
    auto *form = qobject_cast<UpdateForm *>(frame->host().activeWindow());
    QVERIFY(form);
    QCOMPARE(form->windowTitle(), QStringLiteral("Path Will Be Added"));
    const QList<PictureEntry *> entries = form->findChildren<PictureEntry *>();
    entries.at(0)->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), entries.at(0));
    QTest::keyClicks(entries.at(0), QStringLiteral("My Catalogue/data"));
    m_script->answerMessage(QStringLiteral("Path Not Found"), MessageAnswer::Yes);
    entries.at(1)->setFocus();
    QTRY_COMPARE(m_script->pending(), 0);
    entries.at(1)->setText(QStringLiteral("Catalogue"));
    button(form, QStringLiteral("OK"))->click();
    QTRY_COMPARE(table->list()->rows(), 1);
    QVERIFY(QFileInfo(tmp("My Catalogue/data")).isDir());
    button(table, QStringLiteral("&Select Path"))->click();

    QTRY_VERIFY(frame->isReady());
    const QString path = tmp("My Catalogue/data/");
    QCOMPARE(dataPath(), path);
    QCOMPARE(Glo_productsfile.get(), path + QStringLiteral("Products"));
    QCOMPARE(frame->windowTitle(), frameTitle + QStringLiteral("  - ") + path);
    QVERIFY(!HelpWindow::pagePath(frame->setup().helpKeyword).isEmpty());

    m_script->answerMessage(QStringLiteral("Exit Alert!"), MessageAnswer::Ok);
    frame->menuAction(itemIndex(QStringLiteral("E&xit"), 0))->trigger();
    QTRY_VERIFY(frame->isEnded());
    QCOMPARE(m_script->asked().last().title, QStringLiteral("Exit Alert!"));
    QCOMPARE(m_script->asked().last().message.icon, MessageIcon::Exclamation);
    VERIFY_SCRIPT(*m_script);
    // What it keeps lies in the folder it was started in.
    const IniFile ini(tmp("VRNHimx.ini"));
    QVERIFY(ini.contains(u"Main", u"Maximize"));
    QVERIFY(ini.contains(u"SplashWindow", u"Maximize"));
    QVERIFY(ini.contains(u"OpenPathsTable", u"Maximize"));
    QVERIFY(QFileInfo::exists(tmp("PATHS.tps")));
    QVERIFY(!QFileInfo::exists(tmp("vrnhscrv.ini")));
}

// The INI file names a data path whose folder is gone (a stick not plugged
// in): the path table opens on it, yet nothing is opened or made there, and
// selecting it only offers to make the folder. The user selects another path
// and the program runs on that one.
void TestImportExportFrame::goneDataPathIsOfferedNotOpened()
{
    const QString gone = tmp("stick/x/");
    QVERIFY(IniFile(tmp("VRNHimx.ini")).setValue(u"Path Settings", u"Data Path", gone));
    portdesk::programStartUp();
    addPath(tmp(""), QStringLiteral("Here"));
    addPath(gone, QStringLiteral("Stick"));
    ImportExportFrame *frame = nullptr;
    BrowseWindow *table = openToPathTable(frame);
    QVERIFY(table);
    QTRY_COMPARE(table->list()->currentRecord().text(PAT::PathDesc), QStringLiteral("Stick"));
    m_script->answerMessage(QStringLiteral("Path Not Found"), MessageAnswer::No);
    button(table, QStringLiteral("&Select Path"))->click();
    VERIFY_SCRIPT(*m_script);
    QVERIFY(!table->isClosed());

    selectPath(frame, QStringLiteral("Here"));
    QTRY_VERIFY(frame->isReady());
    QCOMPARE(frame->windowTitle(), frameTitle + QStringLiteral("  - ") + tmp(""));
    QVERIFY(!QFileInfo::exists(tmp("stick")));
}

void TestImportExportFrame::menusAndToolbarAsDesigned()
{
    registerProcedure(QStringLiteral("ImportASCIIVendors"),
                      [] { return new FakeWindow(QStringLiteral("ImportASCIIVendors")); });
    const auto unregister = qScopeGuard([] { registerProcedure(QStringLiteral("ImportASCIIVendors"), {}); });
    portdesk::programStartUp();
    addPath(tmp(""), QStringLiteral("Here"));
    ImportExportFrame *frame = openFrame(QStringLiteral("Here"));
    QStringList titles;
    for (QAction *a : frame->menuBar()->actions())
        titles << a->text();
    QCOMPARE(titles, (QStringList{"&File", "&Edit", "&Browse", "&Import", "E&xport", "&Windows", "&Help"}));
    auto texts = [frame](int menu) {
        QStringList t;
        for (QAction *a : frame->menu(menu)->actions())
            if (!a->isSeparator())
                t << a->text();
        return t;
    };
    QCOMPARE(texts(3), (QStringList{"Products - &dBase", "Products - &ASCII", "&Vendors - dBase", "V&endors - ASCII",
                                    "&Customers - dBase", "C&ustomers - ASCII"}));
    QCOMPARE(texts(4), (QStringList{"&Products", "&Vendors", "&Customers"}));
    QCOMPARE(texts(2), (QStringList{"&Products", "&Vendors", "&Customers"}));

    QList<QAction *> tools;
    for (QAction *a : frame->toolBar()->actions())
        if (!a->isSeparator())
            tools << a;
    QCOMPARE(tools.size(), 15);
    QCOMPARE(tools.first()->toolTip(), QStringLiteral("Export Products"));
    QCOMPARE(tools.at(9)->toolTip(), QStringLiteral("Calculator with Tape"));
    QCOMPARE(tools.last()->toolTip(), QStringLiteral("Browse - Products"));
    for (int i = 0; i < tools.size(); ++i) {
        QVERIFY(!tools.at(i)->icon().isNull());
        QCOMPARE(frame->toolBar()->widgetForAction(tools.at(i))->accessibleName(), tools.at(i)->toolTip());
        QVERIFY(!HelpWindow::pagePath(portdesk::frameToolButtons().at(i).help).isEmpty());
    }

    // Imports, exports and browses whose procedures this test does not
    // register are there, disabled; the kits, the editor and About work.
    QVERIFY(!frame->menuAction(itemIndex(QStringLiteral("Products - &dBase"), 3))->isEnabled());
    QVERIFY(!tools.at(10)->isEnabled()); // "Import - dBase - Products"
    QVERIFY(!frame->menuAction(itemIndex(QStringLiteral("&Products"), 4))->isEnabled());
    QVERIFY(!tools.at(14)->isEnabled()); // "Browse - Products"
    QVERIFY(tools.at(4)->isEnabled());   // "Windows Notepad"
    QVERIFY(tools.at(9)->isEnabled());   // "Calculator with Tape"
    frame->menuAction(itemIndex(QStringLiteral("&About Varnholt 32 Scrivet"), 6))->trigger();
    auto *about = qobject_cast<portdesk::SplashWindow2 *>(frame->host().activeWindow());
    QVERIFY(about);
    QVERIFY(!about->emailText());
    QVERIFY(about->webText()->text().startsWith(QStringLiteral("https://")));
    about->subWindow()->move(20, 20);
    QVERIFY(saveScreenshot(frame, QStringLiteral("portdesk.png")));
    about->closeButton()->click();

    // A registered import opens from the menu beside the frame; from the
    // toolbar it is a call the frame waits for.
    const int importVendors = itemIndex(QStringLiteral("V&endors - ASCII"), 3);
    QVERIFY(frame->menuAction(importVendors)->isEnabled());
    frame->menuAction(importVendors)->trigger();
    QCOMPARE(frame->host().activeWindow()->procedureName(), QStringLiteral("ImportASCIIVendors"));
    QVERIFY(!frame->host().isFrameBlocked());
    QVERIFY(frame->host().activeWindow()->requestClose());
    tools.at(5)->trigger(); // "Import - ASCII - Vendors"
    QCOMPARE(frame->host().activeWindow()->procedureName(), QStringLiteral("ImportASCIIVendors"));
    QVERIFY(frame->host().isFrameBlocked());
    QVERIFY(!tools.at(5)->isEnabled());
    QVERIFY(frame->host().activeWindow()->requestClose());
    QVERIFY(tools.at(5)->isEnabled());
}

void TestImportExportFrame::exitAlert_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("goesOn");
    QTest::newRow("Exit Program") << int(MessageAnswer::Ok) << false;
    QTest::newRow("New Path") << int(MessageAnswer::Yes) << true;
}

void TestImportExportFrame::exitAlert()
{
    QFETCH(int, answer);
    QFETCH(bool, goesOn);
    portdesk::programStartUp();
    QVERIFY(QDir().mkpath(tmp("one")) && QDir().mkpath(tmp("two")));
    addPath(tmp("one/"), QStringLiteral("One"));
    addPath(tmp("two/"), QStringLiteral("Two"));
    ImportExportFrame *frame = openFrame(QStringLiteral("One"));
    QCOMPARE(frame->windowTitle(), frameTitle + QStringLiteral("  - ") + tmp("one/"));
    frame->menuAction(itemIndex(QStringLiteral("&About Varnholt 32 Scrivet"), 6))->trigger();
    QPointer<ProcedureWindow> about = qobject_cast<portdesk::SplashWindow2 *>(frame->host().activeWindow());
    QVERIFY(about);

    bool aboutOpenAtQuestion = true;
    m_script->answerMessage(QStringLiteral("Exit Alert!"), MessageAnswer(answer),
                            [&] { aboutOpenAtQuestion = about && !about->isClosed(); });
    frame->close(); // the close box
    QTRY_COMPARE(m_script->pending(), 0);
    // The other windows were closed before the question.
    QVERIFY(!aboutOpenAtQuestion);
    const MessageRequest &q = m_script->asked().first().message;
    QCOMPARE(q.text, QStringLiteral("You may now exit the program, or choose/create another data path."));
    QCOMPARE(q.captions.value(int(MessageAnswer::Ok)), QStringLiteral("Exit Program"));
    QCOMPARE(q.captions.value(int(MessageAnswer::Yes)), QStringLiteral("New Path"));
    if (goesOn) {
        selectPath(frame, QStringLiteral("Two"));
        QTRY_COMPARE(frame->windowTitle(), frameTitle + QStringLiteral("  - ") + tmp("two/"));
        QVERIFY(!frame->isEnded());
        QCOMPARE(Glo_vendorsfile.get(), tmp("two/Vendors"));
    } else {
        QTRY_VERIFY(frame->isEnded());
        QVERIFY(!frame->isVisible());
    }
}

void TestImportExportFrame::pathsWithoutLimits_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("created");
    const QString deep
        = QStringLiteral("a-folder-name-of-forty-characters-long-x/").repeated(4) + QStringLiteral("end");
    QTest::newRow("past 80 characters") << deep << true;
    QTest::newRow("cannot be created") << QStringLiteral("blocker/inside") << false;
}

void TestImportExportFrame::pathsWithoutLimits()
{
    QFETCH(QString, typed);
    QFETCH(bool, created);
    portdesk::programStartUp();
    QFile blocker(tmp("blocker")); // a file where a folder would have to be
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    ImportExportFrame *frame = nullptr;
    BrowseWindow *table = openToPathTable(frame);
    QVERIFY(table);
    button(table, QStringLiteral("&New"))->click();
    auto *form = qobject_cast<UpdateForm *>(frame->host().activeWindow());
    QVERIFY(form);
    const QList<PictureEntry *> entries = form->findChildren<PictureEntry *>();
    entries.at(0)->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), entries.at(0));
    QTest::keyClicks(entries.at(0), typed);
    m_script->answerMessage(QStringLiteral("Path Not Found"), MessageAnswer::Yes);
    if (!created)
        m_script->answerMessage(QStringLiteral("Path Not Created"), MessageAnswer::Ok);
    entries.at(1)->setFocus();
    QTRY_COMPARE(m_script->pending(), 0);
    VERIFY_SCRIPT(*m_script);
    if (!created) {
        // Reported, naming the folder; the form stays open on the path.
        QVERIFY(m_script->asked().last().text.contains(QDir::toNativeSeparators(tmp("blocker"))));
        QVERIFY(!form->isClosed());
        QTRY_COMPARE(QApplication::focusWidget(), entries.at(0));
        QPointer<UpdateForm> guard(form);
        m_script->answerMessage(QStringLiteral("Save Record"), MessageAnswer::No);
        button(form, QStringLiteral("Cancel"))->click();
        QTRY_VERIFY(!guard || guard->isClosed());
        QVERIFY(!table->isClosed());
        return;
    }
    const QString path = tmp(typed) + u'/';
    QVERIFY(QFileInfo(path).isDir());
    QCOMPARE(entries.at(0)->text(), path); // the whole path, nothing cut
    entries.at(1)->setText(QStringLiteral("Deep"));
    button(form, QStringLiteral("OK"))->click();
    QTRY_COMPARE(table->list()->rows(), 1);
    button(table, QStringLiteral("&Select Path"))->click();
    QTRY_VERIFY(frame->isReady());
    QCOMPARE(Glo_customersfile.get(), path + QStringLiteral("Customers"));
    QCOMPARE(frame->windowTitle(), frameTitle + QStringLiteral("  - ") + path);
}

void TestImportExportFrame::positionsComeBackAfterRestart()
{
    portdesk::programStartUp();
    addPath(tmp(""), QStringLiteral("Here"));
    ImportExportFrame *frame = openFrame(QStringLiteral("Here"));
    const QRect where(70, 40, 700, 500); // on the screen (800 x 600)
    frame->setGeometry(where);
    QTRY_COMPARE(frame->geometry(), where);
    frame->menuAction(itemIndex(QStringLiteral("&About Varnholt 32 Scrivet"), 6))->trigger();
    auto *about = qobject_cast<portdesk::SplashWindow2 *>(frame->host().activeWindow());
    about->subWindow()->move(20, 30);
    const QRect aboutWhere = about->subWindow()->geometry();
    about->closeButton()->click();
    m_script->answerMessage(QStringLiteral("Exit Alert!"), MessageAnswer::Ok);
    frame->requestExit();
    QTRY_VERIFY(frame->isEnded());
    delete frame;
    portdesk::programCloseDown();

    // A new run in the same folder.
    portdesk::programStartUp();
    frame = openFrame(QStringLiteral("Here"));
    QCOMPARE(frame->geometry(), where);
    frame->menuAction(itemIndex(QStringLiteral("&About Varnholt 32 Scrivet"), 6))->trigger();
    about = qobject_cast<portdesk::SplashWindow2 *>(frame->host().activeWindow());
    QVERIFY(about);
    QCOMPARE(about->subWindow()->geometry(), aboutWhere);
    VERIFY_SCRIPT(*m_script);
}

void TestImportExportFrame::frameOpensWithinTheScreen_data()
{
    QTest::addColumn<QRect>("screen"); // its available area
    QTest::addColumn<QRect>("saved");  // "Main" in the INI file; none: a first start
    QTest::addColumn<QRect>("opened");
    const QRect large(0, 0, 1280, 1024);
    const QRect small(0, 0, 800, 600);
    const QRect scaled(0, 0, 640, 512); // 1280 x 1024 at a scale of 2
    const QRect closedOnLarge(140, 162, 1000, 700);
    QTest::newRow("first start, large screen") << large << QRect() << closedOnLarge;
    QTest::newRow("first start, small screen") << small << QRect() << small;
    QTest::newRow("first start, scaled screen") << scaled << QRect() << scaled;
    QTest::newRow("closed on a larger screen, scaled one") << scaled << closedOnLarge << scaled;
    QTest::newRow("closed on a larger screen, small one") << small << closedOnLarge << small;
    QTest::newRow("closed where it fits") << small << QRect(50, 40, 700, 520) << QRect(50, 40, 700, 520);
    QTest::newRow("closed off every screen") << small << QRect(3000, 2000, 700, 520) << QRect(100, 80, 700, 520);
    QTest::newRow("closed off every screen, larger") << small << QRect(-2000, 3000, 1000, 700) << QRect(0, 0, 800, 600);
}

// The frame opens within the screen's available area, at its first start
// and where it was closed on a larger screen or one that is gone; the path
// table it opens shows "&Select Path" in the workspace.
void TestImportExportFrame::frameOpensWithinTheScreen()
{
    QFETCH(QRect, screen);
    QFETCH(QRect, saved);
    QFETCH(QRect, opened);
    portdesk::programStartUp();
    addPath(tmp(""), QStringLiteral("Here"));
    if (!saved.isNull())
        QVERIFY(Glo::ini.setValues(u"Main", {{QStringLiteral("Maximize"), QStringLiteral("No")},
                                             {QStringLiteral("XPos"), QString::number(saved.x())},
                                             {QStringLiteral("YPos"), QString::number(saved.y())},
                                             {QStringLiteral("Height"), QString::number(saved.height())},
                                             {QStringLiteral("Width"), QString::number(saved.width())}}));
    ImportExportFrame *frame = nullptr;
    BrowseWindow *table = openToPathTable(frame, screen);
    QVERIFY(table);
    // Within the screen with its title bar and borders; where it fills the
    // screen, they take their room from it; elsewhere it has the size it
    // was closed at, placed there give or take the room they take.
    QVERIFY(screen.contains(frame->frameGeometry()));
    if (opened == screen) {
        QCOMPARE(frame->frameGeometry(), screen);
    } else {
        QCOMPARE(frame->size(), opened.size());
        const QPoint shift = frame->geometry().topLeft() - opened.topLeft();
        const QSize decoration = frame->frameGeometry().size() - frame->size();
        QVERIFY(std::abs(shift.x()) <= decoration.width() && std::abs(shift.y()) <= decoration.height());
    }
    DRAIN_EVENTS();
    const QString cut = cutOffInWorkspace(table->subWindow());
    QVERIFY2(cut.isEmpty(), qPrintable(cut));
    QPushButton *select = button(table, QStringLiteral("&Select Path"));
    QVERIFY(select && select->isVisible());
    select->click();
    QTRY_VERIFY(frame->isReady());
}

void TestImportExportFrame::besideTheMainProgram()
{
    // The main program runs in a second process on the same folder and
    // data path and holds Products open while this program works on it.
    QVERIFY(QDir().mkpath(tmp("data")));
    QProcess varmain;
    varmain.start(QStringLiteral(VARMAIN_SIDE), {m_dir->path(), tmp("data/")});
    QVERIFY(varmain.waitForStarted());
    QVERIFY(varmain.waitForReadyRead(60000));
    QCOMPARE(varmain.readLine().trimmed(), QByteArray("ready"));

    portdesk::programStartUp();
    addPath(tmp("data/"), QStringLiteral("Shared"));
    ImportExportFrame *frame = openFrame(QStringLiteral("Shared"));
    QCOMPARE(ProductsAccess->open(), 0);
    Record wanted(&productsDef());
    wanted.setText(PRO::Description, QStringLiteral("From the main program"));
    Record found;
    QCOMPARE(ProductsAccess->tryFetch(PRO::KEYDESCRIPTION, wanted, found), 0);
    Record mine = ProductsAccess->newRecord();
    mine.setText(PRO::Description, QStringLiteral("From import/export"));
    QCOMPARE(ProductsAccess->insert(mine), 0);
    ProductsAccess->close();

    varmain.write("go\n");
    QVERIFY(varmain.waitForFinished(60000));
    QCOMPARE(varmain.exitCode(), 0);
    QCOMPARE(varmain.readAll().trimmed(), QByteArray("seen"));
    QVERIFY(frame->isReady());
}

void TestImportExportFrame::signalEndsAsExitProgramDoes_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM: a shutdown, a kill") << SIGTERM;
    QTest::newRow("SIGHUP: the terminal closed") << SIGHUP;
    QTest::newRow("SIGINT: Ctrl+C in the terminal") << SIGINT;
}

// A signal that ends the program while an import writes a batch ends it in
// order: the run stops as its Cancel stops it, and the data path holds the
// files an import ended with "Exit Program" leaves there - no journal beside
// the data file, which is whole. The process ends by the signal.
void TestImportExportFrame::signalEndsAsExitProgramDoes()
{
    QFETCH(int, signal);
    const auto startImport = [this](QProcess &program, const QString &folder, int lines, const char *how) {
        QVERIFY(QDir().mkpath(tmp(folder + QStringLiteral("/data"))));
        QByteArray csv;
        for (int i = 1; i <= lines; ++i)
            csv += "Product " + QByteArray::number(i) + "\r\n";
        QFile source(tmp(folder + QStringLiteral("/products.csv")));
        QVERIFY(source.open(QIODevice::WriteOnly));
        QCOMPARE(source.write(csv), csv.size());
        source.close();
        program.start(QStringLiteral(SIGNALLED_IMPORT), {tmp(folder), source.fileName(), QString::fromLatin1(how)});
        QVERIFY(program.waitForStarted());
    };
    QProcess exited;
    startImport(exited, QStringLiteral("exited"), 100, "exit");
    QVERIFY(exited.waitForFinished(120000));
    QCOMPARE(exited.exitStatus(), QProcess::NormalExit);
    QCOMPARE(exited.exitCode(), 0);

    QProcess signalled;
    startImport(signalled, QStringLiteral("signalled"), 200000, "signal");
    QVERIFY(signalled.waitForReadyRead(120000));
    QCOMPARE(signalled.readLine().trimmed(), QByteArray("importing"));
    QCOMPARE(::kill(pid_t(signalled.processId()), signal), 0);
    QVERIFY(signalled.waitForFinished(120000));
    QCOMPARE(signalled.exitStatus(), QProcess::CrashExit);
    QCOMPARE(signalled.exitCode(), signal);

    const QString products = tmp("signalled/data/Products.tps");
    QVERIFY(!QFileInfo::exists(products + QStringLiteral("-journal")));
    const auto filter = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
    QCOMPARE(QDir(tmp("signalled/data")).entryList(filter), QDir(tmp("exited/data")).entryList(filter));
    StoreTable table(&productsDef());
    QVERIFY(table.open(products, QStringLiteral("Products"), OpenMode::SharedRead).ok());
    const qint64 imported = table.records().valueOr(-1);
    QVERIFY2(imported > 0 && imported < 200000, qPrintable(QString::number(imported)));
}

// A dBase export killed between the renames of its table and its memo file
// leaves the new table beside the old memo file under the user's names, and
// one killed while its new files were synced leaves them beside the export.
// The next start of the program puts the old pair back in every folder it
// exported to and removes what the dead exports left, before anything else
// can read the files - and nothing else: a user's file that is merely named
// like a temporary file stays, and a journal someone else left beside a
// table, naming a file outside its folder, is not followed but named.
void TestImportExportFrame::cutOffExportsMadeWholeAtStart()
{
    const QString folder = tmp(QStringLiteral("exports"));
    const QString shared = tmp(QStringLiteral("shared"));
    QVERIFY(QDir().mkpath(folder) && QDir().mkpath(shared) && QDir().mkpath(tmp(QStringLiteral("victim"))));
    const QString table = QDir(folder).filePath(QStringLiteral("PRODUCTS.DBF"));
    const QString memo = QDir(folder).filePath(QStringLiteral("PRODUCTS.DBT"));
    const QString text = QDir(folder).filePath(QStringLiteral("PRODUCTS.BAS"));
    const QString notes = QDir(folder).filePath(QStringLiteral("notes.2024Q1.partial"));
    const QString victim = tmp(QStringLiteral("victim/thesis.txt"));
    const QString planted = QDir(shared).filePath(QStringLiteral("DATA.DBF-replacing"));
    const auto bytesOf = [](const QString &path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    };
    for (const auto &[path, bytes] :
         {std::pair{table, QByteArray("old table")},
          {memo, QByteArray("old memo")},
          {text, QByteArray("old text")},
          {notes, QByteArray("the user's notes")},
          {victim, QByteArray("thesis")},
          {QDir(shared).filePath(QStringLiteral("DATA.DBF")), QByteArray("table")},
          {planted, QByteArray("varn file replacement 1\nDATA.DBF ..%2Fvictim%2Fthesis.txt -\n")}}) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size());
    }
    const auto replaceKilled = [](const QStringList &targets, int renameAt, int syncAt) {
        return runInChild([&] {
            FileReplacement::setRenameHook([renameAt](int n) {
                if (n == renameAt)
                    std::raise(SIGKILL);
            });
            int syncs = 0;
            FileReplacement::setSyncHook([&](const QString &) {
                if (++syncs == syncAt)
                    std::raise(SIGKILL);
                return 0;
            });
            FileReplacement r(targets);
            if (!r.open())
                return 1;
            for (int i = 0; i < targets.size(); ++i)
                r.file(i).write(QByteArray(20000, 'n'));
            return r.commit() ? 0 : 1;
        });
    };
    // The journal is renamed first, then the table, then the memo file.
    QCOMPARE(replaceKilled({table, memo}, 3, 0), -SIGKILL);
    QCOMPARE(replaceKilled({text}, 0, 1), -SIGKILL);
    QCOMPARE(bytesOf(table), QByteArray(20000, 'n'));
    QCOMPARE(bytesOf(memo), QByteArray("old memo"));
    QVERIFY(QDir(folder).entryList(QDir::Files).size() > 4);

    setStartupFolder(m_dir->path());
    portdesk::rememberExport({table, memo});
    portdesk::rememberExport({text});
    portdesk::rememberExport({QDir(shared).filePath(QStringLiteral("DATA.DBF"))});
    portdesk::rememberExport({tmp(QStringLiteral("gone/X.TXT"))}); // no longer there: passed over
    QCOMPARE(portdesk::exportFolders(), (QStringList{tmp(QStringLiteral("gone")), shared, folder}));
    QCOMPARE(portdesk::exportFileNames(folder), (QStringList{"PRODUCTS.BAS", "PRODUCTS.DBF", "PRODUCTS.DBT"}));
    m_script->answerMessage(QString(), MessageAnswer::Ok);
    portdesk::programStartUp();
    QCOMPARE(bytesOf(table), QByteArray("old table"));
    QCOMPARE(bytesOf(memo), QByteArray("old memo"));
    QCOMPARE(bytesOf(text), QByteArray("old text"));
    QCOMPARE(QDir(folder).entryList(QDir::Files, QDir::Name),
             (QStringList{"PRODUCTS.BAS", "PRODUCTS.DBF", "PRODUCTS.DBT", "notes.2024Q1.partial"}));
    QCOMPARE(bytesOf(victim), QByteArray("thesis"));
    QVERIFY(QFile::exists(planted));
    QVERIFY2(m_script->asked().value(0).text.contains(planted), qPrintable(m_script->asked().value(0).text));
    VERIFY_SCRIPT(*m_script);
}

void TestImportExportFrame::plantedFilesLeftAloneAtStart_data()
{
    QTest::addColumn<QStringList>("exported"); // the names exports wrote in the folder
    QTest::addColumn<QStringList>("files");    // "name=bytes" beside the user's notes.txt
    QTest::addColumn<bool>("anotherUsers");    // the folder's files are another user's
    QTest::addColumn<QString>("reported");     // what the start says; empty: nothing
    // Followed, it would put notes.txt-old in place of notes.txt.
    const QStringList planted{"notes.txt-old=planted", "notes.dbt.bbbbbb.partial=memo",
                              "notes.txt-replacing=varn file replacement 1\n"
                              "notes.txt notes.txt.aaaaaa.partial notes.txt-old\n"
                              "notes.dbt notes.dbt.bbbbbb.partial -\n"};
    QTest::newRow("journal of a file no export wrote")
        << QStringList{"PRODUCTS.BAS"} << planted << false
        << "notes.txt-replacing is not the journal of a file this program wrote there";
    QTest::newRow("another user's journal of an exported file")
        << QStringList{"notes.txt"} << planted << true << "notes.txt-replacing belongs to another user";
    QTest::newRow("a user's files named as a journal and its draft")
        << QStringList{"PRODUCTS.BAS"} << QStringList{"plan-replacing=my plan", "plan-replacing.new=my next plan"}
        << false << QString();
}

// In a folder the program exported to, someone else left files named as a
// journal, its draft, a backup and a temporary file. The start looks only at
// the journals of the files exports wrote there and follows only the user's
// own: every file stays as it was, and a journal it did not follow is named,
// as is one of a file no export wrote.
void TestImportExportFrame::plantedFilesLeftAloneAtStart()
{
    QFETCH(QStringList, exported);
    QFETCH(QStringList, files);
    QFETCH(bool, anotherUsers);
    QFETCH(QString, reported);
    const QString folder = tmp(QStringLiteral("exports"));
    QVERIFY(QDir().mkpath(folder));
    const auto contents = [&folder] {
        QMap<QString, QByteArray> all;
        for (const QString &name : QDir(folder).entryList(QDir::Files | QDir::Hidden)) {
            QFile f(QDir(folder).filePath(name));
            all[name] = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
        }
        return all;
    };
    for (const QString &f : QStringList{"notes.txt=mine"} + files) {
        QFile out(QDir(folder).filePath(f.section(u'=', 0, 0)));
        const QByteArray bytes = f.section(u'=', 1).toUtf8();
        QVERIFY(out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size());
    }
    const QMap<QString, QByteArray> before = contents();
    setStartupFolder(m_dir->path());
    for (const QString &name : std::as_const(exported))
        portdesk::rememberExport({QDir(folder).filePath(name)});
    const auto user = qScopeGuard([] { FileReplacement::setUserId(std::nullopt); });
    if (anotherUsers)
        FileReplacement::setUserId(::geteuid() + 1);
    if (!reported.isEmpty())
        m_script->answerMessage(QString(), MessageAnswer::Ok);
    portdesk::programStartUp();
    QCOMPARE(contents(), before);
    if (!reported.isEmpty()) {
        const QString said = m_script->asked().value(0).text;
        QVERIFY2(said.contains(QDir(folder).filePath(reported)), qPrintable(said));
    }
    VERIFY_SCRIPT(*m_script);
}

void TestImportExportFrame::namesInTheIniFileOnlyPlain_data()
{
    QTest::addColumn<QString>("name");  // as VRNHimx.ini names it among the folder's files; @ROOT@: the test's folder
    QTest::addColumn<QString>("table"); // the file it reaches, from the test's folder
    QTest::newRow("up one folder") << "../out.dbf"
                                   << "out.dbf";
    QTest::newRow("absolute") << "@ROOT@/elsewhere/out.dbf"
                              << "elsewhere/out.dbf";
    QTest::newRow("in a folder below") << "sub/out.dbf"
                                       << "exports/sub/out.dbf";
}

// Someone edited VRNHimx.ini so that the files exported to a folder include
// a name with a folder in it, reaching a table no export wrote, beside which
// a journal of a cut-off replacement stands (followed, it would remove the
// table as a new file put in place). The start skips the name and says so;
// the table and the journal stay as they are.
void TestImportExportFrame::namesInTheIniFileOnlyPlain()
{
    QFETCH(QString, name);
    QFETCH(QString, table);
    name.replace(QStringLiteral("@ROOT@"), m_dir->path());
    const QString folder = tmp(QStringLiteral("exports"));
    const QString reached = tmp(table);
    QVERIFY(QDir().mkpath(folder) && QDir().mkpath(QFileInfo(reached).path()));
    const QString base = QFileInfo(reached).fileName();
    const QString journal = reached + QStringLiteral("-replacing");
    for (const auto &[path, bytes] :
         {std::pair{reached, QByteArray("no export wrote this")},
          {QFileInfo(reached).path() + QStringLiteral("/out.dbt.bbbbbb.partial"), QByteArray("memo")},
          {journal, QByteArray("varn file replacement 1\n") + base.toUtf8() + " " + base.toUtf8()
                        + ".aaaaaa.partial -\nout.dbt out.dbt.bbbbbb.partial -\n"}}) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size());
    }
    setStartupFolder(m_dir->path());
    IniFile ini(portdesk::programIniPath());
    QVERIFY(ini.setValues(QStringLiteral("Export Folders"),
                          {{QStringLiteral("Folder1"), folder},
                           {QStringLiteral("Files1"),
                            QStringLiteral("DATA.DBF/") + QString::fromLatin1(QUrl::toPercentEncoding(name))}}));
    QCOMPARE(portdesk::exportFileNames(folder), (QStringList{"DATA.DBF", name}));
    m_script->answerMessage(QString(), MessageAnswer::Ok);
    portdesk::programStartUp();
    QFile f(reached);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("no export wrote this"));
    QVERIFY(QFile::exists(journal));
    const QString said = m_script->asked().value(0).text;
    QVERIFY2(said.contains(QStringLiteral("\"%1\", named in %2 among the files exported to %3, is not a plain file "
                                          "name; it was skipped.")
                               .arg(name, portdesk::programIniPath(), folder)),
             qPrintable(said));
    VERIFY_SCRIPT(*m_script);
}

QTEST_MAIN(TestImportExportFrame)
#include "tst_importexportframe.moc"

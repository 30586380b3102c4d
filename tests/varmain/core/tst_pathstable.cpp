#include "browsesupport.h"
#include "dialogscript.h"
#include "dictionary/dictionary.h"
#include "drainevents.h"
#include "framework/browselist.h"
#include "framework/browsemodel.h"
#include "framework/browseview.h"
#include "framework/browsewindow.h"
#include "framework/helpwindow.h"
#include "framework/pictureentry.h"
#include "framework/updateform.h"
#include "framework/windowhost.h"
#include "layoutcheck.h"
#include "mdiframe.h"
#include "querykit/querykit.h"
#include "screenshots.h"
#include "varmain/core/mainframe.h"
#include "varmain/core/programstart.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

namespace {

QPushButton *button(QWidget *w, const QString &text)
{
    for (QPushButton *b : w->findChildren<QPushButton *>())
        if (b->text() == text)
            return b;
    return nullptr;
}

// A field of the highlighted record; "(none)" without one.
QString highlighted(BrowseWindow *table, int field)
{
    return table->list()->hasRecord() ? table->list()->currentRecord().text(field) : QStringLiteral("(none)");
}

} // namespace

// The path table and its form as the user meets them at start-up and on
// "New Path": the blank-path refusal, new paths with missing folders, the
// trailing "/", the copies, and what selecting a path sets.
class TestPathsTable : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void emptyTableInsistsOnAPath();
    void newPathSelectedBecomesDataPath();
    void missingFoldersCreatedOnYes();
    void typedPathNamesItsFolder_data();
    void typedPathNamesItsFolder();
    void declinedPath_data();
    void declinedPath();
    void folderThatCannotBeMadeIsReported();
    void overlongPathRefused_data();
    void overlongPathRefused();
    void blankEntriesRefused();
    void copyOpensInsertWithBlankDescription();
    void deleteLeavesFoldersAndNames();
    void opensOnTheCurrentPath();
    void goneDataPathIsNotOpened();
    void closeDownEndsTable();
    void makePathFolders();
    void windowsAreWhole();

private:
    BrowseWindow *openTable();
    UpdateForm *form() { return qobject_cast<UpdateForm *>(m_host->activeWindow()); }
    PictureEntry *entry(UpdateForm *f, int n) { return f->findChildren<PictureEntry *>().value(n); }
    void addPath(const QString &path, const QString &desc);
    // Types `text` into the path entry and leaves it for the description.
    void typePath(UpdateForm *f, const QString &text);
    QString tmp(const QString &name) const { return m_dir->filePath(name); }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<DialogScript> m_script;
    std::unique_ptr<MdiFrame> m_frame;
    QMdiArea *m_area = nullptr;
    WindowHost *m_host = nullptr;
    int m_thenCalls = 0;
    bool m_selected = false;
};

void TestPathsTable::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_script = std::make_unique<DialogScript>();
    setStartupFolder(m_dir->path());
    setDataPath(QString());
    SetDataFileNames();
    DictionaryInit();
    m_frame = std::make_unique<MdiFrame>();
    m_area = m_frame->area;
    m_host = &m_frame->host;
    QVERIFY(m_frame->showActive());
    m_thenCalls = 0;
    m_selected = false;
}

void TestPathsTable::cleanup()
{
    const QString problems = m_script->report();
    m_script->clear();
    m_script->answerMessage(QStringLiteral("Save Record"), MessageAnswer::No);
    m_host->closeAll();
    m_frame.reset();
    m_host = nullptr;
    DictionaryKill();
    m_script.reset();
    m_dir.reset();
    QVERIFY2(problems.isEmpty(), qPrintable(problems));
}

BrowseWindow *TestPathsTable::openTable()
{
    openPathsTable(*m_host, nullptr, mainPathsTable(), [this](bool selected) {
        ++m_thenCalls;
        m_selected = selected;
    });
    return qobject_cast<BrowseWindow *>(m_host->activeWindow());
}

void TestPathsTable::addPath(const QString &path, const QString &desc)
{
    QCOMPARE(PathsAccess->open(), 0);
    Record r = PathsAccess->newRecord();
    r.setText(PAT::PathName, path);
    r.setText(PAT::PathDesc, desc);
    QCOMPARE(PathsAccess->insert(r), 0);
    PathsAccess->close();
}

void TestPathsTable::typePath(UpdateForm *f, const QString &text)
{
    PictureEntry *path = entry(f, 0);
    path->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), path);
    path->selectAll();
    QTest::keyClicks(path, text);
    entry(f, 1)->setFocus(); // leaving the entry checks the path
}

void TestPathsTable::emptyTableInsistsOnAPath()
{
    BrowseWindow *table = openTable();
    QVERIFY(table);
    QCOMPARE(table->windowTitle(), QStringLiteral("Choose/Create Path"));
    QVERIFY(!HelpWindow::pagePath(table->helpKeyword()).isEmpty());
    QVERIFY(m_host->isFrameBlocked());
    m_script->answerMessage(QStringLiteral("Exit Alert!"), MessageAnswer::Ok);
    button(table, QStringLiteral("&Select Path"))->click();
    VERIFY_SCRIPT(*m_script);
    QCOMPARE(m_script->asked().last().text,
             QStringLiteral("Your path name is blank.  Please select a path (use INSERT to add one, if necessary)."));
    QVERIFY(!table->isClosed());
    // Neither the close box nor Ctrl+F4 leaves it.
    QVERIFY(!table->requestClose());
    QVERIFY(!table->subWindow()->close());
    QCOMPARE(m_thenCalls, 0);
}

void TestPathsTable::newPathSelectedBecomesDataPath()
{
    QDir(m_dir->path()).mkdir(QStringLiteral("data"));
    const QString folder = QDir::currentPath();
    BrowseWindow *table = openTable();
    button(table, QStringLiteral("&New"))->click();
    UpdateForm *f = form();
    QCOMPARE(f->windowTitle(), QStringLiteral("Path Will Be Added"));
    typePath(f, tmp(QStringLiteral("data"))); // exists: no question
    entry(f, 1)->setText(QStringLiteral("My Data"));
    button(f, QStringLiteral("OK"))->click();
    QTRY_VERIFY(table->subWindow()->isEnabled());
    QTRY_COMPARE(highlighted(table, PAT::PathName), tmp(QStringLiteral("data/")));

    button(table, QStringLiteral("&Select Path"))->click();
    QTRY_COMPARE(m_thenCalls, 1);
    QVERIFY(m_selected);
    QVERIFY(!m_host->isFrameBlocked());
    QCOMPARE(dataPath(), tmp(QStringLiteral("data/")));
    QCOMPARE(Glo_lookupfile.get(), tmp(QStringLiteral("data/Lookup")));
    QCOMPARE(Glo_productsfile.get(), tmp(QStringLiteral("data/Products")));
    QCOMPARE(QDir::cleanPath(reportDefinitionsName()), tmp(QStringLiteral("data/RWReport.tps")));
    QCOMPARE(QDir::currentPath(), folder); // the program never changes its current folder
    QVERIFY(QFileInfo::exists(tmp(QStringLiteral("PATHS.tps"))));
}

void TestPathsTable::missingFoldersCreatedOnYes()
{
    BrowseWindow *table = openTable();
    button(table, QStringLiteral("&New"))->click();
    UpdateForm *f = form();
    m_script->answerMessage(QStringLiteral("Path Not Found"), MessageAnswer::Yes);
    typePath(f, tmp(QStringLiteral("one/two/three")));
    VERIFY_SCRIPT(*m_script);
    QCOMPARE(m_script->asked().last().text,
             QStringLiteral("The Path you specified does not exist.||Do you want to create it?"));
    QVERIFY(QFileInfo(tmp(QStringLiteral("one/two/three"))).isDir());
    QCOMPARE(entry(f, 0)->text(), tmp(QStringLiteral("one/two/three/")));
    entry(f, 1)->setText(QStringLiteral("Deep"));
    button(f, QStringLiteral("OK"))->click();
    QTRY_COMPARE(table->list()->rows(), 1);
    QCOMPARE(highlighted(table, PAT::PathName), tmp(QStringLiteral("one/two/three/")));

    // A relative path is taken from the start-up folder, whatever the current folder.
    button(table, QStringLiteral("&New"))->click();
    f = form();
    m_script->answerMessage(QStringLiteral("Path Not Found"), MessageAnswer::Yes);
    typePath(f, QStringLiteral("rel"));
    VERIFY_SCRIPT(*m_script);
    QVERIFY(QFileInfo(tmp(QStringLiteral("rel"))).isDir());
    QCOMPARE(entry(f, 0)->text(), tmp(QStringLiteral("rel/")));
}

void TestPathsTable::typedPathNamesItsFolder_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("folder");   // in the test's folder, which is the start-up folder
    QTest::addColumn<bool>("missing");     // "Path Not Found" is asked
    QTest::addColumn<bool>("fromStartup"); // ... and says the path is taken from the start-up folder
    QTest::newRow("~ alone: the home folder") << "~"
                                              << "home/" << false << false;
    QTest::newRow("~/Catalogue: in the home folder") << "~/Catalogue"
                                                     << "home/Catalogue/" << true << false;
    QTest::newRow("a relative path: from the start-up folder, said") << "Catalogue"
                                                                     << "Catalogue/" << true << true;
    QTest::newRow("~Catalogue, a name that begins with ~: from the start-up folder, said")
        << "~Catalogue"
        << "~Catalogue/" << true << true;
}

// A typed path names the folder the shell would: "~" is the home folder,
// never a folder named "~" in the start-up folder; any other relative path
// is taken from the start-up folder, which the question about making it
// says.
void TestPathsTable::typedPathNamesItsFolder()
{
    QFETCH(QString, typed);
    QFETCH(QString, folder);
    QFETCH(bool, missing);
    QFETCH(bool, fromStartup);
    const QByteArray home = qgetenv("HOME");
    const auto restore = qScopeGuard([home] { qputenv("HOME", home); });
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("home")));
    qputenv("HOME", QFile::encodeName(tmp(QStringLiteral("home"))));
    BrowseWindow *table = openTable();
    button(table, QStringLiteral("&New"))->click();
    UpdateForm *f = form();
    if (missing)
        m_script->answerMessage(QStringLiteral("Path Not Found"), MessageAnswer::Yes);
    typePath(f, typed);
    VERIFY_SCRIPT(*m_script);
    if (missing)
        QCOMPARE(m_script->asked().last().text,
                 fromStartup ? QStringLiteral("The Path you specified does not exist.||A path that does not begin with "
                                              "\"/\" or \"~/\" is taken from the start-up folder %1, so this one "
                                              "names %2.||Do you want to create it?")
                                   .arg(m_dir->path(), tmp(folder))
                             : QStringLiteral("The Path you specified does not exist.||Do you want to create it?"));
    QCOMPARE(entry(f, 0)->text(), tmp(folder));
    QVERIFY(QFileInfo(tmp(folder)).isDir());
    QVERIFY(!QFileInfo::exists(tmp(QStringLiteral("~"))));
    entry(f, 1)->setText(QStringLiteral("Typed"));
    button(f, QStringLiteral("OK"))->click();
    QTRY_COMPARE(table->list()->rows(), 1);
    QCOMPARE(highlighted(table, PAT::PathName), tmp(folder));
}

void TestPathsTable::declinedPath_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::newRow("dialog cancelled: the path is blanked") << QString();
    QTest::newRow("another folder chosen") << QStringLiteral("chosen");
}

void TestPathsTable::declinedPath()
{
    QFETCH(QString, chosen);
    if (!chosen.isEmpty()) {
        QDir(m_dir->path()).mkdir(chosen);
        chosen = tmp(chosen);
    }
    BrowseWindow *table = openTable();
    button(table, QStringLiteral("&New"))->click();
    UpdateForm *f = form();
    m_script->answerMessage(QStringLiteral("Path Not Found"), MessageAnswer::No);
    m_script->answerFile(chosen);
    typePath(f, tmp(QStringLiteral("missing")));
    VERIFY_SCRIPT(*m_script);
    QCOMPARE(m_script->asked().last().title, QStringLiteral("Choose Path"));
    QVERIFY(!QFileInfo::exists(tmp(QStringLiteral("missing"))));
    QCOMPARE(entry(f, 0)->text(), chosen.isEmpty() ? QString() : chosen + u'/');
    entry(f, 1)->setText(QStringLiteral("Somewhere"));
    if (chosen.isEmpty()) {
        m_script->answerMessage(QStringLiteral("Blank Path Name"), MessageAnswer::Ok);
        button(f, QStringLiteral("OK"))->click();
        VERIFY_SCRIPT(*m_script);
        QVERIFY(!f->isClosed());
    } else {
        button(f, QStringLiteral("OK"))->click();
        QTRY_COMPARE(table->list()->rows(), 1);
    }
}

void TestPathsTable::folderThatCannotBeMadeIsReported()
{
    QFile blocker(tmp(QStringLiteral("plainfile")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    BrowseWindow *table = openTable();
    button(table, QStringLiteral("&New"))->click();
    UpdateForm *f = form();
    m_script->answerMessage(QStringLiteral("Path Not Found"), MessageAnswer::Yes);
    m_script->answerMessage(QStringLiteral("Path Not Created"), MessageAnswer::Ok);
    typePath(f, tmp(QStringLiteral("plainfile/sub")));
    VERIFY_SCRIPT(*m_script);
    QVERIFY(m_script->asked().last().text.startsWith(
        QStringLiteral("The folder %1 could not").arg(tmp(QStringLiteral("plainfile")))));
    QCOMPARE(QApplication::focusWidget(), entry(f, 0));
    // OK checks again: still refused, nothing stored.
    entry(f, 1)->setText(QStringLiteral("Broken"));
    m_script->answerMessage(QStringLiteral("Path Not Created"), MessageAnswer::Ok);
    button(f, QStringLiteral("OK"))->click();
    VERIFY_SCRIPT(*m_script);
    QVERIFY(!f->isClosed());
    QCOMPARE(PathsAccess->table().records().valueOr(-1), 0);
}

void TestPathsTable::overlongPathRefused_data()
{
    QTest::addColumn<int>("length"); // with its closing "/"
    QTest::newRow("256 characters, one more than a path may have") << 256;
    QTest::newRow("4,000 characters, pasted") << 4000;
}

// A path longer than the program can keep whole is refused with a message
// that says so, when the entry is left and again on OK: nothing is made
// under a cut name, and nothing is stored.
void TestPathsTable::overlongPathRefused()
{
    QFETCH(int, length);
    QString path = m_dir->path();
    while (path.size() + 1 < length)
        path += u'/' + QString(qMin(200, length - 2 - int(path.size())), u'd');
    path += u'/';
    QCOMPARE(path.size(), length);
    BrowseWindow *table = openTable();
    button(table, QStringLiteral("&New"))->click();
    UpdateForm *f = form();
    PictureEntry *entered = entry(f, 0);
    entered->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), entered);
    entered->insert(path); // as a paste
    const QStringList before = QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    m_script->answerMessage(QStringLiteral("Path Too Long"), MessageAnswer::Ok);
    entry(f, 1)->setFocus(); // leaving the entry checks the path
    VERIFY_SCRIPT(*m_script);
    QCOMPARE(m_script->asked().last().text,
             QStringLiteral("The path is %1 characters long (with its closing \"/\"), but a data path may have at "
                            "most 255, so it cannot be kept whole; nothing was made or saved.|Please choose a folder "
                            "with a shorter path.")
                 .arg(length));
    QCOMPARE(entered->text(), path);
    QCOMPARE(QApplication::focusWidget(), entered);
    entry(f, 1)->setText(QStringLiteral("Long"));
    m_script->answerMessage(QStringLiteral("Path Too Long"), MessageAnswer::Ok);
    button(f, QStringLiteral("OK"))->click();
    VERIFY_SCRIPT(*m_script);
    QVERIFY(!f->isClosed());
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
    QCOMPARE(PathsAccess->table().records().valueOr(-1), 0);
}

void TestPathsTable::blankEntriesRefused()
{
    BrowseWindow *table = openTable();
    button(table, QStringLiteral("&New"))->click();
    UpdateForm *f = form();
    // Nothing typed: the path first.
    m_script->answerMessage(QStringLiteral("Blank Path Name"), MessageAnswer::Ok);
    button(f, QStringLiteral("OK"))->click();
    VERIFY_SCRIPT(*m_script);
    typePath(f, m_dir->path());
    m_script->answerMessage(QStringLiteral("Blank Path Description"), MessageAnswer::Ok);
    button(f, QStringLiteral("OK"))->click();
    VERIFY_SCRIPT(*m_script);
    QCOMPARE(QApplication::focusWidget(), entry(f, 1));
    QCOMPARE(PathsAccess->table().records().valueOr(-1), 0);
    // A second path with the same description: the key refuses it.
    entry(f, 1)->setText(QStringLiteral("Home"));
    button(f, QStringLiteral("OK"))->click();
    QTRY_COMPARE(table->list()->rows(), 1);
    button(table, QStringLiteral("&New"))->click();
    f = form();
    typePath(f, m_dir->path());
    entry(f, 1)->setText(QStringLiteral("home"));
    m_script->answerMessage(QStringLiteral("Duplicate Key Error"), MessageAnswer::Ok);
    button(f, QStringLiteral("OK"))->click();
    VERIFY_SCRIPT(*m_script);
    QVERIFY(m_script->asked().last().text.endsWith(QStringLiteral("User Path Description")));
}

void TestPathsTable::copyOpensInsertWithBlankDescription()
{
    addPath(tmp(QStringLiteral("a/")), QStringLiteral("Alpha"));
    BrowseWindow *table = openTable();
    for (int viaPopup = 0; viaPopup < 2; ++viaPopup) {
        if (viaPopup)
            popupItem(table->list(), QStringLiteral("Copy with &Edit"))->trigger();
        else
            button(table, QStringLiteral("C&opy"))->click();
        UpdateForm *f = form();
        QVERIFY(f);
        QCOMPARE(f->windowTitle(), QStringLiteral("Path Will Be Added"));
        QCOMPARE(entry(f, 0)->text(), tmp(QStringLiteral("a/")));
        QCOMPARE(entry(f, 1)->text(), QString());
        QCOMPARE(f->record().number(PAT::ID), 0);
        f->requestClose();
        QTRY_VERIFY(table->subWindow()->isEnabled());
    }
    QVERIFY(!popupItem(table->list(), QStringLiteral("C&opy")));
    // Saved, the copy gets a number of its own.
    button(table, QStringLiteral("C&opy"))->click();
    entry(form(), 1)->setText(QStringLiteral("Beta"));
    button(form(), QStringLiteral("OK"))->click(); // the missing folder is made, without asking
    QTRY_COMPARE(table->list()->rows(), 2);
    QCOMPARE(table->list()->currentRecord().number(PAT::ID), 2);
    QVERIFY(QFileInfo(tmp(QStringLiteral("a"))).isDir());
}

void TestPathsTable::deleteLeavesFoldersAndNames()
{
    QDir(m_dir->path()).mkdir(QStringLiteral("keep"));
    addPath(tmp(QStringLiteral("keep/")), QStringLiteral("Keep"));
    SetDataFileNames();
    const QString lookupBefore = Glo_lookupfile.get();
    BrowseWindow *table = openTable();
    m_script->answerMessage(QStringLiteral("Confirm Delete"), MessageAnswer::Yes);
    button(table, QStringLiteral("&Delete"))->click();
    VERIFY_SCRIPT(*m_script);
    QTRY_COMPARE(table->list()->rows(), 0);
    QVERIFY(QFileInfo(tmp(QStringLiteral("keep"))).isDir());
    QCOMPARE(Glo_lookupfile.get(), lookupBefore);
}

void TestPathsTable::opensOnTheCurrentPath()
{
    for (const char *p : {"a", "b", "c"})
        addPath(tmp(QString::fromLatin1(p) + u'/'), QStringLiteral("Path %1").arg(QLatin1String(p)));
    setDataPath(tmp(QStringLiteral("b/")));
    BrowseWindow *table = openTable();
    QCOMPARE(highlighted(table, PAT::PathDesc), QStringLiteral("Path b"));
    // The locator narrows by description.
    QTest::keyClicks(table->list()->view(), "path c");
    QCOMPARE(table->list()->rows(), 1);
    QCOMPARE(table->findChildren<QLabel *>().at(1)->text(), QStringLiteral("path c"));
}

// The path in use has lost its folder since it was chosen (a stick pulled
// out): "New Path" opens the table without opening or making anything there.
void TestPathsTable::goneDataPathIsNotOpened()
{
    KV_SETQWFILEPATHS(1, [] { return dataPath(); }); // as the programs hand it over
    const auto restore = qScopeGuard([] { KV_SETQWFILEPATHS(1, [] { return QString(); }); });
    addPath(tmp(QStringLiteral("gone/")), QStringLiteral("Stick"));
    setDataPath(tmp(QStringLiteral("gone/")));
    BrowseWindow *table = openTable();
    QVERIFY(table);
    QCOMPARE(highlighted(table, PAT::PathDesc), QStringLiteral("Stick"));
    VERIFY_SCRIPT(*m_script);
    QVERIFY(!QFileInfo::exists(tmp(QStringLiteral("gone"))));
}

void TestPathsTable::closeDownEndsTable()
{
    addPath(tmp(QStringLiteral("x/")), QStringLiteral("X"));
    setDataPath(QStringLiteral("/before/"));
    openTable();
    QVERIFY(m_host->closeAll());
    QTRY_COMPARE(m_thenCalls, 1);
    QVERIFY(!m_selected);
    QCOMPARE(dataPath(), QStringLiteral("/before/"));
}

void TestPathsTable::makePathFolders()
{
    QString failed;
    QVERIFY(MakePathFolders(tmp(QStringLiteral("p/q/r/")), &failed));
    QVERIFY(QFileInfo(tmp(QStringLiteral("p/q/r"))).isDir());
    QVERIFY(MakePathFolders(QStringLiteral("/"), &failed)); // a root alone: nothing to make
    QFile f(tmp(QStringLiteral("p/file")));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();
    QVERIFY(!MakePathFolders(tmp(QStringLiteral("p/file/s/t")), &failed));
    QCOMPARE(failed, tmp(QStringLiteral("p/file")));
    QVERIFY(EnsurePathExists(tmp(QStringLiteral("p/q")), 0));
}

// The paths table and its form are whole (as they open, and at their least
// size where they have one). With VARN_SCREENSHOTS naming a folder, a picture
// of them for a person to look at.
void TestPathsTable::windowsAreWhole()
{
    addPath(tmp(QStringLiteral("work/")), QStringLiteral("Work catalogue"));
    addPath(tmp(QStringLiteral("home/")), QStringLiteral("Home catalogue"));
    BrowseWindow *table = openTable();
    QVERIFY(table);
    table->subWindow()->move(10, 10);
    VERIFY_WHOLE(table);
    button(table, QStringLiteral("C&opy"))->click();
    QTRY_VERIFY(form());
    form()->subWindow()->move(60, 300);
    VERIFY_WHOLE(form());
    QVERIFY(saveScreenshot(m_area, QStringLiteral("paths.png")));
}

QTEST_MAIN(TestPathsTable)
#include "tst_pathstable.moc"

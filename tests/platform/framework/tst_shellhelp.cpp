#include "dialogscript.h"
#include "framework/accessibility.h"
#include "framework/helpwindow.h"
#include "framework/procedurewindow.h"
#include "framework/shell.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QVBoxLayout>

class TestShellHelp : public QObject
{
    Q_OBJECT
private slots:
    void shellUrls_data();
    void shellUrls();
    void openLinkUsesOpener();
    void storedLinksHandedOver_data();
    void storedLinksHandedOver();
    void fileNamePart_data();
    void fileNamePart();
    void textEditorFromEnvironment();
    void editorCommand_data();
    void editorCommand();
    void helpPages();
    void contentsListsEveryPageByArea();
    void searchFindsPagesByTheirWords_data();
    void searchFindsPagesByTheirWords();
    void helpKeyOfWindow();
    void accessibleNames();
    void helpPageThroughAccessibility();
};

void TestShellHelp::shellUrls_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("url");
    QTest::newRow("web") << "https://example.com/a?b=1   "
                         << "https://example.com/a?b=1";
    QTest::newRow("mail") << "mailto:sales@example.com"
                          << "mailto:sales@example.com";
    QTest::newRow("www without scheme") << "www.example.com"
                                        << "http://www.example.com";
    QTest::newRow("absolute file") << "/tmp/price list.pdf"
                                   << "file:///tmp/price list.pdf";
    QTest::newRow("blank") << "    "
                           << "";
    QTest::newRow("shell characters stay a file") << "/tmp/a;rm -rf x"
                                                  << "file:///tmp/a;rm -rf x";
}

void TestShellHelp::shellUrls()
{
    QFETCH(QString, link);
    QFETCH(QString, url);
    QCOMPARE(shellUrl(link).toString(QUrl::PrettyDecoded), url);
}

void TestShellHelp::openLinkUsesOpener()
{
    QList<QUrl> opened;
    setShellOpener([&](const QUrl &u) {
        opened << u;
        return true;
    });
    QVERIFY(OpenLinkWithShell(nullptr, QStringLiteral("mailto:a@b.example")));
    QVERIFY(!OpenLinkWithShell(nullptr, QString()));
    QVERIFY(OpenLinkWithShell(nullptr, QStringLiteral("http://x.example/") + QString(300, u'a')));
    setShellOpener(nullptr);
    QCOMPARE(opened.size(), 2);
    QCOMPARE(opened.at(1).toString().size(), 255); // at most 255 characters used

    // A stored relative path is taken from the current (start-up) folder.
    QTemporaryDir dir;
    const QString old = QDir::currentPath();
    QDir::setCurrent(dir.path());
    QFile(QStringLiteral("notes.txt")).open(QIODevice::WriteOnly);
    const QUrl rel = shellUrl(QStringLiteral("notes.txt"));
    QDir::setCurrent(old);
    QCOMPARE(rel, QUrl::fromLocalFile(QDir(dir.path()).filePath(QStringLiteral("notes.txt"))));
}

void TestShellHelp::storedLinksHandedOver_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("handed"); // relative to the current folder when not a URL; blank: nothing
    QTest::newRow("backslash folders") << "setup\\charlie.exe"
                                       << "setup/charlie.exe";
    QTest::newRow("backslashes, blanks after") << "docs\\price list.pdf   "
                                               << "docs/price list.pdf";
    QTest::newRow("absolute with a backslash") << "/tmp/sub\\notes.txt"
                                               << "file:///tmp/sub/notes.txt";
    QTest::newRow("web address") << "http://example.com/a.pdf"
                                 << "http://example.com/a.pdf";
    QTest::newRow("drive letter") << "C:\\Docs\\charlie.pdf"
                                  << "";
    QTest::newRow("drive letter, slashes") << "d:/manuals/drill.pdf"
                                           << "";
    QTest::newRow("drive alone") << "E:"
                                 << "";
}

void TestShellHelp::storedLinksHandedOver()
{
    QFETCH(QString, link);
    QFETCH(QString, handed);
    DialogScript script;
    QList<QUrl> opened;
    setShellOpener([&](const QUrl &u) {
        opened << u;
        return true;
    });
    if (handed.isEmpty())
        script.answerMessage(QStringLiteral("Open Link"), MessageAnswer::Ok);
    const bool ok = OpenLinkWithShell(nullptr, link);
    setShellOpener(nullptr);
    VERIFY_SCRIPT(script);
    QCOMPARE(ok, !handed.isEmpty());
    if (handed.isEmpty()) {
        QVERIFY(opened.isEmpty());
        // The message names the link as stored.
        QVERIFY(script.asked().first().message.text.contains(link.trimmed()));
        return;
    }
    const QUrl expected = handed.contains(u':') ? QUrl(handed) : QUrl::fromLocalFile(QDir::current().filePath(handed));
    QCOMPARE(opened, QList<QUrl>{expected});
}

void TestShellHelp::fileNamePart_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("part");
    QTest::newRow("backslashes") << "C:\\Images\\Products\\drill.jpg"
                                 << "drill.jpg";
    QTest::newRow("web") << "http://example.com/files/manual.pdf"
                         << "manual.pdf";
    QTest::newRow("neither") << "drill.jpg"
                             << "drill.jpg";
    QTest::newRow("both") << "C:\\web/pages\\sub/page.htm"
                          << "page.htm";
    QTest::newRow("ends in separator") << "/home/user/"
                                       << "";
    QTest::newRow("cut to 200") << QString(250, u'x') << QString(200, u'x');
}

void TestShellHelp::fileNamePart()
{
    QFETCH(QString, path);
    QTEST(FileNamePart(path), "part");
}

void TestShellHelp::textEditorFromEnvironment()
{
    QString program;
    QStringList args;
    setProgramStarter([&](const QString &p, const QStringList &a) {
        program = p;
        args = a;
        return true;
    });
    const QByteArray oldVisual = qgetenv("VISUAL");
    qputenv("VISUAL", "true --new-window");
    QVERIFY(startTextEditor({QStringLiteral("/tmp/my notes.txt")}));
    QCOMPARE(program, QStandardPaths::findExecutable(QStringLiteral("true")));
    QCOMPARE(args, (QStringList{"--new-window", "/tmp/my notes.txt"}));
    qputenv("VISUAL", oldVisual);
    setProgramStarter(nullptr);
}

void TestShellHelp::editorCommand_data()
{
    // Variables as "NAME=value" lines, the programs on the PATH, the
    // desktop's default for text files ("!" first: it runs in a terminal),
    // and the command expected ("" when none fits).
    QTest::addColumn<QStringList>("variables");
    QTest::addColumn<QStringList>("programs");
    QTest::addColumn<QString>("desktop");
    QTest::addColumn<QString>("command");
    const QStringList common = {"vi", "nano", "x-terminal-emulator"};
    QTest::newRow("graphical VISUAL") << QStringList{"VISUAL=gedit --new-window", "EDITOR=vi"}
                                      << (common + QStringList{"gedit", "kate"}) << "kate"
                                      << "/bin/gedit --new-window notes.txt";
    QTest::newRow("terminal VISUAL, desktop default")
        << QStringList{"VISUAL=vi"} << (common + QStringList{"mousepad"}) << "mousepad"
        << "/bin/mousepad notes.txt";
    QTest::newRow("EDITOR only, graphical editor on PATH")
        << QStringList{"EDITOR=vi"} << (common + QStringList{"kate"}) << ""
        << "/bin/kate notes.txt";
    QTest::newRow("EDITOR only, in a terminal") << QStringList{"EDITOR=nano"} << common << ""
                                                << "/bin/x-terminal-emulator -e /bin/nano notes.txt";
    QTest::newRow("terminal named by TERMINAL")
        << QStringList{"EDITOR=vi", "TERMINAL=xterm"} << (common + QStringList{"xterm"}) << ""
        << "/bin/xterm -e /bin/vi notes.txt";
    QTest::newRow("desktop default runs in a terminal") << QStringList{} << common << "!vi"
                                                        << "/bin/x-terminal-emulator -e /bin/vi notes.txt";
    QTest::newRow("terminal editor, no terminal") << QStringList{"EDITOR=vi"} << QStringList{"vi"} << ""
                                                  << "";
    QTest::newRow("VISUAL not installed") << QStringList{"VISUAL=gedit"} << QStringList{"pluma"} << ""
                                          << "/bin/pluma notes.txt";
    QTest::newRow("emacs in a window") << QStringList{"VISUAL=emacs"} << QStringList{"emacs"} << ""
                                       << "/bin/emacs notes.txt";
    QTest::newRow("nothing") << QStringList{} << QStringList{} << ""
                             << "";
}

void TestShellHelp::editorCommand()
{
    QFETCH(QStringList, variables);
    QFETCH(QStringList, programs);
    QFETCH(QString, desktop);
    QFETCH(QString, command);
    EditorEnvironment env;
    env.variable = [&](const QString &name) {
        for (const QString &v : variables)
            if (v.startsWith(name + u'='))
                return v.mid(name.size() + 1);
        return QString();
    };
    env.findExecutable = [&](const QString &program) {
        return programs.contains(program) ? QStringLiteral("/bin/") + program : QString();
    };
    env.desktopTextEditor = [&](bool *inTerminal) {
        *inTerminal = desktop.startsWith(u'!');
        return QProcess::splitCommand(desktop.mid(*inTerminal ? 1 : 0));
    };
    QCOMPARE(textEditorCommand(env, {QStringLiteral("notes.txt")}).join(u' '), command);
}

void TestShellHelp::helpPages()
{
    QCOMPARE(HelpWindow::pageName(QStringLiteral("~Calculator_with_tape")), QStringLiteral("calculator_with_tape"));
    QCOMPARE(HelpWindow::pageName(QStringLiteral("~RwSelectionDialog")), QStringLiteral("rwselectiondialog"));
    QVERIFY(!HelpWindow::pagePath(QStringLiteral("~Contents")).isEmpty());
    QVERIFY(HelpWindow::pagePath(QStringLiteral("~NoSuchPage")).isEmpty());

    HelpWindow *w = HelpWindow::showKeyword(QStringLiteral("~Contents"));
    QVERIFY(w->browser()->toPlainText().contains(QStringLiteral("Calculator with Tape")));
    QCOMPARE(HelpWindow::showKeyword(QStringLiteral("~No<Such>Page")), w); // one help window
    QCOMPARE(w->browser()->toPlainText().trimmed().split(u'\n').last(),
             QStringLiteral("No help is available for No<Such>Page"));
    HelpWindow::showIndex();
    QVERIFY(w->browser()->toPlainText().contains(QStringLiteral("How to Use Help")));
    w->close();
    QTRY_VERIFY(!HelpWindow::current());
}

void TestShellHelp::contentsListsEveryPageByArea()
{
    QCOMPARE(HelpWindow::helpArea(QStringLiteral("calendar")), QStringLiteral("Kits"));
    QCOMPARE(HelpWindow::helpArea(QStringLiteral("rwselectiondialog")), QStringLiteral("Reports"));
    QCOMPARE(HelpWindow::helpArea(QStringLiteral("filemaintenance")), QStringLiteral("Maintenance"));
    QCOMPARE(HelpWindow::helpArea(QStringLiteral("browsevendors")), QStringLiteral("Windows"));
    QCOMPARE(HelpWindow::helpArea(QStringLiteral("x"), QStringLiteral("<meta name=\"area\" content=\"Reports\">")),
             QStringLiteral("Reports"));

    HelpWindow *w = HelpWindow::showKeyword(QStringLiteral("~Contents"));
    const QString text = w->browser()->toPlainText();
    // Each page's title stands under its area's heading.
    const qsizetype kits = text.indexOf(QStringLiteral("\nKits\n"));
    const qsizetype help = text.indexOf(QStringLiteral("\nUsing Help\n"));
    QVERIFY(kits > 0 && help > kits);
    QVERIFY(text.indexOf(QStringLiteral("Calculator with Tape"), kits) < help);
    QVERIFY(text.indexOf(QStringLiteral("How to Use Help"), help) > help);
    // Every page is there, and its link leads to it.
    const QDir dir(QStringLiteral(":/help"));
    const QString html = w->browser()->toHtml();
    for (const QString &file : dir.entryList({QStringLiteral("*.html")}))
        if (file != u"contents.html")
            QVERIFY2(html.contains(QStringLiteral("href=\"%1\"").arg(file)), qPrintable(file));
    emit w->browser()->anchorClicked(QUrl(QStringLiteral("calendar.html")));
    QCOMPARE(w->browser()->documentTitle(), QStringLiteral("Calendar"));
    w->browser()->backward();
    QCOMPARE(w->browser()->documentTitle(), QStringLiteral("Contents"));
    delete w;
}

void TestShellHelp::searchFindsPagesByTheirWords_data()
{
    QTest::addColumn<QString>("words");
    QTest::addColumn<QStringList>("pages");
    QTest::newRow("one word") << "tape" << QStringList{"calculator_with_tape"};
    QTest::newRow("start of a word, any case") << "DOUBLE-CLI" << QStringList{"calendar"};
    QTest::newRow("all the words") << "F6 short date" << QStringList{"calendar"};
    QTest::newRow("words on different pages") << "tape double" << QStringList{};
    QTest::newRow("no such word") << "zyzzyva" << QStringList{};
    QTest::newRow("blank") << "   " << QStringList{};
}

void TestShellHelp::searchFindsPagesByTheirWords()
{
    QFETCH(QString, words);
    QFETCH(QStringList, pages);
    QCOMPARE(HelpWindow::searchPages(words), pages);

    // The same through the window: "Search for Help On..." waits for words.
    HelpWindow *w = HelpWindow::showIndex();
    QVERIFY(QTest::qWaitForWindowActive(w));
    QCOMPARE(QApplication::focusWidget(), w->searchField());
    QTest::keyClicks(w->searchField(), words);
    QCOMPARE(w->topicList()->count(), pages.size());
    if (!pages.isEmpty()) {
        QTest::keyClick(w->searchField(), Qt::Key_Return);
        QCOMPARE(w->browser()->source(), QUrl(QStringLiteral("qrc:/help/%1.html").arg(pages.first())));
    }
    delete w;
}

void TestShellHelp::helpKeyOfWindow()
{
    ProcedureWindow window(QStringLiteral("BrowseThings"));
    auto *edit = new QLineEdit(&window);
    window.setHelpKeyword(QStringLiteral("~Calendar"));
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_F1);
    QVERIFY(HelpWindow::current());
    QCOMPARE(HelpWindow::current()->keyword(), QStringLiteral("~Calendar"));
    delete HelpWindow::current();
}

void TestShellHelp::accessibleNames()
{
    QWidget root;
    auto *label = new QLabel(QStringLiteral("&Description:"), &root);
    auto *entry = new QLineEdit(&root);
    label->setBuddy(entry);
    auto *named = new QLineEdit(&root);
    named->setAccessibleName(QStringLiteral("Kept"));
    auto *namedLabel = new QLabel(QStringLiteral("Other"), &root);
    namedLabel->setBuddy(named);
    auto *save = new QPushButton(QStringLiteral("&Save && Close"), &root);
    auto *icon = new QPushButton(&root);
    icon->setToolTip(QStringLiteral("Browse Vendors"));
    auto *tabs = new QTabWidget(&root);
    tabs->addTab(new QWidget, QStringLiteral("&General"));
    applyAccessibleNames(&root);
    QCOMPARE(entry->accessibleName(), QStringLiteral("Description"));
    QCOMPARE(named->accessibleName(), QStringLiteral("Kept"));
    QCOMPARE(save->accessibleName(), QStringLiteral("Save & Close"));
    QCOMPARE(icon->accessibleName(), QStringLiteral("Browse Vendors"));
    QCOMPARE(tabs->widget(0)->accessibleName(), QStringLiteral("General"));
}

void TestShellHelp::helpPageThroughAccessibility()
{
    QAccessible::setActive(true);
    // The help page is a document whose text can be read.
    HelpWindow *w = HelpWindow::showKeyword(QStringLiteral("~Calendar"));
    QAccessibleInterface *page = QAccessible::queryAccessibleInterface(w->browser());
    QCOMPARE(page->role(), QAccessible::Document);
    QVERIFY(page->state().readOnly);
    QCOMPARE(page->text(QAccessible::Name), QStringLiteral("Help page"));
    QAccessibleTextInterface *text = page->textInterface();
    QVERIFY(text);
    QCOMPARE(text->text(0, 8), QStringLiteral("Calendar"));
    QVERIFY(text->characterCount() > 100);
    text->setSelection(0, 0, 8);
    QCOMPARE(w->browser()->textCursor().selectedText(), QStringLiteral("Calendar"));
    delete w;
    QAccessible::setActive(false);
}

QTEST_MAIN(TestShellHelp)
#include "tst_shellhelp.moc"

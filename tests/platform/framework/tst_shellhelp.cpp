#include "accessibility.h"
#include "helpwindow.h"
#include "procedurewindow.h"
#include "shell.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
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
    void fileNamePart_data();
    void fileNamePart();
    void textEditorFromEnvironment();
    void helpPages();
    void helpKeyOfWindow();
    void accessibleNames();
};

void TestShellHelp::shellUrls_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("url");
    QTest::newRow("web") << "https://example.com/a?b=1   " << "https://example.com/a?b=1";
    QTest::newRow("mail") << "mailto:sales@example.com" << "mailto:sales@example.com";
    QTest::newRow("www without scheme") << "www.example.com" << "http://www.example.com";
    QTest::newRow("absolute file") << "/tmp/price list.pdf" << "file:///tmp/price list.pdf";
    QTest::newRow("blank") << "    " << "";
    QTest::newRow("shell characters stay a file") << "/tmp/a;rm -rf x" << "file:///tmp/a;rm -rf x";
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

void TestShellHelp::fileNamePart_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("part");
    QTest::newRow("backslashes") << "C:\\Images\\Products\\drill.jpg" << "drill.jpg";
    QTest::newRow("web") << "http://example.com/files/manual.pdf" << "manual.pdf";
    QTest::newRow("neither") << "drill.jpg" << "drill.jpg";
    QTest::newRow("both") << "C:\\web/pages\\sub/page.htm" << "page.htm";
    QTest::newRow("ends in separator") << "/home/user/" << "";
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
    QCOMPARE(program, QStringLiteral("true"));
    QCOMPARE(args, (QStringList{"--new-window", "/tmp/my notes.txt"}));
    qputenv("VISUAL", oldVisual);
    setProgramStarter(nullptr);
}

void TestShellHelp::helpPages()
{
    QCOMPARE(HelpWindow::pageName(QStringLiteral("~Calculator_with_tape")), QStringLiteral("calculator_with_tape"));
    QCOMPARE(HelpWindow::pageName(QStringLiteral("~RwSelectionDialog")), QStringLiteral("rwselectiondialog"));
    QVERIFY(!HelpWindow::pagePath(QStringLiteral("~Contents")).isEmpty());
    QVERIFY(HelpWindow::pagePath(QStringLiteral("~NoSuchPage")).isEmpty());

    HelpWindow *w = HelpWindow::showKeyword(QStringLiteral("~Contents"));
    QVERIFY(w->browser()->toPlainText().contains(QStringLiteral("The calendar (F6)")));
    QCOMPARE(HelpWindow::showKeyword(QStringLiteral("~No<Such>Page")), w); // one help window
    QCOMPARE(w->browser()->toPlainText().trimmed().split(u'\n').last(),
             QStringLiteral("No help is available for No<Such>Page"));
    HelpWindow::showIndex();
    QVERIFY(w->browser()->toPlainText().contains(QStringLiteral("How to Use Help")));
    w->close();
    QTRY_VERIFY(!HelpWindow::current());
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

QTEST_MAIN(TestShellHelp)
#include "tst_shellhelp.moc"

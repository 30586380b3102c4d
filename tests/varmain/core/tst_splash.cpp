#include "dialogscript.h"
#include "framework/shell.h"
#include "framework/windowhost.h"
#include "mdiframe.h"
#include "runtime/inifile.h"
#include "varmain/core/splashwindow.h"

#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

class TestSplash : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void splashClosesByItself();
    void splashClosesOnClick_data();
    void splashClosesOnClick();
    void aboutClosesWithCloseOrByItself();
    void aboutTextsOpenTheMakersAddresses();
    void openedInTheMiddleThenWhereLeft();

private:
    // Calls `w` as the frame would; the result lands in m_result.
    void call(ProcedureWindow *w);

    std::unique_ptr<MdiFrame> m_frame;
    QMainWindow *m_main = nullptr;
    QMdiArea *m_area = nullptr;
    WindowHost *m_host = nullptr;
    int m_result = -1;
};

void TestSplash::init()
{
    m_frame = std::make_unique<MdiFrame>();
    m_main = &m_frame->main;
    m_area = m_frame->area;
    m_host = &m_frame->host;
    QVERIFY(m_frame->showActive());
    m_result = -1;
}

void TestSplash::cleanup() { m_frame.reset(); }

void TestSplash::call(ProcedureWindow *w)
{
    QVERIFY(m_host->call(nullptr, w, [this](const WindowResult &r) { m_result = r.response; }));
}

void TestSplash::splashClosesByItself()
{
    auto *splash = new SplashWindow;
    QCOMPARE(splash->timeout(), 5000);
    splash->setTimeout(30);
    QPointer<SplashWindow> guard(splash);
    call(splash);
    QVERIFY(splash->isOpened());
    // No title bar: a splash, not a working window.
    QVERIFY(splash->subWindow()->windowFlags() & Qt::FramelessWindowHint);
    QCOMPARE(splash->webText()->text(), QStringLiteral("Web Site - https://www.example.org/scrivet/"));
    QCOMPARE(splash->emailText()->text(), QStringLiteral("Email - scrivet@example.org"));
    QVERIFY(!splash->picture()->pixmap().isNull());
    QTRY_VERIFY(!guard);
    QTRY_COMPARE(m_result, int(ResponseCancelled)); // the caller's answer comes from the event loop
}

void TestSplash::splashClosesOnClick_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<bool>("onText");
    QTest::newRow("left on the picture") << int(Qt::LeftButton) << false;
    QTest::newRow("right on a text") << int(Qt::RightButton) << true;
}

void TestSplash::splashClosesOnClick()
{
    QFETCH(int, button);
    QFETCH(bool, onText);
    auto *splash = new SplashWindow;
    splash->setTimeout(60000);
    QPointer<SplashWindow> guard(splash);
    call(splash);
    QWidget *target = onText ? static_cast<QWidget *>(splash->emailText()) : splash->picture();
    // Through the window, as a user's click comes.
    QTest::mouseClick(m_main->windowHandle(), Qt::MouseButton(button), {},
                      target->mapTo(m_main, target->rect().center()));
    QTRY_VERIFY(!guard);
    QTRY_COMPARE(m_result, int(ResponseCancelled));
}

void TestSplash::aboutClosesWithCloseOrByItself()
{
    auto *about = new SplashWindow2;
    QCOMPARE(about->timeout(), 30000);
    QCOMPARE(about->closeButton()->toolTip(), QStringLiteral("Close the About Window"));
    call(about);
    m_result = -1;
    about->closeButton()->click();
    QTRY_COMPARE(m_result, int(ResponseCancelled));

    about = new SplashWindow2;
    about->setTimeout(30);
    QPointer<SplashWindow2> guard(about);
    m_result = -1;
    call(about);
    QTRY_VERIFY(!guard);
    QTRY_COMPARE(m_result, int(ResponseCancelled)); // the caller's answer comes from the event loop
}

void TestSplash::aboutTextsOpenTheMakersAddresses()
{
    QList<QUrl> opened;
    setShellOpener([&](const QUrl &url) {
        opened << url;
        return true;
    });
    auto *about = new SplashWindow2;
    call(about);
    QTest::mouseClick(m_main->windowHandle(), Qt::LeftButton, {},
                      about->webText()->mapTo(m_main, about->webText()->rect().center()));
    about->emailText()->setFocus();
    QTest::keyClick(about->emailText(), Qt::Key_Space);
    setShellOpener({});
    QCOMPARE(opened, (QList<QUrl>{QUrl("https://www.example.org/scrivet/"), QUrl("mailto:scrivet@example.org")}));
    QVERIFY(about->isOpened());
    QCOMPARE(about->webText()->cursor().shape(), Qt::PointingHandCursor);
}

void TestSplash::openedInTheMiddleThenWhereLeft()
{
    auto *about = new SplashWindow2;
    call(about);
    const QRect first = about->subWindow()->geometry();
    const QSize room = m_area->viewport()->size();
    QVERIFY(qAbs(first.center().x() - room.width() / 2) <= 1);
    QVERIFY(qAbs(first.center().y() - room.height() / 2) <= 1);
    about->subWindow()->move(20, 30);
    const QRect moved = about->subWindow()->geometry();
    about->closeButton()->click();

    about = new SplashWindow2;
    call(about);
    QCOMPARE(about->subWindow()->geometry(), moved);
}

QTEST_MAIN(TestSplash)
#include "tst_splash.moc"

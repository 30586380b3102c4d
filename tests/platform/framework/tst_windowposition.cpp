// Where a program's own (top-level) windows open from the positions saved in
// its INI file, on a screen of 1280 x 1024 or on the screens' areas a row
// gives (a small screen, one scaled up, two side by side): as saved where the
// user can reach them and they fit, else on a screen.

#include "framework/windowposition.h"

#include "offscreenscreen.h"
#include "runtime/inifile.h"

#include <QScreen>
#include <QTemporaryDir>
#include <QWidget>

class TestWindowPosition : public QObject
{
    Q_OBJECT
private slots:
    void topLevelWindowOpensWithinReach_data();
    void topLevelWindowOpensWithinReach();
    void frameKeptOnScreenOnceShown_data();
    void frameKeptOnScreenOnceShown();
};

void TestWindowPosition::topLevelWindowOpensWithinReach_data()
{
    QTest::addColumn<QStringList>("saved"); // XPos, YPos, Width, Height as written
    QTest::addColumn<QRect>("opened");
    QTest::addColumn<QList<QRect>>("areas"); // the screens' available areas; none: the real screen
    const QList<QRect> screen;               // the real one
    QTest::newRow("on the screen") << QStringList{"30", "40", "600", "400"} << QRect(30, 40, 600, 400) << screen;
    QTest::newRow("partly off, title bar within reach")
        << QStringList{"1000", "600", "600", "700"} << QRect(1000, 600, 600, 700) << screen;
    QTest::newRow("larger than the screen, on it")
        << QStringList{"10", "10", "2000", "1500"} << QRect(0, 0, 1280, 1024) << screen;
    QTest::newRow("wider than the screen, on it")
        << QStringList{"10", "300", "2000", "500"} << QRect(0, 300, 1280, 500) << screen;
    QTest::newRow("far right and above") << QStringList{"30000", "-20000", "600", "400"} << QRect(680, 0, 600, 400)
                                         << screen;
    QTest::newRow("far left and below") << QStringList{"-30000", "30000", "600", "400"} << QRect(0, 624, 600, 400)
                                        << screen;
    QTest::newRow("title bar above the screen")
        << QStringList{"100", "-50", "600", "400"} << QRect(100, 0, 600, 400) << screen;
    QTest::newRow("a sliver left on the screen")
        << QStringList{"1230", "100", "600", "400"} << QRect(680, 100, 600, 400) << screen;
    QTest::newRow("larger than the screen, off it")
        << QStringList{"5000", "5000", "2000", "1500"} << QRect(0, 0, 1280, 1024) << screen;
    QTest::newRow("beyond any number of pixels")
        << QStringList{"99999999999", "-99999999999", "600", "400"} << QRect(680, 0, 600, 400) << screen;

    // 1280 x 1024 at a scale of 2, as widgets see it; 800 x 600.
    const QList<QRect> scaled{QRect(0, 0, 640, 512)};
    const QList<QRect> small{QRect(0, 0, 800, 600)};
    const QStringList frameOnLarger{"140", "162", "1000", "700"};
    QTest::newRow("scaled, saved at a larger scale") << frameOnLarger << QRect(0, 0, 640, 512) << scaled;
    QTest::newRow("small, saved on a larger screen") << frameOnLarger << QRect(0, 0, 800, 600) << small;
    QTest::newRow("scaled, fits where saved")
        << QStringList{"20", "30", "400", "300"} << QRect(20, 30, 400, 300) << scaled;
    QTest::newRow("small, taller than it")
        << QStringList{"100", "50", "600", "900"} << QRect(100, 0, 600, 600) << small;
    QTest::newRow("scaled, saved off it")
        << QStringList{"1300", "1100", "600", "400"} << QRect(40, 112, 600, 400) << scaled;
    QTest::newRow("scaled, saved off it and larger")
        << QStringList{"-3000", "-200", "900", "700"} << QRect(0, 0, 640, 512) << scaled;
    QTest::newRow("title bar under a panel at the top")
        << QStringList{"0", "0", "600", "400"} << QRect(0, 24, 600, 400) << QList<QRect>{QRect(0, 24, 800, 576)};
    const QList<QRect> twoScreens{QRect(0, 0, 1280, 1024), QRect(1280, 0, 640, 512)};
    QTest::newRow("on the smaller of two screens")
        << QStringList{"1400", "100", "1000", "700"} << QRect(1280, 0, 640, 512) << twoScreens;
    QTest::newRow("off both of two screens")
        << QStringList{"2500", "100", "600", "400"} << QRect(1320, 100, 600, 400) << twoScreens;
}

void TestWindowPosition::topLevelWindowOpensWithinReach()
{
    QFETCH(QStringList, saved);
    QFETCH(QRect, opened);
    QFETCH(QList<QRect>, areas);
    QCOMPARE(QGuiApplication::primaryScreen()->availableGeometry(), QRect(0, 0, 1280, 1024));
    QTemporaryDir dir;
    IniFile ini(dir.filePath(QStringLiteral("program.ini")));
    QVERIFY(ini.setValues(u"Main", {{QStringLiteral("Maximize"), QStringLiteral("No")},
                                    {QStringLiteral("XPos"), saved.at(0)},
                                    {QStringLiteral("YPos"), saved.at(1)},
                                    {QStringLiteral("Width"), saved.at(2)},
                                    {QStringLiteral("Height"), saved.at(3)}}));
    QWidget frame;
    QVERIFY(!restoreWindowPosition(ini, u"Main", &frame, areas.isEmpty() ? availableAreas() : areas));
    QCOMPARE(frame.geometry(), opened);
}

void TestWindowPosition::frameKeptOnScreenOnceShown_data()
{
    QTest::addColumn<QRect>("area");
    QTest::addColumn<QRect>("placed");
    QTest::addColumn<bool>("inside"); // else left where it was placed
    const QRect scaled(0, 0, 640, 512);
    QTest::newRow("filling the area") << scaled << scaled << true;
    QTest::newRow("in the bottom right corner") << scaled << QRect(240, 212, 400, 300) << true;
    QTest::newRow("in the middle") << scaled << QRect(100, 100, 400, 300) << true;
    QTest::newRow("partly off, placed by the user") << scaled << QRect(400, 300, 400, 300) << false;
}

// Once shown, a top-level window placed inside the screen's area stays
// inside it with the frame the window system puts around it; one the user
// placed partly off the screen stays where it was placed.
void TestWindowPosition::frameKeptOnScreenOnceShown()
{
    QFETCH(QRect, area);
    QFETCH(QRect, placed);
    QFETCH(bool, inside);
    QWidget frame;
    frame.setGeometry(placed);
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    const QSize decoration = frame.frameGeometry().size() - frame.size();
    QVERIFY(!decoration.isEmpty()); // the platform gives windows a frame
    keepFrameOnScreen(&frame, area, placed);
    if (inside) {
        QVERIFY(area.contains(frame.frameGeometry()));
        QCOMPARE(frame.size(), placed.size().boundedTo(area.size() - decoration));
    } else {
        QCOMPARE(frame.geometry(), placed);
    }
}

VARN_TEST_MAIN_ON_SCREEN(TestWindowPosition)
#include "tst_windowposition.moc"

// Where a program's own (top-level) windows open from the positions saved in
// its INI file, on a screen of 1280 x 1024: as saved where the user can reach
// them, else on the screen.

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
};

void TestWindowPosition::topLevelWindowOpensWithinReach_data()
{
    QTest::addColumn<QStringList>("saved"); // XPos, YPos, Width, Height as written
    QTest::addColumn<QRect>("opened");
    QTest::newRow("on the screen") << QStringList{"30", "40", "600", "400"} << QRect(30, 40, 600, 400);
    QTest::newRow("partly off, title bar within reach")
        << QStringList{"1000", "600", "600", "700"} << QRect(1000, 600, 600, 700);
    QTest::newRow("larger than the screen, on it")
        << QStringList{"10", "10", "2000", "1500"} << QRect(10, 10, 2000, 1500);
    QTest::newRow("far right and above") << QStringList{"30000", "-20000", "600", "400"} << QRect(680, 0, 600, 400);
    QTest::newRow("far left and below") << QStringList{"-30000", "30000", "600", "400"} << QRect(0, 624, 600, 400);
    QTest::newRow("title bar above the screen") << QStringList{"100", "-50", "600", "400"} << QRect(100, 0, 600, 400);
    QTest::newRow("a sliver left on the screen")
        << QStringList{"1230", "100", "600", "400"} << QRect(680, 100, 600, 400);
    QTest::newRow("larger than the screen, off it")
        << QStringList{"5000", "5000", "2000", "1500"} << QRect(0, 0, 1280, 1024);
    QTest::newRow("beyond any number of pixels")
        << QStringList{"99999999999", "-99999999999", "600", "400"} << QRect(680, 0, 600, 400);
}

void TestWindowPosition::topLevelWindowOpensWithinReach()
{
    QFETCH(QStringList, saved);
    QFETCH(QRect, opened);
    QCOMPARE(QGuiApplication::primaryScreen()->availableGeometry(), QRect(0, 0, 1280, 1024));
    QTemporaryDir dir;
    IniFile ini(dir.filePath(QStringLiteral("program.ini")));
    QVERIFY(ini.setValues(u"Main", {{QStringLiteral("Maximize"), QStringLiteral("No")},
                                    {QStringLiteral("XPos"), saved.at(0)},
                                    {QStringLiteral("YPos"), saved.at(1)},
                                    {QStringLiteral("Width"), saved.at(2)},
                                    {QStringLiteral("Height"), saved.at(3)}}));
    QWidget frame;
    QVERIFY(!restoreWindowPosition(ini, u"Main", &frame));
    QCOMPARE(frame.geometry(), opened);
}

VARN_TEST_MAIN_ON_SCREEN(TestWindowPosition)
#include "tst_windowposition.moc"

#pragma once

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTest>

// Runs a test on an offscreen screen of a given size, as a user's first
// start on that screen: "1280x1024" unless the environment's VARN_SCREEN
// names another ("1024x768"). Use in place of QTEST_MAIN:
//
//   VARN_TEST_MAIN_ON_SCREEN(TestEveryWindow)
//
// The platform reads the screen from a configuration file written before
// the application object exists.
inline void useOffscreenScreen()
{
    QByteArray size = qgetenv("VARN_SCREEN");
    if (size.isEmpty())
        size = "1280x1024";
    const QList<QByteArray> wh = size.split('x');
    const QString path = QDir::temp().filePath(QStringLiteral("varn-screen-%1-%2.json")
                                                   .arg(QString::fromLatin1(size))
                                                   .arg(QCoreApplication::applicationPid()));
    QFile config(path);
    if (config.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        config.write("{ \"screens\": [ { \"name\": \"Screen\", \"x\": 0, \"y\": 0, \"width\": " + wh.value(0)
                     + ", \"height\": " + wh.value(1)
                     + ", \"logicalDpi\": 96, \"logicalBaseDpi\": 96, \"dpr\": 1 } ] }");
        config.close();
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(path));
    }
}

#define VARN_TEST_MAIN_ON_SCREEN(TestObject) \
    int main(int argc, char *argv[]) \
    { \
        useOffscreenScreen(); \
        QApplication app(argc, argv); \
        TestObject tc; \
        QTEST_SET_MAIN_SOURCE_PATH \
        const int result = QTest::qExec(&tc, argc, argv); \
        QFile::remove(QString::fromLocal8Bit(qgetenv("QT_QPA_PLATFORM")).section(u'=', 1)); \
        return result; \
    }

#pragma once

#include "framework/windowhost.h"
#include "runtime/inifile.h"

#include <QMainWindow>
#include <QMdiArea>
#include <QTemporaryDir>
#include <QTest>

// A frame for window tests: a main window with an MDI area and a window host
// whose INI file ("vrnhscrv.ini") lives in a temporary folder.
//
//   m_frame = std::make_unique<MdiFrame>();
//   QVERIFY(m_frame->showActive());
struct MdiFrame
{
    QTemporaryDir dir;
    QMainWindow main;
    QMdiArea *area = new QMdiArea;
    WindowHost host{area};

    MdiFrame()
    {
        main.setCentralWidget(area);
        main.resize(1000, 700);
        host.setIniFile(IniFile(dir.filePath(QStringLiteral("vrnhscrv.ini"))));
    }
    // Shows the frame and waits until it is the active window.
    bool showActive()
    {
        main.show();
        main.activateWindow();
        return QTest::qWaitForWindowActive(&main);
    }
};

#pragma once

// What the tests that walk every window of a program share: the program's
// frame opened at its first size on a data folder, and one test row for each
// window its menus and toolbar open.

#include "appkit/appglobals.h"
#include "appkit/frametables.h"
#include "dictionary/dictionary.h"
#include "framework/windowhost.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QTest>

#include <functional>

// The frame (MainFrame or ImportExportFrame) at its first size on the
// screen, with `folder` (ending in "/") chosen as the data path at once and
// the frame ready. The caller owns the frame; a frame that never became
// ready fails the running test.
template<class Frame>
Frame *openFrameOn(const QString &folder)
{
    auto *frame = new Frame;
    frame->setSplashFactory({});
    frame->setPathChooser([folder](WindowHost &, std::function<void(bool)> then) {
        setDataPath(folder);
        SetDataFileNames();
        then(true);
    });
    frame->open();
    frame->activateWindow();
    [&] {
        QVERIFY(QTest::qWaitForWindowExposed(frame));
        QTRY_VERIFY(frame->isReady());
    }();
    return frame;
}

// Rows "command" (int FrameCommand) and "procedure": each procedure the menus
// and toolbar start or call, once, and About.
inline void addFrameWindowRows(const QList<FrameMenuItem> &menu, const QList<FrameToolButton> &toolbar)
{
    QTest::addColumn<int>("command");
    QTest::addColumn<QString>("procedure");
    QSet<QString> seen;
    auto add = [&](FrameCommand command, const QString &procedure) {
        if ((command != FrameCommand::Start && command != FrameCommand::Call) || procedure.isEmpty()
            || seen.contains(procedure))
            return;
        seen.insert(procedure);
        QTest::newRow(qPrintable(procedure)) << int(command) << procedure;
    };
    for (const FrameMenuItem &i : menu)
        add(i.command, i.procedure);
    for (const FrameToolButton &b : toolbar)
        add(b.command, b.procedure);
    QTest::newRow("About") << int(FrameCommand::About) << QString();
}

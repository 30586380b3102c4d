#pragma once

// The import/export program's frame opened as its user opens it on a data
// folder: the splash clicked away and the folder chosen in the paths table.

#include "dictionary/dictionary.h"
#include "framework/browselist.h"
#include "framework/browsewindow.h"
#include "portdesk/core/portframe.h"
#include "portdesk/core/portsplash.h"

#include <QPushButton>
#include <QString>
#include <QTest>

// Stores `folder` (ending in "/") as a path, opens the frame, clicks the
// splash away and presses "&Select Path" in the paths table; the frame is
// ready. Runs after the program's start-up. The caller owns the frame; a
// step that never came fails the running test.
inline portdesk::ImportExportFrame *openPortFrameOnPath(const QString &folder)
{
    auto *frame = new portdesk::ImportExportFrame;
    [&] {
        QCOMPARE(PathsAccess->open(), 0);
        Record path = PathsAccess->newRecord();
        path.setText(PAT::PathName, folder);
        path.setText(PAT::PathDesc, u"Here");
        QCOMPARE(PathsAccess->insert(path), 0);
        PathsAccess->close();

        frame->open();
        portdesk::SplashWindow *splash = nullptr;
        QTRY_VERIFY((splash = qobject_cast<portdesk::SplashWindow *>(frame->host().activeWindow())));
        QTest::mouseClick(splash, Qt::LeftButton);
        BrowseWindow *table = nullptr;
        QTRY_VERIFY((table = qobject_cast<BrowseWindow *>(frame->host().activeWindow()))
                    && table->procedureName() == QStringLiteral("OpenPathsTable"));
        QTRY_VERIFY(table->list()->rows() > 0);
        for (QPushButton *b : table->findChildren<QPushButton *>())
            if (b->text() == QStringLiteral("&Select Path"))
                b->click();
        QTRY_VERIFY(frame->isReady());
    }();
    return frame;
}

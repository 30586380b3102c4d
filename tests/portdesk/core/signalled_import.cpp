// The import/export program's side of the test of its end on a signal, a
// second process: the program as its user runs it (start-up, frame, splash,
// path table) in the start-up folder `folder`, on the data path
// `folder`/data/, importing the comma-separated file `source` into Products
// through the wizard.
//
//   signalled_import <folder> <source> exit|signal
//
// "exit": once the run is over, the user chooses "Exit Program". "signal":
// once a batch is being written (the data file's journal is there) it says
// "importing" on its output and runs on until a signal ends it. It ends as
// the program does: by the signal that ended it, if one did.

#include "appkit/programshell.h"
#include "dialogscript.h"
#include "dictionary/dictionary.h"
#include "framework/browselist.h"
#include "framework/browsewindow.h"
#include "framework/windowhost.h"
#include "portdesk/core/portframe.h"
#include "portdesk/core/portsplash.h"
#include "portdesk/core/portstart.h"
#include "portdesk/import/asciiwizard.h"

#include <QApplication>
#include <QFileInfo>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <cstdio>

namespace {

// Waits, running events, until `ready`; false after a minute without.
template<class Ready>
bool waitFor(Ready ready)
{
    return QTest::qWaitFor(ready, 60000);
}

bool clickButton(QWidget *w, const QString &text)
{
    for (QPushButton *b : w->findChildren<QPushButton *>())
        if (b->text() == text) {
            b->click();
            return true;
        }
    return false;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc < 4)
        return 2;
    const QString folder = QString::fromLocal8Bit(argv[1]), source = QString::fromLocal8Bit(argv[2]);
    const bool exitProgram = qstrcmp(argv[3], "exit") == 0;
    {
        // The exclusive-access warning, the run's closing message and
        // "Exit Alert!" are answered OK ("Exit Program").
        DialogScript script;
        script.answerUnscripted(MessageAnswer::Ok);
        setStartupFolder(folder);
        portdesk::programStartUp();
        if (PathsAccess->open() != 0)
            return 3;
        Record path = PathsAccess->newRecord();
        path.setText(PAT::PathName, folder + QStringLiteral("/data/"));
        path.setText(PAT::PathDesc, u"Here");
        if (PathsAccess->insert(path) != 0)
            return 3;
        PathsAccess->close();

        portdesk::ImportExportFrame frame;
        frame.open();
        portdesk::SplashWindow *splash = nullptr;
        if (!waitFor([&] { return (splash = qobject_cast<portdesk::SplashWindow *>(frame.host().activeWindow())); }))
            return 4;
        QTest::mouseClick(splash, Qt::LeftButton);
        BrowseWindow *table = nullptr;
        if (!waitFor([&] {
                table = qobject_cast<BrowseWindow *>(frame.host().activeWindow());
                return table && table->list()->rows() > 0;
            })
            || !clickButton(table, QStringLiteral("&Select Path")) || !waitFor([&] { return frame.isReady(); }))
            return 5;

        auto *wizard = static_cast<AsciiImportWizard *>(ImportASCIIProducts());
        if (!frame.host().start(wizard))
            return 6;
        script.answerFile(source);
        wizard->chooseFile();
        wizard->readFirst();
        wizard->link(1, 1);

        const QString journal = Glo_productsfile.get() + QStringLiteral(".tps-journal");
        QTimer watch;
        watch.setInterval(1);
        QObject::connect(&watch, &QTimer::timeout, &frame, [&] {
            if (exitProgram && frame.host().windows().isEmpty()) {
                watch.stop();
                frame.requestExit();
            } else if (!exitProgram && QFileInfo::exists(journal)) {
                watch.stop();
                std::printf("importing\n");
                std::fflush(stdout);
            }
        });
        watch.start();
        wizard->start();
        runFrame(frame);
    }
    portdesk::programCloseDown();
    endByProgramEndSignal();
    return 0;
}

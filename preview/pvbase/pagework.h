#pragma once

// The preview's long page work (walks over page files, archive runs) and
// the progress window that follows it.

#include "framework/jobrunner.h"
#include "framework/progresswindow.h"

#include <QEventLoop>

// Runs `work` on a worker thread with `window` following it (its bar and
// text line; its Cancel, Esc or close box ask the work to stop) and returns
// once it is over, the events of this thread running meanwhile. Without a
// window the work runs here and now, hearing no stop. The work must not
// touch widgets or what the GUI thread uses; the window is
// application-modal, so the GUI thread reads what the work found once this
// has returned.
inline void runPageWork(ProgressWindow *window, const JobRunner::Work &work)
{
    if (!window) {
        JobControl alone;
        work(alone);
        return;
    }
    JobRunner runner;
    window->follow(runner);
    // The events waiting as the window shows (Esc, a click) are handled
    // before the work starts, so a stop asked then finds it not begun.
    QEventLoop loop;
    QObject::connect(&runner, &JobRunner::finished, &loop, &QEventLoop::quit);
    QMetaObject::invokeMethod(
        &runner, [&] { runner.start(work); }, Qt::QueuedConnection);
    loop.exec();
}

// The same for work that must stay on the GUI thread (what it uses belongs
// to this thread): `slice` does a short piece at a time, the window's
// events in between, until it returns false.
inline void runPageSlices(ProgressWindow *window, const JobRunner::Slice &slice)
{
    JobRunner runner;
    if (window)
        window->follow(runner);
    runner.runInSlices(slice);
}

#pragma once

#include <QAbstractButton>
#include <QCoreApplication>
#include <QList>
#include <QMetaObject>
#include <QSemaphore>
#include <QTest>
#include <QThread>
#include <QWidget>

#include <functional>
#include <memory>
#include <utility>

// How a test asks the work of a progress window to stop, as a user does:
// Cancel clicked, or Esc typed while the focus is on Cancel or elsewhere in
// the window. Every way must end the work as Cancel does.
//
//   void TestX::cancelled_data() { addStopRows(); }
//   void TestX::cancelled()
//   {
//       QFETCH(StopBy, stopBy);
//       ...
//       askToStop(stopBy, window->cancelButton(), window);
enum class StopBy { Click, EscOnCancel, EscElsewhere };
Q_DECLARE_METATYPE(StopBy)

inline const QList<std::pair<const char *, StopBy>> &stopWays()
{
    static const QList<std::pair<const char *, StopBy>> ways{
        {"Cancel clicked", StopBy::Click},
        {"Esc on Cancel", StopBy::EscOnCancel},
        {"Esc elsewhere", StopBy::EscElsewhere},
    };
    return ways;
}

// The column "stopBy" of a _data() function, and one row for each way.
inline void addStopRows()
{
    QTest::addColumn<StopBy>("stopBy");
    for (const auto &[name, how] : stopWays())
        QTest::addRow("%s", name) << how;
}

// Clicks `cancel`, or types Esc on it or on `elsewhere` (a part of the same
// window that is not Cancel: the window itself, its frame), with the focus
// there; the key goes where the focus is, and climbs from there.
inline void askToStop(StopBy how, QAbstractButton *cancel, QWidget *elsewhere)
{
    if (how == StopBy::Click) {
        QTest::mouseClick(cancel, Qt::LeftButton);
        return;
    }
    QWidget *target = how == StopBy::EscOnCancel ? cancel : elsewhere;
    target->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(target, Qt::Key_Escape);
}

// Runs `step` on the GUI thread and returns once it has run: from the
// thread of a window's work, where the work stands still meanwhile (a test
// acts on the window at a set point of the work), or at once on the GUI
// thread itself. False when the GUI thread did not run it within 10 s.
inline bool onGuiThread(const std::function<void()> &step)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (QThread::currentThread() == app->thread()) {
        step();
        return true;
    }
    const auto done = std::make_shared<QSemaphore>();
    QMetaObject::invokeMethod(
        app,
        [step, done] {
            step();
            done->release();
        },
        Qt::QueuedConnection);
    return done->tryAcquire(1, 10000);
}

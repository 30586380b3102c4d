#include "framework/busywait.h"
#include "framework/jobrunner.h"
#include "framework/progresswindow.h"
#include "stopkeys.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSemaphore>
#include <QTest>
#include <QThread>
#include <QTimer>

class TestLongWork : public QObject
{
    Q_OBJECT
private slots:
    void progressArrivesInOrderBeforeTheEnd();
    void latestProgressArrivesWhileTheWorkWaits();
    void cancelStopsTheWork();
    void framePaintsWhileTheWorkRuns();
    void endIsHeldWithoutHoldingTheCaller();
    void windowFollowsTheWork_data();
    void windowFollowsTheWork();
    void escapeStopsAsCancelDoes_data();
    void escapeStopsAsCancelDoes();
    void frameGoesOnWhileALockedFileIsWaitedFor();
    void stopAskedBeforeTheStartStopsTheWork_data();
    void stopAskedBeforeTheStartStopsTheWork();
    void slicesHearTheWindowBetweenThem();
};

void TestLongWork::progressArrivesInOrderBeforeTheEnd()
{
    JobRunner runner;
    QList<qint64> counts;
    bool ended = false;
    bool progressAfterEnd = false;
    connect(&runner, &JobRunner::progressed, this, [&](int percent, qint64 count, const QString &text) {
        progressAfterEnd = progressAfterEnd || ended;
        QCOMPARE(QThread::currentThread(), thread());
        QCOMPARE(percent, int(count));
        QCOMPARE(text, QString::number(count));
        counts << count;
    });
    connect(&runner, &JobRunner::finished, this, [&] { ended = true; });
    runner.run([](JobControl &control) {
        for (int k = 1; k <= 100; ++k)
            control.report(k, k, QString::number(k));
    });
    QVERIFY(ended);
    QVERIFY(!progressAfterEnd);
    QVERIFY(!runner.isRunning());
    // Reports may merge, but never go back, and the last one always arrives.
    QVERIFY(!counts.isEmpty());
    QVERIFY(std::is_sorted(counts.cbegin(), counts.cend()));
    QCOMPARE(counts.last(), 100);
}

void TestLongWork::latestProgressArrivesWhileTheWorkWaits()
{
    // Once the window has shown a report, the work reports quicker than the
    // window repaints, then waits: the window shows its last report all the
    // same, not an earlier one.
    JobRunner runner;
    int shown = 0;
    QSemaphore firstShown;
    connect(&runner, &JobRunner::progressed, this, [&](int percent) {
        shown = percent;
        if (percent == 1)
            firstShown.release();
    });
    QSemaphore goOn;
    bool went = false;
    runner.start([&](JobControl &control) {
        control.report(1);
        went = firstShown.tryAcquire(1, 10000);
        for (int k = 2; k <= 50; ++k)
            control.report(k);
        went = goOn.tryAcquire(1, 10000) && went;
    });
    QTRY_COMPARE(shown, 50);
    QVERIFY(runner.isRunning());
    goOn.release();
    QTRY_VERIFY(!runner.isRunning());
    QVERIFY(went);
}

void TestLongWork::cancelStopsTheWork()
{
    JobRunner runner;
    QSemaphore going;
    int steps = 0;
    QTimer::singleShot(0, this, [&] {
        going.acquire(); // the work runs
        runner.cancel();
    });
    // The work would run for ever: run() returns only because it stopped.
    runner.run([&](JobControl &control) {
        while (!control.cancelled()) {
            if (++steps == 1)
                going.release();
            QThread::usleep(100);
        }
    });
    QVERIFY(runner.cancelled());
    QVERIFY(steps > 0);
}

void TestLongWork::framePaintsWhileTheWorkRuns()
{
    // The work waits for the GUI thread to have turned its event loop: a
    // runner that held the GUI thread would never get there.
    JobRunner runner;
    QSemaphore turned;
    QTimer tick;
    connect(&tick, &QTimer::timeout, this, [&] { turned.release(); });
    tick.start(1);
    bool sawTurns = false;
    runner.run([&](JobControl &) { sawTurns = turned.tryAcquire(3, 10000); });
    QVERIFY(sawTurns);
}

void TestLongWork::endIsHeldWithoutHoldingTheCaller()
{
    // The window shows the end (the bar full, Cancel off) for the hold,
    // then closes by itself; the caller goes on at once, the events
    // waiting meanwhile not run by it.
    ProgressWindow::Ptr window
        = ProgressWindow::open(QStringLiteral("Archiving Report"), {.cancelText = QStringLiteral("Cancel")});
    QVERIFY(window->cancelButton()->isEnabled());
    bool eventsRan = false;
    QTimer::singleShot(0, this, [&] { eventsRan = true; });
    window->finish(200);
    QVERIFY(!eventsRan);
    QVERIFY(window->isVisible());
    QCOMPARE(window->bar()->value(), 100);
    QVERIFY(!window->cancelButton()->isEnabled());
    QVERIFY(!window->cancelled());
    QPointer<ProgressWindow> held(window.get());
    window.reset(); // the caller is done with it
    QVERIFY(held && held->isVisible());
    QTRY_VERIFY(held.isNull());
    QVERIFY(eventsRan);
}

void TestLongWork::windowFollowsTheWork_data()
{
    QTest::addColumn<bool>("viaEscape");
    QTest::newRow("Cancel") << false;
    QTest::newRow("Esc") << true;
}

void TestLongWork::windowFollowsTheWork()
{
    QFETCH(bool, viaEscape);
    ProgressWindow window(
        QStringLiteral("Searching Pages"),
        {.cancelText = viaEscape ? QString() : QStringLiteral("Cancel"), .escapeStops = viaEscape, .withText = true});
    JobRunner runner;
    window.follow(runner);
    QSemaphore shown;
    QTimer::singleShot(0, this, [&] {
        // The window shows what the work reported, then is asked to stop.
        QVERIFY(QTest::qWaitFor([&] { return window.bar()->value() == 40; }, 10000));
        QCOMPARE(window.text()->text(), QStringLiteral("4/10"));
        if (viaEscape)
            window.reject();
        else
            window.cancelButton()->click();
        shown.release();
    });
    // The work would run for ever: run() returns only because it stopped.
    runner.run([&](JobControl &control) {
        control.report(40, 4, QStringLiteral("4/10"));
        while (!control.cancelled())
            QThread::usleep(100);
    });
    QVERIFY(shown.tryAcquire());
    QVERIFY(runner.cancelled());
    QVERIFY(window.cancelled());
}

void TestLongWork::escapeStopsAsCancelDoes_data() { addStopRows(); }

void TestLongWork::escapeStopsAsCancelDoes()
{
    // Esc on Cancel or on the window asks the work to stop as Cancel does,
    // and Cancel is off afterwards either way.
    QFETCH(StopBy, stopBy);
    ProgressWindow window(QStringLiteral("Searching for Text"), {.cancelText = QStringLiteral("Cancel")});
    JobRunner runner;
    window.follow(runner);
    bool asked = false;
    runner.run([&](JobControl &control) {
        asked = onGuiThread([&] { askToStop(stopBy, window.cancelButton(), &window); });
        QElapsedTimer waited; // a stop that never comes fails the test
        waited.start();
        while (!control.cancelled() && !waited.hasExpired(10000))
            QThread::usleep(100);
    });
    QVERIFY(asked);
    QVERIFY(runner.cancelled());
    QVERIFY(window.cancelled());
    QVERIFY(!window.cancelButton()->isEnabled());
    QVERIFY(window.isVisible()); // the work closes the window
}

void TestLongWork::frameGoesOnWhileALockedFileIsWaitedFor()
{
    // The file stays locked until the frame's timer has ticked a few times:
    // a wait that holds the event loop never sees it free.
    const int saved = busyFileWait();
    setBusyFileWait(3000);
    int ticks = 0;
    QTimer tick;
    connect(&tick, &QTimer::timeout, this, [&] { ++ticks; });
    tick.start(1);
    int attempts = 0;
    const StoreError e = retryWhileLocked(nullptr, QString(), [&] {
        ++attempts;
        return ticks >= 3 ? StoreError() : StoreError(StoreCode::FileLocked);
    });
    setBusyFileWait(saved);
    QVERIFY2(e.ok(), qPrintable(e.message()));
    QVERIFY(attempts > 1);
}

void TestLongWork::stopAskedBeforeTheStartStopsTheWork_data()
{
    QTest::addColumn<bool>("inSlices");
    QTest::addColumn<bool>("ranBefore");
    QTest::newRow("worker thread") << false << false;
    QTest::newRow("time slices") << true << false;
    QTest::newRow("worker thread, runner used before") << false << true;
}

void TestLongWork::stopAskedBeforeTheStartStopsTheWork()
{
    QFETCH(bool, inSlices);
    QFETCH(bool, ranBefore);
    JobRunner runner;
    if (ranBefore) {
        // A stop of an earlier work does not reach the next one.
        runner.cancel();
        runner.run([](JobControl &) {});
        bool seen = true;
        runner.run([&](JobControl &control) { seen = control.cancelled(); });
        QVERIFY(!seen);
    }
    // Esc reaches the window before the work is under way.
    ProgressWindow window(QStringLiteral("Searching for Text"), {.cancelText = QStringLiteral("Cancel")});
    QTest::keyClick(&window, Qt::Key_Escape);
    QVERIFY(window.cancelled());
    window.follow(runner);
    bool stoppedAtOnce = false;
    if (inSlices) {
        runner.runInSlices([&](JobControl &control) {
            stoppedAtOnce = control.cancelled();
            return false;
        });
    } else {
        runner.run([&](JobControl &control) { stoppedAtOnce = control.cancelled(); });
    }
    QVERIFY(stoppedAtOnce);
}

void TestLongWork::slicesHearTheWindowBetweenThem()
{
    // Cancel is clicked when the window shows the first slice's report:
    // the very next slice sees it, however quick the slices are.
    ProgressWindow window(QStringLiteral("Archiving Report"),
                          {.cancelText = QStringLiteral("Cancel"), .withText = true});
    JobRunner runner;
    window.follow(runner);
    connect(window.bar(), &QProgressBar::valueChanged, this, [&](int value) {
        if (value > 0 && window.cancelButton()->isEnabled())
            QTest::mouseClick(window.cancelButton(), Qt::LeftButton);
    });
    QList<int> slices;
    bool onThisThread = true;
    bool ended = false;
    connect(&runner, &JobRunner::finished, this, [&] { ended = true; });
    runner.runInSlices([&](JobControl &control) {
        onThisThread = onThisThread && QThread::currentThread() == thread();
        if (control.cancelled())
            return false;
        slices << int(slices.size() + 1);
        control.report(slices.size() * 10, slices.size(), QStringLiteral("%1/10").arg(slices.size()));
        return slices.size() < 10;
    });
    QVERIFY(ended);
    QVERIFY(onThisThread);
    QCOMPARE(slices, QList<int>{1});
    QCOMPARE(window.bar()->value(), 10);
    QCOMPARE(window.text()->text(), QStringLiteral("1/10"));
    QVERIFY(runner.cancelled());
}

QTEST_MAIN(TestLongWork)
#include "tst_longwork.moc"

#pragma once

#include "framework/framework_export.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QTimer>

#include <atomic>
#include <functional>

class QThread;

// What a piece of long work sees of the runner that runs it: whether a stop
// was asked, and a way to say how far it is. Both are safe to use from the
// work's own thread.
class FRAMEWORK_EXPORT JobControl
{
public:
    bool cancelled() const { return m_cancelled.load(std::memory_order_relaxed); }
    // The stop request itself, for work that looks at a flag of its own.
    const std::atomic<bool> &stopRequest() const { return m_cancelled; }
    // How far the work is: `percent` (0 to 100; -1 for work that cannot
    // say, any negative value is taken as -1), a count of its own (pages,
    // records) and a text. The latest report reaches the runner's
    // progressed() on the runner's thread within ReportMs, also while the
    // work waits, and no more often (the window need not repaint for every
    // page); the last one always arrives, before finished().
    void report(int percent, qint64 count = 0, const QString &text = {});
    // Runs `step` on the runner's thread (a question, a message, work that
    // must be done there) and waits for it. False, with `step` not run,
    // when a stop was asked before it began. `step` must not stop or
    // destroy the runner.
    bool runOnOwnerThread(const std::function<void()> &step);

private:
    friend class JobRunner;
    struct Progress
    {
        int percent = 0;
        qint64 count = 0;
        QString text;
    };
    Progress take();

    static constexpr int ReportMs = 25;

    QObject *m_receiver = nullptr;
    std::function<void()> m_deliver;
    std::atomic<bool> m_cancelled{false};
    std::atomic<bool> m_posted{false};
    QMutex m_mutex;
    Progress m_progress;
};

// Runs one piece of long work on a worker thread while the thread that
// owns the runner (the GUI thread) goes on with its events: the frame
// paints, the progress arrives as queued progressed() signals, and Cancel
// sets a flag the work looks at (JobControl::cancelled()). The GUI thread
// never waits on the work, so no gap in its event loop comes from it.
// Work that must stay on the GUI thread runs there in time slices, from the
// event loop, with the same progress and Cancel (startSlices()).
//
// The work must not touch widgets, and nothing on the GUI thread may touch
// what the work uses while it runs; what it found is read after finished().
class FRAMEWORK_EXPORT JobRunner : public QObject
{
    Q_OBJECT
public:
    using Work = std::function<void(JobControl &)>;

    explicit JobRunner(QObject *parent = nullptr);
    // Asks running work to stop and waits for it.
    ~JobRunner() override;

    // Starts `work` on a new worker thread; finished() follows once it has
    // returned (after its last progressed()). One piece of work at a time.
    void start(Work work);
    // Starts `work` and returns once it is over, running the events of
    // this thread meanwhile (a local event loop, as a modal window does).
    // Where the program's end quits that loop first, the work is stopped
    // (stop()) before it returns.
    void run(Work work);
    // Work that must stay on this thread (what it uses belongs here), done
    // in time slices: `slice` is called from this thread's event loop again
    // and again, this thread's events (progress, Cancel, repaints, other
    // windows) handled between two calls, until it returns false; then
    // finished() follows. Each call does a short piece of the work and
    // returns false once it sees a stop request. Returns at once.
    using Slice = std::function<bool(JobControl &)>;
    void startSlices(Slice slice);
    // startSlices(), returning once the slices are over (a local event loop;
    // stopped as run() is where the program's end quits it first).
    void runInSlices(Slice slice);
    bool isRunning() const { return m_thread != nullptr || m_slicing; }

    // Asks the work to stop; it stops when it next looks. Asked before the
    // work starts, it stops the work that starts next.
    void cancel();
    // Asks the work to stop and waits until it has (slices: no further slice
    // runs); finished() is not emitted. For an owner that ends before its
    // work does.
    void stop();
    bool cancelled() const { return m_control.cancelled(); }

signals:
    void progressed(int percent, qint64 count, const QString &text);
    void finished();

private:
    void ended();
    void begin();
    void sendLastReport();
    void deliverProgress();
    void emitProgress();
    void nextSlice(quint64 run);

    JobControl m_control;
    QThread *m_thread = nullptr;
    Slice m_slice;
    bool m_slicing = false;
    quint64 m_run = 0;             // counts the starts: a slice queued for an earlier run does not run
    bool m_ran = false;            // the stop request is an earlier work's
    QElapsedTimer m_sinceProgress; // since the last progressed()
    QTimer m_progressDue;          // a report that came within ReportMs of the last
};

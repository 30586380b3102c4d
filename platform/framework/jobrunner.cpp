#include "jobrunner.h"

#include <QEventLoop>
#include <QMutexLocker>
#include <QPointer>
#include <QThread>
#include <QWaitCondition>

#include <memory>

void JobControl::report(int percent, qint64 count, const QString &text)
{
    {
        QMutexLocker lock(&m_mutex);
        m_progress = {percent < 0 ? -1 : qMin(percent, 100), count, text};
    }
    // One delivery waits for the receiver at most, and it reads the latest
    // report when it runs; the receiver spaces the reports out.
    if (m_receiver && !m_posted.exchange(true))
        QMetaObject::invokeMethod(m_receiver, m_deliver, Qt::QueuedConnection);
}

bool JobControl::runOnOwnerThread(const std::function<void()> &step)
{
    struct Call
    {
        QMutex mutex;
        QWaitCondition ended;
        bool begun = false;
        bool done = false;
        bool dropped = false;
    };
    const auto call = std::make_shared<Call>();
    QMetaObject::invokeMethod(
        m_receiver,
        [call, step] {
            {
                QMutexLocker lock(&call->mutex);
                if (call->dropped)
                    return;
                call->begun = true;
            }
            step();
            QMutexLocker lock(&call->mutex);
            call->done = true;
            call->ended.wakeAll();
        },
        Qt::QueuedConnection);
    QMutexLocker lock(&call->mutex);
    while (!call->done) {
        if (cancelled() && !call->begun) {
            call->dropped = true;
            return false;
        }
        // Looks at the stop request now and then while the step waits.
        call->ended.wait(&call->mutex, 20);
    }
    return true;
}

JobControl::Progress JobControl::take()
{
    m_posted.store(false);
    QMutexLocker lock(&m_mutex);
    return m_progress;
}

JobRunner::JobRunner(QObject *parent)
    : QObject(parent)
{
    m_control.m_receiver = this;
    m_control.m_deliver = [this] { deliverProgress(); };
    m_progressDue.setSingleShot(true);
    connect(&m_progressDue, &QTimer::timeout, this, &JobRunner::deliverProgress);
}

JobRunner::~JobRunner() { stop(); }

void JobRunner::stop()
{
    m_progressDue.stop();
    if (m_slicing) {
        cancel();
        m_slicing = false;
        m_slice = {};
        return;
    }
    if (!m_thread)
        return;
    cancel();
    m_thread->disconnect(this);
    m_thread->wait();
    delete m_thread;
    m_thread = nullptr;
}

void JobRunner::begin()
{
    if (m_ran)
        m_control.m_cancelled.store(false);
    m_ran = false;
    ++m_run;
    m_control.m_posted.store(false); // a delivery still queued is an earlier work's
    m_sinceProgress.invalidate();
    m_progressDue.stop();
}

void JobRunner::deliverProgress()
{
    if (!m_control.m_posted.load())
        return; // given already, with the end
    // The window need not repaint for every page: a report that comes
    // sooner than ReportMs after the last waits for a timer.
    const qint64 since = m_sinceProgress.isValid() ? m_sinceProgress.elapsed() : JobControl::ReportMs;
    if (since < JobControl::ReportMs) {
        if (!m_progressDue.isActive())
            m_progressDue.start(int(JobControl::ReportMs - since));
        return;
    }
    emitProgress();
}

void JobRunner::emitProgress()
{
    m_progressDue.stop();
    const JobControl::Progress p = m_control.take();
    m_sinceProgress.start();
    emit progressed(p.percent, p.count, p.text);
}

void JobRunner::sendLastReport()
{
    // A report the work made last may not have been given yet: give it first.
    if (m_control.m_posted.load())
        emitProgress();
    m_ran = true;
    emit finished();
}

void JobRunner::start(Work work)
{
    Q_ASSERT(!m_thread);
    begin();
    m_thread = QThread::create([this, work = std::move(work)] { work(m_control); });
    // Queued: finished() comes after every progress report the work posted.
    connect(m_thread, &QThread::finished, this, &JobRunner::ended, Qt::QueuedConnection);
    m_thread->start();
}

void JobRunner::run(Work work)
{
    QEventLoop loop;
    connect(this, &JobRunner::finished, &loop, &QEventLoop::quit);
    start(std::move(work));
    loop.exec();
    // The program's end quits every event loop: the work is stopped and
    // waited for, so that it is over when this returns.
    if (isRunning())
        stop();
}

void JobRunner::startSlices(Slice slice)
{
    Q_ASSERT(!isRunning());
    begin();
    m_slice = std::move(slice);
    m_slicing = true;
    // Each next slice is queued behind what the last one posted (its
    // progress), so the events it caused are handled before it.
    QMetaObject::invokeMethod(
        this, [this, run = m_run] { nextSlice(run); }, Qt::QueuedConnection);
}

void JobRunner::nextSlice(quint64 run)
{
    if (!m_slicing || run != m_run)
        return;
    // The slice may stop the runner, or end its owner (a question it asks
    // runs events): it is held here, and the runner looked at afterwards.
    const Slice slice = m_slice;
    const QPointer<JobRunner> self(this);
    const bool more = slice(m_control);
    if (!self || !m_slicing || run != m_run)
        return;
    if (more) {
        QMetaObject::invokeMethod(
            this, [this, run] { nextSlice(run); }, Qt::QueuedConnection);
        return;
    }
    m_slicing = false;
    m_slice = {};
    sendLastReport();
}

void JobRunner::runInSlices(Slice slice)
{
    QEventLoop loop;
    connect(this, &JobRunner::finished, &loop, &QEventLoop::quit);
    startSlices(std::move(slice));
    loop.exec();
    if (isRunning())
        stop(); // as in run()
}

void JobRunner::cancel()
{
    m_ran = false;
    m_control.m_cancelled.store(true);
}

void JobRunner::ended()
{
    if (!m_thread)
        return;
    m_thread->wait();
    delete m_thread;
    m_thread = nullptr;
    sendLastReport();
}

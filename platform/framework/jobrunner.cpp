#include "jobrunner.h"

#include <QEventLoop>
#include <QMutexLocker>
#include <QThread>
#include <QWaitCondition>

#include <memory>

void JobControl::report(int percent, qint64 count, const QString &text)
{
    {
        QMutexLocker lock(&m_mutex);
        m_progress = {percent < 0 ? -1 : qMin(percent, 100), count, text};
    }
    // One delivery waits in the receiver's queue at most, and it reads the
    // latest report when it runs; the runner gives a report still unsent
    // when the work ends.
    m_unsent = true;
    if (!m_receiver || (m_sincePost.isValid() && !m_sincePost.hasExpired(ReportMs)) || m_posted.exchange(true))
        return;
    m_sincePost.start();
    m_unsent = false;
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
    m_control.m_deliver = [this] {
        const JobControl::Progress p = m_control.take();
        emit progressed(p.percent, p.count, p.text);
    };
}

JobRunner::~JobRunner() { stop(); }

void JobRunner::stop()
{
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
    m_control.m_sincePost.invalidate();
    m_control.m_unsent = false;
}

void JobRunner::sendLastReport()
{
    // A report the work made last may not have been sent: give it first.
    if (m_control.m_posted.load() || m_control.m_unsent) {
        const JobControl::Progress p = m_control.take();
        emit progressed(p.percent, p.count, p.text);
    }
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
}

void JobRunner::runInSlices(Slice slice)
{
    Q_ASSERT(!m_thread);
    begin();
    QEventLoop loop;
    connect(this, &JobRunner::finished, &loop, &QEventLoop::quit);
    // Each next call is queued behind what the last one posted (its
    // progress), so the events it caused are handled before it.
    std::function<void()> next = [&] {
        if (slice(m_control))
            QMetaObject::invokeMethod(this, next, Qt::QueuedConnection);
        else
            QMetaObject::invokeMethod(this, &JobRunner::sendLastReport, Qt::QueuedConnection);
    };
    QMetaObject::invokeMethod(this, next, Qt::QueuedConnection);
    loop.exec();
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

#include "jobrunner.h"

#include <QEventLoop>
#include <QMutexLocker>
#include <QThread>
#include <QWaitCondition>

#include <memory>

#ifdef Q_OS_LINUX
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace {

// The work yields to the frame when both want the processor: the user
// waits on the frame, not on the last percent of the work.
void yieldToTheFrame()
{
#ifdef Q_OS_LINUX
    const int self = int(::syscall(SYS_gettid));
    ::setpriority(PRIO_PROCESS, id_t(self), ::getpriority(PRIO_PROCESS, id_t(self)) + 5);
#endif
}

} // namespace

void JobControl::report(int percent, qint64 count, const QString &text)
{
    {
        QMutexLocker lock(&m_mutex);
        m_progress = {qBound(0, percent, 100), count, text};
    }
    // One delivery waits in the receiver's queue at most; it reads the
    // latest report when it runs.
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

JobRunner::JobRunner(QObject *parent) : QObject(parent)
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

void JobRunner::start(Work work)
{
    Q_ASSERT(!m_thread);
    m_control.m_cancelled.store(false);
    m_thread = QThread::create([this, work = std::move(work)] {
        yieldToTheFrame();
        work(m_control);
    });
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

void JobRunner::cancel() { m_control.m_cancelled.store(true); }

void JobRunner::ended()
{
    if (!m_thread)
        return;
    m_thread->wait();
    delete m_thread;
    m_thread = nullptr;
    // A report posted at the very end may still wait: give it first.
    if (m_control.m_posted.load()) {
        const JobControl::Progress p = m_control.take();
        emit progressed(p.percent, p.count, p.text);
    }
    emit finished();
}

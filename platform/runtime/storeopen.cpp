#include "storeopen.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QSet>
#include <QThread>
#include <QTimer>

void waitWithEvents(int ms)
{
    if (ms <= 0)
        return;
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread()) {
        QThread::msleep(ms);
        return;
    }
    // User input waits for the end of the wait: a click cannot start another
    // open of the same file, or close the window that is opening it.
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

namespace {

// The tables being opened on this thread (a wait lets timers run).
thread_local QSet<const StoreTable *> t_opening;

class Opening
{
public:
    explicit Opening(const StoreTable *t)
        : m_t(t)
    {
        t_opening.insert(t);
    }
    ~Opening() { t_opening.remove(m_t); }
    Opening(const Opening &) = delete;
    Opening &operator=(const Opening &) = delete;

private:
    const StoreTable *m_t;
};

StoreError openWithRetry(StoreTable &t, const QString &storedName, const QString &table, const StoreOpenPlan &plan)
{
    StoreError e = t.open(storedName, table, plan.mode);
    const bool refused = e.code == StoreCode::AccessDenied || (plan.retryWhenLocked && e.code == StoreCode::FileLocked);
    if (refused && plan.retryWaitMs > 0) {
        waitWithEvents(plan.retryWaitMs);
        e = t.open(storedName, table, plan.mode);
    }
    return e;
}

StoreOpenResult failed(StoreTable &t, const StoreError &e, StoreOpenStep step)
{
    // Someone else's open stays. The table holds no bulk write after a failed
    // open, so closing it has nothing to report.
    if (e.code != StoreCode::FileAlreadyOpen)
        (void)t.close();
    return {e, step};
}

} // namespace

StoreOpenResult openStoreTable(StoreTable &t, const QString &storedName, const QString &table,
                               const StoreOpenPlan &plan)
{
    if (t_opening.contains(&t))
        return {StoreError(StoreCode::FileLocked, QStringLiteral("the file is being opened")), StoreOpenStep::Open};
    Opening opening(&t);

    StoreOpenStep step = StoreOpenStep::Open;
    StoreError e = openWithRetry(t, storedName, table, plan);
    if (e.code == StoreCode::FileNotFound && plan.create) {
        e = t.create(storedName, table);
        if (!e.ok())
            return failed(t, e, StoreOpenStep::Create);
        step = StoreOpenStep::OpenCreated;
        e = openWithRetry(t, storedName, table, plan);
    }
    if (e.code == StoreCode::KeysNeedRebuilding) {
        if (!plan.confirmRebuild || !plan.confirmRebuild(e))
            return failed(t, e, StoreOpenStep::RebuildDeclined);
        e = t.rebuildKeys();
        if (!e.ok())
            return failed(t, e, StoreOpenStep::Rebuild);
    }
    if (!e.ok())
        return failed(t, e, step);
    return {e, step};
}

#include "busywait.h"
#include "waitcursor.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QStatusTipEvent>
#include <QThread>
#include <QWidget>

namespace {

int g_waitMs = 10000;

void showStatus(QWidget *widget, const QString &text)
{
    if (!widget)
        return;
    // A status-tip event climbs to the window whose status bar shows it.
    QStatusTipEvent e(text);
    QApplication::sendEvent(widget, &e);
}

} // namespace

int busyFileWait() { return g_waitMs; }

void setBusyFileWait(int ms) { g_waitMs = qMax(0, ms); }

QString busyFileStatus(const QString &file)
{
    return QStringLiteral("Waiting for %1 (in use by another program)...").arg(file);
}

StoreError retryWhileLocked(QWidget *widget, const QString &status, const std::function<StoreError()> &attempt)
{
    StoreError e = attempt();
    if (e.code != StoreCode::FileLocked)
        return e;
    QPointer<QWidget> guard(widget);
    QElapsedTimer waited;
    waited.start();
    WaitCursor wait;
    showStatus(guard, status);
    while (e.code == StoreCode::FileLocked && waited.elapsed() < g_waitMs) {
        // Repaints (the status text) only: no timer or queued call may run
        // into the caller's half-done read or write.
        QApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
        QThread::msleep(50);
        e = attempt();
    }
    showStatus(guard, QString());
    return e;
}

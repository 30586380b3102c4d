#include "busywait.h"
#include "waitcursor.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPointer>
#include <QStatusTipEvent>
#include <QTimer>
#include <QWidget>

namespace {

int g_waitMs = 10000;
constexpr int RetryMs = 50; // between tries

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
        // The frame goes on between tries (it paints, its timers run); the
        // user's input waits until the read or write is done, so nothing
        // the user does runs into it half-done.
        QEventLoop pause;
        QTimer::singleShot(RetryMs, &pause, &QEventLoop::quit);
        pause.exec(QEventLoop::ExcludeUserInputEvents);
        e = attempt();
    }
    showStatus(guard, QString());
    return e;
}

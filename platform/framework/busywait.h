#pragma once

#include "framework/framework_export.h"

#include "runtime/storeerror.h"

#include <QString>
#include <functional>

class QWidget;

// Waiting for a data file that another program holds for a moment (while it
// commits a batch of writes): a browse or a form runs its read or write again
// for a while before it reports the file as locked.
//
// Runs `attempt`; while it fails with FileLocked, runs it again, for up to
// busyFileWait() ms in all. Meanwhile the wait cursor shows and `status`
// shows in the status bar of the window that holds `widget` (may be null).
// Returns the last attempt's result. Between attempts the event loop runs
// (the frame paints, timers and queued calls run) but the user's input waits
// until the attempts are over, so nothing the user does runs into the
// caller's half-done read or write.
FRAMEWORK_EXPORT StoreError retryWhileLocked(QWidget *widget, const QString &status,
                                             const std::function<StoreError()> &attempt);

// How long retryWhileLocked() keeps trying (10 s unless set).
FRAMEWORK_EXPORT int busyFileWait();
FRAMEWORK_EXPORT void setBusyFileWait(int ms);

// "Waiting for Products (in use by another program)...": the status text
// while a file is waited for.
QString busyFileStatus(const QString &file);

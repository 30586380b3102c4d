#pragma once

#include "querykit.h"

// The installed progress and description interface; without one, the
// library's own.
QueryUi &queryUi();

// The library's own progress window and description form; without a widget
// application both are left out (descriptions kept as they are).
QueryUi &dialogQueryUi();

// The library's message with an OK button, and its question (returns the
// button chosen), through the process's message service on behalf of the
// window that has the focus, so that it cannot close under its own question.
void queryMessage(const QString &title, const QString &text, MessageIcon icon);
MessageAnswer queryQuestion(const QString &title, const QString &text, MessageIcon icon, int buttons,
                            MessageAnswer defaultButton);

// Shows the progress window of `text` for the lifetime of the object.
class ProgressScope
{
public:
    explicit ProgressScope(const QString &text) { queryUi().beginProgress(text); }
    ~ProgressScope() { queryUi().endProgress(); }
    ProgressScope(const ProgressScope &) = delete;
    ProgressScope &operator=(const ProgressScope &) = delete;
};

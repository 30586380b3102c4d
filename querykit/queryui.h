#pragma once

#include "querykit.h"

// The installed message and progress interface; without one, the one over
// the framework's dialog service.
QueryUi &queryUi();

// The interface over the framework's dialog service (messages, questions,
// the end of the program); without a widget application the progress window
// and the description form are left out (descriptions kept as they are).
QueryUi &dialogQueryUi();

// Shows the progress window of `text` for the lifetime of the object.
class ProgressScope
{
public:
    explicit ProgressScope(const QString &text) { queryUi().beginProgress(text); }
    ~ProgressScope() { queryUi().endProgress(); }
    ProgressScope(const ProgressScope &) = delete;
    ProgressScope &operator=(const ProgressScope &) = delete;
};

#pragma once

#include "querykit.h"

// The installed message and progress interface; never null.
QueryUi &queryUi();

// Shows the progress window of `text` for the lifetime of the object.
class ProgressScope
{
public:
    explicit ProgressScope(const QString &text) { queryUi().beginProgress(text); }
    ~ProgressScope() { queryUi().endProgress(); }
    ProgressScope(const ProgressScope &) = delete;
    ProgressScope &operator=(const ProgressScope &) = delete;
};

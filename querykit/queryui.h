#pragma once

#include "querykit.h"

// The installed message and progress interface. Without one: the dialog
// service's in a widget program, else stderr.
QueryUi &queryUi();

// The interface over the framework's dialog service.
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

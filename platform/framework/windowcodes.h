#pragma once

#include "runtime/record.h"

#include <functional>

// What a window operation tells the framework.
enum Outcome : int {
    OutcomeProceed = 0, // go on
    OutcomeFatal = 3,   // stop: the window does not open, or ends
    OutcomeCancel = 4,  // the operation was cancelled
    OutcomeHandled = 5, // done: e.g. a delete request answered without opening
};

// The request a caller hands to the window it calls.
enum Request : int {
    RequestNone = 0,
    RequestInsert = 1,
    RequestChange = 2,
    RequestDelete = 3,
    RequestSelect = 4,
};

// The response a window leaves when it ends.
enum Response : int {
    ResponseNone = 0,
    ResponseCompleted = 1,
    ResponseCancelled = 2,
};

// What a called window hands back to its caller: its response and a copy of
// the record it chose or saved (a null Record when it hands back none).
struct WindowResult
{
    int response = ResponseCancelled;
    Record record;
};

// The caller's continuation after a blocking call.
using Continuation = std::function<void(const WindowResult &)>;

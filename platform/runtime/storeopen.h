#pragma once

#include "runtime/runtime_export.h"

// The one routine that opens a table of a data file the way every user of
// the store does: open, create it when missing, try once more after a
// refused open, offer to rebuild keys that do not match. The file objects,
// the query store and the report definitions all open through it and only
// word their messages differently.

#include "storetable.h"

#include <functional>

// Waits `ms` milliseconds. On the application's thread the event loop goes
// on meanwhile (timers, queued calls, painting; not user input), so a wait
// for another open to settle never freezes the windows; elsewhere the thread
// sleeps. Code that calls this must expect timers and queued calls to run
// inside the call.
void waitWithEvents(int ms);

// How openStoreTable opens a table.
struct StoreOpenPlan
{
    int mode = OpenMode::SharedReadWrite;
    // Create the file (or the table in it) when the open finds it missing.
    bool create = false;
    // An open refused by another open's share mode (AccessDenied, and also
    // FileLocked when retryWhenLocked) waits this long (waitWithEvents) for
    // a racing open or close to settle and tries once more. 0: no retry.
    int retryWaitMs = 0;
    bool retryWhenLocked = false;
    // Asked when the keys do not match the declaration; true rebuilds them.
    // Unset: they are not rebuilt.
    std::function<bool(const StoreError &)> confirmRebuild;
};

// The step at which an open failed.
enum class StoreOpenStep {
    Open,            // the open itself (the file was there, or create was not set)
    Create,          // creating the missing file or table
    OpenCreated,     // opening what was just created
    RebuildDeclined, // the keys need rebuilding and the user said no
    Rebuild,         // rebuilding the keys
};

struct [[nodiscard]] StoreOpenResult
{
    StoreError error;                         // Ok when the table is open
    StoreOpenStep step = StoreOpenStep::Open; // where it failed
    bool ok() const { return error.ok(); }
};

// Opens table `table` of data file `storedName` into `t` as `plan` says.
// On failure `t` is closed, and the result says why and at which step; no
// message is shown here. While one call waits, another call for the same
// StoreTable (from a timer running in the wait) is refused with FileLocked
// rather than opening the table under the first.
RUNTIME_EXPORT StoreOpenResult openStoreTable(StoreTable &t, const QString &storedName, const QString &table,
                                              const StoreOpenPlan &plan);

#pragma once

#include "portdesk/import/importrun.h"
#include "runtime/storetable.h"

#include <QList>

#include <atomic>

// What the import tests read back and run: the records an import stored,
// and an import run to its end with no progress and no cancel.

// The records of the target's destination file in the order they were
// stored; empty when the file cannot be opened.
inline QList<Record> storedRecords(ImportTarget t)
{
    const ImportDestination &d = importDestination(t);
    StoreTable table(d.def);
    QList<Record> out;
    if (!table.open(d.storedName(), d.def->label).ok())
        return out;
    for (qint64 id = 1;; ++id) {
        Record r(d.def);
        if (!table.fetchRow(id, r).ok())
            break;
        out << r;
    }
    return out;
}

inline ImportOutcome runToEnd(const ImportJob &j)
{
    std::atomic_bool cancel = false;
    return runImport(j, {}, cancel);
}

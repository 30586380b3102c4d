#pragma once

#include "runtime/storetable.h"

#include <functional>
#include <thread>

// Another station at work on a data file: `work` runs on table `table` of
// the file `storedName`, opened (shared, read and write) on a thread of its
// own, so through a SQLite connection and a share lock of its own as another
// program's open would be; the table is closed before the call returns.
// Returns the open's error, else what `work` returns.
//
//   QVERIFY(asOtherStation(file->name(), def, "Things", [&](StoreTable &t) {
//       Record r;
//       StoreError e = t.fetchRow(row, r);
//       return e.ok() ? t.remove(r) : e;
//   }).ok());
inline StoreError asOtherStation(const QString &storedName, const TableDef *def, const QString &table,
                                 const std::function<StoreError(StoreTable &)> &work)
{
    StoreError result;
    std::thread station([&] {
        StoreTable t(def);
        result = t.open(storedName, table);
        if (result.ok())
            result = work(t);
    });
    station.join();
    return result;
}

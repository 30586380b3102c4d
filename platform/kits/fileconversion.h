#pragma once

#include "kits/kits_export.h"

// The file-conversion routines. The program registers its data files with
// their structure numbers at start-up and opens them through ds_FileOpen. Files are opened directly: a file stored with another
// structure number or layout is recognised (error 47) and left untouched,
// never converted or misread.

#include "runtime/record.h"
#include "runtime/sharelock.h"
#include "runtime/storeerror.h"
#include "runtime/storetable.h"

#include <QString>

// Registers a kind of data file by its short name ("Tps"). Only remembered.
KITS_EXPORT void ds_AddDriver(const QString &driver);
// Tells the routines to leave files of a kind alone ("AllFiles", 1). Only remembered.
KITS_EXPORT void ds_IgnoreDriver(const QString &driver, int ignore);
// Registers a data file: its prefix ("ven"), label ("Vendors"), declaration
// and the structure number its stored form must have.
KITS_EXPORT void ds_UsingFile(const QString &prefix, const QString &label, const TableDef &file, int structure);

// Opens `file` (its table named by its declaration's label) from the stored
// name in `mode` (OpenMode: 18 read-write deny all, 64 read-only deny none,
// 66 shared). Returns the runtime's error code: 0 open; 46 open, keys need
// rebuilding; 2 no such file; 52 already open; 5 refused by another open;
// 47 stored with another structure than registered or declared; 90 and
// others failures. `error` (optional) gets the code with its text.
KITS_EXPORT int ds_FileOpen(StoreTable &file, const QString &storedName, int mode, StoreError *error = nullptr);

// True when the label was registered; `structure` then gets its number.
KITS_EXPORT bool ds_RegisteredStructure(const QString &label, int *structure);

// Writes the example file of a data file: the data file's name with the
// extension ".tpe" ("/data/Products.tps" -> "/data/Products.tpe"), holding
// the tables and keys of `file`'s declaration and no records, as a repair
// starts from. The data file itself is only read, never opened in a mode
// and never changed; an example file already there is replaced. Returns:
//   "1"  no example written: the data file does not exist
//   "2"  the file is not a data file of the record store
//   "3"  writing the example failed; `error` gets why
//   otherwise the example file's path.
KITS_EXPORT QString ds_MakeTPE(const StoreTable &file, const QString &storedName, StoreError *error = nullptr);
// The example file's path for a data file's stored name.
QString ds_ExampleFileName(const QString &storedName);

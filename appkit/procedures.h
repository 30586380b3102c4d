#pragma once

#include "appkit/appkit_export.h"

#include "runtime/record.h"

#include <QString>
#include <functional>

class ProcedureWindow;

// The windows the frame opens by procedure name ("BrowseProducts",
// "RPTPaths", "FileMaintenance"). The parts of the program that build them
// register a factory at start-up, before the frame opens; a command whose
// procedure has no factory stays disabled.
using ProcedureFactory = std::function<ProcedureWindow *()>;

// Registers (or, with an empty factory, removes) the factory of `name`.
APPKIT_EXPORT void registerProcedure(const QString &name, ProcedureFactory factory);
// True when `name` has a factory.
APPKIT_EXPORT bool hasProcedure(const QString &name);
// A new window of procedure `name` (owned by the caller), or null when none
// is registered.
APPKIT_EXPORT ProcedureWindow *createProcedure(const QString &name);

// Windows that other windows call with a request and a record: update forms
// ("UpdateVendors", with RequestInsert/Change/Delete and the browse's copy of
// the record) and pick lists ("SelectVendorsMFG", with RequestSelect and the
// record to position on). Registered by the parts that build them, so a
// window can call another without linking to it.
using RecordProcedureFactory = std::function<ProcedureWindow *(int request, const Record &record)>;

APPKIT_EXPORT void registerRecordProcedure(const QString &name, RecordProcedureFactory factory);
APPKIT_EXPORT bool hasRecordProcedure(const QString &name);
// A new window of procedure `name`, or null when none is registered: the
// caller then reports stock message "Procedure not defined" with the name.
APPKIT_EXPORT ProcedureWindow *createRecordProcedure(const QString &name, int request, const Record &record);

// Reports stock message "Procedure not defined" naming `name`, as a call of a
// procedure that does not exist does.
APPKIT_EXPORT void reportProcedureNotDefined(const QString &name);
// createRecordProcedure, reporting "Procedure not defined" when `name` has
// no factory (null is then returned).
APPKIT_EXPORT ProcedureWindow *openRecordProcedure(const QString &name, int request, const Record &record);

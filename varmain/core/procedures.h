#pragma once

#include <QString>
#include <functional>

class ProcedureWindow;

// The windows the frame opens by procedure name ("BrowseProducts",
// "RPTPaths", "FileMaintenance"). The parts of the program that build them
// register a factory at start-up, before the frame opens; a command whose
// procedure has no factory stays disabled.
using ProcedureFactory = std::function<ProcedureWindow *()>;

// Registers (or, with an empty factory, removes) the factory of `name`.
void registerProcedure(const QString &name, ProcedureFactory factory);
// True when `name` has a factory.
bool hasProcedure(const QString &name);
// A new window of procedure `name` (owned by the caller), or null when none
// is registered.
ProcedureWindow *createProcedure(const QString &name);

#pragma once

#include "appkit/appkit_export.h"

#include <QString>

// What both programs' start-up and close-down share.
//
// The folder that is current when a program starts is its start-up folder:
// its INI file, the kit option files, "PATHS" and "CURRENCY" live there, and
// the program never changes its current folder.

// The first steps of a program's start-up, in this order: the start-up
// folder is captured, the end of the program (programCannotGoOn, from a stock
// message or a library, ends it cleanly through requestProgramEnd), and the
// program's INI file Glo::ini on `iniName` in the start-up folder.
APPKIT_EXPORT void startProgramShell(const QString &iniName);
// The last steps of a program: the end handler goes.
APPKIT_EXPORT void closeProgramShell();

// `name` in the start-up folder.
APPKIT_EXPORT QString startupFile(const QString &name);

// Ends the program after a message it cannot go on from: the frame closes
// its windows and ends (later, from the event loop); before the frame opens
// the frame is not run at all.
APPKIT_EXPORT void requestProgramEnd();
// True once requestProgramEnd() ran (until startProgramShell() runs again).
APPKIT_EXPORT bool programEndRequested();

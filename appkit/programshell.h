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
// message or a library, ends it cleanly through requestProgramEnd), the
// signals that end a session from outside, and the program's INI file
// Glo::ini on `iniName` in the start-up folder.
//
// SIGTERM (a shutdown, `kill`), SIGHUP (the terminal or the session gone)
// and SIGINT (Ctrl+C in the terminal it was started from) end the program
// in order, from its event loop: the frame ends as at the end of a desktop
// session that allows no questions (AppFrame::endSession(false)), open
// questions and dialogs go away unanswered, long work stops as its Cancel
// stops it and the windows and data files are closed, so that nothing is
// left beside a data file that "Exit Program" would not leave. Further
// signals while it ends change nothing. Needs the application object.
APPKIT_EXPORT void startProgramShell(const QString &iniName);
// The last steps of a program: the end handler goes, and the signals take
// their former handling again.
APPKIT_EXPORT void closeProgramShell();

// The signal that ended the program (SIGTERM, SIGHUP, SIGINT); 0 when none
// did.
APPKIT_EXPORT int programEndSignal();
// A program's very last step, after closeProgramShell(): where a signal
// ended it, the process ends by that signal (its default handling), so that
// whoever sent it sees the program end by it. Returns when none did.
APPKIT_EXPORT void endByProgramEndSignal();

// `name` in the start-up folder.
APPKIT_EXPORT QString startupFile(const QString &name);

// Ends the program after a message it cannot go on from: the frame closes
// its windows and ends (later, from the event loop); before the frame opens
// the frame is not run at all.
APPKIT_EXPORT void requestProgramEnd();
// True once requestProgramEnd() ran (until startProgramShell() runs again).
APPKIT_EXPORT bool programEndRequested();

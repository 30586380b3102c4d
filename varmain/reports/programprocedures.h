#pragma once

// Registers every procedure the main program's frame, menus and toolbar can
// start, and installs the program's preview manager. Called once at start-up,
// before the frame opens.
void registerProgramProcedures();

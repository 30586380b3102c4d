#pragma once

#include "appkit/programshell.h"

#include <QString>

// The life of the main program's process.
//
// ProgramStart() prepares the process-wide services in a fixed order, runs
// the frame until the user leaves the program, and releases what it
// prepared. The folder that is current when the program starts is its
// start-up folder: the program's INI file "vrnhscrv.ini", the kit option
// files, "PATHS" and "CURRENCY" live there, and the program never changes its
// current folder.
void ProgramStart();

// The steps before the frame, in this order: the end of the program
// (programCannotGoOn, from a stock message or a library, ends it cleanly
// through requestProgramEnd), the INI file, DictionaryInit, the data
// files handed to the file-conversion library (once per process), the kit
// option files "GCALC.INI" and "GCAL.INI", the query library's store folder
// (the data path, read at every use) and its texts, the states list, and
// the report library's definition file (no data path yet).
void programStartUp();
// The steps after the frame: DictionaryKill, then the error reporter and the
// end handler go.
void programCloseDown();

// Hands the report library its definition file (REPWIZINIT) and remembers
// the name handed over.
void nameReportDefinitions(const QString &name);
QString reportDefinitionsName();

// The program's INI file name in the start-up folder.
QString programIniPath();

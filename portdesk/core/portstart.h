#pragma once

#include "appkit/programshell.h"

#include <QString>

// Shown before each import while set (1 from start-up on): the import
// wizards first show their warning window.
extern int Glo_impwarning;

namespace portdesk {

// The life of the import/export program's process.
//
// ProgramStart() prepares the process-wide services in a fixed order, runs
// the frame until the user leaves the program, and releases what it
// prepared. The folder that is current when the program starts is its
// start-up folder: the program's INI file "VRNHimx.ini", the kit option
// files, the work file, "PATHS" and "CURRENCY" live there, and the program
// never changes its current folder.
void ProgramStart();

// The steps before the frame, in this order: the end of the program and the
// INI file "VRNHimx.ini" (programshell.h),
// DictionaryInit and WorkFileInit (the shared files, the work file "dorvad"
// with every missing table made, the import sources), Glo_impwarning, the
// kit option files "GCALC.INI" and "GCAL.INI" in the start-up folder, the
// query library's store folder (the data path, read at every use) and its
// texts, and the export folders made whole (exportfolders.h).
void programStartUp();
// The steps after the frame: WorkFileKill and DictionaryKill, then the error
// reporter and the end handler go.
void programCloseDown();

// The program's INI file name in the start-up folder.
QString programIniPath();

} // namespace portdesk

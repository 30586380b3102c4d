#pragma once

// The query and report libraries show their messages, questions and progress
// through services of the host. These route them to the program's dialog
// service (so tests script them like any other question); a library that
// cannot go on ends the program as a stock message would
// (requestProgramEnd). Installed by the start-up, removed at close-down.
void installLibraryServices();
void removeLibraryServices();

#pragma once

class QPrinter;

// The printer the program's reports print on (the process's one printer,
// globalprinter.h); "P&rint Setup..." sets it up.
QPrinter &programPrinter();

#include "programprinter.h"

#include "globalprinter.h"

QPrinter &programPrinter()
{
    // The process's one printer: what "P&rint Setup..." sets is what the
    // reports print with and save and restore around a run.
    return GlobalPrinter::instance().printer();
}

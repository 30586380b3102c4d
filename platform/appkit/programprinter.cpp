#include "programprinter.h"

#include "globalprinter.h"

QPrinter &programPrinter() { return GlobalPrinter::instance().printer(); }

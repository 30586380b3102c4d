#include "programprinter.h"

#include "framework/globalprinter.h"

QPrinter &programPrinter() { return GlobalPrinter::instance().printer(); }

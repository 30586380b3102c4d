#include "programprinter.h"

#include <QCoreApplication>
#include <QPrinter>

namespace {

QPrinter *g_printer = nullptr;

void releasePrinter()
{
    delete g_printer;
    g_printer = nullptr;
}

} // namespace

QPrinter &programPrinter()
{
    if (!g_printer) {
        g_printer = new QPrinter;
        qAddPostRoutine(releasePrinter);
    }
    return *g_printer;
}

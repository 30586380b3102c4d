// List formats: any text is parsed; what a parsed format writes out parses
// again to the same format.
#include "runtime/listformat.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const std::optional<ListFormat> format = ListFormat::parse(text);
    if (!format)
        return 0;
    format->headers();
    const QString written = format->toString();
    const std::optional<ListFormat> again = ListFormat::parse(written);
    if (!again || again->toString() != written) {
        std::fprintf(stderr, "\"%s\" is written as \"%s\", which reads as \"%s\"\n", qPrintable(text),
                     qPrintable(written), again ? qPrintable(again->toString()) : "nothing");
        std::abort();
    }
    return 0;
}

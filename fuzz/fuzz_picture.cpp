// Pictures: the input is a picture, a line break and a value. Any picture is
// parsed and used on the text as typed; for a number picture, what a value
// is shown as must read back as that value (at the picture's places, or
// whole when it is too long for them).
#include "runtime/picture.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString input = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const qsizetype br = input.indexOf(u'\n');
    const QStringView picture = br < 0 ? QStringView(input) : QStringView(input).first(br);
    const QStringView value = br < 0 ? QStringView() : QStringView(input).sliced(br + 1);
    const std::optional<Picture> p = Picture::parse(picture);
    if (!p)
        return 0;
    p->format(value);
    (void)p->parseText(value); // only looking for crashes
    (void)p->parseNumber(value);
    if (!p->isNumeric())
        return 0;
    const std::optional<Decimal> number = Decimal::parseRounded(value);
    if (!number)
        return 0;
    const QString shown = p->format(*number);
    const std::optional<Decimal> back = p->parseNumber(shown);
    const Decimal expected = number->rescaled(p->places()).value_or(*number);
    if (!back || !(*back == expected)) {
        std::fprintf(stderr, "picture %s shows %s as \"%s\", which reads back as %s\n", qPrintable(picture.toString()),
                     qPrintable(number->toString()), qPrintable(shown),
                     back ? qPrintable(back->toString()) : "nothing");
        std::abort();
    }
    return 0;
}

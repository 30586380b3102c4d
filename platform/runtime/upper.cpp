#include "upper.h"

void runtimeUpperInto(QStringView text, QString &out)
{
    const qsizetype n = text.size();
    out.resize(n);
    char16_t *d = reinterpret_cast<char16_t *>(out.data());
    const char16_t *s = reinterpret_cast<const char16_t *>(text.data());
    qsizetype i = 0;
    for (; i < n && s[i] < 0x80; ++i) // ASCII: the common case
        d[i] = (s[i] >= u'a' && s[i] <= u'z') ? char16_t(s[i] - 32) : s[i];
    qsizetype o = i;
    while (i < n) {
        char32_t c = s[i++];
        if (QChar::isHighSurrogate(c) && i < n && QChar::isLowSurrogate(s[i]))
            c = QChar::surrogateToUcs4(char16_t(c), s[i++]);
        else if (QChar::isSurrogate(c)) {
            d[o++] = char16_t(c);
            continue;
        }
        const char32_t up = c < 0x80 ? ((c >= U'a' && c <= U'z') ? c - 32 : c) : QChar::toUpper(c);
        if (QChar::requiresSurrogates(up)) {
            if (o + 2 > out.size()) { // a mapping that grows the text (none known)
                out.resize(o + 2 + (n - i));
                d = reinterpret_cast<char16_t *>(out.data());
            }
            d[o++] = QChar::highSurrogate(up);
            d[o++] = QChar::lowSurrogate(up);
        } else {
            if (o + 1 > out.size()) {
                out.resize(o + 1 + (n - i));
                d = reinterpret_cast<char16_t *>(out.data());
            }
            d[o++] = char16_t(up);
        }
    }
    out.resize(o);
}

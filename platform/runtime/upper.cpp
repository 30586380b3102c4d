#include "upper.h"

#include <algorithm>

namespace {

// Upper-cases the code point that starts at s[i] into d[0] (and d[1] for a
// surrogate pair). Returns the number of code units taken and written: 1 or 2.
inline qsizetype upperAt(const QChar *s, qsizetype i, qsizetype n, char16_t *d)
{
    const char16_t c = s[i].unicode();
    if (c < 0x80) {
        d[0] = (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c;
        return 1;
    }
    if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(s[i + 1].unicode())) {
        const char16_t low = s[i + 1].unicode();
        const char32_t up = QChar::toUpper(QChar::surrogateToUcs4(c, low));
        if (QChar::requiresSurrogates(up)) {
            d[0] = QChar::highSurrogate(up);
            d[1] = QChar::lowSurrogate(up);
        } else {
            d[0] = c;
            d[1] = low;
        }
        return 2;
    }
    if (QChar::isSurrogate(c)) { // a lone half: left as it is
        d[0] = c;
        return 1;
    }
    const char32_t up = QChar::toUpper(char32_t(c));
    d[0] = up <= 0xFFFF ? char16_t(up) : c;
    return 1;
}

} // namespace

void runtimeUpperInto(QStringView text, QString &out)
{
    const qsizetype n = text.size();
    out.resize(n);
    char16_t *d = reinterpret_cast<char16_t *>(out.data());
    const QChar *s = text.data();
    for (qsizetype i = 0; i < n;)
        i += upperAt(s, i, n, d + i);
}

QString runtimeUpper(QStringView text)
{
    QString out;
    runtimeUpperInto(text, out);
    return out;
}

int runtimeCompareNoCase(QStringView a, QStringView b)
{
    // Both texts keep their length when upper-cased, so comparing them unit
    // by unit as they are mapped is comparing the upper-cased texts.
    const qsizetype n = std::min(a.size(), b.size());
    char16_t ua[2], ub[2];
    qsizetype sa = 0, sb = 0; // where the mapped code point of a and b starts
    qsizetype ka = 0, kb = 0; // its length in units
    for (qsizetype i = 0; i < n; ++i) {
        if (i >= sa + ka) {
            sa = i;
            ka = upperAt(a.data(), i, a.size(), ua);
        }
        if (i >= sb + kb) {
            sb = i;
            kb = upperAt(b.data(), i, b.size(), ub);
        }
        const char16_t x = ua[i - sa];
        const char16_t y = ub[i - sb];
        if (x != y)
            return x < y ? -1 : 1;
    }
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}

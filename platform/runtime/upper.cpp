#include "upper.h"

#include <algorithm>
#include <bit>
#include <cstring>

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
        const char32_t up = runtimeUpperChar(c);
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

QString runtimeUpper(QStringView text)
{
    QString out;
    runtimeUpperInto(text, out);
    return out;
}

namespace {

// Reads one code point of UTF-8 at s[i], advancing i. A malformed byte is
// taken as a code point of its own above the Unicode range, so malformed text
// still sorts consistently.
char32_t decodeUtf8(const unsigned char *s, int n, int &i)
{
    const unsigned char b = s[i++];
    if (b < 0x80)
        return b;
    int extra = 0;
    char32_t c = 0;
    if ((b & 0xE0) == 0xC0) {
        extra = 1;
        c = b & 0x1F;
    } else if ((b & 0xF0) == 0xE0) {
        extra = 2;
        c = b & 0x0F;
    } else if ((b & 0xF8) == 0xF0) {
        extra = 3;
        c = b & 0x07;
    } else {
        return 0x110000 + b;
    }
    if (i + extra > n)
        return 0x110000 + b;
    for (int k = 0; k < extra; ++k) {
        const unsigned char cb = s[i + k];
        if ((cb & 0xC0) != 0x80)
            return 0x110000 + b;
        c = (c << 6) | (cb & 0x3F);
    }
    i += extra;
    return c;
}

char32_t decodeUtf16(QStringView s, qsizetype &i)
{
    const char16_t u = s[i++].unicode();
    if (QChar::isHighSurrogate(u) && i < s.size() && QChar::isLowSurrogate(s[i].unicode()))
        return QChar::surrogateToUcs4(u, s[i++].unicode());
    return u;
}

// Compares `a` and `b` code point by code point, each mapped by `map` first:
// the one order of text, with or without the key's upper-casing.
template<typename Map>
int compareCodePoints(QStringView a, QStringView b, Map map)
{
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const char16_t ua = a[i].unicode(), ub = b[j].unicode();
        if ((ua | ub) < 128) {
            const int d = int(map(ua)) - int(map(ub));
            if (d)
                return d;
            ++i;
            ++j;
            continue;
        }
        const char32_t ca = map(decodeUtf16(a, i));
        const char32_t cb = map(decodeUtf16(b, j));
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    return (i < a.size()) - (j < b.size());
}

} // namespace

int runtimeCompareUpper(QStringView a, QStringView b)
{
    return compareCodePoints(a, b, [](char32_t c) { return runtimeUpperChar(c); });
}

int runtimeCompareCodePoints(QStringView a, QStringView b)
{
    return compareCodePoints(a, b, [](char32_t c) { return c; });
}

int runtimeCompareUpperUtf8(const char *pa, int na, const char *pb, int nb)
{
    const auto *a = reinterpret_cast<const unsigned char *>(pa);
    const auto *b = reinterpret_cast<const unsigned char *>(pb);
    // Bytes the two have in common compare equal: the comparison starts
    // where they differ (a key's values share their start, as a rule), at
    // the first byte of the character there. Every byte that is no
    // continuation byte begins a character of its own (a malformed one
    // too), so the characters before it read the same in both.
    int i = 0;
    const int common = std::min(na, nb);
    for (; i + 8 <= common; i += 8) { // eight bytes at a time while they agree
        quint64 wa, wb;
        std::memcpy(&wa, a + i, sizeof wa);
        std::memcpy(&wb, b + i, sizeof wb);
        if (const quint64 differ = wa ^ wb) {
            // The first byte that differs, in memory order.
            const int bit
                = std::endian::native == std::endian::little ? std::countr_zero(differ) : std::countl_zero(differ);
            i += bit / 8;
            break;
        }
    }
    while (i < common && a[i] == b[i])
        ++i;
    const auto continues = [](const unsigned char *s, int n, int at) { return at < n && (s[at] & 0xC0) == 0x80; };
    while (i > 0 && (continues(a, na, i) || continues(b, nb, i)))
        --i;
    int j = i;
    while (i < na && j < nb) {
        const unsigned char ca = a[i], cb = b[j];
        if ((ca | cb) < 0x80) {
            const int d = int(runtimeUpperChar(ca)) - int(runtimeUpperChar(cb));
            if (d)
                return d;
            ++i;
            ++j;
            continue;
        }
        const char32_t ua = runtimeUpperChar(decodeUtf8(a, na, i));
        const char32_t ub = runtimeUpperChar(decodeUtf8(b, nb, j));
        if (ua != ub)
            return ua < ub ? -1 : 1;
    }
    return (i < na) - (j < nb);
}

#include "runtimeupper.h"

#include <QChar>
#include <array>

namespace {

constexpr std::array<unsigned char, 128> makeAsciiUpper()
{
    std::array<unsigned char, 128> t{};
    for (int i = 0; i < 128; ++i)
        t[size_t(i)] = (i >= 'a' && i <= 'z') ? char(i - 32) : char(i);
    return t;
}
constexpr std::array<unsigned char, 128> AsciiUpper = makeAsciiUpper();

char32_t upperCodePoint(char32_t c)
{
    return c < 128 ? AsciiUpper[c] : char32_t(QChar::toUpper(c));
}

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

} // namespace

QString runtimeUpper(QStringView text)
{
    QString out(text.size(), Qt::Uninitialized);
    char16_t *d = reinterpret_cast<char16_t *>(out.data());
    qsizetype i = 0;
    const qsizetype n = text.size();
    for (; i < n; ++i) {
        const char16_t u = text[i].unicode();
        if (u >= 128)
            break;
        d[i] = AsciiUpper[u];
    }
    if (i == n)
        return out;
    out.truncate(i);
    while (i < n) {
        const char32_t c = upperCodePoint(decodeUtf16(text, i));
        if (QChar::requiresSurrogates(c)) {
            out.append(QChar(QChar::highSurrogate(c)));
            out.append(QChar(QChar::lowSurrogate(c)));
        } else {
            out.append(QChar(char16_t(c)));
        }
    }
    return out;
}

int runtimeCompareUpper(QStringView a, QStringView b)
{
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const char16_t ua = a[i].unicode(), ub = b[j].unicode();
        if ((ua | ub) < 128) {
            const int d = int(AsciiUpper[ua]) - int(AsciiUpper[ub]);
            if (d)
                return d;
            ++i;
            ++j;
            continue;
        }
        const char32_t ca = upperCodePoint(decodeUtf16(a, i));
        const char32_t cb = upperCodePoint(decodeUtf16(b, j));
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    return (i < a.size()) - (j < b.size());
}

int runtimeCompareUpperUtf8(const char *pa, int na, const char *pb, int nb)
{
    const auto *a = reinterpret_cast<const unsigned char *>(pa);
    const auto *b = reinterpret_cast<const unsigned char *>(pb);
    int i = 0, j = 0;
    while (i < na && j < nb) {
        const unsigned char ca = a[i], cb = b[j];
        if ((ca | cb) < 0x80) {
            const int d = int(AsciiUpper[ca]) - int(AsciiUpper[cb]);
            if (d)
                return d;
            ++i;
            ++j;
            continue;
        }
        const char32_t ua = upperCodePoint(decodeUtf8(a, na, i));
        const char32_t ub = upperCodePoint(decodeUtf8(b, nb, j));
        if (ua != ub)
            return ua < ub ? -1 : 1;
    }
    return (i < na) - (j < nb);
}

#include "decimal.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

constexpr qint64 kPow10[] = {1LL,
                             10LL,
                             100LL,
                             1000LL,
                             10000LL,
                             100000LL,
                             1000000LL,
                             10000000LL,
                             100000000LL,
                             1000000000LL,
                             10000000000LL,
                             100000000000LL,
                             1000000000000LL,
                             10000000000000LL,
                             100000000000000LL,
                             1000000000000000LL,
                             10000000000000000LL,
                             100000000000000000LL,
                             1000000000000000000LL};

bool mulOverflow(qint64 a, qint64 b, qint64 *out) { return __builtin_mul_overflow(a, b, out); }

// Intermediate results are held in 128 bits: the product of two units, or
// units raised by up to 10^18, always fits.
using Wide = __int128;
constexpr Wide kMaxUnits = std::numeric_limits<qint64>::max();

Wide wideAbs(Wide v) { return v < 0 ? -v : v; }

Wide widePow10(int n)
{
    Wide p = 1;
    while (n-- > 0)
        p *= 10;
    return p;
}

// num / den rounded half away from zero; den is not zero.
Wide roundedQuotient(Wide num, Wide den)
{
    Wide q = num / den;
    if (wideAbs(num % den) * 2 >= wideAbs(den))
        q += (num < 0) != (den < 0) ? -1 : 1;
    return q;
}

// units / 10^places as a Decimal: exact when it fits (at most `maxPlaces`
// places and 64 bits of units), otherwise rounded once, half away from zero,
// to the most places that do fit. nullopt when not even the whole part fits.
std::optional<Decimal> fitted(Wide units, int places, int maxPlaces = Decimal::MaxDigits)
{
    maxPlaces = std::clamp(maxPlaces, 0, Decimal::MaxDigits);
    for (int drop = std::max(0, places - maxPlaces); drop <= places; ++drop) {
        // 10^38 is beyond 128 bits, and every value held rounds to 0 there.
        const Wide r = drop == 0 ? units : drop > 37 ? Wide(0) : roundedQuotient(units, widePow10(drop));
        if (wideAbs(r) <= kMaxUnits)
            return Decimal(qint64(r), places - drop);
    }
    return std::nullopt;
}

// Reads a number; `round` says what happens to decimal digits that do not
// fit (beyond `maxPlaces`, or beyond 64 bits of units): rounded away, half
// away from zero, or the text refused.
std::optional<Decimal> parseNumber(QStringView text, int maxPlaces, bool round)
{
    maxPlaces = std::clamp(maxPlaces, 0, Decimal::MaxDigits);
    text = text.trimmed();
    if (text.isEmpty())
        return Decimal();
    QString plain;
    if (text.contains(u',')) {
        const std::optional<QString> digits = Decimal::ungrouped(text);
        if (!digits)
            return std::nullopt;
        plain = *digits;
        text = plain;
    }
    bool neg = false;
    qsizetype i = 0;
    if (text[0] == u'-' || text[0] == u'+') {
        neg = text[0] == u'-';
        ++i;
    }
    Wide units = 0;
    int places = 0;
    int roundingDigit = -1; // the first decimal digit that did not fit
    bool point = false;
    bool any = false;
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'.' && !point) {
            point = true;
            continue;
        }
        if (c < u'0' || c > u'9')
            return std::nullopt;
        any = true;
        const int digit = c.unicode() - u'0';
        if (roundingDigit >= 0)
            continue; // past the digits kept and the one that rounds
        const Wide next = units * 10 + digit;
        if (!point) {
            if (next > kMaxUnits)
                return std::nullopt;
            units = next;
        } else if (places < maxPlaces && next <= kMaxUnits) {
            units = next;
            ++places;
        } else if (!round) {
            return std::nullopt;
        } else {
            roundingDigit = digit;
        }
    }
    if (!any)
        return std::nullopt;
    if (roundingDigit >= 5) {
        if (units + 1 <= kMaxUnits) {
            ++units;
        } else {
            // One place fewer: its dropped digit is the last one kept.
            if (places == 0)
                return std::nullopt;
            units = units / 10 + (units % 10 >= 5 ? 1 : 0);
            --places;
        }
    }
    return Decimal(qint64(neg ? -units : units), places);
}

// A number in exponent form ("1.2345678900E+003", " 1.111049E-01", "-5e2"),
// as statistics packages and spreadsheets write them, as the same number
// written out in plain digits ("1234.5678900", "0.1111049", "-500"); the
// text as it is for anything else, which then reads as no number. Digits beyond the first place dropped by
// rounding are not written out: a tiny exponent gives zeros enough to round
// to 0, a large one more whole digits than any Decimal holds.
QString withoutExponent(QStringView text, int maxPlaces)
{
    const qsizetype e = std::max(text.indexOf(u'e'), text.indexOf(u'E'));
    if (e <= 0 || e == text.size() - 1)
        return text.toString();
    QStringView mantissa = text.first(e);
    QStringView exponentText = text.sliced(e + 1);
    // The exponent: a sign at most, then digits ("1e+-2", "1e 2" are no number).
    const qsizetype signs = exponentText.front() == u'+' || exponentText.front() == u'-' ? 1 : 0;
    if (exponentText.size() == signs
        || std::any_of(exponentText.begin() + signs, exponentText.end(), [](QChar c) { return c < u'0' || c > u'9'; }))
        return text.toString();
    bool ok = false;
    const int exponent = exponentText.toInt(&ok);
    if (!ok)
        return text.toString();
    QString sign;
    if (!mantissa.isEmpty() && (mantissa.front() == u'-' || mantissa.front() == u'+')) {
        sign = mantissa.front();
        mantissa = mantissa.sliced(1);
    }
    const qsizetype point = mantissa.indexOf(u'.');
    QString digits = mantissa.toString();
    if (point >= 0)
        digits.remove(point, 1);
    if (digits.isEmpty() || digits.contains(u'.'))
        return text.toString();
    for (const QChar c : std::as_const(digits))
        if (c < u'0' || c > u'9')
            return text.toString();
    // Where the point lies in the digits once the exponent has moved it.
    const qint64 whole = qint64(point >= 0 ? point : mantissa.size()) + exponent;
    const qint64 room = Decimal::MaxDigits + 2; // digits enough to hold or to overflow
    if (whole > qint64(digits.size())) {
        if (whole - digits.size() > room)
            return digits.count(u'0') == digits.size() ? QStringLiteral("0") : QStringLiteral("9").repeated(room);
        return sign + digits + QString(whole - digits.size(), u'0');
    }
    if (whole < 0) {
        const qint64 zeros = std::min<qint64>(-whole, maxPlaces + 1);
        return sign + QStringLiteral("0.") + QString(zeros, u'0') + digits;
    }
    return sign + digits.first(whole) + u'.' + digits.sliced(whole);
}

} // namespace

std::optional<Decimal> Decimal::parse(QStringView text) { return parseNumber(text, MaxDigits, false); }

std::optional<Decimal> Decimal::parseRounded(QStringView text, int maxPlaces)
{
    // Plain digits first: the exponent form is looked for only in text
    // that is no plain number.
    if (const auto plain = parseNumber(text, maxPlaces, true))
        return plain;
    text = text.trimmed();
    if (!text.contains(u'e') && !text.contains(u'E'))
        return std::nullopt;
    return parseNumber(withoutExponent(text, std::clamp(maxPlaces, 0, MaxDigits)), maxPlaces, true);
}

std::optional<QString> Decimal::ungrouped(QStringView text, QChar separator, QChar point, int impliedPlaces)
{
    if (!text.contains(separator))
        return text.toString();
    qsizetype wholeEnd = point.isNull() ? -1 : text.indexOf(point);
    if (wholeEnd < 0)
        wholeEnd = qMax<qsizetype>(0, text.size() - qMax(0, impliedPlaces));
    if (text.indexOf(separator, wholeEnd) >= 0)
        return std::nullopt; // in the fraction, or standing for the point
    qsizetype i = 0;
    if (i < wholeEnd && (text[i] == u'-' || text[i] == u'+'))
        ++i;
    qsizetype group = 0; // characters since the last separator
    bool first = true;
    for (; i < wholeEnd; ++i) {
        if (text[i] != separator) {
            ++group;
            continue;
        }
        if (group == 0 || group > 3 || (!first && group != 3))
            return std::nullopt;
        first = false;
        group = 0;
    }
    if (group != 3)
        return std::nullopt; // the last group before the point is three digits
    QString out = text.toString();
    out.remove(separator);
    return out;
}

std::optional<Decimal> Decimal::rescaled(int places) const
{
    if (places < 0 || places > MaxDigits)
        return std::nullopt;
    if (places == m_places)
        return *this;
    if (places > m_places) {
        qint64 out;
        if (mulOverflow(m_units, kPow10[places - m_places], &out))
            return std::nullopt;
        return Decimal(out, places);
    }
    const qint64 div = kPow10[m_places - places];
    qint64 q = m_units / div;
    const qint64 r = m_units % div;
    if (std::llabs(r) * 2 >= div)
        q += m_units < 0 ? -1 : 1;
    return Decimal(q, places);
}

bool Decimal::fits(int digits, int places) const
{
    auto r = rescaled(places);
    if (!r || digits < 0 || digits > MaxDigits)
        return false;
    const qint64 u = r->units();
    return u > -kPow10[digits] && u < kPow10[digits];
}

QString Decimal::toString() const
{
    char text[MaxTextLength];
    return QString::fromLatin1(text, toLatin1(text));
}

int Decimal::toLatin1(char *out) const
{
    Q_ASSERT(m_places >= 0 && m_places <= MaxDigits);
    const bool neg = m_units < 0;
    // Built from the magnitude as unsigned so INT64_MIN cannot overflow;
    // at least one digit before the point.
    quint64 mag = neg ? quint64(0) - quint64(m_units) : quint64(m_units);
    char digits[MaxTextLength]; // last digit first
    int count = 0;
    do {
        digits[count++] = char('0' + mag % 10);
        mag /= 10;
    } while (mag != 0 || count <= m_places);
    int length = 0;
    if (neg)
        out[length++] = '-';
    for (int k = count - 1; k >= 0; --k) {
        out[length++] = digits[k];
        if (k == m_places && k > 0)
            out[length++] = '.';
    }
    return length;
}

double Decimal::toDouble() const { return double(m_units) / double(kPow10[m_places]); }

qint64 Decimal::toInteger() const { return m_units / kPow10[m_places]; }

std::optional<Decimal> Decimal::plus(const Decimal &o) const
{
    const int p = std::max(m_places, o.m_places);
    const Wide a = Wide(m_units) * widePow10(p - m_places);
    const Wide b = Wide(o.m_units) * widePow10(p - o.m_places);
    return fitted(a + b, p);
}

std::optional<Decimal> Decimal::minus(const Decimal &o) const
{
    const int p = std::max(m_places, o.m_places);
    const Wide a = Wide(m_units) * widePow10(p - m_places);
    const Wide b = Wide(o.m_units) * widePow10(p - o.m_places);
    return fitted(a - b, p);
}

std::optional<Decimal> Decimal::times(const Decimal &o, int maxPlaces) const
{
    return fitted(Wide(m_units) * Wide(o.m_units), m_places + o.m_places, maxPlaces);
}

std::optional<Decimal> Decimal::dividedBy(const Decimal &o, int places) const
{
    if (o.m_units == 0 || places < 0 || places > MaxDigits)
        return std::nullopt;
    // value = (a / 10^pa) / (b / 10^pb); result units = value * 10^places
    //       = a * 10^(places + pb - pa) / b, rounded.
    const bool negative = (m_units < 0) != (o.m_units < 0);
    const Wide a = wideAbs(m_units);
    Wide b = wideAbs(o.m_units);
    const int shift = places + o.m_places - m_places;
    Wide q;
    if (shift <= 0) {
        // b * 10^18 at most: fits.
        q = roundedQuotient(a, b * widePow10(-shift));
    } else {
        // Long division, one decimal digit at a time, so a * 10^shift is
        // never formed; the remainder stays below b.
        q = a / b;
        Wide r = a % b;
        for (int i = 0; i < shift; ++i) {
            if (q > kMaxUnits)
                return std::nullopt;
            r *= 10;
            q = q * 10 + r / b;
            r %= b;
        }
        if (r * 2 >= b)
            ++q;
    }
    if (q > kMaxUnits)
        return std::nullopt;
    return Decimal(qint64(negative ? -q : q), places);
}

int Decimal::compare(const Decimal &o) const
{
    if (m_places == o.m_places)
        return m_units < o.m_units ? -1 : (m_units > o.m_units ? 1 : 0);
    // Compare in 128 bits so no rescale can overflow.
    __int128 a = m_units, b = o.m_units;
    for (int p = m_places; p < o.m_places; ++p)
        a *= 10;
    for (int p = o.m_places; p < m_places; ++p)
        b *= 10;
    return a < b ? -1 : (a > b ? 1 : 0);
}

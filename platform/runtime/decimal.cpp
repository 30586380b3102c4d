#include "decimal.h"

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
bool addOverflow(qint64 a, qint64 b, qint64 *out) { return __builtin_add_overflow(a, b, out); }

// Brings both operands to the same number of places.
bool align(const Decimal &a, const Decimal &b, qint64 *ua, qint64 *ub, int *places)
{
    *places = std::max(a.places(), b.places());
    auto ra = a.rescaled(*places);
    auto rb = b.rescaled(*places);
    if (!ra || !rb)
        return false;
    *ua = ra->units();
    *ub = rb->units();
    return true;
}

} // namespace

std::optional<Decimal> Decimal::parse(QStringView text)
{
    text = text.trimmed();
    if (text.isEmpty())
        return Decimal();
    bool neg = false;
    qsizetype i = 0;
    if (text[0] == u'-' || text[0] == u'+') {
        neg = text[0] == u'-';
        ++i;
    }
    qint64 units = 0;
    int places = 0;
    int digits = 0;
    bool point = false;
    bool any = false;
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u',' && !point)
            continue;
        if (c == u'.' && !point) {
            point = true;
            continue;
        }
        if (c < u'0' || c > u'9')
            return std::nullopt;
        any = true;
        if (digits == 0 && c == u'0' && !point)
            continue; // leading zeros do not count toward the digit limit
        if (++digits > MaxDigits)
            return std::nullopt;
        units = units * 10 + (c.unicode() - u'0');
        if (point)
            ++places;
    }
    if (!any)
        return std::nullopt;
    return Decimal(neg ? -units : units, places);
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
    if (!r || digits > MaxDigits)
        return false;
    const qint64 u = r->units();
    return u > -kPow10[digits] && u < kPow10[digits];
}

QString Decimal::toString() const
{
    const bool neg = m_units < 0;
    // Build from the magnitude as unsigned so INT64_MIN cannot overflow.
    quint64 mag = neg ? quint64(0) - quint64(m_units) : quint64(m_units);
    QString digits = QString::number(mag);
    if (m_places > 0) {
        if (digits.size() <= m_places)
            digits = QString(m_places - digits.size() + 1, u'0') + digits;
        digits.insert(digits.size() - m_places, u'.');
    }
    return neg ? u'-' + digits : digits;
}

double Decimal::toDouble() const { return double(m_units) / double(kPow10[m_places]); }

qint64 Decimal::toInteger() const { return m_units / kPow10[m_places]; }

std::optional<Decimal> Decimal::plus(const Decimal &o) const
{
    qint64 a, b, out;
    int p;
    if (!align(*this, o, &a, &b, &p) || addOverflow(a, b, &out))
        return std::nullopt;
    return Decimal(out, p);
}

std::optional<Decimal> Decimal::minus(const Decimal &o) const
{
    if (o.m_units == std::numeric_limits<qint64>::min())
        return std::nullopt;
    return plus(o.negated());
}

std::optional<Decimal> Decimal::times(const Decimal &o) const
{
    qint64 out;
    if (mulOverflow(m_units, o.m_units, &out))
        return std::nullopt;
    const int places = m_places + o.m_places;
    if (places > MaxDigits)
        return std::nullopt;
    return Decimal(out, places);
}

std::optional<Decimal> Decimal::dividedBy(const Decimal &o, int places) const
{
    if (o.m_units == 0 || places < 0 || places > MaxDigits)
        return std::nullopt;
    // value = (a / 10^pa) / (b / 10^pb); result units = value * 10^places
    //       = a * 10^(places + pb - pa) / b, computed in 128 bits and rounded.
    __int128 num = m_units;
    __int128 den = o.m_units;
    int shift = places + o.m_places - m_places;
    while (shift > 0) {
        num *= 10;
        --shift;
    }
    while (shift < 0) {
        den *= 10;
        ++shift;
    }
    __int128 q = num / den;
    __int128 r = num % den;
    if (r < 0)
        r = -r;
    __int128 absDen = den < 0 ? -den : den;
    if (r * 2 >= absDen)
        q += ((num < 0) != (den < 0)) ? -1 : 1;
    if (q > std::numeric_limits<qint64>::max() || q < std::numeric_limits<qint64>::min())
        return std::nullopt;
    return Decimal(qint64(q), places);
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

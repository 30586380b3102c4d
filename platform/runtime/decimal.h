#pragma once

#include "runtime/runtime_export.h"

#include <QString>
#include <QtGlobal>
#include <optional>

// An exact decimal number: a signed 64-bit count of units of 10^-places.
// Used for every DECIMAL field, so money never passes through floating point.
// Any value whose units fit 64 bits (up to 9223372036854775807 units, at most
// 18 places) is held exactly. Arithmetic gives the exact result, or, when that
// does not fit, the result rounded to the places that do; when not even the
// whole part fits it reports the overflow instead of wrapping.
class RUNTIME_EXPORT Decimal
{
public:
    constexpr Decimal() = default;
    constexpr Decimal(qint64 units, int places)
        : m_units(units)
        , m_places(places)
    { }
    static Decimal fromInt(qint64 v) { return Decimal(v, 0); }

    // Parses "-1,234.50", "+3", ".5", "12." (surrounding blanks are ignored,
    // and so are grouping commas between groups of three digits of the whole
    // part). An empty text is zero. Returns nullopt for anything that is not
    // a number - a comma anywhere else, as in "12,50" or "1.234,56", is no
    // thousands separator - or that a Decimal cannot hold exactly (more than
    // 18 places, units beyond 64 bits): every value toString() gives reads back.
    static std::optional<Decimal> parse(QStringView text);
    // Like parse(), but decimal digits beyond `maxPlaces` or beyond what the
    // units can hold are rounded away (half away from zero), as for numbers
    // from other programs' files: "1234.559999999999945" read to 2 places is
    // 1234.56. A number in exponent form reads too ("1.111049E-01",
    // "1.2345678900E+003", "-5e2"), as other programs write numbers.
    // nullopt for text that is no number or a whole part too large.
    static std::optional<Decimal> parseRounded(QStringView text, int maxPlaces = MaxDigits);
    // A number's text without its thousands separators: "1,234,567.5" ->
    // "1234567.5". A separator is one only between groups of three digits
    // of the whole part (the first group of one to three); one anywhere else
    // ("12,50", "1,2", ",5", "1,,000", "12,500,0") or after the decimal point
    // ("1.234,56") makes the text no number, and nullopt comes back. The
    // whole part ends at `point`, or, when the text has none, `impliedPlaces`
    // digits before its end. A leading sign is kept. A text without the
    // separator comes back as it is, whatever else it holds.
    static std::optional<QString> ungrouped(QStringView text, QChar separator = u',', QChar point = u'.',
                                            int impliedPlaces = 0);

    qint64 units() const { return m_units; }
    int places() const { return m_places; }
    bool isZero() const { return m_units == 0; }
    bool isNegative() const { return m_units < 0; }

    // The same value with `places` decimal places, rounding half away from
    // zero when places are dropped. nullopt on overflow.
    std::optional<Decimal> rescaled(int places) const;

    // True when the value, rounded to `places`, fits DECIMAL(digits, places).
    bool fits(int digits, int places) const;

    // Plain text: "-1234.5" keeps its places ("1.50" for units 150, places 2).
    QString toString() const;
    // The same text as Latin-1 bytes in `out`, which holds at least
    // MaxTextLength bytes; returns how many were written.
    int toLatin1(char *out) const;
    double toDouble() const;
    // Whole part, truncated toward zero.
    qint64 toInteger() const;

    Decimal abs() const { return Decimal(m_units < 0 ? -m_units : m_units, m_places); }
    Decimal negated() const { return Decimal(-m_units, m_places); }

    // Exact arithmetic at the larger number of places (the sum of the places
    // for times(), at most `maxPlaces`); a result that does not fit is rounded
    // to the places that do. nullopt when the whole part does not fit.
    std::optional<Decimal> plus(const Decimal &o) const;
    std::optional<Decimal> minus(const Decimal &o) const;
    std::optional<Decimal> times(const Decimal &o, int maxPlaces = MaxDigits) const;
    // Division to `places` places (rounded half away from zero); nullopt when
    // the quotient does not fit at those places, or on division by zero.
    std::optional<Decimal> dividedBy(const Decimal &o, int places) const;

    // Compares values, whatever their places.
    int compare(const Decimal &o) const;
    friend bool operator==(const Decimal &a, const Decimal &b) { return a.compare(b) == 0; }
    friend bool operator<(const Decimal &a, const Decimal &b) { return a.compare(b) < 0; }

    static constexpr int MaxDigits = 18;
    // A sign, the 19 digits of the largest units and the decimal point.
    static constexpr int MaxTextLength = 21;

private:
    qint64 m_units = 0;
    int m_places = 0;
};

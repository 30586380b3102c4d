#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>

// An exact decimal number: a signed 64-bit count of units of 10^-places.
// Used for every DECIMAL field, so money never passes through floating point.
// Values up to 18 digits are exact; arithmetic that would overflow reports it
// instead of wrapping.
class Decimal
{
public:
    constexpr Decimal() = default;
    constexpr Decimal(qint64 units, int places) : m_units(units), m_places(places) {}
    static Decimal fromInt(qint64 v) { return Decimal(v, 0); }

    // Parses "-1,234.50", "+3", ".5", "12." (grouping commas and surrounding
    // blanks are ignored). An empty text is zero. Returns nullopt for anything
    // that is not a number or has more than 18 digits.
    static std::optional<Decimal> parse(QStringView text);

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
    double toDouble() const;
    // Whole part, truncated toward zero.
    qint64 toInteger() const;

    Decimal abs() const { return Decimal(m_units < 0 ? -m_units : m_units, m_places); }
    Decimal negated() const { return Decimal(-m_units, m_places); }

    // Exact arithmetic at the larger number of places; nullopt on overflow.
    std::optional<Decimal> plus(const Decimal &o) const;
    std::optional<Decimal> minus(const Decimal &o) const;
    std::optional<Decimal> times(const Decimal &o) const;
    // Division to `places` places (rounded); nullopt on overflow or division by zero.
    std::optional<Decimal> dividedBy(const Decimal &o, int places) const;

    // Compares values, whatever their places.
    int compare(const Decimal &o) const;
    friend bool operator==(const Decimal &a, const Decimal &b) { return a.compare(b) == 0; }
    friend bool operator<(const Decimal &a, const Decimal &b) { return a.compare(b) < 0; }

    static constexpr int MaxDigits = 18;

private:
    qint64 m_units = 0;
    int m_places = 0;
};

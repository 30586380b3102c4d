/*
 * Keeps the number being typed as text, an accumulator and a pending operator. operation() and
 * equals() fold the entry into the accumulator through commit(), which writes a "value op" line to
 * the tape. A step that gives no value (a zero divisor, a product or quotient that does not fit)
 * sets an error state in which every call is ignored until clear() or start(). Numbers are shown
 * without trailing zero places.
 */
#include "calculatorengine.h"

namespace {

constexpr int MaxPlaces = 10;
// Only digits count toward this limit, not the sign or point: "-12.5" counts 3.
constexpr int MaxTypedDigits = 15;

// Drops trailing zero places: 2.500 -> 2.5.
Decimal normalised(Decimal d)
{
    qint64 u = d.units();
    int p = d.places();
    // Stops at zero places, so 100 stays 100.
    while (p > 0 && u % 10 == 0) {
        u /= 10;
        --p;
    }
    return Decimal(u, p);
}

// a * b, rounded to at most MaxPlaces, or fewer when the digits need room.
std::optional<Decimal> multiply(const Decimal &a, const Decimal &b)
{
    const auto r = a.times(b, MaxPlaces);
    // No value when times() gives none or the product does not fit Decimal::MaxDigits digits at
    // its places.
    if (!r || !r->fits(Decimal::MaxDigits, r->places()))
        return std::nullopt;
    return r;
}

std::optional<Decimal> divide(const Decimal &a, const Decimal &b)
{
    if (b.isZero())
        return std::nullopt;
    // Tries 10 places first, then fewer, taking the first quotient that dividedBy() gives.
    for (int places = MaxPlaces; places >= 0; --places)
        if (auto r = a.dividedBy(b, places))
            return r;
    return std::nullopt;
}

std::optional<Decimal> apply(const Decimal &a, QChar op, const Decimal &b)
{
    switch (op.unicode()) {
    case '+': return a.plus(b);
    case '-': return a.minus(b);
    case '*': return multiply(a, b);
    case '/': return divide(a, b);
    }
    // Any other operator, the null one included, gives the second operand.
    return b;
}

QString text(const Decimal &d) { return normalised(d).toString(); }

} // namespace

void CalculatorEngine::start(QStringView startText)
{
    clear();
    // Blank or unparseable start text leaves the entry at "0"; " 2.50 " starts it at "2.5".
    if (auto d = Decimal::parse(startText.trimmed()); d && !startText.trimmed().isEmpty())
        m_entry = text(*d);
}

Decimal CalculatorEngine::current() const { return Decimal::parse(m_entry).value_or(Decimal()); }

void CalculatorEngine::digit(int d)
{
    if (m_error || d < 0 || d > 9)
        return;
    // The first digit or point after a commit or start replaces the shown value instead of
    // extending it.
    if (!m_typing) {
        m_entry = QStringLiteral("0");
        m_typing = true;
    }
    qsizetype digits = 0;
    for (QChar c : m_entry)
        digits += c.isDigit();
    if (digits >= MaxTypedDigits)
        return;
    // A lone zero is replaced: "0" then 5 gives "5", "-0" then 5 gives "-5".
    if (m_entry == u"0")
        m_entry = QString::number(d);
    else if (m_entry == u"-0")
        m_entry = QStringLiteral("-") + QString::number(d);
    else
        m_entry += QString::number(d);
}

void CalculatorEngine::point()
{
    if (m_error)
        return;
    if (!m_typing) {
        m_entry = QStringLiteral("0");
        m_typing = true;
    }
    if (!m_entry.contains(u'.'))
        m_entry += u'.';
}

void CalculatorEngine::commit(QChar op)
{
    const Decimal value = current();
    // With no pending operation, the entry simply becomes the first operand.
    if (m_acc && !m_op.isNull()) {
        const auto r = apply(*m_acc, m_op, value);
        if (!r) {
            // The failed step is still written to the tape, with its operator, before "Error".
            m_tape << text(value) + u' ' + (op.isNull() ? QChar(u'=') : op);
            setError();
            return;
        }
        m_acc = *r;
    } else {
        m_acc = value;
    }
    m_tape << text(value) + u' ' + (op.isNull() ? QChar(u'=') : op);
    // The entry shows the running total: 2 + 3 * leaves tape lines "2 +" and "3 *" and shows 5.
    m_entry = text(*m_acc);
    m_typing = false;
}

void CalculatorEngine::operation(QChar op)
{
    if (m_error)
        return;
    if (!m_typing && m_acc && !m_op.isNull()) {
        // A second operator in a row replaces the first.
        m_op = op;
        // The operator is the last character of the last tape line: "3 +" becomes "3 -".
        if (!m_tape.isEmpty())
            m_tape.last().replace(m_tape.last().size() - 1, 1, op);
        return;
    }
    commit(op);
    if (!m_error)
        m_op = op;
}

void CalculatorEngine::equals()
{
    // Without a pending operation nothing happens, so a second "=" is not repeated.
    if (m_error || m_op.isNull())
        return;
    commit(QChar());
    if (m_error)
        return;
    m_tape << QStringLiteral("= ") + m_entry;
    m_op = QChar();
    m_acc.reset();
}

void CalculatorEngine::clear()
{
    m_entry = QStringLiteral("0");
    m_typing = false;
    m_acc.reset();
    m_op = QChar();
    m_error = false;
}

void CalculatorEngine::clearEntry()
{
    if (m_error)
        return;
    m_entry = QStringLiteral("0");
    // Typing stays on, so backspace works and the next digit replaces this "0".
    m_typing = true;
}

void CalculatorEngine::backspace()
{
    // A shown result cannot be backspaced; "-5" loses its digit and becomes "0".
    if (m_error || !m_typing)
        return;
    m_entry.chop(1);
    if (m_entry.isEmpty() || m_entry == u"-")
        m_entry = QStringLiteral("0");
}

void CalculatorEngine::negate()
{
    // Also flips a shown result, which current() then reads as the next operand.
    if (m_error || m_entry == u"0")
        return;
    if (m_entry.startsWith(u'-'))
        m_entry.remove(0, 1);
    else
        m_entry.prepend(u'-');
}

bool CalculatorEngine::key(QChar c)
{
    if (c.isDigit()) {
        digit(c.digitValue());
    } else if (c == u'.' || c == u',') {
        point();
    } else if (c == u'+' || c == u'-' || c == u'*' || c == u'/') {
        operation(c);
    } else if (c == u'x' || c == u'X') {
        operation(u'*');
    } else if (c == u'=') {
        equals();
    } else if (c == u'c' || c == u'C') {
        clear();
    } else {
        return false;
    }
    return true;
}

// The entry is kept behind "Error" but is not shown.
QString CalculatorEngine::display() const { return m_error ? QStringLiteral("Error") : m_entry; }

QString CalculatorEngine::result()
{
    // With no pending operation, the result is the entry as it stands, normalised.
    equals();
    if (m_error)
        return {};
    return text(current());
}

void CalculatorEngine::setError()
{
    // Only clear(), which start() also calls, leaves this state.
    m_error = true;
    m_tape << QStringLiteral("Error");
    m_acc.reset();
    m_op = QChar();
    m_typing = false;
}

#pragma once

#include "kits/kits_export.h"

#include "runtime/decimal.h"

#include <QString>
#include <QStringList>
#include <optional>

// The arithmetic of the calculator kit: an immediate-execution calculator
// (12 + 3 * 2 = 30) on exact decimals, with a tape of what was entered.
// Division keeps up to ten decimal places; a result too large for 18 digits
// or a division by zero puts the calculator in an error state that only
// Clear leaves.
class KITS_EXPORT CalculatorEngine
{
public:
    // Starts over with `text` on the display: a number as an entry shows it
    // ("1,234.50" -> 1234.50); anything else starts at 0.
    void start(QStringView text);

    void digit(int d); // 0..9; ignored past 15 digits
    void point();
    void operation(QChar op); // '+', '-', '*', '/'
    void equals();
    void clear();      // everything: display, pending operation, error
    void clearEntry(); // the number being typed
    void backspace();
    void negate();

    // A key as typed: digits, '.', ',', + - * /, '=', 'c'/'C' (clear).
    // Returns false for keys the calculator does not use.
    bool key(QChar c);

    QString display() const;
    bool hasError() const { return m_error; }
    // The value to hand back: evaluates a pending operation first. Blank
    // when the calculator is in the error state.
    QString result();
    const QStringList &tape() const { return m_tape; }

private:
    Decimal current() const;
    void commit(QChar op);
    void setError();

    QString m_entry = QStringLiteral("0"); // what the display shows
    bool m_typing = false;                 // the user is typing m_entry
    std::optional<Decimal> m_acc;          // left operand of m_op
    QChar m_op;
    bool m_error = false;
    QStringList m_tape;
};

/*
 * Checks a calculator engine fed one key character at a time, and the dialog built on it. Each row
 * of keys_data gives a start value, the keys, the expected display and the expected result. keys()
 * calls start() before any key, so a start value is what the first operator works on. editing()
 * drives the edit calls and the tape, and dialogKeyboard() types into a shown dialog, where Return
 * accepts and Escape rejects.
 */
#include "kits/calculatordialog.h"
#include "kits/calculatorengine.h"

#include <QTest>

class TestCalculator : public QObject
{
    Q_OBJECT
private slots:
    void keys_data();
    void keys();
    void editing();
    void dialogKeyboard();
};

void TestCalculator::keys_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("display");
    QTest::addColumn<QString>("result");
    // Operators apply in the order typed, not by precedence: 12+3 is 15, then *2 gives 30, where
    // precedence would give 18.
    QTest::newRow("left to right") << ""
                                   << "12+3*2="
                                   << "30"
                                   << "30";
    QTest::newRow("decimal exact") << ""
                                   << "0.1+0.2="
                                   << "0.3"
                                   << "0.3";
    QTest::newRow("division") << ""
                              << "10/4="
                              << "2.5"
                              << "2.5";
    // Ten decimal places are shown; the same limit turns 0.000001*0.000001, which is 1e-12, into 0
    // in the last row.
    QTest::newRow("ten places") << ""
                                << "1/3="
                                << "0.3333333333"
                                << "0.3333333333";
    // Without =, the display still shows the last operand 6 while result() already holds the
    // finished 7*6.
    QTest::newRow("pending taken by result") << ""
                                             << "7*6"
                                             << "6"
                                             << "42";
    // A second operator typed before a number replaces the first: 8 - 2 = 6.
    QTest::newRow("operator replaced") << ""
                                       << "8*-2="
                                       << "6"
                                       << "6";
    // The grouping comma and the trailing zero of a start value are dropped.
    QTest::newRow("start value kept") << "1,234.50"
                                      << ""
                                      << "1234.5"
                                      << "1234.5";
    QTest::newRow("start value used") << "19.99"
                                      << "*3="
                                      << "59.97"
                                      << "59.97";
    QTest::newRow("text starts at zero") << "Acme Tools"
                                         << ""
                                         << "0"
                                         << "0";
    QTest::newRow("typing replaces start") << "5"
                                           << "7"
                                           << "7"
                                           << "7";
    // Each error row expects Error on the display and an empty result.
    QTest::newRow("division by zero") << ""
                                      << "5/0="
                                      << "Error"
                                      << "";
    QTest::newRow("too large") << ""
                               << "999999999999999*999999999999999="
                               << "Error"
                               << "";
    QTest::newRow("quotient too large") << "999999999999999999"
                                        << "/0.00000000000001="
                                        << "Error"
                                        << "";
    QTest::newRow("long quotient") << "74862141491623246.2"
                                   << "/7.93224065659428="
                                   << "9437704267001579.4"
                                   << "9437704267001579.4";
    // C after an error starts afresh, so 4+1= then gives 5.
    QTest::newRow("clear leaves error") << ""
                                        << "5/0=C4+1="
                                        << "5"
                                        << "5";
    QTest::newRow("small product rounds") << ""
                                          << "0.000001*0.000001="
                                          << "0"
                                          << "0";
}

void TestCalculator::keys()
{
    QFETCH(QString, start);
    QFETCH(QString, keys);
    CalculatorEngine e;
    e.start(start);
    // key() must accept every character of the row, C and = included.
    for (QChar c : keys)
        QVERIFY(e.key(c));
    QTEST(e.display(), "display");
    QTEST(e.result(), "result");
}

void TestCalculator::editing()
{
    CalculatorEngine e;
    for (QChar c : QStringLiteral("12.5"))
        e.key(c);
    // Backspace removes only the last digit and keeps the decimal point; negate then puts the sign
    // in front of what is typed.
    e.backspace();
    QCOMPARE(e.display(), QStringLiteral("12."));
    e.negate();
    QCOMPARE(e.display(), QStringLiteral("-12."));
    e.clearEntry();
    QCOMPARE(e.display(), QStringLiteral("0"));
    e.key(u'4');
    e.key(u'+');
    e.key(u'1');
    e.equals();
    // The tape holds one line per operand with the key that followed it, then the result line.
    QCOMPARE(e.tape(), (QStringList{"4 +", "1 =", "= 5"}));
    // key() returns false for a character it has no meaning for.
    QVERIFY(!e.key(u'q'));
}

void TestCalculator::dialogKeyboard()
{
    CalculatorDialog dialog;
    dialog.setStartValue(QStringLiteral("10"));
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QTest::keyClicks(&dialog, QStringLiteral("*3"));
    QTest::keyClick(&dialog, Qt::Key_Return);
    // Typed keys work on the start value, so 10 times 3 gives 30 and Return accepts.
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(dialog.resultText(), QStringLiteral("30"));

    CalculatorDialog cancelled;
    cancelled.show();
    QTest::keyClicks(&cancelled, QStringLiteral("5"));
    QTest::keyClick(&cancelled, Qt::Key_Escape);
    QCOMPARE(cancelled.result(), int(QDialog::Rejected));
    // A cancelled dialog reports no result text, although 5 was typed.
    QCOMPARE(cancelled.resultText(), QString());
}

QTEST_MAIN(TestCalculator)
#include "tst_calculator.moc"

/*
 * Checks the runtime expression evaluator end to end through Qt Test data-driven cases: the text
 * of an expression goes to `Evaluate` or `CompiledExpression` together with an `ExpressionNames`
 * binding table and a span of records, and each case checks the result text or the error's reason
 * and position. `init` rebuilds the names, the bound values and both records before every row.
 * Slot 0 is the product table and slot 1 the customer table, and `run` passes the records in that
 * same order. Further cases cover quoting with `quotedText`, the `runtimeUpperInto` case mapping,
 * and `runtimeCompareUpperUtf8` ordering against the evaluator's own comparisons.
 */
#include "runtime/expression.h"
#include "runtime/upper.h"
#include "support_expression.h"

#include <QTest>

// Expressions over a product (slot 0) and a customer (slot 1), with two host
// values bound by name.
class TestExpression : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void values_data();
    void values();
    void errors_data();
    void errors();
    void missingOrForeignRecord();
    void matchesNothingWhenBroken();
    void quotingRoundTrips_data();
    void quotingRoundTrips();
    void upperCase_data();
    void upperCase();
    void textOrderIsTheKeys_data();
    void textOrderIsTheKeys();

private:
    // Evaluates text against the current product and customer records, so a data row only has to
    // supply the expression.
    ExpressionResult run(const QString &text);

    // Supplies the products and customers tables that `init` binds, and builds the records that
    // `init` reads.
    ExpressionFixture fx;
    // Reassigned in `init`, so names bound inside one test (`Text`, `A`, `B`) do not reach the
    // next row.
    ExpressionNames names;
    Record product;
    Record customer;
    // Read through a captured `this` at evaluation time, so the bound value follows any later
    // change to this string.
    QString queryDesc;
};

void TestExpression::init()
{
    // Qt calls `init` before each test function and each data row, so every case starts from fresh
    // bindings.
    names = ExpressionNames();
    // `bindTable` returns the slot it assigns; the order of these two calls fixes product at 0 and
    // customer at 1, which `run` relies on.
    QCOMPARE(names.bindTable(&fx.products), 0);
    QCOMPARE(names.bindTable(&fx.customers), 1);
    // The three trailing blanks are there so the "bound text is clipped" row can check that they
    // are dropped.
    queryDesc = QStringLiteral("My query   ");
    names.bindValue(QStringLiteral("LOC:QueryDesc"), [this] { return ExpressionValue::fromText(queryDesc); });
    names.bindValue(QStringLiteral("ReportID"), [] { return ExpressionValue::fromNumber(Decimal::fromInt(5)); });
    product = fx.product(QStringLiteral("Widget Pro 2000"), QStringLiteral("Acme"), QStringLiteral("19.99"));
    customer = fx.customer(QStringLiteral("Acme"), QStringLiteral("Smith"));
}

ExpressionResult TestExpression::run(const QString &text)
{
    // Index in this array is the slot number: swapping the two entries would make every CUS and
    // PRO name read the wrong record.
    const Record *records[] = {&product, &customer};
    return Evaluate(text, names, records);
}

void TestExpression::values_data()
{
    // `text` is the expression and `value` is the result expected from `toText`; comparisons and
    // logic come back as "1" or "0".
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("value");

    // What the query builder writes, text for text, with the blank that the
    // last row's empty conjunction leaves.
    QTest::newRow("equal, not case-sensitive") << "UPPER(CUS:Company) = 'ACME' "
                                               << "1";
    QTest::newRow("equal, case-sensitive") << "CUS:Company = 'acme' "
                                           << "0";
    QTest::newRow("equal, case-sensitive, same case") << "CUS:Company = 'Acme' "
                                                      << "1";
    QTest::newRow("begins with") << "UPPER(SUB(CUS:LastName,1,2)) = 'SM' "
                                 << "1";
    QTest::newRow("does not begin with") << "UPPER(SUB(CUS:LastName,1,2)) <> 'SM' "
                                         << "0";
    // "ACME" holds no "INC", so INSTRING gives 0, which also reads as false when combined with NOT
    // in the next row.
    QTest::newRow("contains") << "INSTRING('INC',UPPER(CUS:Company),1,1) "
                              << "0";
    QTest::newRow("does not contain") << "NOT INSTRING('INC',UPPER(CUS:Company),1,1) "
                                      << "1";
    // 'ME' starts at the third character of "ACME", so the result is the 1-based position 3, not
    // just a true.
    QTest::newRow("contains, found") << "INSTRING('ME',UPPER(CUS:Company),1,1) "
                                     << "3";
    QTest::newRow("absolute value") << "ABS(PRO:Cost) > 100 "
                                    << "0";
    QTest::newRow("absolute against field") << "ABS(PRO:Cost) > ABS(PRO:SRP) "
                                            << "0";
    QTest::newRow("absolute against field, other way") << "ABS(PRO:SRP) > ABS(PRO:Cost) "
                                                       << "1";
    QTest::newRow("field against field") << "UPPER(CUS:City) = UPPER(CUS:Region) "
                                         << "1";
    QTest::newRow("checked") << "PRO:Count <> 0 "
                             << "1";
    QTest::newRow("not checked") << "PRO:Count = 0 "
                                 << "0";
    // The reversed spelling `=>` is accepted as greater-or-equal, as well as `>=`.
    QTest::newRow("greater or equal =>") << "PRO:Cost => 19.99 "
                                         << "1";
    QTest::newRow("less or equal") << "PRO:Cost <= 19.98 "
                                   << "0";
    QTest::newRow("two rows, OR") << "UPPER(CUS:Company) = 'NOBODY' OR UPPER(SUB(CUS:LastName,1,2)) = 'SM' "
                                  << "1";
    QTest::newRow("two rows, AND") << "UPPER(CUS:Company) = 'ACME' AND ABS(PRO:Cost) > 100 "
                                   << "0";
    // A date field compares against a plain number, so the product fixture's date must hold the
    // day number 80000.
    QTest::newRow("date against its day number") << "PRO:DateFile = 80000 "
                                                 << "1";
    QTest::newRow("date range") << "PRO:DateFile => 79990 AND PRO:DateFile < 80001 "
                                << "1";
    QTest::newRow("joined queries") << "(UPPER(CUS:Company) = 'ACME') AND (PRO:Cost < 20)"
                                    << "1";

    // Typed on the manual page.
    QTest::newRow("names ignore case") << "upper(cus:company) = 'ACME' and pro:COST = 19.99"
                                       << "1";
    QTest::newRow("keywords ignore case") << "not 1 = 2 Or 0"
                                          << "1";
    QTest::newRow("=< and >=") << "PRO:Cost =< 19.99 AND PRO:Cost >= 19.99"
                               << "1";
    QTest::newRow("< and >") << "PRO:Cost < 20 AND PRO:Cost > 19"
                             << "1";
    // The needle's doubled quote stands for a single quote; 24 is where it occurs in the fixture's
    // memo, found only if the memo is read in full.
    QTest::newRow("memo is read whole") << "INSTRING('O''BRIEN',UPPER(PRO:Memo),1,1)"
                                        << "24";
    // "My query   " has three trailing blanks; clipping leaves 8 characters, and the comparison
    // with 'My query' holds.
    QTest::newRow("bound text is clipped") << "LEN(LOC:QueryDesc) = 8 AND LOC:QueryDesc = 'My query'"
                                           << "1";
    // The result is the clipped text, and the lower-case name still finds the binding made as
    // "LOC:QueryDesc".
    QTest::newRow("bound name ignores case") << "loc:querydesc"
                                             << "My query";
    QTest::newRow("bound number") << "ReportID = 5"
                                  << "1";

    // Decimals are exact.
    QTest::newRow("19.99 equals stored 19.99") << "PRO:Cost = 19.99"
                                               << "1";
    QTest::newRow("more places, same value") << "PRO:Cost = 19.990"
                                             << "1";
    // With binary floating point this could round to equal; exact decimals keep 19.9899999 apart
    // from 19.99.
    QTest::newRow("near is not equal") << "PRO:Cost = 19.9899999"
                                       << "0";
    QTest::newRow("decimal arithmetic") << "PRO:Cost * 3 = 59.97 AND PRO:Cost + 0.01 = 20"
                                        << "1";
    QTest::newRow("division") << "10 / 4"
                              << "2.5";
    // 1 / 3 yields six places here; 10 / 4 yields only "2.5", with no trailing zeros.
    QTest::newRow("division keeps six more places") << "1 / 3"
                                                    << "0.333333";
    // The expected quotient has seven places, one more than the six of 1 / 3, with every digit
    // exact.
    QTest::newRow("division of long numbers") << "17210559271573573.8 / 31500.7784411235037"
                                              << "546353459288.0284284";
    // SRP is stored with two places, and "24.50" keeps the trailing zero rather than printing
    // 24.5.
    QTest::newRow("field value keeps its places") << "PRO:SRP"
                                                  << "24.50";

    // Text comparison.
    QTest::newRow("trailing blanks ignored") << "CUS:Company = 'Acme    '"
                                             << "1";
    QTest::newRow("blank equals empty") << "' ' = ''"
                                        << "1";
    QTest::newRow("leading blanks count") << "' Acme' = 'Acme'"
                                          << "0";
    // 'B' (66) sorts before 'a' (97), and a text that is a prefix of another sorts first.
    QTest::newRow("order by code") << "'B' < 'a' AND 'abc' < 'abd' AND 'ab' < 'abc'"
                                   << "1";

    // A number against a text compares as numbers.
    QTest::newRow("numeric text") << "PRO:Cost = '19.99' AND PRO:Serial = 123"
                                  << "1";
    // "Acme" does not parse as a number, so against a number it counts as 0: it equals 0 and
    // differs from 9999.
    QTest::newRow("non-numeric text counts 0") << "CUS:Company = 0 AND CUS:Company <> 9999"
                                               << "1";
    // The serial is text holding "123"; adding 1 turns it into the number 124.
    QTest::newRow("text arithmetic") << "PRO:Serial + 1"
                                     << "124";

    // Functions at their edges.
    QTest::newRow("SUB inside") << "SUB(CUS:LastName,2,3)"
                                << "mit";
    // "Smith" has only two characters from position 4 on, so the length is cut to what remains:
    // "th".
    QTest::newRow("SUB past the end") << "SUB(CUS:LastName,4,10)"
                                      << "th";
    QTest::newRow("SUB wholly past the end") << "SUB(CUS:LastName,9,3)"
                                             << "";
    // Start 0 lies one before the first character, so a length of 2 covers only position 1: "S".
    QTest::newRow("SUB from before the start") << "SUB(CUS:LastName,0,2)"
                                               << "S";
    QTest::newRow("SUB of no length") << "SUB(CUS:LastName,2,0)"
                                      << "";
    // The number 12345 is taken as text "12345", and positions 2 and 3 give "23".
    QTest::newRow("SUB of a number") << "SUB(12345,2,2)"
                                     << "23";
    QTest::newRow("INSTRING empty needle") << "INSTRING('',CUS:Company,1,1)"
                                           << "0";
    // SUB with length 0 gives an empty needle, and an empty needle is never found.
    QTest::newRow("INSTRING blank field as needle") << "INSTRING(SUB(CUS:Company,1,0),'abc',1,1)"
                                                    << "0";
    QTest::newRow("INSTRING absent") << "INSTRING('XYZ',CUS:Company,1,1)"
                                     << "0";
    // Starting at position 2 skips the 'A' at position 1 and finds the one at 3.
    QTest::newRow("INSTRING from start") << "INSTRING('A','ABA',1,2)"
                                         << "3";
    // A step of 3 tries positions 1, 4, 7 and so on; "DEF" sits at position 4, the second try, so
    // the result counts tries: 2.
    QTest::newRow("INSTRING by steps") << "INSTRING('DEF','ABCDEFGHI',3,1)"
                                       << "2";
    // "CDE" starts at position 3, which is not one of the stepped positions 1, 4, 7, so it is
    // missed.
    QTest::newRow("INSTRING off-step miss") << "INSTRING('CDE','ABCDEFGHI',3,1)"
                                            << "0";
    // With the last two arguments left out, 'c' is found at position 3 of "abc", the same as with
    // step 1 and start 1.
    QTest::newRow("INSTRING defaults") << "INSTRING('c','abc')"
                                       << "3";
    // "Acme" holds 'cme' at 2 and no 'CME', so the sum is 2 + 0.
    QTest::newRow("INSTRING is case-sensitive") << "INSTRING('cme',CUS:Company,1,1) + INSTRING('CME',CUS:Company,1,1)"
                                                << "2";
    QTest::newRow("CLIP and LEN") << "LEN(CLIP('ab  ')) = 2 AND LEN('ab  ') = 4"
                                  << "1";
    // ß has no single upper-case letter, so it stays unchanged and the text keeps its length.
    QTest::newRow("UPPER beyond ASCII") << "UPPER('straße äöü')"
                                        << "STRAßE ÄÖÜ";
    QTest::newRow("ABS of text") << "ABS('-2.5')"
                                 << "2.5";

    // Quotes.
    QTest::newRow("doubled quote is one") << "'O''Brien'"
                                          << "O'Brien";
    // `''''` is a text made of a single quote, and `&` joins the three pieces into O'Brien.
    QTest::newRow("quote inside a comparison") << "'O''Brien' = 'O' & '''' & 'Brien'"
                                               << "1";
    QTest::newRow("only a quote") << "LEN('''')"
                                  << "1";

    // Precedence: AND over OR, NOT looser than a comparison, tighter than AND.
    QTest::newRow("AND binds tighter than OR") << "1 = 1 OR 1 = 0 AND 1 = 0"
                                               << "1";
    QTest::newRow("parentheses override") << "(1 = 1 OR 1 = 0) AND 1 = 0"
                                          << "0";
    // Read as (NOT 1 = 0) AND 1 = 1, which is 1 AND 1.
    QTest::newRow("NOT takes the comparison") << "NOT 1 = 0 AND 1 = 1"
                                              << "1";
    // Read as (NOT 1 = 1) OR 1 = 1, which is 0 OR 1.
    QTest::newRow("NOT before OR") << "NOT 1 = 1 OR 1 = 1"
                                   << "1";
    QTest::newRow("NOT of parentheses") << "NOT (1 = 1 OR 1 = 1)"
                                        << "0";
    // The nonzero 7 counts as true, and NOT gives back 0 or 1, so two NOTs give 1 rather than 7.
    QTest::newRow("NOT NOT") << "NOT NOT 7"
                             << "1";
    QTest::newRow("arithmetic before comparison") << "2 + 3 * 4 = 14"
                                                  << "1";
    // 1 + 2 is worked out first, and `&` then joins the number 3 as text with 'x'.
    QTest::newRow("& after arithmetic") << "1 + 2 & 'x'"
                                        << "3x";
    QTest::newRow("unary minus") << "-PRO:Cost < 0 AND ABS(-19.99) = PRO:Cost"
                                 << "1";
    // `- -2` is a minus applied twice, `2 - -1` a subtraction of a negated operand, and `-3 + 5` a
    // negation ahead of the addition.
    QTest::newRow("minus minus") << "- -2 = 2 AND 2 - -1 = 3 AND -3 + 5 = 2"
                                 << "1";
    QTest::newRow("comparison result is a number") << "(1 = 1) + (2 = 2)"
                                                   << "2";
}

// `QVERIFY2` shows the evaluator's own message when a row fails to evaluate, not only a failed
// comparison.
void TestExpression::values()
{
    QFETCH(QString, text);
    QFETCH(QString, value);
    const ExpressionResult r = run(text);
    QVERIFY2(r.ok, qPrintable(r.error.message()));
    QCOMPARE(r.value.toText(), value);
}

void TestExpression::errors_data()
{
    QTest::addColumn<QString>("text");
    // Positions are 0-based character offsets into the text; errors found at the end point one
    // past the last character.
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("reason");

    QTest::newRow("empty") << "  " << 0 << "Empty expression";
    QTest::newRow("unknown field") << "PRO:Colour = 1" << 0 << "Unknown name PRO:Colour";
    // X of XYZ is the fifth character, offset 4; the unknown name is reported at its start.
    QTest::newRow("unknown prefix") << "1 = XYZ:Company" << 4 << "Unknown name XYZ:Company";
    QTest::newRow("unbound plain name") << "Company = 1" << 0 << "Unknown name Company";
    // Offset 23 is the text's length: the parser reached the end still inside UPPER's arguments.
    QTest::newRow("unclosed call") << "UPPER(CUS:Company = 'A'" << 23
                                   << "Expected , or ) but found end of the expression";
    QTest::newRow("unclosed parenthesis") << "(1 = 1" << 6 << "Expected ) but found end of the expression";
    QTest::newRow("unclosed text") << "CUS:Company = 'abc" << 14 << "Text not closed by a quote";
    // The quote after O closes the text, so Brien at offset 18 is a stray name after a complete
    // comparison.
    QTest::newRow("quote left single") << "CUS:LastName = 'O'Brien'" << 18 << "Unexpected Brien";
    QTest::newRow("unknown function") << "1 = FOO(1)" << 4 << "Unknown function FOO";
    // Argument count errors point at the function name, offset 0, not at the arguments.
    QTest::newRow("too few arguments") << "SUB('a',1) = 'a'" << 0 << "SUB takes 3 arguments, not 2";
    QTest::newRow("too many arguments") << "INSTRING('a','b',1,1,1)" << 0 << "INSTRING takes 2 to 4 arguments, not 5";
    QTest::newRow("missing operand") << "1 = = 2" << 4 << "Expected a value but found operator";
    QTest::newRow("dangling AND") << "1 = 1 AND" << 9 << "Expected a value but found end of the expression";
    QTest::newRow("extra parenthesis") << "1 = 2 )" << 6 << "Unexpected )";
    QTest::newRow("bad character") << "CUS:Company # 1" << 12 << "Unexpected character #";
    // The reported token stops at the first letter: "12a".
    QTest::newRow("bad number") << "12ab = 1" << 0 << "Bad number 12a";
    // Twenty digits are refused while reading the text, but the eighteen-digit operands in the
    // overflow rows below are read.
    QTest::newRow("number too long") << "12345678901234567890 = 1" << 0 << "Number too long";
    // 150 nested parentheses; the error falls on the 101st '(', at offset 100.
    QTest::newRow("nested too deeply") << QString(150, u'(') + u'1' + QString(150, u')') << 100
                                       << "Expression nested too deeply";
    // Run-time errors carry the operator's position.
    QTest::newRow("division by zero") << "PRO:Cost / (PRO:Count - 7) > 1" << 9 << "Division by zero";
    // Both operands are accepted; the product fails at the '*', at offset 19.
    QTest::newRow("overflow") << "999999999999999999 * 999999999999999999" << 19 << "Number too large";
    // The '/' sits at offset 23, after "1 + " and eighteen nines; the quotient overflows before
    // the addition is reached.
    QTest::newRow("quotient overflow") << "1 + 999999999999999999 / 0.00000000000001" << 23 << "Number too large";
}

// Both reason and position are compared, so moving where an error is reported breaks these rows
// even when the text is right.
void TestExpression::errors()
{
    QFETCH(QString, text);
    QFETCH(int, position);
    QFETCH(QString, reason);
    const ExpressionResult r = run(text);
    QVERIFY(!r.ok);
    QCOMPARE(r.error.reason, reason);
    QCOMPARE(r.error.position, position);
}

// Compiles once, then evaluates against several record spans, checking that each slot's record is
// checked before it is read.
void TestExpression::missingOrForeignRecord()
{
    const auto e = CompiledExpression::compile(u"CUS:Company = 'Acme'", names);
    QVERIFY(e.isValid());
    // One record only: slot 1 is missing, and the error names the CUS prefix that needed it.
    const Record *onlyProduct[] = {&product};
    ExpressionResult r = e.evaluate(onlyProduct);
    QVERIFY(!r.ok);
    QCOMPARE(r.error.reason, QStringLiteral("No CUS record to read"));

    // A product where the customer belongs: refused, not misread.
    const Record *swapped[] = {&product, &product};
    // A product in the customer slot is refused by its layout rather than read by field index.
    QVERIFY(!e.evaluate(swapped).ok);

    // A record of an equal layout declared elsewhere is read.
    ExpressionFixture other;
    // From a separate fixture but with the customer layout, so the check goes by layout, not by
    // which object declared the table.
    const Record same = other.customer(QStringLiteral("Acme"), QString());
    const Record *records[] = {&product, &same};
    r = e.evaluate(records);
    QVERIFY(r.ok);
    QCOMPARE(r.value.toText(), QStringLiteral("1"));

    // A record buffer bound once is read as it is at each evaluation.
    ExpressionNames buffered;
    Record buffer = fx.customer(QStringLiteral("Acme Inc"), QStringLiteral("Smith"));
    // The bound record stands in for slot input, so the span passed to `matches` below is empty.
    buffered.bindRecord(&buffer);
    const auto b = CompiledExpression::compile(u"CUS:LastName = 'Smith'", buffered);
    QVERIFY(b.matches(std::span<const Record *const>()));
    // Field 1 is the last name given to `fx.customer`; the changed value is seen on the next
    // match, so the buffer is read on evaluation, not copied when bound.
    buffer.setText(1, u"Jones");
    QVERIFY(!b.matches(std::span<const Record *const>()));
}

// `matches` returns false both for text that fails to compile and for an evaluation that fails,
// and reports why through the optional error.
void TestExpression::matchesNothingWhenBroken()
{
    ExpressionError error;
    const auto broken = CompiledExpression::compile(u"PRO:Cost = 'x", names);
    QVERIFY(!broken.isValid());
    // Compile errors come back through the same error out-parameter as run-time errors.
    QVERIFY(!broken.matches(product, &error));
    QCOMPARE(error.reason, QStringLiteral("Text not closed by a quote"));

    // An expression that fails on a record does not match it.
    const auto failing = CompiledExpression::compile(u"NOT PRO:Cost / 0 > 1", names);
    QVERIFY(failing.isValid());
    // Clears the earlier error so the reason checked next can only come from this call.
    error = {};
    QVERIFY(!failing.matches(product, &error));
    QCOMPARE(error.reason, QStringLiteral("Division by zero"));

    // Empty compiled expression: invalid, matches nothing.
    QVERIFY(!CompiledExpression().matches(product));
}

// Covers quotes in every place, an injection-shaped value and an empty text.
void TestExpression::quotingRoundTrips_data()
{
    QTest::addColumn<QString>("value");
    QTest::newRow("O'Brien") << "O'Brien";
    QTest::newRow("only a quote") << "'";
    QTest::newRow("quotes at the ends") << "''x'";
    // If quoting failed, this would make the comparison below an OR that always holds and return
    // 1.
    QTest::newRow("an attempt to change the expression") << "x' OR '1' = '1";
    QTest::newRow("empty") << "";
}

// Each value must come back unchanged as one text constant, and none of them may equal "Smith".
void TestExpression::quotingRoundTrips()
{
    QFETCH(QString, value);
    // A fixed check of the exact quoted form: the quotes are added at both ends and each inner
    // quote is doubled.
    QCOMPARE(quotedText(u"O'Brien"), QStringLiteral("'O''Brien'"));
    // The value comes back unchanged, and as one constant: the comparison
    // stays a single comparison whatever the value holds.
    ExpressionResult r = run(quotedText(value));
    QVERIFY2(r.ok, qPrintable(r.error.message()));
    QCOMPARE(r.value.toText(), value);
    r = run(QStringLiteral("CUS:LastName = ") + quotedText(value));
    QVERIFY(r.ok);
    QCOMPARE(r.value.toText(), QStringLiteral("0"));
}

// Cases for case mapping: ASCII, Latin letters, ß, a surrogate pair and a lone surrogate.
void TestExpression::upperCase_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("upper");
    QTest::newRow("ascii") << "acme Inc. 12"
                           << "ACME INC. 12";
    QTest::newRow("latin") << "äpfel é"
                           << "ÄPFEL É";
    // Mapping ß to SS would lengthen the text, so ß is left as it is.
    QTest::newRow("sharp s keeps its length") << "straße"
                                              << "STRAßE";
    // Deseret small letter U+10428 maps to capital U+10400, so the pair is mapped as one code
    // point, not unit by unit.
    QTest::newRow("surrogate pair") << QString::fromUcs4(U"x\U00010428y") << QString::fromUcs4(U"X\U00010400Y");
    // The lone high surrogate is copied through unchanged while the following letter is still
    // upper-cased.
    QTest::newRow("lone surrogate kept") << QString(QChar(0xD801)) + u'a' << QString(QChar(0xD801)) + u'A';
}

void TestExpression::upperCase()
{
    QFETCH(QString, text);
    QFETCH(QString, upper);
    // Fills the output with longer text first, so the compare shows the call replaces the whole
    // contents rather than writing over the start.
    QString out = QStringLiteral("longer text left from before");
    runtimeUpperInto(text, out);
    QCOMPARE(out, upper);
    // UPPER in an expression is the same mapping.
    names.bindValue(QStringLiteral("Text"), [text] { return ExpressionValue::fromText(text); });
    QCOMPARE(run(QStringLiteral("UPPER(Text)")).value.toText(), upper);
}

void TestExpression::textOrderIsTheKeys_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    // Signs are -1, 0 or 1.
    QTest::addColumn<int>("upperSign"); // a against b, upper-cased
    QTest::addColumn<int>("exactSign"); // a against b, case as it is
    QTest::newRow("ligature before an emoji")
        << QStringLiteral("ﬁne Widget") << QStringLiteral("\U0001F600 Smile Mug") << -1 << -1;
    // In UTF-16 the emoji's surrogates (0xD83D) would sort before U+FF71, but by code point and
    // UTF-8 bytes the emoji comes after.
    QTest::newRow("emoji after halfwidth forms") << QStringLiteral("\U0001F600") << QStringLiteral("ｱ") << 1 << 1;
    // U+10428 upper-cases to U+10400, so they are equal upper-cased; as they stand, the larger
    // code point sorts after.
    QTest::newRow("letters beyond U+FFFF, case")
        << QString::fromUcs4(U"\U00010428") << QString::fromUcs4(U"\U00010400") << 0 << 1;
    QTest::newRow("case") << "apple"
                          << "APPLE" << 0 << 1;
    // Trimmed here, and blanks are ignored by the evaluator's comparison, so both signs are 0.
    QTest::newRow("trailing blanks") << "Mug  "
                                     << "Mug" << 0 << 0;
    QTest::newRow("prefix first") << "Mug"
                                  << "Mugs" << -1 << -1;
}

// A query's text comparisons put texts in the order the browses list them:
// that of a case-insensitive key when the query upper-cases (as the query
// wizard writes it unless the case must match), else SQLite's own order of
// UTF-8 text, both by code point.
void TestExpression::textOrderIsTheKeys()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(int, upperSign);
    QFETCH(int, exactSign);
    // Reduces any comparison result to -1, 0 or 1, so only the direction is compared.
    const auto sgn = [](int v) { return (v > 0) - (v < 0); };
    // The stored values are clipped.
    const QByteArray ua = a.trimmed().toUtf8(), ub = b.trimmed().toUtf8();
    // Takes byte pointers with explicit lengths; the sign must match the row's upper-cased
    // expectation.
    QCOMPARE(sgn(runtimeCompareUpperUtf8(ua.constData(), int(ua.size()), ub.constData(), int(ub.size()))), upperSign);
    // A bytewise compare of UTF-8 follows code point order, so this checks the expected
    // case-sensitive sign.
    QCOMPARE(sgn(ua.compare(ub)), exactSign);

    // A and B are bound untrimmed, so the expressions also rely on the evaluator ignoring trailing
    // blanks.
    names.bindValue(QStringLiteral("A"), [a] { return ExpressionValue::fromText(a); });
    names.bindValue(QStringLiteral("B"), [b] { return ExpressionValue::fromText(b); });
    // Each operator is paired with the test it must pass on the expected sign, e.g. "<=" holds
    // when the sign is -1 or 0.
    const std::pair<const char *, bool (*)(int)> comparisons[] = {
        {"<", [](int s) { return s < 0; }},   {">", [](int s) { return s > 0; }},  {"<=", [](int s) { return s <= 0; }},
        {">=", [](int s) { return s >= 0; }}, {"=", [](int s) { return s == 0; }}, {"<>", [](int s) { return s != 0; }},
    };
    // Six operators times two forms: twelve expressions per row, each of which must agree with the
    // sign found above.
    for (const auto &[op, holds] : comparisons) {
        for (const auto &[text, sign] : {std::pair{QStringLiteral("UPPER(A) %1 UPPER(B)"), upperSign},
                                         std::pair{QStringLiteral("A %1 B"), exactSign}}) {
            const QString expression = text.arg(QLatin1String(op));
            const ExpressionResult r = run(expression);
            QVERIFY2(r.ok, qPrintable(r.error.message()));
            // Prints the failing expression, since twelve share one row name.
            QVERIFY2(r.value.toText() == (holds(sign) ? u"1" : u"0"), qPrintable(expression));
        }
    }
}

QTEST_GUILESS_MAIN(TestExpression)
#include "tst_expression.moc"

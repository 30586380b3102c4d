/*
 * Tests how FilterSet keeps named filter texts and joins them into one expression, and how the
 * ViewFilter it compiles against ExpressionNames selects records. combinedText drops blank parts,
 * sorts the rest by name, wraps each one in parentheses and joins them with AND. compile binds the
 * names to a fixture table. The resulting filter's matches and predicate agree, and an invalid
 * filter rejects every record. A compile or evaluation error is handed out once by takeError,
 * while firstError keeps it.
 */
#include "runtime/filterset.h"
#include "support_expression.h"

#include <QTest>

// A view's filter made of named parts.
class TestExpressionFilter : public QObject
{
    Q_OBJECT
private slots:
    void combinedText_data();
    void combinedText();
    void partsAreParenthesised_data();
    void partsAreParenthesised();
    void brokenFilterMatchesNothingAndIsReportedOnce();
    void runTimeErrorIsReportedOnce();
    void noFilterMatchesAll();

private:
    // Supplies the vendor and product tables and the records built by vendor() and product();
    // every test function shares it.
    ExpressionFixture fx;
};

void TestExpressionFilter::combinedText_data()
{
    QTest::addColumn<QString>("locator");
    QTest::addColumn<QString>("standard");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("combined");
    // The query's trailing space is dropped, and the standard text keeps its own parentheses
    // inside the added ones, so it becomes "((ven:MFG = 'Y'))".
    QTest::newRow("all three, in name order")
        << "UPPER(SUB(ven:VendorName,1,2)) = 'AC'"
        << "(ven:MFG = 'Y')"
        << "ven:PTB = 'Y' "
        << "(UPPER(SUB(ven:VendorName,1,2)) = 'AC') AND ((ven:MFG = 'Y')) AND (ven:PTB = 'Y')";
    // Whitespace-only and empty texts both count as blank, so only the query remains, wrapped
    // once.
    QTest::newRow("blank parts left out") << "   "
                                          << ""
                                          << "ven:PTB = 'Y'"
                                          << "(ven:PTB = 'Y')";
    // With no parts the result is an empty string, not "()".
    QTest::newRow("none") << ""
                          << ""
                          << ""
                          << "";
}

void TestExpressionFilter::combinedText()
{
    QFETCH(QString, locator);
    QFETCH(QString, standard);
    QFETCH(QString, query);
    QFETCH(QString, combined);
    FilterSet set;
    // Set in another order than the names sort in.
    set.setFilter(QStringLiteral("6 Query"), query);
    set.setFilter(QStringLiteral("5 Standard"), standard);
    set.setFilter(QStringLiteral("3 Locator"), locator);
    QCOMPARE(set.combinedText(), combined);

    set.setFilter(QStringLiteral("6 Query"), QString()); // a blank text removes the part
    QVERIFY(!set.names().contains(QStringLiteral("6 Query")));
}

void TestExpressionFilter::partsAreParenthesised_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("mfg");
    QTest::addColumn<QString>("ptb");
    QTest::addColumn<bool>("shown");
    // Locator "AC" and the query "marked manufacturer OR place to buy".
    QTest::newRow("locator and query match") << "Acme"
                                             << "Y"
                                             << "N" << true;
    QTest::newRow("locator matches, query not") << "Acme"
                                                << "N"
                                                << "N" << false;
    // Without the parentheses "locator AND mfg OR ptb" would show this one.
    QTest::newRow("query's OR branch, locator not") << "Globex"
                                                    << "N"
                                                    << "Y" << false;
}

void TestExpressionFilter::partsAreParenthesised()
{
    QFETCH(QString, name);
    QFETCH(QString, mfg);
    QFETCH(QString, ptb);
    QFETCH(bool, shown);
    ExpressionNames names;
    names.bindTable(&fx.vendors);
    FilterSet set;
    set.setFilter(QStringLiteral("3 Locator"), QStringLiteral("UPPER(SUB(ven:VendorName,1,2)) = 'AC'"));
    // Joined, this reads "(locator) AND (mfg OR ptb)"; each row below checks that the OR stays
    // inside the query's group.
    set.setFilter(QStringLiteral("6 Query"), QStringLiteral("ven:MFG = 'Y' OR ven:PTB = 'Y' "));
    const ViewFilter filter = set.compile(names);
    QVERIFY(filter.isValid());
    const Record r = fx.vendor(name, mfg, ptb);
    QCOMPARE(filter.matches(r), shown);
    // The predicate is a separate callable, and it must give the same answer as matches.
    QCOMPARE(filter.predicate()(r), shown);
}

void TestExpressionFilter::brokenFilterMatchesNothingAndIsReportedOnce()
{
    ExpressionNames names;
    names.bindTable(&fx.vendors);
    FilterSet set;
    set.setFilter(QStringLiteral("3 Locator"), QStringLiteral("UPPER(SUB(ven:VendorName,1,1)) = 'A'"));
    // The vendors table has no field ven:Colour, so compile fails, and even "Acme", which passes
    // the locator, is rejected.
    set.setFilter(QStringLiteral("6 Query"), QStringLiteral("ven:Colour = 'red'"));
    ViewFilter filter = set.compile(names);
    QVERIFY(!filter.isValid());
    const auto test = filter.predicate();
    for (const char *vendor : {"Acme", "Globex"})
        QVERIFY(!test(fx.vendor(QString::fromLatin1(vendor), QStringLiteral("Y"), QStringLiteral("Y"))));

    const auto error = filter.takeError();
    QVERIFY(error);
    QCOMPARE(error->reason, QStringLiteral("Unknown name ven:Colour"));
    // The position is an offset into the combined text, so it counts the added parentheses and "
    // AND " before the query.
    QCOMPARE(error->position, int(set.combinedText().indexOf(u"ven:Colour")));
    QVERIFY(!filter.takeError());
    // takeError clears what it reports, but firstError still returns it.
    QVERIFY(filter.firstError()); // still there to look at
}

void TestExpressionFilter::runTimeErrorIsReportedOnce()
{
    ExpressionNames names;
    names.bindTable(&fx.products);
    FilterSet set;
    // This compiles cleanly; a record with Count 0 fails only when it is evaluated.
    set.setFilter(QStringLiteral("6 Query"), QStringLiteral("PRO:Cost / PRO:Count > 5"));
    ViewFilter filter = set.compile(names);
    QVERIFY(filter.isValid());
    QVERIFY(!filter.takeError());

    const auto test = filter.predicate();
    // Both copies report into one error slot: two failing calls below still yield exactly one
    // takeError.
    const auto copy = test; // a second copy, as another thread would hold
    const Record cheap = fx.product(QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("10"), 1);
    const Record broken = fx.product(QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("10"), 0);
    QVERIFY(test(cheap));
    QVERIFY(!test(broken));
    QVERIFY(!copy(broken));
    // One failed evaluation does not switch the predicate off; later records are still evaluated
    // normally.
    QVERIFY(copy(cheap)); // the other records still evaluate

    const auto error = filter.takeError();
    QVERIFY(error);
    QCOMPARE(error->reason, QStringLiteral("Division by zero"));
    QVERIFY(!filter.takeError());
}

void TestExpressionFilter::noFilterMatchesAll()
{
    ExpressionNames names;
    // No table is bound, and none is needed: with no parts there are no names to resolve.
    ViewFilter filter = FilterSet().compile(names);
    QVERIFY(filter.isEmpty());
    QVERIFY(filter.isValid());
    QVERIFY(filter.predicate()(fx.vendor(QStringLiteral("x"), QString(), QString())));
    QVERIFY(!filter.takeError());
}

QTEST_GUILESS_MAIN(TestExpressionFilter)
#include "tst_expressionfilter.moc"

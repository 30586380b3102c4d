// Condition rows and the filter expressions built from them.

#include "querykit/conditionrows.h"
#include "querykit/displaytexts.h"
#include "runtime/expression.h"
#include "support_querykit.h"

#include <QTest>

namespace {

// Positions in sampleFields().
enum Pos { City = 1, Company, Cost, CustDate, Downloaded, LastName, PhoneType, Region, StartTime, SRP };

// The same value goes into both ENTRY and CHOICE, so one helper serves typed entries and drop-list
// choices alike. The row is added to an empty list from a fresh sampleFields(), so field positions
// match Pos and the new row is expected at index 0.
ConditionRow rowFrom(int field, quint8 compareTo, const QString &value, quint8 op, quint8 match, int other = 0,
                     quint8 check = 0)
{
    QueryInputs q;
    q.COMPARETO = compareTo;
    q.ENTRY = value;
    q.CHOICE = value;
    q.OPCODE = op;
    q.MATCHTYPE = match;
    q.CHECK = check;
    ConditionRows rows;
    const int at = StoreConditionRow(sampleFields(), q, field, other, RowMode::Add, rows);
    Q_ASSERT(at == 0);
    return rows.at(0);
}

} // namespace

// One DialogScript and ScriptedUi pair is shared by the whole run. init() resets what each test
// looks at: the display texts and the log of shown messages.
class TestConditions : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void examples_data();
    void examples();
    void everyCodeByDataType_data();
    void everyCodeByDataType();
    void rowsJoinByTheirConjunctions();
    void builtExpressionsSelectTheRightRecords_data();
    void builtExpressionsSelectTheRightRecords();
    void overlongExpressionIsRefused();
    void changedRowKeepsItsConjunction();
    void storedAndRestoredRowsAreTheSame();
    void restoredRowsWithVanishedFields_data();
    void restoredRowsWithVanishedFields();
    void joinQueries_data();
    void joinQueries();

private:
    DialogScript m_messages;
    ScriptedUi m_ui;
};

// Installed once for the whole run and never uninstalled; m_ui lives as long as the test object.
void TestConditions::initTestCase()
{
    m_ui.attach(m_messages);
    KVQW_SetQueryUi(&m_ui);
}

// Clearing and then re-setting only ids 1 to 12 means each test sees just the operator names.
// Clearing `shown` makes titles() report only this test's messages.
void TestConditions::init()
{
    clearDisplayTexts();
    setOperatorNames();
    m_ui.shown.clear();
}

// As the rows use them, compareTo 1 compares with a typed value, 2 with another field (`other`)
// and 3 with expression text. A match of 1 makes text comparisons case-sensitive and number
// comparisons absolute. `check` sets a check box's state.
void TestConditions::examples_data()
{
    QTest::addColumn<int>("field");
    QTest::addColumn<int>("compareTo");
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("op");
    QTest::addColumn<int>("match");
    QTest::addColumn<int>("other");
    QTest::addColumn<int>("check");
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("description");

    // Without case sensitivity, both the field and the value are upper-cased, so "acme" becomes
    // 'ACME'.
    QTest::newRow("text equal") << int(Company) << 1 << "acme" << 1 << 0 << 0 << 0 << "UPPER(CUS:Company) = 'ACME'"
                                << "Company Is Equal To acme";
    QTest::newRow("case-sensitive") << int(Company) << 1 << "acme" << 1 << 1 << 0 << 0 << "CUS:Company = 'acme'"
                                    << "Company Is Equal To acme";
    // Begins With cuts the field to the value's length: "Sm" has 2 characters, hence
    // SUB(CUS:LastName,1,2).
    QTest::newRow("begins with") << int(LastName) << 1 << "Sm" << 7 << 0 << 0 << 0
                                 << "UPPER(SUB(CUS:LastName,1,2)) = 'SM'"
                                 << "Last Name Begins With Sm";
    QTest::newRow("does not begin with") << int(LastName) << 1 << "Sm" << 9 << 0 << 0 << 0
                                         << "UPPER(SUB(CUS:LastName,1,2)) <> 'SM'"
                                         << "Last Name Does NOT Begin With Sm";
    // Contains passes the value first and the field second to INSTRING; its negated form just adds
    // NOT in front.
    QTest::newRow("contains") << int(Company) << 1 << "inc" << 8 << 0 << 0 << 0
                              << "INSTRING('INC',UPPER(CUS:Company),1,1)"
                              << "Company Contains inc";
    QTest::newRow("does not contain") << int(Company) << 1 << "inc" << 10 << 0 << 0 << 0
                                      << "NOT INSTRING('INC',UPPER(CUS:Company),1,1)"
                                      << "Company Does NOT Contain inc";
    // Numbers are written unquoted. Absolute matching wraps only the field in ABS, not the typed
    // constant.
    QTest::newRow("absolute number") << int(Cost) << 1 << "100" << 3 << 1 << 0 << 0 << "ABS(PRO:Cost) > 100"
                                     << "Cost Is Greater Than 100";
    // When the comparison is with another field, absolute matching wraps that field in ABS too.
    QTest::newRow("absolute other field")
        << int(Cost) << 2 << "" << 3 << 1 << int(SRP) << 0 << "ABS(PRO:Cost) > ABS(PRO:SRP)"
        << "Cost Is Greater Than Suggested Retail";
    QTest::newRow("text other field") << int(City) << 2 << "" << 1 << 0 << int(Region) << 0
                                      << "UPPER(CUS:City) = UPPER(CUS:Region)"
                                      << "City Is Equal To Region";
    // A check box ignores the typed value. CHECK 1 gives "<> 0", CHECK 0 gives "= 0", and the
    // description uses the names for ids 11 and 12.
    QTest::newRow("checked") << int(Downloaded) << 1 << "" << 1 << 0 << 0 << 1 << "PRO:DLFile <> 0"
                             << "Downloaded Is Checked";
    QTest::newRow("not checked") << int(Downloaded) << 1 << "" << 1 << 0 << 0 << 0 << "PRO:DLFile = 0"
                                 << "Downloaded Is NOT Checked";
    QTest::newRow("drop list") << int(PhoneType) << 1 << "Work" << 1 << 0 << 0 << 0 << "UPPER(CUS:PhoneType) = 'WORK'"
                               << "Phone Type Is Equal To Work";
    // Expression text is inserted unquoted. It is upper-cased like a value ("cus:city" becomes
    // CUS:CITY), while the description keeps the text as typed.
    QTest::newRow("expression") << int(Company) << 3 << "cus:city" << 1 << 0 << 0 << 0
                                << "UPPER(CUS:Company) = CUS:CITY"
                                << "Company Is Equal To cus:city";
    QTest::newRow("expression contained")
        << int(Company) << 3 << "CUS:City" << 8 << 1 << 0 << 0 << "INSTRING(CUS:City,CUS:Company,1,1)"
        << "Company Contains CUS:City";
    // A quote in a text value is doubled, so the value cannot end the text.
    QTest::newRow("quote") << int(LastName) << 1 << "O'Brien" << 1 << 0 << 0 << 0 << "UPPER(CUS:LastName) = 'O''BRIEN'"
                           << "Last Name Is Equal To O'Brien";
    // Case-sensitive Contains keeps the value's case and does not wrap the field in UPPER.
    QTest::newRow("quote contained") << int(LastName) << 1 << "o'b" << 8 << 1 << 0 << 0
                                     << "INSTRING('o''b',CUS:LastName,1,1)"
                                     << "Last Name Contains o'b";
    // The SUB length counts the two typed characters of "O'", not the doubled quote. The literal
    // 'O''' is O followed by one escaped quote.
    QTest::newRow("quote begins") << int(LastName) << 1 << "O'" << 7 << 1 << 0 << 0 << "SUB(CUS:LastName,1,2) = 'O'''"
                                  << "Last Name Begins With O'";
    // Beginning with another field compares with as many characters as that
    // field's value has when the record is tested.
    QTest::newRow("begins with other field") << int(City) << 2 << "" << 7 << 0 << int(Region) << 0
                                             << "UPPER(SUB(CUS:City,1,LEN(CLIP(CUS:Region)))) = UPPER(CUS:Region)"
                                             << "City Begins With Region";
    // Case-sensitive matching drops both UPPER calls. The length still comes from the other
    // field's clipped value.
    QTest::newRow("not begins with other field, case")
        << int(City) << 2 << "" << 9 << 1 << int(Region) << 0 << "SUB(CUS:City,1,LEN(CLIP(CUS:Region))) <> CUS:Region"
        << "City Does NOT Begin With Region";
    // Code 5 is written as "=>". The expression keeps the stored number, while the description
    // shows it through the field's picture, as the expected text gives it.
    QTest::newRow("date shown in its picture")
        << int(CustDate) << 1 << "80000" << 5 << 0 << 0 << 0 << "CUS:CustDate => 80000"
        << "Customer Date Is Greater Than or Equal To 01/09/20";
    // The stored time value stays as a number in the expression; the description shows it as a
    // short time.
    QTest::newRow("time shown as a short time")
        << int(StartTime) << 1 << "4860001" << 1 << 0 << 0 << 0 << "CUS:StartTime = 4860001"
        << "Start Time Is Equal To 1:30PM";
}

// `work` starts as "old" so that the comparison proves BuildQueryExpression replaced it.
void TestConditions::examples()
{
    QFETCH(int, field);
    QFETCH(int, compareTo);
    QFETCH(QString, value);
    QFETCH(int, op);
    QFETCH(int, match);
    QFETCH(int, other);
    QFETCH(int, check);
    QFETCH(QString, expression);
    QFETCH(QString, description);
    const ConditionRow row = rowFrom(field, quint8(compareTo), value, quint8(op), quint8(match), other, quint8(check));
    QCOMPARE(row.DESC, description);
    QString work = QStringLiteral("old");
    QVERIFY(BuildQueryExpression({row}, work));
    QCOMPARE(work, expression);
}

// Codes 1 to 6 map in order onto the ops array, with code 5 giving "=>". Only text fields are
// upper-cased and quoted; numbers, dates and times are compared raw. Codes 7 to 10 apply to text,
// and 11 and 12 to the check box.
void TestConditions::everyCodeByDataType_data()
{
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("op");
    QTest::addColumn<QString>("expression");
    const char *ops[] = {"=", "<>", ">", "<", "=>", "<="};
    for (int code = 1; code <= 6; ++code) {
        const QString L = QString::fromLatin1(ops[code - 1]);
        QTest::addRow("text %d", code) << int(City) << "Oslo" << code << "UPPER(CUS:City) " + L + " 'OSLO'";
        QTest::addRow("number %d", code) << int(Cost) << "19.99" << code << "PRO:Cost " + L + " 19.99";
        QTest::addRow("date %d", code) << int(CustDate) << "80000" << code << "CUS:CustDate " + L + " 80000";
        QTest::addRow("time %d", code) << int(StartTime) << "360001" << code << "CUS:StartTime " + L + " 360001";
    }
    QTest::newRow("text 7") << int(City) << "Os" << 7 << "UPPER(SUB(CUS:City,1,2)) = 'OS'";
    QTest::newRow("text 8") << int(City) << "sl" << 8 << "INSTRING('SL',UPPER(CUS:City),1,1)";
    QTest::newRow("text 9") << int(City) << "Os" << 9 << "UPPER(SUB(CUS:City,1,2)) <> 'OS'";
    QTest::newRow("text 10") << int(City) << "sl" << 10 << "NOT INSTRING('SL',UPPER(CUS:City),1,1)";
    // A blank Begins With value gives a SUB length of 0 compared with an empty literal.
    QTest::newRow("text 7 blank value") << int(City) << "" << 7 << "UPPER(SUB(CUS:City,1,0)) = ''";
    QTest::newRow("check box 11") << int(Downloaded) << "1" << 11 << "PRO:DLFile <> 0";
    QTest::newRow("check box 12") << int(Downloaded) << "0" << 12 << "PRO:DLFile = 0";
}

// Check-box rows are built with opcode 1 and CHECK set to op == 11. The OPCODE comparison
// therefore shows that storing a check-box row turns the check state into code 11 or 12.
void TestConditions::everyCodeByDataType()
{
    QFETCH(int, field);
    QFETCH(QString, value);
    QFETCH(int, op);
    QFETCH(QString, expression);
    const ConditionRow row = field == Downloaded ? rowFrom(field, 1, value, 1, 0, 0, quint8(op == 11))
                                                 : rowFrom(field, 1, value, quint8(op), 0);
    QCOMPARE(int(row.OPCODE), op);
    QCOMPARE(queryExpressionText({row}), expression);
}

// Conjunctions are written between rows in list order, with no parentheses. The last row's
// conjunction is never written: in {a, b}, b's AND adds nothing. An empty list gives an empty
// string.
void TestConditions::rowsJoinByTheirConjunctions()
{
    ConditionRow a = rowFrom(Company, 1, "acme", 1, 0);
    ConditionRow b = rowFrom(Cost, 1, "100", 3, 0);
    ConditionRow c = rowFrom(Downloaded, 1, "", 1, 0, 0, 1);
    a.CONJUNCTION = "OR";
    b.CONJUNCTION = "AND";
    QCOMPARE(queryExpressionText({a, b, c}),
             QStringLiteral("UPPER(CUS:Company) = 'ACME' OR PRO:Cost > 100 AND PRO:DLFile <> 0"));
    // A conjunction on the last row would join nothing.
    QCOMPARE(queryExpressionText({a, b}), QStringLiteral("UPPER(CUS:Company) = 'ACME' OR PRO:Cost > 100"));
    QCOMPARE(queryExpressionText({}), QString());
}

namespace {

// The tables the sample fields name.
const TableDef &customerDef()
{
    // Built once by the lambda. Field names here carry no prefix; lookups by "CUS:City" rely on
    // the table's prefix being joined to them.
    static const TableDef def = [] {
        TableDef d;
        d.label = "Customers";
        d.prefix = "CUS";
        d.fields = {{"City", FieldType::String, 20},     {"Company", FieldType::String, 30},
                    {"CustDate", FieldType::Long},       {"LastName", FieldType::String, 25},
                    {"PhoneType", FieldType::String, 8}, {"Region", FieldType::String, 20},
                    {"StartTime", FieldType::Long}};
        return d;
    }();
    return def;
}

const TableDef &productDef()
{
    static const TableDef def = [] {
        TableDef d;
        d.label = "Products";
        d.prefix = "PRO";
        d.fields
            = {{"Cost", FieldType::Decimal, 10, 2}, {"DLFile", FieldType::Byte}, {"SRP", FieldType::Decimal, 10, 2}};
        return d;
    }();
    return def;
}

} // namespace

// Each value reads "PREFIX:Field=value". Fields not named keep the record's defaults.
void TestConditions::builtExpressionsSelectTheRightRecords_data()
{
    QTest::addColumn<ConditionRows>("rows");
    QTest::addColumn<QStringList>("values"); // "CUS:Field=value" / "PRO:Field=value"
    QTest::addColumn<bool>("matches");

    const ConditionRow obrien = rowFrom(LastName, 1, "O'Brien", 1, 0);
    // The doubled quote stays a literal quote: "o'brien" matches case-insensitively, while
    // "OBrien" without the quote does not.
    QTest::newRow("quote, same name") << ConditionRows{obrien} << QStringList{"CUS:LastName=o'brien"} << true;
    QTest::newRow("quote, other name") << ConditionRows{obrien} << QStringList{"CUS:LastName=OBrien"} << false;

    const ConditionRow begins = rowFrom(City, 2, "", 7, 0, Region);
    // LEN(CLIP("oslo")) is 4, so SUB takes "Oslo" from "Oslo West", and both sides upper-case to
    // OSLO.
    QTest::newRow("begins with other field")
        << ConditionRows{begins} << QStringList{"CUS:City=Oslo West", "CUS:Region=oslo"} << true;
    // The Region "Oslovakia" is 9 characters, so the slice taken from the 4-character City "Oslo"
    // cannot equal it.
    QTest::newRow("longer other field") << ConditionRows{begins} << QStringList{"CUS:City=Oslo", "CUS:Region=Oslovakia"}
                                        << false;

    const ConditionRow beginsOs = rowFrom(City, 1, "Os", 7, 0);
    QTest::newRow("begins with") << ConditionRows{beginsOs} << QStringList{"CUS:City=oslo"} << true;
    QTest::newRow("contains") << ConditionRows{rowFrom(Company, 1, "inc", 8, 0)} << QStringList{"CUS:Company=Acme Inc."}
                              << true;
    // ABS(-12) = 12 is greater than ABS(10) = 10, so the row matches.
    QTest::newRow("absolute") << ConditionRows{rowFrom(Cost, 2, "", 3, 1, SRP)}
                              << QStringList{"PRO:Cost=-12", "PRO:SRP=10"} << true;
    QTest::newRow("checked") << ConditionRows{rowFrom(Downloaded, 1, "", 1, 0, 0, 1)} << QStringList{"PRO:DLFile=1"}
                             << true;

    // AND binds tighter than OR: a OR (b AND c).
    ConditionRow a = rowFrom(Company, 1, "acme", 1, 0);
    ConditionRow b = rowFrom(Cost, 1, "100", 3, 0);
    ConditionRow c = rowFrom(Downloaded, 1, "", 1, 0, 0, 1);
    a.CONJUNCTION = "OR";
    b.CONJUNCTION = "AND";
    // "or first" is true through a alone, even though DLFile stays 0. A plain left-to-right (a OR
    // b) AND c would make it false.
    QTest::newRow("or first") << ConditionRows{a, b, c} << QStringList{"CUS:Company=Acme", "PRO:Cost=5"} << true;
    // a fails because Company is blank, but 500 > 100 and DLFile 1 make b AND c true.
    QTest::newRow("and pair") << ConditionRows{a, b, c} << QStringList{"PRO:Cost=500", "PRO:DLFile=1"} << true;
    // DLFile keeps its default of 0, so c fails and the pair fails with it.
    QTest::newRow("half the pair") << ConditionRows{a, b, c} << QStringList{"PRO:Cost=500"} << false;
}

// Both records are bound so that either prefix resolves in the built expression. On a compile
// failure, QVERIFY2 prints the expression together with the error.
void TestConditions::builtExpressionsSelectTheRightRecords()
{
    QFETCH(ConditionRows, rows);
    QFETCH(QStringList, values);
    QFETCH(bool, matches);
    Record customer(&customerDef());
    Record product(&productDef());
    for (const QString &v : values) {
        const QString name = v.section(u'=', 0, 0);
        // Names starting with "CUS" go to the customer record; any other name goes to the product
        // record.
        Record &r = name.startsWith("CUS") ? customer : product;
        QVERIFY(r.setText(r.def()->fieldIndex(name), v.section(u'=', 1)));
    }
    ExpressionNames names;
    names.bindRecord(&customer);
    names.bindRecord(&product);
    QString work;
    QVERIFY(BuildQueryExpression(rows, work));
    const CompiledExpression e = CompiledExpression::compile(work, names);
    QVERIFY2(e.isValid(), qPrintable(work + ": " + e.error().message()));
    const ExpressionResult result = e.evaluate();
    QVERIFY(result.ok);
    QCOMPARE(result.value.isTrue(), matches);
}

// Each Contains row writes 115 characters. Twelve rows joined by " AND " make 1435 characters and
// eight make 955, so the limit lies between them.
void TestConditions::overlongExpressionIsRefused()
{
    ConditionRows rows;
    for (int i = 0; i < 12; ++i) {
        ConditionRow r = rowFrom(Company, 1, QString(80, u'x'), 8, 0);
        r.CONJUNCTION = "AND";
        rows << r;
    }
    QString work = QStringLiteral("kept");
    QVERIFY(queryExpressionText(rows).size() > WorkQueryLimit);
    // A refused expression leaves `work` untouched and shows exactly one message, titled "Query
    // Too Long".
    QVERIFY(!BuildQueryExpression(rows, work));
    QCOMPARE(work, QStringLiteral("kept"));
    QCOMPARE(m_ui.titles(), QStringList{"Query Too Long"});

    // resize keeps the first eight rows. The second build then returns exactly
    // queryExpressionText's result.
    rows.resize(8); // eight rows fit
    QVERIFY(BuildQueryExpression(rows, work));
    QCOMPARE(work, queryExpressionText(rows));
}

// Change mode at index 0 replaces the row's condition and description but keeps its "OR", and
// returns the index. An index past the end gives -1, as does a field position missing from the
// list; neither changes the row count.
void TestConditions::changedRowKeepsItsConjunction()
{
    ConditionRows rows{rowFrom(Company, 1, "acme", 1, 0), rowFrom(City, 1, "Oslo", 1, 0)};
    rows[0].CONJUNCTION = "OR";
    QueryInputs q;
    q.COMPARETO = 1;
    q.ENTRY = "Bergen";
    q.OPCODE = 2;
    QCOMPARE(StoreConditionRow(sampleFields(), q, City, 0, RowMode::Change, rows, 0), 0);
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows[0].CONJUNCTION, QStringLiteral("OR"));
    QCOMPARE(rows[0].DESC, QStringLiteral("City Is NOT Equal To Bergen"));
    QCOMPARE(StoreConditionRow(sampleFields(), q, City, 0, RowMode::Change, rows, 5), -1);
    QCOMPARE(StoreConditionRow(sampleFields(), q, 99, 0, RowMode::Add, rows), -1);
    QCOMPARE(rows.size(), 2);
}

// Pointers are set to 100 minus the position, so Company at position 2 is stored as 98. A row with
// no other field keeps CMPPOINTER 0. Converting to stored form and back must reproduce each row
// exactly, conjunctions included.
void TestConditions::storedAndRestoredRowsAreTheSame()
{
    // Stored pointers differ from the queue positions, as they do once a
    // class's field list has changed.
    KVQW_FIELDSQUEUE fields = sampleFields();
    for (auto &f : fields)
        f.QWFLDFIELDPOINTER = qint16(100 - f.QWFLDQPOINTER);
    ConditionRows rows{rowFrom(Company, 1, "acme", 8, 1), rowFrom(Cost, 2, "", 3, 1, SRP),
                       rowFrom(Downloaded, 1, "", 1, 0, 0, 0), rowFrom(City, 3, "CUS:Region", 7, 0),
                       rowFrom(PhoneType, 1, "Fax", 2, 0)};
    rows[0].CONJUNCTION = "AND";
    rows[1].CONJUNCTION = "OR";
    rows[2].CONJUNCTION = "AND";
    rows[3].CONJUNCTION = "AND";
    ConditionRows restored;
    for (const ConditionRow &r : rows) {
        const StoredCondition c = conditionOfRow(r, fields, 7);
        QCOMPARE(c.QUERYNO, 7);
        QCOMPARE(c.FIELDPOINTER, 100 - r.FLDQPOINTER);
        QCOMPARE(c.CMPPOINTER, r.CMPFLDQPOINTER ? 100 - r.CMPFLDQPOINTER : 0);
        RestoreConditionRow(c, fields, restored);
    }
    QCOMPARE(restored, rows);
}

void TestConditions::restoredRowsWithVanishedFields_data()
{
    QTest::addColumn<int>("fieldPointer");
    QTest::addColumn<int>("cmpPointer");
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("op");
    QTest::addColumn<int>("fldq");
    QTest::addColumn<int>("cmpq");
    QTest::addColumn<QString>("description");
    QTest::newRow("field vanished") << -1 << 0 << "acme" << 1 << -1 << 0 << "????? Is Equal To acme";
    QTest::newRow("field unknown") << 55 << 0 << "acme" << 1 << -1 << 0 << "????? Is Equal To acme";
    QTest::newRow("other field vanished")
        << int(City) << -1 << "CUS:Zone" << 1 << int(City) << -1 << "City Is Equal To ?????";
    QTest::newRow("other field found") << int(City) << int(Region) << "CUS:Region" << 1 << int(City) << int(Region)
                                       << "City Is Equal To Region";
    QTest::newRow("check box from its value")
        << int(Downloaded) << 0 << "0" << 11 << int(Downloaded) << 0 << "Downloaded Is NOT Checked";
}

// Every field not set here keeps its default. In sampleFields() pointers equal positions, so a
// found pointer restores as the same position.
void TestConditions::restoredRowsWithVanishedFields()
{
    QFETCH(int, fieldPointer);
    QFETCH(int, cmpPointer);
    QFETCH(QString, value);
    QFETCH(int, op);
    QFETCH(int, fldq);
    QFETCH(int, cmpq);
    QFETCH(QString, description);
    StoredCondition c;
    c.FIELDPOINTER = fieldPointer;
    c.CMPPOINTER = cmpPointer;
    c.VALUE = value;
    c.OPCODE = quint8(op);
    ConditionRows rows;
    RestoreConditionRow(c, sampleFields(), rows);
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0].FLDQPOINTER, fldq);
    QCOMPARE(rows[0].CMPFLDQPOINTER, cmpq);
    QCOMPARE(rows[0].DESC, description);
}

// Mode 30 joins with AND and mode 40 with OR. "(A = 1) AND (B = 2)" is 19 characters, so a size of
// 19 fits and 18 fails. A failed join leaves both query and description unchanged.
void TestConditions::joinQueries_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<int>("querySize");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("newQuery");
    QTest::addColumn<QString>("newDescription");
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("joined");
    QTest::addColumn<QString>("resultQuery");
    QTest::addColumn<QString>("resultDescription");
    QTest::newRow("and") << "A = 1" << 4096 << "Old"
                         << "B = 2"
                         << "New" << 30 << true << "(A = 1) AND (B = 2)"
                         << "(Old) AND (New)";
    QTest::newRow("or") << "A = 1" << 4096 << "Old"
                        << "B = 2"
                        << "New" << 40 << true << "(A = 1) OR (B = 2)"
                        << "(Old) OR (New)";
    QTest::newRow("exactly fits") << "A = 1" << 19 << "Old"
                                  << "B = 2"
                                  << "New" << 30 << true << "(A = 1) AND (B = 2)"
                                  << "(Old) AND (New)";
    QTest::newRow("too small") << "A = 1" << 18 << "Old"
                               << "B = 2"
                               << "New" << 30 << false << "A = 1"
                               << "Old";
    // The joined description would be "(" + 30 + ") AND (" + 26 + ")", which is 65 characters and
    // over the 60 passed in, so the fixed text replaces it while the query is still joined.
    QTest::newRow("long description") << "A = 1" << 4096 << QString(30, u'o') << "B = 2" << QString(26, u'n') << 30
                                      << true << "(A = 1) AND (B = 2)"
                                      << "Multiple Queries Active";
    // A blank new query returns true but changes nothing and shows no message.
    QTest::newRow("empty new part") << "A = 1" << 4096 << "Old"
                                    << "  "
                                    << "" << 30 << true << "A = 1"
                                    << "Old";
}

void TestConditions::joinQueries()
{
    QFETCH(QString, query);
    QFETCH(int, querySize);
    QFETCH(QString, description);
    QFETCH(QString, newQuery);
    QFETCH(QString, newDescription);
    QFETCH(int, mode);
    QFETCH(bool, joined);
    QFETCH(QString, resultQuery);
    QFETCH(QString, resultDescription);
    QCOMPARE(JoinQueries(query, querySize, &description, 60, newDescription, newQuery, mode), joined);
    QCOMPARE(query, resultQuery);
    QCOMPARE(description, resultDescription);
    // Only a failed join shows a message, titled "Query String Too Small".
    QCOMPARE(m_ui.titles(), joined ? QStringList() : QStringList{"Query String Too Small"});
}

QTEST_GUILESS_MAIN(TestConditions)
#include "tst_conditions.moc"

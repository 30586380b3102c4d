/*
 * Checks three runtime value types with Qt Test: Decimal parsing, rounding and arithmetic; Record
 * field ranges and string cuts; and IniFile reads and writes. Each data-driven slot has an X_data
 * partner that adds columns and rows, and X reads one row at a time with QFETCH. Decimal calls
 * return std::optional, and an empty expected string in a row stands for a refused value. Each INI
 * test works on a file in a fresh QTemporaryDir. It writes raw bytes with QFile, opens an IniFile
 * on that path, and then checks both the API's answers and the bytes left on disk.
 */
#include "runtime/decimal.h"
#include "runtime/inifile.h"
#include "runtime/record.h"

#include <QDir>
#include <QTemporaryDir>

#include <QTest>
#include <fcntl.h>
#include <future>
#include <sys/stat.h>
#include <unistd.h>

// QTest runs the private slots in the order they are declared, and each X_data slot supplies the
// rows for the slot X.
class TestValues : public QObject
{
    Q_OBJECT
private slots:
    void decimalParse_data();
    void decimalParse();
    void decimalArithmetic();
    void decimalNeverWraps_data();
    void decimalNeverWraps();
    void decimalParseRounded_data();
    void decimalParseRounded();
    void recordRanges_data();
    void recordRanges();
    void recordStringsClipAndCut();
    void iniKeepsOtherEntries();
    void iniRefusedWriteChangesNothing_data();
    void iniRefusedWriteChangesNothing();
    void iniApplyChangesSections();
    void iniKeysIgnoreBlanksAround_data();
    void iniKeysIgnoreBlanksAround();
    void iniKeepsForeignFiles();
    void iniOpensOnlyRegularFiles();
};

void TestValues::decimalParse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("plain");
    QTest::newRow("plain") << "19.99" << true << "19.99";
    // The blanks around the text are dropped, grouping commas are removed and the sign is kept.
    // The trailing zero place survives, so toString keeps the places the text was written with.
    QTest::newRow("grouped negative") << " -1,234.50 " << true << "-1234.50";
    QTest::newRow("leading point") << ".5" << true << "0.5";
    // Empty text is accepted and reads as zero, not refused.
    QTest::newRow("empty is zero") << "" << true << "0";
    QTest::newRow("letters") << "12a" << false << "";
    QTest::newRow("two points") << "1.2.3" << false << "";
    QTest::newRow("19 digits") << "1234567890123456789" << true << "1234567890123456789";
    // The accepted range is symmetric around zero: the qint64 maximum and its negation both parse.
    QTest::newRow("largest") << "-9223372036854775807" << true << "-9223372036854775807";
    QTest::newRow("beyond 64 bits") << "9223372036854775808" << false << "";
    // This value fits in qint64 but has no positive counterpart, so it is refused.
    QTest::newRow("lowest 64-bit has no negative") << "-9223372036854775808" << false << "";
    // The digits alone (1234567890123456789) fit in 64 bits, so the refusal here comes from the
    // count of places.
    QTest::newRow("19 places") << "0.1234567890123456789" << false << "";
    // The plain parse refuses digits beyond what 64 bits hold instead of rounding them;
    // parseRounded is the call that rounds.
    QTest::newRow("digits after the point that do not fit") << "1234.5599999999999999" << false << "";
    // A comma is a thousands separator only between groups of three digits
    // of the whole part; anywhere else the text is no number.
    QTest::newRow("thousands") << "1,234,567" << true << "1234567";
    // The first group may hold one to three digits; only the groups after it must hold exactly
    // three.
    QTest::newRow("thousands, five digits") << "12,500" << true << "12500";
    QTest::newRow("decimal comma") << "12,50" << false << "";
    QTest::newRow("one digit after the comma") << "1,2" << false << "";
    QTest::newRow("point before a comma") << "1.234,56" << false << "";
    QTest::newRow("comma in the fraction") << "1,234.5,6" << false << "";
    QTest::newRow("leading comma") << ",5" << false << "";
    QTest::newRow("two commas") << "1,,000" << false << "";
    // A first group of four digits shows that the comma sat in the wrong place, so the text is
    // refused.
    QTest::newRow("first group of four") << "1234,567" << false << "";
    QTest::newRow("short last group") << "1,000,00" << false << "";
    QTest::newRow("comma before the point") << "1,.5" << false << "";
    // A leading plus sign is accepted and dropped from toString.
    QTest::newRow("sign and thousands") << "+1,000" << true << "1000";
}

void TestValues::decimalParse()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(QString, plain);
    auto d = Decimal::parse(text);
    QCOMPARE(d.has_value(), ok);
    // For refused rows the plain column is empty and is not checked.
    if (ok)
        QCOMPARE(d->toString(), plain);
}

void TestValues::decimalArithmetic()
{
    // The parse is dereferenced without a check, so this literal must always parse.
    const Decimal a = *Decimal::parse(u"19.99");
    // Decimal(19990, 3) is 19.990, the unscaled digits followed by the places.
    QCOMPARE(a, Decimal(19990, 3)); // equal whatever the places
    // 19.99 rounded to one place: the dropped 9 rounds up and carries, giving 20.0, which keeps
    // its one place.
    QCOMPARE(a.rescaled(1)->toString(), QString("20.0"));
    QCOMPARE(Decimal(-25, 1).rescaled(0)->toString(), QString("-3")); // half away from zero
    // The sum takes the larger count of places: 19.99 + 0.001 = 19.991.
    QCOMPARE(a.plus(Decimal(1, 3))->toString(), QString("19.991"));
    // A quotient is cut to the places asked for: 10 / 3 at 2 places is 3.33.
    QCOMPARE(Decimal(10, 0).dividedBy(Decimal(3, 0), 2)->toString(), QString("3.33"));
    // A default-constructed Decimal as divisor gives no result.
    QVERIFY(!Decimal(1, 0).dividedBy(Decimal(), 2));
    // qint64 max + 1 overflows, so the result is empty instead of a wrapped negative value.
    QVERIFY(!Decimal(std::numeric_limits<qint64>::max(), 0).plus(Decimal(1, 0)));
    // fits(10, 2) counts all digits with two of them as places: 99999999.99 has 10 digits, while
    // 100000000.00 needs 11.
    QVERIFY(Decimal(9999999999LL, 2).fits(10, 2));
    QVERIFY(!Decimal(10000000000LL, 2).fits(10, 2));
}

// Every operation gives the exact result, the result rounded to the places
// that fit, or an error (empty text): never a wrapped value.
void TestValues::decimalNeverWraps_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QChar>("op");
    QTest::addColumn<QString>("b");
    // Only '/' uses this column; the other rows carry 0, and their results keep as many places as
    // fit.
    QTest::addColumn<int>("places"); // of a quotient
    QTest::addColumn<QString>("result");
    // The whole part of 546353459288 has 12 digits, so 7 places make 19 digits, which fit in 64
    // bits.
    QTest::newRow("quotient at the places that fit")
        << "17210559271573573.8" << QChar('/') << "31500.7784411235037" << 7 << "546353459288.0284284";
    // At 17 places the quotient would need 12 + 17 = 29 digits, so it is refused instead of being
    // rounded to fewer places.
    QTest::newRow("quotient too long for its places")
        << "17210559271573573.8" << QChar('/') << "31500.7784411235037" << 17 << "";
    // The quotient is about 1e32, beyond 64 bits at any count of places.
    QTest::newRow("huge quotient") << "999999999999999999" << QChar('/') << "0.00000000000001" << 10 << "";
    QTest::newRow("quotient of the largest")
        << "-9223372036854775807" << QChar('/') << "1" << 0 << "-9223372036854775807";
    // 2 / 3e18 is about 6.7e-19; at 18 places it rounds half away from zero to one unit in the
    // last place.
    QTest::newRow("quotient of a few units")
        << "2" << QChar('/') << "3000000000000000000" << 18 << "0.000000000000000001";
    // The exact product has 12 places, but its 13-digit whole part leaves room for only 6, so it
    // is rounded there.
    QTest::newRow("product rounded to fit")
        << "1234567890.12345678" << QChar('*') << "1234.5678" << 0 << "1524157764060.357765";
    // 1e-10 × 1.5e-9 = 1.5e-19 rounds to zero at 18 places, and the text still shows all 18 zero
    // places.
    QTest::newRow("product of small places")
        << "0.0000000001" << QChar('*') << "0.0000000015" << 0 << "0.000000000000000000";
    QTest::newRow("product too large") << "999999999999999999" << QChar('*') << "10" << 0 << "";
    // An 18-digit whole part leaves one place, so 0.05 rounds half away from zero to 0.1.
    QTest::newRow("sum rounded to fit") << "900000000000000000" << QChar('+') << "0.05" << 0 << "900000000000000000.1";
    QTest::newRow("sum too large") << "9223372036854775807" << QChar('+') << "1" << 0 << "";
    // -max - 1 is the qint64 minimum, which lies outside the symmetric range and is refused.
    QTest::newRow("difference too large") << "-9223372036854775807" << QChar('-') << "1" << 0 << "";
    // The 19-digit whole part leaves no places, so subtracting 1e-18 rounds back to the first
    // operand.
    QTest::newRow("difference of far places")
        << "5000000000000000000" << QChar('-') << "0.000000000000000001" << 0 << "5000000000000000000";
}

void TestValues::decimalNeverWraps()
{
    QFETCH(QString, a);
    QFETCH(QChar, op);
    QFETCH(QString, b);
    QFETCH(int, places);
    QFETCH(QString, result);
    // Every row's operands must parse, because the results are dereferenced unchecked.
    const Decimal x = *Decimal::parse(a);
    const Decimal y = *Decimal::parse(b);
    // The result stays empty if the row's operator matches no case.
    std::optional<Decimal> r;
    switch (op.unicode()) {
    case '+': r = x.plus(y); break;
    case '-': r = x.minus(y); break;
    case '*': r = x.times(y); break;
    case '/': r = x.dividedBy(y, places); break;
    }
    // An empty QString on both sides stands for a refused operation.
    QCOMPARE(r ? r->toString() : QString(), result);
    if (r) // what arithmetic gives reads back
        QCOMPARE(Decimal::parse(r->toString()), r);
}

void TestValues::decimalParseRounded_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("places");
    QTest::addColumn<QString>("value"); // empty: refused
    // The leading blanks are skipped, and .559999999999945 at 2 places rounds to .56.
    QTest::newRow("written as N 24.15") << "    1234.559999999999945" << 2 << "1234.56";
    // Five whole digits leave 14 places within 64 bits (10000 followed by 14 zeros is 1e18), so
    // the 18 places asked are a limit, not a promise.
    QTest::newRow("all the places that fit") << "   10000.000000000000000" << 18 << "10000.00000000000000";
    // With 19 digits the value fits at its own 15 places; places are not padded up to the 18
    // asked.
    QTest::newRow("held whole") << "1234.559999999999945" << 18 << "1234.559999999999945";
    QTest::newRow("half away from zero") << "-2.5" << 0 << "-3";
    // Seventeen whole digits leave 2 places, and .99999 rounds up with a carry to an 18-digit
    // whole part, so only one place is kept.
    QTest::newRow("carry into the last place kept") << "99999999999999999.99999" << 18 << "100000000000000000.0";
    QTest::newRow("whole part too large") << "92233720368547758070" << 2 << "";
    // Rounding .5 away from zero gives qint64 max + 1, so the value is refused even though the
    // text's whole part fits.
    QTest::newRow("rounds beyond 64 bits") << "9223372036854775807.5" << 2 << "";
    QTest::newRow("no number") << "12,3a" << 2 << "";
    // Grouping and rounding work together: -1000.005 at 2 places is -1000.01, half away from zero.
    QTest::newRow("thousands") << "-1,000.005" << 2 << "-1000.01";
    QTest::newRow("decimal comma") << "12,50" << 2 << "";
    QTest::newRow("blank is zero") << "          " << 2 << "0";
    // Exponent form, as statistics packages write their N and F fields.
    QTest::newRow("exponent, N 13.6") << " 1.111049E-01" << 6 << "0.111105";
    QTest::newRow("exponent, F 20.10") << "1.2345678900E+003" << 2 << "1234.57";
    // The places follow from the mantissa's 10 places less the exponent's 3, so 7 places are kept
    // with their trailing zeros.
    QTest::newRow("exponent, held whole") << "1.2345678900E+003" << 18 << "1234.5678900";
    // No point and a positive exponent give no places, and the result is not padded to the 2
    // asked.
    QTest::newRow("exponent, small letter, no point") << "-5e2" << 2 << "-500";
    // The exact value has 301 places and rounds to zero, keeping the 2 places asked.
    QTest::newRow("exponent, rounds to zero") << "4.9e-300" << 2 << "0.00";
    QTest::newRow("exponent, rounds up") << "9.995E-1" << 2 << "1.00";
    // A zero mantissa gives zero whatever its exponent, so +999 causes no overflow.
    QTest::newRow("exponent, zero to any power") << "0.0E+999" << 2 << "0";
    // 1E+19 is above qint64 max, about 9.22e18.
    QTest::newRow("exponent, whole part too large") << "1E+19" << 2 << "";
    QTest::newRow("exponent, no digits after it") << "1.5E" << 2 << "";
    QTest::newRow("exponent, two signs") << "1.5E+-2" << 2 << "";
    QTest::newRow("exponent, no mantissa") << "E5" << 2 << "";
}

void TestValues::decimalParseRounded()
{
    QFETCH(QString, text);
    QFETCH(int, places);
    QFETCH(QString, value);
    const auto d = Decimal::parseRounded(text, places);
    QCOMPARE(d ? d->toString() : QString(), value);
}

void TestValues::recordRanges_data()
{
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("ok");
    // fields: 0 price DECIMAL(10,2), 1 shipping DECIMAL(6,2), 2 size DECIMAL(8,0), 3 BYTE
    QTest::newRow("price max") << 0 << "99999999.99" << true;
    QTest::newRow("price over") << 0 << "100000000.00" << false;
    QTest::newRow("price negative max") << 0 << "-99999999.99" << true;
    QTest::newRow("shipping max") << 1 << "9999.99" << true;
    QTest::newRow("shipping over") << 1 << "10000" << false;
    // 9999.995 rounds to 10000.00, which needs 7 digits, so the range check applies to the rounded
    // value.
    QTest::newRow("shipping rounds over") << 1 << "9999.995" << false;
    QTest::newRow("size whole") << 2 << "99999999" << true;
    QTest::newRow("size over") << 2 << "100000000" << false;
    // A Byte field takes only 0 to 255.
    QTest::newRow("byte 255") << 3 << "255" << true;
    QTest::newRow("byte 256") << 3 << "256" << false;
    QTest::newRow("byte negative") << 3 << "-1" << false;
}

void TestValues::recordRanges()
{
    QFETCH(int, field);
    QFETCH(QString, value);
    QFETCH(bool, ok);
    TableDef def;
    def.label = "T";
    def.prefix = "T";
    // Each field entry gives a name, a type, a width and places, matching the DECIMAL(w,p) notes
    // above.
    def.fields = {{"Price", FieldType::Decimal, 10, 2},
                  {"Shipping", FieldType::Decimal, 6, 2},
                  {"Size", FieldType::Decimal, 8, 0},
                  {"Flag", FieldType::Byte, 1, 0}};
    Record r(&def);
    // The field is first set to 1, so that after a refusal the test can check that the value did
    // not change.
    QVERIFY(r.setText(field, QStringLiteral("1")));
    QCOMPARE(r.setText(field, value), ok);
    if (!ok)
        QCOMPARE(r.decimal(field), Decimal(1, 0)); // refused values leave the field alone
}

void TestValues::recordStringsClipAndCut()
{
    TableDef def;
    def.label = "T";
    def.prefix = "PRO";
    // The single String field is 5 units wide, and the memo is limited to 3.
    def.fields = {{"Description", FieldType::String, 5, 0}};
    def.memoName = "Memo";
    def.memoSize = 3;
    Record r(&def);
    // Trailing blanks do not count against the width: the text reads back as "ab", and the set
    // succeeds.
    QVERIFY(r.setText(0, u"ab   "));
    QCOMPARE(r.text(0), QString("ab"));
    // A string that is too long is refused, yet its first 5 units are stored, unlike a refused
    // decimal.
    QVERIFY(!r.setText(0, u"abcdefg"));
    QCOMPARE(r.text(0), QString("abcde"));
    QVERIFY(!r.setMemo("abcd"));
    QCOMPARE(r.memo(), QString("abc"));
    // The width counts UTF-16 code units, and a cut keeps whole characters:
    // an emoji that does not fit is left out, never half of it.
    QVERIFY(!r.setText(0, u"abcd\U0001F600"));
    QCOMPARE(r.text(0), QString("abcd"));
    // "abc" plus the emoji takes exactly 5 units, which fits.
    QVERIFY(r.setText(0, u"abc\U0001F600"));
    QCOMPARE(r.text(0), QStringLiteral("abc\U0001F600"));
    // "e" followed by U+0301 makes the text 4 units, and the cut at 3 must not keep a bare "e".
    QVERIFY(!r.setMemo(QStringLiteral("abe\u0301")));
    QCOMPARE(r.memo(), QString("ab")); // not the "e" without its accent
    // fieldIndex takes "prefix:name" and ignores case in both parts; a prefix other than the
    // table's gives -1.
    QCOMPARE(def.fieldIndex(u"pro:DESCRIPTION"), 0);
    QCOMPARE(def.fieldIndex(u"VEN:Description"), -1);
    QVERIFY(def.isMemoName(u"PRO:memo"));
}

void TestValues::iniKeepsOtherEntries()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("t.ini");
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // A CRLF file with a comment line, a blank line between sections, and blanks around a key
        // and its value.
        f.write("; comment\r\n[Path Settings]\r\nData Path=C:\\Data\\\r\n\r\n[Other]\r\nA = 1 \r\n");
    }
    IniFile ini(path);
    // Sections and keys are found without regard to case, and the value keeps its trailing
    // backslash.
    QCOMPARE(ini.value(u"path settings", u"DATA PATH"), QString("C:\\Data\\"));
    // The value "1 " is read as a number from its trimmed text.
    QCOMPARE(ini.number(u"Other", u"a"), 1LL);
    // The existing section is matched whatever its case, and the new key is added with the
    // spelling given in the call.
    QVERIFY(ini.setValue(u"OTHER", u"b", "x y"));
    // A section that does not exist yet is added after the last section.
    QVERIFY(ini.setValue(u"New", u"k", "v"));
    QVERIFY(ini.setValue(u"path settings", u"data path", "/d/"));
    // Keys come back in file order with their stored spelling: the file's "A", then the added "b".
    QCOMPARE(ini.keys(u"Other"), QStringList({"A", "b"}));
    // Section names keep the spelling they have in the file, not the spelling of the calls that
    // touched them.
    QCOMPARE(ini.sections(), QStringList({"Path Settings", "Other", "New"}));
    QCOMPARE(ini.value(u"Path Settings", u"Data Path"), QString("/d/"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // setValue has already written the file to disk, and the comment line before the first section
    // survived the rewrite.
    QVERIFY(f.readAll().startsWith("; comment\r\n"));
    QVERIFY(ini.removeSection(u"other"));
    QVERIFY(!ini.contains(u"Other", u"A"));
    // A file that is not there reads as empty, so value returns the fallback.
    QCOMPARE(IniFile(dir.filePath("missing.ini")).value(u"a", u"b", "fb"), QString("fb"));
}

// A write that fails says why and leaves the file (or whatever stands under
// its name) as it was; removing what is not there succeeds.
void TestValues::iniRefusedWriteChangesNothing_data()
{
    // In "folder" rows a directory stands under the file's name; in "no folder" rows even the
    // parent directory is missing.
    QTest::addColumn<QString>("at");   // under the file's name: "file" (written before), "folder", "no folder"
    QTest::addColumn<QString>("call"); // setValue; setValues (a good entry, then this one); removeKey; removeSection
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("code");       // Ok: the call succeeds
    // The detail names the key, or the section when the section is at fault, or the file's path.
    QTest::addColumn<QString>("detail"); // "%path": the file's path

    // Rows using this code would change the file's line structure; they are refused before
    // anything is written.
    const int layout = StoreCode::InvalidRecordDeclaration;
    // CR LF in a value would start a new section line in the file, so the value is refused and the
    // detail names the key.
    QTest::newRow("line break in value") << "file"
                                         << "setValue"
                                         << "Other"
                                         << "A"
                                         << "x\r\n[Path Settings]\r\nData Path=/evil/" << layout << "A";
    QTest::newRow("line feed in value") << "file"
                                        << "setValue"
                                        << "Other"
                                        << "A"
                                        << "x\nB=2" << layout << "A";
    QTest::newRow("equals in key") << "file"
                                   << "setValue"
                                   << "Other"
                                   << "A=B"
                                   << "1" << layout << "A=B";
    QTest::newRow("bracket in section") << "file"
                                        << "setValue"
                                        << "Other]x"
                                        << "A"
                                        << "1" << layout << "Other]x";
    // A key of blanks only is empty once trimmed.
    QTest::newRow("empty key") << "file"
                               << "setValue"
                               << "Other"
                               << " "
                               << "1" << layout << " ";
    // The good entry B is not written either (keys must still be only "A" afterwards), so
    // setValues applies all its entries or none.
    QTest::newRow("one bad entry of several") << "file"
                                              << "setValues"
                                              << "Other"
                                              << "A=B"
                                              << "1" << layout << "A=B";
    // The new section "Fresh" and the removal of A are held back as well: apply checks every
    // change before it writes any.
    QTest::newRow("one bad change among other sections' changes") << "file"
                                                                  << "apply"
                                                                  << "Other"
                                                                  << "A=B"
                                                                  << "1" << layout << "A=B";
    // Removing a key that is not there succeeds, with an empty detail.
    QTest::newRow("missing key removed") << "file"
                                         << "removeKey"
                                         << "Other"
                                         << "Z"
                                         << "" << int(StoreCode::Ok) << "";
    // A folder under the file's name gives AccessDenied, and the detail is exactly the path.
    QTest::newRow("unreadable file") << "folder"
                                     << "setValue"
                                     << "Other"
                                     << "A"
                                     << "1" << int(StoreCode::AccessDenied) << "%path";
    QTest::newRow("key of an unreadable file") << "folder"
                                               << "removeKey"
                                               << "Other"
                                               << "A"
                                               << "" << int(StoreCode::AccessDenied) << "%path";
    QTest::newRow("section of an unreadable file") << "folder"
                                                   << "removeSection"
                                                   << "Other"
                                                   << ""
                                                   << "" << int(StoreCode::AccessDenied) << "%path";
    // A missing parent directory gives FileSystemError, and the directory is not created.
    QTest::newRow("unwritable folder") << "no folder"
                                       << "setValue"
                                       << "Other"
                                       << "A"
                                       << "1" << int(StoreCode::FileSystemError) << "%path";
    // Removals need no file, so they succeed without creating the directory.
    QTest::newRow("nothing to remove from a missing file, apply") << "no folder"
                                                                  << "apply removals"
                                                                  << "Other"
                                                                  << "A"
                                                                  << "" << int(StoreCode::Ok) << "";
    QTest::newRow("nothing to remove from a missing file") << "no folder"
                                                           << "removeSection"
                                                           << "Other"
                                                           << ""
                                                           << "" << int(StoreCode::Ok) << "";
}

void TestValues::iniRefusedWriteChangesNothing()
{
    QFETCH(QString, at);
    QFETCH(QString, call);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(int, code);
    QFETCH(QString, detail);
    QTemporaryDir dir;
    // "no folder" rows point at a file inside a subdirectory that does not exist.
    const QString path = at == "no folder" ? dir.filePath("missing/t.ini") : dir.filePath("t.ini");
    IniFile ini(path);
    // "file" rows start from two known entries, written through IniFile itself, which the checks
    // below expect unchanged.
    if (at == "file") {
        QVERIFY(ini.setValue(u"Path Settings", u"Data Path", "/d/"));
        QVERIFY(ini.setValue(u"Other", u"A", "1"));
    } else if (at == "folder") {
        QVERIFY(QDir(dir.path()).mkdir("t.ini"));
    }

    // Result<> carries a code and a detail, and converts to true only for Ok.
    Result<> done;
    if (call == "setValue")
        done = ini.setValue(section, key, value);
    else if (call == "setValues")
        done = ini.setValues(section, {{"B", "2"}, {key, value}});
    else if (call == "apply") // a new section, a removal, then this one
        done = ini.apply({{"Fresh", "B", "2"}, {"Other", "A", std::nullopt}, {section, key, value}});
    else if (call == "apply removals")
        done = ini.apply({{"Fresh", "B", std::nullopt}, {section, key, std::nullopt}});
    else if (call == "removeKey")
        done = ini.removeKey(section, key);
    else
        done = ini.removeSection(section);
    QCOMPARE(done.code, code);
    QCOMPARE(bool(done), code == StoreCode::Ok);
    // "%path" in the expected detail becomes the real path, which is only known once the temporary
    // directory exists.
    detail.replace("%path", path);
    // For file-system errors only containment is checked, because the rest of the detail is the
    // system's own message.
    if (code == StoreCode::FileSystemError) // the system's reason, naming the file
        QVERIFY2(done.detail.contains(detail), qPrintable(done.detail));
    else
        QCOMPARE(done.detail, detail);

    // After every row the state under the name is as before: the entries unchanged, the folder
    // still a folder, or still no directory.
    if (at == "file") {
        QCOMPARE(ini.value(u"Path Settings", u"Data Path"), QString("/d/"));
        QCOMPARE(ini.value(u"Other", u"A"), QString("1"));
        QCOMPARE(ini.keys(u"Other"), QStringList({"A"}));
        QVERIFY(!ini.sections().contains("Fresh"));
    } else if (at == "folder") {
        QVERIFY(QFileInfo(path).isDir());
    } else {
        QVERIFY(!QFileInfo::exists(dir.filePath("missing")));
    }
}

// Changes to several sections, sets and removals, land together, each
// where a single call would put it.
void TestValues::iniApplyChangesSections()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("t.ini");
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("[One]\r\na=1\r\nb=2\r\n\r\n[Two]\r\nc=3\r\n");
    f.close();
    IniFile ini(path);
    // "one"/"A" matches the existing section One and its key "a". Removing a key that is not there
    // is no error. "Three" is new.
    QVERIFY(ini.apply({{"one", "A", "9"},
                       {"One", "b", std::nullopt},
                       {"Three", "d", "4"},
                       {"Two", "missing", std::nullopt},
                       {"Two", "e", "5"}}));
    QVERIFY(f.open(QIODevice::ReadOnly));
    // A rewritten key takes the spelling of the call ("A=9"). A new key goes at the end of its
    // section, before the blank line. A new section goes last, after a blank line.
    QCOMPARE(f.readAll(), QByteArray("[One]\r\nA=9\r\n\r\n[Two]\r\nc=3\r\ne=5\r\n\r\n[Three]\r\nd=4\r\n"));
}

// Names are matched trimmed and without regard to case on both sides, as
// profile files are: a key written with blanks around it is found again,
// rewritten in place instead of added once more, and removed.
void TestValues::iniKeysIgnoreBlanksAround_data()
{
    QTest::addColumn<QByteArray>("file"); // what the file holds before
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("found");    // value read before the write
    QTest::addColumn<QByteArray>("after"); // the file after writing "0001"

    // Blanks around the key given in the call are ignored when looking it up.
    QTest::newRow("blanks in the argument") << QByteArray("[qvr_DuplexPrinting]\r\non=0000\r\n") << "qvr_DuplexPrinting"
                                            << " on "
                                            << "0000" << QByteArray("[qvr_DuplexPrinting]\r\non=0001\r\n");
    // On rewrite, the file's blanks around the key are dropped.
    QTest::newRow("blanks in the file") << QByteArray("[qvr_DuplexPrinting]\r\n on =0000\r\n") << "qvr_DuplexPrinting"
                                        << "on"
                                        << "0000" << QByteArray("[qvr_DuplexPrinting]\r\non=0001\r\n");
    // The rewritten key takes the trimmed spelling of the call, "ON", not the file's "on".
    QTest::newRow("blanks on both sides") << QByteArray("[qvr_DuplexPrinting]\r\n on =0000\r\n") << "qvr_DuplexPrinting"
                                          << " ON "
                                          << "0000" << QByteArray("[qvr_DuplexPrinting]\r\nON=0001\r\n");
    // Only the ends are trimmed: the blanks inside "pdf on LP0" must match, with case ignored.
    QTest::newRow("printer and port") << QByteArray("[qvr_DuplexPrinting]\r\nPDF on lp0=1100\r\n")
                                      << "qvr_DuplexPrinting"
                                      << "pdf on LP0 "
                                      << "1100" << QByteArray("[qvr_DuplexPrinting]\r\npdf on LP0=0001\r\n");
    // The section header keeps its blanks; only the key line is rewritten.
    QTest::newRow("blanks around the section") << QByteArray("[ Main ]\r\nWidth=300\r\n") << " main"
                                               << "width"
                                               << "300" << QByteArray("[ Main ]\r\nwidth=0001\r\n");
    QTest::newRow("new key, written trimmed") << QByteArray("[Main]\r\nWidth=300\r\n") << "Main"
                                              << " Height "
                                              << "" << QByteArray("[Main]\r\nWidth=300\r\nHeight=0001\r\n");
    QTest::newRow("new section, written trimmed")
        << QByteArray("[Main]\r\nWidth=300\r\n") << " Other "
        << " on "
        << "" << QByteArray("[Main]\r\nWidth=300\r\n\r\n[Other]\r\non=0001\r\n");
}

void TestValues::iniKeysIgnoreBlanksAround()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, found);
    QFETCH(QByteArray, after);
    QTemporaryDir dir;
    const QString path = dir.filePath("t.ini");
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(file);
    }
    IniFile ini(path);
    // An empty "found" column means the key is absent before the write.
    QCOMPARE(ini.contains(section, key), !found.isEmpty());
    QCOMPARE(ini.value(section, key, "none"), found.isEmpty() ? QString("none") : found);
    QVERIFY(ini.setValue(section, key, "0001"));
    QCOMPARE(ini.value(section, key), QString("0001"));
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), after);
    }
    // Removal finds the key by the same trimmed, case-blind match.
    QVERIFY(ini.removeKey(section, key));
    QVERIFY(!ini.contains(section, key));
}

void TestValues::iniKeepsForeignFiles()
{
    // A file from elsewhere: Unix line ends, a byte-order mark, ANSI text.
    QTemporaryDir dir;
    const QString path = dir.filePath("t.ini");
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // A UTF-8 byte-order mark, LF line ends, and a lone 0xE9 byte that is not valid UTF-8.
        f.write("\xEF\xBB\xBF[Main]\nName=Caf\xE9\n");
    }
    IniFile ini(path);
    // The lone byte reads back as "é".
    QCOMPARE(ini.value(u"main", u"name"), QString::fromUtf8("Caf\u00e9"));
    QVERIFY(ini.setValue(u"Main", u"Width", "300"));
    QCOMPARE(ini.value(u"Main", u"Name"), QString::fromUtf8("Caf\u00e9"));
    // The byte-order mark does not become part of the first section's name.
    QCOMPARE(ini.sections(), QStringList({"Main"}));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The rewrite drops the byte-order mark, keeps LF line ends, stores "é" as the UTF-8 bytes C3
    // A9, and appends the new key.
    QCOMPARE(f.readAll(), QByteArray("[Main]\nName=Caf\xC3\xA9\nWidth=300\n"));
}

// A pipe or folder under the INI file's name reads as missing, at once, and
// is never replaced by a write. The reads run on a thread so that a read that
// waits on the pipe fails the test instead of hanging it; a writer opened on
// the pipe then lets that read go.
void TestValues::iniOpensOnlyRegularFiles()
{
    QTemporaryDir dir;
    const QString pipe = dir.filePath("pipe.ini");
    // mkfifo creates a named pipe; opening it for reading blocks until a writer opens it.
    QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    QVERIFY(QDir(dir.path()).mkdir("folder.ini"));
    for (const QString &path : {pipe, dir.filePath("folder.ini")}) {
        // std::launch::async runs the lambda on its own thread. The path is captured by copy,
        // because the loop variable changes.
        auto run = std::async(std::launch::async, [path] {
            IniFile ini(path);
            return QStringList{ini.value(u"Main", u"Name", "none"), ini.sections().join(u','),
                               ini.setValue(u"Main", u"Name", "x") ? "written" : "refused"};
        });
        // The future's destructor waits for its thread, so a read still blocked on the pipe would
        // hang the test even after QFAIL returns.
        if (run.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
            // Opening the pipe write-only with O_NONBLOCK releases a blocked reader. With no
            // reader, the open fails, and then there is nothing to close.
            const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0)
                ::close(fd);
            QFAIL(qPrintable(path + " hangs the INI file"));
        }
        // Each path gives the fallback, no sections and a refused write.
        QCOMPARE(run.get(), QStringList({"none", "", "refused"}));
    }
    // The pipe is still there and was not replaced by a regular file.
    QVERIFY(QFileInfo(pipe).exists() && !QFileInfo(pipe).isFile());
    QVERIFY(QFileInfo(dir.filePath("folder.ini")).isDir());
}

// QTEST_GUILESS_MAIN provides main with a QCoreApplication, and the .moc include is needed because
// the Q_OBJECT class sits in this .cpp file.
QTEST_GUILESS_MAIN(TestValues)
#include "tst_values.moc"

/*
 * Checks the report library's column and sort helpers. BUILDCQ turns a browse list format or a
 * stored column list into report columns, matched against a host field queue. FormatText writes
 * such a list back, and columnsPrintedText summarises it. The sort-order functions read and write
 * comma-separated expressions, and SortOrderToBreaks turns a sort order plus break flags into
 * break levels on the columns. Each case reduces the columns to text with describe, whose TOTAL
 * part reads 0 for text, -1 for a number without total, -2 for a total, -3 for an average and 1 or
 * 2 for a break level.
 */
#include "reportkit/formattext.h"
#include "reportkit/reportkit.h"
#include "support_hostfields.h"

#include <QTest>

using namespace ReportKit;

// Registering the queue types lets QTest::addColumn and QFETCH carry them as test data.
Q_DECLARE_METATYPE(RptFieldQueue)
Q_DECLARE_METATYPE(SortFieldQueue)

namespace {

// "DESC/FLDEQUATE/NAME/TOTAL" per column, compact enough for tables of cases.
QStringList describe(const RptFieldQueue &columns)
{
    QStringList out;
    // There is one entry per column in queue order, so a comparison also checks the order the
    // columns were built in.
    for (const TQRPTFIELD &c : columns)
        out << QStringLiteral("%1/%2/%3/%4").arg(c.DESC).arg(c.FLDEQUATE).arg(c.NAME).arg(c.TOTAL);
    return out;
}

// Flags named in a text: "head1 foot2 page1 total2 suppress".
BreakGroup breaksFrom(const QString &flags)
{
    // Every flag starts cleared, so a blank text gives a group with no break at all.
    BreakGroup g;
    for (const QString &f : flags.split(u' ', Qt::SkipEmptyParts)) {
        if (f == u"suppress") {
            g.GSUPPRESS = 1;
            continue;
        }
        // The trailing digit picks the level: "foot2" gives index 1 and kind "foot", which sets
        // GFOOT[1].
        const int i = f.back().digitValue() - 1;
        const QStringView kind = QStringView(f).chopped(1);
        // Any kind other than head, foot or page falls to GTOTAL, so "total1" sets GTOTAL[0].
        auto &pair = kind == u"head" ? g.GHEAD : kind == u"foot" ? g.GFOOT : kind == u"page" ? g.GPAGE : g.GTOTAL;
        pair[size_t(i)] = 1;
    }
    return g;
}

// This text is exactly 29 characters, the length up to which a heading is compared with a field
// description.
const QString Long29 = QStringLiteral("Abcdefghijklmnopqrstuvwxyz123");

} // namespace

class TestColumnQueues : public QObject
{
    Q_OBJECT
private slots:
    void buildColumns_data();
    void buildColumns();
    void buildEmptiesColumnsFirst();
    void formatTextRoundTrip();
    void columnsPrinted_data();
    void columnsPrinted();
    void sortExpression_data();
    void sortExpression();
    void sortOrderTexts();
    void breaks_data();
    void breaks();
};

// Each case gives a format text, the host's printable fields and the expected columns in
// describe's layout.
void TestColumnQueues::buildColumns_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<RptFieldQueue>("fields");
    QTest::addColumn<QStringList>("expected");

    using namespace HostFields;
    // In every products browse only "Description" matches a field description exactly; headings
    // such as Price or Picture find no field with that description and are dropped.
    const QStringList descriptionOnly{"Description/10/PRO:Description/0"};
    // The browses' list formats, each with the report its Reports button calls:
    // only headings that are field descriptions become columns.
    QTest::newRow("BrowseProducts") << QString(BrowseProducts) << products() << descriptionOnly;
    QTest::newRow("BrowseProductsQL") << QString(BrowseProductsQL) << productsQL() << descriptionOnly;
    QTest::newRow("BrowseProductsInternet") << QString(BrowseProductsInternet) << productsQL() << descriptionOnly;
    QTest::newRow("BrowseProductsFDL") << QString(BrowseProductsFDL) << productsQL() << descriptionOnly;
    QTest::newRow("BrowseProductsFLocal") << QString(BrowseProductsFLocal) << productsQL() << descriptionOnly;
    QTest::newRow("BrowseProductsPDF") << QString(BrowseProductsPDF) << productsQL() << descriptionOnly;
    QTest::newRow("BrowseVendors") << QString(BrowseVendors) << vendors()
                                   << QStringList{"Vendor Name/11/ven:VendorName/0", "Primary ID/12/ven:PrimaryID/0",
                                                  "Last Name/13/ven:LastName/0", "First Name/14/ven:FirstName/0",
                                                  "Vendor Date/22/ven:VendDate/0"};
    QTest::newRow("BrowseCustomers") << QString(BrowseCustomers) << customers()
                                     << QStringList{"Company/11/CUS:Company/0",
                                                    "Primary Association/12/CUS:PrimaryID/0",
                                                    "Last Name/13/CUS:LastName/0", "First Name/14/CUS:FirstName/0",
                                                    "Cust Date/22/CUS:CustDate/0"};
    // A list format carries no total marks, so the numeric fields come out as -1 and the text
    // field as 0.
    QTest::newRow("list format with numeric headings")
        << "110L(2)|M~Description~@s35@44D(12)|M~Price 1~L(2)@n14.2B@44D(12)|M~Cost~L(2)@n14.2B@" << productsQL()
        << QStringList{"Description/10/PRO:Description/0", "Price 1/11/PRO:Price/-1", "Cost/14/PRO:Cost/-1"};

    // Stored column lists.
    QTest::newRow("totals and averages") << "~Description~~Price 1~|+|~Cost~|@|~SRP~~Size of File~|+|" << products()
                                         << QStringList{"Description/10/PRO:Description/0", "Price 1/11/PRO:Price/-2",
                                                        "Cost/13/PRO:Cost/-3", "SRP/28/PRO:SRP/-1",
                                                        "Size of File/26/PRO:SizeFile/-2"};
    // FLDEQUATE comes from whichever queue is passed: Cost is 13 in products() but 14 in
    // productsMain().
    QTest::newRow("same list, other numbering")
        << "~Price 1~|+|~Cost~|@|" << productsMain() << QStringList{"Price 1/11/PRO:Price/-2", "Cost/14/PRO:Cost/-3"};
    // Marks only count on numeric fields, so Description followed by |+| and MFG followed by |@|
    // stay at 0.
    QTest::newRow("mark behind a text field is ignored")
        << "~Description~|+|~MFG~|@|~Tax~" << productsQL()
        << QStringList{"Description/10/PRO:Description/0", "MFG/20/PRO:MFG/0", "Tax/24/PRO:Tax/0"};
    // A blank or any other character between the closing tilde and the mark leaves the field a
    // plain number at -1.
    QTest::newRow("mark must follow the tilde directly")
        << "~Cost~ |+|~SRP~x|@|" << productsQL() << QStringList{"Cost/14/PRO:Cost/-1", "SRP/28/PRO:SRP/-1"};
    // Descriptions the queue lacks are skipped without stopping the scan, and the |+| after an
    // unknown description is not carried to the next field.
    QTest::newRow("unknown description before a known one")
        << "~Local Files Link~|+|~FDL~~U1~~Description~" << products() << descriptionOnly;
    // With productsQL() all four descriptions match, and they come out in the order written rather
    // than the queue's order.
    QTest::newRow("the same columns where the report has them")
        << "~Local Files Link~~FDL~~U1~~Description~" << productsQL()
        << QStringList{"Local Files Link/13/PRO:FLocalLink/0", "FDL/49/PRO:DLFile/0", "U1/39/PRO:CU1/0",
                       "Description/10/PRO:Description/0"};
    // Only the queue passed in is searched, so a vendor heading adds nothing to a customers
    // report.
    QTest::newRow("vendor description in a customers report")
        << "~Vendor Name~~Company~" << customers() << QStringList{"Company/11/CUS:Company/0"};
    QTest::newRow("blank") << "" << products() << QStringList{};
    QTest::newRow("blanks only") << "      " << products() << QStringList{};
    QTest::newRow("no closing tilde") << "~Description" << products() << QStringList{};
    // A tilde without its partner ends the scan, but the pair before it still counts.
    QTest::newRow("last tilde unpaired") << "~Cost~|@|~Description" << products() << QStringList{"Cost/13/PRO:Cost/-3"};
    // Blanks after the description are ignored before matching.
    QTest::newRow("trailing blanks count for nothing")
        << "~Cost  ~" << products() << QStringList{"Cost/13/PRO:Cost/-1"};
    // Matching is exact apart from trailing blanks, so " Cost", "cost" and "COST" all fail against
    // "Cost".
    QTest::newRow("leading blank and case count") << "~ Cost~~cost~~COST~" << products() << QStringList{};

    // The queue holds one field whose description is the 29-character text, so the match length
    // can be tested on its own.
    const RptFieldQueue long29{{Long29, 7, "X:Long", -1}};
    // The heading is 35 characters long and its first 29 equal the description. The extra "456789"
    // is ignored, and the |+| makes the field a total at -2.
    QTest::newRow("matched by its first 29 characters")
        << "~" + Long29 + "456789~|+|" << long29 << QStringList{Long29 + "/7/X:Long/-2"};
    // A 28-character heading is compared whole, differs from the description, and gives no column.
    QTest::newRow("shorter text does not match") << "~" + Long29.chopped(1) + "~" << long29 << QStringList{};
}

void TestColumnQueues::buildColumns()
{
    QFETCH(QString, format);
    QFETCH(RptFieldQueue, fields);
    QFETCH(QStringList, expected);
    RptFieldQueue columns;
    BUILDCQ(format, fields, columns);
    QCOMPARE(describe(columns), expected);
}

void TestColumnQueues::buildEmptiesColumnsFirst()
{
    RptFieldQueue columns{{"Old", 1, "X:Old", 0}};
    // A blank format still clears what the queue held before.
    BUILDCQ(QString(), HostFields::products(), columns);
    QVERIFY(columns.isEmpty());
    columns = {{"Old", 1, "X:Old", 0}};
    // A non-blank format replaces the old column rather than adding after it.
    BUILDCQ("~Cost~", HostFields::products(), columns);
    QCOMPARE(describe(columns), QStringList{"Cost/13/PRO:Cost/-1"});
}

void TestColumnQueues::formatTextRoundTrip()
{
    // Columns as the wizard leaves them: marks for totals and averages only;
    // break levels and "numeric without total" are recomputed on reading.
    const RptFieldQueue columns{{"Description", 10, "PRO:Description", ColumnBreakLevel1},
                                {"Price 1", 11, "PRO:Price", ColumnTotal},
                                {"Cost", 13, "PRO:Cost", ColumnAverage},
                                {"SRP", 28, "PRO:SRP", ColumnNumericNoTotal},
                                {"MFG   ", 18, "PRO:MFG", ColumnPlain}};
    // Trailing blanks of "MFG   " are dropped. Break-level and numeric-without-total columns are
    // written without a mark, and only totals and averages get |+| and |@|.
    const QString text = FormatText(columns);
    QCOMPARE(text, QString("~Description~~Price 1~|+|~Cost~|@|~SRP~~MFG~"));

    RptFieldQueue back;
    BUILDCQ(text, HostFields::products(), back);
    // Reading back restores totals and averages and sets SRP to -1 because it is numeric. The
    // break level on Description turns into 0.
    QCOMPARE(describe(back), (QStringList{"Description/10/PRO:Description/0", "Price 1/11/PRO:Price/-2",
                                          "Cost/13/PRO:Cost/-3", "SRP/28/PRO:SRP/-1", "MFG/18/PRO:MFG/0"}));
    QCOMPARE(FormatText({}), QString());
}

void TestColumnQueues::columnsPrinted_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("summary");
    QTest::newRow("marks") << "~Description~~Price 1~|+|~Cost~|@|"
                           << "Description, +Price 1, @Cost";
    // Shown whether or not the host still offers the field or allows the mark.
    QTest::newRow("any description") << "~Gone~|+|~MFG~|@|"
                                     << "+Gone, @MFG";
    // A list format is summarised by its headings, here D and L besides Description and Price,
    // without checking them against any field.
    QTest::newRow("list format") << QString(HostFields::BrowseProductsFDL) << "Description, D, L, Price";
    QTest::newRow("blank") << ""
                           << "";
    // The summary keeps at most 59 characters, so the 70-character description loses its last 11.
    QTest::newRow("cut to 59") << "~" + QString(70, u'x') + "~" << QString(59, u'x');
}

void TestColumnQueues::columnsPrinted()
{
    QFETCH(QString, format);
    QFETCH(QString, summary);
    QCOMPARE(columnsPrintedText(format), summary);
}

void TestColumnQueues::sortExpression_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("descending");
    QTest::addColumn<bool>("ignoreCase");
    QTest::newRow("upper") << "UPPER(PRO:Description)"
                           << "PRO:Description" << false << true;
    QTest::newRow("minus upper") << "-UPPER(PRO:Description)"
                                 << "PRO:Description" << true << true;
    QTest::newRow("plus upper") << "+UPPER(ven:LastName)"
                                << "ven:LastName" << false << true;
    QTest::newRow("plain") << "PRO:Price"
                           << "PRO:Price" << false << false;
    QTest::newRow("minus plain") << "-PRO:Price"
                                 << "PRO:Price" << true << false;
    QTest::newRow("trailing blanks") << "-PRO:Price   "
                                     << "PRO:Price" << true << false;
    // Read from 59 characters at most: the closing parenthesis is past them,
    // and the last character kept is dropped in its place.
    const QString longName = "X:" + QString(60, u'n');
    // The expression is 6 + 62 + 1 = 69 characters. Cut to 59, it holds "UPPER(" and 53 name
    // characters, and dropping the last one in place of the missing parenthesis leaves 52.
    QTest::newRow("longer than 59") << "UPPER(" + longName + ")" << longName.left(52) << false << true;
}

void TestColumnQueues::sortExpression()
{
    QFETCH(QString, expression);
    QFETCH(QString, name);
    QFETCH(bool, descending);
    QFETCH(bool, ignoreCase);
    // A leading minus sets descending, an UPPER( ... ) wrapper sets ignoreCase, and name is what
    // remains inside.
    const SortExpression e = parseSortExpression(expression);
    QCOMPARE(e.name, name);
    QCOMPARE(e.descending, descending);
    QCOMPARE(e.ignoreCase, ignoreCase);
}

void TestColumnQueues::sortOrderTexts()
{
    // The vendors' third predefined order has three expressions, and its last is an ascending
    // UPPER on ven:MI.
    const auto fullName = sortOrderExpressions(HostFields::vendorsPredefined().at(2).KEYSORT);
    QCOMPARE(fullName.size(), 3);
    QCOMPARE(fullName.at(2), (SortExpression{"ven:MI", false, true}));
    QVERIFY(sortOrderExpressions(u"").isEmpty());
    QVERIFY(sortOrderExpressions(u"   ").isEmpty());
    // Empty items between commas and at the end are skipped, which leaves two expressions.
    QCOMPARE(sortOrderExpressions(u"PRO:Cost,,-PRO:SRP,").size(), 2);

    // What the sort designer writes reads back the same; it never writes "+".
    const QList<SortExpression> designed{
        {"PRO:Description", true, true}, {"PRO:Price", false, false}, {"PRO:MFG", false, true}};
    const QString text = writeSortOrderText(designed);
    QCOMPARE(text, QString("-UPPER(PRO:Description),PRO:Price,UPPER(PRO:MFG)"));
    // Parsing the written text gives back the same list, so name, direction and case survive the
    // round trip.
    QCOMPARE(sortOrderExpressions(text), designed);
}

void TestColumnQueues::breaks_data()
{
    QTest::addColumn<RptFieldQueue>("columns");
    QTest::addColumn<QString>("sortOrder");
    QTest::addColumn<QString>("flags");
    QTest::addColumn<SortFieldQueue>("sortFields");
    QTest::addColumn<QStringList>("expected");

    RptFieldQueue vendorColumns;
    // The vendors browse yields five columns: Vendor Name, Primary ID, Last Name, First Name and
    // Vendor Date, at indices 0 to 4.
    BUILDCQ(HostFields::BrowseVendors, HostFields::vendors(), vendorColumns);
    const QString fullName = HostFields::vendorsPredefined().at(2).KEYSORT;
    const QStringList plainVendors = describe(vendorColumns);
    const SortFieldQueue vendorSort = HostFields::vendorsSort();

    // Without a head, foot, page or total flag no break level is set, and suppress alone sets none
    // either.
    QTest::newRow("no flag") << vendorColumns << fullName << "" << vendorSort << plainVendors;
    QTest::newRow("suppress alone") << vendorColumns << fullName << "suppress" << vendorSort << plainVendors;

    // head1 puts level 1 on Last Name at index 2, the column of the full-name order's first sort
    // field, as the one-sort-field case also shows.
    QStringList level1 = plainVendors;
    level1[2] = "Last Name/13/ven:LastName/1";
    QTest::newRow("level 1 heading, three sort fields") << vendorColumns << fullName << "head1" << vendorSort << level1;
    // Any flag at level 2 sets both levels: page2 or total2 alone gives First Name level 2 and
    // Last Name level 1.
    QStringList level2 = level1;
    level2[3] = "First Name/14/ven:FirstName/2";
    QTest::newRow("level 2 footing") << vendorColumns << fullName << "head1 foot2" << vendorSort << level2;
    QTest::newRow("a level-2 flag alone") << vendorColumns << fullName << "page2" << vendorSort << level2;
    QTest::newRow("level 2 totals") << vendorColumns << fullName << "total2" << vendorSort << level2;
    // head2 and foot2 find no second sort field in this order, so only level 1 is set.
    QTest::newRow("one sort field") << vendorColumns << "UPPER(ven:LastName)"
                                    << "head1 head2 foot2" << vendorSort << level1;

    // Sort fields that are no columns become break-only columns at the end.
    QTest::newRow("break-only columns") << vendorColumns << "-UPPER(ven:City),ven:Region"
                                        << "foot1 foot2" << vendorSort
                                        << plainVendors + QStringList{"City/0/ven:City/1", "Region/0/ven:Region/2"};
    // A sort field missing from the sort queue still becomes a break-only column, with a blank
    // description and FLDEQUATE 0. In the case above, City took its description from the sort
    // queue.
    QTest::newRow("sort field the host does not offer")
        << vendorColumns << "ven:Gone"
        << "head1" << vendorSort << plainVendors + QStringList{"/0/ven:Gone/1"};

    // A total or average on the break field gives way to the break level.
    RptFieldQueue products;
    // These columns are Description plain, Price 1 a total at -2 and Cost an average at -3, before
    // any break is applied.
    BUILDCQ("~Description~~Price 1~|+|~Cost~|@|", HostFields::products(), products);
    QTest::newRow("break replaces total")
        << products << "-PRO:Price,UPPER(PRO:Cost)"
        << "total1 total2" << HostFields::productsSort()
        << QStringList{"Description/10/PRO:Description/0", "Price 1/11/PRO:Price/1", "Cost/13/PRO:Cost/2"};
    // The minus and UPPER are stripped before matching, so the descending, case-blind sort still
    // finds Description. The total and average on the other columns stay.
    QTest::newRow("upper and minus upper name the field")
        << products << "-UPPER(PRO:Description)"
        << "foot1" << HostFields::productsSort()
        << QStringList{"Description/10/PRO:Description/1", "Price 1/11/PRO:Price/-2", "Cost/13/PRO:Cost/-3"};
    // With no columns at all, both sort fields are appended as break-only columns with levels 1
    // and 2 in sort order.
    QTest::newRow("no columns at all") << RptFieldQueue{} << "UPPER(PRO:Description),PRO:SRPDate"
                                       << "head1 head2" << HostFields::productsSort()
                                       << QStringList{"Description/0/PRO:Description/1", "SRP Date/0/PRO:SRPDate/2"};
    // A blank sort order leaves the columns exactly as built.
    QTest::newRow("blank sort order") << products << ""
                                      << "head1" << HostFields::productsSort() << describe(products);
}

void TestColumnQueues::breaks()
{
    QFETCH(RptFieldQueue, columns);
    QFETCH(QString, sortOrder);
    QFETCH(QString, flags);
    QFETCH(SortFieldQueue, sortFields);
    QFETCH(QStringList, expected);
    // SortOrderToBreaks changes columns in place, and the sort queue supplies the descriptions of
    // any break-only columns it appends.
    SortOrderToBreaks(sortOrder, breaksFrom(flags), columns, sortFields);
    QCOMPARE(describe(columns), expected);
}

QTEST_GUILESS_MAIN(TestColumnQueues)
#include "tst_columnqueues.moc"

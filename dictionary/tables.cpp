/*
 * Declares the record layouts and keys of the six data files, and derives byte sizes and display
 * pictures from them. The helpers S, D, L and T build fields and K builds keys. Each make function
 * lists fields in the order of its file's Field enum, so a field's position is its number. Each
 * public accessor builds its declaration once, on first call, into a function-local static.
 * recordLength() and fieldLength() read the declared sizes, and fieldPicture() looks up a table of
 * declared pictures before falling back on the field's type.
 */
#include "dictionary.h"
#include "pictures.h"

#include <QHash>

namespace {

// A STRING's size is its character count. D stores the digits as the size and keeps the places
// apart; L and T both take a size of 4.
FieldDef S(const char *name, int n) { return {QString::fromLatin1(name), FieldType::String, n, 0}; }
FieldDef D(const char *name, int digits, int places)
{
    return {QString::fromLatin1(name), FieldType::Decimal, digits, places};
}
FieldDef L(const char *name) { return {QString::fromLatin1(name), FieldType::Long, 4, 0}; }
FieldDef T(const char *name) { return {QString::fromLatin1(name), FieldType::Date, 4, 0}; }

// Every key of these files ignores case; all but CUS:KEYCOMPANY leave out
// records whose components are all blank.
KeyDef K(const char *name, const char *description, QList<int> fields, bool unique, bool excludeBlanks = true)
{
    KeyDef k;
    k.name = QString::fromLatin1(name);
    k.description = QString::fromLatin1(description);
    k.fields = std::move(fields);
    // Uniqueness varies per call: LOO:KEYCATEGORY is unique, while the Products description key
    // allows duplicates.
    k.unique = unique;
    k.noCase = true;
    k.excludeBlanks = excludeBlanks;
    return k;
}

TableDef makeProducts()
{
    TableDef t;
    t.label = QStringLiteral("Products");
    t.prefix = QStringLiteral("PRO");
    // Positions must match PRO::Field: Description is 0, Price 1, and so on up to CU3 at 46.
    t.fields
        = {S("Description", 35),  D("Price", 10, 2),    S("Iso3code1", 3),    S("PCategory", 40),   D("Cost", 10, 2),
           S("PictureFile", 120), S("LLink", 120),      S("ILink", 120),      S("OLink", 120),      S("FLink", 120),
           S("FLocalLink", 120),  S("PDFLink", 120),    S("DescFile", 40),    D("SizeFile", 8, 0),  T("DateFile"),
           S("DLFile", 1),        S("LFLoc", 1),        S("MFG", 40),         S("ExtendDesc", 60),  S("Own", 1),
           S("Tax", 1),           D("TaxAmount", 8, 2), S("SerialN", 20),     D("SRP", 10, 2),      L("SRPDate"),
           S("Store1", 40),       L("Date1"),           D("Shipping1", 6, 2), S("PTBNote1", 40),    S("PTBRefN1", 20),
           S("CU1", 1),           S("Store2", 40),      D("Price2", 10, 2),   S("Iso3code2", 3),    L("Date2"),
           D("Shipping2", 6, 2),  S("PTBNote2", 40),    S("PTBRefN2", 20),    S("CU2", 1),          S("Store3", 40),
           D("Price3", 10, 2),    S("Iso3code3", 3),    L("Date3"),           D("Shipping3", 6, 2), S("PTBNote3", 40),
           S("PTBRefN3", 20),     S("CU3", 1)};
    // One non-unique key on Description; its index 0 is PRO::KEYDESCRIPTION.
    t.keys = {K("KEYDESCRIPTION", "Product Name", {PRO::Description}, false)};
    t.memoName = QStringLiteral("Memo");
    t.memoSize = 2000;
    t.structureNumber = 21;
    return t;
}

// Vendors and Customers share their layout but for the name field, the date
// field and the vendor's two flags.
QList<FieldDef> contactFields(FieldDef name, FieldDef date, bool vendorFlags)
{
    // Index 0 is the name field and index 12 the date field, matching VendorName/Company and
    // VendDate/CustDate in the enums.
    QList<FieldDef> f = {name,
                         S("PrimaryID", 40),
                         S("LastName", 25),
                         S("FirstName", 20),
                         S("MI", 1),
                         S("Address1", 35),
                         S("Address2", 35),
                         S("City", 25),
                         S("State", 2),
                         S("ZipCode", 10),
                         S("AccountNum", 20),
                         S("ELink", 99),
                         date,
                         S("Category", 40),
                         S("PhoneNum", 10),
                         S("Extension", 4),
                         S("PhoneType", 8),
                         S("PhoneNum2", 10),
                         S("Extension2", 4),
                         S("PhoneType2", 8),
                         S("LLink", 120),
                         S("ILink", 120)};
    // The two flags land after ILink. For Vendors this makes MFG 22, PTB 23 and PostalCode 24,
    // while for Customers PostalCode is 22, as the VEN and CUS enums count.
    if (vendorFlags)
        f << S("MFG", 1) << S("PTB", 1);
    f << S("PostalCode", 15) << S("Region", 40) << S("StateInt", 40) << S("PhoneInt1", 30) << S("PhoneInt2", 30)
      << S("Country", 45);
    return f;
}

TableDef makeVendors()
{
    TableDef t;
    t.label = QStringLiteral("Vendors");
    t.prefix = QStringLiteral("ven");
    t.fields = contactFields(S("VendorName", 35), L("VendDate"), true);
    t.keys = {K("KEYVENDORNAME", "Vendor Name", {VEN::VendorName}, false),
              K("KEYPRIMARYID", "Primary ID", {VEN::PrimaryID}, false),
              K("PRIMARYFULLNAME", "Full Name", {VEN::LastName, VEN::FirstName, VEN::MI}, false)};
    t.memoName = QStringLiteral("Memo");
    t.memoSize = 2000;
    t.structureNumber = 10;
    return t;
}

TableDef makeCustomers()
{
    TableDef t;
    t.label = QStringLiteral("Customers");
    t.prefix = QStringLiteral("CUS");
    t.fields = contactFields(S("Company", 30), L("CustDate"), false);
    // KEYCOMPANY passes excludeBlanks false, so records with a blank company still appear in that
    // order.
    t.keys = {K("KEYCOMPANY", "Company Name", {CUS::Company}, false, false),
              K("KEYPRIMARYID", "Primary ID", {CUS::PrimaryID}, false),
              K("KEYFULLNAME", "Full Name", {CUS::LastName, CUS::FirstName, CUS::MI}, false)};
    t.memoName = QStringLiteral("Memo");
    t.memoSize = 2000;
    t.structureNumber = 17;
    return t;
}

TableDef makeLookup()
{
    TableDef t;
    t.label = QStringLiteral("Lookup");
    t.prefix = QStringLiteral("LOO");
    t.fields = {S("CATEGORY", 40), S("DESCFILE", 40), S("PCATEGORY", 40)};
    t.keys = {K("KEYCATEGORY", "LOO:KeyCategory", {LOO::CATEGORY}, true),
              K("KEYCATEGORYP", "LOO:KeyCategoryP", {LOO::PCATEGORY}, false),
              K("KEYDESCFILE", "LOO:KeyDescFile", {LOO::DESCFILE}, false)};
    // Lookup declares no memo name or size.
    t.structureNumber = 2;
    return t;
}

TableDef makePaths()
{
    TableDef t;
    t.label = QStringLiteral("Paths");
    t.prefix = QStringLiteral("PAT");
    t.fields = {L("ID"), S("PathName", 255), S("PathDesc", 40)};
    // K makes BY_ID unique; primary and autoNumber are then set on the copy. Listed last, BY_ID is
    // key 2, as in PAT::Key.
    KeyDef byId = K("BY_ID", "PAT:By_ID", {PAT::ID}, true);
    byId.primary = true;
    byId.autoNumber = true;
    t.keys = {K("BY_DESCRIPTION", "User Path Description", {PAT::PathDesc}, true),
              K("BY_PATH", "PAT:By_Path", {PAT::PathName}, false), byId};
    t.structureNumber = 0;
    return t;
}

TableDef makeCurrency()
{
    TableDef t;
    t.label = QStringLiteral("Currency");
    t.prefix = QStringLiteral("CUR");
    t.fields = {S("ISO3CODE", 3), S("CURRENCY", 45)};
    t.keys = {K("KEYISO3CODE", "ISO 3 Letter Code Currency", {CUR::ISO3CODE}, true),
              K("KEYCURRENCY", "Currency", {CUR::CURRENCY}, false)};
    t.structureNumber = 0;
    return t;
}

} // namespace

const TableDef &productsDef()
{
    // Built once, on the first call, and shared afterwards. C++ runs this initialisation only once
    // even when threads call concurrently.
    static const TableDef t = makeProducts();
    return t;
}

const TableDef &vendorsDef()
{
    static const TableDef t = makeVendors();
    return t;
}

const TableDef &customersDef()
{
    static const TableDef t = makeCustomers();
    return t;
}

const TableDef &lookupDef()
{
    static const TableDef t = makeLookup();
    return t;
}

const TableDef &pathsDef()
{
    static const TableDef t = makePaths();
    return t;
}

const TableDef &currencyDef()
{
    static const TableDef t = makeCurrency();
    return t;
}

int recordLength(const TableDef &def)
{
    int n = 0;
    for (const FieldDef &f : def.fields) {
        switch (f.type) {
        case FieldType::String: n += f.size; break;
        // A DECIMAL(d,p) takes d/2+1 bytes whatever its places: DECIMAL(10,2) takes 6,
        // DECIMAL(8,0) takes 5 and DECIMAL(6,2) takes 4.
        case FieldType::Decimal: n += f.size / 2 + 1; break;
        case FieldType::Long:
        case FieldType::Date: n += 4; break;
        case FieldType::Short:
        // SHORT and USHORT both take 2 bytes.
        case FieldType::UShort: n += 2; break;
        case FieldType::Byte: n += 1; break;
        }
    }
    return n;
}

// Pictures other than a string's "@s" and its length, by qualified name in
// upper case. The LONG dates of Products, Vendors and Customers are
// declared here as dates.
QString fieldPicture(const TableDef &def, int field)
{
    // Checked first, because memoField is -1 and cannot index the fields.
    if (field == memoField)
        return QStringLiteral("@s255"); // a memo is shown 255 characters at most
    // The table is built once, by this lambda, on the first call.
    static const QHash<QString, QString> declared = [] {
        const QString price = QStringLiteral("@n14.2B"), shipping = QStringLiteral("@n9.2B");
        const QString date = QStringLiteral("@d17B");
        const QString phone = QStringLiteral("@P(###) ###-####PB"), extension = QStringLiteral("@P<<<#PB");
        QHash<QString, QString> h{
            {QStringLiteral("PRO:PRICE"), price},
            {QStringLiteral("PRO:COST"), price},
            {QStringLiteral("PRO:SRP"), price},
            {QStringLiteral("PRO:PRICE2"), price},
            {QStringLiteral("PRO:PRICE3"), price},
            {QStringLiteral("PRO:SIZEFILE"), QStringLiteral("@n10B")},
            {QStringLiteral("PRO:TAXAMOUNT"), QStringLiteral("@n11.2B")},
            {QStringLiteral("PRO:SHIPPING1"), shipping},
            {QStringLiteral("PRO:SHIPPING2"), shipping},
            {QStringLiteral("PRO:SHIPPING3"), shipping},
            {QStringLiteral("PRO:DATEFILE"), date},
            {QStringLiteral("PRO:SRPDATE"), date},
            {QStringLiteral("PRO:DATE1"), date},
            {QStringLiteral("PRO:DATE2"), date},
            {QStringLiteral("PRO:DATE3"), date},
            {QStringLiteral("VEN:VENDDATE"), date},
            {QStringLiteral("CUS:CUSTDATE"), date},
            {QStringLiteral("CUS:ZIPCODE"), QStringLiteral("@K#####|-####KB")},
        };
        // The phone and extension pictures are added under both contact prefixes, four names each,
        // eight entries in all.
        for (const char *prefix : {"VEN:", "CUS:"}) {
            const QString p = QString::fromLatin1(prefix);
            h.insert(p + QStringLiteral("PHONENUM"), phone);
            h.insert(p + QStringLiteral("PHONENUM2"), phone);
            h.insert(p + QStringLiteral("EXTENSION"), extension);
            h.insert(p + QStringLiteral("EXTENSION2"), extension);
        }
        return h;
    }();
    // The entries are upper case, so the qualified name is upper-cased before the lookup; a miss
    // returns an empty QString and falls through to the type.
    const QString picture = declared.value(def.qualifiedName(field).toUpper());
    if (!picture.isEmpty())
        return picture;
    const FieldDef &f = def.fields.at(field);
    switch (f.type) {
    // Undeclared strings get "@s" plus their length. For example, VEN:ZipCode, a STRING(10), has
    // no entry and gives "@s10", while CUS:ZIPCODE uses its declared picture.
    case FieldType::String: return QStringLiteral("@s%1").arg(f.size);
    case FieldType::Date: return QStringLiteral("@d17B");
    // Longs and decimals without an entry, such as PAT:ID, get "@n-14".
    default: return QStringLiteral("@n-14");
    }
}

int fieldLength(const TableDef &def, int field)
{
    // A LONG or DATE reports 4, the size that L and T give it.
    return field == memoField ? def.memoSize : def.fields.at(field).size;
}

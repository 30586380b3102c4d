/*
 * Builds the field-definition strings that a query wizard reads for the Products, Customers,
 * Vendors and Paths files. `definition` turns a list of described fields into one string: one
 * record per field, each record a fixed run of nine texts taken from the table's dictionary. The
 * public functions each build their string once, on first call, and then return a reference to
 * that same function-local static. The Products report variant reuses the browse list but reorders
 * it by field number and renames four entries.
 */
#include "queryfields.h"

#include "dictionary/dictionary.h"
#include "dictionary/pictures.h"
#include "querykit/querykit.h"

#include <QList>

#include <algorithm>

namespace {

// A queryable field: what the wizard calls it and the field (memoField for
// the memo). Its name, picture and length are the dictionary's.
struct QueryField
{
    // Text the wizard shows for the field; the report variant swaps in other literals for four
    // fields.
    const char *description;
    // Field number in the table's dictionary, or memoField to mean the table's memo.
    int field;
};

// Phone types are chosen from a drop list; every other field is an entry.
const QString phoneTypes = QStringLiteral("Home|Work|Cellular|Pager|Fax|Other");

// Records come out in list order, with no separator between records other than the record end. An
// empty list gives an empty string.
QString definition(const TableDef &def, const QList<QueryField> &fields)
{
    QString out;
    for (const QueryField &f : fields) {
        // The memo has no ordinary field number, so its name is put together as prefix, colon,
        // memo name; every other field takes the dictionary's qualified name.
        const QString name = f.field == memoField ? def.prefix + u':' + def.memoName : def.qualifiedName(f.field);
        const QString picture = fieldPicture(def, f.field);
        // Only the two phone-type fields are detected, and only by a case-insensitive suffix of
        // the qualified name. A field renamed away from ":PhoneType" or ":PhoneType2" would become
        // a plain entry with no choices.
        const bool dropList = name.endsWith(QLatin1String(":PhoneType"), Qt::CaseInsensitive)
                              || name.endsWith(QLatin1String(":PhoneType2"), Qt::CaseInsensitive);
        // Numbers and dates are told apart from text by their picture.
        const bool number = picture.startsWith(QLatin1String("@n"), Qt::CaseInsensitive)
                            || picture.startsWith(QLatin1String("@d"), Qt::CaseInsensitive);
        // Nine texts per record, in this order: description, "0", name, picture, length, kind ("2"
        // when the picture starts "@n" or "@d" in either case, else "1"), control ("3" for a
        // phone-type drop list, else "1"), a blank, and the choice list ("Home|Work|..." for drop
        // lists, blank otherwise). For example, a field whose picture begins "@D" gets kind "2".
        const QStringList texts{QString::fromLatin1(f.description),
                                QStringLiteral("0"),
                                name,
                                picture,
                                QString::number(fieldLength(def, f.field)),
                                number ? QStringLiteral("2") : QStringLiteral("1"),
                                dropList ? QStringLiteral("3") : QStringLiteral("1"),
                                QString(),
                                dropList ? phoneTypes : QString()};
        // Every text, blanks included, is followed by KVQW_TEXTEND, so each record always holds
        // nine terminated texts before its KVQW_RECORDEND.
        for (const QString &t : texts)
            out += t + KVQW_TEXTEND;
        out += KVQW_RECORDEND;
    }
    return out;
}

} // namespace

namespace {

// The Products fields in the order the browses offer them.
const QList<QueryField> productsFields = {
    {"Description - Product Name", PRO::Description},
    {"Price 1", PRO::Price},
    {"Currency Code - Price 1", PRO::Iso3code1},
    {"Category - Product", PRO::PCategory},
    {"Cost", PRO::Cost},
    {"Local Link", PRO::LLink},
    {"Internet Link", PRO::ILink},
    {"Internet Order Link", PRO::OLink},
    {"File Download Link", PRO::FLink},
    {"Local Files Link", PRO::FLocalLink},
    {"PDF Link", PRO::PDFLink},
    {"Description of File", PRO::DescFile},
    {"Size of File", PRO::SizeFile},
    {"Date of File", PRO::DateFile},
    {"Downloaded Checkbox", PRO::DLFile},
    {"Local File Install Checkbox", PRO::LFLoc},
    {"Manufacturer", PRO::MFG},
    {"Extended Description", PRO::ExtendDesc},
    {"Own", PRO::Own},
    {"Tax", PRO::Tax},
    {"Tax Amount", PRO::TaxAmount},
    {"Serial Number", PRO::SerialN},
    {"Suggested Retail Price", PRO::SRP},
    {"Date - Suggested Retail Price", PRO::SRPDate},
    {"Place To Buy 1", PRO::Store1},
    {"Date - Place to Buy 1 Price", PRO::Date1},
    {"Shipping Price 1", PRO::Shipping1},
    {"Note 1 - Place To Buy", PRO::PTBNote1},
    {"Reference Number 1 - Place To Buy", PRO::PTBRefN1},
    {"Place To Buy 2", PRO::Store2},
    {"Price 2", PRO::Price2},
    {"Currency Code - Price 2", PRO::Iso3code2},
    {"Date - Place to Buy 2 Price", PRO::Date2},
    {"Shipping Price 2", PRO::Shipping2},
    {"Note 2 - Place To Buy", PRO::PTBNote2},
    {"Reference Number 2 - Place To Buy", PRO::PTBRefN2},
    {"Place To Buy 3", PRO::Store3},
    {"Price 3", PRO::Price3},
    {"Currency Code - Price 3", PRO::Iso3code3},
    {"Date - Place to Buy 3 Price", PRO::Date3},
    {"Shipping Price 3", PRO::Shipping3},
    {"Note 3 - Place To Buy", PRO::PTBNote3},
    {"Reference Number 3 - Place To Buy", PRO::PTBRefN3},
    {"Memo", memoField},
    {"Competitive/Upgrade 1", PRO::CU1},
    {"Competitive/Upgrade 2", PRO::CU2},
    {"Competitive/Upgrade 3", PRO::CU3},
    {"Product Image File", PRO::PictureFile},
};

} // namespace

const QString &productsQueryFields()
{
    // Built on the first call and kept for the program's life; C++ initialises a function-local
    // static once even when called from several threads, and callers may hold the returned
    // reference.
    static const QString s = definition(productsDef(), productsFields);
    return s;
}

const QString &productsReportQueryFields()
{
    static const QString s = [] {
        // Works on a copy so the shared browse order in productsFields is left unchanged.
        QList<QueryField> fields(productsFields);
        // In the order of the record, the memo last.
        std::stable_sort(fields.begin(), fields.end(), [](const QueryField &a, const QueryField &b) {
            // Compared as unsigned, so a negative field number sorts after every non-negative one.
            // The stable sort keeps equal field numbers in their list order.
            return unsigned(a.field) < unsigned(b.field);
        });
        for (QueryField &f : fields) {
            // Only the descriptions of these four fields differ from the browse version; names,
            // pictures and lengths still come from the dictionary.
            if (f.field == PRO::PictureFile)
                f.description = "Path of graphic file";
            else if (f.field == PRO::CU1)
                f.description = "CU1 - Competitive/Upgrade Pricing";
            else if (f.field == PRO::CU2)
                f.description = "CU2 - Competitive/Upgrade Pricing";
            else if (f.field == PRO::CU3)
                f.description = "CU3 - Competitive/Upgrade Pricing";
        }
        // Same productsDef as the browse string, so both strings describe the same fields and
        // differ only in order and in these four descriptions.
        return definition(productsDef(), fields);
    }();
    return s;
}

const QString &customersQueryFields()
{
    // Customers list in wizard order, with the memo last; both phone-type fields become drop lists
    // through the name test in definition.
    static const QString s = definition(customersDef(), {
                                                            {"Company Name - Customer", CUS::Company},
                                                            {"Primary Identification or Association", CUS::PrimaryID},
                                                            {"Last Name", CUS::LastName},
                                                            {"First Name", CUS::FirstName},
                                                            {"Middle Initial", CUS::MI},
                                                            {"Address - 1st Line", CUS::Address1},
                                                            {"Address - 2nd Line", CUS::Address2},
                                                            {"City", CUS::City},
                                                            {"State", CUS::State},
                                                            {"ZipCode", CUS::ZipCode},
                                                            {"Account Number", CUS::AccountNum},
                                                            {"Email Link", CUS::ELink},
                                                            {"Customer Date", CUS::CustDate},
                                                            {"Category", CUS::Category},
                                                            {"Phone Number", CUS::PhoneNum},
                                                            {"Phone Extension", CUS::Extension},
                                                            {"Phone Type", CUS::PhoneType},
                                                            {"Phone Number 2", CUS::PhoneNum2},
                                                            {"Phone Extension 2", CUS::Extension2},
                                                            {"Phone Type 2", CUS::PhoneType2},
                                                            {"Local Browser Link", CUS::LLink},
                                                            {"Internet Link", CUS::ILink},
                                                            {"Postal Code", CUS::PostalCode},
                                                            {"Region", CUS::Region},
                                                            {"State - International Use", CUS::StateInt},
                                                            {"Phone International 1", CUS::PhoneInt1},
                                                            {"Phone International 2", CUS::PhoneInt2},
                                                            {"Country", CUS::Country},
                                                            {"Memo or Notes", memoField},
                                                        });
    // Same static reference as the other builders; the string is fixed after the first call.
    return s;
}

const QString &vendorsQueryFields()
{
    // Vendors list parallels the customers one but adds the MFG and Place To Buy checkboxes, which
    // are treated as entries unless their picture marks them as numbers.
    static const QString s = definition(vendorsDef(), {
                                                          {"Company Name", VEN::VendorName},
                                                          {"Primary Association", VEN::PrimaryID},
                                                          {"Last Name", VEN::LastName},
                                                          {"FirstName", VEN::FirstName},
                                                          {"Middle Initial", VEN::MI},
                                                          {"Address 1", VEN::Address1},
                                                          {"Address 2", VEN::Address2},
                                                          {"City", VEN::City},
                                                          {"State", VEN::State},
                                                          {"ZipCode", VEN::ZipCode},
                                                          {"Account Number", VEN::AccountNum},
                                                          {"Email Link", VEN::ELink},
                                                          {"Vendor Date", VEN::VendDate},
                                                          {"Category", VEN::Category},
                                                          {"Phone Number", VEN::PhoneNum},
                                                          {"Phone Extension", VEN::Extension},
                                                          {"Phone Type", VEN::PhoneType},
                                                          {"Phone Number 2", VEN::PhoneNum2},
                                                          {"Phone Extension 2", VEN::Extension2},
                                                          {"Phone Type 2", VEN::PhoneType2},
                                                          {"Local Link", VEN::LLink},
                                                          {"Internet Link", VEN::ILink},
                                                          {"MFG Checkbox", VEN::MFG},
                                                          {"Place To Buy Checkbox", VEN::PTB},
                                                          {"Postal Code", VEN::PostalCode},
                                                          {"Region", VEN::Region},
                                                          {"State - International Use", VEN::StateInt},
                                                          {"Phone International 1", VEN::PhoneInt1},
                                                          {"Phone International 2", VEN::PhoneInt2},
                                                          {"Country", VEN::Country},
                                                          {"Memo or Notes", memoField},
                                                      });
    // Returned by reference to the static built on the first call.
    return s;
}

const QString &pathsQueryFields()
{
    // Paths offers just these two text fields and no memo entry.
    static const QString s = definition(pathsDef(), {
                                                        {"Path Name", PAT::PathName},
                                                        {"Path Description", PAT::PathDesc},
                                                    });
    // Returned by reference to the static built on the first call.
    return s;
}

/*
 * Builds, for each of the three data files, everything its export needs from the table definition:
 * a static member record (names, titles, process names), a field catalogue built once, and the
 * conversions of a record into dBase fields and values, a comma-delimited header and line, and the
 * query wizard's field definition. Every function reaches the table through
 * exportMember(file).def(), so index i in a tag list, in the catalogue and in each output is field
 * i of that definition. The memo is handled apart, as one extra entry after the fields: the
 * catalogue, the dBase outputs and the query definition include it, while the comma-delimited
 * header and line leave it out.
 */
#include "exportlayout.h"

#include "dictionary/dictionary.h"
#include "querykit/querykit.h"

namespace {

// Pairs each field name with the description at the same index, then appends the memo row. The
// descriptions array is read by index for every field, so it must hold at least def.fields.size()
// entries, in the table's field order.
QList<CatalogueRow> catalogueOf(const TableDef &def, const char *const *descriptions, const char *memo)
{
    QList<CatalogueRow> rows;
    for (int i = 0; i < def.fields.size(); ++i)
        rows.append({def.fields[i].name, QString::fromLatin1(descriptions[i])});
    // The memo row is always last; queryFieldDefinition takes the memo's description from
    // rows.last().
    rows.append({def.memoName, QString::fromLatin1(memo)});
    return rows;
}

// Read by position against productsDef().fields, so entry n labels field n; a field inserted in
// the table needs its text inserted at the same place here.
const char *const productDescriptions[] = {"Description - Product Name",
                                           "Price 1",
                                           "Currency Code - Price 1",
                                           "Category - Product",
                                           "Cost",
                                           "Path of graphic file",
                                           "Local Link",
                                           "Internet Link",
                                           "Internet Order Link",
                                           "File Download Link",
                                           "Local Files Link",
                                           "PDF Link",
                                           "Description of File",
                                           "Size of File",
                                           "Date of File",
                                           "Downloaded Checkbox",
                                           "Local File Install Checkbox",
                                           "Manufacturer",
                                           "Extended Description",
                                           "Own",
                                           "Tax",
                                           "Tax Amount",
                                           "Serial Number",
                                           "Suggested Retail Price",
                                           "Date - Suggested Retail Price",
                                           "Place To Buy 1",
                                           "Date - Place to Buy 1 Price",
                                           "Shipping Price 1",
                                           "Note 1 - Place To Buy",
                                           "Reference Number 1 - Place To Buy",
                                           "CU1 - Competitive/Upgrade Pricing",
                                           "Place To Buy 2",
                                           "Price 2",
                                           "Currency Code - Price 2",
                                           "Date - Place to Buy 2 Price",
                                           "Shipping Price 2",
                                           "Note 2 - Place To Buy",
                                           "Reference Number 2 - Place To Buy",
                                           "CU2 - Competitive/Upgrade Pricing",
                                           "Place To Buy 3",
                                           "Price 3",
                                           "Currency Code - Price 3",
                                           "Date - Place to Buy 3 Price",
                                           "Shipping Price 3",
                                           "Note 3 - Place To Buy",
                                           "Reference Number 3 - Place To Buy",
                                           "CU3 - Competitive/Upgrade Pricing"};

const char *const vendorDescriptions[] = {"Company Name",
                                          "Primary Association",
                                          "Last Name",
                                          "FirstName",
                                          "Middle Initial",
                                          "Address 1",
                                          "Address 2",
                                          "City",
                                          "State",
                                          "ZipCode",
                                          "Account Number",
                                          "Email Link",
                                          "Vendor Date",
                                          "Category",
                                          "Phone Number",
                                          "Phone Extension",
                                          "Phone Type",
                                          "Phone Number 2",
                                          "Phone Extension 2",
                                          "Phone Type 2",
                                          "Local Link",
                                          "Internet Link",
                                          "MFG Checkbox",
                                          "Place To Buy Checkbox",
                                          "Postal Code",
                                          "Region",
                                          "State - International Use",
                                          "Phone International 1",
                                          "Phone International 2",
                                          "Country"};

const char *const customerDescriptions[] = {"Company Name - Customer",
                                            "Primary Identification or Association",
                                            "Last Name",
                                            "First Name",
                                            "Middle Initial",
                                            "Address - 1st Line",
                                            "Address - 2nd Line",
                                            "City",
                                            "State",
                                            "ZipCode",
                                            "Account Number",
                                            "Email Link",
                                            "Customer Date",
                                            "Category",
                                            "Phone Number",
                                            "Phone Extension",
                                            "Phone Type",
                                            "Phone Number 2",
                                            "Phone Extension 2",
                                            "Phone Type 2",
                                            "Local Browser Link",
                                            "Internet Link",
                                            "Postal Code",
                                            "Region",
                                            "State - International Use",
                                            "Phone International 1",
                                            "Phone International 2",
                                            "Country"};

// Tag lists may be shorter than the field count, and a missing tag counts as untagged: with tags
// {true, false}, n = 0 gives true while n = 1 and n = 5 both give false.
bool tagged(const QList<bool> &tags, int n) { return n < tags.size() && tags[n]; }

// Long fields count as dates here, matching dbaseFields and dbaseValues, which write every field
// that is neither text nor decimal as a dBase date.
bool isDate(const FieldDef &f) { return f.type == FieldType::Date || f.type == FieldType::Long; }

} // namespace

const TableDef &ExportMember::def() const
{
    // Customers breaks out of the switch and is returned after it, so every path returns a value;
    // the accessors below share this shape.
    switch (file) {
    case ExportFile::Products: return productsDef();
    case ExportFile::Vendors: return vendorsDef();
    case ExportFile::Customers: break;
    }
    return customersDef();
}

FileRelations *ExportMember::relations() const
{
    switch (file) {
    case ExportFile::Products: return ProductsRelations;
    case ExportFile::Vendors: return VendorsRelations;
    case ExportFile::Customers: break;
    }
    return CustomersRelations;
}

FileAccess *ExportMember::access() const
{
    switch (file) {
    case ExportFile::Products: return ProductsAccess;
    case ExportFile::Vendors: return VendorsAccess;
    case ExportFile::Customers: break;
    }
    return CustomersAccess;
}

// Read from the global setting at each call, so a data path changed between calls is seen by the
// next one.
QString ExportMember::storedName() const
{
    switch (file) {
    case ExportFile::Products: return Glo_productsfile.get();
    case ExportFile::Vendors: return Glo_vendorsfile.get();
    case ExportFile::Customers: break;
    }
    return Glo_customersfile.get();
}

// All three catalogues are function-local statics built together on the first call for any file,
// then shared; the returned reference stays valid for the rest of the program.
const QList<CatalogueRow> &ExportMember::catalogue() const
{
    static const QList<CatalogueRow> products = catalogueOf(productsDef(), productDescriptions, "Memo");
    static const QList<CatalogueRow> vendors = catalogueOf(vendorsDef(), vendorDescriptions, "Memo or Notes");
    static const QList<CatalogueRow> customers = catalogueOf(customersDef(), customerDescriptions, "Memo or Notes");
    switch (file) {
    case ExportFile::Products: return products;
    case ExportFile::Vendors: return vendors;
    case ExportFile::Customers: break;
    }
    return customers;
}

// Maps by position: DBase3 to processes[0], DBase4 to processes[1], and anything else to
// processes[2]; the enum's values 1 to 3 are not used as indexes.
QString ExportMember::process(ExportFormat format) const
{
    switch (format) {
    case ExportFormat::DBase3: return processes[0];
    case ExportFormat::DBase4: return processes[1];
    case ExportFormat::Comma: break;
    }
    return processes[2];
}

// The array is indexed by int(file), so its entries must stay in the enum's order: Products 0,
// Vendors 1, Customers 2.
const ExportMember &exportMember(ExportFile file)
{
    // Each entry follows ExportMember's declaration order: file, procedure, title, dBase name,
    // comma-delimited name, label, query class, message name, then the three process names.
    static const ExportMember members[] = {
        {ExportFile::Products,
         QStringLiteral("ExportProductsData"),
         QStringLiteral("Export Products Data"),
         QStringLiteral("Products.DBF"),
         QStringLiteral("Products.BAS"),
         QStringLiteral("PRODUCTS"),
         QStringLiteral("Products"),
         QStringLiteral("Products"),
         {QStringLiteral("EXPDB3"), QStringLiteral("EXPDB4"), QStringLiteral("EXPASCII")}},
        {ExportFile::Vendors,
         QStringLiteral("ExportVendorsData"),
         QStringLiteral("Export Vendors Data"),
         QStringLiteral("Vendors.DBF"),
         QStringLiteral("Vendors.BAS"),
         QStringLiteral("VENDORS"),
         QStringLiteral("Vendors"),
         QStringLiteral("Vendors"),
         {QStringLiteral("EXPDB3v"), QStringLiteral("EXPDB4v"), QStringLiteral("EXPASCIIv")}},
        {ExportFile::Customers,
         QStringLiteral("ExportCustomersData"),
         QStringLiteral("Export Customers Data"),
         QStringLiteral("Customer.DBF"),
         QStringLiteral("Customer.BAS"),
         QStringLiteral("CUSTOMERS"),
         QStringLiteral("Customers"),
         QStringLiteral("Customers"),
         {QStringLiteral("EXPDB3c"), QStringLiteral("EXPDB4c"), QStringLiteral("EXPASCIIc")}},
    };
    return members[int(file)];
}

namespace ExportLayout {

// Every field is emitted whether tagged or not, so the export file's structure is the same for any
// tag set; untagged fields only receive cleared values from dbaseValues.
QList<DBase::Field> dbaseFields(ExportFile file)
{
    const TableDef &def = exportMember(file).def();
    QList<DBase::Field> out;
    for (const FieldDef &f : def.fields) {
        DBase::Field d;
        // For example a field named "Description" becomes "DESCRIPTION", cut to
        // DBase::MaxNameLength characters, then converted to Latin-1 bytes.
        d.name = f.name.toUpper().left(DBase::MaxNameLength).toLatin1();
        switch (f.type) {
        case FieldType::String:
            d.type = DBase::Character;
            d.length = f.size;
            break;
        case FieldType::Decimal:
            d.type = DBase::Numeric;
            // Decimals get a fixed width of 12 whatever their declared size; only their places
            // come from the field definition.
            d.length = 12;
            d.decimals = f.places;
            break;
        // Long fields and any other type that is neither text nor decimal land here as a date of
        // the fixed date width.
        default:
            d.type = DBase::Date;
            d.length = DBase::DateWidth;
            break;
        }
        out.append(d);
    }
    // The product's description keeps the export's traditional name.
    if (file == ExportFile::Products)
        out[PRO::Description].name = "PRODUCTDES";
    // Appended one past the table's fields, which is the memo tag's position in the tag list.
    DBase::Field memo;
    memo.name = "MEMO";
    memo.type = DBase::Memo;
    memo.length = DBase::MemoWidth;
    out.append(memo);
    return out;
}

// Yields one value per entry of dbaseFields, in the same order, so the writer can pair values with
// fields by position; an untagged field gets std::monostate instead of being left out.
QList<DBase::Value> dbaseValues(ExportFile file, const Record &record, const QList<bool> &tags)
{
    const TableDef &def = exportMember(file).def();
    QList<DBase::Value> out;
    out.reserve(def.fields.size() + 1);
    for (int i = 0; i < def.fields.size(); ++i) {
        if (!tagged(tags, i)) {
            out.append(std::monostate{});
            continue;
        }
        const FieldDef &f = def.fields[i];
        if (f.type == FieldType::String)
            out.append(record.text(i));
        else if (f.type == FieldType::Decimal)
            out.append(record.decimal(i));
        else
            out.append(DBase::DateValue{int(record.number(i))});
    }
    // The memo tag sits just after the last field: for a table of 30 fields it is tags[30].
    if (tagged(tags, def.fields.size()))
        out.append(record.memo());
    else
        out.append(std::monostate{});
    return out;
}

// Returns field indexes in the table, not positions among the tagged fields; ExportPass reads
// rec.number() at each of them to find dates it cannot write.
QList<int> taggedDates(ExportFile file, const QList<bool> &tags)
{
    const TableDef &def = exportMember(file).def();
    QList<int> dates;
    for (int i = 0; i < def.fields.size(); ++i)
        if (tagged(tags, i) && isDate(def.fields[i]))
            dates << i;
    return dates;
}

// The names are only upper-cased, without the dBase length cut or the products description rename,
// so a header name can differ from the dBase field of the same field.
QStringList csvHeader(ExportFile file, const QList<bool> &tags)
{
    const TableDef &def = exportMember(file).def();
    QStringList names;
    for (int i = 0; i < def.fields.size(); ++i)
        if (tagged(tags, i))
            names << def.fields[i].name.toUpper();
    return names;
}

// Text goes in through record.rawString(), where dbaseValues uses text(); dates and Long fields go
// in as int day numbers through addDate.
void csvLine(ExportFile file, const Record &record, const QList<bool> &tags, CsvLine &line)
{
    const TableDef &def = exportMember(file).def();
    // Emptied first so one CsvLine can be reused for every record of a pass, as ExportPass does
    // with m_line.
    line.clear();
    for (int i = 0; i < def.fields.size(); ++i) {
        if (!tagged(tags, i))
            continue;
        const FieldDef &f = def.fields[i];
        if (f.type == FieldType::String)
            line.addText(record.rawString(i));
        else if (f.type == FieldType::Decimal)
            line.addNumber(record.decimal(i));
        else
            line.addDate(int(record.number(i)));
    }
}

// Joins rows of nine texts, each text followed by KVQW_TEXTEND and each row closed by
// KVQW_RECORDEND: description, a constant "0", the qualified field name, picture, length, data
// type, control, then two empty texts.
QString queryFieldDefinition(ExportFile file)
{
    const ExportMember &m = exportMember(file);
    const TableDef &def = m.def();
    const QList<CatalogueRow> &rows = m.catalogue();
    QString out;
    auto row = [&out](const QString &desc, const QString &name, const QString &picture, int length, int dataType,
                      int control) {
        const QStringList texts = {desc,
                                   QStringLiteral("0"),
                                   name,
                                   picture,
                                   QString::number(length),
                                   QString::number(dataType),
                                   QString::number(control),
                                   QString(),
                                   QString()};
        for (const QString &t : texts)
            out += t + KVQW_TEXTEND;
        out += KVQW_RECORDEND;
    };
    // The picture, length and codes are chosen first by type, then by the upper-cased bare name;
    // for example a Decimal named TaxAmount takes "@n11.2B" with length 8, while a Decimal not
    // named TAXAMOUNT, SHIPPING... or SIZEFILE takes "@n14.2B" with length 10.
    for (int i = 0; i < def.fields.size(); ++i) {
        const FieldDef &f = def.fields[i];
        const QString name = def.qualifiedName(i);
        const QString bare = f.name.toUpper();
        // Tested before the Decimal case, so Long fields take the date picture as well.
        if (isDate(f)) {
            row(rows[i].description, name, QStringLiteral("@d17B"), 4, 2, 1);
        } else if (f.type == FieldType::Decimal) {
            if (bare == u"TAXAMOUNT")
                row(rows[i].description, name, QStringLiteral("@n11.2B"), 8, 2, 1);
            else if (bare.startsWith(u"SHIPPING"))
                row(rows[i].description, name, QStringLiteral("@n9.2B"), 6, 2, 1);
            else if (bare == u"SIZEFILE")
                row(rows[i].description, name, QStringLiteral("@n10B"), 8, 2, 1);
            else
                row(rows[i].description, name, QStringLiteral("@n14.2B"), 10, 2, 1);
        } else if (file != ExportFile::Products && (bare == u"PHONENUM" || bare == u"PHONENUM2")) {
            // The phone and extension masks apply to vendors and customers only; a products field
            // of the same name falls through to the plain text row.
            row(rows[i].description, name, QStringLiteral("@P(###) ###-####PB"), 10, 1, 1);
        } else if (file != ExportFile::Products && (bare == u"EXTENSION" || bare == u"EXTENSION2")) {
            row(rows[i].description, name, QStringLiteral("@P<<<#PB"), 4, 1, 1);
        } else if (file == ExportFile::Customers && bare == u"ZIPCODE") {
            // Only the customers' ZIPCODE takes this mask; the vendors' zip code gets the plain
            // text row.
            row(rows[i].description, name, QStringLiteral("@K#####|-####KB"), 10, 1, 1);
        } else {
            // The plain text row is "@s" followed by the field size, with the length equal to that
            // size; for a 30-character field that gives "@s30" and 30. PHONETYPE and PHONETYPE2
            // differ only by control 3 in place of 1.
            const int control = bare == u"PHONETYPE" || bare == u"PHONETYPE2" ? 3 : 1;
            row(rows[i].description, name, QStringLiteral("@s%1").arg(f.size), f.size, 1, control);
        }
    }
    // The memo row is built by hand from def.prefix and memoName joined by a colon, with the
    // memo's stored size as its length.
    row(rows.last().description, def.prefix + u':' + def.memoName, QStringLiteral("@s255"), def.memoSize, 1, 1);
    return out;
}

} // namespace ExportLayout

/*
 * Builds the fixed field lists for the Products, Vendors and Customers reports: printable report
 * fields, sortable fields and predefined sort orders. Static tables in the anonymous namespace
 * hold each field once, with per-report control numbers and descriptions. The public functions
 * walk a table, keep the rows that belong to one report, map them into queue entries and return
 * them sorted. Printable lists come back ordered by description and sortable lists by field name.
 * Stable sorting keeps entries with equal keys in table order. The Customers sortables are derived
 * from the Vendors table by dropping and renaming entries.
 */
#include "support_hostfields.h"

#include <algorithm>

namespace HostFields {

namespace {

// Takes the queue by value and returns the sorted copy, so callers pass their freshly built local
// straight in. stable_sort keeps entries with equal descriptions in the order they were appended.
RptFieldQueue sortedByDesc(RptFieldQueue q)
{
    std::stable_sort(q.begin(), q.end(), [](const TQRPTFIELD &a, const TQRPTFIELD &b) { return a.DESC < b.DESC; });
    return q;
}

// Same pattern as sortedByDesc, but the key is the field name rather than the description.
SortFieldQueue sortedByName(SortFieldQueue q)
{
    std::stable_sort(q.begin(), q.end(), [](const TQFIELD &a, const TQFIELD &b) { return a.NAME < b.NAME; });
    return q;
}

// One printable field of the two browse-launched Products reports.
struct ProductRow
{
    // This is the key that productsMain matches against productMainControls. The match compares
    // text, so it must be spelled exactly as in that table.
    const char *name;
    int controlProducts; // 0: RPTProducts has no such column
    // Every row has a nonzero QL control, which is why productsQL applies no filter and yields all
    // 47 rows.
    int controlQL;
    const char *descProducts;
    const char *descQL;
    // Copied unchanged into each report's entry: -1 on the price, cost, tax amount, shipping and
    // size rows, 0 elsewhere.
    int total;
};

// In RPTProductsQL's order.
const ProductRow productRows[] = {
    {"PRO:Description", 10, 10, "Description", "Description", 0},
    {"PRO:Price", 11, 11, "Price 1", "Price 1", -1},
    {"PRO:PCategory", 12, 12, "Category - Product", "Category - Product", 0},
    {"PRO:FLocalLink", 0, 13, "", "Local Files Link", 0},
    {"PRO:Cost", 13, 14, "Cost", "Cost", -1},
    {"PRO:PictureFile", 14, 15, "Product Image File", "Product Image File", 0},
    {"PRO:LLink", 15, 16, "Local Link", "Local Link", 0},
    {"PRO:FLink", 44, 17, "File Download Link", "File Download Link", 0},
    {"PRO:ILink", 16, 18, "Internet Link", "Internet Link", 0},
    {"PRO:OLink", 17, 19, "Internet Order Link", "Internet Order Link", 0},
    {"PRO:MFG", 18, 20, "MFG", "MFG", 0},
    {"PRO:ExtendDesc", 19, 21, "Extended Description", "Extended Description", 0},
    {"PRO:DescFile", 20, 22, "Description of File", "Description of File", 0},
    {"PRO:Own", 21, 23, "Own", "Own", 0},
    {"PRO:Tax", 22, 24, "Tax", "Tax", 0},
    {"PRO:TaxAmount", 23, 25, "Tax Amount", "Tax Amount", -1},
    {"PRO:SerialN", 24, 26, "Serial Number", "Serial Number", 0},
    {"PRO:PDFLink", 34, 27, "PDF Link", "PDF Link", 0},
    {"PRO:SRP", 28, 28, "SRP", "SRP", -1},
    {"PRO:SRPDate", 29, 29, "SRP Date", "SRP Date", 0},
    {"PRO:Store1", 30, 30, "Place To Buy 1", "Place To Buy 1", 0},
    {"PRO:Iso3code3", 36, 31, "CCP3", "CCP3", 0},
    {"PRO:Iso3code1", 46, 32, "CCP1", "CCP1", 0},
    {"PRO:Iso3code2", 37, 33, "CCP2", "CCP2", 0},
    {"PRO:DateFile", 27, 34, "Date of File", "Date of File", 0},
    {"PRO:Date1", 31, 35, "Date 1", "Date 1", 0},
    {"PRO:Shipping1", 32, 36, "Shipping 1", "Shipping 1", -1},
    {"PRO:PTBNote1", 33, 37, "Note 1 - Place To Buy", "Note 1 - Place To Buy", 0},
    {"PRO:PTBRefN1", 35, 38, "Reference Number 1 - PTB", "Reference Number 1 - PTB", 0},
    {"PRO:CU1", 38, 39, "Competitive/Upgrade 1", "U1", 0},
    {"PRO:Store2", 39, 40, "Place To Buy 2", "Place To Buy 2", 0},
    {"PRO:Price2", 40, 41, "Price 2", "Price 2", -1},
    {"PRO:Date2", 41, 42, "Date 2", "Date 2", 0},
    {"PRO:Shipping2", 42, 43, "Shipping 2", "Shipping 2", -1},
    {"PRO:PTBNote2", 43, 44, "Note 2 - Place To Buy", "Note 2 - Place To Buy", 0},
    {"PRO:PTBRefN2", 45, 45, "Reference Number 2 - PTB", "Reference Number 2 - PTB", 0},
    {"PRO:LFLoc", 0, 46, "", "FI", 0},
    {"PRO:CU2", 47, 47, "Competitive/Upgrade 2", "U2", 0},
    {"PRO:Store3", 48, 48, "Place To Buy 3", "Place To Buy 3", 0},
    {"PRO:DLFile", 25, 49, "Downloaded Checkbox", "FDL", 0},
    {"PRO:SizeFile", 26, 50, "Size of File", "Size of File", -1},
    {"PRO:Price3", 49, 51, "Price 3", "Price 3", -1},
    {"PRO:Date3", 50, 52, "Date 3", "Date 3", 0},
    {"PRO:Shipping3", 51, 53, "Shipping 3", "Shipping 3", -1},
    {"PRO:PTBNote3", 52, 54, "Note 3 - Place To Buy", "Note 3 - Place To Buy", 0},
    {"PRO:PTBRefN3", 53, 55, "Reference Number 3 - PTB", "Reference Number 3 - PTB", 0},
    {"PRO:CU3", 54, 56, "Competitive/Upgrade 3", "U3", 0},
};

// RPTProductsMain's own numbering: field name and control, descriptions as RPTProductsQL.
const std::pair<const char *, int> productMainControls[] = {
    {"PRO:Description", 10}, {"PRO:Price", 11},     {"PRO:PCategory", 12},  {"PRO:DescFile", 13},  {"PRO:Cost", 14},
    {"PRO:PictureFile", 15}, {"PRO:LLink", 16},     {"PRO:FLocalLink", 17}, {"PRO:FLink", 18},     {"PRO:ILink", 19},
    {"PRO:OLink", 20},       {"PRO:MFG", 21},       {"PRO:ExtendDesc", 22}, {"PRO:DateFile", 23},  {"PRO:SizeFile", 24},
    {"PRO:Own", 25},         {"PRO:Tax", 26},       {"PRO:TaxAmount", 27},  {"PRO:SerialN", 28},   {"PRO:SRP", 29},
    {"PRO:SRPDate", 30},     {"PRO:Store1", 31},    {"PRO:PDFLink", 32},    {"PRO:DLFile", 33},    {"PRO:Date1", 34},
    {"PRO:Shipping1", 35},   {"PRO:PTBNote1", 36},  {"PRO:LFLoc", 37},      {"PRO:PTBRefN1", 38},  {"PRO:CU1", 39},
    {"PRO:Store2", 40},      {"PRO:Price2", 41},    {"PRO:Date2", 42},      {"PRO:Shipping2", 43}, {"PRO:PTBNote2", 44},
    {"PRO:Iso3code1", 45},   {"PRO:Iso3code2", 46}, {"PRO:Iso3code3", 47},  {"PRO:PTBRefN2", 48},  {"PRO:CU2", 49},
    {"PRO:Store3", 50},      {"PRO:Price3", 51},    {"PRO:Date3", 52},      {"PRO:Shipping3", 53}, {"PRO:PTBNote3", 54},
    {"PRO:PTBRefN3", 55},    {"PRO:CU3", 56},
};

// One printable field of the Vendors and Customers reports (total flag 0 for all).
struct PartyRow
{
    int controlVendors; // 0: not in that report
    // The zero-means-absent rule applies here too. The MFG and PTB rows carry 0, so customers()
    // drops them.
    int controlCustomers;
    const char *vendorField;
    const char *customerField;
    const char *vendorDesc;
    const char *customerDesc;
};

// Rows follow the Vendors control order. After the two vendor-only rows, the Customers controls
// run two lower (ven:PostalCode 34 versus CUS:PostalCode 32).
const PartyRow partyRows[] = {
    {10, 10, "ven:AccountNum", "CUS:AccountNum", "Account Number", "Account Number"},
    {11, 11, "ven:VendorName", "CUS:Company", "Vendor Name", "Company"},
    {12, 12, "ven:PrimaryID", "CUS:PrimaryID", "Primary ID", "Primary Association"},
    {13, 13, "ven:LastName", "CUS:LastName", "Last Name", "Last Name"},
    {14, 14, "ven:FirstName", "CUS:FirstName", "First Name", "First Name"},
    {15, 15, "ven:MI", "CUS:MI", "Middle Initial", "Middle Initial"},
    {16, 16, "ven:Address1", "CUS:Address1", "Address 1", "Address 1"},
    {17, 17, "ven:Address2", "CUS:Address2", "Address 2", "Address 2"},
    {18, 18, "ven:City", "CUS:City", "City", "City"},
    {19, 19, "ven:State", "CUS:State", "State", "State"},
    {20, 20, "ven:ZipCode", "CUS:ZipCode", "Zip Code", "Zip Code"},
    {21, 21, "ven:ELink", "CUS:ELink", "Email Link", "Email Link"},
    {22, 22, "ven:VendDate", "CUS:CustDate", "Vendor Date", "Cust Date"},
    {23, 23, "ven:Category", "CUS:Category", "Category", "Category"},
    {24, 24, "ven:PhoneNum", "CUS:PhoneNum", "Phone Number", "Phone Number"},
    {25, 25, "ven:Extension", "CUS:Extension", "Phone Extension", "Phone Extension"},
    {26, 26, "ven:PhoneType", "CUS:PhoneType", "Phone Type", "Phone Type"},
    {27, 27, "ven:PhoneNum2", "CUS:PhoneNum2", "Phone Number 2", "Phone Number 2"},
    {28, 28, "ven:Extension2", "CUS:Extension2", "Phone Extension 2", "Phone Extension 2"},
    {29, 29, "ven:PhoneType2", "CUS:PhoneType2", "Phone Type 2", "Phone Type 2"},
    {30, 30, "ven:LLink", "CUS:LLink", "Local Link", "Local Link"},
    {31, 31, "ven:ILink", "CUS:ILink", "Internet Link", "Internet Link"},
    {32, 0, "ven:MFG", "", "MFG Checkbox", ""},
    {33, 0, "ven:PTB", "", "Place To Buy Checkbox", ""},
    {34, 32, "ven:PostalCode", "CUS:PostalCode", "Postal Code", "Postal Code"},
    {35, 33, "ven:Region", "CUS:Region", "Region", "Region"},
    {36, 34, "ven:StateInt", "CUS:StateInt", "State - International Use", "State - International Use"},
    {37, 35, "ven:PhoneInt1", "CUS:PhoneInt1", "Phone International 1", "Phone International 1"},
    {38, 36, "ven:PhoneInt2", "CUS:PhoneInt2", "Phone International 2", "Phone International 2"},
    {39, 37, "ven:Country", "CUS:Country", "Country", "Country"},
};

// Sortable Products fields in the order the reports enter them; 0 marks a number.
const std::pair<const char *, const char *> productSortRows[] = {
    {"Description", "PRO:Description"},
    {"Price 1", "PRO:Price"},
    {"Currency Code - Price 1", "PRO:Iso3code1"},
    {"Category - Product", "PRO:PCategory"},
    {"Cost", "PRO:Cost"},
    {"Picture File", "PRO:PictureFile"},
    {"Local Link", "PRO:LLink"},
    {"Internet Link", "PRO:ILink"},
    {"Internet Order Link", "PRO:OLink"},
    {"File Download Link", "PRO:FLink"},
    {"Local Files Link", "PRO:FLocalLink"},
    {"PDF Link", "PRO:PDFLink"},
    {"Description of File", "PRO:DescFile"},
    {"Size of File", "PRO:SizeFile"},
    {"Date of File", "PRO:DateFile"},
    {"Downloaded Checkbox", "PRO:DLFile"},
    {"Local File Install Checkbox", "PRO:LFLoc"},
    {"MFG", "PRO:MFG"},
    {"Extended Description", "PRO:ExtendDesc"},
    {"Tax Amount", "PRO:TaxAmount"},
    {"Serial Number", "PRO:SerialN"},
    {"SRP", "PRO:SRP"},
    {"SRP Date", "PRO:SRPDate"},
    {"Place To Buy 1", "PRO:Store1"},
    {"Date 1", "PRO:Date1"},
    {"Shipping 1", "PRO:Shipping1"},
    {"Reference Number 1 - PTB", "PRO:PTBRefN1"},
    {"Place To Buy 2", "PRO:Store2"},
    {"Price 2", "PRO:Price2"},
    {"Currency Code - Price 2", "PRO:Iso3code2"},
    {"Date 2", "PRO:Date2"},
    {"Shipping 2", "PRO:Shipping2"},
    {"Reference Number 2 - PTB", "PRO:PTBRefN2"},
    {"Place To Buy 3", "PRO:Store3"},
    {"Price 3", "PRO:Price3"},
    {"Currency Code - Price 3", "PRO:Iso3code3"},
    {"Date 3", "PRO:Date3"},
    {"Shipping 3", "PRO:Shipping3"},
    {"Reference Number 3 - PTB", "PRO:PTBRefN3"},
};
// Names listed here get sort flag 0 in productsSort; every other product sort name gets 1,
// including the currency-code fields.
const char *const productNumberSorts[]
    = {"PRO:Price", "PRO:Cost",      "PRO:SizeFile", "PRO:DateFile",  "PRO:TaxAmount",
       "PRO:SRP",   "PRO:SRPDate",   "PRO:Date1",    "PRO:Shipping1", "PRO:Price2",
       "PRO:Date2", "PRO:Shipping2", "PRO:Price3",   "PRO:Date3",     "PRO:Shipping3"};

// Sortable Vendors fields; the Customers list is derived from it.
const std::pair<const char *, const char *> vendorSortRows[] = {
    {"Vendor Name", "VendorName"},
    {"Primary ID", "PrimaryID"},
    {"Last Name", "LastName"},
    {"First Name", "FirstName"},
    {"City", "City"},
    {"State", "State"},
    {"Zip Code", "ZipCode"},
    {"Account Number", "AccountNum"},
    {"Email Link", "ELink"},
    {"Vendor Date", "VendDate"},
    {"Category", "Category"},
    {"Phone Number", "PhoneNum"},
    {"Phone Extension", "Extension"},
    {"Phone Type", "PhoneType"},
    {"Phone Number 2", "PhoneNum2"},
    {"Phone Extension 2", "Extension2"},
    {"Phone Type 2", "PhoneType2"},
    {"Local Link", "LLink"},
    {"Internet Link", "ILink"},
    {"MFG Checkbox", "MFG"},
    {"Place To Buy Checkbox", "PTB"},
    {"Postal Code", "PostalCode"},
    {"Region", "Region"},
    {"State - International Use", "StateInt"},
    {"Phone International 1", "PhoneInt1"},
    {"Phone International 2", "PhoneInt2"},
    {"Country", "Country"},
};

} // namespace

// Keeps only rows with a nonzero RPTProducts control, so PRO:FLocalLink and PRO:LFLoc are dropped
// and 45 of the 47 rows remain, each with its RPTProducts description.
RptFieldQueue products()
{
    RptFieldQueue q;
    for (const ProductRow &r : productRows)
        if (r.controlProducts)
            q.append({r.descProducts, r.controlProducts, r.name, r.total});
    return sortedByDesc(q);
}

// No filter: all 47 rows appear with the QL control and description. For example, PRO:CU1 becomes
// description "U1" with control 39 instead of "Competitive/Upgrade 1" with 38.
RptFieldQueue productsQL()
{
    RptFieldQueue q;
    for (const ProductRow &r : productRows)
        q.append({r.descQL, r.controlQL, r.name, r.total});
    return sortedByDesc(q);
}

// For each name in productMainControls, scans every product row. The control comes from the Main
// table, while the description (QL's) and total come from the product row. A name with no matching
// row would add nothing and a duplicate row would add twice. Here each of the 47 names matches
// once, so PRO:DescFile yields "Description of File" with control 13.
RptFieldQueue productsMain()
{
    RptFieldQueue q;
    for (const auto &[name, control] : productMainControls) {
        for (const ProductRow &r : productRows)
            if (QLatin1String(r.name) == QLatin1String(name))
                q.append({r.descQL, control, r.name, r.total});
    }
    return sortedByDesc(q);
}

// All 30 party rows have a vendor control, so every row is kept, each with total flag 0.
RptFieldQueue vendors()
{
    RptFieldQueue q;
    for (const PartyRow &r : partyRows)
        if (r.controlVendors)
            q.append({r.vendorDesc, r.controlVendors, r.vendorField, 0});
    return sortedByDesc(q);
}

// Skips the two vendor-only checkbox rows, leaving 28 entries. For example, CUS:Company gets
// control 11 and description "Company".
RptFieldQueue customers()
{
    RptFieldQueue q;
    for (const PartyRow &r : partyRows)
        if (r.controlCustomers)
            q.append({r.customerDesc, r.controlCustomers, r.customerField, 0});
    return sortedByDesc(q);
}

// The flag is 0 when the name appears in productNumberSorts and 1 otherwise. For example,
// "PRO:Price" gives {"Price 1", "PRO:Price", 0}, while "PRO:Description" gives flag 1. The 39
// entries come back ordered by field name, not by description.
SortFieldQueue productsSort()
{
    SortFieldQueue q;
    for (const auto &[desc, name] : productSortRows) {
        // A linear scan over the 15 number names for each sort row.
        const bool number = std::any_of(std::begin(productNumberSorts), std::end(productNumberSorts),
                                        [&](const char *n) { return QLatin1String(n) == QLatin1String(name); });
        q.append({desc, name, quint8(number ? 0 : 1)});
    }
    return sortedByName(q);
}

SortFieldQueue vendorsSort()
{
    SortFieldQueue q;
    for (const auto &[desc, field] : vendorSortRows)
        q.append({desc, QStringLiteral("ven:") + field, quint8(QLatin1String(field) == "VendDate" ? 0 : 1)});
    return sortedByName(q);
}

// Reuses the vendor sort table, so adding a vendor sort field also adds it here unless it is
// skipped or renamed below.
SortFieldQueue customersSort()
{
    SortFieldQueue q;
    for (const auto &[desc, field] : vendorSortRows) {
        const QLatin1String f(field);
        // The two checkbox fields exist only for vendors; skipping them leaves 25 entries.
        if (f == "MFG" || f == "PTB")
            continue;
        QString d = QLatin1String(desc);
        QString name = QStringLiteral("CUS:") + f;
        // VendorName is renamed in both description and name, becoming {"Company", "CUS:Company"}.
        // PrimaryID keeps the name CUS:PrimaryID and changes only its description. VendDate
        // becomes "Cust Date" with name CUS:CustDate.
        if (f == "VendorName") {
            d = "Company";
            name = "CUS:Company";
        } else if (f == "PrimaryID") {
            d = "Primary Association";
        } else if (f == "VendDate") {
            d = "Cust Date";
            name = "CUS:CustDate";
        }
        // f still holds the vendor field text, so the renamed CUS:CustDate entry is the one given
        // flag 0.
        q.append({d, name, quint8(f == "VendDate" ? 0 : 1)});
    }
    return sortedByName(q);
}

// The one predefined order wraps the field in UPPER, so the sort expression ignores letter case.
SortOrderQueue productsPredefined() { return {{"Product Name", "UPPER(PRO:Description)"}}; }

SortOrderQueue vendorsPredefined()
{
    // "Full Name" lists three comma-separated keys, last name first, then first name, then middle
    // initial, each wrapped in UPPER.
    return {{"Vendor Name", "UPPER(ven:VendorName)"},
            {"Primary ID", "UPPER(ven:PrimaryID)"},
            {"Full Name", "UPPER(ven:LastName),UPPER(ven:FirstName),UPPER(ven:MI)"}};
}

SortOrderQueue customersPredefined()
{
    // Same shape as the Vendors orders, but with CUS: fields and Company in place of VendorName.
    return {{"Company Name", "UPPER(CUS:Company)"},
            {"Primary ID", "UPPER(CUS:PrimaryID)"},
            {"Full Name", "UPPER(CUS:LastName),UPPER(CUS:FirstName),UPPER(CUS:MI)"}};
}

} // namespace HostFields

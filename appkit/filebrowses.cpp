/*
 * Builds the QueryBrowseMember descriptions of the Products, Vendors and Customers browses and
 * turns one into its memo variant. fileBrowseMember picks the builder by data file; Vendors and
 * Customers share one builder, which fills both with the VEN field and key numbers, and the
 * static_asserts hold those numbers equal to the CUS ones. makeMemoBrowse takes the procedure name
 * and title from the plain browse of the member's file, then gives Vendors and Customers their own
 * format and field list.
 */
#include "appkit/filebrowses.h"

#include "appkit/queryfields.h"
#include "dictionary/dictionary.h"

namespace {

using DataFile = QueryBrowseMember::DataFile;

// Products have a single tab with an empty caption, keyed on description, and fixed minimum and
// maximum sizes.
QueryBrowseMember productsBrowse()
{
    QueryBrowseMember m;
    m.procedure = QStringLiteral("BrowseProducts");
    m.title = QStringLiteral("Browse Products");
    m.icon = QStringLiteral("product4.ico");
    m.help = QStringLiteral("~BrowseProducts");
    m.file = DataFile::Products;
    m.queryClass = QStringLiteral("Products");
    m.queryFields = productsQueryFields;
    m.format = QStringLiteral("10L(2)I@s120@144L(2)|M~Description~@s35@44D(12)|M~Price~L(2)@n11.2B@"
                              "256D(12)|M~Picture~L(2)@s64@");
    m.fields = {PRO::LLink, PRO::Description, PRO::Price, PRO::PictureFile};
    m.iconField = PRO::LLink;
    m.tabs = {{QString(), PRO::KEYDESCRIPTION, PRO::Description, 35}};
    m.linkText = QStringLiteral("&Local Link");
    m.linkTip = QStringLiteral("Launch Browser and Connect to Local Link");
    m.linkField = PRO::LLink;
    m.minWidth = 494;
    m.minHeight = 240;
    m.maxWidth = 540;
    m.maxHeight = 280;
    return m;
}

// Vendors and Customers number their name, primary ID, last name, internet
// link and the keys of those alike; their browses differ in texts, the field
// list and the width of the name.
static_assert(int(VEN::VendorName) == int(CUS::Company) && int(VEN::PrimaryID) == int(CUS::PrimaryID)
              && int(VEN::LastName) == int(CUS::LastName) && int(VEN::ILink) == int(CUS::ILink));
static_assert(int(VEN::KEYVENDORNAME) == int(CUS::KEYCOMPANY) && int(VEN::KEYPRIMARYID) == int(CUS::KEYPRIMARYID)
              && int(VEN::PRIMARYFULLNAME) == int(CUS::KEYFULLNAME));

// One builder serves both files: the Customers browse is filled with VEN numbers, which the
// static_asserts above make equal to the matching CUS ones.
QueryBrowseMember contactsBrowse(DataFile file)
{
    const bool vendors = file == DataFile::Vendors;
    const QString name = vendors ? QStringLiteral("Vendors") : QStringLiteral("Customers");
    QueryBrowseMember m;
    m.procedure = QStringLiteral("Browse") + name;
    m.title = vendors ? QStringLiteral("Browse Vendors") : QStringLiteral("Browse Customers ");
    m.icon = vendors ? QStringLiteral("vendor2.ico") : QStringLiteral("customer3.ico");
    m.help = QStringLiteral("~Browse") + name;
    m.file = file;
    m.queryClass = name;
    m.queryFields = vendors ? vendorsQueryFields : customersQueryFields;
    // The row icon and the link button both come from the internet link field.
    m.iconField = m.linkField = VEN::ILink;
    // Only the name tab's width differs: 35 for Vendors, 30 for Customers.
    m.tabs = {{vendors ? QStringLiteral("&Vendor Names") : QStringLiteral("Cust&omer"), VEN::KEYVENDORNAME,
               VEN::VendorName, vendors ? 35 : 30},
              {QStringLiteral("Prim&ary ID"), VEN::KEYPRIMARYID, VEN::PrimaryID, 40},
              {QStringLiteral("F&ull Name"), VEN::PRIMARYFULLNAME, VEN::LastName, 25}};
    m.linkText = QStringLiteral("&Internet");
    m.linkTip = QStringLiteral("Launch Browser and Connect to Internet");
    return m;
}

} // namespace

QueryBrowseMember fileBrowseMember(QueryBrowseMember::DataFile file)
{
    switch (file) {
    case DataFile::Products: return productsBrowse();
    case DataFile::Vendors:
    case DataFile::Customers: return contactsBrowse(file);
    }
    // Reached only for a value outside the three files; the caller then gets a default-constructed
    // member.
    return {};
}

void makeMemoBrowse(QueryBrowseMember &m)
{
    // The name comes from the plain browse, so Vendors gives "BrowseVendors" + "Memo" =
    // "BrowseVendorsMemo".
    m.procedure = fileBrowseMember(m.file).procedure + QStringLiteral("Memo");
    // trimmed() drops the Customers title's trailing space, giving "Browse Customers - With Memo".
    m.title = fileBrowseMember(m.file).title.trimmed() + QStringLiteral(" - With Memo");
    switch (m.file) {
    // Products keep the plain browse's format and fields and return early, so they get no locator
    // prompt.
    case DataFile::Products: m.memoTip = QStringLiteral("Memo"); return;
    case DataFile::Vendors:
        m.format = QStringLiteral("10L(2)I@s120@125L(2)|M~Vendor Name~@s35@160L(2)|M~Primary ID~@s40@"
                                  "100L(2)|M~Last Name~@s25@");
        m.fields = {VEN::ILink, VEN::VendorName, VEN::PrimaryID, VEN::LastName, VEN::FirstName, VEN::MI};
        break;
    case DataFile::Customers:
        m.format = QStringLiteral("10L(2)I@s120@112L(2)|M~Company~@s30@160L(2)|M~Primary Association~@s40@"
                                  "100L(2)|M~Last Name~@s25@");
        m.fields = {CUS::ILink, CUS::Company, CUS::PrimaryID, CUS::LastName, CUS::FirstName, CUS::MI};
        break;
    }
    m.memoTip = QStringLiteral("Memo or Notes");
    m.locatorPrompt = QStringLiteral("Loc.");
}

#include "appkit/filebrowses.h"

#include "appkit/queryfields.h"
#include "dictionary/dictionary.h"

namespace {

using DataFile = QueryBrowseMember::DataFile;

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

QueryBrowseMember vendorsBrowse()
{
    QueryBrowseMember m;
    m.procedure = QStringLiteral("BrowseVendors");
    m.title = QStringLiteral("Browse Vendors");
    m.icon = QStringLiteral("vendor2.ico");
    m.help = QStringLiteral("~BrowseVendors");
    m.file = DataFile::Vendors;
    m.queryClass = QStringLiteral("Vendors");
    m.queryFields = vendorsQueryFields;
    m.iconField = VEN::ILink;
    m.tabs = {{QStringLiteral("&Vendor Names"), VEN::KEYVENDORNAME, VEN::VendorName, 35},
              {QStringLiteral("Prim&ary ID"), VEN::KEYPRIMARYID, VEN::PrimaryID, 40},
              {QStringLiteral("F&ull Name"), VEN::PRIMARYFULLNAME, VEN::LastName, 25}};
    m.linkText = QStringLiteral("&Internet");
    m.linkTip = QStringLiteral("Launch Browser and Connect to Internet");
    m.linkField = VEN::ILink;
    return m;
}

QueryBrowseMember customersBrowse()
{
    QueryBrowseMember m;
    m.procedure = QStringLiteral("BrowseCustomers");
    m.title = QStringLiteral("Browse Customers ");
    m.icon = QStringLiteral("customer3.ico");
    m.help = QStringLiteral("~BrowseCustomers");
    m.file = DataFile::Customers;
    m.queryClass = QStringLiteral("Customers");
    m.queryFields = customersQueryFields;
    m.iconField = CUS::ILink;
    m.tabs = {{QStringLiteral("Cust&omer"), CUS::KEYCOMPANY, CUS::Company, 30},
              {QStringLiteral("Prim&ary ID"), CUS::KEYPRIMARYID, CUS::PrimaryID, 40},
              {QStringLiteral("F&ull Name"), CUS::KEYFULLNAME, CUS::LastName, 25}};
    m.linkText = QStringLiteral("&Internet");
    m.linkTip = QStringLiteral("Launch Browser and Connect to Internet");
    m.linkField = CUS::ILink;
    return m;
}

} // namespace

QueryBrowseMember fileBrowseMember(QueryBrowseMember::DataFile file)
{
    switch (file) {
    case DataFile::Products: return productsBrowse();
    case DataFile::Vendors: return vendorsBrowse();
    case DataFile::Customers: return customersBrowse();
    }
    return {};
}

void makeMemoBrowse(QueryBrowseMember &m)
{
    m.procedure = fileBrowseMember(m.file).procedure + QStringLiteral("Memo");
    m.title = fileBrowseMember(m.file).title.trimmed() + QStringLiteral(" - With Memo");
    switch (m.file) {
    case DataFile::Products:
        m.memoTip = QStringLiteral("Memo");
        return;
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

#include "querybrowses.h"

#include "appkit/filebrowses.h"
#include "appkit/procedures.h"
#include "appkit/queryfields.h"
#include "dictionary/dictionary.h"
#include "lookupwindows.h"
#include "varmain/core/globals.h"

namespace {

using DataFile = QueryBrowseMember::DataFile;

// The custom reports read the list's columns as the browse left them; they
// ask for their own query, order and description.
void handToReport(const QString &format)
{
    Glo::reportformat = format;
    Glo::reportorder.clear();
    Glo::reportdesc.clear();
}

// The file's browse (filebrowses.h) with what every browse of this program
// shares.
QueryBrowseMember programMember(DataFile file)
{
    QueryBrowseMember m = fileBrowseMember(file);
    m.loadHelp = initRecordsHelp;
    m.handToReport = handToReport;
    return m;
}

QueryBrowseMember makeProducts()
{
    QueryBrowseMember m = programMember(DataFile::Products);
    m.reportTip = QStringLiteral("Custom Reports - Products");
    m.report = QStringLiteral("RPTProducts");
    m.refreshAfterReport = true;
    m.updateForm = QStringLiteral("UpdateProducts");
    m.newTip = QStringLiteral("Add a Product");
    m.modifyTip = QStringLiteral("Modify a Product");
    m.deleteTip = QStringLiteral("Delete a Product");
    m.details = QueryBrowseMember::Details::Product;
    return m;
}

QueryBrowseMember makeProductsQL()
{
    QueryBrowseMember m = makeProducts();
    m.procedure = QStringLiteral("BrowseProductsQL");
    m.title = QStringLiteral("Browse Products - Internet Order");
    m.icon = QStringLiteral("product5.ico");
    m.help = QStringLiteral("~BrowseProductsQL");
    m.format = QStringLiteral("10D(2)I@s120@110L(2)|M~Description~@s35@44D(12)|M~Price~L(2)@n14.2B@");
    m.fields = {PRO::OLink, PRO::Description, PRO::Price};
    m.iconField = PRO::OLink;
    m.linkText = QStringLiteral("Internet &Order");
    m.linkTip = QStringLiteral("Launch Browser and Connect to Internet Order Link");
    m.linkField = PRO::OLink;
    m.report = QStringLiteral("RPTProductsQL");
    m.refreshAfterReport = false;
    m.details = QueryBrowseMember::Details::Plain;
    m.bindQueryDesc = true;
    m.minWidth = 450;
    m.minHeight = 240;
    m.maxWidth = m.maxHeight = 0;
    return m;
}

// The product browses by link kind: built as the internet-order browse, each
// with its own link in the first column and on the link button.
QueryBrowseMember makeProductsLink(const char *procedure, const char *title, const char *help, int linkField,
                                   const char *linkText, const char *linkTip)
{
    QueryBrowseMember m = makeProductsQL();
    m.procedure = QString::fromUtf8(procedure);
    m.title = QString::fromUtf8(title);
    m.help = QString::fromUtf8(help);
    m.fields = {linkField, PRO::Description, PRO::Price};
    m.iconField = m.linkField = linkField;
    m.linkText = QString::fromUtf8(linkText);
    m.linkTip = QString::fromUtf8(linkTip);
    return m;
}

// The file browses add the downloaded ("D") and installed locally ("L")
// marks and show the download file's description, size and date.
QueryBrowseMember makeProductsFile(const char *procedure, const char *title, const char *help, int linkField,
                                   const char *linkText, const char *linkTip)
{
    QueryBrowseMember m = makeProductsLink(procedure, title, help, linkField, linkText, linkTip);
    m.format = QStringLiteral("10D(2)I@s120@110L(2)|M~Description~@s35@9D(4)|MI~D~L(2)@s1@9D(4)|MI~L~L(2)@s1@"
                              "44D(12)|M~Price~L(2)@n14.2B@");
    m.fields = {linkField,  PRO::Description, PRO::DLFile,   PRO::LFLoc,
                PRO::Price, PRO::DescFile,    PRO::SizeFile, PRO::DateFile};
    m.marks = {{PRO::DLFile, 1, QStringLiteral("Downloaded"), QStringLiteral("Not downloaded")},
               {PRO::LFLoc, 3, QStringLiteral("Installed locally"), QStringLiteral("Not installed locally")}};
    m.icons << QStringLiteral("~greenb.ico");
    m.details = QueryBrowseMember::Details::DownloadFile;
    return m;
}

QueryBrowseMember makeProductsInternet()
{
    return makeProductsLink("BrowseProductsInternet", "Browse Products - Internet", "~BrowseProductsInternet",
                            PRO::ILink, "&Internet", "Launch Browser and Connect to Internet Link");
}

QueryBrowseMember makeProductsFDL()
{
    return makeProductsFile("BrowseProductsFDL", "Browse Products - File Downloads", "~BrowseProductsFileDownloads",
                            PRO::FLink, "Do&wnload File", "Launch Browser and Connect to File Download Link");
}

QueryBrowseMember makeProductsPDF()
{
    QueryBrowseMember m
        = makeProductsLink("BrowseProductsPDF", "Browse Products - PDF Files", "~BrowseProductsPDF", PRO::PDFLink,
                           ".P&DF Files", "Launch the Adobe Acrobat\u00AE Reader with a PDF file");
    m.format = QStringLiteral("10L(2)I@s120@110L(2)|M~Description~@s35@44D(12)|M~Price~L(2)@n14.2B@");
    return m;
}

QueryBrowseMember makeProductsFLocal()
{
    return makeProductsFile("BrowseProductsFLocal", "Browse Products - Local Files", "~BrowseProductsLocalFiles",
                            PRO::FLocalLink, "&Local Files", "Install Local File");
}

QueryBrowseMember makeCustomers()
{
    QueryBrowseMember m = programMember(DataFile::Customers);
    m.format = QStringLiteral("10L(2)I@s120@112L(2)|M~Company~@s30@150L(2)|M~Primary Association~@s40@"
                              "106L(2)|M~Last Name~@s25@80L(2)|M~First Name~@s20@32R(1)|M~Cust Date~L(2)@d1@");
    m.fields = {CUS::ILink, CUS::Company, CUS::PrimaryID, CUS::LastName, CUS::FirstName, CUS::CustDate, CUS::MI};
    m.reportTip = QStringLiteral("Custom Reports - Customers");
    m.report = QStringLiteral("RPTCustomers");
    m.updateForm = QStringLiteral("UpdateCustomers");
    m.newTip = QStringLiteral("Add a Customer");
    m.modifyTip = QStringLiteral("Modify a Customer");
    m.deleteTip = QStringLiteral("Delete a Customer");
    return m;
}

// An e-mail browse: the list without the link column, the e-mail address on
// the link button (written as an e-mail), no Reports button.
void makeEmailBrowse(QueryBrowseMember &m, int emailField)
{
    m.help = QStringLiteral("~Browse_Email");
    m.iconField = -1;
    m.linkText = QStringLiteral("&Email");
    m.linkTip = QStringLiteral("Launch Email Program");
    m.linkField = emailField;
    m.mailto = true;
    m.report.clear();
    m.reportTip.clear();
}

QueryBrowseMember makeCustomersEmail()
{
    QueryBrowseMember m = makeCustomers();
    makeEmailBrowse(m, CUS::ELink);
    m.procedure = QStringLiteral("BrowseCustomersEmail");
    m.title = QStringLiteral("Browse Customer Email Addresses");
    m.icon = QStringLiteral("email.ico");
    m.format = QStringLiteral("123L(2)|M~Company~@s30@150L(2)|M~Email Link~@s99@141L(2)|M~Primary Association~@s40@"
                              "103L(2)|M~Last Name~@s25@80L(2)|M~First Name~@s20@");
    m.fields = {CUS::Company, CUS::ELink, CUS::PrimaryID, CUS::LastName, CUS::FirstName, CUS::MI};
    m.tabs[0].text = QStringLiteral("Cus&tomer");
    return m;
}

QueryBrowseMember makeVendors()
{
    QueryBrowseMember m = programMember(DataFile::Vendors);
    m.format = QStringLiteral("10L(2)I@s120@125L(2)|M~Vendor Name~@s35@150L(2)|M~Primary ID~@s40@"
                              "103L(2)|M~Last Name~@s25@84L(2)|M~First Name~@s20@80R(2)|M~Vendor Date~C(0)@d17@");
    m.fields = {VEN::ILink, VEN::VendorName, VEN::PrimaryID, VEN::LastName, VEN::FirstName, VEN::VendDate, VEN::MI};
    m.reportTip = QStringLiteral("Custom Reports - Vendors");
    m.report = QStringLiteral("RPTVendors");
    m.updateForm = QStringLiteral("UpdateVendors");
    m.newTip = QStringLiteral("Add a Vendor");
    m.modifyTip = QStringLiteral("Modify A Vendor");
    m.deleteTip = QStringLiteral("Delete a Vendor");
    return m;
}

QueryBrowseMember makeVendorsEmail()
{
    QueryBrowseMember m = makeVendors();
    makeEmailBrowse(m, VEN::ELink);
    m.procedure = QStringLiteral("BrowseVendorsEmail");
    m.title = QStringLiteral("Browse Vendor Email Addresses");
    m.icon = QStringLiteral("email3.ico");
    m.format = QStringLiteral("125L(2)|M~Vendor Name~@s35@150L(2)|M~Email Link~@s99@137L(2)|M~Primary ID~@s40@"
                              "103L(2)|M~Last Name~@s25@86L(2)|M~First Name~@s20@80R(2)|M~Vendor Date~C(0)@d17@");
    m.fields = {VEN::VendorName, VEN::ELink, VEN::PrimaryID, VEN::LastName, VEN::FirstName, VEN::VendDate, VEN::MI};
    m.modifyTip = QStringLiteral("Modify a Vendor");
    return m;
}

// The pick lists: one untitled tab, no Reports button, a fixed filter on
// the vendor's mark, and forms that mark a new vendor from the start.
QueryBrowseMember makeSelectVendors(bool manufacturer)
{
    QueryBrowseMember m = makeVendors();
    m.procedure = manufacturer ? QStringLiteral("SelectVendorsMFG") : QStringLiteral("SelectVendorsPTB");
    m.title = manufacturer ? QStringLiteral("Select MFG") : QStringLiteral("Select Place To Buy");
    m.help = QStringLiteral("~UpdateProducts");
    m.format = QStringLiteral("10L(2)I@s120@125L(2)|M~Vendor Name~@s35@137L(2)|M~Primary ID~@s40@"
                              "100L(2)|M~Last Name~@s25@80L(2)|M~First Name~@s20@4L(2)|M~MI~@s1@");
    m.fields = {VEN::ILink, VEN::VendorName, VEN::PrimaryID, VEN::LastName, VEN::FirstName, VEN::MI};
    m.tabs = {{QString(), VEN::KEYVENDORNAME, VEN::VendorName, 35}};
    m.report.clear();
    m.reportTip.clear();
    m.updateForm = manufacturer ? QStringLiteral("UpdateVendorsSelectMFG") : QStringLiteral("UpdateVendorsSelectPTB");
    m.modifyTip = QStringLiteral("Modify a Vendor");
    m.selectTip = manufacturer ? QStringLiteral("Select Vendor (MFG)") : QStringLiteral("Select Vendor (Place To Buy)");
    m.standardFilter = manufacturer ? QStringLiteral("(ven:MFG = 'Y')") : QStringLiteral("(ven:PTB = 'Y')");
    return m;
}

// The phone lists: read-only lists by name with the highlighted record's
// phone numbers, international numbers and account number under the list.
QueryBrowseMember makePhoneList(bool vendors)
{
    QueryBrowseMember m = vendors ? makeVendors() : makeCustomers();
    m.procedure = vendors ? QStringLiteral("BrowseVendorPHList") : QStringLiteral("BrowseCustomerPHList");
    m.title = vendors ? QStringLiteral("Browse Vendor Phone List") : QStringLiteral("Browse Customer Phone List");
    m.icon = vendors ? QStringLiteral("phone2.ico") : QStringLiteral("phone3.ico");
    m.help = QStringLiteral("~Phone_Lists");
    if (vendors) {
        m.format = QStringLiteral("125L(2)|M~Vendor Name~@s35@");
        m.fields = {VEN::VendorName, VEN::PhoneNum,   VEN::Extension, VEN::PhoneType, VEN::PhoneNum2,
                    VEN::Extension2, VEN::PhoneType2, VEN::PhoneInt1, VEN::PhoneInt2, VEN::AccountNum};
        m.tabs = {{QString(), VEN::KEYVENDORNAME, VEN::VendorName, 35}};
    } else {
        m.format = QStringLiteral("120L~Company~@s30@");
        m.fields = {CUS::Company,    CUS::PhoneNum,   CUS::Extension, CUS::PhoneType, CUS::PhoneNum2,
                    CUS::Extension2, CUS::PhoneType2, CUS::PhoneInt1, CUS::PhoneInt2, CUS::AccountNum};
        m.tabs = {{QString(), CUS::KEYCOMPANY, CUS::Company, 30}};
    }
    m.iconField = -1;
    m.linkText.clear();
    m.linkTip.clear();
    m.linkField = -1;
    m.report.clear();
    m.reportTip.clear();
    m.updateForm.clear();
    m.newTip.clear();
    m.modifyTip.clear();
    m.deleteTip.clear();
    m.details = QueryBrowseMember::Details::Phone;
    return m;
}

// The memo browses: the highlighted record's memo in a box under the list,
// no Reports button and, for vendors and customers, the copy into the
// other file; their query wizard offers the fields of both files.
QueryBrowseMember makeProductsMemo()
{
    QueryBrowseMember m = makeProducts();
    makeMemoBrowse(m);
    m.report.clear();
    m.reportTip.clear();
    m.refreshAfterReport = false;
    m.productPicture = false; // the memo box stands in the picture's place
    return m;
}

const QString &contactsQueryFields()
{
    static const QString fields = customersQueryFields() + vendorsQueryFields();
    return fields;
}

QueryBrowseMember makeContactsMemo(bool vendors)
{
    QueryBrowseMember m = vendors ? makeVendors() : makeCustomers();
    makeMemoBrowse(m);
    m.title = vendors ? QStringLiteral("Browse Vendors - With Memo and Copy to Customers")
                      : QStringLiteral("Browse Customers - With Memo and Copy to Vendors");
    m.queryFields = contactsQueryFields;
    m.report.clear();
    m.reportTip.clear();
    m.crossCopy = vendors ? QueryBrowseMember::CrossCopy::ToCustomers : QueryBrowseMember::CrossCopy::ToVendors;
    return m;
}

} // namespace

#define MEMBER(function, maker) \
    const QueryBrowseMember &function() \
    { \
        static const QueryBrowseMember m = maker; \
        return m; \
    }

MEMBER(browseProductsMember, makeProducts())
MEMBER(browseProductsQLMember, makeProductsQL())
MEMBER(browseProductsInternetMember, makeProductsInternet())
MEMBER(browseProductsFDLMember, makeProductsFDL())
MEMBER(browseProductsPDFMember, makeProductsPDF())
MEMBER(browseProductsFLocalMember, makeProductsFLocal())
MEMBER(browseCustomersMember, makeCustomers())
MEMBER(browseCustomersEmailMember, makeCustomersEmail())
MEMBER(browseVendorsMember, makeVendors())
MEMBER(browseVendorsEmailMember, makeVendorsEmail())
MEMBER(browseVendorPHListMember, makePhoneList(true))
MEMBER(browseCustomerPHListMember, makePhoneList(false))
MEMBER(browseProductsMemoMember, makeProductsMemo())
MEMBER(browseVendorsMemoMember, makeContactsMemo(true))
MEMBER(browseCustomersMemoMember, makeContactsMemo(false))
MEMBER(selectVendorsMFGMember, makeSelectVendors(true))
MEMBER(selectVendorsPTBMember, makeSelectVendors(false))

#undef MEMBER

ProcedureWindow *SelectVendorsMFG(int request, const Record &position)
{
    return new QueryBrowseWindow(selectVendorsMFGMember(), request, position);
}

ProcedureWindow *SelectVendorsPTB(int request, const Record &position)
{
    return new QueryBrowseWindow(selectVendorsPTBMember(), request, position);
}

void registerQueryBrowses()
{
    for (const QueryBrowseMember *m :
         {&browseProductsMember(), &browseProductsQLMember(), &browseProductsInternetMember(),
          &browseProductsFDLMember(), &browseProductsPDFMember(), &browseProductsFLocalMember(),
          &browseCustomersMember(), &browseCustomersEmailMember(), &browseVendorsMember(), &browseVendorsEmailMember(),
          &browseVendorPHListMember(), &browseCustomerPHListMember(), &browseProductsMemoMember(),
          &browseVendorsMemoMember(), &browseCustomersMemoMember()})
        registerProcedure(m->procedure, [m] { return new QueryBrowseWindow(*m, RequestNone); });
    registerRecordProcedure(QStringLiteral("SelectVendorsMFG"), SelectVendorsMFG);
    registerRecordProcedure(QStringLiteral("SelectVendorsPTB"), SelectVendorsPTB);
}

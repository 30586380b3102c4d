#include "memobrowse.h"

#include "appkit/filebrowses.h"
#include "appkit/procedures.h"
#include "appkit/querybrowse.h"

// The browses' help pages (the resource lives in a static library).
static void initBrowseHelp()
{
    static const bool done = [] {
        Q_INIT_RESOURCE(browsehelp);
        return true;
    }();
    Q_UNUSED(done);
}

namespace portdesk {

// --- the three members ----------------------------------------------------------------------

namespace {

using DataFile = QueryBrowseMember::DataFile;

// Each file's memo browse, read-only; the products one shows the product's
// details, the vendors and customers ones are at least as large as they
// open.
QueryBrowseMember memoBrowse(DataFile file)
{
    QueryBrowseMember m = fileBrowseMember(file);
    makeMemoBrowse(m);
    m.loadHelp = initBrowseHelp;
    if (file == DataFile::Products) {
        m.details = QueryBrowseMember::Details::Product;
        m.productPicture = false;
    } else {
        m.leastIsOpeningSize = true;
    }
    return m;
}

} // namespace

const QueryBrowseMember &browseProductsMemoMember()
{
    static const QueryBrowseMember m = memoBrowse(DataFile::Products);
    return m;
}

const QueryBrowseMember &browseVendorsMemoMember()
{
    static const QueryBrowseMember m = memoBrowse(DataFile::Vendors);
    return m;
}

const QueryBrowseMember &browseCustomersMemoMember()
{
    static const QueryBrowseMember m = memoBrowse(DataFile::Customers);
    return m;
}

void registerBrowseProcedures()
{
    for (const QueryBrowseMember *m :
         {&browseProductsMemoMember(), &browseVendorsMemoMember(), &browseCustomersMemoMember()})
        registerProcedure(m->procedure, [m] { return new QueryBrowseWindow(*m, RequestNone); });
}

} // namespace portdesk

/*
 * Builds the frame's menus, the items under them and its toolbar buttons, each once as a
 * function-local static list returned by reference, so every caller shares the list made on the
 * first call. The Browse, Reports and Maintenance menus go to sharedFrameMenus. The item list
 * joins shared File, Edit, Windows and Help entries from helper functions with this program's own
 * entries, each tied to its menu by a Menu value. Entries that start a window name it by the
 * procedure name it was registered under.
 */
#include "framecommands.h"

using namespace Qt::StringLiterals;

namespace {
// Each item names its menu by one of these values, which are also passed to the shared item
// helpers. File is 0 and Help is 6, so inserting a menu between them shifts every later value.
enum Menu { File, Edit, Browse, Reports, Maintenance, Windows, Help };
} // namespace

const QList<FrameMenu> &frameMenus()
{
    // Only this program's three menus are listed here; the shared helper receives them and its
    // result is what is kept.
    static const QList<FrameMenu> menus = sharedFrameMenus({
        {u"&Browse"_s, {}},
        {u"&Reports"_s, {}},
        {u"&Maintenance"_s, {}},
    });
    return menus;
}

const QList<FrameMenuItem> &frameMenuItems()
{
    using C = FrameCommand;
    // Read only while the static list below is first built; later calls make it again but leave
    // the list unchanged.
    const QString reportHelp = u"~RwSelectionDialog"_s;
    // Joined in order: shared File and Edit items, then this program's Browse, Reports and
    // Maintenance items, then shared Windows and Help items. The three report mains use C::Call
    // with reportHelp as their help keyword, while the other entries use C::Start with none.
    // "&File Manager" names "FileMaintenance", the name registerFileMaintenance() registers, so
    // the two strings must stay the same.
    static const QList<FrameMenuItem> items = fileMenuItems(File) + editMenuItems(Edit) + QList<FrameMenuItem>{
        {Browse, u"&Products"_s, {}, C::Start, u"BrowseProducts"_s, {}},
        {Browse, u"Products - &Internet"_s, {}, C::Start, u"BrowseProductsInternet"_s, {}},
        {Browse, u"Products - with &Memo"_s, {}, C::Start, u"BrowseProductsMemo"_s, {}},
        {Browse, u"Products - Internet &Orders"_s, {}, C::Start, u"BrowseProductsQL"_s, {}},
        {Browse, u"Products - Do&wnload File"_s, {}, C::Start, u"BrowseProductsFDL"_s, {}},
        {Browse, u"Products - Local &Files"_s, {}, C::Start, u"BrowseProductsFLocal"_s, {}},
        {Browse, u"Products - P&DF Files"_s, {}, C::Start, u"BrowseProductsPDF"_s, {}},
        {Browse, u"&Vendors"_s, {}, C::Start, u"BrowseVendors"_s, {}, true},
        {Browse, u"Vendor &Email Addresses"_s, {}, C::Start, u"BrowseVendorsEmail"_s, {}},
        {Browse, u"Vendor P&hone List"_s, {}, C::Start, u"BrowseVendorPHList"_s, {}},
        {Browse, u"Ve&ndors - with Memo"_s, {}, C::Start, u"BrowseVendorsMemo"_s, {}},
        {Browse, u"&Customers"_s, {}, C::Start, u"BrowseCustomers"_s, {}, true},
        {Browse, u"Customer Email &Addresses"_s, {}, C::Start, u"BrowseCustomersEmail"_s, {}},
        {Browse, u"Customer Phone &List"_s, {}, C::Start, u"BrowseCustomerPHList"_s, {}},
        {Browse, u"Cu&stomers - with Memo"_s, {}, C::Start, u"BrowseCustomersMemo"_s, {}},
        {Browse, u"Ca&tegories"_s, {}, C::Start, u"BrowseCategory"_s, {}, true},
        {Browse, u"Cate&gories - Product"_s, {}, C::Start, u"BrowsePCategory"_s, {}},
        {Browse, u"P&roduct Download Description"_s, {}, C::Start, u"BrowseLkupFileDL"_s, {}},
        {Browse, u"Product Price C&urrency Codes"_s, {}, C::Start, u"BrowseCurrency"_s, {}},

        {Reports, u"&Products"_s, {}, C::Call, u"RPTProductsMain"_s, reportHelp},
        {Reports, u"Products - &Full Description"_s, {}, C::Start, u"RPTFullDescProduct"_s, {}},
        {Reports, u"&Vendors"_s, {}, C::Call, u"RPTVendorsMain"_s, reportHelp, true},
        {Reports, u"Vendors - Full &Desciption"_s, {}, C::Start, u"RPTFullDescVendors"_s, {}},
        {Reports, u"&Customers"_s, {}, C::Call, u"RPTCustomersMain"_s, reportHelp, true},
        {Reports, u"Customers - Full De&scription"_s, {}, C::Start, u"RPTFullDescCustomers"_s, {}},
        {Reports, u"P&ath Names"_s, {}, C::Start, u"RPTPaths"_s, {}, true},

        {Maintenance, u"&File Manager"_s, {}, C::Start, u"FileMaintenance"_s, {}},
        {Maintenance, u"&NotePad"_s, {}, C::TextEditor, {}, {}},
    } + windowsMenuItems(Windows) + helpMenuItems(Help);
    return items;
}

const QList<FrameToolButton> &frameToolButtons()
{
    using C = FrameCommand;
    const QString reportHelp = u"~RwSelectionDialog"_s;
    // Built once on the first call, like the menu items. Its report buttons reuse the same
    // procedure names and help keyword as the Reports menu, and the calculator carries its own
    // help keyword.
    static const QList<FrameToolButton> buttons = {
        {u"Browse Products - Internet"_s, u"product5g.gif"_s, C::Start, u"BrowseProductsInternet"_s, {}},
        {u"Browse Vendors"_s, u"vendor2.gif"_s, C::Start, u"BrowseVendors"_s, {}},
        {u"Browse Vendors Email Addresses"_s, u"email3.gif"_s, C::Start, u"BrowseVendorsEmail"_s, {}},
        {u"Browse Customers"_s, u"customer3.gif"_s, C::Start, u"BrowseCustomers"_s, {}},
        {u"Browse Customers Email Addresses"_s, u"email.gif"_s, C::Start, u"BrowseCustomersEmail"_s, {}},
        {u"Customers Phone List"_s, u"phone3.gif"_s, C::Start, u"BrowseCustomerPHList"_s, {}},
        {u"Vendors Phone List"_s, u"phone2.gif"_s, C::Start, u"BrowseVendorPHList"_s, {}},
        {u"Custom Reports - Vendors"_s, u"rptvendor.gif"_s, C::Call, u"RPTVendorsMain"_s, reportHelp, true},
        {u"Custom Reports - Customers"_s, u"rptcustomer.gif"_s, C::Call, u"RPTCustomersMain"_s, reportHelp},
        {u"Custom Reports - Products"_s, u"rptproduct.gif"_s, C::Call, u"RPTProductsMain"_s, reportHelp},
        {u"Calculator with Tape"_s, u"calc2.gif"_s, C::Calculator, {}, u"~Calculator_with_tape"_s, true},
        {u"Windows Notepad"_s, u"notepad4.gif"_s, C::TextEditor, {}, {}},
        {u"Global Calendar"_s, u"Cal4.gif"_s, C::GlobalCalendar, {}, {}},
        {u"Small Calendar"_s, u"Cal4.gif"_s, C::SmallCalendar, {}, {}},
        {u"Browse Products "_s, u"product4g.gif"_s, C::Start, u"BrowseProducts"_s, {}, true},
    };
    return buttons;
}

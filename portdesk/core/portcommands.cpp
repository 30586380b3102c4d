/*
 * Declares the import/export frame's menus, menu items and toolbar buttons as tables, each built
 * once on its first call. The menus add Browse, Import and Export to the shared ones. Every item
 * refers to its menu by the Menu index, and each program item starts a procedure by name, such as
 * the browses registered in memobrowse.h. A Start or Call entry whose procedure is not yet
 * registered stays disabled (portframe.h).
 */
#include "portcommands.h"

using namespace Qt::StringLiterals;

namespace portdesk {

namespace {
// These indexes must follow frameMenus()'s order; Windows, at 5, must equal windowsMenu in
// portcommands.h.
enum Menu { File, Edit, Browse, Import, Export, Windows, Help };
} // namespace

const QList<FrameMenu> &frameMenus()
{
    // Static, so later calls return the same list that was built on the first one.
    static const QList<FrameMenu> menus = sharedFrameMenus({
        {u"&Browse"_s, {}},
        {u"&Import"_s, {}},
        {u"E&xport"_s, {}},
    });
    return menus;
}

const QList<FrameMenuItem> &frameMenuItems()
{
    using C = FrameCommand;
    // Concatenation order is menu order: the shared File and Edit items, then this program's
    // items, then the Windows and Help items.
    static const QList<FrameMenuItem> items = fileMenuItems(File) + editMenuItems(Edit) + QList<FrameMenuItem>{
        {Browse, u"&Products"_s, {}, C::Start, u"BrowseProductsMemo"_s, {}},
        {Browse, u"&Vendors"_s, {}, C::Start, u"BrowseVendorsMemo"_s, {}},
        {Browse, u"&Customers"_s, {}, C::Start, u"BrowseCustomersMemo"_s, {}},

        {Import, u"Products - &dBase"_s, {}, C::Start, u"ImportDBaseProducts"_s, {}},
        {Import, u"Products - &ASCII"_s, {}, C::Start, u"ImportASCIIProducts"_s, {}},
        {Import, u"&Vendors - dBase"_s, {}, C::Start, u"ImportDBaseVendors"_s, {}},
        {Import, u"V&endors - ASCII"_s, {}, C::Start, u"ImportASCIIVendors"_s, {}},
        {Import, u"&Customers - dBase"_s, {}, C::Start, u"ImportDBaseCustomers"_s, {}},
        {Import, u"C&ustomers - ASCII"_s, {}, C::Start, u"ImportASCIICustomers"_s, {}},

        {Export, u"&Products"_s, {}, C::Start, u"ExportProductsData"_s, {}},
        {Export, u"&Vendors"_s, {}, C::Start, u"ExportVendorsData"_s, {}},
        {Export, u"&Customers"_s, {}, C::Start, u"ExportCustomersData"_s, {}},
    } + windowsMenuItems(Windows) + helpMenuItems(Help);
    return items;
}

const QList<FrameToolButton> &frameToolButtons()
{
    using C = FrameCommand;
    // The overview help keyword, shared by most buttons; the calendar and calculator buttons name
    // their own.
    const QString overview = u"~Import_Export_Overview"_s;
    // The import buttons call their wizard from the frame, which waits for
    // it; the menu's import items open it beside the other windows.
    static const QList<FrameToolButton> buttons = {
        {u"Export Products"_s, u"product5g.gif"_s, C::Start, u"ExportProductsData"_s, overview},
        {u"Export Vendors"_s, u"vendor2g.gif"_s, C::Start, u"ExportVendorsData"_s, overview},
        {u"Export Customers"_s, u"customer3.gif"_s, C::Start, u"ExportCustomersData"_s, overview},
        {u"Global Calendar"_s, u"Cal4.gif"_s, C::GlobalCalendar, {}, u"~Calendar"_s, true},
        {u"Windows Notepad"_s, u"notepad4.gif"_s, C::TextEditor, {}, overview},
        {u"Import - ASCII - Vendors"_s, u"vendor2g.gif"_s, C::Call, u"ImportASCIIVendors"_s, overview, true},
        {u"Import - ASCII - Customers"_s, u"customer3.gif"_s, C::Call, u"ImportASCIICustomers"_s, overview},
        {u"Import - dBase - Customers"_s, u"customer3.gif"_s, C::Call, u"ImportDBaseCustomers"_s, overview},
        {u"Import - dBase - Vendors"_s, u"vendor2g.gif"_s, C::Call, u"ImportDBaseVendors"_s, overview},
        {u"Calculator with Tape"_s, u"calc2.gif"_s, C::Calculator, {}, u"~Calculator_with_tape"_s, true},
        {u"Import - dBase - Products"_s, u"product5g.gif"_s, C::Call, u"ImportDBaseProducts"_s, overview},
        {u"Import - ASCII - Products"_s, u"product5g.gif"_s, C::Call, u"ImportASCIIProducts"_s, overview},
        {u"Browse - Customers"_s, u"customer3.gif"_s, C::Start, u"BrowseCustomersMemo"_s, overview, true},
        {u"Browse - Vendors"_s, u"vendor2g.gif"_s, C::Start, u"BrowseVendorsMemo"_s, overview},
        {u"Browse - Products"_s, u"product5g.gif"_s, C::Start, u"BrowseProductsMemo"_s, overview},
    };
    return buttons;
}

} // namespace portdesk

#include "portcommands.h"

using namespace Qt::StringLiterals;

namespace portdesk {

namespace {
enum Menu { File, Edit, Browse, Import, Export, Windows, Help };
} // namespace

const QList<FrameMenu> &frameMenus()
{
    static const QList<FrameMenu> menus = {
        {u"&File"_s, {}},
        {u"&Edit"_s, {}},
        {u"&Browse"_s, {}},
        {u"&Import"_s, {}},
        {u"E&xport"_s, {}},
        {u"&Windows"_s, u"Create and Arrange Windows"_s},
        {u"&Help"_s, u"Windows Help"_s},
    };
    return menus;
}

const QList<FrameMenuItem> &frameMenuItems()
{
    using C = FrameCommand;
    static const QList<FrameMenuItem> items = {
        {File, u"P&rint Setup..."_s, u"Setup Printer"_s, C::PrintSetup, {}, {}},
        {File, u"E&xit"_s, u"Exit this application"_s, C::Exit, {}, {}, true},

        {Edit, u"Cu&t"_s, u"Remove item to Windows Clipboard"_s, C::Cut, {}, {}},
        {Edit, u"&Copy"_s, u"Copy item to Windows Clipboard"_s, C::Copy, {}, {}},
        {Edit, u"&Paste"_s, u"Paste contents to Windows Clipboard"_s, C::Paste, {}, {}},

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

        {Windows, u"T&ile"_s, u"Make all open windows visible"_s, C::Tile, {}, {}},
        {Windows, u"&Cascade"_s, u"Stack all open Windows"_s, C::Cascade, {}, {}},
        {Windows, u"&Arrange Icons"_s, u"Align all window icons"_s, C::ArrangeIcons, {}, {}},

        {Help, u"&Contents"_s, u"View the contents of the help file"_s, C::HelpContents, {}, {}},
        {Help, u"&Search for Help On..."_s, u"Search for help on a subject"_s, C::HelpSearch, {}, {}},
        {Help, u"&How to Use Help"_s, u"How to use Windows Help"_s, C::HelpHowTo, {}, {}},
        {Help, u"&About Varnholt 32 Scrivet"_s, {}, C::About, {}, {}, true},
    };
    return items;
}

const QList<FrameToolButton> &frameToolButtons()
{
    using C = FrameCommand;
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

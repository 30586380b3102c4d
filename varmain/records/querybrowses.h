#pragma once

#include "framework/windowcodes.h"
#include "runtime/record.h"

class ProcedureWindow;
struct QueryBrowseMember;

// The query browses of the three main files, started from the frame:
//   BrowseProducts, BrowseProductsQL (internet-order links),
//   BrowseProductsInternet, BrowseProductsFDL, BrowseProductsPDF,
//   BrowseProductsFLocal (internet, file download, PDF and local-files links),
//   BrowseCustomers, BrowseCustomersEmail, BrowseVendors, BrowseVendorsEmail,
//   BrowseVendorPHList, BrowseCustomerPHList (read-only phone lists),
//   BrowseProductsMemo, BrowseVendorsMemo, BrowseCustomersMemo (the memo
//   of the highlighted record; the vendor and customer ones copy the
//   highlighted record into the other file)
// and the vendor pick lists of the product form:
//   SelectVendorsMFG (vendors marked as manufacturer, ven:MFG = 'Y'),
//   SelectVendorsPTB (vendors marked as place to buy, ven:PTB = 'Y').
// See QueryBrowseWindow for what each offers. The windows open their file
// when they open (DictionaryInit must have run) and the window host owns them.
const QueryBrowseMember &browseProductsMember();
const QueryBrowseMember &browseProductsQLMember();
const QueryBrowseMember &browseProductsInternetMember();
const QueryBrowseMember &browseProductsFDLMember();
const QueryBrowseMember &browseProductsPDFMember();
const QueryBrowseMember &browseProductsFLocalMember();
const QueryBrowseMember &browseCustomersMember();
const QueryBrowseMember &browseCustomersEmailMember();
const QueryBrowseMember &browseVendorsMember();
const QueryBrowseMember &browseVendorsEmailMember();
const QueryBrowseMember &browseVendorPHListMember();
const QueryBrowseMember &browseCustomerPHListMember();
const QueryBrowseMember &browseProductsMemoMember();
const QueryBrowseMember &browseVendorsMemoMember();
const QueryBrowseMember &browseCustomersMemoMember();
const QueryBrowseMember &selectVendorsMFGMember();
const QueryBrowseMember &selectVendorsPTBMember();

// A pick list called with `request` (RequestSelect) opening at `position`
// (a Vendors record, or a null record).
ProcedureWindow *SelectVendorsMFG(int request, const Record &position = Record());
ProcedureWindow *SelectVendorsPTB(int request, const Record &position = Record());

// Registers the fifteen browses with the frame's procedures and the two pick
// lists with the record procedures (procedures.h). Call once before the
// frame opens.
void registerQueryBrowses();

#pragma once

struct QueryBrowseMember;

namespace portdesk {

// The three read-only browses of the shared data files, each with the
// highlighted record's memo (appkit/querybrowse.h): the list in the order of
// the selected tab, the query bar, the link button, Help and Close. Nothing
// in them inserts, changes or deletes a record.
const QueryBrowseMember &browseProductsMemoMember();
const QueryBrowseMember &browseVendorsMemoMember();
const QueryBrowseMember &browseCustomersMemoMember();

// Registers "BrowseProductsMemo", "BrowseVendorsMemo" and
// "BrowseCustomersMemo" with the frame's procedures (procedures.h). Call
// once before the frame opens.
void registerBrowseProcedures();

} // namespace portdesk

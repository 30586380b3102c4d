#pragma once

#include "appkit/appkit_export.h"

#include "appkit/querybrowse.h"

// The browse of each data file as both programs build theirs from it:
// procedure and INI section ("BrowseProducts", "BrowseVendors",
// "BrowseCustomers"), title, icon, help keyword, the query class and its
// field list, the link column and its button, the sort tabs with their
// locators, and for Products the list itself and the window's size limits.
// Nothing that updates: the programs add their forms, reports and details.
APPKIT_EXPORT QueryBrowseMember fileBrowseMember(QueryBrowseMember::DataFile file);

// Makes `m` (a file's browse) that file's memo browse: procedure
// "Browse...Memo", title "... - With Memo", the memo box ("Memo" for
// Products, "Memo or Notes" for Vendors and Customers), and for Vendors and
// Customers the memo browses' narrower list with "Loc." locators.
APPKIT_EXPORT void makeMemoBrowse(QueryBrowseMember &m);

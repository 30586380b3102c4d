#pragma once

// The field tables the main program's column reports hand to the library:
// every field a report can print (with its template control and total flag),
// the fields it can be sorted on and its predefined sort orders, and the
// column formats of the browses whose Reports buttons call those reports.

#include "reportkit/reportkit.h"

namespace HostFields {

// Printable fields, sorted by description as the reports offer them.
RptFieldQueue products();     // RPTProducts, 45 fields
RptFieldQueue productsQL();   // RPTProductsQL, 47 fields
RptFieldQueue productsMain(); // RPTProductsMain, 47 fields numbered in its own order
RptFieldQueue vendors();      // RPTVendors and RPTVendorsMain, 30 fields
RptFieldQueue customers();    // RPTCustomers and RPTCustomersMain, 28 fields

// Sortable fields, sorted by field name.
SortFieldQueue productsSort();  // 39 fields
SortFieldQueue vendorsSort();   // 27 fields
SortFieldQueue customersSort(); // 25 fields

SortOrderQueue productsPredefined();
SortOrderQueue vendorsPredefined();
SortOrderQueue customersPredefined();

// Column formats of the browse lists, as their Reports buttons hand them over.
inline constexpr const char *BrowseProducts
    = "10L(2)I@s120@144L(2)|M~Description~@s35@44D(12)|M~Price~L(2)@n11.2B@256D(12)|M~Picture~L(2)@s64@";
inline constexpr const char *BrowseProductsQL = "10D(2)I@s120@110L(2)|M~Description~@s35@44D(12)|M~Price~L(2)@n14.2B@";
inline constexpr const char *BrowseProductsInternet = BrowseProductsQL;
inline constexpr const char *BrowseProductsFDL
    = "10D(2)I@s120@110L(2)|M~Description~@s35@9D(4)|MI~D~L(2)@s1@9D(4)|MI~L~L(2)@s1@44D(12)|M~Price~L(2)@n14.2B@";
inline constexpr const char *BrowseProductsFLocal = BrowseProductsFDL;
inline constexpr const char *BrowseProductsPDF = "10L(2)I@s120@110L(2)|M~Description~@s35@44D(12)|M~Price~L(2)@n14.2B@";
inline constexpr const char *BrowseVendors
    = "10L(2)I@s120@125L(2)|M~Vendor Name~@s35@150L(2)|M~Primary ID~@s40@103L(2)|M~Last Name~@s25@"
      "84L(2)|M~First Name~@s20@80R(2)|M~Vendor Date~C(0)@d17@";
inline constexpr const char *BrowseCustomers
    = "10L(2)I@s120@112L(2)|M~Company~@s30@150L(2)|M~Primary Association~@s40@106L(2)|M~Last Name~@s25@"
      "80L(2)|M~First Name~@s20@32R(1)|M~Cust Date~L(2)@d1@";

} // namespace HostFields

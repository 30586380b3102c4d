#pragma once

#include "framework/windowcodes.h"
#include "runtime/record.h"

class ProcedureWindow;

// The browses of the small lookup tables and their update forms:
//   BrowseCategory    vendor and customer categories (Lookup, LOO:CATEGORY)
//   BrowsePCategory   product categories (Lookup, LOO:PCATEGORY)
//   BrowseLkupFileDL  download-file descriptions (Lookup, LOO:DESCFILE)
//   BrowseCurrency    ISO 4217 currency codes (Currency, shared by every data path)
//
// Each factory makes the browse window; start it with WindowHost::start (the
// frame's Browse menu) or call it from a form with RequestSelect, which
// makes it a pick list: its Select button hands the chosen record back
// (WindowResult::record) with ResponseCompleted; any other ending gives
// ResponseCancelled. The windows open their file when they open (the
// dictionary's per-file objects must exist: DictionaryInit) and close it
// when they end. The caller owns nothing: the window host takes the window.
ProcedureWindow *BrowseCategory(int request = RequestNone);
ProcedureWindow *BrowsePCategory(int request = RequestNone);
ProcedureWindow *BrowseLkupFileDL(int request = RequestNone);
ProcedureWindow *BrowseCurrency(int request = RequestNone);

// Registers the four browses with the frame's procedures (procedures.h),
// which enables their Browse menu items. Call once before the frame opens.
void registerLookupProcedures();

// The update forms, as their browses run them: `request` is RequestInsert,
// RequestChange or RequestDelete, `record` the browse's copy (primed for an
// insert, the highlighted record otherwise). Each hands back the record it
// saved.
ProcedureWindow *UpdateCategory(int request, const Record &record);
ProcedureWindow *UpdateCategoryP(int request, const Record &record);
ProcedureWindow *UpdateDescFile(int request, const Record &record);
ProcedureWindow *UpdateCurrency(int request, const Record &record);

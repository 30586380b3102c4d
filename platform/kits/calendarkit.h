#pragma once

#include "kits/kits_export.h"

#include <Qt>

// The calendar kit's date functions. The kit's dialog is CalendarDialog; the
// `GCAL` call that shows it goes through the framework's dialog service.
//
// The calendar option (`Glo_calendaroption`, "1" in both programs) names the
// first day of the week: 1 = Sunday, 2 = Monday ... 7 = Saturday; 0 or any
// other value means the first day of the system locale's week.

// The weekday that starts a week for `option`.
KITS_EXPORT Qt::DayOfWeek calendarFirstWeekday(int option);

// The first day (a day number, see daynumber.h) of the week that holds
// `date`. A date that is not a valid day number (0: "no date") is given back
// unchanged.
KITS_EXPORT int BEGWEEK(int date, int option);
// The last day of the week that holds `date`; an invalid date unchanged.
KITS_EXPORT int ENDWEEK(int date, int option);

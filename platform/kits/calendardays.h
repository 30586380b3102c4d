#pragma once

#include <QDate>
#include <QtGlobal>

// Day numbers of the runtime's standard date, as the calendar kit sees them:
// days since 28 December 1800 (4 = 1 January 1801); 0 means "no date".
//
// Kept small and local to the kits: the runtime's own day-number module is
// the authority, and these agree with it.
namespace CalendarDays {

// The calendar date of a day number; an invalid QDate for 0 or less.
QDate toDate(qint64 day);
// The day number of a date; 0 for an invalid date or one before day 1.
qint64 fromDate(const QDate &date);
// Today's day number, by the local clock.
qint64 today();
// 0 = Sunday ... 6 = Saturday, as the runtime numbers weekdays.
int weekday(qint64 day);

} // namespace CalendarDays

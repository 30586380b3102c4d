#pragma once

#include "runtime/runtime_export.h"

#include <QDate>
#include <QTime>
#include <QtGlobal>

// Day numbers of the runtime's standard date: the count of days since
// 28 December 1800, so that 4 is 1 January 1801. 0 means "no date". Every
// date field of the data files holds one (LONG fields directly; DATE fields
// convert on assignment).
//
// Valid day numbers run from First (1 January 1801) to Last (31 December
// 9999). Functions that take a day number outside that range treat it as
// "no date": the parts are 0 and the QDate is null. Day numbers are whole
// days with no time zone; "today" is the local calendar date.
namespace DayNumber {

constexpr int NoDate = 0;
constexpr int First = 4;      // 1 January 1801
constexpr int Last = 2994626; // 31 December 9999

RUNTIME_EXPORT bool isValid(int day);

// Today's local date.
RUNTIME_EXPORT int today();

// DATE(month, day, year): the day number of a calendar date, normalising
// months and days that lie outside their range the way the runtime does:
// month 13 is January of the next year, month 0 December of the year
// before; day 0 is the last day of the month before, day 32 of a 31-day
// month the first of the next, and so on for any distance. The year is taken
// as written (no century window). Returns NoDate when the result lies
// outside First..Last.
RUNTIME_EXPORT int dateNumber(qint64 month, qint64 day, qint64 year);

// Parts of a day number; 0 for an invalid one.
RUNTIME_EXPORT int day(int dayNumber);
RUNTIME_EXPORT int month(int dayNumber);
RUNTIME_EXPORT int year(int dayNumber);
// 0 Sunday .. 6 Saturday; -1 for an invalid day number.
RUNTIME_EXPORT int dayOfWeek(int dayNumber);

// Conversions; an invalid QDate or one outside the range gives NoDate.
RUNTIME_EXPORT int fromQDate(QDate date);
RUNTIME_EXPORT QDate toQDate(int dayNumber);

} // namespace DayNumber

// Time numbers of the runtime's standard time: hundredths of a second since
// midnight plus one, so 1 is midnight and 8640000 is 23:59:59.99. 0 means
// "no time".
namespace TimeNumber {

constexpr int NoTime = 0;
constexpr int Last = 8640000;

RUNTIME_EXPORT bool isValid(int time);
// The time of day now (CLOCK).
RUNTIME_EXPORT int clock();
RUNTIME_EXPORT int fromQTime(QTime time);
// Null QTime for NoTime or an invalid number.
RUNTIME_EXPORT QTime toQTime(int time);

} // namespace TimeNumber

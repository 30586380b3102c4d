/*
 * Converts QDate to and from day numbers counted from a fixed epoch; day 0 and anything earlier
 * mean no date.
 */
#include "calendardays.h"

namespace {

// Day 0 is Sunday 28 December 1800.
qint64 epochJulian() { return QDate(1800, 12, 28).toJulianDay(); }

} // namespace

namespace CalendarDays {

QDate toDate(qint64 day)
{
    if (day <= 0)
        return {};
    return QDate::fromJulianDay(epochJulian() + day);
}

qint64 fromDate(const QDate &date)
{
    if (!date.isValid())
        return 0;
    const qint64 day = date.toJulianDay() - epochJulian();
    return day > 0 ? day : 0;
}

qint64 today() { return fromDate(QDate::currentDate()); }

int weekday(qint64 day)
{
    // % keeps the dividend's sign, so -1 % 7 is -1; adding 7 turns it into 6.
    const qint64 r = day % 7;
    return int(r < 0 ? r + 7 : r);
}

} // namespace CalendarDays

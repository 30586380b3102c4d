#include "daynumber.h"

#include <QDateTime>

namespace {

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar (with a
// year 0, unlike QDate), exact for any year that fits the arithmetic below.
constexpr qint64 daysFromCivil(qint64 y, qint64 m, qint64 d)
{
    y -= m <= 2;
    const qint64 era = (y >= 0 ? y : y - 399) / 400;
    const qint64 yoe = y - era * 400;
    const qint64 doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const qint64 doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

struct Civil
{
    int year, month, day;
};

constexpr Civil civilFromDays(qint64 z)
{
    z += 719468;
    const qint64 era = (z >= 0 ? z : z - 146096) / 146097;
    const qint64 doe = z - era * 146097;
    const qint64 yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const qint64 doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const qint64 mp = (5 * doy + 2) / 153;
    const int d = int(doy - (153 * mp + 2) / 5 + 1);
    const int m = int(mp < 10 ? mp + 3 : mp - 9);
    return {int(yoe + era * 400 + (m <= 2)), m, d};
}

constexpr qint64 kEpoch = daysFromCivil(1800, 12, 28);
static_assert(daysFromCivil(1801, 1, 1) - kEpoch == DayNumber::First);
static_assert(daysFromCivil(9999, 12, 31) - kEpoch == DayNumber::Last);

qint64 floorDiv(qint64 a, qint64 b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// Years this far out can never come back into range through the day count
// without overflowing it, so they are refused before any arithmetic.
constexpr qint64 kYearLimit = 100000000;

} // namespace

namespace DayNumber {

bool isValid(int day) { return day >= First && day <= Last; }

int today() { return fromQDate(QDate::currentDate()); }

int dateNumber(qint64 month, qint64 day, qint64 year)
{
    if (month < -kYearLimit * 12 || month > kYearLimit * 12 || year < -kYearLimit || year > kYearLimit)
        return NoDate;
    const qint64 m0 = month - 1;
    const qint64 y = year + floorDiv(m0, 12);
    const qint64 m = m0 - floorDiv(m0, 12) * 12 + 1;
    qint64 n;
    if (__builtin_add_overflow(daysFromCivil(y, m, 1) - kEpoch, day - 1, &n))
        return NoDate;
    return n >= First && n <= Last ? int(n) : NoDate;
}

int day(int dayNumber) { return isValid(dayNumber) ? civilFromDays(dayNumber + kEpoch).day : 0; }

int month(int dayNumber) { return isValid(dayNumber) ? civilFromDays(dayNumber + kEpoch).month : 0; }

int year(int dayNumber) { return isValid(dayNumber) ? civilFromDays(dayNumber + kEpoch).year : 0; }

// 28 December 1800, day 0, was a Sunday.
int dayOfWeek(int dayNumber) { return isValid(dayNumber) ? dayNumber % 7 : -1; }

int fromQDate(QDate date)
{
    if (!date.isValid())
        return NoDate;
    return dateNumber(date.month(), date.day(), date.year());
}

QDate toQDate(int dayNumber)
{
    if (!isValid(dayNumber))
        return {};
    const Civil c = civilFromDays(dayNumber + kEpoch);
    return QDate(c.year, c.month, c.day);
}

} // namespace DayNumber

namespace TimeNumber {

bool isValid(int time) { return time >= 1 && time <= Last; }

int clock() { return fromQTime(QTime::currentTime()); }

int fromQTime(QTime time)
{
    if (!time.isValid())
        return NoTime;
    return time.msecsSinceStartOfDay() / 10 + 1;
}

QTime toQTime(int time)
{
    if (!isValid(time))
        return {};
    return QTime::fromMSecsSinceStartOfDay((time - 1) * 10);
}

} // namespace TimeNumber

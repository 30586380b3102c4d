#include "calendarkit.h"

#include "runtime/daynumber.h"

#include <QLocale>

Qt::DayOfWeek calendarFirstWeekday(int option)
{
    if (option >= 1 && option <= 7)
        return option == 1 ? Qt::Sunday : Qt::DayOfWeek(option - 1);
    return QLocale::system().firstDayOfWeek();
}

namespace {

// Days from the week's first day to `date`.
int daysIntoWeek(int date, int option)
{
    // Qt numbers Monday 1 ... Sunday 7; the runtime Sunday 0 ... Saturday 6.
    const int first = calendarFirstWeekday(option) % 7;
    return (DayNumber::dayOfWeek(date) - first + 7) % 7;
}

} // namespace

int BEGWEEK(int date, int option)
{
    if (!DayNumber::isValid(date))
        return date;
    return date - daysIntoWeek(date, option);
}

int ENDWEEK(int date, int option)
{
    if (!DayNumber::isValid(date))
        return date;
    return date + (6 - daysIntoWeek(date, option));
}

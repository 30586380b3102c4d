#pragma once

#include "runtime/daynumber.h"

#include <QList>
#include <QStringList>

// "Today" around the code under test: read when the object is made, before
// the code runs, and again when asked, after it ran. A date the code took
// from the clock is one of the two, so a check holds across midnight too.
class Today
{
public:
    Today()
        : m_before(DayNumber::today())
    { }

    // The day before the code ran and the day now (one day when they agree).
    QList<int> days() const
    {
        const int now = DayNumber::today();
        return now == m_before ? QList<int>{m_before} : QList<int>{m_before, now};
    }
    bool has(int day) const { return days().contains(day); }
    // The days as `show` writes them.
    template<class Show>
    QStringList shown(Show show) const
    {
        QStringList out;
        for (int day : days())
            out << show(day);
        return out;
    }

private:
    int m_before;
};

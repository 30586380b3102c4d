/*
 * Turns the date-step keys into new day numbers and hooks them onto a date entry. stepDate maps a
 * key combination to a kind of step and an amount, then works out the target from the entry's
 * date, or from today if that date is not valid. DateStepFilter is owned by the entry and watches
 * both ShortcutOverride and KeyPress. On the override it only accepts the key, so no window
 * shortcut claims it. On the press it writes the stepped date back as an edit.
 */
#include "datestepkeys.h"

#include "framework/kitcalls.h"
#include "framework/pictureentry.h"
#include "kits/calendarkit.h"
#include "runtime/daynumber.h"

#include <QEvent>
#include <QKeyEvent>

std::optional<int> stepDate(int date, QKeyCombination key, int weekOption)
{
    using namespace DayNumber;
    // Keypad is masked off so that keypad - and + count as plain keys; any other added modifier
    // means no step.
    const Qt::KeyboardModifiers mods = key.keyboardModifiers() & ~Qt::KeypadModifier;
    const bool shift = mods == Qt::ShiftModifier;
    const bool ctrl = mods == Qt::ControlModifier;
    const bool plain = mods == Qt::NoModifier;
    const int k = key.key();
    enum Step { None, Today, Days, Week, WeekStart, WeekEnd, Month, MonthStart, MonthEnd, Year, YearStart, YearEnd };
    Step step = None;
    int by = 0;
    if (plain && k == Qt::Key_Home)
        step = Today;
    else if (plain && k == Qt::Key_Minus)
        step = Days, by = -1;
    else if ((plain || shift) && k == Qt::Key_Plus)
        step = Days, by = 1;
    else if ((plain || shift) && (k == Qt::Key_Up || k == Qt::Key_Down))
        step = shift ? (k == Qt::Key_Up ? WeekStart : WeekEnd) : Week, by = k == Qt::Key_Up ? -7 : 7;
    else if ((plain || shift || ctrl) && (k == Qt::Key_PageUp || k == Qt::Key_PageDown)) {
        by = k == Qt::Key_PageUp ? -1 : 1;
        // Ctrl steps a whole year either way; Shift jumps to the start (PgUp) or end (PgDn) of the
        // month.
        step = ctrl ? Year : shift ? (by < 0 ? MonthStart : MonthEnd) : Month;
    } else if (shift && (k == Qt::Key_Home || k == Qt::Key_End))
        step = k == Qt::Key_Home ? YearStart : YearEnd;
    if (step == None)
        return std::nullopt;

    // An invalid or empty date counts as today, so PgDn on an empty entry gives the same day a
    // month from today.
    const int d = isValid(date) ? date : today();
    const int m = month(d), y = year(d);
    switch (step) {
    case Today: return today();
    case Days:
    // A day or week step that lands on an invalid day number leaves the date as it was.
    case Week: return isValid(d + by) ? d + by : d;
    case WeekStart: return BEGWEEK(d, weekOption);
    case WeekEnd: return ENDWEEK(d, weekOption);
    // The month handed to dateNumber may be 0 or 13 here, for example December plus one.
    case Month: return dateNumber(m + by, day(d), y);
    case MonthStart: return dateNumber(m, 1, y);
    // The day before the first of the next month, so March 1 minus one gives the last day of
    // February.
    case MonthEnd: return dateNumber(m + 1, 1, y) - 1;
    case Year: return dateNumber(m, day(d), y + by);
    case YearStart: return dateNumber(1, 1, y);
    case YearEnd: return dateNumber(12, 31, y);
    case None: break;
    }
    return std::nullopt;
}

namespace {

class DateStepFilter : public QObject
{
public:
    explicit DateStepFilter(PictureEntry *entry)
        : QObject(entry)
        , m_entry(entry)
    { }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_entry || (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride))
            return false;
        auto *key = static_cast<QKeyEvent *>(event);
        // Text that is not a date is not stepped: the key types as usual.
        if (!m_entry->updateFromScreen())
            return false;
        const std::optional<int> next
            = stepDate(m_entry->storedValue().toInt(), key->keyCombination(), Glo_calendaroption.trimmed().toInt());
        // Falls through when the key is not a step or the step comes out as NoDate, so the key
        // does its usual job.
        if (!next || *next == DayNumber::NoDate)
            return false;
        // Taken here so that no shortcut of the window claims the key.
        if (event->type() == QEvent::ShortcutOverride) {
            event->accept();
            return true;
        }
        m_entry->changeStoredValue(QString::number(*next));
        return true;
    }

private:
    PictureEntry *m_entry;
};

} // namespace

void installDateStepKeys(PictureEntry *entry) { entry->installEventFilter(new DateStepFilter(entry)); }

#include "kitcalls.h"

#include "controlvalue.h"
#include "dialogservice.h"
#include "entrypicture.h"
#include "runtime/daynumber.h"
#include "runtime/record.h"

QString Glo_calculatorresult;
QString Glo_calendarresult;
QString Glo_calendaroption = QStringLiteral("1");

QString GCAL(int firstDay, const QString &caption, int style, int option, QWidget *asker)
{
    CalendarRequest r;
    r.firstDay = firstDay;
    r.caption = caption;
    r.style = style;
    r.option = option;
    r.asker = asker;
    return dialogs().calendar(r);
}

QString GCALC(const QString &start, const QString &caption, const QString &text, int, int, int, int, QWidget *asker)
{
    CalculatorRequest r;
    r.start = start;
    r.caption = caption;
    r.text = text;
    r.asker = asker;
    return dialogs().calculator(r);
}

void calculatorKey(QWidget *control, QWidget *asker)
{
    // Text that cannot be read starts the calculator blank, not from the
    // value the control held before it was typed over.
    const QString start = ControlValue::update(control) ? ControlValue::contents(control) : QString();
    Glo_calculatorresult = GCALC(start, QStringLiteral("Calculator"), QString(), 0, 0, 0, 1, asker ? asker : control);
    const QString result = clipped(Glo_calculatorresult);
    if (!result.trimmed().isEmpty())
        ControlValue::change(control, result);
}

void calendarKey(QWidget *control, QWidget *asker)
{
    const bool readable = ControlValue::update(control);
    const bool isDate = ControlValue::isDateControl(control);
    const int start = isDate && readable ? ControlValue::contents(control).trimmed().toInt() : DayNumber::today();
    Glo_calendarresult
        = GCAL(start, QStringLiteral("Calendar"), 4, Glo_calendaroption.trimmed().toInt(), asker ? asker : control);
    const QString result = clipped(Glo_calendarresult);
    if (result.trimmed().isEmpty())
        return;
    if (isDate)
        ControlValue::change(control, result);
    else
        ControlValue::change(control, EntryPicture::shortDate(result.trimmed().toInt()));
}

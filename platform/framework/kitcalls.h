#pragma once

#include "framework/framework_export.h"

#include <QString>

class QWidget;

// The calls of the calendar and calculator kits, and the F5 and F6 keys that
// every window answers with them. The kits' windows are shown through the
// dialog service (dialogservice.h), so tests answer them with a script.

// Process-wide kit values: the last results of the kit keys and buttons, and
// the calendar option (the week's first day, see calendarkit.h), "1" unless
// the program sets it at start-up.
extern FRAMEWORK_EXPORT QString Glo_calculatorresult;
extern FRAMEWORK_EXPORT QString Glo_calendarresult;
extern FRAMEWORK_EXPORT QString Glo_calendaroption;

// The calendar: opens at day `firstDay` (0 or an invalid day: today) and
// returns the chosen day number as text, blank when none was chosen.
// `style` 4 is the F6 key's, 3 the calendar buttons'; both look alike.
FRAMEWORK_EXPORT QString GCAL(int firstDay, const QString &caption = QStringLiteral("Calendar"), int style = 3,
                              int option = 1, QWidget *asker = nullptr);

// The calculator: starts with `start` (a number, else 0) and returns the
// result as plain text ("1234.5"), blank when cancelled. `text` is shown
// above the display when not blank; the option bytes are accepted and have
// no effect.
FRAMEWORK_EXPORT QString GCALC(const QString &start, const QString &caption = QStringLiteral("Calculator"),
                               const QString &text = QString(), int option1 = 0, int option2 = 0, int option3 = 0,
                               int option4 = 1, QWidget *asker = nullptr);

// F5 on `control` (may be null): the calculator on the control's contents; a
// non-blank result, clipped, becomes the control's value as a user's edit.
// `asker` is the window on whose behalf the calculator is asked (default:
// the control).
FRAMEWORK_EXPORT void calculatorKey(QWidget *control, QWidget *asker = nullptr);

// F6 on `control` (may be null): the calendar at the control's own date when
// it is a date control (also when that is blank, 0), else at today; a chosen
// date becomes the value of a date control, or short-date text (@d17) in any
// other control.
FRAMEWORK_EXPORT void calendarKey(QWidget *control, QWidget *asker = nullptr);

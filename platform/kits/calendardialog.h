#pragma once

#include <QDate>
#include <QDialog>

class QCalendarWidget;
class QLineEdit;

// The calendar kit's window: a month calendar from which the user picks a
// day. Enter or a double click takes the highlighted day, Escape cancels.
// The dialog only shows and returns dates; the `GCAL` call around it turns
// them into day numbers.
class CalendarDialog : public QDialog
{
    Q_OBJECT
public:
    explicit CalendarDialog(QWidget *parent = nullptr);

    // The day highlighted when the dialog opens; an invalid date means today.
    void setDate(const QDate &date);
    // The highlighted day (the chosen one once the dialog is accepted).
    QDate date() const;
    void setFirstWeekday(Qt::DayOfWeek day);

    QCalendarWidget *calendar() const { return m_calendar; }

private:
    void showChosen();

    QCalendarWidget *m_calendar = nullptr;
    QLineEdit *m_chosen = nullptr;
};

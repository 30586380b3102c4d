#pragma once

#include "kits/kits_export.h"

#include <QDate>
#include <QDialog>

class QCalendarWidget;
class QLineEdit;

// The calendar kit's window: a month calendar from which the user picks a
// day. Enter or a double click takes the highlighted day, Escape cancels.
// The dialog only shows and returns dates; the `GCAL` call around it turns
// them into day numbers.
class KITS_EXPORT CalendarDialog : public QDialog
{
    Q_OBJECT
public:
    explicit CalendarDialog(QWidget *parent = nullptr);

    // The help page that F1 asks for ("~Calendar" unless set).
    void setHelpKeyword(const QString &keyword) { m_helpKeyword = keyword; }
    const QString &helpKeyword() const { return m_helpKeyword; }

    // The day highlighted when the dialog opens; an invalid date means today.
    void setDate(const QDate &date);
    // The highlighted day (the chosen one once the dialog is accepted).
    QDate date() const;
    void setFirstWeekday(Qt::DayOfWeek day);

    QCalendarWidget *calendar() const { return m_calendar; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

signals:
    // F1 was pressed: the caller shows the page of `keyword`.
    void helpRequested(const QString &keyword);

private:
    void showChosen();

    QCalendarWidget *m_calendar = nullptr;
    QLineEdit *m_chosen = nullptr;
    QString m_helpKeyword = QStringLiteral("~Calendar");
};

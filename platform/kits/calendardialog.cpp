/*
 * Builds a date-picking dialog around a QCalendarWidget, limited to the range day numbers can
 * hold. A read-only line shows the selected date in the locale's long form, and the dialog has OK,
 * Cancel and Today buttons. The calendar's selectionChanged keeps that line current through
 * showChosen, and activating a day (double click or Enter) accepts the dialog. An event filter on
 * the calendar and on every child it has at construction turns F1 into helpRequested, because the
 * calendar would otherwise consume the key.
 */
#include "calendardialog.h"

#include "runtime/daynumber.h"

#include <QCalendarWidget>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

CalendarDialog::CalendarDialog(QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(tr("Calendar"));
    // F1 asks for the kit's help page.
    auto *help = new QShortcut(QKeySequence(Qt::Key_F1), this);
    // The lambda reads m_helpKeyword only when F1 fires, so a keyword set after construction is
    // the one emitted.
    connect(help, &QShortcut::activated, this, [this] { emit helpRequested(m_helpKeyword); });
    m_calendar = new QCalendarWidget(this);
    m_calendar->setAccessibleName(tr("Calendar"));
    m_calendar->setGridVisible(true);
    m_calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    // The days that day numbers can hold.
    m_calendar->setMinimumDate(DayNumber::toQDate(DayNumber::First));
    m_calendar->setMaximumDate(DayNumber::toQDate(DayNumber::Last));

    // The calendar's own navigation buttons, named by what they do.
    const std::pair<const char *, QString> navigation[] = {
        {"qt_calendar_prevmonth", tr("Previous Month")},
        {"qt_calendar_nextmonth", tr("Next Month")},
        {"qt_calendar_monthbutton", tr("Choose Month")},
        {"qt_calendar_yearbutton", tr("Choose Year")},
        {"qt_calendar_yearedit", tr("Year")},
    };
    // The calendar's inner widgets are looked up by object name; a name that is not found is
    // skipped, leaving that widget unnamed.
    for (const auto &[object, name] : navigation) {
        if (QWidget *w = m_calendar->findChild<QWidget *>(QString::fromLatin1(object))) {
            w->setAccessibleName(name);
            w->setToolTip(name);
        }
    }

    // A read-only line, so that screen readers read the date as its text
    // under the name "Chosen date".
    m_chosen = new QLineEdit(this);
    m_chosen->setReadOnly(true);
    m_chosen->setFrame(false);
    m_chosen->setFocusPolicy(Qt::NoFocus);
    m_chosen->setAlignment(Qt::AlignCenter);
    m_chosen->setStyleSheet(QStringLiteral("background: transparent;"));
    m_chosen->setAccessibleName(tr("Chosen date"));

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    QPushButton *today = buttons->addButton(tr("&Today"), QDialogButtonBox::ActionRole);
    today->setAccessibleName(tr("Today"));
    today->setAutoDefault(false);
    buttons->button(QDialogButtonBox::Ok)->setAccessibleName(tr("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setAccessibleName(tr("Cancel"));

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_calendar);
    layout->addWidget(m_chosen);
    layout->addWidget(buttons);

    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(today, &QPushButton::clicked, this, [this] { setDate(QDate::currentDate()); });
    connect(m_calendar, &QCalendarWidget::activated, this, &QDialog::accept);
    connect(m_calendar, &QCalendarWidget::selectionChanged, this, &CalendarDialog::showChosen);
    // The calendar's day grid takes every key for itself, F1 included.
    m_calendar->installEventFilter(this);
    // Only the children that exist at this point get the filter; a widget the calendar creates
    // later would not see it.
    for (QWidget *w : m_calendar->findChildren<QWidget *>())
        w->installEventFilter(this);

    // An invalid date selects today and fills the chosen-date line before the dialog is first
    // shown.
    setDate(QDate());
    m_calendar->setFocus();
}

void CalendarDialog::setDate(const QDate &date)
{
    // The Today button goes through here as well, so both paths select the date, turn to its month
    // and refresh the line.
    const QDate d = date.isValid() ? date : QDate::currentDate();
    m_calendar->setSelectedDate(d);
    m_calendar->setCurrentPage(d.year(), d.month());
    showChosen();
}

QDate CalendarDialog::date() const { return m_calendar->selectedDate(); }

void CalendarDialog::setFirstWeekday(Qt::DayOfWeek day) { m_calendar->setFirstDayOfWeek(day); }

void CalendarDialog::showChosen()
{
    m_chosen->setText(QLocale().toString(m_calendar->selectedDate(), QLocale::LongFormat));
}

bool CalendarDialog::eventFilter(QObject *watched, QEvent *event)
{
    // Bare F1 is caught both as ShortcutOverride and as KeyPress. Accepting the override stops the
    // grid from using it as an ordinary key, and only the KeyPress emits, so one press signals
    // once. F1 with any modifier passes through.
    if ((event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress)
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_F1
        && static_cast<QKeyEvent *>(event)->modifiers() == Qt::NoModifier) {
        if (event->type() == QEvent::KeyPress)
            emit helpRequested(m_helpKeyword);
        event->accept();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

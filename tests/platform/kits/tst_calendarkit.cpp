/*
 * Checks the week-boundary functions BEGWEEK and ENDWEEK on day numbers, and the calendar dialog.
 * weekBoundaries converts each date to a day number, takes the first and last day of its week for
 * an option that picks the first weekday, and converts both back to compare. The dialog tests show
 * the dialog, move its highlight by keyboard and accept it, and read its buttons and chosen date
 * through the accessibility interface.
 */
#include "kits/calendardialog.h"
#include "kits/calendarkit.h"
#include "runtime/daynumber.h"
#include "today.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QCalendarWidget>
#include <QLineEdit>
#include <QLocale>
#include <QTest>

class TestCalendarKit : public QObject
{
    Q_OBJECT
private slots:
    void weekBoundaries_data();
    void weekBoundaries();
    void noDateUnchanged();
    void dialogTakesHighlightedDay();
    void dialogReadByScreenReaders();
};

void TestCalendarKit::noDateUnchanged()
{
    // A day number of zero or below passes through both functions unchanged, so no date stays no
    // date.
    QCOMPARE(BEGWEEK(0, 1), 0);
    QCOMPARE(ENDWEEK(0, 1), 0);
    QCOMPARE(ENDWEEK(-5, 1), -5);
}

void TestCalendarKit::weekBoundaries_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<int>("option");
    QTest::addColumn<QDate>("first");
    QTest::addColumn<QDate>("last");
    // Option 1 starts weeks on Sunday: Wednesday 15 May 2024 lies in 12 to 18 May.
    QTest::newRow("midweek, Sunday first") << QDate(2024, 5, 15) << 1 << QDate(2024, 5, 12) << QDate(2024, 5, 18);
    QTest::newRow("Sunday itself") << QDate(2024, 5, 12) << 1 << QDate(2024, 5, 12) << QDate(2024, 5, 18);
    QTest::newRow("Saturday itself") << QDate(2024, 5, 18) << 1 << QDate(2024, 5, 12) << QDate(2024, 5, 18);
    // With option 2, Monday first, a Sunday is the last day of its week: 12 May falls in 6 to 12
    // May.
    QTest::newRow("Monday first") << QDate(2024, 5, 12) << 2 << QDate(2024, 5, 6) << QDate(2024, 5, 12);
    // Option 7 starts on Saturday, so Friday 17 May is its week's last day.
    QTest::newRow("Saturday first") << QDate(2024, 5, 17) << 7 << QDate(2024, 5, 11) << QDate(2024, 5, 17);
    // A week may span two years: Wednesday 1 January 2025 belongs to 29 December to 4 January.
    QTest::newRow("across the year") << QDate(2025, 1, 1) << 1 << QDate(2024, 12, 29) << QDate(2025, 1, 4);
    QTest::newRow("leap day") << QDate(2024, 2, 29) << 2 << QDate(2024, 2, 26) << QDate(2024, 3, 3);
}

void TestCalendarKit::weekBoundaries()
{
    QFETCH(QDate, date);
    QFETCH(int, option);
    const int day = DayNumber::fromQDate(date);
    QTEST(DayNumber::toQDate(BEGWEEK(day, option)), "first");
    QTEST(DayNumber::toQDate(ENDWEEK(day, option)), "last");
}

void TestCalendarKit::dialogTakesHighlightedDay()
{
    CalendarDialog dialog;
    dialog.setFirstWeekday(calendarFirstWeekday(2));
    QCOMPARE(dialog.calendar()->firstDayOfWeek(), Qt::Monday);
    dialog.setDate(QDate(2024, 5, 15));
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // The key goes to the calendar's focus widget when it has one; Right moves the highlight to 16
    // May, and date() follows it before the dialog is accepted.
    QTest::keyClick(dialog.calendar()->focusWidget() ? dialog.calendar()->focusWidget() : dialog.calendar(),
                    Qt::Key_Right);
    QCOMPARE(dialog.date(), QDate(2024, 5, 16));
    QTest::keyClick(dialog.calendar()->focusWidget() ? dialog.calendar()->focusWidget() : dialog.calendar(),
                    Qt::Key_Return);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(dialog.date(), QDate(2024, 5, 16));

    const Today today;
    CalendarDialog empty;
    // An invalid date makes the dialog show a date that Today accepts as today.
    empty.setDate(QDate());
    QVERIFY(today.has(DayNumber::fromQDate(empty.date())));
}

// Every button is named by what it does, and the chosen date is read as
// text under its name.
void TestCalendarKit::dialogReadByScreenReaders()
{
    CalendarDialog dialog;
    dialog.setDate(QDate(2024, 5, 15));
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QStringList names;
    for (QAbstractButton *b : dialog.findChildren<QAbstractButton *>()) {
        // Only buttons visible in the dialog count; hidden ones need no name.
        if (!b->isVisibleTo(&dialog))
            continue;
        const QString name = QAccessible::queryAccessibleInterface(b)->text(QAccessible::Name);
        QVERIFY2(!name.isEmpty(), qPrintable(b->objectName()));
        names << name;
    }
    for (const char *name : {"Previous Month", "Next Month", "OK", "Cancel", "Today"})
        QVERIFY2(names.contains(QLatin1String(name)), name);
    QAbstractButton *previous = nullptr;
    for (QAbstractButton *b : dialog.findChildren<QAbstractButton *>())
        if (b->accessibleName() == u"Previous Month")
            previous = b;
    QVERIFY(previous);
    // Previous Month moves the shown month from May to April.
    previous->click();
    QCOMPARE(dialog.calendar()->monthShown(), 4);

    QLineEdit *chosen = nullptr;
    for (QLineEdit *e : dialog.findChildren<QLineEdit *>())
        if (e->accessibleName() == u"Chosen date")
            chosen = e;
    QVERIFY(chosen);
    QAccessibleInterface *a = QAccessible::queryAccessibleInterface(chosen);
    QVERIFY(a && a->textInterface());
    QCOMPARE(a->text(QAccessible::Name), QStringLiteral("Chosen date"));
    // The chosen date is read as text in the locale's long format.
    QCOMPARE(a->textInterface()->text(0, a->textInterface()->characterCount()),
             QLocale().toString(QDate(2024, 5, 15), QLocale::LongFormat));
}

QTEST_MAIN(TestCalendarKit)
#include "tst_calendarkit.moc"

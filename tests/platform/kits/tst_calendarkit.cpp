#include "calendardays.h"
#include "calendardialog.h"
#include "calendarkit.h"

#include <QCalendarWidget>
#include <QTest>

class TestCalendarKit : public QObject
{
    Q_OBJECT
private slots:
    void dayNumbers();
    void weekBoundaries_data();
    void weekBoundaries();
    void dialogTakesHighlightedDay();
};

void TestCalendarKit::dayNumbers()
{
    QCOMPARE(CalendarDays::fromDate(QDate(1801, 1, 1)), qint64(4));
    QCOMPARE(CalendarDays::toDate(4), QDate(1801, 1, 1));
    QVERIFY(!CalendarDays::toDate(0).isValid());
    QCOMPARE(CalendarDays::fromDate(QDate()), qint64(0));
    QCOMPARE(CalendarDays::weekday(0), 0);                                 // 28 Dec 1800: Sunday
    QCOMPARE(CalendarDays::weekday(CalendarDays::fromDate(QDate(2024, 5, 15))), 3); // Wednesday
    const QDate d(2031, 2, 28);
    QCOMPARE(CalendarDays::toDate(CalendarDays::fromDate(d)), d);
}

void TestCalendarKit::weekBoundaries_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<int>("option");
    QTest::addColumn<QDate>("first");
    QTest::addColumn<QDate>("last");
    QTest::newRow("midweek, Sunday first") << QDate(2024, 5, 15) << 1 << QDate(2024, 5, 12) << QDate(2024, 5, 18);
    QTest::newRow("Sunday itself") << QDate(2024, 5, 12) << 1 << QDate(2024, 5, 12) << QDate(2024, 5, 18);
    QTest::newRow("Saturday itself") << QDate(2024, 5, 18) << 1 << QDate(2024, 5, 12) << QDate(2024, 5, 18);
    QTest::newRow("Monday first") << QDate(2024, 5, 12) << 2 << QDate(2024, 5, 6) << QDate(2024, 5, 12);
    QTest::newRow("Saturday first") << QDate(2024, 5, 17) << 7 << QDate(2024, 5, 11) << QDate(2024, 5, 17);
    QTest::newRow("across the year") << QDate(2025, 1, 1) << 1 << QDate(2024, 12, 29) << QDate(2025, 1, 4);
    QTest::newRow("leap day") << QDate(2024, 2, 29) << 2 << QDate(2024, 2, 26) << QDate(2024, 3, 3);
}

void TestCalendarKit::weekBoundaries()
{
    QFETCH(QDate, date);
    QFETCH(int, option);
    const qint64 day = CalendarDays::fromDate(date);
    QTEST(CalendarDays::toDate(BEGWEEK(day, option)), "first");
    QTEST(CalendarDays::toDate(ENDWEEK(day, option)), "last");
}

void TestCalendarKit::dialogTakesHighlightedDay()
{
    CalendarDialog dialog;
    dialog.setFirstWeekday(calendarFirstWeekday(2));
    QCOMPARE(dialog.calendar()->firstDayOfWeek(), Qt::Monday);
    dialog.setDate(QDate(2024, 5, 15));
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QTest::keyClick(dialog.calendar()->focusWidget() ? dialog.calendar()->focusWidget() : dialog.calendar(),
                    Qt::Key_Right);
    QCOMPARE(dialog.date(), QDate(2024, 5, 16));
    QTest::keyClick(dialog.calendar()->focusWidget() ? dialog.calendar()->focusWidget() : dialog.calendar(),
                    Qt::Key_Return);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(dialog.date(), QDate(2024, 5, 16));

    CalendarDialog empty;
    empty.setDate(QDate());
    QCOMPARE(empty.date(), QDate::currentDate());
}

QTEST_MAIN(TestCalendarKit)
#include "tst_calendarkit.moc"

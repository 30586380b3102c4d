#include "runtime/daynumber.h"

#include <QTest>

class TestDayNumber : public QObject
{
    Q_OBJECT
private slots:
    void dateNumber_data();
    void dateNumber();
    void partsAndWeekdays_data();
    void partsAndWeekdays();
    void conversions();
    void timeNumbers();
};

void TestDayNumber::dateNumber_data()
{
    QTest::addColumn<qint64>("month");
    QTest::addColumn<qint64>("day");
    QTest::addColumn<qint64>("year");
    QTest::addColumn<int>("expected");
    QTest::newRow("first day") << 1LL << 1LL << 1801LL << 4;
    QTest::newRow("2000-01-01") << 1LL << 1LL << 2000LL << 72687;
    QTest::newRow("last day") << 12LL << 31LL << 9999LL << DayNumber::Last;
    QTest::newRow("epoch itself is no date") << 12LL << 28LL << 1800LL << 0;
    QTest::newRow("before the range") << 12LL << 31LL << 1800LL << 0;
    QTest::newRow("after the range") << 1LL << 1LL << 10000LL << 0;
    QTest::newRow("huge day") << 1LL << (1LL << 62) << 2000LL << 0;
    QTest::newRow("huge negative month") << -(1LL << 62) << 1LL << 2000LL << 0;
    // Normalised forms are compared with the plain date below.
    QTest::newRow("month 13") << 13LL << 1LL << 2023LL << DayNumber::dateNumber(1, 1, 2024);
    QTest::newRow("month 25") << 25LL << 1LL << 2022LL << DayNumber::dateNumber(1, 1, 2024);
    QTest::newRow("month 0") << 0LL << 15LL << 2024LL << DayNumber::dateNumber(12, 15, 2023);
    QTest::newRow("month -11") << -11LL << 1LL << 2024LL << DayNumber::dateNumber(1, 1, 2023);
    QTest::newRow("day 0 leap") << 3LL << 0LL << 2024LL << DayNumber::dateNumber(2, 29, 2024);
    QTest::newRow("day 0 of January") << 1LL << 0LL << 2024LL << DayNumber::dateNumber(12, 31, 2023);
    QTest::newRow("day 30 of February") << 2LL << 30LL << 2023LL << DayNumber::dateNumber(3, 2, 2023);
    QTest::newRow("day 366") << 1LL << 366LL << 2023LL << DayNumber::dateNumber(1, 1, 2024);
    QTest::newRow("day -1") << 3LL << -1LL << 2023LL << DayNumber::dateNumber(2, 27, 2023);
    QTest::newRow("1900 not leap") << 2LL << 29LL << 1900LL << DayNumber::dateNumber(3, 1, 1900);
}

void TestDayNumber::dateNumber()
{
    QFETCH(qint64, month);
    QFETCH(qint64, day);
    QFETCH(qint64, year);
    QFETCH(int, expected);
    QCOMPARE(DayNumber::dateNumber(month, day, year), expected);
}

void TestDayNumber::partsAndWeekdays_data()
{
    QTest::addColumn<int>("dayNumber");
    QTest::addColumn<int>("day");
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("weekday");
    QTest::newRow("1801-01-01 Thursday") << 4 << 1 << 1 << 1801 << 4;
    QTest::newRow("2000-01-01 Saturday") << 72687 << 1 << 1 << 2000 << 6;
    QTest::newRow("2000-02-29 Tuesday") << 72746 << 29 << 2 << 2000 << 2;
    QTest::newRow("9999-12-31 Friday") << DayNumber::Last << 31 << 12 << 9999 << 5;
    QTest::newRow("no date") << 0 << 0 << 0 << 0 << -1;
    QTest::newRow("negative") << -5 << 0 << 0 << 0 << -1;
    QTest::newRow("past the end") << DayNumber::Last + 1 << 0 << 0 << 0 << -1;
}

void TestDayNumber::partsAndWeekdays()
{
    QFETCH(int, dayNumber);
    QFETCH(int, day);
    QFETCH(int, month);
    QFETCH(int, year);
    QFETCH(int, weekday);
    QCOMPARE(DayNumber::day(dayNumber), day);
    QCOMPARE(DayNumber::month(dayNumber), month);
    QCOMPARE(DayNumber::year(dayNumber), year);
    QCOMPARE(DayNumber::dayOfWeek(dayNumber), weekday);
}

void TestDayNumber::conversions()
{
    // Every day of a span round-trips, and weekdays agree with Qt's calendar.
    for (int n = 72000; n < 74000; ++n) {
        const QDate d = DayNumber::toQDate(n);
        QCOMPARE(DayNumber::fromQDate(d), n);
        QCOMPARE(DayNumber::dayOfWeek(n), d.dayOfWeek() % 7);
        QCOMPARE(DayNumber::dateNumber(d.month(), d.day(), d.year()), n);
    }
    QCOMPARE(DayNumber::toQDate(4), QDate(1801, 1, 1));
    QVERIFY(DayNumber::toQDate(0).isNull());
    QCOMPARE(DayNumber::fromQDate(QDate()), 0);
    QCOMPARE(DayNumber::fromQDate(QDate(1700, 1, 1)), 0);
    const QDate before = QDate::currentDate();
    const QDate today = DayNumber::toQDate(DayNumber::today());
    QVERIFY2(today == before || today == QDate::currentDate(), qPrintable(today.toString()));
}

void TestDayNumber::timeNumbers()
{
    QCOMPARE(TimeNumber::fromQTime(QTime(0, 0)), 1);
    QCOMPARE(TimeNumber::fromQTime(QTime(23, 59, 59, 990)), TimeNumber::Last);
    QCOMPARE(TimeNumber::fromQTime(QTime(17, 30)), 6300001);
    QCOMPARE(TimeNumber::toQTime(6300001), QTime(17, 30));
    QVERIFY(TimeNumber::toQTime(0).isNull());
    QVERIFY(TimeNumber::toQTime(TimeNumber::Last + 1).isNull());
    QVERIFY(TimeNumber::isValid(TimeNumber::clock()));
}

QTEST_GUILESS_MAIN(TestDayNumber)
#include "tst_daynumber.moc"

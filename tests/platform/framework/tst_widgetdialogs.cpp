#include "calendardialog.h"
#include "calculatordialog.h"
#include "daynumber.h"
#include "widgetdialogs.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

// Drives the real dialogs: a timer armed before each call acts on the modal
// dialog once it is up; a watchdog rejects whatever is still open so that a
// fault fails the test instead of hanging it.
class TestWidgetDialogs : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void messageWithOwnCaptions();
    void calendarReturnsDayNumber();
    void calculatorReturnsResult();
    void dialogDeletedWhileOpen();

private:
    void whenModal(std::function<void(QWidget *)> act);

    QWidget *m_window = nullptr;
    QTimer *m_watchdog = nullptr;
};

void TestWidgetDialogs::init()
{
    m_window = new QWidget;
    m_window->resize(300, 200);
    m_window->show();
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window));
    m_watchdog = new QTimer;
    m_watchdog->setSingleShot(true);
    connect(m_watchdog, &QTimer::timeout, [] {
        while (QWidget *w = QApplication::activeModalWidget())
            if (auto *d = qobject_cast<QDialog *>(w))
                d->reject();
            else
                w->close();
    });
    m_watchdog->start(5000);
}

void TestWidgetDialogs::cleanup()
{
    delete m_watchdog;
    delete m_window;
}

void TestWidgetDialogs::whenModal(std::function<void(QWidget *)> act)
{
    auto *poll = new QTimer(this);
    connect(poll, &QTimer::timeout, poll, [poll, act] {
        if (QWidget *w = QApplication::activeModalWidget()) {
            poll->stop();
            poll->deleteLater();
            act(w);
        }
    });
    poll->start(10);
}

void TestWidgetDialogs::messageWithOwnCaptions()
{
    WidgetDialogs service;
    QStringList texts;
    QString shown;
    whenModal([&](QWidget *w) {
        auto *box = qobject_cast<QMessageBox *>(w);
        QVERIFY(box);
        shown = box->text();
        for (QAbstractButton *b : box->buttons())
            texts << b->text();
        box->button(QMessageBox::Yes)->click();
    });
    MessageRequest r;
    r.title = QStringLiteral("Exit Alert!");
    r.text = QStringLiteral("You may now exit the program,|or choose/create another data path.");
    r.icon = MessageIcon::Question;
    r.buttons = MessageAnswer::Ok | MessageAnswer::Yes;
    r.captions = {{int(MessageAnswer::Ok), QStringLiteral("Exit Program")},
                  {int(MessageAnswer::Yes), QStringLiteral("New Path")}};
    r.asker = m_window;
    QCOMPARE(service.message(r), MessageAnswer::Yes);
    QCOMPARE(shown, QStringLiteral("You may now exit the program,\nor choose/create another data path."));
    texts.sort();
    QCOMPARE(texts, (QStringList{"Exit Program", "New Path"}));
    QCOMPARE(service.openQuestions(), 0);
}

void TestWidgetDialogs::calendarReturnsDayNumber()
{
    WidgetDialogs service;
    const int start = DayNumber::fromQDate(QDate(2024, 5, 15));
    QDate opened;
    Qt::DayOfWeek first = Qt::Monday;
    whenModal([&](QWidget *w) {
        auto *d = qobject_cast<CalendarDialog *>(w);
        QVERIFY(d);
        opened = d->date();
        first = d->calendar()->firstDayOfWeek();
        d->setDate(QDate(2024, 5, 20));
        d->accept();
    });
    CalendarRequest r;
    r.firstDay = start;
    r.style = 4;
    r.option = 1;
    r.asker = m_window;
    QCOMPARE(service.calendar(r), QString::number(DayNumber::fromQDate(QDate(2024, 5, 20))));
    QCOMPARE(opened, QDate(2024, 5, 15));
    QCOMPARE(first, Qt::Sunday);

    whenModal([](QWidget *w) { qobject_cast<QDialog *>(w)->reject(); });
    QCOMPARE(service.calendar(r), QString());
}

void TestWidgetDialogs::calculatorReturnsResult()
{
    WidgetDialogs service;
    whenModal([](QWidget *w) {
        QTest::keyClicks(w, QStringLiteral("*2+0.5"));
        QTest::keyClick(w, Qt::Key_Enter);
    });
    CalculatorRequest r;
    r.start = QStringLiteral("20.75");
    QCOMPARE(service.calculator(r), QStringLiteral("42"));
}

void TestWidgetDialogs::dialogDeletedWhileOpen()
{
    WidgetDialogs service;
    auto *owner = new QWidget;
    owner->show();
    owner->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(owner));
    whenModal([owner](QWidget *) { delete owner; }); // takes the box with it
    MessageRequest r;
    r.title = QStringLiteral("Save Record");
    r.buttons = MessageAnswer::Yes | MessageAnswer::No | MessageAnswer::Cancel;
    r.defaultButton = MessageAnswer::Yes;
    r.asker = owner;
    QCOMPARE(service.message(r), MessageAnswer::Cancel);
}

QTEST_MAIN(TestWidgetDialogs)
#include "tst_widgetdialogs.moc"

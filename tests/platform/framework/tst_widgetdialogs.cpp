#include "framework/helpwindow.h"
#include "framework/printsetupdialog.h"
#include "framework/widgetdialogs.h"
#include "kits/calculatordialog.h"
#include "kits/calendardialog.h"
#include "modalwatch.h"
#include "runtime/daynumber.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QMessageBox>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTextBrowser>
#include <algorithm>

// Drives the real dialogs: a watcher armed before each call acts on the
// modal dialog once it is up; one nobody answers fails the test.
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
    void unattendedEndAnswersWhatDoesLeast_data();
    void unattendedEndAnswersWhatDoesLeast();
    void printSetupIsASetUp();
    void f1InTheKits_data();
    void f1InTheKits();
    void unansweredWindowFailsTheTest();

private:
    QWidget *m_window = nullptr;
};

void TestWidgetDialogs::init()
{
    m_window = new QWidget;
    m_window->resize(300, 200);
    m_window->show();
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window));
}

void TestWidgetDialogs::cleanup()
{
    setUnattendedEnd(false);
    delete m_window;
}

void TestWidgetDialogs::messageWithOwnCaptions()
{
    WidgetDialogs service;
    QStringList texts;
    QString shown;
    whenOpen([&](QWidget *w) {
        auto *box = qobject_cast<QMessageBox *>(w);
        QVERIFY(box);
        shown = box->text();
        // The choices from left to right, as the user reads them.
        QList<QAbstractButton *> buttons = box->buttons();
        std::sort(buttons.begin(), buttons.end(), [box](QAbstractButton *a, QAbstractButton *b) {
            return a->mapTo(box, QPoint()).x() < b->mapTo(box, QPoint()).x();
        });
        for (QAbstractButton *b : buttons)
            texts << b->text();
        buttons.last()->click();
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
    QCOMPARE(texts, (QStringList{"Exit Program", "New Path"}));
    QCOMPARE(service.openQuestions(), 0);
}

void TestWidgetDialogs::calendarReturnsDayNumber()
{
    WidgetDialogs service;
    const int start = DayNumber::fromQDate(QDate(2024, 5, 15));
    QDate opened;
    Qt::DayOfWeek first = Qt::Monday;
    whenOpen([&](QWidget *w) {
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

    whenOpen([](QWidget *w) { qobject_cast<QDialog *>(w)->reject(); });
    QCOMPARE(service.calendar(r), QString());
}

void TestWidgetDialogs::calculatorReturnsResult()
{
    WidgetDialogs service;
    whenOpen([](QWidget *w) {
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
    whenOpen([owner](QWidget *) { delete owner; }); // takes the box with it
    MessageRequest r;
    r.title = QStringLiteral("Save Record");
    r.buttons = MessageAnswer::Yes | MessageAnswer::No | MessageAnswer::Cancel;
    r.defaultButton = MessageAnswer::Yes;
    r.asker = owner;
    QCOMPARE(service.message(r), MessageAnswer::Cancel);
}

void TestWidgetDialogs::unattendedEndAnswersWhatDoesLeast_data()
{
    QTest::addColumn<int>("buttons");
    QTest::addColumn<int>("defaultButton");
    QTest::addColumn<bool>("open"); // the question is open when the end comes
    QTest::addColumn<int>("answer");
    const int yes = int(MessageAnswer::Yes), no = int(MessageAnswer::No), ok = int(MessageAnswer::Ok);
    const int yesNo = MessageAnswer::Yes | MessageAnswer::No;
    QTest::newRow("Yes or No, Yes by default: No") << yesNo << yes << false << no;
    QTest::newRow("Yes, No or Cancel: Cancel")
        << (yesNo | MessageAnswer::Cancel) << yes << false << int(MessageAnswer::Cancel);
    QTest::newRow("a message: OK") << ok << ok << false << ok;
    QTest::newRow("OK or Yes, OK by default (\"Exit Program\" or \"New Path\"): OK")
        << (MessageAnswer::Ok | MessageAnswer::Yes) << ok << false << ok;
    QTest::newRow("Yes or No, open when the end comes: No") << yesNo << yes << true << no;
}

// In an end with no one there to answer, every question gets the answer
// that does least, without a window; one open then gets it as it goes. A
// dialog open then is cancelled, whatever it held.
void TestWidgetDialogs::unattendedEndAnswersWhatDoesLeast()
{
    QFETCH(int, buttons);
    QFETCH(int, defaultButton);
    QFETCH(bool, open);
    QFETCH(int, answer);
    WidgetDialogs service;
    if (open) {
        whenOpen([](QWidget *w) {
            setUnattendedEnd(true);
            w->close(); // as the end's quit of every event loop takes it away
        });
    } else {
        setUnattendedEnd(true);
        armModalGuard(); // a window shown would wait unanswered
    }
    MessageRequest r;
    r.title = QStringLiteral("Question");
    r.buttons = buttons;
    r.defaultButton = MessageAnswer(defaultButton);
    r.asker = m_window;
    QCOMPARE(int(service.message(r)), answer);
    QCOMPARE(service.openQuestions(), 0);
    if (!open)
        return;
    setUnattendedEnd(false);
    whenOpen([](QWidget *w) {
        auto *d = qobject_cast<CalendarDialog *>(w);
        QVERIFY(d);
        d->setDate(QDate(2024, 5, 20));
        setUnattendedEnd(true);
        d->accept();
    });
    QCOMPARE(service.calendar(CalendarRequest()), QString());
}

void TestWidgetDialogs::printSetupIsASetUp()
{
    WidgetDialogs service;
    QPrinter printer;
    printer.setPageSize(QPageSize(QPageSize::Letter));
    printer.setPageOrientation(QPageLayout::Portrait);

    // A set-up, not a print dialog: printer, paper and orientation, OK and
    // Cancel, and nothing about copies or pages.
    QStringList buttons;
    bool noCopies = false;
    whenOpen([&](QWidget *w) {
        auto *d = qobject_cast<PrintSetupDialog *>(w);
        QVERIFY(d);
        QCOMPARE(d->windowTitle(), QStringLiteral("Print Setup"));
        for (QAbstractButton *b : d->buttons()->buttons())
            buttons << b->accessibleName();
        noCopies = d->findChildren<QAbstractSpinBox *>().isEmpty();
        QCOMPARE(d->printerBox()->accessibleName(), QStringLiteral("Printer"));
        QVERIFY(d->printerBox()->count() > 0);
        QCOMPARE(d->paperBox()->accessibleName(), QStringLiteral("Paper Size"));
        QVERIFY(d->portraitButton()->isChecked());
        const int a5 = d->paperBox()->findData(int(QPageSize::A5));
        QVERIFY(a5 >= 0);
        d->paperBox()->setCurrentIndex(a5);
        d->landscapeButton()->click();
        d->buttons()->button(QDialogButtonBox::Ok)->click();
    });
    QVERIFY(service.printSetup(&printer, m_window));
    buttons.sort();
    QCOMPARE(buttons, (QStringList{"Cancel", "OK"}));
    QVERIFY(noCopies);
    // The reports print on the printer as set up.
    QCOMPARE(printer.pageLayout().pageSize().id(), QPageSize::A5);
    QCOMPARE(printer.pageLayout().orientation(), QPageLayout::Landscape);

    // Cancel changes nothing.
    whenOpen([](QWidget *w) {
        auto *d = qobject_cast<PrintSetupDialog *>(w);
        QVERIFY(d);
        QCOMPARE(d->paperBox()->currentData().toInt(), int(QPageSize::A5));
        QVERIFY(d->landscapeButton()->isChecked());
        d->portraitButton()->click();
        d->buttons()->button(QDialogButtonBox::Cancel)->click();
    });
    QVERIFY(!service.printSetup(&printer, m_window));
    QCOMPARE(printer.pageLayout().orientation(), QPageLayout::Landscape);
}

void TestWidgetDialogs::f1InTheKits_data()
{
    QTest::addColumn<bool>("calculator");
    QTest::addColumn<QString>("keyword");
    QTest::newRow("calculator") << true << "~Calculator_with_tape";
    QTest::newRow("calendar") << false << "~Calendar";
}

void TestWidgetDialogs::f1InTheKits()
{
    QFETCH(bool, calculator);
    QFETCH(QString, keyword);
    WidgetDialogs service;
    QString shown;
    QString afterClick;
    whenOpen([&](QWidget *w) {
        // F1 where the keyboard focus is, as a user presses it.
        QVERIFY(QTest::qWaitForWindowActive(w));
        QTest::keyClick(w->focusWidget() ? w->focusWidget() : w, Qt::Key_F1);
        HelpWindow *help = HelpWindow::current();
        QVERIFY(help);
        shown = help->keyword();
        // The help can be used while the kit is open: its buttons take clicks.
        QVERIFY(QTest::qWaitForWindowExposed(help));
        QPushButton *contents = nullptr;
        for (QPushButton *b : help->findChildren<QPushButton *>())
            if (b->text() == QStringLiteral("&Contents"))
                contents = b;
        QVERIFY(contents);
        QTest::mouseClick(help->windowHandle(), Qt::LeftButton, {}, contents->mapTo(help, contents->rect().center()));
        afterClick = help->keyword();
        qobject_cast<QDialog *>(w)->reject();
    });
    if (calculator)
        service.calculator(CalculatorRequest());
    else
        service.calendar(CalendarRequest());
    QCOMPARE(shown, keyword);
    QCOMPARE(afterClick, QStringLiteral("~Contents"));
    // The help stays open when the kit closes.
    QTRY_VERIFY(HelpWindow::current() && HelpWindow::current()->isVisible());
    delete HelpWindow::current();
}

// A test of its own, run in a child by unansweredWindowFailsTheTest: a
// modal window that nobody answers.
class LeftUnanswered : public QObject
{
    Q_OBJECT
private slots:
    void windowNobodyAnswers()
    {
        ModalGuard::instance().setPatience(300);
        armModalGuard();
        QDialog nobody;
        nobody.setWindowTitle(QStringLiteral("Nobody Answers"));
        nobody.exec();
    }
};

// The test fails with the window's title and class, and ends: the window is
// closed so the call that opened it returns.
void TestWidgetDialogs::unansweredWindowFailsTheTest()
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VARN_LEFT_UNANSWERED"), QStringLiteral("1"));
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), QStringList());
    QVERIFY(child.waitForFinished(60000));
    const QString out = QString::fromUtf8(child.readAllStandardOutput());
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QVERIFY2(child.exitCode() == 1, qPrintable(out)); // one test failed
    QVERIFY2(out.contains(QStringLiteral("FAIL!  : LeftUnanswered::windowNobodyAnswers() The modal window \"Nobody "
                                         "Answers\" (QDialog) waited 300 ms and nobody answered it")),
             qPrintable(out));
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    if (qEnvironmentVariableIsSet("VARN_LEFT_UNANSWERED")) {
        LeftUnanswered left;
        return QTest::qExec(&left, argc, argv);
    }
    TestWidgetDialogs test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_widgetdialogs.moc"

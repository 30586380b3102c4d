#include "framework/valuelabel.h"

#include "screenreadercheck.h"

#include <QAccessible>
#include <QTest>

// A shown value as a screen reader meets it: its caption and value in the
// name, the value as value and text, the new value once it changes. (The
// change events need a live accessibility bridge, which the offscreen
// platform has not; they are checked by hand over AT-SPI.)
class TestValueLabel : public QObject
{
    Q_OBJECT
private slots:
    void heardWithItsCaption_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("name");
        QTest::newRow("caption and value") << "Files Left"
                                           << "3"
                                           << "Files Left: 3";
        QTest::newRow("no value yet") << "Files Left"
                                      << ""
                                      << "Files Left";
        QTest::newRow("no caption") << ""
                                    << "Pg: 1 of 5"
                                    << "Pg: 1 of 5";
    }
    void heardWithItsCaption()
    {
        QFETCH(QString, caption);
        QFETCH(QString, value);
        QFETCH(QString, name);
        // The value given at construction is read too (an interface made
        // while the label was still a plain QLabel would miss it).
        ValueLabel label(caption, value);
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(&label);
        QVERIFY(iface);
        QCOMPARE(iface->text(QAccessible::Name), name);
        QCOMPARE(iface->text(QAccessible::Value), value);
        QVERIFY(iface->state().readOnly);
        QAccessibleTextInterface *text = iface->textInterface();
        QVERIFY(text);
        QCOMPARE(text->characterCount(), int(value.size()));
        QCOMPARE(text->text(0, text->characterCount()), value);
        QCOMPARE(label.caption(), caption);
    }

    void followsItsValue()
    {
        ValueLabel label(QStringLiteral("Records processed"), QStringLiteral("0"));
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(&label);
        label.setNum(12);
        QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("Records processed: 12"));
        QCOMPARE(iface->text(QAccessible::Value), QStringLiteral("12"));
        QCOMPARE(iface->textInterface()->text(0, 2), QStringLiteral("12"));
        // Set through a plain QLabel pointer, it is still read as shown.
        static_cast<QLabel &>(label).setText(QStringLiteral("13"));
        QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("Records processed: 13"));
    }

    // The window check finds a value a label shows under a fixed name (as
    // the status zones and progress values were built), and passes it once
    // the value is a ValueLabel.
    void fixedNameHidesTheValue()
    {
        QWidget window;
        auto *fixed = new QLabel(QStringLiteral("1"), &window);
        fixed->setAccessibleName(QStringLiteral("Files Left"));
        QCOMPARE(unreadableTexts(&window).size(), 1);
        delete fixed;
        new ValueLabel(QStringLiteral("Files Left"), QStringLiteral("1"), &window);
        QCOMPARE(unreadableTexts(&window), QStringList());
    }
};

QTEST_MAIN(TestValueLabel)
#include "tst_valuelabel.moc"

#include "framework/entrypicture.h"
#include "framework/lengthlimit.h"
#include "framework/pictureentry.h"
#include "runtime/daynumber.h"
#include "runtime/picture.h"
#include "typing.h"

#include <QApplication>
#include <QLocale>
#include <QPlainTextEdit>
#include <QTest>

#include <array>

namespace {

const QString Emoji = QStringLiteral("\U0001F600");

// A text that holds no half of a surrogate pair.
bool wholeUtf16(const QString &text) { return text.isValidUtf16(); }

} // namespace

// Entries as a user types into them: a date entry takes every form its
// reader reads, whole; a length limit takes whole characters only.
class TestPictureEntry : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();

    void datesTakenWhole_data();
    void datesTakenWhole();
    void textLimitKeepsWholeCharacters_data();
    void textLimitKeepsWholeCharacters();
    void boxLimitKeepsWholeCharacters();
};

void TestPictureEntry::cleanup() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

void TestPictureEntry::datesTakenWhole_data()
{
    QTest::addColumn<QString>("picture");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QDate>("date");
    const QList<std::array<const char *, 3>> forms = {
        {"@d17B", "C", "1 February 2026"},      {"@d17B", "C", "1 December 2026"},
        {"@d17B", "C", "15 September 2026"},    {"@d17B", "C", "15 Sep 26"},
        {"@d17", "en_US", "09/15/2026"},        {"@d8", "en_US", "15 September 2026"},
        {"@d7", "en_US", "1 December 2026"},    {"@d3", "en_US", "September 15,2026"},
        {"@d4", "en_US", "September 15, 2026"}, {"@d18", "en_US", "Tuesday, September 15, 2026"},
        {"@d1", "en_US", "9/15/2026"},          {"@d6.", "en_US", "15.09.2026"},
    };
    for (const auto &[picture, locale, typed] : forms) {
        QLocale::setDefault(QLocale(QString::fromLatin1(locale)));
        const std::optional<Picture> p = Picture::parse(QString::fromLatin1(picture));
        const QDate date = DayNumber::toQDate(int(p->parseNumber(QString::fromLatin1(typed))->toInteger()));
        QTest::addRow("%s %s", picture, typed) << picture << locale << typed << date;
    }
}

// What the date reader takes the entry takes whole: no cut turns
// "1 February 2026" into "1 February 20", read as 2020.
void TestPictureEntry::datesTakenWhole()
{
    QFETCH(QString, picture);
    QFETCH(QString, locale);
    QFETCH(QString, typed);
    QFETCH(QDate, date);
    QVERIFY(date.isValid());
    QVERIFY(date.year() == 2026);
    QLocale::setDefault(QLocale(locale));
    PictureEntry entry(picture);
    typeText(&entry, typed);
    QCOMPARE(entry.text(), typed);
    QTest::keyClick(&entry, Qt::Key_Return);
    QCOMPARE(DayNumber::toQDate(entry.storedValue().toInt()), date);
    QCOMPARE(entry.text(), EntryPicture::format(picture, entry.storedValue()));
}

void TestPictureEntry::textLimitKeepsWholeCharacters_data()
{
    QTest::addColumn<QString>("typed");    // typed key by key into an entry of "@s5"
    QTest::addColumn<int>("cursor");       // then the cursor put here (-1: left at the end)
    QTest::addColumn<QString>("inserted"); // and this put in at once, as a paste or an input method does
    QTest::addColumn<QString>("text");     // what the entry holds and stores
    QTest::newRow("letters past the limit") << "abcdefg" << -1 << ""
                                            << "abcde";
    QTest::newRow("emoji at the limit") << "abcd" + Emoji << -1 << ""
                                        << "abcd";
    QTest::newRow("emoji that fits") << "abc" + Emoji << -1 << ""
                                     << "abc" + Emoji;
    QTest::newRow("letters after a refused emoji") << "abcd" + Emoji + "e" << -1 << ""
                                                   << "abcde";
    QTest::newRow("accented letter at the limit") << QStringLiteral("abcde\u0301") << -1 << ""
                                                  << "abcd";
    QTest::newRow("flag at the limit") << QStringLiteral("abc\U0001F1E9\U0001F1EA") << -1 << ""
                                       << "abc";
    QTest::newRow("paste cut before an emoji") << "ab" << -1 << "cd" + Emoji + "e"
                                               << "abcd";
    QTest::newRow("paste into the middle keeps the end") << "abc" << 1 << "XY" + Emoji << "aXYbc";
    QTest::newRow("paste into a full entry") << "abcde" << 2 << "X"
                                             << "abcde";
    QTest::newRow("paste that fits") << "a" << 1 << Emoji + Emoji << "a" + Emoji + Emoji;
}

void TestPictureEntry::textLimitKeepsWholeCharacters()
{
    QFETCH(QString, typed);
    QFETCH(int, cursor);
    QFETCH(QString, inserted);
    QFETCH(QString, text);
    PictureEntry entry(QStringLiteral("@s5"));
    typeText(&entry, typed);
    if (cursor >= 0)
        entry.setCursorPosition(cursor);
    if (!inserted.isEmpty())
        entry.insert(inserted);
    QCOMPARE(entry.text(), text);
    QTest::keyClick(&entry, Qt::Key_Return);
    QCOMPARE(entry.storedValue(), text);
    QVERIFY(wholeUtf16(entry.storedValue()));

    // A text set by the program is cut the same way.
    entry.setText("abcd" + Emoji);
    QCOMPARE(entry.text(), QStringLiteral("abcd"));
}

// A multi-line box (a memo): the limit leaves out what does not fit of the
// text put in, never the end of what was there, never half a character.
void TestPictureEntry::boxLimitKeepsWholeCharacters()
{
    QPlainTextEdit box;
    limitLength(&box, 5);
    typeText(&box, "abcd" + Emoji);
    QCOMPARE(box.toPlainText(), QStringLiteral("abcd"));
    typeText(&box, "e");
    QCOMPARE(box.toPlainText(), QStringLiteral("abcde"));
    QTextCursor at = box.textCursor();
    at.setPosition(2);
    box.setTextCursor(at);
    typeText(&box, "X");
    QCOMPARE(box.toPlainText(), QStringLiteral("abcde")); // full: the end stays
    box.setPlainText("ab");
    at.setPosition(1);
    box.setTextCursor(at);
    box.insertPlainText(QStringLiteral("XY\U0001F600Z"));
    QCOMPARE(box.toPlainText(), QStringLiteral("aXYb")); // a paste is cut before the emoji
    QVERIFY(wholeUtf16(box.toPlainText()));
    box.setPlainText(QString(4, u'm') + Emoji);
    QCOMPARE(box.toPlainText(), QString(4, u'm'));
}

QTEST_MAIN(TestPictureEntry)
#include "tst_pictureentry.moc"

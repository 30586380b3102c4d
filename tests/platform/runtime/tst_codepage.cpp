#include "codepage.h"

#include <QtTest>

class TestCodePage : public QObject
{
    Q_OBJECT

private slots:
    void everyByteComesBack_data();
    void everyByteComesBack();
    void knownCharacters();
    void characterOutsideTheSetBecomesQuestionMark();
    void oemTextReadAsAnsiIsConverted();
};

void TestCodePage::everyByteComesBack_data()
{
    QTest::addColumn<CodePage::Set>("set");
    QTest::newRow("ANSI") << CodePage::Set::Ansi;
    QTest::newRow("OEM") << CodePage::Set::Oem;
}

void TestCodePage::everyByteComesBack()
{
    QFETCH(CodePage::Set, set);
    QByteArray all(256, '\0');
    for (int b = 0; b < 256; ++b)
        all[b] = char(b);
    const QString text = CodePage::decode(all, set);
    QCOMPARE(text.size(), 256);
    QCOMPARE(CodePage::encode(text, set), all);
}

void TestCodePage::knownCharacters()
{
    // é is 0x82 in code page 850 and 0xE9 in Windows-1252; € is 0x80 in 1252.
    QCOMPARE(CodePage::encode(u"é", CodePage::Set::Oem), QByteArray("\x82"));
    QCOMPARE(CodePage::encode(u"é", CodePage::Set::Ansi), QByteArray("\xE9"));
    QCOMPARE(CodePage::decode("\x80", CodePage::Set::Ansi), QStringLiteral("€"));
    QCOMPARE(CodePage::decode("\x9A\xE1", CodePage::Set::Oem), QStringLiteral("Üß"));
}

void TestCodePage::characterOutsideTheSetBecomesQuestionMark()
{
    QCOMPARE(CodePage::encode(u"a€b", CodePage::Set::Oem), QByteArray("a?b"));
    QCOMPARE(CodePage::encode(u"a─b", CodePage::Set::Ansi), QByteArray("a?b"));
}

void TestCodePage::oemTextReadAsAnsiIsConverted()
{
    const QString readAsAnsi = CodePage::decode("Cr\x8Ame \x84", CodePage::Set::Ansi);
    QCOMPARE(CodePage::convertOemToAnsi(readAsAnsi), QStringLiteral("Crème ä"));
}

QTEST_GUILESS_MAIN(TestCodePage)
#include "tst_codepage.moc"

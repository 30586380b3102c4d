// Set-up of the query library: display texts, where the store lives, and
// what the shared library exports.

#include "querykit/displaytexts.h"
#include "querykit/querykit.h"
#include "querykit/storenames.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTest>

class TestSetup : public QObject
{
    Q_OBJECT
private slots:
    void init();

    void textsAreCutToTheirWidth_data();
    void textsAreCutToTheirWidth();
    void tableHoldsEveryId();
    void checkBoxTextsSplitAtTheFirstBar_data();
    void checkBoxTextsSplitAtTheFirstBar();
    void fontSizes_data();
    void fontSizes();
    void unknownIdsAreIgnored();

    void storeNames_data();
    void storeNames();
    void startUpReferenceIsReadAtEachUse();
    void refMode2StopsFollowing();
    void omittedRefModeRebuildsFromTheExportedStrings();
    void folderOnlyCallKeepsTheLastFileName();

    void onlyThePublicNamesAreExported();
};

// Both tables are cleared before each test. tableHoldsEveryId depends on this to find every slot
// blank.
void TestSetup::init()
{
    clearDisplayTexts();
    clearStoreNames();
}

// Each row pairs a display-text id with the longest text the library keeps for it.
void TestSetup::textsAreCutToTheirWidth_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<int>("width");
    QTest::newRow("operator name") << 1 << 30;
    QTest::newRow("load error text") << 32 << 150;
    QTest::newRow("no longer valid text") << 38 << 350;
    QTest::newRow("font face") << 71 << 60;
    QTest::newRow("button caption") << 127 << 15;
    QTest::newRow("choice caption") << 151 << 26;
    QTest::newRow("side picture") << 170 << 120;
    QTest::newRow("list tooltip") << 204 << 25;
    QTest::newRow("invalid query text") << 221 << 250;
    QTest::newRow("form explanation") << 231 << 120;
    QTest::newRow("progress") << 301 << 70;
    QTest::newRow("custom entry") << 303 << 60;
}

void TestSetup::textsAreCutToTheirWidth()
{
    QFETCH(int, id);
    QFETCH(int, width);
    QString text;
    // Builds 400 letters cycling a to z, longer than the largest width here (350), so each id's
    // cut is visible.
    for (int i = 0; i < 400; ++i)
        text += QChar(u'a' + i % 26);
    KV_SETQWDISPLAYTEXT(id, text);
    QCOMPARE(displayText(id), text.left(width));
    // Trailing blanks are dropped: "Short|bar  " gives "Short|bar". The bar stays for these ids.
    KV_SETQWDISPLAYTEXT(id, QStringLiteral("Short|bar  "));
    QCOMPARE(displayText(id), QStringLiteral("Short|bar"));
}

void TestSetup::tableHoldsEveryId()
{
    const auto table = displayTextTable();
    // 124 slots. Comparing each id with the one before it proves the ids strictly rise, so none
    // repeats.
    QCOMPARE(table.size(), size_t(124));
    for (size_t i = 1; i < table.size(); ++i)
        QVERIFY(table[i - 1].id < table[i].id);
    // Everything starts blank.
    for (const auto &slot : table) {
        QVERIFY(displayText(slot.id).isEmpty());
        QCOMPARE(displayFontSize(slot.id), quint8(0));
    }
}

void TestSetup::checkBoxTextsSplitAtTheFirstBar_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("secondLine");
    // For ids 161 and 162, the text before the first bar becomes the caption and everything after
    // it becomes the second line. Later bars are kept, as "A|B|C" shows.
    QTest::newRow("no bar") << "Compare Using Absolute Values"
                            << "Compare Using Absolute Values"
                            << "";
    QTest::newRow("bar") << "Absolute|(ignores the sign)"
                         << "Absolute"
                         << "(ignores the sign)";
    QTest::newRow("two bars") << "A|B|C"
                              << "A"
                              << "B|C";
    // The second line keeps at most 40 characters: 50 x's come back as 40.
    QTest::newRow("second line cut to 40") << "A|" + QString(50, u'x') << "A" << QString(40, u'x');
}

void TestSetup::checkBoxTextsSplitAtTheFirstBar()
{
    QFETCH(QString, text);
    QFETCH(QString, caption);
    QFETCH(QString, secondLine);
    for (int id : {161, 162}) {
        KV_SETQWDISPLAYTEXT(id, text);
        QCOMPARE(displayText(id), caption);
        QCOMPARE(displayTextSecondLine(id), secondLine);
    }
}

// For these ids the text is read as a font size. A face name or a blank text gives 0, surrounding
// blanks are ignored, and only the low eight bits are kept: 266 is 256 + 10, giving 10.
void TestSetup::fontSizes_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("size");
    QTest::newRow("digits") << 72 << "10" << 10;
    QTest::newRow("face name gives 0") << 74 << "MS Sans Serif" << 0;
    QTest::newRow("blanks around") << 219 << " 9 " << 9;
    QTest::newRow("low eight bits") << 244 << "266" << 10;
    QTest::newRow("blank") << 80 << "" << 0;
}

void TestSetup::fontSizes()
{
    QFETCH(int, id);
    QFETCH(QString, text);
    QFETCH(int, size);
    KV_SETQWDISPLAYTEXT(id, text);
    QCOMPARE(int(displayFontSize(id)), size);
    // Font-size ids store no display text.
    QVERIFY(displayText(id).isEmpty());
}

void TestSetup::unknownIdsAreIgnored()
{
    // Ids missing from the table are neither stored nor returned, including 0, negative ids and
    // ids past the end. A table id such as 234 is accepted.
    for (int id : {0, 13, 222, 229, 245, 299, 500, -1})
        KV_SETQWDISPLAYTEXT(id, QStringLiteral("x"));
    for (int id : {0, 13, 222, 229, 245, 299, 500, -1})
        QVERIFY(displayText(id).isEmpty());
    KV_SETQWDISPLAYTEXT(234, QStringLiteral("Deleting a Saved Query"));
    QCOMPARE(displayText(234), QStringLiteral("Deleting a Saved Query"));
    QCOMPARE(operatorName(13), QString());
}

void TestSetup::storeNames_data()
{
    // Columns: the folder the callback returns, the expected KVQW_FilePath, and the expected full
    // table name.
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("filePath");
    QTest::addColumn<QString>("tableName");
    QTest::newRow("separator added") << "/data"
                                     << "/data/"
                                     << "/data/QUERIES.TPS\\!KVQW_Queries";
    QTest::newRow("separator kept") << "/data/"
                                    << "/data/"
                                    << "/data/QUERIES.TPS\\!KVQW_Queries";
    // Trailing blanks are removed before the separator check. A blank folder gets no separator,
    // and a 301-character folder is not cut.
    QTest::newRow("trailing blanks") << "/data/   "
                                     << "/data/"
                                     << "/data/QUERIES.TPS\\!KVQW_Queries";
    QTest::newRow("blank folder") << ""
                                  << ""
                                  << "QUERIES.TPS\\!KVQW_Queries";
    const QString deep = "/" + QString(300, u'd');
    QTest::newRow("long folder kept whole") << deep << deep + "/" << deep + "/QUERIES.TPS\\!KVQW_Queries";
}

void TestSetup::storeNames()
{
    QFETCH(QString, folder);
    QFETCH(QString, filePath);
    QFETCH(QString, tableName);
    // With no reference mode, the folder is read at once, so KVQW_FilePath is already set when the
    // call returns.
    KV_SETQWFILEPATHS(std::nullopt, [folder] { return folder; });
    QCOMPARE(KVQW_FilePath, filePath);
    QCOMPARE(storeTableFullName(QStringLiteral("KVQW_Queries")), tableName);
}

void TestSetup::startUpReferenceIsReadAtEachUse()
{
    QString dataPath = QStringLiteral("/one/");
    // With mode 1 the callback is only held: KVQW_FilePath stays empty until RefreshStoreNames
    // reads it. Each refresh calls it again, so the switch to "/two/" is seen.
    KV_SETQWFILEPATHS(1, [&dataPath] { return dataPath; });
    QCOMPARE(KVQW_FilePath, QString()); // held, not read yet
    RefreshStoreNames(1);
    QCOMPARE(queryStoreFile(), QStringLiteral("/one/QUERIES.TPS"));
    dataPath = QStringLiteral("/two/");
    RefreshStoreNames(1);
    QCOMPARE(queryStoreFile(), QStringLiteral("/two/QUERIES.TPS"));
}

void TestSetup::refMode2StopsFollowing()
{
    QString dataPath = QStringLiteral("/one/");
    KV_SETQWFILEPATHS(1, [&dataPath] { return dataPath; });
    RefreshStoreNames(1);
    // Mode 2 stops reading the callback, so the later refresh keeps "/one/".
    KV_SETQWFILEPATHS(2);
    dataPath = QStringLiteral("/two/");
    RefreshStoreNames(1);
    QCOMPARE(queryStoreFile(), QStringLiteral("/one/QUERIES.TPS"));
}

void TestSetup::omittedRefModeRebuildsFromTheExportedStrings()
{
    KV_SETQWFILEPATHS(1, [] { return QStringLiteral("/one"); });
    RefreshStoreNames(1);
    KV_SETQWFILEPATHS(2);
    // Writing the exported string directly is ignored by RefreshStoreNames(1). RefreshStoreNames
    // with no mode rebuilds from it and adds the separator: "/other" gives "/other/QUERIES.TPS".
    KVQW_FilePath = QStringLiteral("/other");
    RefreshStoreNames(1);
    QCOMPARE(queryStoreFile(), QStringLiteral("/one/QUERIES.TPS"));
    RefreshStoreNames(std::nullopt);
    QCOMPARE(queryStoreFile(), QStringLiteral("/other/QUERIES.TPS"));
}

void TestSetup::folderOnlyCallKeepsTheLastFileName()
{
    // The third callback supplies the store file name in place of QUERIES.TPS.
    KV_SETQWFILEPATHS(
        std::nullopt, [] { return QStringLiteral("/q"); }, [] { return QStringLiteral("MYQ.TPS"); });
    QCOMPARE(storeTableFullName(QStringLiteral("KVQW_Fields")), QStringLiteral("/q/MYQ.TPS\\!KVQW_Fields"));
    QString fileName = QStringLiteral("MYQ.TPS");
    KV_SETQWFILEPATHS(
        std::nullopt, [] { return QStringLiteral("/q"); }, [&fileName] { return fileName; });
    // A call with only a folder keeps the file name from the previous call and stops reading its
    // callback. The refresh therefore gives "/r/MYQ.TPS", not OTHER.TPS.
    KV_SETQWFILEPATHS(std::nullopt, [] { return QStringLiteral("/r"); });
    fileName = QStringLiteral("OTHER.TPS"); // no longer read
    RefreshStoreNames(1);
    QCOMPARE(queryStoreFile(), QStringLiteral("/r/MYQ.TPS"));
}

void TestSetup::onlyThePublicNamesAreExported()
{
    QProcess nm;
    // Lists the library's defined dynamic symbols, demangled, with nm. The test needs nm on the
    // PATH, and QUERYKIT_SO gives the library's path.
    nm.start(QStringLiteral("nm"), {QStringLiteral("-D"), QStringLiteral("--defined-only"), QStringLiteral("-C"),
                                    QStringLiteral(QUERYKIT_SO)});
    QVERIFY(nm.waitForFinished());
    QCOMPARE(nm.exitCode(), 0);
    const QStringList lines = QString::fromUtf8(nm.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    // Guards against an empty or truncated listing that would pass the loop trivially.
    QVERIFY(lines.size() > 5);
    // Our names: the exports, the UI interface, and the sanitizer's markers
    // of exported variables. Weak and unique symbols of Qt's and the
    // standard library's inline code may appear; nothing else may.
    static const QRegularExpression ours(QStringLiteral(
        "^(KV_[A-Z]+\\(|KVQW_|QueryUi::|(typeinfo|typeinfo name|vtable) for QueryUi$|__odr_asan\\.KVQW_)"));
    static const QRegularExpression foreignWeak(
        QStringLiteral("^((typeinfo|typeinfo name|vtable) for std::|Q[A-Za-z]*(::|<)|std::|operator|q[A-Z_])"));
    QStringList ourNames;
    for (const QString &line : lines) {
        // Each nm line is address, kind and name. The name is taken from the third field to the
        // end because demangled names contain spaces.
        const QString kind = line.section(u' ', 1, 1);
        const QString name = line.section(u' ', 2);
        if (ours.match(name).hasMatch()) {
            // Only the part before the parameter list is kept, to match the bare names checked at
            // the end.
            ourNames << name.section(u'(', 0, 0);
            continue;
        }
        static const QStringList linkerMarks{QStringLiteral("__bss_start"), QStringLiteral("_edata"),
                                             QStringLiteral("_end"), QStringLiteral("_init"), QStringLiteral("_fini")};
        if (linkerMarks.contains(name))
            continue;
        // Anything that is neither ours nor a linker marker must be weak (W or V) or unique (u),
        // and must belong to Qt, the standard library or operators.
        QVERIFY2((kind == u"W" || kind == u"V" || kind == u"u") && foreignWeak.match(name).hasMatch(),
                 qPrintable(line));
    }
    // Each public name must appear among the exported ones.
    for (const char *expected :
         {"KV_SETQWFILEPATHS", "KV_SETQWDISPLAYTEXT", "KV_ADDFIELDSQUEUEDATA", "KV_INITFIELDSQUEUE", "KV_GETQUERY",
          "KV_DELETEQUERY", "KV_FILLQWQUEUE", "KVQW_SetQueryUi", "KVQW_DescriptionForm", "KVQW_Response",
          "KVQW_FilePath", "KVQW_FileName", "KV_QWIZARD", "KV_QWPREACTION", "KV_QWNAVIGATE", "KV_CHILDQUERY",
          "KV_QWPARSE"})
        QVERIFY2(ourNames.contains(QLatin1String(expected)), expected);
}

QTEST_GUILESS_MAIN(TestSetup)
#include "tst_setup.moc"

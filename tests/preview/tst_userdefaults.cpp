// The user's viewing and printing defaults: what the preview loads from the
// user INI file, section by section.

#include "pvmain/userdefaults.h"

#include "runtime/inifile.h"

#include <QTemporaryDir>
#include <QTest>

namespace {

// "section/key=value" entries written to a fresh INI file.
QString writeIni(const QTemporaryDir &dir, const QStringList &entries)
{
    // Any file already at this path is removed first, so the INI file holds exactly the given
    // entries.
    const QString path = dir.filePath(QStringLiteral("user.ini"));
    QFile::remove(path);
    IniFile ini(path);
    for (const QString &e : entries) {
        // Each entry splits at its first '/' and its first '='. For example,
        // "PrintPreview15/PageView=010" gives section "PrintPreview15", key "PageView" and value
        // "010". A section may hold spaces, as "Stock list15" does, but section and key must hold
        // neither '/' nor '='.
        const qsizetype slash = e.indexOf(QLatin1Char('/'));
        const qsizetype eq = e.indexOf(QLatin1Char('='));
        // qFatal ends the whole run when a write fails, because QVERIFY cannot be used in a
        // function that must return a QString.
        if (!ini.setValue(e.left(slash), e.mid(slash + 1, eq - slash - 1), e.mid(eq + 1)))
            qFatal("%s cannot be written", qPrintable(path));
    }
    return path;
}

} // namespace

// Each private slot is one test, and a slot ending in _data fills the rows that QFETCH reads in
// the slot of the same name.
class TestUserDefaults : public QObject
{
    Q_OBJECT
private slots:
    void sectionName_data();
    void sectionName();
    void neverConfigured();
    void fallback_data();
    void fallback();
    void printDefaults_data();
    void printDefaults();
    void heldToTheControls_data();
    void heldToTheControls();
};

void TestUserDefaults::sectionName_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("section");
    // Trailing blanks are dropped and "15" is appended, so a title of blanks alone leaves just
    // "15".
    QTest::newRow("trailing blanks") << "Stock list   "
                                     << "Stock list15";
    QTest::newRow("blank title") << "   "
                                 << "15";
    // 30 characters plus "15" make 32, while 34 characters are cut to 32 and get no suffix, so no
    // section in these rows exceeds 32 characters.
    QTest::newRow("full width") << QString(30, QLatin1Char('T')) << QString(30, QLatin1Char('T')) + "15";
    QTest::newRow("cut to 32") << QString(34, QLatin1Char('T')) << QString(32, QLatin1Char('T'));
}

void TestUserDefaults::sectionName()
{
    QFETCH(QString, title);
    QFETCH(QString, section);
    QCOMPARE(reportSectionName(title), section);
}

// With an empty file, every view default comes from the built-in values and the session's print
// options are reset.
void TestUserDefaults::neverConfigured()
{
    QTemporaryDir dir;
    PreviewSession s;
    s.global.userIniFile = writeIni(dir, {});
    // Copies are set to 7 so that the 1 checked below shows that loading overwrote the session's
    // copies.
    s.global.copies = 7;
    const PreviewViewDefaults d = loadUserDefaults(s, QStringLiteral("Stock15"));
    QCOMPARE(d.optionSequence, 1);
    QCOMPARE(d.defaultSize, 1);
    QCOMPARE(d.defaultSizeLand, 1);
    QCOMPARE(d.zoomSize, 1);
    QCOMPARE(d.zoomStepSize, 10);
    QVERIFY(d.pageView2 && d.pageView4 && d.pageView6);
    QCOMPARE(d.standardDelete, 0);
    // With no colours in the file, marked is red and unmarked is light grey.
    QCOMPARE(d.marked(), QColor(255, 0, 0));
    QCOMPARE(d.unmarked(), QColor(192, 192, 192));
    QCOMPARE(s.internal.pageKeysScroll, quint8(1));
    QCOMPARE(s.global.copies, qint16(1));
    QCOMPARE(s.global.pagesPerSheet, quint8(1));
    QCOMPARE(s.global.sheetBorder, quint8(1));
    QCOMPARE(s.internal.forwardOrder, quint8(1));
}

void TestUserDefaults::fallback_data()
{
    QTest::addColumn<QStringList>("ini");
    QTest::addColumn<int>("step");
    QTest::addColumn<QString>("views"); // 2-, 4-, 6-page views as "1"/"0"
    QTest::addColumn<int>("sequence");
    QTest::addColumn<int>("defaultSize");
    QTest::addColumn<int>("scroll");

    // For each key, a value in the report's section wins over one in PrintPreview15, which wins
    // over the built-in value. In "report only", OptionSequence and DefaultSize, which the report
    // lacks, fall through to the built-in 1.
    QTest::newRow("built-in") << QStringList{} << 10 << "111" << 1 << 1 << 1;
    QTest::newRow("global only") << QStringList{"PrintPreview15/ZoomStepSize=25", "PrintPreview15/PageView=010",
                                                "PrintPreview15/OptionSequence=3", "PrintPreview15/DefaultSize=150",
                                                "PrintPreview15/ScrollPage=0"}
                                 << 25 << "010" << 3 << 150 << 0;
    QTest::newRow("report over global") << QStringList{"PrintPreview15/ZoomStepSize=25",
                                                       "PrintPreview15/PageView=010",
                                                       "PrintPreview15/OptionSequence=3",
                                                       "PrintPreview15/DefaultSize=150",
                                                       "PrintPreview15/ScrollPage=0",
                                                       "Stock15/ZoomStepSize=50",
                                                       "Stock15/PageView=101",
                                                       "Stock15/OptionSequence=2",
                                                       "Stock15/DefaultSize=2",
                                                       "Stock15/ScrollPage=1"}
                                        << 50 << "101" << 2 << 2 << 1;
    QTest::newRow("report only") << QStringList{"Stock15/ZoomStepSize=20", "Stock15/PageView=001",
                                                "Stock15/ScrollPage=0"}
                                 << 20 << "001" << 1 << 1 << 0;
    // Another report's section is never read when "Stock15" is loaded.
    QTest::newRow("other report ignored")
        << QStringList{"Other15/ZoomStepSize=20", "Other15/PageView=000", "Other15/OptionSequence=4"} << 10 << "111"
        << 1 << 1 << 1;
    // PageView digits stand for the 2-, 4- and 6-page views in that order, and digits absent from
    // a short text count as off, so "1" gives "100".
    QTest::newRow("short view text") << QStringList{"PrintPreview15/PageView=1"} << 10 << "100" << 1 << 1 << 1;
}

void TestUserDefaults::fallback()
{
    QFETCH(QStringList, ini);
    QFETCH(int, step);
    QFETCH(QString, views);
    QFETCH(int, sequence);
    QFETCH(int, defaultSize);
    QFETCH(int, scroll);
    QTemporaryDir dir;
    PreviewSession s;
    s.global.userIniFile = writeIni(dir, ini);
    const PreviewViewDefaults d = loadUserDefaults(s, QStringLiteral("Stock15"));
    QCOMPARE(d.zoomStepSize, step);
    // Each bool prints as 0 or 1, giving the same three-digit form as the views column.
    const QString shown = QString::number(d.pageView2) + QString::number(d.pageView4) + QString::number(d.pageView6);
    QCOMPARE(shown, views);
    QCOMPARE(d.optionSequence, sequence);
    QCOMPARE(d.defaultSize, defaultSize);
    QCOMPARE(int(s.internal.pageKeysScroll), scroll);
}

void TestUserDefaults::printDefaults_data()
{
    QTest::addColumn<bool>("keepCallerPrint");
    QTest::addColumn<int>("destination");
    QTest::addColumn<bool>("loaded");
    // The printing options are loaded from the report section except when the caller keeps its own
    // print options and the report goes straight to the printer.
    QTest::newRow("preview") << false << int(DestinationPreview) << true;
    QTest::newRow("printed at once") << false << int(DestinationPrint) << true;
    QTest::newRow("caller's print, previewed") << true << int(DestinationPreview) << true;
    QTest::newRow("caller's print, printed at once") << true << int(DestinationPrint) << false;
}

void TestUserDefaults::printDefaults()
{
    QFETCH(bool, keepCallerPrint);
    QFETCH(int, destination);
    QFETCH(bool, loaded);
    QTemporaryDir dir;
    PreviewSession s;
    // Every value here differs from the session values set below, so each option that gets loaded
    // shows as a change.
    s.global.userIniFile = writeIni(dir, {"Stock15/Copies=3", "Stock15/ReverseOrder=1", "Stock15/CollateCopies=1",
                                          "Stock15/Duplex=1", "Stock15/UpOption=2", "Stock15/BorderOption=3"});
    s.internal.keepCallerPrintOptions = keepCallerPrint;
    s.global.destination = quint8(destination);
    s.global.copies = 5;
    s.global.pagesPerSheet = 1;
    s.global.sheetBorder = 1;
    s.internal.forwardOrder = 1;
    loadUserDefaults(s, QStringLiteral("Stock15"));
    QCOMPARE(s.global.copies, qint16(loaded ? 3 : 5));
    // ReverseOrder=1 is kept inverted in the session, as forwardOrder 0.
    QCOMPARE(s.internal.forwardOrder, quint8(loaded ? 0 : 1));
    QCOMPARE(s.internal.collate, quint8(loaded ? 1 : 0));
    QCOMPARE(s.internal.duplex, quint8(loaded ? 1 : 0));
    QCOMPARE(s.global.pagesPerSheet, quint8(loaded ? 2 : 1));
    QCOMPARE(s.global.sheetBorder, quint8(loaded ? 3 : 1));
}

void TestUserDefaults::heldToTheControls_data()
{
    QTest::addColumn<QString>("entry"); // as a hand-edited file holds it
    QTest::addColumn<QString>("value"); // what takes it
    QTest::addColumn<int>("loaded");
    // Copies are held to 1..999. 4294967298 is 2 past 2^32, so a value cut to 32 bits would have
    // read as 2, yet it is held to 999 like any other number above the box.
    QTest::newRow("copies beyond the box") << "Stock15/Copies=70000"
                                           << "copies" << 999;
    QTest::newRow("copies beyond 32 bits") << "Stock15/Copies=4294967298"
                                           << "copies" << 999;
    QTest::newRow("no copies") << "Stock15/Copies=0"
                               << "copies" << 1;
    QTest::newRow("copies below none") << "Stock15/Copies=-3"
                                       << "copies" << 1;
    // A checkbox value counts as checked when it is nonzero and is stored as 1; 256 would have
    // read as 0 if only its low byte were kept.
    QTest::newRow("collate checked as 256") << "Stock15/CollateCopies=256"
                                            << "collate" << 1;
    QTest::newRow("duplex checked as -1") << "Stock15/Duplex=-1"
                                          << "duplex" << 1;
    QTest::newRow("scrolling checked as 256") << "Stock15/ScrollPage=256"
                                              << "scroll" << 1;
    // 258 names no up option, even though its low byte, 2, would. An up option outside the choices
    // falls back to 1, and border 0 does the same.
    QTest::newRow("no such up option") << "Stock15/UpOption=258"
                                       << "up" << 1;
    QTest::newRow("no such border") << "Stock15/BorderOption=0"
                                    << "border" << 1;
    // Percentages outside 25..500 fall back to 100, and a zoom step that is not offered falls back
    // to 10.
    QTest::newRow("full page beyond 500 %") << "PrintPreview15/DefaultSize=100000"
                                            << "defaultSize" << 100;
    QTest::newRow("thumbnail zoom below 25 %") << "Thumb15/ZoomSize=7"
                                               << "zoomSize" << 100;
    QTest::newRow("zoom step not in the list") << "PrintPreview15/ZoomStepSize=1000"
                                               << "zoomStep" << 10;
    // markedColour packs red + 256 × green + 65536 × blue, as the window's colour test shows.
    // 16777216 is one past the largest such value, so the default red, 255, is taken.
    QTest::newRow("marked colour beyond RGB") << "Thumb15/Marked=16777216"
                                              << "marked" << 255;
}

// Each number the preview takes from the user INI file is held to what the
// control that sets it allows, whatever a hand-edited file holds.
void TestUserDefaults::heldToTheControls()
{
    QFETCH(QString, entry);
    QFETCH(QString, value);
    QFETCH(int, loaded);
    QTemporaryDir dir;
    PreviewSession s;
    s.global.userIniFile = writeIni(dir, {entry});
    const PreviewViewDefaults d = loadUserDefaults(s, QStringLiteral("Stock15"));
    // Each row writes one entry, so only the value that row names is checked; the other values
    // just hold whatever loading gives them.
    const QHash<QString, int> taken = {
        {"copies", s.global.copies},    {"collate", s.internal.collate},
        {"duplex", s.internal.duplex},  {"scroll", s.internal.pageKeysScroll},
        {"up", s.global.pagesPerSheet}, {"border", s.global.sheetBorder},
        {"defaultSize", d.defaultSize}, {"zoomSize", d.zoomSize},
        {"zoomStep", d.zoomStepSize},   {"marked", d.markedColour},
    };
    // This guards against a row naming a value the table does not hold, since QHash::value would
    // then compare a default 0.
    QVERIFY(taken.contains(value));
    QCOMPARE(taken.value(value), loaded);
}

QTEST_MAIN(TestUserDefaults)
#include "tst_userdefaults.moc"

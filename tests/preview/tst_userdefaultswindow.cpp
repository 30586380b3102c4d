// "View and Print Defaults" driven through its widgets: what it shows from
// the user INI file, what it writes there (report section or global
// sections), and its rules between controls.

#include "pvdest/pvdest.h"
#include "pvdest/userdefaultswindow.h"
#include "pvmain/userdefaults.h"

#include "dialogscript.h"
#include "pvbase/userinivalues.h"
#include "pvdest/checkedspinbox.h"
#include "runtime/inifile.h"
#include "screenshots.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

namespace {

// This is the report section the window writes its own values to, spelled as in the entries below.
const QString Report = QStringLiteral("Stock list15");

// "section/key=value" entries written to a fresh INI file at `path`.
void writeIni(const QString &path, const QStringList &entries)
{
    // Entries split as in the format above: the section comes before the first '/', and the key
    // runs up to the first '='. A failed write marks the test as failed, but QVERIFY returns only
    // from this helper.
    QFile::remove(path);
    IniFile ini(path);
    for (const QString &e : entries) {
        const qsizetype slash = e.indexOf(QLatin1Char('/'));
        const qsizetype eq = e.indexOf(QLatin1Char('='));
        QVERIFY(ini.setValue(e.left(slash), e.mid(slash + 1, eq - slash - 1), e.mid(eq + 1)));
    }
}

// Types `text` over the entry of a spin box and leaves it with Tab.
void enter(QAbstractSpinBox *box, const QString &text)
{
    // The box gets the focus first so the key clicks reach it. selectAll makes the typed text
    // replace the old value, and Tab makes the box finish editing. That is when an out-of-range
    // entry gets replaced, as the percentages and copies tests show.
    box->setFocus(Qt::OtherFocusReason);
    box->selectAll();
    QTest::keyClicks(box, text);
    QTest::keyClick(box, Qt::Key_Tab);
}

// The fixture owns a temporary directory for the test's whole life. The INI file is created only
// when entries are given, so a test can check whether the window wrote the file at all.
struct Fixture
{
    QTemporaryDir dir;
    PreviewSession s;
    QString path;

    explicit Fixture(bool landscape = false, const QStringList &ini = {})
    {
        path = dir.filePath(QStringLiteral("user.ini"));
        if (!ini.isEmpty())
            writeIni(path, ini);
        s.global.userIniFile = path;
        s.global.copies = 1;
        // landscape decides which Image Size tab the window offers and which *Land keys it reads
        // and writes.
        s.internal.landscape = landscape;
        // 1 enables the 2- and 3-up printing options; printingTabRules sets 0 to see them
        // disabled.
        s.internal.offerPagesPerSheet = 1;
    }
};

// This fails on the first visible control whose accessible name is blank. Controls on tabs that
// are not shown are not visible to the window, so they are skipped.
void verifyNamed(QWidget *window)
{
    for (QWidget *w : window->findChildren<QWidget *>()) {
        const bool control = qobject_cast<QAbstractButton *>(w) || qobject_cast<QComboBox *>(w)
                             || qobject_cast<QTabWidget *>(w) || qobject_cast<QPlainTextEdit *>(w)
                             || (qobject_cast<QAbstractSpinBox *>(w));
        if (control && w->isVisibleTo(window))
            QVERIFY2(
                !w->accessibleName().trimmed().isEmpty(),
                qPrintable(
                    QStringLiteral("a %1 has no accessible name").arg(QLatin1String(w->metaObject()->className()))));
    }
}

} // namespace

// The tests drive UserDefaultsWindow through its accessors, then compare the INI file,
// loadUserDefaults and the PreviewSession it edits.
class TestUserDefaultsWindow : public QObject
{
    Q_OBJECT
private slots:
    void blankSectionOpensNothing();
    void showsWhatIsSaved_data();
    void showsWhatIsSaved();
    void writes_data();
    void writes();
    void globalSaveReachesOtherReports();
    void cancelRestoresCopies();
    void percentages_data();
    void percentages();
    void invalidCopiesGiveTheFormerNumber();
    void controlsTakeWhatTheFileKeeps_data();
    void controlsTakeWhatTheFileKeeps();
    void hints_data();
    void hints();
    void colour();
    void printingTabRules();
    void startingViewsFollowTheViews();
    void unwritableFileIsReported();
    void everyTabNamedAndUncut();
};

void TestUserDefaultsWindow::blankSectionOpensNothing()
{
    Fixture f;
    // A title of blanks gives the window no section to write to: the file is never created.
    QVR_USERDEFAULTS(f.s, QStringLiteral("   "), QStringLiteral("P"));
    QVERIFY(!QFile::exists(f.path));
}

void TestUserDefaultsWindow::showsWhatIsSaved_data()
{
    QTest::addColumn<bool>("landscape");
    QTest::addColumn<QStringList>("ini");
    QTest::addColumn<QString>("views");
    QTest::addColumn<int>("start");
    QTest::addColumn<QString>("step");
    QTest::addColumn<int>("fullPage");    // radio 1..3
    QTest::addColumn<int>("fullPercent"); // shown in the spin box
    QTest::addColumn<int>("thumb");       // radio 1..2
    QTest::addColumn<int>("thumbPercent");
    QTest::addColumn<bool>("scroll");

    // With no entries, every view is on and the first start option is chosen. Full page and
    // thumbnail zoom are on option 1 with 100 shown, and scrolling is on.
    QTest::newRow("never configured") << false << QStringList{} << "111" << 1 << "5" << 1 << 100 << 1 << 100 << true;
    QTest::newRow("global values") << false
                                   << QStringList{"PrintPreview15/PageView=011",    "PrintPreview15/OptionSequence=3",
                                                  "PrintPreview15/ZoomStepSize=25", "PrintPreview15/DefaultSize=2",
                                                  "Thumb15/ZoomSize=250",           "PrintPreview15/ScrollPage=0"}
                                   << "011" << 3 << "25" << 2 << 100 << 2 << 250 << false;
    // DefaultSize 1 and 2 pick the first two full-page options. Any other value picks Percentage,
    // and 0 there shows the default 100.
    QTest::newRow("report over global")
        << false
        << QStringList{"PrintPreview15/PageView=011",   "PrintPreview15/ZoomStepSize=25", "PrintPreview15/ScrollPage=0",
                       "Stock list15/PageView=100",     "Stock list15/ZoomStepSize=50",   "Stock list15/DefaultSize=0",
                       "Stock list15/OptionSequence=2", "Stock list15/ScrollPage=1"}
        << "100" << 2 << "50" << 3 << 100 << 1 << 100 << true;
    // In landscape only the *Land keys count. The global DefaultSizeLand=175 shows as Percentage
    // 175, the report's portrait DefaultSize=2 is ignored, and ZoomSizeLand=0 picks the thumbnail
    // percentage at 100.
    QTest::newRow("landscape sizes") << true
                                     << QStringList{"PrintPreview15/DefaultSizeLand=175", "Stock list15/ZoomSizeLand=0",
                                                    "Stock list15/DefaultSize=2"}
                                     << "111" << 1 << "5" << 3 << 175 << 2 << 100 << true;
    // A file edited by hand: each value as the preview takes it.
    QTest::newRow("beyond the controls") << false << QStringList{"PrintPreview15/OptionSequence=9",
                                                                 "PrintPreview15/ZoomStepSize=1000",
                                                                 "Stock list15/DefaultSize=100000",
                                                                 "Thumb15/ZoomSize=7",
                                                                 "Stock list15/ScrollPage=256",
                                                                 "Stock list15/UpOption=7",
                                                                 "Stock list15/BorderOption=0"}
                                         << "111" << 1 << "5" << 3 << 100 << 2 << 100 << true;
}

void TestUserDefaultsWindow::showsWhatIsSaved()
{
    QFETCH(bool, landscape);
    QFETCH(QStringList, ini);
    QFETCH(QString, views);
    QFETCH(int, start);
    QFETCH(QString, step);
    QFETCH(int, fullPage);
    QFETCH(int, fullPercent);
    QFETCH(int, thumb);
    QFETCH(int, thumbPercent);
    QFETCH(bool, scroll);

    Fixture f(landscape, ini);
    // Copies are set after the fixture, so the Printing tab is seen to take the session's copies
    // rather than a value from the file.
    f.s.global.copies = 4;
    UserDefaultsWindow w(f.s, Report);
    w.show();
    QCOMPARE(w.windowTitle(), QStringLiteral("View and Print Defaults"));
    // The window opens on the General tab with the global-save box unchecked, whatever the file
    // holds.
    QCOMPARE(w.sheet()->currentIndex(), int(UserDefaultsWindow::General));
    QVERIFY(!w.saveGlobalBox()->isChecked());
    QString shownViews;
    for (int k = 0; k < 3; ++k)
        shownViews += w.pageViewBox(k)->isChecked() ? QLatin1Char('1') : QLatin1Char('0');
    QCOMPARE(shownViews, views);
    QVERIFY(w.startOption(start)->isChecked());
    QCOMPARE(w.zoomStep()->currentText(), step);
    QCOMPARE(w.scrollBox()->isChecked(), scroll);
    // Opening the window also copies the scrolling choice into the session.
    QCOMPARE(f.s.internal.pageKeysScroll, quint8(scroll));

    // Only the Image Size tab of the report's orientation is offered.
    QVERIFY(w.sheet()->isTabVisible(landscape ? UserDefaultsWindow::ImageSizeLandscape
                                              : UserDefaultsWindow::ImageSizePortrait));
    QVERIFY(!w.sheet()->isTabVisible(landscape ? UserDefaultsWindow::ImageSizePortrait
                                               : UserDefaultsWindow::ImageSizeLandscape));
    // The full-page percentage is editable only with option 3, and the thumbnail percentage only
    // with option 2.
    QVERIFY(w.fullPageOption(landscape, fullPage)->isChecked());
    QCOMPARE(w.fullPagePercent(landscape)->value(), fullPercent);
    QCOMPARE(w.fullPagePercent(landscape)->isEnabled(), fullPage == 3);
    QVERIFY(w.thumbZoomOption(landscape, thumb)->isChecked());
    QCOMPARE(w.thumbZoomPercent(landscape)->value(), thumbPercent);
    QCOMPARE(w.thumbZoomPercent(landscape)->isEnabled(), thumb == 2);

    // The copies the report has now; its other printing options as saved.
    QCOMPARE(w.copies()->value(), 4);
    // No row holds usable printing entries, so 1-up and the first border option are checked.
    QVERIFY(w.upOption(1)->isChecked());
    QVERIFY(w.borderOption(1)->isChecked());
}

void TestUserDefaultsWindow::writes_data()
{
    QTest::addColumn<bool>("landscape");
    QTest::addColumn<bool>("global");
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QStringList>("absent");

    // Always the report's own: the printing options; always global: the
    // marked colour and single-page delete.
    const QStringList always
        = {"Stock list15/Copies=3", "Stock list15/ReverseOrder=1",    "Stock list15/CollateCopies=1",
           "Stock list15/Duplex=0", "Stock list15/UpOption=2",        "Stock list15/BorderOption=2",
           "Thumb15/Marked=255",    "PrintPreview15/StandardDelete=1"};
    // The user chose: views 2 and 6, start with 2 pages, step 20, no
    // scrolling, full page at 150 %, thumbnail zoom best fit.
    QTest::newRow("portrait, report") << false << false
                                      << always
                                             + QStringList{"Stock list15/ScrollPage=0",
                                                           "Stock list15/PageView=101",
                                                           "Stock list15/ZoomStepSize=20",
                                                           "Stock list15/OptionSequence=2",
                                                           "Stock list15/ZoomSize=1",
                                                           "Stock list15/DefaultSize=150",
                                                           "Stock list15/ZoomSizeLand=300",
                                                           "Stock list15/DefaultSizeLand=2",
                                                           "PrintPreview15/ZoomStepSize=10",
                                                           "PrintPreview15/PageView=111",
                                                           "Thumb15/ZoomSize=400"}
                                      << QStringList{"PrintPreview15/ScrollPage", "PrintPreview15/OptionSequence",
                                                     "PrintPreview15/DefaultSize"};
    // For a global save, the view values go to PrintPreview15 and Thumb15. The report's view keys
    // are removed so they no longer win over the global ones, while its landscape sizes remain.
    QTest::newRow("portrait, global")
        << false << true
        << always
               + QStringList{"PrintPreview15/ScrollPage=0", "PrintPreview15/PageView=101",
                             "PrintPreview15/ZoomStepSize=20", "PrintPreview15/OptionSequence=2", "Thumb15/ZoomSize=1",
                             "PrintPreview15/DefaultSize=150",
                             // the other orientation's values as the window read them
                             "Thumb15/ZoomSizeLand=300", "PrintPreview15/DefaultSizeLand=2",
                             "Stock list15/ZoomSizeLand=300", "Stock list15/DefaultSizeLand=2"}
        << QStringList{"Stock list15/ScrollPage",     "Stock list15/PageView", "Stock list15/ZoomStepSize",
                       "Stock list15/OptionSequence", "Stock list15/ZoomSize", "Stock list15/DefaultSize"};
    // Landscape writes the *Land keys of the tab shown and writes back the portrait sizes as read.
    QTest::newRow("landscape, report")
        << true << false << always + QStringList{"Stock list15/ScrollPage=0",     "Stock list15/PageView=101",
                                                 "Stock list15/ZoomStepSize=20",  "Stock list15/OptionSequence=2",
                                                 "Stock list15/ZoomSizeLand=1",   "Stock list15/DefaultSizeLand=150",
                                                 "Stock list15/ZoomSize=200",     "Stock list15/DefaultSize=2",
                                                 "PrintPreview15/ZoomStepSize=10"}
        << QStringList{"PrintPreview15/ScrollPage", "PrintPreview15/DefaultSizeLand"};
    // For a landscape global save, the global sections get both orientations, and the report loses
    // its views and its landscape sizes.
    QTest::newRow("landscape, global") << true << true
                                       << always
                                              + QStringList{"PrintPreview15/ScrollPage=0",
                                                            "PrintPreview15/PageView=101",
                                                            "PrintPreview15/ZoomStepSize=20",
                                                            "PrintPreview15/OptionSequence=2", "Thumb15/ZoomSizeLand=1",
                                                            "PrintPreview15/DefaultSizeLand=150",
                                                            "Thumb15/ZoomSize=200", "PrintPreview15/DefaultSize=2",
                                                            // the report keeps its portrait sizes
                                                            "Stock list15/ZoomSize=200", "Stock list15/DefaultSize=2"}
                                       << QStringList{"Stock list15/ScrollPage",   "Stock list15/PageView",
                                                      "Stock list15/ZoomStepSize", "Stock list15/OptionSequence",
                                                      "Stock list15/ZoomSizeLand", "Stock list15/DefaultSizeLand"};
}

void TestUserDefaultsWindow::writes()
{
    QFETCH(bool, landscape);
    QFETCH(bool, global);
    QFETCH(QStringList, present);
    QFETCH(QStringList, absent);

    // The file starts with values in both the report and the global sections, plus another report
    // whose PageView must come through untouched.
    Fixture f(landscape, {"PrintPreview15/ZoomStepSize=10", "PrintPreview15/PageView=111", "Thumb15/ZoomSize=400",
                          "Stock list15/ScrollPage=1", "Stock list15/PageView=111", "Stock list15/ZoomStepSize=10",
                          "Stock list15/OptionSequence=1", "Stock list15/ZoomSize=200", "Stock list15/ZoomSizeLand=300",
                          "Stock list15/DefaultSize=2", "Stock list15/DefaultSizeLand=2", "Other15/PageView=000"});
    UserDefaultsWindow w(f.s, Report);
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));

    // Unchecking the 4-page view turns 111 into 101. Start option 2 writes OptionSequence=2,
    // unchecking scrolling gives ScrollPage=0, and the delete box gives StandardDelete=1.
    w.pageViewBox(1)->click();
    w.startOption(2)->click();
    w.zoomStep()->setCurrentText(QStringLiteral("20"));
    w.scrollBox()->click();
    w.disableDeleteBox()->click();

    // The tab is selected first so its controls are visible and can take the focus that enter()
    // needs.
    w.selectTab(landscape ? UserDefaultsWindow::ImageSizeLandscape : UserDefaultsWindow::ImageSizePortrait);
    w.fullPageOption(landscape, 3)->click();
    // Option 3 with 150 writes 150 to DefaultSize or DefaultSizeLand, while thumbnail option 1
    // writes a zoom size of 1.
    enter(w.fullPagePercent(landscape), QStringLiteral("150"));
    w.thumbZoomOption(landscape, 1)->click();

    w.selectTab(UserDefaultsWindow::Printing);
    enter(w.copies(), QStringLiteral("3"));
    w.upOption(2)->click();
    w.borderOption(2)->click();
    // Collate and reverse start off, so each click writes 1; duplex is never clicked and stays 0.
    w.collateBox()->click();
    w.reverseBox()->click();

    w.selectTab(UserDefaultsWindow::General);
    // The global-save box is hidden on the Printing tab, so the test goes back to General before
    // clicking it.
    if (global)
        w.saveGlobalBox()->click();
    w.okButton()->click();
    QVERIFY(!w.isVisible());
    QCOMPARE(w.result(), int(QDialog::Accepted));
    // OK keeps the entered copies in the session.
    QCOMPARE(f.s.global.copies, qint16(3));

    const IniFile ini(f.path);
    for (const QString &e : present) {
        const qsizetype slash = e.indexOf(QLatin1Char('/'));
        const qsizetype eq = e.indexOf(QLatin1Char('='));
        // The entry is appended to both sides so a failed comparison names it. The placeholder
        // default makes an absent key differ from any expected value.
        QCOMPARE(ini.value(e.left(slash), e.mid(slash + 1, eq - slash - 1), QStringLiteral("<missing>")) + " " + e,
                 e.mid(eq + 1) + " " + e);
    }
    for (const QString &e : absent) {
        const qsizetype slash = e.indexOf(QLatin1Char('/'));
        // Absent entries carry no '=', so everything after the '/' is the key.
        QVERIFY2(!ini.contains(e.left(slash), e.mid(slash + 1)), qPrintable(e));
    }
    // A save from one report leaves another report's section as it was.
    QCOMPARE(ini.value(QStringLiteral("Other15"), QStringLiteral("PageView")), QStringLiteral("000"));
}

// Saved as global defaults from a report that had values of its own: the
// preview of that report and of any other report without values of its own
// starts from the global choice.
void TestUserDefaultsWindow::globalSaveReachesOtherReports()
{
    // The report starts with its own step of 50 and only the 2-page view.
    Fixture f(false, {"Stock list15/ZoomStepSize=50", "Stock list15/PageView=100"});
    UserDefaultsWindow w(f.s, Report);
    w.show();
    QCOMPARE(w.zoomStep()->currentText(), QStringLiteral("50"));
    w.zoomStep()->setCurrentText(QStringLiteral("25"));
    // Checking the 6-page view gives 101.
    w.pageViewBox(2)->click();
    w.saveGlobalBox()->click();
    w.okButton()->click();
    QVERIFY(!w.isVisible());

    // Had the report kept its own keys, loading it would still give 50 and 100. Both sections
    // giving 25 and 101 shows those keys were removed and the global values read.
    for (const QString &section : {Report, QStringLiteral("Other15")}) {
        const PreviewViewDefaults d = loadUserDefaults(f.s, section);
        QCOMPARE(d.zoomStepSize, 25);
        QVERIFY(d.pageView2);
        QVERIFY(!d.pageView4);
        QVERIFY(d.pageView6);
    }
}

void TestUserDefaultsWindow::cancelRestoresCopies()
{
    Fixture f;
    f.s.global.copies = 2;
    UserDefaultsWindow w(f.s, Report);
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    w.selectTab(UserDefaultsWindow::Printing);
    // The copies box writes to the session as soon as it is left, so 5 is there before either OK
    // or Cancel.
    enter(w.copies(), QStringLiteral("5"));
    QCOMPARE(f.s.global.copies, qint16(5));
    w.upOption(3)->click();
    // Cancel puts the copies back to 2 and writes nothing; the fixture had no entries, so the file
    // does not even exist.
    w.cancelButton()->click();
    QVERIFY(!w.isVisible());
    QCOMPARE(f.s.global.copies, qint16(2));
    QVERIFY(!QFile::exists(f.path));
}

void TestUserDefaultsWindow::percentages_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("shown");
    // 25..500 are taken. Anything outside, zero included, gives 100 rather than the value the box
    // held before.
    QTest::newRow("in range") << "250" << 250;
    QTest::newRow("lowest") << "25" << 25;
    QTest::newRow("highest") << "500" << 500;
    QTest::newRow("zero") << "0" << 100;
    QTest::newRow("below") << "20" << 100;
    QTest::newRow("above") << "600" << 100;
}

void TestUserDefaultsWindow::percentages()
{
    QFETCH(QString, typed);
    QFETCH(int, shown);
    Fixture f;
    UserDefaultsWindow w(f.s, Report);
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    w.selectTab(UserDefaultsWindow::ImageSizePortrait);
    CheckedSpinBox *full = w.fullPagePercent(false);
    CheckedSpinBox *thumb = w.thumbZoomPercent(false);
    // With the default option 1, the box is disabled and shows 100.
    QVERIFY(!full->isEnabled());
    QCOMPARE(full->value(), 100);

    // Choosing Percentage enables the box and moves the focus there.
    w.fullPageOption(false, 3)->click();
    QVERIFY(full->isEnabled());
    QVERIFY(full->hasFocus());
    enter(full, typed);
    QCOMPARE(full->value(), shown);
    w.thumbZoomOption(false, 2)->click();
    QVERIFY(thumb->hasFocus());
    enter(thumb, typed);
    QCOMPARE(thumb->value(), shown);

    // Another choice disables it again.
    w.fullPageOption(false, 2)->click();
    QVERIFY(!full->isEnabled());

    // Full page ends on option 2, so DefaultSize is 2 whatever was typed. The thumbnail stays on
    // Percentage, so ZoomSize is the number the box shows.
    w.okButton()->click();
    const IniFile ini(f.path);
    QCOMPARE(ini.value(Report, QStringLiteral("DefaultSize")), QStringLiteral("2"));
    QCOMPARE(ini.value(Report, QStringLiteral("ZoomSize")), QString::number(shown));
}

void TestUserDefaultsWindow::invalidCopiesGiveTheFormerNumber()
{
    Fixture f;
    f.s.global.copies = 3;
    UserDefaultsWindow w(f.s, Report);
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    w.selectTab(UserDefaultsWindow::Printing);
    // The former number is the one the window opened with: after 7 has been taken, entering 0
    // gives back 3, not 7, and 3 is what gets saved.
    enter(w.copies(), QStringLiteral("7"));
    QCOMPARE(w.copies()->value(), 7);
    enter(w.copies(), QStringLiteral("0"));
    QCOMPARE(w.copies()->value(), 3);
    w.okButton()->click();
    QCOMPARE(IniFile(f.path).value(Report, QStringLiteral("Copies")), QStringLiteral("3"));
}

void TestUserDefaultsWindow::controlsTakeWhatTheFileKeeps_data()
{
    // box indexes the boxes array below, and kind is the INI value that box sets.
    QTest::addColumn<int>("box"); // 0 copies, 1 preset zoom, 2 thumb zoom
    QTest::addColumn<UserIniValue>("kind");
    QTest::newRow("copies") << 0 << UserIniValue::Copies;
    QTest::newRow("preset zoom") << 1 << UserIniValue::FullPageSize;
    QTest::newRow("thumb zoom") << 2 << UserIniValue::ThumbZoomSize;
}

// A number the window takes is one the INI file keeps when read back, and
// one just outside it is not; the zoom steps listed are those it keeps.
void TestUserDefaultsWindow::controlsTakeWhatTheFileKeeps()
{
    QFETCH(int, box);
    QFETCH(UserIniValue, kind);
    Fixture f;
    UserDefaultsWindow w(f.s, Report);
    // The window is never shown here, since the boxes and the zoom list exist as soon as it is
    // built, the landscape thumbnail box included.
    CheckedSpinBox *const boxes[] = {w.copies(), w.fullPagePercent(false), w.thumbZoomPercent(true)};
    const CheckedSpinBox *b = boxes[box];
    QVERIFY(b->low() < b->high());
    // For these four numbers, the two ends and one past each, heldUserValue must return v
    // unchanged exactly when the box accepts it.
    for (const int v : {b->low() - 1, b->low(), b->high(), b->high() + 1}) {
        const bool taken = v >= b->low() && v <= b->high();
        QVERIFY2((heldUserValue(kind, v, 0) == v) == taken, qPrintable(QString::number(v)));
    }

    QStringList kept;
    // Every step from 1 to 1000 that the file keeps, in ascending order, must match the
    // drop-down's items in their order.
    for (int step = 1; step <= 1000; ++step)
        if (heldUserValue(UserIniValue::ZoomStep, step, 0) == step)
            kept << QString::number(step);
    QStringList listed;
    for (int k = 0; k < w.zoomStep()->count(); ++k)
        listed << w.zoomStep()->itemText(k);
    QCOMPARE(listed, kept);
}

void TestUserDefaultsWindow::hints_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("control"); // accessible name
    QTest::addColumn<QString>("title");   // the start of the hint title
    QTest::addColumn<QString>("text");    // the start of the hint text

    // Hint texts use "\r\n" line breaks, and both title and text are compared by their start only.
    QTest::newRow("4-page view") << int(UserDefaultsWindow::General) << "Include 4 page thumbnail view"
                                 << "Indicate which views to activate"
                                 << "Checking this option will allow use of the 4 page thumbnail view.\r\n\r\nThe "
                                    "options for 2, 4 and 6";
    QTest::newRow("zoom step") << int(UserDefaultsWindow::General) << "Zoom step (%)"
                               << "Indicate which views"
                               << "You may select a zoom step size";
    QTest::newRow("scrolling") << int(UserDefaultsWindow::General) << "Scroll image on PgUp / PgDn"
                               << "Indicate"
                               << "This option determines the behavior of PgDn and PgUp";
    QTest::newRow("global save") << int(UserDefaultsWindow::General) << "Save as global defaults"
                                 << "Indicate"
                                 << "Save all options, except printing options, as default";
    QTest::newRow("full height") << int(UserDefaultsWindow::ImageSizePortrait) << "Full Height"
                                 << "How would you prefer a full page"
                                 << "This option will fit the page into the available height";
    // The thumbnail zoom option has no hint of its own, so focusing it clears the text.
    QTest::newRow("thumb zoom: no hint") << int(UserDefaultsWindow::ImageSizePortrait) << "Best fit, no scroll"
                                         << "How would you prefer"
                                         << "";
    // Focusing the colour box shows the colour hint rather than a hint of the box's own.
    QTest::newRow("colour box keeps the colour hint") << int(UserDefaultsWindow::Colors) << "Marked"
                                                      << "Select the color to be used"
                                                      << "This option will determine the color of the marker";
    QTest::newRow("2up") << int(UserDefaultsWindow::Printing) << "2up (print 2 pages per page)"
                         << "Take care in setting these options.\r\n\r\nOn the next use"
                         << "This option prints two report \"pages\" on each physical page.";
    QTest::newRow("duplex") << int(UserDefaultsWindow::Printing) << "Duplex (print both sides)"
                            << "Take care"
                            << "This option permits printing both sides of paper.";
}

void TestUserDefaultsWindow::hints()
{
    QFETCH(int, tab);
    QFETCH(QString, control);
    QFETCH(QString, title);
    QFETCH(QString, text);
    Fixture f;
    UserDefaultsWindow w(f.s, Report);
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    // Something with a hint first, so that clearing shows.
    w.pageViewBox(0)->setFocus();
    QVERIFY(w.hintText().startsWith(QStringLiteral("Checking this option")));
    // Changing tab sets the hint title for that tab.
    w.selectTab(UserDefaultsWindow::Tab(tab));
    QVERIFY2(w.hintTitle().startsWith(title), qPrintable(w.hintTitle()));

    QWidget *target = nullptr;
    // Controls are found by accessible name among the visible ones only, so the same name on the
    // hidden Image Size tab is skipped; the last match is kept.
    for (QWidget *c : w.findChildren<QWidget *>())
        if (c->accessibleName() == control && c->isVisibleTo(&w))
            target = c;
    QVERIFY2(target, qPrintable(control));
    target->setFocus(Qt::TabFocusReason);
    QVERIFY(target->hasFocus());
    if (text.isEmpty())
        QCOMPARE(w.hintText(), QString());
    else
        QVERIFY2(w.hintText().startsWith(text), qPrintable(w.hintText()));

    // Reading the hint changes nothing.
    const QString before = w.hintText();
    // The focus moves to the hint pane itself, which must leave its text as it was.
    w.findChild<QPlainTextEdit *>()->setFocus();
    QCOMPARE(w.hintText(), before);
}

void TestUserDefaultsWindow::colour()
{
    Fixture f(false, {"Thumb15/Marked=65280"});
    // The first colour dialog answers a colour, and the second answers an invalid QColor, which
    // the window takes as cancelled.
    DialogScript script;
    script.answerColor(QColor(0, 128, 255));
    script.answerColor(QColor()); // cancelled
    UserDefaultsWindow w(f.s, Report);
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    // 65280 is green 255 alone, so the packing puts red in the low byte, then green, then blue.
    QCOMPARE(w.markedColour(), 65280);
    QCOMPARE(w.colourBox()->accessibleDescription(), QStringLiteral("Red 0, green 255, blue 0"));

    // Alt+M only on the Colors tab.
    QTest::keyClick(&w, Qt::Key_M, Qt::AltModifier);
    w.selectTab(UserDefaultsWindow::Colors);
    // On the Colors tab, the box opens the dialog once, titled Marked Color and starting from the
    // current green; the Alt+M before it opened nothing.
    w.colourBox()->click();
    QCOMPARE(script.asked().size(), 1);
    QCOMPARE(script.asked().constFirst().title, QStringLiteral("Marked Color"));
    QCOMPARE(script.asked().constFirst().color.start, QColor(0, 255, 0));
    // 0, 128, 255 packs as 255 × 65536 + 128 × 256 = 16744448, the number written to the file
    // below.
    QCOMPARE(w.markedColour(), 255 * 65536 + 128 * 256);
    QCOMPARE(w.colourBox()->accessibleDescription(), QStringLiteral("Red 0, green 128, blue 255"));
    // Alt+M now opens the second dialog, and its cancel leaves the colour unchanged.
    QTest::keyClick(&w, Qt::Key_M, Qt::AltModifier);
    QCOMPARE(script.asked().size(), 2);
    QCOMPARE(w.markedColour(), 255 * 65536 + 128 * 256);
    VERIFY_SCRIPT(script);

    w.okButton()->click();
    QCOMPARE(IniFile(f.path).value(QStringLiteral("Thumb15"), QStringLiteral("Marked")), QStringLiteral("16744448"));
    // Loading the written file gives back the chosen colour.
    QCOMPARE(loadUserDefaults(f.s, Report).marked(), QColor(0, 128, 255));
}

void TestUserDefaultsWindow::printingTabRules()
{
    // The file starts at 1-up with duplex on, which sets the first layout and collation pictures,
    // and border option 2 stays disabled with one page per sheet.
    Fixture f(false, {"Stock list15/UpOption=1", "Stock list15/Duplex=1"});
    UserDefaultsWindow w(f.s, Report);
    w.show();
    QVERIFY(w.saveGlobalBox()->isVisible());
    // The global-save box shows on General and Colors but not on Printing, whose options always go
    // to the report.
    w.selectTab(UserDefaultsWindow::Printing);
    QVERIFY(!w.saveGlobalBox()->isVisible());
    QCOMPARE(w.layoutPicture(), QStringLiteral("~1PD.ICO"));
    QCOMPARE(w.collationPicture(), QStringLiteral("~COLL0.BMP"));
    QVERIFY(!w.borderOption(2)->isEnabled());

    // Choosing 2-up enables the border options, and the layout picture follows the up option,
    // duplex and border choices.
    w.upOption(2)->click();
    w.borderOption(2)->click();
    QVERIFY(w.borderOption(2)->isEnabled());
    QCOMPARE(w.layoutPicture(), QStringLiteral("~2LD_BOX.ICO"));
    w.duplexBox()->click();
    QCOMPARE(w.layoutPicture(), QStringLiteral("~2L__BOX.ICO"));
    // The collation picture follows the boxes whatever the copies.
    w.collateBox()->click();
    w.reverseBox()->click();
    QCOMPARE(w.collationPicture(), QStringLiteral("~COLL1REV.BMP"));
    w.selectTab(UserDefaultsWindow::Colors);
    QVERIFY(w.saveGlobalBox()->isVisible());

    // With a session that offers no pages per sheet, only 1-up can be chosen and the border
    // options are off.
    Fixture noNUp;
    noNUp.s.internal.offerPagesPerSheet = 0;
    UserDefaultsWindow one(noNUp.s, Report);
    one.show();
    one.selectTab(UserDefaultsWindow::Printing);
    QVERIFY(one.upOption(1)->isEnabled());
    QVERIFY(!one.upOption(2)->isEnabled());
    QVERIFY(!one.upOption(3)->isEnabled());
    QVERIFY(!one.borderOption(1)->isEnabled());
}

void TestUserDefaultsWindow::startingViewsFollowTheViews()
{
    Fixture f;
    UserDefaultsWindow w(f.s, Report);
    w.show();
    // Start options 2, 3 and 4 belong to the 2-, 4- and 6-page views, and unchecking a view
    // disables its start option.
    for (int k = 0; k < 3; ++k) {
        QVERIFY(w.startOption(k + 2)->isEnabled());
        w.pageViewBox(k)->click();
        QVERIFY(!w.startOption(k + 2)->isEnabled());
    }
    // Start option 1 is still enabled with every view off, and checking the 4-page view again
    // enables option 3 again.
    QVERIFY(w.startOption(1)->isEnabled());
    w.pageViewBox(1)->click();
    QVERIFY(w.startOption(3)->isEnabled());
}

// A file that cannot be written is told as every settings file is: the
// file and the reason, and the window stays open with the choices made.
void TestUserDefaultsWindow::unwritableFileIsReported()
{
    Fixture f;
    const QString path = f.dir.filePath(QStringLiteral("locked.ini"));
    // A directory with the file's name makes the path impossible to write as a file.
    QVERIFY(QDir(f.dir.path()).mkdir(QStringLiteral("locked.ini")));
    f.s.global.userIniFile = path;
    DialogScript script;
    // The message box is answered with OK; its text names the error and the path.
    script.answerMessage(QStringLiteral("Settings Not Saved"), MessageAnswer::Ok);
    UserDefaultsWindow w(f.s, Report);
    w.show();
    w.okButton()->click();
    VERIFY_SCRIPT(script);
    QVERIFY(w.isVisible());
    QCOMPARE(script.asked().constFirst().text,
             QStringLiteral("Error: (Access Denied) saving the settings in %1.").arg(path));
}

// Each tab as a user sees it: every control named and inside the window.
void TestUserDefaultsWindow::everyTabNamedAndUncut()
{
    // Both orientations are covered, since each shows a different Image Size tab.
    for (bool landscape : {false, true}) {
        Fixture f(landscape);
        UserDefaultsWindow w(f.s, Report);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        for (int t = 0; t < w.sheet()->count(); ++t) {
            // The other orientation's Image Size tab is hidden and skipped.
            if (!w.sheet()->isTabVisible(t))
                continue;
            w.selectTab(UserDefaultsWindow::Tab(t));
            verifyNamed(&w);
            for (QWidget *c : w.sheet()->currentWidget()->findChildren<QWidget *>()) {
                // The parts of a spin box or drop-down list are its own business.
                if (!c->isVisibleTo(&w) || qobject_cast<QAbstractSpinBox *>(c->parentWidget())
                    || qobject_cast<QComboBox *>(c->parentWidget()))
                    continue;
                // Each visible control must lie inside the window and be at least its minimum size
                // hint in both directions.
                const QRect r(c->mapTo(&w, QPoint(0, 0)), c->size());
                QVERIFY2(w.rect().contains(r), qPrintable(c->accessibleName()));
                QVERIFY2(c->width() >= c->minimumSizeHint().width() && c->height() >= c->minimumSizeHint().height(),
                         qPrintable(QStringLiteral("%1 %2x%3 < %4x%5")
                                        .arg(c->accessibleName() + QLatin1Char(' ')
                                             + QLatin1String(c->metaObject()->className()))
                                        .arg(c->width())
                                        .arg(c->height())
                                        .arg(c->minimumSizeHint().width())
                                        .arg(c->minimumSizeHint().height())));
            }
            // One picture is saved per visible tab, named by orientation and tab index, such as
            // defaults-port-0.png.
            QVERIFY(saveScreenshot(&w, QStringLiteral("defaults-%1-%2.png").arg(landscape ? "land" : "port").arg(t)));
        }
    }
}

QTEST_MAIN(TestUserDefaultsWindow)
#include "tst_userdefaultswindow.moc"

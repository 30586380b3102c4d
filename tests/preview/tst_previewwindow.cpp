// The preview window driven through its widgets and keys on a report of 50
// pages: views, zoom, marks, deletion, leaving, printing, search; and the
// geometry of its views.

#include "drainevents.h"
#include "pvmain/pageactions.h"
#include "pvmain/previewviews.h"
#include "pvmain/previewwindow.h"
#include "pvmain/pvmain.h"
#include "pvmain/userdefaults.h"
#include "support_previewpages.h"

#include "dialogscript.h"
#include "framework/globalprinter.h"
#include "layoutcheck.h"
#include "modalwatch.h"
#include "pvdest/destwindow.h"
#include "pvdest/previewdialogs.h"
#include "pvdest/userdefaultswindow.h"
#include "screenreadercheck.h"
#include "screenshots.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <qtestspontaneevent.h>

#include <functional>
#include <memory>

using B = PreviewWindow;

namespace {

// Types over the entry of a box and leaves it, as a user would.
void typeInto(QAbstractSpinBox *box, const QString &text)
{
    // The focus comes first so the typed keys reach this box.
    box->setFocus();
    // Selecting the entry makes the typed text replace the value already there instead of adding
    // to it.
    box->selectAll();
    QTest::keyClicks(box, text);
    // Tab moves the focus on, which ends the editing, so the box holds the typed value before OK
    // is clicked.
    QTest::keyClick(box, Qt::Key_Tab);
}

QString pdfText(const QString &pdf)
{
    QProcess p;
    // pdftotext writes the PDF's text to standard output when given "-" as its output file.
    p.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    // Waits up to 60 seconds; if the tool cannot run, the output is empty and so are the markers
    // taken from it.
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

QString markers(const QString &text)
{
    QStringList found;
    // Each PAGE followed by digits yields its digits, in the order the text holds them: "PAGE3 ...
    // PAGE5" gives "3 5".
    auto it = QRegularExpression(QStringLiteral("PAGE(\\d+)")).globalMatch(text);
    while (it.hasNext())
        found << it.next().captured(1);
    return found.join(QLatin1Char(' '));
}

// One preview of the test report, shown and opened.
struct Preview
{
    // Passed to the window in open(), so switches such as pageKeysScroll or leaveWithoutAsking are
    // set on it before that.
    PreviewSession s;
    PreviewPageQueue pages;
    PreviewViewDefaults defaults;
    // Made in open(), after the test has filled pages, s and defaults.
    std::unique_ptr<PreviewWindow> w;

    void open()
    {
        // Title and printer give the window title "Preview: Catalogue" and status zone 2 "Laser on
        // LPT1".
        s.global.reportTitle = QStringLiteral("Catalogue");
        s.internal.printerName = QStringLiteral("Laser");
        s.internal.printerPort = QStringLiteral("LPT1");
        w = std::make_unique<PreviewWindow>(s, pages, nullptr, defaults, 0, true, false);
        // Sized before it shows; opensOnTheFirstPage measures the full-width page against this
        // area.
        w->resize(1000, 800);
        w->show();
        // Opening finishes after show returns, so the helper waits for it before any zone is read.
        QTRY_VERIFY(w->opened());
    }
    // Zones read in these tests: 1 what will print, 2 the printer, 3 the pages shown, 4 the zoom,
    // empty in the thumbnails.
    QString zone(int n) const { return w->statusZone(n)->text(); }
    void key(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier)
    {
        // Keys reach the window while it is active (it is again once a
        // window it opened has closed).
        QTRY_VERIFY(w->isActiveWindow());
        QTest::keyClick(w.get(), k, m);
    }
    void press(B::Button b)
    {
        // A button that is missing, hidden or disabled fails here rather than taking a click that
        // does nothing.
        QToolButton *tb = w->button(b);
        QVERIFY(tb && tb->isVisible() && tb->isEnabled());
        QTest::mouseClick(tb, Qt::LeftButton);
    }
};

} // namespace

class TestPreviewWindow : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void opensOnTheFirstPage();
    void viewsAndPaging_data();
    void viewsAndPaging();
    void pageDownScrollsBeforeTurning();
    void zoomIsClampedAndShown();
    void keypadZoomKeys_data();
    void keypadZoomKeys();
    void zoomZoneFollowsTheWindowSize_data();
    void zoomZoneFollowsTheWindowSize();
    void marksShowInStatusAndThumbnails();
    void deletePageRenumbersMarks();
    void singlePageDeleteStaysOffInEveryView();
    void leavingAsksAndPurges_data();
    void leavingAsksAndPurges();
    void printMarkedPagesToPdf();
    void printAndRemainKeepsTheWindow();
    void printStopsAtAMissingPage();
    void failedPrintOfMarkedPagesKeepsEveryPage();
    void unreadablePageShowsBlank();
    void thumbnailsAreDrawnOnlyWhenShown();
    void thumbnailsOfTwoScreensAreKept_data();
    void thumbnailsOfTwoScreensAreKept();
    void pageCacheKeepsItsBound();
    void pageCacheKeepsItsCount_data();
    void pageCacheKeepsItsCount();
    void deleteUnmarked_data();
    void deleteUnmarked();
    void escapeStopsDeleteUnmarked();
    void thumbnailLayouts_data();
    void thumbnailLayouts();
    void zoomPlacement_data();
    void zoomPlacement();
    void handOverOpensTheWindow();
    void onePageReport();
    void jumpAndMarkRange();
    void findAndFindAgain();
    void findMarksAllAndDeletesTheOthers();
    void fixedWindowStaysMaximised();
    void printOnePickedPage();
    void callerPopupMenu();
    void wholeInEveryView();

private:
    // One folder for every test's page files; pages() gives each call its own name prefix, so
    // files of different tests and rows do not collide.
    QTemporaryDir m_dir;
    // Counts pages() calls: the first writes files with prefix "r1-", the next "r2-".
    int m_run = 0;
    QStringList pages(int n, const QList<int> &special = {})
    {
        // special lists pages the search tests expect a search to hit, e.g. 7, 23 and 41.
        return writePreviewPages(m_dir.path(), n, special, QStringLiteral("r%1-").arg(++m_run));
    }
};

// Runs before each test function, so a print-to-file setting left by one test does not reach the
// next.
void TestPreviewWindow::init() { GlobalPrinter::instance().setPrintToFile(false); }

void TestPreviewWindow::opensOnTheFirstPage()
{
    DialogScript script;
    Preview p;
    p.pages.files = pages(50);
    p.open();
    QCOMPARE(p.w->view(), B::View::FullPage);
    // With no marks the preview prints all pages.
    QCOMPARE(p.zone(1), QStringLiteral("Print ALL pages"));
    QCOMPARE(p.zone(2), QStringLiteral("Laser on LPT1"));
    QCOMPARE(p.zone(3), QStringLiteral("Pg: 1 of 50"));
    QVERIFY(p.zone(4).endsWith(QLatin1Char('%')));
    QCOMPARE(p.w->windowTitle(), QStringLiteral("Preview: Catalogue"));
    // Full width at first: the page fills the area's width.
    QVERIFY(qAbs(p.w->canvas()->placement().border.width()
                 - (p.w->scrollArea()->width() - 4 - p.w->style()->pixelMetric(QStyle::PM_ScrollBarExtent)))
            < 2);
    // On page 1 First and Previous lead nowhere while Next does; Extra stays hidden in this
    // preview.
    QVERIFY(!p.w->action(B::First)->isEnabled());
    QVERIFY(!p.w->action(B::Previous)->isEnabled());
    QVERIFY(p.w->action(B::Next)->isEnabled());
    QVERIFY(!p.w->action(B::Extra)->isVisible());
    // Every button has its name, picture and tip.
    for (int b = 0; b < B::ButtonCount; ++b) {
        QAction *a = p.w->action(B::Button(b));
        QVERIFY2(!a->text().isEmpty() && !a->icon().isNull() && !a->toolTip().isEmpty(), qPrintable(a->text()));
        // A screen reader hears each button by its action's text.
        QCOMPARE(p.w->button(B::Button(b))->accessibleName(), a->text());
    }
    QCOMPARE(p.w->action(B::Print)->toolTip(), QStringLiteral("Print report"));
    // G opens the Jump window, as jumpAndMarkRange uses.
    QCOMPARE(p.w->action(B::Jump)->shortcut(), QKeySequence(Qt::Key_G));
    VERIFY_SCRIPT(script);
}

void TestPreviewWindow::viewsAndPaging_data()
{
    // Keys pressed in turn; what the status bar and title show afterwards.
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<QString>("pagesShown");
    QTest::addColumn<QString>("zoom");
    QTest::addColumn<QString>("title");
    // Each key is stored as one int with its modifier flags ORed in; viewsAndPaging splits them
    // again.
    const int ctrl = int(Qt::ControlModifier);
    // A zoom of "%" asks only that zone 4 end in a percent sign; "" asks it to be empty, as in
    // every thumbnail row.
    QTest::newRow("last page") << QList<int>{ctrl | Qt::Key_PageDown} << "Pg: 50 of 50"
                               << "%"
                               << "Preview: Catalogue";
    QTest::newRow("last then first") << QList<int>{Qt::Key_End, Qt::Key_Home} << "Pg: 1 of 50"
                                     << "%"
                                     << "Preview: Catalogue";
    QTest::newRow("2 pages") << QList<int>{Qt::Key_2} << "Pgs: 1-2 of 50"
                             << ""
                             << "Thumbnails: Catalogue";
    QTest::newRow("2 pages, next group") << QList<int>{Qt::Key_2, Qt::Key_PageDown} << "Pgs: 3-4 of 50"
                                         << ""
                                         << "Thumbnails: Catalogue";
    // 2 and PageDown give 3-4; 4 and then 6 keep 3 as the first page, giving 3-6 and then 3-8.
    QTest::newRow("4 then 6 from the group")
        << QList<int>{Qt::Key_2, Qt::Key_PageDown, Qt::Key_4, Qt::Key_6} << "Pgs: 3-8 of 50"
        << ""
        << "Thumbnails: Catalogue";
    // End in six thumbnails shows 50 - 6 + 1 = 45 to 50.
    QTest::newRow("6 pages, last group") << QList<int>{Qt::Key_6, Qt::Key_End} << "Pgs: 45-50 of 50"
                                         << ""
                                         << "Thumbnails: Catalogue";
    // From 3-8, PageUp stops at 1-6 rather than going to -3.
    QTest::newRow("6 pages, back past the start")
        << QList<int>{Qt::Key_2, Qt::Key_PageDown, Qt::Key_6, Qt::Key_PageUp} << "Pgs: 1-6 of 50"
        << ""
        << "Thumbnails: Catalogue";
    QTest::newRow("active view button returns") << QList<int>{Qt::Key_4, Qt::Key_4} << "Pg: 1 of 50"
                                                << "%"
                                                << "Preview: Catalogue";
    // T goes from the full page to 2, then 4, then 6 thumbnails.
    QTest::newRow("T cycles 2, 4, 6") << QList<int>{Qt::Key_T, Qt::Key_T, Qt::Key_T} << "Pgs: 1-6 of 50"
                                      << ""
                                      << "Thumbnails: Catalogue";
    QTest::newRow("T from 6 to the full page") << QList<int>{Qt::Key_6, Qt::Key_T} << "Pg: 1 of 50"
                                               << "%"
                                               << "Preview: Catalogue";
    // 1 leaves group 5-8 for the full page on its first page, 5.
    QTest::newRow("1 from thumbnails") << QList<int>{Qt::Key_4, Qt::Key_PageDown, Qt::Key_1} << "Pg: 5 of 50"
                                       << "%"
                                       << "Preview: Catalogue";
}

void TestPreviewWindow::viewsAndPaging()
{
    QFETCH(QList<int>, keys);
    QFETCH(QString, pagesShown);
    QFETCH(QString, zoom);
    QFETCH(QString, title);
    DialogScript script;
    Preview p;
    p.pages.files = pages(50);
    p.open();
    for (int k : keys)
        p.key(Qt::Key(k & ~int(Qt::KeyboardModifierMask)), Qt::KeyboardModifiers(k & int(Qt::KeyboardModifierMask)));
    QCOMPARE(p.zone(3), pagesShown);
    if (zoom.isEmpty())
        QCOMPARE(p.zone(4), QString());
    else
        QVERIFY(p.zone(4).endsWith(zoom));
    QCOMPARE(p.w->windowTitle(), title);
    // A screen reader hears each status zone and page number with its value.
    QCOMPARE(QAccessible::queryAccessibleInterface(p.w->statusZone(3))->text(QAccessible::Name),
             QStringLiteral("Pages shown: ") + pagesShown);
    VERIFY_READABLE(p.w.get());
    VERIFY_SCRIPT(script);
}

void TestPreviewWindow::pageDownScrollsBeforeTurning()
{
    DialogScript script;
    Preview p;
    p.pages.files = pages(3);
    // With this switch PageDown and PageUp scroll within the page before turning it.
    p.s.internal.pageKeysScroll = 1;
    p.open();
    QScrollBar *v = p.w->scrollArea()->verticalScrollBar();
    QVERIFY(v->maximum() > 0); // full width: the page is taller than the area
    int presses = 0;
    // Capped at 50 presses, so a page that never turns fails the checks below instead of looping
    // on.
    while (p.zone(3) == QLatin1String("Pg: 1 of 3") && presses < 50) {
        p.key(Qt::Key_PageDown);
        ++presses;
    }
    QVERIFY2(presses > 2, "Page Down scrolls a fifth of the window at a time first");
    QCOMPARE(p.zone(3), QStringLiteral("Pg: 2 of 3"));
    // The next page is entered at its top.
    QCOMPARE(v->value(), 0);
    p.key(Qt::Key_PageUp); // back to the previous page, entered at its bottom
    QCOMPARE(p.zone(3), QStringLiteral("Pg: 1 of 3"));
    QCOMPARE(v->value(), v->maximum());
    // The Down key never turns the page.
    for (int k = 0; k < 40; ++k)
        p.key(Qt::Key_Down);
    QCOMPARE(p.zone(3), QStringLiteral("Pg: 1 of 3"));
    QCOMPARE(v->value(), v->maximum());
    VERIFY_SCRIPT(script);
}

void TestPreviewWindow::zoomIsClampedAndShown()
{
    DialogScript script;
    Preview p;
    p.pages.files = pages(2);
    p.open();
    // Fitted to the height, the whole page is in view, so no vertical scroll bar.
    p.press(B::FitHeight);
    const double fitHeight = p.w->zoom();
    QVERIFY(!p.w->canvas()->placement().verticalScroll);
    // A keypad + adds 10 points to the fitted zoom, compared exactly.
    p.key(Qt::Key_Plus, Qt::KeypadModifier);
    QCOMPARE(p.w->zoom(), fitHeight + 10);
    // 60 more steps of 10 pass 500 from any start; the zoom stops at 500 and is kept in
    // zoomPercent.
    for (int k = 0; k < 60; ++k)
        p.key(Qt::Key_Plus, Qt::KeypadModifier);
    QCOMPARE(p.zone(4), QStringLiteral("500%"));
    QCOMPARE(p.s.internal.zoomPercent, 500);
    // 60 steps down reach the lower limit, 25%.
    for (int k = 0; k < 60; ++k)
        p.key(Qt::Key_Minus, Qt::KeypadModifier);
    QCOMPARE(p.zone(4), QStringLiteral("25%"));
    // A small page is centred in its border box.
    QVERIFY(p.w->canvas()->placement().borderShown);
    // The magnifier: left click in, right click out.
    QTest::mouseClick(p.w->canvas(), Qt::LeftButton, {}, QPoint(5, 60));
    // One left click lifts 25% by 10 to 35%; the right click then takes it back to 25%.
    QCOMPARE(p.zone(4), QStringLiteral("35%"));
    QTest::mouseClick(p.w->canvas(), Qt::RightButton, {}, QPoint(5, 60));
    QCOMPARE(p.zone(4), QStringLiteral("25%"));
    // The zoom stays when the page changes.
    p.key(Qt::Key_PageDown);
    QCOMPARE(p.zone(3), QStringLiteral("Pg: 2 of 2"));
    QCOMPARE(p.zone(4), QStringLiteral("25%"));
    VERIFY_SCRIPT(script);
}

// Numeric-pad + and - zoom however the press arrives. From an X11 keyboard
// no shortcut takes them (its key map leaves the pad out when it matches
// shortcuts): the focus widget gets a key press with the pad modifier, the
// key's text and its X11 key code and symbol. A synthesised press goes past
// the shortcuts first.
void TestPreviewWindow::keypadZoomKeys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("text");
    QTest::addColumn<quint32>("keycode"); // X11 key code and key symbol
    QTest::addColumn<quint32>("keysym");
    // true sends the hand-built events below; false goes through QTest, so those rows carry no key
    // code.
    QTest::addColumn<bool>("fromX11");
    // 10 for +, -10 for -, added to the 100% the test starts at.
    QTest::addColumn<int>("step");
    QTest::newRow("pad + from X11") << int(Qt::Key_Plus) << "+" << 86u << 0xffabu << true << 10;
    QTest::newRow("pad - from X11") << int(Qt::Key_Minus) << "-" << 82u << 0xffadu << true << -10;
    QTest::newRow("pad + synthesised") << int(Qt::Key_Plus) << "+" << 0u << 0u << false << 10;
    QTest::newRow("pad - synthesised") << int(Qt::Key_Minus) << "-" << 0u << 0u << false << -10;
}

void TestPreviewWindow::keypadZoomKeys()
{
    QFETCH(int, key);
    QFETCH(QString, text);
    QFETCH(quint32, keycode);
    QFETCH(quint32, keysym);
    QFETCH(bool, fromX11);
    QFETCH(int, step);
    DialogScript script;
    Preview p;
    // A 100% default makes the expected zoom a round 110 or 90.
    p.defaults.defaultSize = 100;
    p.pages.files = pages(2);
    p.open();
    QTRY_VERIFY(p.w->isActiveWindow());
    QCOMPARE(p.zone(4), QStringLiteral("100%"));
    // The events go to whichever widget inside the window holds the focus, where an X11 press
    // lands.
    QWidget *focus = QApplication::focusWidget();
    QVERIFY(focus && p.w->isAncestorOf(focus));
    for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
        if (fromX11) {
            // Built with the key code, symbol, state and text an X11 press carries, the pad
            // modifier set.
            QKeyEvent e(type, key, Qt::KeypadModifier, keycode, keysym, 0x10 /* Num Lock */, text);
            // Marked spontaneous, so it counts as coming from the window system rather than from
            // the application.
            QSpontaneKeyEvent::setSpontaneous(&e);
            // notify hands the event to the focus widget directly, the path the comment above
            // describes for a press from X11.
            qApp->notify(focus, &e);
        } else if (type == QEvent::KeyPress) {
            // keyClick sends press and release together, so only the press pass sends it.
            QTest::keyClick(focus, Qt::Key(key), Qt::KeypadModifier);
        }
    }
    // Exact comparison: 100 plus or minus 10.
    QCOMPARE(p.w->zoom(), 100.0 + step);
    QCOMPARE(p.zone(4), QStringLiteral("%1%").arg(100 + step));
    QCOMPARE(p.s.internal.zoomPercent, 100 + step);
    VERIFY_SCRIPT(script);
}

// A fitted page follows the window's size when the window manager resizes
// or maximises it after it opened; the zone shows the zoom it is drawn at
// without waiting for another event.
void TestPreviewWindow::zoomZoneFollowsTheWindowSize_data()
{
    QTest::addColumn<bool>("maximise");
    QTest::newRow("resized") << false;
    QTest::newRow("maximised") << true;
}

void TestPreviewWindow::zoomZoneFollowsTheWindowSize()
{
    QFETCH(bool, maximise);
    DialogScript script;
    Preview p;
    p.defaults.defaultSize = 1; // fit the width
    p.pages.files = pages(2);
    p.w.reset();
    p.s.global.reportTitle = QStringLiteral("Catalogue");
    // Built by hand instead of open() so it starts at 600 x 500, smaller than the sizes it grows
    // to.
    p.w = std::make_unique<PreviewWindow>(p.s, p.pages, nullptr, p.defaults, 0, true, false);
    p.w->resize(600, 500);
    p.w->show();
    QTRY_VERIFY(p.w->opened());
    const double before = p.w->zoom();
    // The zone shows the zoom cut to a whole number: a zoom of 71.6 shows "71%".
    QCOMPARE(p.zone(4), QStringLiteral("%1%").arg(qint64(before)));
    // The window manager may grant the new size later, hence the waiting checks below.
    if (maximise)
        p.w->setWindowState(Qt::WindowMaximized);
    else
        p.w->resize(1200, 900);
    // More than a point bigger, so a zoom that only rounds differently does not pass.
    QTRY_VERIFY(p.w->zoom() > before + 1);
    QTRY_COMPARE(p.zone(4), QStringLiteral("%1%").arg(qint64(p.w->zoom())));
    // Nothing else happened that would write the zone.
    VERIFY_SCRIPT(script);
}

void TestPreviewWindow::marksShowInStatusAndThumbnails()
{
    DialogScript script;
    Preview p;
    p.pages.files = pages(50);
    p.open();
    // Space marks the page shown, page 1; zone 1 counts the marks.
    p.key(Qt::Key_Space);
    QCOMPARE(p.zone(1), QStringLiteral("Print MARKED pages (1)"));
    QVERIFY(p.w->canvas()->markFlagShown());
    QVERIFY(p.w->action(B::UnmarkAll)->isEnabled());
    // 4 shows group 1-4; labels are indexed from 0, label 0 being page 1.
    p.key(Qt::Key_4);
    ThumbnailPane *pane = p.w->thumbnails();
    // A marked page's label takes the defaults' marked colour; an unmarked one stays white.
    QCOMPARE(pane->label(0)->palette().color(QPalette::Window), p.defaults.marked());
    QCOMPARE(pane->label(1)->palette().color(QPalette::Window), QColor(Qt::white));
    QTest::mouseClick(pane->image(2), Qt::RightButton); // page 3
    QCOMPARE(p.zone(1), QStringLiteral("Print MARKED pages (2)"));
    QCOMPARE(pane->label(2)->palette().color(QPalette::Window), p.defaults.marked());
    QCOMPARE(p.s.marked.size(), 2);
    // Marks are held in page order: page 1 first, page 3 second.
    QCOMPARE(p.s.marked.at(1).TNPAGE, 3);
    p.key(Qt::Key_A); // mark all, through the marking window
    QCOMPARE(p.zone(1), QStringLiteral("Print MARKED pages (50)"));
    // U clears every mark, so zone 1 returns to all pages and UnmarkAll turns off.
    p.key(Qt::Key_U);
    QCOMPARE(p.zone(1), QStringLiteral("Print ALL pages"));
    QCOMPARE(pane->label(2)->palette().color(QPalette::Window), QColor(Qt::white));
    QVERIFY(!p.w->action(B::UnmarkAll)->isEnabled());
    // A double click zooms the thumbnail; Esc comes back to the group.
    QTest::mouseDClick(pane->image(3), Qt::LeftButton);
    QCOMPARE(p.w->view(), B::View::Zoomed);
    // Zoomed, zone 3 names the page without the count.
    QCOMPARE(p.zone(3), QStringLiteral("Pg: 4"));
    QCOMPARE(p.w->windowTitle(), QStringLiteral("Thumb Zoom: Left/RightMouse=ZOOM: Catalogue"));
    QTRY_VERIFY(p.w->prompt()->isVisible());
    QCOMPARE(p.w->prompt()->text(), QStringLiteral("Thumbnail zoom - Esc to return ..."));
    // Paging buttons are hidden while a thumbnail is zoomed.
    QVERIFY(!p.w->action(B::Next)->isVisible());
    p.key(Qt::Key_Escape);
    // Esc returns to the group the zoom came from.
    QCOMPARE(p.w->view(), B::View::Thumbnails);
    QCOMPARE(p.zone(3), QStringLiteral("Pgs: 1-4 of 50"));
    VERIFY_SCRIPT(script);
}

void TestPreviewWindow::deletePageRenumbersMarks()
{
    DialogScript script;
    Preview p;
    p.pages.files = pages(5);
    // Copied before any deletion so the test can tell which file went.
    const QStringList files = p.pages.files;
    p.open();
    p.key(Qt::Key_End);
    p.key(Qt::Key_Space); // page 5 marked
    p.key(Qt::Key_Home);
    // Through the Next button rather than a key, to page 2.
    p.press(B::Next);
    QCOMPARE(p.zone(3), QStringLiteral("Pg: 2 of 5"));
    // The canvas's accessible name follows the page shown.
    QCOMPARE(p.w->canvas()->accessibleName(), QStringLiteral("Page 2"));
    p.key(Qt::Key_Space); // page 2 marked
    // Delete removes page 2 and its file; the count drops to 4 and page 2 is shown again.
    p.key(Qt::Key_Delete);
    QCOMPARE(p.zone(3), QStringLiteral("Pg: 2 of 4"));
    QVERIFY(!QFile::exists(files.at(1)));
    // The other files keep their order.
    QCOMPARE(p.pages.files, (QStringList{files.at(0), files.at(2), files.at(3), files.at(4)}));
    QCOMPARE(p.s.marked.size(), 1);
    QCOMPARE(p.s.marked.at(0).TNPAGE, 4); // page 5 is page 4 now
    QCOMPARE(p.zone(1), QStringLiteral("Print MARKED pages (1)"));
    // End shows the former page 5, now page 4, which carries the mark.
    p.key(Qt::Key_End);
    QVERIFY(p.w->canvas()->markFlagShown());
    p.key(Qt::Key_Delete); // the last page: the one before it is shown
    // With the only mark gone with its page, zone 1 returns to all pages.
    QCOMPARE(p.zone(3), QStringLiteral("Pg: 3 of 3"));
    QCOMPARE(p.zone(1), QStringLiteral("Print ALL pages"));
    QVERIFY(!p.w->canvas()->markFlagShown());
    VERIFY_SCRIPT(script);
}

void TestPreviewWindow::singlePageDeleteStaysOffInEveryView()
{
    DialogScript script;
    Preview p;
    p.pages.files = pages(8);
    const QString ini = m_dir.filePath(QStringLiteral("user.ini"));
    QFile f(ini);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // Written so the settings read again after the defaults window find StandardDelete=1, as the
    // defaults passed in below do.
    f.write("[PrintPreview15]\r\nStandardDelete=1\r\n");
    f.close();
    p.s.global.userIniFile = ini;
    p.defaults.standardDelete = 1;
    p.open();
    QVERIFY(!p.w->action(B::DeletePage)->isEnabled());
    // The key does nothing with the action off: all 8 pages remain.
    p.key(Qt::Key_Delete);
    QCOMPARE(p.pages.size(), 8);
    // 2 enters two thumbnails and 2 again returns to the full page, the action off in both.
    p.key(Qt::Key_2);
    QVERIFY(!p.w->action(B::DeletePage)->isEnabled());
    p.key(Qt::Key_2); // back to the full page
    QCOMPARE(p.w->view(), B::View::FullPage);
    QVERIFY(!p.w->action(B::DeletePage)->isEnabled());
    // The defaults window, cancelled, and the settings read again.
    whenOpen<UserDefaultsWindow>([](UserDefaultsWindow *d) { QTest::mouseClick(d->cancelButton(), Qt::LeftButton); });
    p.key(Qt::Key_V);
    QVERIFY(!p.w->action(B::DeletePage)->isEnabled());
    VERIFY_SCRIPT(script);
}

void TestPreviewWindow::leavingAsksAndPurges_data()
{
    QTest::addColumn<bool>("noConfirm");
    QTest::addColumn<bool>("keepFiles");
    QTest::addColumn<QStringList>("answers"); // "Yes"/"No" to "EXIT!", in turn
    QTest::addColumn<bool>("closed");
    QTest::addColumn<bool>("filesLeft");
    // No: the window stays and the page files remain.
    QTest::newRow("No keeps the window") << false << false << QStringList{"No"} << false << true;
    QTest::newRow("Yes purges") << false << false << QStringList{"Yes"} << true << false;
    // With leaveWithoutAsking set no answer is scripted, and the window closes and purges.
    QTest::newRow("no question when told") << true << false << QStringList{} << true << false;
    // Kept files: asked once, closed, and the files stay on disk.
    QTest::newRow("kept files, asked once") << false << true << QStringList{"Yes"} << true << true;
}

void TestPreviewWindow::leavingAsksAndPurges()
{
    QFETCH(bool, noConfirm);
    QFETCH(bool, keepFiles);
    QFETCH(QStringList, answers);
    QFETCH(bool, closed);
    QFETCH(bool, filesLeft);
    DialogScript script;
    // One scripted answer per question expected; the row without a question scripts none.
    for (const QString &a : answers)
        script.answerMessage(QStringLiteral("EXIT!"),
                             a == QLatin1String("Yes") ? MessageAnswer::Yes : MessageAnswer::No);
    Preview p;
    p.pages.files = pages(4);
    p.pages.keepPageFiles = keepFiles;
    p.s.internal.leaveWithoutAsking = noConfirm;
    const QStringList files = p.pages.files;
    p.open();
    p.key(Qt::Key_Escape);
    // Closing may come after the key returns, so the check waits.
    QTRY_COMPARE(p.w->isVisible(), !closed);
    // The first page's file stands for all of them.
    QCOMPARE(QFile::exists(files.at(0)), filesLeft);
    // 2 when the preview is left without printing; a completed Print gives 1, as
    // printMarkedPagesToPdf checks.
    if (closed)
        QCOMPARE(p.w->previewResult(), 2);
    VERIFY_SCRIPT(script);
}

void TestPreviewWindow::printMarkedPagesToPdf()
{
    DialogScript script;
    Preview p;
    p.pages.files = pages(50);
    p.open();
    // Six thumbnails; images are indexed from 0, so image 2 is page 3 and image 4 page 5.
    p.key(Qt::Key_6);
    ThumbnailPane *pane = p.w->thumbnails();
    QTest::mouseClick(pane->image(2), Qt::RightButton); // 3
    QTest::mouseClick(pane->image(4), Qt::RightButton); // 5
    p.key(Qt::Key_PageDown);
    // After PageDown the group is 7-12, so image 0 is page 7.
    QTest::mouseClick(pane->image(0), Qt::RightButton); // 7
    QCOMPARE(p.zone(1), QStringLiteral("Print MARKED pages (3)"));
    const QString pdf = m_dir.filePath(QStringLiteral("marked.pdf"));
    // Registered before Return opens the Report Destination window; it prints into a PDF file.
    whenOpen<DestWindow>([&](DestWindow *d) {
        d->fileOption()->setChecked(true);
        d->fileEntry()->setText(pdf);
        QTest::mouseClick(d->printButton(), Qt::LeftButton);
    });
    p.key(Qt::Key_Return);
    // Print closes the preview once done, with result 1.
    QTRY_VERIFY(!p.w->isVisible());
    QCOMPARE(p.w->previewResult(), 1);
    // Only the three marked pages print.
    QCOMPARE(markers(pdfText(pdf)), QStringLiteral("3 5 7"));
    // Printing removes no pages from the queue.
    QCOMPARE(p.pages.size(), 50);
    VERIFY_SCRIPT(script);
}

void TestPreviewWindow::printAndRemainKeepsTheWindow()
{
    DialogScript script;
    // Answers the leaving question at the end.
    script.answerMessage(QStringLiteral("EXIT!"), MessageAnswer::Yes);
    Preview p;
    p.pages.files = pages(6);
    p.open();
    p.key(Qt::Key_End);
    // End and then Space mark page 6, the only page to print.
    p.key(Qt::Key_Space);
    const QString pdf = m_dir.filePath(QStringLiteral("remain.pdf"));
    whenOpen<DestWindow>([&](DestWindow *d) {
        d->fileOption()->setChecked(true);
        d->fileEntry()->setText(pdf);
        // Print && Remain prints and keeps the preview open.
        QTest::mouseClick(d->remainButton(), Qt::LeftButton);
    });
    p.key(Qt::Key_Return);
    QCOMPARE(markers(pdfText(pdf)), QStringLiteral("6"));
    QVERIFY(p.w->isVisible());
    QCOMPARE(p.pages.size(), 6);
    // The page shown before printing is still shown.
    QCOMPARE(p.zone(3), QStringLiteral("Pg: 6 of 6"));
    // Still not printed as far as leaving goes: asked, and the result is 2.
    p.key(Qt::Key_Escape);
    QTRY_VERIFY(!p.w->isVisible());
    QCOMPARE(p.w->previewResult(), 2);
    VERIFY_SCRIPT(script);
}

// A page file removed after the preview opened: Print names the page, keeps
// the file printed into before, asks nothing again and leaves the preview
// unprinted.
void TestPreviewWindow::printStopsAtAMissingPage()
{
    DialogScript script;
    script.answerMessage(QStringLiteral("Printing Stopped"), MessageAnswer::Ok);
    script.answerMessage(QStringLiteral("EXIT!"), MessageAnswer::Yes);
    Preview p;
    p.pages.files = pages(6);
    p.open();
    const QString pdf = m_dir.filePath(QStringLiteral("stopped.pdf"));
    // Counts how often the Report Destination window opens.
    int asked = 0;
    const auto printTo = [&](bool remain) {
        // remain is copied into the handler; the rest is taken by reference.
        whenOpen<DestWindow>([&, remain](DestWindow *d) {
            ++asked;
            d->fileOption()->setChecked(true);
            d->fileEntry()->setText(pdf);
            QTest::mouseClick(remain ? d->remainButton() : d->printButton(), Qt::LeftButton);
        });
        p.key(Qt::Key_Return);
    };
    printTo(true); // Print && Remain: the whole report, and the preview stays
    // With no marks the whole report prints.
    QCOMPARE(markers(pdfText(pdf)), QStringLiteral("1 2 3 4 5 6"));
    // The fourth page's file is removed after the first print.
    const QString gone = p.pages.files.at(3);
    QVERIFY(QFile::remove(gone));
    printTo(false);
    // Each print opened the Report Destination window once; the stop did not open it again.
    QCOMPARE(asked, 2);
    // So far the only message asked is the stop.
    QCOMPARE(script.askedTitles(), QStringList{QStringLiteral("Printing Stopped")});
    const QString told = script.asked().first().text;
    // The message starts with the page number and contains the missing file's path.
    QVERIFY2(told.startsWith(QStringLiteral("Page 4 cannot be printed: ")) && told.contains(gone), qPrintable(told));
    QCOMPARE(markers(pdfText(pdf)), QStringLiteral("1 2 3 4 5 6")); // the file printed before
    QVERIFY(p.w->isVisible());
    QCOMPARE(p.pages.size(), 6);
    // Not printed as far as leaving goes: asked, and the result is 2.
    p.key(Qt::Key_Escape);
    QTRY_VERIFY(!p.w->isVisible());
    QCOMPARE(p.w->previewResult(), 2);
    VERIFY_SCRIPT(script);
}

// Pages 3 to 5 of 7 marked and printed into a folder that does not exist:
// the error is told, the Report Destination window comes back and is
// cancelled, and the preview still shows the 7 pages with every file there;
// all of them then print.
void TestPreviewWindow::failedPrintOfMarkedPagesKeepsEveryPage()
{
    DialogScript script;
    int askedAgain = 0;
    // After the error is answered the Report Destination window opens again; this callback
    // registers a handler that counts it and cancels it.
    script.answerMessage(QStringLiteral("Printer Error"), MessageAnswer::Ok, [&] {
        whenOpen<DestWindow>([&](DestWindow *d) {
            ++askedAgain;
            QTest::mouseClick(d->cancelButton(), Qt::LeftButton);
        });
    });
    Preview p;
    p.pages.files = pages(7);
    const QStringList files = p.pages.files;
    p.open();
    // R opens the range window, which marks pages 3 to 5.
    whenOpen<MarkRangeWindow>([](MarkRangeWindow *d) {
        typeInto(d->fromBox(), QStringLiteral("3"));
        typeInto(d->thruBox(), QStringLiteral("5"));
        QTest::mouseClick(d->okButton(), Qt::LeftButton);
    });
    p.key(Qt::Key_R);
    QCOMPARE(p.zone(1), QStringLiteral("Print MARKED pages (3)"));
    const auto printTo = [&](const QString &pdf) {
        whenOpen<DestWindow>([pdf](DestWindow *d) {
            d->fileOption()->setChecked(true);
            d->fileEntry()->setText(pdf);
            QTest::mouseClick(d->printButton(), Qt::LeftButton);
        });
        p.key(Qt::Key_Return);
    };
    // No folder "gone" is made under the test folder, so this print fails.
    printTo(m_dir.filePath(QStringLiteral("gone/marked.pdf")));
    QCOMPARE(askedAgain, 1);
    QVERIFY(p.w->isVisible());
    // The view is on page 3, the first marked page.
    QCOMPARE(p.zone(3), QStringLiteral("Pg: 3 of 7"));
    // The queue is unchanged, and the loop below finds every file still there.
    QCOMPARE(p.pages.files, files);
    for (const QString &f : files)
        QVERIFY2(QFile::exists(f), qPrintable(f));
    // U clears the marks, so the next print covers all seven pages.
    p.key(Qt::Key_U);
    const QString pdf = m_dir.filePath(QStringLiteral("all-seven.pdf"));
    printTo(pdf);
    // This print succeeds and closes the preview with result 1.
    QTRY_VERIFY(!p.w->isVisible());
    QCOMPARE(p.w->previewResult(), 1);
    QCOMPARE(markers(pdfText(pdf)), QStringLiteral("1 2 3 4 5 6 7"));
    VERIFY_SCRIPT(script);
}

void TestPreviewWindow::unreadablePageShowsBlank()
{
    DialogScript script;
    Preview p;
    p.pages.files = pages(3);
    // A path with no file becomes page 1, so the report now has 4 pages.
    p.pages.files.prepend(m_dir.filePath(QStringLiteral("missing.wmf"))); // the first page is gone
    // Index 2 is page 3, overwritten with bytes that are no page image.
    QFile bad(p.pages.files.at(2));
    QVERIFY(bad.open(QIODevice::WriteOnly));
    bad.write("not a page image");
    bad.close();
    p.open();
    // With page 1 unreadable, the natural size still comes out as 816 x 1056.
    QCOMPARE(p.w->naturalSize(), QSizeF(816, 1056));
    // A message over the blank page names the page that could not be read.
    QVERIFY(p.w->pageMessage()->isVisible());
    QVERIFY(p.w->pageMessage()->text().contains(QStringLiteral("Page 1")));
    // Last and then Previous reach page 3, the overwritten file.
    p.w->action(B::Last)->trigger();
    p.w->action(B::Previous)->trigger();
    QCOMPARE(p.zone(3), QStringLiteral("Pg: 3 of 4"));
    QVERIFY(p.w->pageMessage()->text().contains(QStringLiteral("Page 3")));
    // Page 4 reads, and the message goes.
    p.w->action(B::Next)->trigger();
    QVERIFY(!p.w->pageMessage()->isVisible());
    p.key(Qt::Key_Home);
    p.key(Qt::Key_4);
    QCOMPARE(p.zone(3), QStringLiteral("Pgs: 1-4 of 4"));
    // Pages 1 and 3 fall in group 1-4 and the message shows again; the check waits for it.
    QTRY_VERIFY(p.w->pageMessage()->isVisible());
    VERIFY_SCRIPT(script);
}

void TestPreviewWindow::thumbnailsAreDrawnOnlyWhenShown()
{
    DialogScript script;
    Preview p;
    p.pages.files = pages(20);
    p.open();
    p.key(Qt::Key_6);
    ThumbnailPane *pane = p.w->thumbnails();
    // The size in device pixels, widget size times the pixel ratio, at which the checks below look
    // thumbnails up.
    const QSize size = pane->image(0)->size() * pane->image(0)->devicePixelRatioF();
    // Waits until the sixth thumbnail, the group's last, is held.
    QTRY_VERIFY(p.w->pageCache().holds(p.pages.files.at(5), pane->image(5)->size()));
    QVERIFY(p.w->pageCache().holds(p.pages.files.at(0), size));
    // Pages outside group 1-6 are not drawn.
    QVERIFY(!p.w->pageCache().holds(p.pages.files.at(6), size));
    QVERIFY(!p.w->pageCache().holds(p.pages.files.at(19), size));
    // End shows 15-20, and page 20 is drawn then.
    p.key(Qt::Key_End);
    QTRY_VERIFY(p.w->pageCache().holds(p.pages.files.at(19), size));
    VERIFY_SCRIPT(script);
}

void TestPreviewWindow::thumbnailsOfTwoScreensAreKept_data()
{
    QTest::addColumn<int>("view");
    QTest::addColumn<int>("steps"); // screens paged on from the first
    // view is the thumbnails per screen; steps the PageDown presses.
    QTest::newRow("6 pages, first screen") << 6 << 0;
    QTest::newRow("6 pages, third screen") << 6 << 2;
    QTest::newRow("4 pages, fourth screen") << 4 << 3;
    QTest::newRow("2 pages, fifth screen") << 2 << 4;
}

void TestPreviewWindow::thumbnailsOfTwoScreensAreKept()
{
    QFETCH(int, view);
    QFETCH(int, steps);
    DialogScript script;
    Preview p;
    p.pages.files = pages(24);
    p.open();
    // Digit key codes are consecutive, so Key_0 plus 2, 4 or 6 is that digit's key.
    p.key(Qt::Key(Qt::Key_0 + view));
    ThumbnailPane *pane = p.w->thumbnails();
    const QSize size = pane->image(0)->size() * pane->image(0)->devicePixelRatioF();
    // Each screen shown (its last thumbnail drawn) before the next.
    for (int k = 0; k <= steps; ++k) {
        if (k > 0)
            p.key(Qt::Key_PageDown);
        // Screen k ends at index k * view + view - 1: four thumbnails, screen 3 ends at index 15,
        // page 16.
        QTRY_VERIFY(p.w->pageCache().holds(p.pages.files.at(k * view + view - 1), size));
    }
    // E.g. six thumbnails, third screen: last = 12, so indexes 6 to 17 are held and 0 to 5 are
    // not; on the first screen last - view is negative and all six are held.
    const int last = steps * view; // first page of the screen shown, from 0
    // The screen shown and the one before it are held, no earlier one.
    for (int page = 0; page < last + view; ++page)
        QCOMPARE(p.w->pageCache().holds(p.pages.files.at(page), size), page >= last - view);
    // One screen's worth on the first screen, two later: 6 for six thumbnails on the first screen,
    // 12 on the third.
    QCOMPARE(p.w->pageCache().imagesHeld(), qMin(steps + 1, 2) * view);
    VERIFY_SCRIPT(script);
}

void TestPreviewWindow::pageCacheKeepsItsBound()
{
    const QStringList files = pages(6);
    const QSize size(100, 130);
    // Four bytes per pixel: 100 x 130 x 4 = 52000 bytes per image.
    const qint64 one = qint64(size.width()) * size.height() * 4;
    // A bound of 156000 bytes holds exactly three such images.
    PageImageCache cache(3 * one); // three pages at this size
    // Files 0 to 3 at this size; the fourth pushes the total over the bound and file 0 goes.
    for (int k = 0; k < 4; ++k)
        cache.image(files.at(k), size);
    QVERIFY(!cache.holds(files.at(0), size)); // used longest ago: dropped
    QVERIFY(cache.holds(files.at(3), size));
    // Using file 1 again makes it the latest used; file 4 then drops file 2, used longest ago,
    // leaving 3, 1 and 4.
    cache.image(files.at(1), size); // used again: kept
    cache.image(files.at(4), size);
    QVERIFY(cache.holds(files.at(1), size));
    QVERIFY(!cache.holds(files.at(2), size));
    QCOMPARE(cache.bytesHeld(), 3 * one);
    // A page drawn from a reused image shows that page, not the one before.
    bool readable = false;
    // readable reports that the file was read.
    const QImage fresh = cache.image(files.at(5), size, &readable);
    QVERIFY(readable);
    PageImageCache other;
    // A fresh cache draws the same file for comparison, so leftovers of a dropped image would show
    // as a difference.
    QCOMPARE(fresh, other.image(files.at(5), size));
    // A page larger than the whole bound is drawn but not kept.
    const QImage big = cache.image(files.at(0), QSize(400, 520));
    QCOMPARE(big.size(), QSize(400, 520));
    QVERIFY(!cache.holds(files.at(0), QSize(400, 520)));
    QCOMPARE(cache.bytesHeld(), 3 * one); // and nothing was dropped for it
}

void TestPreviewWindow::pageCacheKeepsItsCount_data()
{
    QTest::addColumn<QList<int>>("drawn"); // pages asked for, in order
    QTest::addColumn<int>("count");        // the page bound set after the first `before` pages
    QTest::addColumn<int>("before");
    QTest::addColumn<QList<int>>("held");
    // Bound 2 from the start: files 0 and 1 make way for 2 and 3.
    QTest::newRow("bound first") << QList<int>{0, 1, 2, 3} << 2 << 0 << QList<int>{2, 3};
    // File 0, used again, outlasts file 1.
    QTest::newRow("page used again kept") << QList<int>{0, 1, 0, 2} << 2 << 0 << QList<int>{0, 2};
    // All four are drawn before the bound goes to 1, which leaves only the latest, file 3.
    QTest::newRow("lowered later drops at once") << QList<int>{0, 1, 2, 3} << 1 << 4 << QList<int>{3};
    // Bound 3 set after files 0 and 1; drawing 2 and 3 then drops only file 0.
    QTest::newRow("raised later") << QList<int>{0, 1, 2, 3} << 3 << 2 << QList<int>{1, 2, 3};
    // A bound of 0 still keeps one image, the latest.
    QTest::newRow("no fewer than one") << QList<int>{0, 1} << 0 << 0 << QList<int>{1};
}

void TestPreviewWindow::pageCacheKeepsItsCount()
{
    QFETCH(QList<int>, drawn);
    QFETCH(int, count);
    QFETCH(int, before);
    QFETCH(QList<int>, held);
    const QStringList files = pages(4);
    const QSize size(100, 130);
    const qint64 one = qint64(size.width()) * size.height() * 4;
    PageImageCache cache;
    // A before of 0 sets the bound ahead of the first draw.
    if (before == 0)
        cache.setMaxImages(count);
    for (int k = 0; k < drawn.size(); ++k) {
        cache.image(files.at(drawn.at(k)), size);
        // before counts draws: the bound is set right after the before-th one.
        if (k + 1 == before)
            cache.setMaxImages(count);
    }
    for (int page = 0; page < files.size(); ++page)
        QCOMPARE(cache.holds(files.at(page), size), held.contains(page));
    QCOMPARE(cache.imagesHeld(), held.size());
    // All images share one size, so the bytes are their count times 52000.
    QCOMPARE(cache.bytesHeld(), held.size() * one);
    // The page drawn last is the page asked for, also from a reused image.
    PageImageCache other;
    // Compared with a fresh cache, so an image reused from an earlier page cannot pass.
    QCOMPARE(cache.image(files.at(drawn.last()), size), other.image(files.at(drawn.last()), size));
}

void TestPreviewWindow::deleteUnmarked_data()
{
    QTest::addColumn<QList<int>>("marks");
    QTest::addColumn<bool>("keepFiles");
    QTest::addColumn<bool>("locked");
    QTest::addColumn<QList<int>>("left"); // former page numbers, in order
    // The marks' page numbers after the deletion.
    QTest::addColumn<QList<int>>("marksAfter");
    // How many of the six files are no longer on disk.
    QTest::addColumn<int>("filesGone");
    // Of six pages, 2 and 5 stay and become 1 and 2; the other four files are deleted.
    QTest::newRow("marks 2 and 5 of 6") << QList<int>{2, 5} << false << false << QList<int>{2, 5} << QList<int>{1, 2}
                                        << 4;
    // Same pages, but with keepPageFiles no file is deleted.
    QTest::newRow("keep-files option") << QList<int>{2, 5} << true << false << QList<int>{2, 5} << QList<int>{1, 2}
                                       << 0;
    QTest::newRow("no marks: nothing") << QList<int>{} << false << false << QList<int>{1, 2, 3, 4, 5, 6} << QList<int>{}
                                       << 0;
    // Locked pages: none deleted, and the mark on page 1 dropped.
    QTest::newRow("locked: marks dropped")
        << QList<int>{1} << false << true << QList<int>{1, 2, 3, 4, 5, 6} << QList<int>{} << 0;
}

void TestPreviewWindow::deleteUnmarked()
{
    QFETCH(QList<int>, marks);
    QFETCH(bool, keepFiles);
    QFETCH(bool, locked);
    QFETCH(QList<int>, left);
    QFETCH(QList<int>, marksAfter);
    QFETCH(int, filesGone);
    PreviewSession s;
    PreviewPageQueue q;
    q.files = pages(6);
    q.keepPageFiles = keepFiles;
    s.internal.pagesLocked = locked;
    const QStringList files = q.files;
    // Marks go by page number from 1.
    for (int m : marks)
        addMark(s, q, m);
    deleteUnmarkedPages(s, q);
    QStringList expected;
    // The expected queue is built from the original list: former page k is index k - 1.
    for (int k : left)
        expected << files.at(k - 1);
    QCOMPARE(q.files, expected);
    QList<int> after;
    for (const MarkedPage &m : s.marked) {
        after << m.TNPAGE;
        // Each mark still names the file at its new page number.
        QCOMPARE(m.TNFILE, q.files.at(m.TNPAGE - 1));
    }
    QCOMPARE(after, marksAfter);
    int gone = 0;
    // Counts the original files missing from the disk.
    for (const QString &f : files)
        gone += QFile::exists(f) ? 0 : 1;
    QCOMPARE(gone, filesGone);
}

void TestPreviewWindow::escapeStopsDeleteUnmarked()
{
    PreviewSession s;
    PreviewPageQueue q;
    // 400 pages make the work long enough for Esc to catch it part way.
    q.files = pages(400);
    const QStringList files = q.files;
    // The first and last pages are marked, so 398 are to be deleted.
    addMark(s, q, 1);
    addMark(s, q, 400);
    // Esc as soon as the window shows.
    QTimer::singleShot(0, [] {
        if (QWidget *w = QApplication::activeModalWidget())
            QTest::keyClick(w, Qt::Key_Escape);
    });
    deleteUnmarkedPages(s, q);
    // More than the two marked pages remain, so the work did not finish.
    QVERIFY2(q.size() > 2, "Esc stopped the work part of the way");
    // Every page left has its file; the marks follow their pages.
    for (const QString &f : std::as_const(q.files))
        QVERIFY(QFile::exists(f));
    QCOMPARE(s.marked.size(), 2);
    // Nothing before page 1 was deleted, so its mark keeps number 1; the last mark equals the
    // count, still the last page.
    QCOMPARE(s.marked.first().TNPAGE, 1);
    QCOMPARE(s.marked.last().TNPAGE, int(q.size()));
    // The last page kept its file.
    QCOMPARE(q.files.last(), files.last());
}

void TestPreviewWindow::thumbnailLayouts_data()
{
    QTest::addColumn<int>("view");
    QTest::addColumn<QSizeF>("area");
    QTest::newRow("2, wide and low") << 2 << QSizeF(1000, 500);
    QTest::newRow("2, tall") << 2 << QSizeF(800, 1200);
    QTest::newRow("4, wide") << 4 << QSizeF(1200, 700);
    QTest::newRow("4, narrow") << 4 << QSizeF(400, 1000);
    QTest::newRow("6 cells") << 6 << QSizeF(1000, 700);
}

void TestPreviewWindow::thumbnailLayouts()
{
    QFETCH(int, view);
    QFETCH(QSizeF, area);
    const double W = area.width(), H = area.height();
    // Natural size 816 x 1056, as in the other tests.
    const ThumbnailLayout l = layOutThumbnails(view, W, H, QSizeF(816, 1056));
    for (int k = 0; k < view; ++k) {
        // Every frame lies inside the area, with one pixel of slack on the right and bottom.
        QVERIFY(QRect(0, 0, int(W) + 1, int(H) + 1).contains(l.frame[k]));
        QVERIFY(l.frame[k].contains(l.image[k]));
        // All images share the first one's size.
        QCOMPARE(l.image[k].size(), l.image[0].size());
    }
    // a is the first frame and b the last.
    const QRect &a = l.frame[0], &b = l.frame[view - 1];
    const QString tag = QString::fromLatin1(QTest::currentDataTag());
    if (tag == QLatin1String("2, wide and low")) {
        // Fitted by height, with equal gaps left, between and right.
        QCOMPARE(a.top(), 2);
        // Left gap, gap between the two frames and right gap, each within 3 pixels of the next.
        const int left = a.left(), middle = b.left() - a.right(), right = int(W) - b.right();
        QVERIFY(qAbs(left - middle) <= 3 && qAbs(middle - right) <= 3);
    } else if (tag == QLatin1String("2, tall")) {
        // Fitted by width, centred vertically.
        QCOMPARE(a.left(), 2);
        // Top and bottom gaps within 25 pixels.
        QVERIFY(qAbs(a.top() - (int(H) - a.bottom())) <= 25);
    } else if (tag == QLatin1String("4, narrow")) {
        // Fitted by width, the two rows centred vertically.
        QCOMPARE(a.left(), 2);
        QVERIFY(qAbs(a.top() - (int(H) - b.bottom())) <= 20);
    } else if (tag == QLatin1String("4, wide")) {
        // Fitted by height, centred horizontally, in the page's proportions.
        QVERIFY(qAbs(a.left() - (int(W) - b.right())) <= 8);
        // 816/1056 ≈ 0.773, the ratio the thumbnail keeps.
        QVERIFY(qAbs(l.thumbnail.width() / l.thumbnail.height() - 816.0 / 1056) < 0.01);
    } else {
        // Six cells stretched to the area whatever the page's proportions.
        QVERIFY(b.right() >= int(W) - 8 && b.bottom() >= int(H) - 30);
    }
    // No natural size (an unreadable first page) never divides by zero.
    const ThumbnailLayout none = layOutThumbnails(view, W, H, QSizeF(0, 0));
    QVERIFY(none.thumbnail.width() > 0 && none.thumbnail.height() > 0);
}

void TestPreviewWindow::zoomPlacement_data()
{
    QTest::addColumn<double>("zoom");
    QTest::addColumn<double>("applied");
    QTest::addColumn<bool>("border");
    QTest::addColumn<bool>("scrolls");
    // 600 comes down to the 500 limit; at five times the page is 4080 wide, wider than the 1000
    // area, and shows no border.
    QTest::newRow("600 is 500") << 600.0 << 500.0 << false << true;
    // 20 is raised to 25; a page of 204 x 264 fits both ways, so no scroll and a border.
    QTest::newRow("20 is 25") << 20.0 << 25.0 << true << false;
    // At 100 the page, 816 x 1056, is narrower than 1000 but taller than 700: border and scroll.
    QTest::newRow("100 is taller than the area") << 100.0 << 100.0 << true << true;
}

void TestPreviewWindow::zoomPlacement()
{
    QFETCH(double, zoom);
    QFETCH(double, applied);
    QFETCH(bool, border);
    QFETCH(bool, scrolls);
    // The same page in an area of 1000 x 700.
    const ZoomPlacement z = placePage(zoom, QSizeF(816, 1056), QSizeF(1000, 700), 700);
    QCOMPARE(z.zoom, applied);
    QCOMPARE(z.borderShown, border);
    QCOMPARE(z.verticalScroll, scrolls);
    // The image is 2 pixels narrower than its border box.
    QCOMPARE(z.image.width(), z.border.width() - 2);
    // A page narrower than the area is centred on x = 500.
    if (z.border.width() < 1000)
        QVERIFY(qAbs(z.border.center().x() - 500) < 1);
}

void TestPreviewWindow::handOverOpensTheWindow()
{
    DialogScript script;
    // Answers the leaving question raised by the handler's Esc.
    script.answerMessage(QStringLiteral("EXIT!"), MessageAnswer::Yes);
    PreviewPageQueue pages;
    pages.files = this->pages(6);
    const QStringList files = pages.files;
    const QString ini = m_dir.filePath(QStringLiteral("handover.ini"));
    QFile f(ini);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // An ini section named after the report title; with it the window is expected to open on group
    // 1-4 of 6, as shownFirst checks.
    f.write("[Stock List15]\r\nOptionSequence=3\r\n");
    f.close();
    // Destination preview, title and ini, handed to QVR_REPORTPREVIEW.
    PreviewParameterGroup g;
    g.PVGRPT_DEST = DestinationPreview;
    g.PVGREPORTTITLE = QStringLiteral("Stock List");
    g.PVGINIFILENAME = ini;
    QString shownFirst, afterCancel;
    bool stayedOpen = false;
    // Runs while QVR_REPORTPREVIEW has the window open; its Esc ends the preview so the call
    // returns.
    whenOpen<PreviewWindow>([&](PreviewWindow *w) {
        QTRY_VERIFY(w->opened());
        shownFirst = w->statusZone(3)->text();
        // A cancelled Report Destination window prints nothing; the window stays as it was.
        whenOpen<DestWindow>([](DestWindow *d) { QTest::mouseClick(d->cancelButton(), Qt::LeftButton); });
        // The handler registered just before cancels the Report Destination window this opens.
        w->action(B::Print)->trigger();
        afterCancel = w->statusZone(3)->text();
        stayedOpen = w->isVisible();
        QTRY_VERIFY(w->isActiveWindow());
        QTest::keyClick(w, Qt::Key_Escape);
    });
    // 2, as for any preview left without printing.
    QCOMPARE(QVR_REPORTPREVIEW(pages, g, nullptr, 0, 1), 2);
    QCOMPARE(shownFirst, QStringLiteral("Pgs: 1-4 of 6"));
    QCOMPARE(afterCancel, shownFirst);
    QVERIFY(stayedOpen);
    // Once the call returns the queue is empty and the page files are gone.
    QVERIFY(pages.isEmpty());
    QVERIFY(!QFile::exists(files.at(0)));
    VERIFY_SCRIPT(script);
}

void TestPreviewWindow::jumpAndMarkRange()
{
    DialogScript script;
    // Answers the confirmation that the delete box leads to.
    script.answerMessage(QStringLiteral("Delete Unmarked"), MessageAnswer::Yes);
    Preview p;
    p.pages.files = pages(50);
    p.open();
    whenOpen<JumpPageWindow>([](JumpPageWindow *d) {
        typeInto(d->pageBox(), QStringLiteral("17"));
        QTest::mouseClick(d->okButton(), Qt::LeftButton);
    });
    // G opens the Jump window, where 17 is typed.
    p.key(Qt::Key_G);
    QCOMPARE(p.zone(3), QStringLiteral("Pg: 17 of 50"));
    // Pages 5 to 8 marked; the view goes to the first of them.
    whenOpen<MarkRangeWindow>([](MarkRangeWindow *d) {
        typeInto(d->fromBox(), QStringLiteral("5"));
        typeInto(d->thruBox(), QStringLiteral("8"));
        QTest::mouseClick(d->okButton(), Qt::LeftButton);
    });
    p.key(Qt::Key_R);
    QCOMPARE(p.zone(1), QStringLiteral("Print MARKED pages (4)"));
    QCOMPARE(p.zone(3), QStringLiteral("Pg: 5 of 50"));
    // 10 to 12 as well, and every page outside the marks deleted.
    const QString page10 = p.pages.files.at(9), page9 = p.pages.files.at(8);
    whenOpen<MarkRangeWindow>([](MarkRangeWindow *d) {
        typeInto(d->fromBox(), QStringLiteral("10"));
        typeInto(d->thruBox(), QStringLiteral("12"));
        // With the delete box ticked, every page outside the marks is deleted.
        d->deleteBox()->click();
        QTest::mouseClick(d->okButton(), Qt::LeftButton);
    });
    p.key(Qt::Key_R);
    // Marks 5-8 and 10-12 leave 7 pages, and the view goes to page 1.
    QCOMPARE(p.zone(3), QStringLiteral("Pg: 1 of 7"));
    QCOMPARE(p.zone(1), QStringLiteral("Print MARKED pages (7)"));
    // Former page 10 follows 5, 6, 7 and 8, so it is now page 5, index 4.
    QCOMPARE(p.pages.files.at(4), page10);
    // Page 9 was unmarked: its file is deleted.
    QVERIFY(!QFile::exists(page9));
    VERIFY_SCRIPT(script);
}

void TestPreviewWindow::findAndFindAgain()
{
    DialogScript script;
    script.answerMessage(QStringLiteral("Page Search"), MessageAnswer::Ok); // nothing after page 41
    Preview p;
    p.pages.files = pages(50, {7, 23, 41});
    p.open();
    // Find next is off until a search has run.
    QVERIFY(!p.w->action(B::SearchNext)->isEnabled());
    whenOpen<SearchTextWindow>([](SearchTextWindow *d) {
        d->textEntry()->setText(QStringLiteral("zanzibar"));
        QTest::mouseClick(d->okButton(), Qt::LeftButton);
    });
    p.key(Qt::Key_F);
    // First hit, page 7; with no earlier hit, Find previous stays off.
    QCOMPARE(p.zone(3), QStringLiteral("Pg: 7 of 50"));
    QVERIFY(p.w->action(B::SearchNext)->isEnabled());
    QVERIFY(!p.w->action(B::SearchPrevious)->isEnabled());
    p.key(Qt::Key_F3);
    QCOMPARE(p.zone(3), QStringLiteral("Pg: 23 of 50"));
    QVERIFY(p.w->action(B::SearchPrevious)->isEnabled());
    p.key(Qt::Key_F3);
    QCOMPARE(p.zone(3), QStringLiteral("Pg: 41 of 50"));
    // No hit after 41: the page stays, the scripted message is answered, and Find next turns off.
    p.key(Qt::Key_F3);
    QCOMPARE(p.zone(3), QStringLiteral("Pg: 41 of 50"));
    QVERIFY(!p.w->action(B::SearchNext)->isEnabled());
    // Shift+F3 finds the previous hit.
    p.key(Qt::Key_F3, Qt::ShiftModifier);
    QCOMPARE(p.zone(3), QStringLiteral("Pg: 23 of 50"));
    // In the thumbnail view a hit outside the group starts the group there.
    p.key(Qt::Key_6);
    // Six thumbnails start at the page shown, 23.
    QCOMPARE(p.zone(3), QStringLiteral("Pgs: 23-28 of 50"));
    p.key(Qt::Key_F3, Qt::ShiftModifier);
    QCOMPARE(p.zone(3), QStringLiteral("Pgs: 7-12 of 50"));
    QVERIFY(p.w->thumbnails()->highlight()->isVisible());
    // The highlight sits on the hit's frame, the group's first, since the group starts at page 7.
    QCOMPARE(p.w->thumbnails()->highlight()->pos(), p.w->thumbnails()->frame(0)->pos());
    VERIFY_SCRIPT(script);
}

void TestPreviewWindow::findMarksAllAndDeletesTheOthers()
{
    DialogScript script;
    script.answerMessage(QStringLiteral("Delete Unmarked"), MessageAnswer::Yes);
    Preview p;
    p.pages.files = pages(50, {7, 23, 41});
    p.open();
    whenOpen<SearchTextWindow>([](SearchTextWindow *d) {
        d->textEntry()->setText(QStringLiteral("Zanzibar"));
        // Mark all marks every hit; the delete box then deletes the other pages after the scripted
        // confirmation.
        d->markAllBox()->click();
        d->deleteBox()->click();
        QTest::mouseClick(d->okButton(), Qt::LeftButton);
    });
    p.key(Qt::Key_F);
    // The three hits stay as pages 1 to 3, all marked.
    QCOMPARE(p.zone(3), QStringLiteral("Pg: 1 of 3"));
    QCOMPARE(p.zone(1), QStringLiteral("Print MARKED pages (3)"));
    QCOMPARE(p.s.marked.last().TNPAGE, 3);
    p.key(Qt::Key_End);
    // End shows page 3, still marked.
    QVERIFY(p.w->canvas()->markFlagShown());
    VERIFY_SCRIPT(script);
}

void TestPreviewWindow::onePageReport()
{
    DialogScript script;
    Preview p;
    p.pages.files = pages(1);
    p.open();
    QCOMPARE(p.zone(3), QStringLiteral("Pg: 1 of 1"));
    // With one page no paging or jump action leads anywhere.
    for (B::Button b : {B::Jump, B::First, B::Previous, B::Next, B::Last})
        QVERIFY2(!p.w->action(b)->isEnabled(), qPrintable(p.w->action(b)->text()));
    // Ctrl+PageDown stays on page 1.
    p.key(Qt::Key_PageDown, Qt::ControlModifier);
    QCOMPARE(p.zone(3), QStringLiteral("Pg: 1 of 1"));
    VERIFY_SCRIPT(script);
}

void TestPreviewWindow::fixedWindowStaysMaximised()
{
    DialogScript script;
    PreviewSession s;
    PreviewPageQueue q;
    q.files = pages(3);
    // Built with other constructor arguments than open() uses; with them the window is expected
    // maximised, without an icon and with buttons that are not flat.
    PreviewWindow w(s, q, nullptr, PreviewViewDefaults(), 1, false, false);
    w.show();
    QTRY_VERIFY(w.opened());
    QTRY_VERIFY(w.isMaximized());
    QVERIFY(w.windowIcon().isNull());
    // After showNormal the window returns to maximised.
    w.showNormal();
    QTRY_VERIFY(w.isMaximized());
    QVERIFY(!w.button(B::Print)->autoRaise()); // not flat
    VERIFY_SCRIPT(script);
}

void TestPreviewWindow::printOnePickedPage()
{
    DialogScript script;
    Preview p;
    p.pages.files = pages(12);
    p.open();
    p.key(Qt::Key_6);
    // Group 7-12.
    p.key(Qt::Key_PageDown);
    // Print one starts picking a page in the group.
    p.press(B::PrintOne);
    QVERIFY(p.w->picking());
    QCOMPARE(p.w->action(B::Exit)->toolTip(), QStringLiteral("Exit Select Page"));
    // While picking, only Exit is visible.
    for (int b = 0; b < B::ButtonCount; ++b)
        QCOMPARE(p.w->action(B::Button(b))->isVisible(), b == B::Exit);
    QTRY_VERIFY(p.w->prompt()->isVisible());
    QCOMPARE(p.w->prompt()->text(), QStringLiteral("Select page or Esc to Cancel ..."));
    // Pick buttons are indexed from 0; button 2 is page 9 of group 7-12.
    QTRY_VERIFY(p.w->thumbnails()->pickButton(2)->isVisible());
    const QString pdf = m_dir.filePath(QStringLiteral("one.pdf"));
    whenOpen<DestWindow>([&](DestWindow *d) {
        d->fileOption()->setChecked(true);
        d->fileEntry()->setText(pdf);
        QTest::mouseClick(d->printButton(), Qt::LeftButton);
    });
    QTest::mouseClick(p.w->thumbnails()->pickButton(2), Qt::LeftButton); // the third page shown: 9
    QVERIFY(!p.w->picking());
    QVERIFY(p.w->action(B::Next)->isVisible());
    QCOMPARE(markers(pdfText(pdf)), QStringLiteral("9"));
    // The page printed is recorded in the session.
    QCOMPARE(p.s.onePageOfPage, qint16(9));
    QVERIFY(p.w->isVisible());
    // Esc during picking ends it without doing anything.
    p.press(B::PrintOne);
    QVERIFY(p.w->picking());
    // Esc ends only the picking; the window stays open.
    p.key(Qt::Key_Escape);
    QVERIFY(!p.w->picking());
    QVERIFY(p.w->isVisible());
    VERIFY_SCRIPT(script);
}

void TestPreviewWindow::callerPopupMenu()
{
    DialogScript script;
    Preview p;
    p.pages.files = pages(3);
    // Right clicks in a strip at the top of the page area open the caller's menu.
    p.s.internal.callerPopups = 1;
    p.s.global.popupStripHeight = 250; // more than a quarter of the window
    // Entries split at '|'; "-" becomes a separator, which QMenu counts among its actions, hence
    // four.
    p.s.global.fullPageMenu = QStringLiteral("Zoom &in|Zoom &out|-|E&xit");
    p.s.global.fullPageMenuCodes = QStringLiteral("abe");
    p.open();
    // The strip comes out below the 250 asked for, and the height used is written back to the
    // session.
    const int strip = p.w->popupStripHeight();
    QVERIFY(strip > 0 && strip < 250);
    QCOMPARE(int(p.s.global.popupStripHeight), strip);
    const QString before = p.zone(4);
    bool offered = false;
    // Polled every 5 ms until the menu is the active popup; deleteLater stops the polling after
    // the first find.
    auto *poll = new QTimer(this);
    connect(poll, &QTimer::timeout, poll, [&, poll] {
        if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
            poll->deleteLater();
            offered = menu->actions().size() == 4;
            menu->setActiveAction(menu->actions().at(1)); // "Zoom out"
            // Return runs "Zoom out": zone 4 drops by 10, e.g. from 95% to 85%.
            QTest::keyClick(menu, Qt::Key_Return);
        }
    });
    poll->start(5);
    QTest::mouseClick(p.w->canvas(), Qt::RightButton, {}, QPoint(30, 5));
    QTRY_VERIFY(offered);
    QTRY_COMPARE(p.zone(4), QString::number(before.chopped(1).toInt() - 10) + QLatin1Char('%'));
    // Below the strip a right click is the magnifier's.
    QTest::mouseClick(p.w->canvas(), Qt::RightButton, {}, QPoint(30, strip + 20));
    // Below the strip the magnifier takes 10 more off, 20 under the starting zoom.
    QCOMPARE(p.zone(4), QString::number(before.chopped(1).toInt() - 20) + QLatin1Char('%'));
    VERIFY_SCRIPT(script);
}

// The window is whole in every view, as it opens and at its least size:
// full page, fitted to the height, 2, 4 and 6 thumbnails, zoomed; and while
// a page is picked. With VARN_SCREENSHOTS naming a folder, pictures of it
// for a person to look at.
void TestPreviewWindow::wholeInEveryView()
{
    DialogScript script;
    Preview p;
    p.pages.files = pages(50, {7});
    p.open();
    // Marks page 1 so the mark flag is in the pictures.
    p.key(Qt::Key_Space);
    VERIFY_WHOLE(p.w.get());
    QVERIFY(saveScreenshot(p.w.get(), QStringLiteral("preview-fullpage.png")));
    p.press(B::FitHeight);
    VERIFY_WHOLE(p.w.get());
    QVERIFY(saveScreenshot(p.w.get(), QStringLiteral("preview-fitheight.png")));
    for (Qt::Key k : {Qt::Key_2, Qt::Key_4, Qt::Key_6}) {
        p.key(k);
        VERIFY_WHOLE(p.w.get());
        // viewSize names the pictures preview-thumbs2, -thumbs4 and -thumbs6.
        QVERIFY(saveScreenshot(p.w.get(), QStringLiteral("preview-thumbs%1.png").arg(p.w->viewSize())));
    }
    // Image 1 is page 2 of group 1-6.
    QTest::mouseDClick(p.w->thumbnails()->image(1), Qt::LeftButton);
    QCOMPARE(p.w->view(), B::View::Zoomed);
    VERIFY_WHOLE(p.w.get());
    QVERIFY(saveScreenshot(p.w.get(), QStringLiteral("preview-zoomed.png")));
    p.key(Qt::Key_Escape);
    QCOMPARE(p.w->view(), B::View::Thumbnails);
    // Picking starts from the six-thumbnail group.
    p.w->action(B::PrintOne)->trigger();
    QVERIFY(p.w->picking());
    // As it is: a change of size ends the picking.
    DRAIN_EVENTS();
    // Checked at the window's present size; an empty answer from cutOff means nothing is cut off.
    QCOMPARE(cutOff(p.w.get()), QString());
    QVERIFY(saveScreenshot(p.w.get(), QStringLiteral("preview-picking.png")));
    // Esc ends the picking.
    p.key(Qt::Key_Escape);
    QVERIFY(!p.w->picking());
    VERIFY_SCRIPT(script);
}

QTEST_MAIN(TestPreviewWindow)
#include "tst_previewwindow.moc"

// What the preview window shows, driven without widgets: paging in each view,
// the views the keys lead to, marks and page deletion, picking a thumbnail,
// and the zoom rules.

#include "pvmain/previewstate.h"

#include <QTest>

namespace {

// A state over `count` pages whose files are kept (nothing touches the disk).
struct Fixture
{
    // Holds the marks (marked) and the internal settings the rows set and read back, such as
    // pagesLocked and zoomPercent.
    PreviewSession s;
    PreviewPageQueue pages;
    // Declared after s and pages, so both are built before the state is constructed over them;
    // members are initialised in declaration order.
    PreviewState state;

    explicit Fixture(int count, const PreviewViewDefaults &defaults = {})
        : state(s, pages, defaults)
    {
        pages.keepPageFiles = true;
        // Page k gets the path ending in pagek.wmf, so pages are numbered from 1 in the order they
        // are appended.
        for (int k = 1; k <= count; ++k)
            pages.append(QStringLiteral("/nowhere/page%1.wmf").arg(k));
        // Natural 816 x 1056 in an 800 x 600 area: the zoom rows expect 98% for full width and 56%
        // for full height, consistent with 800/816 ≈ 0.98 and 600/1056 ≈ 0.568 cut to a whole
        // number.
        state.setNaturalSize(QSizeF(816, 1056));
        state.setArea(QSizeF(800, 600), 600);
        // Every command script starts from the full page on page 1, as the empty row "opens on the
        // first page" checks.
        state.enterFullPage();
    }

    // Runs one command of a script; answers what the command answered.
    bool run(const QString &command)
    {
        // "jump:7" splits into name "jump" and argument 7; a command without a colon gets an empty
        // section, whose toInt is 0.
        const QString name = command.section(QLatin1Char(':'), 0, 0);
        const int arg = command.section(QLatin1Char(':'), 1, 1).toInt();
        // Paging moves by group in the thumbnails and by page otherwise; while zoomed, nextPage
        // and previousPage answer false, as "no paging while zoomed" expects.
        if (name == QLatin1String("next"))
            return state.view() == PreviewState::View::Thumbnails ? state.nextGroup() : state.nextPage();
        if (name == QLatin1String("previous"))
            return state.view() == PreviewState::View::Thumbnails ? state.previousGroup() : state.previousPage();
        if (name == QLatin1String("first"))
            return state.toFirst();
        if (name == QLatin1String("last"))
            return state.toLast();
        if (name == QLatin1String("jump"))
            return state.jumpTo(arg);
        if (name == QLatin1String("press") || name == QLatin1String("T")) {
            // Both queries answer the view size to go to, 1 meaning the full page and 2, 4 or 6
            // the thumbnails; pressing the active view's button answers 1, so "press:4" twice
            // returns to the page.
            const int to = name == QLatin1String("T") ? state.viewAfterT() : state.viewAfterPressing(arg);
            if (to == 1)
                state.enterFullPage();
            else
                state.enterThumbnails(to);
            // Always true, so press and T each add a 1 to the answers whatever view they lead to.
            return true;
        }
        if (name == QLatin1String("zoom"))
            return state.zoomThumbnail(arg);
        if (name == QLatin1String("leave")) {
            state.leaveZoom();
            return true;
        }
        if (name == QLatin1String("mark")) {
            // toggleMark's result is not used, so a mark command answers 1 even for a page out of
            // range, as in "marks out of range".
            state.toggleMark(arg);
            return true;
        }
        if (name == QLatin1String("delete"))
            return state.deleteShownPage();
        if (name == QLatin1String("pickmark")) {
            state.startPicking(PreviewState::Purpose::Mark);
            return true;
        }
        if (name == QLatin1String("picked")) {
            // The second argument is the count of pages in the group shown, e.g. 20 - 19 + 1 = 2
            // for group 19-20; slots count from 0, so "picked:2" on group 5-8 is page 7, while
            // "picked:3" on group 19-20 lies past its two pages.
            const PreviewState::Pick pick = state.endPicking(arg, state.lastShown() - state.currentPage() + 1);
            if (pick.purpose == PreviewState::Purpose::Mark)
                state.toggleMark(pick.page);
            // A cancelled pick (slot -1) or an empty slot comes back with Purpose None and answers
            // 0.
            return pick.purpose != PreviewState::Purpose::None;
        }
        // showPage answers false when the page is already in the group shown, and true when the
        // view moved, a group then starting at that page.
        if (name == QLatin1String("found"))
            return state.showPage(arg);
        // qFatal ends the run, so a misspelt command in a row cannot pass as a false answer.
        qFatal("unknown command %s", qPrintable(command));
    }

    QString shown() const
    {
        // Names the view for the text compared with the rows' shown column, e.g. "group 5-8" or
        // "zoomed 3".
        const char *view = state.view() == PreviewState::View::FullPage     ? "page"
                           : state.view() == PreviewState::View::Thumbnails ? "group"
                                                                            : "zoomed";
        if (state.view() == PreviewState::View::Zoomed)
            return QStringLiteral("%1 %2").arg(QLatin1String(view)).arg(state.zoomedPage());
        if (state.view() == PreviewState::View::Thumbnails)
            return QStringLiteral("%1 %2-%3").arg(QLatin1String(view)).arg(state.currentPage()).arg(state.lastShown());
        return QStringLiteral("%1 %2").arg(QLatin1String(view)).arg(state.currentPage());
    }

    QString marks() const
    {
        QStringList list;
        // Listed in the order s.marked holds them; "marks in page order" expects "5 9" after
        // marking 9, 2 and 5 and unmarking 2.
        for (const MarkedPage &m : s.marked)
            list << QString::number(m.TNPAGE);
        return list.join(QLatin1Char(' '));
    }
};

} // namespace

// commands replays scripts of commands over 20 pages; zoom checks the zoom rules over 3 pages.
class TestPreviewState : public QObject
{
    Q_OBJECT
private slots:
    void commands_data();
    void commands();
    void zoom_data();
    void zoom();
};

void TestPreviewState::commands_data()
{
    // Commands run in turn on 20 pages; what each answered (1 when it
    // changed the view), what is shown then, the marks, and whether
    // First/Previous and Next/Last lead anywhere.
    QTest::addColumn<QStringList>("commands");
    QTest::addColumn<QString>("answers");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("marks");
    QTest::addColumn<bool>("back");
    QTest::addColumn<bool>("forward");
    // Goes into pagesLocked before the commands run; only "no delete of locked pages" sets it, the
    // row lambda defaulting it to false.
    QTest::addColumn<bool>("locked");

    const auto row = [](const char *name, const QStringList &commands, const char *answers, const char *shown,
                        const char *marks, bool back, bool forward, bool locked = false) {
        QTest::newRow(name) << commands << QString::fromLatin1(answers) << QString::fromLatin1(shown)
                            << QString::fromLatin1(marks) << back << forward << locked;
    };
    row("opens on the first page", {}, "", "page 1", "", false, true);
    row("previous at the first page", {"previous", "first"}, "00", "page 1", "", false, true);
    // Next on the last page answers 0, while Last there still answers 1, as the next row shows.
    row("next and last", {"next", "last", "next"}, "110", "page 20", "", true, false);
    row("last redraws the last page", {"last", "last"}, "11", "page 20", "", true, false);
    // A jump to the page already shown answers 0, as do jumps to 0 and 21, outside 1 to 20.
    row("jump", {"jump:7", "jump:7", "jump:0", "jump:21"}, "1000", "page 7", "", true, true);
    row("group paging", {"press:4", "next", "next", "previous"}, "1111", "group 5-8", "", true, true);
    // A group starts at the page shown, here 3, not at a multiple of the group size.
    row("group keeps its first page", {"jump:3", "press:6"}, "11", "group 3-8", "", true, true);
    // Last shows 20 - 6 + 1 = 15 to 20; unlike on the full page, Last again answers 0 here.
    row("last group ends at the last page", {"press:6", "last", "next", "last"}, "1100", "group 15-20", "", true,
        false);
    // Groups 1-6, 7-12, 13-18 and then 19-20, the last one short; a fifth next answers 0.
    row("last group of an uneven count", {"press:6", "next", "next", "next", "next"}, "11110", "group 19-20", "", true,
        false);
    // Previous from 3-8 stops at 1-6 rather than going to -3, and a second previous answers 0.
    row("back past the start", {"jump:3", "press:6", "previous", "previous"}, "1110", "group 1-6", "", false, true);
    row("active view button returns", {"press:4", "press:4"}, "11", "page 1", "", false, true);
    row("another view button", {"press:4", "press:2"}, "11", "group 1-2", "", false, true);
    row("T steps through the views", {"T", "T", "T"}, "111", "group 1-6", "", false, true);
    row("T from 6 to the full page", {"press:6", "T"}, "11", "page 1", "", false, true);
    row("zoom a thumbnail", {"press:4", "zoom:3"}, "11", "zoomed 3", "", false, true);
    // Zoomed on page 6 from group 5-8, Next, Previous, First and Last all answer 0, while back and
    // forward still answer for group 5-8 underneath.
    row("no paging while zoomed", {"press:4", "next", "zoom:6", "next", "previous", "first", "last"}, "1110000",
        "zoomed 6", "", true, true);
    row("zoom past the end", {"press:4", "zoom:21", "zoom:0"}, "100", "group 1-4", "", false, true);
    row("leaving the zoom", {"press:4", "zoom:2", "leave"}, "111", "group 1-4", "", false, true);
    row("marks in page order", {"mark:9", "mark:2", "mark:5", "mark:2"}, "1111", "page 1", "5 9", false, true);
    row("marks out of range", {"mark:0", "mark:21"}, "11", "page 1", "", false, true);
    // Deleting page 5 moves mark 8 to 7 and leaves 3; page 5 shown is then the former page 6.
    row("delete renumbers the marks", {"mark:3", "mark:8", "jump:5", "delete"}, "1111", "page 5", "3 7", true, true);
    // The mark of the deleted page goes with it, and 8 becomes 7.
    row("delete the marked page", {"mark:3", "mark:8", "jump:3", "delete"}, "1111", "page 3", "7", true, true);
    row("delete the last page", {"last", "delete"}, "11", "page 19", "", true, false);
    row("no delete in the thumbnails", {"press:2", "delete"}, "10", "group 1-2", "", false, true);
    row("no delete of locked pages", {"delete"}, "0", "page 1", "", false, true, true);
    row("pick a thumbnail to mark", {"press:4", "next", "pickmark", "picked:2"}, "1111", "group 5-8", "7", true, true);
    row("pick cancelled", {"press:4", "pickmark", "picked:-1"}, "110", "group 1-4", "", false, true);
    // Group 19-20 has no slot 3, so the pick answers 0 and marks nothing.
    row("pick an empty slot", {"press:6", "next", "next", "next", "pickmark", "picked:3"}, "111110", "group 19-20", "",
        true, false);
    row("pick the last slot", {"press:4", "last", "pickmark", "picked:3"}, "1111", "group 17-20", "20", true, false);
    // Page 3 is already in group 1-4: answer 0 and the group stays.
    row("found page in the group", {"press:4", "found:3"}, "10", "group 1-4", "", false, true);
    row("found page after the group", {"press:4", "found:11"}, "11", "group 11-14", "", true, true);
    row("found page in the full page", {"found:11"}, "1", "page 11", "", true, true);
}

void TestPreviewState::commands()
{
    QFETCH(QStringList, commands);
    QFETCH(QString, answers);
    QFETCH(QString, shown);
    QFETCH(QString, marks);
    QFETCH(bool, back);
    QFETCH(bool, forward);
    QFETCH(bool, locked);
    Fixture f(20);
    // Set after the fixture is built and before the first command runs.
    f.s.internal.pagesLocked = locked ? 1 : 0;
    QString answered;
    for (const QString &command : std::as_const(commands))
        answered += f.run(command) ? QLatin1Char('1') : QLatin1Char('0');
    QCOMPARE(answered, answers);
    QCOMPARE(f.shown(), shown);
    QCOMPARE(f.marks(), marks);
    QCOMPARE(f.state.canGoBack(), back);
    QCOMPARE(f.state.canGoForward(), forward);
}

void TestPreviewState::zoom_data()
{
    // The full page (natural 816 x 1056) in an area of 800 x 600 at the
    // defaults' size, then the zoom steps; the zoom shown then.
    QTest::addColumn<int>("defaultSize");
    // 0 means no zoom kept; any other value is used in place of the default size, as "the kept
    // zoom wins" expects 70% over full width.
    QTest::addColumn<int>("keptZoom");
    QTest::addColumn<QList<int>>("steps");
    QTest::addColumn<QString>("zoom");
    QTest::addColumn<bool>("follows");
    // defaultSize 1 fits the width and 2 the height; other values are percentages, 0 giving 100%.
    QTest::newRow("full width") << 1 << 0 << QList<int>{} << "98%" << true;
    QTest::newRow("full height") << 2 << 0 << QList<int>{} << "56%" << true;
    QTest::newRow("percentage") << 150 << 0 << QList<int>{} << "150%" << false;
    QTest::newRow("0 is 100") << 0 << 0 << QList<int>{} << "100%" << false;
    // A step from the fitted 98% adds 10, and the zoom stops following the window.
    QTest::newRow("a step stops following") << 1 << 0 << QList<int>{+1} << "108%" << false;
    // 480 steps to 490, 500 and then stays at 500; stepZoom still answers true at the limit.
    QTest::newRow("clamped above") << 480 << 0 << QList<int>{+1, +1, +1} << "500%" << false;
    // 30 - 10 = 20 is raised to 25, and the second step stays at 25.
    QTest::newRow("clamped below") << 30 << 0 << QList<int>{-1, -1} << "25%" << false;
    QTest::newRow("the kept zoom wins") << 1 << 70 << QList<int>{} << "70%" << false;
}

void TestPreviewState::zoom()
{
    QFETCH(int, defaultSize);
    QFETCH(int, keptZoom);
    QFETCH(QList<int>, steps);
    QFETCH(QString, zoom);
    QFETCH(bool, follows);
    PreviewViewDefaults defaults;
    defaults.defaultSize = defaultSize;
    // The fixture enters the full page before keptZoom is set below.
    Fixture f(3, defaults);
    f.s.internal.zoomPercent = keptZoom;
    // Entered again once keptZoom is set, ahead of useKeptZoom and place.
    f.state.enterFullPage();
    f.state.useKeptZoom();
    f.state.place();
    for (int step : std::as_const(steps)) {
        // Each step is placed before the next one is taken.
        QVERIFY(f.state.stepZoom(step));
        f.state.place();
    }
    QCOMPARE(f.state.zoomText(), zoom);
    QCOMPARE(f.state.zoomFollowsWindow(), follows);
    // The zoom placed is kept for the next page.
    QCOMPARE(QString::number(f.s.internal.zoomPercent) + QLatin1Char('%'), zoom);

    // A window of another size: a fitted page fits it again, any other zoom stays.
    f.state.setArea(QSizeF(400, 300), 300);
    // In the 400 x 300 area a fitted page gives 400/816 ≈ 0.49, shown 49%, or 300/1056 ≈ 0.28,
    // shown 28%.
    f.state.followWindow();
    f.state.place();
    // Used only by the two following rows, defaultSize 1 or 2.
    const QString fitted = defaultSize == 1 ? QStringLiteral("49%") : QStringLiteral("28%");
    QCOMPARE(f.state.zoomText(), follows ? fitted : zoom);

    // Thumbnails show no zoom and take no steps.
    f.state.enterThumbnails(2);
    // Answers false in the thumbnails, and zoomText is then empty.
    QVERIFY(!f.state.stepZoom(+1));
    QCOMPARE(f.state.zoomText(), QString());
}

QTEST_MAIN(TestPreviewState)
#include "tst_previewstate.moc"

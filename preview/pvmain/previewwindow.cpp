// The preview window: its controls, its views and how it is left. The
// buttons, keys, page picking and the caller's pop-up menu are in
// previewbuttons.cpp.

#include "previewwindow.h"
#include "pageactions.h"
#include "previewviews.h"
#include "pvbase/previewicons.h"

#include "framework/valuelabel.h"
#include "framework/windowposition.h"
#include "pvdest/pvdest.h"
#include "report/report.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Screens of thumbnails the page cache holds: the one shown and the one before.
constexpr int ThumbnailScreensKept = 2;

// One row of the tool button table. The name serves as both the action's text and the button's
// accessible name; the icon and tip are applied by buildToolBar and restored by resetViewButton.
struct ButtonInfo
{
    const char *name; // accessible name
    const char *icon;
    // An empty sequence gives the button no shortcut from the table; Print is given its own two
    // keys in buildToolBar instead.
    QKeySequence key;
    // Looked up in the "ToolTips" section; an empty key makes buildToolBar show the English tip as
    // it stands.
    const char *tipKey;
    const char *tip;
};

// Returns the row for button index b. The rows must stay in the order of the Button enum, because
// b is that enum's value used directly as the index, and b must lie in 0..ButtonCount-1 since
// nothing checks it.
const ButtonInfo &info(int b)
{
    // Built once, on the first call, and sized by ButtonCount, so the table must hold one row per
    // button.
    static const ButtonInfo table[PreviewWindow::ButtonCount] = {
        {"First", "PV_FRSTP.ICO", QKeySequence(Qt::CTRL | Qt::Key_PageUp), "TT_FirstPage_FullPage", "First page"},
        {"Previous", "PV_PREVP.ICO", {}, "TT_PrevPage_FullPage", "Previous page"},
        {"Next", "PV_NEXTP.ICO", {}, "TT_NextPage_FullPage", "Next page"},
        {"Last", "PV_LASTP.ICO", QKeySequence(Qt::CTRL | Qt::Key_PageDown), "TT_LastPage_FullPage", "Last page"},
        {"Jump", "PV_JUMP.ICO", QKeySequence(Qt::Key_G), "TT_JumpPage", "Go To page by number"},
        {"Search previous", "PV_PREVS.ICO", QKeySequence(Qt::SHIFT | Qt::Key_F3), "TT_PrevSearch",
         "SEARCH for previous occurrence"},
        {"Search", "PV_SRCH.ICO", QKeySequence(Qt::Key_F), "TT_Search4Text", "SEARCH for text by page"},
        {"Search next", "PV_NEXTS.ICO", QKeySequence(Qt::Key_F3), "TT_NextSearch", "SEARCH for next occurrence"},
        {"Mark range", "PV_FLGRN.ICO", QKeySequence(Qt::Key_R), "TT_MarkRange", "Mark a range of pages"},
        {"Unmark all", "PV_UNALL.ICO", QKeySequence(Qt::Key_U), "TT_UnMarkALL", "Unmark all pages"},
        {"Mark all", "PV_FLGAL.ICO", QKeySequence(Qt::Key_A), "TT_MarkALL", "Mark all pages"},
        {"Mark page", "PV_FLAG1.ICO", QKeySequence(Qt::Key_Space), "TT_FlagUnflag", "Mark/Unmark page"},
        {"Delete page", "PV_DELPG.ICO", QKeySequence(Qt::Key_Delete), "TT_Delete", "Delete THIS page"},
        {"Defaults", "PV_DFLT.ICO", QKeySequence(Qt::Key_V), "TT_Defaults", "Change/Save user report viewing defaults"},
        {"Help", "PV_HELP2.ICO", {}, "TT_HelpMe", "Help!"},
        {"Fit width", "PV_FULLW.ICO", QKeySequence(Qt::Key_W), "TT_FullWidth", "Fit page to full width"},
        {"Fit height", "PV_FULLH.ICO", QKeySequence(Qt::Key_H), "TT_FullHeight", "Fit page to full height"},
        {"2 pages", "PV_PGS_2.ICO", QKeySequence(Qt::Key_2), "TT_2Thumbs", "Switch to 2 page view"},
        {"4 pages", "PV_PGS_4.ICO", QKeySequence(Qt::Key_4), "TT_4Thumbs", "Switch to 4 page view"},
        {"6 pages", "PV_PGS_6.ICO", QKeySequence(Qt::Key_6), "TT_6Thumbs", "Switch to 6 page view"},
        {"Extra", "PV_DEV.ICO", QKeySequence(Qt::Key_D), "", "Developer call"},
        {"Print one", "PV_PRNT1.ICO", QKeySequence(Qt::CTRL | Qt::Key_P), "TT_Print1_FullPage", "Print THIS page"},
        {"Print", "PV_PRINT.ICO", QKeySequence(Qt::Key_Return), "TT_Print", "Print report"},
        {"Exit", "PV_EXIT.ICO", QKeySequence(Qt::Key_Escape), "TT_Close", "Cancel report"},
    };
    return table[b];
}

// Drops trailing spaces only; leading ones stay, e.g. "  Sales  " becomes "  Sales". Texts joined
// with ": " or " on " go through it so padded values do not leave gaps.
QString clipRight(QString s)
{
    while (s.endsWith(QLatin1Char(' ')))
        s.chop(1);
    return s;
}

} // namespace

// Builds every widget but does not open the view: open() runs from the first showEvent, once the
// window has its size. A nonzero fixedWindow makes the window fixed.
PreviewWindow::PreviewWindow(PreviewSession &s, PreviewPageQueue &pages, const Report *report,
                             const PreviewViewDefaults &defaults, quint8 fixedWindow, bool flatToolbar, bool archived,
                             QWidget *parent)
    : QDialog(parent)
    , m_s(s)
    , m_pages(pages)
    , m_report(report)
    , m_state(s, pages, defaults)
    , m_fixed(fixedWindow != 0)
    , m_flat(flatToolbar)
    , m_archived(archived)
{
    // Application modal, so afterEvent can tell it is the active modal widget when it hands
    // activation back.
    setWindowModality(Qt::ApplicationModal);
    setSizeGripEnabled(!m_fixed);
    m_section = reportSectionName(s.global.reportTitle);
    m_orientation = s.internal.landscape ? QStringLiteral("L") : QStringLiteral("P");
    m_callerStrip = s.global.popupStripHeight;

    // Passes the section, key and English text to the session's text lookup; every window title
    // and prompt below goes through it.
    const auto text = [&](const char *section, const char *key, const char *english) {
        return s.text(QLatin1String(section), QLatin1String(key), QLatin1String(english));
    };
    m_pgPrefix = text("WindowTitles", "PgPrefix", "Pg:");
    m_pgsPrefix = text("WindowTitles", "PgPrefix", "Pgs:");
    m_connector = text("WindowTitles", "PgConnector", "of");
    const QString printerConnector = text("WindowTitles", "PrinterConnector", "on");
    m_printAll = text("WindowTitles", "PrintAllText", "Print ALL pages");
    m_printMarked = text("WindowTitles", "PrintMarked", "Print MARKED pages");
    // Title prefixes are clipped because afterEvent joins them to the report title with ": ".
    m_titleFull = clipRight(text("WindowTitles", "TTL_FullPagePrefix", "Preview"));
    m_titleThumbs = clipRight(text("WindowTitles", "TTL_ThumbnailPrefix", "Thumbnails"));
    m_titleZoomed = clipRight(text("WindowTitles", "TTL_ThumbZoomed", "Thumb Zoom: Left/RightMouse=ZOOM"));
    m_zoomPrompt = text("WindowPrompts", "TXT_TNZoom", "Thumbnail zoom - Esc to return ...");
    m_pickPrompt = text("WindowPrompts", "Pick1PageCancel", "Select page or Esc to Cancel ...");

    // Order matters: buildPageArea adds the prompt to m_toolBar, so the tool bar must exist first,
    // and the scroll area and pane must exist before they go into the stack.
    buildToolBar();
    buildPageArea();
    buildThumbnails();
    // Page 0 is the scroll area (full page and zoomed views) and page 1 the thumbnail pane; views
    // switch with setCurrentWidget.
    m_stack = new QStackedWidget;
    m_stack->addWidget(m_scroll);
    m_stack->addWidget(m_pane);
    QStatusBar *status = buildStatusBar();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_toolBar);
    // The stack takes all spare height; the tool bar and status bar keep their own heights.
    layout->addWidget(m_stack, 1);
    layout->addWidget(status);

    // Opening: the report's title, its printer and its size.
    showZone(1, clipRight(s.global.reportTitle));
    // Zone 2 joins printer name, connector and trimmed port, e.g. printer "P1", connector "on",
    // port " X " gives "P1 on X".
    showZone(2, clipRight(s.internal.printerName) + QLatin1Char(' ') + printerConnector + QLatin1Char(' ')
                    + s.internal.printerPort.trimmed());
    // Zone 3 starts with the page count, e.g. "Pgs: 12"; afterEvent replaces it once the window
    // opens.
    showZone(3, m_pgsPrefix + QLatin1Char(' ') + QString::number(pages.size()));
    // A placeholder for zone 4 until applyZoom shows the real zoom.
    showZone(4, QStringLiteral("000%"));
    setWindowTitle(clipRight(s.global.reportTitle));

    // Separators and raised-on-hover buttons only for a flat tool bar; rebuildToolBar later hides
    // the first two separators while zoomed or picking.
    for (QAction *sep : std::as_const(m_separators))
        sep->setVisible(m_flat);
    for (int b = 0; b < ButtonCount; ++b)
        if (QToolButton *tb = button(Button(b)))
            tb->setAutoRaise(m_flat);
    buildAlertKeys();
    setFrame();

    // The first page's natural size serves every page.
    m_state.setNaturalSize(naturalPageSize(pages.files.value(0)));
    // Both search steps start disabled.
    m_actions[SearchPrevious]->setEnabled(false);
    m_actions[SearchNext]->setEnabled(false);
    // The highlight box that flash draws on a slot's frame starts hidden.
    m_pane->highlight()->hide();
    // Visibility first, then enabled state, so the option locks in optionEnabling are the last
    // word.
    rebuildToolBar();
    optionEnabling();
}

// The prompt on the tool bar, and the full page in its scroll area; the
// mouse zooms the page or opens the caller's pop-up menu.
void PreviewWindow::buildPageArea()
{
    // The prompt sits on the tool bar as a widget; its action, not the label, is what gets shown
    // and hidden.
    m_prompt = new ValueLabel(QStringLiteral("Prompt"), QString(), this);
    m_prompt->setStyleSheet(QStringLiteral("QLabel { font-weight: bold; padding: 2px 6px; }"));
    m_promptAction = m_toolBar->addWidget(m_prompt);
    m_promptAction->setVisible(false);

    m_canvas = new PageCanvas;
    m_scroll = new QScrollArea;
    m_scroll->setAccessibleName(QStringLiteral("Page area"));
    m_scroll->setWidget(m_canvas);
    // Not resizable: applyZoom alone sizes the canvas, so it can be larger than the view and
    // scroll.
    m_scroll->setWidgetResizable(false);
    m_scroll->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Strong focus so open() can give the page area the keyboard.
    m_scroll->setFocusPolicy(Qt::StrongFocus);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setBackgroundRole(QPalette::Dark);
    // The filter catches the area's resizes (see eventFilter) to recompute the zoom.
    m_scroll->installEventFilter(this);
    m_canvas->setCursor(previewCursor(u"PV_MAG.CUR"));
    // Presses are ignored while picking a page. In the caller's strip only the right button acts,
    // opening the pop-up menu; elsewhere left zooms in one step and right zooms out, other buttons
    // do nothing.
    connect(m_canvas, &PageCanvas::mouseButton, this, [this](Qt::MouseButton button, QPoint pos) {
        if (m_state.picking())
            return;
        if (inStrip(m_canvas, pos)) {
            if (button == Qt::RightButton)
                popupMenu(m_canvas->mapToGlobal(pos));
        } else if (button == Qt::LeftButton) {
            zoomStep(+1);
        } else if (button == Qt::RightButton) {
            zoomStep(-1);
        }
        afterEvent();
    });
    // Outside the strip the magnifier shows. Inside, the first letter of the caller's cursor
    // setting, in any case, picks it: "A" arrow, "C" cross, "I" text beam; e.g. "cross" gives "C"
    // and the cross cursor. Anything else, empty included, gives the pop-up cursor.
    connect(m_canvas, &PageCanvas::hovered, this, [this](QPoint pos) {
        if (!inStrip(m_canvas, pos)) {
            m_canvas->setCursor(previewCursor(u"PV_MAG.CUR"));
            return;
        }
        const QString c = m_s.global.popupCursor.left(1).toUpper();
        m_canvas->setCursor(c == QLatin1String("A")   ? QCursor(Qt::ArrowCursor)
                            : c == QLatin1String("C") ? QCursor(Qt::CrossCursor)
                            : c == QLatin1String("I") ? QCursor(Qt::IBeamCursor)
                                                      : previewCursor(u"PV_POPUP.CUR"));
    });
}

// The thumbnails: the right mouse button marks, a double click zooms.
void PreviewWindow::buildThumbnails()
{
    // The pane and its images draw through the window's page cache, whose size layOutThumbnails
    // sets.
    m_pane = new ThumbnailPane(m_cache);
    m_pane->setAccessibleName(QStringLiteral("Thumbnails"));
    m_pane->setFocusPolicy(Qt::StrongFocus);
    // The filter sees the pane's resizes and right presses in the caller's strip.
    m_pane->installEventFilter(this);
    connect(m_pane, &ThumbnailPane::markToggled, this, [this](int slot) {
        toggleMarkInSlot(slot);
        afterEvent();
    });
    // The slot is an offset from the first page shown: with page 7 first, slot 2 zooms page 9.
    // Ignored while picking.
    connect(m_pane, &ThumbnailPane::zoomRequested, this, [this](int slot) {
        if (!m_state.picking())
            zoomThumbnail(m_state.currentPage() + slot);
        afterEvent();
    });
    // endPicking gets the slot that was picked; eventFilter and changeEvent pass -1 instead.
    connect(m_pane, &ThumbnailPane::picked, this, [this](int slot) {
        endPicking(slot);
        afterEvent();
    });
    // Six slots, each image reporting a page it could not draw to the status line.
    for (int k = 0; k < 6; ++k)
        connect(m_pane->image(k), &ThumbnailImage::unreadable, this, &PreviewWindow::showUnreadable);
}

// The four status zones and the line that tells of an unreadable page.
QStatusBar *PreviewWindow::buildStatusBar()
{
    // m_zone[k] is zone k+1 of showZone: 1 pages to print, 2 printer, 3 pages shown, 4 zoom. The
    // printer zone takes the spare width.
    auto *status = new QStatusBar;
    status->setSizeGripEnabled(!m_fixed);
    static const char *zoneNames[4] = {"Pages to print", "Printer", "Pages shown", "Zoom"};
    for (int k = 0; k < 4; ++k) {
        m_zone[k] = new ValueLabel(QLatin1String(zoneNames[k]));
        m_zone[k]->setContentsMargins(6, 0, 6, 0);
        status->addWidget(m_zone[k], k == 1 ? 1 : 0);
    }
    // Hidden until showUnreadable; every page change hides it again first.
    m_pageMessage = new ValueLabel(QStringLiteral("Page message"));
    m_pageMessage->setStyleSheet(QStringLiteral("QLabel { color: #b00000; }"));
    m_pageMessage->hide();
    status->addWidget(m_pageMessage, 1);
    return status;
}

// A fixed window is maximised without an icon; any other takes the
// preview's icon and a size within the screen.
void PreviewWindow::setFrame()
{
    // A fixed window gets no minimise or maximise button and opens maximised; changeEvent keeps it
    // that way.
    if (m_fixed) {
        setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
        setWindowIcon(QIcon());
        setWindowState(Qt::WindowMaximized);
    } else {
        setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMinMaxButtonsHint);
        setWindowIcon(previewIcon(u"PV_.ICO"));
    }
    // Within the available area of its screen (of a small or scaled one too).
    if (const QRect area = availableArea(this); !area.isEmpty())
        resize(qMin(area.width(), 1100), qMin(area.height(), 860));
}

PreviewWindow::~PreviewWindow() = default;

// The tool button the bar made for the action, or null if the bar made no tool button for it.
QToolButton *PreviewWindow::button(Button b) const
{
    return qobject_cast<QToolButton *>(m_toolBar->widgetForAction(m_actions[b]));
}

// Every tool tip comes from the "ToolTips" section, with the English text given.
QString PreviewWindow::tip(const char *key, const char *english) const
{
    return m_s.text(QStringLiteral("ToolTips"), QLatin1String(key), QLatin1String(english));
}

// One action per table row, in table order. A separator follows Jump, Search next, Mark page,
// Help, 6 pages and Exit, so m_separators holds six, in that order.
void PreviewWindow::buildToolBar()
{
    m_toolBar = new QToolBar;
    m_toolBar->setAccessibleName(QStringLiteral("Preview toolbar"));
    m_toolBar->setIconSize(QSize(24, 24));
    m_toolBar->setFloatable(false);
    m_toolBar->setMovable(false);
    for (int b = 0; b < ButtonCount; ++b) {
        const ButtonInfo &i = info(b);
        auto *a = new QAction(previewIcon(QString::fromLatin1(i.icon)), QLatin1String(i.name), this);
        // Only a row with an empty key shows its English tip untranslated.
        a->setToolTip(*i.tipKey ? tip(i.tipKey, i.tip) : QLatin1String(i.tip));
        // Print answers both Return and the keypad's Enter.
        if (b == Print)
            a->setShortcuts({QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)});
        else if (!i.key.isEmpty())
            a->setShortcut(i.key);
        // Window scope, so the keys work wherever focus is in the window.
        a->setShortcutContext(Qt::WindowShortcut);
        m_actions[b] = a;
        m_toolBar->addAction(a);
        if (QWidget *w = m_toolBar->widgetForAction(a)) {
            // Buttons never take focus, which keeps the keyboard on the page area or the pane.
            w->setFocusPolicy(Qt::NoFocus);
            w->setAccessibleName(QLatin1String(i.name));
        }
        if (b == Jump || b == SearchNext || b == MarkPage || b == Help || b == Pages6 || b == Exit)
            m_separators.append(m_toolBar->addSeparator());
    }
    connectButton(First, &PreviewWindow::onFirst);
    connectButton(Previous, &PreviewWindow::onPrevious);
    connectButton(Next, &PreviewWindow::onNext);
    connectButton(Last, &PreviewWindow::onLast);
    connectButton(Jump, &PreviewWindow::onJump);
    connectButton(SearchPrevious, &PreviewWindow::onSearchPrevious);
    connectButton(Search, &PreviewWindow::onSearch);
    connectButton(SearchNext, &PreviewWindow::onSearchNext);
    connectButton(MarkRange, &PreviewWindow::onMarkRange);
    connectButton(UnmarkAll, &PreviewWindow::onUnmarkAll);
    connectButton(MarkAll, &PreviewWindow::onMarkAll);
    connectButton(MarkPage, &PreviewWindow::onMarkPage);
    connectButton(DeletePage, &PreviewWindow::onDeletePage);
    connectButton(Defaults, &PreviewWindow::onDefaults);
    connectButton(Help, &PreviewWindow::onHelp);
    connectButton(FitWidth, &PreviewWindow::onFitWidth);
    connectButton(FitHeight, &PreviewWindow::onFitHeight);
    connectButton(Pages2, &PreviewWindow::onPages2);
    connectButton(Pages4, &PreviewWindow::onPages4);
    connectButton(Pages6, &PreviewWindow::onPages6);
    connectButton(Extra, &PreviewWindow::onExtra);
    connectButton(PrintOne, &PreviewWindow::onPrintOne);
    connectButton(Print, &PreviewWindow::onPrint);
    connectButton(Exit, &PreviewWindow::onExit);
}

// Every button, and each shortcut of an action, runs through this guard: nothing happens before
// open() or once closing, and afterEvent refreshes the zones and title after each handler.
void PreviewWindow::connectButton(Button b, void (PreviewWindow::*handler)())
{
    connect(m_actions[b], &QAction::triggered, this, [this, handler] {
        if (!m_opened || m_closing)
            return;
        (this->*handler)();
        afterEvent();
    });
}

// Keys without a button of their own. Each is ignored before open(), while picking and while
// closing; a key that needs thumbnails is not made at all when the thumbnail buttons are hidden.
void PreviewWindow::buildAlertKeys()
{
    const auto key = [this](QKeySequence seq, std::function<void()> act, bool needsThumbnails = false) {
        if (needsThumbnails && m_s.internal.hideThumbnailButtons)
            return;
        auto *sc = new QShortcut(seq, this);
        sc->setContext(Qt::WindowShortcut);
        connect(sc, &QShortcut::activated, this, [this, act] {
            if (!m_opened || m_state.picking() || m_closing)
                return;
            act();
            afterEvent();
        });
    };
    // True in the full page and zoomed views.
    const auto pageView = [this] { return m_state.view() != View::Thumbnails; };
    key(QKeySequence(Qt::Key_PageDown), [this] { next(Key::PageKey); });
    key(QKeySequence(Qt::Key_PageUp), [this] { previous(Key::PageKey); });
    // End and Home trigger the Last and First actions, so they pass that action's guard as a
    // button press would.
    key(QKeySequence(Qt::Key_End), [this] { m_actions[Last]->trigger(); });
    key(QKeySequence(Qt::CTRL | Qt::Key_End), [this] { m_actions[Last]->trigger(); });
    key(QKeySequence(Qt::Key_Home), [this] { m_actions[First]->trigger(); });
    key(QKeySequence(Qt::CTRL | Qt::Key_Home), [this] { m_actions[First]->trigger(); });
    key(
        QKeySequence(Qt::Key_1), [this] { onKey1(); }, true);
    key(
        QKeySequence(Qt::Key_T), [this] { onKeyT(); }, true);
    // Arrow keys act only in page views; in thumbnails they do nothing.
    key(QKeySequence(Qt::Key_Down), [=, this] {
        if (pageView())
            next(Key::ArrowKey);
    });
    key(QKeySequence(Qt::Key_Up), [=, this] {
        if (pageView())
            previous(Key::ArrowKey);
    });
    key(QKeySequence(Qt::Key_Right), [=, this] {
        if (pageView())
            scrollHorizontally(+1);
    });
    key(QKeySequence(Qt::Key_Left), [=, this] {
        if (pageView())
            scrollHorizontally(-1);
    });
    // Numeric-pad plus and minus are key presses of the window (keyPressEvent).
}

// Numeric-pad + and - are taken as key presses, ahead of every shortcut: a
// shortcut bound to the numeric pad never fires on X11, whose key map leaves
// the pad out when it matches shortcuts.
bool PreviewWindow::isZoomKey(const QKeyEvent *event)
{
    // The modifiers must be exactly the keypad flag: Shift or Ctrl with the pad key is not a zoom
    // key.
    return event->modifiers() == Qt::KeypadModifier && (event->key() == Qt::Key_Plus || event->key() == Qt::Key_Minus);
}

bool PreviewWindow::event(QEvent *event)
{
    // Accepting the override makes the key arrive as a key press instead of being offered to
    // shortcuts.
    if (event->type() == QEvent::ShortcutOverride && isZoomKey(static_cast<QKeyEvent *>(event))) {
        event->accept();
        return true;
    }
    return QDialog::event(event);
}

void PreviewWindow::keyPressEvent(QKeyEvent *event)
{
    // Any other key gets the dialog's own handling.
    if (!isZoomKey(event)) {
        QDialog::keyPressEvent(event);
        return;
    }
    event->accept();
    // The same guard as for buttons and keys.
    if (!m_opened || m_state.picking() || m_closing)
        return;
    // In thumbnails a zoom key changes nothing, but the status is still refreshed.
    if (m_state.view() != View::Thumbnails)
        zoomStep(event->key() == Qt::Key_Plus ? +1 : -1);
    afterEvent();
}

// --- Opening

void PreviewWindow::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The open event: the window has its size now, before it is first drawn.
    if (!m_opened && !m_closing)
        open();
}

// Runs once. Area sizes are taken before the first page so its zoom fits the real size. An option
// sequence of 2, 3 or 4 then starts in the 2, 4 or 6 page view; any other value stays on the full
// page.
void PreviewWindow::open()
{
    if (m_opened || m_closing)
        return;
    m_opened = true;
    takeAreaSizes();
    showFullPage(false);
    switch (m_state.defaults().optionSequence) {
    case 2: pressView(2); break;
    case 3: pressView(4); break;
    case 4: pressView(6); break;
    default: break;
    }
    m_scroll->setFocus();
    afterEvent();
}

// The width leaves room for a vertical scroll bar and a 4 pixel margin, the height the margin
// only, e.g. a 800x600 stack with 16 pixel bars gives 780 by 596.
void PreviewWindow::takeAreaSizes()
{
    const QSize area = m_stack->size();
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    m_state.setArea(QSizeF(area.width() - bar - 4, area.height() - 4), area.height() - 4);
}

// --- Views

void PreviewWindow::rebuildToolBar()
{
    // Picking leaves only Exit. Zoomed leaves only Help, the two fit buttons, Extra, both print
    // buttons and Exit. The option flags then hide their groups, and Extra shows only when asked
    // for.
    const InternalGroup &i = m_s.internal;
    const bool zoomed = m_state.view() == View::Zoomed;
    const bool picking = m_state.picking();
    for (int b = 0; b < ButtonCount; ++b) {
        bool visible = !picking || b == Exit;
        if (zoomed
            && !(b == Help || b == FitWidth || b == FitHeight || b == Extra || b == PrintOne || b == Print
                 || b == Exit))
            visible = false;
        if (i.hideSearchButtons && (b == SearchPrevious || b == Search || b == SearchNext))
            visible = false;
        if (i.hideMarkButtons && (b == MarkRange || b == UnmarkAll || b == MarkAll || b == MarkPage))
            visible = false;
        if ((i.hideDefaultsButton && b == Defaults) || (i.hideHelpButton && b == Help)
            || (i.hidePrintOneButton && b == PrintOne))
            visible = false;
        if (i.hideThumbnailButtons && (b == Pages2 || b == Pages4 || b == Pages6))
            visible = false;
        if (b == Extra && !i.showExtraButton)
            visible = false;
        m_actions[b]->setVisible(visible);
    }
    // The caller may give Extra its own icon and key; a blank icon or a key of 0 keeps the
    // table's.
    if (i.showExtraButton && !m_s.global.extraButtonIcon.trimmed().isEmpty())
        m_actions[Extra]->setIcon(previewIcon(m_s.global.extraButtonIcon.trimmed()));
    if (i.showExtraButton && m_s.global.extraButtonKey != 0)
        m_actions[Extra]->setShortcut(QKeySequence(m_s.global.extraButtonKey));
    // The first two separators stand among buttons hidden while zoomed or picking, so they go too.
    for (qsizetype k = 0; k < m_separators.size(); ++k)
        m_separators[k]->setVisible(m_flat && !(k < 2 && (zoomed || picking)));
    // Exit's tip says what it leaves: picking, the thumbnail zoom or the report.
    m_actions[Exit]->setToolTip(picking  ? tip("TT_ClosePickPage", "Exit Select Page")
                                : zoomed ? tip("TT_CloseThumbZoom", "Exit Thumbnail Zoom")
                                         : tip("TT_Close", "Cancel report"));
    // The tool bar's contents change the stack's height, so the strip is worked out again.
    layOutStrip();
}

// Runs after any code that enables buttons: mustPrint disables Exit and locked pages disable the
// mark and delete buttons, overriding what was set before.
void PreviewWindow::optionEnabling()
{
    const InternalGroup &i = m_s.internal;
    m_actions[DeletePage]->setEnabled(m_state.canDeletePage());
    m_actions[Exit]->setEnabled(!i.mustPrint);
    if (i.pagesLocked) {
        for (Button b : {MarkPage, DeletePage, MarkRange, UnmarkAll, MarkAll})
            m_actions[b]->setEnabled(false);
    }
}

void PreviewWindow::setFullPageTips(bool fullPage)
{
    m_actions[First]->setToolTip(fullPage ? tip("TT_FirstPage_FullPage", "First page")
                                          : tip("TT_FirstPage_Thumbs", "First group of pages"));
    m_actions[Previous]->setToolTip(fullPage ? tip("TT_PrevPage_FullPage", "Previous page")
                                             : tip("TT_PrevPage_Thumbs", "Previous group of pages"));
    m_actions[Next]->setToolTip(fullPage ? tip("TT_NextPage_FullPage", "Next page")
                                         : tip("TT_NextPage_Thumbs", "Next group of pages"));
    m_actions[Last]->setToolTip(fullPage ? tip("TT_LastPage_FullPage", "Last page")
                                         : tip("TT_LastPage_Thumbs", "Last group of pages"));
    m_actions[PrintOne]->setToolTip(fullPage ? tip("TT_Print1_FullPage", "Print THIS page")
                                             : tip("TT_Print1_Thumbs", "Print 1 page"));
}

// Entering from another view resets the tool bar and buttons. pageChangeInside means only the page
// changed within the full page view: the kept zoom is then used without placing the page again.
void PreviewWindow::showFullPage(bool pageChangeInside)
{
    const bool entering = m_state.view() != View::FullPage;
    if (entering) {
        m_state.enterFullPage();
        resetViewButton();
        m_promptAction->setVisible(false);
        m_stack->setCurrentWidget(m_scroll);
        rebuildToolBar();
        m_actions[MarkPage]->setEnabled(true);
        m_actions[FitWidth]->setEnabled(true);
        m_actions[FitHeight]->setEnabled(true);
        optionEnabling();
        setFullPageTips(true);
    }
    const qint32 current = m_state.currentPage();
    const QString file = m_pages.files.value(current - 1);
    m_canvas->setAccessibleName(QStringLiteral("Page %1").arg(current));
    // Hidden before loading, so the line shows only a failure of this page.
    m_pageMessage->hide();
    if (!m_canvas->setPage(file))
        showUnreadable(file);
    m_state.useKeptZoom();
    if (entering || !pageChangeInside)
        applyZoom();
    setPageFlag();
    // First and Previous share one test, Next and Last another.
    m_actions[First]->setEnabled(m_state.canGoBack());
    m_actions[Previous]->setEnabled(m_state.canGoBack());
    m_actions[Next]->setEnabled(m_state.canGoForward());
    m_actions[Last]->setEnabled(m_state.canGoForward());
    m_actions[UnmarkAll]->setEnabled(m_state.canUnmarkAll());
}

// The flag and the Mark page icon both follow whether the current page is marked, and the flag
// shows only in the full page view.
void PreviewWindow::setPageFlag()
{
    const bool marked = m_state.view() == View::FullPage && m_state.isMarked(m_state.currentPage());
    m_canvas->setMarkFlag(marked, m_state.defaults().marked());
    m_actions[MarkPage]->setIcon(previewIcon(marked ? u"~PV_UN1.ICO" : u"~PV_FLAG1.ICO"));
}

// Scroll positions are kept across the change, so the view stays in place as far as the new scroll
// range allows.
void PreviewWindow::applyZoom()
{
    const ZoomPlacement p = m_state.place();
    QScrollBar *v = m_scroll->verticalScrollBar();
    QScrollBar *h = m_scroll->horizontalScrollBar();
    const int vPos = v->value(), hPos = h->value();
    m_scroll->setVerticalScrollBarPolicy(p.verticalScroll ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    m_canvas->setPlacement(p);
    // The canvas fills what the area shows once its scroll bars are settled,
    // so a page that fits gets no scroll bar.
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // The page's extent from its border box: a right edge of 799.2 gives a width of 801.
    const int pageW = int(std::ceil(p.border.right())) + 1, pageH = int(std::ceil(p.border.bottom())) + 1;
    // With a 820 pixel area, a vertical bar and 16 pixel bars, viewW is 804, so an 801 pixel page
    // fills 804 and gets no horizontal bar.
    const int viewW = m_scroll->width() - (p.verticalScroll ? bar : 0);
    // A horizontal bar is counted only when the page is wider than the view.
    const int viewH = m_scroll->height() - (pageW > viewW ? bar : 0);
    m_canvas->resize(qMax(pageW, viewW), qMax(pageH, viewH));
    v->setValue(vPos);
    h->setValue(hPos);
    // Whatever asked for the zoom (a key, a button, the window's new size),
    // the zone shows the zoom the page is drawn at.
    showZone(4, m_state.zoomText());
}

void PreviewWindow::setZoom(double zoom)
{
    m_state.setZoom(zoom);
    applyZoom();
}

// Width less 2 and height less 4; the area's height is updated while its available width is kept.
// The cache holds two screens, e.g. 12 images in the 6 page view.
void PreviewWindow::layOutThumbnails()
{
    const double W = m_stack->width() - 2;
    const double H = m_stack->height() - 4;
    m_state.setArea(m_state.available(), H);
    const ThumbnailLayout layout = ::layOutThumbnails(m_state.viewSize(), W, H, m_state.naturalSize());
    m_pane->applyLayout(layout);
    // The thumbnails of the screen shown and of the one before it are kept,
    // so stepping back and forth between them draws nothing. No more: paging
    // on through the report then draws each page into the memory of a page
    // left a moment ago, still in the processor's cache, instead of filling
    // the memory bound with pages that are seldom shown again.
    m_cache.setMaxImages(ThumbnailScreensKept * layout.count);
    // The layout now matches the size, so leaveZoom need not redo it.
    m_resized = false;
}

// Page-only buttons are disabled. Pages are numbered from 1 and files from 0: first page 7 and
// last shown 12 take files 6 to 11.
void PreviewWindow::showGroup()
{
    m_state.enterThumbnails(m_state.viewSize());
    m_promptAction->setVisible(false);
    m_stack->setCurrentWidget(m_pane);
    rebuildToolBar();
    m_actions[MarkPage]->setEnabled(false);
    m_actions[DeletePage]->setEnabled(false);
    m_actions[FitWidth]->setEnabled(false);
    m_actions[FitHeight]->setEnabled(false);
    QStringList files;
    QList<bool> marked;
    for (qint32 p = m_state.currentPage(); p <= m_state.lastShown(); ++p) {
        files.append(m_pages.files.at(p - 1));
        marked.append(m_state.isMarked(p));
    }
    m_pageMessage->hide();
    m_pane->showGroup(files, m_state.currentPage(), marked, m_state.defaults().marked());
    m_actions[First]->setEnabled(m_state.canGoBack());
    m_actions[Previous]->setEnabled(m_state.canGoBack());
    m_actions[Next]->setEnabled(m_state.canGoForward());
    m_actions[Last]->setEnabled(m_state.canGoForward());
    m_actions[UnmarkAll]->setEnabled(m_state.canUnmarkAll());
    optionEnabling();
    setFullPageTips(false);
    // The full page flag is cleared so it does not show if the canvas is seen again before it is
    // redrawn.
    m_canvas->setMarkFlag(false, m_state.defaults().marked());
}

// Puts back the icon and tip the pressed view button had; -1 means none is pressed.
void PreviewWindow::resetViewButton()
{
    if (m_activeViewButton < 0)
        return;
    const Button b = Button(m_activeViewButton);
    m_actions[b]->setIcon(previewIcon(QString::fromLatin1(info(b).icon)));
    m_actions[b]->setToolTip(tip(info(b).tipKey, info(b).tip));
    m_activeViewButton = -1;
}

// A zoom is left first. When the state answers a view size of 1, the full page is shown. Otherwise
// the pressed button shows the single page icon and tip, and the thumbnails are laid out before
// the group is shown.
void PreviewWindow::pressView(int size)
{
    if (m_state.view() == View::Zoomed)
        leaveZoom();
    const int viewSize = m_state.viewAfterPressing(size);
    resetViewButton();
    m_actions[FitWidth]->setEnabled(false);
    m_actions[FitHeight]->setEnabled(false);
    if (viewSize == 1) {
        showFullPage(false);
        return;
    }
    const Button pressed = size == 2 ? Pages2 : size == 4 ? Pages4 : Pages6;
    m_actions[pressed]->setIcon(previewIcon(u"~PV_PGS_1.ICO"));
    m_actions[pressed]->setToolTip(tip("TT_FullPage", "Switch to single page view"));
    m_activeViewButton = pressed;
    m_state.enterThumbnails(size);
    layOutThumbnails();
    showGroup();
}

// Nothing happens when the state refuses the zoom. The area's size is taken again since the scroll
// area is shown in the stack's place, and the page starts scrolled to its top left, without the
// mark flag.
void PreviewWindow::zoomThumbnail(qint32 page)
{
    if (!m_state.zoomThumbnail(page))
        return;
    rebuildToolBar();
    m_actions[FitWidth]->setEnabled(true);
    m_actions[FitHeight]->setEnabled(true);
    m_prompt->setText(m_zoomPrompt);
    m_promptAction->setVisible(true);
    m_stack->setCurrentWidget(m_scroll);
    takeAreaSizes();
    const QString file = m_pages.files.at(page - 1);
    m_canvas->setAccessibleName(QStringLiteral("Page %1").arg(page));
    m_pageMessage->hide();
    if (!m_canvas->setPage(file))
        showUnreadable(file);
    m_state.useThumbnailZoom();
    m_scroll->verticalScrollBar()->setValue(0);
    m_scroll->horizontalScrollBar()->setValue(0);
    applyZoom();
    m_canvas->setMarkFlag(false, m_state.defaults().marked());
}

// Thumbnails are laid out again only if a resize came while zoomed.
void PreviewWindow::leaveZoom()
{
    m_state.leaveZoom();
    m_promptAction->setVisible(false);
    m_pane->highlight()->hide();
    m_actions[FitWidth]->setEnabled(false);
    m_actions[FitHeight]->setEnabled(false);
    if (m_resized)
        layOutThumbnails();
    showGroup();
}

// With no pages nothing is drawn. The current page is first kept within range; the zoomed view is
// not redrawn.
void PreviewWindow::redraw()
{
    if (m_pages.isEmpty())
        return;
    m_state.keepCurrentInRange();
    if (m_state.view() == View::Thumbnails)
        showGroup();
    else if (m_state.view() == View::FullPage)
        showFullPage(true);
}

// Any view but thumbnails, the zoomed one too, goes through showFullPage, which enters the full
// page view when it is not shown.
void PreviewWindow::showPages()
{
    if (m_state.view() == View::Thumbnails)
        showGroup();
    else
        showFullPage(true);
}

// The page number is the file's position plus one; a file not in the list gives 0 and the general
// text.
void PreviewWindow::showUnreadable(const QString &pageFile)
{
    const qint32 page = qint32(m_pages.files.indexOf(pageFile)) + 1;
    m_pageMessage->setText(page > 0 ? QStringLiteral("Page %1 could not be read; it is shown blank.").arg(page)
                                    : QStringLiteral("A page could not be read; it is shown blank."));
    m_pageMessage->show();
}

// The strip is the caller's height capped at a quarter of the stack, e.g. 200 on a 600 pixel stack
// gives 150, and is written back into the session, capped at 255. It is 0 when caller pop-ups are
// off or the caller gave no height.
void PreviewWindow::layOutStrip()
{
    m_stripHeight = 0;
    if (m_s.internal.callerPopups && m_callerStrip != 0) {
        m_stripHeight = qMin(m_callerStrip, qMax(0, m_stack->height() / 4));
        m_s.global.popupStripHeight = quint8(qMin(m_stripHeight, 255));
    }
}

// Positions are mapped to the stack, so the strip is the top band of what is shown, whatever the
// canvas's scroll position.
bool PreviewWindow::inStrip(QWidget *widget, QPoint pos) const
{
    if (m_stripHeight <= 0)
        return false;
    return widget->mapTo(m_stack, pos).y() < m_stripHeight;
}

// --- Status, size and leaving

void PreviewWindow::afterEvent()
{
    // After close starts nothing is updated.
    if (m_closing)
        return;
    // Nothing gives the window back its activation when a window it opened
    // closes; its keys work only while it is active.
    if (isVisible() && !isActiveWindow() && QApplication::activeModalWidget() == this)
        activateWindow();
    const QString title = clipRight(m_s.global.reportTitle);
    // Minimised, only the title is set, to the plain report title; the zones are left as they are.
    if (isMinimized()) {
        if (windowTitle() != title)
            setWindowTitle(title);
        return;
    }
    const QString count = QString::number(m_pages.size());
    showZone(4, m_state.zoomText());
    // Zone 1 shows the print choice, e.g. three marked pages give "Print MARKED pages (3)".
    showZone(1, m_s.marked.isEmpty() ? m_printAll
                                     : clipRight(m_printMarked) + QStringLiteral(" (")
                                           + QString::number(m_s.marked.size()) + QLatin1Char(')'));
    QString zone3, newTitle;
    if (m_state.view() == View::Zoomed) {
        zone3 = m_pgPrefix + QLatin1Char(' ') + QString::number(m_state.zoomedPage());
        newTitle = m_titleZoomed + QStringLiteral(": ") + clipRight(m_s.global.reportTitle);
    } else if (m_state.view() == View::Thumbnails) {
        // E.g. pages 7 to 12 of 40 give "Pgs: 7-12 of 40".
        zone3 = m_pgsPrefix + QLatin1Char(' ') + QString::number(m_state.currentPage()) + QLatin1Char('-')
                + QString::number(m_state.lastShown()) + QLatin1Char(' ') + m_connector + QLatin1Char(' ') + count;
        newTitle = m_titleThumbs + QStringLiteral(": ") + title;
    } else {
        zone3 = m_pgPrefix + QLatin1Char(' ') + QString::number(m_state.currentPage()) + QLatin1Char(' ') + m_connector
                + QLatin1Char(' ') + count;
        newTitle = m_titleFull + QStringLiteral(": ") + title;
    }
    showZone(3, zone3);
    // The title is set only when it changes.
    if (windowTitle() != newTitle)
        setWindowTitle(newTitle);
    // Jump is enabled unless the report has exactly one page.
    m_actions[Jump]->setEnabled(m_pages.size() != 1);
}

// Zones are numbered from 1; a label's text is set only when it changes.
void PreviewWindow::showZone(int zone, const QString &text)
{
    ValueLabel *label = m_zone[zone - 1];
    if (label->text() != text)
        label->setText(text);
}

bool PreviewWindow::eventFilter(QObject *watched, QEvent *event)
{
    // A resize after open ends any picking as cancelled and sets m_resized. The widget shown is
    // laid out again: the pane in thumbnails, the scroll area in page views; a resize of the
    // hidden one only leaves m_resized for leaveZoom.
    if ((watched == m_scroll || watched == m_pane) && event->type() == QEvent::Resize && m_opened && !m_closing) {
        if (m_state.picking())
            endPicking(-1);
        m_resized = true;
        if (watched == m_pane && m_state.view() == View::Thumbnails) {
            layOutThumbnails();
            showGroup();
        } else if (watched == m_scroll && m_state.view() != View::Thumbnails) {
            takeAreaSizes();
            m_state.followWindow();
            applyZoom();
        }
        layOutStrip();
    }
    // A right press in the pane's strip opens the pop-up menu unless picking. The event still goes
    // on, so the pane handles it as well.
    if (watched == m_pane && event->type() == QEvent::MouseButtonPress && m_opened) {
        auto *me = static_cast<QMouseEvent *>(event);
        if (me->button() == Qt::RightButton && inStrip(m_pane, me->position().toPoint()) && !m_state.picking())
            popupMenu(me->globalPosition().toPoint());
    }
    return QDialog::eventFilter(watched, event);
}

void PreviewWindow::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange)
        return;
    if (isMinimized()) {
        if (m_state.picking())
            endPicking(-1);
        afterEvent();
        return;
    }
    // Re-maximising waits for the event loop, after the current state change is done, and is
    // skipped if the window is closing or minimised by then.
    if (m_fixed && !(windowState() & Qt::WindowMaximized) && m_opened) {
        // A fixed window stays maximised.
        QTimer::singleShot(0, this, [this] {
            if (!m_closing && !isMinimized())
                setWindowState(windowState() | Qt::WindowMaximized);
        });
    }
    afterEvent();
}

// The dialog's reject goes through the same leaving checks as a close.
void PreviewWindow::reject() { requestClose(); }

// Until leaving is decided the close is refused and requestClose runs from the event loop; done()
// sets nothing new, but m_closing is then true, so the close passes.
void PreviewWindow::closeEvent(QCloseEvent *event)
{
    if (m_closing) {
        QDialog::closeEvent(event);
        return;
    }
    event->ignore();
    QTimer::singleShot(0, this, &PreviewWindow::requestClose);
}

// With unprinted pages and no confirmation, mustPrint keeps the window open, and for an unarchived
// report a zero from purgePages does too. Otherwise the session's marked pages and queues are
// cleared and the dialog ends with the state's result.
void PreviewWindow::requestClose()
{
    if (m_closing)
        return;
    if (!m_state.printed() && !m_pages.isEmpty() && !m_leaveConfirmed) {
        if (m_s.internal.mustPrint)
            return;
        if (!m_archived && purgePages(m_s, m_pages, true, true, this) == 0)
            return;
    }
    m_closing = true;
    m_s.marked.clear();
    m_s.renumQueue.clear();
    m_s.saveQueue.clear();
    done(int(m_state.result()));
}

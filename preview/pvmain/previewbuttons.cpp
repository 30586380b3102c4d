// The preview window's buttons, keys, page picking and the caller's pop-up
// menu.

#include "pageactions.h"
#include "previewviews.h"
#include "previewwindow.h"
#include "printactions.h"
#include "pvbase/previewicons.h"

#include "pvarch/pvarch.h"
#include "pvdest/pvdest.h"
#include "pvprint/pvprint.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

#include <cmath>

namespace {

// An option byte of the search text (31 to 34, 1-based) is set.
bool searchOption(const QString &text, int byte)
{
    if (text.size() < byte)
        return false;
    const QChar c = text.at(byte - 1);
    return c != QChar(0) && c != QLatin1Char('0') && c != QLatin1Char(' ');
}

} // namespace

// --- Moving

void PreviewWindow::next(Key key)
{
    // In thumbnail view Next moves by a whole group, and the pane is rebuilt only when nextGroup
    // reports a move.
    if (m_state.view() == View::Thumbnails) {
        if (m_state.nextGroup())
            showGroup();
        return;
    }
    QScrollBar *v = m_scroll->verticalScrollBar();
    // The page counts as scrollable only when its placement asks for a vertical bar and that bar
    // has room to move.
    const bool hasBar = m_canvas->placement().verticalScroll && v->maximum() > 0;
    // Arrow keys always scroll. Page Down scrolls only with the page-keys-scroll setting and while
    // the bar is above its bottom, so at the bottom it turns the page instead.
    const bool scroll = key == Key::ArrowKey
                        || (key == Key::PageKey && m_s.internal.pageKeysScroll && hasBar && v->value() < v->maximum());
    if (scroll) {
        // A fifth of the window's height of the page at a time.
        const double imageHeight = qMax(1.0, m_canvas->placement().image.height());
        // The step is the bar's maximum scaled by a fifth of the area height over the image
        // height: maximum 1000, area 600, image 2000 gives 1000*120/2000 = 60. The floors of 1
        // keep a tiny ratio moving and the division off zero.
        const int step = qMax(1, int(v->maximum() * (m_state.areaHeight() * 0.2) / imageHeight));
        // Clamped so the last step lands exactly on the bottom.
        v->setValue(v->value() + step < v->maximum() ? v->value() + step : v->maximum());
        return;
    }
    // On the last page nextPage fails, and the scroll position is left as it was.
    if (!m_state.nextPage())
        return;
    // A new page is entered at its top.
    v->setValue(0);
    showFullPage(true);
}

void PreviewWindow::previous(Key key)
{
    if (m_state.view() == View::Thumbnails) {
        if (m_state.previousGroup())
            showGroup();
        return;
    }
    QScrollBar *v = m_scroll->verticalScrollBar();
    const bool hasBar = m_canvas->placement().verticalScroll && v->maximum() > 0;
    const bool scroll
        = key == Key::ArrowKey || (key == Key::PageKey && m_s.internal.pageKeysScroll && hasBar && v->value() > 0);
    if (scroll) {
        const double imageHeight = qMax(1.0, m_canvas->placement().image.height());
        const int step = qMax(1, int(v->maximum() * (m_state.areaHeight() * 0.2) / imageHeight));
        // Clamped so the last step lands exactly on the top.
        v->setValue(v->value() - step <= 0 ? 0 : v->value() - step);
        return;
    }
    if (!m_state.previousPage())
        return;
    // The scroll position is set after the page is shown, so the maximum used below is the new
    // page's.
    showFullPage(true);
    // Page Up with scrolling enters the previous page at its bottom.
    v->setValue(m_s.internal.pageKeysScroll && key == Key::PageKey ? v->maximum() : 0);
}

void PreviewWindow::onFirst()
{
    if (!m_state.toFirst())
        return;
    // Thumbnails have no page scroll to reset.
    if (m_state.view() != View::Thumbnails)
        m_scroll->verticalScrollBar()->setValue(0);
    showPages();
}

void PreviewWindow::onLast()
{
    if (!m_state.toLast())
        return;
    if (m_state.view() != View::Thumbnails)
        m_scroll->verticalScrollBar()->setValue(0);
    showPages();
}

void PreviewWindow::scrollHorizontally(int direction)
{
    QScrollBar *h = m_scroll->horizontalScrollBar();
    // The step shrinks as zoom grows, with zoom floored at 25: a maximum of 800 at zoom 100 moves
    // 200 per press, and at zoom 25 or less one press covers the whole range.
    const int step = qMax(1, int(h->maximum() * 25.0 / qMax(25.0, m_state.zoom())));
    h->setValue(h->value() + direction * step);
}

void PreviewWindow::zoomStep(int direction)
{
    if (m_state.stepZoom(direction))
        applyZoom();
}

void PreviewWindow::onFitWidth() { setZoom(m_state.fitWidthZoom()); }

void PreviewWindow::onFitHeight() { setZoom(m_state.fitHeightZoom()); }

// --- Buttons

void PreviewWindow::onJump()
{
    // When jumpTo reports no change, nothing else happens.
    if (!m_state.jumpTo(QVR_JUMPPAGE(m_state.pageCount())))
        return;
    // After a jump the stored hit no longer matches the page shown, so both search directions are
    // switched off.
    m_actions[SearchPrevious]->setEnabled(false);
    m_actions[SearchNext]->setEnabled(false);
    if (m_state.view() == View::FullPage)
        m_scroll->horizontalScrollBar()->setValue(0);
    redraw();
}

void PreviewWindow::onSearch()
{
    InternalGroup &i = m_s.internal;
    // The hit and both search buttons are cleared before asking, so a cancelled or blank search
    // leaves them off.
    m_state.setHit(0);
    i.searchText = QVR_SEARCHTEXT(m_s, i.searchText);
    m_actions[SearchPrevious]->setEnabled(false);
    m_actions[SearchNext]->setEnabled(false);
    // Only the first 30 characters are the text sought; characters 31 to 34 are the option bytes
    // read by searchOption.
    if (i.searchText.left(30).trimmed().isEmpty())
        return;
    const qint32 found = QVR_TEXTSEARCH(m_s, m_pages, QStringLiteral("N"), i.searchText, 0);
    // The search can leave the queue empty, and then the window closes.
    if (m_pages.isEmpty()) {
        requestClose();
        return;
    }
    if (found == 0) {
        // The text is dropped so the next search dialog starts blank.
        i.searchText.clear();
        redraw(); // a search may have deleted pages or marked some
        return;
    }
    m_state.setHit(found);
    // With option byte 33 set, the view jumps to the hit's page, clamped to the page count,
    // instead of showing the hit through showHit.
    if (searchOption(i.searchText, 33)) {
        m_state.jumpTo(qMin<qint32>(found, m_state.pageCount()));
        if (m_state.view() == View::FullPage)
            m_scroll->horizontalScrollBar()->setValue(0);
        redraw();
        optionEnabling();
        return;
    }
    // Next stays on only while the hit is before the last page; Previous stays off after a fresh
    // search.
    m_actions[SearchNext]->setEnabled(found < m_pages.size());
    showHit();
}

void PreviewWindow::onSearchNext()
{
    const qint32 found = QVR_TEXTSEARCH(m_s, m_pages, QStringLiteral("N"), m_s.internal.searchText, m_state.hit());
    // A result equal to the current hit, or 0, means no further hit that way, so only that
    // direction is switched off.
    if (found == m_state.hit() || found == 0) {
        m_actions[SearchNext]->setEnabled(false);
        return;
    }
    m_state.setHit(found);
    m_actions[SearchPrevious]->setEnabled(true);
    m_actions[SearchNext]->setEnabled(found < m_pages.size());
    showHit();
}

void PreviewWindow::onSearchPrevious()
{
    const qint32 found = QVR_TEXTSEARCH(m_s, m_pages, QStringLiteral("P"), m_s.internal.searchText, m_state.hit());
    if (found == m_state.hit() || found == 0) {
        m_actions[SearchPrevious]->setEnabled(false);
        return;
    }
    m_state.setHit(found);
    m_actions[SearchNext]->setEnabled(true);
    m_actions[SearchPrevious]->setEnabled(found > 1);
    showHit();
}

void PreviewWindow::showHit()
{
    const bool moved = m_state.showPage(m_state.hit());
    if (m_state.view() == View::Thumbnails) {
        if (moved)
            showGroup();
        // The flashed slot is the hit's offset from the first page shown: hit 7 with page 5 first
        // gives slot 2.
        m_pane->flash(m_state.hit() - m_state.currentPage(), m_state.defaults().marked(),
                      m_state.defaults().unmarked());
        return;
    }
    showFullPage(true);
}

void PreviewWindow::onMarkRange()
{
    // The result is the range's first page, 1 after the other pages were deleted, or 0 when
    // nothing was done; the deletion may empty the queue.
    const qint32 first = markByRange(m_s, m_pages, QStringLiteral("RANGE"), this);
    if (m_pages.isEmpty()) {
        requestClose();
        return;
    }
    if (first != 0)
        m_state.jumpTo(first);
    redraw();
}

void PreviewWindow::onUnmarkAll()
{
    m_state.unmarkAll();
    redraw();
}

void PreviewWindow::onMarkAll()
{
    markByRange(m_s, m_pages, QStringLiteral("ALL"), this);
    redraw();
}

void PreviewWindow::onMarkPage()
{
    // Only the full page view marks by this button; thumbnails mark through picking.
    if (m_state.view() != View::FullPage)
        return;
    m_state.toggleMark(m_state.currentPage());
    setPageFlag();
    m_actions[UnmarkAll]->setEnabled(m_state.canUnmarkAll());
}

void PreviewWindow::toggleMarkInSlot(int slot)
{
    // The slot is a 0-based offset from the first page of the group shown.
    const qint32 page = m_state.currentPage() + slot;
    m_state.toggleMark(page);
    m_pane->setMarked(slot, m_state.isMarked(page), m_state.defaults().marked());
    m_actions[UnmarkAll]->setEnabled(m_state.canUnmarkAll());
}

void PreviewWindow::onDeletePage()
{
    // When the page file could not be removed, nothing has changed and nothing is redrawn.
    if (!m_state.deleteShownPage())
        return;
    if (m_pages.isEmpty()) {
        requestClose();
        return;
    }
    showFullPage(true);
}

void PreviewWindow::onDefaults()
{
    QVR_USERDEFAULTS(m_s, m_section, m_orientation);
    // The defaults are reloaded from the section the dialog saved to, so the state follows what
    // was just stored.
    m_state.setDefaults(loadUserDefaults(m_s, m_section));
    optionEnabling();
    redraw();
}

void PreviewWindow::onHelp() { showPreviewHelp(QStringLiteral("~Report_Preview")); }

void PreviewWindow::onExtra()
{
    if (m_state.view() != View::Thumbnails) {
        // Outside thumbnails the page shown is passed as both first and last, with size 1 and no
        // slot or digit.
        const qint32 page = m_state.pageShownAlone();
        QVR_DEVELOPER(m_s, m_pages, page, page, 1, 0, 0);
    } else if (m_s.internal.extraButtonPicksPage) {
        // The call is deferred until a page is picked; endPicking makes it with
        // Purpose::Developer.
        startPicking(Purpose::Developer);
    } else {
        QVR_DEVELOPER(m_s, m_pages, m_state.currentPage(), m_state.lastShown(), quint8(m_state.viewSize()), 0, 0);
    }
}

void PreviewWindow::onPrintOne()
{
    if (m_state.view() == View::Thumbnails)
        startPicking(Purpose::PrintOne);
    else
        printOne(m_state.pageShownAlone());
}

void PreviewWindow::printOne(qint32 page)
{
    // A page outside the queue is ignored.
    if (page < 1 || page > m_pages.size())
        return;
    m_s.onePageOfPage = qint16(page);
    printOneAction(m_s, m_pages, m_pages.files.at(page - 1), page);
}

void PreviewWindow::onPrint()
{
    InternalGroup &i = m_s.internal;
    // When the caller prints, the page files go back through QVR_FIXREPORT and the window closes
    // as printed with result 1.
    if (i.callerPrints) {
        // Printing goes to a file only when an output file name is set and the print-to-file flag
        // is on.
        const bool toFile = !m_s.prnSetup.PSGOUTPUTFILE.trimmed().isEmpty() && m_s.prnSetup.PSGPRINTTOFILE;
        QVR_FIXREPORT(m_s, m_pages.files, toFile ? 1 : 0);
        m_state.setPrinted(true);
        m_state.setResult(1);
        requestClose();
        return;
    }
    const qint32 printed = printAllAction(m_s, m_pages, m_archived ? 1 : 0);
    if (printed <= 0)
        return; // cancelled, or the printer could not be used: as it was
    m_state.setPrinted(true);
    // Print-and-remain is used once and cleared; resetting printed means a later Exit still offers
    // to purge the pages.
    if (i.printAndRemain) {
        i.printAndRemain = 0;
        m_state.setPrinted(false);
        redraw();
        return;
    }
    m_state.setResult(1);
    requestClose();
}

void PreviewWindow::onExit()
{
    // Exit first ends a pick, then leaves zoom, and only then leaves the window.
    if (m_state.picking()) {
        endPicking(-1);
        return;
    }
    if (m_state.view() == View::Zoomed) {
        leaveZoom();
        return;
    }
    // Pages neither printed nor archived are purged after a question; an answer of No (0) keeps
    // the window open.
    if (!m_state.printed() && !m_archived) {
        if (purgePages(m_s, m_pages, true, true, this) == 0)
            return;
    }
    m_state.unmarkAll();
    m_leaveConfirmed = true;
    requestClose();
}

void PreviewWindow::onKeyT()
{
    // A result of 1 stands for the full page view.
    const int to = m_state.viewAfterT();
    if (to == 1) {
        if (m_state.view() != View::FullPage) {
            if (m_state.view() == View::Zoomed)
                leaveZoom();
            pressView(m_state.viewSize()); // pressing the active view button returns to the full page
        }
        return;
    }
    pressView(to);
}

void PreviewWindow::onKey1()
{
    // Key 1 does nothing in the full page view or when the view size is below 2.
    if (m_state.view() == View::FullPage || m_state.viewSize() < 2)
        return;
    if (m_state.view() == View::Zoomed)
        leaveZoom();
    pressView(m_state.viewSize());
}

// --- Page picking

void PreviewWindow::startPicking(Purpose purpose)
{
    m_state.startPicking(purpose);
    m_prompt->setText(m_pickPrompt);
    m_promptAction->setVisible(true);
    rebuildToolBar();
    m_pane->setPicking(true);
}

void PreviewWindow::endPicking(int picked)
{
    // A pick that has already ended is not ended twice; onExit passes -1.
    if (!m_state.picking())
        return;
    const PreviewState::Pick pick = m_state.endPicking(picked, m_pane->shown());
    m_promptAction->setVisible(false);
    rebuildToolBar();
    m_pane->setPicking(false);
    optionEnabling();
    // Read after endPicking, so these reflect the state it leaves.
    const qint32 first = m_state.currentPage(), last = m_state.lastShown();
    const quint8 size = quint8(m_state.viewSize());
    switch (pick.purpose) {
    // The slot goes to the caller 1-based.
    case Purpose::Developer: QVR_DEVELOPER(m_s, m_pages, first, last, size, quint8(pick.slot + 1), 0); break;
    case Purpose::PrintOne: printOne(pick.page); break;
    case Purpose::Zoom: zoomThumbnail(pick.page); break;
    case Purpose::Mark: toggleMarkInSlot(pick.slot); break;
    case Purpose::PopupItem:
        QVR_DEVELOPER(m_s, m_pages, first, last, size, quint8(pick.slot + 1), qint16(m_popupDigit));
        break;
    case Purpose::None: break;
    }
}

// --- The caller's pop-up menu

void PreviewWindow::popupMenu(QPoint globalPos)
{
    const View view = m_state.view();
    // Zoomed view is the fallback branch for both the menu text and its codes.
    const QString menuText = view == View::FullPage     ? m_s.global.fullPageMenu
                             : view == View::Thumbnails ? m_s.global.thumbnailMenu
                                                        : m_s.global.zoomedMenu;
    const QString codes = view == View::FullPage     ? m_s.global.fullPageMenuCodes
                          : view == View::Thumbnails ? m_s.global.thumbnailMenuCodes
                                                     : m_s.global.zoomedMenuCodes;
    QMenu menu(this);
    menu.setAccessibleName(QStringLiteral("Pop-up menu"));
    int item = 0;
    // Entries are split on '|'. Blanks are skipped, "-" is a separator and a leading '~' disables
    // the entry; only real entries are numbered, so "Zoom|-|~Mark|Exit" gives items 1, 2 and 3,
    // matching codes 1 to 3.
    for (QString entry : menuText.trimmed().split(QLatin1Char('|'))) {
        entry = entry.trimmed();
        if (entry.isEmpty())
            continue;
        if (entry == QLatin1String("-")) {
            menu.addSeparator();
            continue;
        }
        bool enabled = true;
        if (entry.startsWith(QLatin1Char('~'))) {
            enabled = false;
            entry.remove(0, 1);
        }
        ++item;
        QAction *a = menu.addAction(entry);
        a->setEnabled(enabled);
        a->setData(item);
    }
    // A menu with no real entries is not shown.
    if (item == 0)
        return;
    QAction *chosen = menu.exec(globalPos);
    if (!chosen)
        return;
    const int n = chosen->data().toInt();
    // An item with no matching code character does nothing.
    if (n >= 1 && n <= codes.size())
        popupCode(codes.at(n - 1), n);
}

void PreviewWindow::popupCode(QChar code, int item)
{
    // Codes match whatever their case.
    const QChar c = code.toLower();
    const View view = m_state.view();
    if (c == QLatin1Char('a')) {
        // In thumbnails the page to zoom is picked first; elsewhere 'a' zooms in one step.
        if (view == View::Thumbnails)
            startPicking(Purpose::Zoom);
        else
            zoomStep(+1);
    } else if (c == QLatin1Char('b')) {
        zoomStep(-1);
    } else if (c == QLatin1Char('c')) {
        // 'c' marks only in thumbnails, through a pick.
        if (view == View::Thumbnails)
            startPicking(Purpose::Mark);
    } else if (c == QLatin1Char('d')) {
        const PreviewSettings &g = m_s.global;
        // The export runs only when a file name is set.
        if (!g.exportFileName.trimmed().isEmpty())
            QVR_EXPORTASCII2(m_s, m_pages, g.exportFileName.trimmed(), previewFolder(g.exportFolder),
                             g.exportColumnCorrection, g.exportRowCorrection, g.exportPageSeparator,
                             m_s.internal.exportProgress);
    } else if (c == QLatin1Char('e')) {
        onExit();
    } else if (c >= QLatin1Char('1') && c <= QLatin1Char('6')) {
        const int digit = c.digitValue();
        if (view != View::Thumbnails) {
            const qint32 page = m_state.pageShownAlone();
            QVR_DEVELOPER(m_s, m_pages, page, page, 1, 0, qint16(digit));
        } else if (m_s.global.thumbnailMenuPicks.mid(item - 1, 1) == QLatin1String("0")) {
            QVR_DEVELOPER(m_s, m_pages, m_state.currentPage(), m_state.lastShown(), quint8(m_state.viewSize()), 0,
                          qint16(digit));
        } else {
            m_popupDigit = digit;
            startPicking(Purpose::PopupItem);
        }
    }
}

/*
 * Holds the preview's rules for paging, views, zoom, marks and picking over a session and page
 * queue that it references but does not own. Paging commands move m_current, the first page in
 * view, and return whether it changed, so the window can redraw only when it did. Zoom depends on
 * setArea and setNaturalSize for the fit zooms, and place clamps it through placePage and writes
 * the whole percentage back to the session, so the next page starts from it. Marks and deletion go
 * to the page-action free functions with the same session and queue.
 */
#include "previewstate.h"
#include "pageactions.h"

#include <cmath>

PreviewState::PreviewState(PreviewSession &s, PreviewPageQueue &pages, const PreviewViewDefaults &defaults)
    : m_s(s)
    , m_pages(pages)
    , m_defaults(defaults)
{ }

// Clamped to the page count: a group of 4 starting at page 9 of 10 ends at 10.
qint32 PreviewState::lastShown() const { return qMin<qint32>(m_current + m_viewSize - 1, pageCount()); }

qint32 PreviewState::pageShownAlone() const { return m_view == View::Zoomed ? m_zoomedPage : m_current; }

bool PreviewState::canGoForward() const
{
    // Thumbnails go forward while pages follow the group; the other views go forward while pages
    // follow the current page.
    return m_view == View::Thumbnails ? lastShown() < pageCount() : m_current < pageCount();
}

// --- Paging

bool PreviewState::nextPage()
{
    // Paging a single page does nothing while a thumbnail is zoomed.
    if (m_view == View::Zoomed || m_current >= pageCount())
        return false;
    ++m_current;
    return true;
}

bool PreviewState::previousPage()
{
    if (m_view == View::Zoomed || m_current <= 1)
        return false;
    --m_current;
    return true;
}

bool PreviewState::nextGroup()
{
    // Moves only when the next group's first page exists: with 10 pages shown 4 at a time, page 5
    // goes to 9, and page 9 stays.
    if (pageCount() < m_current + m_viewSize)
        return false;
    m_current += m_viewSize;
    return true;
}

bool PreviewState::previousGroup()
{
    if (m_current == 1)
        return false;
    // Steps back a group but never below page 1, so page 3 shown 4 at a time lands on 1.
    m_current = qMax(1, m_current - m_viewSize);
    return true;
}

bool PreviewState::toFirst()
{
    if (m_current == 1 || m_view == View::Zoomed)
        return false;
    m_current = 1;
    return true;
}

bool PreviewState::toLast()
{
    if (m_view == View::FullPage) {
        // The full-page view always reports a change, even when it is already on the last page.
        m_current = pageCount();
        return true;
    }
    if (m_view == View::Thumbnails && lastShown() < pageCount()) {
        // The last group ends on the last page: 10 pages shown 4 at a time start the group at 7.
        m_current = qMax(1, pageCount() - m_viewSize + 1);
        return true;
    }
    return false;
}

bool PreviewState::jumpTo(qint32 page)
{
    if (page < 1 || page > pageCount() || page == m_current)
        return false;
    m_current = page;
    return true;
}

bool PreviewState::showPage(qint32 page)
{
    // Nothing changes when the page is already in the group shown; otherwise the view starts at
    // the page itself.
    if (m_view == View::Thumbnails && page >= m_current && page <= lastShown())
        return false;
    m_current = page;
    return true;
}

void PreviewState::keepCurrentInRange()
{
    if (m_current > pageCount())
        m_current = pageCount();
    if (m_current < 1)
        m_current = 1;
}

// --- Views

void PreviewState::enterFullPage()
{
    m_view = View::FullPage;
    m_viewSize = 1;
    m_zoom = defaultZoom();
    const qint32 size = m_defaults.defaultSizeFor(m_s.internal.landscape);
    // The zoom follows the window only when the session keeps no zoom (0) and the defaults ask for
    // full width (1) or full height (2).
    m_zoomFollowsWindow = m_s.internal.zoomPercent == 0 && (size == 1 || size == 2);
}

void PreviewState::enterThumbnails(int size)
{
    m_viewSize = size;
    m_view = View::Thumbnails;
}

int PreviewState::viewAfterPressing(int size) const
{
    // Pressing the button of the thumbnail view already shown returns 1, the full page.
    return m_view != View::FullPage && m_viewSize == size ? 1 : size;
}

int PreviewState::viewAfterT() const
{
    const bool v2 = m_defaults.pageView2, v4 = m_defaults.pageView4, v6 = m_defaults.pageView6;
    // The full page counts as size 1, and each step skips the views the defaults turn off.
    const int from = m_view == View::FullPage ? 1 : m_viewSize;
    if (from == 1)
        return v2 ? 2 : v4 ? 4 : v6 ? 6 : 1;
    if (from == 2)
        return v4 ? 4 : v6 ? 6 : 1;
    if (from == 4)
        return v6 ? 6 : 1;
    return 1;
}

bool PreviewState::zoomThumbnail(qint32 page)
{
    if (page < 1 || page > pageCount())
        return false;
    m_zoomedPage = page;
    m_view = View::Zoomed;
    return true;
}

void PreviewState::leaveZoom() { m_view = View::Thumbnails; }

// --- Zoom

void PreviewState::setArea(QSizeF available, double height)
{
    m_available = available;
    m_areaHeight = height;
}

double PreviewState::defaultZoom() const
{
    const qint32 size = m_defaults.defaultSizeFor(m_s.internal.landscape);
    if (size == 1)
        return fitWidthZoom();
    if (size == 2)
        return fitHeightZoom();
    // 0 means 100 %, and any other value is a percentage taken as it stands, so 150 gives 150 %.
    return size == 0 ? 100 : size;
}

void PreviewState::setZoom(double zoom)
{
    // A zoom set by hand stops followWindow from refitting the page.
    m_zoomFollowsWindow = false;
    m_zoom = zoom;
}

bool PreviewState::stepZoom(int direction)
{
    if (m_view == View::Thumbnails)
        return false;
    // The direction's sign sets the way: with a step of 25, 100 and -1 give 75; place clamps the
    // result later.
    setZoom(m_zoom + direction * m_defaults.zoomStepSize);
    return true;
}

void PreviewState::useKeptZoom()
{
    if (m_s.internal.zoomPercent != 0)
        m_zoom = m_s.internal.zoomPercent;
}

void PreviewState::useThumbnailZoom()
{
    if (m_s.internal.zoomPercent != 0) {
        m_zoom = m_s.internal.zoomPercent;
        return;
    }
    const qint32 size = m_defaults.zoomSizeFor(m_s.internal.landscape);
    // Size 1 takes the smaller of the two fits, so the whole page shows without scrolling; 0 or
    // less means 100 %.
    m_zoom = size == 1 ? qMin(fitWidthZoom(), fitHeightZoom()) : size <= 0 ? 100 : size;
}

void PreviewState::followWindow()
{
    if (m_zoomFollowsWindow && m_view == View::FullPage)
        m_zoom = defaultZoom();
}

ZoomPlacement PreviewState::place()
{
    const ZoomPlacement p = placePage(m_zoom, m_natural, m_available, m_areaHeight);
    // The clamped zoom replaces the requested one, so repeated steps cannot drift past the range.
    m_zoom = p.zoom;
    // The session keeps whole percent only: 149.7 is stored as 149.
    m_s.internal.zoomPercent = qint32(std::trunc(m_zoom));
    return p;
}

QString PreviewState::zoomText() const
{
    return m_view == View::Thumbnails ? QString() : QString::number(qint64(std::trunc(m_zoom))) + QLatin1Char('%');
}

// --- Marks

bool PreviewState::isMarked(qint32 page) const { return ::isMarked(m_s, page); }

void PreviewState::toggleMark(qint32 page) { ::toggleMark(m_s, m_pages, page); }

bool PreviewState::canDeletePage() const
{
    // Deletion needs the full-page view, defaults that do not reserve the standard delete, and
    // pages that are not locked.
    return m_view == View::FullPage && !m_defaults.standardDelete && !pagesLocked();
}

bool PreviewState::deleteShownPage()
{
    if (!canDeletePage())
        return false;
    return ::deleteShownPage(m_s, m_pages, m_current);
}

// --- Picking

void PreviewState::startPicking(Purpose purpose)
{
    m_picking = true;
    m_purpose = purpose;
}

PreviewState::Pick PreviewState::endPicking(int slot, int shown)
{
    Pick pick;
    // A pick that was never started returns an empty Pick.
    if (!m_picking)
        return pick;
    // Picking ends before the slot is checked, so a cancelled or out-of-range pick still ends the
    // picking state.
    m_picking = false;
    const Purpose purpose = m_purpose;
    m_purpose = Purpose::None;
    if (slot < 0 || slot >= shown)
        return pick;
    pick.purpose = purpose;
    pick.slot = slot;
    // The slot counts from the group's first page: slot 2 of a group from page 5 is page 7.
    pick.page = m_current + slot;
    return pick;
}

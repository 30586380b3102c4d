#pragma once

// What the preview window shows, without its widgets: the page or group of
// pages in view, the view (full page, 2, 4 or 6 thumbnails, one thumbnail
// zoomed), the zoom, the marks and page picking, and the rules that move
// between them. The window draws what this state says and hands it the
// user's commands; each command answers whether the pages in view changed.

#include "previewlayout.h"
#include "pvbase/pvbase.h"
#include "userdefaults.h"

#include <QSizeF>

class PreviewState
{
public:
    enum class View { FullPage, Thumbnails, Zoomed };
    // What a page picked in the thumbnail view is for.
    enum class Purpose { None, Developer, PrintOne, Zoom, Mark, PopupItem };

    PreviewState(PreviewSession &s, PreviewPageQueue &pages, const PreviewViewDefaults &defaults);

    PreviewSession &session() const { return m_s; }
    PreviewPageQueue &pages() const { return m_pages; }
    qint32 pageCount() const { return qint32(m_pages.size()); }
    const PreviewViewDefaults &defaults() const { return m_defaults; }
    void setDefaults(const PreviewViewDefaults &defaults) { m_defaults = defaults; }

    // --- The pages in view
    View view() const { return m_view; }
    // 1 in the full-page view, else the thumbnails of the group (2, 4 or 6).
    int viewSize() const { return m_viewSize; }
    // The page shown, or the first page of the group shown.
    qint32 currentPage() const { return m_current; }
    qint32 zoomedPage() const { return m_zoomedPage; }
    // The last page of the group shown (the page itself in the full-page view).
    qint32 lastShown() const;
    // The page a single-page command works on: the zoomed thumbnail or the page shown.
    qint32 pageShownAlone() const;
    // Whether First/Previous and Next/Last lead anywhere.
    bool canGoBack() const { return m_current > 1; }
    bool canGoForward() const;

    // --- Paging; each answers whether the pages in view changed.
    // The next or previous page of the full-page view (never while zoomed).
    bool nextPage();
    bool previousPage();
    // The next or previous group of the thumbnail view.
    bool nextGroup();
    bool previousGroup();
    // The first page or group; nothing while zoomed.
    bool toFirst();
    // The last page (always redrawn in the full-page view) or the last group.
    bool toLast();
    // A page by number: false when it is out of range or already shown.
    bool jumpTo(qint32 page);
    // Brings a page found by a search into view: the page itself in the
    // full-page view, the group that starts at it when it is not in the
    // group shown.
    bool showPage(qint32 page);
    // Keeps the page shown within the queue after pages were deleted.
    void keepCurrentInRange();

    // --- Views
    // The full-page view at its default zoom (page size 1 or 2 keeps fitting
    // while the window takes its size).
    void enterFullPage();
    // The thumbnail view of `size` pages.
    void enterThumbnails(int size);
    // Pressing the view button of `size`: its view, or back to the full page
    // when that view is shown already. Answers the view size now (1 for the
    // full page).
    int viewAfterPressing(int size) const;
    // "T" steps through the views the defaults offer: full page, 2, 4, 6 and
    // back to the full page. Answers the view size to go to (1 for the full page).
    int viewAfterT() const;
    // Zooms a thumbnail of the group; false when there is no such page.
    bool zoomThumbnail(qint32 page);
    void leaveZoom();

    // --- Zoom, in percent of the page's natural size
    double zoom() const { return m_zoom; }
    QSizeF naturalSize() const { return m_natural; }
    void setNaturalSize(QSizeF natural) { m_natural = natural; }
    // The page area: what a page may fill, and the height the scroll step
    // is taken from.
    void setArea(QSizeF available, double height);
    QSizeF available() const { return m_available; }
    double areaHeight() const { return m_areaHeight; }
    // The full-page zoom the defaults ask for: full width, full height or a percentage.
    double defaultZoom() const;
    double fitWidthZoom() const { return m_available.width() / m_natural.width() * 100; }
    double fitHeightZoom() const { return m_available.height() / m_natural.height() * 100; }
    // The zoom a key, button or the mouse asks for; it no longer follows the window.
    void setZoom(double zoom);
    // One zoom step in or out (nothing in the thumbnail view).
    bool stepZoom(int direction);
    // The zoom the user set last, kept for the page now shown.
    void useKeptZoom();
    // The zoomed thumbnail's size: the best fit without scrolling or a percentage.
    void useThumbnailZoom();
    // The window took a new size: a fitted first page fits again.
    void followWindow();
    bool zoomFollowsWindow() const { return m_zoomFollowsWindow; }
    // Where the page goes at the zoom; the zoom becomes the one placed
    // (clamped) and is kept for the next page.
    ZoomPlacement place();
    // The zoom in whole percent; blank in the thumbnail view.
    QString zoomText() const;

    // --- Marks
    bool isMarked(qint32 page) const;
    qint32 markedCount() const { return qint32(m_s.marked.size()); }
    void toggleMark(qint32 page);
    void unmarkAll() { m_s.marked.clear(); }
    bool pagesLocked() const { return m_s.internal.pagesLocked != 0; }
    bool canUnmarkAll() const { return !m_s.marked.isEmpty() && !pagesLocked(); }
    // Single pages are deleted only in the full-page view, and never when
    // the defaults or the caller say not to.
    bool canDeletePage() const;
    // Deletes the page shown; false when its file could not be removed.
    [[nodiscard]] bool deleteShownPage();

    // --- Search
    qint32 hit() const { return m_hit; }
    void setHit(qint32 page) { m_hit = page; }

    // --- Picking a page of the thumbnail view
    bool picking() const { return m_picking; }
    Purpose purpose() const { return m_purpose; }
    void startPicking(Purpose purpose);
    struct Pick
    {
        Purpose purpose = Purpose::None; // None: nothing was picked
        int slot = -1;
        qint32 page = 0;
    };
    // Ends picking with slot `slot` of the `shown` thumbnails (-1: cancelled).
    Pick endPicking(int slot, int shown);

    // --- Leaving
    bool printed() const { return m_printed; }
    void setPrinted(bool printed) { m_printed = printed; }
    // 1 when the pages were printed (or handed to the caller), 2 otherwise.
    qint32 result() const { return m_result; }
    void setResult(qint32 result) { m_result = result; }

private:
    PreviewSession &m_s;
    PreviewPageQueue &m_pages;
    PreviewViewDefaults m_defaults;

    qint32 m_current = 1;
    qint32 m_zoomedPage = 0;
    int m_viewSize = 1;
    View m_view = View::Thumbnails; // not yet shown: the first page enters the full-page view
    double m_zoom = 100;
    bool m_zoomFollowsWindow = false;
    QSizeF m_natural;
    QSizeF m_available;
    double m_areaHeight = 0;
    bool m_picking = false;
    Purpose m_purpose = Purpose::None;
    qint32 m_hit = 0;
    bool m_printed = false;
    qint32 m_result = 2;
};

#pragma once

// The geometry of the preview's views, in pixels of the page area: where the
// 2, 4 or 6 thumbnails go, how a zoom percentage sizes and places the page
// image, and the page cache of drawn pages.

#include "pvbase/userinivalues.h"

#include <QHash>
#include <QImage>
#include <QRect>
#include <QSizeF>
#include <QString>

#include <limits>
#include <list>

// The size a page image is shown at 100 %: its sheet at 96 pixels an inch.
// A page whose size cannot be known (unreadable, or a sheet of no size) is
// taken as a Letter sheet, so the views never divide by zero.
QSizeF naturalPageSize(const QString &pageFile);

struct ThumbnailLayout
{
    int count = 0;    // 2, 4 or 6
    QSizeF thumbnail; // size of each thumbnail image
    QRect frame[6];   // frame box (also the page-picking button)
    QPoint label[6];  // top left of the page-number label
    QRect image[6];   // the thumbnail image
};

// Lays out `viewSize` thumbnails (2, 4 or 6) in an area of W x H for pages of
// the natural size given: 2 side by side fitted by width (by height when the
// area is too low), 4 in two rows fitted by height (by width when too
// narrow), 6 in two rows of three stretched to their cells.
ThumbnailLayout layOutThumbnails(int viewSize, double W, double H, QSizeF natural);

// Where the page image goes at a zoom: the zoom clamped to 25-500, the page
// image (1 pixel inside its border box) and the border box, centred in the
// available area on each side where the page is smaller than it (the border
// box is then shown), and whether the area needs its vertical scroll bar.
struct ZoomPlacement
{
    double zoom = 100;
    QRectF border;
    QRectF image;
    bool borderShown = false;
    bool verticalScroll = false;
};
ZoomPlacement placePage(double zoom, QSizeF natural, QSizeF available, double H);

inline double clampZoom(double zoom)
{
    return qBound(double(ZoomPercentRange.low), zoom, double(ZoomPercentRange.high));
}

// Drawn pages by file and size in device pixels, held up to a memory bound
// and a number of pages; each page is drawn through the report engine's
// paintPage when first asked.
class PageImageCache
{
public:
    explicit PageImageCache(qint64 maxBytes = 32 * 1024 * 1024);
    // The page drawn at `pixels`; blank (and `readable` false) when the file
    // cannot be read.
    QImage image(const QString &pageFile, QSize pixels, bool *readable = nullptr);
    // Whether the page is held at that size now.
    bool holds(const QString &pageFile, QSize pixels) const;
    qint64 bytesHeld() const { return m_bytes; }
    qint64 maxBytes() const { return m_max; }
    // Holds at most `count` pages (at least one) from now on, dropping those
    // used longest ago; no bound but the bytes' until called.
    void setMaxImages(int count);
    int maxImages() const { return m_maxImages; }
    int imagesHeld() const { return int(m_entries.size()); }
    void clear();

private:
    struct Entry
    {
        QImage image;
        bool readable = true;
        std::list<QString>::iterator use; // place in m_uses
    };
    static QString key(const QString &pageFile, QSize pixels);
    // Drops the pages used longest ago until `images` more pages of `room`
    // more bytes fit; gives back the last image dropped when it has the size
    // `reuse` (its memory serves the next page).
    QImage makeRoom(int images, qint64 room, QSize reuse);

    qint64 m_max;
    int m_maxImages = std::numeric_limits<int>::max();
    qint64 m_bytes = 0;
    QHash<QString, Entry> m_entries;
    std::list<QString> m_uses; // most recently used first
};

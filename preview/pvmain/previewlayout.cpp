/*
 * Turns a page file's sheet size into screen pixels, and from that size works out the pixel
 * geometry of the thumbnail views and of the zoomed full page. naturalPageSize feeds both
 * layOutThumbnails and placePage, and each falls back to a Letter sheet at 96 dpi when given a
 * size of zero, so their ratios never divide by zero. PageImageCache keeps drawn pages in a hash
 * keyed by file, pixel size and modification time, paired with a most-recently-used list. makeRoom
 * evicts from the tail of that list, and image reuses an evicted buffer of the same size for the
 * next page it draws.
 */
#include "previewlayout.h"

#include "report/report.h"
#include "runtime/wmf.h"

#include <QFileInfo>
#include <QPainter>

#include <cmath>

namespace {

constexpr double ScreenDpi = 96.0;
const QSizeF LetterAt96(8.5 * ScreenDpi, 11.0 * ScreenDpi);

// Truncates toward zero, so 12.9 becomes 12 and -0.5 becomes 0; all geometry here rounds this way,
// not to the nearest pixel.
int whole(double v) { return int(std::trunc(v)); }

QRect box(double x, double y, double w, double h)
{
    // Width and height stay at least 1, so a tiny or negative area still gives a non-empty
    // rectangle.
    return QRect(whole(x), whole(y), qMax(1, whole(w)), qMax(1, whole(h)));
}

} // namespace

QSizeF naturalPageSize(const QString &pageFile)
{
    const Wmf::Document doc = Wmf::readFile(pageFile);
    // Only a placeable metafile header carries a sheet size; anything else, or a bound of zero or
    // less, is shown as Letter.
    if (!doc.placeable || doc.bounds.width() <= 0 || doc.bounds.height() <= 0)
        return LetterAt96;
    // A header without units per inch is read as 1000 units an inch: bounds of 8500 x 11000 then
    // give 816 x 1056 pixels.
    const double perInch = doc.unitsPerInch > 0 ? doc.unitsPerInch : 1000.0;
    return QSizeF(doc.bounds.width() * ScreenDpi / perInch, doc.bounds.height() * ScreenDpi / perInch);
}

ThumbnailLayout layOutThumbnails(int viewSize, double W, double H, QSizeF natural)
{
    if (natural.width() <= 0 || natural.height() <= 0)
        natural = LetterAt96;
    const double nw = natural.width(), nh = natural.height();
    ThumbnailLayout l;
    l.count = viewSize;
    if (viewSize == 2) {
        // Each thumbnail takes half the width less 14 pixels of frames and gaps: W 814 gives tw
        // 400, and a Letter page (816 x 1056) gives th of about 517.6.
        double tw = whole((W - 14) / 2);
        double th = tw * nh / nw;
        double vOff = ((H - 18) - (th + 4)) / 2, hOff = 0;
        // When the page with its frame would overrun the height, the height decides instead, and
        // the spare width is split into three equal gaps around the two frames.
        if (H - 18 < th + 8) { // too tall: fit by height
            vOff = 2;
            th = H - 26;
            tw = whole(nw / nh * th);
            hOff = (W - 2 * (tw + 4) - 4) / 3;
        }
        // The right frame mirrors the left one, measured from the right edge with the same offset.
        const double leftX = hOff + 2, rightX = W - (hOff + tw + 6), y = vOff;
        l.frame[0] = box(leftX, y, tw + 4, th + 4);
        l.frame[1] = box(rightX, y, tw + 4, th + 4);
        l.label[0] = QPoint(whole(hOff + 3), whole(y + 1));
        l.label[1] = QPoint(whole(W - (hOff + tw + 5)), whole(y + 1));
        l.image[0] = box(hOff + 4, y + 2, tw, th);
        l.image[1] = box(rightX + 2, y + 2, tw, th);
        l.thumbnail = QSizeF(tw, th);
    } else if (viewSize == 4) {
        // The two rows share the height: H 632 gives th 300 and, for Letter, tw of about 231.8.
        double th = (H - 32) / 2;
        double tw = nw * th / nh;
        double hOff = (W - 2 * (tw + 4) - 4) / 2, vOff = 0;
        // When two columns cannot fit side by side, the width decides and the pair of rows is
        // centred vertically.
        if (W < 2 * tw + 6) { // too wide: fit by width
            hOff = 2;
            tw = (W - 18) / 2;
            th = nh * tw / nw;
            vOff = (H - (2 * th + 26)) / 2;
        }
        const double colX[2] = {hOff, W - (tw + 6 + hOff)};
        const double rowY[2] = {vOff + 2, vOff + th + 8};
        const double labelX[2] = {hOff + 1, W - (tw + 5 + hOff)};
        const double imageX[2] = {hOff + 2, W - (tw + 4 + hOff)};
        for (int k = 0; k < 4; ++k) {
            // Slots fill row by row: 0 and 1 on top, 2 and 3 below.
            const int c = k % 2, r = k / 2;
            l.frame[k] = box(colX[c], rowY[r], tw + 4, th + 4);
            l.label[k] = QPoint(whole(labelX[c]), whole(rowY[r] + 1));
            l.image[k] = box(imageX[c], rowY[r] + 2, tw, th);
        }
        l.thumbnail = QSizeF(tw, th);
    } else {
        // Any size other than 2 or 4 is laid out as six, and count records that.
        l.count = 6;
        const double th = (H - 32) / 2;
        // Six thumbnails ignore the page's proportions and fill their cells: three columns of (W -
        // 21) / 3, with frames 6 pixels apart.
        const double tw = (W - 21) / 3;
        const double colX[3] = {2, tw + 8, 2 * tw + 14};
        const double rowY[2] = {2, th + 8};
        for (int k = 0; k < 6; ++k) {
            const int c = k % 3, r = k / 3;
            l.frame[k] = box(colX[c], rowY[r], tw + 4, th + 4);
            l.label[k] = QPoint(whole(colX[c] + 2), whole(rowY[r] + 1));
            l.image[k] = box(colX[c] + 2, rowY[r] + 1, tw, th);
        }
        l.thumbnail = QSizeF(tw, th);
    }
    return l;
}

ZoomPlacement placePage(double zoom, QSizeF natural, QSizeF available, double H)
{
    if (natural.width() <= 0 || natural.height() <= 0)
        natural = LetterAt96;
    ZoomPlacement p;
    // The zoom is clamped to ZoomPercentRange before any size is derived from it.
    p.zoom = clampZoom(zoom);
    // The zoom is a percentage of the natural size, so a width of 816 at 150 % becomes 1224.
    const double bw = natural.width() * p.zoom * 0.01;
    const double bh = natural.height() * p.zoom * 0.01;
    double bx = 0, by = 0;
    // A page is centred only on an axis where its margin would exceed 2 pixels; otherwise it sits
    // at 0 and the area scrolls.
    if ((available.width() - bw) / 2 > 2)
        bx = (available.width() - bw) / 2;
    if ((available.height() - bh) / 2 > 2)
        by = (available.height() - bh) / 2;
    p.border = QRectF(bx, by, bw, bh);
    // The image lies 1 pixel inside the border box on each side, but never shrinks below 1 pixel.
    p.image = QRectF(bx + 1, by + 1, qMax(1.0, bw - 2), qMax(1.0, bh - 2));
    // The border is drawn only when the page is centred on at least one axis.
    p.borderShown = bx > 0 || by > 0;
    // The 2-pixel allowance keeps a page that only just fits from gaining a scroll bar.
    p.verticalScroll = p.image.height() > H + 2;
    return p;
}

// The byte bound is kept at least 1.
PageImageCache::PageImageCache(qint64 maxBytes)
    : m_max(qMax<qint64>(1, maxBytes))
{ }

// The key has the form "file|WxH|stamp", so the same page drawn at two sizes takes two entries.
QString PageImageCache::key(const QString &pageFile, QSize pixels)
{
    // The file's time is part of the key: a page renumbered in place is drawn anew.
    const qint64 stamp = QFileInfo(pageFile).lastModified().toMSecsSinceEpoch();
    return pageFile + QLatin1Char('|') + QString::number(pixels.width()) + QLatin1Char('x')
           + QString::number(pixels.height()) + QLatin1Char('|') + QString::number(stamp);
}

bool PageImageCache::holds(const QString &pageFile, QSize pixels) const
{
    return m_entries.contains(key(pageFile, pixels));
}

void PageImageCache::clear()
{
    m_entries.clear();
    m_uses.clear();
    m_bytes = 0;
}

void PageImageCache::setMaxImages(int count)
{
    m_maxImages = qMax(1, count);
    // Adds nothing, so this only evicts until the new page-count bound holds.
    makeRoom(0, 0, QSize());
}

QImage PageImageCache::makeRoom(int images, qint64 room, QSize reuse)
{
    QImage spare;
    // Evicts from the least recently used end until both the byte bound and the count bound allow
    // the request, or the list is empty.
    while (!m_uses.empty() && (m_bytes + room > m_max || m_entries.size() + images > m_maxImages)) {
        const auto it = m_entries.find(m_uses.back());
        m_uses.pop_back();
        // A name in the use list that has no entry is just dropped.
        if (it == m_entries.end())
            continue;
        m_bytes -= it->image.sizeInBytes();
        // An evicted buffer is kept only when it has the wanted size; a later eviction of another
        // size discards it again.
        spare = it->image.size() == reuse ? std::move(it->image) : QImage();
        m_entries.erase(it);
    }
    return spare;
}

QImage PageImageCache::image(const QString &pageFile, QSize pixels, bool *readable)
{
    // A zero or negative size is raised to 1 x 1.
    pixels = pixels.expandedTo(QSize(1, 1));
    const QString k = key(pageFile, pixels);
    if (auto it = m_entries.find(k); it != m_entries.end()) {
        // A hit moves its node to the front in constant time through the stored iterator, without
        // copying the key.
        m_uses.splice(m_uses.begin(), m_uses, it->use);
        if (readable)
            *readable = it->readable;
        return it->image;
    }
    // RGB32 takes 4 bytes a pixel: 400 x 518 pixels is 828,800 bytes.
    const qint64 bytes = qint64(pixels.width()) * pixels.height() * 4;
    // A page larger than the whole budget is drawn and returned but never stored, and it evicts
    // nothing.
    const bool kept = bytes <= m_max;
    QImage image = kept ? makeRoom(1, bytes, pixels) : QImage();
    // A new buffer is made only when no evicted one of this size was handed back.
    if (image.isNull())
        image = QImage(pixels, QImage::Format_RGB32);
    bool ok = true;
    {
        // The painter is scoped so it ends before the image is stored or returned.
        QPainter painter(&image);
        ok = paintPage(pageFile, painter, QRectF(QPointF(0, 0), QSizeF(pixels)));
    }
    if (readable)
        *readable = ok;
    if (kept) {
        m_uses.push_front(k);
        // The entry holds the iterator of its own list node, so later hits and evictions need no
        // search of the list.
        m_entries.insert(k, Entry{image, ok, m_uses.begin()});
        m_bytes += image.sizeInBytes();
    }
    return image;
}

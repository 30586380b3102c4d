/*
 * Plays a metafile page onto a QPainter. paintPage fills the target white, maps the page's bounds
 * onto the target rectangle and calls playMetafile. playMetafile walks the records in order; a
 * PlayState holds the current pen, brush, font, text colours, alignment and position, along with
 * the object table that the create, select and delete records index. Text records draw the strings
 * that Wmf::texts resolved for that record, and each text drawn can be reported back as a
 * PlacedText box in device coordinates. reportFont maps metafile fonts to QFonts, and ReportPaper
 * maps paper codes to sizes and QPageSize ids.
 */
#include "report.h"

#include "runtime/binaryio.h"
#include "runtime/codepage.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPolygon>

namespace {

// Reads a signed little-endian 16-bit value at byte `at`; a parameter block too short for it
// yields 0 rather than reading past its end.
int s16(const QByteArray &p, int at) { return p.size() >= at + 2 ? int(qint16(BinaryIo::le16(p, at))) : 0; }

// Three bytes in the order red, green, blue; a block too short for them gives black.
QColor colorAt(const QByteArray &p, int at)
{
    if (p.size() < at + 3)
        return Qt::black;
    return QColor(quint8(p[at]), quint8(p[at + 1]), quint8(p[at + 2]));
}

// One slot of the object table. Kind None marks a free or deleted slot, and only the member that
// matches the kind is meaningful.
struct GdiObject
{
    enum Kind { None, Pen, Brush, Font } kind = None;
    QPen pen;
    QBrush brush;
    Wmf::Font font;
};

// Drawing state of a metafile being played.
struct PlayState
{
    QList<GdiObject> objects; // a new object takes the lowest free slot
    // Width 0 is Qt's cosmetic pen: one device pixel wide at any scale.
    QPen pen{Qt::black, 0};
    QBrush brush{Qt::white};
    Wmf::Font font;
    QColor textColor = Qt::black;
    QColor bkColor = Qt::white;
    bool opaque = false;
    int textAlign = 0;
    QPoint position;
};

// Takes the first None slot and appends only when none is free. For example, with slots Pen, None,
// Brush, a new font lands in slot 1, matching the indices that later select and delete records
// use.
void addObject(PlayState &s, const GdiObject &object)
{
    qsizetype slot = 0;
    while (slot < s.objects.size() && s.objects[slot].kind != GdiObject::None)
        ++slot;
    if (slot == s.objects.size())
        s.objects.append(object);
    else
        s.objects[slot] = object;
}

// The layout is a 16-bit count followed by x,y pairs of signed 16-bit values. Reading stops when
// the block ends, so a count of 10 in a 22-byte block yields 5 points.
QPolygon pointsOf(const QByteArray &p)
{
    QPolygon poly;
    const int count = p.size() >= 2 ? BinaryIo::le16(p, 0) : 0;
    for (int i = 0; i < count && 2 + i * 4 + 4 <= p.size(); ++i)
        poly.append(QPoint(s16(p, 2 + i * 4), s16(p, 4 + i * 4)));
    return poly;
}

QRect rectOf(const QByteArray &p) // bottom, right, top, left
{
    // With the values stored as bottom, right, top, left, the top-left corner is (offset 6, offset
    // 4) and the bottom-right is (offset 2, offset 0).
    return QRect(QPoint(s16(p, 6), s16(p, 4)), QPoint(s16(p, 2), s16(p, 0)));
}

// Glyph sizes in device pixels: above the first drawn as outlines, above the
// second not drawn (see drawText).
constexpr double kLargestCachedGlyphPixels = 256;
constexpr double kLargestGlyphPixels = 100000;

// True when the painter draws into pixels (an image, a pixmap, a widget);
// false for output that keeps text as text (PDF, a printer, a picture).
bool drawsPixels(const QPainter &painter)
{
    const QPaintDevice *device = painter.device();
    if (!device || device->devType() == QInternal::Printer || device->devType() == QInternal::Picture)
        return false;
    const QPaintEngine *engine = painter.paintEngine();
    if (!engine)
        return true;
    switch (engine->type()) {
    case QPaintEngine::Pdf:
    case QPaintEngine::Picture:
    case QPaintEngine::SVG: return false;
    default: return true;
    }
}

void drawText(QPainter &painter, PlayState &s, int x, int y, const QString &text, const std::optional<QRect> &clip,
              QList<PlacedText> *placed)
{
    if (text.isEmpty())
        return;
    // On a raster target, glyphs larger than the font engine's cache (a big
    // zoom, or a damaged file whose box squeezes one axis) are drawn as
    // outlines; the cache cannot hold glyphs of thousands of pixels. Absurd
    // sizes are not drawn. PDF and printer output keep every text as text,
    // whatever its size, so that it can be searched and copied.
    const QTransform &t = painter.deviceTransform();
    // Takes the larger of the two axis scales, so a page squeezed on one axis is measured by the
    // stretched one: scales 2 and 0.5 give 2.
    const double deviceScale = qMax(qHypot(t.m11(), t.m12()), qHypot(t.m21(), t.m22()));
    // A height of 0 or less counts as 1. A 200-pixel font at scale 2 is 400 device pixels, past
    // 256, so a raster target draws it as an outline.
    const double glyphPixels = double(qMax(1, s.font.height)) * deviceScale;
    if (glyphPixels > kLargestGlyphPixels)
        return;
    const bool asOutline = glyphPixels > kLargestCachedGlyphPixels && drawsPixels(painter);
    const QFont font = reportFont(s.font);
    const QFontMetricsF fm(font);
    painter.save();
    if (clip)
        painter.setClipRect(*clip, Qt::IntersectClip);
    painter.setFont(font);
    painter.setPen(s.textColor);
    const double width = fm.horizontalAdvance(text);
    double left = x;
    // Bits 2 and 4 pick the horizontal anchor: 2 makes x the right end, 6 the centre, and anything
    // else the left end.
    switch (s.textAlign & 6) {
    case 2: left = x - width; break;     // right
    case 6: left = x - width / 2; break; // centre
    default: break;
    }
    // When both 8 and 16 are set, y is the baseline. When 8 alone is set, y is the bottom, so the
    // baseline sits one descent above it. Otherwise y is the top.
    double baseline = y + fm.ascent(); // top
    if ((s.textAlign & 24) == 24)
        baseline = y;
    else if (s.textAlign & 8)
        baseline = y - fm.descent();
    // The opaque background covers the full ascent-plus-descent box and is painted before the
    // text.
    if (s.opaque)
        painter.fillRect(QRectF(left, baseline - fm.ascent(), width, fm.height()), s.bkColor);
    if (asOutline) {
        QPainterPath path;
        path.addText(QPointF(left, baseline), font, text);
        painter.fillPath(path, s.textColor);
    } else {
        painter.drawText(QPointF(left, baseline), text);
    }
    // The box goes through the device transform, so callers get it in output coordinates rather
    // than metafile units.
    if (placed)
        placed->append(PlacedText{
            text, painter.deviceTransform().mapRect(QRectF(left, baseline - fm.ascent(), width, fm.height()))});
    painter.restore();
}

} // namespace

// A few common face names become Liberation families, and MS Sans Serif becomes the system's
// general font; any other face is passed to QFont as named.
QFont reportFont(const Wmf::Font &f)
{
    QString family = f.face;
    const QString face = f.face.trimmed().toLower();
    if (face == QLatin1String("arial") || face == QLatin1String("helvetica"))
        family = QStringLiteral("Liberation Sans");
    else if (face == QLatin1String("times new roman"))
        family = QStringLiteral("Liberation Serif");
    else if (face == QLatin1String("courier new"))
        family = QStringLiteral("Liberation Mono");
    else if (face == QLatin1String("ms sans serif"))
        family = QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    QFont font(family);
    // The height is a pixel size of at least 1; weight 600 and above is bold, anything below is
    // normal.
    font.setPixelSize(qMax(1, f.height));
    font.setWeight(f.weight >= 600 ? QFont::Bold : QFont::Normal);
    font.setItalic(f.italic);
    font.setUnderline(f.underline);
    font.setStrikeOut(f.strikeOut);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setKerning(false);
    // A spacing set, even of 100 percent, turns off the optional ligatures
    // (ff, fi, ffi...) that faces such as DejaVu substitute for Latin
    // letters, so that a PDF's text reads back as stored and a search for
    // "office" finds it; scripts that need shaping (Arabic joining and its
    // lam-alef, Devanagari conjuncts, Hebrew points) are shaped as before.
    font.setLetterSpacing(QFont::PercentageSpacing, 100);
    return font;
}

void playMetafile(const Wmf::Document &page, QPainter &painter, QList<PlacedText> *placed)
{
    PlayState s;
    painter.save();
    painter.setPen(s.pen);
    painter.setBrush(s.brush);
    // The stack that SaveDc pushes the whole state onto and RestoreDc pops.
    QList<PlayState> saved;
    // The texts as the page prints them (a text comment's exact characters
    // in place of the bytes that stand for them), by record.
    const QList<Wmf::Text> texts = Wmf::texts(page);
    // A cursor into texts that only moves forward: a text whose record is behind the current index
    // is skipped, and a text record with no resolved text draws nothing.
    qsizetype nextText = 0;
    for (qsizetype index = 0; index < page.records.size(); ++index) {
        const Wmf::Record &r = page.records[index];
        const QByteArray &p = r.params;
        switch (r.function) {
        case Wmf::CreatePenIndirect: {
            GdiObject o;
            o.kind = GdiObject::Pen;
            // Only the low four bits of the style count. Style 5 is an invisible pen, and 1 to 4
            // map by +1 onto Qt's DashLine to DashDotDotLine; any other style stays solid. The
            // width is at offset 2 and the colour at offset 6.
            const int style = p.size() >= 2 ? BinaryIo::le16(p, 0) & 0x0F : 0;
            o.pen = style == 5 ? QPen(Qt::NoPen) : QPen(colorAt(p, 6), qMax(0, s16(p, 2)));
            if (style >= 1 && style <= 4)
                o.pen.setStyle(Qt::PenStyle(style + 1));
            addObject(s, o);
            break;
        }
        case Wmf::CreateBrushIndirect: {
            GdiObject o;
            o.kind = GdiObject::Brush;
            const int style = p.size() >= 2 ? BinaryIo::le16(p, 0) : 0;
            // Style 1 means no fill; every other style becomes a solid brush in the colour at
            // offset 2.
            o.brush = style == 1 ? QBrush(Qt::NoBrush) : QBrush(colorAt(p, 2));
            addObject(s, o);
            break;
        }
        case Wmf::CreateFontIndirect: {
            GdiObject o;
            o.kind = GdiObject::Font;
            // Fields are read only when the 18-byte fixed part is present. A shorter record still
            // takes a slot, holding a default font, so later indices stay aligned. A negative
            // height is taken by its magnitude, and the face runs from byte 18 to the first NUL.
            if (p.size() >= 18) {
                o.font.height = qMax(1, qAbs(s16(p, 0)));
                o.font.weight = s16(p, 8);
                o.font.italic = p[10];
                o.font.underline = p[11];
                o.font.strikeOut = p[12];
                QByteArray face = p.mid(18);
                const qsizetype end = face.indexOf('\0');
                o.font.face = CodePage::decode(end < 0 ? face : face.left(end), CodePage::Windows1252);
            }
            addObject(s, o);
            break;
        }
        // These objects are not drawn, but each one still occupies a slot as an empty brush so
        // that later object indices match the file.
        case 0x00F7:
        case 0x01F9:
        case 0x0142:
        case 0x06FF: // palettes, pattern brushes, regions
            addObject(s, GdiObject{GdiObject::Brush, QPen(), QBrush(Qt::NoBrush), {}});
            break;
        // Deleting frees the slot for the next create; an index out of range is ignored.
        case Wmf::DeleteObject: {
            const int i = s16(p, 0);
            if (i >= 0 && i < s.objects.size())
                s.objects[i] = GdiObject();
            break;
        }
        // Selecting a free or out-of-range slot changes nothing. Pen and brush are reapplied to
        // the painter after any valid selection, while a font only changes the state that drawText
        // reads.
        case Wmf::SelectObject: {
            const int i = s16(p, 0);
            if (i < 0 || i >= s.objects.size())
                break;
            const GdiObject &o = s.objects[i];
            if (o.kind == GdiObject::Pen)
                s.pen = o.pen;
            else if (o.kind == GdiObject::Brush)
                s.brush = o.brush;
            else if (o.kind == GdiObject::Font)
                s.font = o.font;
            painter.setPen(s.pen);
            painter.setBrush(s.brush);
            break;
        }
        case Wmf::SetTextColor: s.textColor = colorAt(p, 0); break;
        case Wmf::SetBkColor: s.bkColor = colorAt(p, 0); break;
        case Wmf::SetBkMode: s.opaque = s16(p, 0) == 2; break;
        case Wmf::SetTextAlign: s.textAlign = s16(p, 0); break;
        case Wmf::SaveDc:
            if (saved.size() < 256) // deeper nesting is no real page's
                saved.append(s);
            break;
        case Wmf::RestoreDc:
            // A RestoreDc with nothing saved does nothing, including one that follows SaveDcs
            // dropped past the 256-deep limit.
            if (!saved.isEmpty()) {
                const QList<GdiObject> objects = s.objects;
                s = saved.takeLast();
                s.objects = objects; // objects are not part of the saved state
                painter.setPen(s.pen);
                painter.setBrush(s.brush);
            }
            break;
        // Points are stored y first and then x, so offset 2 is x and offset 0 is y.
        case Wmf::MoveTo: s.position = QPoint(s16(p, 2), s16(p, 0)); break;
        case Wmf::LineTo: {
            const QPoint to(s16(p, 2), s16(p, 0));
            painter.drawLine(s.position, to);
            s.position = to;
            break;
        }
        case Wmf::Rectangle:
            // A QRect built from two corners is one unit wider than their distance, so shrinking
            // by one makes left 0, right 10 draw exactly from 0 to 10.
            if (p.size() >= 8)
                painter.drawRect(QRectF(rectOf(p)).adjusted(0, 0, -1, -1));
            break;
        case Wmf::RoundRect:
            // The corner ellipse's height and width come first (offsets 0 and 2), so the box is
            // read from offset 4 and the two sizes are halved into radii.
            if (p.size() >= 12)
                painter.drawRoundedRect(QRectF(rectOf(p.mid(4))), s16(p, 2) / 2.0, s16(p, 0) / 2.0);
            break;
        case Wmf::Ellipse:
            if (p.size() >= 8)
                painter.drawEllipse(QRectF(rectOf(p)));
            break;
        case Wmf::Polyline: painter.drawPolyline(pointsOf(p)); break;
        case Wmf::Polygon: painter.drawPolygon(pointsOf(p)); break;
        case Wmf::ExtTextOut:
        case Wmf::TextOut: {
            while (nextText < texts.size() && texts[nextText].record < index)
                ++nextText;
            if (nextText == texts.size() || texts[nextText].record != index)
                break;
            const Wmf::Text &t = texts[nextText];
            std::optional<QRect> clip;
            // The clipped flag sits in the options word at offset 6. The clip box follows at
            // offsets 8 to 14 as left, top, right and bottom, with right and bottom exclusive,
            // hence the -1.
            if (r.function == Wmf::ExtTextOut && p.size() >= 16 && (BinaryIo::le16(p, 6) & Wmf::EtoClipped))
                clip = QRect(QPoint(s16(p, 8), s16(p, 10)), QPoint(s16(p, 12) - 1, s16(p, 14) - 1));
            // The position and characters come from the resolved text, not from this record's
            // parameters.
            drawText(painter, s, t.x, t.y, t.text, clip, placed);
            break;
        }
        default: break; // records of no effect on a page image's look
        }
    }
    painter.restore();
}

bool paintPage(const Wmf::Document &page, QPainter &painter, const QRectF &target, QList<PlacedText> *placed)
{
    painter.save();
    painter.fillRect(target, Qt::white);
    const QRect src = page.bounds;
    // A page that has records or a valid header is played, but the return value reports validity
    // alone, so a damaged page can be drawn in part and still return false.
    const bool readable = !page.records.isEmpty() || page.isValid();
    // Zero-size bounds are skipped because the scale below divides by their width and height.
    if (readable && src.width() > 0 && src.height() > 0) {
        painter.setClipRect(target, Qt::IntersectClip);
        painter.translate(target.topLeft());
        // Each axis is scaled on its own: bounds of 1000 x 500 drawn into a 200 x 200 target scale
        // x by 0.2 and y by 0.4.
        painter.scale(target.width() / src.width(), target.height() / src.height());
        painter.translate(-src.topLeft());
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        playMetafile(page, painter, placed);
    }
    painter.restore();
    return page.isValid();
}

bool paintPage(const QString &pageFile, QPainter &painter, const QRectF &target, QList<PlacedText> *placed)
{
    return paintPage(Wmf::readFile(pageFile), painter, target, placed);
}

QSize pageSize(const QString &pageFile)
{
    const Wmf::Document doc = Wmf::readFile(pageFile);
    // Only a placeable file carries its own bounds; any other file gets the default page size.
    return doc.placeable ? doc.bounds.size() : QSize(Wmf::DefaultWidth, Wmf::DefaultHeight);
}

namespace ReportPaper {

namespace {
struct Paper
{
    int code;
    // The size is in thousandths of an inch: Letter is 8500 x 11000, that is 8.5 by 11 inches.
    QSize size;
    QPageSize::PageSizeId id;
};
const Paper Papers[] = {
    {1, {8500, 11000}, QPageSize::Letter},      {3, {11000, 17000}, QPageSize::Tabloid},
    {4, {17000, 11000}, QPageSize::Ledger},     {5, {8500, 14000}, QPageSize::Legal},
    {7, {7250, 10500}, QPageSize::Executive},   {8, {11693, 16535}, QPageSize::A3},
    {9, {8268, 11693}, QPageSize::A4},          {11, {5827, 8268}, QPageSize::A5},
    {12, {9843, 13898}, QPageSize::B4},         {13, {7165, 10118}, QPageSize::B5},
    {20, {4500, 10375}, QPageSize::Envelope10}, {27, {4331, 8661}, QPageSize::EnvelopeDL},
};
} // namespace

QSize size(int code)
{
    for (const Paper &p : Papers)
        if (p.code == code)
            return p.size;
    // An unknown code falls back to the first entry, Letter.
    return Papers[0].size;
}

QPageSize::PageSizeId pageSizeId(int code)
{
    for (const Paper &p : Papers)
        if (p.code == code)
            return p.id;
    return QPageSize::Letter;
}

int codeFor(QPageSize::PageSizeId id)
{
    for (const Paper &p : Papers)
        if (p.id == id)
            return p.code;
    // An id that is not in the table gives Letter's code, matching the fallbacks of size and
    // pageSizeId.
    return Letter;
}

} // namespace ReportPaper

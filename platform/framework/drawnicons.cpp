#include "drawnicons.h"

#include <QFontMetrics>
#include <QHash>
#include <QIconEngine>
#include <QLinearGradient>
#include <QList>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

enum class Glyph {
    App,
    ImportExportApp,
    Product,
    Vendor,
    Customer,
    Email,
    Phone,
    Report,
    Calculator,
    Notepad,
    Calendar,
    Folder,
    Tick,
    RedBall,
    GreenBall,
    Forward,
    Back,
    Pages,
    Filter,
    Hand,
    Warning,
    JoinAnd,
    JoinOr,
    JoinNone,
    PickSaved,
    NewQuery,
    NoQuery,
    StopNavigation,
    Unknown
};

// The programs' and the query library's pictures, by their names.
const QList<QPair<const char *, Glyph>> &ownPictures()
{
    static const QList<QPair<const char *, Glyph>> table = {
        {"vrnhscrv", Glyph::App},       {"vrnhimx", Glyph::ImportExportApp},
        {"main2", Glyph::App},          {"notmain", Glyph::App},
        {"product4", Glyph::Product},   {"product4g", Glyph::Product},
        {"product5", Glyph::Product},   {"product5g", Glyph::Product},
        {"vendor2", Glyph::Vendor},     {"vendor2g", Glyph::Vendor},
        {"customer3", Glyph::Customer}, {"email", Glyph::Email},
        {"email3", Glyph::Email},       {"phone2", Glyph::Phone},
        {"phone3", Glyph::Phone},       {"rptvendor", Glyph::Report},
        {"rptcustomer", Glyph::Report}, {"rptproduct", Glyph::Report},
        {"calc2", Glyph::Calculator},   {"notepad4", Glyph::Notepad},
        {"cal4", Glyph::Calendar},      {"chgdir2", Glyph::Folder},
        {"smalltik", Glyph::Tick},      {"redb", Glyph::RedBall},
        {"greenb", Glyph::GreenBall},   {"forward", Glyph::Forward},
        {"back", Glyph::Back},          {"qvrpages", Glyph::Pages},
        {"qwfltogl", Glyph::Filter},    {"hand", Glyph::Hand},
        {"warn4", Glyph::Warning},      {"qwand", Glyph::JoinAnd},
        {"qwor", Glyph::JoinOr},        {"qwnojoin", Glyph::JoinNone},
        {"qwpick", Glyph::PickSaved},   {"qwnew", Glyph::NewQuery},
        {"qwnone", Glyph::NoQuery},     {"qhit", Glyph::StopNavigation},
    };
    return table;
}

void drawPage(QPainter &p, const QRectF &r, const QColor &ink)
{
    p.setPen(QPen(ink, 1));
    p.setBrush(Qt::white);
    p.drawRect(r);
    for (qreal y = r.top() + 4; y < r.bottom() - 2; y += 3)
        p.drawLine(QPointF(r.left() + 3, y), QPointF(r.right() - 3, y));
}

void drawBall(QPainter &p, const QColor &c)
{
    QRadialGradient g(QPointF(9, 9), 8, QPointF(7, 6));
    g.setColorAt(0, c.lighter(170));
    g.setColorAt(1, c.darker(130));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawEllipse(QRectF(3, 3, 12, 12));
}

// Two overlapping sets, the previous query on the left and the new one on
// the right: AND fills what both share, OR fills both, and "no join"
// fills only the new one, drawn apart.
void drawSets(QPainter &p, bool left, bool shared, bool right, bool apart)
{
    const QColor fill(60, 140, 220), ink(30, 60, 120);
    const QRectF a = apart ? QRectF(1, 5, 8, 8) : QRectF(1.5, 4, 10, 10);
    const QRectF b = apart ? QRectF(9, 5, 8, 8) : QRectF(6.5, 4, 10, 10);
    QPainterPath pa, pb;
    pa.addEllipse(a);
    pb.addEllipse(b);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    if (left)
        p.drawPath(pa);
    if (right)
        p.drawPath(pb);
    if (shared)
        p.drawPath(pa.intersected(pb));
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(ink, 1.2));
    p.drawPath(pa);
    p.drawPath(pb);
}

void drawPerson(QPainter &p, const QColor &c, qreal x)
{
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawEllipse(QRectF(x + 3, 2, 6, 6));
    p.drawRoundedRect(QRectF(x + 1, 9, 10, 8), 3, 3);
}

// Draws one glyph on an 18x18 canvas.
void drawGlyph(QPainter &p, Glyph g)
{
    p.setRenderHint(QPainter::Antialiasing);
    const QColor navy(30, 60, 120), teal(0, 120, 120), amber(220, 150, 20);
    switch (g) {
    case Glyph::App: {
        QLinearGradient lg(0, 0, 18, 18);
        lg.setColorAt(0, QColor(40, 90, 170));
        lg.setColorAt(1, QColor(10, 40, 90));
        p.setPen(Qt::NoPen);
        p.setBrush(lg);
        p.drawRoundedRect(QRectF(1, 1, 16, 16), 3, 3);
        p.setPen(QPen(Qt::white, 2));
        p.drawLine(QPointF(4, 4), QPointF(9, 14));
        p.drawLine(QPointF(9, 14), QPointF(14, 4));
        break;
    }
    case Glyph::ImportExportApp: {
        // The program's square with an arrow in and an arrow out.
        QLinearGradient lg(0, 0, 18, 18);
        lg.setColorAt(0, QColor(30, 130, 110));
        lg.setColorAt(1, QColor(10, 60, 70));
        p.setPen(Qt::NoPen);
        p.setBrush(lg);
        p.drawRoundedRect(QRectF(1, 1, 16, 16), 3, 3);
        p.setPen(QPen(Qt::white, 1.6));
        p.drawLine(QPointF(3, 6), QPointF(13, 6));
        p.drawPolyline(QPolygonF({{10, 3.5}, {13.5, 6}, {10, 8.5}}));
        p.drawLine(QPointF(15, 12), QPointF(5, 12));
        p.drawPolyline(QPolygonF({{8, 9.5}, {4.5, 12}, {8, 14.5}}));
        break;
    }
    case Glyph::Product:
        p.setPen(QPen(QColor(120, 70, 20), 1));
        p.setBrush(QColor(215, 165, 90));
        p.drawPolygon(QPolygonF({{2, 6}, {9, 3}, {16, 6}, {16, 14}, {9, 17}, {2, 14}}));
        p.drawLine(QPointF(2, 6), QPointF(9, 9));
        p.drawLine(QPointF(9, 9), QPointF(16, 6));
        p.drawLine(QPointF(9, 9), QPointF(9, 17));
        break;
    case Glyph::Vendor:
        p.setPen(QPen(navy, 1));
        p.setBrush(QColor(170, 190, 220));
        p.drawRect(QRectF(3, 4, 12, 13));
        p.setBrush(navy);
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                p.drawRect(QRectF(5 + c * 3.2, 6 + r * 3.3, 1.6, 1.8));
        break;
    case Glyph::Customer:
        drawPerson(p, teal, 0);
        drawPerson(p, teal.darker(130), 6);
        break;
    case Glyph::Email:
        p.setPen(QPen(navy, 1));
        p.setBrush(QColor(250, 245, 225));
        p.drawRect(QRectF(1.5, 4.5, 15, 10));
        p.drawPolyline(QPolygonF({{1.5, 4.5}, {9, 10.5}, {16.5, 4.5}}));
        break;
    case Glyph::Phone: {
        QPainterPath path;
        path.moveTo(4, 3);
        path.cubicTo(2, 9, 7, 15, 14, 15);
        path.lineTo(15, 12);
        path.lineTo(12, 10);
        path.lineTo(10, 12);
        path.cubicTo(8, 11, 7, 9, 6, 7);
        path.lineTo(8, 5);
        path.lineTo(6, 2);
        path.closeSubpath();
        p.setPen(QPen(Qt::black, 0.8));
        p.setBrush(QColor(200, 40, 40));
        p.drawPath(path);
        break;
    }
    case Glyph::Report:
        drawPage(p, QRectF(3.5, 1.5, 11, 15), Qt::darkGray);
        p.setBrush(amber);
        p.setPen(Qt::NoPen);
        p.drawRect(QRectF(10, 11, 6, 6));
        break;
    case Glyph::Calculator:
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(QColor(70, 70, 80));
        p.drawRoundedRect(QRectF(3.5, 1.5, 11, 15), 2, 2);
        p.setBrush(QColor(180, 220, 180));
        p.drawRect(QRectF(5.5, 3.5, 7, 3));
        p.setBrush(Qt::white);
        p.setPen(Qt::NoPen);
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                p.drawRect(QRectF(5.5 + c * 2.6, 8 + r * 2.6, 1.8, 1.8));
        break;
    case Glyph::Notepad:
        drawPage(p, QRectF(3.5, 2.5, 11, 14), QColor(40, 40, 140));
        p.setPen(QPen(amber.darker(120), 2));
        p.drawLine(QPointF(11, 12), QPointF(16, 3));
        break;
    case Glyph::Calendar:
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(2.5, 3.5, 13, 12));
        p.setBrush(QColor(200, 40, 40));
        p.drawRect(QRectF(2.5, 3.5, 13, 3.5));
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::darkGray);
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 4; ++c)
                p.drawRect(QRectF(4 + c * 3, 8.5 + r * 2.3, 1.6, 1.4));
        break;
    case Glyph::Folder:
        p.setPen(QPen(QColor(150, 110, 20), 1));
        p.setBrush(QColor(245, 205, 90));
        p.drawPolygon(QPolygonF({{1.5, 4.5}, {6.5, 4.5}, {8, 6.5}, {16.5, 6.5}, {16.5, 15.5}, {1.5, 15.5}}));
        p.setPen(QPen(navy, 1.6));
        p.drawLine(QPointF(6, 11), QPointF(12, 11));
        p.drawPolyline(QPolygonF({{10, 9}, {12, 11}, {10, 13}}));
        break;
    case Glyph::Tick:
        p.setPen(QPen(QColor(0, 130, 0), 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(QPolygonF({{3, 9}, {7, 14}, {15, 4}}));
        break;
    case Glyph::RedBall: drawBall(p, QColor(210, 30, 30)); break;
    case Glyph::GreenBall: drawBall(p, QColor(30, 170, 40)); break;
    case Glyph::Forward:
    case Glyph::Back: {
        QPolygonF arrow({{2, 7}, {10, 7}, {10, 3}, {16, 9}, {10, 15}, {10, 11}, {2, 11}});
        QTransform t;
        t.translate(9, 9);
        t.rotate(g == Glyph::Back ? 180 : 0);
        t.translate(-9, -9);
        p.setPen(QPen(navy.darker(120), 1));
        p.setBrush(QColor(60, 140, 220));
        p.drawPolygon(t.map(arrow));
        break;
    }
    case Glyph::Pages:
        drawPage(p, QRectF(1.5, 1.5, 10, 13), Qt::gray);
        drawPage(p, QRectF(6.5, 4.5, 10, 13), Qt::darkGray);
        break;
    case Glyph::Filter:
        p.setPen(QPen(navy, 1));
        p.setBrush(QColor(120, 170, 230));
        p.drawPolygon(QPolygonF({{2, 3}, {16, 3}, {10.5, 9.5}, {10.5, 16}, {7.5, 14}, {7.5, 9.5}}));
        break;
    case Glyph::Hand:
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(QColor(250, 220, 190));
        p.drawRoundedRect(QRectF(6, 1.5, 3, 9), 1.5, 1.5);
        p.drawRoundedRect(QRectF(4, 7, 10, 9), 3, 3);
        break;
    case Glyph::Warning:
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(QColor(250, 210, 30));
        p.drawPolygon(QPolygonF({{9, 1.5}, {17, 16.5}, {1, 16.5}}));
        p.drawLine(QPointF(9, 6), QPointF(9, 11.5));
        p.drawPoint(QPointF(9, 14));
        break;
    case Glyph::JoinAnd: drawSets(p, false, true, false, false); break;
    case Glyph::JoinOr: drawSets(p, true, false, true, false); break;
    case Glyph::JoinNone: drawSets(p, false, false, true, true); break;
    case Glyph::PickSaved:
        drawPage(p, QRectF(2.5, 1.5, 11, 15), Qt::darkGray);
        p.setPen(QPen(QColor(0, 130, 0), 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(QPolygonF({{8, 11}, {11, 15}, {17, 6}}));
        break;
    case Glyph::NewQuery:
        drawPage(p, QRectF(2.5, 1.5, 11, 15), Qt::darkGray);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 130, 0));
        p.drawRect(QRectF(12, 7, 2.4, 10));
        p.drawRect(QRectF(8.2, 10.8, 10, 2.4));
        break;
    case Glyph::NoQuery:
        p.setPen(QPen(QColor(200, 40, 40), 2.2));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(2.5, 2.5, 13, 13));
        p.drawLine(QPointF(4.8, 13.2), QPointF(13.2, 4.8));
        break;
    case Glyph::StopNavigation: {
        // A stop sign: the query's navigation ends here.
        QPolygonF octagon;
        for (int k = 0; k < 8; ++k) {
            const qreal a = (22.5 + 45 * k) * M_PI / 180;
            octagon << QPointF(9 + 7.5 * std::cos(a), 9 + 7.5 * std::sin(a));
        }
        p.setPen(QPen(Qt::white, 1));
        p.setBrush(QColor(200, 30, 30));
        p.drawPolygon(octagon);
        p.setPen(QPen(Qt::white, 1.8));
        p.drawLine(QPointF(5.5, 9), QPointF(12.5, 9));
        break;
    }
    case Glyph::Unknown:
        p.setPen(QPen(Qt::gray, 1));
        p.setBrush(QColor(230, 230, 230));
        p.drawRect(QRectF(3.5, 3.5, 11, 11));
        break;
    }
}

struct Drawing
{
    QSize design;
    PictureDrawing draw;
};

// The one table of drawings: the framework's own, then what the libraries add.
QHash<QString, Drawing> &drawings()
{
    static QHash<QString, Drawing> table = [] {
        QHash<QString, Drawing> own;
        for (const auto &[name, glyph] : ownPictures()) {
            const Glyph g = glyph;
            own.insert(QString::fromLatin1(name), {QSize(18, 18), [g](QPainter &p) { drawGlyph(p, g); }});
        }
        return own;
    }();
    return table;
}

const Drawing &neutralSquare()
{
    static const Drawing square{QSize(18, 18), [](QPainter &p) { drawGlyph(p, Glyph::Unknown); }};
    return square;
}

const Drawing &drawingFor(QStringView name)
{
    const QHash<QString, Drawing> &table = drawings();
    const auto it = table.constFind(pictureKey(name));
    return it == table.constEnd() ? neutralSquare() : *it;
}

// Paints a drawing into `rect`, scaled to fit it and centred; a disabled
// picture is drawn faint.
void paintDrawing(QPainter &p, const Drawing &d, const QRectF &rect, QIcon::Mode mode)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const qreal scale = qMin(rect.width() / d.design.width(), rect.height() / d.design.height());
    p.translate(rect.center() - QPointF(d.design.width() * scale, d.design.height() * scale) / 2);
    p.scale(scale, scale);
    if (mode == QIcon::Disabled)
        p.setOpacity(0.35);
    d.draw(p);
    p.restore();
}

// Draws the picture at whatever size it is asked for, so it stays sharp.
class DrawingEngine : public QIconEngine
{
public:
    explicit DrawingEngine(const Drawing &d)
        : m_drawing(d)
    { }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State) override
    {
        paintDrawing(*painter, m_drawing, rect, mode);
    }

    QSize actualSize(const QSize &size, QIcon::Mode, QIcon::State) override
    {
        return m_drawing.design.scaled(size, Qt::KeepAspectRatio);
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return scaledPixmap(size, mode, state, 1.0);
    }

    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State, qreal scale) override
    {
        const QSize actual = m_drawing.design.scaled(size, Qt::KeepAspectRatio);
        QPixmap pm(actual * scale);
        pm.fill(Qt::transparent);
        {
            QPainter p(&pm);
            paintDrawing(p, m_drawing, QRectF(QPointF(0, 0), QSizeF(actual * scale)), mode);
        }
        pm.setDevicePixelRatio(scale);
        return pm;
    }

    QIconEngine *clone() const override { return new DrawingEngine(m_drawing); }
    QString key() const override { return QStringLiteral("varnholt-drawing"); }

private:
    Drawing m_drawing;
};

} // namespace

QString pictureKey(QStringView name)
{
    QString n = name.trimmed().toString().toLower();
    if (n.startsWith(u'~'))
        n.remove(0, 1);
    const qsizetype dot = n.lastIndexOf(u'.');
    if (dot >= 0)
        n.truncate(dot);
    return n;
}

bool addPicture(QStringView name, QSize design, PictureDrawing draw)
{
    const QString key = pictureKey(name);
    QHash<QString, Drawing> &table = drawings();
    if (key.isEmpty() || design.isEmpty() || !draw || table.contains(key))
        return false;
    table.insert(key, {design, std::move(draw)});
    return true;
}

bool hasPicture(QStringView name) { return drawings().contains(pictureKey(name)); }

QIcon drawnIcon(QStringView name) { return QIcon(new DrawingEngine(drawingFor(name))); }

QPixmap drawnPixmap(QStringView name, QSize size)
{
    const Drawing &d = drawingFor(name);
    return QIcon(new DrawingEngine(d)).pixmap(size.isEmpty() ? d.design : size);
}

QPixmap drawnSplashPicture(const QSize &size, const QString &caption)
{
    QPixmap pm(size);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient bg(0, 0, size.width(), size.height());
    bg.setColorAt(0, QColor(20, 50, 110));
    bg.setColorAt(1, QColor(60, 120, 190));
    p.fillRect(pm.rect(), bg);
    // A few product, vendor and customer glyphs along the bottom edge.
    const Glyph row[] = {Glyph::Product, Glyph::Vendor, Glyph::Customer, Glyph::Email, Glyph::Report};
    const int side = size.height() / 5;
    for (int i = 0; i < 5; ++i) {
        p.save();
        p.translate(size.width() / 2 - (5 * (side + 8)) / 2 + i * (side + 8), size.height() - side - 12);
        p.scale(side / 18.0, side / 18.0);
        drawGlyph(p, row[i]);
        p.restore();
    }
    QFont f = p.font();
    f.setBold(true);
    f.setPixelSize(size.height() / 7);
    // A long caption is set smaller so that it fits the picture.
    while (f.pixelSize() > 8 && QFontMetrics(f).horizontalAdvance(caption) > size.width() - 16)
        f.setPixelSize(f.pixelSize() - 1);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRect(0, size.height() / 6, size.width(), size.height() / 3), Qt::AlignCenter, caption);
    return pm;
}

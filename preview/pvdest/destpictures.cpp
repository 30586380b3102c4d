/*
 * Turns the Options tab's choices into a resource name and into a small picture drawn with
 * QPainter. The name function and the picture function for the same choice take the same
 * arguments, so a caller can label a picture with the name of the resource it stands for.
 * pagesPerSheet and sheetLandscape first turn the window's `up` value into a page count and the
 * sheet's own orientation, and both the name and the picture are built from those.
 */
#include "destpictures.h"

#include <QList>
#include <QPainter>

namespace {

// The small pictures of the Options tab, drawn here: n pages on a sheet
// (portrait or landscape, a second sheet behind for both sides, boxes or a
// separating line), or the order of collated and reversed copies.
QPixmap layoutPixmap(int n, bool landscape, bool duplex, int border)
{
    // The portrait sheet plus the 5-pixel offset of the second sheet is 41 by 51 pixels, which
    // fits the 52 by 52 picture.
    const QSize sheet = landscape ? QSize(44, 34) : QSize(34, 44);
    QPixmap pm(52, 52);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    const QRect front(2, 2, sheet.width(), sheet.height());
    if (duplex)
        p.drawRect(front.translated(5, 5));
    p.fillRect(front, Qt::white);
    p.drawRect(front);
    // One page fills the sheet and four pages make a 2 by 2 grid. Two pages sit side by side on a
    // landscape sheet and stacked on a portrait one, so n=2 landscape gives 2 columns and 1 row of
    // 22 by 34 cells.
    const int cols = (n == 1) ? 1 : (n == 4 ? 2 : (landscape ? 2 : 1));
    const int rows = n / cols;
    const int w = front.width() / cols, h = front.height() / rows;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            const QRect cell(front.left() + c * w, front.top() + r * h, w, h);
            if (n > 1 && border == 2)
                p.drawRect(cell.adjusted(2, 2, -2, -2));
            // Horizontal lines every 4 pixels, inset from the cell edges, stand for the printed
            // text.
            for (int y = cell.top() + 4; y < cell.bottom() - 3; y += 4)
                p.drawLine(cell.left() + 4, y, cell.right() - 4, y);
        }
    // Separated borders draw lines only between cells; the outer edge is the sheet outline drawn
    // above.
    if (n > 1 && border == 3) {
        for (int c = 1; c < cols; ++c)
            p.drawLine(front.left() + c * w, front.top(), front.left() + c * w, front.bottom());
        for (int r = 1; r < rows; ++r)
            p.drawLine(front.left(), front.top() + r * h, front.right(), front.top() + r * h);
    }
    return pm;
}

QPixmap collationPixmap(bool collated, bool reversed)
{
    QPixmap pm(64, 30);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    // Two pages in two copies: collated copies run 1,2,1,2 and uncollated copies run 1,1,2,2.
    const QList<int> order = collated ? QList<int>{1, 2, 1, 2} : QList<int>{1, 1, 2, 2};
    for (int k = 0; k < 4; ++k) {
        const int page = reversed ? 3 - order.at(3 - k) : order.at(k);
        const QRect r(2 + k * 15, 4, 12, 18);
        p.fillRect(r, Qt::white);
        p.drawRect(r);
        p.drawText(r, Qt::AlignCenter, QString::number(page));
    }
    return pm;
}

} // namespace

namespace {

int pagesPerSheet(int up)
{
    // Any value other than 1 or 2 counts as 4up.
    return up == 1 ? 1 : (up == 2 ? 2 : 4);
}

bool sheetLandscape(int up, bool landscape)
{
    // For example, up 2 with a portrait report gives a landscape sheet, so the name carries 'L'.
    return ((up == 1 || up == 3) && landscape) || (up == 2 && !landscape);
}

} // namespace

QString layoutPictureName(int up, bool landscape, bool duplex, int border)
{
    const int n = pagesPerSheet(up);
    QString name = QStringLiteral("~%1%2").arg(n).arg(sheetLandscape(up, landscape) ? QLatin1Char('L') : QLatin1Char('P'));
    if (duplex)
        name += QLatin1Char('D');
    // A single page has no borders to show. The prefix "~2LD_" and "~2L__" are both five
    // characters, so the suffix starts at the same place either way. For example, up 2, portrait,
    // both sides and boxed gives "~2LD_BOX.ICO".
    if (n > 1 && border > 1) {
        const QString suffix = border == 2 ? QStringLiteral("BOX") : QStringLiteral("SEP");
        name += (duplex ? QStringLiteral("_") : QStringLiteral("__")) + suffix;
    }
    return name + QStringLiteral(".ICO");
}

QPixmap layoutPicture(int up, bool landscape, bool duplex, int border)
{
    return layoutPixmap(pagesPerSheet(up), sheetLandscape(up, landscape), duplex, border);
}

QString collationPictureName(bool collated, bool reversed)
{
    return QStringLiteral("~COLL%1%2.BMP").arg(collated ? 1 : 0).arg(reversed ? "REV" : "");
}

QPixmap collationPicture(bool collated, bool reversed)
{
    return collationPixmap(collated, reversed);
}

/*
 * Builds a report's break, group and detail bands and each column's controls at run time, on the
 * report set as the creation target, then lays the columns out and follows later width changes.
 * URINIT makes the bands first; URINITCONTROL then runs once per printed field and numbers the
 * controls from ReportBuilderNumber::ColumnBase, leaving each column's FLDEQUATE at its base
 * number; URPOST reads those numbers back to place, clip or hide the controls; URADJUST runs last
 * for controls that track the body's width. The calls share no state of their own: the column
 * queue, the break group and the report's bands and controls carry everything from one call to the
 * next.
 */
#include "messages.h"
#include "reportkit.h"

namespace {

namespace N = ReportBuilderNumber;

// A line of the default report font: the height of a created text.
constexpr int TextHeight = 167;
// Horizontal space left between one column's controls and the next column, and after a group
// label.
constexpr int ColumnGap = 125;

// Only blanks at the end are removed, so names compare equal whatever trailing padding the queue
// fields carry.
QString clipped(const QString &s)
{
    QString t = s;
    while (t.endsWith(QLatin1Char(' ')))
        t.chop(1);
    return t;
}

// A column with a sum or an average gets group and grand total controls and the lines above them.
bool isTotal(const TQRPTFIELD &c) { return c.TOTAL == ColumnTotal || c.TOTAL == ColumnAverage; }

// Width, picture, transparency and justification of the template, when
// there is one.
void takeTemplate(ReportControl *c, const ReportControl *tpl, bool withPicture = true)
{
    if (!tpl)
        return;
    // A template with no height leaves the created text at TextHeight. Headings pass withPicture
    // false, so a string keeps no field picture.
    c->rect.setWidth(tpl->rect.width());
    if (tpl->rect.height() > 0)
        c->rect.setHeight(tpl->rect.height());
    if (withPicture)
        c->picture = tpl->picture;
    c->transparent = tpl->transparent;
    c->alignment = tpl->alignment;
}

// Returns null when the band does not exist, so callers can ask for a band the break group never
// created. A new text starts 1500 wide, before any template width is applied.
ReportControl *makeText(Report *r, int number, ControlKind kind, ReportBand *band, int x, int y)
{
    if (!band)
        return nullptr;
    ReportControl *c = r->addControl(number, kind, band);
    c->rect = QRect(x, y, 1500, TextHeight);
    c->hidden = false;
    return c;
}

// Geometry of a band or a control by number (bands first).
struct Item
{
    // A number names a band when one exists; only otherwise is it looked up as a control. With
    // neither, the getters give 0 and the setters do nothing.
    ReportBand *band = nullptr;
    ReportControl *control = nullptr;
    explicit Item(Report *r, int number)
        : band(r->band(number))
        , control(band ? nullptr : r->control(number))
    { }
    QRect *rect() { return band ? &band->rect : control ? &control->rect : nullptr; }
    int x() { return rect() ? rect()->left() : 0; }
    int width() { return rect() ? rect()->width() : 0; }
    void setX(int x)
    {
        if (QRect *g = rect())
            g->moveLeft(x);
    }
    void setWidth(int w)
    {
        if (QRect *g = rect())
            g->setWidth(w);
    }
    void moveUp(int dy)
    {
        if (QRect *g = rect())
            g->moveTop(g->top() - dy);
    }
};

int controlX(Report *r, int number)
{
    const ReportControl *c = r->control(number);
    return c ? c->rect.left() : 0;
}

int controlWidth(Report *r, int number)
{
    const ReportControl *c = r->control(number);
    return c ? c->rect.width() : 0;
}

void setControlX(Report *r, int number, int x)
{
    if (ReportControl *c = r->control(number))
        c->rect.moveLeft(x);
}

// A group identifier showing the break field.
void identifierValue(Report *r, int number, int band, const ReportVariable &value, const ReportControl *tpl,
                     bool underlined, int y)
{
    // Group values start 10 from the band's left edge. Headings pass underlined true, footings
    // false.
    ReportControl *c = makeText(r, number, ControlKind::Variable, r->band(band), 10, y);
    if (!c)
        return;
    c->variable = value;
    if (tpl) {
        c->picture = tpl->picture;
        c->transparent = tpl->transparent;
        c->rect.setWidth(tpl->rect.width());
    } else {
        // The fixed picture and transparency apply only when the column has no template control.
        c->picture = QStringLiteral("@S100");
        c->transparent = true;
    }
    c->font.underline = underlined;
}

void identifierLabel(Report *r, int number, int headerBand, const TQRPTFIELD &column, const ReportControl *tpl)
{
    ReportBand *header = r->band(headerBand);
    if (!header)
        return;
    // The label sits 250 above the bottom of the page header, the same height as the column
    // headings.
    ReportControl *c = makeText(r, number, ControlKind::String, header, 10, header->height() - 250);
    c->text = column.DESC;
    c->transparent = tpl ? tpl->transparent : true;
    if (tpl)
        c->rect.setWidth(tpl->rect.width());
}

// Writes the group identifiers of a break column. A level-1 column also fills level 2's heading or
// footing, as 704 and 705, when level 1 has none of its own. A heading value drops to y 150 when
// no footing or total follows it, else it sits at y 5. The labels 603, 606 and 706 are made only
// when details are suppressed, because then the column has no heading of its own.
void breakIdentifiers(Report *r, const TQRPTFIELD &column, const ReportVariable &value, const ReportControl *tpl,
                      qint32 headerBand, const BreakGroup &g)
{
    const bool suppressed = g.GSUPPRESS;
    if (column.TOTAL == ColumnBreakLevel1) {
        const bool quiet1 = !g.GFOOT[0] && !g.GTOTAL[0] && !g.GFOOT[1] && !g.GTOTAL[1];
        if (g.GHEAD[0])
            identifierValue(r, 601, N::GroupHead1, value, tpl, true, quiet1 ? 150 : 5);
        if (g.GFOOT[0])
            identifierValue(r, 602, N::GroupFoot1, value, tpl, false, 5);
        if (g.GFOOT[0] && suppressed)
            identifierLabel(r, 603, headerBand, column, tpl);
        const bool quiet2 = !g.GFOOT[1] && !g.GTOTAL[1];
        if (g.GHEAD[1] && !g.GHEAD[0])
            identifierValue(r, 704, N::GroupHead2, value, tpl, true, quiet2 ? 150 : 5);
        if (g.GFOOT[1] && !g.GFOOT[0]) {
            identifierValue(r, 705, N::GroupFoot2, value, tpl, false, 5);
            // With details suppressed and a level-1 heading already showing the value, the copy in
            // the level-2 footing is created but hidden.
            if (suppressed && g.GHEAD[0])
                if (ReportControl *c = r->control(705))
                    c->hidden = true;
            if (suppressed)
                identifierLabel(r, 706, headerBand, column, tpl);
        }
    } else if (column.TOTAL == ColumnBreakLevel2) {
        const bool quiet2 = !g.GFOOT[1] && !g.GTOTAL[1];
        if (g.GHEAD[1])
            identifierValue(r, 604, N::GroupHead2, value, tpl, true, quiet2 ? 150 : 5);
        if (g.GFOOT[1])
            identifierValue(r, 605, N::GroupFoot2, value, tpl, false, 5);
        if (g.GFOOT[1] && suppressed)
            identifierLabel(r, 606, headerBand, column, tpl);
    }
}

// The total tallies once per detail record. resetBreak names the break structure that restarts it;
// 0 is used for grand totals, which never restart.
void totalControl(Report *r, int number, int band, const ReportVariable &value, TotalKind kind, int resetBreak,
                  const ReportControl *tpl)
{
    ReportControl *c = makeText(r, number, ControlKind::Total, r->band(band), 0, 5);
    if (!c)
        return;
    c->variable = value;
    c->totalKind = kind;
    c->tallyBands = {N::Detail};
    c->resetBreak = resetBreak;
    takeTemplate(c, tpl);
}

void totalLine(Report *r, int number, int band, const ReportControl *tpl)
{
    ReportBand *b = r->band(band);
    if (!b)
        return;
    ReportControl *c = r->addControl(number, ControlKind::Line, b);
    // A zero-height line at y 1, the width of the template or 1500, drawn above the total.
    c->rect = QRect(0, 1, tpl ? tpl->rect.width() : 1500, 0);
    c->hidden = false;
}

} // namespace

// Break 500 is made only when some level flag is set. Break 503 nests inside it only for level-2
// flags. The group footer exists whenever a footing, total or new page is asked for, since
// newPageAfter and totals live on it.
void URINIT(BreakGroup &group)
{
    Report *r = Report::target();
    if (!r)
        return;
    ReportBand *outer = nullptr, *inner = nullptr;
    if (group.anyLevelFlag()) {
        outer = r->addBand(N::Break1, BandKind::Break);
        outer->hidden = false;
        if (group.GHEAD[0])
            r->addBand(N::GroupHead1, BandKind::GroupHeader, outer);
        if (group.GFOOT[0] || group.GTOTAL[0] || group.GPAGE[0]) {
            ReportBand *foot = r->addBand(N::GroupFoot1, BandKind::GroupFooter, outer);
            foot->newPageAfter = group.GPAGE[0];
        }
        if (group.levelFlagged(2)) {
            inner = r->addBand(N::Break2, BandKind::Break, outer);
            if (group.GHEAD[1])
                r->addBand(N::GroupHead2, BandKind::GroupHeader, inner);
            if (group.GFOOT[1] || group.GTOTAL[1] || group.GPAGE[1]) {
                ReportBand *foot = r->addBand(N::GroupFoot2, BandKind::GroupFooter, inner);
                foot->newPageAfter = group.GPAGE[1];
            }
        }
    }
    // With no flags both pointers are null, and the detail band goes in without a break structure.
    r->addBand(N::Detail, BandKind::Detail, inner ? inner : outer);
}

void URINITCONTROL(RptFieldQueue &columns, const ReportVariable &fieldVariable, const QString &fieldName,
                   qint32 &DetailBand, qint32 HeaderBand, BreakGroup &group, qint32 &ControlCount)
{
    Report *r = Report::target();
    if (!r)
        return;
    const QString name = clipped(fieldName);
    const bool suppressed = group.GSUPPRESS;
    for (qsizetype i = 0; i < columns.size(); ++i) {
        TQRPTFIELD &column = columns[i];
        if (clipped(column.NAME) != name)
            continue;
        // With details suppressed a column without a total prints nothing. Its FLDEQUATE becomes
        // 0, so URPOST skips it.
        if (suppressed && (column.TOTAL == ColumnPlain || column.TOTAL == ColumnNumericNoTotal)) {
            column.FLDEQUATE = 0;
            return;
        }
        const ReportControl *tpl = column.FLDEQUATE ? r->control(column.FLDEQUATE) : nullptr;
        // With details suppressed no detail control is made. The numbers then derive from the
        // template's own number, and FLDEQUATE keeps it, so URPOST finds the same controls.
        const int n = suppressed ? column.FLDEQUATE : ControlCount + N::ColumnBase;
        if (column.TOTAL == ColumnBreakLevel1 || column.TOTAL == ColumnBreakLevel2) {
            if (ReportBand *structure = r->band(column.TOTAL == ColumnBreakLevel1 ? N::Break1 : N::Break2))
                structure->groupBy = fieldVariable;
            breakIdentifiers(r, column, fieldVariable, tpl, HeaderBand, group);
        }
        if (column.FLDEQUATE == 0)
            continue; // a break-only column: the next entry of the name may be a printed one
        if (!suppressed) {
            ReportControl *c = makeText(r, n, ControlKind::Variable, r->band(N::Detail), 0, 5);
            if (c) {
                c->variable = fieldVariable;
                takeTemplate(c, tpl);
            }
        }
        if (!suppressed || isTotal(column)) {
            ReportBand *header = r->band(HeaderBand);
            if (header) {
                ReportControl *h = makeText(r, n + 2000, ControlKind::String, header, 0, header->height() - 250);
                h->text = column.DESC;
                takeTemplate(h, tpl, false);
            }
        }
        if (isTotal(column)) {
            const TotalKind kind = column.TOTAL == ColumnTotal ? TotalKind::Sum : TotalKind::Average;
            if (group.GTOTAL[0]) {
                totalControl(r, n + 3000, N::GroupFoot1, fieldVariable, kind, N::Break1, tpl);
                // The lines follow the same conditions URPOST uses to give the footer a height of
                // 350.
                if (!suppressed || group.GTOTAL[1] || group.GFOOT[1])
                    totalLine(r, (n + 3000) * 10, N::GroupFoot1, tpl);
            }
            if (group.GTOTAL[1]) {
                totalControl(r, n + 4000, N::GroupFoot2, fieldVariable, kind, N::Break2, tpl);
                if (!suppressed)
                    totalLine(r, (n + 4000) * 10, N::GroupFoot2, tpl);
            }
            // The first total column of a report that names no grand-total band creates band 507.
            // Through DetailBand, every later column reuses it.
            if (DetailBand == 0) {
                r->addBand(N::GrandTotals, BandKind::Detail);
                DetailBand = N::GrandTotals;
            }
            totalControl(r, n + 5000, DetailBand, fieldVariable, kind, 0, tpl);
            totalLine(r, (n + 5000) * 10, DetailBand, tpl);
        }
        if (!suppressed)
            column.FLDEQUATE = n;
        ++ControlCount;
        return;
    }
}

namespace {

// The controls of column n that URINITCONTROL made.
QList<int> columnControls(Report *r, const TQRPTFIELD &column, bool suppressed)
{
    // Lists only numbers whose controls exist, since the header, group footers and totals depend
    // on the break group and column kind.
    const int n = column.FLDEQUATE;
    QList<int> numbers;
    if (!suppressed)
        numbers << n;
    numbers << n + 2000;
    if (isTotal(column))
        numbers << n + 3000 << (n + 3000) * 10 << n + 4000 << (n + 4000) * 10 << n + 5000 << (n + 5000) * 10;
    QList<int> made;
    for (int number : numbers)
        if (r->control(number))
            made << number;
    return made;
}

} // namespace

// The first pass moves the x start past the break labels drawn at the left when details are
// suppressed. The second places each column at x, advancing by its width plus ColumnGap.
void URPOST(RptFieldQueue &columns, qint32 FixedControlA, qint32 FixedControlB, BreakGroup &group)
{
    Report *r = Report::target();
    if (!r)
        return;
    const bool suppressed = group.GSUPPRESS;
    int x = 10;
    // With details suppressed and both footings on, level 2's value and label go right of level
    // 1's label 603. With only level 2's footing, they go right of 705 and 706.
    if (group.GHEAD[0] || group.GHEAD[1] || group.GFOOT[0] || group.GFOOT[1]) {
        for (const TQRPTFIELD &column : std::as_const(columns)) {
            if (column.TOTAL == ColumnBreakLevel1) {
                if (group.GFOOT[0] && suppressed)
                    x = x + controlWidth(r, 603) + ColumnGap;
            } else if (column.TOTAL == ColumnBreakLevel2) {
                if (group.GFOOT[1] && suppressed) {
                    if (group.GFOOT[0]) {
                        setControlX(r, 605, controlWidth(r, 603) + x + ColumnGap);
                        setControlX(r, 606, controlWidth(r, 603) + x + ColumnGap);
                    } else {
                        setControlX(r, 605, controlX(r, 705) + x + controlWidth(r, 705) + ColumnGap);
                        setControlX(r, 606, controlX(r, 706) + x + controlWidth(r, 706) + ColumnGap);
                    }
                    x = controlX(r, 606) + controlWidth(r, 606) + ColumnGap;
                } else if (group.GFOOT[1] && !group.GFOOT[0]) {
                    setControlX(r, 605, controlX(r, 705) + x + controlWidth(r, 705) + ColumnGap);
                }
                if (group.GHEAD[1] && !group.GHEAD[0])
                    setControlX(r, 604, controlX(r, 704) + x + controlWidth(r, 704) + ColumnGap);
            }
        }
    }

    bool overflow = false;
    bool told = false;
    for (const TQRPTFIELD &column : std::as_const(columns)) {
        const int n = column.FLDEQUATE;
        // Break-only columns and suppressed columns without totals have no controls.
        if (n == 0)
            continue;
        bool exceeded = false;
        // The detail control gives the column's width. With details suppressed it is the template
        // control.
        const int columnWidth = controlWidth(r, n);
        // Example: body 7500 wide, x 6900, a column 1000 wide gives 7900 > 7500. A portrait report
        // turns, and the width check is not repeated for this column.
        if (!overflow && x + columnWidth > r->body().width()) {
            if (r->landscape()) {
                exceeded = true;
                if (!told) {
                    told = true;
                    ReportKit::inform(
                        QStringLiteral("Maximum Page Width Exceeded"),
                        QStringLiteral("This report exceeds the maximum width settings for a landscape report. "
                                       "The report will continue to be prepared excluding the columns starting "
                                       "past the edge of the report.||Please reduce the width of this report by "
                                       "eliminating one or more columns."),
                        MessageIcon::Exclamation);
                }
            } else {
                // The body turns with the paper: it gains what the sheet
                // gains in width (2500 on Letter) and loses it in height, so
                // it keeps its margins to the sheet's right and bottom edges.
                const QSize portrait = r->sheet();
                // For a sheet 8500 wide and 11000 high, gain is 2500. A sheet wider than high
                // gains nothing.
                const int gain = qMax(0, portrait.height() - portrait.width());
                r->setLandscape(true);
                QRect body = r->body();
                body.setWidth(body.width() + gain);
                body.setHeight(body.height() - gain);
                r->setBody(body);
                Item a(r, FixedControlA);
                a.setWidth(a.width() + gain);
                Item b(r, FixedControlB);
                b.moveUp(gain);
                b.setWidth(b.width() + gain);
                if (ReportBand *detail = r->band(N::Detail))
                    detail->rect.setWidth(Item(r, FixedControlA).width() + gain);
            }
        }
        // A column placed across the body's right edge (the one that turned
        // the page, or the first past the landscape edge) is cut at that
        // edge, so none of it is drawn in the paper's margin; one that
        // starts past it shows nothing.
        const int room = r->body().width() - x;
        for (int number : columnControls(r, column, suppressed)) {
            ReportControl *c = r->control(number);
            if (overflow || room <= 0) {
                c->hidden = true;
                continue;
            }
            c->rect.moveLeft(x);
            if (c->rect.width() > room)
                c->rect.setWidth(room);
        }
        // Only the column that crossed the landscape edge is still placed, clipped; every later
        // one is hidden.
        if (exceeded)
            overflow = true;
        const bool breakColumn = column.TOTAL == ColumnBreakLevel1 || column.TOTAL == ColumnBreakLevel2;
        // A suppressed break column draws its value in the group bands through the identifiers, so
        // it takes no room in the row.
        if (!(breakColumn && suppressed))
            x = x + columnWidth + ColumnGap;
    }

    const ReportBand *detail = r->band(N::Detail);
    // Group bands match the detail band, which URPOST widened when the page turned.
    const int width = detail ? detail->rect.width() : r->body().width();
    if (group.GHEAD[0])
        if (ReportBand *b = r->band(N::GroupHead1))
            b->rect.setWidth(width);
    if (group.GFOOT[0] || group.GTOTAL[0] || group.GPAGE[0])
        if (ReportBand *b = r->band(N::GroupFoot1)) {
            b->rect.setWidth(width);
            if (!suppressed || group.GTOTAL[1] || group.GFOOT[1])
                b->rect.setHeight(350);
        }
    if (group.GHEAD[1])
        if (ReportBand *b = r->band(N::GroupHead2))
            b->rect.setWidth(width);
    if (group.GFOOT[1] || group.GTOTAL[1] || group.GPAGE[1])
        if (ReportBand *b = r->band(N::GroupFoot2)) {
            b->rect.setWidth(width);
            if (!suppressed)
                b->rect.setHeight(350);
        }
}

// Example: old width 7500, body now 10000, delta 2500. Mode 1 moves the item 1250 right. A delta
// of -2501 moves it 1250 left, since integer division truncates toward zero.
void URADJUST(qint32 control, qint32 oldWidth, quint8 AdjustMode)
{
    Report *r = Report::target();
    if (!r)
        return;
    const int delta = r->body().width() - oldWidth;
    if (delta == 0)
        return;
    Item item(r, control);
    switch (AdjustMode) {
    case 1: item.setX(item.x() + delta / 2); break;
    case 2: item.setX(item.x() + delta); break;
    case 3: item.setWidth(item.width() + delta); break;
    default: break;
    }
}

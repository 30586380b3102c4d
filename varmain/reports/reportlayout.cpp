/*
 * Implements BandLayout's placement helpers. Each public method goes through add. add creates a
 * control of one kind in the layout's band through Report::addControl and sets its rectangle and
 * point size. The helper then fills the fields that kind uses (text, picture or variable) and
 * returns the control, so callers can adjust it further. addBand creates a numbered band of a
 * given kind and sets its rectangle.
 */
#include "reportlayout.h"

ReportControl *BandLayout::add(int number, ControlKind kind, int x, int y, int w, int h, int points)
{
    ReportControl *c = m_report.addControl(number, kind, m_band);
    c->rect = QRect(x, y, w, h);
    c->font.points = points;
    return c;
}

ReportControl *BandLayout::label(int x, int y, const QString &text, int w, int h, int points)
{
    // Labels are always added with control number 0; only value and pageNumber let the caller pass
    // a number.
    ReportControl *c = add(0, ControlKind::String, x, y, w, h, points);
    c->text = text;
    return c;
}

ReportControl *BandLayout::value(int x, int y, int w, int h, const QString &picture, ReportVariable variable,
                                 int points, int number)
{
    ReportControl *c = add(number, ControlKind::Variable, x, y, w, h, points);
    c->picture = picture;
    c->variable = std::move(variable);
    return c;
}

ReportControl *BandLayout::memo(int x, int y, int w, int h, ReportVariable variable)
{
    // Memo, box and line controls take no point size from the caller and are fixed at 10 points.
    ReportControl *c = add(0, ControlKind::Text, x, y, w, h, 10);
    c->variable = std::move(variable);
    return c;
}

ReportControl *BandLayout::box(int x, int y, int w, int h, const QString &caption)
{
    ReportControl *c = add(0, ControlKind::Box, x, y, w, h, 10);
    c->text = caption;
    return c;
}

// A line is added with height 0, so only its position and width define it.
ReportControl *BandLayout::line(int x, int y, int w) { return add(0, ControlKind::Line, x, y, w, 0, 10); }

ReportControl *BandLayout::pageNumber(int x, int y, int w, int h, const QString &picture, int number, int points)
{
    ReportControl *c = add(number, ControlKind::PageNumber, x, y, w, h, points);
    c->picture = picture;
    return c;
}

ReportBand *addBand(Report &report, int number, BandKind kind, const QRect &rect)
{
    ReportBand *b = report.addBand(number, kind);
    b->rect = rect;
    return b;
}

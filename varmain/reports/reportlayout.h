#pragma once

#include "report/report.h"

// Places the controls of a fixed layout in one band: positions and sizes in
// thousandths of an inch, relative to the band; a width of 0 sizes the
// control to its contents.
class BandLayout
{
public:
    BandLayout(Report &report, ReportBand *band)
        : m_report(report)
        , m_band(band)
    { }
    ReportBand *band() const { return m_band; }

    ReportControl *label(int x, int y, const QString &text, int w = 0, int h = 0, int points = 10);
    ReportControl *value(int x, int y, int w, int h, const QString &picture, ReportVariable variable, int points = 10,
                         int number = 0);
    ReportControl *memo(int x, int y, int w, int h, ReportVariable variable);
    ReportControl *box(int x, int y, int w, int h, const QString &caption = QString());
    ReportControl *line(int x, int y, int w);
    ReportControl *pageNumber(int x, int y, int w, int h, const QString &picture, int number = 0, int points = 10);

private:
    ReportControl *add(int number, ControlKind kind, int x, int y, int w, int h, int points);
    Report &m_report;
    ReportBand *m_band;
};

// A band at a place on the sheet (page header and footer) or in the body.
ReportBand *addBand(Report &report, int number, BandKind kind, const QRect &rect);

// A report of 1,000 pages, one product per page with its full field set
// and a memo box, written as page images by the report engine, against the
// same pages drawn with QPainter straight into a QPdfWriter, in one run:
//   report_pages  the whole report: ours (pagination, texts measured and
//                 written, one metafile per page) / the PDF writer's
//   report_play   one page played onto a one-page-per-screen QImage /
//                 one page written (informational)
// The resident memory is printed after 100 pages and at the end: page
// images go to files as they are finished, so it stays flat.
//
// Usage: report_bench [pages, default 1000]

#include "benchsupport.h"
#include "report/report.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <cstdio>

namespace {

// Writes a report of one product per page with the report engine, then draws the same labels,
// values, memo box and memo with QPainter into a QPdfWriter, and finally plays one written page
// onto a screen-sized image, timing each step. Labels gives the bold field names for both paths,
// and valueOf and memoOf build each page's texts from its page number, so both paths draw the same
// content. The report's controls read the shared `page` counter through captured references, so it
// must hold the right number before each print. Ratios come out as "RATIO" lines.
const char *const Labels[] = {"Description",
                              "Category",
                              "Manufacturer",
                              "Cost",
                              "Retail Price",
                              "Price Date",
                              "Tax",
                              "Serial Number",
                              "Image File",
                              "Local Page",
                              "Internet Page",
                              "Order Page",
                              "Download",
                              "Download Size",
                              "PDF Document",
                              "Place to Buy 1",
                              "Price 1",
                              "Currency 1",
                              "Place to Buy 2",
                              "Price 2",
                              "Currency 2",
                              "Place to Buy 3",
                              "Price 3",
                              "Currency 3"};
// The count follows the array (24 now), so adding a label adds a row to both the report and the
// PDF drawing.
constexpr int FieldCount = int(sizeof(Labels) / sizeof(Labels[0]));
// With Row 300, MemoTop is 24 * 300 + 100 = 7300, which is below the last row (23 * 300 = 6900,
// plus its height of 200, ends at 7100).
constexpr int Row = 300;
constexpr int MemoTop = FieldCount * Row + 100;

QString valueOf(int page, int field)
{
    // These indexes are Cost, Retail Price and Prices 1 to 3, which get a number with two
    // decimals: page 5, field 3 gives (185 + 33) % 10000 = 218 and "05", so "218.05".
    if (field == 3 || field == 4 || field == 16 || field == 19 || field == 22)
        return QStringLiteral("%1.%2").arg((page * 37 + field * 11) % 10000).arg(page % 100, 2, 10, QLatin1Char('0'));
    // Every other field gives text such as "Category of product 5".
    return QStringLiteral("%1 of product %2").arg(QLatin1String(Labels[field])).arg(page);
}

QString memoOf(int page)
{
    // The sentence is repeated three times so that it wraps over several lines of the 1000-high
    // memo box.
    return QStringLiteral("Product %1 comes with a memo that runs over several lines of its box, as product "
                          "notes do: where it was bought, what it was used for and what to watch. ")
        .arg(page)
        .repeated(3);
}

} // namespace

int main(int argc, char **argv)
{
    runHeadlessUnlessAsked();
    QGuiApplication app(argc, argv);
    const int pages = argc > 1 ? QByteArray(argv[1]).toInt() : 1000;
    int page = 0;

    // --- ours
    Report report;
    ReportBand *detail = report.addBand(1, BandKind::Detail);
    // A detail band as tall as the body means each print fills a page by itself.
    detail->rect.setHeight(report.body().height()); // one product fills a page
    for (int f = 0; f < FieldCount; ++f) {
        ReportControl *label = report.addControl(100 + f, ControlKind::String, detail);
        label->text = QLatin1String(Labels[f]) + QLatin1Char(':');
        label->rect = QRect(0, f * Row, 2000, 200);
        label->font.bold = true;
        ReportControl *value = report.addControl(200 + f, ControlKind::Variable, detail);
        // `page` is captured by reference, so the value is read when the page is printed, not when
        // the control is set up.
        value->variable = [f, &page] { return valueOf(page, f); };
        value->rect = QRect(2200, f * Row, 5000, 200);
    }
    ReportControl *memo = report.addControl(300, ControlKind::Text, detail);
    memo->variable = [&page] { return memoOf(page); };
    memo->rect = QRect(0, MemoTop, 7500, 1000);
    ReportControl *box = report.addControl(301, ControlKind::Box, detail);
    // This rectangle is 50 above the memo's and 100 taller than it, so it frames the memo text.
    box->rect = QRect(0, MemoTop - 50, 7500, 1100);
    box->text = QStringLiteral("Memo");

    long kbAt100 = 0;
    QElapsedTimer timer;
    timer.start();
    if (!report.open()) {
        std::fprintf(stderr, "cannot open the report\n");
        return 1;
    }
    for (page = 1; page <= pages; ++page) {
        require(report.print(detail).ok(), "print");
        // With fewer than 100 pages this sample is never taken, and the figure prints as 0.
        if (page == 100)
            kbAt100 = residentKb();
    }
    require(report.close().ok(), "close");
    // The time includes open, every print and close.
    const double ours = timer.nsecsElapsed() / 1e6;
    const long kbAtEnd = residentKb();

    // --- the same pages straight into a PDF
    QTemporaryDir dir;
    timer.restart();
    {
        QPdfWriter pdf(dir.filePath(QStringLiteral("reference.pdf")));
        pdf.setPageSize(QPageSize(QPageSize::Letter));
        // The PDF uses the same rectangle numbers as the report's controls, shifted by the body's
        // top-left corner, with zero margins.
        pdf.setResolution(1000);
        pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
        QPainter painter(&pdf);
        QFont plain = reportFont(ReportFont().toWmf());
        QFont bold = plain;
        bold.setBold(true);
        for (page = 1; page <= pages; ++page) {
            // A new page is started only from the second page on, because the writer already
            // begins with one.
            if (page > 1)
                pdf.newPage();
            const QPoint origin = report.body().topLeft();
            for (int f = 0; f < FieldCount; ++f) {
                painter.setFont(bold);
                painter.drawText(QRect(origin + QPoint(0, f * Row), QSize(2000, 200)), Qt::AlignLeft | Qt::AlignTop,
                                 QLatin1String(Labels[f]) + QLatin1Char(':'));
                painter.setFont(plain);
                painter.drawText(QRect(origin + QPoint(2200, f * Row), QSize(5000, 200)), Qt::AlignLeft | Qt::AlignTop,
                                 valueOf(page, f));
            }
            painter.drawRect(QRect(origin + QPoint(0, MemoTop - 50), QSize(7500, 1100)));
            painter.drawText(QRect(origin + QPoint(0, MemoTop), QSize(7500, 1000)),
                             Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, memoOf(page));
        }
    }
    const double pdf = timer.nsecsElapsed() / 1e6;

    // --- one page played onto a screen-sized image
    const QStringList files = report.pages();
    // The page played is the middle file of the report.
    const Wmf::Document one = Wmf::readFile(files.value(files.size() / 2));
    QImage screen(850, 1100, QImage::Format_RGB32);
    const int plays = 50;
    timer.restart();
    // A new painter each time makes every play begin and end painting; the mean is over 50 plays.
    for (int i = 0; i < plays; ++i) {
        QPainter painter(&screen);
        paintPage(one, painter, QRectF(screen.rect()));
    }
    const double play = timer.nsecsElapsed() / 1e6 / plays;
    // This is the mean cost per page written, open and close included, which report_play compares
    // against.
    const double write = ours / pages;

    std::printf("pages %d: ours %.1f ms (%.3f ms a page), PDF %.1f ms\n", pages, ours, write, pdf);
    std::printf("resident memory: %ld kB after 100 pages, %ld kB after %d pages\n", kbAt100, kbAtEnd, pages);
    std::printf("play one page onto %dx%d: %.3f ms\n", screen.width(), screen.height(), play);
    std::printf("RATIO report_play %.2f\n", play / write);
    std::printf("RATIO report_pages %.2f\n", ours / pdf);
    return 0;
}

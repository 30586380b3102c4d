// Printing 1,000 page images 1-up into a PDF file through the preview
// manager's printing engine (with its "Printing" window and Cancel), against
// the same pages painted straight into a QPdfWriter, in one run:
//   print_pdf     ours / direct
//   print_pdf_gap the longest gap between two turns of the event loop while
//                 the engine prints (a ticking timer on the same thread), in
//                 ms / 50: the frame stays responsive at 1 or less
// The resident memory is printed before and after the engine's run.
//
// Usage: print_bench [pages, default 1000]
// With GAPS set in the environment, every gap over 45 ms is printed with its
// time.

#include "benchsupport.h"
#include "pvprint/pvprint.h"

#include "framework/globalprinter.h"

#include "report/report.h"
#include "runtime/wmf.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

int main(int argc, char **argv)
{
    runHeadlessUnlessAsked();
    QApplication app(argc, argv);
    const int count = argc > 1 ? atoi(argv[1]) : 1000;
    QTemporaryDir dir;
    QStringList pages;
    for (int p = 1; p <= count; ++p) {
        Wmf::Writer w;
        for (int line = 0; line < 40; ++line)
            w.text(500, 500 + line * 250,
                   QStringLiteral("Page %1, line %2: product text of the report").arg(p).arg(line));
        w.rectangle(QRect(400, 400, 7700, 10200));
        const QString name = dir.filePath(QStringLiteral("p%1.wmf").arg(p));
        QFile f(name);
        f.open(QIODevice::WriteOnly);
        f.write(w.finish());
        pages << name;
    }

    // Direct: the same pages painted into a PDF writer.
    QElapsedTimer t;
    t.start();
    {
        QPdfWriter writer(dir.filePath(QStringLiteral("direct.pdf")));
        writer.setPageSize(QPageSize(QPageSize::Letter));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        QPainter painter(&writer);
        for (int k = 0; k < pages.size(); ++k) {
            if (k > 0)
                writer.newPage();
            paintPage(pages.at(k), painter, QRectF(QPointF(0, 0), QSizeF(writer.width(), writer.height())));
        }
    }
    const qint64 direct = t.nsecsElapsed();

    // The printer is set up once per process, on its first use: the print
    // support loads and asks the print system for its printers. That is
    // timed on its own, before the run, as the report benchmark does.
    t.restart();
    GlobalPrinter::instance().snapshot();
    const double printerMs = t.nsecsElapsed() / 1e6;

    // Ours: the engine with its window, one page image per timer turn group.
    PreviewSession s;
    s.global.copies = 1;
    s.global.pagesPerGroup = 5;
    s.global.groupsPerTick = 1;
    s.internal.printToFile = 1;
    s.internal.outputFile = dir.filePath(QStringLiteral("ours.pdf"));
    PreviewPageQueue queue;
    queue.files = pages;
    QElapsedTimer gap;
    qint64 longest = 0;
    const long kbBefore = residentKb();
    QTimer tick;
    tick.setInterval(1);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        if (gap.isValid()) {
            longest = qMax(longest, gap.nsecsElapsed());
            if (gap.nsecsElapsed() > 45000000 && qEnvironmentVariableIsSet("GAPS"))
                std::printf("gap %.1f ms at %.0f ms\n", gap.nsecsElapsed() / 1e6, t.nsecsElapsed() / 1e6);
        }
        gap.restart();
    });
    tick.start();
    t.restart();
    QVR_PRINTALL(s, queue, 0);
    const qint64 ours = t.nsecsElapsed();
    tick.stop();

    std::printf("pages %d: direct %.1f ms, ours %.1f ms, longest event-loop gap %.1f ms\n", count, direct / 1e6,
                ours / 1e6, longest / 1e6);
    std::printf("first use of the printer in the process (before the run): %.0f ms\n", printerMs);
    std::printf("resident memory %ld KiB before the engine, %ld KiB after\n", kbBefore, residentKb());
    std::printf("RATIO print_pdf %.3f\n", double(ours) / double(direct));
    std::printf("RATIO print_pdf_gap %.3f\n", longest / 1e6 / 50.0);
    return 0;
}

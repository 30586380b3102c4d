// Page texts over 1,000 page images, in one run:
//   page_search   a search for a word that is on the last page only (the
//                 record scan of every page) / `grep -c` of the same texts
//                 written to one plain text file
//   page_search_repeat  the same search once more / the same grep
// The search runs as from the preview window (a window is shown first), with
// its "Searching for Text" window.
//   page_export   the ASCII export of all pages, in seconds (informational)
//
// Usage: page_bench [pages, default 1000]

#include "benchsupport.h"
#include "pvarch/pvarch.h"
#include "runtime/wmf.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QWidget>
#include <cstdio>

int main(int argc, char **argv)
{
    runHeadlessUnlessAsked();
    QApplication app(argc, argv);
    const int pages = argc > 1 ? QByteArray(argv[1]).toInt() : 1000;
    QTemporaryDir dir;
    PreviewPageQueue queue;
    QByteArray plain;
    Wmf::Writer writer;
    for (int p = 1; p <= pages; ++p) {
        for (int row = 0; row < 40; ++row) {
            const QString text = QStringLiteral("Line %1 of page %2 with some catalogue words").arg(row).arg(p);
            writer.text(500, 300 + row * 250, text);
            plain += text.toLatin1() + '\n';
        }
        if (p == pages) {
            writer.text(500, 10500, QStringLiteral("Zanzibar"));
            plain += "Zanzibar\n";
        }
        const QString name = dir.filePath(QStringLiteral("page%1.wmf").arg(p, 6, 10, QLatin1Char('0')));
        QFile f(name);
        if (!f.open(QIODevice::WriteOnly) || f.write(writer.finish()) < 0)
            return 1;
        queue.append(name);
    }
    const QString textFile = dir.filePath(QStringLiteral("texts.txt"));
    {
        QFile f(textFile);
        if (!f.open(QIODevice::WriteOnly))
            return 1;
        f.write(plain);
    }

    // The search is asked for from the preview window: a window with its
    // buttons and a progress bar is up and painted before the clock starts,
    // as it is then.
    QWidget frame;
    auto *layout = new QVBoxLayout(&frame);
    layout->addWidget(new QPushButton(QStringLiteral("Find")));
    layout->addWidget(new QProgressBar);
    frame.resize(400, 300);
    frame.show();
    QCoreApplication::processEvents();

    PreviewSession s;
    const long kbBefore = residentKb();
    QElapsedTimer timer;
    timer.start();
    const qint32 found
        = QVR_TEXTSEARCH(s, queue, QStringLiteral("N"), searchGroup(QStringLiteral("zanzibar"), false, true), 0);
    const double ours = timer.nsecsElapsed() / 1e9;
    timer.restart();
    const qint32 again
        = QVR_TEXTSEARCH(s, queue, QStringLiteral("N"), searchGroup(QStringLiteral("zanzibar"), false, true), 0);
    const double oursAgain = timer.nsecsElapsed() / 1e9;

    timer.restart();
    QProcess grep;
    grep.start(QStringLiteral("grep"), {QStringLiteral("-c"), QStringLiteral("Zanzibar"), textFile});
    grep.waitForFinished(60000);
    const double theirs = timer.nsecsElapsed() / 1e9;

    timer.restart();
    QVR_EXPORTASCII2(s, queue, QStringLiteral("export.txt"), dir.path(), 500, 10, QStringLiteral("----"), 0);
    const double exportSeconds = timer.nsecsElapsed() / 1e9;

    std::printf("pages %d, found on page %d (grep: %s)\n", pages, found,
                grep.readAllStandardOutput().trimmed().constData());
    std::printf("search %.3f s (again %.3f s), grep %.3f s, export %.3f s\n", ours, oursAgain, theirs, exportSeconds);
    std::printf("resident memory %ld KiB before the search, %ld KiB after the export\n", kbBefore, residentKb());
    std::printf("RATIO page_search %.2f\n", theirs > 0 ? ours / theirs : 0.0);
    std::printf("RATIO page_search_repeat %.2f\n", theirs > 0 ? oursAgain / theirs : 0.0);
    std::printf("RATIO page_export_seconds %.3f\n", exportSeconds);
    return found == pages && again == pages ? 0 : 1;
}

// Page texts over page images, in one run: as many pages as grep needs at
// least half a second to search the same texts in (from 1,000 pages up,
// found from the texts before the pages are written), so that the ratio
// measures the search and not the start of a process:
//   page_search   a search for a word that is on the last page only (the
//                 record scan of every page) / `grep -c` of the same texts
//                 written to one plain text file
//   page_search_repeat  the same search once more / the same grep
// The search runs as from the preview window (a window is shown first), with
// its "Searching for Text" window.
//   page_export   the ASCII export of all pages, in seconds (informational)
//
// Usage: page_bench [pages, default: as many as take grep half a second]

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

namespace {

// The text lines of page `p` of `pages`: the last page alone holds the
// word searched for.
QStringList pageLines(int p, int pages)
{
    QStringList lines;
    for (int row = 0; row < 40; ++row)
        lines << QStringLiteral("Line %1 of page %2 with some catalogue words").arg(row).arg(p);
    if (p == pages)
        lines << QStringLiteral("Zanzibar");
    return lines;
}

// The texts of `pages` pages written to the plain text file `path`.
bool writePlainTexts(const QString &path, int pages)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    for (int p = 1; p <= pages; ++p)
        if (f.write(pageLines(p, pages).join(u'\n').toLatin1() + '\n') < 0)
            return false;
    return true;
}

// Seconds `grep -c Zanzibar` takes over the file `path`, its output in
// `out`; negative when grep did not run to its end.
double grepSeconds(const QString &path, QByteArray *out = nullptr)
{
    QElapsedTimer timer;
    timer.start();
    QProcess grep;
    grep.start(QStringLiteral("grep"), {QStringLiteral("-c"), QStringLiteral("Zanzibar"), path});
    if (!grep.waitForFinished(600000) || grep.exitStatus() != QProcess::NormalExit || grep.exitCode() > 1)
        return -1;
    const double seconds = timer.nsecsElapsed() / 1e9;
    if (out)
        *out = grep.readAllStandardOutput().trimmed();
    return seconds;
}

} // namespace

int main(int argc, char **argv)
{
    runHeadlessUnlessAsked();
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QString textFile = dir.filePath(QStringLiteral("texts.txt"));
    int pages = argc > 1 ? QByteArray(argv[1]).toInt() : 0;
    if (pages <= 0) {
        // Doubled until grep's time can be measured, up to a size any
        // machine this runs on takes in a few seconds.
        constexpr double MinGrepSeconds = 0.5;
        constexpr int MaxPages = 4096000;
        for (pages = 1000;; pages *= 2) {
            if (!writePlainTexts(textFile, pages))
                return 1;
            const double seconds = grepSeconds(textFile);
            if (seconds < 0) {
                std::fprintf(stderr, "grep did not run over %s\n", qPrintable(textFile));
                return 1;
            }
            if (seconds >= MinGrepSeconds || pages >= MaxPages)
                break;
        }
    } else if (!writePlainTexts(textFile, pages)) {
        return 1;
    }
    PreviewPageQueue queue;
    Wmf::Writer writer;
    for (int p = 1; p <= pages; ++p) {
        const QStringList lines = pageLines(p, pages);
        for (int row = 0; row < lines.size(); ++row)
            writer.text(500, 300 + row * 250, lines.at(row));
        const QString name = dir.filePath(QStringLiteral("page%1.wmf").arg(p, 7, 10, QLatin1Char('0')));
        QFile f(name);
        if (!f.open(QIODevice::WriteOnly) || f.write(writer.finish()) < 0)
            return 1;
        queue.append(name);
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

    QByteArray grepSays;
    const double theirs = grepSeconds(textFile, &grepSays);

    timer.restart();
    QVR_EXPORTASCII2(s, queue, QStringLiteral("export.txt"), dir.path(), 500, 10, QStringLiteral("----"), 0);
    const double exportSeconds = timer.nsecsElapsed() / 1e9;

    std::printf("pages %d, found on page %d (grep: %s)\n", pages, found, grepSays.constData());
    std::printf("search %.3f s (again %.3f s), grep %.3f s, export %.3f s\n", ours, oursAgain, theirs, exportSeconds);
    std::printf("resident memory %ld KiB before the search, %ld KiB after the export\n", kbBefore, residentKb());
    std::printf("RATIO page_search %.2f\n", theirs > 0 ? ours / theirs : 0.0);
    std::printf("RATIO page_search_repeat %.2f\n", theirs > 0 ? oursAgain / theirs : 0.0);
    std::printf("RATIO page_export_seconds %.3f\n", exportSeconds);
    return found == pages && again == pages ? 0 : 1;
}

// The preview window on a report of 1,000 pages, against a plain QLabel
// showing the same pages drawn one by one into a QImage, in one run:
//   preview_first_page  window made and shown until its first page is drawn
//                       / the first page drawn into a QImage and shown in a
//                       QLabel of the same size
//   preview_thumbs      100 screens of the 6-thumbnail view stepped through
//                       (from the first page on), every thumbnail drawn /
//                       six QLabels showing the same pages, screen by screen,
//                       drawn one by one at the same size; each side's view
//                       is set up before its timing
// Also printed: the first page in milliseconds, the processor time, kernel
// time and page faults of both thumbnail runs, the page cache's bytes and
// its bound, and the resident
// memory after the run (which must not grow with the page count: run with
// 200 and with 1000 pages to compare).
//
// Usage: preview_bench [pages, default 1000]

#include "benchsupport.h"
#include "pvmain/previewviews.h"
#include "pvmain/previewwindow.h"
#include "report/report.h"
#include "runtime/wmf.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>

namespace {

QStringList writePages(const QString &folder, int count)
{
    QStringList files;
    Wmf::Writer w;
    Wmf::Font title;
    title.height = 250;
    title.weight = 700;
    for (int k = 1; k <= count; ++k) {
        w.setFont(title);
        w.text(600, 500, QStringLiteral("Varnholt Catalogue of Products"));
        w.setFont(Wmf::Font());
        w.line(600, 850, 7900, 850);
        for (int row = 0; row < 30; ++row)
            w.text(600, 1100 + row * 280,
                   QStringLiteral("Item %1.%2   Walnut writing desk, oiled, with two drawers   %3.95")
                       .arg(k)
                       .arg(row + 1)
                       .arg(100 + (k * 7 + row * 13) % 800));
        w.rectangle(QRect(600, 10100, 7300, 300));
        w.text(3600, 10400, QStringLiteral("Page %1 of %2").arg(k).arg(count));
        const QString name = folder + QStringLiteral("/page%1.wmf").arg(k, 5, 10, QLatin1Char('0'));
        QFile f(name);
        if (!f.open(QIODevice::WriteOnly))
            return {};
        f.write(w.finish());
        files << name;
    }
    return files;
}

QImage drawn(const QString &file, QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter p(&image);
    paintPage(file, p, QRectF(QPointF(0, 0), QSizeF(size)));
    return image;
}

} // namespace

int main(int argc, char **argv)
{
    runHeadlessUnlessAsked();
    QApplication app(argc, argv);
    const int count = argc > 1 ? QByteArray(argv[1]).toInt() : 1000;
    QTemporaryDir dir;
    PreviewPageQueue pages;
    pages.files = writePages(dir.path(), count);
    if (pages.files.size() != count)
        return 1;
    // Fonts and glyph caches warmed for both sides alike.
    drawn(pages.files.last(), QSize(980, 1269));
    const long rssBefore = residentKb();

    // --- ours: the first page
    PreviewSession s;
    s.global.reportTitle = QStringLiteral("Catalogue");
    PreviewViewDefaults defaults;
    QElapsedTimer t;
    t.start();
    PreviewWindow window(s, pages, nullptr, defaults, 0, true, false);
    window.resize(1000, 800);
    const double made = t.nsecsElapsed() / 1e6;
    window.show();
    const double shownAt = t.nsecsElapsed() / 1e6;
    window.repaint(); // drawn now, as the QLabel below
    while (!window.opened() || window.canvas()->paints() == 0)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const double oursFirst = t.nsecsElapsed() / 1e6;
    std::printf("first page: window made %.1f ms, shown %.1f ms, drawn %.1f ms\n", made, shownAt, oursFirst);
    const QSize pageSize = window.canvas()->placement().image.size().toSize();

    // --- ours: 6 thumbnails, 100 screens; glyphs of the thumbnail size
    // warmed first for both sides alike. Each side sets its view up before
    // its timing, showing the last six pages (none of them in the run): the
    // preview its 6-thumbnail view, the reference its grid of six QLabels.
    ThumbnailPane *pane = window.thumbnails();
    const ThumbnailLayout six = layOutThumbnails(6, pane->width() - 2, pane->height() - 4, window.naturalSize());
    drawn(pages.files.last(), six.image[0].size());
    QTest::keyClick(&window, Qt::Key_6);
    QTest::keyClick(&window, Qt::Key_End);
    QCoreApplication::processEvents();
    const QString setUp = window.statusZone(3)->text();
    // A screen is shown when the event loop has painted what changed (as for
    // the reference below). The pages of each screen are noted for the
    // reference; after the last page the run goes on from the first.
    QList<QStringList> screens;
    const auto showScreen = [&](Qt::Key key) {
        QTest::keyClick(&window, key);
        QCoreApplication::processEvents();
        QStringList files;
        for (int k = 0; k < pane->shown(); ++k)
            files << pane->image(k)->page();
        screens << files;
    };
    screens.reserve(100);
    double cpu = cpuSeconds();
    double sys = systemSeconds();
    long faults = minorFaults();
    t.restart();
    showScreen(Qt::Key_Home);
    for (int screen = 1; screen < 100; ++screen)
        showScreen(window.action(PreviewWindow::Next)->isEnabled() ? Qt::Key_PageDown : Qt::Key_Home);
    const double oursThumbs = t.nsecsElapsed() / 1e9;
    const double oursThumbsCpu = cpuSeconds() - cpu;
    const double oursThumbsSys = systemSeconds() - sys;
    const long oursFaults = minorFaults() - faults;
    const QString shown = window.statusZone(3)->text();
    // Back to the screen before and on again, both from the page cache
    // (informational).
    QElapsedTimer warm;
    warm.start();
    for (int screen = 0; screen < 5; ++screen) {
        showScreen(Qt::Key_PageUp);
        showScreen(Qt::Key_PageDown);
    }
    const double warmScreen = warm.nsecsElapsed() / 10e6;
    screens.resize(100);
    const QSize thumbSize = pane->image(0)->size();
    const qint64 cacheBytes = window.pageCache().bytesHeld();
    const qint64 cacheBound = window.pageCache().maxBytes();

    // --- reference: a QLabel with the first page
    t.restart();
    QLabel label;
    label.resize(pageSize);
    label.setPixmap(QPixmap::fromImage(drawn(pages.files.first(), pageSize)));
    label.show();
    // Shown means on the screen, as the preview's first page above.
    if (!QTest::qWaitForWindowExposed(&label))
        std::printf("the reference QLabel was never exposed\n");
    label.repaint();
    const double refFirst = t.nsecsElapsed() / 1e6;

    // --- reference: six QLabels, the same 100 screens
    QWidget grid;
    auto *layout = new QGridLayout(&grid);
    QLabel *cells[6];
    for (int k = 0; k < 6; ++k) {
        cells[k] = new QLabel;
        cells[k]->setFixedSize(thumbSize);
        layout->addWidget(cells[k], k / 3, k % 3);
    }
    for (int k = 0; k < 6; ++k)
        cells[k]->setPixmap(QPixmap::fromImage(drawn(pages.files.at(qMax(0, count - 6 + k)), thumbSize)));
    grid.show();
    // Exposed first, so that the event loop below really paints the labels.
    if (!QTest::qWaitForWindowExposed(&grid))
        std::printf("the reference grid was never exposed\n");
    grid.repaint();
    cpu = cpuSeconds();
    sys = systemSeconds();
    faults = minorFaults();
    t.restart();
    for (const QStringList &files : std::as_const(screens)) {
        for (int k = 0; k < files.size(); ++k)
            cells[k]->setPixmap(QPixmap::fromImage(drawn(files.at(k), thumbSize)));
        QCoreApplication::processEvents();
    }
    const double refThumbs = t.nsecsElapsed() / 1e9;
    const double refThumbsCpu = cpuSeconds() - cpu;
    const double refThumbsSys = systemSeconds() - sys;
    const long refFaults = minorFaults() - faults;

    std::printf("pages %d, page shown %dx%d, thumbnails %dx%d, screens set up at \"%s\", last timed screen \"%s\"\n",
                count, pageSize.width(), pageSize.height(), thumbSize.width(), thumbSize.height(), qPrintable(setUp),
                qPrintable(shown));
    std::printf("first page: preview %.1f ms, QLabel %.1f ms\n", oursFirst, refFirst);
    std::printf("100 thumbnail screens: preview %.3f s, QLabels %.3f s (processor time %.3f s and %.3f s); "
                "a screen from the cache %.1f ms\n",
                oursThumbs, refThumbs, oursThumbsCpu, refThumbsCpu, warmScreen);
    std::printf("100 thumbnail screens: in the kernel %.3f s and %.3f s, page faults %ld and %ld\n", oursThumbsSys,
                refThumbsSys, oursFaults, refFaults);
    std::printf("page cache %lld KiB of at most %lld KiB; resident memory %ld KiB before the window, %ld KiB after\n",
                cacheBytes / 1024, cacheBound / 1024, rssBefore, residentKb());
    std::printf("RATIO preview_first_page %.3f\n", oursFirst / refFirst);
    std::printf("RATIO preview_thumbs %.3f\n", oursThumbs / refThumbs);
    window.hide();
    return 0;
}

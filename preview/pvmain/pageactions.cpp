#include "pageactions.h"
#include "framework/progresswindow.h"
#include "framework/waitcursor.h"

#include "pvdest/pvdest.h"

#include <QApplication>
#include <QFile>

#include <algorithm>

namespace {

QList<MarkedPage>::iterator markAt(PreviewSession &s, qint32 page)
{
    return std::lower_bound(s.marked.begin(), s.marked.end(), page,
                            [](const MarkedPage &m, qint32 p) { return m.TNPAGE < p; });
}

// Reads the first `width` characters from `at` of a fixed-width reply as a number.
qint32 field(const QString &reply, int at, int width) { return reply.mid(at, width).trimmed().toInt(); }

} // namespace

bool isMarked(const PreviewSession &s, qint32 page)
{
    return std::any_of(s.marked.cbegin(), s.marked.cend(), [page](const MarkedPage &m) { return m.TNPAGE == page; });
}

void addMark(PreviewSession &s, const PreviewPageQueue &pages, qint32 page)
{
    if (page < 1 || page > pages.size())
        return;
    auto at = markAt(s, page);
    if (at != s.marked.end() && at->TNPAGE == page)
        return;
    s.marked.insert(at, MarkedPage{page, pages.files.at(page - 1)});
}

void toggleMark(PreviewSession &s, const PreviewPageQueue &pages, qint32 page)
{
    auto at = markAt(s, page);
    if (at != s.marked.end() && at->TNPAGE == page)
        s.marked.erase(at);
    else
        addMark(s, pages, page);
}

bool removePageFile(const PreviewPageQueue &pages, const QString &file)
{
    if (pages.keepPageFiles)
        return true;
    return QFile::remove(file) || !QFile::exists(file);
}

qint32 markByRange(PreviewSession &s, PreviewPageQueue &pages, const QString &how, QWidget *parent)
{
    const qint32 count = qint32(pages.size());
    qint32 from = 1, thru = count;
    bool deleteOthers = false;
    if (how == QLatin1String("RANGE")) {
        const QString reply = QVR_MARKRANGE(count);
        from = field(reply, 0, 5);
        thru = field(reply, 5, 5);
        deleteOthers = field(reply, 10, 1) != 0;
    }
    if (from <= 0 || count == 0)
        return 0;
    from = qMin(from, count);
    thru = qBound(from, thru, count);

    qint32 result = from;
    {
        WaitCursor busy(Qt::BusyCursor);
        ProgressWindow window(
            s.text(QStringLiteral("WindowTitles"), QStringLiteral("MarkingPages"), QStringLiteral("Marking Pages")),
            {.escapeStops = true}, parent);
        window.step();
        const qint32 span = thru - from + 1;
        for (qint32 page = from; page <= thru; ++page) {
            addMark(s, pages, page);
            window.setProgress(int(qint64(page - from + 1) * 100 / span));
        }
        window.finish();
    }
    if (deleteOthers) {
        deleteUnmarkedPages(s, pages, parent);
        result = 1;
    }
    return result;
}

void deleteUnmarkedPages(PreviewSession &s, PreviewPageQueue &pages, QWidget *parent)
{
    if (s.internal.pagesLocked) {
        s.marked.clear();
        return;
    }
    if (s.marked.isEmpty())
        return;
    WaitCursor busy(Qt::BusyCursor);
    ProgressWindow window(
        s.text(QStringLiteral("WindowTitles"), QStringLiteral("DeletingPages"), QStringLiteral("Deleting Pages")),
        {.escapeStops = true}, parent);
    window.step();
    const qint64 count = pages.size();
    const qint64 total = count + s.marked.size();

    // A page stays when it is marked, when its file could not be removed
    // (which stops the work) or when Esc stopped the work before it.
    QList<bool> keep(count, true);
    for (qint64 k = 0; k < count; ++k) {
        QCoreApplication::processEvents();
        if (window.cancelled())
            break;
        window.setProgress(int((k + 1) * 100 / total));
        if (isMarked(s, qint32(k + 1)))
            continue;
        if (!removePageFile(pages, pages.files.at(k)))
            break;
        keep[k] = false;
    }

    QStringList kept;
    QList<MarkedPage> marks;
    for (qint64 k = 0; k < count; ++k) {
        if (!keep.at(k))
            continue;
        kept.append(pages.files.at(k));
        if (isMarked(s, qint32(k + 1)))
            marks.append(MarkedPage{qint32(kept.size()), pages.files.at(k)});
        window.setProgress(int((count + marks.size()) * 100 / total));
    }
    pages.files = kept;
    s.marked = marks;
    window.finish();
}

bool deleteShownPage(PreviewSession &s, PreviewPageQueue &pages, qint32 &current)
{
    if (current < 1 || current > pages.size())
        return false;
    if (!removePageFile(pages, pages.files.at(current - 1)))
        return false;
    auto at = markAt(s, current);
    if (at != s.marked.end() && at->TNPAGE == current)
        s.marked.erase(at);
    pages.files.removeAt(current - 1);
    for (MarkedPage &m : s.marked)
        if (m.TNPAGE > current)
            --m.TNPAGE;
    if (current > pages.size())
        current = qint32(pages.size());
    return true;
}

qint32 purgePages(PreviewSession &s, PreviewPageQueue &pages, bool ask, bool progress, QWidget *parent)
{
    if (pages.isEmpty())
        return 1;
    if (ask && !s.internal.leaveWithoutAsking) {
        QApplication::beep();
        if (QVR_MESSAGE(QuestionExit) != 2)
            return 0;
    }
    if (pages.keepPageFiles)
        return 1;
    std::unique_ptr<ProgressWindow> window;
    if (progress) {
        window = std::make_unique<ProgressWindow>(
            s.text(QStringLiteral("WindowTitles"), QStringLiteral("PurgingReport"), QStringLiteral("Purging Report")),
            ProgressWindow::Options{.escapeStops = true}, parent);
        window->step();
    }
    const qint64 count = pages.size();
    for (qint64 k = 0; k < count; ++k) {
        if (window)
            window->setProgress(int((k + 1) * 100 / count));
        QFile::remove(pages.files.at(k)); // a file that will not go is left behind
    }
    if (window)
        window->finish();
    pages.clear();
    return 1;
}

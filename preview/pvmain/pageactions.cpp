#include "pageactions.h"
#include "framework/progresswindow.h"
#include "framework/waitcursor.h"
#include "pvbase/pagework.h"

#include "pvdest/pvdest.h"
#include "runtime/messageservice.h"

#include <QApplication>
#include <QFile>

#include <algorithm>

namespace {

QList<MarkedPage>::iterator markAt(QList<MarkedPage> &marks, qint32 page)
{
    return std::lower_bound(marks.begin(), marks.end(), page,
                            [](const MarkedPage &m, qint32 p) { return m.TNPAGE < p; });
}

QList<MarkedPage>::iterator markAt(PreviewSession &s, qint32 page) { return markAt(s.marked, page); }

bool markedIn(const QList<MarkedPage> &marks, qint32 page)
{
    return std::any_of(marks.cbegin(), marks.cend(), [page](const MarkedPage &m) { return m.TNPAGE == page; });
}

// Marks page `page` of `files` in `marks` unless it is marked already.
void markIn(QList<MarkedPage> &marks, const QStringList &files, qint32 page)
{
    if (page < 1 || page > files.size())
        return;
    auto at = markAt(marks, page);
    if (at != marks.end() && at->TNPAGE == page)
        return;
    marks.insert(at, MarkedPage{page, files.at(page - 1)});
}

// Reads the first `width` characters from `at` of a fixed-width reply as a number.
qint32 field(const QString &reply, int at, int width) { return reply.mid(at, width).trimmed().toInt(); }

} // namespace

bool isMarked(const PreviewSession &s, qint32 page) { return markedIn(s.marked, page); }

void addMark(PreviewSession &s, const PreviewPageQueue &pages, qint32 page) { markIn(s.marked, pages.files, page); }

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
        const ProgressWindow::Ptr window = ProgressWindow::open(
            s.text(QStringLiteral("WindowTitles"), QStringLiteral("MarkingPages"), QStringLiteral("Marking Pages")),
            {.escapeStops = true}, parent);
        // Marked off the GUI thread on a copy of the marks, which replaces
        // them once the work is over (the window is modal meanwhile).
        QList<MarkedPage> marks = s.marked;
        const QStringList files = pages.files;
        runPageWork(window.get(), [&](JobControl &control) {
            const qint32 span = thru - from + 1;
            for (qint32 page = from; page <= thru; ++page) {
                markIn(marks, files, page);
                control.report(int(qint64(page - from + 1) * 100 / span));
            }
        });
        s.marked = marks;
        if (window)
            window->finish();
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
    const ProgressWindow::Ptr window = ProgressWindow::open(
        s.text(QStringLiteral("WindowTitles"), QStringLiteral("DeletingPages"), QStringLiteral("Deleting Pages")),
        {.escapeStops = true}, parent);
    // The files go off the GUI thread, which leaves the page queue and the
    // marks alone meanwhile (the window is modal); the new queue and marks
    // are handed over once the work is over.
    const PreviewPageQueue queue = pages;
    const QList<MarkedPage> marked = s.marked;
    QStringList kept;
    QList<MarkedPage> marks;
    runPageWork(window.get(), [&](JobControl &control) {
        const qint64 count = queue.size();
        const qint64 total = count + marked.size();
        // A page stays when it is marked, when its file could not be
        // removed (which stops the work) or when Esc stopped the work
        // before it.
        QList<bool> keep(count, true);
        for (qint64 k = 0; k < count; ++k) {
            if (control.cancelled())
                break;
            control.report(int((k + 1) * 100 / total));
            if (markedIn(marked, qint32(k + 1)))
                continue;
            if (!removePageFile(queue, queue.files.at(k)))
                break;
            keep[k] = false;
        }
        for (qint64 k = 0; k < count; ++k) {
            if (!keep.at(k))
                continue;
            kept.append(queue.files.at(k));
            if (markedIn(marked, qint32(k + 1)))
                marks.append(MarkedPage{qint32(kept.size()), queue.files.at(k)});
            control.report(int((count + marks.size()) * 100 / total));
        }
    });
    pages.files = kept;
    s.marked = marks;
    if (window)
        window->finish();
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
        if (QVR_MESSAGE(QuestionExit) != qint32(MessageAnswer::Yes))
            return 0;
    }
    if (pages.keepPageFiles)
        return 1;
    ProgressWindow::Ptr window;
    if (progress)
        window = ProgressWindow::open(
            s.text(QStringLiteral("WindowTitles"), QStringLiteral("PurgingReport"), QStringLiteral("Purging Report")),
            {.escapeStops = true}, parent);
    // The files go off the GUI thread while the window shows.
    const QStringList files = pages.files;
    runPageWork(window.get(), [&](JobControl &control) {
        const qint64 count = files.size();
        for (qint64 k = 0; k < count; ++k) {
            control.report(int((k + 1) * 100 / count));
            QFile::remove(files.at(k)); // a file that will not go is left behind
        }
    });
    if (window)
        window->finish();
    pages.clear();
    return 1;
}

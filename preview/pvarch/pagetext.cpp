#include "pagetext.h"
#include "renumbering.h"
#include "textwork.h"

#include "framework/dialogservice.h"
#include "framework/progresswindow.h"
#include "pvbase/pagework.h"
#include "runtime/wholefile.h"

#include <QApplication>
#include <QFile>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <functional>
#include <vector>

namespace {

bool isDelimiter(QChar c, const QString &addOnChars)
{
    static const QString fixed = QStringLiteral(" `.,?:;\"!'");
    return fixed.contains(c) || addOnChars.contains(c);
}

void showNotFound(PreviewSession &s)
{
    QApplication::beep();
    showMessage(s.text(QStringLiteral("Messages"), QStringLiteral("NotFoundTitle"), QStringLiteral("Page Search")),
                s.text(QStringLiteral("Messages"), QStringLiteral("NotFoundMessage"),
                       QStringLiteral("No pages found for search parameters.||Press OK to continue...")),
                MessageIcon::Information);
}

struct Search
{
    QString text;
    bool matchCase = false, wholeWord = false, markAll = false, deleteUnmarked = false;
};

Search parseGroup(const QString &group)
{
    Search g;
    g.text = clipRight(group.left(30));
    while (g.text.startsWith(QLatin1Char(' ')))
        g.text.remove(0, 1);
    auto option = [&](int k) { return group.size() > k && group.at(k) != QChar(0) && group.at(k) != QLatin1Char('0'); };
    g.matchCase = option(30);
    g.wholeWord = option(31);
    g.markAll = option(32);
    g.deleteUnmarked = option(33);
    return g;
}

// A word of a search text looked for in a page file's bytes (Horspool's
// search, ASCII letters of either case alike unless the case must match).
class WordFinder
{
public:
    WordFinder(const QByteArray &word, bool matchCase)
        : m_word(matchCase ? word : word.toLower())
        , m_fold(!matchCase)
    {
        const qsizetype n = m_word.size();
        std::fill(std::begin(m_skip), std::end(m_skip), n);
        for (qsizetype k = 0; k + 1 < n; ++k) {
            const auto c = static_cast<unsigned char>(m_word.at(k));
            m_skip[c] = n - 1 - k;
            if (m_fold && c >= 'a' && c <= 'z')
                m_skip[c - 'a' + 'A'] = n - 1 - k;
        }
    }
    bool in(QByteArrayView bytes) const
    {
        const qsizetype n = m_word.size();
        const char *data = bytes.data();
        for (qsizetype at = 0; at + n <= bytes.size(); at += m_skip[static_cast<unsigned char>(data[at + n - 1])]) {
            qsizetype k = n - 1;
            while (k >= 0 && fold(data[at + k]) == m_word.at(k))
                --k;
            if (k < 0)
                return true;
        }
        return false;
    }

private:
    char fold(char c) const { return m_fold && c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

    QByteArray m_word;
    bool m_fold;
    qsizetype m_skip[256];
};

// The words of a search text that a page file's bytes must hold for the text
// to be on the page; none when a word is not plain ASCII, whose other cases
// the bytes cannot tell.
//
// The page's text is its texts' bytes joined with blanks, so each blank-free
// word of the search text lies within one text record, and so within the
// file's bytes; an ASCII word matches no other character in either case.
std::vector<WordFinder> requiredWords(const QString &text, bool matchCase)
{
    std::vector<WordFinder> words;
    for (const QStringView word : QStringView(text).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        for (const QChar c : word)
            if (c.unicode() < 0x21 || c.unicode() > 0x7e)
                return {};
        words.emplace_back(word.toLatin1(), matchCase);
    }
    return words;
}

// What the page walk reads of the session, taken before the walk starts:
// the walk runs off the GUI thread and reads nothing the session holds.
struct MatchSettings
{
    explicit MatchSettings(const PreviewSession &s)
        : quickScan(useQuickScan(s))
        , byColumn(s.internal.searchByColumn)
        , delimiters(clipRight(s.global.extraWordDelimiters))
    { }
    bool quickScan;
    bool byColumn;
    QString delimiters;
};

// Whether page file `file` holds the search text. `opened` false when the
// file could not be read. A page whose bytes lack a word of the search text
// is passed over without reading its records.
// `bytes` is the walk's buffer for the page's bytes, used again page after
// page.
bool pageMatches(const MatchSettings &m, const QString &file, const Search &g, const std::vector<WordFinder> &words,
                 QByteArray &bytes, bool &opened)
{
    if (m.quickScan) {
        QFile f(file);
        opened = f.open(QIODevice::ReadOnly);
        const QList<QuickNeedle> needles = quickNeedles(g.text);
        return opened && std::any_of(needles.cbegin(), needles.cend(), [&](const QuickNeedle &n) {
                   return quickScan(f, n.bytes, g.matchCase, n.encoding) > 0;
               });
    }
    opened = readWholeFile(file, bytes).ok();
    if (!opened)
        return false;
    if (!std::all_of(words.cbegin(), words.cend(), [&](const WordFinder &w) { return w.in(bytes); }))
        return false;
    return textMatches(pageSearchText(pageTexts(bytes, m.byColumn), m.byColumn), g.text, g.matchCase, g.wholeWord,
                       m.delimiters);
}

struct PageVerdict
{
    bool opened = false;
    bool hit = false;
};

// The pages a search reads ahead of the one it judges.
constexpr qint32 AheadPages = 64;

// Runs `judge` for the pages 0 to n - 1 of a block, a few lanes at a time
// on the process's thread pool and this thread, each lane with its own
// buffer for the pages' bytes. Returns once every page has its verdict.
std::vector<PageVerdict> judgeAhead(qint32 n, const std::function<bool(qint32, QByteArray &, bool &)> &judge)
{
    std::vector<PageVerdict> verdicts(size_t(qMax(0, n)));
    const int lanes = qBound(1, QThread::idealThreadCount(), 4);
    const auto lane = [&](int first) {
        QByteArray bytes;
        for (qint32 k = first; k < n; k += lanes) {
            PageVerdict &v = verdicts[size_t(k)];
            v.hit = judge(k, bytes, v.opened);
        }
    };
    QSemaphore done;
    for (int l = 1; l < lanes; ++l)
        QThreadPool::globalInstance()->start([&, l] {
            lane(l);
            done.release();
        });
    lane(0);
    done.acquire(lanes - 1);
    return verdicts;
}

void addMark(PreviewSession &s, qint32 page, const QString &file)
{
    auto at = std::lower_bound(s.marked.begin(), s.marked.end(), page,
                               [](const MarkedPage &m, qint32 p) { return m.TNPAGE < p; });
    if (at != s.marked.end() && at->TNPAGE == page)
        return;
    s.marked.insert(at, MarkedPage{page, file});
}

// Removes every page that is not marked from the preview: its file goes
// (unless the report keeps its page files) and the marks follow their pages.
void deleteUnmarked(PreviewSession &s, PreviewPageQueue &pages)
{
    QStringList kept;
    QList<MarkedPage> marks;
    for (qsizetype k = 0; k < pages.size(); ++k) {
        const qint32 page = qint32(k + 1);
        const bool isMarked
            = std::any_of(s.marked.cbegin(), s.marked.cend(), [&](const MarkedPage &m) { return m.TNPAGE == page; });
        if (isMarked) {
            kept.append(pages.files.at(k));
            marks.append(MarkedPage{qint32(kept.size()), pages.files.at(k)});
        } else if (!pages.keepPageFiles) {
            QFile::remove(pages.files.at(k));
        }
    }
    pages.files = kept;
    s.marked = marks;
}

} // namespace

QString pageSearchText(const QList<PageText> &texts, bool byColumn)
{
    QString out;
    for (qsizetype k = 0; k < texts.size(); ++k) {
        QString piece = leftJustified(texts.at(k).WQTEXT);
        if (k == 0) {
            out = piece;
            continue;
        }
        while (out.endsWith(QLatin1Char(' ')))
            out.chop(1);
        out += (byColumn && texts.at(k).WQX > texts.at(k - 1).WQX) ? QStringLiteral("    ") : QStringLiteral(" ");
        out += piece;
    }
    return out;
}

bool textMatches(const QString &text, const QString &needle, bool matchCase, bool wholeWord, const QString &addOnChars)
{
    const QString what = clipRight(needle);
    if (what.isEmpty())
        return false;
    const Qt::CaseSensitivity cs = matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
    for (qsizetype at = text.indexOf(what, 0, cs); at >= 0; at = text.indexOf(what, at + 1, cs)) {
        if (!wholeWord)
            return true;
        const qsizetype end = at + what.size();
        const bool before = at == 0 || isDelimiter(text.at(at - 1), addOnChars);
        const bool after = end >= text.size() || isDelimiter(text.at(end), addOnChars);
        if (before && after)
            return true;
    }
    return false;
}

QString searchGroup(const QString &text, bool matchCase, bool wholeWord, bool markAll, bool deleteUnmarked)
{
    QString g = text.left(30).leftJustified(30, QLatin1Char(' '));
    for (bool b : {matchCase, wholeWord, markAll, deleteUnmarked})
        g += b ? QChar(1) : QChar(0);
    return g;
}

qint32 QVR_TEXTSEARCH(PreviewSession &s, PreviewPageQueue &pages, const QString &mode, const QString &group,
                      qint32 position, QList<PageText> *workQueue)
{
    const QChar m = mode.isEmpty() ? QChar() : mode.at(0).toUpper();
    const bool renumbering = m == QLatin1Char('R') || m == QLatin1Char('X') || m == QLatin1Char('1');
    const bool oneEntry = m == QLatin1Char('R') && position > 0;
    if (oneEntry)
        --position;
    if (pages.isEmpty() && !renumbering) {
        showNotFound(s);
        return 0;
    }
    Search g = parseGroup(group);
    if (s.internal.pagesLocked || oneEntry)
        g.markAll = g.deleteUnmarked = false;
    if (g.text.isEmpty() && m != QLatin1Char('S'))
        return 0;
    // Searching may be stopped with Cancel or Esc; renumbering runs to its end.
    ProgressWindow::Ptr closer;
    if (m == QLatin1Char('X'))
        closer = ProgressWindow::open(s.text(QStringLiteral("WindowTitles"), QStringLiteral("RenumberingPages"),
                                             QStringLiteral("Renumbering Pages")),
                                      {});
    else if (m == QLatin1Char('N') || m == QLatin1Char('P'))
        closer = ProgressWindow::open(s.text(QStringLiteral("WindowTitles"), QStringLiteral("SearchingForText"),
                                             QStringLiteral("Searching for Text")),
                                      {.cancelText = QStringLiteral("Cancel")});
    ProgressWindow *window = closer.get();
    if (renumbering)
        return renumberPages(s, pages, m, group, position, oneEntry, window);

    if (m == QLatin1Char('S')) {
        QList<PageText> texts;
        if (position >= 1 && position <= pages.size())
            ExtractPageTexts(pages.files.at(position - 1), false, texts);
        if (workQueue)
            *workQueue = texts;
        return 1;
    }

    const qint32 passedIn = position;
    if (g.markAll)
        position = 0;
    if (m != QLatin1Char('N') && m != QLatin1Char('P'))
        return 0;
    qint32 result = position, firstHit = 0;
    const qint32 count = qint32(pages.size());
    const QStringList files = pages.files;
    const MatchSettings settings(s);
    const std::vector<WordFinder> words = requiredWords(g.text, g.matchCase);
    // The walk runs off the GUI thread while the window is up; the pages it
    // marks are handed over once it is over. Meanwhile the GUI thread leaves
    // the session and the page files alone (the window is modal).
    QList<qint32> marks;
    runPageWork(window, [&](JobControl &control) {
        const bool forward = m == QLatin1Char('N');
        const qint32 step = forward ? 1 : -1;
        const auto inWalk = [&](qint32 page) { return forward ? page <= count : page >= 1; };
        int shown = -1;
        // The pages are read a block ahead on a few threads (reading a page,
        // its system calls, is what a search costs) and judged here in the
        // walk's order.
        std::vector<PageVerdict> ahead;
        qint32 aheadFrom = 0;
        for (qint32 page = forward ? position + 1 : qMin(position - 1, count); inWalk(page); page += step) {
            const int percent = forward ? qMin(100, (page - 1) * 100 / count) : qMax(0, (page + 1) * 100 / count);
            if (percent != shown) {
                control.report(percent);
                shown = percent;
            }
            if (control.cancelled())
                break; // the result stays what it was
            if (size_t((page - aheadFrom) * step) >= ahead.size()) {
                aheadFrom = page;
                qint32 n = 0;
                while (n < AheadPages && inWalk(page + n * step))
                    ++n;
                ahead = judgeAhead(n, [&](qint32 k, QByteArray &bytes, bool &opened) {
                    return pageMatches(settings, files.at(aheadFrom + k * step - 1), g, words, bytes, opened);
                });
            }
            const PageVerdict verdict = ahead.at(size_t((page - aheadFrom) * step));
            if (!verdict.opened)
                break;
            if (!verdict.hit)
                continue;
            result = page;
            if (!forward || !g.markAll)
                break;
            if (!firstHit)
                firstHit = page;
            marks.append(page);
        }
    });
    for (const qint32 page : std::as_const(marks))
        addMark(s, page, files.at(page - 1));
    if (firstHit)
        result = firstHit;

    if (m == QLatin1Char('N') && g.deleteUnmarked) {
        if (s.marked.isEmpty()) {
            showNotFound(s);
        } else {
            deleteUnmarked(s, pages);
            result = 1;
        }
    } else if (result == 0 || (result == passedIn && !(g.markAll && firstHit))) {
        // A mark-all search that marked pages has found them, wherever it
        // started.
        showNotFound(s);
    }
    return result;
}

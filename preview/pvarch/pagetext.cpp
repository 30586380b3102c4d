#include "pagetext.h"

#include "runtime/codepage.h"
#include "framework/dialogservice.h"
#include "runtime/filereplace.h"
#include "framework/progresswindow.h"
#include "runtime/wmf.h"

#include <QApplication>
#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <vector>

namespace {

constexpr qint64 QuickBlock = 32000;
constexpr qint64 QuickCarry = 50;

QByteArray ansi(const QString &text)
{
    return CodePage::encode(text, CodePage::Set::Ansi);
}

QString fromAnsi(const QByteArray &bytes)
{
    return CodePage::decode(bytes, CodePage::Set::Ansi);
}

QString clipRight(QString s)
{
    while (s.endsWith(QLatin1Char(' ')))
        s.chop(1);
    return s;
}

QByteArray clipRight(QByteArray s)
{
    while (s.endsWith(' '))
        s.chop(1);
    return s;
}

// Leading blanks off, as a left-justified field reads.
QByteArray leftJustified(const QByteArray &s)
{
    qsizetype k = 0;
    while (k < s.size() && s.at(k) == ' ')
        ++k;
    return s.mid(k);
}

bool isDelimiter(QChar c, const QString &addOnChars)
{
    static const QString fixed = QStringLiteral(" `.,?:;\"!'");
    return fixed.contains(c) || addOnChars.contains(c);
}

QByteArray upperBytes(const QByteArray &bytes)
{
    return ansi(fromAnsi(bytes).toUpper());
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

// The events of the frame (the window's progress, Cancel and Esc) let
// through every few milliseconds while pages are read, not after every page:
// a page that holds nothing wanted takes a few microseconds.
class EventTurns
{
public:
    bool due() const { return !m_clock.isValid() || m_clock.hasExpired(TurnMs); }
    void let(ProgressWindow *window, int percent)
    {
        if (window)
            window->setProgress(percent);
        else
            QCoreApplication::processEvents();
        m_clock.start();
    }

private:
    static constexpr qint64 TurnMs = 15;
    QElapsedTimer m_clock;
};

bool useQuickScan(const PreviewSession &s)
{
    return s.internal.offerQuickSearch && s.internal.quickSearch;
}

// A word of a search text looked for in a page file's bytes (Horspool's
// search, ASCII letters of either case alike unless the case must match).
class WordFinder
{
public:
    WordFinder(const QByteArray &word, bool matchCase) : m_word(matchCase ? word : word.toLower()), m_fold(!matchCase)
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
        for (qsizetype at = 0; at + n <= bytes.size();
             at += m_skip[static_cast<unsigned char>(data[at + n - 1])]) {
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

// Whether page file `file` holds the search text. `opened` false when the
// file could not be read. A page whose bytes lack a word of the search text
// is passed over without reading its records.
bool pageMatches(PreviewSession &s, const QString &file, const Search &g, const std::vector<WordFinder> &words,
                 bool &opened)
{
    QFile f(file);
    opened = f.open(QIODevice::ReadOnly);
    if (!opened)
        return false;
    if (useQuickScan(s))
        return quickScan(f, ansi(g.text), g.matchCase) > 0;
    const QByteArray bytes = f.readAll();
    if (!std::all_of(words.cbegin(), words.cend(), [&](const WordFinder &w) { return w.in(bytes); }))
        return false;
    const bool byColumn = s.internal.searchByColumn;
    return textMatches(pageSearchText(pageTexts(bytes, byColumn), byColumn), g.text, g.matchCase, g.wholeWord,
                       clipRight(s.global.extraWordDelimiters));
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
        const bool isMarked = std::any_of(s.marked.cbegin(), s.marked.cend(),
                                          [&](const MarkedPage &m) { return m.TNPAGE == page; });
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

// The placeholder's position in one page file (0: not there).
qint64 placeholderPosition(PreviewSession &s, QFile &file, const QByteArray &placeholder)
{
    if (s.internal.quickRenumber || useQuickScan(s))
        return quickScan(file, placeholder, true);
    const QByteArray bytes = file.readAll();
    for (const PageText &t : pageTexts(bytes)) {
        const qsizetype k = t.WQTEXT.indexOf(placeholder);
        if (k >= 0)
            return t.WQPOS + k;
    }
    return 0;
}

// Overwrites the bytes at `position` (1-based) with `bytes`, only when they
// lie inside the file and still hold `expected`.
bool overwrite(QFile &file, qint64 position, const QByteArray &expected, const QByteArray &bytes)
{
    if (position < 1 || position - 1 + bytes.size() > file.size() || expected.size() != bytes.size())
        return false;
    if (!file.seek(position - 1) || file.read(expected.size()) != expected)
        return false;
    return file.seek(position - 1) && file.write(bytes) == bytes.size() && file.flush();
}

qint32 renumber(PreviewSession &s, PreviewPageQueue &pages, QChar mode, const QString &group, qint32 position,
                bool oneEntry, ProgressWindow *window)
{
    InternalGroup &i = s.internal;
    const QByteArray placeholder = ansi(clipRight(group.left(30)).trimmed());
    const int length = int(placeholder.size());
    const qint32 count = qint32(pages.size());
    const qint32 start = s.global.firstPageNumber;
    const qint32 extra = start != 0 ? start - 1 : 0;
    qint32 first = position + 1, last = count;
    if (mode == QLatin1Char('1'))
        first = last = position;
    last = qMin(last, count);
    qint32 n = 0, m = count + extra;
    if (oneEntry) {
        m = count - position + extra;
        n = extra;
    }
    for (qint32 page = qMax(1, first); page <= last; ++page) {
        // No stop half-way: a report printed with some pages renumbered and
        // others not would be wrong.
        if (window)
            window->setProgress(qMin(100, (page - 1) * 100 / qMax(1, count)));
        const int entry = mode == QLatin1Char('1') ? 0 : page - 1;
        QFile file(pages.files.at(page - 1));
        if (!file.open(QIODevice::ReadWrite))
            break;
        const qint64 at = placeholderPosition(s, file, placeholder);
        if (at > 0) {
            QString number;
            if (oneEntry) {
                number = PageNumberText(++n, m, i.renumberPages && i.numberPageOfCount, s.global.pageCountConnector);
            } else if (mode == QLatin1Char('1') && !i.ownPageNumber) {
                number = s.global.singlePageNumberText.trimmed();
            } else {
                const qint32 own = mode == QLatin1Char('1') ? s.onePageOfPage : page;
                number = PageNumberText(own + extra, m, i.renumberPages && i.numberPageOfCount,
                                        s.global.pageCountConnector);
            }
            const QByteArray text = ansi(number.leftJustified(30, QLatin1Char(' '), true)).left(length)
                                        .leftJustified(length, ' ');
            if (overwrite(file, at, placeholder, text) && entry < s.renumQueue.size()) {
                s.renumQueue[entry] = QString::number(at);
                while (s.renumWritten.size() < s.renumQueue.size())
                    s.renumWritten.append(QByteArray());
                while (s.renumFiles.size() < s.renumQueue.size())
                    s.renumFiles.append(QString());
                s.renumWritten[entry] = text;
                s.renumFiles[entry] = file.fileName();
            }
        } else if (oneEntry) {
            ++n;
        }
        if (mode == QLatin1Char('1'))
            break;
    }
    return 1;
}

} // namespace

QList<PageText> pageTexts(const QByteArray &file, bool byColumn)
{
    QBuffer buffer;
    buffer.setData(file);
    buffer.open(QIODevice::ReadOnly);
    const Wmf::Document document = Wmf::read(buffer);
    QList<PageText> out;
    for (const Wmf::Text &t : Wmf::texts(document)) {
        if (t.y == 0)
            continue;
        // One character per byte in the page's single-byte character set.
        const qsizetype length = t.text.size();
        if (t.offset < 0 || t.offset + length > file.size())
            continue;
        out.append(PageText{t.offset + 1, file.mid(t.offset, length), qint16(t.y), qint16(t.x)});
    }
    std::stable_sort(out.begin(), out.end(), [byColumn](const PageText &a, const PageText &b) {
        return byColumn ? std::pair(a.WQX, a.WQY) < std::pair(b.WQX, b.WQY)
                        : std::pair(a.WQY, a.WQX) < std::pair(b.WQY, b.WQX);
    });
    return out;
}

bool ExtractPageTexts(const QString &fileName, bool byColumn, QList<PageText> &texts)
{
    texts.clear();
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    texts = pageTexts(file.readAll(), byColumn);
    return true;
}

QString pageSearchText(const QList<PageText> &texts, bool byColumn)
{
    QString out;
    for (qsizetype k = 0; k < texts.size(); ++k) {
        QString piece = fromAnsi(leftJustified(texts.at(k).WQTEXT));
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

bool textMatches(const QString &text, const QString &needle, bool matchCase, bool wholeWord,
                 const QString &addOnChars)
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

qint64 quickScan(QIODevice &file, const QByteArray &needle, bool matchCase)
{
    if (needle.isEmpty() || !file.seek(0))
        return 0;
    const QByteArray what = matchCase ? needle : upperBytes(needle);
    QByteArray carried;
    qint64 base = 1; // file position of the window's first byte
    for (;;) {
        const QByteArray block = file.read(QuickBlock);
        if (block.isEmpty())
            return 0;
        QByteArray window = carried + block;
        if (!matchCase)
            window = upperBytes(window);
        const qsizetype k = window.indexOf(what);
        if (k >= 0)
            return base + k;
        if (block.size() < QuickBlock || file.atEnd())
            return 0;
        const QByteArray joined = carried + block;
        carried = joined.right(QuickCarry);
        base += joined.size() - carried.size();
    }
}

QString searchGroup(const QString &text, bool matchCase, bool wholeWord, bool markAll, bool deleteUnmarked)
{
    QString g = text.left(30).leftJustified(30, QLatin1Char(' '));
    for (bool b : {matchCase, wholeWord, markAll, deleteUnmarked})
        g += b ? QChar(1) : QChar(0);
    return g;
}

QString PageNumberText(qint32 n, qint32 m, bool pageOfPage, const QString &connector)
{
    const QString link = clipRight(connector).trimmed();
    if (pageOfPage && !link.isEmpty())
        return QString::number(n) + QLatin1Char(' ') + link + QLatin1Char(' ')
             + QString::number(m).left(5).leftJustified(5, QLatin1Char(' '));
    return QString::number(n);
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
    std::unique_ptr<ProgressWindow> closer;
    if (m == QLatin1Char('X'))
        closer.reset(ProgressWindow::open(
            s.text(QStringLiteral("WindowTitles"), QStringLiteral("RenumberingPages"), QStringLiteral("Renumbering Pages")),
            {}));
    else if (m == QLatin1Char('N') || m == QLatin1Char('P'))
        closer.reset(ProgressWindow::open(
            s.text(QStringLiteral("WindowTitles"), QStringLiteral("SearchingForText"), QStringLiteral("Searching for Text")),
            {.cancelText = QStringLiteral("Cancel")}));
    ProgressWindow *window = closer.get();
    if (renumbering)
        return renumber(s, pages, m, group, position, oneEntry, window);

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
    qint32 result = position, firstHit = 0;
    const qint32 count = qint32(pages.size());
    const std::vector<WordFinder> words = requiredWords(g.text, g.matchCase);
    EventTurns turn;
    if (m == QLatin1Char('N')) {
        for (qint32 page = position + 1; page <= count; ++page) {
            if (turn.due())
                turn.let(window, qMin(100, (page - 1) * 100 / count));
            if (window && window->cancelled())
                break; // the result stays what it was
            bool opened = false;
            const bool hit = pageMatches(s, pages.files.at(page - 1), g, words, opened);
            if (!opened)
                break;
            if (!hit)
                continue;
            result = page;
            if (!g.markAll)
                break;
            if (!firstHit)
                firstHit = page;
            addMark(s, page, pages.files.at(page - 1));
        }
        if (firstHit)
            result = firstHit;
    } else if (m == QLatin1Char('P')) {
        for (qint32 page = qMin(position - 1, count); page >= 1; --page) {
            if (turn.due())
                turn.let(window, qMax(0, (page + 1) * 100 / count));
            if (window && window->cancelled())
                break;
            bool opened = false;
            const bool hit = pageMatches(s, pages.files.at(page - 1), g, words, opened);
            if (!opened)
                break;
            if (hit) {
                result = page;
                break;
            }
        }
    } else {
        return 0;
    }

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

void RestorePlaceholder(PreviewSession &s, const QString &fileName, qint64 position, const QByteArray &written)
{
    if (position <= 0 || written.isEmpty())
        return;
    const QByteArray placeholder = ansi(clipRight(s.global.pageNumberPlaceholder).trimmed());
    if (placeholder.size() != written.size())
        return;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadWrite))
        return;
    overwrite(file, position, written, placeholder);
}

void restorePlaceholders(PreviewSession &s)
{
    for (qsizetype k = 0; k < s.renumQueue.size(); ++k)
        RestorePlaceholder(s, s.renumFiles.value(k), s.renumQueue.at(k).toLongLong(), s.renumWritten.value(k));
}

bool QVR_EXPORTASCII2(PreviewSession &s, PreviewPageQueue &pages, const QString &fileName, const QString &folder,
                      qint16 columnCorrection, qint16 rowCorrection, const QString &pageSeparator, quint8 progress)
{
    const QString name = previewFolder(folder) + fileName;
    const QByteArray separator = ansi(clipRight(pageSeparator));
    const QString title = s.text(QStringLiteral("WindowTitles"), QStringLiteral("ExportingPages"),
                                 QStringLiteral("Exporting Pages"));
    auto failed = [&](const QString &why) {
        showMessage(title, clipRight(s.text(QStringLiteral("Messages"), QStringLiteral("ExportCreateError"),
                                            QStringLiteral("Unable to create export file.")))
                               + QLatin1Char('\n') + why);
        return false;
    };
    // The text is written into a new file beside the export file (a name
    // that cannot be written is told at once), which takes the export file's
    // name only once every page has been read and written: a cancelled or
    // failed export leaves the file as it was. Appending copies what it held
    // first.
    const QFileInfo target(name);
    const bool appended = s.internal.exportAppends && target.exists();
    if (target.exists() && (!target.isFile() || !target.isWritable()))
        return failed(QStringLiteral("%1 cannot be written.").arg(name));
    FileReplacement out({name});
    if (!out.open())
        return failed(out.errorString());
    QByteArray text;
    auto line = [&](const QByteArray &l) { text += clipRight(l) + "\r\n"; };
    if (appended && !separator.trimmed().isEmpty())
        line(separator);

    const std::unique_ptr<ProgressWindow> closer(
        progress ? ProgressWindow::open(title, {.cancelText = QStringLiteral("Cancel")}) : nullptr);
    ProgressWindow *window = closer.get();
    const qint32 count = qint32(pages.size());
    EventTurns turn;
    for (qint32 page = 1; page <= count; ++page) {
        if (turn.due())
            turn.let(window, page * 100 / count);
        if (window && window->cancelled())
            break;
        QList<PageText> texts;
        s.internal.searchText = searchGroup(QString());
        if (QVR_TEXTSEARCH(s, pages, QStringLiteral("S"), s.internal.searchText, page, &texts) == 0)
            continue;
        qint32 row = texts.isEmpty() ? 0 : texts.first().WQY;
        QByteArray buffer;
        for (const PageText &t : std::as_const(texts)) {
            if (t.WQY >= row + rowCorrection) {
                line(buffer);
                row = t.WQY;
                buffer.clear();
            }
            // Exact: columnCorrection x 0.0001 x X, whole characters, never left of the line.
            const qint64 column = qMax<qint64>(0, qint64(columnCorrection) * t.WQX / 10000);
            const QByteArray piece = clipRight(leftJustified(t.WQTEXT));
            if (buffer.size() < column + piece.size())
                buffer = buffer.leftJustified(column + piece.size(), ' ');
            buffer.replace(column, piece.size(), piece);
        }
        if (!buffer.trimmed().isEmpty())
            line(buffer);
        if (!separator.trimmed().isEmpty() && page < count)
            line(separator);
    }
    s.internal.searchText = searchGroup(QString());
    if (window && window->cancelled())
        return false; // the new file is dropped
    QFile &file = out.file();
    if (appended) {
        QFile previous(name);
        if (!previous.open(QIODevice::ReadOnly))
            return failed(previous.errorString());
        while (!previous.atEnd()) {
            const QByteArray block = previous.read(1 << 20);
            if (block.isEmpty() || file.write(block) != block.size())
                return failed(previous.error() != QFileDevice::NoError ? previous.errorString() : file.errorString());
        }
    }
    if (file.write(text) != text.size())
        return failed(file.errorString());
    if (!out.commit())
        return failed(out.errorString());
    return true;
}

#include "pagescan.h"
#include "textwork.h"

#include "runtime/wholefile.h"
#include "runtime/wmf.h"

#include <QBuffer>

#include <algorithm>

namespace {

constexpr qint64 QuickBlock = 32000;
constexpr qint64 QuickCarry = 50;

QByteArray upperBytes(const QByteArray &bytes) { return ansi(fromAnsi(bytes).toUpper()); }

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
    QByteArray bytes;
    if (!readWholeFile(fileName, bytes))
        return false;
    texts = pageTexts(bytes, byColumn);
    return true;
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

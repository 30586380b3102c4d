#include "wmf.h"

#include "binaryio.h"
#include "codepage.h"
#include "wincharset.h"

#include <QFile>

#include <algorithm>

using namespace BinaryIo;

namespace Wmf {

namespace {

constexpr char MarkLow = 0x32;
constexpr char MarkHigh = 0x0A;
constexpr qint64 MaxFileSize = qint64(256) * 1024 * 1024;
// A record that changes nothing (the background mode is always
// transparent): put between two records whose bytes would otherwise meet
// as a text mark, and before META_EOF when the file size would spell one.
const QByteArray Filler = QByteArray::fromHex("0400000002010100");

qint16 clamp16(int v) { return qint16(qBound(-32768, v, 32767)); }

void put16(QByteArray &out, int value)
{
    const quint16 v = quint16(clamp16(value));
    out.append(char(v & 0xFF));
    out.append(char(v >> 8));
}

// The parameters of a record drawn in a box (rectangle, ellipse): its
// bottom, right, top and left, each moved by the nudge `n`.
auto boxParameters(const QRect &r)
{
    return [r](QByteArray &p, int n) {
        put16(p, r.top() + r.height() + n);
        put16(p, r.left() + r.width() + n);
        put16(p, r.top() + n);
        put16(p, r.left() + n);
    };
}

void putU16(QByteArray &out, quint16 v)
{
    out.append(char(v & 0xFF));
    out.append(char(v >> 8));
}

void putColor(QByteArray &out, quint32 rgb, int nudge)
{
    for (int shift : {16, 8, 0})
        out.append(char(qBound(0, int((rgb >> shift) & 0xFF) + nudge, 255)));
    out.append('\0');
}

bool hasMark(QByteArrayView bytes, qsizetype allowedAt)
{
    for (qsizetype i = 0; i + 1 < bytes.size(); ++i)
        if (bytes[i] == MarkLow && bytes[i + 1] == MarkHigh && i != allowedAt)
            return true;
    return false;
}

// The order in which a value is tried until its bytes are clean: 0, 1, -1,
// 2, -2, ...
int nudgeFor(int attempt) { return attempt % 2 ? (attempt + 1) / 2 : -(attempt / 2); }

bool isControl(char32_t c) { return c < 0x20 || c == 0x7F; }

// One piece of a text as it is written: `count` characters from `first`, in
// one character set, at most 255 of them; `exact` when the set holds them
// all (no "?" stands for one).
struct Piece
{
    qsizetype first = 0;
    qsizetype count = 0;
    quint8 charset = WinCharset::Ansi;
    QByteArray bytes;
    bool exact = true;
};

bool heldByNone(char32_t c)
{
    const QList<quint8> &sets = WinCharset::writable();
    return std::none_of(sets.cbegin(), sets.cend(), [c](quint8 s) { return WinCharset::byteFor(c, s).has_value(); });
}

// Splits a text into the pieces it is written in. Text that Windows-1252
// holds goes in pieces of 255 characters, as always. Other text: each piece
// takes the set that holds the most characters from where it starts (the
// earlier set in the order of preference on a tie); a character no set
// holds goes with any piece.
QList<Piece> piecesOf(const std::u32string &points)
{
    const qsizetype n = qsizetype(points.size());
    const bool ansi = std::all_of(points.cbegin(), points.cend(),
                                  [](char32_t c) { return WinCharset::byteFor(c, WinCharset::Ansi).has_value(); });
    std::vector<bool> orphan(points.size());
    if (!ansi)
        for (size_t k = 0; k < points.size(); ++k)
            orphan[k] = heldByNone(points[k]);
    QList<Piece> pieces;
    for (qsizetype i = 0; i < n;) {
        Piece piece{i, qMin<qsizetype>(MaxTextBytes, n - i), WinCharset::Ansi, {}, true};
        if (!ansi) {
            piece.count = 0;
            for (const quint8 set : WinCharset::writable()) {
                qsizetype length = 0;
                while (i + length < n && length < MaxTextBytes
                       && (orphan[size_t(i + length)] || WinCharset::byteFor(points[size_t(i + length)], set)))
                    ++length;
                if (length > piece.count) {
                    piece.count = length;
                    piece.charset = set;
                }
            }
        }
        for (qsizetype k = i; k < i + piece.count; ++k) {
            const std::optional<char> byte = WinCharset::byteFor(points[size_t(k)], piece.charset);
            piece.bytes.append(byte.value_or('?'));
            piece.exact = piece.exact && byte;
        }
        pieces.append(piece);
        i += piece.count;
    }
    return pieces;
}

} // namespace

Writer::Writer(QSize sheet)
    : m_sheet(sheet)
{
    reset();
}

void Writer::reset()
{
    m_body.clear();
    m_maxRecordWords = 0;
    m_slots.clear();
    m_font = m_pen = m_brush = -1;
    m_currentFont.reset();
    m_charset = WinCharset::Ansi;
    m_textColor.reset();
    m_currentPen.reset();
    m_currentBrush.reset();
    const int w = m_sheet.width(), h = m_sheet.height();
    append(SetMapMode, [](QByteArray &p, int) { putU16(p, 8); }); // anisotropic
    append(SetWindowOrg, [](QByteArray &p, int) {
        put16(p, 0);
        put16(p, 0);
    });
    append(SetWindowExt, [w, h](QByteArray &p, int n) {
        put16(p, h + n);
        put16(p, w + n);
    });
    append(SetBkMode, [](QByteArray &p, int) { putU16(p, 1); });    // transparent
    append(SetTextAlign, [](QByteArray &p, int) { putU16(p, 0); }); // top left, no update
}

// Appends a record: its size and function, then the parameters that
// `params(out, nudge)` appends to `out`. Parameters whose bytes would spell a
// text mark are written again with their values moved by the next nudge.
template<typename Params>
void Writer::append(quint16 function, const Params &params)
{
    const qsizetype start = m_body.size();
    const qsizetype allowedAt = function == ExtTextOut ? 4 : -1;
    for (int attempt = 0; attempt < 16; ++attempt) {
        m_body.truncate(start);
        m_body.append(6, '\0');
        params(m_body, nudgeFor(attempt));
        if ((m_body.size() - start) % 2)
            m_body.append('\0');
        putLe32(m_body, start, quint32((m_body.size() - start) / 2));
        putLe16(m_body, start + 4, function);
        if (!hasMark(QByteArrayView(m_body).sliced(start), allowedAt))
            break;
    }
    const qsizetype size = m_body.size() - start;
    if (start > 0 && m_body.at(start - 1) == MarkLow && m_body.at(start) == MarkHigh)
        m_body.insert(start, Filler);
    m_maxRecordWords = qMax<quint32>(m_maxRecordWords, quint32(size / 2));
}

template<typename Params>
int Writer::createObject(quint16 function, const Params &params)
{
    int slot = int(m_slots.indexOf(false));
    if (slot < 0) {
        slot = int(m_slots.size());
        m_slots.append(true);
    } else {
        m_slots[slot] = true;
    }
    append(function, params);
    return slot;
}

void Writer::selectObject(int slot, int *current)
{
    append(SelectObject, [slot](QByteArray &p, int) { putU16(p, quint16(slot)); });
    if (*current >= 0) {
        const int old = *current;
        append(DeleteObject, [old](QByteArray &p, int) { putU16(p, quint16(old)); });
        m_slots[old] = false;
    }
    *current = slot;
}

void Writer::setFont(const Font &font)
{
    if (m_currentFont == font)
        return;
    selectFont(font, WinCharset::Ansi);
}

void Writer::useCharset(quint8 charset)
{
    if (charset == m_charset)
        return;
    selectFont(m_currentFont.value_or(Font()), charset);
}

void Writer::selectFont(const Font &font, quint8 charset)
{
    m_currentFont = font;
    m_charset = charset;
    QByteArray face = CodePage::encode(font.face, CodePage::Windows1252).left(31);
    face.append('\0');
    const int slot = createObject(CreateFontIndirect, [&font, &face, charset](QByteArray &p, int) {
        put16(p, -qMax(1, font.height));
        put16(p, 0); // width: the face's own
        put16(p, 0); // escapement
        put16(p, 0); // orientation
        put16(p, font.weight);
        p.append(char(font.italic));
        p.append(char(font.underline));
        p.append(char(font.strikeOut));
        p.append(char(charset));
        p.append(char(0)); // default output precision
        p.append(char(0)); // default clip precision
        p.append(char(0)); // default quality
        p.append(char(0)); // default pitch and family
        p.append(face);
    });
    selectObject(slot, &m_font);
}

void Writer::setTextColor(quint32 rgb)
{
    rgb &= 0xFFFFFF;
    if (m_textColor == rgb)
        return;
    m_textColor = rgb;
    append(SetTextColor, [rgb](QByteArray &p, int n) { putColor(p, rgb, n); });
}

void Writer::setPen(quint32 rgb, int width, int style)
{
    rgb &= 0xFFFFFF;
    const auto key = std::make_tuple(rgb, width, style);
    if (m_currentPen == key)
        return;
    m_currentPen = key;
    const int slot = createObject(CreatePenIndirect, [rgb, width, style](QByteArray &p, int n) {
        putU16(p, quint16(style));
        put16(p, width);
        put16(p, 0);
        putColor(p, rgb, n);
    });
    selectObject(slot, &m_pen);
}

void Writer::setBrush(quint32 rgb, bool hollow)
{
    rgb &= 0xFFFFFF;
    const auto key = std::make_pair(rgb, hollow);
    if (m_currentBrush == key)
        return;
    m_currentBrush = key;
    const int slot = createObject(CreateBrushIndirect, [rgb, hollow](QByteArray &p, int n) {
        putU16(p, hollow ? 1 : 0); // BS_HOLLOW or BS_SOLID
        putColor(p, rgb, n);
        putU16(p, 0);
    });
    selectObject(slot, &m_brush);
}

void Writer::text(int x, int y, QStringView text, std::optional<QRect> clip,
                  const std::function<int(QStringView)> &advance)
{
    // The characters (a pair of surrogates is one), control characters
    // as blanks.
    std::u32string points = WinCharset::codePoints(text);
    std::replace_if(points.begin(), points.end(), isControl, U' ');
    const QList<Piece> pieces = piecesOf(points);
    const int fontHeight = m_currentFont ? m_currentFont->height : Font().height;
    int pieceX = x;
    // The exact text goes into a comment unless the bytes give it back.
    bool exact = true;
    qsizetype shownFrom = 0; // where the piece starts in `text`
    for (const Piece &piece : pieces) {
        if (m_currentFont || piece.charset != WinCharset::Ansi)
            useCharset(piece.charset);
        textRecord(pieceX, y, piece.bytes, clip);
        exact = exact && piece.exact && piece.charset == pieces.front().charset;
        qsizetype units = 0;
        for (qsizetype k = piece.first; k < piece.first + piece.count; ++k)
            units += points[size_t(k)] > 0xFFFF ? 2 : 1;
        const QStringView shown = text.sliced(shownFrom, units);
        shownFrom += units;
        pieceX += advance ? advance(shown) : int(piece.count) * fontHeight / 2;
    }
    if (!exact)
        textComment(WinCharset::fromCodePoints(points));
}

void Writer::textRecord(int x, int y, const QByteArray &bytes, const std::optional<QRect> &clip)
{
    append(ExtTextOut, [x, y, &bytes, &clip](QByteArray &p, int n) {
        put16(p, qMax(1, y + n)); // a text at Y 0 is lost to the page scanners
        put16(p, x + n);
        putU16(p, quint16(bytes.size()));
        putU16(p, clip ? EtoClipped : 0);
        if (clip) {
            put16(p, clip->left() + n);
            put16(p, clip->top() + n);
            put16(p, clip->left() + clip->width() + n);
            put16(p, clip->top() + clip->height() + n);
        }
        p.append(bytes);
    });
}

void Writer::textComment(const QString &text)
{
    // UTF-8 holds the byte 0x0A only for a line feed, which no text holds
    // (control characters are blanks): its text never spells a text mark.
    // The sizes might; blank bytes (NUL) after the text change them.
    const QByteArray utf8 = text.toUtf8();
    append(Escape, [&utf8](QByteArray &p, int n) {
        const int padding = n >= 0 ? 2 * n : -2 * n - 1;
        const qsizetype tag = qsizetype(sizeof(TextCommentTag)) - 1;
        putU16(p, EscapeComment);
        putU16(p, quint16(tag + utf8.size() + padding));
        p.append(TextCommentTag, tag);
        p.append(utf8);
        p.append(padding, '\0');
    });
}

void Writer::line(int x1, int y1, int x2, int y2)
{
    append(MoveTo, [x1, y1](QByteArray &p, int n) {
        put16(p, y1 + n);
        put16(p, x1 + n);
    });
    append(LineTo, [x2, y2](QByteArray &p, int n) {
        put16(p, y2 + n);
        put16(p, x2 + n);
    });
}

void Writer::rectangle(const QRect &r) { append(Rectangle, boxParameters(r)); }

void Writer::ellipse(const QRect &r) { append(Ellipse, boxParameters(r)); }

void Writer::polyline(const QList<QPoint> &points)
{
    if (points.size() < 2)
        return;
    const QList<QPoint> pts = points.mid(0, 8000);
    append(Polyline, [&pts](QByteArray &p, int n) {
        putU16(p, quint16(pts.size()));
        for (const QPoint &pt : pts) {
            put16(p, pt.x() + n);
            put16(p, pt.y() + n);
        }
    });
}

QByteArray Writer::finish()
{
    QByteArray body = m_body;
    QSize box = m_sheet;
    QByteArray file;
    for (int attempt = 0; attempt < 64; ++attempt) {
        QByteArray records = body;
        records.append(QByteArray::fromHex("030000000000")); // META_EOF
        QByteArray head(PlaceableHeaderSize + MetaHeaderSize, '\0');
        putLe32(head, 0, PlaceableKey);
        putLe16(head, 4, 0);
        putLe16(head, 6, 0);
        putLe16(head, 8, 0);
        putLe16(head, 10, quint16(clamp16(box.width())));
        putLe16(head, 12, quint16(clamp16(box.height())));
        putLe16(head, 14, 1000);
        putLe32(head, 16, 0);
        quint16 sum = 0;
        for (int i = 0; i < 20; i += 2)
            sum ^= le16(head, i);
        putLe16(head, 20, sum);
        const int m = PlaceableHeaderSize;
        putLe16(head, m + 0, 1);      // in memory
        putLe16(head, m + 2, 9);      // header words
        putLe16(head, m + 4, 0x0300); // version
        putLe32(head, m + 6, quint32((MetaHeaderSize + records.size()) / 2));
        putLe16(head, m + 10, quint16(m_slots.size()));
        putLe32(head, m + 12, qMax<quint32>(m_maxRecordWords, 3));
        putLe16(head, m + 16, 0);
        const QByteArray edge = head + records.left(1);
        if (!hasMark(edge, -1)) {
            file = head + records;
            break;
        }
        // The size field spells the mark: one more record changes it; the
        // placeable box or its checksum does: the box grows by one unit.
        if (hasMark(head.mid(m, MetaHeaderSize) + records.left(1), -1))
            body.append(Filler);
        else
            box += QSize(1, 1);
    }
    reset();
    return file;
}

QList<qsizetype> Writer::strayTextMarks(const QByteArray &file)
{
    QList<qsizetype> stray;
    // Offsets of the functions of the text records, found by walking the
    // records by their sizes.
    QList<qsizetype> allowed;
    qsizetype pos = 0;
    if (file.size() >= PlaceableHeaderSize && le32(file, 0) == PlaceableKey)
        pos = PlaceableHeaderSize;
    if (file.size() >= pos + MetaHeaderSize)
        pos += qsizetype(le16(file, pos + 2)) * 2;
    while (pos + 6 <= file.size()) {
        const quint32 words = le32(file, pos);
        if (words < 3 || qint64(words) * 2 > file.size() - pos)
            break;
        if (le16(file, pos + 4) == ExtTextOut)
            allowed.append(pos + 4);
        pos += qsizetype(words) * 2;
    }
    for (qsizetype i = 0; i + 1 < file.size(); ++i)
        if (file[i] == MarkLow && file[i + 1] == MarkHigh && !allowed.contains(i))
            stray.append(i);
    return stray;
}

Document read(QIODevice &device)
{
    Document doc;
    const qint64 size = device.size();
    if (size > MaxFileSize) {
        doc.error = QStringLiteral("The file is too large for a page image.");
        return doc;
    }
    QByteArray data;
    if (!readAt(device, 0, size, &data)) {
        doc.error = QStringLiteral("The file could not be read.");
        return doc;
    }
    qsizetype pos = 0;
    if (data.size() >= PlaceableHeaderSize && le32(data, 0) == PlaceableKey) {
        doc.placeable = true;
        const int left = qint16(le16(data, 6)), top = qint16(le16(data, 8));
        const int right = qint16(le16(data, 10)), bottom = qint16(le16(data, 12));
        doc.unitsPerInch = le16(data, 14);
        if (right > left && bottom > top)
            doc.bounds = QRect(left, top, right - left, bottom - top);
        pos = PlaceableHeaderSize;
    }
    if (data.size() < pos + MetaHeaderSize) {
        doc.error = QStringLiteral("The file has no metafile header.");
        return doc;
    }
    const quint16 type = le16(data, pos), headerWords = le16(data, pos + 2);
    if ((type != 1 && type != 2) || headerWords < 9) {
        doc.error = QStringLiteral("The file is not a Windows metafile.");
        return doc;
    }
    pos += qsizetype(headerWords) * 2;
    while (pos + 6 <= data.size()) {
        const quint32 words = le32(data, pos);
        const quint16 function = le16(data, pos + 4);
        if (words < 3) {
            doc.error = QStringLiteral("A record is shorter than its own header.");
            return doc;
        }
        if (qint64(words) * 2 > data.size() - pos) {
            doc.error = QStringLiteral("A record runs past the end of the file.");
            return doc;
        }
        const qsizetype bytes = qsizetype(words) * 2;
        if (function == Eof)
            return doc;
        doc.records.append(Record{function, pos, data.mid(pos + 6, bytes - 6)});
        pos += bytes;
    }
    doc.error = QStringLiteral("The file ends without an end record.");
    return doc;
}

Document readFile(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        Document doc;
        doc.error = file.errorString();
        return doc;
    }
    return read(file);
}

namespace {

// The exact text a text comment keeps (blank when `params` are no text
// comment of ours): its UTF-8 up to the first blank byte.
std::optional<QString> commentText(const QByteArray &params)
{
    const qsizetype tag = qsizetype(sizeof(TextCommentTag)) - 1;
    if (params.size() < 4 + tag || le16(params, 0) != EscapeComment)
        return std::nullopt;
    const qsizetype count = qMin<qsizetype>(le16(params, 2), params.size() - 4);
    const QByteArrayView data = QByteArrayView(params).sliced(4, count);
    if (count < tag || data.first(tag) != QByteArrayView(TextCommentTag, tag))
        return std::nullopt;
    QByteArrayView utf8 = data.sliced(tag);
    if (const qsizetype end = utf8.indexOf('\0'); end >= 0)
        utf8 = utf8.first(end);
    return CodePage::fromUtf8(utf8);
}

// Gives the last texts of `out` that the comment's characters fill (one
// byte each) their exact characters, where their bytes are still those of
// the characters. Nothing changes when no run of the last texts fits.
void applyComment(QList<Text> &out, const QList<quint8> &charsets, const QString &exact)
{
    const std::u32string points = WinCharset::codePoints(exact);
    qsizetype first = out.size(), bytes = 0;
    while (first > 0 && bytes < qsizetype(points.size()))
        bytes += out[--first].bytes.size();
    if (bytes != qsizetype(points.size()) || first == out.size())
        return;
    size_t k = 0;
    for (qsizetype i = first; i < out.size(); ++i) {
        Text &t = out[i];
        std::u32string shown = WinCharset::codePoints(t.text);
        if (qsizetype(shown.size()) != t.bytes.size())
            return; // cannot happen: one character per byte
        for (size_t j = 0; j < shown.size(); ++j, ++k) {
            const char written = WinCharset::byteFor(points[k], charsets[i]).value_or('?');
            if (t.bytes[qsizetype(j)] == written)
                shown[j] = points[k];
        }
        t.text = WinCharset::fromCodePoints(shown);
        t.continued = t.continued || i > first;
    }
}

} // namespace

QList<Text> texts(const Document &document)
{
    QList<Text> out;
    QList<quint8> charsets; // of each text of `out`
    // The object table (the character set of each font; any other object
    // holds its slot), the selected font's character set and the saved ones.
    QList<std::optional<int>> objects;
    int charset = WinCharset::Ansi;
    QList<int> saved;
    auto addObject = [&](std::optional<int> object) {
        const qsizetype free = objects.indexOf(std::nullopt);
        if (free < 0)
            objects.append(object.value_or(-1));
        else
            objects[free] = object.value_or(-1);
    };
    for (qsizetype index = 0; index < document.records.size(); ++index) {
        const Record &r = document.records[index];
        const QByteArray &p = r.params;
        qsizetype start = 0, length = 0;
        int x = 0, y = 0;
        switch (r.function) {
        case CreateFontIndirect: addObject(p.size() >= 14 ? quint8(p[13]) : WinCharset::Ansi); continue;
        case CreatePenIndirect:
        case CreateBrushIndirect:
        case 0x00F7:
        case 0x01F9:
        case 0x0142:
        case 0x06FF: // palettes, pattern brushes, regions
            addObject(std::nullopt);
            continue;
        case DeleteObject:
            if (p.size() >= 2 && le16(p, 0) < objects.size())
                objects[le16(p, 0)] = std::nullopt;
            continue;
        case SelectObject:
            if (p.size() >= 2 && le16(p, 0) < objects.size() && objects[le16(p, 0)].value_or(-1) >= 0)
                charset = *objects[le16(p, 0)];
            continue;
        case SaveDc:
            if (saved.size() < 256)
                saved.append(charset);
            continue;
        case RestoreDc:
            if (!saved.isEmpty())
                charset = saved.takeLast();
            continue;
        case Escape:
            if (const std::optional<QString> exact = commentText(p))
                applyComment(out, charsets, *exact);
            continue;
        case ExtTextOut: {
            if (p.size() < 8)
                continue;
            y = qint16(le16(p, 0));
            x = qint16(le16(p, 2));
            length = le16(p, 4);
            const quint16 options = le16(p, 6);
            start = (options & (EtoClipped | 0x0002)) ? 16 : 8;
            break;
        }
        case TextOut: {
            if (p.size() < 2)
                continue;
            length = le16(p, 0);
            start = 2;
            const qsizetype after = start + length + (length % 2);
            if (p.size() < after + 4)
                continue;
            y = qint16(le16(p, after));
            x = qint16(le16(p, after + 2));
            break;
        }
        default: continue;
        }
        if (start > p.size())
            continue;
        length = qMin(length, p.size() - start);
        if (length <= 0)
            continue;
        const QByteArray bytes = p.mid(start, length);
        out.append(Text{WinCharset::decode(bytes, quint8(charset)), x, y, r.offset + 6 + start, bytes, index, false});
        charsets.append(quint8(charset));
    }
    return out;
}

} // namespace Wmf

#include "codepage.h"

#include <QHash>

#include <cstring>

namespace {

// Code page 850, bytes 0x80..0xFF.
constexpr char16_t Oem850High[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
    0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00F8, 0x00A3, 0x00D8, 0x00D7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
    0x00BA, 0x00BF, 0x00AE, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x00C1, 0x00C2, 0x00C0, 0x00A9, 0x2563, 0x2551, 0x2557, 0x255D, 0x00A2, 0x00A5, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x00E3, 0x00C3, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x00A4, 0x00F0, 0x00D0, 0x00CA, 0x00CB, 0x00C8, 0x0131, 0x00CD, 0x00CE, 0x00CF, 0x2518, 0x250C,
    0x2588, 0x2584, 0x00A6, 0x00CC, 0x2580, 0x00D3, 0x00DF, 0x00D4, 0x00D2, 0x00F5, 0x00D5, 0x00B5, 0x00FE,
    0x00DE, 0x00DA, 0x00DB, 0x00D9, 0x00FD, 0x00DD, 0x00AF, 0x00B4, 0x00AD, 0x00B1, 0x2017, 0x00BE, 0x00B6,
    0x00A7, 0x00F7, 0x00B8, 0x00B0, 0x00A8, 0x00B7, 0x00B9, 0x00B3, 0x00B2, 0x25A0, 0x00A0,
};
// Windows-1252, bytes 0x80..0x9F (0xA0..0xFF are Latin-1); the five
// undefined bytes stand for the control characters of the same number.
constexpr char16_t Ansi1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

char16_t decodeByte(unsigned char b, CodePage::Set set)
{
    if (b < 0x80)
        return b;
    if (set == CodePage::Set::Oem)
        return Oem850High[b - 0x80];
    return b < 0xA0 ? Ansi1252High[b - 0x80] : char16_t(b);
}

// Whether one of the eight bytes at `p` lies above 0x7F (is no ASCII).
bool anyAbove7f(const char *p)
{
    quint64 word;
    std::memcpy(&word, p, sizeof word);
    return (word & 0x8080808080808080ULL) != 0;
}

// The reverse tables, built once: character -> byte.
const QHash<char16_t, char> &encodeTable(CodePage::Set set)
{
    static const auto build = [](CodePage::Set s) {
        QHash<char16_t, char> table;
        for (int b = 0x80; b < 0x100; ++b)
            table.insert(decodeByte(static_cast<unsigned char>(b), s), static_cast<char>(b));
        return table;
    };
    static const QHash<char16_t, char> ansi = build(CodePage::Set::Ansi);
    static const QHash<char16_t, char> oem = build(CodePage::Set::Oem);
    return set == CodePage::Set::Oem ? oem : ansi;
}

} // namespace

namespace CodePage {

QString decode(QByteArrayView bytes, Set set)
{
    QString text(bytes.size(), Qt::Uninitialized);
    QChar *out = text.data();
    for (qsizetype i = 0; i < bytes.size(); ++i)
        out[i] = QChar(decodeByte(static_cast<unsigned char>(bytes[i]), set));
    return text;
}

QByteArray encode(QStringView text, Set set, qsizetype *unheld)
{
    QByteArray bytes(text.size(), Qt::Uninitialized);
    bytes.truncate(encodeTo(text, set, bytes.data(), unheld));
    return bytes;
}

qsizetype encodeTo(QStringView text, Set set, char *out, qsizetype *unheld)
{
    const QHash<char16_t, char> &table = encodeTable(set);
    qsizetype written = 0;
    qsizetype missing = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < 0x80) {
            out[written++] = static_cast<char>(c);
            continue;
        }
        const auto it = table.constFind(c);
        if (it != table.cend()) {
            out[written++] = *it;
            continue;
        }
        // A pair of surrogates is one character, and one "?".
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        out[written++] = '?';
        ++missing;
    }
    if (unheld)
        *unheld += missing;
    return written;
}

QStringView firstCharacters(QStringView text, qsizetype count)
{
    qsizetype end = 0;
    for (qsizetype n = 0; n < count && end < text.size(); ++n) {
        const bool pair = text[end].isHighSurrogate() && end + 1 < text.size() && text[end + 1].isLowSurrogate();
        end += pair ? 2 : 1;
    }
    return text.first(end);
}

void Utf8Detector::add(QByteArrayView bytes)
{
    const char *data = bytes.data();
    const qsizetype size = bytes.size();
    for (qsizetype i = 0; i < size;) {
        if (m_invalid)
            return;
        if (m_pending == 0) {
            // Plain ASCII, the bulk of most files, eight bytes at a time.
            while (i + 8 <= size && !anyAbove7f(data + i))
                i += 8;
            if (i == size)
                return;
        }
        const auto b = static_cast<unsigned char>(data[i++]);
        if (m_pending > 0) {
            if (b < m_low || b > m_high) {
                m_invalid = true;
                return;
            }
            m_low = 0x80;
            m_high = 0xBF;
            if (--m_pending == 0)
                m_multiByte = true; // counts once whole
            continue;
        }
        if (b < 0x80)
            continue;
        // Lead bytes and the range of the byte after each: no overlong
        // forms, no surrogates, nothing beyond U+10FFFF.
        if (b >= 0xC2 && b <= 0xDF) {
            m_pending = 1;
        } else if (b >= 0xE0 && b <= 0xEF) {
            m_pending = 2;
            if (b == 0xE0)
                m_low = 0xA0;
            else if (b == 0xED)
                m_high = 0x9F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            m_pending = 3;
            if (b == 0xF0)
                m_low = 0x90;
            else if (b == 0xF4)
                m_high = 0x8F;
        } else {
            m_invalid = true;
        }
    }
}

bool Utf8Detector::isUtf8(bool cutEnd) const { return !m_invalid && m_multiByte && (m_pending == 0 || cutEnd); }

bool isUtf8(QByteArrayView bytes, bool cutEnd)
{
    Utf8Detector d;
    d.add(bytes);
    return d.isUtf8(cutEnd);
}

std::optional<ByteOrderMark> byteOrderMark(QByteArrayView bytes)
{
    if (bytes.startsWith(Utf8Bom))
        return ByteOrderMark{QStringConverter::Utf8, 3};
    if (bytes.startsWith(QByteArrayView("\xFF\xFE\0\0", 4)))
        return std::nullopt; // UTF-32, little-endian
    if (bytes.startsWith("\xFF\xFE"))
        return ByteOrderMark{QStringConverter::Utf16LE, 2};
    if (bytes.startsWith("\xFE\xFF"))
        return ByteOrderMark{QStringConverter::Utf16BE, 2};
    return std::nullopt;
}

QString decodeText(QByteArrayView bytes, Set set)
{
    if (!isUtf8(bytes, true))
        return decode(bytes, set);
    // Drop a character cut short at the end: its lead byte and what follows.
    qsizetype end = bytes.size();
    for (qsizetype i = end - 1; i >= 0 && i >= end - 3; --i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (b < 0x80)
            break;
        if (b >= 0xC0) {
            const int length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
            if (end - i < length)
                end = i;
            break;
        }
    }
    return QString::fromUtf8(bytes.first(end));
}

QString convertOemToAnsi(QStringView text)
{
    QString out(text.size(), Qt::Uninitialized);
    const QHash<char16_t, char> &ansi = encodeTable(Set::Ansi);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        const auto it = c < 0x80 ? ansi.cend() : ansi.constFind(c);
        out[i] = it == ansi.cend() ? text[i] : QChar(decodeByte(static_cast<unsigned char>(*it), Set::Oem));
    }
    return out;
}

} // namespace CodePage

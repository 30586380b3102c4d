#include "codepage.h"

#include "codepagetables.h"
#include "storedtext.h"

#include <QHash>

#include <algorithm>
#include <array>
#include <cstring>

namespace {

// A byte the page leaves undefined: a character of its own.
char16_t standIn(unsigned char b) { return b < 0xA0 ? char16_t(b) : char16_t(0xF700 + b); }

// The high half of a single-byte page; Windows-1252's for a page not known.
const char16_t *highOf(int page)
{
    const char16_t *high = CodePageTables::highHalf(page);
    return high ? high : CodePageTables::highHalf(CodePage::Windows1252);
}

char16_t decodeByte(unsigned char b, const char16_t *high)
{
    if (b < 0x80)
        return b;
    const char16_t c = high[b - 0x80];
    return c == 0xFFFD ? standIn(b) : c;
}

// Whether one of the eight bytes at `p` lies above 0x7F (is no ASCII).
bool anyAbove7f(const char *p)
{
    quint64 word;
    std::memcpy(&word, p, sizeof word);
    return (word & 0x8080808080808080ULL) != 0;
}

// Whether one of the four characters at `p` lies above U+007F (is no ASCII).
bool anyAbove7f(const char16_t *p)
{
    quint64 word;
    std::memcpy(&word, p, sizeof word);
    return (word & 0xFF80FF80FF80FF80ULL) != 0;
}

// The reverse tables of every page, built once: character -> byte.
const QHash<char16_t, char> &encodeTable(int page)
{
    static const QHash<int, QHash<char16_t, char>> tables = [] {
        QHash<int, QHash<char16_t, char>> t;
        for (const CodePageTables::Page &p : CodePageTables::pages()) {
            QHash<char16_t, char> &table = t[p.number];
            for (int b = 0x80; b < 0x100; ++b)
                table.insert(decodeByte(static_cast<unsigned char>(b), p.high), static_cast<char>(b));
        }
        return t;
    }();
    const auto it = tables.constFind(page);
    return it != tables.cend() ? *it : *tables.constFind(CodePage::Windows1252);
}

// The language of a locale name: what comes before its territory, code set
// and modifier ("pl" of "pl_PL.UTF-8"), in lower case.
QByteArray language(QByteArrayView locale)
{
    qsizetype end = 0;
    while (end < locale.size() && locale[end] != '_' && locale[end] != '.' && locale[end] != '@')
        ++end;
    return locale.first(end).toByteArray().toLower();
}

} // namespace

namespace CodePage {

LocalePages localePages(QByteArrayView lcAll, QByteArrayView lcCtype, QByteArrayView lang)
{
    const QByteArrayView locale = !lcAll.isEmpty() ? lcAll : !lcCtype.isEmpty() ? lcCtype : lang;
    const QByteArray code = language(locale);
    const bool latin = locale.contains("@latin");
    const auto among = [&code](std::initializer_list<const char *> codes) {
        return std::any_of(codes.begin(), codes.end(), [&code](const char *c) { return code == c; });
    };
    // Serbian and Uzbek are written in both scripts: the modifier tells.
    if (among({"pl", "cs", "sk", "hu", "sl", "hr", "bs", "ro", "sq"}) || (code == "sr" && latin))
        return {1250, 852};
    if (among({"ru", "uk", "be", "bg", "mk", "sr", "kk", "ky", "tt", "ba", "mn", "tg", "sah"})
        || (code == "uz" && locale.contains("@cyrillic")))
        return {1251, 866};
    if (code == "el")
        return {1253, 737};
    if (among({"tr", "az", "uz"}))
        return {1254, 857};
    if (among({"lt", "lv", "et"}))
        return {1257, 775};
    // Hebrew and Arabic have DOS pages of their own (862, 720) that the
    // runtime does not read: their OEM set stays the Western one.
    if (among({"he", "iw", "yi"}))
        return {1255, Dos850};
    if (among({"ar", "fa", "ur"}))
        return {1256, Dos850};
    // Windows has no DOS page for these: OEM is the Windows page too.
    if (code == "vi")
        return {1258, 1258};
    if (code == "th")
        return {874, 874};
    return {};
}

int codePage(Set set)
{
    static const LocalePages pages = localePages(qgetenv("LC_ALL"), qgetenv("LC_CTYPE"), qgetenv("LANG"));
    return set == Set::Oem ? pages.oem : pages.ansi;
}

bool isKnown(int page) { return page == Utf8 || CodePageTables::highHalf(page); }

QList<int> singleBytePages()
{
    QList<int> pages;
    for (const CodePageTables::Page &p : CodePageTables::pages())
        pages << p.number;
    return pages;
}

QString pageName(int page)
{
    if (page == Utf8)
        return QStringLiteral("UTF-8");
    if (page > Iso8859 && page <= Iso8859 + 16)
        return QStringLiteral("ISO-8859-%1").arg(page - Iso8859);
    if (page == 874 || (page >= 1250 && page <= 1258))
        return QStringLiteral("Windows-%1").arg(page);
    return QStringLiteral("code page %1").arg(page);
}

QString decode(QByteArrayView bytes, int page)
{
    QString text(bytes.size(), Qt::Uninitialized);
    decodeInto(bytes, page, text);
    return text;
}

void decodeInto(QByteArrayView bytes, int page, QString &out)
{
    const qsizetype n = bytes.size();
    const auto *in = reinterpret_cast<const unsigned char *>(bytes.data());
    if (out.size() != n)
        out.resize(n);
    char16_t *text = reinterpret_cast<char16_t *>(out.data());
    // ASCII, the bulk of most files, reads the same in every page: every
    // byte is widened as it stands first (a plain loop, which the compiler
    // vectorises), and only a text with other bytes is looked at again.
    unsigned char any = 0;
    for (qsizetype i = 0; i < n; ++i) {
        any |= in[i];
        text[i] = in[i];
    }
    if (any < 0x80)
        return;
    if (page == Utf8) {
        out = fromUtf8(bytes);
        return;
    }
    const char16_t *high = highOf(page);
    for (qsizetype i = 0; i < n; ++i)
        text[i] = decodeByte(in[i], high);
}

QByteArray encode(QStringView text, int page, qsizetype *unheld)
{
    QByteArray bytes(text.size(), Qt::Uninitialized);
    bytes.truncate(encodeTo(text, page, bytes.data(), unheld));
    return bytes;
}

qsizetype encodeTo(QStringView text, int page, char *out, qsizetype *unheld)
{
    const QHash<char16_t, char> &table = encodeTable(page);
    const char16_t *high = highOf(page);
    const char16_t *in = text.utf16();
    qsizetype written = 0;
    qsizetype missing = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Most text is ASCII, which every page holds as it is: its runs go
        // four characters at a time (exports encode every line here).
        while (i + 4 <= text.size() && !anyAbove7f(in + i)) {
            for (int k = 0; k < 4; ++k)
                out[written++] = static_cast<char>(in[i++]);
        }
        if (i == text.size())
            break;
        const char16_t c = in[i];
        if (c < 0x80) {
            out[written++] = static_cast<char>(c);
            continue;
        }
        const auto it = table.constFind(c);
        // Text for others to read holds no byte the page leaves undefined:
        // the character that stands for one is not in the page.
        if (it != table.cend() && (!unheld || high[static_cast<unsigned char>(*it) - 0x80] != 0xFFFD)) {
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

namespace {

bool isAsciiLetter(unsigned char b) { return (b | 0x20) >= 'a' && (b | 0x20) <= 'z'; }

// A superscript digit of Latin-1 (¹ ² ³) and a spacing modifier letter (ʰ
// ʲ ˈ ...), in either order: modifier letters go with letters in text.
bool oddPair(char32_t a, char32_t b)
{
    const auto superscript = [](char32_t c) { return c == 0xB2 || c == 0xB3 || c == 0xB9; };
    const auto modifier = [](char32_t c) { return c >= 0x2B0 && c < 0x300; };
    return (superscript(a) && modifier(b)) || (modifier(a) && superscript(b));
}

// The two-byte characters of scripts other than Latin: IPA, Greek, Cyrillic,
// Armenian, Hebrew, Arabic and those after them up to U+07FF; the modifier
// letters and combining marks between IPA and Greek go with any letter.
bool isOtherScript(char32_t c) { return (c >= 0x250 && c < 0x2B0) || (c >= 0x370 && c < 0x800); }

// The same, or a letter of three or four bytes of a script other than
// Latin (CJK, Hangul, ...): what no word of UTF-8 text wedges against a
// Latin letter where the page reads it as letters too.
bool isOtherScriptLetter(char32_t c)
{
    if (c < 0x800)
        return isOtherScript(c);
    const bool latin = (c >= 0x1E00 && c < 0x1F00) || (c >= 0x2C60 && c < 0x2C80) || (c >= 0xA720 && c < 0xA800)
                       || (c >= 0xAB30 && c < 0xAB70) || (c >= 0xFB00 && c < 0xFB07);
    return !latin && QChar::isLetter(c);
}

// The bytes 0x80..0xFF that are letters in each page, one bit each, built
// once; Windows-1252's for a page not known.
using LetterBits = std::array<quint64, 2>;
const LetterBits &letterBits(int page)
{
    static const QHash<int, LetterBits> tables = [] {
        QHash<int, LetterBits> t;
        for (const CodePageTables::Page &p : CodePageTables::pages()) {
            LetterBits &bits = t[p.number];
            for (int i = 0; i < 128; ++i)
                bits[i >> 6] |= quint64(QChar(p.high[i]).isLetter()) << (i & 0x3F);
        }
        return t;
    }();
    const auto it = tables.constFind(page);
    return it != tables.cend() ? *it : *tables.constFind(CodePage::Windows1252);
}

} // namespace

Utf8Detector::Utf8Detector(Set reading)
    : Utf8Detector(LocalePages{codePage(Set::Ansi), codePage(Set::Oem)}, reading)
{ }

Utf8Detector::Utf8Detector(LocalePages pages, Set reading)
{
    const bool oem = reading == Set::Oem;
    std::copy_n(letterBits(oem ? pages.oem : pages.ansi).begin(), 2, m_readLetters);
    std::copy_n(letterBits(oem ? pages.ansi : pages.oem).begin(), 2, m_otherLetters);
}

// Bytes that are not UTF-8 do not stop the detector: it goes on from the
// next byte that can begin a character, counting them and the characters
// that lie beyond them.
void Utf8Detector::add(QByteArrayView bytes, const std::function<void(qsizetype)> &strayAt,
                       const std::function<void(qsizetype)> &fitAt, const std::function<void(qsizetype, bool)> &firstAt)
{
    const auto *data = reinterpret_cast<const unsigned char *>(bytes.data());
    const qsizetype size = bytes.size();
    for (qsizetype i = 0; i < size;) {
        if (m_pending == 0 && m_held == Held::None) {
            // Plain ASCII, the bulk of most files, eight bytes at a time.
            const qsizetype from = i;
            while (i + 8 <= size && !anyAbove7f(bytes.data() + i))
                i += 8;
            if (i > from)
                m_before = isAsciiLetter(data[i - 1]) ? Before::Letter : Before::Other;
            if (i == size)
                return;
        }
        const unsigned char b = data[i];
        if (m_pending > 0) {
            const bool follows = b >= m_low && b <= m_high;
            m_low = 0x80;
            m_high = 0xBF;
            if (!follows) {
                // The character is cut short: this byte may begin the next.
                m_strays += m_taken;
                if (strayAt)
                    strayAt(i);
                m_pending = m_taken = 0;
                release(false, i, fitAt);
                m_before = Before::Other;
                continue;
            }
            ++i;
            ++m_taken;
            m_code = (m_code << 6) | (b & 0x3F);
            m_letters &= pageLetter(b);
            if (--m_pending == 0) {
                completed(i, fitAt); // counts once whole
                if (firstAt && (!m_firstSeen || (!m_firstPageSeen && m_pageLike))) {
                    if (!m_firstSeen)
                        firstAt(i - 1, false);
                    if (m_pageLike && !m_firstPageSeen)
                        firstAt(i - 1, true);
                    m_firstSeen = true;
                    m_firstPageSeen = m_firstPageSeen || m_pageLike;
                }
            }
            continue;
        }
        ++i;
        if (b < 0x80) {
            const bool letter = isAsciiLetter(b);
            if (m_held != Held::None && letter) {
                ++m_misfits;
                if (!m_heldRare)
                    weigh(false, m_heldPage, true);
                m_held = Held::None;
            }
            release(false, i - 1, fitAt);
            m_before = letter ? Before::Letter : Before::Other;
            continue;
        }
        // Lead bytes and the range of the byte after each: no overlong
        // forms, no surrogates, nothing beyond U+10FFFF.
        if (b >= 0xC2 && b <= 0xDF) {
            m_pending = 1;
            m_code = b & 0x1F;
        } else if (b >= 0xE0 && b <= 0xEF) {
            m_pending = 2;
            m_code = b & 0x0F;
            if (b == 0xE0)
                m_low = 0xA0;
            else if (b == 0xED)
                m_high = 0x9F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            m_pending = 3;
            m_code = b & 0x07;
            if (b == 0xF0)
                m_low = 0x90;
            else if (b == 0xF4)
                m_high = 0x8F;
        } else {
            ++m_strays;
            if (strayAt)
                strayAt(i - 1);
            release(false, i - 1, fitAt);
            m_before = Before::Other;
            continue;
        }
        m_taken = 1;
        m_letters = pageLetter(b);
        m_beforeLead = m_before;
    }
}

void Utf8Detector::completed(qsizetype next, const std::function<void(qsizetype)> &fitAt)
{
    ++m_characters;
    m_taken = 0;
    // The character before, if held, has one beyond ASCII beside it.
    release(true, next - 1, fitAt);
    // U+0180..U+036F, from Latin Extended-B to the combining marks, never
    // tell (see the header).
    const bool telling = m_letters == 0 && (m_code < 0x180 || m_code >= 0x370);
    // A superscript digit beside a modifier letter is no text either
    // (Windows-1251 "ВІКІ" is "²ʲ"): the second of the two speaks for the page.
    const bool rare = rareInText(m_code) || (m_beforeLead == Before::Character && oddPair(m_lastCode, m_code));
    m_lastCode = m_code;
    // The page it would be read in otherwise: the OEM one's box-drawing
    // signs are no letters, but its letters make UTF-8 too (Latvian in code
    // page 775, Russian in 866).
    const bool pageReads = (m_letters & 1) != 0;
    m_pageLike = rare || pageReads;
    if (rare)
        weigh(true, pageReads, false);
    if (!isOtherScript(m_code)) {
        fits(telling, next - 1, fitAt);
        if (!rare)
            weigh(false, pageReads, m_beforeLead == Before::Letter && isOtherScriptLetter(m_code));
    } else if (m_beforeLead == Before::Letter) {
        ++m_misfits;
        if (!rare)
            weigh(false, pageReads, true);
    } else {
        m_held = m_beforeLead == Before::Character ? Held::Joined : Held::Alone;
        m_heldTelling = telling;
        m_heldRare = rare;
        m_heldPage = pageReads;
    }
    m_before = Before::Character;
}

void Utf8Detector::release(bool joined, qsizetype at, const std::function<void(qsizetype)> &fitAt)
{
    if (m_held == Held::None)
        return;
    if (m_held == Held::Alone && !joined)
        ++m_alone;
    else
        fits(m_heldTelling, at, fitAt);
    if (!m_heldRare)
        weigh(false, m_heldPage, false);
    m_held = Held::None;
}

void Utf8Detector::weigh(bool rare, bool pageReads, bool misfit)
{
    if (rare || (pageReads && misfit))
        ++m_forPage;
    else if (!pageReads)
        ++m_forUtf8;
    else
        ++m_bothWays;
}

void Utf8Detector::fits(bool telling, qsizetype at, const std::function<void(qsizetype)> &fitAt)
{
    m_telling += telling;
    if (fitAt)
        fitAt(at);
}

void Utf8Detector::endValue()
{
    m_pending = m_taken = 0;
    m_low = 0x80;
    m_high = 0xBF;
    release(false, 0, {});
    m_before = Before::Other;
}

qint64 Utf8Detector::fitting() const { return m_characters - m_misfits - m_alone - (m_held == Held::Alone ? 1 : 0); }

qint64 Utf8Detector::telling() const { return m_telling + (endsInFit() && m_heldTelling ? 1 : 0); }

bool Utf8Detector::readsAsUtf8(bool cutEnd) const
{
    const qint64 strays = strayBytes(cutEnd);
    if (strays == 0)
        return m_characters > 0 && forPage() <= forUtf8();
    const qint64 fit = fitting();
    const qint64 against = strays + m_misfits;
    return fit > 0 && (fit >= 2 * against || (holdsUtf8Text() && fit >= against));
}

bool Utf8Detector::isClose(bool cutEnd) const
{
    if (!isValid(cutEnd) || m_characters == 0)
        return false;
    const qint64 utf8 = forUtf8(), page = forPage();
    if (readsAsUtf8(cutEnd))
        return utf8 == 0 || utf8 < 2 * page;
    return 2 * utf8 >= page;
}

bool rareInText(char32_t c)
{
    if (c < 0x80)
        return false;
    if (c >= 0x800) {
        // What the OEM pages' letters make of three and four bytes (Russian
        // "радуга" in code page 866 is U+0824 U+38E0, Ukrainian "Є" leads
        // into plane 8): scripts hardly any text is written in, rare
        // ideographs, private use, planes where nothing is assigned.
        static constexpr std::pair<char32_t, char32_t> Rare[] = {
            // Samaritan, Mandaic, Syriac Supplement, Arabic Extended-B and -A
            {0x0800, 0x08FF},
            // Mongolian, Canadian Syllabics Extended, Limbu, Tai Le, New Tai
            // Lue, Khmer Symbols, Buginese, Tai Tham, Balinese, Sundanese, ...
            {0x1800, 0x1BFF},
            // Braille
            {0x2800, 0x28FF},
            // CJK Extension A, the Yijing hexagrams
            {0x3400, 0x4DFF},
            // Yi, Lisu, Vai, Cyrillic Extended-B, Bamum, ... Meetei Mayek
            {0xA000, 0xABFF},
            // private use; planes 4 to 13 (unassigned), 15 and 16 (private use)
            {0xE000, 0xF8FF},
            {0x40000, 0xDFFFF},
            {0xF0000, 0x10FFFF},
        };
        // In the Basic Multilingual Plane a character not assigned yet is no
        // text either (Tamil U+0BA2 of 866 "ров"); beyond it, emoji newer
        // than the runtime's tables would seem so.
        return std::any_of(std::begin(Rare), std::end(Rare),
                           [c](const auto &range) { return c >= range.first && c <= range.second; })
               || (c < 0x10000 && QChar::category(c) == QChar::Other_NotAssigned);
    }
    // The common ones, in order; every other two-byte character is rare.
    static constexpr std::pair<char16_t, char16_t> Common[] = {
        // Latin-1 signs and letters, Latin Extended-A, the florin
        {0x00A0, 0x017F},
        {0x0192, 0x0192},
        // Pinyin vowels with caron, Romanian S and T with comma
        {0x01CD, 0x01DC},
        {0x0218, 0x021B},
        // IPA, the modifier letters and spacing accents, the usual combining marks
        {0x0250, 0x02DD},
        {0x0300, 0x0328},
        // Greek letters
        {0x0386, 0x03CE},
        // Cyrillic letters; Ukrainian G with upturn; Kazakh
        {0x0400, 0x045F},
        {0x0490, 0x0493},
        {0x049A, 0x049B},
        {0x04A2, 0x04A3},
        {0x04AE, 0x04B1},
        {0x04BA, 0x04BB},
        {0x04D8, 0x04D9},
        {0x04E8, 0x04E9},
        // Armenian letters
        {0x0531, 0x0556},
        {0x0561, 0x0587},
        // Hebrew points and letters
        {0x05B0, 0x05C7},
        {0x05D0, 0x05F4},
        // Arabic comma, semicolon, question mark, letters, marks and digits;
        // Persian and Urdu letters
        {0x060C, 0x060C},
        {0x061B, 0x061B},
        {0x061F, 0x061F},
        {0x0621, 0x0652},
        {0x0660, 0x0669},
        {0x067E, 0x067E},
        {0x0686, 0x0686},
        {0x0698, 0x0698},
        {0x06A9, 0x06A9},
        {0x06AF, 0x06AF},
        {0x06BE, 0x06BE},
        {0x06C1, 0x06C1},
        {0x06CC, 0x06CC},
        {0x06D2, 0x06D2},
    };
    for (const auto &[from, to] : Common) {
        if (c < from)
            return true;
        if (c <= to)
            return false;
    }
    return true;
}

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

bool lostInUtf8(QByteArrayView bytes, QStringView text, bool cutEnd)
{
    // Most text holds no U+FFFD at all; only then are its bytes looked at.
    if (!text.contains(QChar::ReplacementCharacter))
        return false;
    Utf8Detector d;
    d.add(bytes);
    return !d.isValid(cutEnd);
}

QString decodeText(QByteArrayView bytes, int page, bool *unreadable)
{
    if (unreadable)
        *unreadable = false;
    if (page != Utf8) {
        QString text = decode(bytes, page);
        const char16_t *high = highOf(page);
        const auto *in = reinterpret_cast<const unsigned char *>(bytes.data());
        for (qsizetype i = 0; i < bytes.size(); ++i) {
            if (in[i] >= 0x80 && high[in[i] - 0x80] == 0xFFFD) {
                text[i] = QChar::ReplacementCharacter;
                if (unreadable)
                    *unreadable = true;
            }
        }
        return text;
    }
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
    QString text = fromUtf8(bytes.first(end));
    if (unreadable)
        *unreadable = lostInUtf8(bytes.first(end), text);
    return text;
}

QString fromUtf8(QByteArrayView bytes) { return textAsStored(bytes.data(), bytes.size()); }

QString convertOemToAnsi(QStringView text)
{
    QString out(text.size(), Qt::Uninitialized);
    const QHash<char16_t, char> &ansi = encodeTable(codePage(Set::Ansi));
    const char16_t *oem = highOf(codePage(Set::Oem));
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        const auto it = c < 0x80 ? ansi.cend() : ansi.constFind(c);
        out[i] = it == ansi.cend() ? text[i] : QChar(decodeByte(static_cast<unsigned char>(*it), oem));
    }
    return out;
}

} // namespace CodePage

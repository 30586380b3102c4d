#pragma once

#include "runtime/runtime_export.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringConverter>
#include <QStringDecoder>
#include <QStringView>

#include <functional>
#include <optional>

// The 8-bit character sets of outside files. "ANSI" and "OEM" mean what
// they mean on the platform the programs come from: the Windows and the DOS
// code page of the user's language (Windows-1250 and code page 852 for
// Polish, Windows-1252 and code page 850 for English and the languages
// without pages of their own), taken once from the locale. Import and export
// files are written in ANSI by default; the "OEM to ANSI" and "Convert ANSI
// to OEM" options choose OEM. A dBase table may declare a code page of its
// own, which is then read by its number. Text inside the program is
// Unicode; these functions stand at the edge where bytes of a file become
// text and back.
namespace CodePage {

enum class Set { Ansi, Oem };

// Code pages go by their Windows numbers.
constexpr int Windows1252 = 1252;
constexpr int Dos850 = 850;
constexpr int Utf8 = 65001;
constexpr int Iso8859 = 28590; // + n: ISO-8859-n (28592 is ISO-8859-2)

// The ANSI and OEM code pages of a language.
struct LocalePages
{
    int ansi = Windows1252;
    int oem = Dos850;
    friend bool operator==(const LocalePages &, const LocalePages &) = default;
};

// The pages of the locale that the environment names: the first of the
// values of LC_ALL, LC_CTYPE and LANG that is not empty, as POSIX has it
// ("pl_PL.UTF-8", "el_GR", "sr_RS@latin"). Central European languages
// (Polish, Czech, Slovak, Hungarian, Slovenian, Croatian, Romanian, ...)
// 1250/852; languages written in Cyrillic (Russian, Ukrainian, Bulgarian,
// ...) 1251/866; Greek 1253/737; Turkish and Azerbaijani 1254/857; the Baltic
// languages 1257/775; Hebrew and Yiddish 1255/850, Arabic, Persian and Urdu
// 1256/850 (their own DOS pages, 862 and 720, are not among the runtime's
// tables); Vietnamese 1258/1258 and Thai 874/874 (both sets, as on
// Windows); every other, "C" and "POSIX" included, 1252/850.
RUNTIME_EXPORT LocalePages localePages(QByteArrayView lcAll, QByteArrayView lcCtype, QByteArrayView lang);

// The user's ANSI or OEM code page: localePages() of this process's
// environment, taken at the first call and kept.
RUNTIME_EXPORT int codePage(Set set);

// Whether the functions below read `page`: the single-byte pages of the
// runtime's tables (Windows 874 and 1250 to 1258; DOS 437, 737, 775, 850,
// 852, 857, 860, 861, 863, 865, 866; ISO-8859-1 to -16 but for -6, -8, -11
// and -12) and UTF-8.
RUNTIME_EXPORT bool isKnown(int page);
// The single-byte pages among them, in order of number.
RUNTIME_EXPORT QList<int> singleBytePages();
// The page as messages name it: "Windows-1250", "code page 852",
// "ISO-8859-2", "UTF-8".
RUNTIME_EXPORT QString pageName(int page);

// A single-byte page: every byte becomes one character. Bytes below 0x80
// are ASCII; a byte that the page leaves undefined becomes a character that
// stands for it alone: the control character of the same number for
// 0x80..0x9F, as Windows decodes the five that Windows-1252 leaves undefined,
// and U+F700 plus the byte (a private-use character) above. UTF-8 is read as
// UTF-8 (see fromUtf8()); a page that is not known is read as Windows-1252.
RUNTIME_EXPORT QString decode(QByteArrayView bytes, int page);
inline QString decode(QByteArrayView bytes, Set set) { return decode(bytes, codePage(set)); }
// The same text written into `out`, in its own storage when that is not
// shared and large enough, so that a reader decoding value after value
// allocates nothing once its strings have grown.
RUNTIME_EXPORT void decodeInto(QByteArrayView bytes, int page, QString &out);

// Whether bytes read as UTF-8 became U+FFFD somewhere in `text`, what
// decode() made of them in UTF-8: the text holds U+FFFD where the bytes are
// not UTF-8 (rather than the character's own bytes). `cutEnd`: the bytes may
// end inside a character (a value cut to its width), which does not count.
RUNTIME_EXPORT bool lostInUtf8(QByteArrayView bytes, QStringView text, bool cutEnd = false);

// One byte per character, in a single-byte page (any other, UTF-8 included,
// is taken for Windows-1252). A character that the page cannot hold becomes
// "?": one "?" also for a character beyond the 16-bit range (an emoji),
// which a QString holds as a surrogate pair. `unheld`, when given, grows by
// the number of characters that became "?" so (a "?" of the text itself
// does not count); the text is then for other programs to read, and a
// character that decode() makes of a byte the page leaves undefined (U+009F
// of Windows-1253's 0x9F) is one the page cannot hold too. Without
// `unheld`, decode() and encode() give every byte back.
RUNTIME_EXPORT QByteArray encode(QStringView text, int page, qsizetype *unheld = nullptr);
inline QByteArray encode(QStringView text, Set set, qsizetype *unheld = nullptr)
{
    return encode(text, codePage(set), unheld);
}
// The same bytes written to `out`, which holds text.size() bytes; returns
// the number written (fewer than text.size() when the text holds surrogate
// pairs). `unheld` as for encode().
RUNTIME_EXPORT qsizetype encodeTo(QStringView text, int page, char *out, qsizetype *unheld = nullptr);
// The first `count` characters of `text` (what fills `count` bytes once
// encoded): a surrogate pair counts as one character and is never split.
RUNTIME_EXPORT QStringView firstCharacters(QStringView text, qsizetype count);

// Tells whether a run of bytes, given in pieces, is UTF-8 text, judged by
// its characters. Text in a single-byte page with accented letters makes a
// UTF-8 character only where a letter that can lead one happens to come
// before one that can follow it (Windows-1250 "ÓŁ" is "ӣ"), and most of its
// letters make none; plain ASCII reads the same in every set. UTF-8 text
// is read as UTF-8 whatever set was chosen.
//
// Text that is valid UTF-8 throughout is weighed character by character,
// each of its characters beyond ASCII read both ways:
// - the page reading is plausible where the character's bytes are letters
//   in the page the bytes would be read in otherwise (the user's ANSI
//   page, or the OEM one: see the constructor): Windows-1251 "НІ" for
//   "Ͳ", Windows-1250 "ÎŁ" for "Σ"; where they are not, it gives a letter
//   followed by a sign that no text is written in ("Ã©" for "é", "Î©" for
//   "Ω", code page 852 "├│" for "ó");
// - the UTF-8 reading is unlikely where the character is one that text
//   hardly holds (rareInText(): archaic Greek and Cyrillic letters, the
//   C1 controls, most of Latin Extended-B, ...), or a letter of a script
//   other than Latin (IPA, Greek, Cyrillic, CJK, Hangul, ...) right beside
//   an ASCII letter where the page reads it as letters too: "WSPӣPRACA" is
//   Windows-1250 "WSPÓŁPRACA".
// A character unlikely in UTF-8 speaks for the page (forPage()); one whose
// page reading is no text speaks for UTF-8 (forUtf8()); the others read
// plausibly both ways (bothWays()) and speak for neither. The text is read
// as UTF-8 unless more characters speak for the page than for UTF-8, and
// the two readings are close (isClose()) where neither side clearly wins.
//
// For text that also holds bytes that are not UTF-8 (strays), the detector
// counts, over all the bytes:
// - the whole characters beyond ASCII in valid UTF-8;
// - the bytes that are not UTF-8 (strays);
// - among the characters, those of a script other than Latin (the two-byte
//   ones that letters of a page make; the modifier letters and combining
//   marks aside) that sit right beside an ASCII letter, as in few words of
//   UTF-8 text (misfits); and those that stand alone, beside neither a
//   letter nor another character beyond ASCII, which tell nothing either
//   way.
// The other characters fit: they speak for UTF-8. Those of them whose bytes
// are letters neither in the user's ANSI page nor in the OEM one are
// telling: UTF-8 text makes them all the time ("é" is Windows-1252 "Ã©",
// "ł" Windows-1250 "Ĺ‚", "Ł" a byte that Windows-1252 leaves undefined),
// the pages' own text hardly ever, as their letters pair up as UTF-8
// mostly with letters (Czech capitals "ÍŽ" in Windows-1250 make a combining
// mark). Latin Extended-B, IPA, the modifier letters and the combining marks
// never tell: a page's capital makes them with a sign after it (Windows-1250
// "Í”" is U+0354), and little UTF-8 text holds them.
//
// Where valid UTF-8 and strays meet, the file is mixed text, read as a
// whole one way or the other: as UTF-8 when that loses fewer of its
// characters (see readsAsUtf8()), its strays then unreadable; else in the
// page, its UTF-8 characters then read as the page's characters their bytes
// stand for.
class RUNTIME_EXPORT Utf8Detector
{
public:
    // Telling characters (see above) that show UTF-8 text beyond chance: the
    // pages' own text makes one now and then, in thousands of lines.
    static constexpr qint64 TellingCharacters = 3;

    // Telling characters judged against `pages` (a page not known is taken
    // for Windows-1252), by default the user's; valid UTF-8 weighed against
    // the page of `reading`, the set the text is read in when it is not
    // UTF-8 (the OEM page when "OEM to ANSI" is chosen).
    explicit Utf8Detector(Set reading = Set::Ansi);
    explicit Utf8Detector(LocalePages pages, Set reading = Set::Ansi);

    void add(QByteArrayView bytes) { add(bytes, {}); }
    // The same, calling `strayAt` for each stray found with the position in
    // `bytes` of the byte that shows it: the stray itself, or the byte that
    // cuts a character short (which may be the first of `bytes`); and `fitAt`
    // for each character found to fit, with the position of its last byte or
    // of the byte after it, which decides for a character of another script
    // (the first of the next `bytes`, position 0, when it ends the ones
    // before). No line end lies between the byte reported and the
    // character's first: a line end is ASCII, and cuts short a character it
    // meets or decides for the one before.
    //
    // `firstAt`, when given, is called for the first character beyond ASCII
    // in valid UTF-8, and again for the first that may speak for the page
    // (`pageReads`: its bytes are letters of the page read in, or it is
    // rare in text; both calls for one character that is both), with the
    // position of its last byte.
    void add(QByteArrayView bytes, const std::function<void(qsizetype)> &strayAt,
             const std::function<void(qsizetype)> &fitAt = {},
             const std::function<void(qsizetype, bool pageReads)> &firstAt = {});
    // The bytes added so far end a value that may stop inside a character
    // (a text cut to its field's width): that character does not count
    // either way, and the bytes added next begin afresh, as after a blank.
    void endValue();
    // UTF-8 text: valid UTF-8 (see isValid()) with characters beyond ASCII,
    // no more of them speaking for the page than for UTF-8 (see above). `cutEnd`: the bytes may end inside a character (a field
    // cut to its width); that last character does not count against them.
    bool isUtf8(bool cutEnd = false) const { return isValid(cutEnd) && readsAsUtf8(cutEnd); }
    // Valid UTF-8, plain ASCII included.
    bool isValid(bool cutEnd = false) const { return strayBytes(cutEnd) == 0; }
    // Telling characters beyond chance (TellingCharacters or more): the
    // bytes hold UTF-8 text, whatever else they hold.
    bool holdsUtf8Text() const { return telling() >= TellingCharacters; }
    // Mixed text: there are strays, and UTF-8 text (holdsUtf8Text()) or
    // characters that fit at least twice as many as the strays and misfits
    // together. Text in a single-byte page has neither.
    bool isMixed(bool cutEnd = false) const { return !isValid(cutEnd) && (readsAsUtf8(cutEnd) || holdsUtf8Text()); }
    // Mixed text read as UTF-8 (see readsAsUtf8()).
    bool isUtf8InPart(bool cutEnd = false) const { return !isValid(cutEnd) && readsAsUtf8(cutEnd); }
    // Read as UTF-8: valid UTF-8 as isUtf8() has it; or, with strays,
    // characters that fit, at least twice as many as the strays and misfits
    // together, or, where there are strays beside UTF-8 text, at least as
    // many (reading the file in its page would spoil as many characters as
    // reading it as UTF-8 leaves unreadable, or more).
    bool readsAsUtf8(bool cutEnd = false) const;
    // Valid UTF-8 whose two readings are close: read as UTF-8, fewer of its
    // characters speak for UTF-8 than twice those that speak for the page
    // (none at all, where every one reads both ways); read in the page, those
    // that speak for UTF-8 are at least half as many as those that speak for
    // the page.
    bool isClose(bool cutEnd = false) const;
    // Whether the bytes hold a whole character beyond ASCII in valid UTF-8
    // anywhere, before or after bytes that are not UTF-8.
    bool holdsMultiByte() const { return m_characters > 0; }
    // Whole characters beyond ASCII in valid UTF-8, and those of them that
    // fit, that are telling and that are misfits (see above).
    qint64 characters() const { return m_characters; }
    qint64 fitting() const;
    qint64 telling() const;
    qint64 misfits() const { return m_misfits; }
    // Of the characters of valid UTF-8 text, those that speak for UTF-8, for
    // the page and for both (see above).
    qint64 forUtf8() const { return m_forUtf8 + (heldWeighs() && !m_heldPage ? 1 : 0); }
    qint64 forPage() const { return m_forPage; }
    qint64 bothWays() const { return m_bothWays + (heldWeighs() && m_heldPage ? 1 : 0); }
    // The last character fits, but was not reported to `fitAt`: the byte
    // after it, which decides, has not come.
    bool endsInFit() const { return m_held == Held::Joined; }
    // Bytes that are not UTF-8: bytes that begin no character, and the
    // bytes of a character cut short (at the end too, unless `cutEnd`).
    qint64 strayBytes(bool cutEnd = false) const { return m_strays + (cutEnd ? 0 : m_taken); }

private:
    // What the byte before the next one is.
    enum class Before : quint8 { Other, Letter, Character };
    // A character of another script whose right-hand neighbour is not read
    // yet, and what its left-hand one was.
    enum class Held : quint8 { None, Alone, Joined };
    // The character being read is whole; the byte after it, if any, lies
    // at `next` (its last byte at next - 1).
    void completed(qsizetype next, const std::function<void(qsizetype)> &fitAt);
    // The held character's neighbour, at `at`, is no letter: `joined` when
    // it is a character beyond ASCII.
    void release(bool joined, qsizetype at, const std::function<void(qsizetype)> &fitAt);
    // Counts a character that fits, judged at `at`.
    void fits(bool telling, qsizetype at, const std::function<void(qsizetype)> &fitAt);
    // Counts a character of valid UTF-8 text by how it reads both ways (see
    // above): `rare` in text, its bytes letters of the page read in
    // (`pageReads`), a character of another script beside an ASCII letter
    // (`misfit`).
    void weigh(bool rare, bool pageReads, bool misfit);
    // A held character that is neither rare nor weighed yet counts as what
    // its neighbours so far make it: not beside a letter.
    bool heldWeighs() const { return m_held != Held::None && !m_heldRare; }
    // In which of the two pages byte `b` (0x80 or above) reads as a letter:
    // bit 0 the page the text is read in, bit 1 the other.
    quint8 pageLetter(unsigned char b) const
    {
        const int word = (b >> 6) & 1, bit = b & 0x3F;
        return ((m_readLetters[word] >> bit) & 1) | (((m_otherLetters[word] >> bit) & 1) << 1);
    }

    // Bit b - 0x80: that byte is a letter in the page.
    quint64 m_readLetters[2] = {};
    quint64 m_otherLetters[2] = {};
    int m_pending = 0;          // continuation bytes still expected
    int m_taken = 0;            // bytes of the character being read, taken so far
    char32_t m_code = 0;        // of the character being read, as far as taken
    char32_t m_lastCode = 0;    // of the last character whole
    unsigned char m_low = 0x80; // range of the next continuation byte
    unsigned char m_high = 0xBF;
    quint8 m_letters = 0; // the pages in which the bytes of the character being read, taken so far, are letters
    Before m_before = Before::Other;
    Before m_beforeLead = Before::Other; // before the character being read
    Held m_held = Held::None;
    bool m_heldTelling = false;   // the held character tells, if it fits
    bool m_heldRare = false;      // the held character is rare in text (weighed already)
    bool m_heldPage = false;      // the held character's bytes are letters of the page read in
    bool m_firstSeen = false;     // firstAt was called for the first character
    bool m_firstPageSeen = false; // and for the first that may speak for the page
    bool m_pageLike = false;      // the last character whole may speak for the page
    qint64 m_strays = 0;
    qint64 m_characters = 0;
    qint64 m_misfits = 0;
    qint64 m_alone = 0;
    qint64 m_telling = 0;
    qint64 m_forUtf8 = 0;
    qint64 m_forPage = 0;
    qint64 m_bothWays = 0;
};

// Characters that text hardly holds, of those that two bytes of UTF-8 make
// (U+0080..U+07FF): the C1 controls, Latin Extended-B but for the letters
// of Romanian and Pinyin (Vietnamese "Ư" is Windows-1250 "ĆŻ" of Polish
// capitals, and Vietnamese text has letters of three bytes besides), the
// rarer combining marks, archaic
// and symbol forms of Greek letters, Cyrillic beyond the letters of Russian,
// Ukrainian, Belarusian, Serbian, Macedonian, Bulgarian and Kazakh, the
// signs of Armenian, Hebrew and Arabic beside their letters, Syriac, Thaana
// and N'Ko. Of three and four bytes: the scripts from Samaritan to Arabic
// Extended-A and from Mongolian to Sundanese, Braille, CJK Extension A and
// the Yijing hexagrams, Yi to Meetei Mayek Extensions (U+A000..U+ABFF),
// private use, what the Basic Multilingual Plane has not assigned, and the
// planes 4 to 13 where nothing is assigned; what the letters of the OEM
// pages make of three and four bytes mostly lies there.
RUNTIME_EXPORT bool rareInText(char32_t c);

RUNTIME_EXPORT bool isUtf8(QByteArrayView bytes, bool cutEnd = false);

// The bytes of a text value read from another program's file, in `page`.
// UTF-8: a character cut at the end is dropped, and a sequence that is not
// UTF-8 becomes U+FFFD. A single-byte page: a byte that the page leaves
// undefined becomes U+FFFD (rather than decode()'s character of its own).
// `unreadable`, when given, is set to whether some bytes became U+FFFD so
// (a U+FFFD of the text's own does not count).
RUNTIME_EXPORT QString decodeText(QByteArrayView bytes, int page, bool *unreadable = nullptr);
inline QString decodeText(QByteArrayView bytes, Set set) { return decodeText(bytes, codePage(set)); }

// UTF-8 bytes read as the text they hold, every character kept: a U+FEFF at
// their start is a character of the text, as anywhere else. Only the byte
// order mark at the very start of a file is a mark, which the file's reader
// passes over (see byteOrderMark()); every decoding of this file's
// functions keeps to that. A sequence that is not UTF-8 becomes U+FFFD.
RUNTIME_EXPORT QString fromUtf8(QByteArrayView bytes);

// The byte order mark in front of UTF-8 text.
inline constexpr char Utf8Bom[] = "\xEF\xBB\xBF";

// A byte order mark: the Unicode encoding it names and its length in bytes.
struct ByteOrderMark
{
    QStringConverter::Encoding encoding;
    int size;

    // A decoder of the text that follows the mark (the mark itself passed
    // over by the caller): a U+FEFF it meets, first or later, is a character.
    QStringDecoder textDecoder() const { return QStringDecoder(encoding, QStringConverter::Flag::ConvertInitialBom); }
};

// The mark that `bytes`, the start of a file, begin with: UTF-8, or UTF-16
// little- or big-endian; nullopt for none of these (the UTF-32 marks
// included, whose first bytes are those of UTF-16 followed by NUL bytes).
RUNTIME_EXPORT std::optional<ByteOrderMark> byteOrderMark(QByteArrayView bytes);

// Text that was decoded as ANSI but was written in the OEM set, read again
// as OEM: the runtime's conversion of a text from OEM to ANSI, in the user's
// pages. Characters outside the ANSI set stay as they are.
RUNTIME_EXPORT QString convertOemToAnsi(QStringView text);

} // namespace CodePage

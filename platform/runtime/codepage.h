#pragma once

#include "runtime/runtime_export.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringConverter>
#include <QStringView>

#include <optional>

// The two 8-bit character sets of outside files: the Windows "ANSI" set
// (Windows-1252) in which import and export files are written by default,
// and the DOS "OEM" set (code page 850, Multilingual Latin 1) that the
// "OEM to ANSI" and "Convert ANSI to OEM" options choose. Text inside the
// program is Unicode; these functions stand at the edge where bytes of a
// file become text and back.
namespace CodePage {

enum class Set { Ansi, Oem };

// Every byte becomes one character: bytes below 0x80 are ASCII; the five
// bytes that Windows-1252 leaves undefined become the control characters of
// the same number, as Windows itself decodes them.
RUNTIME_EXPORT QString decode(QByteArrayView bytes, Set set);

// One byte per character. A character that the set cannot hold becomes "?":
// one "?" also for a character beyond the 16-bit range (an emoji), which a
// QString holds as a surrogate pair. `unheld`, when given, grows by the
// number of characters that became "?" so (a "?" of the text itself does
// not count).
RUNTIME_EXPORT QByteArray encode(QStringView text, Set set, qsizetype *unheld = nullptr);
// The same bytes written to `out`, which holds text.size() bytes; returns
// the number written (fewer than text.size() when the text holds surrogate
// pairs). `unheld` as for encode().
RUNTIME_EXPORT qsizetype encodeTo(QStringView text, Set set, char *out, qsizetype *unheld = nullptr);
// The first `count` characters of `text` (what fills `count` bytes once
// encoded): a surrogate pair counts as one character and is never split.
RUNTIME_EXPORT QStringView firstCharacters(QStringView text, qsizetype count);

// Tells whether a run of bytes, given in pieces, is UTF-8 text: valid
// UTF-8 that holds at least one character beyond ASCII. ANSI or OEM text
// with accented letters practically never is, and plain ASCII reads the same
// in every set, so such bytes are read as UTF-8 whatever set was chosen.
class RUNTIME_EXPORT Utf8Detector
{
public:
    void add(QByteArrayView bytes);
    // `cutEnd`: the bytes may end inside a character (a field cut to its
    // width); that last character does not count against them.
    bool isUtf8(bool cutEnd = false) const;

private:
    int m_pending = 0;          // continuation bytes still expected
    unsigned char m_low = 0x80; // range of the next continuation byte
    unsigned char m_high = 0xBF;
    bool m_invalid = false;
    bool m_multiByte = false; // a whole character beyond ASCII was seen
};

RUNTIME_EXPORT bool isUtf8(QByteArrayView bytes, bool cutEnd = false);

// The bytes of a text value read from another program's file: UTF-8 when
// they are UTF-8 text (see Utf8Detector; a character cut at the end is
// dropped), otherwise decoded in `set`.
RUNTIME_EXPORT QString decodeText(QByteArrayView bytes, Set set);

// The byte order mark in front of UTF-8 text.
inline constexpr char Utf8Bom[] = "\xEF\xBB\xBF";

// A byte order mark: the Unicode encoding it names and its length in bytes.
struct ByteOrderMark
{
    QStringConverter::Encoding encoding;
    int size;
};

// The mark that `bytes`, the start of a file, begin with: UTF-8, or UTF-16
// little- or big-endian; nullopt for none of these (the UTF-32 marks
// included, whose first bytes are those of UTF-16 followed by NUL bytes).
RUNTIME_EXPORT std::optional<ByteOrderMark> byteOrderMark(QByteArrayView bytes);

// Text that was decoded as ANSI but was written in the OEM set, read again
// as OEM: the runtime's conversion of a text from OEM to ANSI. Characters
// outside the ANSI set stay as they are.
RUNTIME_EXPORT QString convertOemToAnsi(QStringView text);

} // namespace CodePage

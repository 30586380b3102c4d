#pragma once

#include "runtime/runtime_export.h"

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <optional>
#include <string>

// The character sets a Windows font names (the charset byte of a metafile's
// font), each standing for one single-byte Windows code page: what the bytes
// of a text drawn in that font mean. Windows-1252 (ANSI_CHARSET, 0) is the
// one page images have always used; the others hold the letters it lacks
// (Central European, Cyrillic, Greek, ...).
namespace WinCharset {

constexpr quint8 Ansi = 0;         // Windows-1252, Western
constexpr quint8 Turkish = 162;    // Windows-1254
constexpr quint8 Greek = 161;      // Windows-1253
constexpr quint8 Vietnamese = 163; // Windows-1258
constexpr quint8 Hebrew = 177;     // Windows-1255
constexpr quint8 Arabic = 178;     // Windows-1256
constexpr quint8 Baltic = 186;     // Windows-1257
constexpr quint8 Russian = 204;    // Windows-1251, Cyrillic
constexpr quint8 Thai = 222;       // Windows-874
constexpr quint8 EastEurope = 238; // Windows-1250, Central European

// The character sets a text may be written in, in the order they are
// preferred when several hold a text: Windows-1252 first.
RUNTIME_EXPORT const QList<quint8> &writable();

// The Windows code page of a character set (1252 for one this module does
// not know: such bytes are read as Windows-1252, as page images always were).
RUNTIME_EXPORT int codePage(quint8 charset);

// The byte that stands for code point `c` in `charset`; none when the set
// cannot hold it. Bytes below 0x80 are ASCII in every set.
RUNTIME_EXPORT std::optional<char> byteFor(char32_t c, quint8 charset);

// Whether `charset` holds every character of `text`.
RUNTIME_EXPORT bool holds(QStringView text, quint8 charset);
// One byte per character (a pair of surrogates is one); "?" for a character
// the set cannot hold (Windows-1252 as CodePage::encode writes it).
RUNTIME_EXPORT QByteArray encode(QStringView text, quint8 charset);

// Every byte becomes one character; a byte the code page leaves undefined
// becomes U+FFFD (Windows-1252 as CodePage::decode reads it).
RUNTIME_EXPORT QString decode(QByteArrayView bytes, quint8 charset);

// The code points of `text`; a surrogate that has no partner becomes U+FFFD,
// so a text cut in the middle of a pair never yields half a character.
RUNTIME_EXPORT std::u32string codePoints(QStringView text);
RUNTIME_EXPORT QString fromCodePoints(std::u32string_view points);

} // namespace WinCharset

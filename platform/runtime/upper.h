#pragma once

#include "runtime/runtime_export.h"

#include <QChar>
#include <QString>
#include <QStringView>

// Upper-casing for the expression evaluator's UPPER, the same as the record
// store's case-insensitive keys use: each code point is mapped on its own by
// Unicode's simple upper-case mapping (a-z -> A-Z, é -> É; ß stays ß), a lone
// surrogate is kept as it is.
//
// Writes `text` upper-cased into `out`, reusing its storage, so that a filter
// tested on every record allocates nothing once `out` is large enough.
// `text` must not view `out` itself.
RUNTIME_EXPORT void runtimeUpperInto(QStringView text, QString &out);

// `text` in upper case.
RUNTIME_EXPORT QString runtimeUpper(QStringView text);

// One code point in upper case.
inline char32_t runtimeUpperChar(char32_t c)
{
    return c < 0x80 ? ((c >= U'a' && c <= U'z') ? c - 32 : c) : char32_t(QChar::toUpper(c));
}

// Compares the upper-cased forms of `a` and `b` by code point: < 0, 0 or > 0.
// This is the order of every case-insensitive key of the record store.
RUNTIME_EXPORT int runtimeCompareUpper(QStringView a, QStringView b);

// The same comparison over UTF-8 bytes (what SQLite hands a collation).
RUNTIME_EXPORT int runtimeCompareUpperUtf8(const char *a, int na, const char *b, int nb);

// Compares `a` and `b` by code point, case as it is: < 0, 0 or > 0. The
// order of runtimeCompareUpper without its upper-casing, and of SQLite's
// own (binary) order of UTF-8 text; a character beyond U+FFFF comes after
// every character below it, unlike an order of UTF-16 units.
RUNTIME_EXPORT int runtimeCompareCodePoints(QStringView a, QStringView b);

// Name of the SQLite collation that compares as runtimeCompareUpperUtf8; the
// record store registers it on every connection it opens and orders
// case-insensitive keys by it.
inline constexpr const char RuntimeUpperCollation[] = "VUPPER";

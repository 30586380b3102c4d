#pragma once

#include <QString>
#include <QStringView>

// The runtime's one upper-casing, shared by case-insensitive keys of the
// record store and the expression evaluator's UPPER, so that a key order and a
// filter agree on what "the same text ignoring case" means.
//
// Each character is mapped on its own by Unicode's simple upper-case mapping
// (a-z -> A-Z, é -> É; ß stays ß), so the length never changes. ASCII text
// takes a fast path.

// `text` in upper case.
QString runtimeUpper(QStringView text);

// Compares the upper-cased forms of `a` and `b` by code point: < 0, 0 or > 0.
// This is the order of every case-insensitive key.
int runtimeCompareUpper(QStringView a, QStringView b);

// The same comparison over UTF-8 bytes (what SQLite hands a collation).
int runtimeCompareUpperUtf8(const char *a, int na, const char *b, int nb);

// Name of the SQLite collation that compares as runtimeCompareUpperUtf8; the
// record store registers it on every connection it opens.
inline constexpr const char RuntimeUpperCollation[] = "VUPPER";

#pragma once

#include <QString>
#include <QStringView>

// The one upper-casing of the runtime: the expression evaluator's UPPER and
// every case-insensitive comparison of keys use it, so a filter and a key
// agree on which texts are "the same but for case".
//
// Each code point is mapped on its own by Unicode's simple upper-case mapping,
// so the length never changes ("ß" stays "ß"); a mapping that would move a
// character between the basic plane and the others is not applied.

// `text` upper-cased.
QString runtimeUpper(QStringView text);

// Writes `text` upper-cased into `out`, reusing its storage (no allocation
// once `out` is large enough). `text` must not view `out` itself.
void runtimeUpperInto(QStringView text, QString &out);

// Compares as runtimeUpper(a) against runtimeUpper(b) would, code unit by
// code unit, without building either: < 0, 0 or > 0.
int runtimeCompareNoCase(QStringView a, QStringView b);

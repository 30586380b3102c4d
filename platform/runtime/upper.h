#pragma once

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
void runtimeUpperInto(QStringView text, QString &out);

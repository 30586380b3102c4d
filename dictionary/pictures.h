#pragma once

#include "dictionary/dictionary_export.h"

#include "runtime/record.h"

#include <QString>

// The display pictures the dictionary declares for the fields of its data
// files: "@s35" for a STRING(35), "@n14.2B" for a price, "@d17B" for a
// date, "@P(###) ###-####PB" for a phone number, ... `field` is a field
// number of `def`, or memoField for the file's memo.
inline constexpr int memoField = -1;
DICTIONARY_EXPORT QString fieldPicture(const TableDef &def, int field);

// The length the dictionary declares for a field: the characters of a
// STRING, the digits of a DECIMAL, 4 for a LONG or DATE, the memo's size
// for memoField.
DICTIONARY_EXPORT int fieldLength(const TableDef &def, int field);

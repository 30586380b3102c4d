#pragma once

// Field lists: parsing a host's field-definition string and numbering its
// entries.

#include "querykit.h"

#include <QList>

// Widths (characters) the texts of a fields-queue entry are cut to.
namespace FieldWidth {
inline constexpr int Desc = 40;
inline constexpr int Name = 60;
inline constexpr int Picture = 20;
inline constexpr int Lookup = 40;
inline constexpr int Options = 255;
} // namespace FieldWidth

// A class name as the store keeps it: upper-cased, at most 30 characters.
QString storedClassName(const QString &className);

// How an entry is identified in the store: the upper-cased description for
// field type 1, else the upper-cased name.
QString storedFieldName(const KVQW_FIELDSQUEUE_ENTRY &entry);

// Sets QWFLDQPOINTER of every entry to its place (1..n) in the order of the
// upper-cased descriptions; entries with equal descriptions keep their queue
// order. Does not reorder the queue.
void rankByDescription(KVQW_FIELDSQUEUE &queue);

// Gives every entry whose QWFLDFIELDPOINTER is -1, in queue order, the
// smallest positive number that no entry holds (gaps first). Returns the
// numbers given, in that order.
QList<qint16> assignNewFieldPointers(KVQW_FIELDSQUEUE &queue);

// Sorts the queue by QWFLDQPOINTER.
void sortByQueuePointer(KVQW_FIELDSQUEUE &queue);

// The entry whose QWFLDQPOINTER / QWFLDFIELDPOINTER is `pointer`, or nullptr.
const KVQW_FIELDSQUEUE_ENTRY *findByQueuePointer(const KVQW_FIELDSQUEUE &queue, qint32 pointer);
const KVQW_FIELDSQUEUE_ENTRY *findByFieldPointer(const KVQW_FIELDSQUEUE &queue, qint32 pointer);

// Most entries a field list may hold.
inline constexpr int MaxQueryFields = 30000;

#pragma once

// How the repair judges the records of one table, apart from how it reads
// them: what the damaged file's pages hold of the table (HeldPages), what
// of that the table keeps (keepRecords()), and what is counted lost once
// the new file has taken what was kept (countLost()).
//
// A record is named by a number: a rowid table's by its record number; a
// table declared WITHOUT ROWID, whose records are named by their keys, by
// the place of its key among all the keys read, in the order of the
// table's b-tree (see KeyedCopy). A page's place in the b-tree holds the
// numbers above its low bound, up to its high one.

#include "sqlitepages.h"

#include <QList>
#include <QMap>
#include <QSet>
#include <functional>
#include <limits>
#include <utility>

namespace RecordCount {

// A record that reads whole on a page of the table and fits it.
struct Found
{
    qint64 key = 0;
    int cell = 0;     // its cell on the page
    size_t hash = 0;  // of its values (see hashOf()): the copies of one record are compared by it
    bool cut = false; // a value of it could be read only in part
};

// A page of the table's records, wherever it lies.
struct Page
{
    quint32 page = 0;
    // The table's b-tree reaches it in a place its records fit.
    bool inTree = false;
    // It may be left from an earlier state of the file, where the b-tree
    // does not reach it: a page of a file read with a write-ahead log
    // (whose transactions moved the table on), or one on the file's list
    // of free pages. Anywhere else a page the b-tree does not reach is one
    // that damage cut off from it.
    bool stale = false;
    // The keys its place gives it: above `low`, at most `high`. `exact`:
    // both bounds are the b-tree's ends or come from cells that read, so
    // that no key outside them lies between its neighbours and it.
    qint64 low = std::numeric_limits<qint64>::min();
    qint64 high = std::numeric_limits<qint64>::max();
    bool exact = false;
    // A leaf every cell of which reads whole, fits the table and lies in
    // its place, in order: placed exactly, it tells which keys its place
    // holds.
    bool whole = false;
    QList<Found> records;
};

// What the damaged file's pages hold of one table.
struct HeldPages
{
    QList<Page> pages;
    // The table's b-tree reads whole: every page it names is one of its
    // kind, reached once, placed by cells that read, and every leaf's
    // records fit its place.
    bool treeWhole = false;
};

// What the table keeps of what its pages hold.
struct Keeping
{
    // By page, the cells taken: one copy of each record.
    QMap<quint32, QList<int>> chosen;
    // Records found whole more than once with different values, none of
    // the copies (or copies that differ) on the b-tree: lost, not guessed at.
    QSet<qint64> withheld;
    // Records found only on pages left from an earlier state (see
    // Page::stale) where the b-tree, whole, places them on a sound leaf
    // that does not hold them: deleted before, neither kept nor lost.
    QSet<qint64> setAside;
    // The places of the b-tree's sound leaves, by their low bounds: a leaf
    // in the b-tree, whole, placed exactly and no second copy of another
    // page of the table (a root or interior page overwritten by a copy of
    // one of the table's leaves is damage, not an earlier state: its place
    // tells nothing, the other places of the b-tree still do).
    QList<std::pair<qint64, qint64>> sound;
};

// Chooses the records the table keeps: of each key the copy that reads
// whole (one that is cut only where none does); of copies that differ the
// b-tree's, where its copies agree, else none (withheld). A record found
// only off the b-tree is kept, unless it is set aside (see
// Keeping::setAside).
Keeping keepRecords(const HeldPages &held);

// Whether a sound leaf of the b-tree places `key`: the leaf tells whether
// the file holds it.
bool placedSoundly(const Keeping &keeping, qint64 key);

// What the new file took of a table, and what else tells the records the
// damaged file held.
struct Taken
{
    std::function<bool(qint64)> kept; // whether the new file holds the record
    qint64 keptCount = 0;
    QSet<qint64> refused; // by the new file's constraints
    // Named by the table's indexes; `namesAll`: one of them, read whole,
    // names every record.
    QSet<qint64> named;
    bool namesAll = false;
    // The table's own count of its records, where its b-tree is whole and
    // nothing was read off it; -1 where it is not known.
    qint64 held = -1;
    // The keys that places of the b-tree whose pages are lost give, that no
    // page holds; and places lost, too wide to count, of which nothing was
    // found or named (one record lost each).
    QSet<qint64> inLostPlaces;
    qint64 openLost = 0;
    // Places of the b-tree are lost whose records cannot be told.
    bool untold = false;
    // Cells of the table's pages that read as no record of it.
    qint64 damaged = 0;
};

struct LostCount
{
    qint64 lost = 0;
    // The table's own count, or an index that names every record, could
    // be read; where not, the lost may be more than those counted when
    // `mayBeShort`.
    bool countKnown = false;
    bool mayBeShort = false;
};

// The records the damaged file held that the new file lacks: as many as
// the table's own count exceeds those kept, where it is known; else the
// keys of lost places, one for each place too wide to count, those found
// whole and not kept (withheld, refused) and those the indexes name, or,
// where no index names every record, as many as the damaged cells, if
// more. A key a sound leaf places and does not hold is no record the file
// held (see placedSoundly()), whatever an index or a stale page says of
// it; a record set aside is not lost.
LostCount countLost(const Keeping &keeping, const Taken &taken);

// The hash of a record's values, as Found::hash holds it.
size_t hashOf(const QList<SqlitePages::Value> &values);

} // namespace RecordCount

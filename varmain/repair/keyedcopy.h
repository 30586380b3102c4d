#pragma once

#include "recordcount.h"
#include "sqlitepages.h"
#include "tablecopy.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <optional>
#include <utility>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

// Copies a user's table declared WITHOUT ROWID from the damaged file's
// pages into the new file. Such a table is no table b-tree: its records are
// the entries of an index b-tree of its primary key (on its interior pages
// too), each holding the key's columns and then the others. They are read
// as the rowid tables' are - page by page, past SQLite: the pages of the
// table's own tree (walked from its root), and the pages of index b-trees
// that no b-tree of the file reaches whose records are the table's (see
// takes()): where its root is lost, or a page of its tree, what stood under
// it is read there. A record that holds as many values as the table stores
// columns (a generated column declared VIRTUAL is in no record; one
// declared STORED is, and the new file computes it again), each of a kind
// its column keeps (a column of TEXT affinity keeps no number; a key column
// no NULL), is the table's; a cell that does not read or fit is a damaged
// record of it, and a page of its tree none of whose cells fit is none of
// its pages (another b-tree's page in its place). Where the key's
// collations are SQLite's own, the tree's order is checked too, as the
// rowid tables' ranges are: the entries of a page lie between the entries
// of its parent that name it, and rise; a page whose entries lie outside
// its place is none of the table's there, and neither is what it names. A
// page placed by a cell that does not read has no exact place: it tells
// nothing of the keys beside it.
//
// Which records are kept, and which are lost, is judged as a rowid table's
// are (see RecordCount), each key named by its place among the keys read:
// those the file names (its tree; the entries of each index of every
// record, each of which holds the table's key) that the new file lacks are
// lost, but those a sound leaf of the tree says are not there.
class KeyedCopy
{
public:
    // The shape of the table as the statement it is made by declares it,
    // read from `declared` (a database in which it and its indexes are
    // made; see Repair): its columns in the order its records hold them,
    // its key, and where each of its indexes' entries holds the key.
    // `root` and `indexRoots` are the damaged file's root pages of the
    // table and of its indexes (by index name).
    KeyedCopy(sqlite3 *declared, const QString &table, quint32 root, const QHash<QString, quint32> &indexRoots);

    // Whether the table's shape could be read.
    bool ready() const { return !m_names.isEmpty(); }

    // Whether `cells`, those of an index page no b-tree reaches, are records
    // of the table: more than half of those that read fit it.
    bool takes(const QList<SqlitePages::IndexCell> &cells, int encoding) const;

    // Reads what `pages` (the damaged file's, read as SQLite reads them)
    // hold of the table: its tree, and the pages `loose` (of index b-trees
    // that no b-tree reaches, see takes()). `withLog`: the pages are read
    // with the file's write-ahead log (see RecordCount::Page::stale).
    void read(const SqlitePages::Reader &pages, const QList<quint32> &loose, bool withLog);
    // Copies the records the table keeps into the table of the same name in
    // `to`, by column name, and counts what is lost. False when the new
    // file cannot be written.
    bool copy(const SqlitePages::Reader &pages, sqlite3 *to);

    // What was kept and lost (after copy()).
    const TableCounts &counts() const { return m_counts; }

private:
    using Key = QList<SqlitePages::Value>; // a record's values, of which those of the key count
    enum class Affinity { Text, Numeric, Blob };
    // How a key column compares: SQLite's own collations; Other where the
    // order cannot be told here.
    enum class Collation { Binary, NoCase, RTrim, Other };
    struct KeyColumn
    {
        int position = 0; // in a record
        Collation collation = Collation::Binary;
        bool descending = false;
    };
    struct Index
    {
        quint32 root = 0;
        int values = 0;         // the values of each entry
        QList<int> keyPosition; // where an entry holds each of the table's key columns, in key order
    };
    // A page of the table's records as read: its place in the tree (bounds
    // none: the tree's end; each exact where it comes from a cell that
    // reads) and each cell's record where it fits (nullopt: damaged).
    struct ReadPage
    {
        quint32 page = 0;
        bool inTree = false;
        bool stale = false;
        std::optional<Key> low, high;
        bool exact = false;
        bool whole = false; // a leaf every cell of which fits, in order
        QList<std::optional<Key>> records;
    };
    bool fits(const QList<SqlitePages::Value> &values, int encoding) const;
    // The order of two records of the table by their keys (<0, 0, >0).
    int compareKeys(const Key &a, const Key &b, int encoding) const;
    QByteArray keyOf(const QList<SqlitePages::Value> &values, const QList<int> &positions) const;
    void readTree(const SqlitePages::Reader &pages);
    // Names each key read (and each of `named`) by a number (see copy()).
    void numberKeys(const QList<Key> &named, int encoding);
    bool before(const std::pair<QByteArray, Key> &a, const std::pair<QByteArray, Key> &b) const;
    qint64 numberOf(const Key &key) const;
    RecordCount::HeldPages heldPages(QSet<qint64> *onTree, qint64 *damaged) const;
    // The keys the entries of the table's indexes of every record name;
    // `whole` tells whether one of them was read whole.
    QList<Key> namedKeys(const SqlitePages::Reader &pages, bool *whole) const;
    enum class Inserted { Kept, Refused, NotWritten };
    // Inserts `values`, bound to `insert` by `bound` (each column's
    // parameter, 0 for none), counting it kept or refused.
    Inserted insertRecord(sqlite3_stmt *insert, const QList<int> &bound, const Key &values, int encoding);

    QString m_table;
    quint32 m_root = 0;
    QList<QByteArray> m_names;    // the columns in record order
    QList<Affinity> m_affinities; // of each
    QList<bool> m_notNull;        // of each (a key column never holds NULL)
    QList<bool> m_inserted;       // whether the new file takes each (not a generated one's: SQLite computes it)
    QList<int> m_keyPosition;     // where a record holds each key column, in key order
    QList<KeyColumn> m_key;       // how each compares
    bool m_ordered = false;       // whether every key column's order can be told
    QList<Index> m_indexes;
    QList<ReadPage> m_pages;   // what read() found: its tree's pages, in the order reached, then the others
    bool m_strayPages = false; // pages of its tree are lost (none of its, or none of a tree's)
    bool m_treeExact = false;  // every page of its tree placed by cells that read
    // The keys read and named, in order, each with its bytes where the
    // order cannot be told (see numberKeys()).
    std::vector<std::pair<QByteArray, Key>> m_keys;
    int m_encoding = 1;
    TableCounts m_counts;
};

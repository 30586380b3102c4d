#pragma once

#include "sqlitepages.h"
#include "tablecopy.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <functional>

struct sqlite3;

// Copies a user's table declared WITHOUT ROWID from the damaged file's
// pages into the new file. Such a table is no table b-tree: its records are
// the entries of an index b-tree of its primary key, each holding the key's
// columns and then the others. They are read as the rowid tables' are -
// page by page, past SQLite - but only on the pages of the table's own tree
// (walked from its root, never past it): a record that holds as many values
// as the table stores columns (a generated column declared VIRTUAL is in no
// record; one declared STORED is, and the new file computes it again), each
// of a kind its column keeps (a column of TEXT affinity keeps no number; a
// key column no NULL), is the table's; a cell that does not read or fit is
// a damaged record of it, and a page none of whose cells fit
// is none of its pages (another b-tree's page in its place). Where the
// key's collations are SQLite's own, the tree's order is checked too, as
// the rowid tables' ranges are: the entries of a page lie between the
// entries of its parent that name it, and rise; a page whose entries lie
// outside its place is none of the table's there, and neither is what it
// names.
//
// The records lost are those the file names and the new file lacks: none
// but those the new file refuses (a duplicate of a unique key, a value its
// checks refuse) where the tree reads whole; else the keys the entries of
// an index of the table that reads whole name (each entry of such an index
// holds the table's key) that were not copied, but those a leaf of the
// tree that reads whole says are not there; else those keys or the damaged
// cells of its pages, whichever are more. Two entries under one key are one
// record.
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

    // Copies the records `pages` (the damaged file's, read as SQLite reads
    // them) holds into the table of the same name in `to`, by column name.
    // False when the new file cannot be written.
    bool copy(const SqlitePages::Reader &pages, sqlite3 *to);

    // What was kept and lost (after copy()).
    const TableCounts &counts() const { return m_counts; }

private:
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
    bool fits(const QList<SqlitePages::Value> &values, int encoding) const;
    // The order of two records of the table by their keys (<0, 0, >0).
    int compareKeys(const QList<SqlitePages::Value> &a, const QList<SqlitePages::Value> &b, int encoding) const;
    QByteArray keyOf(const QList<SqlitePages::Value> &values, const QList<int> &positions) const;
    void countNamed(const SqlitePages::Reader &pages, const QSet<QByteArray> &kept,
                    const std::function<bool(const QList<SqlitePages::Value> &)> &ruledOut, QSet<QByteArray> *missing,
                    bool *read) const;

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
    TableCounts m_counts;
};

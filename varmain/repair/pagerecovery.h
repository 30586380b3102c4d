#pragma once

#include "recordcount.h"
#include "sqlitepages.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <functional>
#include <optional>

class QIODevice;

// The file's list of its tables, indexes, views and triggers (its
// sqlite_master table, whose b-tree starts on page 1) as its pages hold it,
// read past SQLite: what the repair knows of the user's objects where
// SQLite cannot read that list.
struct SchemaEntry
{
    QString type, name, table;
    quint32 root = 0; // 0 for a view or a trigger, or where it does not read
    QByteArray sql;   // as stored (UTF-8)
};
struct SchemaPages
{
    bool read = false;  // page 1 starts a table b-tree
    bool whole = false; // and every page of it is reached once
    QList<SchemaEntry> entries;
    // The names of entries of which only a part reads, and the cells of its
    // pages that do not read as an entry at all.
    QStringList partial;
    int unreadable = 0;
};
// The entries `reader`'s file holds on the pages of its list of objects;
// `encoding` is the file's (see SqlitePages::Geometry).
SchemaPages readSchemaPages(const SqlitePages::Reader &reader);

// The records of a damaged data file that its pages still hold, table by
// table, read past SQLite (see sqlitepages.h): every table b-tree leaf page
// of the file that is not on its freelist and not part of its list of tables
// is read, wherever it lies.
//
// Which table a page belongs to is told by its records: a table's record has
// as many values as the table has columns, each of the kind the store writes
// there (see Column), and every record on a page belongs to the same table.
// A page whose records fit more than one table goes to the one whose b-tree
// reaches it (when the damaged file still names the tables' root pages: as
// the caller reads them, else as its list of tables reads here), else
// to none. On a page that belongs to a table, a cell whose record does not
// read or does not fit the table is a damaged record of that table; so is one
// whose record number cannot be its own: not above 0, outside the range of
// the page's place in the table's b-tree, or out of order among the others on
// the page (of the record numbers on a page, the longest rising run is kept).
// A page whose records fit no place of the tree (a page written in the wrong
// place), or one that several places claim, is read on its own, with no
// range; the place it does not fit is lost (see lostNumbers()). A leaf that
// fits its place but holds more than one record outside it that other leaves
// of the tree hold with other values is a page of another file (or of
// another time) in that place: none of its records is taken, and its place
// is lost.
// A record whose overflow chain breaks is taken cut (see
// SqlitePages::LeafCell), and so is one with a NUL character in a text, which
// the store never writes (a stretch of a page that reads as zeros, a common
// damage, makes NULs of what it covers): the text ends before it. A cut copy
// is taken only where no copy of the record is whole. Two copies of a
// record number with different values are kept only when one of them lies in
// the table's b-tree; otherwise neither is (see keeping()). Which copy of
// each record is taken, and which records found only off the table's
// b-tree are left from an earlier state, is judged apart from the reading
// (see RecordCount::keepRecords()).
class PageRecovery
{
public:
    struct Column
    {
        // RowId: the INTEGER PRIMARY KEY, stored as NULL; Any: a column the
        // store did not make (a user's), which may hold any value.
        enum Kind { RowId, Text, Number, Any };
        QString name;
        Kind kind = Number;
        bool notNull = false;
    };
    struct Table
    {
        QString name;
        QList<Column> columns;
        quint32 root = 0; // the root page in the damaged file; 0 when unknown
        // The fewest values a record of the table holds: a record written
        // before a user added columns to the table holds none of theirs,
        // which read as the columns' `defaults` (by column; none: NULL).
        // 0: as many as it has columns.
        int fewest = 0;
        QList<SqlitePages::Value> defaults;
        // Whether a record may hold values past `columns`: those of columns a
        // user added whose definitions cannot be read (the table's is
        // damaged or lost), each of any kind.
        bool moreValues = false;
    };
    // Reads `file` (an SQLite database; not owned, read until this object
    // is gone). `fallback` is how its pages are laid out when its header is
    // gone (the example file's geometry).
    // `withLog`: the pages are read with the file's write-ahead log (see
    // RecordCount::Page::stale).
    PageRecovery(QIODevice &file, const SqlitePages::Geometry &fallback, const QList<Table> &tables,
                 bool withLog = false);

    bool headerLost() const { return m_headerLost; }
    bool freelistWhole() const { return m_freelistWhole; }
    // Whether the header's page size was taken as damaged and the pages read
    // by the example file's (see SqlitePages::Reader::readHeader()): SQLite,
    // which reads by the header, reads other bytes than these pages.
    bool pageSizeReplaced() const { return m_reader.pageSizeReplaced(); }
    // The header's bytes reserved at the end of each page, and its text
    // encoding, are claims tried against the pages: where the pages read
    // better by the example file's (more records read whole; more texts that
    // are texts, with no NUL in them, which the store never writes), they are
    // read by that, and these tell the header's own.
    std::optional<int> reservedReplaced() const { return m_reservedReplaced; }
    std::optional<int> encodingReplaced() const { return m_encodingReplaced; }
    // Whether SQLite, reading by the header, reads the pages otherwise than
    // here (any of the three above).
    bool headerReplaced() const
    {
        return pageSizeReplaced() || m_reservedReplaced.has_value() || m_encodingReplaced.has_value();
    }
    int pageSize() const { return m_reader.geometry().pageSize; }
    // The pages the file holds, and how many fewer than its header says
    // where the file ends inside the tables' pages (its last page is cut, or
    // a table's b-tree names a page past its end); 0 where only the header's
    // count says so.
    quint32 pageCount() const { return m_reader.pageCount(); }
    quint32 pagesMissing() const { return m_cutShort ? m_reader.pagesMissing() : 0; }
    int encoding() const { return m_reader.geometry().encoding; }
    // The file's pages as they were read (by the header's claims that were
    // taken).
    const SqlitePages::Reader &reader() const { return m_reader; }

    // Hands `take` each record of `table` that reads, whole or cut, one per
    // record number (page by page, as its page is read again), until `take`
    // returns false; false then.
    bool forEachRecord(
        const QString &table,
        const std::function<bool(qint64 rowid, const QList<SqlitePages::Value> &values, bool cut)> &take) const;
    // Whether a cell of the table's pages under record number `rowid` reads
    // whole, fits the table and holds exactly `values` (as the record stores
    // them: the record number's own column is NULL).
    bool holds(const QString &table, qint64 rowid, const QList<SqlitePages::Value> &values) const;
    // The record numbers of the table's records that read whole, rising.
    QList<qint64> wholeNumbers(const QString &table) const;
    // Cells on the table's pages that do not read, or whose record numbers
    // cannot be their own.
    qint64 damaged(const QString &table) const { return m_damaged.value(table); }
    // The pages that were taken as the table's.
    qint64 pages(const QString &table) const { return m_pages.value(table); }
    // Whether the table's b-tree was read from its root and reaches every
    // page of the table found (so that the places it gives tell the pages
    // lost), and whether whole: every page reached once, of its kind,
    // within the range its place gives (then SQLite counts the table's
    // records as they were).
    bool treeRead(const QString &table) const { return m_treeRead.value(table); }
    bool treeWhole(const QString &table) const { return m_treeWhole.value(table); }
    // The record numbers that places of the table's tree whose pages are
    // lost give, and that no page holds: records lost with their pages.
    QSet<qint64> lostNumbers(const QString &table) const { return m_lostNumbers.value(table); }
    // Places of the tree whose pages are lost, with a range too wide to
    // count (the last leaf's goes on without end): each lost one record at
    // least where no record in its range was found (see foundIn()).
    QList<SqlitePages::RowidRange> openLost(const QString &table) const { return m_openLost.value(table); }
    // Whether a record of the table in `range` was found on its pages.
    bool foundIn(const QString &table, const SqlitePages::RowidRange &range) const;
    // What the table keeps of what its pages hold (see
    // RecordCount::keepRecords()): the cells forEachRecord() hands out; the
    // records withheld, which read whole but are not handed out (found more
    // than once with different values, none of them in the table's b-tree,
    // or with values that do not fit the table's columns); the records set
    // aside, found only on pages left from an earlier state of the file,
    // which are neither handed out nor lost.
    RecordCount::Keeping keeping(const QString &table) const { return m_keeping.value(table); }
    // Whether places of the table's tree that are lost were given by an
    // interior page that is none of the table's: what stood there cannot be
    // counted.
    bool placesUntold(const QString &table) const { return m_untold.contains(table); }

    // Whether `values` is a record of `table`, as the store writes it (of a
    // column of a user's, and of a value past its columns where the table
    // takes them, any value); `encoding` is the file's (see
    // SqlitePages::Geometry).
    static bool fits(const QList<SqlitePages::Value> &values, const Table &table, int encoding);
    // `values`, a record of `table`, with the defaults of the columns it does
    // not hold added (and those it holds past them kept).
    static QList<SqlitePages::Value> padded(const QList<SqlitePages::Value> &values, const Table &table);
    // A text value of a file of `encoding`, as stored (a byte-order mark at
    // its start is a character of it); nullopt when it is no valid text. The
    // text of a value that is `cut` leaves out a character cut part-way.
    static std::optional<QString> text(const QByteArray &bytes, int encoding, bool cut = false);

private:
    static qsizetype ownerOf(quint32 page, const QList<SqlitePages::LeafCell> &cells, const QList<Table> &tables,
                             const QList<SqlitePages::TableTree> &trees, int encoding);
    static SqlitePages::RowidRange placeOf(quint32 page, const QList<SqlitePages::LeafCell> &cells,
                                           const SqlitePages::TableTree &tree, QSet<qsizetype> *confirmed, bool *inTree,
                                           bool *misplaced, bool *exact);
    static qint64 damagedOn(const SqlitePages::RowidRange &range, qint64 damaged, qint64 read);
    void countLostPlaces(const QString &table, const SqlitePages::TableTree &tree, const QSet<qsizetype> &confirmed,
                         const QSet<qint64> &found);
    void tryHeaderClaims(QIODevice &file, const SqlitePages::Geometry &example);
    void findRoots();

    SqlitePages::Reader m_reader;
    QList<Table> m_tables;
    std::optional<int> m_reservedReplaced, m_encodingReplaced;
    bool m_headerLost = false;
    bool m_freelistWhole = false;
    bool m_cutShort = false;
    // Per table, the values (as a hash) of every record that reads whole and
    // fits it.
    QHash<QString, QMultiHash<qint64, size_t>> m_whole;
    QHash<QString, qint64> m_damaged;
    QHash<QString, qint64> m_pages;
    QHash<QString, bool> m_treeRead, m_treeWhole;
    QHash<QString, QSet<qint64>> m_lostNumbers;
    QHash<QString, QList<SqlitePages::RowidRange>> m_openLost;
    QHash<QString, QList<qint64>> m_found; // rising
    QSet<QString> m_offTree;               // tables with pages their tree does not reach
    QHash<QString, RecordCount::Keeping> m_keeping;
    QSet<QString> m_untold;
};

#pragma once

#include "pagerecovery.h"
#include "repairsql.h"
#include "runtime/sqlitedb.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <memory>

// Copies the records of one table of a damaged data file into the new file,
// and counts the records the damaged file held that were not copied.
//
// A record is copied as the damaged file's pages hold it (see
// PageRecovery): SQLite's reading of it is taken only where a cell of the
// table's pages reads whole with the same values, or where the pages hold
// nothing of the table and SQLite reads them as they are. Each record is
// copied under its own record number,
// once; one that the new file refuses (it would duplicate a unique key) is
// lost. A record of which a value could be read only in part is kept cut,
// with what could be read, and counted apart.
//
// The steps, in this order: readNames(), copyBySql(), addFromPages(),
// count().
// A value of a row SQLite read, as its record stores it in a file of
// `encoding` (see SqlitePages::Geometry).
SqlitePages::Value storedValue(sqlite3_stmt *row, int column, int encoding);
// The values the defaults of `columns` give, as a record stores them in a
// file of `encoding`, read through `db` (NULL for a column without one).
QList<SqlitePages::Value> defaultValues(sqlite3 *db, const QList<StoreSchema::ColumnDecl> &columns, int encoding);

// What the copy of a table kept and lost, for the report.
struct TableCounts
{
    qint64 kept = 0;       // records copied into the new file
    QList<qint64> cut;     // of them, the record numbers of those kept cut, rising
    qint64 unplaced = 0;   // of them, those kept without values they hold past the table's columns
    qint64 duplicates = 0; // records the new file refused: they would duplicate a unique key
    qint64 unmet = 0;      // records the new file refused by another of its constraints (a CHECK)
    // Records of the damaged file not copied (see RecordCount::countLost()).
    qint64 lost = 0;
    // Whether the damaged file's own count of the table's records, or a key
    // that names every record, could be read; whether the lost counted may
    // be fewer than were lost.
    bool countKnown = false;
    bool lostMayBeShort = false;
    // Records found only on pages left from an earlier state of the file
    // that its tree says are no longer there (see
    // RecordCount::Keeping::setAside): not copied, and not lost.
    qint64 setAside = 0;
};

// Whether `rc`, an extended result code of SQLite's, tells a write that
// would duplicate a unique key.
bool isDuplicate(int rc);

class TableCopy
{
public:
    // `from` is the damaged file, `to` the new one; `shape` the table's
    // columns as the damaged file's records hold them (see PageRecovery):
    // each value is copied into the new file's column of its name (one the
    // new file lacks is left out), under the record's own number.
    // `sqliteReadsPages`: whether SQLite reads the damaged file's table as
    // `pages` reads it (not so when a field of its header was taken as
    // damaged, or the table's definition is not the example file's):
    // otherwise nothing is read through SQLite, and the records come from
    // the pages alone.
    TableCopy(sqlite3 *from, sqlite3 *to, const PageRecovery::Table &shape, const PageRecovery &pages,
              bool sqliteReadsPages);

    // Whether the new file takes the table's records.
    bool ready() const { return m_insert->ok() && m_kept->ok(); }
    QString error() const { return SqliteDb::errorMessage(m_to); }
    // Whether SQLite reads the table in the damaged file at all.
    bool readable() const { return m_scan->ok() && m_probe->ok(); }
    // Whether the pages of the damaged file hold records of the table.
    bool onPages() const { return m_pages.pages(m_table) > 0; }

    // Reads the record numbers the table's key indexes name (`scans`, see
    // indexScans(); an index that cannot be read whole tells what it can)
    // and the table's own count of its records.
    void readNames(const QList<IndexScan> &scans);
    // Copies what SQLite reads of the table: in order until an unreadable
    // page, then on from the next record number that a key or the pages
    // name. A read whose record number does not rise is a damaged cell: not
    // copied, and not followed. False when the new file cannot be written
    // (writeError() of the new file then says why).
    bool copyBySql();
    // Copies the records that the pages hold and that were not copied or
    // refused yet (a record that SQLite read and the new file refused as a
    // duplicate is the same record on its page). False when the new file
    // cannot be written.
    bool addFromPages();
    // Counts the records of the damaged file that were not copied.
    void count();

    // What was kept and lost (after count()).
    TableCounts counts() const;
    qint64 keptCut() const { return m_cut.size(); }
    qint64 kept() const { return m_keptWhole + keptCut(); }
    // The record numbers kept cut, rising.
    QList<qint64> cutRecords() const;
    // Records the new file refused: they would duplicate a unique key.
    qint64 duplicates() const { return m_duplicates; }

private:
    enum class Row { Copied, NotTaken, NotWritten };
    Row copyRow(sqlite3_stmt *row);
    QList<SqlitePages::Value> storedValues(sqlite3_stmt *row) const;
    void bindValue(int at, const SqlitePages::Value &v);
    void bindId(qint64 id);
    bool insert(qint64 id, bool cut);
    bool isKept(qint64 id);

    sqlite3 *m_from;
    sqlite3 *m_to;
    QString m_table;
    const PageRecovery &m_pages;
    bool m_sqliteReadsPages;
    int m_columns = 0;   // of the damaged file's records; the record number follows them in SQLite's rows
    int m_idColumn = -1; // the record number's own column (stored as NULL), if any
    QList<int> m_take;   // the columns of the records the new file has, in its insert's order
    std::unique_ptr<Statement> m_scan, m_probe, m_insert, m_kept;
    QSet<qint64> m_named; // record numbers the indexes name
    bool m_countKnown = false;
    bool m_heldKnown = false;
    qint64 m_held = 0;    // the table's count of its records
    qint64 m_misread = 0; // cells SQLite read under a record number that did not rise
    qint64 m_keptWhole = 0;
    QSet<qint64> m_cut; // kept cut
    qint64 m_unplaced = 0;
    QSet<qint64> m_refused;  // refused by the new file's constraints
    qint64 m_duplicates = 0; // of them, by a unique key
    qint64 m_lost = 0;
    bool m_mayBeShort = false;
};

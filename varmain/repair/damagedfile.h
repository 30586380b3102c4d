#pragma once

// How the repair reads the damaged file past SQLite: its bytes through
// SQLite's own handle of it, its write-ahead log with it, and the shape of
// each table's records.

#include "pagerecovery.h"
#include "sqlitepages.h"

#include "runtime/storeschema.h"

#include <QFile>
#include <QIODevice>
#include <memory>

struct sqlite3;
struct sqlite3_file;

// The damaged file read through SQLite's own handle of it, for the page
// reader: a second descriptor on the file, once closed, would drop the locks
// SQLite holds on it.
class SqliteFileDevice : public SqlitePages::ReadOnlyDevice
{
public:
    explicit SqliteFileDevice(sqlite3 *db);
    qint64 size() const override;

protected:
    qint64 readData(char *data, qint64 maxSize) override;

private:
    sqlite3_file *m_file = nullptr;
};

// The write-ahead log ("-wal") beside a damaged file, where the file has one
// of its own (see openBesideDataFile(), and SqlitePages::WalOverlay for the
// log's own marks): the file's pages are read with it, as SQLite reads them.
class WalPages
{
public:
    // The log beside `dataFile`, whose pages `database` reads (laid out as
    // `fallback` where its header is gone); null when there is none of its
    // own, or none with a committed transaction.
    static std::unique_ptr<WalPages> beside(const QString &dataFile, QIODevice &database,
                                            const SqlitePages::Geometry &fallback);
    // The file's pages as SQLite reads them.
    QIODevice &pages() { return *m_pages; }
    // The pages the log gives.
    qsizetype pagesGiven() const { return m_pages->pages(); }

private:
    WalPages() = default;
    QFile m_file;
    std::unique_ptr<SqlitePages::WalOverlay> m_pages;
};

// The columns of `table` as the page reader tells its records by them:
// `columns` as the file declares them, of which those `example` (the example
// file's columns of the table) names are the store's and the others a
// user's, which may hold any value and were added after the store's (a
// record written before holds none of them, and reads their `defaults`).
PageRecovery::Table shapeOf(const QString &table, const QList<StoreSchema::ColumnDecl> &columns,
                            const QList<StoreSchema::ColumnDecl> &example, const QList<SqlitePages::Value> &defaults);

// Gives `shape` (see shapeOf()) the defaults of its columns as `db` declares
// them for its table (NULL for a column `db` lacks), as a record of a file
// of `encoding` stores them.
void takeDefaults(PageRecovery::Table &shape, sqlite3 *db, int encoding);

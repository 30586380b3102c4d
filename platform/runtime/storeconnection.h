#pragma once

#include "runtime/runtime_export.h"

// Internal to the record store: the SQLite connection that the tables of one
// data file share on one thread, with its statement cache and bulk-write
// state, and the file's table catalogue.

#include "result.h"
#include "sqlitedb.h"

#include <QElapsedTimer>
#include <QHash>
#include <memory>

struct StoreTableInfo
{
    qint64 id = 0; // the table's number in the file (its lock slot)
    int structure = 0;
    QString layout; // layout signature (see storeschema.h)
    QString keys;   // key signature
};

class RUNTIME_EXPORT StoreConnection
{
public:
    // The calling thread's connection to the database at `path` (absolute,
    // with its extension), opened on first use and shared by every table of
    // that file on this thread, so that their writes share one transaction.
    // `create` creates a missing file. FileSystemError when it cannot be opened.
    static Result<std::shared_ptr<StoreConnection>> get(const QString &path, bool create);
    // Installs the rule for the names beside a data file (sidefiles.h) on
    // SQLite, with the store's lock files, for every connection of the
    // process: the store's own, and those of the programs that open a
    // data file through SqliteDb (the repair).
    static void installSideFileRule();
    // Opens `db` on the data file `path` (the file itself, its links
    // followed) as the store opens its files, the
    // rule installed and a repair's swap that was cut off finished or undone
    // first (SQLITE_BUSY while a repair is at its swap). `create` makes a
    // missing file. An SQLite result code; `error` gets the message.
    static int openDatabase(SqliteDb &db, const QString &path, bool create, QString *error);
    ~StoreConnection();

    SqliteDb &db() { return m_db; }
    const QString &path() const { return m_path; }

    // A prepared statement for `sql` from this connection's cache. Null with
    // `error` set when it cannot be prepared.
    SqliteStatement *statement(const QByteArray &sql, StoreError *error);
    // Finalises the cached statements (after the schema changed).
    void clearStatements();

    // The store's error for SQLite result `rc`, with this connection's message.
    StoreError error(int rc) const;

    // The catalogue. tableInfo: FileNotFound when the table is not in the
    // file, InvalidRecordDeclaration when the file is an SQLite database of
    // another program.
    Result<> tableInfo(const QString &table, StoreTableInfo *info);
    Result<int> tableCount();
    Result<QStringList> tableNames();

    // Bulk-write mode, counted over the tables of this connection: the first
    // begin opens a transaction that flush() commits and reopens and the last
    // end commits. Meanwhile the transaction is also committed and reopened
    // every BulkBatchRows writes or BulkBatchMs (noteBulkWrite()), so that it
    // never holds the file long: with the rollback journal, other programs
    // read on while a transaction collects its writes in the page cache, and
    // wait only while it commits. The cache is made large enough for a batch
    // and its changed pages held (holdChangedPages()). A commit's time
    // grows with its batch, and the disk may be slow: when a commit's own
    // work (waits for readers aside) takes longer than BulkCommitMs, the
    // following batches hold fewer rows (down to BulkMinRows), and grow back
    // to BulkBatchRows while commits are quick.
    static constexpr int BulkBatchRows = 1000;
    static constexpr int BulkBatchMs = 200;
    static constexpr int BulkCommitMs = 200;
    static constexpr int BulkMinRows = 50;
    Result<> beginBulk();
    Result<> flushBulk();
    Result<> endBulk();
    bool inBulk() const { return m_bulkDepth > 0; }
    // Counts a write made in bulk mode; commits the batch when it is full.
    // The error of a commit that SQLite rolled back (the batch, this write
    // included, is lost; endBulk() reports it again); Ok otherwise, also when
    // the commit has to wait for readers and is tried again later.
    Result<> noteBulkWrite();
    // Keeps the pages a transaction changes in the page cache until it
    // commits, rather than spilling them into the file before (a spill
    // would lock other programs' readers out for the rest of the
    // transaction), up to HeldPagesBytes of pages: a transaction that
    // changes more spills the rest, so that the memory a write takes stays
    // bounded whatever its batch holds. Bulk-write mode holds them, and so
    // may a caller that commits batches of its own (an import). Counted:
    // the last release sets spilling back as it was.
    static constexpr qint64 HeldPagesBytes = qint64(64) << 20;
    void holdChangedPages();
    void releaseChangedPages();
    // Transactions of callers (StoreTransaction) count here, so that a flush
    // never commits one of them halfway. Leaving the last one commits a bulk
    // transaction that ended meanwhile: the commit's result.
    void enterTransaction() { ++m_userTransactions; }
    Result<> leaveTransaction();

private:
    StoreConnection() = default;
    void raiseCache();
    void restoreCache();
    // Spilling on at `pages` pages, or off for 0.
    void setCacheSpill(qint64 pages);
    // The error for a failed commit of the bulk transaction; when SQLite
    // rolled it back, the transaction is dropped and the loss remembered.
    StoreError batchNotStored(int rc);
    Result<> takeLostBatch();
    // Commits the bulk transaction, its journal synced first while readers
    // still read, and sizes the next batch by the time the commit took.
    int commitBatch();
    SqliteDb m_db;
    QString m_path;
    QHash<QByteArray, std::shared_ptr<SqliteStatement>> m_statements;
    int m_bulkDepth = 0;
    int m_userTransactions = 0;
    std::unique_ptr<SqliteTransaction> m_bulk;
    int m_batchRows = 0;
    int m_batchLimit = BulkBatchRows; // rows of a batch, fitted to the commits
    QElapsedTimer m_batchTime;
    qint64 m_cacheSize = 0; // outside bulk mode
    bool m_cacheRaised = false;
    int m_pagesHeld = 0;     // holdChangedPages() not yet released
    qint64 m_cacheSpill = 0; // cache_spill before the first of them
    StoreError m_lostBatch;  // a batch rolled back since bulk-write mode began
};

#pragma once

#include "runtime/runtime_export.h"

#include "record.h"
#include "result.h"
#include "sharelock.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class StoreConnection;
class SqliteStatement;

// One table of a data file, opened: reading, writing and locking its records
// through the record store.
//
// A data file is one SQLite database at its stored name (a name whose file
// part has no extension gets ".tps"). It holds one table per declared table:
// the six data files hold one each, named by their label; the query store,
// the report definitions and the work file hold several. Records follow the
// TableDef given at construction (not owned; it must outlive the table).
//
// Opening checks the stored layout against the declaration: a file whose
// fields, memo or structure number differ is refused with
// InvalidRecordDeclaration (47), never misread; keys that differ from the
// declaration open with KeysNeedRebuilding (46) until rebuildKeys() runs.
// The open mode (OpenMode) is enforced against every other open of the same
// table, in this program and in others (see ShareLock).
//
// Records are identified by rowId(), which is also their position: it stays
// the same for the record's life, also across pack(). Every operation returns
// a StoreError; nothing throws.
//
// Threads: a StoreTable belongs to the thread that opened it. The tables of
// one file opened on one thread share one SQLite connection, so their writes
// can share a transaction (StoreTransaction); another thread opens its own.
// Reads never keep SQLite's lock between calls.
class RUNTIME_EXPORT StoreTable
{
public:
    explicit StoreTable(const TableDef *def);
    ~StoreTable();
    StoreTable(const StoreTable &) = delete;
    StoreTable &operator=(const StoreTable &) = delete;

    const TableDef *def() const { return m_def; }

    // The file's path for a stored name: ".tps" added when the name's file
    // part has no extension; relative names resolve against the current folder
    // (callers pass absolute names).
    static QString resolvedPath(const QString &storedName);

    // Opens table `table` of the data file `storedName` in `mode`.
    // Ok; KeysNeedRebuilding (open, but rebuild before relying on the keys);
    // FileAlreadyOpen when this object is open; FileNotFound when the file or
    // the table is missing or the name is blank; AccessDenied when another open's share mode
    // refuses this one, or when `mode` writes and the user may only read the
    // file (it or its folder refuses the user's writes; the detail says
    // which); InvalidRecordDeclaration; FileSystemError.
    Result<> open(const QString &storedName, const QString &table, int mode = OpenMode::SharedReadWrite);
    // Creates the file when missing and the table in it when missing (empty,
    // with its keys). An existing table is left as it is (it may then still
    // fail to open with 47 when its layout differs). Does not open. A blank
    // name creates nothing (FileSystemError).
    Result<> create(const QString &storedName, const QString &table);
    // Closes; also ends bulk-write mode and the table lock of this open.
    // The error of ending bulk-write mode (its last commit), else Ok.
    Result<> close();

    bool isOpen() const { return m_conn != nullptr; }
    int mode() const { return m_mode; }
    QString storedName() const { return m_storedName; }
    QString tableName() const { return m_table; }
    QString path() const { return m_path; }

    // --- reading -----------------------------------------------------------
    // The first record (lowest rowId among equals) whose components of `key`
    // all equal those of `values` (compared as the key compares). Rows that
    // the key leaves out are not found. RecordNotFound when there is none.
    Result<> fetch(int key, const Record &values, Record &out);
    // Reading gives FileSystemError ("record n not readable: ...") for a
    // record with a number or date field that another program wrote in a
    // form the store cannot read exactly (see decodeRow()).
    // The record at a position (its rowId). RecordNotAvailable when gone.
    Result<> fetchRow(qint64 rowId, Record &out);
    // Number of records in the table.
    Result<qint64> records();
    // Reading in order, paging and positions: see StoreCursor.

    // --- writing -----------------------------------------------------------
    // Adds `rec`; on success sets its rowId and version. An auto-numbered key
    // (KeyDef::autoNumber) whose field is 0 gets the highest value + 1.
    // DuplicateKey (detail: the key's name, key: its index) when a unique key
    // already holds the values; AccessDenied on a read-only open.
    Result<> insert(Record &rec);
    // Writes `rec` over its stored row. RecordChanged when the row was changed
    // or deleted since `rec` was read (its version differs; a record with
    // version 0 is written without that check); DuplicateKey. On success
    // `rec` takes the row's new version.
    Result<> update(Record &rec);
    // Deletes the stored row of `rec`. RecordChanged when it was changed since
    // it was read (a record with version 0 is deleted without that check);
    // RecordNotFound when it is gone already.
    Result<> remove(const Record &rec);

    // Bulk-write mode: writes collect in a transaction (other writers wait)
    // that flush() commits and endBulkWrite() or close() ends. Nests. The
    // transaction is also committed every thousand writes or fifth of a
    // second, so that other programs' readers never wait long. Every commit's
    // failure is returned: by the write that ended the batch (when SQLite
    // rolled the batch back), by flush(), and by endBulkWrite() or close(),
    // which also report a batch lost earlier in the same bulk-write mode.
    Result<> beginBulkWrite();
    Result<> flush();
    Result<> endBulkWrite();

    // The table's lock for a series of writes: another open that asks for the
    // lock waits (polling) up to `waitMs` ms and then gets FileLocked. Plain
    // reads and writes are not held up; use a StoreTransaction for those.
    Result<> lockTable(int waitMs);
    void unlockTable();

    // --- maintenance ---------------------------------------------------------
    // Builds every key afresh from the declaration (drops and re-creates the
    // key indexes in one transaction; a user's own indexes stay) and records
    // the keys as valid. A table made by an earlier build, whose DECIMAL
    // columns turn a value typed in the sqlite3 shell into a whole number, or
    // one that lacks a column, first gets this build's columns in the same
    // transaction, every value kept as stored and the columns, indexes,
    // triggers and views a user added kept (see StoreSchema::convertTable();
    // what could not be made again is named by leftOut()).
    // `progress` is called with the key being built (the number of keys while
    // the rows move to the new columns) and the percentage done so far, also
    // repeatedly while a key builds; returning false cancels (Cancelled, keys
    // and columns as before). Needs write access and the table to itself: AccessDenied
    // while another open (of any program) holds it; meanwhile other opens
    // are refused.
    Result<> rebuildKeys(const std::function<bool(int key, int percent)> &progress = {});
    // What the last rebuildKeys() could not make again of a user's when it
    // converted the table ("trigger t: why"); empty when nothing.
    const QStringList &leftOut() const { return m_leftOut; }
    // Rewrites the whole file without free space (VACUUM). Needs write access
    // and the whole file to itself: AccessDenied while another open holds
    // this table or any other table of the file. `progress` (optional) is
    // called now and then while the file is rewritten; returning false stops
    // the pack (the file as before).
    Result<> pack(const std::function<bool()> &progress = {});

    // --- tables within a file -------------------------------------------------
    // Names of the tables the file holds, in creation order.
    static Result<QStringList> tableNames(const QString &storedName);
    // Removes a table from the file. AccessDenied while any open holds it;
    // FileNotFound when it does not exist.
    static Result<> removeTable(const QString &storedName, const QString &table);
    // Renames a table within the file. AccessDenied while any open holds it;
    // FileNotFound when `from` does not exist; FileSystemError when `to` does.
    static Result<> renameTable(const QString &storedName, const QString &from, const QString &to);

    // "PRO:KEYDESCRIPTION": a key's name with the prefix upper-cased.
    QString keyName(int key) const;

private:
    friend class StoreCursor;
    friend class StoreTransaction;

    Result<> checkOpen(bool write) const;
    Result<> checkRecord(const Record &rec) const;
    Result<> keysValid(const QString &signature, qint64 id);
    StoreError duplicateKeyError(const Record &rec);
    void bindFields(SqliteStatement &s, const Record &rec, int first) const;
    // Fills `out` from a row of selectColumns(); reuses its storage. A value
    // that is neither in the store's own form nor readable by its value
    // leaves its field 0 and gives FileSystemError "record n not readable".
    Result<> decodeRow(const SqliteStatement &s, Record &out) const;
    SqliteStatement *statement(const QByteArray &sql, StoreError *error) const;
    // The prepared statement for `sql`, once the table is open for reading
    // (or for writing with `write`) and `rec`, when given, is one of its records.
    Result<SqliteStatement *> prepare(const QByteArray &sql, bool write, const Record *rec = nullptr) const;

    const TableDef *m_def;
    std::shared_ptr<StoreConnection> m_conn;
    ShareLock m_lock;
    QString m_storedName;
    QString m_table;
    QString m_path;
    int m_mode = 0;
    qint64 m_tableId = 0;
    QStringList m_leftOut;
    int m_bulk = 0;
    QByteArray m_from;    // quoted table name
    QByteArray m_columns; // select list
    QByteArray m_insertSql, m_updateSql, m_overwriteSql, m_deleteSql, m_fetchRowSql, m_countSql;
    QList<QByteArray> m_predicates; // per key, may be empty
    QList<QByteArray> m_fetchSql;   // per key: fetch()'s query
};

// A write transaction over the file of `table`: every table of that file
// opened on this thread takes part. Begins at once, waiting up to `waitMs` ms
// for other writers (FileLocked when they do not finish in time); rolls back
// unless committed. Nested transactions become savepoints.
class RUNTIME_EXPORT StoreTransaction
{
public:
    StoreTransaction(StoreTable &table, int waitMs);
    ~StoreTransaction();
    StoreTransaction(const StoreTransaction &) = delete;
    StoreTransaction &operator=(const StoreTransaction &) = delete;

    bool isActive() const;
    // Why the transaction did not begin (Ok when it did).
    const StoreError &error() const { return m_error; }
    // Commits; also commits a bulk write of the file that ended inside this
    // transaction, and returns the first failure of either.
    Result<> commit();
    void rollback();

private:
    std::shared_ptr<StoreConnection> m_conn;
    std::unique_ptr<class SqliteTransaction> m_tx;
    StoreError m_error;
};

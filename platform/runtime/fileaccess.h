#pragma once

#include "runtime/runtime_export.h"

#include "record.h"
#include "sharelock.h"
#include "stockmessages.h"
#include "storetable.h"

#include <QList>
#include <QString>
#include <functional>
#include <memory>

// The framework's file object: one per data file (or table), shared by every
// window that uses the file. It opens the file on first use and closes it on
// last, creates it when missing if told to, knows the file's name for
// messages and its keys' descriptions, primes new records, and writes
// records, reporting failures with the stock messages through the error
// reporter. Every call returns the store's result code (StoreCode; 0 = done).
//
// The stored name is read from a getter each time the file opens, so a file
// follows the data path; an open file keeps the name it was opened with.
//
// Belongs to the thread that opens it (the GUI thread for the per-file
// objects); long work on another thread opens its own StoreTable.
class RUNTIME_EXPORT FileAccess
{
public:
    FileAccess() = default;
    virtual ~FileAccess();
    FileAccess(const FileAccess &) = delete;
    FileAccess &operator=(const FileAccess &) = delete;

    // --- set-up (Init) ---------------------------------------------------------
    // `def` is not owned and must outlive the object. Failures are reported
    // as stock messages through the process's message service.
    void init(const TableDef *def, std::function<QString()> storedName);
    // The table within the file; the declaration's label unless set.
    void setTableName(const QString &table) { m_table = table; }
    QString tableName() const { return m_table; }
    // %File of messages ("Products"); the stored name when blank.
    void setFileNameText(const QString &text) { m_nameText = text; }
    QString fileNameText() const;
    // Create the file when an open finds it missing.
    void setCreate(bool create) { m_create = create; }
    bool create() const { return m_create; }
    // The lock-recovery value: when an open is refused with AccessDenied, the
    // object waits a moment (up to this many tenths of a second, capped at
    // half a second; the event loop goes on meanwhile) for a racing open or
    // close to settle and tries once more.
    void setLockRecover(int value) { m_lockRecover = value; }
    int lockRecover() const { return m_lockRecover; }
    // Describes key `key` for messages ("Product Name"). Auto-numbering is
    // the declaration's (KeyDef::autoNumber); `autoNumber` must agree with it.
    void addKey(int key, const QString &description, bool autoNumber = false);
    // The description given to addKey, else the declaration's, else the key's name.
    QString keyDescription(int key) const;
    // Closes the file whatever its use count and forgets the keys.
    virtual void shutdown();

    const TableDef *def() const { return m_def; }
    // The stored name as the getter gives it now.
    QString name() const;

    // --- opening ------------------------------------------------------------
    // Opens the file on first use (later calls only count). A missing file is
    // created when create() is set, else reported as "File Creation Error";
    // keys that need rebuilding are offered for rebuilding (Yes rebuilds);
    // other failures are reported. Returns 0 when open.
    [[nodiscard]] int open(int mode = OpenMode::SharedReadWrite);
    // Closes on last use.
    void close();
    int useCount() const { return m_uses; }
    bool isOpen() const { return m_uses > 0; }
    // The open table, for reading with StoreCursor and for transactions.
    StoreTable &table() { return *m_file; }

    // --- records --------------------------------------------------------------
    // Fills a record of this file for a new entry: blank, then primeFields().
    Record newRecord();
    // Primes the fields of a new record (nothing by default). Called by
    // newRecord(); a window copying a record does not call it.
    virtual void primeFields(Record &rec);

    // Reads the first record with `values` in key `key`. fetch reports a
    // failure (also "not found") as "Record Retrieval Error"; tryFetch is silent.
    [[nodiscard]] int fetch(int key, const Record &values, Record &out);
    [[nodiscard]] int tryFetch(int key, const Record &values, Record &out);
    // Adds `rec` (rowId, version and an auto-number are set). A duplicate in
    // a unique key is reported as "Duplicate Key Error" naming the key's
    // description; other failures as "Record Insert Error".
    [[nodiscard]] int insert(Record &rec);
    // Writes `rec` back. A record changed by another station since it was
    // read is reported as such (re-read it to see the other version).
    [[nodiscard]] int update(Record &rec);
    // Deletes the stored row of `rec`.
    [[nodiscard]] int deleteRecord(const Record &rec);
    // Silent forms: the same result codes, nothing reported.
    [[nodiscard]] int tryInsert(Record &rec) { return keep(m_file->insert(rec)); }
    [[nodiscard]] int tryUpdate(Record &rec) { return keep(m_file->update(rec)); }
    [[nodiscard]] int tryDelete(const Record &rec) { return keep(m_file->remove(rec)); }
    // Auto-numbers are taken when a record is inserted, so there is nothing
    // to give back; kept for callers that cancel an insert.
    void cancelAutoIncrement() { }

    // The last result with its detail.
    StoreError lastError() const { return m_lastError; }
    // Shows stock message `number` about `error`: %File the file's name,
    // %ErrorCode/%ErrorText the error, %Message the refusing key's
    // description for a duplicate key. Returns the user's answer.
    MessageAnswer report(int number, const StoreError &error);
    // The stock message a failed write shows.
    int writeMessage(const StoreError &error, int otherwise) const;

private:
    int keep(const StoreError &e)
    {
        m_lastError = e;
        return e.code;
    }

    const TableDef *m_def = nullptr;
    std::function<QString()> m_storedName;
    QString m_table;
    QString m_nameText;
    bool m_create = false;
    int m_lockRecover = 0;
    QList<QString> m_keyDescriptions;
    int m_uses = 0;
    std::unique_ptr<StoreTable> m_file = std::make_unique<StoreTable>(nullptr);
    StoreError m_lastError;
};

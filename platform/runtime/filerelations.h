#pragma once

#include "runtime/runtime_export.h"

#include "fileaccess.h"

#include <QList>
#include <utility>

// The framework's relation object: opens and closes a file together with the
// files related to it, and runs updates and deletes, with their cascades to
// child files, inside one transaction when transactions are on. Reports
// failures through the file object's messages and returns the store's code.
//
// A cascade's child file must live in the same data file as its parent for
// the child's writes to share the transaction.
class RUNTIME_EXPORT FileRelations
{
public:
    FileRelations() = default;
    virtual ~FileRelations();
    FileRelations(const FileRelations &) = delete;
    FileRelations &operator=(const FileRelations &) = delete;

    // `file` is not owned. With `transactions`, update() and deleteRecord()
    // run inside one transaction waiting up to transactionWait() ms.
    void init(FileAccess *file, bool transactions);
    // Closes what this object opened and forgets the relations.
    virtual void shutdown();
    FileAccess *file() const { return m_file; }
    void setTransactionWait(int ms) { m_waitMs = ms; }
    int transactionWait() const { return m_waitMs; }

    // `related` is opened and closed with this file, without rules.
    void addRelatedFile(FileRelations *related);
    // Child rows whose `link` fields (pairs of parent field, child field)
    // equal the parent's follow the parent: deleted with it (onDelete) and
    // given its new values when they change (onUpdate). `childKey` is a key of
    // the child that begins with the child's link fields.
    void addCascade(FileRelations *child, const QList<std::pair<int, int>> &link, int childKey, bool onUpdate,
                    bool onDelete);

    // Opens the file and its related files (each counts a use). Returns the
    // file's own result; a related file that fails has reported itself.
    int open(int mode = OpenMode::SharedReadWrite);
    void close();

    int update(Record &rec);
    int deleteRecord(const Record &rec);
    // Silent forms: the store's result with its detail, nothing reported
    // (for callers that choose the message, or offer to try again).
    Result<> tryUpdate(Record &rec);
    Result<> tryDelete(const Record &rec);

private:
    struct Cascade
    {
        FileRelations *child;
        QList<std::pair<int, int>> link;
        int childKey;
        bool onUpdate;
        bool onDelete;
    };
    Result<> updateLinked(Record &rec);
    Result<> deleteLinked(const Record &rec);
    // The child rows linked to `parent`.
    Result<> children(const Cascade &c, const Record &parent, QList<Record> &out);
    int run(const std::function<Result<>()> &write, int failMessage);
    Result<> runQuiet(const std::function<Result<>()> &write);

    FileAccess *m_file = nullptr;
    bool m_transactions = false;
    int m_waitMs = 2000;
    QList<FileRelations *> m_related;
    QList<Cascade> m_cascades;
    bool m_opening = false;
};

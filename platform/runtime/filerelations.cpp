/*
 * Opens and closes a file together with its related files, and runs updates and deletes that
 * cascade to child files, optionally inside one transaction. open and close walk m_related
 * recursively, and m_opening guards the walk so files that name each other are each visited once
 * per call. update and deleteRecord pass through run, which calls runQuiet and reports a failure
 * with the file's stock message. updateLinked and deleteLinked find child rows with children() and
 * recurse into each child's own relation object.
 */
#include "filerelations.h"

#include "storecursor.h"

namespace {

// Copies a link value between records of two tables.
void copyField(Record &to, int toField, const Record &from, int fromField)
{
    // The destination field's type decides the copy: a string field receives the source's text,
    // any other field its number.
    if (to.def()->fields.at(toField).type == FieldType::String)
        to.setRawString(toField, from.text(fromField));
    else
        to.setRawNumber(toField, from.number(fromField));
}

bool sameField(const Record &a, const Record &b, int field)
{
    // A field counts as unchanged only when both its raw string and its number agree.
    return a.rawString(field) == b.rawString(field) && a.number(field) == b.number(field);
}

} // namespace

FileRelations::~FileRelations() = default;

void FileRelations::init(FileAccess *file, bool transactions)
{
    m_file = file;
    m_transactions = transactions;
}

void FileRelations::shutdown()
{
    m_related.clear();
    m_cascades.clear();
    m_file = nullptr;
}

void FileRelations::addRelatedFile(FileRelations *related) { m_related << related; }

void FileRelations::addCascade(FileRelations *child, const QList<std::pair<int, int>> &link, int childKey,
                               bool onUpdate, bool onDelete)
{
    // A cascade child is also a related file, so it opens and closes with this one.
    m_cascades << Cascade{child, link, childKey, onUpdate, onDelete};
    m_related << child;
}

int FileRelations::open(int mode)
{
    // Parents and children may name each other; each opens once per call.
    if (m_opening)
        return StoreCode::Ok;
    // Set before related files are opened, so a cycle that leads back here returns Ok at once.
    m_opening = true;
    const int code = m_file->open(mode);
    if (code == StoreCode::Ok) {
        // Related files are opened only when this file opened; their results are ignored because
        // each reports its own failure.
        for (FileRelations *r : std::as_const(m_related))
            r->open(mode);
    }
    m_opening = false;
    return code;
}

void FileRelations::close()
{
    if (m_opening)
        return;
    m_opening = true;
    for (FileRelations *r : std::as_const(m_related))
        r->close();
    m_file->close();
    m_opening = false;
}

int FileRelations::run(const std::function<Result<>()> &write, int failMessage)
{
    const StoreError e = runQuiet(write);
    if (!e.ok())
        m_file->report(m_file->writeMessage(e, failMessage), e);
    return e.code;
}

Result<> FileRelations::runQuiet(const std::function<Result<>()> &write)
{
    StoreError e;
    if (m_transactions) {
        // Commit is reached only when both the transaction's start and the write succeeded.
        StoreTransaction tx(m_file->table(), m_waitMs);
        e = tx.error();
        if (e.ok())
            e = write();
        if (e.ok())
            e = tx.commit();
    } else {
        e = write();
    }
    return e;
}

int FileRelations::update(Record &rec)
{
    return run([&] { return updateLinked(rec); }, Msg::UpdateFailed);
}

int FileRelations::deleteRecord(const Record &rec)
{
    return run([&] { return deleteLinked(rec); }, Msg::DeleteFailed);
}

Result<> FileRelations::tryUpdate(Record &rec)
{
    return runQuiet([&] { return updateLinked(rec); });
}

Result<> FileRelations::tryDelete(const Record &rec)
{
    return runQuiet([&] { return deleteLinked(rec); });
}

Result<> FileRelations::children(const Cascade &c, const Record &parent, QList<Record> &out)
{
    StoreTable &table = c.child->m_file->table();
    Record values(table.def());
    for (const auto &[pf, cf] : c.link)
        copyField(values, cf, parent, pf);
    StoreCursor cursor(table, c.childKey);
    // The range covers only the first link.size() key components; with two link pairs, every child
    // row whose first two key fields equal the parent's values is matched.
    cursor.setRange(values, values, int(c.link.size()));
    Record row;
    while (cursor.next(row))
        out << row;
    return cursor.error();
}

Result<> FileRelations::updateLinked(Record &rec)
{
    StoreTable &table = m_file->table();
    Record before(table.def());
    bool needBefore = false;
    for (const Cascade &c : std::as_const(m_cascades))
        needBefore = needBefore || c.onUpdate;
    // The stored row is read only when some cascade reacts to updates; a row that is no longer
    // available is reported as RecordChanged.
    if (needBefore) {
        StoreError e = table.fetchRow(rec.rowId(), before);
        if (!e.ok())
            return e.code == StoreCode::RecordNotAvailable ? StoreError(StoreCode::RecordChanged) : e;
    }
    StoreError e = table.update(rec);
    for (const Cascade &c : std::as_const(m_cascades)) {
        if (!e.ok())
            break;
        if (!c.onUpdate)
            continue;
        bool changed = false;
        for (const auto &[pf, cf] : c.link)
            changed = changed || !sameField(before, rec, pf);
        // Children are touched only when at least one parent link field changed.
        if (!changed)
            continue;
        QList<Record> kids;
        // Children are found by the old values in `before`, then given the new ones and updated
        // recursively, so grandchildren follow too.
        e = children(c, before, kids);
        for (Record &kid : kids) {
            if (!e.ok())
                break;
            for (const auto &[pf, cf] : c.link)
                copyField(kid, cf, rec, pf);
            e = c.child->updateLinked(kid);
        }
    }
    return e;
}

Result<> FileRelations::deleteLinked(const Record &rec)
{
    StoreError e;
    for (const Cascade &c : std::as_const(m_cascades)) {
        if (!c.onDelete)
            continue;
        QList<Record> kids;
        e = children(c, rec, kids);
        for (const Record &kid : kids) {
            if (!e.ok())
                break;
            // Children are deleted depth first; the parent row is removed last, and only when
            // every child delete succeeded.
            e = c.child->deleteLinked(kid);
        }
        if (!e.ok())
            return e;
    }
    return m_file->table().remove(rec);
}

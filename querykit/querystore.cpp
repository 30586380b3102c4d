/*
 * Opens and keeps the three tables of the query store (queries, conditions, fields) through one
 * process-wide QueryStore, whose slots each hold a table, its record buffer and a use count. use
 * opens a table on its first use and release closes it after the last one. A failed open shows a
 * message naming the failed step and then calls programCannotGoOn. A conditions table whose record
 * declaration no longer fits is converted by ConvertElementsTable and opened again. Store errors
 * are also formatted here for messages.
 */
#include "querystore.h"

#include "displaytexts.h"
#include "queryui.h"
#include "runtime/storecursor.h"
#include "runtime/storeopen.h"
#include "storenames.h"

namespace {

// Appended to the conditions table's name to name the table that the conversion fills before it
// takes the older one's place.
const QString TmpSuffix = QStringLiteral("Tmp");

// Store table name of each QwTable; the empty string is reached only by a value outside the three
// enumerators.
QString tableNameOf(QwTable t)
{
    switch (t) {
    case QwTable::Queries: return QueriesTable;
    case QwTable::Elements: return ElementsTable;
    case QwTable::Fields: return FieldsTable;
    }
    return QString();
}

// Shows the message, then hands the short end text to programCannotGoOn; callers still return
// false afterwards.
void stop(const QString &title, const QString &text, const QString &endText)
{
    queryMessage(title, text, MessageIcon::Exclamation);
    programCannotGoOn(endText);
}

} // namespace

namespace {

// The error's text: the file system's own message where it gave one, and
// the reason (what is wrong with the file, and what to do) where the store
// names one, as every other refusal of the store is shown.
QString shownText(const StoreError &error)
{
    if (error.detail.isEmpty())
        return error.text();
    return error.code == StoreCode::FileSystemError ? error.detail : error.message();
}

} // namespace

// A shown text T with code C gives "T (C)".
QString errorWithCode(const StoreError &error)
{
    return QStringLiteral("%1 (%2)").arg(shownText(error)).arg(error.code);
}

// The same parts in the other order, joined by a dash: "C-T".
QString codeDashText(const StoreError &error) { return QStringLiteral("%1-%2").arg(error.code).arg(shownText(error)); }

// One locking state per process, made on the first call.
QwLocking &qwLocking()
{
    static QwLocking locking;
    return locking;
}

// Returns the library to its starting state: store names and display texts cleared, tables closed
// with buffers emptied, and the wizard's response set back to 0.
void InitQueryLibraryData()
{
    clearStoreNames();
    clearDisplayTexts();
    QueryStore::instance().reset();
    KVQW_Response = 0;
}

// Each slot's table and buffer are built on its table's record definition.
QueryStore::QueryStore()
    : m_queries(&queriesDef())
    , m_elements(&elementsDef())
    , m_fields(&fieldsDef())
{ }

QueryStore &QueryStore::instance()
{
    static QueryStore s;
    return s;
}

// Any value other than Queries or Elements maps to the fields slot.
QueryStore::Slot &QueryStore::slot(QwTable t)
{
    return t == QwTable::Queries ? m_queries : t == QwTable::Elements ? m_elements : m_fields;
}

const QueryStore::Slot &QueryStore::slot(QwTable t) const
{
    return t == QwTable::Queries ? m_queries : t == QwTable::Elements ? m_elements : m_fields;
}

StoreTable &QueryStore::table(QwTable t) { return slot(t).table; }
Record &QueryStore::buffer(QwTable t) { return slot(t).buffer; }
int QueryStore::useCount(QwTable t) const { return slot(t).uses; }

// Opens the table only when no one holds it. A failed open leaves the count at 0, so the next use
// tries again. Each successful use must be matched by one release.
bool QueryStore::use(QwTable t)
{
    Slot &s = slot(t);
    if (s.uses == 0 && !open(t))
        return false;
    ++s.uses;
    return true;
}

// Releases beyond zero are ignored; the table closes only when the count drops from 1 to 0.
void QueryStore::release(QwTable t)
{
    Slot &s = slot(t);
    if (s.uses > 0 && --s.uses == 0)
        (void)s.table.close(); // no bulk write to end: nothing to report
}

// Closes every table whatever the outstanding uses and sets the counts to 0, so releases that
// follow do nothing.
void QueryStore::closeAll()
{
    for (QwTable t : {QwTable::Queries, QwTable::Elements, QwTable::Fields}) {
        (void)slot(t).table.close(); // no bulk write to end: nothing to report
        slot(t).uses = 0;
    }
}

// After closing, each buffer is emptied and its row id and version set to 0, so no record of an
// earlier store survives; QwRequest and QwResponse return to 0 too.
void QueryStore::reset()
{
    closeAll();
    for (QwTable t : {QwTable::Queries, QwTable::Elements, QwTable::Fields}) {
        slot(t).buffer.clear();
        slot(t).buffer.setRowId(0);
        slot(t).buffer.setVersion(0);
    }
    QwRequest = 0;
    QwResponse = 0;
}

// Opens the table in the store file as named now, creating it when missing and offering to rebuild
// a broken key. Every failing step ends in programCannotGoOn before false is returned.
bool QueryStore::open(QwTable t)
{
    StoreTable &table = slot(t).table;
    const QString file = queryStoreFile();
    const QString tableName = tableNameOf(t);
    const QString name = storeTableFullName(tableName);

    StoreOpenPlan plan;
    plan.create = true;
    // Another open is settling (a conversion, an exclusive use ending): one
    // more try after a moment.
    plan.retryWaitMs = 200;
    // The rebuild goes ahead only on a Yes answer, which is also the preselected one.
    plan.confirmRebuild = [&name](const StoreError &) {
        return queryQuestion(QStringLiteral("Invalid Key"),
                             QStringLiteral("%1 key file is invalid.  Do you want to rebuild the key?").arg(name),
                             MessageIcon::Question, int(MessageAnswer::Yes) | int(MessageAnswer::No),
                             MessageAnswer::Yes)
               == MessageAnswer::Yes;
    };
    StoreOpenResult r = openStoreTable(table, file, tableName, plan);
    // Only the conditions table is converted, and only once per open: if the second open fails the
    // same way, the Open case below reports an invalid file. The result of ConvertElementsTable is
    // not checked; its failure shows up as the reopen's error.
    if (t == QwTable::Elements && r.step == StoreOpenStep::Open
        && r.error.code == StoreCode::InvalidRecordDeclaration) {
        ConvertElementsTable();
        r = openStoreTable(table, file, tableName, plan);
    }
    if (r.ok())
        return true;
    const StoreError &e = r.error;
    switch (r.step) {
    case StoreOpenStep::Create:
        stop(QStringLiteral("File Creation Error"),
             QStringLiteral("Error: (%1) creating %2.  Press OK to end this application.").arg(errorWithCode(e), name),
             QStringLiteral("File Creation Error!"));
        break;
    case StoreOpenStep::OpenCreated:
        stop(QStringLiteral("File Creation Error"),
             QStringLiteral("Error: (%1) opening created file:%2.  Press OK to end this application.")
                 .arg(errorWithCode(e), name),
             QStringLiteral("File Creation Error!"));
        break;
    // A declined rebuild ends the program without a further message.
    case StoreOpenStep::RebuildDeclined: programCannotGoOn(QStringLiteral("Invalid Key!")); break;
    case StoreOpenStep::Rebuild:
        stop(QStringLiteral("Key Rebuild Error"),
             QStringLiteral("Error: (%1) repairing key for %2.  Press OK to end this application.")
                 .arg(errorWithCode(e), name),
             QStringLiteral("Error Rebuilding Key!"));
        break;
    case StoreOpenStep::Open:
        if (e.code == StoreCode::InvalidRecordDeclaration)
            stop(QStringLiteral("Invalid File"),
                 QStringLiteral("Error: (%1) accessing %2.  Press OK to end this application.")
                     .arg(errorWithCode(e), name),
                 QStringLiteral("Invalid File!"));
        else
            stop(QStringLiteral("File Access Error"),
                 QStringLiteral("File (%1) could not be opened.  Error: %2.").arg(name, errorWithCode(e)),
                 QStringLiteral("Disk Error"));
        break;
    }
    return false;
}

// ---------------------------------------------------------------------------
// Conversion of the older conditions table

namespace {

// Copies every older condition into the new table, the operation name
// turned into its code.
StoreError copyOlderConditions(StoreTable &older, StoreTable &current)
{
    // -1 reads the older table in record order rather than by a key.
    StoreCursor cursor(older, -1); // record order
    Record in(&oldElementsDef());
    Record out(&elementsDef());
    while (cursor.next(in)) {
        out.clear();
        // Fields present in both tables are matched by name, so their indexes may differ between
        // the two definitions.
        for (int f : {OLDFILE::QUERYNO, OLDFILE::FIELDPOINTER, OLDFILE::CMPPOINTER, OLDFILE::CONJUNCTION,
                      OLDFILE::VALUE, OLDFILE::MATCHTYPE, OLDFILE::EXPRESSION})
            out.setText(elementsDef().fieldIndex(oldElementsDef().fields.at(f).name), in.text(f));
        out.setNumber(KVQW_EL::OPCODE, opCodeOfOperatorName(in.text(OLDFILE::OPERATOR)));
        out.setRowId(0);
        const StoreError e = current.insert(out);
        if (!e.ok())
            return e;
    }
    // A cursor read error ends the copy with that error; an exhausted table gives an ok result.
    return cursor.error();
}

} // namespace

// Rewrites the conditions table into the current layout behind a progress window: the older table
// is copied into a temporary table, then removed, and the temporary table renamed in its place.
// Returns false after a message when any step fails.
bool ConvertElementsTable()
{
    ProgressScope progress(displayText(QwText::ConversionProgress));
    QueryStore &store = QueryStore::instance();
    (void)store.table(QwTable::Elements).close(); // no bulk write to end: nothing to report

    const QString file = queryStoreFile();
    const QString tmpName = ElementsTable + TmpSuffix;
    StoreTable older(&oldElementsDef());
    StoreTable current(&elementsDef());

    // One transaction over the whole change: a failure anywhere leaves the
    // older table exactly as it was.
    StoreError e = older.open(file, ElementsTable);
    // Every step below runs only while e is ok, so the first error skips the rest and reaches the
    // rollback.
    std::unique_ptr<StoreTransaction> tx;
    if (e.ok()) {
        tx = std::make_unique<StoreTransaction>(older, QwWait::ConditionTransaction);
        e = tx->error();
    }
    if (e.ok()) {
        // A table already carrying the temporary name is removed first, so create starts on an
        // empty table.
        const Result<QStringList> names = StoreTable::tableNames(file);
        if (!names)
            e = names.error();
        else if (names->contains(tmpName, Qt::CaseInsensitive))
            e = StoreTable::removeTable(file, tmpName);
    }
    if (e.ok())
        e = current.create(file, tmpName);
    // DenyWrite keeps others from writing the new table while it is filled.
    if (e.ok())
        e = current.open(file, tmpName, OpenMode::ReadWrite | OpenMode::DenyWrite);
    if (e.ok())
        e = copyOlderConditions(older, current);
    // The copy runs in the transaction above, not in bulk: closing has nothing to report.
    (void)older.close();
    (void)current.close();
    // Both tables are closed before the older one is removed and the new one renamed.
    if (e.ok())
        e = StoreTable::removeTable(file, ElementsTable);
    if (e.ok())
        e = StoreTable::renameTable(file, tmpName, ElementsTable);
    if (e.ok())
        e = tx->commit();
    if (!e.ok()) {
        // tx is still null when opening the older table failed; the reset then does nothing.
        tx.reset(); // rolls back
        queryMessage(QString(), QStringLiteral("Error Converting Elements File - %1").arg(e.message()),
                     MessageIcon::Exclamation);
        return false;
    }
    return true;
}

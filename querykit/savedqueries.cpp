/*
 * Reads and writes saved queries: a record of the queries table plus its condition records, linked
 * by the query number. Each routine that touches the store takes the table uses it needs for its
 * own scope through TableUse, and the current query passes between routines in the queries table's
 * record buffer. Writes run inside a StoreTransaction framed on the queries table: SaveQuery
 * writes the record and then its conditions, while DeleteQueryCascade removes the conditions and
 * then the record. QwRequest and QwResponse tell the calling window what was asked and how it
 * ended; the KV_ functions are the exports.
 */
#include "savedqueries.h"

#include "displaytexts.h"
#include "fieldsqueue.h"
#include "querystore.h"
#include "queryui.h"
#include "runtime/storecursor.h"
#include "runtime/upper.h"
#include "storenames.h"

namespace {

// The manual-entry page: on it the rows are emptied and the query is saved as its text only.
constexpr int ManualPage = 5;
const QString SaveErrorTitle = QStringLiteral("Query Save Error");

void exclaim(const QString &title, const QString &text) { queryMessage(title, text, MessageIcon::Exclamation); }

// The conditions of query `queryNo` in the order they were added.
StoreError conditionsOf(qint32 queryNo, QList<Record> &out)
{
    StoreCursor cursor(QueryStore::instance().table(QwTable::Elements), KVQW_EL::BYQUERYNO);
    Record key(&elementsDef());
    key.setNumber(KVQW_EL::QUERYNO, queryNo);
    cursor.setRange(key, key, 1);
    Record c(&elementsDef());
    while (cursor.next(c))
        out << c;
    // A failed read ends the loop; `out` keeps the records read before the failure, and the error
    // goes to the caller.
    return cursor.error();
}

StoreError fetchQuery(qint32 queryNo, Record &out)
{
    Record key(&queriesDef());
    key.setNumber(KVQW_QR::QUERYNO, queryNo);
    return QueryStore::instance().table(QwTable::Queries).fetch(KVQW_QR::BYQUERYNO, key, out);
}

// The query record and its conditions, inside the caller's transaction.
StoreError writeQuery(Record &rec, bool newQuery, const KVQW_FIELDSQUEUE &fields, const ConditionRows &rows)
{
    QueryStore &store = QueryStore::instance();
    StoreTable &queries = store.table(QwTable::Queries);
    StoreTable &elements = store.table(QwTable::Elements);
    // A new query gets its number from the key's autoNumber while it is inserted, so the number is
    // read from rec only after this step.
    StoreError e = newQuery ? queries.insert(rec) : queries.update(rec);
    if (!e.ok())
        return e;
    const qint32 queryNo = qint32(rec.number(KVQW_QR::QUERYNO));
    // On a change the old conditions are removed before the rows are written again; the first
    // failure stops the work, and the caller rolls back the transaction.
    if (!newQuery) {
        QList<Record> old;
        e = conditionsOf(queryNo, old);
        for (qsizetype i = 0; e.ok() && i < old.size(); ++i)
            e = elements.remove(old[i]);
        if (!e.ok())
            return e;
    }
    Record c(&elementsDef());
    for (const ConditionRow &row : rows) {
        conditionToRecord(conditionOfRow(row, fields, queryNo), c);
        // The buffer is reused for every row; its row id is set to 0 before each insert, so every
        // row is added as a new record whatever id the buffer held.
        c.setRowId(0);
        e = elements.insert(c);
        if (!e.ok())
            return e;
    }
    return StoreError();
}

// With operation "Delete" the text reads "...frame the delete transaction on KVQW_Queries.  Delete
// transaction cancelled."
QString transactionFramingText(const StoreError &e, const QString &operation)
{
    return QStringLiteral("Error: (%1) attempting to frame the %2 transaction on KVQW_Queries.  %3 transaction "
                          "cancelled.")
        .arg(errorWithCode(e), operation.toLower(), operation);
}

void deleteError(const StoreError &e, const QString &table)
{
    exclaim(QStringLiteral("Delete Operation Error"),
            QStringLiteral("An error (%1) was experienced when attempting to delete a record from the file %2.")
                .arg(errorWithCode(e), table));
}

} // namespace

void clearCurrentQuery()
{
    // With row id and version at 0 the buffer refers to no stored row, so DeleteQueryCascade looks
    // such a query up by its number.
    Record &q = QueryStore::instance().query();
    q.clear();
    q.setRowId(0);
    q.setVersion(0);
}

void retrievalError(const StoreError &e, const QString &table)
{
    exclaim(QStringLiteral("Record Retrieval Error"),
            QStringLiteral("Error: (%1) attempting to access a record from the %2 file.  Returning to previous window.")
                .arg(errorWithCode(e), table));
}

void RestoreQueryElements(const KVQW_FIELDSQUEUE &fields, ConditionRows &rows)
{
    // Store names are refreshed before the table is opened, because the tables are opened under
    // names built from them.
    RefreshStoreNames(1);
    TableUse use(QwTable::Elements);
    if (!use.ok())
        return;
    QList<Record> stored;
    const StoreError e = conditionsOf(qint32(QueryStore::instance().query().number(KVQW_QR::QUERYNO)), stored);
    // The message is shown, but the conditions read before the failure are still restored below.
    if (!e.ok())
        retrievalError(e, ElementsTable);
    for (const Record &c : stored)
        RestoreConditionRow(conditionFromRecord(c), fields, rows);
}

void SaveQuery(const KVQW_FIELDSQUEUE &fields, ConditionRows &rows, int page, qint32 queryNo, bool newQuery,
               const QString &queryText, const QString &className)
{
    QueryStore &store = QueryStore::instance();
    // Kept so that a cancelled save leaves the caller's query number in the cleared buffer.
    const qint64 remembered = store.query().number(KVQW_QR::QUERYNO);
    // Every exit goes through this, so QwResponse is always set: Completed with rec as the new
    // current query, or Cancelled.
    auto finish = [&](bool saved, const Record &rec = Record()) {
        store.QwResponse = saved ? QwCode::Completed : QwCode::Cancelled;
        if (saved) {
            store.query() = rec;
        } else {
            clearCurrentQuery();
            store.query().setNumber(KVQW_QR::QUERYNO, remembered);
        }
    };

    RefreshStoreNames(1);
    TableUse queriesUse(QwTable::Queries);
    TableUse elementsUse(QwTable::Elements);
    // When only one use was taken, its TableUse gives it back as the function returns.
    if (!queriesUse.ok() || !elementsUse.ok())
        return finish(false);

    Record rec(&queriesDef());
    if (newQuery) {
        store.QwRequest = QwCode::Insert;
        // A new query starts with only its class name; its number comes from the insert.
        rec.setText(KVQW_QR::CLASSNAME, storedClassName(className));
    } else {
        store.QwRequest = QwCode::Change;
        // A change starts from the stored record, which keeps its description, row and version for
        // the update.
        const StoreError e = fetchQuery(queryNo, rec);
        if (!e.ok()) {
            exclaim(QStringLiteral("Query Restore Error"),
                    QStringLiteral("Error Retrieving Query File: ") + codeDashText(e));
            return finish(false);
        }
    }
    // An over-long query text cancels the save before anything is asked or written.
    if (!queryLengthFits(queryText.size()))
        return finish(false);
    if (page == ManualPage)
        rows.clear();
    // A saved condition keeps fewer characters of its value than the wizard
    // does: a query with a longer value is saved as its text, which keeps it
    // whole (and is changed on the manual page when reused).
    bool asText = page == ManualPage;
    // Example: if a row's VALUE is one character longer than StoredValueChars, MANUAL becomes 1
    // and no condition is written, even on a wizard page.
    for (const ConditionRow &row : std::as_const(rows))
        asText = asText || row.VALUE.size() > StoredValueChars;
    rec.setNumber(KVQW_QR::MANUAL, asText ? 1 : 0);
    rec.setNumber(KVQW_QR::INVALID, 0);
    rec.setText(KVQW_QR::QUERYSTRING, queryText);

    // The form opens on the stored description for a change and on an empty one for a new query;
    // cancelling it ends the save before any write.
    QString description = rec.text(KVQW_QR::DESCRIPTION);
    if (!queryUi().editQueryDescription(newQuery, description))
        return finish(false);
    rec.setText(KVQW_QR::DESCRIPTION, description);

    // The query and its conditions are one change: both are written or
    // neither is.
    StoreTransaction tx(store.table(QwTable::Queries), QwWait::ConditionTransaction);
    if (!tx.isActive()) {
        exclaim(SaveErrorTitle, QStringLiteral("Error Starting Transaction: ") + codeDashText(tx.error()));
        return finish(false);
    }
    // As text, an empty row list is passed: on a change the old conditions are still removed, and
    // no new ones are added.
    StoreError e = writeQuery(rec, newQuery, fields, asText ? ConditionRows() : rows);
    if (!e.ok()) {
        tx.rollback();
        exclaim(SaveErrorTitle, QStringLiteral("Error Writing Query: ") + codeDashText(e));
        return finish(false);
    }
    e = tx.commit();
    if (!e.ok()) {
        exclaim(SaveErrorTitle, QStringLiteral("Error Committing Transaction: ") + codeDashText(e));
        return finish(false);
    }
    // Shown only when a long value, not the manual page, forced the text form.
    if (asText && page != ManualPage)
        queryMessage(QStringLiteral("Query Saved as Text"),
                     QStringLiteral("A value of more than %1 characters cannot be saved as a condition."
                                    "|The query is saved as its text; reused, it is changed as a typed query.")
                         .arg(StoredValueChars),
                     MessageIcon::Information);
    // The buffer becomes the written record, including the number a new query was given.
    finish(true, rec);
}

int DeleteQueryCascade()
{
    QueryStore &store = QueryStore::instance();
    TableUse queriesUse(QwTable::Queries);
    TableUse elementsUse(QwTable::Elements);
    if (!queriesUse.ok() || !elementsUse.ok())
        return 1;
    StoreTable &queries = store.table(QwTable::Queries);
    StoreTable &elements = store.table(QwTable::Elements);

    StoreTransaction tx(queries, QwWait::RecordTransaction);
    if (!tx.isActive()) {
        exclaim(QStringLiteral("Transaction Framing Error"),
                transactionFramingText(tx.error(), QStringLiteral("Delete")));
        return 1;
    }
    // The query as it is now, by its position.
    Record rec(&queriesDef());
    const Record &current = store.query();
    // The stored row is preferred; a buffer with no row id falls back to a lookup by query number.
    StoreError e = current.rowId() != 0 ? queries.fetchRow(current.rowId(), rec)
                                        : fetchQuery(qint32(current.number(KVQW_QR::QUERYNO)), rec);
    if (!e.ok()) {
        retrievalError(e, QueriesTable);
        return 1;
    }
    QList<Record> conditions;
    e = conditionsOf(qint32(rec.number(KVQW_QR::QUERYNO)), conditions);
    if (!e.ok()) {
        retrievalError(e, ElementsTable);
        return 1;
    }
    // Conditions go before the query record; the first failure stops the delete with its message.
    for (const Record &c : conditions) {
        e = elements.remove(c);
        if (!e.ok()) {
            deleteError(e, ElementsTable);
            return 1;
        }
    }
    e = queries.remove(rec);
    // The commit is tried only when the record was removed; a failure of either is reported
    // against KVQW_Queries.
    if (e.ok())
        e = tx.commit();
    if (!e.ok()) {
        deleteError(e, QueriesTable);
        return 1;
    }
    return 0;
}

int UpdateQueryRecord()
{
    QueryStore &store = QueryStore::instance();
    TableUse queriesUse(QwTable::Queries);
    if (!queriesUse.ok())
        return 1;
    StoreTransaction tx(store.table(QwTable::Queries), QwWait::RecordTransaction);
    if (!tx.isActive()) {
        exclaim(QStringLiteral("Transaction Framing Error"),
                transactionFramingText(tx.error(), QStringLiteral("Update")));
        return 1;
    }
    // A copy is updated, so the buffer is replaced only after the update and the commit have both
    // succeeded.
    Record rec = store.query();
    StoreError e = store.table(QwTable::Queries).update(rec);
    if (e.ok())
        e = tx.commit();
    if (!e.ok()) {
        tx.rollback();
        exclaim(QStringLiteral("Update Operation Error"),
                e.code == StoreCode::RecordChanged
                    ? QStringLiteral("This record was changed by another station.")
                    : QStringLiteral("An error (%1) was experienced when attempting to update a record from the "
                                     "file.  Probable Cause: KVQW_Queries.")
                          .arg(errorWithCode(e)));
        return 1;
    }
    store.query() = rec;
    return 0;
}

void ConfirmAndDeleteQuery()
{
    QueryStore &store = QueryStore::instance();
    // Preset so that every way out short of a completed delete reports Cancelled.
    store.QwRequest = 0;
    store.QwResponse = QwCode::Cancelled;
    const MessageAnswer confirm = queryQuestion(
        QStringLiteral("Confirm Delete"),
        QStringLiteral(
            "You've selected to delete the highlighted record.  Press OK to confirm deletion of this record."),
        MessageIcon::Question, int(MessageAnswer::Ok) | int(MessageAnswer::Cancel), MessageAnswer::Cancel);
    if (confirm != MessageAnswer::Ok)
        return;
    // Each failed attempt has already shown its own message; only Yes runs the whole cascade
    // again, while No or Cancel leaves the response Cancelled.
    while (DeleteQueryCascade() != 0) {
        const MessageAnswer again = queryQuestion(
            QStringLiteral("Record Update Error"),
            QStringLiteral("An error was experienced deleting this record.  Do you want to try to save again?"),
            MessageIcon::Exclamation, int(MessageAnswer::Yes) | int(MessageAnswer::No) | int(MessageAnswer::Cancel),
            MessageAnswer::Cancel);
        if (again != MessageAnswer::Yes)
            return;
    }
    store.QwResponse = QwCode::Completed;
}

// ---------------------------------------------------------------------------
// Exports

void KV_GETQUERY(qint32 queryNo, QString &queryText)
{
    // Emptied first, so query number 0 or a failed lookup returns an empty text; number 0 also
    // leaves the buffer untouched.
    queryText.clear();
    if (queryNo == 0)
        return;
    RefreshStoreNames(1);
    TableUse use(QwTable::Queries);
    if (!use.ok())
        return;
    Record rec(&queriesDef());
    if (fetchQuery(queryNo, rec).ok()) {
        QueryStore::instance().query() = rec;
        queryText = rec.text(KVQW_QR::QUERYSTRING);
    } else {
        clearCurrentQuery();
    }
}

quint8 KV_DELETEQUERY(qint32 queryNo, std::optional<quint8>)
{
    RefreshStoreNames(1);
    TableUse use(QwTable::Queries);
    if (!use.ok())
        return 0;
    QueryStore &store = QueryStore::instance();
    Record rec(&queriesDef());
    // Returns 0 for number 0, for a query not found or for a table that cannot be opened; 1 only
    // when the user confirmed and the delete completed.
    if (queryNo == 0 || !fetchQuery(queryNo, rec).ok()) {
        clearCurrentQuery();
        return 0;
    }
    store.query() = rec;
    store.QwRequest = QwCode::Delete;
    ConfirmAndDeleteQuery();
    return store.QwResponse == QwCode::Completed ? 1 : 0;
}

void KV_FILLQWQUEUE(KVQW_QUERIESQUEUE &queue, const QString &className, std::optional<quint8> offerCustom)
{
    RefreshStoreNames(1);
    queue.clear();
    {
        // The table's use ends with this block, before the fixed entries are added.
        TableUse use(QwTable::Queries);
        if (use.ok()) {
            StoreCursor cursor(QueryStore::instance().table(QwTable::Queries), KVQW_QR::BYCLASSNAME);
            Record bound(&queriesDef());
            bound.setText(KVQW_QR::CLASSNAME, storedClassName(className));
            cursor.setRange(bound, bound, 1);
            Record rec(&queriesDef());
            while (cursor.next(rec)) {
                const QString description = rec.text(KVQW_QR::DESCRIPTION);
                // The third value is "3" followed by the runtimeUpper form of the description,
                // which places every saved query after the fixed entries keyed "1" and "2".
                queue.append({description, qint32(rec.number(KVQW_QR::QUERYNO)), u'3' + runtimeUpper(description)});
            }
            if (!cursor.error().ok())
                retrievalError(cursor.error(), QueriesTable);
        }
    }
    // The all-records entry always goes first; the custom entry goes second only when offerCustom
    // is given and nonzero. Both carry query number 0.
    queue.insert(0, {displayText(QwText::AllRecordsEntry), 0, QStringLiteral("1")});
    if (offerCustom.value_or(0) != 0)
        queue.insert(1, {displayText(QwText::CustomQueryEntry), 0, QStringLiteral("2")});
}

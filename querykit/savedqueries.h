#pragma once

// Saved queries: a record of the queries table with its conditions in the
// conditions table. The record buffer of the queries table
// (QueryStore::query()) is the current query that the wizard and its
// windows hand to each other.

#include "conditionrows.h"
#include "querykit.h"
#include "runtime/storeerror.h"

// Clears the current query (number 0, no stored row): a new query.
void clearCurrentQuery();

// "Record Retrieval Error" on `table` (a read of the store failed).
void retrievalError(const StoreError &e, const QString &table);

// Appends to `rows` one row per stored condition of the current query, in
// the order they were saved.
void RestoreQueryElements(const KVQW_FIELDSQUEUE &fields, ConditionRows &rows);

// Saves the wizard's query: the description asked through
// QueryUi::editQueryDescription, then the query record and its conditions
// written in one transaction (a failure leaves neither). `page` 5 (manual
// entry) empties `rows` and saves a manual query without conditions.
// `queryNo` is the query to overwrite unless `newQuery`. Sets
// QueryStore::QwResponse: 1 saved (the current query is the saved one),
// 2 cancelled (the current query is cleared, its number kept).
void SaveQuery(const KVQW_FIELDSQUEUE &fields, ConditionRows &rows, int page, qint32 queryNo, bool newQuery,
               const QString &queryText, const QString &className);

// Deletes the current query with its conditions in one transaction.
// Returns 0 on success, 1 on failure (said with a message).
int DeleteQueryCascade();

// Rewrites the current query's record. Returns 0 on success, 1 on failure
// (said with a message; a record changed by another station since it was
// read is refused).
int UpdateQueryRecord();

// The description form's delete: asks "Confirm Delete", deletes the current
// query with its conditions, and offers to try again when that fails. Sets
// QwResponse 1 when deleted, 2 when not.
void ConfirmAndDeleteQuery();

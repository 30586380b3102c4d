#pragma once

// The SQL that the repair runs on the damaged file and the new one.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <sqlite3.h>

#include "runtime/storeschema.h" // StoreSchema::quote(): a name quoted for SQL

class SqliteDb;

// A prepared statement of `db`, finalized when it goes; s is null when the
// SQL cannot be prepared.
struct Statement
{
    sqlite3_stmt *s = nullptr;
    Statement(sqlite3 *db, const QByteArray &sql) { sqlite3_prepare_v2(db, sql.constData(), -1, &s, nullptr); }
    ~Statement() { sqlite3_finalize(s); }
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;
    bool ok() const { return s != nullptr; }
};

// A text as an SQL literal ('it''s').
QByteArray literal(const QString &text);

// The problems SQLite's integrity check finds (empty when the file is sound).
QStringList integrityProblems(SqliteDb &db);

// Names (or ids) from a query of one text or number column; what cannot be
// read is left out.
QStringList column(sqlite3 *db, const QByteArray &sql);

// Why a write to `db` failed, in the system's words.
QString writeError(sqlite3 *db);

// A query that reads the record numbers a key index names (the number is in
// every index entry, so the table itself is not read), and whether the key
// leaves records out.
struct IndexScan
{
    QByteArray sql;
    bool partial = false;
};

// The scans of each key index of `table` in `db`.
QList<IndexScan> indexScans(sqlite3 *db, const QString &table);

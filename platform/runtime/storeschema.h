#pragma once

#include "runtime/runtime_export.h"

// Internal to the record store: how a table declaration maps onto SQLite.
//
// A table is an SQLite table of the same name (the empty name becomes "!")
// with the columns "_id" (INTEGER PRIMARY KEY: the record's id and position,
// kept by VACUUM), "_ver" (raised by every update, to see changes by others),
// one column per field (TEXT for strings, INTEGER for the other numbers, no
// declared type for a DECIMAL, whose scaled units the store writes as INTEGER
// and which keeps a value typed in the sqlite3 shell as it was typed; see
// storevalue.h) and the memo column. Tables of earlier builds declare their
// DECIMAL columns INTEGER: they read as before, and rebuilding the keys
// brings them to the columns of this build. Each key is an index named after the
// table and the key ("Products:KEYDESCRIPTION"; files written before keys
// were named this way hold "k<table id>_<n>", which still serves until the
// keys are rebuilt); a key that leaves records out is a partial index whose predicate every read
// in its order repeats. A trigger ("Products:version") raises "_ver" on an
// update that does not (one made in the sqlite3 shell), so that a window
// holding the record before sees that it changed. The catalogue table "varn_tables" holds, per table,
// its number, structure number and the signatures of its layout and keys.

#include "record.h"
#include "schematext.h"
#include "storeconversion.h"

#include <QByteArray>
#include <QList>
#include <QStringList>

namespace StoreSchema {

RUNTIME_EXPORT QByteArray quote(QStringView identifier);
QString sqlTableName(const QString &table);
QByteArray quotedTable(const QString &table);
QString memoColumn(const TableDef &def);

QByteArray createCatalogueSql();
QByteArray selectCatalogueSql();     // ?1 name -> id, structure, layout, keys
QByteArray listCatalogueSql();       // -> name, in creation order
QByteArray insertCatalogueSql();     // ?1 name, ?2 structure, ?3 layout, ?4 keys
QByteArray updateCatalogueKeysSql(); // ?1 keys, ?2 id

// The declared type of a field's column ("TEXT", "INTEGER"; empty for a DECIMAL).
QByteArray columnType(FieldType type);
QByteArray createTableSql(const TableDef &def, const QString &table);
// Copies every row of `from` into `to` (both tables of `def`), every value as stored.
QByteArray copyRowsSql(const TableDef &def, const QString &from, const QString &to);

// Whether the index `name` of `table` is one the store made for a key (named
// after the table and the key, or under an older file's numbering) rather
// than a user's.
bool isKeyIndexName(const QString &name, const QString &table, qint64 tableId);
QString indexName(const TableDef &def, const QString &table, int key);
QString legacyIndexName(qint64 tableId, int key);
QByteArray createIndexSql(const TableDef &def, const QString &table, int key);
QString versionTriggerName(const QString &table);
QByteArray createVersionTriggerSql(const QString &table);
// ?1 the table's name, ?2 the trigger's -> count
QByteArray findVersionTriggerSql();
// The condition a row meets to have an entry in `key`; empty when every row
// has one. Record::inKey() is the same test on a record in memory.
QByteArray keyPredicate(const TableDef &def, int key);

QString layoutSignature(const TableDef &def);
QString keySignature(const TableDef &def);

// What a field's rows are ordered and compared by: its column, or for a
// DECIMAL the column's value (StoreValue::DecimalFunction), so that units the
// store wrote and values typed in the shell sort together, as reading gives them.
QByteArray orderColumn(const TableDef &def, int field);

// "_id", "_ver", the fields in order, then the memo column.
QByteArray selectColumns(const TableDef &def);
inline constexpr int FirstFieldColumn = 2;

// True when a key component of this field compares ignoring case.
inline bool noCaseField(const TableDef &def, const KeyDef &key, int field)
{
    return key.noCase && def.fields.at(field).type == FieldType::String;
}

} // namespace StoreSchema

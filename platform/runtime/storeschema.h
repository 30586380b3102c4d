#pragma once

#include "runtime/runtime_export.h"

// Internal to the record store: how a table declaration maps onto SQLite.
//
// A table is an SQLite table of the same name (the empty name becomes "!")
// with the columns "_id" (INTEGER PRIMARY KEY: the record's id and position,
// kept by VACUUM), "_ver" (raised by every update, to see changes by others),
// one column per field (TEXT for strings, INTEGER for every number, DECIMAL as
// scaled units) and the memo column. Each key is an index named after the
// table and the key ("Products:KEYDESCRIPTION"; files written before keys
// were named this way hold "k<table id>_<n>", which still serves until the
// keys are rebuilt); a key that leaves records out is a partial index whose predicate every read
// in its order repeats. A trigger ("Products:version") raises "_ver" on an
// update that does not (one made in the sqlite3 shell), so that a window
// holding the record before sees that it changed. The catalogue table "varn_tables" holds, per table,
// its number, structure number and the signatures of its layout and keys.

#include "record.h"

#include <QByteArray>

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

QByteArray createTableSql(const TableDef &def, const QString &table);
QString indexName(const TableDef &def, const QString &table, int key);
QString legacyIndexName(qint64 tableId, int key);
QByteArray createIndexSql(const TableDef &def, const QString &table, int key);
QString versionTriggerName(const QString &table);
QByteArray createVersionTriggerSql(const QString &table);
// ?1 the table's name, ?2 the trigger's -> count
QByteArray findVersionTriggerSql();
// The condition a row meets to have an entry in `key`; empty when every row has one.
QByteArray keyPredicate(const TableDef &def, int key);

QString layoutSignature(const TableDef &def);
QString keySignature(const TableDef &def);

// "_id", "_ver", the fields in order, then the memo column.
QByteArray selectColumns(const TableDef &def);
inline constexpr int FirstFieldColumn = 2;

// True when a key component of this field compares ignoring case.
inline bool noCaseField(const TableDef &def, const KeyDef &key, int field)
{
    return key.noCase && def.fields.at(field).type == FieldType::String;
}

} // namespace StoreSchema

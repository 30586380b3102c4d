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

#include <QByteArray>
#include <QList>
#include <QStringList>

struct sqlite3;

class SqliteDb;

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

// A column of a table as SQLite describes it (pragma_table_info).
struct RUNTIME_EXPORT ColumnDecl
{
    QString name;
    QString type; // as declared; empty for none
    bool notNull = false;
    QString defaultValue; // the default's SQL text; empty for none
    int key = 0;          // its place in the table's primary key; 0 for none
};
// The columns of `table` in `db`, in their order; `rc` (when given) gets
// SQLite's result code.
RUNTIME_EXPORT QList<ColumnDecl> tableColumns(sqlite3 *db, const QString &table, int *rc = nullptr);
// The columns the statement `createTable` makes, which must be one that
// makes the table `table` (see makeSchemaObject()); empty when it is not.
RUNTIME_EXPORT QList<ColumnDecl> columnsMadeBy(const QString &table, const QByteArray &createTable);

// A column as the statement that makes its table (as SQLite stores it, with
// the definitions of the columns added since at its end) defines it.
struct RUNTIME_EXPORT ColumnDefinition
{
    QString name;           // empty where it cannot be read (not UTF-8)
    QByteArray text;        // the definition as it stands: "Note TEXT COLLATE NOCASE CHECK(Note <> '')"
    bool generated = false; // a generated column ("AS (...)"): no record holds its values
};
// The column definitions of the stored statement `createTable`, in their
// order, its table constraints (PRIMARY KEY, UNIQUE, CHECK, FOREIGN KEY,
// CONSTRAINT) left out: its column list split at the commas outside quotes,
// brackets and parentheses, comments passed over. Empty when the statement
// holds no whole column list (a quote or parenthesis left open, a
// semicolon inside it, an empty definition).
RUNTIME_EXPORT QList<ColumnDefinition> columnDefinitions(const QByteArray &createTable);
// The line that tells a user of `entry`, one of what a conversion or a
// repair left out: "Left out: <entry>; <where>." (what became of it), or,
// for a user's column made again by its name, type and default (which is
// there, with its values), "Left out: <entry>.".
RUNTIME_EXPORT QString leftOutLine(const QString &entry,
                                   const QString &where = QStringLiteral("it could not be made again"));

// Adds each of `columns` that `table` in `db` lacks from its own definition
// text (ALTER TABLE ... ADD COLUMN, prepared as exactly one statement that
// alters that table and nothing else), so that its type, default,
// collation, constraints and generating expression stay as the user made
// them. One whose definition cannot be made, and that `declared` (the
// columns the table had) holds, is made by its name, declared type and
// default alone, so that its values can be kept; that is said in
// `leftOut`. Any other that cannot be added (a generated column among
// them) is named there ("column <name> of <table> (<why>)").
RUNTIME_EXPORT void addColumns(sqlite3 *db, const QString &table, const QList<ColumnDefinition> &columns,
                               const QList<ColumnDecl> &declared, QStringList *leftOut);

// How a table's columns stand against those this build's statement for it
// makes (the one place that knows the earlier layout): the same (columns a
// user added beside them are the user's), convertible - every column there
// as this build declares it or as an earlier build did (a DECIMAL declared
// INTEGER), and any that is missing dropped by a user (the columns left in
// their order, those a user added after them) - or other (a column
// declared otherwise, one in the place of a missing one, or none that can
// be read: not this program's, or a damaged definition).
struct RUNTIME_EXPORT LayoutCheck
{
    enum Fit { Same, Convertible, Other };
    Fit fit = Same;
    QStringList integerDecimals; // columns an earlier build declared INTEGER
    QStringList missing;         // columns of the statement the table lacks
    QStringList added;           // columns of the table the statement does not make
};
RUNTIME_EXPORT LayoutCheck checkLayout(const QList<ColumnDecl> &have, const QList<ColumnDecl> &wanted);

// Makes in `db` the object that a schema row of a file (sqlite_master's
// `type`, `name` and `sql`) describes: `sql` is prepared as exactly one
// statement, which must create an object of that kind and name in the main
// schema (a table declared AUTOINCREMENT may make SQLite's table of the
// next record numbers, sqlite_sequence, with it), and nothing else of it is
// run (a text that holds a second statement, or makes something else, is
// refused unrun). SQLite's result code; `why` (when given) says what was
// wrong.
RUNTIME_EXPORT int makeSchemaObject(sqlite3 *db, const QString &type, const QString &name, const QByteArray &sql,
                                    QString *why = nullptr);

// Brings `table` to the columns the statement `createTable` makes (this
// build's statement for it, or an example file's): the table is made anew by
// that statement, the columns a user added beside it are made again from
// their definitions in the table's stored statement (see addColumns();
// generated ones too), every row is copied by column name with each value
// as stored (so each reads as before; a column the table lacked takes its
// default), and the table's indexes and triggers are made again from their
// stored statements (see makeSchemaObject()). Views and the triggers on them
// are not touched. An index or trigger that cannot be made again is left out
// and named in `leftOut` ("trigger t (why)"); a user's column whose own
// definition cannot be made again (a collation the program does not have)
// is made by its name, type and default alone and keeps its values, which
// is said there too (a generated column, which holds none, is left out).
// Inside the caller's transaction. SQLite's result code.
RUNTIME_EXPORT int convertTable(SqliteDb &db, const QString &table, const QByteArray &createTable,
                                QStringList *leftOut);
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

#pragma once

#include "runtime/runtime_export.h"

// Internal to the record store: the statements a data file stores for its
// tables, indexes, views and triggers (sqlite_master's text), read and made
// again: a table's columns as SQLite describes them, a column's own
// definition in its table's statement, an object made from its stored
// statement as exactly that object and nothing else.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

struct sqlite3;

namespace StoreSchema {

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
// The columns whose values the records of `table` in `db` hold, in their
// order: those tableColumns() gives and the generated ones declared STORED
// (a VIRTUAL one is in no record).
RUNTIME_EXPORT QList<ColumnDecl> storedColumns(sqlite3 *db, const QString &table);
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
// The column definitions of `createTable` as columnDefinitions() reads them,
// of a statement that damage may have changed (one SQLite cannot read): a
// ')' in a definition that would close the column list where it goes on
// with another definition closes none, and a '(' a definition opened that
// only the list's own last ')' would close opens none; the definitions
// after either are read as they stand.
RUNTIME_EXPORT QList<ColumnDefinition> damagedColumnDefinitions(const QByteArray &createTable);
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

// A user's column made again where its own definition cannot be (a
// collation or function this program does not have, a definition the
// table's stored statement does not hold): by its name, declared type and
// default alone, so that its values are kept. What is said of it in
// `leftOut` (see leftOutLine()).
void addPlainColumn(sqlite3 *db, const QString &table, const ColumnDecl &column, const QString &why,
                    QStringList *leftOut);

} // namespace StoreSchema

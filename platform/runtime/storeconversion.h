#pragma once

#include "runtime/runtime_export.h"

// Internal to the record store: a table of an earlier layout brought to this
// build's columns (the one place that knows the earlier layout), as Build
// and the repair convert it.

#include "schematext.h"

#include <QByteArray>
#include <QList>
#include <QStringList>

#include <functional>

class SqliteDb;

namespace StoreSchema {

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

// Brings `table` to the columns the statement `createTable` makes (this
// build's statement for it, or an example file's): the table is made anew by
// that statement, the columns a user added beside it are made again from
// their definitions in the table's stored statement (see addColumns();
// generated ones too), every row is copied by column name with each value
// as stored (so each reads as before; a column the table lacked takes its
// default), and the table's indexes and triggers are made again from their
// stored statements (see makeSchemaObject()), each once: an index for which
// `remade` (when given) says false is left to the caller to make (Build
// makes the store's key indexes itself). Views and the triggers on them are
// not touched. The old table waits meanwhile under a name no object of the
// file has. An index or trigger that cannot be made again is left out
// and named in `leftOut` ("trigger t (why)"); a user's column whose own
// definition cannot be made again (a collation the program does not have)
// is made by its name, type and default alone and keeps its values, which
// is said there too (a generated column, which holds none, is left out).
// Inside the caller's transaction. SQLite's result code.
RUNTIME_EXPORT int convertTable(SqliteDb &db, const QString &table, const QByteArray &createTable, QStringList *leftOut,
                                const std::function<bool(const QString &)> &remade = {});

} // namespace StoreSchema

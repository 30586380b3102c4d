#pragma once

// What a user added to a data file beside its example file's tables and
// keys (in the sqlite3 shell, say): tables, columns, indexes, views and
// triggers. A repair makes them again in the new file, each from the
// statement the damaged file stores for it (see
// StoreSchema::makeSchemaObject()), and leaves out - naming it - one that
// cannot be made, or that once made would not work there.

#include "sqlitepages.h"

#include "runtime/storeschema.h"

#include <QList>
#include <QString>
#include <QStringList>

struct sqlite3;

// A row of a file's list of its objects (sqlite_master).
struct SchemaRow
{
    QString type, name, table;
    QByteArray sql;
};

// The user's tables of a damaged file and their indexes as the statements
// the file stores for them make them, in a database of their own in memory
// (each made as makeObjects() makes it): the tables' columns, keys and
// indexes read there, whatever of the damaged file's list of objects SQLite
// can no longer read. Any collation a statement names is taken (as binary:
// nothing is ordered here).
class DeclaredTables
{
public:
    explicit DeclaredTables(const QList<SchemaRow> &rows);
    ~DeclaredTables();
    DeclaredTables(const DeclaredTables &) = delete;
    DeclaredTables &operator=(const DeclaredTables &) = delete;

    sqlite3 *handle() const { return m_db; }
    // Whether the statement of `table` made it.
    bool has(const QString &table) const;

private:
    sqlite3 *m_db = nullptr;
};

// The tables of `db` that `exampleTables` does not name (nor the store's
// catalogue, nor SQLite's own), in the order they were made.
QList<SchemaRow> userTables(sqlite3 *db, const QStringList &exampleTables);

// Whether the table `table` of `db` is declared WITHOUT ROWID (as far as
// `db` tells).
bool withoutRowid(sqlite3 *db, const QString &table);

// The indexes, views and triggers of `db` that `exampleNames` does not name,
// in the order they can be made again: the indexes, the views, the
// triggers, each kind in the order it was made.
QList<SchemaRow> userObjects(sqlite3 *db, const QStringList &exampleNames);

// Makes `rows` in `db`, one by one, where each can be made and works there:
// a view that cannot be read, or a trigger that keeps a statement of its
// table or view from being prepared (it writes to a table that is not
// there, say), is dropped again. Returns what was left out, each "<type>
// <name> (<why>)".
QStringList makeObjects(sqlite3 *db, const QList<SchemaRow> &rows);

// The columns a user added to `table`, a table of the example file in
// `db`, by their definitions in its stored statement (see
// StoreSchema::columnDefinitions()): those `example` (the example file's
// columns of it) does not name. Where the table's definition is damaged
// (`damaged`), only those after the example's last column (the statement
// of a table a user altered ends with the columns added), as far as their
// names read, the statement read past its damage (see
// StoreSchema::damagedColumnDefinitions()): of the others, where a record
// holds their values cannot be told.
QList<StoreSchema::ColumnDefinition> userColumns(sqlite3 *db, const QString &table,
                                                 const QList<StoreSchema::ColumnDecl> &example, bool damaged);

// Gives the tables of `to` declared AUTOINCREMENT the next record numbers
// `from` keeps for them (SQLite's sqlite_sequence; read from `pages`, from
// the table's root page `root`, where SQLite cannot read it) where they are
// higher than those of the records copied, so that no record number the
// file once gave is given again. Returns the tables of `to` with records
// whose number `from` does not tell, each with the highest record number
// kept, which SQLite's next number follows.
QList<std::pair<QString, qint64>> carrySequences(sqlite3 *from, sqlite3 *to, const SqlitePages::Reader &pages,
                                                 quint32 root);

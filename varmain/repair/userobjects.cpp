#include "userobjects.h"

#include "pagerecovery.h"
#include "repairsql.h"
#include "runtime/sqlitedb.h"

#include <algorithm>
#include <cstring>
#include <sqlite3.h>

namespace {

// The rows of `db`'s list of its objects that `where` selects (and orders),
// but those `names` names.
QList<SchemaRow> schemaRows(sqlite3 *db, const QByteArray &where, const QStringList &names)
{
    QList<SchemaRow> rows;
    Statement s(db, "SELECT type, name, tbl_name, sql FROM sqlite_master WHERE sql IS NOT NULL AND " + where);
    const auto text
        = [&](int c) { return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s.s, c))); };
    while (s.ok() && sqlite3_step(s.s) == SQLITE_ROW)
        if (!names.contains(text(1), Qt::CaseInsensitive))
            rows.append(SchemaRow{text(0), text(1), text(2), text(3).toUtf8()});
    return rows;
}

// Whether `sql` can be prepared in `db` (it is not run).
bool prepares(sqlite3 *db, const QByteArray &sql)
{
    const Statement s(db, sql);
    return s.ok();
}

// The statements that make SQLite code the triggers of `target` (a table or
// a view): an insert, an update of every column and a delete; none is run.
QList<QByteArray> firingStatements(sqlite3 *db, const QString &target)
{
    const QByteArray t = StoreSchema::quote(target);
    QByteArray sets;
    for (const StoreSchema::ColumnDecl &c : StoreSchema::tableColumns(db, target))
        sets += (sets.isEmpty() ? "" : ", ") + StoreSchema::quote(c.name) + " = " + StoreSchema::quote(c.name);
    QList<QByteArray> statements{"INSERT INTO " + t + " DEFAULT VALUES", "DELETE FROM " + t};
    if (!sets.isEmpty())
        statements << "UPDATE " + t + " SET " + sets;
    return statements;
}

} // namespace

QList<SchemaRow> userTables(sqlite3 *db, const QStringList &exampleTables)
{
    return schemaRows(
        db, "type = 'table' AND name <> 'varn_tables' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY rowid",
        exampleTables);
}

bool withoutRowid(sqlite3 *db, const QString &table)
{
    Statement s(db, "SELECT wr FROM pragma_table_list WHERE schema = 'main' AND name = " + literal(table));
    return s.ok() && sqlite3_step(s.s) == SQLITE_ROW && sqlite3_column_int(s.s, 0) != 0;
}

QList<SchemaRow> userObjects(sqlite3 *db, const QStringList &exampleNames)
{
    return schemaRows(db,
                      "type IN ('index', 'view', 'trigger') ORDER BY CASE type WHEN 'index' THEN 0 WHEN 'view' THEN 1 "
                      "ELSE 2 END, rowid",
                      exampleNames);
}

QStringList makeObjects(sqlite3 *db, const QList<SchemaRow> &rows)
{
    QStringList leftOut;
    for (const SchemaRow &row : rows) {
        // What of the table's statements prepares before the trigger is
        // there must prepare after it too.
        QList<QByteArray> firing;
        if (row.type == QLatin1String("trigger"))
            for (const QByteArray &sql : firingStatements(db, row.table))
                if (prepares(db, sql))
                    firing << sql;
        QString why;
        if (StoreSchema::makeSchemaObject(db, row.type, row.name, row.sql, &why) != SQLITE_OK) {
            leftOut << QStringLiteral("%1 %2 (%3)").arg(row.type, row.name, why);
            continue;
        }
        QByteArray broken;
        if (row.type == QLatin1String("view") && !prepares(db, "SELECT * FROM " + StoreSchema::quote(row.name)))
            broken = "DROP VIEW ";
        for (const QByteArray &sql : std::as_const(firing))
            if (broken.isEmpty() && !prepares(db, sql))
                broken = "DROP TRIGGER ";
        if (broken.isEmpty())
            continue;
        leftOut << QStringLiteral("%1 %2 (%3)").arg(row.type, row.name, SqliteDb::errorMessage(db));
        Statement drop(db, broken + StoreSchema::quote(row.name));
        if (drop.ok())
            sqlite3_step(drop.s);
    }
    return leftOut;
}

QList<StoreSchema::ColumnDefinition> userColumns(sqlite3 *db, const QString &table,
                                                 const QList<StoreSchema::ColumnDecl> &example, bool damaged)
{
    QByteArray stored;
    Statement s(db, "SELECT sql FROM sqlite_master WHERE type = 'table' AND name = " + literal(table));
    if (s.ok() && sqlite3_step(s.s) == SQLITE_ROW)
        stored = QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(s.s, 0)), sqlite3_column_bytes(s.s, 0));
    // A statement that is damaged is read past the damage.
    const QList<StoreSchema::ColumnDefinition> all
        = damaged ? StoreSchema::damagedColumnDefinitions(stored) : StoreSchema::columnDefinitions(stored);
    const auto inExample = [&](const QString &name) {
        return std::any_of(example.cbegin(), example.cend(), [&](const StoreSchema::ColumnDecl &c) {
            return c.name.compare(name, Qt::CaseInsensitive) == 0;
        });
    };
    QList<StoreSchema::ColumnDefinition> added;
    qsizetype from = 0;
    if (damaged) {
        from = -1;
        for (qsizetype i = 0; i < all.size() && !example.isEmpty(); ++i)
            if (all[i].name.compare(example.last().name, Qt::CaseInsensitive) == 0)
                from = i + 1;
    }
    for (qsizetype i = from; from >= 0 && i < all.size(); ++i) {
        if (damaged && (all[i].name.isEmpty() || inExample(all[i].name)))
            break;
        if (!inExample(all[i].name))
            added << all[i];
    }
    return added;
}

QList<std::pair<QString, qint64>> carrySequences(sqlite3 *from, sqlite3 *to, const SqlitePages::Reader &pages,
                                                 quint32 root)
{
    QHash<QString, qint64> next;
    Statement sequences(from, "SELECT name, seq FROM sqlite_sequence");
    int rc = SQLITE_ERROR;
    while (sequences.ok() && (rc = sqlite3_step(sequences.s)) == SQLITE_ROW)
        next.insert(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(sequences.s, 0))),
                    sqlite3_column_int64(sequences.s, 1));
    if (rc != SQLITE_DONE) {
        // Its rows (name, next number) as its pages hold them.
        const int encoding = pages.geometry().encoding;
        for (const quint32 leaf : pages.tableTree(root).leaves.keys())
            for (const SqlitePages::LeafCell &cell : pages.tableLeafCells(leaf)) {
                if (!cell.values || cell.cut || cell.values->size() != 2
                    || cell.values->at(1).kind != SqlitePages::Value::Integer)
                    continue;
                if (const std::optional<QString> name = cell.values->at(0).kind == SqlitePages::Value::Text
                                                            ? PageRecovery::text(cell.values->at(0).bytes, encoding)
                                                            : std::nullopt)
                    next.insert(*name, std::max(next.value(*name), cell.values->at(1).integer));
            }
    }
    Statement carry(to, "UPDATE sqlite_sequence SET seq = ?2 WHERE name = ?1 AND seq < ?2");
    Statement add(to, "INSERT INTO sqlite_sequence(name, seq) SELECT ?1, ?2 WHERE NOT EXISTS (SELECT 1 FROM "
                      "sqlite_sequence WHERE name = ?1) AND EXISTS (SELECT 1 FROM sqlite_master WHERE type = "
                      "'table' AND name = ?1)");
    for (auto it = next.cbegin(); carry.ok() && add.ok() && it != next.cend(); ++it) {
        for (sqlite3_stmt *s : {carry.s, add.s}) {
            const QByteArray name = it.key().toUtf8();
            sqlite3_bind_text(s, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
            sqlite3_bind_int64(s, 2, it.value());
            sqlite3_step(s);
            sqlite3_reset(s);
        }
    }
    QList<std::pair<QString, qint64>> rebuilt;
    Statement copied(to, "SELECT name, seq FROM sqlite_sequence ORDER BY name");
    while (copied.ok() && sqlite3_step(copied.s) == SQLITE_ROW) {
        const QString name = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(copied.s, 0)));
        if (!next.contains(name))
            rebuilt.append({name, sqlite3_column_int64(copied.s, 1)});
    }
    return rebuilt;
}

namespace {

// Takes any collation a statement names, as binary.
void anyCollation(void *, sqlite3 *db, int encoding, const char *name)
{
    sqlite3_create_collation(db, name, encoding, nullptr, [](void *, int na, const void *a, int nb, const void *b) {
        const int c = std::memcmp(a, b, size_t(std::min(na, nb)));
        return c != 0 ? c : na - nb;
    });
}

} // namespace

DeclaredTables::DeclaredTables(const QList<SchemaRow> &rows)
{
    if (sqlite3_open_v2(":memory:", &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
        return;
    sqlite3_collation_needed(m_db, nullptr, anyCollation);
    for (const SchemaRow &row : rows)
        if (row.type == QLatin1String("table") || row.type == QLatin1String("index"))
            (void)StoreSchema::makeSchemaObject(m_db, row.type, row.name, row.sql);
}

DeclaredTables::~DeclaredTables() { sqlite3_close(m_db); }

bool DeclaredTables::has(const QString &table) const { return !StoreSchema::tableColumns(m_db, table).isEmpty(); }

#include "storeschema.h"

#include "storevalue.h"
#include "upper.h"

namespace StoreSchema {

namespace {

QByteArray column(const TableDef &def, int field) { return quote(def.fields.at(field).name); }

char typeLetter(FieldType t)
{
    switch (t) {
    case FieldType::String: return 'S';
    case FieldType::Decimal: return 'D';
    case FieldType::Long: return 'L';
    case FieldType::Short: return 'H';
    case FieldType::UShort: return 'U';
    case FieldType::Byte: return 'B';
    case FieldType::Date: return 'T';
    }
    return '?';
}

} // namespace

QByteArray quote(QStringView identifier)
{
    QByteArray q = identifier.toUtf8();
    q.replace('"', "\"\"");
    return '"' + q + '"';
}

QString sqlTableName(const QString &table) { return table.isEmpty() ? QStringLiteral("!") : table; }

QByteArray quotedTable(const QString &table) { return quote(sqlTableName(table)); }

QString memoColumn(const TableDef &def) { return def.memoName.isEmpty() ? QStringLiteral("Memo") : def.memoName; }

QByteArray createCatalogueSql()
{
    return "CREATE TABLE IF NOT EXISTS varn_tables(id INTEGER PRIMARY KEY, "
           "name TEXT NOT NULL UNIQUE COLLATE NOCASE, structure INTEGER NOT NULL, "
           "layout TEXT NOT NULL, keys TEXT NOT NULL)";
}

QByteArray selectCatalogueSql() { return "SELECT id, structure, layout, keys FROM varn_tables WHERE name = ?1"; }

QByteArray listCatalogueSql() { return "SELECT name FROM varn_tables ORDER BY id"; }

QByteArray insertCatalogueSql()
{
    return "INSERT INTO varn_tables(name, structure, layout, keys) VALUES(?1, ?2, ?3, ?4)";
}

QByteArray updateCatalogueKeysSql() { return "UPDATE varn_tables SET keys = ?1 WHERE id = ?2"; }

QByteArray columnType(FieldType type)
{
    switch (type) {
    case FieldType::String: return "TEXT";
    case FieldType::Decimal: return QByteArray(); // keeps what is written, as written
    case FieldType::Long:
    case FieldType::Short:
    case FieldType::UShort:
    case FieldType::Byte:
    case FieldType::Date: break;
    }
    return "INTEGER";
}

QByteArray createTableSql(const TableDef &def, const QString &table)
{
    QByteArray sql
        = "CREATE TABLE " + quotedTable(table) + "(\"_id\" INTEGER PRIMARY KEY, \"_ver\" INTEGER NOT NULL DEFAULT 1";
    for (int i = 0; i < def.fields.size(); ++i) {
        const FieldType type = def.fields[i].type;
        sql += ", " + column(def, i);
        if (const QByteArray declared = columnType(type); !declared.isEmpty())
            sql += ' ' + declared;
        sql += type == FieldType::String ? " NOT NULL DEFAULT ''" : " NOT NULL DEFAULT 0";
    }
    if (def.hasMemo())
        sql += ", " + quote(memoColumn(def)) + " TEXT NOT NULL DEFAULT ''";
    return sql + ')';
}

QByteArray copyRowsSql(const TableDef &def, const QString &from, const QString &to)
{
    const QByteArray columns = selectColumns(def);
    return "INSERT INTO " + quotedTable(to) + '(' + columns + ") SELECT " + columns + " FROM " + quotedTable(from)
           + " ORDER BY \"_id\"";
}

bool isKeyIndexName(const QString &name, const QString &table, qint64 tableId)
{
    if (name.startsWith(sqlTableName(table) + u':', Qt::CaseInsensitive))
        return true;
    const QString legacy = QStringLiteral("k%1_").arg(tableId);
    if (!name.startsWith(legacy))
        return false;
    bool number = false;
    name.mid(legacy.size()).toInt(&number);
    return number;
}

QByteArray orderColumn(const TableDef &def, int field)
{
    const FieldDef &f = def.fields.at(field);
    if (f.type != FieldType::Decimal)
        return column(def, field);
    return QByteArray(StoreValue::DecimalFunction) + '(' + column(def, field) + ", " + QByteArray::number(f.size) + ", "
           + QByteArray::number(f.places) + ')';
}

QString indexName(const TableDef &def, const QString &table, int key)
{
    return sqlTableName(table) + u':' + def.keys.at(key).name;
}

QString legacyIndexName(qint64 tableId, int key) { return QStringLiteral("k%1_%2").arg(tableId).arg(key); }

QByteArray createIndexSql(const TableDef &def, const QString &table, int key)
{
    const KeyDef &k = def.keys.at(key);
    QByteArray sql = k.unique ? "CREATE UNIQUE INDEX " : "CREATE INDEX ";
    sql += quote(indexName(def, table, key)) + " ON " + quotedTable(table) + '(';
    for (int i = 0; i < k.fields.size(); ++i) {
        if (i)
            sql += ", ";
        sql += column(def, k.fields[i]);
        if (noCaseField(def, k, k.fields[i]))
            sql += QByteArray(" COLLATE ") + RuntimeUpperCollation;
    }
    sql += ')';
    const QByteArray where = keyPredicate(def, key);
    if (!where.isEmpty())
        sql += " WHERE " + where;
    return sql;
}

QString versionTriggerName(const QString &table) { return sqlTableName(table) + QStringLiteral(":version"); }

QByteArray createVersionTriggerSql(const QString &table)
{
    // The store's own updates raise "_ver" themselves and skip the body.
    // SQLite does not run triggers from a trigger's own statements unless
    // recursive triggers are on, which nothing here turns on.
    const QByteArray t = quotedTable(table);
    return "CREATE TRIGGER IF NOT EXISTS " + quote(versionTriggerName(table)) + " AFTER UPDATE ON " + t
           + " FOR EACH ROW WHEN NEW.\"_ver\" IS OLD.\"_ver\" BEGIN UPDATE " + t
           + " SET \"_ver\" = OLD.\"_ver\" + 1 WHERE \"_id\" = NEW.\"_id\"; END";
}

QByteArray findVersionTriggerSql()
{
    return "SELECT count(*) FROM sqlite_master WHERE type = 'trigger' AND tbl_name = ?1 COLLATE NOCASE "
           "AND name = ?2";
}

QByteArray keyPredicate(const TableDef &def, int key)
{
    const KeyDef &k = def.keys.at(key);
    QByteArray p;
    if (k.excludeBlanks && !k.fields.isEmpty()) {
        p = "(";
        for (int i = 0; i < k.fields.size(); ++i) {
            if (i)
                p += " OR ";
            const int f = k.fields[i];
            p += column(def, f) + (def.fields[f].type == FieldType::String ? " <> ''" : " <> 0");
        }
        p += ')';
    }
    if (k.excludeZero && !k.fields.isEmpty()) {
        if (!p.isEmpty())
            p += " AND ";
        const int f = k.fields.first();
        p += '(' + column(def, f) + (def.fields[f].type == FieldType::String ? " <> '')" : " <> 0)");
    }
    return p;
}

QString layoutSignature(const TableDef &def)
{
    QString s;
    for (const FieldDef &f : def.fields) {
        s += runtimeUpper(f.name) + u' ' + QLatin1Char(typeLetter(f.type));
        if (f.type == FieldType::String || f.type == FieldType::Decimal)
            s += QString::number(f.size);
        if (f.type == FieldType::Decimal)
            s += u'.' + QString::number(f.places);
        s += u';';
    }
    if (def.hasMemo())
        s += QStringLiteral("#MEMO ") + QString::number(def.memoSize);
    return s;
}

QString keySignature(const TableDef &def)
{
    QString s;
    for (const KeyDef &k : def.keys) {
        s += runtimeUpper(k.name) + u'(';
        for (int i = 0; i < k.fields.size(); ++i)
            s += (i ? QStringLiteral(",") : QString()) + QString::number(k.fields[i]);
        s += u')';
        s += k.unique ? u'u' : u'd';
        s += k.noCase ? u'i' : u'c';
        s += k.excludeBlanks ? u'b' : u'-';
        s += k.excludeZero ? u'z' : u'-';
        s += u';';
    }
    return s;
}

QByteArray selectColumns(const TableDef &def)
{
    QByteArray sql = "\"_id\", \"_ver\"";
    for (int i = 0; i < def.fields.size(); ++i)
        sql += ", " + column(def, i);
    if (def.hasMemo())
        sql += ", " + quote(memoColumn(def));
    return sql;
}

} // namespace StoreSchema

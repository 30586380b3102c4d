#include "storeschema.h"

#include "sqlitedb.h"
#include "storevalue.h"
#include "upper.h"

#include <QStringDecoder>
#include <algorithm>
#include <memory>
#include <optional>
#include <sqlite3.h>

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

QList<ColumnDecl> tableColumns(sqlite3 *db, const QString &table, int *rc)
{
    QList<ColumnDecl> columns;
    SqliteStatement s(db, "SELECT name, type, \"notnull\", dflt_value, pk FROM pragma_table_info(?1) ORDER BY cid");
    s.bindText(1, table);
    int r = s.isValid() ? SQLITE_OK : s.prepareResult();
    while (r == SQLITE_OK && (r = s.step()) == SQLITE_ROW) {
        columns.append(
            ColumnDecl{s.columnText(0), s.columnText(1), s.columnInt(2) != 0, s.columnText(3), int(s.columnInt(4))});
        r = SQLITE_OK;
    }
    if (rc)
        *rc = r == SQLITE_DONE ? SQLITE_OK : r;
    return columns;
}

QList<ColumnDecl> columnsMadeBy(const QString &table, const QByteArray &createTable)
{
    sqlite3 *db = nullptr;
    QList<ColumnDecl> columns;
    if (sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) == SQLITE_OK
        && makeSchemaObject(db, QStringLiteral("table"), table, createTable) == SQLITE_OK)
        columns = tableColumns(db, table);
    sqlite3_close(db);
    return columns;
}

LayoutCheck checkLayout(const QList<ColumnDecl> &have, const QList<ColumnDecl> &wanted)
{
    LayoutCheck check;
    const auto same = [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) == 0; };
    const auto find = [&](const QList<ColumnDecl> &in, const QString &name) {
        return std::find_if(in.cbegin(), in.cend(), [&](const ColumnDecl &c) { return same(c.name, name); });
    };
    // A table whose columns cannot be read is none of this build's.
    bool other = have.isEmpty();
    for (const ColumnDecl &w : wanted) {
        const auto h = find(have, w.name);
        if (h == have.cend()) {
            check.missing << w.name;
            continue;
        }
        const bool rest = h->notNull == w.notNull && h->defaultValue == w.defaultValue && h->key == w.key;
        if (rest && same(h->type, w.type))
            continue;
        // An earlier build declared a DECIMAL (of no declared type now) INTEGER.
        if (rest && w.type.isEmpty() && same(h->type, QStringLiteral("INTEGER")))
            check.integerDecimals << w.name;
        else
            other = true;
    }
    for (const ColumnDecl &h : have)
        if (find(wanted, h.name) == wanted.cend())
            check.added << h.name;
    // A column a user dropped leaves the others in their order, and a
    // column a user adds comes after them all: a column of another name in
    // the place of a missing one is a definition not this program's.
    if (!check.missing.isEmpty()) {
        qsizetype lastWanted = -1, next = 0;
        for (qsizetype i = 0; i < have.size(); ++i) {
            const auto w = find(wanted, have[i].name);
            if (w == wanted.cend())
                continue;
            const qsizetype at = w - wanted.cbegin();
            other = other || at < next;
            next = at + 1;
            lastWanted = i;
        }
        for (qsizetype i = 0; i < lastWanted; ++i)
            other = other || find(wanted, have[i].name) == wanted.cend();
    }
    check.fit = other                                                        ? LayoutCheck::Other
                : check.missing.isEmpty() && check.integerDecimals.isEmpty() ? LayoutCheck::Same
                                                                             : LayoutCheck::Convertible;
    return check;
}

namespace {

// A token of SQL text: its bytes [begin, end) and what it is: 'w' a word (a
// keyword, a name or a number), 'q' a quoted name, 's' a string, one of
// "(),;" itself, or 'o' any other character.
struct Token
{
    qsizetype begin = 0, end = 0;
    char kind = 'o';
};

bool wordByte(char c)
{
    const auto u = uchar(c);
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_' || u == '$'
           || u >= 0x80;
}

// The tokens of `sql`, blanks and comments left out; nullopt where a quote,
// bracket or comment is left open.
std::optional<QList<Token>> tokens(const QByteArray &sql)
{
    QList<Token> found;
    const qsizetype n = sql.size();
    for (qsizetype i = 0; i < n;) {
        const char c = sql[i];
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
            ++i;
        } else if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
            i = sql.indexOf('\n', i);
            i = i < 0 ? n : i + 1;
        } else if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
            const qsizetype close = sql.indexOf("*/", i + 2);
            if (close < 0)
                return std::nullopt;
            i = close + 2;
        } else if (c == '\'' || c == '"' || c == '`' || c == '[') {
            // A quote is doubled inside; a bracket holds no other.
            const char close = c == '[' ? ']' : c;
            qsizetype at = i + 1;
            while ((at = sql.indexOf(close, at)) >= 0 && close != ']' && at + 1 < n && sql[at + 1] == close)
                at += 2;
            if (at < 0)
                return std::nullopt;
            found << Token{i, at + 1, c == '\'' ? 's' : 'q'};
            i = at + 1;
        } else if (c == '(' || c == ')' || c == ',' || c == ';') {
            found << Token{i, i + 1, c};
            ++i;
        } else if (wordByte(c)) {
            qsizetype at = i;
            while (at < n && wordByte(sql[at]))
                ++at;
            found << Token{i, at, 'w'};
            i = at;
        } else {
            found << Token{i, i + 1, 'o'};
            ++i;
        }
    }
    return found;
}

bool isWord(const QByteArray &sql, const Token &t, const char *word)
{
    return t.kind == 'w'
           && QByteArrayView(sql).sliced(t.begin, t.end - t.begin).compare(word, Qt::CaseInsensitive) == 0;
}

// The name a token gives: a quoted one without its quotes (a doubled quote
// made one); empty when it is not UTF-8.
QString nameOf(const QByteArray &sql, const Token &t)
{
    QByteArray name = sql.mid(t.begin, t.end - t.begin);
    if (t.kind != 'w') {
        const char quote = name.front();
        name = name.mid(1, name.size() - 2);
        if (quote != '[')
            name.replace(QByteArray(2, quote), QByteArray(1, quote));
    }
    QStringDecoder decode(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString text = decode(name);
    return decode.hasError() ? QString() : text;
}

// The definition `sql` holds in its tokens [from, to): nullopt for a table
// constraint.
std::optional<ColumnDefinition> definitionOf(const QByteArray &sql, const QList<Token> &t, qsizetype from, qsizetype to)
{
    for (const char *constraint : {"CONSTRAINT", "PRIMARY", "UNIQUE", "CHECK", "FOREIGN"})
        if (isWord(sql, t[from], constraint))
            return std::nullopt;
    ColumnDefinition column;
    if (t[from].kind == 'w' || t[from].kind == 'q' || t[from].kind == 's')
        column.name = nameOf(sql, t[from]);
    column.text = sql.mid(t[from].begin, t[to - 1].end - t[from].begin);
    int depth = 0;
    for (qsizetype i = from + 1; i < to; ++i) {
        depth += t[i].kind == '(' ? 1 : t[i].kind == ')' ? -1 : 0;
        column.generated
            = column.generated || (depth == 0 && (isWord(sql, t[i], "AS") || isWord(sql, t[i], "GENERATED")));
    }
    return column;
}

} // namespace

QList<ColumnDefinition> columnDefinitions(const QByteArray &createTable)
{
    const std::optional<QList<Token>> found = tokens(createTable);
    if (!found)
        return {};
    const QList<Token> &t = *found;
    qsizetype open = 0;
    while (open < t.size() && t[open].kind != '(' && t[open].kind != ';')
        ++open;
    QList<ColumnDefinition> columns;
    int depth = 0;
    qsizetype from = open + 1;
    for (qsizetype i = open; i < t.size(); ++i) {
        const char kind = t[i].kind;
        if (kind == ';')
            return {};
        depth += kind == '(' ? 1 : kind == ')' ? -1 : 0;
        const bool ends = (depth == 1 && kind == ',') || (depth == 0 && kind == ')');
        if (!ends || i == open)
            continue;
        if (i == from)
            return {}; // an empty definition
        if (const std::optional<ColumnDefinition> column = definitionOf(createTable, t, from, i))
            columns << *column;
        from = i + 1;
        if (depth == 0)
            return columns;
    }
    return {};
}

namespace {

int createCode(const QString &type)
{
    if (type == QLatin1String("table"))
        return SQLITE_CREATE_TABLE;
    if (type == QLatin1String("index"))
        return SQLITE_CREATE_INDEX;
    if (type == QLatin1String("view"))
        return SQLITE_CREATE_VIEW;
    if (type == QLatin1String("trigger"))
        return SQLITE_CREATE_TRIGGER;
    return -1;
}

// What a statement being prepared makes or alters, as SQLite's authorizer
// tells it.
struct Creates
{
    int count = 0;
    int code = 0;
    QString name;
};

int noteCreate(void *p, int code, const char *what, const char *table, const char *, const char *)
{
    switch (code) {
    case SQLITE_CREATE_INDEX:
    case SQLITE_CREATE_TABLE:
    case SQLITE_CREATE_TEMP_INDEX:
    case SQLITE_CREATE_TEMP_TABLE:
    case SQLITE_CREATE_TEMP_TRIGGER:
    case SQLITE_CREATE_TEMP_VIEW:
    case SQLITE_CREATE_TRIGGER:
    case SQLITE_CREATE_VIEW:
    case SQLITE_CREATE_VTABLE:
    case SQLITE_ALTER_TABLE: {
        // A table's UNIQUE and PRIMARY KEY constraints make its own indexes,
        // and the first table declared AUTOINCREMENT SQLite's table of the
        // next record numbers.
        if (code == SQLITE_CREATE_INDEX && what && qstrncmp(what, "sqlite_autoindex_", 17) == 0)
            break;
        if (code == SQLITE_CREATE_TABLE && what && qstricmp(what, "sqlite_sequence") == 0)
            break;
        auto *creates = static_cast<Creates *>(p);
        ++creates->count;
        creates->code = code;
        // Of a table altered: its database, then its name.
        const char *name = code == SQLITE_ALTER_TABLE ? table : what;
        creates->name = QString::fromUtf8(name ? name : "");
        break;
    }
    default: break;
    }
    return SQLITE_OK;
}

using PreparedStatement = std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt *)>;

// `sql` prepared in `db` as exactly one statement, what it makes or alters
// noted in `creates`; null (with `why` saying why) when it cannot be
// prepared, or when the text holds no statement or more than one.
PreparedStatement prepareOne(sqlite3 *db, const QByteArray &sql, Creates *creates, QString *why)
{
    sqlite3_stmt *s = nullptr;
    const char *tail = nullptr;
    sqlite3_set_authorizer(db, noteCreate, creates);
    const int rc = sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &s, &tail);
    sqlite3_set_authorizer(db, nullptr, nullptr);
    PreparedStatement statement(s, sqlite3_finalize);
    if (rc != SQLITE_OK) {
        *why = SqliteDb::errorMessage(db);
        return statement;
    }
    if (!s) {
        *why = QStringLiteral("its stored text holds no statement");
        return statement;
    }
    // What follows the statement is nothing but blanks and comments: SQLite
    // prepares no statement of it.
    const qsizetype rest = sql.constData() + sql.size() - tail;
    if (rest > 0) {
        sqlite3_stmt *next = nullptr;
        const int nextRc = sqlite3_prepare_v2(db, tail, int(rest), &next, nullptr);
        sqlite3_finalize(next);
        if (nextRc != SQLITE_OK || next) {
            *why = QStringLiteral("its stored text holds more than one statement");
            statement.reset();
        }
    }
    return statement;
}

} // namespace

int makeSchemaObject(sqlite3 *db, const QString &type, const QString &name, const QByteArray &sql, QString *why)
{
    QString reason;
    Creates creates;
    int rc = SQLITE_ERROR;
    if (const PreparedStatement s = prepareOne(db, sql, &creates, &reason); !s) {
    } else if (creates.count != 1 || creates.code != createCode(type)
               || creates.name.compare(name, Qt::CaseInsensitive) != 0) {
        reason = QStringLiteral("its stored statement does not make the %1 %2").arg(type, name);
    } else if ((rc = sqlite3_step(s.get())) == SQLITE_DONE) {
        return SQLITE_OK;
    } else {
        reason = SqliteDb::errorMessage(db);
    }
    if (why)
        *why = reason;
    return rc == SQLITE_ROW ? SQLITE_ERROR : rc;
}

namespace {

// Adds the column `definition` to `table` as one statement that alters that
// table alone. Why it cannot be added; empty when it was.
QString addColumn(sqlite3 *db, const QString &table, const QByteArray &definition)
{
    QString why;
    Creates alters;
    if (const PreparedStatement s
        = prepareOne(db, "ALTER TABLE " + quote(table) + " ADD COLUMN " + definition, &alters, &why);
        !s) {
    } else if (alters.count != 1 || alters.code != SQLITE_ALTER_TABLE
               || alters.name.compare(table, Qt::CaseInsensitive) != 0) {
        why = QStringLiteral("its definition does more than add a column");
    } else if (sqlite3_step(s.get()) == SQLITE_DONE) {
        return {};
    } else {
        why = SqliteDb::errorMessage(db);
    }
    return why.isEmpty() ? QStringLiteral("it cannot be added") : why;
}

// How an entry of a list of what was left out ends where a user's column
// was made again by its name, type and default: the column is there.
const QString keepsItsValues = QStringLiteral(" and keeps its values");

// A user's column made again where its own definition cannot be (a
// collation or function this program does not have, a definition the
// table's stored statement does not hold): by its name, declared type and
// default alone, so that its values are kept. What is said of it in
// `leftOut`.
void addPlainColumn(sqlite3 *db, const QString &table, const ColumnDecl &column, const QString &why,
                    QStringList *leftOut)
{
    QByteArray plain = quote(column.name);
    if (!column.type.isEmpty())
        plain += ' ' + column.type.toUtf8();
    if (!column.defaultValue.isEmpty())
        plain += " DEFAULT " + column.defaultValue.toUtf8();
    const QString again = addColumn(db, table, plain);
    if (!leftOut)
        return;
    if (again.isEmpty())
        *leftOut << QStringLiteral("the definition of column %1 of %2 (%3); the column is made as %4")
                            .arg(column.name, table, why, QString::fromUtf8(plain))
                        + keepsItsValues;
    else
        *leftOut << QStringLiteral("column %1 of %2 (%3)").arg(column.name, table, why);
}

} // namespace

QString leftOutLine(const QString &entry, const QString &where)
{
    return entry.endsWith(keepsItsValues) ? QStringLiteral("Left out: %1.").arg(entry)
                                          : QStringLiteral("Left out: %1; %2.").arg(entry, where);
}

void addColumns(sqlite3 *db, const QString &table, const QList<ColumnDefinition> &columns,
                const QList<ColumnDecl> &declared, QStringList *leftOut)
{
    const QList<ColumnDecl> there = tableColumns(db, table);
    const auto find = [](const QList<ColumnDecl> &in, const QString &name) {
        return std::find_if(in.cbegin(), in.cend(),
                            [&](const ColumnDecl &c) { return c.name.compare(name, Qt::CaseInsensitive) == 0; });
    };
    for (const ColumnDefinition &c : columns) {
        if (find(there, c.name) != there.cend())
            continue;
        const QString why = addColumn(db, table, c.text);
        if (why.isEmpty())
            continue;
        // A generated column holds no values of its own to keep.
        if (const auto d = find(declared, c.name); !c.generated && d != declared.cend())
            addPlainColumn(db, table, *d, why, leftOut);
        else if (leftOut)
            *leftOut << QStringLiteral("column %1 of %2 (%3)")
                            .arg(c.name.isEmpty() ? QString::fromUtf8(c.text) : c.name, table, why);
    }
}

int convertTable(SqliteDb &db, const QString &table, const QByteArray &createTable, QStringList *leftOut)
{
    // SQLite cannot change a column's type in place: the rows move to a new
    // table made by the statement, which takes the old one's name. The old
    // table waits under another name meanwhile; renamed as SQLite renamed
    // before version 3.25, so that the views that read the table (and the
    // triggers on them) are neither rewritten nor checked while it is away:
    // they read the new table under the same name once it is there.
    struct Stored
    {
        QString type, name;
        QByteArray sql;
    };
    QList<Stored> objects;
    QByteArray made; // the table's stored statement, with the columns added since
    int rc;
    {
        SqliteStatement s(db.handle(),
                          "SELECT type, name, sql FROM sqlite_master WHERE type IN ('table', 'index', "
                          "'trigger') AND sql IS NOT NULL AND tbl_name = ?1 COLLATE NOCASE ORDER BY rowid");
        s.bindText(1, table);
        while ((rc = s.step()) == SQLITE_ROW) {
            int bytes = 0;
            const char *sql = s.columnUtf8(2, &bytes);
            if (s.columnText(0) == QLatin1String("table"))
                made = QByteArray(sql, bytes);
            else
                objects.append(Stored{s.columnText(0), s.columnText(1), QByteArray(sql, bytes)});
        }
        if (rc != SQLITE_DONE)
            return rc;
    }
    const QList<ColumnDecl> had = tableColumns(db.handle(), table, &rc);
    if (rc != SQLITE_OK)
        return rc;
    const QByteArray waiting = quote(table + QStringLiteral(":converted"));
    rc = db.exec("DROP TABLE IF EXISTS " + waiting);
    if (rc == SQLITE_OK)
        rc = db.exec("PRAGMA legacy_alter_table = ON");
    if (rc == SQLITE_OK) {
        rc = db.exec("ALTER TABLE " + quote(table) + " RENAME TO " + waiting);
        const int off = db.exec("PRAGMA legacy_alter_table = OFF");
        rc = rc == SQLITE_OK ? off : rc;
    }
    if (rc == SQLITE_OK)
        rc = makeSchemaObject(db.handle(), QStringLiteral("table"), table, createTable);
    // The columns a user added beside the statement's, each made again from
    // its own definition, then every row (a generated column holds none).
    QList<ColumnDecl> now;
    if (rc == SQLITE_OK) {
        const QList<ColumnDecl> there = tableColumns(db.handle(), table);
        const QList<ColumnDefinition> userColumns = columnDefinitions(made);
        addColumns(db.handle(), table, userColumns, had, leftOut);
        const auto defined = [&](const QString &name) {
            return std::any_of(there.cbegin(), there.cend(),
                               [&](const ColumnDecl &c) { return c.name.compare(name, Qt::CaseInsensitive) == 0; })
                   || std::any_of(userColumns.cbegin(), userColumns.cend(), [&](const ColumnDefinition &c) {
                          return c.name.compare(name, Qt::CaseInsensitive) == 0;
                      });
        };
        for (const ColumnDecl &c : had)
            if (!defined(c.name))
                addPlainColumn(db.handle(), table, c,
                               QStringLiteral("its definition cannot be read from the table's stored statement"),
                               leftOut);
        now = tableColumns(db.handle(), table, &rc);
    }
    const auto has = [&](const QString &name) {
        return std::any_of(now.cbegin(), now.cend(),
                           [&](const ColumnDecl &c) { return c.name.compare(name, Qt::CaseInsensitive) == 0; });
    };
    QByteArray columns;
    for (const ColumnDecl &c : had)
        if (has(c.name))
            columns += (columns.isEmpty() ? "" : ", ") + quote(c.name);
    if (rc == SQLITE_OK)
        rc = db.exec("INSERT INTO " + quote(table) + '(' + columns + ") SELECT " + columns + " FROM " + waiting
                     + " ORDER BY rowid");
    if (rc == SQLITE_OK)
        rc = db.exec("DROP TABLE " + waiting);
    QString why;
    for (const Stored &o : std::as_const(objects))
        if (rc == SQLITE_OK && makeSchemaObject(db.handle(), o.type, o.name, o.sql, &why) != SQLITE_OK && leftOut)
            *leftOut << QStringLiteral("%1 %2 (%3)").arg(o.type, o.name, why);
    if (rc == SQLITE_OK)
        rc = db.exec(createVersionTriggerSql(table));
    return rc;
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

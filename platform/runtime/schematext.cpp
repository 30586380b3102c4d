#include "schematext.h"

#include "sqlitedb.h"
#include "storeschema.h"

#include <QStringDecoder>
#include <algorithm>
#include <memory>
#include <optional>
#include <sqlite3.h>

namespace StoreSchema {

namespace {

// The columns of `table` in `db` of the kinds `hidden` lists, as SQLite's
// table_xinfo tells them: 0 a plain column, 2 a generated one declared
// VIRTUAL, 3 one declared STORED.
QList<ColumnDecl> describedColumns(sqlite3 *db, const QString &table, const char *hidden, int *rc)
{
    QList<ColumnDecl> columns;
    SqliteStatement s(db, QByteArray("SELECT name, type, \"notnull\", dflt_value, pk FROM pragma_table_xinfo(?1) "
                                     "WHERE hidden IN (")
                              + hidden + ") ORDER BY cid");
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

} // namespace

QList<ColumnDecl> tableColumns(sqlite3 *db, const QString &table, int *rc)
{
    return describedColumns(db, table, "0", rc);
}

QList<ColumnDecl> storedColumns(sqlite3 *db, const QString &table)
{
    return describedColumns(db, table, "0, 3", nullptr);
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

namespace {

// The column definitions the tokens `t` of `createTable` hold (see
// columnDefinitions()).
QList<ColumnDefinition> definitionsIn(const QByteArray &createTable, const QList<Token> &t)
{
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

} // namespace

QList<ColumnDefinition> columnDefinitions(const QByteArray &createTable)
{
    const std::optional<QList<Token>> found = tokens(createTable);
    return found ? definitionsIn(createTable, *found) : QList<ColumnDefinition>();
}

QList<ColumnDefinition> damagedColumnDefinitions(const QByteArray &createTable)
{
    std::optional<QList<Token>> found = tokens(createTable);
    if (!found)
        return {};
    QList<Token> &t = *found;
    qsizetype i = 0;
    while (i < t.size() && t[i].kind != '(' && t[i].kind != ';')
        ++i;
    // The parentheses of the column list and of each definition, as far
    // as they pair; one that damage made or took away is made a token of
    // no kind of its own.
    QList<qsizetype> opened;
    qsizetype lastPaired = -1; // the '(' the last ')' closes
    for (; i < t.size() && t[i].kind != ';'; ++i) {
        if (t[i].kind == '(') {
            opened << i;
        } else if (t[i].kind == ')' && !opened.isEmpty()) {
            // A ')' that would close the list where it goes on with another
            // definition closes none.
            if (opened.size() == 1 && i + 1 < t.size() && t[i + 1].kind == ',') {
                t[i].kind = 'o';
                continue;
            }
            lastPaired = opened.takeLast();
            if (opened.isEmpty())
                break;
        }
    }
    // A '(' of a definition that only the statement's last ')', the list's,
    // closes opens nothing.
    if (opened.size() == 1 && !t.isEmpty() && t.last().kind == ')' && lastPaired > opened.first())
        t[lastPaired].kind = 'o';
    return definitionsIn(createTable, t);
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

} // namespace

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

} // namespace StoreSchema

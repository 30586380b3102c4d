#include "storeconversion.h"

#include "sqlitedb.h"
#include "storeschema.h"

#include <algorithm>
#include <sqlite3.h>

namespace StoreSchema {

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

// A name for the table `table` to wait under while it is converted that no
// table, index, view or trigger of `db` has (SQLite's names ignore case):
// "<table>:converted", else "<table>:converted.1" and on. Empty (with `rc`
// set) when the file's list of them cannot be read.
QString freeWorkName(SqliteDb &db, const QString &table, int *rc)
{
    SqliteStatement taken(db.handle(), "SELECT count(*) FROM sqlite_master WHERE name = ?1 COLLATE NOCASE");
    const QString base = table + QStringLiteral(":converted");
    for (int n = 0;; ++n) {
        const QString name = n == 0 ? base : base + u'.' + QString::number(n);
        taken.reset();
        taken.bindText(1, name);
        if ((*rc = taken.step()) != SQLITE_ROW)
            return {};
        if (taken.columnInt(0) == 0) {
            *rc = SQLITE_OK;
            return name;
        }
    }
}

} // namespace

int convertTable(SqliteDb &db, const QString &table, const QByteArray &createTable, QStringList *leftOut,
                 const std::function<bool(const QString &)> &remade)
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
            else if (s.columnText(0) != QLatin1String("index") || !remade || remade(s.columnText(1)))
                objects.append(Stored{s.columnText(0), s.columnText(1), QByteArray(sql, bytes)});
        }
        if (rc != SQLITE_DONE)
            return rc;
    }
    const QList<ColumnDecl> had = tableColumns(db.handle(), table, &rc);
    if (rc != SQLITE_OK)
        return rc;
    // Never a name a user's table has: it goes at the end.
    const QByteArray waiting = quote(freeWorkName(db, table, &rc));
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

} // namespace StoreSchema

#include "repairsql.h"

#include "runtime/sqlitedb.h"
#include "runtime/writefailure.h"

#include <cerrno>

QByteArray literal(const QString &text)
{
    QString q = text;
    q.replace(QLatin1Char('\''), QStringLiteral("''"));
    return '\'' + q.toUtf8() + '\'';
}

QStringList integrityProblems(SqliteDb &db)
{
    QStringList problems;
    Statement s(db.handle(), "PRAGMA integrity_check(20)");
    if (!s.ok())
        return {db.errorMessage()};
    int rc;
    while ((rc = sqlite3_step(s.s)) == SQLITE_ROW)
        problems << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s.s, 0)));
    if (rc != SQLITE_DONE)
        problems << db.errorMessage();
    if (problems == QStringList{QStringLiteral("ok")})
        problems.clear();
    return problems;
}

QStringList column(sqlite3 *db, const QByteArray &sql)
{
    QStringList out;
    Statement s(db, sql);
    while (s.ok() && sqlite3_step(s.s) == SQLITE_ROW)
        out << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s.s, 0)));
    return out;
}

// SQLite keeps the system's error of each file's last failed call (a file at
// its size limit, a failing disk), not of the connection; it keeps none for a
// full disk (a write refused with ENOSPC, or taken in part) and says
// "database or disk is full", which the system's text for ENOSPC says.
QString writeError(sqlite3 *db)
{
    const int rc = sqlite3_errcode(db) & 0xFF;
    if (rc == SQLITE_IOERR) {
        int error = 0;
        if (sqlite3_file_control(db, "main", SQLITE_FCNTL_LAST_ERRNO, &error) == SQLITE_OK && error != 0)
            return systemErrorText(error);
        sqlite3_file *journal = nullptr;
        if (sqlite3_file_control(db, "main", SQLITE_FCNTL_JOURNAL_POINTER, &journal) == SQLITE_OK && journal
            && journal->pMethods
            && journal->pMethods->xFileControl(journal, SQLITE_FCNTL_LAST_ERRNO, &error) == SQLITE_OK && error != 0)
            return systemErrorText(error);
    }
    if (rc == SQLITE_FULL)
        return systemErrorText(ENOSPC);
    return SqliteDb::errorMessage(db); // a journal refused names itself
}

QList<IndexScan> indexScans(sqlite3 *db, const QString &table)
{
    QList<IndexScan> scans;
    Statement indexes(db, "SELECT name, sql FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL AND "
                          "tbl_name = "
                              + literal(table) + " COLLATE NOCASE");
    while (indexes.ok() && sqlite3_step(indexes.s) == SQLITE_ROW) {
        const auto text = [&](int c) {
            return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(indexes.s, c)));
        };
        QByteArray sql
            = "SELECT rowid FROM " + StoreSchema::quote(table) + " INDEXED BY " + StoreSchema::quote(text(0));
        // A key that leaves blanks out is a partial index: the query must
        // say so for SQLite to read it.
        const QString create = text(1);
        const qsizetype where = create.lastIndexOf(QLatin1String(" WHERE "), -1, Qt::CaseInsensitive);
        if (where >= 0)
            sql += create.mid(where).toUtf8();
        scans << IndexScan{sql, where >= 0};
    }
    return scans;
}

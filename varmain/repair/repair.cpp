#include "repair.h"

#include "runtime/filereplace.h"
#include "runtime/sharelock.h"
#include "runtime/sqlitedb.h"
#include "runtime/wholefile.h"
#include "runtime/writefailure.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <sqlite3.h>

namespace {

// Record numbers probed one by one past the last readable record, when the
// highest record number cannot be read, before the copy gives up.
constexpr qint64 BlindProbeLimit = 100000;

struct Statement
{
    sqlite3_stmt *s = nullptr;
    Statement(sqlite3 *db, const QByteArray &sql) { sqlite3_prepare_v2(db, sql.constData(), -1, &s, nullptr); }
    ~Statement() { sqlite3_finalize(s); }
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;
    bool ok() const { return s != nullptr; }
};

QByteArray quoted(const QString &name)
{
    QString q = name;
    q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return '"' + q.toUtf8() + '"';
}

QByteArray literal(const QString &text)
{
    QString q = text;
    q.replace(QLatin1Char('\''), QStringLiteral("''"));
    return '\'' + q.toUtf8() + '\'';
}

// The problems SQLite's integrity check finds (empty when the file is sound).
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

// Names (or ids) from a query of one text or number column; what cannot be
// read is left out.
QStringList column(sqlite3 *db, const QByteArray &sql)
{
    QStringList out;
    Statement s(db, sql);
    while (s.ok() && sqlite3_step(s.s) == SQLITE_ROW)
        out << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s.s, 0)));
    return out;
}

// Why a write to `db` failed, in the system's words. SQLite keeps the
// system's error of each file's last failed call (a file at its size limit,
// a failing disk), not of the connection; it keeps none for a full disk (a
// write refused with ENOSPC, or taken in part) and says "database or disk
// is full", which the system's text for ENOSPC says.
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
    return QString::fromUtf8(sqlite3_errmsg(db));
}

// Queries that read the record numbers each key index of `table` in `db`
// names ("_id" is in every index entry, so the table itself is not read).
QList<QByteArray> indexScans(sqlite3 *db, const QString &table)
{
    QList<QByteArray> scans;
    Statement indexes(db, "SELECT name, sql FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL AND "
                          "tbl_name = "
                              + literal(table) + " COLLATE NOCASE");
    while (indexes.ok() && sqlite3_step(indexes.s) == SQLITE_ROW) {
        const auto text = [&](int c) {
            return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(indexes.s, c)));
        };
        QByteArray sql = "SELECT \"_id\" FROM " + quoted(table) + " INDEXED BY " + quoted(text(0));
        // A key that leaves blanks out is a partial index: the query must
        // say so for SQLite to read it.
        const QString create = text(1);
        const qsizetype where = create.lastIndexOf(QLatin1String(" WHERE "), -1, Qt::CaseInsensitive);
        if (where >= 0)
            sql += create.mid(where).toUtf8();
        scans << sql;
    }
    return scans;
}

// Copies the readable rows of one table from the damaged file into the new
// one, and tells how many of the records the damaged file held were not
// copied.
class TableCopy
{
public:
    TableCopy(sqlite3 *from, sqlite3 *to, const QString &table, const QStringList &columns)
        : m_from(from)
        , m_to(to)
        , m_table(table)
    {
        QByteArray cols, params;
        for (int i = 0; i < columns.size(); ++i) {
            cols += (i ? ", " : "") + quoted(columns.at(i));
            params += (i ? ", ?" : "?") + QByteArray::number(i + 1);
        }
        m_columns = int(columns.size());
        m_idColumn = int(columns.indexOf(QStringLiteral("_id")));
        const QByteArray t = quoted(table);
        m_scan = std::make_unique<Statement>(from,
                                             "SELECT " + cols + " FROM " + t + " WHERE \"_id\" > ?1 ORDER BY \"_id\"");
        m_probe = std::make_unique<Statement>(from, "SELECT " + cols + " FROM " + t + " WHERE \"_id\" = ?1");
        m_insert = std::make_unique<Statement>(to, "INSERT INTO " + t + '(' + cols + ") VALUES(" + params + ')');
        m_kept = std::make_unique<Statement>(to, "SELECT 1 FROM " + t + " WHERE \"_id\" = ?1");
        Statement top(from, "SELECT max(\"_id\") FROM " + t);
        if (top.ok() && sqlite3_step(top.s) == SQLITE_ROW) {
            m_topKnown = true;
            m_top = sqlite3_column_int64(top.s, 0);
        }
    }

    bool ready() const { return m_scan->ok() && m_probe->ok() && m_insert->ok() && m_kept->ok() && m_idColumn >= 0; }
    QString error() const { return QString::fromUtf8(sqlite3_errmsg(m_insert->ok() ? m_from : m_to)); }

    // False when the new file cannot be written (writeError() of the new
    // file then says why).
    bool run()
    {
        qint64 pos = 0; // record numbers start at 1
        for (;;) {
            // Read on in order until the end or an unreadable page.
            sqlite3_bind_int64(m_scan->s, 1, pos);
            int rc;
            while ((rc = sqlite3_step(m_scan->s)) == SQLITE_ROW) {
                pos = sqlite3_column_int64(m_scan->s, 0);
                if (!write(m_scan->s))
                    return false;
            }
            sqlite3_reset(m_scan->s);
            if (rc == SQLITE_DONE)
                return true;
            // Past the unreadable page: probe record numbers one by one until
            // one can be read (a record, or a readable place without one).
            qint64 misses = 0;
            bool resumed = false;
            for (qint64 id = pos + 1; m_topKnown ? id <= m_top : misses < BlindProbeLimit; ++id) {
                sqlite3_bind_int64(m_probe->s, 1, id);
                rc = sqlite3_step(m_probe->s);
                const bool written = rc != SQLITE_ROW || write(m_probe->s);
                sqlite3_reset(m_probe->s);
                if (!written)
                    return false;
                if (rc == SQLITE_ROW || rc == SQLITE_DONE) {
                    pos = id;
                    resumed = true;
                    break;
                }
                m_lost.insert(id);
                ++misses;
            }
            if (!resumed) {
                // With no known end, the numbers probed after the last
                // readable record were most likely never used.
                if (!m_topKnown)
                    for (qint64 id = pos + 1; id <= pos + misses; ++id)
                        m_lost.remove(id);
                return true;
            }
        }
    }

    // After run(): the records the damaged file still names that were not
    // copied. A damaged cell can hide its record from the table's reads, so
    // that its number reads as "no record" there; the table's key indexes
    // still name it, and the table's own count of its cells still counts it.
    // `indexScans` read the record numbers of the table's indexes (see
    // indexScans()); an index that cannot be read whole tells what it can.
    void countNotKept(const QList<QByteArray> &indexScans)
    {
        // A damaged record number can clash with a record kept under it.
        for (auto it = m_lost.begin(); it != m_lost.end();)
            it = isKept(*it) ? m_lost.erase(it) : std::next(it);
        for (const QByteArray &sql : indexScans) {
            Statement ids(m_from, sql);
            while (ids.ok() && sqlite3_step(ids.s) == SQLITE_ROW) {
                const qint64 id = sqlite3_column_int64(ids.s, 0);
                if (!m_lost.contains(id) && !isKept(id))
                    m_lost.insert(id);
            }
        }
        Statement count(m_from, "SELECT count(*) FROM " + quoted(m_table) + " NOT INDEXED");
        if (count.ok() && sqlite3_step(count.s) == SQLITE_ROW)
            m_held = sqlite3_column_int64(count.s, 0);
    }

    qint64 kept = 0;
    qint64 duplicates = 0;
    // Records of the damaged file not copied: those whose record numbers
    // could not be read, would duplicate a unique key or are named only by
    // the indexes, or as many as the table's count says were not copied,
    // whichever is more.
    qint64 lost() const { return std::max(qint64(m_lost.size()), m_held - kept); }

private:
    bool write(sqlite3_stmt *row)
    {
        for (int i = 0; i < m_columns; ++i)
            sqlite3_bind_value(m_insert->s, i + 1, sqlite3_column_value(row, i));
        const int rc = sqlite3_step(m_insert->s);
        sqlite3_reset(m_insert->s);
        sqlite3_clear_bindings(m_insert->s);
        if (rc == SQLITE_DONE) {
            ++kept;
            return true;
        }
        if ((rc & 0xFF) == SQLITE_CONSTRAINT) {
            ++duplicates;
            m_lost.insert(sqlite3_column_int64(row, m_idColumn));
            return true;
        }
        return false;
    }

    bool isKept(qint64 id)
    {
        sqlite3_bind_int64(m_kept->s, 1, id);
        const bool found = sqlite3_step(m_kept->s) == SQLITE_ROW;
        sqlite3_reset(m_kept->s);
        return found;
    }

    sqlite3 *m_from;
    sqlite3 *m_to;
    QString m_table;
    int m_columns = 0;
    int m_idColumn = -1;
    std::unique_ptr<Statement> m_scan, m_probe, m_insert, m_kept;
    bool m_topKnown = false;
    qint64 m_top = 0;
    QSet<qint64> m_lost;
    qint64 m_held = 0; // the table's count of its records, 0 when unreadable
};

// Makes `newFile` a copy of the example file; the reason when it cannot.
QString copyExample(const QString &exampleFile, const QString &newFile)
{
    QByteArray bytes;
    if (const Result<> read = readWholeFile(exampleFile, bytes); !read)
        return read.message();
    QFile out(newFile);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return out.errorString();
    if (out.write(bytes) != bytes.size() || !out.flush())
        return writeFailureText(out);
    return {};
}

QString freeBackupName(const QString &dataFile)
{
    const QFileInfo info(dataFile);
    const QString base = info.dir().filePath(info.completeBaseName() + QStringLiteral(".bak"));
    QString name = base;
    for (int n = 1; QFileInfo::exists(name); ++n)
        name = base + QLatin1Char('.') + QString::number(n);
    return name;
}

void removeWithJournal(const QString &path)
{
    QFile::remove(path);
    QFile::remove(path + QStringLiteral("-journal"));
}

} // namespace

QString repairLogPath(const QString &dataFile)
{
    const QFileInfo info(dataFile);
    return info.dir().filePath(info.completeBaseName() + QStringLiteral(".log"));
}

RepairReport repairDataFile(const QString &dataFile, const QString &exampleFile)
{
    RepairReport report;
    auto failed = [&](const QString &why) {
        report.result = RepairReport::Failed;
        report.errors << why << QStringLiteral("%1 is unchanged.").arg(dataFile);
        report.lines << report.errors;
        return report;
    };
    if (!QFileInfo(dataFile).isFile())
        return failed(QStringLiteral("%1 does not exist.").arg(dataFile));
    if (!QFileInfo(exampleFile).isFile())
        return failed(QStringLiteral("The example file %1 does not exist.").arg(exampleFile));

    SqliteDb example;
    QString message;
    if (example.open(exampleFile, false, &message) != SQLITE_OK)
        return failed(QStringLiteral("The example file cannot be opened: %1").arg(message));
    const QStringList exampleTables
        = column(example.handle(), "SELECT name FROM sqlite_master WHERE type = 'table' AND name <> 'varn_tables' "
                                   "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY rowid");
    QStringList lockSlots = column(example.handle(), "SELECT id FROM varn_tables");
    if (exampleTables.isEmpty())
        return failed(QStringLiteral("The example file %1 holds no tables.").arg(exampleFile));
    example.close();

    SqliteDb damaged;
    if (damaged.open(dataFile, false, &message) != SQLITE_OK)
        return failed(QStringLiteral("The file cannot be opened: %1").arg(message));
    damaged.setBusyTimeout(2000);
    // A stricter read of damaged pages where SQLite offers it; without it the
    // integrity checks below still find the damage.
    (void)damaged.exec("PRAGMA cell_size_check = ON");
    const QStringList damagedTables
        = column(damaged.handle(), "SELECT name FROM sqlite_master WHERE type = 'table' AND name <> 'varn_tables' "
                                   "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'");
    for (const QString &id : column(damaged.handle(), "SELECT id FROM varn_tables"))
        if (!lockSlots.contains(id))
            lockSlots << id;

    // Every table of the file held for this program alone while it works.
    std::vector<std::unique_ptr<ShareLock>> locks;
    for (const QString &slot : lockSlots) {
        auto lock = std::make_unique<ShareLock>();
        const ShareLock::Result r = lock->acquire(dataFile, slot.toInt(), OpenMode::Exclusive);
        if (r == ShareLock::Refused) {
            report.result = RepairReport::InUse;
            report.errors
                << QStringLiteral("%1 is in use by another program; close it there and try again.").arg(dataFile);
            report.lines << report.errors;
            return report;
        }
        if (r == ShareLock::Failed)
            return failed(QStringLiteral("The file's lock cannot be taken: %1").arg(lock->errorText()));
        locks.push_back(std::move(lock));
    }

    const QStringList problems = integrityProblems(damaged);
    if (problems.isEmpty()) {
        report.result = RepairReport::Sound;
        report.lines << QStringLiteral("%1: no damage found; nothing changed.").arg(dataFile);
        return report;
    }
    report.lines << QStringLiteral("%1 is damaged:").arg(dataFile);
    for (const QString &p : problems)
        report.lines << QStringLiteral("  ") + p;

    // The new file: the example's tables and keys, then the readable records.
    const QString newFile = dataFile + QStringLiteral(".new");
    removeWithJournal(newFile);
    if (const QString why = copyExample(exampleFile, newFile); !why.isEmpty()) {
        removeWithJournal(newFile);
        return failed(QStringLiteral("The new file %1 cannot be written: %2").arg(newFile, why));
    }
    QFile(newFile).setPermissions(QFile(dataFile).permissions() | QFileDevice::WriteOwner);
    QString notMade; // why no new file was made
    {
        SqliteDb rebuilt;
        if (rebuilt.open(newFile, false, &message) != SQLITE_OK) {
            removeWithJournal(newFile);
            return failed(QStringLiteral("The new file cannot be opened: %1").arg(message));
        }
        if (rebuilt.exec("BEGIN") != SQLITE_OK)
            notMade = QStringLiteral("the new file cannot be written: %1").arg(writeError(rebuilt.handle()));
        int readable = 0;
        for (const QString &table : exampleTables) {
            if (!notMade.isEmpty())
                break;
            if (!damagedTables.contains(table, Qt::CaseInsensitive) && !damagedTables.isEmpty()) {
                report.lines << QStringLiteral("%1: not in the damaged file; left empty.").arg(table);
                continue;
            }
            const QStringList columns
                = column(rebuilt.handle(), "SELECT name FROM pragma_table_info(" + literal(table) + ")");
            TableCopy copy(damaged.handle(), rebuilt.handle(), table, columns);
            if (!copy.ready()) {
                report.lines << QStringLiteral("%1: cannot be read at all (%2).").arg(table, copy.error());
                continue;
            }
            ++readable;
            if (!copy.run()) {
                notMade = QStringLiteral("the new file cannot be written: %1").arg(writeError(rebuilt.handle()));
                report.lines << QStringLiteral("%1: %2 records copied when %3.").arg(table).arg(copy.kept).arg(notMade);
                break;
            }
            copy.countNotKept(indexScans(damaged.handle(), table));
            report.kept += copy.kept;
            report.lost += copy.lost();
            QString line = QStringLiteral("%1: %2 records kept, %3 lost").arg(table).arg(copy.kept).arg(copy.lost());
            if (copy.duplicates > 0)
                line += QStringLiteral(" (%1 of them would duplicate a unique key)").arg(copy.duplicates);
            report.lines << line + QLatin1Char('.');
        }
        for (const QString &table : damagedTables)
            if (!exampleTables.contains(table, Qt::CaseInsensitive))
                report.lines
                    << QStringLiteral("%1: not in the example file; not copied, kept in the backup.").arg(table);
        if (notMade.isEmpty() && readable == 0)
            notMade = QStringLiteral("no table of the file can be read");
        if (notMade.isEmpty() && rebuilt.exec("COMMIT") != SQLITE_OK)
            notMade = QStringLiteral("the new file cannot be written: %1").arg(writeError(rebuilt.handle()));
        if (notMade.isEmpty()) {
            if (const QStringList wrong = integrityProblems(rebuilt); !wrong.isEmpty())
                notMade = QStringLiteral("the new file is not sound: %1").arg(wrong.first());
        }
        if (!notMade.isEmpty())
            (void)rebuilt.exec("ROLLBACK"); // the new file is removed below
    }
    damaged.close();
    if (!notMade.isEmpty()) {
        removeWithJournal(newFile);
        return failed(QStringLiteral("No new file was made: %1.").arg(notMade));
    }

    // The swap: the damaged file is kept under the backup's name as well,
    // then the new file takes its name in one step, so that the data file's
    // name holds a whole file at every moment.
    report.backup = freeBackupName(dataFile);
    QFile::remove(dataFile + QStringLiteral("-journal")); // rolled back when the file was opened
    if (const Result<> replaced = FileReplacement::replace(newFile, dataFile, report.backup); !replaced) {
        if (QFileInfo::exists(newFile)) {
            removeWithJournal(newFile);
            return failed(QStringLiteral("The new file cannot take the name %1: %2").arg(dataFile, replaced.detail));
        }
        // The new file has the name, but the folder could not be synced:
        // repaired, and why the disk may not keep it is said.
        report.errors << replaced.detail;
    }
    report.result = RepairReport::Repaired;
    report.lines << QStringLiteral("Repaired: %1 records kept, %2 lost.").arg(report.kept).arg(report.lost)
                 << QStringLiteral("The damaged file is kept as %1.").arg(report.backup) << report.errors;
    return report;
}

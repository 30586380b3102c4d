#include "repair.h"

#include "pagerecovery.h"
#include "repairsql.h"
#include "tablecopy.h"

#include "runtime/filereplace.h"
#include "runtime/regularfile.h"
#include "runtime/sharelock.h"
#include "runtime/sqlitedb.h"
#include "runtime/wholefile.h"
#include "runtime/writefailure.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// The damaged file read through SQLite's own handle of it, for the page
// reader: a second descriptor on the file, once closed, would drop the locks
// SQLite holds on it.
class SqliteFileDevice : public QIODevice
{
public:
    explicit SqliteFileDevice(sqlite3 *db)
    {
        if (sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &m_file) != SQLITE_OK || !m_file
            || !m_file->pMethods)
            m_file = nullptr;
    }
    bool isSequential() const override { return false; }
    qint64 size() const override
    {
        sqlite3_int64 size = 0;
        return m_file && m_file->pMethods->xFileSize(m_file, &size) == SQLITE_OK ? size : 0;
    }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        const qint64 n = std::min(maxSize, size() - pos());
        if (n <= 0)
            return n == 0 ? 0 : -1;
        return m_file->pMethods->xRead(m_file, data, int(n), pos()) == SQLITE_OK ? n : -1;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    sqlite3_file *m_file = nullptr;
};

// The columns of each table of the example file, as the page reader tells a
// table's records by them.
QList<PageRecovery::Table> tableShapes(sqlite3 *example, const QStringList &tables)
{
    QList<PageRecovery::Table> shapes;
    for (const QString &table : tables) {
        PageRecovery::Table t{table, {}, 0};
        Statement info(example, "SELECT type, \"notnull\", pk FROM pragma_table_info(" + literal(table) + ")");
        int keys = 0;
        while (info.ok() && sqlite3_step(info.s) == SQLITE_ROW) {
            const QByteArray type
                = QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(info.s, 0))).toUpper();
            PageRecovery::Column c;
            c.notNull = sqlite3_column_int(info.s, 1) != 0;
            const bool key = sqlite3_column_int(info.s, 2) != 0;
            keys += key;
            c.kind = key && type == "INTEGER" ? PageRecovery::Column::RowId
                     : type == "TEXT"         ? PageRecovery::Column::Text
                                              : PageRecovery::Column::Number;
            t.columns << c;
        }
        // Only a key of one INTEGER column is the record number itself.
        if (keys > 1)
            for (PageRecovery::Column &c : t.columns)
                if (c.kind == PageRecovery::Column::RowId)
                    c.kind = PageRecovery::Column::Number;
        shapes << t;
    }
    return shapes;
}

// Makes `newFile`, a name no file has, a copy of the example file's
// `bytes` with the permissions `mode`; the reason (naming the file at
// fault) when it cannot, the file it made removed. Nothing that stands
// under the name is written to.
QString copyExample(const QByteArray &bytes, const QString &newFile, uint mode)
{
    const Result<int> made = makeNewFile(newFile, mode);
    if (!made)
        return made.error().detail;
    QFile out;
    if (!out.open(*made, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        ::close(*made);
        return QStringLiteral("%1: %2").arg(newFile, out.errorString());
    }
    if (out.write(bytes) != bytes.size() || !out.flush()) {
        const QString why = QStringLiteral("%1: %2").arg(newFile, writeFailureText(out));
        out.close();
        removeOwnFile(newFile);
        return why;
    }
    return {};
}

// The data file's name with `extension` (".bak", ".log") in place of its
// last one: "Products.bak" for "Products.tps".
QString besideDataFile(const QString &dataFile, const QString &extension)
{
    const QFileInfo info(dataFile);
    return info.dir().filePath(info.completeBaseName() + extension);
}

// Whether anything stands under `path`, a dangling link too.
bool taken(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// `base`, or "<base>.<n>" for the first n where nothing stands under the
// name, nor under the name with `companion` ("-journal") added when given:
// a name free at this moment.
QString freeName(const QString &base, const QString &companion = QString())
{
    QString name = base;
    for (int n = 1; taken(name) || (!companion.isEmpty() && taken(name + companion)); ++n)
        name = base + QLatin1Char('.') + QString::number(n);
    return name;
}

// Removes the new file `path` and its journal where they are this
// program's (the user's regular files); anything else is left.
void removeWithJournal(const QString &path)
{
    removeOwnFile(path);
    removeOwnFile(path + QStringLiteral("-journal"));
}

// What a repair kept and lost: "300 records kept, 0 lost", or with records
// kept cut "298 records kept whole, 2 kept cut, 0 lost".
QString keptAndLost(qint64 kept, qint64 cut, qint64 lost)
{
    return cut == 0 ? QStringLiteral("%1 records kept, %2 lost").arg(kept).arg(lost)
                    : QStringLiteral("%1 records kept whole, %2 kept cut, %3 lost").arg(kept - cut).arg(cut).arg(lost);
}

// Why the file at `path` cannot be used as the programs use it: opened as
// they open it (its list of tables read as it stands), checked whole and the
// records of each of `tables` read; empty when nothing keeps it from that.
QStringList whyNotSound(const QString &path, const QStringList &tables)
{
    SqliteDb db;
    QString message;
    if (db.open(path, false, &message) != SQLITE_OK)
        return {message};
    db.setBusyTimeout(2000);
    if (const QStringList problems = integrityProblems(db); !problems.isEmpty())
        return problems;
    for (const QString &table : tables) {
        Statement rows(db.handle(), "SELECT * FROM " + StoreSchema::quote(table));
        int rc = SQLITE_ERROR;
        while (rows.ok() && (rc = sqlite3_step(rows.s)) == SQLITE_ROW) { }
        if (rc != SQLITE_DONE)
            return {QStringLiteral("%1: %2").arg(table, db.errorMessage())};
    }
    return {};
}

// What the programs rely on of a table's columns in `db`: each one's name,
// type, whether it may be empty, its default and whether it is the key.
QStringList columnsOf(sqlite3 *db, const QString &table)
{
    QStringList columns;
    Statement info(db, "SELECT name, type, \"notnull\", dflt_value, pk FROM pragma_table_info(" + literal(table)
                           + ") ORDER BY cid");
    while (info.ok() && sqlite3_step(info.s) == SQLITE_ROW) {
        QStringList fields;
        for (int i = 0; i < 5; ++i)
            fields << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(info.s, i)));
        columns << fields.join(u'\x1f');
    }
    return columns;
}

// The definitions of the keys of `table` in `db`, sorted.
QStringList keysOf(sqlite3 *db, const QString &table)
{
    QStringList keys = column(db, "SELECT sql FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL AND "
                                  "tbl_name = "
                                      + literal(table) + " COLLATE NOCASE");
    keys.sort();
    return keys;
}

// Whether a table whose columns are `have` (see columnsOf()) holds the
// example file's columns `want` as an earlier build made them: its decimal
// columns, of no declared type in the example, declared INTEGER; all else
// alike.
bool earlierLayout(const QStringList &have, const QStringList &want)
{
    if (have.size() != want.size() || have == want)
        return false;
    for (qsizetype i = 0; i < have.size(); ++i) {
        QStringList h = have[i].split(u'\x1f');
        const QStringList w = want[i].split(u'\x1f');
        if (h.size() == w.size() && h.size() > 1 && w[1].isEmpty()
            && h[1].compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0)
            h[1].clear();
        if (h != w)
            return false;
    }
    return true;
}

// An index, view or trigger of a file: its kind, name, the table it is on
// and the statement that makes it.
struct SchemaObject
{
    QString type, name, table;
    QByteArray sql;
};

// The indexes, views and triggers of `db` on `tables` (or on its views), in
// the order they can be made again (the indexes, the views, the triggers),
// that are not named in `exampleNames`: a user's, made in the sqlite3 shell.
QList<SchemaObject> userObjects(sqlite3 *db, const QStringList &exampleNames, const QStringList &tables)
{
    QList<SchemaObject> found;
    QStringList views;
    Statement s(db, "SELECT type, name, tbl_name, sql FROM sqlite_master WHERE type IN ('index', 'view', 'trigger') "
                    "AND sql IS NOT NULL ORDER BY CASE type WHEN 'index' THEN 0 WHEN 'view' THEN 1 ELSE 2 END, rowid");
    while (s.ok() && sqlite3_step(s.s) == SQLITE_ROW) {
        SchemaObject o;
        o.type = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s.s, 0)));
        o.name = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s.s, 1)));
        o.table = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s.s, 2)));
        o.sql = QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(s.s, 3)));
        if (exampleNames.contains(o.name, Qt::CaseInsensitive))
            continue;
        if (o.type == QLatin1String("view"))
            views << o.name;
        else if (!tables.contains(o.table, Qt::CaseInsensitive) && !views.contains(o.table, Qt::CaseInsensitive))
            continue;
        found << o;
    }
    return found;
}

// Whether the two names stand for one file that is there.
bool sameFile(const QString &a, const QString &b)
{
    struct stat sa = {}, sb = {};
    return ::stat(QFile::encodeName(a).constData(), &sa) == 0 && ::stat(QFile::encodeName(b).constData(), &sb) == 0
           && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// One repair of a data file, step by step: open the files and judge the
// data file, make the new file (each table copied by SQL, added to from the
// pages and counted), and put it in the data file's place.
class Repair
{
public:
    Repair(const QString &dataFile, const QString &exampleFile)
        : m_dataFile(dataFile)
        , m_exampleFile(exampleFile)
    { }

    // Reads the example file, opens the data file, holds it for this program
    // and judges it: true when it is damaged; else report() says why nothing
    // was done (a sound file, one in use, one that cannot be read).
    bool openAndJudge();
    // Judges the data file (see openAndJudge()).
    bool judge();
    // Brings the tables of an earlier layout of a file that is sound to the
    // example file's columns, as Build does, in place; always false (no new
    // file is made).
    bool convert();
    // Writes the new file beside the data file; false when none was made.
    bool rebuild();
    // The new file takes the data file's name, the damaged file kept as the
    // backup.
    void replace();

    const RepairReport &report() const { return m_report; }

private:
    bool failed(const QString &why);
    bool copyTable(const QString &table, SqliteDb &rebuilt, const PageRecovery &pages, QString *notMade);
    void reportTable(const QString &table, const TableCopy &copy);
    void remakeUserObjects(SqliteDb &rebuilt);

    const QString m_dataFile;
    // The file itself: the one a symbolic link of that name names, which
    // the link goes on naming.
    QString m_file;
    const QString m_exampleFile;
    QByteArray m_exampleBytes;
    QStringList m_exampleTables;
    QStringList m_damagedTables;
    QList<PageRecovery::Table> m_shapes;
    QHash<QString, QStringList> m_exampleColumns, m_exampleKeys; // see columnsOf(), keysOf()
    QStringList m_foreignColumns;                 // tables of the data file whose columns are not the example's
    QStringList m_earlier;                        // tables of the example's columns as an earlier build made them
    QStringList m_exampleNames;                   // of the example file's tables, indexes, views and triggers
    QHash<QString, QByteArray> m_exampleTableSql; // what makes each table
    SqliteDb m_damaged;
    std::vector<std::unique_ptr<ShareLock>> m_locks;
    QString m_newFile;
    int m_readable = 0; // tables with something to read
    RepairReport m_report;
};

bool Repair::failed(const QString &why)
{
    m_report.result = RepairReport::Failed;
    m_report.errors << why << QStringLiteral("%1 is unchanged.").arg(m_dataFile);
    m_report.lines << m_report.errors;
    return false;
}

bool Repair::openAndJudge()
{
    const QFileInfo data(m_dataFile);
    if (!data.isFile())
        return failed(QStringLiteral("%1 does not exist.").arg(m_dataFile));
    // A link is followed as every name beside the user's data is: in a
    // folder others may write in, only the user's own.
    const Result<QString> file = followedName(m_dataFile);
    if (!file)
        return failed(file.error().detail);
    m_file = *file;
    if (!QFileInfo(m_exampleFile).isFile())
        return failed(QStringLiteral("The example file %1 does not exist.").arg(m_exampleFile));

    if (const Result<> read = readWholeFile(m_exampleFile, m_exampleBytes); !read)
        return failed(QStringLiteral("The example file cannot be read: %1").arg(read.message()));
    SqliteDb example;
    QString message;
    if (example.open(m_exampleFile, false, &message) != SQLITE_OK)
        return failed(QStringLiteral("The example file cannot be opened: %1").arg(message));
    m_exampleTables
        = column(example.handle(), "SELECT name FROM sqlite_master WHERE type = 'table' AND name <> 'varn_tables' "
                                   "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY rowid");
    QStringList lockSlots = column(example.handle(), "SELECT id FROM varn_tables");
    if (m_exampleTables.isEmpty())
        return failed(QStringLiteral("The example file %1 holds no tables.").arg(m_exampleFile));
    // Every table's columns (the catalogue's too, so that its records are
    // told apart from the others'), for reading the damaged file's pages.
    m_shapes = tableShapes(example.handle(), column(example.handle(), "SELECT name FROM sqlite_master WHERE type = "
                                                                      "'table' AND name NOT LIKE 'sqlite\\_%' "
                                                                      "ESCAPE '\\'"));
    for (const QString &table : std::as_const(m_exampleTables)) {
        m_exampleColumns.insert(table, columnsOf(example.handle(), table));
        m_exampleKeys.insert(table, keysOf(example.handle(), table));
        const QStringList sql = column(example.handle(), "SELECT sql FROM sqlite_master WHERE type = 'table' AND "
                                                         "name = "
                                                             + literal(table));
        m_exampleTableSql.insert(table, sql.value(0).toUtf8());
    }
    m_exampleNames = column(example.handle(), "SELECT name FROM sqlite_master");
    example.close();

    if (m_damaged.open(m_file, false, &message) != SQLITE_OK)
        return failed(QStringLiteral("The file cannot be opened: %1").arg(message));
    m_damaged.setBusyTimeout(2000);
    // A stricter read of damaged pages where SQLite offers it. writable_schema
    // lets the list of tables of a file cut short (or with an entry SQLite
    // cannot parse) be read, which SQLite refuses otherwise; nothing here
    // writes to the file.
    (void)m_damaged.exec("PRAGMA cell_size_check = ON");
    (void)m_damaged.exec("PRAGMA writable_schema = ON");
    m_damagedTables
        = column(m_damaged.handle(), "SELECT name FROM sqlite_master WHERE type = 'table' AND name <> 'varn_tables' "
                                     "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'");
    for (const QString &id : column(m_damaged.handle(), "SELECT id FROM varn_tables"))
        if (!lockSlots.contains(id))
            lockSlots << id;

    // Every table of the file held for this program alone while it works:
    // under the name the programs here open it by and, for a link, under
    // the name of the file itself. Two names of one lock file (the data
    // file named from its own folder, or reached through a linked folder)
    // are one lock: taken twice, it would refuse itself.
    QStringList names{m_dataFile};
    if (m_file != m_dataFile)
        names << m_file;
    for (const QString &name : std::as_const(names)) {
        // The first name's lock file is there by now.
        if (name != m_dataFile && sameFile(ShareLock::lockPath(name), ShareLock::lockPath(m_dataFile)))
            continue;
        for (const QString &slot : std::as_const(lockSlots)) {
            auto lock = std::make_unique<ShareLock>();
            const ShareLock::Result r = lock->acquire(name, slot.toInt(), OpenMode::Exclusive);
            if (r == ShareLock::Refused) {
                m_report.result = RepairReport::InUse;
                m_report.errors
                    << QStringLiteral("%1 is in use by another program; close it there and try again.").arg(m_dataFile);
                m_report.lines << m_report.errors;
                return false;
            }
            if (r == ShareLock::Failed)
                return failed(QStringLiteral("The file's lock cannot be taken: %1").arg(lock->errorText()));
            m_locks.push_back(std::move(lock));
        }
    }

    return judge();
}

bool Repair::judge()
{
    QStringList read;
    for (const QString &table : std::as_const(m_exampleTables))
        if (m_damagedTables.contains(table, Qt::CaseInsensitive))
            read << table;
    QStringList problems = whyNotSound(m_file, read);
    // A table whose definition is not the example file's is damaged even
    // where SQLite reads it: the programs write by the example's columns.
    // Where the columns differ, SQLite's reading of the table is not
    // followed either (a name it no longer knows reads as a text).
    // Keys a user added beside the example's are no damage; nor are the
    // columns of an earlier build, which Build converts (and so does this
    // tool, where nothing else is wrong).
    for (const QString &table : std::as_const(read)) {
        const QStringList have = columnsOf(m_damaged.handle(), table), want = m_exampleColumns.value(table);
        const QByteArray create = m_exampleTableSql.value(table);
        if (earlierLayout(have, want) && create.startsWith("CREATE TABLE " + StoreSchema::quote(table) + '('))
            m_earlier << table;
        else if (have != want)
            m_foreignColumns << table;
        const QStringList keys = keysOf(m_damaged.handle(), table), exampleKeys = m_exampleKeys.value(table);
        const bool keysHeld
            = std::all_of(exampleKeys.cbegin(), exampleKeys.cend(), [&](const QString &k) { return keys.contains(k); });
        if (m_foreignColumns.contains(table) || !keysHeld)
            problems << QStringLiteral("%1: its columns or keys are not those of the example file.").arg(table);
    }
    if (problems.isEmpty() && !m_earlier.isEmpty())
        return convert();
    if (problems.isEmpty()) {
        m_report.result = RepairReport::Sound;
        m_report.lines << QStringLiteral("%1: no damage found; nothing changed.").arg(m_dataFile);
        return false;
    }
    m_report.lines << QStringLiteral("%1 is damaged:").arg(m_dataFile);
    for (const QString &p : problems)
        m_report.lines << QStringLiteral("  ") + p;
    return true;
}

bool Repair::convert()
{
    (void)m_damaged.exec("PRAGMA writable_schema = OFF");
    int rc = m_damaged.exec("BEGIN IMMEDIATE");
    for (const QString &table : std::as_const(m_earlier)) {
        // The table's keys and triggers go with it, and are made again.
        QList<std::pair<QString, QByteArray>> made;
        {
            Statement objects(m_damaged.handle(), "SELECT name, sql FROM sqlite_master WHERE type IN ('index', "
                                                  "'trigger') AND sql IS NOT NULL AND tbl_name = "
                                                      + literal(table) + " COLLATE NOCASE ORDER BY rowid");
            while (objects.ok() && sqlite3_step(objects.s) == SQLITE_ROW)
                made.append({QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(objects.s, 0))),
                             QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(objects.s, 1)))});
        }
        QByteArray columns;
        for (const QString &c : m_exampleColumns.value(table))
            columns += (columns.isEmpty() ? "" : ", ") + StoreSchema::quote(c.section(u'\x1f', 0, 0));
        const QByteArray create = "CREATE TABLE " + StoreSchema::quote(StoreSchema::convertedTableName(table))
                                  + m_exampleTableSql.value(table).mid(13 + StoreSchema::quote(table).size());
        if (rc == SQLITE_OK)
            rc = StoreSchema::convertTable(m_damaged, table, create, columns);
        for (const auto &[name, sql] : std::as_const(made))
            if (rc == SQLITE_OK
                && column(m_damaged.handle(), "SELECT 1 FROM sqlite_master WHERE name = " + literal(name)).isEmpty())
                rc = m_damaged.exec(sql);
        if (rc == SQLITE_OK)
            m_report.lines << QStringLiteral("%1: of an earlier layout (its decimal columns declared INTEGER): "
                                             "converted to the example file's columns as Build converts it, "
                                             "every record kept.")
                                  .arg(table);
    }
    if (rc == SQLITE_OK)
        rc = m_damaged.exec("COMMIT");
    if (rc != SQLITE_OK) {
        const QString why = m_damaged.errorMessage();
        (void)m_damaged.exec("ROLLBACK");
        return failed(QStringLiteral("The file's earlier layout cannot be converted: %1").arg(why));
    }
    m_report.result = RepairReport::Converted;
    m_report.lines << QStringLiteral("%1: no damage found; converted from an earlier layout.").arg(m_dataFile);
    return false;
}

bool Repair::rebuild()
{
    // What the page reader needs to know of the two files: each table's
    // root page in the damaged file, where its list of tables still tells,
    // and how the example file lays out its pages, for a damaged file whose
    // header is gone.
    {
        Statement roots(m_damaged.handle(), "SELECT name, rootpage FROM sqlite_master WHERE type = 'table'");
        while (roots.ok() && sqlite3_step(roots.s) == SQLITE_ROW) {
            const QString name = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(roots.s, 0)));
            for (PageRecovery::Table &shape : m_shapes)
                if (shape.name.compare(name, Qt::CaseInsensitive) == 0)
                    shape.root = quint32(std::clamp<qint64>(sqlite3_column_int64(roots.s, 1), 0, 0xFFFFFFFF));
        }
    }
    QBuffer exampleBuffer(&m_exampleBytes);
    exampleBuffer.open(QIODevice::ReadOnly);
    SqlitePages::Reader exampleReader(exampleBuffer);
    exampleReader.readHeader();

    // The new file: the example's tables and keys, then the readable records.
    // The leftovers of a repair of this file that was cut off go first (this
    // one holds the file: no other repair of it is at work). The new file is
    // made new, under a name free with its journal's.
    removeWithJournal(m_file + QStringLiteral(".new"));
    m_newFile = freeName(m_file + QStringLiteral(".new"), QStringLiteral("-journal"));
    // The data file's permissions, the user's own write permission added.
    struct stat data = {};
    const uint mode = ::stat(QFile::encodeName(m_file).constData(), &data) == 0 ? (data.st_mode & 0666) | 0200 : 0644;
    if (const QString why = copyExample(m_exampleBytes, m_newFile, mode); !why.isEmpty())
        return failed(QStringLiteral("The new file cannot be written: %1").arg(why));
    QString notMade; // why no new file was made
    {
        SqliteDb rebuilt;
        QString message;
        if (rebuilt.open(m_newFile, false, &message) != SQLITE_OK) {
            removeWithJournal(m_newFile);
            return failed(QStringLiteral("The new file cannot be opened: %1").arg(message));
        }
        if (rebuilt.exec("BEGIN") != SQLITE_OK)
            notMade = QStringLiteral("the new file cannot be written: %1").arg(writeError(rebuilt.handle()));
        // The damaged file's pages, read once for every table.
        SqliteFileDevice device(m_damaged.handle());
        device.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
        const PageRecovery pages(device, exampleReader.geometry(), m_shapes);
        for (const QString &table : std::as_const(m_exampleTables))
            if (notMade.isEmpty() && !copyTable(table, rebuilt, pages, &notMade))
                break;
        remakeUserObjects(rebuilt);
        if (pages.headerLost())
            m_report.lines << QStringLiteral("The file's first page cannot be read: its pages were read as the "
                                             "example file lays them out, and pages freed before the damage cannot "
                                             "be told from the others.");
        else if (pages.pageSizeReplaced())
            m_report.lines << QStringLiteral("The page size the file's header gives does not fit the file: its "
                                             "pages were read as the example file lays them out (%1 bytes each).")
                                  .arg(pages.pageSize());
        if (pages.pagesMissing() > 0)
            m_report.lines << QStringLiteral("The file is cut short: %1 of its %2 pages are missing.")
                                  .arg(pages.pagesMissing())
                                  .arg(pages.pagesMissing() + pages.pageCount());
        if (!pages.headerLost() && !pages.freelistWhole())
            m_report.lines << QStringLiteral("The file's list of free pages cannot be read whole: records on pages "
                                             "freed before the damage may have been kept.");
        for (const QString &table : std::as_const(m_damagedTables))
            if (!m_exampleTables.contains(table, Qt::CaseInsensitive))
                m_report.lines
                    << QStringLiteral("%1: not in the example file; not copied, kept in the backup.").arg(table);
        if (notMade.isEmpty() && m_readable == 0)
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
    m_damaged.close();
    if (!notMade.isEmpty()) {
        removeWithJournal(m_newFile);
        return failed(QStringLiteral("No new file was made: %1.").arg(notMade));
    }
    return true;
}

// Copies `table` into the new file and reports it: false (with `notMade`
// saying why) when the new file cannot be written.
bool Repair::copyTable(const QString &table, SqliteDb &rebuilt, const PageRecovery &pages, QString *notMade)
{
    if (!m_damagedTables.contains(table, Qt::CaseInsensitive) && !m_damagedTables.isEmpty()) {
        m_report.lines << QStringLiteral("%1: not in the damaged file; left empty.").arg(table);
        return true;
    }
    const QStringList columns = column(rebuilt.handle(), "SELECT name FROM pragma_table_info(" + literal(table) + ")");
    // SQLite reads the table as its damaged definition says, which is not
    // followed; nor where it reads the pages by another page size.
    const bool sqliteReads = !pages.pageSizeReplaced() && !m_foreignColumns.contains(table, Qt::CaseInsensitive);
    TableCopy copy(m_damaged.handle(), rebuilt.handle(), table, columns, pages, sqliteReads);
    const QString sqliteSays = m_damaged.errorMessage();
    if (!copy.ready()) {
        m_report.lines << QStringLiteral("%1: cannot be copied into the new file (%2).").arg(table, copy.error());
        return true;
    }
    copy.readNames(indexScans(m_damaged.handle(), table));
    if (!copy.copyBySql() || !copy.addFromPages()) {
        *notMade = QStringLiteral("the new file cannot be written: %1").arg(writeError(rebuilt.handle()));
        m_report.lines << QStringLiteral("%1: %2 records copied when %3.").arg(table).arg(copy.kept()).arg(*notMade);
        return false;
    }
    if (!copy.readable() && !copy.onPages()) {
        m_report.lines << QStringLiteral("%1: cannot be read at all (%2).").arg(table, sqliteSays);
        return true;
    }
    copy.count();
    ++m_readable;
    reportTable(table, copy);
    return true;
}

void Repair::reportTable(const QString &table, const TableCopy &copy)
{
    m_report.kept += copy.kept();
    m_report.cut += copy.keptCut();
    m_report.lost += copy.lost();
    QString line = table + QStringLiteral(": ") + keptAndLost(copy.kept(), copy.keptCut(), copy.lost());
    if (copy.duplicates() > 0)
        line += QStringLiteral(" (%1 of them would duplicate a unique key)").arg(copy.duplicates());
    m_report.lines << line + QLatin1Char('.');
    if (copy.keptCut() > 0) {
        QStringList numbers;
        for (const qint64 id : copy.cutRecords())
            numbers << QString::number(id);
        m_report.lines << QStringLiteral("%1: kept cut, with a value read only as far as it could be read (record "
                                         "numbers): %2.")
                              .arg(table, numbers.join(QStringLiteral(", ")));
    }
    m_report.lostMayBeShort = m_report.lostMayBeShort || copy.lostMayBeShort();
    if (!copy.countKnown())
        m_report.lines << QStringLiteral("%1: the file's own count of its records cannot be read, nor a key "
                                         "that names every record: the lost counted are those its keys name, "
                                         "those of the pages its b-tree gives that are lost and the damaged ones "
                                         "found on its pages%2.")
                              .arg(table, copy.lostMayBeShort()
                                              ? QStringLiteral("; records on pages lost whole may be missing "
                                                               "from the count")
                                              : QString());
}

// The indexes, views and triggers a user added to the damaged file are made
// in the new file too, where they still can be.
void Repair::remakeUserObjects(SqliteDb &rebuilt)
{
    for (const SchemaObject &o : userObjects(m_damaged.handle(), m_exampleNames, m_exampleTables))
        if (rebuilt.exec(o.sql) != SQLITE_OK)
            m_report.lines << QStringLiteral("%1 %2: not the example file's; cannot be made in the new file (%3), "
                                             "kept in the backup.")
                                  .arg(o.type, o.name, rebuilt.errorMessage());
}

void Repair::replace()
{
    // The swap: the damaged file is kept under the backup's name as well,
    // then the new file takes its name in one step, so that the data file's
    // name holds a whole file at every moment.
    m_report.backup = freeName(besideDataFile(m_file, QStringLiteral(".bak")));
    removeOwnFile(m_file + QStringLiteral("-journal")); // rolled back when the file was opened
    if (const Result<> replaced = FileReplacement::replace(m_newFile, m_file, m_report.backup); !replaced) {
        if (QFileInfo::exists(m_newFile)) {
            removeWithJournal(m_newFile);
            failed(QStringLiteral("The new file cannot take the name %1: %2").arg(m_dataFile, replaced.detail));
            return;
        }
        // The new file has the name, but the folder could not be synced:
        // repaired, and why the disk may not keep it is said.
        m_report.errors << replaced.detail;
    }
    m_report.result = RepairReport::Repaired;
    m_report.lines << QStringLiteral("Repaired: ") + keptAndLost(m_report.kept, m_report.cut, m_report.lost) + u'.';
    if (m_report.lostMayBeShort)
        m_report.lines << QStringLiteral("The count of lost records may be short.");
    m_report.lines << QStringLiteral("The damaged file is kept as %1.").arg(m_report.backup);
    // A backup of an earlier repair is not written over: said, so that the
    // user may remove the ones no longer wanted.
    if (const QString first = besideDataFile(m_file, QStringLiteral(".bak")); first != m_report.backup)
        m_report.lines << QStringLiteral("%1 and any other backups beside it are those of earlier repairs; they "
                                         "were left as they are: remove those you no longer need.")
                              .arg(first);
    m_report.lines << m_report.errors;
}

} // namespace

QString repairLogPath(const QString &dataFile) { return besideDataFile(dataFile, QStringLiteral(".log")); }

RepairReport repairDataFile(const QString &dataFile, const QString &exampleFile)
{
    Repair repair(dataFile, exampleFile);
    if (repair.openAndJudge() && repair.rebuild())
        repair.replace();
    return repair.report();
}

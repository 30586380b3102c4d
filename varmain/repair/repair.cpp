#include "repair.h"

#include "damagedfile.h"
#include "pagerecovery.h"
#include "repairsql.h"
#include "tablecopy.h"
#include "userobjects.h"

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
#include <QRegularExpression>
#include <algorithm>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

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

// Removes what repairs of `file` cut off part-way left beside it: their
// new files under every name a repair may take ("<file>.new", "<file>.new.1"
// ...) and those files' journals, where they are the user's own files.
void removeLeftovers(const QString &file)
{
    const QFileInfo info(file);
    const QRegularExpression own(QRegularExpression::anchoredPattern(
        QRegularExpression::escape(info.fileName()) + QStringLiteral("\\.new(\\.[0-9]+)?(-journal)?")));
    const QDir folder = info.dir();
    for (const QString &name :
         folder.entryList({info.fileName() + QStringLiteral(".new*")}, QDir::Files | QDir::System | QDir::Hidden))
        if (own.match(name).hasMatch())
            removeOwnFile(folder.filePath(name));
}

// What a repair kept and lost: "300 records kept, 0 lost", or with records
// kept cut "298 records kept whole, 2 kept cut, 0 lost".
QString keptAndLost(qint64 kept, qint64 cut, qint64 lost)
{
    return cut == 0 ? QStringLiteral("%1 records kept, %2 lost").arg(kept).arg(lost)
                    : QStringLiteral("%1 records kept whole, %2 kept cut, %3 lost").arg(kept - cut).arg(cut).arg(lost);
}

// Keeps SQLite from writing the pages of a file's write-ahead log into the
// file when `db` closes it: nothing here writes to the damaged file.
void keepLogOnClose(sqlite3 *db) { sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr); }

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
    keepLogOnClose(db.handle());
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

// The definitions of the keys of `table` in `db`, sorted.
QStringList keysOf(sqlite3 *db, const QString &table)
{
    QStringList keys = column(db, "SELECT sql FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL AND "
                                  "tbl_name = "
                                      + literal(table) + " COLLATE NOCASE");
    keys.sort();
    return keys;
}

// Whether the two names stand for one file that is there.
bool sameFile(const QString &a, const QString &b)
{
    struct stat sa = {}, sb = {};
    return ::stat(QFile::encodeName(a).constData(), &sa) == 0 && ::stat(QFile::encodeName(b).constData(), &sb) == 0
           && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// One repair of a data file, step by step: read the example file, open the
// data file and judge it (convert it in place where only its columns are of
// an earlier layout), make the new file (the example's tables and keys, the
// user's tables, columns, indexes, views and triggers, each table copied by
// SQL, added to from the pages and counted), and put it in the data file's
// place.
class Repair
{
public:
    Repair(const QString &dataFile, const QString &exampleFile)
        : m_dataFile(dataFile)
        , m_exampleFile(exampleFile)
    { }

    // Reads the example file, opens the data file, holds it for this program
    // and judges it: true when it is damaged; else report() says why nothing
    // was done (a sound file, one in use, one that cannot be read), or that
    // the file was converted.
    bool openAndJudge();
    // Writes the new file beside the data file; false when none was made.
    bool rebuild();
    // The new file takes the data file's name, the damaged file kept as the
    // backup.
    void replace();
    // Closes the data file, and removes what SQLite made beside it to read
    // its write-ahead log where it was not there before.
    void finish();

    const RepairReport &report() const { return m_report; }

private:
    bool failed(const QString &why);
    bool readExample();
    bool openDamaged();
    bool judge();
    bool convert();
    void readShapes();
    bool makeNewFile();
    QString fillNewFile();
    void reportHeader(const PageRecovery &pages);
    bool copyTable(const PageRecovery::Table &shape, const PageRecovery &pages, QString *notMade);
    bool copyKeyed(const QString &table, QString *notMade);
    void reportTable(const QString &table, const TableCounts &counts);
    bool moveWal(const QString &from, const QString &to);

    const QString m_dataFile;
    // The file itself: the one a symbolic link of that name names, which
    // the link goes on naming.
    QString m_file;
    const QString m_exampleFile;
    QByteArray m_exampleBytes;
    QStringList m_exampleTables;                                     // but the catalogue
    QStringList m_exampleNames;                                      // of its tables, indexes, views and triggers
    QHash<QString, QByteArray> m_exampleCreate;                      // what makes each table
    QHash<QString, QList<StoreSchema::ColumnDecl>> m_exampleColumns; // each table's
    QHash<QString, QStringList> m_exampleKeys;                       // see keysOf()
    QList<PageRecovery::Table> m_exampleShapes;                      // the catalogue's too
    QStringList m_exampleSlots;  // its tables' numbers in the catalogue, each a lock of the data file
    QStringList m_damagedTables; // the data file's, but the catalogue
    QHash<QString, QList<StoreSchema::ColumnDecl>> m_damagedColumns; // of the example's tables it holds
    QHash<QString, StoreSchema::LayoutCheck> m_layouts;              // of those tables against the example's
    QStringList m_foreignColumns; // tables whose definition is not the example's: read by the example's columns
    QStringList m_convert;        // tables a conversion brings to the example's columns
    QList<SchemaRow> m_userTables;
    QStringList m_keyedTables; // of the user's, those declared WITHOUT ROWID: copied by key, not from the pages
    QHash<QString, QList<StoreSchema::ColumnDefinition>> m_userColumns; // of the example's tables (see userColumns())
    QList<PageRecovery::Table> m_shapes;
    int m_encoding = 1; // the damaged file's text encoding, as its header gives it
    SqliteDb m_damaged;
    SqliteDb m_rebuilt;
    std::vector<std::unique_ptr<ShareLock>> m_locks;
    bool m_sharedIndexBefore = false; // SQLite's index of the write-ahead log ("-shm") was there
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
    return readExample() && openDamaged() && judge();
}

bool Repair::readExample()
{
    if (const Result<> read = readWholeFile(m_exampleFile, m_exampleBytes); !read)
        return failed(QStringLiteral("The example file cannot be read: %1").arg(read.message()));
    SqliteDb example;
    QString message;
    if (example.open(m_exampleFile, false, &message) != SQLITE_OK)
        return failed(QStringLiteral("The example file cannot be opened: %1").arg(message));
    m_exampleTables
        = column(example.handle(), "SELECT name FROM sqlite_master WHERE type = 'table' AND name <> 'varn_tables' "
                                   "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY rowid");
    if (m_exampleTables.isEmpty())
        return failed(QStringLiteral("The example file %1 holds no tables.").arg(m_exampleFile));
    // Every table's columns (the catalogue's too, so that its records are
    // told apart from the others'), for reading the damaged file's pages.
    for (const QString &table : column(example.handle(), "SELECT name FROM sqlite_master WHERE type = 'table' AND "
                                                         "name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY rowid")) {
        const QList<StoreSchema::ColumnDecl> columns = StoreSchema::tableColumns(example.handle(), table);
        m_exampleShapes << shapeOf(table, columns, columns, {});
        m_exampleColumns.insert(table, columns);
        m_exampleKeys.insert(table, keysOf(example.handle(), table));
        const QByteArray create = column(example.handle(), "SELECT sql FROM sqlite_master WHERE type = 'table' AND "
                                                           "name = "
                                                               + literal(table))
                                      .value(0)
                                      .toUtf8();
        // The example's statement makes its table, and nothing else.
        if (StoreSchema::columnsMadeBy(table, create).isEmpty())
            return failed(QStringLiteral("The example file's table %1 cannot be made from what it stores.").arg(table));
        m_exampleCreate.insert(table, create);
    }
    m_exampleNames = column(example.handle(), "SELECT name FROM sqlite_master");
    m_exampleSlots = column(example.handle(), "SELECT id FROM varn_tables");
    return true;
}

bool Repair::openDamaged()
{
    m_sharedIndexBefore = taken(m_file + QStringLiteral("-shm"));
    QString message;
    if (m_damaged.open(m_file, false, &message) != SQLITE_OK)
        return failed(QStringLiteral("The file cannot be opened: %1").arg(message));
    m_damaged.setBusyTimeout(2000);
    keepLogOnClose(m_damaged.handle());
    // A stricter read of damaged pages where SQLite offers it. writable_schema
    // lets the list of tables of a file cut short (or with an entry SQLite
    // cannot parse) be read, which SQLite refuses otherwise; nothing here
    // writes to the file.
    (void)m_damaged.exec("PRAGMA cell_size_check = ON");
    (void)m_damaged.exec("PRAGMA writable_schema = ON");
    m_damagedTables
        = column(m_damaged.handle(), "SELECT name FROM sqlite_master WHERE type = 'table' AND name <> 'varn_tables' "
                                     "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'");
    m_userTables = userTables(m_damaged.handle(), m_exampleTables);
    QStringList lockSlots = m_exampleSlots;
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
                m_report.errors << QStringLiteral("%1 is in use by another program (%2); close it there and try again.")
                                       .arg(m_dataFile, lock->errorText());
                m_report.lines << m_report.errors;
                return false;
            }
            if (r == ShareLock::Failed)
                return failed(QStringLiteral("The file's lock cannot be taken: %1").arg(lock->errorText()));
            m_locks.push_back(std::move(lock));
        }
    }
    return true;
}

bool Repair::judge()
{
    QStringList read;
    for (const QString &table : std::as_const(m_exampleTables))
        if (m_damagedTables.contains(table, Qt::CaseInsensitive))
            read << table;
    QStringList problems = whyNotSound(m_file, read);
    // The example file is a floor, not a mold: a table that holds its
    // columns and keys is sound whatever a user added beside them (columns,
    // keys, tables, views, triggers). One that lacks a column a user
    // dropped, or has the columns of an earlier build, is converted as Build
    // converts it, where nothing else is wrong. A table whose definition is
    // otherwise is damaged even where SQLite reads it (the programs write by
    // the example's columns), and SQLite's reading of it is not followed (a
    // name it no longer knows reads as a text).
    for (const QString &table : std::as_const(read)) {
        m_damagedColumns.insert(table, StoreSchema::tableColumns(m_damaged.handle(), table));
        const StoreSchema::LayoutCheck layout
            = StoreSchema::checkLayout(m_damagedColumns.value(table), m_exampleColumns.value(table));
        m_layouts.insert(table, layout);
        if (layout.fit == StoreSchema::LayoutCheck::Other)
            m_foreignColumns << table;
        else if (layout.fit == StoreSchema::LayoutCheck::Convertible)
            m_convert << table;
        const QStringList keys = keysOf(m_damaged.handle(), table), exampleKeys = m_exampleKeys.value(table);
        const bool keysHeld
            = std::all_of(exampleKeys.cbegin(), exampleKeys.cend(), [&](const QString &k) { return keys.contains(k); });
        if (m_foreignColumns.contains(table) || !keysHeld)
            problems << QStringLiteral("%1: its columns or keys are not those of the example file.").arg(table);
    }
    if (problems.isEmpty() && !m_convert.isEmpty())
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
    QStringList leftOut;
    bool earlier = false;
    for (const QString &table : std::as_const(m_convert)) {
        const StoreSchema::LayoutCheck layout = m_layouts.value(table);
        if (rc == SQLITE_OK)
            rc = StoreSchema::convertTable(m_damaged, table, m_exampleCreate.value(table), &leftOut);
        if (rc != SQLITE_OK)
            break;
        QStringList why;
        if (!layout.integerDecimals.isEmpty())
            why << QStringLiteral("of an earlier layout (its decimal columns declared INTEGER)");
        if (!layout.missing.isEmpty())
            why << QStringLiteral("lacking the example file's columns %1 (they get their defaults)")
                       .arg(layout.missing.join(QStringLiteral(", ")));
        earlier = earlier || !layout.integerDecimals.isEmpty();
        m_report.lines << QStringLiteral("%1: %2: converted to the example file's columns as Build converts it, "
                                         "every record kept.")
                              .arg(table, why.join(QStringLiteral("; ")));
    }
    if (rc == SQLITE_OK)
        rc = m_damaged.exec("COMMIT");
    if (rc != SQLITE_OK) {
        const QString why = m_damaged.errorMessage();
        (void)m_damaged.exec("ROLLBACK");
        return failed(QStringLiteral("The file's columns cannot be converted: %1").arg(why));
    }
    for (const QString &object : std::as_const(leftOut))
        m_report.lines << StoreSchema::leftOutLine(object);
    m_report.result = RepairReport::Converted;
    m_report.lines << (earlier ? QStringLiteral("%1: no damage found; converted from an earlier layout.")
                               : QStringLiteral("%1: no damage found; the example file's columns added."))
                          .arg(m_dataFile);
    return false;
}

// The columns each table's records hold in the damaged file, as the page
// reader tells them, with each table's root page where the file's list of
// tables still tells it: the example's tables by the columns the file
// declares for them (a user's beside the example's), where the definition
// is the example's; else, and for the catalogue, by the example's, and the
// user's columns that can still be read after them, a record holding any
// values past those. A user's tables by their own, but those declared
// WITHOUT ROWID, whose pages hold no table's records.
void Repair::readShapes()
{
    int rc = SQLITE_OK;
    const QString encoding = column(m_damaged.handle(), "PRAGMA encoding").value(0);
    m_encoding = encoding == QLatin1String("UTF-16le") ? 2 : encoding == QLatin1String("UTF-16be") ? 3 : 1;
    for (const PageRecovery::Table &example : std::as_const(m_exampleShapes)) {
        const QString &table = example.name;
        const QList<StoreSchema::ColumnDecl> exampleColumns = m_exampleColumns.value(table);
        const bool declared = m_layouts.contains(table) && !m_foreignColumns.contains(table);
        m_userColumns.insert(table, userColumns(m_damaged.handle(), table, exampleColumns, !declared));
        if (declared) {
            const QList<StoreSchema::ColumnDecl> columns = m_damagedColumns.value(table);
            m_shapes << shapeOf(table, columns, exampleColumns, defaultValues(m_damaged.handle(), columns, m_encoding));
            continue;
        }
        QList<StoreSchema::ColumnDecl> columns = exampleColumns;
        for (const StoreSchema::ColumnDefinition &c : m_userColumns.value(table))
            if (!c.generated)
                columns << StoreSchema::ColumnDecl{c.name, {}, false, {}, 0};
        m_shapes << shapeOf(table, columns, exampleColumns, {});
        m_shapes.last().moreValues = table != QLatin1String("varn_tables");
    }
    for (const SchemaRow &table : std::as_const(m_userTables)) {
        const QList<StoreSchema::ColumnDecl> columns = StoreSchema::tableColumns(m_damaged.handle(), table.name, &rc);
        if (withoutRowid(m_damaged.handle(), table.name))
            m_keyedTables << table.name;
        else if (rc == SQLITE_OK && !columns.isEmpty())
            m_shapes << shapeOf(table.name, columns, {}, {});
    }
    Statement roots(m_damaged.handle(), "SELECT name, rootpage FROM sqlite_master WHERE type = 'table'");
    while (roots.ok() && sqlite3_step(roots.s) == SQLITE_ROW) {
        const QString name = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(roots.s, 0)));
        for (PageRecovery::Table &shape : m_shapes)
            if (shape.name.compare(name, Qt::CaseInsensitive) == 0)
                shape.root = quint32(std::clamp<qint64>(sqlite3_column_int64(roots.s, 1), 0, 0xFFFFFFFF));
    }
}

bool Repair::rebuild()
{
    readShapes();
    if (!makeNewFile())
        return false;
    QString notMade = fillNewFile(); // why no new file was made
    if (notMade.isEmpty() && m_readable == 0)
        notMade = QStringLiteral("no table of the file can be read");
    if (notMade.isEmpty() && m_rebuilt.exec("COMMIT") != SQLITE_OK)
        notMade = QStringLiteral("the new file cannot be written: %1").arg(writeError(m_rebuilt.handle()));
    if (notMade.isEmpty()) {
        if (const QStringList wrong = integrityProblems(m_rebuilt); !wrong.isEmpty())
            notMade = QStringLiteral("the new file is not sound: %1").arg(wrong.first());
    }
    if (!notMade.isEmpty())
        (void)m_rebuilt.exec("ROLLBACK"); // the new file is removed below
    m_rebuilt.close();
    m_damaged.close();
    if (!notMade.isEmpty()) {
        removeWithJournal(m_newFile);
        return failed(QStringLiteral("No new file was made: %1").arg(notMade)
                      + (notMade.endsWith(u'.') ? QString() : QStringLiteral(".")));
    }
    return true;
}

// The new file: a copy of the example file (its tables and keys), open in a
// transaction. The leftovers of repairs of this file that were cut off go
// first (this one holds the file: no other repair of it is at work). The
// new file is made new, under a name free with its journal's.
bool Repair::makeNewFile()
{
    removeLeftovers(m_file);
    m_newFile = freeName(m_file + QStringLiteral(".new"), QStringLiteral("-journal"));
    // Written by the user while it is made; it gets the data file's
    // permissions before it takes the data file's place.
    if (const QString why = copyExample(m_exampleBytes, m_newFile, 0600); !why.isEmpty())
        return failed(QStringLiteral("The new file cannot be written: %1").arg(why));
    QString message;
    if (m_rebuilt.open(m_newFile, false, &message) != SQLITE_OK) {
        removeWithJournal(m_newFile);
        return failed(QStringLiteral("The new file cannot be opened: %1").arg(message));
    }
    return true;
}

// Fills the new file: the user's columns and tables, every table's
// records, then the user's indexes, views and triggers. Why the new file
// cannot be made (empty when it can).
QString Repair::fillNewFile()
{
    if (m_rebuilt.exec("BEGIN") != SQLITE_OK)
        return QStringLiteral("the new file cannot be written: %1").arg(writeError(m_rebuilt.handle()));
    QStringList leftOut;
    for (const QString &table : std::as_const(m_exampleTables))
        StoreSchema::addColumns(m_rebuilt.handle(), table, m_userColumns.value(table), m_damagedColumns.value(table),
                                &leftOut);
    leftOut << makeObjects(m_rebuilt.handle(), m_userTables);
    // Of a table whose definition is damaged, a record written before a
    // user's column was added reads the column's default as the new file
    // declares it.
    for (PageRecovery::Table &shape : m_shapes)
        if (shape.moreValues)
            takeDefaults(shape, m_rebuilt.handle(), m_encoding);
    // The damaged file's pages, read once for every table (with its
    // write-ahead log, as SQLite reads it, where it has one of its own).
    SqliteFileDevice device(m_damaged.handle());
    device.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    QBuffer exampleBuffer(&m_exampleBytes);
    exampleBuffer.open(QIODevice::ReadOnly);
    SqlitePages::Reader exampleReader(exampleBuffer);
    exampleReader.readHeader();
    const std::unique_ptr<WalPages> wal = WalPages::beside(m_file, device, exampleReader.geometry());
    const PageRecovery pages(wal ? wal->pages() : device, exampleReader.geometry(), m_shapes);
    QString notMade;
    for (const PageRecovery::Table &shape : std::as_const(m_shapes))
        if (shape.name != QLatin1String("varn_tables") && notMade.isEmpty() && !copyTable(shape, pages, &notMade))
            break;
    for (const QString &table : std::as_const(m_keyedTables))
        if (notMade.isEmpty() && !copyKeyed(table, &notMade))
            break;
    if (notMade.isEmpty()) {
        carrySequences(m_damaged.handle(), m_rebuilt.handle());
        leftOut << makeObjects(m_rebuilt.handle(), userObjects(m_damaged.handle(), m_exampleNames));
    }
    reportHeader(pages);
    if (wal)
        m_report.lines << QStringLiteral("Its write-ahead log %1 was read with it, as SQLite reads it: %2 pages of "
                                         "its committed transactions.")
                              .arg(m_file + QStringLiteral("-wal"))
                              .arg(wal->pagesGiven());
    for (const QString &object : std::as_const(leftOut))
        m_report.lines << StoreSchema::leftOutLine(object, QStringLiteral("it is kept in the backup"));
    return notMade;
}

// What the reading of the pages took otherwise than the file's header says.
void Repair::reportHeader(const PageRecovery &pages)
{
    if (pages.headerLost())
        m_report.lines << QStringLiteral("The file's first page cannot be read: its pages were read as the "
                                         "example file lays them out, and pages freed before the damage cannot "
                                         "be told from the others.");
    else if (pages.pageSizeReplaced())
        m_report.lines << QStringLiteral("The page size the file's header gives does not fit the file: its "
                                         "pages were read as the example file lays them out (%1 bytes each).")
                              .arg(pages.pageSize());
    if (const std::optional<int> reserved = pages.reservedReplaced())
        m_report.lines << QStringLiteral("The file's header gives %1 bytes reserved at the end of each page, which "
                                         "its pages do not fit: they were read as the example file lays them out.")
                              .arg(*reserved);
    if (const std::optional<int> encoding = pages.encodingReplaced())
        m_report.lines << QStringLiteral("The file's header gives its texts another encoding (%1) than they are "
                                         "in: they were read in the example file's.")
                              .arg(*encoding == 2   ? QStringLiteral("UTF-16le")
                                   : *encoding == 3 ? QStringLiteral("UTF-16be")
                                                    : QStringLiteral("UTF-8"));
    if (pages.pagesMissing() > 0)
        m_report.lines << QStringLiteral("The file is cut short: %1 of its %2 pages are missing.")
                              .arg(pages.pagesMissing())
                              .arg(pages.pagesMissing() + pages.pageCount());
    if (!pages.headerLost() && !pages.freelistWhole())
        m_report.lines << QStringLiteral("The file's list of free pages cannot be read whole: records on pages "
                                         "freed before the damage may have been kept.");
}

// Copies the table of `shape` into the new file and reports it: false (with
// `notMade` saying why) when the new file cannot be written.
bool Repair::copyTable(const PageRecovery::Table &shape, const PageRecovery &pages, QString *notMade)
{
    const QString &table = shape.name;
    // A user's table that could not be made is left out (said already).
    if (StoreSchema::tableColumns(m_rebuilt.handle(), table).isEmpty())
        return true;
    if (!m_damagedTables.contains(table, Qt::CaseInsensitive) && !m_damagedTables.isEmpty()) {
        m_report.lines << QStringLiteral("%1: not in the damaged file; left empty.").arg(table);
        return true;
    }
    // SQLite reads the table as its damaged definition says, which is not
    // followed; nor where it reads the pages by another header.
    const bool sqliteReads = !pages.headerReplaced() && !m_foreignColumns.contains(table, Qt::CaseInsensitive);
    TableCopy copy(m_damaged.handle(), m_rebuilt.handle(), shape, pages, sqliteReads);
    const QString sqliteSays = m_damaged.errorMessage();
    if (!copy.ready()) {
        m_report.lines << QStringLiteral("%1: cannot be copied into the new file (%2).").arg(table, copy.error());
        return true;
    }
    copy.readNames(indexScans(m_damaged.handle(), table));
    if (!copy.copyBySql() || !copy.addFromPages()) {
        *notMade = QStringLiteral("the new file cannot be written: %1").arg(writeError(m_rebuilt.handle()));
        m_report.lines << QStringLiteral("%1: %2 records copied when %3.").arg(table).arg(copy.kept()).arg(*notMade);
        return false;
    }
    if (!copy.readable() && !copy.onPages()) {
        m_report.lines << QStringLiteral("%1: cannot be read at all (%2).").arg(table, sqliteSays);
        return true;
    }
    copy.count();
    ++m_readable;
    const TableCounts counts = copy.counts();
    reportTable(table, counts);
    if (!counts.countKnown)
        m_report.lines << QStringLiteral("%1: the file's own count of its records cannot be read, nor a key "
                                         "that names every record: the lost counted are those its keys name, "
                                         "those of the pages its b-tree gives that are lost and the damaged ones "
                                         "found on its pages%2.")
                              .arg(table, counts.lostMayBeShort
                                              ? QStringLiteral("; records on pages lost whole may be missing "
                                                               "from the count")
                                              : QString());
    return true;
}

// Copies the user's table `table`, declared WITHOUT ROWID, as SQLite reads
// it, and reports it: false (with `notMade` saying why) when the new file
// cannot be written.
bool Repair::copyKeyed(const QString &table, QString *notMade)
{
    // A user's table that could not be made is left out (said already).
    if (StoreSchema::tableColumns(m_rebuilt.handle(), table).isEmpty())
        return true;
    TableCounts counts;
    if (!copyByKey(m_damaged.handle(), m_rebuilt.handle(), table, &counts)) {
        *notMade = QStringLiteral("the new file cannot be written: %1").arg(writeError(m_rebuilt.handle()));
        m_report.lines << QStringLiteral("%1: %2 records copied when %3.").arg(table).arg(counts.kept).arg(*notMade);
        return false;
    }
    ++m_readable;
    reportTable(table, counts);
    if (counts.lostMayBeShort)
        m_report.lines << QStringLiteral("%1: the file's own count of its records cannot be read: the records "
                                         "past the first of its pages that cannot be read are not counted.")
                              .arg(table);
    return true;
}

void Repair::reportTable(const QString &table, const TableCounts &counts)
{
    m_report.kept += counts.kept;
    m_report.cut += counts.cut.size();
    m_report.lost += counts.lost;
    QString line = table + QStringLiteral(": ") + keptAndLost(counts.kept, counts.cut.size(), counts.lost);
    if (counts.duplicates > 0)
        line += QStringLiteral(" (%1 of them would duplicate a unique key)").arg(counts.duplicates);
    m_report.lines << line + QLatin1Char('.');
    if (!counts.cut.isEmpty()) {
        QStringList numbers;
        for (const qint64 id : counts.cut)
            numbers << QString::number(id);
        m_report.lines << QStringLiteral("%1: kept cut, with a value read only as far as it could be read (record "
                                         "numbers): %2.")
                              .arg(table, numbers.join(QStringLiteral(", ")));
    }
    if (counts.unplaced > 0)
        m_report.lines << QStringLiteral("%1: %2 records hold values past the example file's columns, of columns a "
                                         "user added whose names cannot be read: they were kept without them; the "
                                         "backup holds them.")
                              .arg(table)
                              .arg(counts.unplaced);
    m_report.lostMayBeShort = m_report.lostMayBeShort || counts.lostMayBeShort;
}

// Moves the write-ahead log `from` (a file of the user's) to `to`, a free
// name; false, with the repair failed, when it cannot.
bool Repair::moveWal(const QString &from, const QString &to)
{
    if (const Result<> moved = FileReplacement::replace(from, to); !moved) {
        removeWithJournal(m_newFile);
        return failed(QStringLiteral("The write-ahead log %1 cannot be kept with the backup: %2")
                          .arg(from, moved.error().detail));
    }
    return true;
}

void Repair::replace()
{
    // The swap: the damaged file is kept under the backup's name as well,
    // then the new file takes its name in one step, so that the data file's
    // name holds a whole file at every moment. Its write-ahead log goes with
    // it before: SQLite would read it into the new file.
    const QString wal = m_file + QStringLiteral("-wal");
    const bool withWal = taken(wal);
    m_report.backup = freeName(besideDataFile(m_file, QStringLiteral(".bak")), QStringLiteral("-wal"));
    removeOwnFile(m_file + QStringLiteral("-journal")); // rolled back when the file was opened
    if (withWal && !moveWal(wal, m_report.backup + QStringLiteral("-wal")))
        return;
    // SQLite's index of the log goes with it (SQLite makes it anew).
    if (withWal)
        removeOwnFile(m_file + QStringLiteral("-shm"));
    const Result<int> made = openRegularFile(m_newFile, O_RDONLY | O_NOFOLLOW);
    Result<> replaced = made ? FileReplacement::takePermissionsOf(*made, m_file) : Result<>(made.error());
    if (made)
        ::close(*made);
    if (replaced)
        replaced = FileReplacement::replace(m_newFile, m_file, m_report.backup);
    if (!replaced) {
        if (QFileInfo::exists(m_newFile)) {
            if (withWal)
                (void)FileReplacement::replace(m_report.backup + QStringLiteral("-wal"), wal);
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
    if (withWal)
        m_report.lines << QStringLiteral("Its write-ahead log is kept beside it as %1.")
                              .arg(m_report.backup + QStringLiteral("-wal"));
    // A backup of an earlier repair is not written over: said, so that the
    // user may remove the ones no longer wanted.
    if (const QString first = besideDataFile(m_file, QStringLiteral(".bak"));
        first != m_report.backup && QFileInfo(first).isFile())
        m_report.lines << QStringLiteral("%1 and any other backups beside it are those of earlier repairs; they "
                                         "were left as they are: remove those you no longer need.")
                              .arg(first);
    m_report.lines << m_report.errors;
}

void Repair::finish()
{
    m_rebuilt.close();
    m_damaged.close();
    if (!m_file.isEmpty() && !m_sharedIndexBefore)
        removeOwnFile(m_file + QStringLiteral("-shm"));
}

} // namespace

QString repairLogPath(const QString &dataFile) { return besideDataFile(dataFile, QStringLiteral(".log")); }

RepairReport repairDataFile(const QString &dataFile, const QString &exampleFile)
{
    Repair repair(dataFile, exampleFile);
    if (repair.openAndJudge() && repair.rebuild())
        repair.replace();
    repair.finish();
    return repair.report();
}

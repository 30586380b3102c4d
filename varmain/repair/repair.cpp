#include "repair.h"
#include "repairjob.h"

#include "damagedfile.h"
#include "pagerecovery.h"
#include "repairsql.h"
#include "tablecopy.h"
#include "userobjects.h"

#include "runtime/filereplace.h"
#include "runtime/regularfile.h"
#include "runtime/repairswap.h"
#include "runtime/sharelock.h"
#include "runtime/sqlitedb.h"
#include "runtime/storeconnection.h"
#include "runtime/wholefile.h"
#include "runtime/writefailure.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

QString besideDataFile(const QString &dataFile, const QString &extension)
{
    const QFileInfo info(dataFile);
    return info.dir().filePath(info.completeBaseName() + extension);
}

bool taken(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

QString freeName(const QString &base, const QString &companion)
{
    QString name = base;
    for (int n = 1; taken(name) || (!companion.isEmpty() && taken(name + companion)); ++n)
        name = base + QLatin1Char('.') + QString::number(n);
    return name;
}

void removeWithJournal(const QString &path)
{
    removeOwnFile(path);
    removeOwnFile(path + QStringLiteral("-journal"));
}

QString keptAndLost(qint64 kept, qint64 cut, qint64 lost, qint64 setAside)
{
    return (cut == 0 ? QStringLiteral("%1 records kept, %2 lost").arg(kept).arg(lost)
                     : QStringLiteral("%1 records kept whole, %2 kept cut, %3 lost").arg(kept - cut).arg(cut).arg(lost))
           + (setAside > 0 ? QStringLiteral(", %1 set aside").arg(setAside) : QString());
}

namespace {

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

} // namespace

bool Repair::failed(const QString &why)
{
    m_report.result = RepairReport::Failed;
    m_report.errors << why << QStringLiteral("%1 is unchanged.").arg(m_dataFile);
    m_report.lines << m_report.errors;
    return false;
}

// A repair of the file cut off while it put its repaired file in place
// is finished or undone first, as the programs' next open would, and said.
bool Repair::recoverCutSwap()
{
    const Result<RepairSwap::Recovery> recovered = RepairSwap::recover(m_file);
    if (!recovered)
        return failed(recovered.error().detail);
    m_report.lines << recovered->passedOver;
    const QString cut = QStringLiteral("An earlier repair of %1 was cut off while it put the repaired file in place: ")
                            .arg(m_dataFile);
    switch (recovered->what) {
    case RepairSwap::Recovery::Nothing: break;
    case RepairSwap::Recovery::Finished:
        m_report.lines
            << cut
                   + QStringLiteral("that was finished; the damaged file is kept as %1%2.")
                         .arg(recovered->backup,
                              recovered->log.isEmpty()
                                  ? QString()
                                  : QStringLiteral(", its write-ahead log beside it as %1").arg(recovered->log));
        break;
    case RepairSwap::Recovery::Undone:
        m_report.lines << cut
                              + (recovered->log.isEmpty()
                                     ? QStringLiteral("that was undone; the file is as it was.")
                                     : QStringLiteral("that was undone; the file is as it was, with its "
                                                      "write-ahead log %1.")
                                           .arg(recovered->log));
        break;
    case RepairSwap::Recovery::Dropped:
        m_report.lines << cut
                              + QStringLiteral("the files it names are no longer as it left them, and were left as "
                                               "they are.");
        break;
    }
    return true;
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
    if (!recoverCutSwap())
        return false;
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
    QBuffer bytes(&m_exampleBytes);
    bytes.open(QIODevice::ReadOnly);
    SqlitePages::Reader reader(bytes);
    reader.readHeader();
    m_exampleGeometry = reader.geometry();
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
    // The log SQLite reads the file with (once the file has been read): the
    // only one the swap moves with the backup.
    const Result<std::optional<FileIdentity>> log = RepairSwap::logOf(m_file);
    if (!log)
        return failed(QStringLiteral("The file cannot be opened: %1").arg(log.error().detail));
    m_log = *log;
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

void Repair::replace()
{
    // The swap (see repairswap.h): the log the file was read with goes with
    // the damaged file, kept under the backup's name as well, and the new
    // file takes its name.
    m_report.backup = freeName(besideDataFile(m_file, QStringLiteral(".bak")), QStringLiteral("-wal"));
    removeOwnFile(m_file + QStringLiteral("-journal")); // rolled back when the file was opened
    const Result<int> made = openRegularFile(m_newFile, O_RDONLY | O_NOFOLLOW);
    Result<> permitted = made ? FileReplacement::takePermissionsOf(*made, m_file) : Result<>(made.error());
    if (made)
        ::close(*made);
    const Result<RepairSwap::Outcome> swapped
        = permitted ? RepairSwap::run(RepairSwap::Plan{m_file, m_newFile, m_report.backup, m_log})
                    : Result<RepairSwap::Outcome>(permitted.error());
    if (!swapped) {
        removeWithJournal(m_newFile);
        failed(QStringLiteral("The new file cannot take the name %1: %2").arg(m_dataFile, swapped.error().detail));
        return;
    }
    // The new file has the name, but the folder could not be synced:
    // repaired, and why the disk may not keep it is said.
    if (!swapped->notSynced.isEmpty())
        m_report.errors << swapped->notSynced;
    m_report.result = RepairReport::Repaired;
    m_report.lines << QStringLiteral("Repaired: ")
                          + keptAndLost(m_report.kept, m_report.cut, m_report.lost, m_report.setAside) + u'.';
    if (m_report.lostMayBeShort)
        m_report.lines << QStringLiteral("The count of lost records may be short.");
    m_report.lines << QStringLiteral("The damaged file is kept as %1.").arg(m_report.backup);
    if (swapped->logKept)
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

QString repairLogPath(const QString &dataFile) { return besideDataFile(dataFile, QStringLiteral(".log")); }

RepairReport repairDataFile(const QString &dataFile, const QString &exampleFile)
{
    // The repair opens the files through SqliteDb: the store's rule for the
    // names beside a data file holds for them as for its own.
    StoreConnection::installSideFileRule();
    Repair repair(dataFile, exampleFile);
    if (repair.openAndJudge() && repair.rebuild())
        repair.replace();
    repair.finish();
    return repair.report();
}

#pragma once

// Internal to the repair program: one repair of a data file (see repair.h),
// its judging and swap (repair.cpp) and its rebuild (rebuild.cpp).

#include "damagedfile.h"
#include "pagerecovery.h"
#include "repair.h"
#include "tablecopy.h"
#include "userobjects.h"

#include "runtime/repairswap.h"
#include "runtime/sharelock.h"
#include "runtime/sqlitedb.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

// The data file's name with `extension` (".bak", ".log") in place of its
// last one: "Products.bak" for "Products.tps".
QString besideDataFile(const QString &dataFile, const QString &extension);
// Whether anything stands under `path`, a dangling link too.
bool taken(const QString &path);
// `base`, or "<base>.<n>" for the first n where nothing stands under the
// name, nor under the name with `companion` ("-journal") added when given:
// a name free at this moment.
QString freeName(const QString &base, const QString &companion = QString());
// Removes the new file `path` and its journal where they are this
// program's (the user's regular files); anything else is left.
void removeWithJournal(const QString &path);
// What a repair kept and lost: "300 records kept, 0 lost", or with records
// kept cut "298 records kept whole, 2 kept cut, 0 lost", and with records
// set aside (see RecordCount::Keeping::setAside) ", 5 set aside" after it.
QString keptAndLost(qint64 kept, qint64 cut, qint64 lost, qint64 setAside = 0);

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
    bool recoverCutSwap();
    bool readExample();
    bool openDamaged();
    bool judge();
    bool convert();
    void openPages();
    void readSchema();
    void readShapes();
    bool makeNewFile();
    QString fillNewFile();
    void reportHeader(const PageRecovery &pages);
    bool copyTable(const PageRecovery::Table &shape, const PageRecovery &pages, QString *notMade);
    bool copyKeyed(const PageRecovery &pages, QString *notMade);
    void reportTable(const QString &table, const TableCounts &counts);
    void reportSequences(const PageRecovery &pages);
    void reportUncopied(const PageRecovery &pages);
    // Counts the records the pages hold of the user's table `table`, not
    // copied (`why`), as lost, and says so.
    void reportNotCopied(const QString &table, const QString &why, const PageRecovery &pages);

    const QString m_dataFile;
    // The file itself: the one a symbolic link of that name names, which
    // the link goes on naming.
    QString m_file;
    const QString m_exampleFile;
    QByteArray m_exampleBytes;
    SqlitePages::Geometry m_exampleGeometry;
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
    // The file's list of its objects, as SQLite reads it and, where SQLite
    // cannot, as its pages hold it.
    QList<SchemaRow> m_userTables;
    QList<SchemaRow> m_userObjects;  // indexes, views, triggers
    QHash<QString, quint32> m_roots; // root pages of tables and indexes, by name (lower case)
    bool m_schemaWhole = false;      // SQLite reads the list to its end
    SchemaPages m_schemaPages;       // the list as the pages hold it, where SQLite does not
    std::unique_ptr<DeclaredTables> m_declared;
    QStringList m_keyedTables; // of the user's, those declared WITHOUT ROWID: read from their own b-trees
    QStringList m_undeclared;  // of the user's, those whose statement cannot be made: not copied
    QHash<QString, QList<StoreSchema::ColumnDefinition>> m_userColumns; // of the example's tables (see userColumns())
    QList<PageRecovery::Table> m_shapes;
    int m_encoding = 1; // the damaged file's text encoding, as its header gives it
    SqliteDb m_damaged;
    SqliteDb m_rebuilt;
    // The damaged file's pages, with its write-ahead log where it has one
    // of its own (see pages()).
    std::unique_ptr<SqliteFileDevice> m_device;
    std::unique_ptr<WalPages> m_wal;
    QIODevice &pages() { return m_wal ? m_wal->pages() : *m_device; }
    std::vector<std::unique_ptr<ShareLock>> m_locks;
    bool m_sharedIndexBefore = false;  // SQLite's index of the write-ahead log ("-shm") was there
    std::optional<FileIdentity> m_log; // the write-ahead log the data file was opened with
    QString m_newFile;
    int m_readable = 0; // tables with something to read
    RepairReport m_report;
};

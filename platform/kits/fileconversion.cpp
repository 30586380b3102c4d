#include "fileconversion.h"

#include "runtime/sqlitedb.h"
#include "runtime/storeconnection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QStringList>
#include <sqlite3.h>

namespace {

struct Registry
{
    QMutex mutex;
    QStringList drivers;
    QHash<QString, int> ignored;
    QHash<QString, int> structures; // by upper-cased label
};

Registry &registry()
{
    static Registry r;
    return r;
}

} // namespace

void ds_AddDriver(const QString &driver)
{
    QMutexLocker lock(&registry().mutex);
    registry().drivers << driver;
}

void ds_IgnoreDriver(const QString &driver, int ignore)
{
    QMutexLocker lock(&registry().mutex);
    registry().ignored.insert(driver.toUpper(), ignore);
}

void ds_UsingFile(const QString &, const QString &label, const TableDef &, int structure)
{
    QMutexLocker lock(&registry().mutex);
    registry().structures.insert(label.toUpper(), structure);
}

bool ds_RegisteredStructure(const QString &label, int *structure)
{
    QMutexLocker lock(&registry().mutex);
    auto it = registry().structures.constFind(label.toUpper());
    if (it == registry().structures.constEnd())
        return false;
    *structure = it.value();
    return true;
}

int ds_FileOpen(StoreTable &file, const QString &storedName, int mode, StoreError *error)
{
    StoreError e;
    int registered = 0;
    if (file.isOpen())
        e = StoreError(StoreCode::FileAlreadyOpen);
    else if (ds_RegisteredStructure(file.def()->label, &registered) && registered != file.def()->structureNumber)
        e = StoreError(StoreCode::InvalidRecordDeclaration);
    else
        e = file.open(storedName, file.def()->label, mode);
    if (error)
        *error = e;
    return e.code;
}

QString ds_ExampleFileName(const QString &storedName)
{
    const QFileInfo data(StoreTable::resolvedPath(storedName));
    return data.dir().filePath(data.completeBaseName() + QStringLiteral(".tpe"));
}

namespace {

// The smallest page of a database file; every file is made of whole pages.
constexpr qint64 MinPageSize = 512;

// True when the file at `path` is a database of the record store (an SQLite
// database with the store's catalogue). A damaged file still counts: one
// whose catalogue is unreadable, and one of whole pages whose header is gone.
bool isStoreFile(const QString &path)
{
    SqliteDb db;
    if (StoreConnection::openDatabase(db, path, false, nullptr) != SQLITE_OK)
        return false;
    sqlite3_busy_timeout(db.handle(), 2000);
    int rc = SQLITE_OK;
    const qint64 found = db.queryInt("SELECT count(*) FROM sqlite_master WHERE name = 'varn_tables'", &rc);
    if ((rc & 0xFF) == SQLITE_CORRUPT)
        return true;
    // A first page that is no database header (overwritten, zeroed) on a
    // file of whole pages: a data file whose header was lost, whose records
    // the repair can still read from the other pages. The repair says so
    // when there are none.
    if ((rc & 0xFF) == SQLITE_NOTADB) {
        const qint64 size = QFileInfo(path).size();
        return size >= 2 * MinPageSize && size % MinPageSize == 0;
    }
    return rc == SQLITE_OK && found == 1;
}

} // namespace

QString ds_MakeTPE(const StoreTable &file, const QString &storedName, StoreError *error)
{
    StoreError e;
    QString result;
    const QString path = StoreTable::resolvedPath(storedName);
    const QString example = ds_ExampleFileName(storedName);
    if (storedName.trimmed().isEmpty() || !QFileInfo(path).isFile()) {
        result = QStringLiteral("1");
    } else if (!isStoreFile(path)) {
        result = QStringLiteral("2");
    } else if (QFile::exists(example) && !QFile::remove(example)) {
        e = StoreError(StoreCode::FileSystemError, QStringLiteral("%1 cannot be replaced").arg(example));
        result = QStringLiteral("3");
    } else {
        StoreTable t(file.def());
        e = t.create(example, file.def()->label);
        result = e.ok() ? example : QStringLiteral("3");
        if (!e.ok())
            QFile::remove(example);
    }
    if (error)
        *error = e;
    return result;
}

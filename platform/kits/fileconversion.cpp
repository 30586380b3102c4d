#include "fileconversion.h"

#include <QHash>
#include <QMutex>
#include <QStringList>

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

#include "damagedfile.h"

#include "tablecopy.h"

#include "runtime/sidefiles.h"

#include <algorithm>
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

SqliteFileDevice::SqliteFileDevice(sqlite3 *db)
{
    if (sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &m_file) != SQLITE_OK || !m_file
        || !m_file->pMethods)
        m_file = nullptr;
}

qint64 SqliteFileDevice::size() const
{
    sqlite3_int64 size = 0;
    return m_file && m_file->pMethods->xFileSize(m_file, &size) == SQLITE_OK ? size : 0;
}

qint64 SqliteFileDevice::readData(char *data, qint64 maxSize)
{
    const qint64 n = std::min(maxSize, size() - pos());
    if (n <= 0)
        return n == 0 ? 0 : -1;
    return m_file->pMethods->xRead(m_file, data, int(n), pos()) == SQLITE_OK ? n : -1;
}

std::unique_ptr<WalPages> WalPages::beside(const QString &dataFile, QIODevice &database,
                                           const SqlitePages::Geometry &fallback)
{
    // Opened as SQLite opens it, under the rule of the names beside a data
    // file, and judged on the descriptor: a log that is no file of its own,
    // or of anyone who may not write the data file, is not read.
    QString why;
    const int fd = openBesideDataFile(dataFile + QStringLiteral("-wal"), dataFile, O_RDONLY, 0, true, &why);
    if (fd < 0)
        return nullptr;
    auto wal = std::unique_ptr<WalPages>(new WalPages);
    if (!wal->m_file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return nullptr;
    }
    SqlitePages::Reader header(database);
    const int pageSize = header.readHeader(fallback.pageSize) ? header.geometry().pageSize : fallback.pageSize;
    wal->m_pages = std::make_unique<SqlitePages::WalOverlay>(database, wal->m_file, pageSize);
    return wal->m_pages->frames() > 0 ? std::move(wal) : nullptr;
}

PageRecovery::Table shapeOf(const QString &table, const QList<StoreSchema::ColumnDecl> &columns,
                            const QList<StoreSchema::ColumnDecl> &example, const QList<SqlitePages::Value> &defaults)
{
    PageRecovery::Table t{table, {}, 0, 0, defaults};
    const auto isStore = [&](const QString &name) {
        return std::any_of(example.cbegin(), example.cend(), [&](const StoreSchema::ColumnDecl &c) {
            return c.name.compare(name, Qt::CaseInsensitive) == 0;
        });
    };
    const int keys = int(std::count_if(columns.cbegin(), columns.cend(), [](const auto &c) { return c.key != 0; }));
    for (const StoreSchema::ColumnDecl &c : columns) {
        PageRecovery::Column column;
        column.name = c.name;
        column.notNull = c.notNull;
        const QString type = c.type.toUpper();
        // Only a key of one INTEGER column is the record number itself.
        column.kind = c.key != 0 && keys == 1 && type == QLatin1String("INTEGER") ? PageRecovery::Column::RowId
                      : !isStore(c.name)                                          ? PageRecovery::Column::Any
                      : type == QLatin1String("TEXT")                             ? PageRecovery::Column::Text
                                                                                  : PageRecovery::Column::Number;
        t.columns << column;
    }
    // The columns a user added come after the store's: a record may lack them.
    if (!example.isEmpty()) {
        int store = int(t.columns.size());
        while (store > 0 && t.columns[store - 1].kind == PageRecovery::Column::Any)
            --store;
        t.fewest = store < t.columns.size() ? store : 0;
    }
    return t;
}

void takeDefaults(PageRecovery::Table &shape, sqlite3 *db, int encoding)
{
    const QList<StoreSchema::ColumnDecl> made = StoreSchema::tableColumns(db, shape.name);
    QList<StoreSchema::ColumnDecl> columns;
    for (const PageRecovery::Column &c : std::as_const(shape.columns)) {
        const auto m = std::find_if(made.cbegin(), made.cend(), [&](const StoreSchema::ColumnDecl &d) {
            return d.name.compare(c.name, Qt::CaseInsensitive) == 0;
        });
        columns << (m != made.cend() ? *m : StoreSchema::ColumnDecl{c.name, {}, false, {}, 0});
    }
    shape.defaults = defaultValues(db, columns, encoding);
}

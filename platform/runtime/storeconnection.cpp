#include "storeconnection.h"

#include "repairswap.h"
#include "sharelock.h"
#include "sidefiles.h"
#include "storeschema.h"
#include "storevalue.h"

#include <QFileInfo>
#include <QLoggingCategory>
#include <QStringList>
#include <algorithm>
#include <sqlite3.h>

namespace {

// Connections by path, per thread. Only weak references, so a connection
// lives exactly as long as the tables and transactions that use it.
thread_local QHash<QString, std::weak_ptr<StoreConnection>> t_connections;

bool isBusy(int rc)
{
    const int primary = rc & 0xFF;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

} // namespace

Result<std::shared_ptr<StoreConnection>> StoreConnection::get(const QString &given, bool create)
{
    // One connection per file, however its name is spelt (links, "..").
    const QString canonical = QFileInfo(given).canonicalFilePath();
    const QString path = canonical.isEmpty() ? given : canonical;
    for (auto it = t_connections.begin(); it != t_connections.end();) {
        if (it.value().expired())
            it = t_connections.erase(it);
        else
            ++it;
    }
    if (auto found = t_connections.value(path).lock())
        return found;
    std::shared_ptr<StoreConnection> c(new StoreConnection);
    QString message;
    int rc = openDatabase(c->m_db, path, create, &message);
    if (rc == SQLITE_OK) {
        rc = StoreValue::registerFunctions(c->m_db.handle());
        if (rc != SQLITE_OK)
            message = c->m_db.errorMessage();
    }
    if (rc != SQLITE_OK)
        return StoreError((rc & 0xFF) == SQLITE_BUSY ? StoreCode::FileLocked : StoreCode::FileSystemError, message);
    c->m_path = path;
    t_connections.insert(path, c);
    return c;
}

void StoreConnection::installSideFileRule() { ::installSideFileRule(&ShareLock::lockPath); }

int StoreConnection::openDatabase(SqliteDb &db, const QString &given, bool create, QString *error)
{
    installSideFileRule();
    // The file itself, links followed, as SQLite finds the files beside it.
    const QString canonical = QFileInfo(given).canonicalFilePath();
    const QString path = canonical.isEmpty() ? given : canonical;
    // A repair cut off while it put the repaired file in place is finished
    // or undone before anything reads the file.
    if (const Result<RepairSwap::Recovery> recovered = RepairSwap::recover(path); !recovered) {
        if (error)
            *error = recovered.error().detail;
        return recovered.error().code == StoreCode::FileLocked ? SQLITE_BUSY : SQLITE_CANTOPEN;
    }
    return db.open(path, create, error);
}

StoreConnection::~StoreConnection()
{
    // Tables end their bulk writes when they close, and report the commit's
    // result there; a batch left to this point is committed all the same.
    if (m_bulk && m_bulk->isActive()) {
        const int rc = m_bulk->commit();
        if (rc != SQLITE_OK)
            qWarning("%s: the last batch of writes was not stored: %s", qPrintable(m_path),
                     qPrintable(error(rc).message()));
    }
    m_bulk.reset();
    m_statements.clear();
}

SqliteStatement *StoreConnection::statement(const QByteArray &sql, StoreError *error)
{
    auto it = m_statements.constFind(sql);
    if (it != m_statements.constEnd())
        return it.value().get();
    auto s = std::make_shared<SqliteStatement>(m_db.handle(), sql, true);
    if (!s->isValid()) {
        *error = this->error(s->prepareResult());
        return nullptr;
    }
    m_statements.insert(sql, s);
    return s.get();
}

void StoreConnection::clearStatements() { m_statements.clear(); }

StoreError StoreConnection::error(int rc) const
{
    const QString msg = m_db.errorMessage();
    if (isBusy(rc))
        return StoreError(StoreCode::FileLocked, msg);
    switch (rc & 0xFF) {
    case SQLITE_OK: return StoreError();
    case SQLITE_READONLY:
    case SQLITE_PERM: return StoreError(StoreCode::AccessDenied, msg);
    case SQLITE_CONSTRAINT:
        if (rc == SQLITE_CONSTRAINT_UNIQUE || rc == SQLITE_CONSTRAINT_PRIMARYKEY)
            return StoreError(StoreCode::DuplicateKey, msg);
        break;
    case SQLITE_INTERRUPT: return StoreError(StoreCode::Cancelled);
    default: break;
    }
    return StoreError(StoreCode::FileSystemError, msg.isEmpty() ? QString::fromUtf8(sqlite3_errstr(rc)) : msg);
}

Result<> StoreConnection::tableInfo(const QString &table, StoreTableInfo *info)
{
    StoreError err;
    SqliteStatement *s = statement(StoreSchema::selectCatalogueSql(), &err);
    if (!s) {
        // No catalogue: an empty file has no tables yet; anything else is not ours.
        int rc = 0;
        const qint64 objects = m_db.queryInt("SELECT count(*) FROM sqlite_master", &rc);
        if (rc != SQLITE_OK)
            return error(rc);
        return objects == 0 ? StoreError(StoreCode::FileNotFound)
                            : StoreError(StoreCode::InvalidRecordDeclaration, QStringLiteral("not a data file"));
    }
    SqliteStatementUse use(*s);
    s->bindText(1, table);
    const int rc = s->step();
    if (rc == SQLITE_DONE)
        return StoreError(StoreCode::FileNotFound);
    if (rc != SQLITE_ROW)
        return error(rc);
    info->id = s->columnInt(0);
    info->structure = int(s->columnInt(1));
    info->layout = s->columnText(2);
    info->keys = s->columnText(3);
    return StoreError();
}

Result<QStringList> StoreConnection::tableNames()
{
    QStringList names;
    StoreError err;
    SqliteStatement *s = statement(StoreSchema::listCatalogueSql(), &err);
    if (!s)
        return names; // no catalogue, no tables
    SqliteStatementUse use(*s);
    int rc;
    while ((rc = s->step()) == SQLITE_ROW)
        names << s->columnText(0);
    if (rc != SQLITE_DONE)
        return error(rc);
    return names;
}

Result<int> StoreConnection::tableCount()
{
    Result<QStringList> names = tableNames();
    if (!names)
        return names.error();
    return int(names->size());
}

Result<> StoreConnection::beginBulk()
{
    if (m_bulkDepth++ > 0 || m_db.inTransaction())
        return StoreError();
    m_lostBatch = StoreError();
    raiseCache();
    m_batchRows = 0;
    m_batchTime.start();
    m_bulk = std::make_unique<SqliteTransaction>(m_db, m_db.busyTimeout());
    if (!m_bulk->isActive()) {
        const StoreError e = error(m_bulk->beginResult());
        m_bulk.reset();
        m_bulkDepth = 0;
        restoreCache();
        return e;
    }
    return StoreError();
}

Result<> StoreConnection::flushBulk()
{
    // Only a bulk transaction of our own that nothing else has nested into
    // is committed here; a caller's transaction decides for itself.
    if (!m_bulk || !m_bulk->isActive() || m_userTransactions > 0)
        return StoreError();
    const int rc = commitBatch();
    if (rc != SQLITE_OK)
        return batchNotStored(rc);
    m_batchRows = 0;
    m_batchTime.start();
    m_bulk = std::make_unique<SqliteTransaction>(m_db, m_db.busyTimeout());
    if (!m_bulk->isActive()) {
        const StoreError e = error(m_bulk->beginResult());
        m_bulk.reset();
        return e;
    }
    return StoreError();
}

Result<> StoreConnection::endBulk()
{
    if (m_bulkDepth == 0 || --m_bulkDepth > 0)
        return StoreError();
    if (!m_bulk) {
        restoreCache();
        return takeLostBatch();
    }
    if (m_userTransactions > 0)
        return StoreError(); // a caller's transaction is open: committed when it ends
    const int rc = m_bulk->isActive() ? commitBatch() : SQLITE_OK;
    StoreError e = rc == SQLITE_OK ? takeLostBatch() : batchNotStored(rc);
    m_bulk.reset();
    restoreCache();
    return e;
}

int StoreConnection::commitBatch()
{
    // The batch's journal goes to the disk while readers still read; the
    // commit's own syncs, which lock them out, then find little to write.
    (void)m_db.syncJournal();
    const qint64 waitedBefore = SqliteDb::busyWaitedMs();
    QElapsedTimer clock;
    clock.start();
    const int rc = m_bulk->commit();
    const qint64 work = clock.elapsed() - (SqliteDb::busyWaitedMs() - waitedBefore);
    if (rc != SQLITE_OK)
        return rc;
    if (work > BulkCommitMs)
        m_batchLimit = int(std::max<qint64>(BulkMinRows, qint64(m_batchRows) * BulkCommitMs / work));
    else if (work < BulkCommitMs / 2)
        m_batchLimit = std::min(BulkBatchRows, m_batchLimit + m_batchLimit / 2);
    return rc;
}

StoreError StoreConnection::batchNotStored(int rc)
{
    StoreError e = error(rc);
    if (!m_db.inTransaction()) {
        // SQLite rolled the batch back: its writes are gone. Said once more
        // when bulk-write mode ends, whatever the later batches do.
        if (m_lostBatch.ok())
            m_lostBatch = e;
        m_bulk.reset();
    }
    return e;
}

Result<> StoreConnection::takeLostBatch()
{
    StoreError e = m_lostBatch;
    m_lostBatch = StoreError();
    return e;
}

void StoreConnection::raiseCache()
{
    if (m_cacheRaised)
        return;
    m_cacheRaised = true;
    // Spilling is taken as it stands before the cache grows: its setting
    // reads as the cache's size while it is on.
    holdChangedPages();
    m_cacheSize = m_db.queryInt("PRAGMA cache_size");
    // The cache settings only make bulk writes faster; the writes work
    // without them, so a refused setting is no failure.
    (void)m_db.exec("PRAGMA cache_size = " + QByteArray::number(-HeldPagesBytes / 1024)); // more than a batch needs
}

void StoreConnection::restoreCache()
{
    if (!m_cacheRaised)
        return;
    m_cacheRaised = false;
    // See raiseCache(): only the speed depends on these.
    (void)m_db.exec("PRAGMA cache_size = " + QByteArray::number(m_cacheSize));
    releaseChangedPages();
}

void StoreConnection::holdChangedPages()
{
    if (m_pagesHeld++ > 0)
        return;
    // As the cache sizes above: a setting refused costs speed, not data.
    m_cacheSpill = m_db.queryInt("PRAGMA cache_spill");
    const qint64 pageSize = std::max<qint64>(512, m_db.queryInt("PRAGMA page_size"));
    setCacheSpill(HeldPagesBytes / pageSize);
}

// SQLite takes a number given as the setting for the threshold and, by its
// lowest byte, for whether to spill at all (16384 would turn spilling off):
// on is said again in words.
void StoreConnection::setCacheSpill(qint64 pages)
{
    (void)m_db.exec("PRAGMA cache_spill = " + QByteArray::number(pages));
    (void)m_db.exec(pages > 0 ? "PRAGMA cache_spill = ON" : "PRAGMA cache_spill = OFF");
}

void StoreConnection::releaseChangedPages()
{
    if (m_pagesHeld == 0 || --m_pagesHeld > 0)
        return;
    // 0 is off; a number, the threshold it was.
    setCacheSpill(m_cacheSpill);
}

Result<> StoreConnection::noteBulkWrite()
{
    if (m_bulkDepth == 0 || m_userTransactions > 0)
        return StoreError();
    if (!m_bulk) {
        // The last batch could not begin again (another writer held the
        // file): writes went out one by one meanwhile; try once more.
        if (m_db.inTransaction())
            return StoreError();
        auto tx = std::make_unique<SqliteTransaction>(m_db, m_db.busyTimeout());
        if (tx->isActive()) {
            raiseCache();
            m_bulk = std::move(tx);
            m_batchRows = 0;
            m_batchTime.start();
        }
        return StoreError();
    }
    if (++m_batchRows < m_batchLimit && m_batchTime.elapsed() < BulkBatchMs)
        return StoreError();
    // A commit that could not run (another program reading) keeps the
    // batch, and the next write tries again; a batch rolled back is lost.
    const StoreError e = flushBulk();
    return m_bulk ? StoreError() : e;
}

Result<> StoreConnection::leaveTransaction()
{
    if (--m_userTransactions == 0 && m_bulkDepth == 0 && m_bulk) {
        // Bulk-write mode ended inside the caller's transaction, which
        // commits it now.
        const int rc = m_bulk->isActive() ? m_bulk->commit() : SQLITE_OK;
        StoreError e = rc == SQLITE_OK ? takeLostBatch() : error(rc);
        m_bulk.reset();
        restoreCache();
        return e;
    }
    return StoreError();
}

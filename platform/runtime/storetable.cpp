#include "storetable.h"

#include "storeconnection.h"
#include "storedtext.h"
#include "storeschema.h"
#include "storevalue.h"
#include "textwidth.h"
#include "upper.h"

#include "regularfile.h"
#include "replacesteps.h"

#include <QDir>
#include <QFileInfo>
#include <fcntl.h>
#include <optional>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

using namespace StoreSchema;

namespace {

constexpr int SchemaWaitMs = 2000;

StoreError fromShareLock(ShareLock::Result r, const ShareLock &lock)
{
    switch (r) {
    case ShareLock::Granted: return StoreError();
    case ShareLock::Refused: return StoreError(StoreCode::AccessDenied, lock.errorText());
    case ShareLock::Failed: break;
    }
    return StoreError(StoreCode::FileSystemError, lock.errorText());
}

// Holds a table exclusively for the guard's life (no other open may hold
// it meanwhile); error() says why the hold was refused, and a refused hold
// releases nothing.
class ExclusiveHold
{
public:
    explicit ExclusiveHold(ShareLock &lock)
        : m_lock(lock)
        , m_error(fromShareLock(lock.holdExclusive(), lock))
    { }
    ~ExclusiveHold()
    {
        if (m_error.ok())
            m_lock.releaseExclusive();
    }
    ExclusiveHold(const ExclusiveHold &) = delete;
    ExclusiveHold &operator=(const ExclusiveHold &) = delete;
    const StoreError &error() const { return m_error; }

private:
    ShareLock &m_lock;
    StoreError m_error;
};

// The connection for a file that must exist already.
std::shared_ptr<StoreConnection> existingFile(const QString &path, StoreError *error)
{
    if (!QFileInfo::exists(path)) {
        *error = StoreError(StoreCode::FileNotFound);
        return nullptr;
    }
    Result<std::shared_ptr<StoreConnection>> conn = StoreConnection::get(path, false);
    if (!conn)
        *error = conn.error();
    return std::move(conn).valueOr(nullptr);
}

// The connection and catalogue entry of a table that must exist already.
std::shared_ptr<StoreConnection> existingTable(const QString &path, const QString &table, StoreTableInfo *info,
                                               StoreError *error)
{
    std::shared_ptr<StoreConnection> conn = existingFile(path, error);
    if (conn) {
        *error = conn->tableInfo(table, info);
        if (!error->ok())
            conn.reset();
    }
    return conn;
}

// Gives a table made by an earlier build the trigger that raises the version
// on updates made by other means. Best effort: a file that cannot be written
// now (read-only, or another writer busy) is opened all the same and gets
// its trigger at a later open.
void addVersionTrigger(StoreConnection &conn, const QString &table)
{
    StoreError err;
    SqliteStatement *s = conn.statement(findVersionTriggerSql(), &err);
    if (!s)
        return;
    {
        SqliteStatementUse use(*s);
        s->bindText(1, sqlTableName(table));
        s->bindText(2, versionTriggerName(table));
        if (s->step() != SQLITE_ROW || s->columnInt(0) > 0)
            return;
    }
    if (conn.db().readOnly() || conn.db().inTransaction())
        return;
    SqliteTransaction tx(conn.db(), 0);
    // Best effort (see above): a failed commit leaves the file as it was.
    if (tx.isActive() && conn.db().exec(createVersionTriggerSql(table)) == SQLITE_OK)
        (void)tx.commit();
}

// The permissions of a file of mode `mode` as `ls -l` shows them
// ("rw-r--r--").
QString permissionsText(mode_t mode)
{
    QString text;
    for (int shift = 6; shift >= 0; shift -= 3) {
        text += (mode >> shift) & 4 ? u'r' : u'-';
        text += (mode >> shift) & 2 ? u'w' : u'-';
        text += (mode >> shift) & 1 ? u'x' : u'-';
    }
    return text;
}

// Why nothing can be saved in the data file `path`, open on `db`, though
// the user may read it: its file system is mounted read-only, the file
// refuses the user's writes, or its folder refuses the journal a save makes
// beside it. Empty when none does.
QString onlyReadable(const QString &path, const SqliteDb &db)
{
    // A file system mounted read-only (a CD, a read-only network export, a
    // stick with its write switch on) refuses every write whatever the
    // permissions say, so no change of them can help there.
    struct statvfs fs = {};
    if (::statvfs(QFile::encodeName(path).constData(), &fs) == 0 && (fs.f_flag & ST_RDONLY))
        return QStringLiteral("%1 may only be read: the file system it is on is mounted read-only, so nothing can be "
                              "saved in it, whatever its permissions. Copy its folder %2 to a folder you may write in "
                              "and use the copy (for a catalogue: choose the copy as the data path), or have the "
                              "medium mounted writable.")
            .arg(path, QFileInfo(path).absolutePath());
    struct stat st = {};
    if (db.readOnly() && ::stat(QFile::encodeName(path).constData(), &st) == 0)
        return QStringLiteral("%1 may only be read by you: it belongs to %2, and its permissions (%3) do not let "
                              "you write it, so nothing can be saved in it. %4")
            .arg(path, ownerName(st.st_uid), permissionsText(st.st_mode),
                 st.st_uid == ReplaceSteps::userId()
                     ? QStringLiteral("Give yourself write permission on it.")
                     : QStringLiteral("Have %1 or an administrator let you write it.").arg(ownerName(st.st_uid)));
    const QString folder = QFileInfo(path).absolutePath();
    if (::faccessat(AT_FDCWD, QFile::encodeName(folder).constData(), W_OK | X_OK, AT_EACCESS) != 0
        && ::stat(QFile::encodeName(folder).constData(), &st) == 0)
        return QStringLiteral("%1 may only be read by you: you may not make files in its folder %2, where a save "
                              "makes its journal, so nothing can be saved in it. Have %3 or an administrator let "
                              "you write in the folder.")
            .arg(path, folder, ownerName(st.st_uid));
    return {};
}

} // namespace

StoreTable::StoreTable(const TableDef *def)
    : m_def(def)
{ }

// A bulk write still running here was abandoned by its writer, which has
// nothing left to tell; close() can only report that.
StoreTable::~StoreTable() { (void)close(); }

QString StoreTable::resolvedPath(const QString &storedName)
{
    QFileInfo fi(storedName);
    QString path = QDir::cleanPath(fi.absoluteFilePath());
    if (!fi.fileName().contains(u'.'))
        path += QStringLiteral(".tps");
    return path;
}

QString StoreTable::keyName(int key) const { return m_def->prefix.toUpper() + u':' + m_def->keys.at(key).name; }

Result<> StoreTable::open(const QString &storedName, const QString &table, int mode)
{
    if (isOpen())
        return StoreError(StoreCode::FileAlreadyOpen);
    if (storedName.trimmed().isEmpty())
        return StoreError(StoreCode::FileNotFound); // no data path chosen yet
    const QString path = resolvedPath(storedName);
    StoreError err;
    std::shared_ptr<StoreConnection> conn = existingFile(path, &err);
    if (!conn)
        return err;
    // A writer is told at the open that the file may only be read, before
    // any save is tried, and before anything is read: a read of a file in
    // write-ahead-log mode makes SQLite's files beside it, and a refused
    // open leaves nothing behind.
    if (OpenMode::canWrite(mode)) {
        if (const QString why = onlyReadable(path, conn->db()); !why.isEmpty())
            return StoreError(StoreCode::AccessDenied, why);
    }
    StoreTableInfo info;
    err = conn->tableInfo(table, &info);
    if (!err.ok())
        return err;
    if (info.layout != layoutSignature(*m_def) || info.structure != m_def->structureNumber)
        return StoreError(StoreCode::InvalidRecordDeclaration);
    // A file of one table carries its structure number in user_version too.
    const Result<int> tables = conn->tableCount();
    if (!tables)
        return tables.error();
    if (*tables == 1) {
        int rc = 0;
        const qint64 version = conn->db().queryInt("PRAGMA user_version", &rc);
        if (rc != SQLITE_OK)
            return conn->error(rc);
        if (version != m_def->structureNumber)
            return StoreError(StoreCode::InvalidRecordDeclaration);
    }
    err = fromShareLock(m_lock.acquire(path, int(info.id), mode), m_lock);
    if (!err.ok())
        return err;
    addVersionTrigger(*conn, table);

    m_conn = conn;
    m_storedName = storedName;
    m_table = table;
    m_path = path;
    m_mode = mode;
    m_tableId = info.id;
    m_from = quotedTable(table);
    m_columns = selectColumns(*m_def);

    QByteArray names, values, sets;
    const int n = int(m_def->fields.size()) + (m_def->hasMemo() ? 1 : 0);
    for (int i = 0; i < n; ++i) {
        const QByteArray col = i < m_def->fields.size() ? quote(m_def->fields[i].name) : quote(memoColumn(*m_def));
        const QByteArray param = '?' + QByteArray::number(i + 1);
        names += (i ? ", " : "") + col;
        values += (i ? ", " : "") + param;
        sets += col + " = " + param + ", ";
    }
    m_insertSql = "INSERT INTO " + m_from + '(' + names + ") VALUES(" + values + ')';
    // A record read from the store is written only over the version it was
    // read at, which the update then raises by one: its new version is
    // known without asking for it (RETURNING would cost SQLite a temporary
    // table on every run). A record not read from the store (version 0) is
    // written without the check and learns the row's new version.
    const QByteArray update
        = "UPDATE " + m_from + " SET " + sets + "\"_ver\" = \"_ver\" + 1 WHERE \"_id\" = ?" + QByteArray::number(n + 1);
    m_updateSql = update + " AND \"_ver\" = ?" + QByteArray::number(n + 2);
    m_overwriteSql = update + " RETURNING \"_ver\"";
    m_deleteSql = "DELETE FROM " + m_from + " WHERE \"_id\" = ?1 AND (?2 = 0 OR \"_ver\" = ?2)";
    m_fetchRowSql = "SELECT " + m_columns + " FROM " + m_from + " WHERE \"_id\" = ?1";
    m_countSql = "SELECT count(*) FROM " + m_from;
    m_predicates.clear();
    m_fetchSql.clear();
    for (int k = 0; k < m_def->keys.size(); ++k) {
        m_predicates << keyPredicate(*m_def, k);
        // The first record whose key equals given values.
        const KeyDef &key = m_def->keys[k];
        QByteArray sql = "SELECT " + m_columns + " FROM " + m_from + " WHERE ";
        if (!m_predicates[k].isEmpty())
            sql += m_predicates[k] + " AND ";
        for (int i = 0; i < key.fields.size(); ++i) {
            sql += (i ? " AND " : "") + orderColumn(*m_def, key.fields[i]) + " = ?" + QByteArray::number(i + 1);
            if (noCaseField(*m_def, key, key.fields[i]))
                sql += QByteArray(" COLLATE ") + RuntimeUpperCollation;
        }
        m_fetchSql << sql + " ORDER BY \"_id\" LIMIT 1";
    }

    return keysValid(info.keys, info.id);
}

Result<> StoreTable::keysValid(const QString &signature, qint64 id)
{
    if (signature != keySignature(*m_def))
        return StoreError(StoreCode::KeysNeedRebuilding);
    StoreError err;
    // A key's index carries its name; a file from before keys were named
    // holds it under its number, which serves as well until a rebuild.
    SqliteStatement *s = statement("SELECT count(*) FROM sqlite_master WHERE type = 'index' AND "
                                   "tbl_name = ?1 COLLATE NOCASE AND name IN (?2, ?3)",
                                   &err);
    if (!s)
        return err;
    for (int k = 0; k < m_def->keys.size(); ++k) {
        SqliteStatementUse use(*s);
        s->bindText(1, sqlTableName(m_table));
        s->bindText(2, indexName(*m_def, m_table, k));
        s->bindText(3, legacyIndexName(id, k));
        const int rc = s->step();
        if (rc != SQLITE_ROW)
            return m_conn->error(rc);
        if (s->columnInt(0) == 0)
            return StoreError(StoreCode::KeysNeedRebuilding);
    }
    return StoreError();
}

Result<> StoreTable::create(const QString &storedName, const QString &table)
{
    if (storedName.trimmed().isEmpty())
        return StoreError(StoreCode::FileSystemError, QStringLiteral("the file has no name"));
    const QString path = resolvedPath(storedName);
    Result<std::shared_ptr<StoreConnection>> opened = StoreConnection::get(path, true);
    if (!opened)
        return opened.error();
    const std::shared_ptr<StoreConnection> conn = *opened;
    SqliteDb &db = conn->db();
    SqliteTransaction tx(db, SchemaWaitMs);
    if (!tx.isActive())
        return conn->error(tx.beginResult());
    int rc = db.exec(createCatalogueSql());
    if (rc != SQLITE_OK)
        return conn->error(rc);
    StoreTableInfo info;
    const StoreError err = conn->tableInfo(table, &info);
    if (err.ok())
        return StoreError(); // already there
    if (err.code != StoreCode::FileNotFound)
        return err;
    const Result<int> tables = conn->tableCount();
    if (!tables)
        return tables.error();
    const bool first = *tables == 0;
    {
        SqliteStatement ins(db.handle(), insertCatalogueSql());
        ins.bindText(1, table);
        ins.bindInt(2, m_def->structureNumber);
        ins.bindText(3, layoutSignature(*m_def));
        ins.bindText(4, keySignature(*m_def));
        rc = ins.isValid() ? ins.run() : ins.prepareResult();
        if (rc != SQLITE_OK)
            return conn->error(rc);
    }
    rc = db.exec(createTableSql(*m_def, table));
    if (rc == SQLITE_OK)
        rc = db.exec(createVersionTriggerSql(table));
    for (int k = 0; rc == SQLITE_OK && k < m_def->keys.size(); ++k)
        rc = db.exec(createIndexSql(*m_def, table, k));
    if (rc == SQLITE_OK && first)
        rc = db.exec("PRAGMA user_version = " + QByteArray::number(m_def->structureNumber));
    if (rc == SQLITE_OK)
        rc = tx.commit();
    if (rc != SQLITE_OK)
        return conn->error(rc);
    return StoreError();
}

Result<> StoreTable::close()
{
    if (!m_conn)
        return StoreError();
    StoreError err;
    while (m_bulk > 0) {
        const StoreError e = endBulkWrite();
        if (err.ok())
            err = e;
    }
    m_lock.release();
    m_conn.reset();
    return err;
}

Result<> StoreTable::checkRecord(const Record &rec) const
{
    if (rec.isNull() || rec.def()->fields.size() != m_def->fields.size())
        return StoreError(StoreCode::FileSystemError, QStringLiteral("record of another table"));
    return StoreError();
}

Result<> StoreTable::checkOpen(bool write) const
{
    if (!m_conn)
        return StoreError(StoreCode::FileNotOpen);
    if (write ? !OpenMode::canWrite(m_mode) : !OpenMode::canRead(m_mode))
        return StoreError(StoreCode::AccessDenied);
    return StoreError();
}

SqliteStatement *StoreTable::statement(const QByteArray &sql, StoreError *error) const
{
    return m_conn->statement(sql, error);
}

Result<SqliteStatement *> StoreTable::prepare(const QByteArray &sql, bool write, const Record *rec) const
{
    if (Result<> open = checkOpen(write); !open)
        return open.error();
    if (rec) {
        if (Result<> own = checkRecord(*rec); !own)
            return own.error();
    }
    StoreError err;
    if (SqliteStatement *s = statement(sql, &err))
        return s;
    return err;
}

Result<> StoreTable::decodeRow(const SqliteStatement &s, Record &out) const
{
    StoreError err;
    if (out.def() != m_def)
        out = Record(m_def);
    out.setRowId(s.columnInt(0));
    out.setVersion(s.columnInt(1));
    const int n = int(m_def->fields.size());
    for (int i = 0; i < n; ++i) {
        const FieldDef &f = m_def->fields[i];
        const int col = FirstFieldColumn + i;
        if (f.type == FieldType::String) {
            int bytes = 0;
            const char *p = s.columnUtf8(col, &bytes);
            if (bytes == 0) {
                out.setRawString(i, QString());
                continue;
            }
            QString v = textAsStored(p, bytes);
            // A value wider than its field (written by other means) is cut
            // rather than handed on wider than the record promises.
            if (v.size() > f.size)
                v = clipped(cutToWidth(v, f.size));
            out.setRawString(i, std::move(v));
            continue;
        }
        // The type first: asking for the text converts the value.
        const int type = sqlite3_column_type(s.handle(), col);
        if (type == SQLITE_INTEGER) {
            out.setRawNumber(i, s.columnInt(col));
        } else if (const std::optional<qint64> v = StoreValue::numberByValue(type, s.columnText(col), f)) {
            out.setRawNumber(i, *v);
        } else {
            out.setRawNumber(i, 0);
            if (err.ok())
                err = StoreError(StoreCode::FileSystemError,
                                 QStringLiteral("record %1 not readable: %2 holds '%3', which is no %4")
                                     .arg(out.rowId())
                                     .arg(f.name, s.columnText(col).left(40),
                                          f.type == FieldType::Date ? QStringLiteral("date (yyyy-mm-dd)")
                                          : f.type == FieldType::Decimal
                                              ? QStringLiteral("number of %1 places").arg(f.places)
                                              : QStringLiteral("whole number")));
        }
    }
    if (m_def->hasMemo())
        out.setRawMemo(s.columnText(FirstFieldColumn + n));
    return err;
}

void StoreTable::bindFields(SqliteStatement &s, const Record &rec, int first) const
{
    const int n = int(m_def->fields.size());
    for (int i = 0; i < n; ++i) {
        if (m_def->fields[i].type == FieldType::String)
            s.bindText(first + i, rec.rawString(i));
        else
            s.bindInt(first + i, rec.number(i));
    }
    if (m_def->hasMemo())
        s.bindText(first + n, rec.memo());
}

Result<> StoreTable::fetch(int key, const Record &values, Record &out)
{
    if (key < 0 || key >= m_def->keys.size())
        return StoreError(StoreCode::RecordNotFound);
    const KeyDef &k = m_def->keys[key];
    const Result<SqliteStatement *> prepared = prepare(m_fetchSql[key], false, &values);
    if (!prepared)
        return prepared.error();
    SqliteStatement *s = *prepared;
    SqliteStatementUse use(*s);
    for (int i = 0; i < k.fields.size(); ++i) {
        const int f = k.fields[i];
        if (m_def->fields[f].type == FieldType::String)
            s->bindText(i + 1, values.rawString(f));
        else
            s->bindInt(i + 1, values.number(f));
    }
    const int rc = s->step();
    if (rc == SQLITE_DONE)
        return StoreError(StoreCode::RecordNotFound);
    if (rc != SQLITE_ROW)
        return m_conn->error(rc);
    return decodeRow(*s, out);
}

Result<> StoreTable::fetchRow(qint64 rowId, Record &out)
{
    const Result<SqliteStatement *> prepared = prepare(m_fetchRowSql, false);
    if (!prepared)
        return prepared.error();
    SqliteStatement *s = *prepared;
    SqliteStatementUse use(*s);
    s->bindInt(1, rowId);
    const int rc = s->step();
    if (rc == SQLITE_DONE)
        return StoreError(StoreCode::RecordNotAvailable);
    if (rc != SQLITE_ROW)
        return m_conn->error(rc);
    return decodeRow(*s, out);
}

Result<qint64> StoreTable::records()
{
    const Result<SqliteStatement *> prepared = prepare(m_countSql, false);
    if (!prepared)
        return prepared.error();
    SqliteStatement *s = *prepared;
    SqliteStatementUse use(*s);
    const int rc = s->step();
    if (rc != SQLITE_ROW)
        return m_conn->error(rc);
    return s->columnInt(0);
}

StoreError StoreTable::duplicateKeyError(const Record &rec)
{
    // SQLite names the columns, not the key; find the unique key that holds
    // these values in another row.
    for (int k = 0; k < m_def->keys.size(); ++k) {
        if (!m_def->keys[k].unique)
            continue;
        Record other(m_def);
        if (fetch(k, rec, other).ok() && other.rowId() != rec.rowId())
            return StoreError(StoreCode::DuplicateKey, keyName(k), k);
    }
    return StoreError(StoreCode::DuplicateKey);
}

Result<> StoreTable::insert(Record &rec)
{
    const Result<SqliteStatement *> prepared = prepare(m_insertSql, true, &rec);
    if (!prepared)
        return prepared.error();
    SqliteStatement *s = *prepared;
    int autoField = -1;
    int autoKey = -1;
    for (int k = 0; k < m_def->keys.size(); ++k) {
        const KeyDef &key = m_def->keys[k];
        if (key.autoNumber && !key.fields.isEmpty() && rec.number(key.fields.first()) == 0) {
            autoField = key.fields.first();
            autoKey = k;
        }
    }
    // The highest value and the insert belong together; a single insert is
    // atomic by itself.
    std::optional<SqliteTransaction> tx;
    if (autoField >= 0 && !m_conn->db().inTransaction()) {
        tx.emplace(m_conn->db(), m_conn->db().busyTimeout());
        if (!tx->isActive())
            return m_conn->error(tx->beginResult());
    }
    if (autoField >= 0) {
        const QByteArray col = quote(m_def->fields[autoField].name);
        StoreError e;
        // With the key's own condition, so that SQLite takes the highest
        // value from the key's index instead of reading the table.
        const QByteArray where = m_predicates[autoKey].isEmpty() ? QByteArray() : " WHERE " + m_predicates[autoKey];
        SqliteStatement *mx = statement("SELECT coalesce(max(" + col + "), 0) FROM " + m_from + where, &e);
        if (!mx)
            return e;
        SqliteStatementUse use(*mx);
        const int rc = mx->step();
        if (rc != SQLITE_ROW)
            return m_conn->error(rc);
        if (!rec.setNumber(autoField, mx->columnInt(0) + 1))
            return StoreError(StoreCode::FileSystemError, QStringLiteral("auto-number out of range"));
    }
    int rc;
    {
        SqliteStatementUse use(*s);
        bindFields(*s, rec, 1);
        rc = s->run();
    }
    if (rc == SQLITE_OK && tx)
        rc = tx->commit();
    if (rc != SQLITE_OK) {
        StoreError err = m_conn->error(rc);
        if (tx)
            tx->rollback();
        if (err.code == StoreCode::DuplicateKey) {
            rec.setRowId(0);
            err = duplicateKeyError(rec);
        }
        if (autoField >= 0)
            rec.setNumber(autoField, 0);
        return err;
    }
    rec.setRowId(m_conn->db().lastInsertRowId());
    rec.setVersion(1);
    return m_conn->noteBulkWrite();
}

Result<> StoreTable::update(Record &rec)
{
    const bool checked = rec.version() != 0;
    const Result<SqliteStatement *> prepared = prepare(checked ? m_updateSql : m_overwriteSql, true, &rec);
    if (!prepared)
        return prepared.error();
    SqliteStatement *s = *prepared;
    const int n = int(m_def->fields.size()) + (m_def->hasMemo() ? 1 : 0);
    int rc;
    bool written = false;
    qint64 version = 0;
    {
        SqliteStatementUse use(*s);
        bindFields(*s, rec, 1);
        s->bindInt(n + 1, rec.rowId());
        if (checked)
            s->bindInt(n + 2, rec.version());
        rc = s->step();
        if (rc == SQLITE_ROW) {
            written = true;
            version = s->columnInt(0);
        } else if (rc == SQLITE_DONE && checked && sqlite3_changes(m_conn->db().handle()) > 0) {
            written = true;
            version = rec.version() + 1;
        }
    }
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
        const StoreError err = m_conn->error(rc);
        return err.code == StoreCode::DuplicateKey ? duplicateKeyError(rec) : err;
    }
    if (!written)
        return StoreError(StoreCode::RecordChanged); // no row of that id (and version)
    rec.setVersion(version);
    return m_conn->noteBulkWrite();
}

Result<> StoreTable::remove(const Record &rec)
{
    const Result<SqliteStatement *> prepared = prepare(m_deleteSql, true, &rec);
    if (!prepared)
        return prepared.error();
    SqliteStatement *s = *prepared;
    int rc;
    {
        SqliteStatementUse use(*s);
        s->bindInt(1, rec.rowId());
        s->bindInt(2, rec.version());
        rc = s->run();
    }
    if (rc != SQLITE_OK)
        return m_conn->error(rc);
    if (sqlite3_changes(m_conn->db().handle()) > 0)
        return m_conn->noteBulkWrite();
    Record stored(m_def);
    return fetchRow(rec.rowId(), stored).ok() ? StoreError(StoreCode::RecordChanged)
                                              : StoreError(StoreCode::RecordNotFound);
}

Result<> StoreTable::beginBulkWrite()
{
    StoreError err = checkOpen(true);
    if (!err.ok())
        return err;
    err = m_conn->beginBulk();
    if (err.ok())
        ++m_bulk;
    return err;
}

Result<> StoreTable::flush()
{
    StoreError err = checkOpen(false);
    return err.ok() ? m_conn->flushBulk() : err;
}

Result<> StoreTable::endBulkWrite()
{
    if (!m_conn || m_bulk == 0)
        return StoreError();
    --m_bulk;
    return m_conn->endBulk();
}

Result<> StoreTable::lockTable(int waitMs)
{
    StoreError err = checkOpen(false);
    if (!err.ok())
        return err;
    const ShareLock::Result r = m_lock.lockTable(waitMs);
    return r == ShareLock::Refused ? StoreError(StoreCode::FileLocked, m_lock.errorText()) : fromShareLock(r, m_lock);
}

void StoreTable::unlockTable() { m_lock.unlockTable(); }

Result<> StoreTable::rebuildKeys(const std::function<bool(int, int)> &progress)
{
    StoreError err = checkOpen(true);
    if (!err.ok())
        return err;
    // Other programs' readers would wait through the whole rebuild: it runs
    // only while no other open holds the table.
    const ExclusiveHold hold(m_lock);
    if (!hold.error().ok())
        return hold.error();
    SqliteDb &db = m_conn->db();
    m_conn->clearStatements();
    SqliteTransaction tx(db, SchemaWaitMs);
    if (!tx.isActive())
        return m_conn->error(tx.beginResult());

    const int keys = int(m_def->keys.size());
    struct Tick
    {
        const std::function<bool(int, int)> *progress;
        int key;
        int percent;
    } tick{&progress, keys, 0};
    auto handler = [](void *p) -> int {
        auto *t = static_cast<Tick *>(p);
        return (*t->progress)(t->key, t->percent) ? 0 : 1;
    };

    // A table of an earlier build first gets this build's columns (and one
    // that lacks a column gets it); a user's columns beside them stay.
    const QString name = sqlTableName(m_table);
    const QByteArray create = createTableSql(*m_def, m_table);
    int rc = SQLITE_OK;
    const LayoutCheck layout = checkLayout(tableColumns(db.handle(), name, &rc), columnsMadeBy(name, create));
    m_leftOut.clear();
    if (rc == SQLITE_OK && layout.fit == LayoutCheck::Convertible) {
        if (progress && !progress(keys, 0))
            return StoreError(StoreCode::Cancelled);
        if (progress)
            sqlite3_progress_handler(db.handle(), 20000, handler, &tick);
        // The key indexes are built once, below, not made again first.
        rc = convertTable(db, name, create, &m_leftOut,
                          [&](const QString &index) { return !isKeyIndexName(index, m_table, m_tableId); });
        sqlite3_progress_handler(db.handle(), 0, nullptr, nullptr);
    }
    if (rc != SQLITE_OK)
        return m_conn->error(rc);

    // Every index of a key of this table goes, also those of keys no
    // longer declared and those under the names of older files; a user's
    // own indexes stay.
    QList<QByteArray> drop;
    {
        SqliteStatement s(db.handle(), "SELECT name FROM sqlite_master WHERE type = 'index' AND "
                                       "tbl_name = ?1 COLLATE NOCASE AND sql IS NOT NULL");
        s.bindText(1, name);
        while ((rc = s.step()) == SQLITE_ROW)
            if (isKeyIndexName(s.columnText(0), m_table, m_tableId))
                drop << s.columnText(0).toUtf8();
        if (rc != SQLITE_DONE)
            return m_conn->error(rc);
    }
    for (const QByteArray &index : drop) {
        rc = db.exec("DROP INDEX " + quote(QString::fromUtf8(index)));
        if (rc != SQLITE_OK)
            return m_conn->error(rc);
    }

    rc = SQLITE_OK;
    int failedKey = -1;
    for (int k = 0; k < keys && rc == SQLITE_OK; ++k) {
        tick.key = k;
        tick.percent = k * 100 / keys;
        if (progress && !progress(k, tick.percent))
            return StoreError(StoreCode::Cancelled);
        if (progress)
            sqlite3_progress_handler(db.handle(), 20000, handler, &tick);
        rc = db.exec(createIndexSql(*m_def, m_table, k));
        sqlite3_progress_handler(db.handle(), 0, nullptr, nullptr);
        if (rc != SQLITE_OK)
            failedKey = k;
    }
    if (rc == SQLITE_OK) {
        SqliteStatement s(db.handle(), updateCatalogueKeysSql());
        s.bindText(1, keySignature(*m_def));
        s.bindInt(2, m_tableId);
        rc = s.run();
    }
    if (rc == SQLITE_OK)
        rc = tx.commit();
    if (rc != SQLITE_OK) {
        err = m_conn->error(rc);
        tx.rollback();
        if (err.code == StoreCode::DuplicateKey && failedKey >= 0)
            err = StoreError(StoreCode::DuplicateKey, keyName(failedKey), failedKey);
        return err;
    }
    if (progress)
        progress(keys, 100);
    return StoreError();
}

Result<> StoreTable::pack(const std::function<bool()> &progress)
{
    StoreError err = checkOpen(true);
    if (!err.ok())
        return err;
    // The whole file is rewritten: this table and every other of the file
    // are held exclusively meanwhile, and no other open may hold any.
    const ExclusiveHold hold(m_lock);
    if (!hold.error().ok())
        return hold.error();
    std::vector<std::unique_ptr<ShareLock>> others;
    {
        SqliteStatement s(m_conn->db().handle(), "SELECT id FROM varn_tables WHERE id <> ?1");
        s.bindInt(1, m_tableId);
        int rc;
        while ((rc = s.step()) == SQLITE_ROW) {
            others.push_back(std::make_unique<ShareLock>());
            err = fromShareLock(others.back()->acquire(m_path, int(s.columnInt(0)), OpenMode::Exclusive),
                                *others.back());
            if (!err.ok())
                return err;
        }
        if (rc != SQLITE_DONE)
            return m_conn->error(rc);
    }
    m_conn->clearStatements();
    sqlite3 *db = m_conn->db().handle();
    if (progress) {
        auto handler = [](void *p) -> int { return (*static_cast<const std::function<bool()> *>(p))() ? 0 : 1; };
        sqlite3_progress_handler(db, 20000, handler, const_cast<std::function<bool()> *>(&progress));
    }
    const int rc = m_conn->db().exec("VACUUM");
    sqlite3_progress_handler(db, 0, nullptr, nullptr);
    return rc == SQLITE_OK ? StoreError() : m_conn->error(rc);
}

Result<QStringList> StoreTable::tableNames(const QString &storedName)
{
    StoreError err;
    if (auto conn = existingFile(resolvedPath(storedName), &err))
        return conn->tableNames();
    return err;
}

namespace {

// Gives the indexes of a renamed table the names that go with its new name
// (SQLite has no renaming of an index: each is made again).
int renameIndexes(SqliteDb &db, const QString &from, const QString &to)
{
    const QString oldPrefix = sqlTableName(from) + u':';
    QList<QPair<QString, QString>> indexes; // name, sql
    {
        SqliteStatement s(db.handle(), "SELECT name, sql FROM sqlite_master WHERE type = 'index' AND "
                                       "tbl_name = ?1 COLLATE NOCASE AND sql IS NOT NULL");
        s.bindText(1, sqlTableName(to));
        int rc;
        while ((rc = s.step()) == SQLITE_ROW)
            indexes.append({s.columnText(0), s.columnText(1)});
        if (rc != SQLITE_DONE)
            return rc;
    }
    for (const auto &[name, sql] : indexes) {
        if (!name.startsWith(oldPrefix, Qt::CaseInsensitive))
            continue; // an older file's numbered index keeps its number
        const QString renamed = sqlTableName(to) + u':' + name.mid(oldPrefix.size());
        QByteArray create = sql.toUtf8();
        const qsizetype at = create.indexOf(quote(name));
        if (at < 0)
            continue;
        create.replace(at, quote(name).size(), quote(renamed));
        int rc = db.exec("DROP INDEX " + quote(name));
        if (rc == SQLITE_OK)
            rc = db.exec(create);
        if (rc != SQLITE_OK)
            return rc;
    }
    return SQLITE_OK;
}

// Runs a change of the file's schema on a table that no open holds.
template<typename Change>
StoreError changeTable(const QString &storedName, const QString &table, Change change)
{
    const QString path = StoreTable::resolvedPath(storedName);
    StoreError err;
    StoreTableInfo info;
    std::shared_ptr<StoreConnection> conn = existingTable(path, table, &info, &err);
    if (!conn)
        return err;
    if (ShareLock::inUse(path, int(info.id)))
        return StoreError(StoreCode::AccessDenied);
    conn->clearStatements();
    SqliteTransaction tx(conn->db(), SchemaWaitMs);
    if (!tx.isActive())
        return conn->error(tx.beginResult());
    int rc = change(*conn, info);
    if (rc == SQLITE_OK)
        rc = tx.commit();
    if (rc == SQLITE_OK)
        return StoreError();
    err = conn->error(rc);
    tx.rollback();
    return err;
}

} // namespace

Result<> StoreTable::removeTable(const QString &storedName, const QString &table)
{
    return changeTable(storedName, table, [&](StoreConnection &c, const StoreTableInfo &info) {
        // Dropping the table drops its indexes with it.
        int rc = c.db().exec("DROP TABLE " + quotedTable(table));
        if (rc == SQLITE_OK) {
            SqliteStatement s(c.db().handle(), "DELETE FROM varn_tables WHERE id = ?1");
            s.bindInt(1, info.id);
            rc = s.run();
        }
        return rc;
    });
}

Result<> StoreTable::renameTable(const QString &storedName, const QString &from, const QString &to)
{
    const Result<QStringList> names = tableNames(storedName);
    if (!names)
        return names.error();
    if (from.compare(to, Qt::CaseInsensitive) != 0 && names->contains(to, Qt::CaseInsensitive))
        return StoreError(StoreCode::FileSystemError, QStringLiteral("a table named %1 exists").arg(to));
    return changeTable(storedName, from, [&](StoreConnection &c, const StoreTableInfo &info) {
        SqliteStatement s(c.db().handle(), "UPDATE varn_tables SET name = ?1 WHERE id = ?2");
        s.bindText(1, to);
        s.bindInt(2, info.id);
        int rc = s.run();
        if (rc == SQLITE_OK)
            rc = c.db().exec("ALTER TABLE " + quotedTable(from) + " RENAME TO " + quotedTable(to));
        if (rc == SQLITE_OK)
            rc = renameIndexes(c.db(), from, to);
        // The version trigger, too, goes by the table's name.
        if (rc == SQLITE_OK)
            rc = c.db().exec("DROP TRIGGER IF EXISTS " + quote(versionTriggerName(from)));
        if (rc == SQLITE_OK)
            rc = c.db().exec(createVersionTriggerSql(to));
        return rc;
    });
}

StoreTransaction::StoreTransaction(StoreTable &table, int waitMs)
    : m_conn(table.m_conn)
{
    if (!m_conn) {
        m_error = StoreError(StoreCode::FileNotOpen);
        return;
    }
    m_tx = std::make_unique<SqliteTransaction>(m_conn->db(), waitMs);
    if (!m_tx->isActive()) {
        m_error = m_conn->error(m_tx->beginResult());
        m_tx.reset();
        return;
    }
    m_conn->enterTransaction();
}

StoreTransaction::~StoreTransaction() { rollback(); }

bool StoreTransaction::isActive() const { return m_tx && m_tx->isActive(); }

Result<> StoreTransaction::commit()
{
    if (!isActive())
        return StoreError(StoreCode::FileNotOpen);
    const int rc = m_tx->commit();
    if (rc != SQLITE_OK)
        return m_conn->error(rc);
    m_tx.reset();
    return m_conn->leaveTransaction();
}

void StoreTransaction::rollback()
{
    if (!m_tx)
        return;
    m_tx->rollback();
    m_tx.reset();
    // A bulk write that ended inside this transaction is rolled back with it;
    // there is nothing of it left to commit or report.
    (void)m_conn->leaveTransaction();
}

#include "sqlitedb.h"

#include "regularfile.h"
#include "storedtext.h"

#include "upper.h"

#include <QElapsedTimer>
#include <QFile>
#include <algorithm>
#include <atomic>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// What a file layer of the program's refused (see setRefusalReader()).
std::atomic<SqliteDb::RefusalReader> g_refusalReader = nullptr;
// The program's check before an open (see setOpenCheck()).
std::atomic<SqliteDb::OpenCheck> g_openCheck = nullptr;

int upperCollation(void *, int na, const void *a, int nb, const void *b)
{
    return runtimeCompareUpperUtf8(static_cast<const char *>(a), na, static_cast<const char *>(b), nb);
}

thread_local qint64 t_busyWaitedNs = 0;

// The busy handler: `timeoutMs` in all, in steps of 1 ms and then of a few
// ms. (SQLite's own handler sleeps up to 100 ms at a time once it has waited
// a while, so a reader would often sleep past the moment a writer's commit
// ends and meet the writer's next commit.) `tries` counts the earlier calls
// for this lock; like SQLite's, the wait is reckoned from the steps asked for.
int waitForLock(void *timeoutMs, int tries)
{
    constexpr int ShortSteps = 10, ShortMs = 1, LongMs = 5;
    const qint64 limit = qint64(reinterpret_cast<quintptr>(timeoutMs));
    const qint64 waited
        = tries < ShortSteps ? qint64(tries) * ShortMs : ShortSteps * ShortMs + qint64(tries - ShortSteps) * LongMs;
    if (waited >= limit)
        return 0;
    const int step = int(std::min<qint64>(tries < ShortSteps ? ShortMs : LongMs, limit - waited));
    QElapsedTimer slept;
    slept.start();
    sqlite3_sleep(step);
    t_busyWaitedNs += slept.nsecsElapsed();
    return 1;
}

} // namespace

SqliteDb::~SqliteDb() { close(); }

SqliteDb &SqliteDb::operator=(SqliteDb &&o) noexcept
{
    if (this != &o) {
        close();
        m_db = o.m_db;
        m_busyMs = o.m_busyMs;
        o.m_db = nullptr;
    }
    return *this;
}

int SqliteDb::open(const QString &path, bool create, QString *error)
{
    close();
    if (const OpenCheck check = g_openCheck.load()) {
        if (const QString problem = check(path); !problem.isEmpty()) {
            if (error)
                *error = problem;
            return SQLITE_CANTOPEN;
        }
    }
    // A missing data file is made as the user's new files are made (read and
    // write for everyone, less the umask), where SQLite would make it for its
    // owner alone; anything standing under the name is left to the open.
    if (create) {
        if (const Result<int> fd = makeNewFile(path, 0666))
            ::close(*fd);
    }
    const QByteArray name = path.toUtf8();
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_EXRESCODE;
    if (create)
        flags |= SQLITE_OPEN_CREATE;
    sqlite3 *db = nullptr;
    int rc = sqlite3_open_v2(name.constData(), &db, flags, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_create_collation_v2(db, RuntimeUpperCollation, SQLITE_UTF8, nullptr, upperCollation, nullptr);
    if (rc != SQLITE_OK) {
        if (error)
            *error = db ? errorMessage(db) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_close_v2(db);
        return rc;
    }
    m_db = db;
    setBusyTimeout(2000);
    return SQLITE_OK;
}

void SqliteDb::close()
{
    if (m_db) {
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
}

int SqliteDb::exec(const char *sql) { return sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr); }

QString SqliteDb::errorMessage() const { return m_db ? errorMessage(m_db) : QString(); }

QString SqliteDb::errorMessage(sqlite3 *db)
{
    // A file beside the database that a file layer of the program's refused
    // fails the call with SQLite's "unable to open database file": the
    // refusal names the file and says what to do.
    const RefusalReader reader = g_refusalReader.load();
    if ((sqlite3_errcode(db) & 0xFF) == SQLITE_CANTOPEN && reader) {
        if (QString why = reader(db); !why.isEmpty())
            return why;
    }
    return QString::fromUtf8(sqlite3_errmsg(db));
}

void SqliteDb::setRefusalReader(RefusalReader reader) { g_refusalReader = reader; }

void SqliteDb::setOpenCheck(OpenCheck check) { g_openCheck = check; }

void SqliteDb::setBusyTimeout(int ms)
{
    m_busyMs = ms;
    if (ms > 0)
        sqlite3_busy_handler(m_db, waitForLock, reinterpret_cast<void *>(quintptr(ms)));
    else
        sqlite3_busy_handler(m_db, nullptr, nullptr);
}

qint64 SqliteDb::busyWaitedMs() { return t_busyWaitedNs / 1000000; }

int SqliteDb::syncJournal()
{
    sqlite3_file *journal = nullptr;
    const int rc = sqlite3_file_control(m_db, "main", SQLITE_FCNTL_JOURNAL_POINTER, &journal);
    if (rc != SQLITE_OK || !journal || !journal->pMethods)
        return rc == SQLITE_NOTFOUND ? SQLITE_OK : rc;
    // The VFS's own sync, as the commit calls it: on Unix it also syncs the
    // folder of a journal created by this transaction, once, so the commit
    // no longer does.
    return journal->pMethods->xSync(journal, SQLITE_SYNC_NORMAL);
}

bool SqliteDb::readOnly() const { return sqlite3_db_readonly(m_db, "main") == 1; }
bool SqliteDb::inTransaction() const { return sqlite3_get_autocommit(m_db) == 0; }
qint64 SqliteDb::totalChanges() const { return sqlite3_total_changes64(m_db); }
qint64 SqliteDb::lastInsertRowId() const { return sqlite3_last_insert_rowid(m_db); }

qint64 SqliteDb::queryInt(const char *sql, int *rc)
{
    SqliteStatement s(m_db, QByteArray(sql));
    int r = s.prepareResult();
    qint64 v = 0;
    if (s.isValid()) {
        r = s.step();
        if (r == SQLITE_ROW) {
            v = s.columnInt(0);
            r = SQLITE_OK;
        } else if (r == SQLITE_DONE) {
            r = SQLITE_OK;
        }
    }
    if (rc)
        *rc = r;
    return v;
}

SqliteStatement::SqliteStatement(sqlite3 *db, const QByteArray &sql, bool persistent)
{
    m_prepareRc = sqlite3_prepare_v3(db, sql.constData(), int(sql.size()), persistent ? SQLITE_PREPARE_PERSISTENT : 0,
                                     &m_stmt, nullptr);
    if (m_prepareRc != SQLITE_OK) {
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
    }
}

SqliteStatement::~SqliteStatement() { sqlite3_finalize(m_stmt); }

SqliteStatement::SqliteStatement(SqliteStatement &&o) noexcept
    : m_stmt(o.m_stmt)
    , m_prepareRc(o.m_prepareRc)
    , m_keep(std::move(o.m_keep))
    , m_kept(o.m_kept)
{
    o.m_stmt = nullptr;
    o.m_kept = 0;
}

SqliteStatement &SqliteStatement::operator=(SqliteStatement &&o) noexcept
{
    if (this != &o) {
        sqlite3_finalize(m_stmt);
        m_stmt = o.m_stmt;
        m_prepareRc = o.m_prepareRc;
        m_keep = std::move(o.m_keep);
        m_kept = o.m_kept;
        o.m_stmt = nullptr;
        o.m_kept = 0;
    }
    return *this;
}

void SqliteStatement::bindInt(int index, qint64 value) { sqlite3_bind_int64(m_stmt, index, value); }

void SqliteStatement::bindText(int index, QStringView text)
{
    if (text.isEmpty()) {
        sqlite3_bind_text(m_stmt, index, "", 0, SQLITE_STATIC);
        return;
    }
    // The bytes stay in the statement's own buffers until the next reset;
    // a buffer is used again after it, so that binding the fields of one
    // record after another allocates nothing once the buffers are large
    // enough. Plain ASCII is copied as it stands.
    if (m_kept == m_keep.size())
        m_keep.emplace_back();
    QByteArray &b = m_keep[m_kept++];
    const qsizetype n = text.size();
    if (b.size() != n)
        b.resize(n);
    char *out = b.data();
    const char16_t *in = text.utf16();
    // Narrowed unit by unit in one plain loop (which the compiler
    // vectorises); text with units beyond ASCII is converted again whole.
    char16_t any = 0;
    for (qsizetype i = 0; i < n; ++i) {
        any |= in[i];
        out[i] = char(in[i]);
    }
    if (any >= 0x80)
        b = text.toUtf8();
    sqlite3_bind_text(m_stmt, index, b.constData(), int(b.size()), SQLITE_STATIC);
}

void SqliteStatement::bindNull(int index) { sqlite3_bind_null(m_stmt, index); }

int SqliteStatement::step() { return sqlite3_step(m_stmt); }

int SqliteStatement::run()
{
    const int rc = sqlite3_step(m_stmt);
    return rc == SQLITE_DONE || rc == SQLITE_ROW ? SQLITE_OK : rc;
}

qint64 SqliteStatement::columnInt(int column) const { return sqlite3_column_int64(m_stmt, column); }

QString SqliteStatement::columnText(int column) const
{
    const char *p = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
    const int n = sqlite3_column_bytes(m_stmt, column);
    return n > 0 ? textAsStored(p, n) : QString();
}

const char *SqliteStatement::columnUtf8(int column, int *bytes) const
{
    const char *p = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
    *bytes = sqlite3_column_bytes(m_stmt, column);
    return p;
}

void SqliteStatement::reset()
{
    if (m_stmt) {
        sqlite3_reset(m_stmt);
        sqlite3_clear_bindings(m_stmt);
    }
    m_kept = 0;
}

SqliteTransaction::SqliteTransaction(SqliteDb &db, int waitMs)
    : m_db(db)
{
    m_outermost = !db.inTransaction();
    if (m_outermost) {
        const int saved = db.busyTimeout();
        db.setBusyTimeout(waitMs);
        m_beginRc = db.exec("BEGIN IMMEDIATE");
        db.setBusyTimeout(saved);
    } else {
        m_beginRc = db.exec("SAVEPOINT varn_sp");
    }
    m_active = m_beginRc == SQLITE_OK;
}

SqliteTransaction::~SqliteTransaction() { rollback(); }

int SqliteTransaction::commit()
{
    if (!m_active)
        return SQLITE_MISUSE;
    const int rc = m_db.exec(m_outermost ? "COMMIT" : "RELEASE varn_sp");
    if (rc == SQLITE_OK)
        m_active = false;
    return rc;
}

void SqliteTransaction::rollback()
{
    if (!m_active)
        return;
    m_active = false;
    // A rollback that fails leaves nothing to do: SQLite has rolled the
    // transaction back itself then (or does when the connection closes).
    if (m_outermost) {
        (void)m_db.exec("ROLLBACK");
    } else {
        (void)m_db.exec("ROLLBACK TO varn_sp");
        (void)m_db.exec("RELEASE varn_sp");
    }
}

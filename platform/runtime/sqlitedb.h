#pragma once

#include "runtime/runtime_export.h"

#include <QByteArray>
#include <QString>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

// A thin RAII layer over the SQLite C API. SQL is always text written by the
// program; every value that comes from data goes in as a bound parameter.
// Errors come back as SQLite result codes with the connection's message;
// nothing here throws. A connection and its statements belong to one thread.

// One connection. Closes on destruction (statements must be gone first).
class RUNTIME_EXPORT SqliteDb
{
public:
    SqliteDb() = default;
    ~SqliteDb();
    SqliteDb(const SqliteDb &) = delete;
    SqliteDb &operator=(const SqliteDb &) = delete;
    SqliteDb(SqliteDb &&o) noexcept
        : m_db(o.m_db)
    {
        o.m_db = nullptr;
    }
    SqliteDb &operator=(SqliteDb &&o) noexcept;

    // Opens (and with `create`, creates) the database at `path` for reading and
    // writing (read-only when the file system allows nothing else), with the
    // rollback journal, extended result codes and the runtime's upper-casing
    // collation registered. A file made here is made as the user's new files
    // are (read-write for everyone, less the umask). Returns an SQLite
    // result code; on failure the object stays closed and `error` gets the
    // message.
    [[nodiscard]] int open(const QString &path, bool create, QString *error = nullptr);
    void close();
    bool isOpen() const { return m_db != nullptr; }
    sqlite3 *handle() const { return m_db; }

    // Runs SQL without parameters (DDL, PRAGMA, BEGIN ...). Returns a result code.
    [[nodiscard]] int exec(const char *sql);
    [[nodiscard]] int exec(const QByteArray &sql) { return exec(sql.constData()); }
    // The message of the last failed call on this connection (of `db`): for
    // a file beside the database that a file layer of the program's refused
    // (see setRefusalReader()), why it was refused.
    QString errorMessage() const;
    static QString errorMessage(sqlite3 *db);
    // A file layer of the program's may refuse a file SQLite opens beside a
    // database, which fails the call that needed it with SQLite's "unable
    // to open database file": `reader` then gives the refusal's reason for
    // `db` (empty where it refused nothing). One per process.
    using RefusalReader = QString (*)(sqlite3 *db);
    static void setRefusalReader(RefusalReader reader);
    // A check of the program's before a database is opened: why SQLite may
    // not be given the file at `path` now (what stands beside it), empty
    // when nothing keeps it from that. open() fails with SQLITE_CANTOPEN
    // and the check's reason where it says one. One per process.
    using OpenCheck = QString (*)(const QString &path);
    static void setOpenCheck(OpenCheck check);
    // How long a statement waits for another connection's lock, in ms. It
    // looks again every few milliseconds, so that it gets in as soon as a
    // writer's commit ends rather than sleeping on into the next one.
    void setBusyTimeout(int ms);
    int busyTimeout() const { return m_busyMs; }
    // The milliseconds that statements of this thread have waited so far for
    // other connections' locks.
    static qint64 busyWaitedMs();
    // Writes what the open write transaction has put in its rollback journal
    // so far to the disk, with the journal's entry in its folder, while other
    // connections still read. The commit then has little left to sync in the
    // time it holds the file to itself (with the rollback journal, from the
    // first sync of the journal to the journal's deletion). Durability is the
    // commit's, which syncs as ever: this only moves work ahead of it. A
    // result code; SQLITE_OK as well when no journal is open.
    [[nodiscard]] int syncJournal();
    bool readOnly() const;
    bool inTransaction() const;
    qint64 totalChanges() const;
    qint64 lastInsertRowId() const;

    // One integer from a statement without parameters (PRAGMA user_version ...).
    [[nodiscard]] qint64 queryInt(const char *sql, int *rc = nullptr);

private:
    sqlite3 *m_db = nullptr;
    int m_busyMs = 0;
};

// A prepared statement. Bind by 1-based index, step, read columns by 0-based
// index, reset. Text goes in and out as UTF-8.
class RUNTIME_EXPORT SqliteStatement
{
public:
    SqliteStatement() = default;
    // Prepares `sql`; check isValid() or prepareResult(). `persistent` hints
    // that the statement is cached and used many times.
    SqliteStatement(sqlite3 *db, const QByteArray &sql, bool persistent = false);
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement &) = delete;
    SqliteStatement &operator=(const SqliteStatement &) = delete;
    SqliteStatement(SqliteStatement &&o) noexcept;
    SqliteStatement &operator=(SqliteStatement &&o) noexcept;

    bool isValid() const { return m_stmt != nullptr; }
    int prepareResult() const { return m_prepareRc; }
    sqlite3_stmt *handle() const { return m_stmt; }

    void bindInt(int index, qint64 value);
    // Binds text as UTF-8; the bytes are kept until reset().
    void bindText(int index, QStringView text);
    void bindNull(int index);

    // SQLITE_ROW, SQLITE_DONE or an error code.
    [[nodiscard]] int step();
    // Runs a statement that returns no rows; SQLITE_DONE becomes SQLITE_OK.
    [[nodiscard]] int run();

    qint64 columnInt(int column) const;
    // The text of a column as stored (see storedtext.h).
    QString columnText(int column) const;
    // UTF-8 bytes of a text column, valid until the next step or reset.
    const char *columnUtf8(int column, int *bytes) const;

    // Ends the current run and releases every binding, so the statement holds
    // no lock and no text of the caller.
    void reset();

private:
    sqlite3_stmt *m_stmt = nullptr;
    int m_prepareRc = 0;
    std::vector<QByteArray> m_keep; // the bytes of the bound texts
    size_t m_kept = 0;              // buffers of m_keep in use
};

// Resets a statement when it goes out of scope, so that a read never keeps
// SQLite's shared lock past the call that made it.
class SqliteStatementUse
{
public:
    explicit SqliteStatementUse(SqliteStatement &s)
        : m_s(s)
    { }
    ~SqliteStatementUse() { m_s.reset(); }
    SqliteStatementUse(const SqliteStatementUse &) = delete;
    SqliteStatementUse &operator=(const SqliteStatementUse &) = delete;

private:
    SqliteStatement &m_s;
};

// A write transaction that rolls back unless committed. Outside a transaction
// it begins one (BEGIN IMMEDIATE: it waits up to `waitMs` for other writers);
// inside one it sets a savepoint, so transactions nest.
class SqliteTransaction
{
public:
    SqliteTransaction(SqliteDb &db, int waitMs);
    ~SqliteTransaction();
    SqliteTransaction(const SqliteTransaction &) = delete;
    SqliteTransaction &operator=(const SqliteTransaction &) = delete;

    // SQLITE_OK when the transaction began; otherwise it is not active.
    int beginResult() const { return m_beginRc; }
    bool isActive() const { return m_active; }
    bool isOutermost() const { return m_outermost; }
    // Commits (or releases the savepoint). Returns a result code; on failure
    // the transaction stays active and is rolled back by rollback() or the
    // destructor.
    [[nodiscard]] int commit();
    void rollback();

private:
    SqliteDb &m_db;
    int m_beginRc = 0;
    bool m_active = false;
    bool m_outermost = false;
};

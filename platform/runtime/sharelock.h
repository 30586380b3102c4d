#pragma once

#include "runtime/runtime_export.h"

#include <QString>
#include <QStringList>

// The programs of this machine that can be seen (through /proc: the
// user's own, or every one for the superuser) holding a lock on a byte
// from `from` to `to` (inclusive; a lock to the file's end reaches every
// byte) of the file open at `fd`, the locks of that open aside, each as
// "<program> (process <pid> of <user>)".
RUNTIME_EXPORT QStringList lockHolders(int fd, qint64 from, qint64 to);

// Takes the turn at a reader's leftover beside the data file `dataPath`
// (sidefiles.h) on its lock file `lockPath`, open at `fd`: a lock on a
// byte of its own, exclusive where `fd` is open for writing, else shared
// (a reader, who saves nothing, keeps only the writers waiting), waited
// for up to five seconds; it goes when `fd` is closed. Empty once it is
// held; else a sentence naming the lock file and the programs that hold
// it ("..., which is making it anew at this moment; try again once it
// has.", "it" the leftover), or why it cannot be locked.
RUNTIME_EXPORT QString takeLeftoverTurn(int fd, const QString &lockPath, const QString &dataPath);

// Open modes of the data files, as numbers: access in the low nibble,
// sharing in the high one. A mode is their sum.
namespace OpenMode {
enum : int {
    ReadOnly = 0x00,
    WriteOnly = 0x01,
    ReadWrite = 0x02,
    DenyAll = 0x10,
    DenyWrite = 0x20,
    DenyRead = 0x30,
    DenyNone = 0x40,

    SharedReadWrite = ReadWrite | DenyNone, // 66: what windows use
    Exclusive = ReadWrite | DenyAll,        // 18: file maintenance
    SharedRead = ReadOnly | DenyNone,       // 64: looking without disturbing
};
inline bool canRead(int mode) { return (mode & 0x0F) != WriteOnly; }
inline bool canWrite(int mode) { return (mode & 0x0F) != ReadOnly; }
} // namespace OpenMode

// The advisory lock file beside a data file ("<data file>.lck") that carries
// open modes and table locks between the opens of one program and between
// programs.
//
// It uses Linux open-file-description locks: each ShareLock opens the lock
// file on its own, so two opens in one process conflict just as two processes
// do, and every lock vanishes when its holder closes or dies. The data file
// itself is never opened here (closing a second descriptor on it would drop
// SQLite's own locks).
//
// Each table of a file has a slot (its number in the file): the slot's bytes
// say who reads, writes, denies reading and denies writing, and one byte is
// the table's lock. Not thread-safe; one owner.
class RUNTIME_EXPORT ShareLock
{
public:
    ShareLock() = default;
    ~ShareLock() { release(); }
    ShareLock(const ShareLock &) = delete;
    ShareLock &operator=(const ShareLock &) = delete;

    enum Result { Granted, Refused, Failed };

    // Takes the share mode `mode` (see OpenMode) on table slot `slot` of the
    // data file at `dataPath`. Refused when another open's mode conflicts;
    // Failed when the lock file cannot be used, or locked at all (a file
    // system that takes no locks): errorText() says why. A lock file
    // that cannot be created or written (read-only folder, another user's
    // file) leaves read-only opens unguarded and fails the others; one the
    // rule of the names beside a data file refuses (sidefiles.h) fails
    // every open. A refusal's errorText() names the lock file and, as far
    // as they can be seen from here, the programs that hold it.
    [[nodiscard]] Result acquire(const QString &dataPath, int slot, int mode);
    // Drops the mode and any table lock.
    void release();
    bool isHeld() const { return m_fd >= 0 || m_unguarded; }

    // True when some other open holds any mode on `slot` of `dataPath`
    // (used before a table is removed or renamed).
    [[nodiscard]] static bool inUse(const QString &dataPath, int slot);

    // The table's lock, waiting up to `waitMs` (0: one try). Another holder of
    // the same table's lock is refused meanwhile; readers and writers are not
    // held up (the file's own transactions serialise writes).
    [[nodiscard]] Result lockTable(int waitMs);
    void unlockTable();
    bool tableLocked() const { return m_tableLocked; }

    // Holds this open's table exclusively for a while (a pack, a rebuild of
    // the keys): Granted at once when this open's mode denies others both
    // reading and writing; else Granted when no other open holds the table,
    // which then refuses every other open until releaseExclusive() (or
    // release()); Refused while another open holds it.
    [[nodiscard]] Result holdExclusive();
    void releaseExclusive();

    // Why the last call was refused or failed.
    QString errorText() const { return m_error; }
    static QString lockPath(const QString &dataPath) { return dataPath + QStringLiteral(".lck"); }

private:
    int m_fd = -1;
    int m_slot = 0;
    QString m_lockPath;
    bool m_tableLocked = false;
    bool m_deniesRead = false; // by the open's mode
    bool m_deniesWrite = false;
    bool m_addedDenyRead = false; // by holdExclusive()
    bool m_addedDenyWrite = false;
    bool m_unguarded = false;
    QString m_error;
};

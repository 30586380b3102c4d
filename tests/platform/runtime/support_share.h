#pragma once

// What the tests of data files shared between programs and users share:
// the users they act as, what they plant beside a data file, and writers
// that end part-way.

#include "childrun.h"
#include "filebytes.h"
#include "runtime/sqlitedb.h"
#include "runtime/storetable.h"
#include "support_items.h"

#include <QDir>
#include <QFile>

#include <grp.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

inline constexpr uid_t Nobody = 65534; // another user
inline constexpr uint NoGroup = 65534; // nobody's own group
// Two users more, each of its own group (of the user's number): a member
// of nogroup besides, and a user of the system's (daemon) who is not.
inline constexpr uint Member = 4242, Daemon = 1;
// A user the user database does not list (an account since deleted, a
// group given by the kernel alone).
inline constexpr uint Unlisted = 4343;

// Every record of the test table deleted by a program that ends before it
// commits, its changes spilled into the data file: the records are then in
// the rollback journal alone.
inline constexpr const char *SpilledDeletion
    = "PRAGMA cache_size = 10; BEGIN; DELETE FROM \"Items\"; CREATE TABLE filler(x); WITH RECURSIVE n(i) AS "
      "(SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 60) INSERT INTO filler SELECT randomblob(4000) FROM n";

// Takes the user `user` of the group `group` (and no other), in a child
// of the test: false when it cannot.
inline bool becomeUser(uint user, uint group)
{
    const gid_t groups[] = {gid_t(group)};
    return ::setgroups(1, groups) == 0 && ::setresgid(group, group, group) == 0 && ::setresuid(user, user, user) == 0;
}

// Puts `kind` under `path`: "fifo", "link" (the user's link to `notes`),
// "dangling link" (to `missing`), "hard link" (a second name of `notes`),
// "folder", "others file" (another user's file anyone may write, "their
// file").
inline bool plant(const QString &path, const QString &kind, const QString &notes, const QString &missing)
{
    const QByteArray p = QFile::encodeName(path);
    QFile::remove(path);
    if (kind == u"fifo")
        return ::mkfifo(p.constData(), 0666) == 0;
    if (kind == u"link")
        return QFile::link(notes, path);
    if (kind == u"dangling link")
        return QFile::link(missing, path);
    if (kind == u"hard link")
        return ::link(QFile::encodeName(notes).constData(), p.constData()) == 0;
    if (kind == u"folder")
        return QDir().mkdir(path);
    return put(path, "their file") && ::chown(p.constData(), Nobody, NoGroup) == 0 && ::chmod(p.constData(), 0666) == 0;
}

// Runs `sql` on the database `path` in a program that then ends at once,
// without closing it: what SQLite keeps beside the file while it works (a
// journal, a write-ahead log and its shared memory) is left there. The
// program's exit code: 0 when `sql` ran.
inline int endedWithoutClosing(const QString &path, const char *sql)
{
    return runInChild([&] {
        SqliteDb db;
        ::_exit(db.open(path, false) == SQLITE_OK && db.exec(sql) == SQLITE_OK ? 0 : 1);
        return 1;
    });
}

// The data file `name` made with a table of `n` records, "item 0" and on.
inline bool madeWithItems(const QString &name, int n)
{
    StoreTable t(&itemsDef());
    if (!t.create(name, "Items").ok() || !t.open(name, "Items").ok())
        return false;
    for (int i = 0; i < n; ++i) {
        Record r = makeItem(QStringLiteral("item %1").arg(i), QString::number(i));
        if (!t.insert(r).ok())
            return false;
    }
    return true;
}

// Removes what plant() put under `path`.
inline void unplant(const QString &path)
{
    if (!QFile::remove(path))
        QDir().rmdir(path);
}

#pragma once

#include "runtime/sqlitedb.h"

#include <QFile>
#include <QList>
#include <QPair>
#include <QString>
#include <sqlite3.h>

// The leaf pages of `table` in the data file `path` (page number, cells on
// it) in page order; empty when the file cannot be read.
inline QList<QPair<qint64, qint64>> tableLeaves(const QString &path, const QByteArray &table)
{
    SqliteDb db;
    if (db.open(path, false) != SQLITE_OK)
        return {};
    SqliteStatement s(db.handle(), "SELECT pageno, ncell FROM dbstat WHERE name = '" + table
                                       + "' AND pagetype = 'leaf' ORDER BY pageno");
    QList<QPair<qint64, qint64>> leaves;
    while (s.step() == SQLITE_ROW)
        leaves << qMakePair(s.columnInt(0), s.columnInt(1));
    return leaves;
}

// Overwrites one leaf page of `table` in the middle of the data file `path`
// with bytes no page can hold, as a disk error would; returns the number of
// records that were on it (-1 when the table has fewer than three leaves).
inline int damageMiddleLeaf(const QString &path, const QByteArray &table = "Products")
{
    const QList<QPair<qint64, qint64>> leaves = tableLeaves(path, table);
    if (leaves.size() < 3)
        return -1;
    const qint64 page = leaves.at(leaves.size() / 2).first;
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite) || !f.seek((page - 1) * 4096))
        return -1;
    f.write(QByteArray(4096, char(0xFF)));
    return int(leaves.at(leaves.size() / 2).second);
}

// Overwrites the first 16 bytes of the cell that holds record `id` of
// `table` in the data file `path`, as a disk error in the middle of a page
// would: each byte becomes 0x7F, so that the record's length and its record
// number read as 127 (another record's, in a table of more), while the rest
// of the page is whole. The table's reads then pass the record over without
// an error; its key indexes still name it. Returns the number of the page
// (0 when the record is not found).
inline qint64 damageRecordCell(const QString &path, qint64 id, const QByteArray &table = "Products")
{
    const QByteArray bytes(16, char(0x7F));
    constexpr int PageSize = 4096;
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite))
        return 0;
    const auto varint = [](const QByteArray &b, int &at) {
        quint64 v = 0;
        for (int i = 0; i < 9 && at < b.size(); ++i) {
            const quint8 c = quint8(b.at(at++));
            if (i == 8)
                return (v << 8) | c;
            v = (v << 7) | (c & 0x7F);
            if (!(c & 0x80))
                break;
        }
        return v;
    };
    for (const auto &leaf : tableLeaves(path, table)) {
        const qint64 page = leaf.first;
        if (!f.seek((page - 1) * PageSize))
            return 0;
        const QByteArray bytesOfPage = f.read(PageSize);
        const int header = page == 1 ? 100 : 0;
        if (bytesOfPage.size() != PageSize || quint8(bytesOfPage.at(header)) != 0x0D)
            continue;
        const int cells = (quint8(bytesOfPage.at(header + 3)) << 8) | quint8(bytesOfPage.at(header + 4));
        for (int c = 0; c < cells; ++c) {
            const int pointer = header + 8 + 2 * c;
            const int cell = (quint8(bytesOfPage.at(pointer)) << 8) | quint8(bytesOfPage.at(pointer + 1));
            int at = cell;
            varint(bytesOfPage, at); // the record's length
            if (qint64(varint(bytesOfPage, at)) != id)
                continue;
            if (!f.seek((page - 1) * PageSize + cell) || f.write(bytes) != bytes.size())
                return 0;
            return page;
        }
    }
    return 0;
}

// A copy at `path` of the fixture data file `base` (a path inside
// tests/fixtures), with the damage the recipe `damage` (a path inside
// tests/fixtures, without ".damage") describes unless that is empty (see
// tests/fixtures/damaged-products/README.md); false when it cannot be made.
// With `committedOnly`, only the transactions the damage commits into the
// file's write-ahead log, written into the file itself: the sound file the
// damage starts from.
inline bool makeDamagedFile(const QString &path, const QString &base, const QString &damage = {},
                            bool committedOnly = false)
{
    const QString folder = QStringLiteral(VARN_FIXTURES "/");
    QFile sound(folder + base), steps(folder + damage + QStringLiteral(".damage"));
    if (!sound.open(QIODevice::ReadOnly) || (!damage.isEmpty() && !steps.open(QIODevice::ReadOnly)))
        return false;
    QByteArray bytes = sound.readAll();
    const QList<QByteArray> lines = steps.isOpen() ? steps.readAll().split('\n') : QList<QByteArray>();
    QList<QByteArray> committed;
    for (const QByteArray &line : lines)
        if (line.startsWith("wal "))
            committed << line.mid(4);
    {
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(bytes) != bytes.size())
            return false;
    }
    if (!committed.isEmpty()) {
        // The file in WAL mode, each statement a transaction of its log,
        // which stays beside it unless the file itself is to hold them.
        SqliteDb db;
        if (db.open(path, false) != SQLITE_OK)
            return false;
        sqlite3_db_config(db.handle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, committedOnly ? 0 : 1, nullptr);
        if (db.exec("PRAGMA journal_mode = WAL") != SQLITE_OK || db.exec("PRAGMA wal_autocheckpoint = 0") != SQLITE_OK)
            return false;
        for (const QByteArray &sql : std::as_const(committed))
            if (db.exec(sql) != SQLITE_OK)
                return false;
        if (committedOnly)
            return db.exec("PRAGMA journal_mode = DELETE") == SQLITE_OK;
        db.close();
        QFile in(path);
        if (!in.open(QIODevice::ReadOnly))
            return false;
        bytes = in.readAll();
    }
    if (committedOnly)
        return true;
    // Pages are copied from the file as it stands before any damage.
    const QByteArray before = bytes;
    constexpr qint64 PageSize = 4096;
    for (const QByteArray &line : lines) {
        const QList<QByteArray> word = line.simplified().split(' ');
        if (word.first() == "cut" && word.size() == 2)
            bytes.truncate(word.at(1).toLongLong());
        else if (word.first() == "at" && word.size() == 3)
            bytes.replace(word.at(1).toLongLong(), word.at(2).size() / 2, QByteArray::fromHex(word.at(2)));
        else if (word.first() == "zero" && word.size() == 3)
            bytes.replace(word.at(1).toLongLong(), word.at(2).toLongLong(), QByteArray(word.at(2).toInt(), '\0'));
        else if (word.first() == "page" && word.size() == 3)
            bytes.replace((word.at(1).toLongLong() - 1) * PageSize, PageSize,
                          before.mid((word.at(2).toLongLong() - 1) * PageSize, PageSize));
    }
    QFile out(path);
    return out.open(QIODevice::WriteOnly | QIODevice::Truncate) && out.write(bytes) == bytes.size();
}

// A copy at `path` of the fixture Products file of 300 records, with the
// damage of the recipe `damage` of tests/fixtures/damaged-products (see
// makeDamagedFile()).
inline bool makeDamagedProducts(const QString &path, const QString &damage = {}, bool committedOnly = false)
{
    return makeDamagedFile(path, QStringLiteral("damaged-products/products-300.tps"),
                           damage.isEmpty() ? QString() : QStringLiteral("damaged-products/") + damage, committedOnly);
}

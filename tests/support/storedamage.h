#pragma once

#include "runtime/sqlitedb.h"

#include <QFile>
#include <QList>
#include <QPair>
#include <sqlite3.h>

// Overwrites one leaf page of `table` in the middle of the data file `path`
// with bytes no page can hold, as a disk error would; returns the number of
// records that were on it (-1 when the table has fewer than three leaves).
inline int damageMiddleLeaf(const QString &path, const QByteArray &table = "Products")
{
    qint64 page = 0, cells = 0;
    {
        SqliteDb db;
        if (db.open(path, false) != SQLITE_OK)
            return -1;
        SqliteStatement s(db.handle(), "SELECT pageno, ncell FROM dbstat WHERE name = '" + table
                                           + "' AND pagetype = 'leaf' ORDER BY pageno");
        QList<QPair<qint64, qint64>> leaves;
        while (s.step() == SQLITE_ROW)
            leaves << qMakePair(s.columnInt(0), s.columnInt(1));
        if (leaves.size() < 3)
            return -1;
        page = leaves.at(leaves.size() / 2).first;
        cells = leaves.at(leaves.size() / 2).second;
    }
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite) || !f.seek((page - 1) * 4096))
        return -1;
    f.write(QByteArray(4096, char(0xFF)));
    return int(cells);
}

#pragma once

// What the tests of the repair program share: Products files made through
// the store, the repair run as a process, the sqlite3 shell's .recover as
// the measure of what a repair must keep, and the rows of a file.

#include "dictionary/dictionary.h"
#include "kits/fileconversion.h"
#include "runtime/sqlitedb.h"
#include "runtime/storetable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <sqlite3.h>

inline constexpr int Records = 1200;

// The memo of the record made `n`-th: 150 characters, or with `longMemo` 2000
// that take 6000 bytes, more than a page holds.
inline QString memoOf(qint64 n, bool longMemo)
{
    const QChar c(char16_t(u'a' + n % 26));
    return longMemo ? QString(1999, QChar(u'\u20AC')) + c : QString(150, c);
}

// Products with `records` records in `dir` and its example file; the data
// file's path (empty when either cannot be made).
inline QString makeProducts(const QTemporaryDir &dir, QString *example, int records = Records, bool longMemos = false)
{
    const QString name = dir.filePath("Products");
    StoreTable t(&productsDef());
    if (!t.create(name, "Products").ok() || t.open(name, "Products").code != 0 || !t.beginBulkWrite().ok())
        return {};
    for (int i = 0; i < records; ++i) {
        Record r(&productsDef());
        r.setText(PRO::Description, QStringLiteral("Product %1").arg(i, 5, 10, QChar('0')));
        r.setMemo(memoOf(i, longMemos));
        if (t.insert(r).code != 0)
            return {};
    }
    if (!t.endBulkWrite().ok() || !t.close().ok())
        return {};
    StoreTable shape(&productsDef());
    *example = ds_MakeTPE(shape, name);
    return StoreTable::resolvedPath(name);
}

inline QByteArray contents(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Checks the records of the repaired Products `name` made with `records`
// records: each is the record made under its number, and there are `kept`.
inline void checkKept(const QString &name, int records, qint64 kept, bool longMemos = false)
{
    StoreTable t(&productsDef());
    QCOMPARE(t.open(name, "Products", OpenMode::SharedRead).code, 0);
    QCOMPARE(t.records().valueOr(-1), kept);
    qint64 found = 0;
    for (qint64 id = 1; id <= records; ++id) {
        Record r;
        if (t.fetchRow(id, r).code != 0)
            continue;
        ++found;
        QCOMPARE(r.text(PRO::Description), QStringLiteral("Product %1").arg(id - 1, 5, 10, QChar('0')));
        QCOMPARE(r.memo(), memoOf(id - 1, longMemos));
    }
    QCOMPARE(found, kept);
    SqliteDb db;
    QCOMPARE(db.open(StoreTable::resolvedPath(name), false), SQLITE_OK);
    QCOMPARE(db.queryInt("SELECT count(*) FROM pragma_integrity_check WHERE integrity_check <> 'ok'"), qint64(0));
}

// The rows `sql` reads from the file at `path`, each its values quoted and
// joined (the store's collation loaded).
inline QStringList rows(const QString &path, const QByteArray &sql)
{
    SqliteDb db;
    if (db.open(path, false) != SQLITE_OK)
        return {};
    SqliteStatement s(db.handle(), sql);
    QStringList found;
    while (s.step() == SQLITE_ROW) {
        QStringList values;
        for (int i = 0; i < sqlite3_column_count(s.handle()); ++i)
            values << s.columnText(i) + u'/' + QString::number(sqlite3_column_type(s.handle(), i));
        found << values.join(u'|');
    }
    return found;
}

// Runs the sqlite3 shell with the store's collation and sqlite_dbpage
// loaded; false when it fails.
inline bool shell(const QStringList &args, const QString &input, const QString &output)
{
    QProcess p;
    if (!input.isEmpty())
        p.setStandardInputFile(input);
    if (!output.isEmpty())
        p.setStandardOutputFile(output);
    p.start(QStringLiteral(SQLITE_SHELL),
            QStringList{QStringLiteral("-cmd"), QStringLiteral(".load %1").arg(QStringLiteral(COLLATION_EXTENSION)),
                        QStringLiteral("-cmd"), QStringLiteral(".load %1").arg(QStringLiteral(DBPAGE_EXTENSION))}
                + args);
    return p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// How many records of Products the sqlite3 shell's .recover gets back from
// the data file at `path`: those of its Products table and those it puts in
// its lost_and_found table with as many fields as Products has columns, by
// record number; -1 when the shell fails. The shell of SQLite 3.40 reads
// its option --ignore-freelist the wrong way round: without it, the records
// on free pages come back too. Its reading that leaves free pages out, the
// one SQLite documents as the default, is the one with fewer records. With
// the data file it was damaged from (`sound`), a record of its Products
// table counts only with that file's description: a record of another file
// is no record kept.
inline qint64 recoveredByShell(const QTemporaryDir &dir, const QString &path, const QString &sound = {})
{
    qint64 fewest = -1;
    for (const QStringList &options : {QStringList{}, QStringList{QStringLiteral("--ignore-freelist")}}) {
        const QString script = dir.filePath("recover.sql"), recovered = dir.filePath("recovered.db");
        QFile::remove(recovered);
        if (!shell({path, (QStringList{QStringLiteral(".recover")} + options).join(u' ')}, {}, script))
            return -1;
        // A statement of the script that does not run recovers nothing (of
        // a file whose header gives another text encoding, .recover writes
        // no table).
        (void)shell({recovered}, script, {});
        SqliteDb db;
        if (!QFileInfo::exists(recovered)) {
            fewest = 0;
            continue;
        }
        if (db.open(recovered, false) != SQLITE_OK)
            return -1;
        const qint64 columns = db.queryInt("SELECT count(*) FROM pragma_table_info('Products')");
        QStringList ids;
        if (!sound.isEmpty()) {
            SqliteStatement attach(db.handle(), "ATTACH ?1 AS sound");
            attach.bindText(1, sound);
            if (attach.run() != SQLITE_OK)
                return -1;
        }
        if (columns > 0)
            ids << (sound.isEmpty() ? QStringLiteral("SELECT \"_id\" FROM Products")
                                    : QStringLiteral("SELECT p.\"_id\" FROM Products p JOIN sound.Products s USING "
                                                     "(\"_id\") WHERE p.Description IS s.Description"));
        if (db.queryInt("SELECT count(*) FROM sqlite_master WHERE name = 'lost_and_found'") > 0)
            ids << QStringLiteral("SELECT id FROM lost_and_found WHERE nfield = %1").arg(columns > 0 ? columns : 50);
        const qint64 count
            = ids.isEmpty()
                  ? 0
                  : db.queryInt(
                      ("SELECT count(*) FROM (" + ids.join(QStringLiteral(" UNION ")) + ')').toUtf8().constData());
        fewest = fewest < 0 ? count : std::min(fewest, count);
    }
    return fewest;
}

// The root page of `table` in the data file at `path` (0 when unknown).
inline qint64 rootPage(const QString &path, const char *table)
{
    SqliteDb db;
    if (db.open(path, false) != SQLITE_OK)
        return 0;
    return db.queryInt(QByteArray("SELECT rootpage FROM sqlite_master WHERE name = '") + table + '\'');
}

// Overwrites page `page` (4096 bytes) of the file at `path` with `fill`.
inline bool overwritePage(const QString &path, qint64 page, char fill)
{
    QFile f(path);
    return f.open(QIODevice::ReadWrite) && f.seek((page - 1) * 4096) && f.write(QByteArray(4096, fill)) == 4096;
}

// What a run of the repair program did.
struct RepairRun
{
    int exitCode = -1;
    QString out, err;
};

// Runs the repair program on the data file `path` with the example file
// `example`, in `folder` when given.
inline RepairRun runRepair(const QString &path, const QString &example, const QString &folder = {})
{
    QProcess tool;
    if (!folder.isEmpty())
        tool.setWorkingDirectory(folder);
    tool.start(QStringLiteral(VARNREPAIR), {path, example});
    RepairRun run;
    if (!tool.waitForFinished(120000) || tool.exitStatus() != QProcess::NormalExit)
        return run;
    run.exitCode = tool.exitCode();
    run.out = QString::fromUtf8(tool.readAllStandardOutput());
    run.err = QString::fromUtf8(tool.readAllStandardError());
    return run;
}

// The columns of `table` in the file open at `db` (schema `schema`) that
// records hold (no generated one), each quoted.
inline QStringList storedColumns(SqliteDb &db, const QString &table, const char *schema = "main")
{
    SqliteStatement s(db.handle(), QByteArray("SELECT name FROM pragma_table_xinfo(?1, '") + schema
                                       + "') WHERE hidden = 0 ORDER BY cid");
    s.bindText(1, table);
    QStringList columns;
    while (s.step() == SQLITE_ROW)
        columns << u'"' + s.columnText(0) + u'"';
    return columns;
}

// Opens the file at `path` in `db` with the sound file `sound` attached as
// "sound"; false when either cannot be opened.
inline bool openWithSound(SqliteDb &db, const QString &path, const QString &sound)
{
    if (db.open(path, false) != SQLITE_OK)
        return false;
    SqliteStatement attach(db.handle(), "ATTACH ?1 AS sound");
    attach.bindText(1, sound);
    return attach.run() == SQLITE_OK;
}

// How many records of `table` in the file at `path` are the same, every
// value, as those of the sound file `sound` under the same `key`; -1 when
// either cannot be read.
inline qint64 sameRecords(const QString &path, const QString &sound, const QString &table, const QString &key)
{
    SqliteDb db;
    if (!openWithSound(db, path, sound))
        return -1;
    QStringList same;
    for (const QString &c : storedColumns(db, table, "sound"))
        same << QStringLiteral("n.%1 IS s.%1").arg(c);
    int rc = SQLITE_OK;
    const qint64 n = db.queryInt(QStringLiteral("SELECT count(*) FROM main.\"%1\" n JOIN sound.\"%1\" s USING (\"%2\") "
                                                "WHERE %3")
                                     .arg(table, key, same.join(QStringLiteral(" AND ")))
                                     .toUtf8()
                                     .constData(),
                                 &rc);
    return rc == SQLITE_OK ? n : -1;
}

// How many records of `table` the database `recovered` (made by the sqlite3
// shell's .recover) holds as the sound file `sound` holds them under the
// same `key`: in its table of that name, or in its lost_and_found (a row of
// the fields of the sound record, as many as the table has columns or,
// where the record was written before a user added some, fewer, but more
// than half; the record number in its id where `key` is the record
// number); -1 when either cannot be read.
inline qint64 recoveredRecords(const QString &recovered, const QString &sound, const QString &table, const QString &key)
{
    SqliteDb db;
    if (!openWithSound(db, recovered, sound))
        return -1;
    const auto there = [&](const QString &name) {
        return db.queryInt(
                   ("SELECT count(*) FROM main.sqlite_master WHERE name = '" + name + u'\'').toUtf8().constData())
               > 0;
    };
    const QStringList columns = storedColumns(db, table, "sound");
    const QString quotedKey = u'"' + key + u'"';
    const bool numbered
        = db.queryInt(QStringLiteral("SELECT count(*) FROM pragma_table_list t, pragma_table_info('%1', 'sound') c "
                                     "WHERE t.schema = 'sound' AND t.name = '%1' AND t.wr = 0 AND c.name = '%2' AND "
                                     "c.pk = 1 AND upper(c.type) = 'INTEGER'")
                          .arg(table, key)
                          .toUtf8()
                          .constData())
          > 0;
    QStringList found;
    if (there(table)) {
        QStringList same;
        for (const QString &c : columns)
            same << QStringLiteral("n.%1 IS s.%1").arg(c);
        found << QStringLiteral("SELECT s.%3 AS k FROM main.\"%1\" n JOIN sound.\"%1\" s USING (%2) WHERE %4")
                     .arg(table, quotedKey, quotedKey, same.join(QStringLiteral(" AND ")));
    }
    if (there(QStringLiteral("lost_and_found"))) {
        // A record written before a user added columns to the table holds
        // fewer values.
        QStringList same{QStringLiteral("l.nfield BETWEEN %1 AND %2").arg(columns.size() / 2 + 1).arg(columns.size())};
        for (qsizetype i = 0; i < columns.size(); ++i)
            if (!numbered || columns[i] != quotedKey)
                same << QStringLiteral("(l.nfield <= %1 OR l.c%1 IS s.%2)").arg(i).arg(columns[i]);
        if (numbered)
            same << QStringLiteral("l.id = s.%1").arg(quotedKey);
        found << QStringLiteral("SELECT s.%1 AS k FROM main.lost_and_found l, sound.\"%2\" s WHERE %3")
                     .arg(quotedKey, table, same.join(QStringLiteral(" AND ")));
    }
    if (found.isEmpty())
        return 0;
    int rc = SQLITE_OK;
    const qint64 n = db.queryInt(
        ("SELECT count(DISTINCT k) FROM (" + found.join(QStringLiteral(" UNION ALL ")) + u')').toUtf8().constData(),
        &rc);
    return rc == SQLITE_OK ? n : -1;
}

// The database the sqlite3 shell's .recover makes of the data file at
// `path`, read as SQLite documents (free pages left out), in `dir`; empty
// when the shell fails.
inline QString recoveredByShellInto(const QTemporaryDir &dir, const QString &path)
{
    const QString script = dir.filePath("recover.sql"), recovered = dir.filePath("recovered.db");
    QFile::remove(recovered);
    if (!shell({path, QStringLiteral(".recover")}, {}, script))
        return {};
    (void)shell({recovered}, script, {});
    return recovered;
}

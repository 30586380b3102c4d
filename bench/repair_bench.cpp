// The repair program on a damaged data file in WAL mode, against the
// sqlite3 shell copying the same file whole while it was sound:
//   repair_wal  varnrepair on 20,000 products (every 60th with a memo of
//               2,000 characters on overflow pages) whose write-ahead log
//               holds committed work (500 records changed, 100 deleted, 100
//               added), a leaf of the table the log does not hold
//               overwritten; the reference is "VACUUM INTO" of the sound
//               file with its log, by the sqlite3 shell
// Each program runs as a whole process on a fresh copy, five times; the
// figures are the medians. Ends with a line "RATIO repair_wal
// <repair/reference>".
//
// Usage: repair_bench [the repair program, default the one built here]

#include "benchsupport.h"
#include "dictionary/dictionary.h"
#include "kits/fileconversion.h"
#include "runtime/sqlitedb.h"
#include "runtime/storetable.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <sqlite3.h>

namespace {

constexpr int Products = 20000;
constexpr int Runs = 5;

// The median of `values`.
double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values.at(values.size() / 2);
}

// The products file `path` (with its example file beside it; its path
// returned), put in WAL mode with committed work left in its log.
QString makeFile(const QString &path)
{
    StoreTable t(&productsDef());
    require(t.create(path, "Products").ok() && t.open(path, "Products").code == 0 && t.beginBulkWrite().ok(),
            "making the file");
    for (int i = 0; i < Products; ++i) {
        Record r(&productsDef());
        r.setText(PRO::Description, QStringLiteral("Product %1").arg(i, 6, 10, QChar('0')));
        r.setText(PRO::MFG, QStringLiteral("Maker %1").arg(i % 97));
        r.setMemo(i % 60 == 0 ? QString(2000, QChar(u'\u20AC')) : QString(150, QChar(char16_t(u'a' + i % 26))));
        require(t.insert(r).code == 0, "adding a product");
    }
    require(t.endBulkWrite().ok() && t.close().ok(), "writing the file");
    StoreTable shape(&productsDef());
    const QString example = ds_MakeTPE(shape, path);
    SqliteDb db;
    require(db.open(StoreTable::resolvedPath(path), false) == SQLITE_OK, "opening the file");
    sqlite3_db_config(db.handle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    require(db.exec("PRAGMA journal_mode = WAL") == SQLITE_OK && db.exec("PRAGMA wal_autocheckpoint = 0") == SQLITE_OK
                && db.exec("UPDATE Products SET MFG = 'WAL' WHERE \"_id\" % 40 = 0") == SQLITE_OK
                && db.exec("DELETE FROM Products WHERE \"_id\" BETWEEN 10001 AND 10100") == SQLITE_OK
                && db.exec("INSERT INTO Products(Description) SELECT 'Added ' || \"_id\" FROM Products WHERE "
                           "\"_id\" <= 100")
                       == SQLITE_OK,
            "committing work to the log");
    return example;
}

// Copies the data file `from` and its log into the folder `to`.
void copyFiles(const QString &from, const QString &to)
{
    QDir().mkpath(to);
    for (const QString &end : {QString(), QStringLiteral("-wal")}) {
        const QString target = to + u'/' + QFileInfo(from).fileName() + end;
        QFile::remove(target);
        require(QFile::copy(from + end, target), "copying the file");
    }
}

// Runs `program` with `args` to its end: the wall-clock seconds it took.
double timed(const QString &program, const QStringList &args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer t;
    t.start();
    p.start(program, args);
    require(p.waitForFinished(600000) && p.exitStatus() == QProcess::NormalExit, qPrintable(program));
    return double(t.nsecsElapsed()) / 1e9;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString repair = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(VARNREPAIR);
    QTemporaryDir dir;
    const QString sound = dir.filePath("sound/Products.tps");
    QDir().mkpath(dir.filePath("sound"));
    const QString example = makeFile(sound);
    // A leaf in the middle of the table that the log does not hold.
    const QString damaged = dir.filePath("damaged/Products.tps");
    copyFiles(sound, dir.filePath("damaged"));
    {
        SqliteDb db;
        require(db.open(damaged, false) == SQLITE_OK, "opening the copy");
        sqlite3_db_config(db.handle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        const qint64 page = db.queryInt("SELECT pageno FROM dbstat WHERE name = 'Products' AND pagetype = 'leaf' "
                                        "ORDER BY pageno LIMIT 1 OFFSET 400");
        db.close();
        QFile f(damaged);
        require(page > 0 && f.open(QIODevice::ReadWrite) && f.seek((page - 1) * 4096)
                    && f.write(QByteArray(4096, char(0xFF))) == 4096,
                "damaging a leaf");
    }

    QList<double> ours, reference;
    for (int run = 0; run < Runs; ++run) {
        const QString work = dir.filePath(QStringLiteral("run%1").arg(run));
        copyFiles(damaged, work);
        ours << timed(repair, {work + QStringLiteral("/Products.tps"), example});
        const QString copy = dir.filePath(QStringLiteral("copy%1").arg(run));
        copyFiles(sound, copy);
        reference << timed(QStringLiteral("sqlite3"),
                           {QStringLiteral("-cmd"), QStringLiteral(".load %1").arg(QStringLiteral(COLLATION_EXTENSION)),
                            copy + QStringLiteral("/Products.tps"),
                            QStringLiteral("VACUUM INTO '%1/copied.tps'").arg(copy)});
    }
    std::printf("repair_wal: %d products, repair %.3f s, VACUUM INTO %.3f s (medians of %d)\n", Products, median(ours),
                median(reference), Runs);
    std::printf("RATIO repair_wal %.2f\n", median(ours) / median(reference));
    return 0;
}

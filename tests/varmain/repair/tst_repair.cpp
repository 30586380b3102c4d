#include "dictionary/dictionary.h"
#include "kits/fileconversion.h"
#include "runtime/sharelock.h"
#include "runtime/sqlitedb.h"
#include "runtime/storetable.h"
#include "runtime/writefailure.h"
#include "storedamage.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <csignal>
#include <sqlite3.h>
#include <sys/resource.h>

// The repair program on a sound file, on a file with a damaged page or a
// damaged record and on a file another program holds: what it keeps, what
// it reports and logs, and the backup it leaves; and what it says when the
// system refuses its writes.
class TestRepair : public QObject
{
    Q_OBJECT
private slots:
    void repair_data();
    void repair();
    void refusedWritesSayWhy_data();
    void refusedWritesSayWhy();
};

namespace {

constexpr int Records = 1200;

// Products with `records` records in `dir` and its example file; the data
// file's path (empty when either cannot be made).
QString makeProducts(const QTemporaryDir &dir, QString *example, int records = Records)
{
    const QString name = dir.filePath("Products");
    StoreTable t(&productsDef());
    if (!t.create(name, "Products").ok() || t.open(name, "Products").code != 0 || !t.beginBulkWrite().ok())
        return {};
    for (int i = 0; i < records; ++i) {
        Record r(&productsDef());
        r.setText(PRO::Description, QStringLiteral("Product %1").arg(i, 5, 10, QChar('0')));
        r.setMemo(QString(150, QChar('a' + i % 26)));
        if (t.insert(r).code != 0)
            return {};
    }
    if (!t.endBulkWrite().ok() || !t.close().ok())
        return {};
    StoreTable shape(&productsDef());
    *example = ds_MakeTPE(shape, name);
    return StoreTable::resolvedPath(name);
}

QByteArray contents(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

void TestRepair::repair_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<int>("killAt"); // the rename the program is killed at (under strace); 0 none
    QTest::addColumn<int>("records");
    QTest::newRow("sound") << "sound" << 0 << 0 << Records;
    QTest::newRow("damaged page") << "damaged" << 0 << 0 << Records;
    QTest::newRow("damaged record") << "damaged record" << 0 << 0 << 300;
    QTest::newRow("held by another open") << "held" << 3 << 0 << Records;
    for (int n = 1; n <= 2; ++n)
        QTest::addRow("damaged page, killed at rename %d", n) << "damaged" << -1 << n << Records;
}

void TestRepair::repair()
{
    QFETCH(QString, state);
    QFETCH(int, exitCode);
    QFETCH(int, killAt);
    QFETCH(int, records);
    QTemporaryDir dir;
    const QString name = dir.filePath("Products");
    QString example;
    const QString path = makeProducts(dir, &example, records);
    QVERIFY(!path.isEmpty());
    QCOMPARE(example, dir.filePath("Products.tpe"));

    int lostOnPage = 0;
    if (state == "damaged")
        QVERIFY((lostOnPage = damageMiddleLeaf(path)) > 0);
    if (state == "damaged record") {
        QVERIFY(damageRecordCell(path, 72) > 0);
        lostOnPage = 1;
    }
    const bool damaged = state.startsWith("damaged");
    const QByteArray before = contents(path);
    ShareLock other;
    if (state == "held")
        QCOMPARE(other.acquire(path, 1, OpenMode::SharedRead), ShareLock::Granted);

    QProcess tool;
    if (killAt > 0) {
        // Killed just before its rename number `killAt` (when it makes that
        // many): the data file's name holds a whole file all the same, the
        // damaged one or the repaired one, and the next start opens it.
        const QString strace = QStandardPaths::findExecutable(QStringLiteral("strace"));
        QVERIFY2(!strace.isEmpty(), "strace not found: install it (scripts/setup.sh does)");
        tool.start(strace, {QStringLiteral("-f"), QStringLiteral("-qq"), QStringLiteral("-o"),
                            QStringLiteral("/dev/null"), QStringLiteral("-e"), QStringLiteral("trace=rename"),
                            QStringLiteral("-e"), QStringLiteral("inject=rename:signal=SIGKILL:when=%1").arg(killAt),
                            QStringLiteral(VARNREPAIR), path, example});
        QVERIFY(tool.waitForFinished(120000));
        if (contents(path) == before)
            return;
        SqliteDb db;
        QCOMPARE(db.open(path, false), SQLITE_OK);
        QCOMPARE(db.queryInt("SELECT count(*) FROM pragma_integrity_check WHERE integrity_check <> 'ok'"), qint64(0));
        QCOMPARE(db.queryInt("SELECT count(*) FROM Products"), qint64(records - lostOnPage));
        return;
    }
    tool.start(QStringLiteral(VARNREPAIR), {path, example});
    QVERIFY(tool.waitForFinished(120000));
    const QString out = QString::fromUtf8(tool.readAllStandardOutput());
    QCOMPARE(tool.exitCode(), exitCode);
    QFile log(dir.filePath("Products.log"));
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QString logged = QString::fromUtf8(log.readAll());
    for (const QString &line : out.split('\n', Qt::SkipEmptyParts))
        QVERIFY2(logged.contains(line), qPrintable(line));

    // Only what went wrong goes to the error output.
    QCOMPARE(
        QString::fromUtf8(tool.readAllStandardError()),
        state == "held"
            ? QStringLiteral("varnrepair: %1 is in use by another program; close it there and try again.\n").arg(path)
            : QString());

    const QString backup = dir.filePath("Products.bak");
    if (!damaged) {
        QVERIFY2(out.contains(state == "sound" ? "no damage found; nothing changed." : "is in use by another program"),
                 qPrintable(out));
        QVERIFY(!QFileInfo::exists(backup));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(f.readAll() == before);
        return;
    }

    const int kept = records - lostOnPage;
    QVERIFY2(out.contains(QStringLiteral("Repaired: %1 records kept, %2 lost.").arg(kept).arg(lostOnPage)),
             qPrintable(out));
    QFile b(backup);
    QVERIFY(b.open(QIODevice::ReadOnly));
    QVERIFY(b.readAll() == before);

    StoreTable t(&productsDef());
    QCOMPARE(t.open(name, "Products", OpenMode::SharedRead).code, 0);
    QCOMPARE(t.records().valueOr(-1), qint64(kept));
    int found = 0;
    for (qint64 id = 1; id <= records; ++id) {
        Record r;
        if (t.fetchRow(id, r).code != 0)
            continue;
        ++found;
        QCOMPARE(r.text(PRO::Description), QStringLiteral("Product %1").arg(id - 1, 5, 10, QChar('0')));
        QCOMPARE(r.memo(), QString(150, QChar(char16_t('a' + (id - 1) % 26))));
    }
    QCOMPARE(found, kept);
    Record byKey(&productsDef()), first;
    byKey.setText(PRO::Description, u"product 00000");
    QCOMPARE(t.fetch(PRO::KEYDESCRIPTION, byKey, first).code, 0);
    SqliteDb db;
    QCOMPARE(db.open(path, false), SQLITE_OK);
    QCOMPARE(db.queryInt("SELECT count(*) FROM pragma_integrity_check WHERE integrity_check <> 'ok'"), qint64(0));
}

void TestRepair::refusedWritesSayWhy_data()
{
    QTest::addColumn<bool>("damaged");
    QTest::addColumn<QString>("refused"); // what the system refuses to write
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<int>("error"); // the system's error number for it
    QTest::newRow("sound file, log on a full disk") << false << "log" << 4 << ENOSPC;
    QTest::newRow("repaired file, log on a full disk") << true << "log" << 4 << ENOSPC;
    QTest::newRow("new file on a full disk") << true << "new file" << 1 << ENOSPC;
    QTest::newRow("new file past the size limit") << true << "new file, limit" << 1 << EFBIG;
}

// A log that cannot be written ends the program with a status of its own
// and the system's reason on the error output, after what it did on its
// output; a new file that cannot be written leaves the data file as it was
// and says why on both outputs and in the log.
void TestRepair::refusedWritesSayWhy()
{
    QFETCH(bool, damaged);
    QFETCH(QString, refused);
    QFETCH(int, exitCode);
    QFETCH(int, error);
    QTemporaryDir dir;
    QString example;
    const QString path = makeProducts(dir, &example);
    QVERIFY(!path.isEmpty());
    if (damaged)
        QVERIFY(damageMiddleLeaf(path) > 0);
    const QByteArray before = contents(path);
    const QString log = dir.filePath("Products.log");

    QProcess tool;
    if (refused == "log") {
        // The log is a device on which every write finds the disk full.
        if (!QFileInfo::exists(QStringLiteral("/dev/full")))
            QSKIP("no /dev/full here");
        QVERIFY(QFile::link(QStringLiteral("/dev/full"), log));
        tool.start(QStringLiteral(VARNREPAIR), {path, example});
    } else if (refused == "new file") {
        // Every write through SQLite (the new file and its journal; the
        // log is written otherwise) finds the disk full.
        const QString strace = QStandardPaths::findExecutable(QStringLiteral("strace"));
        QVERIFY2(!strace.isEmpty(), "strace not found: install it (scripts/test.sh does)");
        // The leak check cannot run under a tracer.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
        tool.setProcessEnvironment(env);
        tool.start(strace,
                   {QStringLiteral("-f"), QStringLiteral("-qq"), QStringLiteral("-o"), QStringLiteral("/dev/null"),
                    QStringLiteral("-e"), QStringLiteral("trace=pwrite64"), QStringLiteral("-e"),
                    QStringLiteral("inject=pwrite64:error=ENOSPC:when=1+"), QStringLiteral(VARNREPAIR), path, example});
    } else {
        // Files may not grow past a few pages more than the example file:
        // the new file stops part-way (the log stays smaller).
        const rlimit limit{rlim_t(QFileInfo(example).size() + 4 * 4096), rlim_t(QFileInfo(example).size() + 4 * 4096)};
        QVERIFY(QFileInfo(path).size() > qint64(limit.rlim_cur) * 2);
        tool.setChildProcessModifier([limit] {
            ::setrlimit(RLIMIT_FSIZE, &limit);
            std::signal(SIGXFSZ, SIG_IGN);
        });
        tool.start(QStringLiteral(VARNREPAIR), {path, example});
    }
    QVERIFY(tool.waitForFinished(120000));
    QCOMPARE(tool.exitStatus(), QProcess::NormalExit);
    QCOMPARE(tool.exitCode(), exitCode);
    const QString out = QString::fromUtf8(tool.readAllStandardOutput());
    // What the program says on its error output (Qt may warn there too:
    // the full device cannot seek).
    QStringList err;
    for (const QString &line : QString::fromUtf8(tool.readAllStandardError()).split(u'\n'))
        if (line.startsWith(u"varnrepair: "))
            err << line;
    const QString why = systemErrorText(error);

    if (refused == "log") {
        QCOMPARE(err, QStringList{QStringLiteral("varnrepair: The log %1 cannot be written: %2").arg(log, why)});
        QVERIFY2(out.contains(damaged ? QStringLiteral("Repaired: ") : QStringLiteral("no damage found")),
                 qPrintable(out));
        QCOMPARE(contents(path) == before, !damaged);
        return;
    }
    const QString notMade = QStringLiteral("No new file was made: the new file cannot be written: %1.").arg(why);
    const QString unchanged = QStringLiteral("%1 is unchanged.").arg(path);
    QCOMPARE(err, (QStringList{"varnrepair: " + notMade, "varnrepair: " + unchanged}));
    QVERIFY2(out.contains(notMade + u'\n' + unchanged), qPrintable(out));
    const QString logged = QString::fromUtf8(contents(log));
    QVERIFY2(logged.contains(notMade), qPrintable(logged));
    QVERIFY(contents(path) == before);
    QVERIFY(!QFileInfo::exists(path + ".new"));
    QVERIFY(!QFileInfo::exists(dir.filePath("Products.bak")));
}

QTEST_GUILESS_MAIN(TestRepair)
#include "tst_repair.moc"

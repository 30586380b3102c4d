#include "runtime/repairswap.h"
#include "storedamage.h"
#include "support_repair.h"

#include <QElapsedTimer>
#include <QThread>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

// The last step of a repair, the swap of the repaired file into the data
// file's place, with the write-ahead log the damaged file was read with:
// wherever a repair is cut off, the next open of the file (by the programs
// or by the next repair) finds the damaged file with its log or the
// repaired file with no old log, and nothing of the log's committed work is
// lost; only that log is moved, and anything else put under its name at
// the swap is refused, named, and never waited on.
class TestRepairSwap : public QObject
{
    Q_OBJECT
private slots:
    void killedAtEachStep_data();
    void killedAtEachStep();
    void logOfAnotherAtTheSwap_data();
    void logOfAnotherAtTheSwap();
    void journalNotFollowed_data();
    void journalNotFollowed();
    void swapOfAnotherMachine();
};

namespace {

QString straceProgram() { return QStandardPaths::findExecutable(QStringLiteral("strace")); }

// Runs the repair program on `path` under strace with `options` (what it
// traces, what it injects), the leak check off (it cannot run under a
// tracer); the process, started.
void startTraced(QProcess &tool, const QString &path, const QString &example, const QStringList &options)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    tool.setProcessEnvironment(env);
    tool.start(straceProgram(), QStringList{QStringLiteral("-f"), QStringLiteral("-qq")} + options
                                    + QStringList{QStringLiteral(VARNREPAIR), path, example});
}

// The system calls that move or remove names, as strace names them.
const QString NameCalls = QStringLiteral("trace=rename,renameat,renameat2,link,linkat,unlink,unlinkat");

// Makes the Products file `path` with the damage of the recipe `damage`,
// and its example file beside it: the example file's path (empty when they
// cannot be made). The example is made of the sound file: the store's
// opens write a log's transactions into the file.
QString damagedWithExample(const QString &path, const QString &damage)
{
    StoreTable shape(&productsDef());
    if (!makeDamagedProducts(path))
        return {};
    const QString example = ds_MakeTPE(shape, path);
    return makeDamagedProducts(path, damage) ? example : QString();
}

// Which of the calls of `call` (counted from 1) a repair of the file made
// by `damage` at `path` makes on the name `name` first, found by a run
// traced to a log in `dir`: 0 when it makes none.
int callOn(const QTemporaryDir &dir, const QString &damage, const QString &call, const QString &name)
{
    const QString path = dir.filePath("dry/Products.tps"), trace = dir.filePath("trace.txt");
    if (!QDir(dir.path()).mkpath("dry"))
        return 0;
    QProcess tool;
    startTraced(tool, path, damagedWithExample(path, damage),
                {QStringLiteral("-o"), trace, QStringLiteral("-e"), NameCalls});
    if (!tool.waitForFinished(120000))
        return 0;
    QFile log(trace);
    if (!log.open(QIODevice::ReadOnly))
        return 0;
    int n = 0;
    for (const QByteArray &line : log.readAll().split('\n')) {
        // "<pid>  <call>(<arguments>) = <result>"
        const QByteArray simplified = line.simplified();
        const QByteArray traced = simplified.mid(simplified.indexOf(' ') + 1);
        if (!traced.startsWith((call + u'(').toUtf8()))
            continue;
        ++n;
        if (traced.contains(QByteArray("/") + name.toUtf8() + '"'))
            return n;
    }
    return 0;
}

// Whether the Products file `name` holds what the log of the recipe
// wal-leaf-12-zeroed committed: record 7's MFG changed, records 41-45
// deleted, records 1001-1010 added. Read through the store.
void checkLogsWork(const QString &name)
{
    StoreTable t(&productsDef());
    QCOMPARE(t.open(name, "Products", OpenMode::SharedRead).code, 0);
    Record r;
    QCOMPARE(t.fetchRow(7, r).code, 0);
    QCOMPARE(r.text(PRO::MFG), QStringLiteral("WAL 7"));
    QCOMPARE(t.fetchRow(43, r).code, int(StoreCode::RecordNotAvailable));
    QCOMPARE(t.fetchRow(1005, r).code, 0);
    QVERIFY(t.close().ok());
}

} // namespace

void TestRepairSwap::killedAtEachStep_data()
{
    QTest::addColumn<QString>("damage"); // a recipe of tests/fixtures/damaged-products
    QTest::addColumn<QString>("call");   // the step, by the system call that makes it
    QTest::addColumn<QString>("name");   // and the name it makes it on
    QTest::addColumn<bool>("next");      // next: the repair again (else an open through the store)
    QTest::addColumn<QString>("told");   // what the next repair says first of the repair cut off
    const QString undone = QStringLiteral("that was undone; the file is as it was, with its write-ahead log");
    const QString finished = QStringLiteral("that was finished; the damaged file is kept as");
    struct Step
    {
        const char *what, *call, *name, *told;
    };
    // Killed just before each step, in order.
    const QList<Step> walSteps{{"its journal placed", "renameat2", "Products.tps.repairing.new", ""},
                               {"the log moved", "renameat2", "Products.tps-wal", "undone"},
                               {"the log's index removed", "unlink", "Products.tps-shm", "undone"},
                               {"the backup linked", "link", "Products.tps", "undone"},
                               {"the repaired file in place", "rename", "Products.tps.new", "undone"},
                               {"the journal removed", "unlink", "Products.tps.repairing", "finished"}};
    for (const Step &s : walSteps)
        for (const bool repair : {false, true})
            QTest::addRow("WAL mode, killed before %s, then %s", s.what, repair ? "the repair again" : "an open")
                << "wal-leaf-12-zeroed" << s.call << s.name << repair
                << (qstrcmp(s.told, "undone") == 0     ? undone
                    : qstrcmp(s.told, "finished") == 0 ? finished
                                                       : QString());
    for (const Step &s : {walSteps[0], walSteps[3], walSteps[4], walSteps[5]})
        QTest::addRow("rollback mode, killed before %s", s.what)
            << "leaf-cells-zeroed-after-173" << s.call << s.name << true
            << (qstrcmp(s.told, "undone") == 0     ? QStringLiteral("that was undone; the file is as it was.")
                : qstrcmp(s.told, "finished") == 0 ? finished
                                                   : QString());
}

// A repair killed before each step of its swap: the next open through the
// store finds the file with its log's committed work, and so does the next
// repair, which says what became of the repair cut off and ends as a
// repair that was not cut off ends.
void TestRepairSwap::killedAtEachStep()
{
    QFETCH(QString, damage);
    QFETCH(QString, call);
    QFETCH(QString, name);
    QFETCH(bool, next);
    QFETCH(QString, told);
    QVERIFY2(!straceProgram().isEmpty(), "strace not found: install it (scripts/test.sh does)");
    QTemporaryDir dir;
    const int when = callOn(dir, damage, call, name);
    QVERIFY2(when > 0, qPrintable(QStringLiteral("the repair makes no %1 on %2").arg(call, name)));
    const QString path = dir.filePath("Products.tps");
    const QString example = damagedWithExample(path, damage);
    QVERIFY(!example.isEmpty());
    const bool wal = QFileInfo::exists(path + QStringLiteral("-wal"));

    QProcess killed;
    startTraced(killed, path, example,
                {QStringLiteral("-o"), QStringLiteral("/dev/null"), QStringLiteral("-e"),
                 QStringLiteral("trace=%1").arg(call), QStringLiteral("-e"),
                 QStringLiteral("inject=%1:signal=SIGKILL:when=%2").arg(call).arg(when)});
    QVERIFY(killed.waitForFinished(120000));
    QVERIFY2(!QString::fromUtf8(killed.readAllStandardOutput()).contains("Repaired:"), "the repair was not killed");

    const QString products = dir.filePath("Products");
    if (!next) {
        checkLogsWork(products);
        // What the open found is put right: the repaired file with no old
        // log beside it, or the damaged file with its own.
        QVERIFY(!QFileInfo::exists(RepairSwap::journalName(path)));
        QCOMPARE(QFileInfo::exists(dir.filePath("Products.bak-wal")), told.contains("finished"));
        return;
    }
    const RepairRun run = runRepair(path, example);
    QCOMPARE(run.exitCode, 0);
    const QString cut
        = QStringLiteral("An earlier repair of %1 was cut off while it put the repaired file in place: ").arg(path);
    QCOMPARE(run.out.contains(cut + told), !told.isEmpty());
    QVERIFY2(run.out.contains(told.contains("finished")
                                  ? QStringLiteral("%1: no damage found; nothing changed.").arg(path)
                                  : (wal ? QStringLiteral("Repaired: 281 records kept, 24 lost.")
                                         : QStringLiteral("Repaired: 296 records kept, 4 lost."))),
             qPrintable(run.out));
    if (wal) {
        checkLogsWork(products);
    } else {
        StoreTable t(&productsDef());
        QCOMPARE(t.open(products, "Products", OpenMode::SharedRead).code, 0);
        QCOMPARE(t.records().valueOr(-1), qint64(296));
    }
    QVERIFY(!QFileInfo::exists(RepairSwap::journalName(path)));
    QVERIFY(!QFileInfo::exists(path + QStringLiteral("-wal")));
}

void TestRepairSwap::logOfAnotherAtTheSwap_data()
{
    QTest::addColumn<QString>("kind"); // what is put under the log's name
    QTest::addColumn<QString>("told"); // how the error output names it
    QTest::newRow("a named pipe of another user's") << "fifo"
                                                    << "a named pipe (FIFO) that belongs to nobody";
    QTest::newRow("another user's link") << "link"
                                         << "a symbolic link that belongs to nobody";
    QTest::newRow("another user's file") << "file"
                                         << "a file that belongs to nobody";
    QTest::newRow("a file of the user's own") << "own file"
                                              << "a file that belongs to %1";
}

// A file in rollback mode has no write-ahead log: what someone puts under
// the log's name while the repair swaps is not moved with the backup, nor
// waited on; it is refused and named, with its owner, and the data file is
// left as it was.
void TestRepairSwap::logOfAnotherAtTheSwap()
{
    QFETCH(QString, kind);
    QFETCH(QString, told);
    if (kind != u"own file" && ::geteuid() != 0)
        QSKIP("Only the superuser can give a file to another user.");
    QVERIFY2(!straceProgram().isEmpty(), "strace not found: install it (scripts/test.sh does)");
    constexpr uid_t Nobody = 65534;
    QTemporaryDir dir, home;
    QCOMPARE(::chmod(QFile::encodeName(dir.path()).constData(), 01777), 0);
    const int when = callOn(dir, QStringLiteral("leaf-cells-zeroed-after-173"), QStringLiteral("renameat2"),
                            QStringLiteral("Products.tps.repairing.new"));
    QVERIFY(when > 0);
    const QString path = dir.filePath("Products.tps"), wal = path + QStringLiteral("-wal");
    const QString example = damagedWithExample(path, QStringLiteral("leaf-cells-zeroed-after-173"));
    QVERIFY(!example.isEmpty());
    const QByteArray before = contents(path);

    // The swap waits a few seconds once its journal is placed; meanwhile
    // the thing is put under the log's name.
    QProcess tool;
    startTraced(tool, path, example,
                {QStringLiteral("-o"), QStringLiteral("/dev/null"), QStringLiteral("-e"),
                 QStringLiteral("trace=renameat2"), QStringLiteral("-e"),
                 QStringLiteral("inject=renameat2:delay_exit=3000000:when=%1").arg(when)});
    QElapsedTimer waited;
    waited.start();
    while (!QFileInfo::exists(RepairSwap::journalName(path)) && waited.elapsed() < 60000)
        QThread::msleep(5);
    QVERIFY2(QFileInfo::exists(RepairSwap::journalName(path)), "the swap did not begin");
    const QByteArray w = QFile::encodeName(wal);
    if (kind == u"fifo") {
        QCOMPARE(::mkfifo(w.constData(), 0666), 0);
    } else if (kind == u"link") {
        const QString notes = home.filePath("notes.txt");
        QFile f(notes);
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write("my notes") == 8);
        QVERIFY(QFile::link(notes, wal));
    } else {
        QFile f(wal);
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write("their log") == 9);
    }
    if (kind != u"own file")
        QCOMPARE(::lchown(w.constData(), Nobody, Nobody), 0);
    QVERIFY2(tool.waitForFinished(60000), "the repair waits");

    QCOMPARE(tool.exitCode(), 1);
    const QString err = QString::fromUtf8(tool.readAllStandardError());
    const QString user = QString::fromLocal8Bit(::getpwuid(::geteuid())->pw_name);
    QVERIFY2(err.contains(QStringLiteral("%1 is not the write-ahead log %2 was read with: it is %3.")
                              .arg(wal, path, QString(told).replace(QStringLiteral("%1"), user))),
             qPrintable(err));
    QVERIFY2(err.contains(QStringLiteral("%1 is unchanged.").arg(path)), qPrintable(err));
    QVERIFY(contents(path) == before);
    struct stat st;
    QCOMPARE(::lstat(w.constData(), &st), 0);
    QCOMPARE(QDir(dir.path()).entryList({"Products.tps.*", "Products.bak*"}, QDir::AllEntries | QDir::System),
             QStringList{QStringLiteral("Products.tps.lck")});
}

void TestRepairSwap::journalNotFollowed_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("told"); // what the refusal says; empty: the file opens
    QTest::newRow("a journal naming another file")
        << "other file"
        << "is not the journal of a repair of %1, or names other files than a repair's";
    QTest::newRow("a named pipe") << "fifo"
                                  << "is a named pipe (FIFO), not a file";
    // Only a writer of the data file repairs it: another user's file there
    // is no journal, and keeps no one from the file.
    QTest::newRow("another user's file") << "others file" << QString();
    // Unless the system has no entry for its owner: a member through the
    // kernel alone may have repaired the file, and its swap is not passed over.
    QTest::newRow("a file of a user not known here")
        << "unknown owner"
        << "may be the journal of a repair of %1 cut off while it put the repaired file in place";
}

// What stands under the name of a swap's journal is followed only where it
// is a journal of a swap of the file: anything else is named, and the file
// is not opened while it is there, or, where it is no writer's of the data
// file, left alone; nothing of the files is touched.
void TestRepairSwap::journalNotFollowed()
{
    QFETCH(QString, kind);
    QFETCH(QString, told);
    if ((kind == u"others file" || kind == u"unknown owner") && ::geteuid() != 0)
        QSKIP("Only the superuser can give a file to another user.");
    QTemporaryDir dir;
    const QString path = dir.filePath("Products.tps"), journal = RepairSwap::journalName(path);
    QVERIFY(makeDamagedProducts(path));
    QFile other(dir.filePath("Other.tps"));
    QVERIFY(other.open(QIODevice::WriteOnly) && other.write("other") == 5);
    other.close();
    if (kind == u"fifo") {
        QCOMPARE(::mkfifo(QFile::encodeName(journal).constData(), 0666), 0);
    } else {
        QFile f(journal);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("varn repair swap 1\ndata Products.tps\nnew Other.tps\nbackup Products.bak\nlog -\ndamaged 1 1\n"
                "repaired 1 1\nwal -\n");
        f.close();
        constexpr uid_t Nobody = 65534, Unlisted = 4343;
        if (kind == u"others file")
            QCOMPARE(::chown(QFile::encodeName(journal).constData(), Nobody, Nobody), 0);
        if (kind == u"unknown owner")
            QCOMPARE(::chown(QFile::encodeName(journal).constData(), Unlisted, Unlisted), 0);
    }
    const QByteArray before = contents(path);

    StoreTable t(&productsDef());
    const Result<> opened = t.open(dir.filePath("Products"), "Products", OpenMode::SharedRead);
    QCOMPARE(opened.ok(), told.isEmpty());
    if (told.isEmpty())
        QVERIFY(t.close().ok());
    else
        QVERIFY2(opened.detail.contains(journal)
                     && opened.detail.contains(QString(told).replace(QStringLiteral("%1"), path)),
                 qPrintable(opened.detail));
    QVERIFY(contents(path) == before);
    QCOMPARE(contents(other.fileName()), QByteArray("other"));
    QVERIFY(QFileInfo(journal).exists() || QFileInfo(journal).isSymLink());
}

// A swap cut off on another machine that mounts the same shared folder,
// once the log was kept with the backup: that machine numbers the folder's
// device otherwise, and the swap is undone here all the same, the log put
// back beside the data file.
void TestRepairSwap::swapOfAnotherMachine()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Products.tps"), made = path + QStringLiteral(".new");
    const QString kept = dir.filePath("Products.bak-wal");
    const auto written = [](const QString &name, const QByteArray &bytes) {
        QFile f(name);
        return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
    };
    QVERIFY(written(path, "damaged") && written(made, "repaired") && written(kept, "its log"));
    const auto elsewhere = [](const QString &name) {
        struct stat st = {};
        (void)::lstat(QFile::encodeName(name).constData(), &st);
        return QByteArray::number(quint64(st.st_dev) + 1) + ' ' + QByteArray::number(quint64(st.st_ino));
    };
    QVERIFY(written(RepairSwap::journalName(path),
                    "varn repair swap 1\ndata Products.tps\nnew Products.tps.new\nbackup Products.bak\nlog "
                    "Products.bak-wal\ndamaged "
                        + elsewhere(path) + "\nrepaired " + elsewhere(made) + "\nwal " + elsewhere(kept) + '\n'));

    const Result<RepairSwap::Recovery> recovered = RepairSwap::recover(path);
    QVERIFY2(recovered.ok(), qPrintable(recovered.error().detail));
    QCOMPARE(recovered->what, RepairSwap::Recovery::Undone);
    QCOMPARE(recovered->log, path + QStringLiteral("-wal"));
    QCOMPARE(contents(path + QStringLiteral("-wal")), QByteArray("its log"));
    QCOMPARE(contents(path), QByteArray("damaged"));
    QVERIFY(!QFileInfo::exists(made) && !QFileInfo::exists(kept));
    QVERIFY(!QFileInfo::exists(RepairSwap::journalName(path)));
}

QTEST_GUILESS_MAIN(TestRepairSwap)
#include "tst_repairswap.moc"

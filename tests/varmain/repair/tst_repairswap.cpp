#include "childrun.h"
#include "pausedchild.h"
#include "runtime/regularfile.h"
#include "runtime/repairswap.h"
#include "storedamage.h"
#include "support_repair.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QThread>
#include <fcntl.h>
#include <grp.h>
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
    void swapOfAnotherMachine_data();
    void swapOfAnotherMachine();
    void journalOfAnotherWriter_data();
    void journalOfAnotherWriter();
    void copiedFolderAfterACut_data();
    void copiedFolderAfterACut();
    void swapOfAGroupMember_data();
    void swapOfAGroupMember();
    void keptLogOfAnotherMember();
    void journalHeldAtWork();
    void everyJournalNameTaken();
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

// Runs the repair program on `path` in `tool`, killed at the `when`-th
// system call `call` it makes; whether it ended.
bool killedAt(QProcess &tool, const QString &path, const QString &example, const QString &call, int when)
{
    startTraced(tool, path, example,
                {QStringLiteral("-o"), QStringLiteral("/dev/null"), QStringLiteral("-e"),
                 QStringLiteral("trace=%1").arg(call), QStringLiteral("-e"),
                 QStringLiteral("inject=%1:signal=SIGKILL:when=%2").arg(call).arg(when)});
    return tool.waitForFinished(120000);
}

constexpr uid_t Nobody = 65534;
// A member of nobody's group whom the user database does not list (the
// group given by the kernel alone), and that group.
constexpr uint Member = 4242, NoGroup = 65534;

bool written(const QString &name, const QByteArray &bytes)
{
    QFile f(name);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Puts a file of another user's, who may not write the data file, under
// `name`.
bool takenByAnother(const QString &name)
{
    return written(name, "x\n") && ::chown(QFile::encodeName(name).constData(), Nobody, Nobody) == 0;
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
int callOn(const QTemporaryDir &dir, const QString &damage, const QString &call, const QString &name,
           bool taken = false)
{
    const QString path = dir.filePath("dry/Products.tps"), trace = dir.filePath("trace.txt");
    if (!QDir(dir.path()).mkpath("dry"))
        return 0;
    const QString example = damagedWithExample(path, damage);
    if (taken && !takenByAnother(RepairSwap::journalName(path)))
        return 0;
    QProcess tool;
    startTraced(tool, path, example, {QStringLiteral("-o"), trace, QStringLiteral("-e"), NameCalls});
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

// The identity of the file `path` as a swap's journal records it, its
// device numbered `deviceOffset` on from this machine's.
QByteArray identityText(const QString &path, quint64 deviceOffset = 0)
{
    struct stat st = {};
    (void)::lstat(QFile::encodeName(path).constData(), &st);
    return QByteArray::number(quint64(st.st_dev) + deviceOffset) + ' ' + QByteArray::number(quint64(st.st_ino));
}

// What the file `path` holds, as this build records it after its identity:
// a log's size and header, a data file's size and a digest of its first
// 64 KiB.
QByteArray contentText(const QString &path, bool log)
{
    const QByteArray bytes = contents(path);
    const QByteArray head = bytes.first(std::min<qsizetype>(bytes.size(), log ? 32 : 65536));
    return QByteArray::number(bytes.size()) + ' '
           + (log ? head.toHex() : QCryptographicHash::hash(head, QCryptographicHash::Sha256).toHex());
}

// Both, as this build records a file it could read.
QByteArray recordedText(const QString &path, bool log) { return identityText(path) + ' ' + contentText(path, log); }

// A journal of a swap of Products.tps, kept aside as Products.bak with
// `log` (its log, or "-"), damaged and repaired as given, of this build's
// form (`withContent`) or an earlier build's.
QByteArray swapJournal(bool withContent, const QByteArray &log, const QByteArray &damaged, const QByteArray &repaired,
                       const QByteArray &wal)
{
    return QByteArray(withContent ? "varn repair swap 2" : "varn repair swap 1")
           + "\ndata Products.tps\nnew Products.tps.new\nbackup Products.bak\nlog " + log + "\ndamaged " + damaged
           + "\nrepaired " + repaired + "\nwal " + wal + '\n';
}

// Adds `n` records to the Products file `path` in write-ahead-log mode by
// a program that ends without closing it: they are in its log alone.
bool addedInLog(const QString &path, int n)
{
    const int code = runInChild([&] {
        SqliteDb db;
        if (db.open(path, false) != SQLITE_OK || db.exec("PRAGMA journal_mode = WAL") != SQLITE_OK
            || db.exec("PRAGMA wal_autocheckpoint = 0") != SQLITE_OK)
            return 1;
        for (int i = 0; i < n; ++i)
            if (db.exec("INSERT INTO \"Products\" (\"Description\") VALUES ('from the log')") != SQLITE_OK)
                return 2;
        ::_exit(0);
    });
    return code == 0;
}

qint64 storedRecords(const QString &name)
{
    StoreTable t(&productsDef());
    if (!t.open(name, "Products", OpenMode::SharedRead).ok())
        return -1;
    return t.records().valueOr(-1);
}

} // namespace

void TestRepairSwap::killedAtEachStep_data()
{
    QTest::addColumn<QString>("damage"); // a recipe of tests/fixtures/damaged-products
    QTest::addColumn<QString>("call");   // the step, by the system call that makes it
    QTest::addColumn<QString>("name");   // and the name it makes it on
    QTest::addColumn<bool>("next");      // next: the repair again (else an open through the store)
    QTest::addColumn<QString>("told");   // what the next repair says first of the repair cut off
    // Another user's file, who may not write the data file, stands under
    // the journal's first name: the swap's journal takes a name of its own.
    QTest::addColumn<bool>("taken");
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
                                                       : QString())
                << false;
    for (const Step &s : {walSteps[0], walSteps[3], walSteps[4], walSteps[5]})
        QTest::addRow("rollback mode, killed before %s", s.what)
            << "leaf-cells-zeroed-after-173" << s.call << s.name << true
            << (qstrcmp(s.told, "undone") == 0     ? QStringLiteral("that was undone; the file is as it was.")
                : qstrcmp(s.told, "finished") == 0 ? finished
                                                   : QString())
            << false;
    for (const bool repair : {false, true}) {
        QTest::addRow("WAL mode, its journal under a name of its own, killed before the log's index removed, then %s",
                      repair ? "the repair again" : "an open")
            << "wal-leaf-12-zeroed"
            << "unlink"
            << "Products.tps-shm" << repair << undone << true;
        QTest::addRow("WAL mode, its journal under a name of its own, killed before the journal removed, then %s",
                      repair ? "the repair again" : "an open")
            << "wal-leaf-12-zeroed"
            << "unlink"
            << "Products.tps.repairing.1" << repair << finished << true;
    }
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
    QFETCH(bool, taken);
    QVERIFY2(!straceProgram().isEmpty(), "strace not found: install it (scripts/test.sh does)");
    if (taken && ::geteuid() != 0)
        QSKIP("Only the superuser can give a file to another user.");
    QTemporaryDir dir;
    const int when = callOn(dir, damage, call, name, taken);
    QVERIFY2(when > 0, qPrintable(QStringLiteral("the repair makes no %1 on %2").arg(call, name)));
    const QString path = dir.filePath("Products.tps");
    const QString example = damagedWithExample(path, damage);
    QVERIFY(!example.isEmpty());
    const QString others = RepairSwap::journalName(path), journal = taken ? others + ".1" : others;
    QVERIFY(!taken || takenByAnother(others));
    const bool wal = QFileInfo::exists(path + QStringLiteral("-wal"));

    QProcess killed;
    QVERIFY(killedAt(killed, path, example, call, when));
    QVERIFY2(!QString::fromUtf8(killed.readAllStandardOutput()).contains("Repaired:"), "the repair was not killed");

    const QString products = dir.filePath("Products");
    if (!next) {
        checkLogsWork(products);
        // What the open found is put right: the repaired file with no old
        // log beside it, or the damaged file with its own.
        QVERIFY(!QFileInfo::exists(journal));
        QCOMPARE(QFileInfo(others).ownerId(), taken ? Nobody : uint(-2));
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
    QVERIFY(!QFileInfo::exists(journal));
    QCOMPARE(QFileInfo(others).ownerId(), taken ? Nobody : uint(-2));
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
    // Unless the system has no entry for its owner and the file's group may
    // write it: a member through the kernel alone may have repaired the
    // file, and its swap is not passed over; a plain file of theirs is named
    // with them, for them or an administrator to remove.
    QTest::newRow("a file of a user not known here, where the group may write")
        << "unknown owner"
        << "is not the journal of a repair of %1, or names other files than a repair's (it belongs to 4343)";
    QTest::newRow("a plain file of a user not known here, where the group may write")
        << "unknown owner, plain"
        << "is not the journal of a repair of %1, or names other files than a repair's (it belongs to 4343)";
    QTest::newRow("a file of a user not known here, where only its owner may write")
        << "unknown owner, 0644" << QString();
}

// What stands under the name of a swap's journal is followed only where it
// is a journal of a swap of the file: anything else is named, and the file
// is not opened while it is there, or, where it is no writer's of the data
// file, left alone; nothing of the files is touched.
void TestRepairSwap::journalNotFollowed()
{
    QFETCH(QString, kind);
    QFETCH(QString, told);
    if ((kind == u"others file" || kind.startsWith(u"unknown owner")) && ::geteuid() != 0)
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
        QVERIFY(written(journal, kind.endsWith(u"plain") ? QByteArray("x\n")
                                                         : QByteArray("varn repair swap 1\ndata Products.tps\nnew "
                                                                      "Other.tps\nbackup Products.bak\nlog -\ndamaged "
                                                                      "1 1\nrepaired 1 1\nwal -\n")));
        constexpr uid_t Unlisted = 4343;
        if (kind == u"others file")
            QCOMPARE(::chown(QFile::encodeName(journal).constData(), Nobody, Nobody), 0);
        if (kind.startsWith(u"unknown owner"))
            QCOMPARE(::chown(QFile::encodeName(journal).constData(), Unlisted, Unlisted), 0);
        QCOMPARE(::chmod(QFile::encodeName(path).constData(),
                         kind.startsWith(u"unknown owner") && !kind.endsWith(u"0644") ? 0664 : 0644),
                 0);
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
    if (told.isEmpty())
        return;
    // What the words say, done by the user (or the administrator, for
    // another user's file): the file opens.
    QVERIFY2(opened.detail.contains(kind.startsWith(u"unknown owner")
                                        ? QStringLiteral("Have 4343 or an administrator remove %1.").arg(journal)
                                        : QStringLiteral("Remove %1.").arg(journal)),
             qPrintable(opened.detail));
    QVERIFY(QFile::remove(journal));
    QVERIFY(t.open(dir.filePath("Products"), "Products", OpenMode::SharedRead).ok());
    QVERIFY(contents(other.fileName()) == "other");
}

void TestRepairSwap::swapOfAnotherMachine_data()
{
    QTest::addColumn<bool>("withContent"); // of this build's form, else an earlier build's
    QTest::addColumn<bool>("logContent");  // the log recorded with what it holds too
    QTest::newRow("as an earlier build wrote it") << false << false;
    QTest::newRow("with what each file holds") << true << true;
    // As this build writes it where the log could not be read.
    QTest::newRow("with what the files hold, the log by its identity alone") << true << false;
}

// A swap cut off on another machine that mounts the same shared folder,
// once the log was kept with the backup: that machine numbers the folder's
// device otherwise, and the swap is undone here all the same, the log put
// back beside the data file.
void TestRepairSwap::swapOfAnotherMachine()
{
    QFETCH(bool, withContent);
    QFETCH(bool, logContent);
    QTemporaryDir dir;
    const QString path = dir.filePath("Products.tps"), made = path + QStringLiteral(".new");
    const QString kept = dir.filePath("Products.bak-wal");
    QVERIFY(written(path, "damaged") && written(made, "repaired") && written(kept, "its log"));
    const auto elsewhere = [](const QString &name, bool log, bool content) {
        return identityText(name, 1) + (content ? ' ' + contentText(name, log) : QByteArray());
    };
    QVERIFY(written(RepairSwap::journalName(path),
                    swapJournal(withContent, "Products.bak-wal", elsewhere(path, false, withContent),
                                elsewhere(made, false, withContent), elsewhere(kept, true, logContent))));

    const Result<RepairSwap::Recovery> recovered = RepairSwap::recover(path);
    QVERIFY2(recovered.ok(), qPrintable(recovered.error().detail));
    QCOMPARE(recovered->what, RepairSwap::Recovery::Undone);
    QCOMPARE(recovered->log, path + QStringLiteral("-wal"));
    QCOMPARE(contents(path + QStringLiteral("-wal")), QByteArray("its log"));
    QCOMPARE(contents(path), QByteArray("damaged"));
    QVERIFY(!QFileInfo::exists(made) && !QFileInfo::exists(kept));
    QVERIFY(!QFileInfo::exists(RepairSwap::journalName(path)));
}

void TestRepairSwap::journalOfAnotherWriter_data()
{
    QTest::addColumn<bool>("log");         // it names the backup's log, else a backup restored with cp
    QTest::addColumn<bool>("withContent"); // of this build's form, else an earlier build's
    QTest::newRow("naming the backup's log, as an earlier build wrote it") << true << false;
    QTest::newRow("naming the backup's log, with what it holds") << true << true;
    QTest::newRow("naming a backup restored with cp") << false << false;
}

// The owner's data file, which everyone may write, in a folder with the
// sticky bit, beside the backup and log of an earlier repair: another
// writer, who may not move the owner's files there, writes a swap's
// journal naming them (their identities read with ls -i). The owner's
// open follows it no further than its writer could have gone by hand: no
// log of the backup's is played into the data file, no backup removed,
// and every record reads as it was.
void TestRepairSwap::journalOfAnotherWriter()
{
    QFETCH(bool, log);
    QFETCH(bool, withContent);
    if (::geteuid() != 0)
        QSKIP("Only the superuser can give a file to another user.");
    QTemporaryDir dir;
    QCOMPARE(::chmod(QFile::encodeName(dir.path()).constData(), 01777), 0);
    const QString name = dir.filePath("Products"), path = dir.filePath("Products.tps");
    const QString backup = dir.filePath("Products.bak"), kept = backup + "-wal", made = path + ".new";
    QString example;
    QVERIFY(!makeProducts(dir, &example, 300).isEmpty());
    QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0666), 0);
    QVERIFY(QFile::copy(path, backup));
    if (log) {
        QVERIFY(addedInLog(backup, 5));
        QFile::remove(backup + "-shm");
        QVERIFY(QFileInfo(kept).size() > 32);
    }
    QVERIFY(written(made, "theirs"));
    QCOMPARE(::chown(QFile::encodeName(made).constData(), Nobody, Nobody), 0);
    const QString journal = RepairSwap::journalName(path);
    QVERIFY(written(journal, swapJournal(withContent, log ? "Products.bak-wal" : "-",
                                         withContent ? recordedText(path, false) : identityText(path),
                                         withContent ? recordedText(made, false) : identityText(made),
                                         !log          ? QByteArray("-")
                                         : withContent ? recordedText(kept, true)
                                                       : identityText(kept))));
    QCOMPARE(::chown(QFile::encodeName(journal).constData(), Nobody, Nobody), 0);
    const QByteArray backupBefore = contents(backup), keptBefore = contents(kept);

    StoreTable t(&productsDef());
    const Result<> opened = t.open(name, "Products");
    QVERIFY2(opened.ok(), qPrintable(opened.detail));
    QCOMPARE(t.records().valueOr(-1), qint64(300));
    QVERIFY(t.close().ok());
    SqliteDb db;
    QCOMPARE(db.open(path, false), SQLITE_OK);
    QCOMPARE(db.queryInt("SELECT count(*) FROM pragma_integrity_check WHERE integrity_check <> 'ok'"), qint64(0));
    QCOMPARE(contents(backup), backupBefore);
    QCOMPARE(contents(kept), keptBefore);
    QVERIFY(!QFileInfo::exists(path + "-wal"));
}

void TestRepairSwap::copiedFolderAfterACut_data()
{
    QTest::addColumn<QString>("call"); // the step the repair was killed before
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("earlier"); // its journal as an earlier build wrote it (identities only)
    QTest::newRow("before the repaired file took the name") << "rename"
                                                            << "Products.tps.new" << false;
    QTest::newRow("before the journal was removed") << "unlink"
                                                    << "Products.tps.repairing" << false;
    QTest::newRow("before the repaired file took the name, an earlier build's journal") << "rename"
                                                                                        << "Products.tps.new" << true;
    QTest::newRow("before the journal was removed, an earlier build's journal") << "unlink"
                                                                                << "Products.tps.repairing" << true;
}

// A repair of a file in write-ahead-log mode killed inside its swap (its
// log moved aside), then the folder copied as a backup tool copies it:
// every file has a new inode. The copy's open pairs the files by what
// they hold, and finds the file with its log's work; where a journal of an
// earlier build records identities alone, the open and the repair refuse,
// naming the journal and the kept log and saying what to do, and once
// the user has done it the file holds the log's work.
void TestRepairSwap::copiedFolderAfterACut()
{
    QFETCH(QString, call);
    QFETCH(QString, name);
    QFETCH(bool, earlier);
    QVERIFY2(!straceProgram().isEmpty(), "strace not found: install it (scripts/test.sh does)");
    QTemporaryDir dir;
    const QString damage = QStringLiteral("wal-leaf-12-zeroed");
    const int when = callOn(dir, damage, call, name);
    QVERIFY(when > 0);
    QVERIFY(QDir(dir.path()).mkpath("original"));
    const QString original = dir.filePath("original/Products.tps");
    const QString example = damagedWithExample(original, damage);
    QVERIFY(!example.isEmpty());
    QProcess killed;
    QVERIFY(killedAt(killed, original, example, call, when));
    const QString journal = RepairSwap::journalName(original);
    QVERIFY(QFileInfo::exists(journal));
    if (earlier) {
        QByteArray text = contents(journal);
        text.replace("varn repair swap 2", "varn repair swap 1");
        static const QRegularExpression content(
            QStringLiteral("^(damaged|repaired|wal)( [0-9]+ [0-9]+) [0-9]+ [0-9a-f]*$"),
            QRegularExpression::MultilineOption);
        text = QString::fromLatin1(text).replace(content, QStringLiteral("\\1\\2")).toLatin1();
        QVERIFY(written(journal, text));
    }
    QProcess copy;
    copy.start(QStringLiteral("cp"), {QStringLiteral("-r"), dir.filePath("original"), dir.filePath("copy")});
    QVERIFY(copy.waitForFinished(60000) && copy.exitCode() == 0);
    const QString path = dir.filePath("copy/Products.tps"), products = dir.filePath("copy/Products");
    const QString kept = dir.filePath("copy/Products.bak-wal");
    QVERIFY(QFileInfo::exists(kept));
    const bool placed = call == u"unlink";
    if (!earlier) {
        checkLogsWork(products);
        QVERIFY(!QFileInfo::exists(RepairSwap::journalName(path)));
        QCOMPARE(QFileInfo::exists(kept), placed);
        return;
    }
    StoreTable t(&productsDef());
    const Result<> refused = t.open(products, "Products", OpenMode::SharedRead);
    QVERIFY(!refused.ok());
    const QString copied = RepairSwap::journalName(path);
    QVERIFY2(refused.detail.contains(QStringLiteral("%1 is the journal of a repair of %2").arg(copied, path))
                 && refused.detail.contains(QStringLiteral("the write-ahead log the repair kept aside as %1 is still "
                                                           "there")
                                                .arg(kept)),
             qPrintable(refused.detail));
    const RepairRun run = runRepair(path, example);
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains(QStringLiteral("%1 is the journal of a repair of %2").arg(copied, path)),
             qPrintable(run.err));
    // What the words say, done.
    if (placed) {
        QVERIFY2(refused.detail.contains(QStringLiteral("remove %1.").arg(copied)), qPrintable(refused.detail));
        QVERIFY(QFile::remove(copied));
        checkLogsWork(products);
        QVERIFY(QFileInfo::exists(kept));
    } else {
        QVERIFY2(refused.detail.contains(
                     QStringLiteral("rename %1 to %2, then remove %3.").arg(kept, path + "-wal", copied)),
                 qPrintable(refused.detail));
        QVERIFY(QFile::rename(kept, path + "-wal") && QFile::remove(copied));
        checkLogsWork(products);
    }
}

void TestRepairSwap::swapOfAGroupMember_data()
{
    QTest::addColumn<QString>("call"); // the step the repair was killed before
    QTest::addColumn<QString>("name");
    QTest::addColumn<uint>("writer"); // whose repair it was, and whose the files are
    QTest::newRow("the member's own, killed before the log's index removed") << "unlink"
                                                                             << "Products.tps-shm" << Member;
    QTest::newRow("the member's own, killed before the repaired file took the name") << "rename"
                                                                                     << "Products.tps.new" << Member;
    QTest::newRow("a fellow member's, killed before the log's index removed") << "unlink"
                                                                              << "Products.tps-shm" << uint(Nobody);
}

// A repair by a member of a group folder, killed inside its swap with the
// log moved aside, then an open by a member whom the user database does
// not list (the group given by the kernel alone): the member's own swap,
// or a fellow member's, is undone, the log put back; the file holds its
// work.
void TestRepairSwap::swapOfAGroupMember()
{
    QFETCH(QString, call);
    QFETCH(QString, name);
    QFETCH(uint, writer);
    if (::geteuid() != 0)
        QSKIP("Only the superuser can act as another user.");
    QVERIFY2(!straceProgram().isEmpty(), "strace not found: install it (scripts/test.sh does)");
    QTemporaryDir dir;
    const QString damage = QStringLiteral("wal-leaf-12-zeroed");
    const int when = callOn(dir, damage, call, name);
    QVERIFY(when > 0);
    const QString folder = dir.filePath("shared"), path = folder + "/Products.tps";
    QCOMPARE(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    QVERIFY(QDir().mkdir(folder));
    QCOMPARE(::chown(QFile::encodeName(folder).constData(), 0, NoGroup), 0);
    QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 02770), 0);
    const QString example = damagedWithExample(path, damage);
    QVERIFY(!example.isEmpty());
    QProcess killed;
    QVERIFY(killedAt(killed, path, example, call, when));
    QVERIFY(QFileInfo::exists(RepairSwap::journalName(path)) && QFileInfo::exists(folder + "/Products.bak-wal"));
    // Every file there the writer's, as its repair left them, which the
    // group may write.
    for (const QString &file : QDir(folder).entryList(QDir::Files | QDir::Hidden)) {
        const QByteArray native = QFile::encodeName(folder + u'/' + file);
        QCOMPARE(::chown(native.constData(), writer, NoGroup), 0);
        QCOMPARE(::chmod(native.constData(), 0664), 0);
    }

    const int opened = runInChild([&] {
        const gid_t groups[] = {gid_t(NoGroup)};
        if (::setgroups(1, groups) != 0 || ::setresgid(NoGroup, NoGroup, NoGroup) != 0
            || ::setresuid(Member, Member, Member) != 0)
            return 10;
        StoreTable t(&productsDef());
        const Result<> e = t.open(folder + "/Products", "Products", OpenMode::SharedRead);
        if (!e.ok()) {
            qWarning("%s", qPrintable(e.detail));
            return 1;
        }
        Record r;
        return t.fetchRow(7, r).code == 0 && r.text(PRO::MFG) == u"WAL 7"
                       && t.fetchRow(43, r).code == int(StoreCode::RecordNotAvailable) && t.fetchRow(1005, r).code == 0
                   ? 0
                   : 2;
    });
    QCOMPARE(opened, 0);
    QVERIFY(!QFileInfo::exists(RepairSwap::journalName(path)));
    QVERIFY(!QFileInfo::exists(folder + "/Products.bak-wal"));
}

// A fellow writer's repair cut off in a folder with the sticky bit, its
// log kept aside under its own name: the owner may not move it back, and
// is told whose it is and who can; the administrator's open then puts it
// back, and the file holds the log's work.
void TestRepairSwap::keptLogOfAnotherMember()
{
    if (::geteuid() != 0)
        QSKIP("Only the superuser can act as another user.");
    constexpr uid_t Owner = 1; // daemon
    QTemporaryDir dir;
    QCOMPARE(::chmod(QFile::encodeName(dir.path()).constData(), 01777), 0);
    const QString name = dir.filePath("Products"), path = dir.filePath("Products.tps");
    const QString backup = dir.filePath("Products.bak"), kept = backup + "-wal", made = path + ".new";
    QString example;
    QVERIFY(!makeProducts(dir, &example, 300).isEmpty());
    QVERIFY(addedInLog(path, 5));
    QFile::remove(path + "-shm");
    QVERIFY(QFile::rename(path + "-wal", kept));
    QVERIFY(written(made, "repaired"));
    const QString journal = RepairSwap::journalName(path);
    QVERIFY(written(
        journal, swapJournal(false, "Products.bak-wal", identityText(path), identityText(made), identityText(kept))));
    for (const QString &file : {path, path + ".lck"}) {
        QCOMPARE(::chown(QFile::encodeName(file).constData(), Owner, Owner), 0);
        QCOMPARE(::chmod(QFile::encodeName(file).constData(), 0666), 0);
    }
    for (const QString &file : {journal, kept, made})
        QCOMPARE(::chown(QFile::encodeName(file).constData(), Nobody, Nobody), 0);

    const int refused = runInChild([&] {
        if (::setgroups(0, nullptr) != 0 || ::setresgid(Owner, Owner, Owner) != 0
            || ::setresuid(Owner, Owner, Owner) != 0)
            return 10;
        StoreTable t(&productsDef());
        const Result<> e = t.open(name, "Products", OpenMode::SharedRead);
        const QString told = QStringLiteral("%1, the write-ahead log of %2 that the repair kept aside, cannot be put "
                                            "back as %2-wal here (Operation not permitted); it belongs to nobody. "
                                            "nobody or an administrator should open %2 once to put it back.")
                                 .arg(kept, path);
        if (e.ok())
            return 1;
        if (!e.detail.contains(told)) {
            qWarning("%s", qPrintable(e.detail));
            return 2;
        }
        return 0;
    });
    QCOMPARE(refused, 0);
    QVERIFY(QFileInfo::exists(kept));
    // An administrator opens it once.
    QCOMPARE(storedRecords(name), qint64(305));
    QVERIFY(!QFileInfo::exists(kept) && !QFileInfo::exists(journal));
}

// A repair at its swap holds its journal; one that holds it far longer
// than an open waits (stopped, or held on purpose) is named, with its
// program, in the open's refusal. Once it is ended, as the words say, the
// file opens.
void TestRepairSwap::journalHeldAtWork()
{
    QTemporaryDir dir;
    const QString name = dir.filePath("Products"), path = dir.filePath("Products.tps");
    QString example;
    QVERIFY(!makeProducts(dir, &example, 30).isEmpty());
    const QString journal = RepairSwap::journalName(path);
    QVERIFY(written(journal, swapJournal(false, "-", "1 1", "1 2", "-")));
    PausedChild holder([&](PausedChild &self) {
        const int fd = ::open(QFile::encodeName(journal).constData(), O_RDWR | O_CLOEXEC);
        struct flock fl = {};
        fl.l_type = F_WRLCK;
        fl.l_whence = SEEK_SET;
        if (fd < 0 || ::fcntl(fd, F_OFD_SETLK, &fl) != 0)
            return 1;
        self.pause('h');
        return 0;
    });
    QCOMPARE(holder.waitPaused(), 'h');
    {
        StoreTable t(&productsDef());
        const Result<> e = t.open(name, "Products", OpenMode::SharedRead);
        QVERIFY(!e.ok());
        for (const QString &said : {journal + " is held by ", QStringLiteral(" of %1)").arg(ownerName(::geteuid())),
                                    path + " is being repaired at this moment",
                                    QStringLiteral("can be ended by its user or an administrator")})
            QVERIFY2(e.detail.contains(said), qPrintable(e.detail));
    }
    holder.go();
    QCOMPARE(holder.finish(), 0);
    QCOMPARE(storedRecords(name), qint64(30));
    QVERIFY(!QFileInfo::exists(journal));
}

// Another user's files under every name the swap's journal may take (or
// its draft's): the repair refuses at its last step, naming each with its
// owner and who may remove them, and leaves the data file as it was; once
// an administrator has removed them, the repair is done.
void TestRepairSwap::everyJournalNameTaken()
{
    if (::geteuid() != 0)
        QSKIP("Only the superuser can give a file to another user.");
    QTemporaryDir dir;
    QCOMPARE(::chmod(QFile::encodeName(dir.path()).constData(), 01777), 0);
    const QString path = dir.filePath("Products.tps");
    const QString example = damagedWithExample(path, QStringLiteral("leaf-cells-zeroed-after-173"));
    QVERIFY(!example.isEmpty());
    const QByteArray before = contents(path);
    const QStringList taken{path + ".repairing", path + ".repairing.1", path + ".repairing.2.new",
                            path + ".repairing.3"};
    for (const QString &name : taken) {
        QVERIFY(written(name, "theirs"));
        QCOMPARE(::chown(QFile::encodeName(name).constData(), Nobody, Nobody), 0);
    }
    const RepairRun refused = runRepair(path, example);
    QCOMPARE(refused.exitCode, 1);
    QVERIFY2(refused.err.contains(QStringLiteral("Every name the repair's journal may take beside %1 is taken: %2 (a "
                                                 "file that belongs to nobody)")
                                      .arg(path, taken.first())),
             qPrintable(refused.err));
    for (const QString &name : taken)
        QVERIFY2(refused.err.contains(name + " (a file that belongs to nobody)"), qPrintable(refused.err));
    QVERIFY2(refused.err.contains("nobody or an administrator may remove those of nobody."), qPrintable(refused.err));
    QVERIFY(contents(path) == before);
    for (const QString &name : taken)
        QVERIFY(QFile::remove(name)); // by an administrator
    const RepairRun repaired = runRepair(path, example);
    QCOMPARE(repaired.exitCode, 0);
    QVERIFY2(repaired.out.contains("Repaired: 296 records kept, 4 lost."), qPrintable(repaired.out));
}

QTEST_GUILESS_MAIN(TestRepairSwap)
#include "tst_repairswap.moc"

#include "dictionary/dictionary.h"
#include "kits/fileconversion.h"
#include "runtime/regularfile.h"
#include "runtime/sharelock.h"
#include "runtime/sqlitedb.h"
#include "runtime/storetable.h"
#include "runtime/writefailure.h"
#include "storedamage.h"
#include "support_repair.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

// The repair program on a sound file, on a file of an earlier layout, on a
// file with a damaged page or a damaged record and on a file another
// program holds: what it keeps, what it reports and logs, the backup it
// leaves and what a user made that it keeps; and what it says when the
// system refuses its writes.
class TestRepair : public QObject
{
    Q_OBJECT
private slots:
    void leftAlone_data();
    void leftAlone();
    void converted_data();
    void converted();
    void repaired_data();
    void repaired();
    void repairedKeepsModeAndGroup_data();
    void repairedKeepsModeAndGroup();
    void namedAsTheUserNamesIt_data();
    void namedAsTheUserNamesIt();
    void refusedWritesSayWhy_data();
    void refusedWritesSayWhy();
    void linkStaysALink();
    void ownNamesInASharedFolder_data();
    void ownNamesInASharedFolder();
    void leftoversOfAnEarlierRepair();
};

namespace {

// What a user made in the sqlite3 shell beside the example file's objects:
// an index, a view and a trigger.
const QString UsersObjects = QStringLiteral(
    "CREATE INDEX user_idx ON Products(PCategory); CREATE VIEW user_view AS SELECT \"_id\", Description FROM "
    "Products; CREATE TRIGGER user_trigger AFTER DELETE ON Products BEGIN SELECT 1; END;");
const QString UsersObjectsKept
    = QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name IN ('user_idx', 'user_view', 'user_trigger')");
// A column a user added, with values in some records, and whether every
// record still holds its value.
const QString UsersColumn = QStringLiteral("ALTER TABLE Products ADD COLUMN MyNote TEXT; UPDATE Products SET MyNote = "
                                           "'note ' || \"_id\" WHERE \"_id\" % 10 = 0;");
const QString UsersColumnKept = QStringLiteral("SELECT count(*) FROM Products WHERE MyNote IS NOT (CASE \"_id\" % 10 "
                                               "WHEN 0 THEN 'note ' || \"_id\" END) AND Description <> 'Added'");
// A user's column with a collation and a check, and a generated one: each
// made again from its own definition.
const QString NoCaseColumn = QStringLiteral("ALTER TABLE Products ADD COLUMN Note TEXT DEFAULT 'n' COLLATE NOCASE "
                                            "CHECK(Note <> 'forbidden');");
const QString NoCaseKept = QStringLiteral("SELECT (SELECT count(*) FROM Products WHERE Note = 'N') = (SELECT "
                                          "count(*) FROM Products) AND sql LIKE '%CHECK(Note <> ''forbidden'')%' "
                                          "FROM sqlite_master WHERE name = 'Products'");
const QString GeneratedColumn = QStringLiteral("ALTER TABLE Products ADD COLUMN up AS (upper(Description));");
const QString GeneratedKept = QStringLiteral("SELECT count(*) = (SELECT count(*) FROM Products) FROM Products "
                                             "WHERE up = upper(Description)");
// A user's table that a trigger of the user's writes to.
const QString Audit = QStringLiteral("CREATE TABLE audit(t TEXT); CREATE TRIGGER user_trg AFTER INSERT ON Products "
                                     "BEGIN INSERT INTO audit VALUES(NEW.Description); END; INSERT INTO audit "
                                     "VALUES('before');");
const QString Audited = QStringLiteral("SELECT group_concat(t, ',') FROM audit");

// A Products file of `records` records in `dir` with its example file
// beside it, changed by `change` in the sqlite3 shell; its path.
QString userChangedProducts(const QTemporaryDir &dir, QString *example, int records, const QString &change)
{
    const QString path = makeProducts(dir, example, records);
    if (!path.isEmpty() && !change.isEmpty() && !shell({path, change}, {}, {}))
        return {};
    return path;
}

// The first value of the first row `sql` reads from the file at `path`.
QString answerOf(const QString &path, const QString &sql)
{
    return rows(path, sql.toUtf8()).value(0).section(u'/', 0, 0);
}

// Adds a product to the Products file `name` (at `path`) through the store,
// as a window would, then checks that `check` (when given) answers
// `answer`: what the user made still works.
void addProductAndCheck(const QString &name, const QString &path, const QString &check, const QString &answer)
{
    StoreTable t(&productsDef());
    QCOMPARE(t.open(name, "Products").code, 0);
    Record added(&productsDef());
    added.setText(PRO::Description, u"Added");
    QCOMPARE(t.insert(added).code, 0);
    QVERIFY(t.close().ok());
    if (!check.isEmpty())
        QCOMPARE(answerOf(path, check), answer);
}

// Checks that the log beside the data file `path` holds every line of the
// repair's output `out`, and has the data file's permissions and group.
void checkLogged(const QString &path, const QString &out)
{
    QFile log(QFileInfo(path).dir().filePath("Products.log"));
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QString logged = QString::fromUtf8(log.readAll());
    for (const QString &line : out.split('\n', Qt::SkipEmptyParts))
        QVERIFY2(logged.contains(line), qPrintable(line));
    struct stat file = {}, logged_ = {};
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &file), 0);
    QCOMPARE(::stat(QFile::encodeName(log.fileName()).constData(), &logged_), 0);
    QCOMPARE(logged_.st_mode & 07777, file.st_mode & 07777);
    QCOMPARE(logged_.st_gid, file.st_gid);
}

// Makes the Products file at `path` look as an earlier build made it: its
// decimal columns (of no declared type now) declared INTEGER.
void makeEarlierLayout(const QString &path)
{
    SqliteDb db;
    QCOMPARE(db.open(path, false), SQLITE_OK);
    QCOMPARE(db.exec("PRAGMA writable_schema = ON"), SQLITE_OK);
    QCOMPARE(db.exec("UPDATE sqlite_master SET sql = replace(sql, '\" NOT NULL DEFAULT 0', '\" INTEGER NOT NULL "
                     "DEFAULT 0') WHERE name = 'Products'"),
             SQLITE_OK);
}

// Damages the Products file at `path` as `damage` says: "page" (a leaf
// overwritten), "record" (the cell of record 72), "definition" (one byte of
// the table's stored statement, the blank before a column's name made a
// byte no text holds) or "first page" (zeroed). The records lost with it.
int damageProducts(const QString &path, const QString &damage)
{
    if (damage == u"page")
        return damageMiddleLeaf(path);
    if (damage == u"record")
        return damageRecordCell(path, 72) > 0 ? 1 : -1;
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite))
        return -1;
    const qsizetype at = damage == u"definition" ? f.read(4096).indexOf(", \"Shipping3\"") + 1 : 0;
    if (at < 0 || !f.seek(at))
        return -1;
    return f.write(damage == u"definition" ? QByteArray(1, char(0xE0)) : QByteArray(4096, '\0')) > 0 ? 0 : -1;
}

} // namespace

void TestRepair::leftAlone_data()
{
    QTest::addColumn<QString>("change"); // what a user did in the sqlite3 shell before
    QTest::addColumn<bool>("held");      // another program holds the file
    // A query and its answer once a new product was added through the store.
    QTest::addColumn<QString>("check");
    QTest::addColumn<QString>("answer");
    QTest::newRow("sound") << QString() << false << QString() << QString();
    QTest::newRow("held by another open") << QString() << true << QString() << QString();
    // What a user adds in the sqlite3 shell is no damage: the example file is
    // a floor, not a mold.
    QTest::newRow("a user's index, view and trigger") << UsersObjects << false << UsersObjectsKept << "3";
    QTest::newRow("a user's column") << UsersColumn << false << UsersColumnKept << "0";
    QTest::newRow("a user's table with a trigger writing to it") << Audit << false << Audited << "before,Added";
}

// A sound file, and one another program holds, are left as they are, with
// no log and no backup beside them; what the user made there works on.
void TestRepair::leftAlone()
{
    QFETCH(QString, change);
    QFETCH(bool, held);
    QFETCH(QString, check);
    QFETCH(QString, answer);
    QTemporaryDir dir;
    QString example;
    const QString path = userChangedProducts(dir, &example, Records, change);
    QVERIFY(!path.isEmpty());
    const QByteArray before = contents(path);
    ShareLock other;
    if (held)
        QCOMPARE(other.acquire(path, 1, OpenMode::SharedRead), ShareLock::Granted);

    const RepairRun run = runRepair(path, example);
    QCOMPARE(run.exitCode, held ? 3 : 0);
    QVERIFY2(run.out.contains(held ? "is in use by another program" : "no damage found; nothing changed."),
             qPrintable(run.out));
    // Only what went wrong goes to the error output.
    QCOMPARE(run.err, held ? QStringLiteral("varnrepair: %1 is in use by another program (%1.lck is held by %2 "
                                            "(process %3 of %4)); close it there and try again.\n")
                                 .arg(path, QString::fromLocal8Bit(contents("/proc/self/comm").trimmed()))
                                 .arg(::getpid())
                                 .arg(ownerName(::geteuid()))
                           : QString());
    QVERIFY(contents(path) == before);
    QVERIFY(!QFileInfo::exists(dir.filePath("Products.log")));
    QVERIFY(!QFileInfo::exists(dir.filePath("Products.bak")));
    if (!held)
        addProductAndCheck(dir.filePath("Products"), path, check, answer);
}

void TestRepair::converted_data()
{
    QTest::addColumn<bool>("earlier"); // of an earlier build's layout
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("told"); // a line the output holds ("%1": the data file)
    QTest::addColumn<QString>("check");
    QTest::addColumn<QString>("answer");
    const QString earlier = QStringLiteral("%1: no damage found; converted from an earlier layout.");
    QTest::newRow("of an earlier layout") << true << QString() << earlier << QString() << QString();
    QTest::newRow("of an earlier layout, a user's column with a collation and a check")
        << true << NoCaseColumn << earlier << NoCaseKept << "1";
    QTest::newRow("of an earlier layout, a user's generated column")
        << true << GeneratedColumn << earlier << GeneratedKept << "1";
    // A column a user dropped comes back with its default.
    QTest::newRow("an example column dropped")
        << false << QStringLiteral("ALTER TABLE Products DROP COLUMN SerialN;")
        << QStringLiteral("%1: no damage found; the example file's columns added.")
        << QStringLiteral("SELECT count(*) FROM Products WHERE SerialN = ''") << QString::number(Records + 1);
    // What the file stores for an object is made again as one statement of
    // its kind and name, never run whole; and the conversion keeps every
    // index, trigger and view of a user's.
    QTest::newRow("of an earlier layout, a trigger's stored text holding a second statement")
        << true
        << Audit
               + QStringLiteral(" PRAGMA writable_schema = ON; UPDATE sqlite_master SET sql = sql || '; DELETE FROM "
                                "Products' WHERE name = 'user_trg';")
        << QStringLiteral("Left out: trigger user_trg (its stored text holds more than one statement); it could not "
                          "be made again.")
        << Audited << "before";
    QTest::newRow("of an earlier layout, a view with an INSTEAD OF trigger, a user's trigger and index")
        << true
        << Audit
               + QStringLiteral(" CREATE INDEX user_idx ON Products(PCategory); CREATE VIEW user_view AS SELECT "
                                "\"_id\", Description FROM Products; CREATE TRIGGER user_view_insert INSTEAD OF "
                                "INSERT ON user_view BEGIN INSERT INTO audit VALUES('view ' || NEW.Description); "
                                "END;")
        << earlier
        << QStringLiteral("SELECT group_concat(name, ',') FROM (SELECT name FROM sqlite_master WHERE name LIKE "
                          "'user%' ORDER BY name)")
        << "user_idx,user_trg,user_view,user_view_insert";
}

// A file of an earlier build's columns, or lacking a column a user dropped,
// is converted in place as Build converts it: every value as it was, no
// backup, the conversion logged; what the user made works on.
void TestRepair::converted()
{
    QFETCH(bool, earlier);
    QFETCH(QString, change);
    QFETCH(QString, told);
    QFETCH(QString, check);
    QFETCH(QString, answer);
    QTemporaryDir dir;
    QString example;
    const QString path = userChangedProducts(dir, &example, Records, change);
    QVERIFY(!path.isEmpty());
    const QString integerColumns = QStringLiteral("SELECT count(*) FROM pragma_table_info('Products') WHERE type = "
                                                  "'INTEGER'");
    const QString integers = answerOf(path, integerColumns);
    if (earlier)
        makeEarlierLayout(path);
    QVERIFY(!earlier || answerOf(path, integerColumns) != integers);
    const QStringList dump = rows(path, "SELECT * FROM Products ORDER BY \"_id\"");

    const RepairRun run = runRepair(path, example);
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(run.out.split(u'\n').contains(QString(told).replace(QStringLiteral("%1"), path)), qPrintable(run.out));
    QVERIFY2(!run.out.contains("damaged"), qPrintable(run.out));
    QCOMPARE(run.err, QString());
    if (earlier) {
        QCOMPARE(answerOf(path, integerColumns), integers);
        QCOMPARE(rows(path, "SELECT * FROM Products ORDER BY \"_id\""), dump);
    }
    QVERIFY(!QFileInfo::exists(dir.filePath("Products.bak")));
    checkLogged(path, run.out);
    checkKept(dir.filePath("Products"), Records, Records);
    addProductAndCheck(dir.filePath("Products"), path, check, answer);
}

void TestRepair::repaired_data()
{
    QTest::addColumn<QString>("damage"); // see damageProducts()
    QTest::addColumn<int>("records");
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("told");
    QTest::addColumn<QString>("check");
    QTest::addColumn<QString>("answer");
    QTest::newRow("damaged page") << "page" << Records << QString() << QString() << QString() << QString();
    QTest::newRow("damaged record") << "record" << 300 << QString() << QString() << QString() << QString();
    QTest::newRow("damaged page, a user's index, view and trigger")
        << "page" << Records << UsersObjects << QString() << UsersObjectsKept << "3";
    // A column a user added is his; where the table's definition is damaged,
    // it is still read after the example's; where it is lost, the records
    // are kept by the example's columns, and what they hold past them is
    // said.
    QTest::newRow("damaged page, a user's column")
        << "page" << Records << UsersColumn << QString() << UsersColumnKept << "0";
    QTest::newRow("damaged definition, a user's column")
        << "definition" << Records << UsersColumn
        << QStringLiteral("  Products: its columns or keys are not those of the example file.") << UsersColumnKept
        << "0";
    QTest::newRow("damaged first page, a user's column")
        << "first page" << Records << UsersColumn
        << QStringLiteral("Products: 120 records hold values past the example file's columns, of columns a user "
                          "added whose names cannot be read: they were kept without them; the backup holds them.")
        << QStringLiteral("SELECT count(*) FROM Products") << QString::number(Records + 1);
    QTest::newRow("damaged page, a user's column with a collation and a check")
        << "page" << Records << NoCaseColumn << QString() << NoCaseKept << "1";
    QTest::newRow("damaged page, a user's generated column")
        << "page" << Records << GeneratedColumn << QString() << GeneratedKept << "1";
    // A user's table is copied, so that the triggers that write to it work;
    // one declared AUTOINCREMENT gives no number it gave before; one declared
    // WITHOUT ROWID is copied by its key.
    QTest::newRow("damaged page, a user's table with a trigger writing to it")
        << "page" << Records << Audit << QStringLiteral("audit: 1 records kept, 0 lost.") << Audited << "before,Added";
    QTest::newRow("damaged page, a user's table declared AUTOINCREMENT")
        << "page" << Records
        << QStringLiteral("CREATE TABLE t2(id INTEGER PRIMARY KEY AUTOINCREMENT, v TEXT); INSERT INTO t2(v) "
                          "VALUES('a'), ('b'), ('c'); DELETE FROM t2 WHERE id = 3;")
        << QStringLiteral("t2: 2 records kept, 0 lost.") << QStringLiteral("INSERT INTO t2(v) VALUES('d') RETURNING id")
        << "4";
    QTest::newRow("damaged page, a user's table declared WITHOUT ROWID")
        << "page" << Records
        << QStringLiteral("CREATE TABLE kv(k TEXT PRIMARY KEY, v TEXT) WITHOUT ROWID; INSERT INTO kv VALUES('b', "
                          "'2'), ('a', '1');")
        << QStringLiteral("kv: 2 records kept, 0 lost.") << QStringLiteral("SELECT group_concat(k || v, ',') FROM kv")
        << "a1,b2";
    QTest::newRow("damaged page, a trigger writing to a table no longer there")
        << "page" << Records << Audit + QStringLiteral(" DROP TABLE audit;")
        << QStringLiteral("Left out: trigger user_trg (no such table: main.audit); it is kept in the backup.")
        << QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = 'user_trg'") << "0";
}

// A damaged file is rebuilt: every record that can be read kept under its
// number, the damaged file kept as the backup, what was done logged, and
// what the user made there made again, so that it works.
void TestRepair::repaired()
{
    QFETCH(QString, damage);
    QFETCH(int, records);
    QFETCH(QString, change);
    QFETCH(QString, told);
    QFETCH(QString, check);
    QFETCH(QString, answer);
    QTemporaryDir dir;
    const QString name = dir.filePath("Products");
    QString example;
    const QString path = userChangedProducts(dir, &example, records, change);
    QVERIFY(!path.isEmpty());
    qint64 users = 0; // the records of the user's tables
    for (const QString &table : rows(path, "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT IN "
                                           "('Products', 'varn_tables') AND name NOT LIKE 'sqlite%'"))
        users += answerOf(path, "SELECT count(*) FROM \"" + table.section(u'/', 0, 0) + '"').toLongLong();
    const int lost = damageProducts(path, damage);
    QVERIFY(lost >= 0);
    const QByteArray before = contents(path);

    // Under the umask that leaves the user's new files readable by all.
    const mode_t umask = ::umask(022);
    const RepairRun run = runRepair(path, example);
    ::umask(umask);
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.err, QString());
    if (!told.isEmpty())
        QVERIFY2(run.out.split(u'\n').contains(told), qPrintable(run.out));
    QVERIFY2(
        run.out.contains(QStringLiteral("Repaired: %1 records kept, %2 lost.").arg(records - lost + users).arg(lost)),
        qPrintable(run.out));
    QVERIFY(contents(dir.filePath("Products.bak")) == before);
    checkLogged(path, run.out);
    checkKept(name, records, records - lost);
    if (QTest::currentTestFailed())
        return;
    StoreTable t(&productsDef());
    QCOMPARE(t.open(name, "Products", OpenMode::SharedRead).code, 0);
    Record byKey(&productsDef()), first;
    byKey.setText(PRO::Description, u"product 00000");
    QCOMPARE(t.fetch(PRO::KEYDESCRIPTION, byKey, first).code, 0);
    QVERIFY(t.close().ok());
    addProductAndCheck(name, path, check, answer);
}

void TestRepair::repairedKeepsModeAndGroup_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("0600") << 0600;
    QTest::newRow("0664") << 0664;
    QTest::newRow("0660") << 0660;
}

// The repaired file keeps the data file's permissions and group, which the
// users of a shared data folder need, and so does its log.
void TestRepair::repairedKeepsModeAndGroup()
{
    QFETCH(int, mode);
    QTemporaryDir dir;
    QString example;
    const QString path = makeProducts(dir, &example);
    QVERIFY(!path.isEmpty());
    constexpr gid_t NoGroup = 65534;
    const bool giveGroup = ::geteuid() == 0;
    QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode_t(mode)), 0);
    if (giveGroup)
        QCOMPARE(::chown(QFile::encodeName(path).constData(), uid_t(-1), NoGroup), 0);
    struct stat made = {};
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &made), 0);
    QVERIFY(damageMiddleLeaf(path) > 0);

    const mode_t umask = ::umask(022);
    const RepairRun run = runRepair(path, example);
    ::umask(umask);
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(run.out.contains("Repaired: "), qPrintable(run.out));
    struct stat after = {};
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &after), 0);
    QCOMPARE(after.st_mode & 07777, mode_t(mode));
    QCOMPARE(after.st_gid, made.st_gid);
    checkLogged(path, run.out);
}

void TestRepair::namedAsTheUserNamesIt_data()
{
    QTest::addColumn<bool>("damaged");
    QTest::addColumn<QString>("via"); // "folder": run in the data file's folder; "link": through a linked folder
    QTest::newRow("sound, named from its folder") << false << "folder";
    QTest::newRow("damaged page, named from its folder") << true << "folder";
    QTest::newRow("damaged page, through a linked folder") << true << "link";
}

// As a user runs it: in the data file's folder, by the names there, or
// through a link to that folder.
void TestRepair::namedAsTheUserNamesIt()
{
    QFETCH(bool, damaged);
    QFETCH(QString, via);
    QTemporaryDir dir, station;
    QString example;
    const QString path = makeProducts(dir, &example);
    QVERIFY(!path.isEmpty());
    const int lost = damaged ? damageMiddleLeaf(path) : 0;
    QVERIFY(lost >= 0);
    const QString folder = station.filePath("data");
    QVERIFY(via != u"link" || QFile::link(dir.path(), folder));
    const RepairRun run = via == u"folder"
                              ? runRepair(QFileInfo(path).fileName(), QFileInfo(example).fileName(), dir.path())
                              : runRepair(folder + u'/' + QFileInfo(path).fileName(), example);
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(run.out.contains(damaged
                                  ? QStringLiteral("Repaired: %1 records kept, %2 lost.").arg(Records - lost).arg(lost)
                                  : QStringLiteral("no damage found; nothing changed.")),
             qPrintable(run.out));
    QCOMPARE(QFileInfo::exists(dir.filePath("Products.bak")), damaged);
    checkKept(dir.filePath("Products"), Records, Records - lost);
}

void TestRepair::refusedWritesSayWhy_data()
{
    QTest::addColumn<bool>("damaged");
    QTest::addColumn<QString>("refused"); // what the system refuses to write
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<int>("error"); // the system's error number for it
    // A sound file gets no log: where it cannot be written does not matter.
    QTest::newRow("sound file, log on a full disk") << false << "log" << 0 << ENOSPC;
    QTest::newRow("repaired file, log on a full disk") << true << "log" << 4 << ENOSPC;
    QTest::newRow("new file on a full disk") << true << "new file" << 1 << ENOSPC;
    QTest::newRow("new file past the size limit") << true << "new file, limit" << 1 << EFBIG;
    QTest::newRow("sound file, log past the size limit") << false << "log, limit" << 0 << EFBIG;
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
    const QByteArray earlierEntries = QByteArray("2024-01-02T03:04:05 varnrepair earlier\n").repeated(100);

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
        // Files may not grow past a limit, and the system's signal for a
        // write past it is left to end the program as it does by default.
        // The new file stops a few pages past the example file (the log
        // stays smaller); or the log, which holds an earlier entry, stops
        // part-way through this one.
        qint64 bytes = QFileInfo(example).size() + 4 * 4096;
        if (refused == "log, limit") {
            QFile f(log);
            QVERIFY(f.open(QIODevice::WriteOnly) && f.write(earlierEntries) == earlierEntries.size());
            bytes = earlierEntries.size() + 20;
        } else {
            QVERIFY(QFileInfo(path).size() > bytes * 2);
        }
        const rlimit limit{rlim_t(bytes), rlim_t(bytes)};
        tool.setChildProcessModifier([limit] {
            ::setrlimit(RLIMIT_FSIZE, &limit);
            std::signal(SIGXFSZ, SIG_DFL);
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

    if (refused.startsWith(u"log")) {
        QCOMPARE(err, damaged
                          ? QStringList{QStringLiteral("varnrepair: The log %1 cannot be written: %2").arg(log, why)}
                          : QStringList());
        // No part of the entry stays behind.
        if (refused == "log, limit")
            QVERIFY(contents(log) == earlierEntries);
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

// A data file that is a symbolic link (to a file other stations use as
// well) is repaired where it lies: the link still names it, and the backup
// lies beside it.
void TestRepair::linkStaysALink()
{
    QTemporaryDir shared, station;
    QString example;
    const QString target = makeProducts(shared, &example);
    QVERIFY(!target.isEmpty());
    const int lostOnPage = damageMiddleLeaf(target);
    QVERIFY(lostOnPage > 0);
    const QString link = station.filePath("Products.tps");
    QVERIFY(QFile::link(target, link));

    QProcess tool;
    tool.start(QStringLiteral(VARNREPAIR), {link, example});
    QVERIFY(tool.waitForFinished(120000));
    QCOMPARE(tool.exitCode(), 0);
    const QString out = QString::fromUtf8(tool.readAllStandardOutput());
    QVERIFY2(out.contains(QStringLiteral("The damaged file is kept as %1.").arg(shared.filePath("Products.bak"))),
             qPrintable(out));
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(QFileInfo(link).symLinkTarget(), target);
    QVERIFY(!QFileInfo::exists(station.filePath("Products.bak")));
    checkKept(shared.filePath("Products"), Records, Records - lostOnPage);
}

void TestRepair::ownNamesInASharedFolder_data()
{
    QTest::addColumn<QString>("name"); // under which the thing stands, beside Products.tps
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("told"); // on the error output; empty: nothing
    QTest::addColumn<bool>("left");    // the thing is still there afterwards
    // %1 the planted thing, %2 the link another user owns in it.
    const QString othersLink = QStringLiteral("%2 is a symbolic link that belongs to another user (nobody)");
    const QString logNot = QStringLiteral("varnrepair: The log %1 cannot be written: ");
    // The log: appended to only where it is a file of the user's own with
    // no other name; the repair is done all the same, and the log's failure
    // told.
    const QString log = QStringLiteral("Products.log");
    QTest::newRow("log: another user's link") << log << "others link" << 4 << logNot + othersLink << true;
    QTest::newRow("log: a chain through another user's link") << log << "chain" << 4 << logNot + othersLink << true;
    QTest::newRow("log: a hard link") << log << "hard link" << 4 << logNot + "%1 was not written: it has other names"
                                      << true;
    QTest::newRow("log: a named pipe") << log << "fifo" << 4 << logNot + "%1 is a named pipe (FIFO), not a file"
                                       << true;
    QTest::newRow("log: a folder") << log << "folder" << 4 << logNot + "%1 is a folder, not a file" << true;
    QTest::newRow("log: another user's file")
        << log << "others file" << 4 << logNot + "%1 was not written: it belongs to another user (nobody)" << true;
    // The new file and its journal are made under a free name: what stands
    // under theirs is left as it is (a second name of the user's own is the
    // leftover of a repair cut off, and goes), and the repair is done.
    for (const QString &name : {QStringLiteral("Products.tps.new"), QStringLiteral("Products.tps.new-journal")})
        for (const char *kind : {"others link", "chain", "hard link", "fifo", "folder", "others file"})
            QTest::addRow("%s: %s", qPrintable(name), kind)
                << name << QString::fromLatin1(kind) << 0 << QString() << (qstrcmp(kind, "hard link") != 0);
    // Another user's file, who may not write the data file, under the name
    // of the swap's journal or of its draft is no journal: it is passed
    // over, the swap's journal takes a name of its own, and the repair is
    // done.
    for (const QString &name : {QStringLiteral("Products.tps.repairing"), QStringLiteral("Products.tps.repairing.new")})
        QTest::addRow("%s: others file", qPrintable(name)) << name << "others file" << 0 << QString() << true;
    // The data file's journal, log, the log's shared memory and lock file,
    // which SQLite and the store open by themselves: anything but a file
    // with one name there, or (but for the lock file, which readers take
    // too) a file of another user who may not write the data file, is
    // named, and nothing done.
    for (const QString &name : {QStringLiteral("Products.tps-journal"), QStringLiteral("Products.tps-wal"),
                                QStringLiteral("Products.tps-shm"), QStringLiteral("Products.tps.lck")}) {
        for (const auto &[kind, what] : {std::pair{"others link", "a symbolic link"},
                                         {"chain", "a symbolic link"},
                                         {"fifo", "a named pipe (FIFO)"},
                                         {"folder", "a folder"}})
            QTest::addRow("%s: %s", qPrintable(name), kind)
                << name << QString::fromLatin1(kind) << 1 << QStringLiteral("%1 is %2, not a file").arg("%1", what)
                << true;
        QTest::addRow("%s: hard link", qPrintable(name))
            << name << "hard link" << 1 << "%1 has other names as well, which may be another file's" << true;
        if (name.endsWith(u".lck") || name.endsWith(u"-shm"))
            QTest::addRow("%s: others file", qPrintable(name)) << name << "others file" << 0 << QString() << true;
        else
            QTest::addRow("%s: others file", qPrintable(name))
                << name << "others file" << 1 << "%1 belongs to nobody, who may not write " << true;
    }
}

// A data folder several users share (world-writable, sticky): what another
// user (or the user, by mistake) may put under the names the repair writes
// beside the data file - its log, its new file and that file's journal -
// and under the names SQLite and the store open beside it. No file of the
// user's elsewhere (the notes a link or second name reaches) changes, the
// repair never waits, and what it is told names the thing at fault.
void TestRepair::ownNamesInASharedFolder()
{
    QFETCH(QString, name);
    QFETCH(QString, kind);
    QFETCH(int, exitCode);
    QFETCH(QString, told);
    QFETCH(bool, left);
    const bool others = kind.startsWith(u"others") || kind == u"chain";
    if (others && ::geteuid() != 0)
        QSKIP("Only the superuser can give a file to another user.");
    constexpr uid_t Nobody = 65534;
    QTemporaryDir dir, home;
    QString example;
    const QString path = makeProducts(dir, &example);
    QVERIFY(!path.isEmpty());
    QVERIFY(damageMiddleLeaf(path) > 0);
    QCOMPARE(::chmod(QFile::encodeName(dir.path()).constData(), 01777), 0);
    const QString notes = home.filePath("notes.txt"), planted = dir.filePath(name), via = dir.filePath("via");
    {
        QFile f(notes);
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write("my notes") == 8);
    }
    const QByteArray p = QFile::encodeName(planted);
    QFile::remove(planted); // the lock file the store made
    if (kind == u"others link") {
        QVERIFY(QFile::link(notes, planted));
        QCOMPARE(::lchown(p.constData(), Nobody, Nobody), 0);
    } else if (kind == u"chain") {
        QVERIFY(QFile::link(notes, via) && QFile::link(via, planted));
        QCOMPARE(::lchown(QFile::encodeName(via).constData(), Nobody, Nobody), 0);
    } else if (kind == u"hard link") {
        QCOMPARE(::link(QFile::encodeName(notes).constData(), p.constData()), 0);
    } else if (kind == u"fifo") {
        QCOMPARE(::mkfifo(p.constData(), 0666), 0);
    } else if (kind == u"folder") {
        QVERIFY(QDir().mkdir(planted));
    } else {
        QFile f(planted);
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write("their file") == 10);
        f.close();
        QCOMPARE(::chown(p.constData(), Nobody, Nobody), 0);
        QCOMPARE(::chmod(p.constData(), 0666), 0);
    }
    const QByteArray before = contents(path);

    QProcess tool;
    tool.start(QStringLiteral(VARNREPAIR), {path, example});
    QVERIFY2(tool.waitForFinished(60000), "the repair waits");
    QCOMPARE(tool.exitStatus(), QProcess::NormalExit);
    const QString err = QString::fromUtf8(tool.readAllStandardError());
    QVERIFY2(tool.exitCode() == exitCode, qPrintable(err));
    if (!told.isEmpty()) {
        const QString expected = QString(told)
                                     .replace(QStringLiteral("%1"), planted)
                                     .replace(QStringLiteral("%2"), kind == u"chain" ? via : planted);
        QVERIFY2(err.contains(expected), qPrintable(err));
    }
    QCOMPARE(contents(notes), QByteArray("my notes"));
    struct stat st;
    QCOMPARE(::lstat(p.constData(), &st) == 0, left);
    if (kind == u"others file" && left)
        QCOMPARE(contents(planted), QByteArray("their file"));
    QCOMPARE(contents(path) == before, exitCode == 1);
    if (exitCode != 1) {
        // The new file took the data file's name: nothing of it is left.
        const QStringList rest = QDir(dir.path()).entryList({"Products.tps.new*"}, QDir::AllEntries | QDir::System);
        QCOMPARE(rest, left && name.startsWith(u"Products.tps.new") ? QStringList{name} : QStringList());
    }
}

// A repair killed part-way leaves its new file and that file's journal;
// the next run removes them, under whichever free name they were made, and
// a backup an earlier repair left is not written over: the new backup takes
// the next free name, and the user is told of the earlier one.
void TestRepair::leftoversOfAnEarlierRepair()
{
    QTemporaryDir dir;
    QString example;
    const QString path = makeProducts(dir, &example);
    QVERIFY(!path.isEmpty());
    QVERIFY(damageMiddleLeaf(path) > 0);
    // Under every name a repair takes when the one before is taken.
    for (const char *leftover : {"Products.tps.new", "Products.tps.new-journal", "Products.tps.new.1",
                                 "Products.tps.new.2-journal", "Products.tps.new.12", "Products.bak"}) {
        QFile f(dir.filePath(leftover));
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write("left") == 4);
    }
    QProcess tool;
    tool.start(QStringLiteral(VARNREPAIR), {path, example});
    QVERIFY(tool.waitForFinished(60000));
    QCOMPARE(tool.exitCode(), 0);
    const QString out = QString::fromUtf8(tool.readAllStandardOutput());
    QVERIFY2(out.contains(QStringLiteral("The damaged file is kept as %1.").arg(dir.filePath("Products.bak.1"))),
             qPrintable(out));
    QVERIFY2(out.contains(dir.filePath("Products.bak")
                          + QStringLiteral(" and any other backups beside it are those "
                                           "of earlier repairs")),
             qPrintable(out));
    QCOMPARE(contents(dir.filePath("Products.bak")), QByteArray("left"));
    QCOMPARE(QDir(dir.path()).entryList({"Products.tps.new*"}, QDir::AllEntries | QDir::System), QStringList());
}

QTEST_GUILESS_MAIN(TestRepair)
#include "tst_repair.moc"

#include "dictionary/dictionary.h"
#include "kits/fileconversion.h"
#include "runtime/regularfile.h"
#include "runtime/sharelock.h"
#include "runtime/sqlitedb.h"
#include "runtime/storetable.h"
#include "runtime/writefailure.h"
#include "storedamage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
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
    void keepsWhatThePagesHold_data();
    void keepsWhatThePagesHold();
    void recordFoundTwiceIsLost();
    void duplicateOfAUniqueKeyCountedOnce();
    void damagedFiles_data();
    void damagedFiles();
    void linkStaysALink();
    void ownNamesInASharedFolder_data();
    void ownNamesInASharedFolder();
    void leftoversOfAnEarlierRepair();
    void textKeptAsStored();
    void utf16TextKeptAsStored();
};

namespace {

constexpr int Records = 1200;

// The memo of the record made `n`-th: 150 characters, or with `longMemo` 2000
// that take 6000 bytes, more than a page holds.
QString memoOf(qint64 n, bool longMemo)
{
    const QChar c(char16_t(u'a' + n % 26));
    return longMemo ? QString(1999, QChar(u'\u20AC')) + c : QString(150, c);
}

// Products with `records` records in `dir` and its example file; the data
// file's path (empty when either cannot be made).
QString makeProducts(const QTemporaryDir &dir, QString *example, int records = Records, bool longMemos = false)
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

QByteArray contents(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Checks the records of the repaired Products `name` made with `records`
// records: each is the record made under its number, and there are `kept`.
void checkKept(const QString &name, int records, qint64 kept, bool longMemos = false)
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
QStringList rows(const QString &path, const QByteArray &sql)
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
bool shell(const QStringList &args, const QString &input, const QString &output)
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
qint64 recoveredByShell(const QTemporaryDir &dir, const QString &path, const QString &sound = {})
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
qint64 rootPage(const QString &path, const char *table)
{
    SqliteDb db;
    if (db.open(path, false) != SQLITE_OK)
        return 0;
    return db.queryInt(QByteArray("SELECT rootpage FROM sqlite_master WHERE name = '") + table + '\'');
}

// Overwrites page `page` (4096 bytes) of the file at `path` with `fill`.
bool overwritePage(const QString &path, qint64 page, char fill)
{
    QFile f(path);
    return f.open(QIODevice::ReadWrite) && f.seek((page - 1) * 4096) && f.write(QByteArray(4096, fill)) == 4096;
}

} // namespace

void TestRepair::repair_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<int>("killAt"); // the rename the program is killed at (under strace); 0 none
    QTest::addColumn<int>("records");
    QTest::addColumn<QString>("change"); // what a user did in the sqlite3 shell before
    QTest::addColumn<int>("mode");       // the data file's permissions before (0: as made)
    QTest::addColumn<QString>("told");   // a line the output holds ("%1": the data file)
    // A query and its answer once a new product was added through the store.
    QTest::addColumn<QString>("check");
    QTest::addColumn<QString>("answer");
    const auto row = [](const char *name, const QString &state, int exitCode = 0, int killAt = 0, int records = Records,
                        const QString &change = {}, int mode = 0, const QString &told = {}, const QString &check = {},
                        const QString &answer = {}) {
        QTest::newRow(name) << state << exitCode << killAt << records << change << mode << told << check << answer;
    };
    row("sound", "sound");
    row("damaged page", "damaged");
    row("damaged record", "damaged record", 0, 0, 300);
    row("held by another open", "held", 3);
    // What a user adds in the sqlite3 shell is no damage, and a repair makes
    // it again; an earlier build's columns are converted, not repaired.
    row("sound, a user's index, view and trigger", "sound, user's");
    row("damaged page, a user's index, view and trigger", "damaged, user's");
    row("sound, of an earlier layout", "earlier layout");
    // The example file is a floor, not a mold: a column a user added is his,
    // a column a user dropped comes back with its default, and a user's
    // table is copied, so that the triggers that write to it work.
    const QString note = QStringLiteral("ALTER TABLE Products ADD COLUMN MyNote TEXT; UPDATE Products SET MyNote = "
                                        "'note ' || \"_id\" WHERE \"_id\" % 10 = 0;");
    const QString notesKept = QStringLiteral("SELECT count(*) FROM Products WHERE MyNote IS NOT (CASE \"_id\" % 10 "
                                             "WHEN 0 THEN 'note ' || \"_id\" END) AND Description <> 'Added'");
    row("sound, a user's column", "sound", 0, 0, Records, note, 0, {}, notesKept, "0");
    row("damaged page, a user's column", "damaged", 0, 0, Records, note, 0, {}, notesKept, "0");
    // Where the table's definition is damaged, a user's column is still read
    // after the example's; where it is lost, the records are kept by the
    // example's columns, and what they hold past them is said.
    row("damaged definition, a user's column", "damaged definition", 0, 0, Records, note, 0,
        QStringLiteral("  Products: its columns or keys are not those of the example file."), notesKept, "0");
    row("damaged first page, a user's column", "damaged first page", 0, 0, Records, note, 0,
        QStringLiteral("Products: 120 records hold values past the example file's columns, of columns a user added "
                       "whose names cannot be read: they were kept without them; the backup holds them."),
        QStringLiteral("SELECT count(*) FROM Products"), QString::number(Records + 1));
    // A user's column is made again from its own definition, every clause of
    // it, and a generated one too.
    const QString noCase = QStringLiteral("ALTER TABLE Products ADD COLUMN Note TEXT DEFAULT 'n' COLLATE NOCASE "
                                          "CHECK(Note <> 'forbidden');");
    const QString noCaseKept = QStringLiteral("SELECT (SELECT count(*) FROM Products WHERE Note = 'N') = (SELECT "
                                              "count(*) FROM Products) AND sql LIKE '%CHECK(Note <> ''forbidden'')%' "
                                              "FROM sqlite_master WHERE name = 'Products'");
    const QString generated = QStringLiteral("ALTER TABLE Products ADD COLUMN up AS (upper(Description));");
    const QString generatedKept = QStringLiteral("SELECT count(*) = (SELECT count(*) FROM Products) FROM Products "
                                                 "WHERE up = upper(Description)");
    row("sound, of an earlier layout, a user's column with a collation and a check", "earlier layout", 0, 0, Records,
        noCase, 0, {}, noCaseKept, "1");
    row("damaged page, a user's column with a collation and a check", "damaged", 0, 0, Records, noCase, 0, {},
        noCaseKept, "1");
    row("sound, of an earlier layout, a user's generated column", "earlier layout", 0, 0, Records, generated, 0, {},
        generatedKept, "1");
    row("damaged page, a user's generated column", "damaged", 0, 0, Records, generated, 0, {}, generatedKept, "1");
    row("sound, an example column dropped", "converted", 0, 0, Records,
        QStringLiteral("ALTER TABLE Products DROP COLUMN SerialN;"), 0,
        QStringLiteral("%1: no damage found; the example file's columns added."),
        QStringLiteral("SELECT count(*) FROM Products WHERE SerialN = ''"), QString::number(Records + 1));
    const QString audit = QStringLiteral("CREATE TABLE audit(t TEXT); CREATE TRIGGER user_trg AFTER INSERT ON "
                                         "Products BEGIN INSERT INTO audit VALUES(NEW.Description); END; INSERT "
                                         "INTO audit VALUES('before');");
    const QString audited = QStringLiteral("SELECT group_concat(t, ',') FROM audit");
    row("sound, a user's table with a trigger writing to it", "sound", 0, 0, Records, audit, 0, {}, audited,
        "before,Added");
    row("damaged page, a user's table with a trigger writing to it", "damaged", 0, 0, Records, audit, 0,
        QStringLiteral("audit: 1 records kept, 0 lost."), audited, "before,Added");
    // A user's table declared AUTOINCREMENT gives no number it gave before;
    // one declared WITHOUT ROWID is copied by its key.
    row("damaged page, a user's table declared AUTOINCREMENT", "damaged", 0, 0, Records,
        QStringLiteral("CREATE TABLE t2(id INTEGER PRIMARY KEY AUTOINCREMENT, v TEXT); INSERT INTO t2(v) VALUES('a'), "
                       "('b'), ('c'); DELETE FROM t2 WHERE id = 3;"),
        0, QStringLiteral("t2: 2 records kept, 0 lost."), QStringLiteral("INSERT INTO t2(v) VALUES('d') RETURNING id"),
        "4");
    row("damaged page, a user's table declared WITHOUT ROWID", "damaged", 0, 0, Records,
        QStringLiteral("CREATE TABLE kv(k TEXT PRIMARY KEY, v TEXT) WITHOUT ROWID; INSERT INTO kv VALUES('b', '2'), "
                       "('a', '1');"),
        0, QStringLiteral("kv: 2 records kept, 0 lost."), QStringLiteral("SELECT group_concat(k || v, ',') FROM kv"),
        "a1,b2");
    row("damaged page, a trigger writing to a table no longer there", "damaged", 0, 0, Records,
        audit + QStringLiteral(" DROP TABLE audit;"), 0,
        QStringLiteral("Left out: trigger user_trg (no such table: main.audit); it is kept in the backup."),
        QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = 'user_trg'"), "0");
    // The repaired file keeps the data file's permissions and group, which
    // the users of a shared data folder need.
    row("damaged page, at 0600", "damaged", 0, 0, Records, {}, 0600);
    row("damaged page, at 0664", "damaged", 0, 0, Records, {}, 0664);
    row("damaged page, at 0660", "damaged", 0, 0, Records, {}, 0660);
    // What the file stores for an object is made again as one statement of
    // its kind and name, never run whole; and the conversion keeps every
    // index, trigger and view of a user's.
    row("sound, of an earlier layout, a trigger's stored text holding a second statement", "earlier layout", 0, 0,
        Records,
        audit
            + QStringLiteral(" PRAGMA writable_schema = ON; UPDATE sqlite_master SET sql = sql || '; DELETE FROM "
                             "Products' WHERE name = 'user_trg';"),
        0,
        QStringLiteral("Left out: trigger user_trg (its stored text holds more than one statement); it could not be "
                       "made again."),
        audited, "before");
    row("sound, of an earlier layout, a view with an INSTEAD OF trigger, a user's trigger and index", "earlier layout",
        0, 0, Records,
        audit
            + QStringLiteral(" CREATE INDEX user_idx ON Products(PCategory); CREATE VIEW user_view AS SELECT "
                             "\"_id\", Description FROM Products; CREATE TRIGGER user_view_insert INSTEAD OF "
                             "INSERT ON user_view BEGIN INSERT INTO audit VALUES('view ' || NEW.Description); END;"),
        0, {},
        QStringLiteral("SELECT group_concat(name, ',') FROM (SELECT name FROM sqlite_master WHERE name LIKE 'user%' "
                       "ORDER BY name)"),
        "user_idx,user_trg,user_view,user_view_insert");
    // As a user runs it: in the data file's folder, or through a link to
    // that folder.
    row("sound, named from its folder", "sound, from its folder");
    row("damaged page, named from its folder", "damaged, from its folder");
    row("damaged page, through a linked folder", "damaged, linked folder");
    for (int n = 1; n <= 2; ++n)
        row(qPrintable(QStringLiteral("damaged page, killed at rename %1").arg(n)), "damaged", -1, n);
}

void TestRepair::repair()
{
    QFETCH(QString, state);
    QFETCH(int, exitCode);
    QFETCH(int, killAt);
    QFETCH(int, records);
    QFETCH(QString, change);
    QFETCH(int, mode);
    QFETCH(QString, told);
    QFETCH(QString, check);
    QFETCH(QString, answer);
    QTemporaryDir dir;
    const QString name = dir.filePath("Products");
    QString example;
    const QString path = makeProducts(dir, &example, records);
    QVERIFY(!path.isEmpty());
    QCOMPARE(example, dir.filePath("Products.tpe"));

    if (state.endsWith("user's"))
        QVERIFY(shell({path, QStringLiteral("CREATE INDEX user_idx ON Products(PCategory); CREATE VIEW user_view AS "
                                            "SELECT \"_id\", Description FROM Products; CREATE TRIGGER user_trigger "
                                            "AFTER DELETE ON Products BEGIN SELECT 1; END;")},
                      {}, {}));
    if (!change.isEmpty())
        QVERIFY(shell({path, change}, {}, {}));
    struct stat made = {};
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &made), 0);
    constexpr gid_t NoGroup = 65534;
    const bool giveGroup = mode != 0 && ::geteuid() == 0;
    if (mode != 0)
        QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode_t(mode)), 0);
    if (giveGroup)
        QCOMPARE(::chown(QFile::encodeName(path).constData(), uid_t(-1), NoGroup), 0);
    const QByteArray userObjects = "SELECT count(*) FROM sqlite_master WHERE name IN ('user_idx', 'user_view', "
                                   "'user_trigger')";
    // An earlier build declared the decimal columns (of no declared type now)
    // INTEGER.
    const QByteArray earlierColumns = "SELECT count(*) FROM pragma_table_info('Products') WHERE type = 'INTEGER'";
    const auto count = [&](const QByteArray &sql) { return rows(path, sql).value(0).section(u'/', 0, 0).toLongLong(); };
    const qint64 integerColumns = count(earlierColumns);
    if (state == "earlier layout") {
        SqliteDb db;
        QCOMPARE(db.open(path, false), SQLITE_OK);
        QCOMPARE(db.exec("PRAGMA writable_schema = ON"), SQLITE_OK);
        QCOMPARE(db.exec("UPDATE sqlite_master SET sql = replace(sql, '\" NOT NULL DEFAULT 0', "
                         "'\" INTEGER NOT NULL DEFAULT 0') WHERE name = 'Products'"),
                 SQLITE_OK);
    }
    QVERIFY(count(earlierColumns) > integerColumns || state != "earlier layout");
    const QStringList dump = rows(path, "SELECT * FROM Products ORDER BY \"_id\"");
    qint64 audited = 0; // the records of the user's tables
    for (const QString &table : rows(path, "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT IN "
                                           "('Products', 'varn_tables') AND name NOT LIKE 'sqlite%'"))
        audited += count("SELECT count(*) FROM \"" + table.section(u'/', 0, 0).toUtf8() + '"');

    int lostOnPage = 0;
    if (state.startsWith("damaged,"))
        QVERIFY((lostOnPage = damageMiddleLeaf(path)) > 0);
    if (state == "damaged")
        QVERIFY((lostOnPage = damageMiddleLeaf(path)) > 0);
    if (state == "damaged record") {
        QVERIFY(damageRecordCell(path, 72) > 0);
        lostOnPage = 1;
    }
    if (state == "damaged definition" || state == "damaged first page") {
        // One byte of the table's stored statement (the blank before a
        // column's name made a byte no text holds), or the whole first page.
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadWrite));
        const QByteArray first = f.read(4096);
        const qsizetype at = state == "damaged definition" ? first.indexOf(", \"Shipping3\"") + 1 : 0;
        QVERIFY(at > 0 || state == "damaged first page");
        QVERIFY(f.seek(at));
        QVERIFY(f.write(state == "damaged definition" ? QByteArray(1, char(0xE0)) : QByteArray(4096, '\0')) > 0);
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
    QTemporaryDir station;
    if (state.endsWith("from its folder")) {
        tool.setWorkingDirectory(dir.path());
        tool.start(QStringLiteral(VARNREPAIR), {QFileInfo(path).fileName(), QFileInfo(example).fileName()});
    } else if (state.endsWith("linked folder")) {
        const QString folder = station.filePath("data");
        QVERIFY(QFile::link(dir.path(), folder));
        tool.start(QStringLiteral(VARNREPAIR), {folder + u'/' + QFileInfo(path).fileName(), example});
    } else {
        // Under the umask that leaves the user's new files readable by all.
        const mode_t umask = ::umask(022);
        tool.start(QStringLiteral(VARNREPAIR), {path, example});
        ::umask(umask);
    }
    QVERIFY(tool.waitForFinished(120000));
    const QString out = QString::fromUtf8(tool.readAllStandardOutput());
    QCOMPARE(tool.exitCode(), exitCode);
    if (!told.isEmpty())
        QVERIFY2(out.split(u'\n').contains(QString(told).replace(QStringLiteral("%1"), path)), qPrintable(out));
    // What a repair or conversion did is logged; a file left as it is gets
    // no log beside it.
    QFile log(dir.filePath("Products.log"));
    const bool untouched = state == "held" || state.startsWith("sound");
    QCOMPARE(log.exists(), !untouched);
    QVERIFY(untouched || log.open(QIODevice::ReadOnly));
    const QString logged = untouched ? QString() : QString::fromUtf8(log.readAll());
    for (const QString &line : out.split('\n', Qt::SkipEmptyParts))
        QVERIFY2(untouched || logged.contains(line), qPrintable(line));
    // The file has the permissions and group it had, and its log, which
    // names its records, the same.
    struct stat after = {}, logStat = {};
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &after), 0);
    QCOMPARE(after.st_mode & 07777, mode != 0 ? mode_t(mode) : made.st_mode & 07777);
    QCOMPARE(after.st_gid, giveGroup ? NoGroup : made.st_gid);
    if (!untouched) {
        QCOMPARE(::stat(QFile::encodeName(log.fileName()).constData(), &logStat), 0);
        QCOMPARE(logStat.st_mode & 07777, after.st_mode & 07777);
        QCOMPARE(logStat.st_gid, after.st_gid);
    }
    // A product added through the store afterwards, and what the user made
    // still works.
    const auto addedAndChecked = [&] {
        StoreTable t(&productsDef());
        QCOMPARE(t.open(name, "Products").code, 0);
        Record added(&productsDef());
        added.setText(PRO::Description, u"Added");
        QCOMPARE(t.insert(added).code, 0);
        QVERIFY(t.close().ok());
        if (!check.isEmpty())
            QCOMPARE(rows(path, check.toUtf8()).value(0).section(u'/', 0, 0), answer);
    };

    // Only what went wrong goes to the error output.
    QCOMPARE(QString::fromUtf8(tool.readAllStandardError()),
             state == "held"
                 ? QStringLiteral("varnrepair: %1 is in use by another program (%1.lck is held by %2 (process %3 "
                                  "of %4)); close it there and try again.\n")
                       .arg(path, QString::fromLocal8Bit(contents("/proc/self/comm").trimmed()))
                       .arg(::getpid())
                       .arg(ownerName(::geteuid()))
                 : QString());

    const QString backup = dir.filePath("Products.bak");
    if (state == "earlier layout" || state == "converted") {
        // Converted in place as Build converts it: every value as it was.
        if (state == "earlier layout") {
            QVERIFY2(out.contains(QStringLiteral("%1: no damage found; converted from an earlier layout.").arg(path)),
                     qPrintable(out));
            QCOMPARE(count(earlierColumns), integerColumns);
            QCOMPARE(rows(path, "SELECT * FROM Products ORDER BY \"_id\""), dump);
        }
        QVERIFY2(!out.contains("damaged"), qPrintable(out));
        QVERIFY(!QFileInfo::exists(backup));
        checkKept(name, records, records);
        addedAndChecked();
        return;
    }
    if (!damaged) {
        QVERIFY2(out.contains(state.startsWith("sound") ? "no damage found; nothing changed."
                                                        : "is in use by another program"),
                 qPrintable(out));
        QVERIFY(!QFileInfo::exists(backup));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(f.readAll() == before);
        if (state != "held")
            addedAndChecked();
        return;
    }

    const int kept = records - lostOnPage;
    QVERIFY2(out.contains(QStringLiteral("Repaired: %1 records kept, %2 lost.").arg(kept + audited).arg(lostOnPage)),
             qPrintable(out));
    QFile b(backup);
    QVERIFY(b.open(QIODevice::ReadOnly));
    QVERIFY(b.readAll() == before);

    checkKept(name, records, kept);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(count(userObjects), state.endsWith("user's") ? 3 : 0);
    StoreTable t(&productsDef());
    QCOMPARE(t.open(name, "Products", OpenMode::SharedRead).code, 0);
    Record byKey(&productsDef()), first;
    byKey.setText(PRO::Description, u"product 00000");
    QCOMPARE(t.fetch(PRO::KEYDESCRIPTION, byKey, first).code, 0);
    QVERIFY(t.close().ok());
    addedAndChecked();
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

void TestRepair::keepsWhatThePagesHold_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<int>("records");
    QTest::addColumn<bool>("longMemos"); // memos that go on on overflow pages
    QTest::newRow("cut by 4 KB") << "cut" << 3000 << false;
    QTest::newRow("header's count of pages three short") << "page count" << 3000 << false;
    QTest::newRow("root page overwritten") << "root" << 3000 << false;
    QTest::newRow("root page overwritten, memos on overflow pages") << "root" << 300 << true;
    QTest::newRow("page 1 zeroed") << "page 1" << 3000 << false;
    QTest::newRow("damaged record") << "record" << 300 << false;
    QTest::newRow("root page overwritten, deleted records on free pages") << "deleted" << 3000 << false;
    QTest::newRow("leaves and key leaves overwritten with random bytes") << "random leaves" << 1200 << false;
}

// Every record that lies whole on the damaged file's pages is kept, wherever
// the damage is: at least as many as the sqlite3 shell's .recover gets back
// from the same file. The lost are those the file held that were not kept;
// records deleted before the damage do not come back.
void TestRepair::keepsWhatThePagesHold()
{
    QFETCH(QString, damage);
    QFETCH(int, records);
    QFETCH(bool, longMemos);
    QTemporaryDir dir;
    const QString name = dir.filePath("Products");
    QString example;
    const QString path = makeProducts(dir, &example, records, longMemos);
    QVERIFY(!path.isEmpty());

    qint64 held = records, intact = records;
    if (damage == "cut") {
        // The records on the last page go with it.
        const qint64 pages = QFileInfo(path).size() / 4096;
        for (const auto &leaf : tableLeaves(path, "Products"))
            if (leaf.first == pages)
                intact -= leaf.second;
        QVERIFY(QFile::resize(path, QFileInfo(path).size() - 4096));
    } else if (damage == "root" || damage == "deleted") {
        if (damage == "deleted") {
            // Without secure_delete (as other builds of SQLite have it) a
            // freed page keeps what it held: deleted records among it.
            SqliteDb db;
            QCOMPARE(db.open(path, false), SQLITE_OK);
            QCOMPARE(db.exec("PRAGMA secure_delete = OFF"), SQLITE_OK);
            QCOMPARE(db.exec("DELETE FROM Products WHERE \"_id\" BETWEEN 1001 AND 2000"), SQLITE_OK);
            QVERIFY(db.queryInt("PRAGMA freelist_count") > 0);
            held = intact = records - 1000;
        }
        // The root of a table of many pages holds no record, only the way
        // to them.
        const qint64 root = rootPage(path, "Products");
        QVERIFY(root > 1);
        for (const auto &leaf : tableLeaves(path, "Products"))
            QVERIFY(leaf.first != root);
        QVERIFY(overwritePage(path, root, char(0xFF)));
    } else if (damage == "random leaves") {
        // Four leaves of the table in a row and the two leaves of its key
        // that name their records, as a disk that wrote garbage would leave
        // them: the table's interior page tells which records they held,
        // the key none of them.
        const auto leaves = tableLeaves(path, "Products");
        const auto keyLeaves = tableLeaves(path, "Products:KEYDESCRIPTION");
        QVERIFY(leaves.size() > 8 && keyLeaves.size() > 2);
        QList<qint64> pages{keyLeaves[0].first, keyLeaves[1].first};
        for (int i = 1; i < 5; ++i) {
            pages << leaves[i].first;
            intact -= leaves[i].second;
        }
        QRandomGenerator random(57);
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadWrite));
        for (const qint64 page : std::as_const(pages)) {
            QByteArray bytes(4096, '\0');
            random.fillRange(reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / 4);
            QVERIFY(f.seek((page - 1) * 4096) && f.write(bytes) == 4096);
        }
    } else if (damage == "page 1") {
        QVERIFY(overwritePage(path, 1, 0));
    } else if (damage == "page count") {
        // SQLite believes the count (the number at offset 92 is the change
        // counter's) and reads none of the last three pages.
        QFile f(path);
        const quint32 pages = quint32(QFileInfo(path).size() / 4096) - 3;
        const char count[4]{char(pages >> 24), char(pages >> 16), char(pages >> 8), char(pages)};
        QVERIFY(f.open(QIODevice::ReadWrite) && f.seek(28) && f.write(count, 4) == 4);
    } else {
        QVERIFY(damageRecordCell(path, 72) > 0);
        intact = records - 1;
    }
    const qint64 byShell = recoveredByShell(dir, path);
    QVERIFY2(byShell >= 0, "the sqlite3 shell's .recover failed");

    QProcess tool;
    tool.start(QStringLiteral(VARNREPAIR), {path, example});
    QVERIFY(tool.waitForFinished(120000));
    const QString out = QString::fromUtf8(tool.readAllStandardOutput());
    QCOMPARE(tool.exitCode(), 0);
    QVERIFY2(out.contains(QStringLiteral("Repaired: %1 records kept, %2 lost.").arg(intact).arg(held - intact)),
             qPrintable(out));
    QVERIFY2(intact >= byShell, qPrintable(QStringLiteral("the shell's .recover gets %1 back").arg(byShell)));
    // Where the table's own b-tree is broken, the file cannot count its
    // records, and its one key leaves out records without a description:
    // the output says how the lost were counted.
    QCOMPARE(out.contains(QStringLiteral("Products: the file's own count of its records cannot be read")),
             damage != "record");
    checkKept(name, records, intact, longMemos);
}

// A record found on two pages with different values, neither of them in the
// table's b-tree (the file's first page is gone), is lost, not guessed at;
// the records found twice alike are kept once.
void TestRepair::recordFoundTwiceIsLost()
{
    QTemporaryDir dir;
    const QString name = dir.filePath("Products");
    QString example;
    const QString path = makeProducts(dir, &example);
    QVERIFY(!path.isEmpty());
    const auto leaves = tableLeaves(path, "Products");
    QVERIFY(leaves.size() > 6);
    // Page B becomes a copy of page A, one description changed in it.
    const qint64 a = leaves[2].first, b = leaves[5].first;
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadWrite) && f.seek((a - 1) * 4096));
    QByteArray copy = f.read(4096);
    const qsizetype at = copy.indexOf("Product ");
    QVERIFY(at > 0);
    const qint64 twice = copy.mid(at + 8, 5).toLongLong() + 1; // its record number
    copy[at + 12] = 'X';
    QVERIFY(f.seek((b - 1) * 4096) && f.write(copy) == 4096);
    f.close();
    QVERIFY(overwritePage(path, 1, 0));

    QProcess tool;
    tool.start(QStringLiteral(VARNREPAIR), {path, example});
    QVERIFY(tool.waitForFinished(120000));
    const QString out = QString::fromUtf8(tool.readAllStandardOutput());
    QCOMPARE(tool.exitCode(), 0);
    const qint64 kept = Records - leaves[5].second - 1;
    QVERIFY2(out.contains(QStringLiteral("Repaired: %1 records kept, 1 lost.").arg(kept)), qPrintable(out));
    checkKept(name, Records, kept);
    StoreTable t(&productsDef());
    QCOMPARE(t.open(name, "Products", OpenMode::SharedRead).code, 0);
    Record r;
    QCOMPARE(t.fetchRow(twice, r).code, int(StoreCode::RecordNotAvailable));
}

// A record that would duplicate a unique key of the new file is lost and
// counted once among those that would, also when the file's pages are read
// for a record that SQLite does not give.
void TestRepair::duplicateOfAUniqueKeyCountedOnce()
{
    QTemporaryDir dir;
    const QString name = dir.filePath("Products");
    QString example;
    const QString path = makeProducts(dir, &example, 300);
    QVERIFY(!path.isEmpty());
    {
        // Record 21 gets the description of record 11, and the example file
        // a key of descriptions that takes no duplicates.
        SqliteDb db;
        QCOMPARE(db.open(path, false), SQLITE_OK);
        QCOMPARE(db.exec("UPDATE Products SET Description = 'Product 00010' WHERE \"_id\" = 21"), SQLITE_OK);
        SqliteDb shape;
        QCOMPARE(shape.open(example, false), SQLITE_OK);
        QCOMPARE(shape.exec("CREATE UNIQUE INDEX OneDescription ON Products(Description)"), SQLITE_OK);
    }
    QVERIFY(damageRecordCell(path, 72) > 0);

    QProcess tool;
    tool.start(QStringLiteral(VARNREPAIR), {path, example});
    QVERIFY(tool.waitForFinished(120000));
    const QString out = QString::fromUtf8(tool.readAllStandardOutput());
    QCOMPARE(tool.exitCode(), 0);
    QVERIFY2(
        out.contains(QStringLiteral("Products: 298 records kept, 2 lost (1 of them would duplicate a unique key).")),
        qPrintable(out));
    QVERIFY2(out.contains(QStringLiteral("Repaired: 298 records kept, 2 lost.")), qPrintable(out));
    StoreTable t(&productsDef());
    QCOMPARE(t.open(name, "Products", OpenMode::SharedRead).code, 0);
    Record r;
    QCOMPARE(t.fetchRow(11, r).code, 0);
    QCOMPARE(t.fetchRow(21, r).code, int(StoreCode::RecordNotAvailable));
}

void TestRepair::damagedFiles_data()
{
    QTest::addColumn<QString>("damage"); // a fixture of tests/fixtures/damaged-products
    QTest::addColumn<int>("whole");      // records kept whole
    QTest::addColumn<QList<qint64>>("cut");
    QTest::addColumn<int>("lost");
    QTest::addColumn<QStringList>("told"); // lines the output holds besides (and only these of those below)
    const QString mayBeShort = QStringLiteral("The count of lost records may be short.");
    QTest::newRow("cells read as record 0 after 173")
        << "leaf-cells-zeroed-after-173" << 296 << QList<qint64>() << 4 << QStringList();
    QTest::newRow("cells read as record 0 after 64, a memo byte zeroed")
        << "leaf-cells-zeroed-after-64" << 295 << QList<qint64>{100} << 4 << QStringList();
    QTest::newRow("cells read as record 0 after 156")
        << "leaf-cells-zeroed-after-156" << 296 << QList<qint64>() << 4 << QStringList();
    QTest::newRow("page size in the header wrong")
        << "header-page-size-wrong" << 300 << QList<qint64>() << 0 << QStringList();
    QTest::newRow("cut in the middle of a page")
        << "cut-mid-page" << 283 << QList<qint64>{200} << 16
        << QStringList{QStringLiteral("The file is cut short: 2 of its 27 pages are missing.")};
    QTest::newRow("cut short, two leaves overwritten")
        << "cut-short-two-leaves-damaged" << 173 << QList<qint64>{200} << 126
        << QStringList{QStringLiteral("The file is cut short: 10 of its 27 pages are missing."), mayBeShort};
    QTest::newRow("memo chains loop") << "memo-overflow-chains-loop" << 298 << QList<qint64>{100, 200} << 0
                                      << QStringList();
    QTest::newRow("record number damaged") << "record-number-damaged" << 298 << QList<qint64>() << 2 << QStringList();
    // A cell that can still be read whole is read by its record's header.
    QTest::newRow("size of a record's payload damaged")
        << "cell-payload-size-damaged" << 300 << QList<qint64>() << 0 << QStringList();
    QTest::newRow("end of a leaf overwritten")
        << "leaf-tail-overwritten" << 298 << QList<qint64>() << 2 << QStringList();
    QTest::newRow("schema row unreadable")
        << "trigger-schema-row-malformed" << 300 << QList<qint64>() << 0 << QStringList();
    // A page written in the wrong place decides nothing of its neighbours.
    QTest::newRow("last leaf a copy of the root")
        << "last-leaf-is-root-copy" << 293 << QList<qint64>() << 7 << QStringList{mayBeShort};
    QTest::newRow("a middle leaf a copy of the root")
        << "leaf-25-is-root-copy" << 284 << QList<qint64>() << 16 << QStringList();
    QTest::newRow("an early leaf a copy of the root")
        << "leaf-12-is-root-copy" << 276 << QList<qint64>() << 24 << QStringList();
    QTest::newRow("a leaf a copy of an earlier leaf")
        << "leaf-18-is-copy-of-22" << 274 << QList<qint64>() << 26 << QStringList();
    QTest::newRow("a leaf a copy of a later leaf")
        << "leaf-22-is-copy-of-11" << 284 << QList<qint64>() << 16 << QStringList();
    QTest::newRow("count of cells of a leaf overwritten")
        << "leaf-header-overwritten" << 284 << QList<qint64>() << 16 << QStringList();
    // The header's count of pages is one field: every page the file holds
    // is read, and only pages the file lacks make it cut short.
    QTest::newRow("header's count of pages 1") << "header-page-count-1" << 300 << QList<qint64>() << 0 << QStringList();
    QTest::newRow("header's count of pages three short")
        << "header-page-count-short" << 300 << QList<qint64>() << 0 << QStringList();
    QTest::newRow("header's count of pages twice the file's")
        << "header-page-count-over" << 300 << QList<qint64>() << 0 << QStringList();
    // A leaf of another file whose records contradict the tree's is none of
    // this file's: its place is lost, and counted once.
    QTest::newRow("a leaf of another file")
        << "leaf-10-from-another-file" << 281 << QList<qint64>() << 19 << QStringList();
    QTest::newRow("first page of the free list a copy of page 1")
        << "free-trunk-is-copy-of-page-1" << 300 << QList<qint64>() << 0 << QStringList();
    QTest::newRow("the definition and two records damaged")
        << "definition-and-two-records-damaged" << 298 << QList<qint64>() << 2
        << QStringList{QStringLiteral("  Products: its columns or keys are not those of the example file.")};
    QTest::newRow("a column's name in the definition damaged")
        << "schema-column-name-damaged" << 300 << QList<qint64>() << 0
        << QStringList{QStringLiteral("  Products: its columns or keys are not those of the example file.")};
    // A field of the header is a claim tried against the pages and the
    // example file; a chain of overflow pages ends where the record's size
    // says.
    QTest::newRow("header's bytes reserved at the end of each page 32")
        << "header-reserved-bytes-32" << 300 << QList<qint64>() << 0
        << QStringList{QStringLiteral("The file's header gives 32 bytes reserved at the end of each page, which its "
                                      "pages do not fit: they were read as the example file lays them out.")};
    QTest::newRow("header's text encoding UTF-16")
        << "header-text-encoding-utf16" << 300 << QList<qint64>() << 0
        << QStringList{QStringLiteral("The file's header gives its texts another encoding (UTF-16le) than they are "
                                      "in: they were read in the example file's.")};
    QTest::newRow("last page of a memo's chain names itself")
        << "memo-chain-last-page-names-itself" << 300 << QList<qint64>() << 0 << QStringList();
    // A file in WAL mode is read with its log, as SQLite reads it: no
    // committed transaction is undone.
    QTest::newRow("in WAL mode, a leaf its log does not hold zeroed")
        << "wal-leaf-12-zeroed" << 281 << QList<qint64>() << 24 << QStringList();
}

// Each damaged file is repaired, and what the output says is what the new
// file holds: the records said kept whole are as they were, those said kept
// cut are as they were up to where their memos stop, no record is made up,
// kept and lost add up to no more than the file held, and at least as many
// are kept as the sqlite3 shell's .recover gets back. The new file has the
// example file's columns.
void TestRepair::damagedFiles()
{
    QFETCH(QString, damage);
    QFETCH(int, whole);
    QFETCH(QList<qint64>, cut);
    QFETCH(int, lost);
    QFETCH(QStringList, told);
    QTemporaryDir dir;
    const QString path = dir.filePath("Products.tps"), reference = dir.filePath("Sound.tps");
    // The sound file the damage starts from (with what its log commits).
    QVERIFY(makeDamagedProducts(reference, damage, true));
    QVERIFY(makeDamagedProducts(path));
    StoreTable shape(&productsDef());
    const QString example = ds_MakeTPE(shape, path);
    QCOMPARE(example, dir.filePath("Products.tpe"));
    QVERIFY(makeDamagedProducts(path, damage));
    const QString wal = path + QStringLiteral("-wal");
    const bool withWal = QFileInfo::exists(wal);
    // The shell reads a copy: it would write the log into the file it
    // closes.
    QVERIFY(QDir(dir.path()).mkdir("shell"));
    const QString copy = dir.filePath("shell/Products.tps");
    QVERIFY(QFile::copy(path, copy) && (!withWal || QFile::copy(wal, copy + QStringLiteral("-wal"))));
    const qint64 byShell = recoveredByShell(dir, copy, reference);
    QVERIFY2(byShell >= 0, "the sqlite3 shell's .recover failed");
    qint64 held = 0;
    {
        SqliteDb sound;
        QCOMPARE(sound.open(reference, false), SQLITE_OK);
        held = sound.queryInt("SELECT count(*) FROM Products");
    }

    QProcess tool;
    tool.start(QStringLiteral(VARNREPAIR), {path, example});
    QVERIFY(tool.waitForFinished(120000));
    const QString out = QString::fromUtf8(tool.readAllStandardOutput());
    QCOMPARE(tool.exitCode(), 0);
    QVERIFY(whole + cut.size() + lost <= held);
    QVERIFY2(whole + cut.size() >= byShell,
             qPrintable(QStringLiteral("the shell's .recover gets %1 back").arg(byShell)));
    const QString repaired = cut.isEmpty() ? QStringLiteral("Repaired: %1 records kept, %2 lost.").arg(whole).arg(lost)
                                           : QStringLiteral("Repaired: %1 records kept whole, %2 kept cut, %3 lost.")
                                                 .arg(whole)
                                                 .arg(cut.size())
                                                 .arg(lost);
    QVERIFY2(out.contains(repaired), qPrintable(out));
    const QStringList lines = out.split(u'\n');
    for (const QString &line : told)
        QVERIFY2(lines.contains(line), qPrintable(out));
    for (const char *line : {"The count of lost records may be short.", "The file is cut short"})
        QCOMPARE(out.contains(QLatin1String(line)),
                 std::any_of(told.cbegin(), told.cend(), [&](const QString &t) { return t.startsWith(line); }));
    // The log goes with the damaged file, and nothing SQLite made to read
    // it stays.
    QCOMPARE(QFileInfo::exists(dir.filePath("Products.bak-wal")), withWal);
    QVERIFY(!QFileInfo::exists(wal) && !QFileInfo::exists(path + QStringLiteral("-shm")));

    // Every record of the new file against the sound file's of its number.
    SqliteDb db;
    QCOMPARE(db.open(path, false), SQLITE_OK);
    QCOMPARE(db.queryInt("SELECT count(*) FROM pragma_integrity_check WHERE integrity_check <> 'ok'"), qint64(0));
    SqliteStatement attach(db.handle(), "ATTACH ?1 AS sound");
    attach.bindText(1, reference);
    QCOMPARE(attach.run(), SQLITE_OK);
    QStringList same;
    SqliteStatement columns(db.handle(), "SELECT name FROM pragma_table_info('Products') WHERE name <> 'Memo'");
    while (columns.step() == SQLITE_ROW)
        same << QStringLiteral("n.\"%1\" IS s.\"%1\"").arg(columns.columnText(0));
    QVERIFY(same.size() > 1);
    // The example file's columns, as the sound file has them.
    const auto columnsOf = [&](const char *schema) {
        SqliteStatement names(db.handle(), QByteArray("SELECT name, type FROM pragma_table_info('Products', '") + schema
                                               + "') ORDER BY cid");
        QStringList found;
        while (names.step() == SQLITE_ROW)
            found << names.columnText(0) + u' ' + names.columnText(1);
        return found;
    };
    QCOMPARE(columnsOf("main"), columnsOf("sound"));
    SqliteStatement rows(db.handle(), ("SELECT n._id, s._id IS NOT NULL AND " + same.join(" AND ")
                                       + ", n.Memo IS s.Memo, length(n.Memo) < length(s.Memo) AND "
                                         "substr(s.Memo, 1, length(n.Memo)) IS n.Memo "
                                         "FROM main.Products n LEFT JOIN sound.Products s USING (_id) ORDER BY n._id")
                                          .toUtf8());
    QVERIFY(rows.isValid());
    QList<qint64> cutFound;
    qint64 found = 0;
    while (rows.step() == SQLITE_ROW) {
        ++found;
        const qint64 id = rows.columnInt(0);
        QVERIFY2(rows.columnInt(1) == 1, qPrintable(QStringLiteral("record %1 is not the sound file's").arg(id)));
        if (rows.columnInt(2) == 1)
            continue;
        QVERIFY2(rows.columnInt(3) == 1, qPrintable(QStringLiteral("the memo of record %1 is not its own").arg(id)));
        cutFound << id;
    }
    QCOMPARE(found, qint64(whole + cut.size()));
    QCOMPARE(cutFound, cut);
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
        QCOMPARE(rest, left && name.contains(u".new") ? QStringList{name} : QStringList());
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

// Text read from the pages is copied as it is stored: a byte-order mark
// that starts a memo is a character of it.
void TestRepair::textKeptAsStored()
{
    QTemporaryDir dir;
    QString example;
    const QString path = makeProducts(dir, &example, 300);
    QVERIFY(!path.isEmpty());
    const char *startsWithMark = "SELECT count(*) FROM Products WHERE \"_id\" IN (5, 250) AND hex(Memo) LIKE 'EFBBBF%'";
    {
        SqliteDb db;
        QCOMPARE(db.open(path, false), SQLITE_OK);
        QCOMPARE(db.exec("UPDATE Products SET Memo = char(65279) || Memo WHERE \"_id\" IN (5, 250)"), SQLITE_OK);
        QCOMPARE(db.queryInt(startsWithMark), qint64(2));
    }
    // SQLite reads none of the table: its records come from the pages.
    QVERIFY(overwritePage(path, rootPage(path, "Products"), char(0xFF)));

    QProcess tool;
    tool.start(QStringLiteral(VARNREPAIR), {path, example});
    QVERIFY(tool.waitForFinished(120000));
    QCOMPARE(tool.exitCode(), 0);
    const QString out = QString::fromUtf8(tool.readAllStandardOutput());
    QVERIFY2(out.contains(QStringLiteral("Repaired: 300 records kept, 0 lost.")), qPrintable(out));
    SqliteDb db;
    QCOMPARE(db.open(path, false), SQLITE_OK);
    QCOMPARE(db.queryInt(startsWithMark), qint64(2));
}

// A data file in UTF-16 (made by other means) whose memos begin with U+FEFF:
// the records SQLite reads keep it, as those read from the pages do.
void TestRepair::utf16TextKeptAsStored()
{
    QTemporaryDir dir;
    QString example;
    const QString made = makeProducts(dir, &example, 300);
    QVERIFY(!made.isEmpty());
    QVERIFY(QDir(dir.path()).mkdir("utf16"));
    const QString path = dir.filePath("utf16/Products.tps");
    const char *startsWithMark = "SELECT count(*) FROM Products WHERE \"_id\" IN (5, 250) AND hex(Memo) LIKE "
                                 "hex(char(65279)) || '%'";
    // The same file in UTF-16, made by the sqlite3 shell from its dump.
    const QString dump = dir.filePath("dump.sql");
    QVERIFY(shell({made, QStringLiteral(".dump")}, {}, dump));
    {
        QFile script(dump);
        QVERIFY(script.open(QIODevice::ReadWrite));
        const QByteArray statements = script.readAll();
        QVERIFY(script.seek(0));
        QVERIFY(script.write("PRAGMA encoding = 'UTF-16le';\n" + statements) > statements.size());
    }
    QVERIFY(shell({path}, dump, {}));
    {
        SqliteDb db;
        QCOMPARE(db.open(path, false), SQLITE_OK);
        QCOMPARE(db.exec("UPDATE Products SET Memo = char(65279) || Memo WHERE \"_id\" IN (5, 250)"), SQLITE_OK);
        QCOMPARE(db.queryInt("SELECT count(*) FROM pragma_encoding WHERE encoding = 'UTF-16le'"), qint64(1));
        QCOMPARE(db.queryInt(startsWithMark), qint64(2));
    }
    // SQLite reads the records on the other pages, 5 and 250 among them.
    QVERIFY(damageMiddleLeaf(path) > 0);

    QProcess tool;
    tool.start(QStringLiteral(VARNREPAIR), {path, example});
    QVERIFY(tool.waitForFinished(120000));
    QCOMPARE(tool.exitCode(), 0);
    const QString out = QString::fromUtf8(tool.readAllStandardOutput());
    QVERIFY2(out.contains(QStringLiteral("Repaired: ")), qPrintable(out));
    SqliteDb db;
    QCOMPARE(db.open(path, false), SQLITE_OK);
    QCOMPARE(db.queryInt(startsWithMark), qint64(2));
}

QTEST_GUILESS_MAIN(TestRepair)
#include "tst_repair.moc"

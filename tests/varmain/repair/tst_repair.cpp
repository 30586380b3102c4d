#include "dictionary/dictionary.h"
#include "kits/fileconversion.h"
#include "runtime/sharelock.h"
#include "runtime/sqlitedb.h"
#include "runtime/storetable.h"
#include "storedamage.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <sqlite3.h>

// The repair program on a sound file, on a file with a damaged page and on
// a file another program holds: what it keeps, what it reports and logs,
// and the backup it leaves.
class TestRepair : public QObject
{
    Q_OBJECT
private slots:
    void repair_data();
    void repair();
};

namespace {

constexpr int Records = 1200;

} // namespace

void TestRepair::repair_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<int>("killAt"); // the rename the program is killed at (under strace); 0 none
    QTest::newRow("sound") << "sound" << 0 << 0;
    QTest::newRow("damaged page") << "damaged" << 0 << 0;
    QTest::newRow("held by another open") << "held" << 3 << 0;
    for (int n = 1; n <= 2; ++n)
        QTest::addRow("damaged page, killed at rename %d", n) << "damaged" << -1 << n;
}

void TestRepair::repair()
{
    QFETCH(QString, state);
    QFETCH(int, exitCode);
    QFETCH(int, killAt);
    QTemporaryDir dir;
    const QString name = dir.filePath("Products");
    const QString path = StoreTable::resolvedPath(name);
    {
        StoreTable t(&productsDef());
        QVERIFY(t.create(name, "Products").ok());
        QCOMPARE(t.open(name, "Products").code, 0);
        QVERIFY(t.beginBulkWrite().ok());
        for (int i = 0; i < Records; ++i) {
            Record r(&productsDef());
            r.setText(PRO::Description, QStringLiteral("Product %1").arg(i, 5, 10, QChar('0')));
            r.setMemo(QString(150, QChar('a' + i % 26)));
            QCOMPARE(t.insert(r).code, 0);
        }
        QVERIFY(t.endBulkWrite().ok());
    }
    StoreTable shape(&productsDef());
    const QString example = ds_MakeTPE(shape, name);
    QCOMPARE(example, dir.filePath("Products.tpe"));

    int lostOnPage = 0;
    if (state == "damaged")
        QVERIFY((lostOnPage = damageMiddleLeaf(path)) > 0);
    const QByteArray before = [&] {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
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
        const QByteArray now = [&] {
            QFile f(path);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
        if (now == before)
            return;
        SqliteDb db;
        QCOMPARE(db.open(path, false), SQLITE_OK);
        QCOMPARE(db.queryInt("SELECT count(*) FROM pragma_integrity_check WHERE integrity_check <> 'ok'"), qint64(0));
        QCOMPARE(db.queryInt("SELECT count(*) FROM Products"), qint64(Records - lostOnPage));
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

    const QString backup = dir.filePath("Products.bak");
    if (state != "damaged") {
        QVERIFY2(out.contains(state == "sound" ? "no damage found; nothing changed." : "is in use by another program"),
                 qPrintable(out));
        QVERIFY(!QFileInfo::exists(backup));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(f.readAll() == before);
        return;
    }

    const int kept = Records - lostOnPage;
    QVERIFY2(out.contains(QStringLiteral("Repaired: %1 records kept, %2 lost.").arg(kept).arg(lostOnPage)),
             qPrintable(out));
    QFile b(backup);
    QVERIFY(b.open(QIODevice::ReadOnly));
    QVERIFY(b.readAll() == before);

    StoreTable t(&productsDef());
    QCOMPARE(t.open(name, "Products", OpenMode::SharedRead).code, 0);
    QCOMPARE(t.records().valueOr(-1), qint64(kept));
    int found = 0;
    for (qint64 id = 1; id <= Records; ++id) {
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

QTEST_GUILESS_MAIN(TestRepair)
#include "tst_repair.moc"

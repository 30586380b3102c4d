#include "dictionary/dictionary.h"
#include "kits/fileconversion.h"
#include "otheruser.h"
#include "runtime/storetable.h"
#include "storedamage.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

// The repair program in a data folder a group shares: each member who may
// write the data file repairs it in turn, and every run is in its log; in
// a folder anyone may write in, another user's file under the name of the
// repair's own journal keeps no owner from repairing.
class TestSharedRepair : public QObject
{
    Q_OBJECT
private slots:
    void membersRepairInTurn_data();
    void membersRepairInTurn();
    void othersFileUnderTheJournalsName();
};

namespace {

constexpr uint Nobody = 65534;  // a member, by the user database
constexpr uint NoGroup = 65534; // the folder's group
constexpr uint Member = 4242;   // a member through the kernel alone
constexpr uint Daemon = 1;      // a user of the system's, of no group of the others'

// The Products file `name` with 300 records and its example file's path
// (empty when either cannot be made).
QString madeWithExample(const QString &name)
{
    StoreTable t(&productsDef());
    if (!t.create(name, "Products").ok() || !t.open(name, "Products").ok() || !t.beginBulkWrite().ok())
        return {};
    for (int i = 0; i < 300; ++i) {
        Record r(&productsDef());
        r.setText(PRO::Description, QStringLiteral("Product %1").arg(i, 5, 10, QChar('0')));
        r.setMemo(QStringLiteral("memo %1 ").arg(i).repeated(20));
        if (!t.insert(r).ok())
            return {};
    }
    if (!t.endBulkWrite().ok() || !t.close().ok())
        return {};
    StoreTable shape(&productsDef());
    return ds_MakeTPE(shape, name);
}

} // namespace

void TestSharedRepair::membersRepairInTurn_data()
{
    QTest::addColumn<bool>("listedFirst"); // nobody first, else the member the user database does not list
    QTest::newRow("the listed member first") << true;
    QTest::newRow("the member not listed first") << false;
}

// Two members of a group folder (umask 002) repair its data file in turn:
// the second appends to the log the first made for the group, and both
// runs end as a repair ends, each in the log. A log made by a member the
// user database does not list cannot be told to be a fellow writer's: the
// other member's repair is done, and the log is named with its owner, who
// or an administrator may remove it; once that is done, the next repair
// makes it anew.
void TestSharedRepair::membersRepairInTurn()
{
    QFETCH(bool, listedFirst);
    if (::geteuid() != 0)
        QSKIP("Only the superuser can act as two other users.");
    QTemporaryDir dir;
    QCOMPARE(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    const QString folder = dir.filePath("shared"), name = folder + "/Products";
    QVERIFY(QDir().mkdir(folder));
    QCOMPARE(::chown(QFile::encodeName(folder).constData(), 0, NoGroup), 0);
    QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 02770), 0);
    const QString path = StoreTable::resolvedPath(name), logPath = folder + "/Products.log";
    const QString example = madeWithExample(name);
    QVERIFY(!example.isEmpty());
    QVERIFY(QFile::remove(path + ".lck")); // the members make their own
    QCOMPARE(::chown(QFile::encodeName(path).constData(), Nobody, NoGroup), 0);
    QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0664), 0);

    const OtherUserProgram repair(QCoreApplication::applicationDirPath() + "/varnrepair", dir.filePath("programs"));
    if (!repair.ready())
        QSKIP(qPrintable(repair.why()));
    const auto run = [&](uint user, int exitCode, const QString &told) {
        QVERIFY(damageMiddleLeaf(path) > 0);
        QProcess p;
        repair.start(p, user, NoGroup, user == Member ? QStringList{QString::number(NoGroup)} : QStringList(), 002,
                     {path, example});
        QVERIFY(p.waitForFinished(120000));
        const QString err = QString::fromUtf8(p.readAllStandardError());
        QVERIFY2(p.exitCode() == exitCode, qPrintable(err));
        QVERIFY2(QString::fromUtf8(p.readAllStandardOutput()).contains("Repaired: "), qPrintable(err));
        QVERIFY2(err.contains(told), qPrintable(err));
    };
    const auto entries = [&] {
        QFile log(logPath);
        if (!log.open(QIODevice::ReadOnly))
            return -1;
        const QString text = QString::fromUtf8(log.readAll());
        const int runs = int(text.count(QStringLiteral(" varnrepair ") + path + u'\n'));
        return runs == text.count(QStringLiteral("Repaired: ")) ? runs : -2;
    };
    if (listedFirst) {
        run(Nobody, 0, QString());
        run(Member, 0, QString());
        QCOMPARE(entries(), 2);
        return;
    }
    run(Member, 0, QString());
    run(Nobody, 4,
        QStringLiteral("%1 was not written: it belongs to another user (%2), who is not known here as one who may "
                       "write %3. Have %2 or an administrator remove %1.")
            .arg(logPath)
            .arg(Member)
            .arg(path));
    QCOMPARE(entries(), 1);
    // An administrator removes it, as the words say.
    QVERIFY(QFile::remove(logPath));
    run(Nobody, 0, QString());
    QCOMPARE(entries(), 1);
}

// In a folder anyone may write in (sticky), another user who may not write
// the owner's data file puts a file under the name of the repair's journal,
// which the owner may not remove: the owner's repair passes over it, says
// so, and is done.
void TestSharedRepair::othersFileUnderTheJournalsName()
{
    if (::geteuid() != 0)
        QSKIP("Only the superuser can act as two other users.");
    QTemporaryDir dir;
    QCOMPARE(::chmod(QFile::encodeName(dir.path()).constData(), 01777), 0);
    const QString name = dir.filePath("Products"), path = StoreTable::resolvedPath(name);
    const QString example = madeWithExample(name);
    QVERIFY(!example.isEmpty());
    for (const QString &file : {path, path + ".lck", example}) {
        QCOMPARE(::chown(QFile::encodeName(file).constData(), Daemon, Daemon), 0);
        QCOMPARE(::chmod(QFile::encodeName(file).constData(), 0644), 0);
    }
    QVERIFY(damageMiddleLeaf(path) > 0);
    const QString journal = path + ".repairing";
    {
        QFile f(journal);
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write("x\n") == 2);
    }
    QCOMPARE(::chown(QFile::encodeName(journal).constData(), Nobody, NoGroup), 0);

    const OtherUserProgram repair(QCoreApplication::applicationDirPath() + "/varnrepair", dir.filePath("programs"));
    if (!repair.ready())
        QSKIP(qPrintable(repair.why()));
    QProcess p;
    repair.start(p, Daemon, Daemon, {}, 022, {path, example});
    QVERIFY(p.waitForFinished(120000));
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    QVERIFY2(p.exitCode() == 0, qPrintable(QString::fromUtf8(p.readAllStandardError())));
    QVERIFY2(out.contains(QStringLiteral("%1 belongs to nobody, who may not write %2: it is no journal of a repair "
                                         "of %2, and was left as it is.")
                              .arg(journal, path)),
             qPrintable(out));
    QVERIFY2(out.contains(QStringLiteral("Repaired: ")), qPrintable(out));
    QCOMPARE(QFileInfo(journal).ownerId(), Nobody);
    StoreTable t(&productsDef());
    QVERIFY(t.open(name, "Products", OpenMode::SharedRead).ok());
    QVERIFY(t.records().valueOr(-1) > 250);
}

QTEST_GUILESS_MAIN(TestSharedRepair)
#include "tst_sharedrepair.moc"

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
// write the data file repairs it in turn, and every run is in its log.
class TestSharedRepair : public QObject
{
    Q_OBJECT
private slots:
    void membersRepairInTurn();
};

namespace {

constexpr uint Nobody = 65534;  // a member, by the user database
constexpr uint NoGroup = 65534; // the folder's group
constexpr uint Member = 4242;   // a member through the kernel alone

} // namespace

// Two members of a group folder (umask 002) repair its data file in turn:
// the second appends to the log the first made for the group, and both
// runs end as a repair ends, each in the log.
void TestSharedRepair::membersRepairInTurn()
{
    if (::geteuid() != 0)
        QSKIP("Only the superuser can act as two other users.");
    QTemporaryDir dir;
    QCOMPARE(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    const QString folder = dir.filePath("shared"), name = folder + "/Products";
    QVERIFY(QDir().mkdir(folder));
    QCOMPARE(::chown(QFile::encodeName(folder).constData(), 0, NoGroup), 0);
    QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 02770), 0);
    const QString path = StoreTable::resolvedPath(name);
    QString example;
    {
        StoreTable t(&productsDef());
        QVERIFY(t.create(name, "Products").ok());
        QVERIFY(t.open(name, "Products").ok());
        QVERIFY(t.beginBulkWrite().ok());
        for (int i = 0; i < 300; ++i) {
            Record r(&productsDef());
            r.setText(PRO::Description, QStringLiteral("Product %1").arg(i, 5, 10, QChar('0')));
            r.setMemo(QStringLiteral("memo %1 ").arg(i).repeated(20));
            QVERIFY(t.insert(r).ok());
        }
        QVERIFY(t.endBulkWrite().ok());
        StoreTable shape(&productsDef());
        example = ds_MakeTPE(shape, name);
    }
    QVERIFY(QFile::remove(path + ".lck")); // the members make their own
    QCOMPARE(::chown(QFile::encodeName(path).constData(), Nobody, NoGroup), 0);
    QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0664), 0);

    const OtherUserProgram repair(QCoreApplication::applicationDirPath() + "/varnrepair", dir.filePath("programs"));
    if (!repair.ready())
        QSKIP(qPrintable(repair.why()));
    const auto run = [&](uint user, const QStringList &groups) {
        QVERIFY(damageMiddleLeaf(path) > 0);
        QProcess p;
        repair.start(p, user, NoGroup, groups, 002, {path, example});
        QVERIFY(p.waitForFinished(120000));
        QVERIFY2(p.exitCode() == 0, qPrintable(QString::fromUtf8(p.readAllStandardError())));
    };
    run(Nobody, {});
    run(Member, {QString::number(NoGroup)});
    QFile log(folder + "/Products.log");
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(log.readAll());
    QCOMPARE(text.count(QStringLiteral(" varnrepair ") + path + u'\n'), 2);
    QCOMPARE(text.count(QStringLiteral("Repaired: ")), 2);
}

QTEST_GUILESS_MAIN(TestSharedRepair)
#include "tst_sharedrepair.moc"

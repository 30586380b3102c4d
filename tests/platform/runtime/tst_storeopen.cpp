#include "childrun.h"
#include "runtime/storeopen.h"
#include "support_items.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

// The one open routine: create when missing, one retry of a refused open
// after a wait in which the event loop goes on, the key rebuild question.
class TestStoreOpen : public QObject
{
    Q_OBJECT
private slots:
    void init() { m_dir = std::make_unique<QTemporaryDir>(); }
    void missingFile_data();
    void missingFile();
    void keysNeedRebuilding_data();
    void keysNeedRebuilding();
    void refusedOpenSettlesWhileTheEventLoopRuns();
    void onlyReadableSaidAtTheOpen_data();
    void onlyReadableSaidAtTheOpen();
    void readOnlyMediumAdviceFollowed_data();
    void readOnlyMediumAdviceFollowed();

private:
    QString name() const { return m_dir->filePath("items"); }
    // Makes `stored` (in its own folder) with a record, and its lock file,
    // as an earlier open leaves them; its table's file.
    QString makeItems(const QString &stored);
    std::unique_ptr<QTemporaryDir> m_dir;
};

namespace {

// Exit code of a child that could not mount a file system (no right to).
constexpr int CannotMount = 20;

// In the calling process only (a mount namespace of its own, so nothing
// outlives it): the folder `folder` mounted over itself read-only, as a
// read-only medium is. False when the process may not mount.
bool mountReadOnly(const QString &folder)
{
    const QByteArray f = QFile::encodeName(folder);
    return ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0
           && ::mount(f.constData(), f.constData(), nullptr, MS_BIND, nullptr) == 0
           && ::mount(nullptr, f.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
}

// Opens `stored` to write; 0 when it opened and a record could be saved,
// else 1.
int savesIn(const QString &stored)
{
    StoreTable t(&itemsDef());
    StoreOpenPlan plan;
    if (!openStoreTable(t, stored, "Items", plan).ok())
        return 1;
    Record saved = makeItem(QStringLiteral("saved"));
    return t.insert(saved).ok() && t.close().ok() ? 0 : 1;
}

const QString readOnlyMedium = QStringLiteral(
    "%1 may only be read: the file system it is on is mounted read-only, so nothing can be saved in it, whatever its "
    "permissions. Copy its folder %2 to a folder you may write in and use the copy (for a catalogue: choose the copy "
    "as the data path), or have the medium mounted writable.");

} // namespace

QString TestStoreOpen::makeItems(const QString &stored)
{
    StoreTable maker(&itemsDef());
    Record kept = makeItem(QStringLiteral("kept"));
    if (!maker.create(stored, "Items").ok() || !maker.open(stored, "Items").ok() || !maker.insert(kept).ok())
        return {};
    return StoreTable::resolvedPath(stored);
}

void TestStoreOpen::missingFile_data()
{
    QTest::addColumn<bool>("create");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("step");
    QTest::newRow("created") << true << 0 << int(StoreOpenStep::OpenCreated);
    QTest::newRow("not created") << false << int(StoreCode::FileNotFound) << int(StoreOpenStep::Open);
}

void TestStoreOpen::missingFile()
{
    QFETCH(bool, create);
    QFETCH(int, code);
    QFETCH(int, step);
    StoreTable t(&itemsDef());
    StoreOpenPlan plan;
    plan.create = create;
    const StoreOpenResult r = openStoreTable(t, name(), "Items", plan);
    QCOMPARE(r.error.code, code);
    QCOMPARE(int(r.step), step);
    QCOMPARE(t.isOpen(), create);
}

void TestStoreOpen::keysNeedRebuilding_data()
{
    QTest::addColumn<bool>("rebuild");
    QTest::addColumn<int>("code");
    QTest::newRow("rebuilt") << true << 0;
    QTest::newRow("declined") << false << int(StoreCode::KeysNeedRebuilding);
}

void TestStoreOpen::keysNeedRebuilding()
{
    QFETCH(bool, rebuild);
    QFETCH(int, code);
    StoreTable maker(&itemsDef());
    QVERIFY(maker.create(name(), "Items").ok());
    TableDef changed = itemsDef();
    changed.keys[ITM::BYNAME].noCase = false;
    StoreTable t(&changed);
    int asked = 0;
    StoreOpenPlan plan;
    plan.confirmRebuild = [&](const StoreError &e) {
        ++asked;
        return e.code == StoreCode::KeysNeedRebuilding && rebuild;
    };
    const StoreOpenResult r = openStoreTable(t, name(), "Items", plan);
    QCOMPARE(asked, 1);
    QCOMPARE(r.error.code, code);
    QCOMPARE(t.isOpen(), rebuild);
    if (!rebuild)
        QCOMPARE(r.step, StoreOpenStep::RebuildDeclined);
    QVERIFY(t.close().ok());
    QCOMPARE(t.open(name(), "Items").code, code); // rebuilt keys stay rebuilt
}

void TestStoreOpen::refusedOpenSettlesWhileTheEventLoopRuns()
{
    StoreTable holder(&itemsDef());
    QVERIFY(holder.create(name(), "Items").ok());
    QVERIFY(holder.open(name(), "Items", OpenMode::Exclusive).ok());
    StoreTable t(&itemsDef());
    StoreOpenPlan plan;
    QCOMPARE(openStoreTable(t, name(), "Items", plan).error.code, int(StoreCode::AccessDenied)); // no retry

    // The holder lets go from a timer, which only runs if the wait keeps the
    // event loop going; a second open of the same table from inside the
    // wait is refused rather than opened under the first.
    StoreError nested;
    QTimer::singleShot(20, this, [&] {
        nested = openStoreTable(t, name(), "Items", plan).error;
        (void)holder.close(); // it holds no bulk write
    });
    plan.retryWaitMs = 300; // its timer is due after the holder's
    const StoreOpenResult r = openStoreTable(t, name(), "Items", plan);
    QCOMPARE(nested.code, int(StoreCode::FileLocked));
    QCOMPARE(r.error.code, 0);
    QVERIFY(t.isOpen());
}

void TestStoreOpen::onlyReadableSaidAtTheOpen_data()
{
    QTest::addColumn<int>("fileMode");
    QTest::addColumn<int>("folderMode");
    QTest::addColumn<int>("openMode");
    QTest::addColumn<bool>("readOnlyMount"); // the data folder on a file system mounted read-only
    QTest::addColumn<QString>("told");       // empty: opened
    const QString file = QStringLiteral("%1 may only be read by you: it belongs to root, and its permissions "
                                        "(rw-r--r--) do not let you write it, so nothing can be saved in it. Have "
                                        "root or an administrator let you write it.");
    const QString folder = QStringLiteral("%1 may only be read by you: you may not make files in its folder %2, "
                                          "where a save makes its journal");
    const int rw = OpenMode::SharedReadWrite;
    QTest::newRow("a file the user may only read") << 0644 << 0777 << rw << false << file;
    QTest::newRow("a folder the user may not write in") << 0666 << 0755 << rw << false << folder;
    QTest::newRow("a file the user may only read, opened to read")
        << 0644 << 0755 << int(OpenMode::SharedRead) << false << QString();
    QTest::newRow("a file and folder the user may write") << 0666 << 0777 << rw << false << QString();
    QTest::newRow("a file and folder the user may write, on a file system mounted read-only")
        << 0666 << 0777 << rw << true << readOnlyMedium;
    QTest::newRow("a file the user may only read, on a file system mounted read-only")
        << 0644 << 0777 << rw << true << readOnlyMedium;
    QTest::newRow("on a file system mounted read-only, opened to read")
        << 0666 << 0777 << int(OpenMode::SharedRead) << true << QString();
}

// A data file the user may read but save nothing in (the file or its
// folder refuses the user's writes) is refused when it is opened to write,
// saying why and what to do, rather than at the first save; opened to read
// it opens.
void TestStoreOpen::onlyReadableSaidAtTheOpen()
{
    QFETCH(int, fileMode);
    QFETCH(int, folderMode);
    QFETCH(int, openMode);
    QFETCH(bool, readOnlyMount);
    QFETCH(QString, told);
    if (::geteuid() != 0)
        QSKIP("Only the superuser can act as another user.");
    const QString folder = m_dir->filePath("data"), stored = folder + "/items", path = StoreTable::resolvedPath(stored);
    QVERIFY(QDir().mkdir(folder));
    {
        StoreTable maker(&itemsDef());
        QVERIFY(maker.create(stored, "Items").ok());
        QVERIFY(maker.open(stored, "Items").ok()); // its lock file, as any earlier open leaves it
    }
    QCOMPARE(::chmod(QFile::encodeName(m_dir->path()).constData(), 0755), 0);
    QCOMPARE(::chmod(QFile::encodeName(folder).constData(), mode_t(folderMode)), 0);
    QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode_t(fileMode)), 0);
    QCOMPARE(::chmod(QFile::encodeName(path + ".lck").constData(), 0666), 0);
    const QString expected = told.arg(path, folder);
    // Another user (the superuser may write any file).
    const int code = runInChild([&] {
        if (readOnlyMount && !mountReadOnly(folder))
            return CannotMount;
        if (::setresgid(65534, 65534, 65534) != 0 || ::setresuid(65534, 65534, 65534) != 0)
            return 10;
        StoreTable t(&itemsDef());
        StoreOpenPlan plan;
        plan.mode = openMode;
        const StoreOpenResult r = openStoreTable(t, stored, "Items", plan);
        if (expected.isEmpty())
            return r.ok() ? 0 : 1;
        return r.error.code == StoreCode::AccessDenied && r.error.detail.startsWith(expected) ? 0 : 2;
    });
    if (code == CannotMount)
        QSKIP("No file system can be mounted here.");
    QCOMPARE(code, 0);
}

void TestStoreOpen::readOnlyMediumAdviceFollowed_data()
{
    QTest::addColumn<bool>("remount"); // else copied
    QTest::newRow("the medium mounted writable") << true;
    QTest::newRow("the folder copied to one the user may write in") << false;
}

// A catalogue on a read-only medium, opened to save by its owner, is
// refused saying so; what the message advises makes it one to save in.
void TestStoreOpen::readOnlyMediumAdviceFollowed()
{
    QFETCH(bool, remount);
    const QString folder = m_dir->filePath("medium"), stored = folder + "/items";
    QVERIFY(QDir().mkdir(folder));
    const QString path = makeItems(stored);
    QVERIFY(!path.isEmpty());
    const QString copy = m_dir->filePath("copy");
    const int code = runInChild([&] {
        if (!mountReadOnly(folder))
            return CannotMount;
        StoreTable t(&itemsDef());
        StoreOpenPlan plan;
        const StoreOpenResult r = openStoreTable(t, stored, "Items", plan);
        if (r.error.code != StoreCode::AccessDenied || r.error.detail != readOnlyMedium.arg(path, folder))
            return 2;
        if (remount) {
            const QByteArray f = QFile::encodeName(folder);
            if (::mount(nullptr, f.constData(), nullptr, MS_REMOUNT | MS_BIND, nullptr) != 0)
                return 3;
            return savesIn(stored) == 0 ? 0 : 4;
        }
        if (!QDir().mkdir(copy) || !QFile::copy(path, copy + "/items.tps"))
            return 5;
        return savesIn(copy + "/items") == 0 ? 0 : 6;
    });
    if (code == CannotMount)
        QSKIP("No file system can be mounted here.");
    QCOMPARE(code, 0);
    // What was saved after the remedy is there for the next open.
    StoreTable t(&itemsDef());
    QVERIFY(t.open(remount ? stored : copy + "/items", "Items").ok());
    QCOMPARE(t.records().valueOr(-1), 2);
}

QTEST_GUILESS_MAIN(TestStoreOpen)
#include "tst_storeopen.moc"

#include "pausedchild.h"
#include "runtime/sidefiles.h"
#include "runtime/storecursor.h"
#include "runtime/storetable.h"
#include "support_share.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <cstddef>
#include <fcntl.h>
#include <iterator>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sqlite3.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

// What the rule for the names beside a data file does besides refusing: a
// journal that holds the undo of a save cut short is put back, never
// advised away; a reader's log and its shared memory keep no writer out; a
// lock file counts only from one who may read the data file, and a file
// system without locks is said.
class TestBesideFiles : public QObject
{
    Q_OBJECT
private slots:
    void init() { m_dir = std::make_unique<QTemporaryDir>(); }
    void hotJournalIsNeverAdvisedAway_data();
    void hotJournalIsNeverAdvisedAway();
    void readerOfALogLeavesNothingInTheWay();
    void twoWritersAtAReadersLeftover();
    void secondReaderAtAReadersLeftover();
    void turnAtALeftoverHeldLong();
    void logInUseWithASecondName();
    void lockFileOfAReader_data();
    void lockFileOfAReader();
    void fileSystemWithoutLocksIsSaid();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

namespace {

// The data file `name` in write-ahead-log mode, with three records, in
// `folder` (made in `parent`), which the members of nogroup share.
bool madeInGroupFolder(const QString &parent, const QString &folder, const QString &name)
{
    if (!QDir().mkdir(folder) || ::chmod(QFile::encodeName(parent).constData(), 0755) != 0
        || ::chown(QFile::encodeName(folder).constData(), 0, NoGroup) != 0
        || ::chmod(QFile::encodeName(folder).constData(), 02770) != 0 || !madeWithItems(name, 3))
        return false;
    SqliteDb db;
    return db.open(StoreTable::resolvedPath(name), false) == SQLITE_OK
           && db.exec("PRAGMA journal_mode = WAL") == SQLITE_OK;
}

// Reads the data file `name` made by madeInGroupFolder() as the member,
// who may only read it, leaving what a read leaves beside it: 0 when its
// three records were read.
int readByMember(const QString &name)
{
    return runInChild([&] {
        if (!becomeUser(Member, NoGroup))
            return 10;
        StoreTable t(&itemsDef());
        return t.open(name, "Items", OpenMode::SharedRead).ok() && t.records().valueOr(-1) == 3 ? 0 : 1;
    });
}

// The data file `name` made by madeInGroupFolder(), nobody's, which the
// member may only read, with the shared memory the member's read leaves
// beside it: true when it is there.
bool withMembersLeftover(const QString &parent, const QString &folder, const QString &name)
{
    const QByteArray path = QFile::encodeName(StoreTable::resolvedPath(name));
    return madeInGroupFolder(parent, folder, name) && ::chown(path.constData(), Nobody, NoGroup) == 0
           && ::chmod(path.constData(), 0644) == 0 && ::chown((path + ".lck").constData(), Nobody, NoGroup) == 0
           && readByMember(name) == 0 && QFileInfo(QFile::decodeName(path + "-shm")).ownerId() == Member;
}

// Has the writer `self` stand at 'r' just before it removes a reader's
// leftover shared memory, with the turn at it held.
void pauseAtRemovalOfLeftover(PausedChild &self)
{
    leftoverRemovalHook() = [&self](const QString &side) {
        if (side.endsWith(QLatin1String("-shm")))
            self.pause('r');
    };
}

} // namespace

void TestBesideFiles::hotJournalIsNeverAdvisedAway_data()
{
    QTest::addColumn<QString>("whose");
    QTest::newRow("the user's own, with a second name") << "own";
    QTest::newRow("of a writer the user database does not list") << "unlisted";
    QTest::newRow("of a user known to be no writer, in a folder anyone may write in") << "no writer";
}

// A journal whose header says a save was cut short holds its undo, and is
// never said to be removable where it may be one: the user's own with a
// second name as well (a hard-link copy of the folder) is rolled back
// through a copy with one name, the other name keeping every byte; one of
// a writer the rule cannot tell to be one (a group the kernel alone gives)
// is refused, named with its owner, who is to open the file once to put it
// back, and once that owner has, every record reads whole. One of a user
// the system knows may not write the file is no undo of any save of it
// (here, a journal of another file, whose pages would forge the records):
// it is said to be none, to be removed by its owner or an administrator,
// and once an administrator has, every record reads as it was.
void TestBesideFiles::hotJournalIsNeverAdvisedAway()
{
    QFETCH(QString, whose);
    if (whose != u"own" && ::geteuid() != 0)
        QSKIP("Only the superuser can act as another user.");
    const QString name = m_dir->filePath("Products"), path = StoreTable::resolvedPath(name);
    const QString journal = path + "-journal", other = m_dir->filePath("elsewhere-journal");
    QVERIFY(madeWithItems(name, 20));
    const auto allThere = [&](StoreTable &t) {
        StoreCursor c(t, ITM::BYNAME);
        Record r;
        QStringList names;
        while (c.next(r))
            names << r.text(ITM::Name);
        return c.error().ok() && names.size() == 20 && names.first() == u"item 0";
    };
    if (whose == u"no writer") {
        QCOMPARE(::chmod(QFile::encodeName(m_dir->path()).constData(), 01777), 0);
        const QString forged = StoreTable::resolvedPath(m_dir->filePath("Forged"));
        QVERIFY(QFile::copy(path, forged));
        {
            SqliteDb db;
            QCOMPARE(db.open(forged, false), SQLITE_OK);
            QCOMPARE(db.exec("UPDATE \"Items\" SET \"Name\" = 'forged'"), SQLITE_OK);
        }
        QCOMPARE(endedWithoutClosing(forged, SpilledDeletion), 0);
        QVERIFY(QFile::rename(forged + "-journal", journal));
        QCOMPARE(::chown(QFile::encodeName(journal).constData(), Nobody, NoGroup), 0);
        {
            StoreTable t(&itemsDef());
            const StoreError e = t.open(name, "Items");
            QVERIFY(!e.ok());
            QVERIFY2(e.detail.contains(QStringLiteral("%1 belongs to nobody, who may not write %2; it holds no undo of "
                                                      "a save of %2")
                                           .arg(journal, path)),
                     qPrintable(e.detail));
            QVERIFY2(e.detail.contains("Have nobody or an administrator remove " + journal + '.'),
                     qPrintable(e.detail));
        }
        QVERIFY(QFile::remove(journal)); // by an administrator
        StoreTable t(&itemsDef());
        QVERIFY(t.open(name, "Items").ok());
        QVERIFY(allThere(t));
        return;
    }
    QCOMPARE(endedWithoutClosing(path, SpilledDeletion), 0);
    const QByteArray undo = bytesOf(journal);
    QVERIFY(undo.startsWith(QByteArray::fromHex("d9d505f920a163d7")));
    if (whose == u"own") {
        QCOMPARE(::link(QFile::encodeName(journal).constData(), QFile::encodeName(other).constData()), 0);
        StoreTable t(&itemsDef());
        const StoreError e = t.open(name, "Items");
        QVERIFY2(e.ok(), qPrintable(e.message()));
        QVERIFY(allThere(t));
        QVERIFY(!QFileInfo::exists(journal));
        QCOMPARE(bytesOf(other), undo);
        return;
    }
    const QByteArray folder = QFile::encodeName(m_dir->path()), data = QFile::encodeName(path);
    QCOMPARE(::chown(folder.constData(), 0, NoGroup), 0);
    QCOMPARE(::chmod(folder.constData(), 0770), 0);
    QCOMPARE(::chown(data.constData(), 0, NoGroup), 0);
    QCOMPARE(::chmod(data.constData(), 0664), 0);
    QCOMPARE(::chown(QFile::encodeName(journal).constData(), Unlisted, NoGroup), 0);
    const QByteArray before = bytesOf(path);
    {
        StoreTable t(&itemsDef());
        const StoreError e = t.open(name, "Items");
        QVERIFY(!e.ok());
        QVERIFY2(e.detail.contains(QStringLiteral("%1 holds the undo of an interrupted save of %2 (it belongs to %3)")
                                       .arg(journal, path)
                                       .arg(Unlisted)),
                 qPrintable(e.detail));
        QVERIFY2(e.detail.contains(QStringLiteral("If %1 may write %2, %1 should open %2 once to put it back; if not, "
                                                  "it is no undo of %2")
                                       .arg(Unlisted)
                                       .arg(path)),
                 qPrintable(e.detail));
    }
    QCOMPARE(bytesOf(path), before);
    QCOMPARE(bytesOf(journal), undo);
    // Its owner opens the file (to read, even): the save is undone.
    const int code = runInChild([&] {
        if (!becomeUser(Unlisted, NoGroup))
            return 10;
        StoreTable t(&itemsDef());
        if (!t.open(name, "Items", OpenMode::SharedRead).ok())
            return 1;
        return allThere(t) ? 0 : 2;
    });
    QCOMPARE(code, 0);
    QVERIFY(!QFileInfo::exists(journal));
    StoreTable t(&itemsDef());
    QVERIFY(t.open(name, "Items").ok());
    QVERIFY(allThere(t));
}

// A data file in write-ahead-log mode in a group's folder, its owner's,
// which a member may only read: the member's open to save is refused
// before anything is read, and leaves nothing beside the file; the
// member's read leaves an empty log and its shared memory, which hold
// nothing to replay and do not keep the owner from saving.
void TestBesideFiles::readerOfALogLeavesNothingInTheWay()
{
    if (::geteuid() != 0)
        QSKIP("Only the superuser can act as two other users.");
    const QString folder = m_dir->filePath("shared"), name = folder + "/Products";
    const QString path = StoreTable::resolvedPath(name), wal = path + "-wal", shm = path + "-shm";
    QVERIFY(madeInGroupFolder(m_dir->path(), folder, name));
    QVERIFY(!QFileInfo::exists(wal));
    QCOMPARE(::chown(QFile::encodeName(path).constData(), Nobody, NoGroup), 0);
    QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0644), 0);
    QVERIFY(QFile::remove(path + ".lck")); // the member makes it, for both

    const int refused = runInChild([&] {
        if (!becomeUser(Member, NoGroup))
            return 10;
        StoreTable t(&itemsDef());
        const StoreError e = t.open(name, "Items");
        if (e.code != StoreCode::AccessDenied || !e.detail.startsWith(path + " may only be read by you"))
            return 1;
        return QFileInfo::exists(wal) || QFileInfo::exists(shm) ? 2 : 0;
    });
    QCOMPARE(refused, 0);
    QCOMPARE(readByMember(name), 0);
    QCOMPARE(QFileInfo(wal).ownerId(), Member);
    QCOMPARE(QFileInfo(wal).size(), 0);
    const int saved = runInChild([&] {
        if (!becomeUser(Nobody, NoGroup))
            return 10;
        StoreTable t(&itemsDef());
        if (!t.open(name, "Items").ok())
            return 1;
        Record r = makeItem("four", "4");
        return t.insert(r).ok() && t.records().valueOr(-1) == 4 ? 0 : 2;
    });
    QCOMPARE(saved, 0);
    StoreTable t(&itemsDef());
    QVERIFY(t.open(name, "Items", OpenMode::SharedRead).ok());
    QCOMPARE(t.records().valueOr(-1), 4);
}

// Two writers that open the file at nearly the same moment meet the
// reader's leftover shared memory of its log: the first is held at its
// removal while the second opens. They take turns at it, so that both
// work on one shared memory, and once both are open and save at the same
// time, every record each says it saved is in the file.
void TestBesideFiles::twoWritersAtAReadersLeftover()
{
    if (::geteuid() != 0)
        QSKIP("Only the superuser can act as two other users.");
    const QString folder = m_dir->filePath("shared"), name = folder + "/Products";
    const QString path = StoreTable::resolvedPath(name);
    QVERIFY(withMembersLeftover(m_dir->path(), folder, name));

    constexpr int Each = 300;
    const auto writer = [&](PausedChild &self, const char *label, bool held) {
        if (!becomeUser(Nobody, NoGroup))
            return 10;
        if (held)
            pauseAtRemovalOfLeftover(self);
        StoreTable t(&itemsDef());
        if (!t.open(name, "Items").ok())
            return 1;
        self.pause('o');
        for (int i = 0; i < Each; ++i) {
            Record r = makeItem(QStringLiteral("%1 %2").arg(QLatin1String(label)).arg(i),
                                QStringLiteral("%1%2").arg(QLatin1Char(label[0])).arg(i));
            if (!t.insert(r).ok())
                return 2;
        }
        return 0;
    };
    PausedChild first([&](PausedChild &self) { return writer(self, "first", true); });
    QVERIFY(first.started());
    QCOMPARE(first.waitPaused(), 'r');
    PausedChild second([&](PausedChild &self) { return writer(self, "second", false); });
    QVERIFY(second.started());
    QThread::msleep(500); // the second meets the leftover meanwhile
    first.go();
    // Both open, then both save at once.
    QCOMPARE(first.waitPaused(), 'o');
    QCOMPARE(second.waitPaused(), 'o');
    first.go();
    second.go();
    QCOMPARE(first.finish(), 0);
    QCOMPARE(second.finish(), 0);

    SqliteDb db;
    QCOMPARE(db.open(path, false), SQLITE_OK);
    QCOMPARE(db.queryInt("SELECT count(*) FROM pragma_integrity_check WHERE integrity_check <> 'ok'"), qint64(0));
    for (const char *label : {"first", "second"})
        QCOMPARE(db.queryInt(
                     (QByteArray("SELECT count(*) FROM \"Items\" WHERE \"Name\" LIKE '") + label + " %'").constData()),
                 qint64(Each));
}

// A second reader, who may not write the lock file either, meets the
// first reader's leftover log and shared memory: it takes a reader's turn
// at them and reads every record; a save after both finds nothing in the
// way.
void TestBesideFiles::secondReaderAtAReadersLeftover()
{
    if (::geteuid() != 0)
        QSKIP("Only the superuser can act as two other users.");
    const QString folder = m_dir->filePath("shared"), name = folder + "/Products";
    const QString path = StoreTable::resolvedPath(name), shm = path + "-shm";
    QVERIFY(madeInGroupFolder(m_dir->path(), folder, name));
    // The owner is of no group of the readers': the lock file the member
    // makes lets them both only read it.
    QCOMPARE(::chown(QFile::encodeName(path).constData(), Daemon, NoGroup), 0);
    QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0644), 0);
    QVERIFY(QFile::remove(path + ".lck"));
    QCOMPARE(readByMember(name), 0);
    QCOMPARE(QFileInfo(shm).ownerId(), Member);
    const int read = runInChild([&] {
        if (!becomeUser(Nobody, NoGroup))
            return 10;
        StoreTable t(&itemsDef());
        const StoreError e = t.open(name, "Items", OpenMode::SharedRead);
        if (!e.ok()) {
            qWarning("%s", qPrintable(e.detail));
            return 1;
        }
        return t.records().valueOr(-1) == 3 ? 0 : 2;
    });
    QCOMPARE(read, 0);
    StoreTable t(&itemsDef());
    QVERIFY(t.open(name, "Items").ok());
    Record r = makeItem("four", "4");
    QVERIFY(t.insert(r).ok());
    QCOMPARE(t.records().valueOr(-1), 4);
}

// A writer held at a reader's leftover far longer than another waits for
// its turn there: the other's open is refused, naming the lock file and the
// program that holds it; once that program has gone on, the open tried
// again, as the words say, works.
void TestBesideFiles::turnAtALeftoverHeldLong()
{
    if (::geteuid() != 0)
        QSKIP("Only the superuser can act as two other users.");
    const QString folder = m_dir->filePath("shared"), name = folder + "/Products";
    const QString path = StoreTable::resolvedPath(name);
    QVERIFY(withMembersLeftover(m_dir->path(), folder, name));
    PausedChild held([&](PausedChild &self) {
        if (!becomeUser(Nobody, NoGroup))
            return 10;
        pauseAtRemovalOfLeftover(self);
        StoreTable t(&itemsDef());
        return t.open(name, "Items").ok() ? 0 : 1;
    });
    QVERIFY(held.started());
    QCOMPARE(held.waitPaused(), 'r');
    StoreTable t(&itemsDef());
    const StoreError e = t.open(name, "Items");
    QVERIFY(!e.ok());
    QVERIFY2(e.detail.contains(QStringLiteral("%1 is held by ").arg(path + ".lck"))
                 && e.detail.contains(QRegularExpression(QStringLiteral("\\(process [0-9]+ of nobody\\)")))
                 && e.detail.endsWith("try again once it has."),
             qPrintable(e.detail));
    held.go();
    QCOMPARE(held.finish(), 0);
    QVERIFY(t.open(name, "Items").ok());
    QCOMPARE(t.records().valueOr(-1), 3);
}

// The user's own log with a second name as well (a hard-link copy of the
// folder), in use by another program that writes it where it stands: no
// copy is put in its place, which would part the two; the open is refused
// until that program has closed the file.
void TestBesideFiles::logInUseWithASecondName()
{
    const QString name = m_dir->filePath("Products"), path = StoreTable::resolvedPath(name);
    const QString wal = path + "-wal", other = m_dir->filePath("elsewhere-wal");
    QVERIFY(madeWithItems(name, 3));
    int ready[2], done[2];
    QVERIFY(::pipe(ready) == 0 && ::pipe(done) == 0);
    const pid_t writer = ::fork();
    QVERIFY(writer >= 0);
    if (writer == 0) {
        ::close(ready[0]);
        ::close(done[1]);
        SqliteDb db;
        const bool wrote = db.open(path, false) == SQLITE_OK
                           && db.exec("PRAGMA journal_mode = WAL; PRAGMA wal_autocheckpoint = 0; CREATE TABLE "
                                      "extra(x); INSERT INTO extra VALUES(1);")
                                  == SQLITE_OK;
        char c = wrote ? 'y' : 'n';
        (void)!::write(ready[1], &c, 1);
        (void)!::read(done[0], &c, 1); // until the test is done
        ::_exit(0);
    }
    ::close(ready[1]);
    ::close(done[0]);
    char wrote = 0;
    const bool started = ::read(ready[0], &wrote, 1) == 1 && wrote == 'y';
    const auto ended = qScopeGuard([&] {
        ::close(done[1]);
        ::close(ready[0]);
        (void)::waitpid(writer, nullptr, 0);
    });
    QVERIFY(started);
    QVERIFY(QFileInfo(wal).size() > 32);
    QCOMPARE(::link(QFile::encodeName(wal).constData(), QFile::encodeName(other).constData()), 0);
    StoreTable t(&itemsDef());
    const StoreError e = t.open(name, "Items", OpenMode::SharedRead);
    QVERIFY(!e.ok());
    QVERIFY2(e.detail.contains(QStringLiteral("%1 has other names as well, which may be another file's, and is in use "
                                              "now")
                                   .arg(wal)),
             qPrintable(e.detail));
    struct stat st = {};
    QCOMPARE(::lstat(QFile::encodeName(wal).constData(), &st), 0);
    QCOMPARE(st.st_nlink, nlink_t(2));
}

void TestBesideFiles::lockFileOfAReader_data()
{
    QTest::addColumn<int>("dataMode"); // of the data file, the superuser's
    QTest::addColumn<bool>("serves");
    QTest::newRow("of someone who may read the data file") << 0644 << true;
    QTest::newRow("of someone who may not read the data file") << 0640 << false;
}

// A lock file counts only where its owner may read the data file: another
// user who may not read it could hold its users off through it. Such a
// lock file is refused, named with its owner.
void TestBesideFiles::lockFileOfAReader()
{
    QFETCH(int, dataMode);
    QFETCH(bool, serves);
    if (::geteuid() != 0)
        QSKIP("Only the superuser can give a file to another user.");
    const QString name = m_dir->filePath("Products"), path = StoreTable::resolvedPath(name), lock = path + ".lck";
    StoreTable t(&itemsDef());
    QVERIFY(t.create(name, "Items").ok());
    QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode_t(dataMode)), 0);
    QVERIFY(plant(lock, "others file", QString(), QString()));
    const StoreError e = t.open(name, "Items");
    if (serves) {
        QVERIFY2(e.ok(), qPrintable(e.message()));
        return;
    }
    QVERIFY(!e.ok());
    QVERIFY2(
        e.detail.contains(QStringLiteral("%1 belongs to nobody, who may not read %2; it was not used").arg(lock, path)),
        qPrintable(e.detail));
    QVERIFY2(e.detail.contains("Have nobody or an administrator remove " + lock + '.'), qPrintable(e.detail));
}

// A file system that takes no locks (a network share without a lock
// service): the open says so, naming the lock file, and does not go on
// without a lock. The kernel is made to answer every lock of a lock file
// as such a file system does (ENOLCK), in a child of the test.
void TestBesideFiles::fileSystemWithoutLocksIsSaid()
{
    const QString name = m_dir->filePath("Products"), path = StoreTable::resolvedPath(name);
    {
        StoreTable t(&itemsDef());
        QVERIFY(t.create(name, "Items").ok());
    }
    const int code = runInChild([&] {
        struct sock_filter noLocks[] = {
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr)),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_fcntl, 0, 3),
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, args[1])),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, F_OFD_SETLK, 0, 1),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ENOLCK),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        };
        struct sock_fprog program = {static_cast<unsigned short>(std::size(noLocks)), noLocks};
        if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0
            || ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0)
            return 10;
        StoreTable t(&itemsDef());
        const StoreError e = t.open(name, "Items");
        const QString said
            = QStringLiteral("%1.lck cannot be locked: the file system it lies on takes no locks").arg(path);
        return !e.ok() && e.detail.startsWith(said) && !t.isOpen() ? 0 : 1;
    });
    QCOMPARE(code, 0);
}

QTEST_GUILESS_MAIN(TestBesideFiles)
#include "tst_besidefiles.moc"

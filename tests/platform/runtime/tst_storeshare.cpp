#include "childrun.h"
#include "filebytes.h"
#include "otheruser.h"
#include "runtime/filereplace.h"
#include "runtime/regularfile.h"
#include "runtime/sqlitedb.h"
#include "runtime/storecursor.h"
#include "runtime/storetable.h"
#include "support_items.h"
#include "support_share.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <cstddef>
#include <fcntl.h>
#include <grp.h>
#include <iterator>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sqlite3.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

// Two programs (and two users) on one data file: open modes hold between
// processes and end with the holder, however it ends; a writer that dies
// inside a transaction leaves the committed records intact; what SQLite
// and the store open beside the file keeps the one rule for such names
// at every open; the members of a group share the files they make.
class TestStoreShare : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void exclusiveOpenAgainstOtherProgram_data();
    void exclusiveOpenAgainstOtherProgram();
    void writerKilledInTransaction();
    void namesBesideTheFile_data();
    void namesBesideTheFile();
    void sharedMemoryOfALog_data();
    void sharedMemoryOfALog();
    void journalOfAWriterOnly_data();
    void journalOfAWriterOnly();
    void modesOfTheFilesMade_data();
    void modesOfTheFilesMade();
    void membersOfAGroupSaveInTurn_data();
    void membersOfAGroupSaveInTurn();

private:
    // Starts the holder and waits for its first line.
    QString startHolder(QProcess &p, const QStringList &args);
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestStoreShare::init() { m_dir = std::make_unique<QTemporaryDir>(); }

namespace {

// While it lives, SQLite's look for a rollback journal finds one whether
// it is there or not, as when a journal is removed between SQLite's look
// and its open.
class JournalsSeen
{
public:
    JournalsSeen()
        : m_files(sqlite3_vfs_find("unix"))
    {
        s_stat = reinterpret_cast<Stat>(m_files->xGetSystemCall(m_files, "stat"));
        m_files->xSetSystemCall(m_files, "stat", reinterpret_cast<sqlite3_syscall_ptr>(lookedAt));
    }
    ~JournalsSeen() { m_files->xSetSystemCall(m_files, "stat", reinterpret_cast<sqlite3_syscall_ptr>(s_stat)); }
    JournalsSeen(const JournalsSeen &) = delete;
    JournalsSeen &operator=(const JournalsSeen &) = delete;

private:
    using Stat = int (*)(const char *, struct stat *);
    static int lookedAt(const char *path, struct stat *st)
    {
        if (!QByteArray(path).endsWith("-journal"))
            return s_stat(path, st);
        *st = {};
        st->st_mode = S_IFREG | 0644;
        st->st_size = 512;
        return 0;
    }
    static inline Stat s_stat = nullptr;
    sqlite3_vfs *m_files;
};

} // namespace

QString TestStoreShare::startHolder(QProcess &p, const QStringList &args)
{
    p.start(QStringLiteral(STORE_HOLDER), args);
    if (!p.waitForStarted(10000))
        return QString();
    while (!p.canReadLine()) {
        if (!p.waitForReadyRead(20000))
            return QString();
    }
    return QString::fromLatin1(p.readLine()).trimmed();
}

void TestStoreShare::exclusiveOpenAgainstOtherProgram_data()
{
    QTest::addColumn<int>("holderMode");
    QTest::addColumn<int>("ourMode");
    QTest::addColumn<int>("whileHeld");
    QTest::addColumn<bool>("kill");
    QTest::newRow("shared holder, maintenance, closes") << 0x42 << 0x12 << 5 << false;
    QTest::newRow("shared holder, maintenance, killed") << 0x42 << 0x12 << 5 << true;
    QTest::newRow("reading holder, maintenance") << 0x40 << 0x12 << 5 << true;
    QTest::newRow("maintenance holder, window") << 0x12 << 0x42 << 5 << false;
    QTest::newRow("maintenance holder, info, killed") << 0x12 << 0x40 << 5 << true;
    QTest::newRow("both shared") << 0x42 << 0x42 << 0 << false;
}

void TestStoreShare::exclusiveOpenAgainstOtherProgram()
{
    QFETCH(int, holderMode);
    QFETCH(int, ourMode);
    QFETCH(int, whileHeld);
    QFETCH(bool, kill);
    const QString name = m_dir->filePath("Products");
    StoreTable t(&itemsDef());
    QVERIFY(t.create(name, "Items").ok());

    QProcess holder;
    QCOMPARE(startHolder(holder, {"hold", name, QString::number(holderMode)}), QString("ready 0"));
    const StoreError e = t.open(name, "Items", ourMode);
    QCOMPARE(e.code, whileHeld);
    // A refusal names the lock file and the program that holds it.
    if (whileHeld != 0)
        QVERIFY2(e.detail.contains(QStringLiteral("%1.lck is held by store_holder (process %2 of %3)")
                                       .arg(StoreTable::resolvedPath(name))
                                       .arg(holder.processId())
                                       .arg(ownerName(::geteuid()))),
                 qPrintable(e.detail));
    QVERIFY(t.close().ok());
    if (kill) {
        holder.kill(); // SIGKILL: no chance to clean up
    } else {
        holder.write("close\n");
        holder.closeWriteChannel();
    }
    QVERIFY(holder.waitForFinished(20000));
    QCOMPARE(t.open(name, "Items", OpenMode::Exclusive).code, 0);
}

void TestStoreShare::namesBesideTheFile_data()
{
    QTest::addColumn<QString>("end"); // of the name beside the data file
    QTest::addColumn<QString>("kind");
    // Put there between two transactions of the open table (before the
    // second save, and another table's open, of the file), else before the
    // open.
    QTest::addColumn<bool>("between");
    QTest::addColumn<QString>("told"); // what the failure says ("%1": the name); empty: nothing fails
    // Once it is gone, SQLite finds a journal that is gone again when it
    // opens it (a fellow writer's, removed between the two).
    QTest::addColumn<bool>("thenGone");
    const std::pair<const char *, const char *> kinds[] = {
        {"fifo", "%1 is a named pipe (FIFO), not a file"},
        {"link", "%1 is a symbolic link, not a file"},
        {"dangling link", "%1 is a symbolic link, not a file"},
        {"hard link", "%1 has other names as well, which may be another file's"},
        {"folder", "%1 is a folder, not a file"},
        {"others file", "%1 belongs to nobody, who may not write "},
    };
    for (const QString end : {"-journal", "-wal", "-shm", ".lck"}) {
        for (const auto &[kind, told] : kinds) {
            for (const bool between : {false, true}) {
                QString said = QString::fromLatin1(told);
                // Readers take locks too: the lock file of anyone who may
                // read the data file serves; the shared memory of a log of
                // such a reader holds nothing to replay, and is made again
                // as the user's own when it is used.
                if ((end == ".lck" || end == "-shm") && qstrcmp(kind, "others file") == 0)
                    said.clear();
                // Only a write-ahead log's readers open its shared memory;
                // SQLite looks for a log through links, and finds none
                // behind a dangling one.
                if (between && (end == "-shm" || (end == "-wal" && qstrcmp(kind, "dangling link") == 0)))
                    said.clear();
                QTest::addRow("%s: %s, %s", qPrintable(end), kind,
                              between ? "between two transactions" : "before the open")
                    << end << QString::fromLatin1(kind) << between << said << false;
            }
        }
    }
    QTest::newRow("-journal: folder, between two transactions, then a journal gone at its open")
        << "-journal"
        << "folder" << true << "%1 is a folder, not a file" << true;
}

// What stands under a name that SQLite (the journal, the write-ahead log
// and its shared memory) or the store (the lock file) opens beside the
// data file: anything but a regular file with one name, or a file of
// another user who may not write the data file, fails the open or the
// transaction at once, naming it, its owner and what to do; nothing waits,
// no file of the user's elsewhere changes, nothing is made through a link,
// and once it is gone the table is used as before, no record lost. A
// later failure of another kind is said in its own words.
void TestStoreShare::namesBesideTheFile()
{
    QFETCH(QString, end);
    QFETCH(QString, kind);
    QFETCH(bool, between);
    QFETCH(QString, told);
    QFETCH(bool, thenGone);
    if (kind == u"others file" && ::geteuid() != 0)
        QSKIP("Only the superuser can give a file to another user.");
    const QString name = m_dir->filePath("Products"), notes = m_dir->filePath("notes.txt");
    const QString missing = m_dir->filePath("made");
    QVERIFY(put(notes, "my notes"));
    StoreTable t(&itemsDef());
    QVERIFY(t.create(name, "Items").ok());
    const QString beside = StoreTable::resolvedPath(name) + end;
    StoreError e;
    bool secondSaved = false;
    StoreTable other(&itemsDef());
    if (between) {
        QVERIFY(t.open(name, "Items").ok());
        Record first = makeItem("first", "1");
        QVERIFY(t.insert(first).ok());
        QVERIFY(plant(beside, kind, notes, missing));
        Record second = makeItem("second", "2");
        e = t.insert(second);
        secondSaved = e.ok();
        // The open table holds its lock file open; another one opens it.
        if (secondSaved)
            e = other.open(name, "Items", OpenMode::SharedRead);
    } else {
        QVERIFY(plant(beside, kind, notes, missing));
        e = t.open(name, "Items");
    }
    if (told.isEmpty()) {
        QVERIFY2(e.ok(), qPrintable(e.message()));
    } else {
        QVERIFY(!e.ok());
        QVERIFY2(e.detail.contains(told.arg(beside)), qPrintable(e.detail));
        QVERIFY2(e.detail.contains(kind == u"others file" ? "Have nobody or an administrator remove " + beside + '.'
                                                          : "Remove " + beside + '.'),
                 qPrintable(e.detail));
    }
    QCOMPARE(bytesOf(notes), QByteArray("my notes"));
    QVERIFY(!QFileInfo::exists(missing));
    if (kind == u"others file")
        QCOMPARE(bytesOf(beside), QByteArray("their file"));

    unplant(beside);
    if (thenGone) {
        const JournalsSeen seen;
        const Result<qint64> n = t.records();
        QVERIFY(!n);
        QVERIFY2(n.error().detail.contains("unable to open database file"), qPrintable(n.error().detail));
    }
    if (!t.isOpen())
        QVERIFY(t.open(name, "Items").ok());
    Record last = makeItem("last", "3");
    QVERIFY(t.insert(last).ok());
    QCOMPARE(t.records().valueOr(-1), between ? (secondSaved ? 3 : 2) : 1);
}

void TestStoreShare::sharedMemoryOfALog_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("told");
    QTest::newRow("a named pipe") << "fifo"
                                  << "%1 is a named pipe (FIFO), not a file";
    QTest::newRow("a link") << "link"
                            << "%1 is a symbolic link, not a file";
    QTest::newRow("a hard link") << "hard link"
                                 << "%1 has other names as well";
    QTest::newRow("a folder") << "folder"
                              << "%1 is a folder, not a file";
    QTest::newRow("another user's file, who may not read the data file") << "others file"
                                                                         << "%1 belongs to nobody, who may not write ";
    // A reader's (the data file may be read by everyone): made again.
    QTest::newRow("a reader's file") << "readers file" << QString();
    // SQLite tries it again to read only, and finds no file.
    QTest::newRow("nothing, for another user who may not make files in the folder")
        << "none"
        << "%1 cannot be made: Permission denied";
}

// A data file left in write-ahead-log mode (by the sqlite3 shell, say):
// its readers open the log's shared memory at their first read, after the
// file was opened. What stands under its name then keeps the rule too:
// the read fails at once, naming it; so does a shared memory that cannot
// be made.
void TestStoreShare::sharedMemoryOfALog()
{
    QFETCH(QString, kind);
    QFETCH(QString, told);
    if ((kind.endsWith(u"file") || kind == u"none") && ::geteuid() != 0)
        QSKIP("Only the superuser can act as another user.");
    const QString name = m_dir->filePath("Products"), notes = m_dir->filePath("notes.txt");
    QVERIFY(put(notes, "my notes"));
    const QString path = StoreTable::resolvedPath(name);
    {
        StoreTable t(&itemsDef());
        QVERIFY(t.create(name, "Items").ok());
        QVERIFY(t.open(name, "Items").ok());
        for (const char *item : {"one", "two", "three"}) {
            Record r = makeItem(item, item);
            QVERIFY(t.insert(r).ok());
        }
    }
    // A program that ends with the log in use leaves it and its shared memory.
    QCOMPARE(endedWithoutClosing(path, "PRAGMA journal_mode = WAL; UPDATE \"Items\" SET \"Qty\" = 7"), 0);
    const QString shm = path + "-shm";
    QVERIFY(QFileInfo::exists(path + "-wal"));
    if (kind == u"none") {
        QVERIFY(QFile::remove(shm));
        QCOMPARE(::chmod(QFile::encodeName(m_dir->path()).constData(), 0755), 0);
        const QString expected = told.arg(shm);
        const int code = runInChild([&] {
            if (::setresgid(NoGroup, NoGroup, NoGroup) != 0 || ::setresuid(Nobody, Nobody, Nobody) != 0)
                return 10;
            SqliteDb db;
            int rc = db.open(path, false);
            if (rc == SQLITE_OK)
                (void)db.queryInt("SELECT count(*) FROM \"Items\"", &rc);
            return rc != SQLITE_OK && db.errorMessage().startsWith(expected) ? 0 : 1;
        });
        QCOMPARE(code, 0);
        return;
    }
    if (kind == u"others file")
        QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0640), 0);
    SqliteDb db;
    QCOMPARE(db.open(path, false), SQLITE_OK);
    QVERIFY(plant(shm, kind == u"readers file" ? QStringLiteral("others file") : kind, notes, QString()));
    int rc = SQLITE_OK;
    (void)db.queryInt("SELECT count(*) FROM \"Items\"", &rc);
    if (told.isEmpty()) {
        QCOMPARE(rc, SQLITE_OK);
        QCOMPARE(QFileInfo(shm).ownerId(), ::geteuid());
        QCOMPARE(db.queryInt("SELECT sum(\"Qty\") FROM \"Items\"", &rc), qint64(21));
        return;
    }
    QVERIFY(rc != SQLITE_OK);
    QVERIFY2(db.errorMessage().contains(told.arg(shm)), qPrintable(db.errorMessage()));
    QCOMPARE(bytesOf(notes), QByteArray("my notes"));
    unplant(shm);
    QCOMPARE(db.queryInt("SELECT sum(\"Qty\") FROM \"Items\"", &rc), qint64(21));
    QCOMPARE(rc, SQLITE_OK);
}

void TestStoreShare::journalOfAWriterOnly_data()
{
    QTest::addColumn<QString>("end");
    QTest::addColumn<uint>("group"); // the data file's
    QTest::addColumn<uint>("mode");  // the data file's permissions
    QTest::addColumn<bool>("used");
    for (const QString end : {"-journal", "-wal"}) {
        QTest::addRow("%s of a member of the file's group, which may write it", qPrintable(end))
            << end << uint(NoGroup) << 0664u << true;
        QTest::addRow("%s of a member of the file's group, which may only read it", qPrintable(end))
            << end << uint(NoGroup) << 0644u << false;
        QTest::addRow("%s of another user, where the group may write", qPrintable(end)) << end << 0u << 0664u << false;
        QTest::addRow("%s of anyone, where everyone may write", qPrintable(end)) << end << 0u << 0666u << true;
    }
}

// A rollback journal or a write-ahead log left beside the data file by a
// program that ended part-way counts only when its owner may write the
// data file: a fellow writer's is rolled back (or read in) as SQLite does;
// one of anyone else - placed there to replace the records - is refused
// before anything is read, naming it and its owner, and the data file
// keeps every byte.
void TestStoreShare::journalOfAWriterOnly()
{
    QFETCH(QString, end);
    QFETCH(uint, group);
    QFETCH(uint, mode);
    QFETCH(bool, used);
    if (::geteuid() != 0)
        QSKIP("Only the superuser can give a file to another user.");
    const QString name = m_dir->filePath("Products"), path = StoreTable::resolvedPath(name);
    QVERIFY(madeWithItems(name, 20));
    // Every record deleted by a program that ends before it is done: the
    // deletion is in the log, or (its changes spilled into the file) the
    // records are in the journal only.
    QCOMPARE(endedWithoutClosing(path,
                                 end == u"-wal" ? "PRAGMA journal_mode = WAL; DELETE FROM \"Items\"" : SpilledDeletion),
             0);
    const QString side = path + end;
    QVERIFY(QFileInfo::exists(side));
    QCOMPARE(::chown(QFile::encodeName(path).constData(), 0, gid_t(group)), 0);
    QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode_t(mode)), 0);
    QCOMPARE(::chown(QFile::encodeName(side).constData(), Nobody, NoGroup), 0);
    const QByteArray before = bytesOf(path);

    StoreTable t(&itemsDef());
    const StoreError e = t.open(name, "Items");
    if (used) {
        QVERIFY2(e.ok(), qPrintable(e.message()));
        QCOMPARE(t.records().valueOr(-1), end == u"-wal" ? 0 : 20);
        return;
    }
    // Its owner, whom the system knows may not write the data file, can
    // have left no save of it there: it is said to hold none.
    QVERIFY(!e.ok());
    const QString held = end == u"-wal" ? QStringLiteral("it holds no saves of %1").arg(path)
                                        : QStringLiteral("it holds no undo of a save of %1").arg(path);
    QVERIFY2(e.detail.contains(side + " belongs to nobody, who may not write " + path + "; " + held),
             qPrintable(e.detail));
    QVERIFY2(e.detail.contains("Have nobody or an administrator remove " + side + '.'), qPrintable(e.detail));
    QCOMPARE(bytesOf(path), before);
    QVERIFY(QFileInfo::exists(side));
    if (end != u"-wal")
        return; // this journal is the true undo, given away; a forged one is removed in tst_besidefiles
    // What the words say, done by an administrator: the file opens with
    // every record of its own.
    QVERIFY(QFile::remove(side));
    QVERIFY(t.open(name, "Items").ok());
    QCOMPARE(t.records().valueOr(-1), 20);
}

void TestStoreShare::modesOfTheFilesMade_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("mask"); // the user's umask
    QTest::addColumn<int>("mode"); // the file's permissions; -1: the data file's, and its group
    for (const int mask : {002, 022}) {
        QTest::addRow("a new data file, umask %03o", mask) << "data file" << mask << (0666 & ~mask);
        QTest::addRow("a new exported file, umask %03o", mask) << "export" << mask << (0666 & ~mask);
        QTest::addRow("the lock file, umask %03o", mask) << "lock file" << mask << -1;
        QTest::addRow("the journal, umask %03o", mask) << "journal" << mask << -1;
    }
}

// The files the programs make: a new file as the user's umask allows; a
// file made beside an existing data file (its lock file, its journal) with
// the data file's permissions and group, whatever the umask, so that
// whoever may write the data file may use them.
void TestStoreShare::modesOfTheFilesMade()
{
    QFETCH(QString, file);
    QFETCH(int, mask);
    QFETCH(int, mode);
    const mode_t before = ::umask(mode_t(mask));
    const auto back = qScopeGuard([before] { ::umask(before); });
    const QString name = m_dir->filePath("Products"), path = StoreTable::resolvedPath(name);
    StoreTable t(&itemsDef());
    QString made;
    if (file == u"data file") {
        QVERIFY(t.create(name, "Items").ok());
        made = path;
    } else if (file == u"export") {
        made = m_dir->filePath("OUT.CSV");
        FileReplacement r({made});
        QVERIFY(r.open());
        QVERIFY(r.commit());
    } else {
        // A data file of the group's, as a member with umask 002 made it.
        {
            const mode_t creating = ::umask(002);
            const Result<> created = t.create(name, "Items");
            ::umask(creating);
            QVERIFY(created);
        }
        const gid_t group = ::geteuid() == 0 ? NoGroup : ::getegid();
        QCOMPARE(::chown(QFile::encodeName(path).constData(), uid_t(-1), group), 0);
        QVERIFY(t.open(name, "Items").ok());
        made = file == u"lock file" ? path + ".lck" : path + "-journal";
        StoreTransaction tx(t, 1000);
        Record r = makeItem("held", "1");
        QVERIFY(t.insert(r).ok());
        struct stat data = {}, st = {};
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &data), 0);
        QCOMPARE(::stat(QFile::encodeName(made).constData(), &st), 0);
        QCOMPARE(st.st_mode & 07777, 0664u);
        QCOMPARE(st.st_gid, data.st_gid);
        return;
    }
    struct stat st = {};
    QCOMPARE(::stat(QFile::encodeName(made).constData(), &st), 0);
    QCOMPARE(int(st.st_mode & 07777), mode);
}

void TestStoreShare::membersOfAGroupSaveInTurn_data()
{
    QTest::addColumn<int>("folderMode"); // of the folder of group nogroup
    QTest::addColumn<uint>("first");     // the user who opens the file first
    QTest::addColumn<int>("firstMask");  // and that user's umask
    QTest::addColumn<uint>("second");
    QTest::addColumn<int>("secondMask");
    // The data file is the second's, as made with umask 022, and the first
    // may only read it: the first opens it to read, the second saves. Else
    // the first's, which either may write: they save in turn.
    QTest::addColumn<bool>("firstReads");
    QTest::addColumn<int>("lockMode"); // the lock file's permissions, as the first made it
    QTest::addColumn<uint>("lockGroup");
    QTest::newRow("2770 folder, 002 first")
        << 02770 << uint(Nobody) << 002 << Member << 022 << false << 0664 << NoGroup;
    QTest::newRow("2770 folder, 022 first")
        << 02770 << uint(Nobody) << 022 << Member << 002 << false << 0664 << NoGroup;
    QTest::newRow("1770 folder, 022 first")
        << 01770 << uint(Nobody) << 022 << Member << 002 << false << 0664 << NoGroup;
    QTest::newRow("1770 folder, 002 first")
        << 01770 << uint(Nobody) << 002 << Member << 022 << false << 0664 << NoGroup;
    QTest::newRow("2775 folder, a reader with 002 first, then the file's owner")
        << 02775 << Member << 002 << uint(Nobody) << 022 << true << 0664 << NoGroup;
    QTest::newRow("2770 folder, a reader with 022 first, then the file's owner")
        << 02770 << Member << 022 << uint(Nobody) << 002 << true << 0664 << NoGroup;
    // The reader may not give the lock file the data file's group: its
    // owner, of no group of the reader's, writes it as everyone may.
    QTest::newRow("1777 folder, a reader first, then the owner, of another group")
        << 01777 << Member << 002 << Daemon << 022 << true << 0646 << Member;
}

// Two members of the group a shared data folder belongs to, with their own
// umasks, save in turn in the group's data file, whoever opened it first
// (and so made its lock file and the first journal): what one makes
// beside the data file the other may use, and whoever may write the data
// file may save in it after a member who may only read it opened it first.
void TestStoreShare::membersOfAGroupSaveInTurn()
{
    QFETCH(int, folderMode);
    QFETCH(uint, first);
    QFETCH(int, firstMask);
    QFETCH(uint, second);
    QFETCH(int, secondMask);
    QFETCH(bool, firstReads);
    QFETCH(int, lockMode);
    QFETCH(uint, lockGroup);
    if (::geteuid() != 0)
        QSKIP("Only the superuser can act as two other users.");
    const QString folder = m_dir->filePath("shared"), name = folder + "/Products";
    const QString path = StoreTable::resolvedPath(name);
    QVERIFY(QDir().mkdir(folder));
    QCOMPARE(::chmod(QFile::encodeName(m_dir->path()).constData(), 0755), 0);
    QCOMPARE(::chown(QFile::encodeName(folder).constData(), 0, NoGroup), 0);
    QCOMPARE(::chmod(QFile::encodeName(folder).constData(), mode_t(folderMode)), 0);
    {
        StoreTable t(&itemsDef());
        QVERIFY(t.create(name, "Items").ok());
    }
    const uint owner = firstReads ? second : first;
    QCOMPARE(::chown(QFile::encodeName(path).constData(), owner, owner), 0);
    QCOMPARE(::chmod(QFile::encodeName(path).constData(), firstReads ? 0644 : 0664), 0);
    const OtherUserProgram holder(QStringLiteral(STORE_HOLDER), m_dir->filePath("programs"));
    if (!holder.ready())
        QSKIP(qPrintable(holder.why()));
    const auto run = [&](uint user, int mask, const QStringList &command) {
        QProcess p;
        holder.start(p, user, user, user == Member ? QStringList{QString::number(NoGroup)} : QStringList(), mask,
                     command);
        p.closeWriteChannel(); // a holder closes the file at once
        if (!p.waitForFinished(60000))
            return QStringLiteral("waits");
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    };
    const auto save = [&](uint user, int mask, int n) { return run(user, mask, {"save", name, QString::number(n)}); };
    if (firstReads) {
        QCOMPARE(run(first, firstMask, {"hold", name, QString::number(OpenMode::SharedRead)}),
                 QStringLiteral("ready 0"));
        QCOMPARE(save(second, secondMask, 1), QStringLiteral("saved 0"));
    } else {
        QCOMPARE(save(first, firstMask, 1), QStringLiteral("saved 0"));
        QCOMPARE(save(second, secondMask, 2), QStringLiteral("saved 0"));
        QCOMPARE(save(first, firstMask, 3), QStringLiteral("saved 0"));
    }
    struct stat lock = {};
    QCOMPARE(::stat(QFile::encodeName(path + ".lck").constData(), &lock), 0);
    QCOMPARE(lock.st_uid, first);
    QCOMPARE(lock.st_mode & 07777, uint(lockMode));
    QCOMPARE(lock.st_gid, lockGroup);
    StoreTable t(&itemsDef());
    QVERIFY(t.open(name, "Items", OpenMode::SharedRead).ok());
    QCOMPARE(t.records().valueOr(-1), firstReads ? 1 : 3);
}

void TestStoreShare::writerKilledInTransaction()
{
    const QString name = m_dir->filePath("Products");
    QProcess writer;
    const QString committed = startHolder(writer, {"crash", name, "100"});
    QVERIFY2(committed.startsWith("committed "), qPrintable(committed));
    while (!writer.canReadLine())
        QVERIFY(writer.waitForReadyRead(60000));
    QCOMPARE(QString::fromLatin1(writer.readLine()).trimmed(), QString("inside"));
    // Uncommitted pages have reached the data file: only the journal can undo them.
    const QString path = StoreTable::resolvedPath(name);
    QVERIFY(QFileInfo(path).size() > committed.mid(10).toLongLong());
    QVERIFY(QFileInfo::exists(path + "-journal"));
    writer.kill();
    QVERIFY(writer.waitForFinished(20000));

    StoreTable t(&itemsDef());
    QCOMPARE(t.open(name, "Items", OpenMode::Exclusive).code, 0);
    QCOMPARE(t.records().valueOr(-1), 100);
    StoreCursor c(t, ITM::BYNAME);
    Record r;
    int i = 0;
    while (c.next(r)) {
        QCOMPARE(r.text(ITM::Name), QStringLiteral("committed %1").arg(i, 4, 10, QChar('0')));
        QCOMPARE(r.number(ITM::Qty), i + 1);
        ++i;
    }
    QVERIFY(c.error().ok());
    QCOMPARE(i, 100);
    Record more = makeItem("after the crash", "new");
    QVERIFY(t.insert(more).ok());
    QVERIFY(t.rebuildKeys().ok());
    QCOMPARE(t.records().valueOr(-1), 101);
}

QTEST_GUILESS_MAIN(TestStoreShare)
#include "tst_storeshare.moc"

#include "filebytes.h"
#include "runtime/filereplace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Replacing a user's files in a folder that others may write in (group- or
// world-writable, as shared export folders and the system's temporary
// folder are, or another user's): a symbolic link another user put under the
// target's name is not followed, and another user's journal of a pair is
// named with its owner and what the user can do about it.
class TestSharedFolders : public QObject
{
    Q_OBJECT
private slots:
    void linksFollowedOnlyWhereSafe_data();
    void linksFollowedOnlyWhereSafe();
    void anotherUsersJournalSaysWhatToDo_data();
    void anotherUsersJournalSaysWhatToDo();
    void anotherUsersFileRefusedBeforeTheRun_data();
    void anotherUsersFileRefusedBeforeTheRun();
};

namespace {

constexpr uid_t Nobody = 65534;

bool giveTo(const QString &path, uid_t owner)
{
    return ::lchown(QFile::encodeName(path).constData(), owner, owner) == 0;
}

} // namespace

void TestSharedFolders::linksFollowedOnlyWhereSafe_data()
{
    QTest::addColumn<int>("folderMode");
    QTest::addColumn<bool>("folderMine");
    QTest::addColumn<bool>("linkMine"); // OUT.CSV, or with `chain` the second link "via"
    QTest::addColumn<bool>("chain");    // OUT.CSV is the user's link to "via", a link to the file
    QTest::addColumn<bool>("followed");
    QTest::newRow("another user's link in a shared folder") << 01777 << true << false << false << false;
    QTest::newRow("the user's own link in a shared folder") << 01777 << true << true << false << true;
    QTest::newRow("another user's link in a group-shared sticky folder") << 01770 << true << false << false << false;
    QTest::newRow("the user's own link in a group-shared sticky folder") << 01770 << true << true << false << true;
    QTest::newRow("the folder owner's link in their sticky folder") << 01777 << false << false << false << false;
    QTest::newRow("the user's own link in another user's folder") << 0755 << false << true << false << true;
    QTest::newRow("another user's link in the user's own folder") << 0755 << true << false << false << true;
    QTest::newRow("another user's link, folder without the sticky bit") << 0777 << true << false << false << false;
    QTest::newRow("the user's link to another user's link") << 01777 << true << false << true << false;
}

// A CSV export to <shared>/OUT.CSV, where a link stands under that name,
// pointing at the user's notes: the link is followed (the notes are
// replaced, as the user's own links always were) only where no one else
// may have put it there: in a folder someone else may write in (group- or
// world-writable, sticky or not, or another user's), only the user's own
// link is; otherwise the user is told before anything is written, with the
// link and its owner named, and the notes keep their bytes.
void TestSharedFolders::linksFollowedOnlyWhereSafe()
{
    QFETCH(int, folderMode);
    QFETCH(bool, folderMine);
    QFETCH(bool, linkMine);
    QFETCH(bool, chain);
    QFETCH(bool, followed);
    if (::geteuid() != 0)
        QSKIP("Only the superuser can give a file to another user.");
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath("home") && QDir(dir.path()).mkpath("shared"));
    const QString shared = dir.filePath("shared"), notes = dir.filePath("home/notes.txt");
    QVERIFY(put(notes, "my notes"));
    QCOMPARE(::chmod(QFile::encodeName(shared).constData(), mode_t(folderMode)), 0);
    if (!folderMine)
        QVERIFY(giveTo(shared, Nobody));
    const QString out = QDir(shared).filePath("OUT.CSV"), via = QDir(shared).filePath("via");
    QVERIFY(QFile::link(notes, chain ? via : out));
    if (chain)
        QVERIFY(QFile::link(via, out));
    if (!linkMine)
        QVERIFY(giveTo(chain ? via : out, Nobody));

    FileReplacement r({out});
    const Result<> opened = r.open();
    if (followed) {
        QVERIFY2(opened.ok(), qPrintable(opened.detail));
        QCOMPARE(r.file().write("the export"), qint64(10));
        QVERIFY(r.commit());
        QCOMPARE(bytesOf(notes), QByteArray("the export"));
        QVERIFY(QFileInfo(out).isSymLink());
        return;
    }
    QVERIFY(!opened);
    const QString refused = chain ? via : out;
    QVERIFY2(opened.detail.contains(refused + " is a symbolic link that belongs to another user (nobody)"),
             qPrintable(opened.detail));
    QVERIFY2(opened.detail.contains("nothing was written"), qPrintable(opened.detail));
    QCOMPARE(bytesOf(notes), QByteArray("my notes"));
    QCOMPARE(QDir(shared).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System).size(), chain ? 2 : 1);
}

void TestSharedFolders::anotherUsersJournalSaysWhatToDo_data()
{
    QTest::addColumn<QByteArray>("text"); // what the journal holds
    QTest::addColumn<bool>("held");       // a process of theirs holds it, as a writer at work does
    const QByteArray journal = "varn file replacement 1\nDATA.DBF DATA.DBF.aaaaaa.partial -\n"
                               "DATA.DBT DATA.DBT.bbbbbb.partial -\n";
    QTest::newRow("a journal") << journal << false;
    QTest::newRow("a journal held by their process") << journal << true;
    QTest::newRow("no journal at all") << QByteArray("their notes") << false;
}

// A journal of the pair that another user left (their export cut off or at
// work, or a file placed there to have the user's files replaced) is not
// followed nor waited for; the user is told whose it is, that the pair was
// left as it was, and what to do.
void TestSharedFolders::anotherUsersJournalSaysWhatToDo()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, held);
    if (::geteuid() != 0)
        QSKIP("Only the superuser can give a file to another user.");
    QTemporaryDir dir;
    QCOMPARE(::chmod(QFile::encodeName(dir.path()).constData(), 01777), 0);
    const QString table = dir.filePath("DATA.DBF"), memo = dir.filePath("DATA.DBT");
    const QString journal = FileReplacement::journalName(table);
    QVERIFY(put(table, "old table") && put(memo, "old memo"));
    QVERIFY(put(journal, text));
    QVERIFY(giveTo(journal, Nobody));
    // A lock of another open of the file, as their writer holds it.
    QFile theirs(journal);
    if (held) {
        QVERIFY(theirs.open(QIODevice::ReadWrite));
        struct flock fl = {};
        fl.l_type = F_WRLCK;
        fl.l_whence = SEEK_SET;
        QCOMPARE(::fcntl(theirs.handle(), F_OFD_SETLK, &fl), 0);
    }
    FileReplacement r({table, memo});
    const Result<> opened = r.open();
    QVERIFY(!opened);
    for (const QString &said :
         {journal + " belongs to another user (nobody); it was not followed",
          table + " and its memo file were left as they were",
          "Export under another name, or have nobody or an administrator remove " + journal + '.'})
        QVERIFY2(opened.detail.contains(said), qPrintable(opened.detail));
    QCOMPARE(bytesOf(table), QByteArray("old table"));
    QCOMPARE(bytesOf(memo), QByteArray("old memo"));
    QVERIFY(QFile::exists(journal));
}

void TestSharedFolders::anotherUsersFileRefusedBeforeTheRun_data()
{
    QTest::addColumn<uint>("user");
    QTest::addColumn<bool>("exporting"); // else the program's own file: a printed file, the duplicates file
    QTest::addColumn<bool>("refused");
    QTest::newRow("a user who may not rename it") << 1000u << true << true;
    QTest::newRow("a user who may not rename it, not exporting") << 1000u << false << true;
    QTest::newRow("the file's owner") << uint(Nobody) << true << false;
    QTest::newRow("an administrator") << 0u << true << false;
}

// Another user's file under the export's name in a folder with the sticky
// bit: only its owner, the folder's or an administrator may replace it. The
// others are told so when the replacement opens, not when their whole run
// fails on the rename, in the words of what they do; the file keeps its
// bytes.
void TestSharedFolders::anotherUsersFileRefusedBeforeTheRun()
{
    QFETCH(uint, user);
    QFETCH(bool, exporting);
    QFETCH(bool, refused);
    if (::geteuid() != 0)
        QSKIP("Only the superuser can give a file to another user.");
    QTemporaryDir dir;
    QCOMPARE(::chmod(QFile::encodeName(dir.path()).constData(), 01777), 0);
    const QString out = dir.filePath("OUT.CSV");
    QVERIFY(put(out, "their file"));
    QVERIFY(giveTo(out, Nobody));
    FileReplacement::setUserId(user);
    const auto back = qScopeGuard([] { FileReplacement::setUserId(std::nullopt); });
    FileReplacement r({out}, exporting);
    const Result<> opened = r.open();
    QCOMPARE(!opened, refused);
    if (refused) {
        QVERIFY2(opened.detail.contains(out + " belongs to another user (nobody)"), qPrintable(opened.detail));
        const QString advice = exporting
                                   ? "Export under another name, or have nobody or an administrator remove " + out + '.'
                                   : "Have nobody or an administrator remove " + out + ", or choose another name.";
        QVERIFY2(opened.detail.contains(advice), qPrintable(opened.detail));
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System).size(), 1);
    }
    QCOMPARE(bytesOf(out), QByteArray("their file"));
}

QTEST_GUILESS_MAIN(TestSharedFolders)
#include "tst_sharedfolders.moc"

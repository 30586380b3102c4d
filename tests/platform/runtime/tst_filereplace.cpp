#include "childrun.h"
#include "filebytes.h"
#include "pausedchild.h"
#include "runtime/dbaseformat.h"
#include "runtime/filereplace.h"
#include "runtime/writefailure.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <cstdio>
#include <unistd.h>

// Replacing a file, or a table with its memo file as a pair: writes that
// fail part-way, renames that fail, and writers killed at each rename (in a
// child process) leave under the user's names either every old file or every
// new one, byte for byte, once the next user of the pair has recovered it.
class TestFileReplace : public QObject
{
    Q_OBJECT
private slots:
    void killedAtEachRename_data();
    void killedAtEachRename();
    void failedWriteKeepsTheOld_data();
    void failedWriteKeepsTheOld();
    void failedRenamePutsTheOldPairBack();
    void permissionsAndLinksKept();
    void pairThroughTheUsersLinks_data();
    void pairThroughTheUsersLinks();
    void leftoversOfDeadWritersRemoved_data();
    void leftoversOfDeadWritersRemoved();
    void liveWritersFileKept();
    void folderSyncFailureReported_data();
    void folderSyncFailureReported();
    void journalNamingOtherFilesNotFollowed_data();
    void journalNamingOtherFilesNotFollowed();
    void sweepTakesOnlyTheTargetsGiven();
    void replacementAtWorkLeftToItsWriter_data();
    void replacementAtWorkLeftToItsWriter();
    void pairChangedMeanwhileNotReportedReplaced();
    void draftPlantedAsLinkNotWrittenThrough();
    void journalNotOursLeftAlone_data();
    void journalNotOursLeftAlone();
    void placedJudgedByTheTarget_data();
    void placedJudgedByTheTarget();
    void sweepDuringRecoveryLeavesItsFiles();
    void anotherUsersPairRecovered();
};

namespace {

void putVerified(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

// The state of the user's names: one text per target.
QByteArrayList state(const QStringList &targets)
{
    QByteArrayList out;
    for (const QString &t : targets)
        out << bytesOf(t);
    return out;
}

// Writes `news` through a replacement of `targets` and commits it; 0 when
// committed, 1 when not.
int replaceWith(const QStringList &targets, const QByteArrayList &news)
{
    FileReplacement r(targets);
    if (!r.open())
        return 2;
    for (int i = 0; i < targets.size(); ++i)
        if (r.file(i).write(news.at(i)) != news.at(i).size())
            return 1;
    return r.commit() ? 0 : 1;
}

// The sync of a pair's folder once both new files are in place.
constexpr int AfterRenames = -1;

// Replaces `targets` with `news` in a child process that is killed just
// before rename `n` (a pair's: 1 journal, 2 table, 3 memo file), or at
// AfterRenames; -SIGKILL then, else whether the replacement failed.
int replaceKilledAt(const QStringList &targets, const QByteArrayList &news, int n)
{
    return runInChild([&] {
        FileReplacement::setRenameHook([n](int at) {
            if (at == n)
                std::raise(SIGKILL);
        });
        int folderSyncs = 0;
        FileReplacement::setSyncHook([&](const QString &path) {
            if (n == AfterRenames && QFileInfo(path).isDir() && ++folderSyncs == 2)
                std::raise(SIGKILL);
            return 0;
        });
        return replaceWith(targets, news);
    });
}

// A pair holding "old table" and "old memo" at `targets`, and a replacement
// of it opened, with "new table" and "new memo" written but not committed;
// none when it cannot be opened.
std::unique_ptr<FileReplacement> pairToCommit(const QStringList &targets)
{
    putVerified(targets[0], "old table");
    putVerified(targets[1], "old memo");
    auto r = std::make_unique<FileReplacement>(targets);
    if (!r->open())
        return nullptr;
    r->file(0).write("new table");
    r->file(1).write("new memo");
    return r;
}

// Every file below `root` (by its path from there) with its bytes.
QMap<QString, QByteArray> tree(const QString &root)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files[QDir(root).relativeFilePath(path)] = bytesOf(path);
    }
    return files;
}

} // namespace

void TestFileReplace::killedAtEachRename_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QByteArrayList>("olds"); // "<missing>": no such file before
    QTest::addColumn<int>("killAt");          // the rename the writer dies at
    QTest::addColumn<int>("recoveryKillAt");  // the rename the first recovery dies at; 0 none
    const QByteArray missing("<missing>");
    const QStringList single{"EXPORT.TXT"}, pair{"EXPORT.DBF", "EXPORT.DBT"},
        withPage{"EXPORT.DBF", "EXPORT.DBT", "EXPORT.CPG"};
    // A single file is renamed once; a pair: journal, table, memo file (and
    // code-page file).
    for (int n = 1; n <= 2; ++n) {
        QTest::addRow("one file, killed at rename %d", n) << single << QByteArrayList{"old text"} << n << 0;
        QTest::addRow("new file, killed at rename %d", n) << single << QByteArrayList{missing} << n << 0;
    }
    for (int n = 1; n <= 4; ++n) {
        QTest::addRow("pair, killed at rename %d", n) << pair << QByteArrayList{"old table", "old memo"} << n << 0;
        QTest::addRow("pair with a new memo file, killed at rename %d", n)
            << pair << QByteArrayList{"old table", missing} << n << 0;
        QTest::addRow("new pair, killed at rename %d", n) << pair << QByteArrayList{missing, missing} << n << 0;
    }
    for (int n = 1; n <= 5; ++n) {
        QTest::addRow("table, memo and code-page file, killed at rename %d", n)
            << withPage << QByteArrayList{"old table", "old memo", "1252"} << n << 0;
        QTest::addRow("pair with a new code-page file, killed at rename %d", n)
            << withPage << QByteArrayList{"old table", "old memo", missing} << n << 0;
    }
    // Killed between the table's and the memo's rename, then again while the
    // old table is being put back.
    QTest::addRow("pair, killed again while recovering") << pair << QByteArrayList{"old table", "old memo"} << 3 << 1;
}

void TestFileReplace::killedAtEachRename()
{
    QFETCH(QStringList, names);
    QFETCH(QByteArrayList, olds);
    QFETCH(int, killAt);
    QFETCH(int, recoveryKillAt);
    QTemporaryDir dir;
    QStringList targets;
    QByteArrayList news;
    for (int i = 0; i < names.size(); ++i) {
        targets << dir.filePath(names.at(i));
        news << "new " + names.at(i).toLatin1() + QByteArray(5000 * (i + 1), 'x');
        if (olds.at(i) != "<missing>")
            putVerified(targets.last(), olds.at(i));
    }
    const int killed = replaceKilledAt(targets, news, killAt);
    const bool completes = killAt > (names.size() == 1 ? 1 : names.size() + 1);
    QCOMPARE(killed, completes ? 0 : -SIGKILL);
    if (recoveryKillAt > 0) {
        const int again = runInChild([&] {
            FileReplacement::setRenameHook([recoveryKillAt](int n) {
                if (n == recoveryKillAt)
                    std::raise(SIGKILL);
            });
            return FileReplacement::recover(targets.first()) ? 0 : 1;
        });
        QCOMPARE(again, -SIGKILL);
    }
    // What the next writer or reader of the pair does first; then the sweep
    // of the folder by the program that wrote there.
    const Result<> recovered = FileReplacement::recover(targets.first());
    QVERIFY2(recovered.ok(), qPrintable(recovered.detail));
    QVERIFY(FileReplacement::recoverFolder(dir.path(), names));
    const QByteArrayList now = state(targets);
    QVERIFY2(now == olds || now == news, now.join(" | ").left(200).constData());
    if (completes)
        QCOMPARE(now, news);
    // Nothing but the user's files stays behind: the new file of a writer
    // killed at its one rename goes too, since no process holds it.
    QStringList expected;
    for (int i = 0; i < names.size(); ++i)
        if (now.at(i) != "<missing>")
            expected << names.at(i);
    QStringList left = QDir(dir.path()).entryList(QDir::Files, QDir::Name);
    expected.sort();
    QCOMPARE(left, expected);
}

void TestFileReplace::leftoversOfDeadWritersRemoved_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<int>("killAtSync");  // the sync the writer dies at
    QTest::addColumn<bool>("byRecovery"); // else by the next replacement
    // A single file syncs its new file, then its folder; a pair both new
    // files before its journal.
    QTest::newRow("one file, killed while syncing") << QStringList{"EXPORT.TXT"} << 1 << false;
    QTest::newRow("pair, killed while syncing the table") << QStringList{"EXPORT.DBF", "EXPORT.DBT"} << 1 << false;
    QTest::newRow("pair, killed while syncing the memo") << QStringList{"EXPORT.DBF", "EXPORT.DBT"} << 2 << false;
    QTest::newRow("pair, found by the recovery") << QStringList{"EXPORT.DBF", "EXPORT.DBT"} << 1 << true;
}

// A writer killed while its new files are synced leaves them, full size,
// beside the targets; the next replacement of the same target (or the
// recovery of the folder) removes them, the targets keep their old text.
void TestFileReplace::leftoversOfDeadWritersRemoved()
{
    QFETCH(QStringList, names);
    QFETCH(int, killAtSync);
    QFETCH(bool, byRecovery);
    QTemporaryDir dir;
    QStringList targets;
    QByteArrayList olds, news;
    for (const QString &name : names) {
        targets << dir.filePath(name);
        olds << "old " + name.toLatin1();
        news << QByteArray(100000, 'n');
        putVerified(targets.last(), olds.last());
    }
    const int killed = runInChild([&] {
        int syncs = 0;
        FileReplacement::setSyncHook([&](const QString &) {
            if (++syncs == killAtSync)
                std::raise(SIGKILL);
            return 0;
        });
        return replaceWith(targets, news);
    });
    QCOMPARE(killed, -SIGKILL);
    QCOMPARE(state(targets), olds);
    const QStringList left = QDir(dir.path()).entryList(QDir::Files);
    QCOMPARE(left.size(), names.size() * 2);
    for (const QString &name : left)
        QVERIFY2(names.contains(name) || FileReplacement::isTempFileName(name), qPrintable(name));

    if (byRecovery) {
        QVERIFY(FileReplacement::recoverFolder(dir.path(), names));
        QCOMPARE(state(targets), olds);
    } else {
        QCOMPARE(replaceWith(targets, news), 0);
        QCOMPARE(state(targets), news);
    }
    QStringList expected = names;
    expected.sort();
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files, QDir::Name), expected);
}

// The new file of a replacement that another process has open is never
// taken for a leftover: neither the next replacement of the same target
// nor the recovery of its folder removes it. Once that process is gone, it
// is removed.
void TestFileReplace::liveWritersFileKept()
{
    QTemporaryDir dir;
    const QString target = dir.filePath("SHARED.TXT");
    putVerified(target, "old");
    int toParent[2], toChild[2];
    QVERIFY(::pipe(toParent) == 0 && ::pipe(toChild) == 0);
    const pid_t pid = ::fork();
    QVERIFY(pid >= 0);
    if (pid == 0) {
        // The other process: opens its replacement, says which file it
        // writes, and waits until told to end.
        FileReplacement r({target});
        const QByteArray name = r.open() ? QFile::encodeName(r.tempName()) : QByteArray("-");
        (void)!::write(toParent[1], name.constData(), size_t(name.size()));
        ::close(toParent[1]);
        char c;
        (void)!::read(toChild[0], &c, 1);
        ::_exit(0);
    }
    ::close(toParent[1]);
    ::close(toChild[0]);
    QByteArray name(4096, '\0');
    const ssize_t n = ::read(toParent[0], name.data(), size_t(name.size()));
    ::close(toParent[0]);
    name.truncate(qMax<ssize_t>(0, n));
    const QString theirs = QFile::decodeName(name);
    QVERIFY2(QFile::exists(theirs), name.constData());

    QCOMPARE(replaceWith({target}, {"mine"}), 0);
    QVERIFY(FileReplacement::recoverFolder(dir.path(), {"SHARED.TXT"}));
    QVERIFY(FileReplacement::recover(target));
    QVERIFY(QFile::exists(theirs));
    QCOMPARE(bytesOf(target), QByteArray("mine"));

    // The other process ends without committing (as a kill would).
    ::kill(pid, SIGKILL);
    ::close(toChild[1]);
    int status = 0;
    QCOMPARE(::waitpid(pid, &status, 0), pid);
    QVERIFY(QFile::exists(theirs));
    QCOMPARE(replaceWith({target}, {"again"}), 0);
    QVERIFY(!QFile::exists(theirs));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"SHARED.TXT"});
}

void TestFileReplace::folderSyncFailureReported_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<int>("failAt"); // the folder sync that fails
    QTest::addColumn<bool>("replaced");
    QTest::newRow("one file, after its rename") << QStringList{"EXPORT.TXT"} << 1 << true;
    QTest::newRow("pair, before its renames") << QStringList{"EXPORT.DBF", "EXPORT.DBT"} << 1 << false;
    QTest::newRow("pair, after its renames") << QStringList{"EXPORT.DBF", "EXPORT.DBT"} << 2 << true;
}

// A folder whose entries cannot be synced to the disk (an I/O error) is
// reported with the system's reason, as a failed write of a file is: before
// the renames, the old files stay; after them, the new ones are in place
// but the disk may not keep them, and the user is told so.
void TestFileReplace::folderSyncFailureReported()
{
    QFETCH(QStringList, names);
    QFETCH(int, failAt);
    QFETCH(bool, replaced);
    QTemporaryDir dir;
    QStringList targets;
    QByteArrayList olds, news;
    for (const QString &name : names) {
        targets << dir.filePath(name);
        olds << "old " + name.toLatin1();
        news << "new " + name.toLatin1();
        putVerified(targets.last(), olds.last());
    }
    FileReplacement r(targets);
    QVERIFY(r.open());
    for (int i = 0; i < targets.size(); ++i)
        r.file(i).write(news.at(i));
    int folderSyncs = 0;
    FileReplacement::setSyncHook(
        [&](const QString &path) { return QFileInfo(path).isDir() && ++folderSyncs == failAt ? EIO : 0; });
    const Result<> committed = r.commit();
    FileReplacement::setSyncHook({});
    QVERIFY(!committed);
    QCOMPARE(committed.detail, QStringLiteral("%1 cannot be written to the disk: %2")
                                   .arg(QFileInfo(targets.first()).absolutePath(), systemErrorText(EIO)));
    QCOMPARE(state(targets), replaced ? news : olds);
    QStringList expected = names;
    expected.sort();
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files, QDir::Name), expected);
}

void TestFileReplace::failedWriteKeepsTheOld_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QList<int>>("sizes");
    // The limit lets the first file through and stops the second one part-way.
    QTest::newRow("one file") << QStringList{"EXPORT.TXT"} << QList<int>{300000};
    QTest::newRow("pair, the table fails") << QStringList{"EXPORT.DBF", "EXPORT.DBT"} << QList<int>{300000, 10};
    QTest::newRow("pair, the memo fails") << QStringList{"EXPORT.DBF", "EXPORT.DBT"} << QList<int>{10, 300000};
}

// A child whose files may not grow past 64 KiB: the writes fail with EFBIG.
void TestFileReplace::failedWriteKeepsTheOld()
{
    QFETCH(QStringList, names);
    QFETCH(QList<int>, sizes);
    QTemporaryDir dir;
    QStringList targets;
    QByteArrayList olds, news;
    for (int i = 0; i < names.size(); ++i) {
        targets << dir.filePath(names.at(i));
        olds << "old " + names.at(i).toLatin1();
        news << QByteArray(sizes.at(i), 'n');
        putVerified(targets.last(), olds.last());
    }
    QCOMPARE(runInChild([&] { return replaceWith(targets, news); }, 65536), 1);
    QCOMPARE(state(targets), olds);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), names.size());
}

// The memo file's rename fails (its new file vanished): the new table gives
// the table's name back to the old one.
void TestFileReplace::failedRenamePutsTheOldPairBack()
{
    QTemporaryDir dir;
    const QStringList targets{dir.filePath("T.DBF"), dir.filePath("T.DBT")};
    const auto r = pairToCommit(targets);
    QVERIFY(r);
    const QString memoTemp = r->tempName(1);
    FileReplacement::setRenameHook([&](int n) {
        if (n == 3)
            QFile::rename(memoTemp, dir.filePath("elsewhere"));
    });
    const Result<> committed = r->commit();
    FileReplacement::setRenameHook({});
    QVERIFY(!committed);
    QVERIFY2(committed.detail.contains("T.DBT"), qPrintable(committed.detail));
    QCOMPARE(state(targets), (QByteArrayList{"old table", "old memo"}));
    QVERIFY(!QFile::exists(FileReplacement::journalName(targets[0])));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files, QDir::Name), (QStringList{"T.DBF", "T.DBT", "elsewhere"}));
}

// The new file gets the old one's permissions; a name that is a symbolic
// link stays one, and the file it points to is replaced.
void TestFileReplace::permissionsAndLinksKept()
{
    QTemporaryDir dir;
    const QString real = dir.filePath("real.ini"), link = dir.filePath("link.ini");
    putVerified(real, "old");
    QVERIFY(QFile::setPermissions(real, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    QVERIFY(QFile::link(real, link));
    QCOMPARE(replaceWith({link}, {"new"}), 0);
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(bytesOf(real), QByteArray("new"));
    QCOMPARE(QFile::permissions(real) & 0x7077, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

void TestFileReplace::pairThroughTheUsersLinks_data()
{
    QTest::addColumn<QStringList>("linked"); // the names in "station" that are the user's links into "shared"
    QTest::newRow("table and memo linked, code page new") << QStringList{"DATA.DBF", "DATA.DBT"};
    QTest::newRow("table linked, memo and code page new") << QStringList{"DATA.DBF"};
    QTest::newRow("all three linked") << QStringList{"DATA.DBF", "DATA.DBT", "DATA.CPG"};
}

// A table whose name is the user's link to a table elsewhere is replaced
// with its memo and code-page files as one pair: a file of the pair that
// nothing stands for yet is made beside the table the link stands for, and
// the reader, through the same link, finds it there.
void TestFileReplace::pairThroughTheUsersLinks()
{
    QFETCH(QStringList, linked);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath("shared") && QDir(dir.path()).mkpath("station"));
    const QStringList names{"DATA.DBF", "DATA.DBT", "DATA.CPG"};
    QStringList targets;
    for (const QString &name : names) {
        targets << dir.filePath("station/" + name);
        if (linked.contains(name)) {
            putVerified(dir.filePath("shared/" + name), "old");
            QVERIFY(QFile::link(dir.filePath("shared/" + name), targets.last()));
        }
    }
    QCOMPARE(replaceWith(targets, {"new table", "new memo", "UTF-8"}), 0);
    for (int i = 0; i < names.size(); ++i)
        QCOMPARE(bytesOf(dir.filePath("shared/" + names[i])), (QByteArrayList{"new table", "new memo", "UTF-8"}[i]));
    QStringList links = linked;
    links.sort();
    QCOMPARE(QDir(dir.filePath("station")).entryList(QDir::Files | QDir::System, QDir::Name), links);
    QCOMPARE(DBase::codePageFilePath(targets[0]),
             linked.contains("DATA.CPG") ? targets[2] : dir.filePath("shared/DATA.CPG"));
    QCOMPARE(DBase::memoFilePath(targets[0]),
             linked.contains("DATA.DBT") ? targets[1] : dir.filePath("shared/DATA.DBT"));
}

void TestFileReplace::journalNamingOtherFilesNotFollowed_data()
{
    QTest::addColumn<QByteArray>("journal"); // its entries; @ROOT@ stands for the fixture's folder
    QTest::addColumn<QStringList>("files");  // "path=bytes" beside the pair and the victims
    QTest::addColumn<bool>("followed");
    const QStringList tempOfTable{"shared/DATA.DBF.aaaaaa.partial=planted"};
    // What each would do if it were followed is said by its row.
    QTest::newRow("new file in another folder: removed")
        << QByteArray("DATA.DBF ..%2Fvictim%2Fthesis.txt -\n") << QStringList() << false;
    QTest::newRow("backup in another folder: removed")
        << QByteArray("DATA.DBF DATA.DBF.aaaaaa.partial ..%2Fvictim%2Fthesis.txt\n") << QStringList() << false;
    QTest::newRow("target by its absolute name: removed as new")
        << QByteArray("DATA.DBF DATA.DBF.aaaaaa.partial -\n"
                      "@ROOT@%2Fvictim%2Fthesis.txt @ROOT@%2Fvictim%2Fthesis.txt.bbbbbb.partial -\n")
        << tempOfTable << false;
    QTest::newRow("target in a folder inside: removed as new")
        << QByteArray("DATA.DBF DATA.DBF.aaaaaa.partial -\ninner%2Fnotes.txt inner%2Fnotes.txt.bbbbbb.partial -\n")
        << tempOfTable << false;
    QTest::newRow("target outside the pair: removed as new")
        << QByteArray("DATA.DBF DATA.DBF.aaaaaa.partial -\nOTHER.TXT OTHER.TXT.bbbbbb.partial -\n") << tempOfTable
        << false;
    QTest::newRow("first target not the journal's: its backup removed")
        << QByteArray("OTHER.TXT OTHER.TXT.aaaaaa.partial OTHER.TXT-old\n") << QStringList{"shared/OTHER.TXT-old=kept"}
        << false;
    QTest::newRow("two entries swapping the pair: both removed")
        << QByteArray("DATA.DBF DATA.DBF.aaaaaa.partial DATA.DBT\nDATA.DBT DATA.DBT.bbbbbb.partial DATA.DBF\n")
        << QStringList{"shared/DATA.DBT.bbbbbb.partial=planted"} << false;
    QTest::newRow("new file not a temporary one: removed")
        << QByteArray("DATA.DBF OTHER.TXT -\n") << QStringList() << false;
    QTest::newRow("its own pair, kept under second backup names")
        << QByteArray(
               "DATA.DBF DATA.DBF.aaaaaa.partial DATA.DBF-old.1\nDATA.DBT DATA.DBT.bbbbbb.partial DATA.DBT-old\n")
        << QStringList{"shared/DATA.DBF=new table", "shared/DATA.DBF-old.1=table", "shared/DATA.DBT-old=memo",
                       "shared/DATA.DBT.bbbbbb.partial=new memo"}
        << true;
    QTest::newRow("the memo file twice: removed as new")
        << QByteArray("DATA.DBF DATA.DBF.aaaaaa.partial -\nDATA.DBT DATA.DBT.bbbbbb.partial -\n"
                      "DATA.DBT DATA.DBT.cccccc.partial -\n")
        << tempOfTable << false;
    QTest::newRow("its own pair, a new code-page file")
        << QByteArray("DATA.DBF DATA.DBF.aaaaaa.partial DATA.DBF-old\nDATA.DBT DATA.DBT.bbbbbb.partial DATA.DBT-old\n"
                      "DATA.cpg DATA.cpg.cccccc.partial -\n")
        << QStringList{"shared/DATA.DBF.aaaaaa.partial=new table", "shared/DATA.DBF-old=table",
                       "shared/DATA.DBT-old=memo", "shared/DATA.DBT.bbbbbb.partial=new memo", "shared/DATA.cpg=1256"}
        << true;
    QTest::newRow("its own pair, a new memo file in lower case")
        << QByteArray("DATA.DBF DATA.DBF.aaaaaa.partial DATA.DBF-old\nDATA.dbt DATA.dbt.bbbbbb.partial -\n")
        << QStringList{"shared/DATA.DBF.aaaaaa.partial=new table", "shared/DATA.DBF-old=table",
                       "shared/DATA.dbt=new memo"}
        << true;
}

// A journal is followed only where it names the files of its own pair in
// its own folder: the table it is named after and that table's memo file,
// their own temporary files and backups. Any other is left as it is - no
// file anywhere changes, not even by the sweep of the folder - and the
// recovery of the pair, of its folder and the next replacement of the pair
// each say which journal they did not follow.
void TestFileReplace::journalNamingOtherFilesNotFollowed()
{
    QFETCH(QByteArray, journal);
    QFETCH(QStringList, files);
    QFETCH(bool, followed);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath("shared/inner") && QDir(dir.path()).mkpath("victim"));
    const QStringList victims{"victim/thesis.txt=thesis", "shared/inner/notes.txt=notes", "shared/OTHER.TXT=other",
                              "shared/DATA.DBF=table", "shared/DATA.DBT=memo"};
    for (const QString &f : victims)
        putVerified(dir.filePath(f.section(u'=', 0, 0)), f.section(u'=', 1).toUtf8());
    const QMap<QString, QByteArray> untouched = tree(dir.path());
    for (const QString &f : std::as_const(files))
        putVerified(dir.filePath(f.section(u'=', 0, 0)), f.section(u'=', 1).toUtf8());
    const QString table = dir.filePath("shared/DATA.DBF");
    const QString journalPath = FileReplacement::journalName(table);
    putVerified(journalPath, "varn file replacement 1\n"
                                 + journal.replace("@ROOT@", QUrl::toPercentEncoding(QDir(dir.path()).absolutePath())));
    const QMap<QString, QByteArray> before = tree(dir.path());

    const Result<> recovered = FileReplacement::recover(table);
    if (followed) {
        QVERIFY2(recovered.ok(), qPrintable(recovered.detail));
        QCOMPARE(tree(dir.path()), untouched);
        return;
    }
    QVERIFY(!recovered);
    QVERIFY2(recovered.detail.contains(journalPath), qPrintable(recovered.detail));
    FileReplacement next({table, dir.filePath("shared/DATA.DBT")});
    const Result<> opened = next.open();
    QVERIFY(!opened);
    QVERIFY2(opened.detail.contains(journalPath), qPrintable(opened.detail));
    QCOMPARE(tree(dir.path()), before);
    // Nor does the sweep take the pair's temporary files while the journal
    // stands beside them.
    const Result<> swept = FileReplacement::recoverFolder(dir.filePath("shared"), {"DATA.DBF", "DATA.DBT"});
    QVERIFY(!swept);
    QVERIFY2(swept.detail.contains(journalPath), qPrintable(swept.detail));
    QCOMPARE(tree(dir.path()), before);
}

// The sweep of a folder removes only the leftovers of the targets it is
// given (and of their memo and code-page files): a user's file that is merely named like a temporary file stays, and
// so does one shaped like the leftover of a target it was not given, or like
// the journal or journal draft of one.
void TestFileReplace::sweepTakesOnlyTheTargetsGiven()
{
    QTemporaryDir dir;
    QStringList kept{"notes.2024Q1.partial",    "OTHER.TXT.abc123.partial", "DATA.DBF",
                     "DATA.DBF.abc12.partial",  "plan-replacing",           "plan-replacing.new",
                     "OTHER.CPG.abc123.partial"};
    // The new code-page file of a table is one of its leftovers as well,
    // though the sweep is not given its name: a later export of the table
    // may write none.
    for (const QString &name : kept
                                   + QStringList{"DATA.DBF.abc123.partial", "DATA.DBT.XYZ789.partial",
                                                 "DATA.CPG.Q1w2E3.partial", "DATA.cpg.abcdef.partial"})
        putVerified(dir.filePath(name), "bytes");
    QVERIFY(FileReplacement::recoverFolder(dir.path(), {"DATA.DBF", "DATA.DBT"}));
    kept.sort();
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files, QDir::Name), kept);
}

void TestFileReplace::replacementAtWorkLeftToItsWriter_data()
{
    QTest::addColumn<int>("stopAt"); // the rename the writer stands at: 1 journal, 2 table, 3 memo
    QTest::addColumn<QString>("other");
    for (int n = 1; n <= 3; ++n)
        for (const char *other : {"recovery of the pair", "recovery of the folder", "another replacement's opening",
                                  "another replacement's commit"})
            QTest::addRow("writer at rename %d, %s", n, other) << n << QString::fromLatin1(other);
}

// A writer (in a child process) stands at a rename of its pair while this
// process recovers the pair or its folder, or opens or commits another
// replacement of it. The recovery leaves the pair to its writer and the
// other replacement is refused, so the writer's replacement ends whole and
// says so. Were the pair rolled back meanwhile, the writer would go on to
// put its memo file beside the old table (the recovery's renames let it
// run to the sync after its own) and report success.
void TestFileReplace::replacementAtWorkLeftToItsWriter()
{
    QFETCH(int, stopAt);
    QFETCH(QString, other);
    QTemporaryDir dir;
    const QStringList names{"DATA.DBF", "DATA.DBT"};
    const QStringList targets{dir.filePath(names[0]), dir.filePath(names[1])};
    const QByteArrayList olds{"old table", "old memo"}, news{"new table", "new memo"};
    for (int i = 0; i < 2; ++i)
        putVerified(targets[i], olds[i]);
    FileReplacement mine(targets);
    if (other.contains("commit"))
        QVERIFY(mine.open()); // before the writer begins its commit

    PausedChild writer([&](PausedChild &self) {
        FileReplacement::setRenameHook([&](int n) {
            if (n == stopAt)
                self.pause('r');
        });
        int folderSyncs = 0;
        FileReplacement::setSyncHook([&](const QString &path) {
            if (QFileInfo(path).isDir() && ++folderSyncs == 2)
                self.pause('s'); // every new file is in place
            return 0;
        });
        return replaceWith(targets, news);
    });
    QVERIFY(writer.started());
    QCOMPARE(writer.waitPaused(), 'r');
    bool writerAtSync = false;
    FileReplacement::setRenameHook([&](int) {
        if (!writerAtSync) {
            writer.go();
            writerAtSync = writer.waitPaused() == 's';
        }
    });
    Result<> outcome;
    if (other == "recovery of the pair") {
        outcome = FileReplacement::recover(targets[0]);
    } else if (other == "recovery of the folder") {
        outcome = FileReplacement::recoverFolder(dir.path(), names);
    } else if (other.contains("opening")) {
        FileReplacement next(targets);
        outcome = next.open();
    } else {
        for (int i = 0; i < 2; ++i)
            mine.file(i).write("mine");
        outcome = mine.commit();
    }
    FileReplacement::setRenameHook({});
    if (!writerAtSync) {
        writer.go();
        QCOMPARE(writer.waitPaused(), 's');
    }
    QCOMPARE(writer.finish(), 0);
    QCOMPARE(state(targets), news);
    if (other == "recovery of the folder") {
        QVERIFY2(outcome.ok(), qPrintable(outcome.detail));
    } else {
        QVERIFY(!outcome);
        QVERIFY2(outcome.detail.contains("is being replaced at this moment"), qPrintable(outcome.detail));
    }
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files, QDir::Name), names);
}

// Another program that heeds no journal puts a file of its own under the
// table's name just after the writer's renames: the writer does not report
// the pair replaced - it puts the old pair back and says what happened.
void TestFileReplace::pairChangedMeanwhileNotReportedReplaced()
{
    QTemporaryDir dir;
    const QStringList targets{dir.filePath("T.DBF"), dir.filePath("T.DBT")};
    putVerified(dir.filePath("theirs"), "their table");
    const auto r = pairToCommit(targets);
    QVERIFY(r);
    int folderSyncs = 0;
    FileReplacement::setSyncHook([&](const QString &path) {
        if (QFileInfo(path).isDir() && ++folderSyncs == 2)
            (void)std::rename(QFile::encodeName(dir.filePath("theirs")).constData(),
                              QFile::encodeName(targets[0]).constData());
        return 0;
    });
    const Result<> committed = r->commit();
    FileReplacement::setSyncHook({});
    QVERIFY(!committed);
    QVERIFY2(committed.detail.contains("was changed by another program"), qPrintable(committed.detail));
    QCOMPARE(state(targets), (QByteArrayList{"old table", "old memo"}));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files, QDir::Name), (QStringList{"T.DBF", "T.DBT"}));
}

// A file planted under the name of a pair's journal draft as a symbolic
// link to a file elsewhere: the commit does not write its journal through
// it, and the file it points to keeps its bytes.
void TestFileReplace::draftPlantedAsLinkNotWrittenThrough()
{
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath("shared") && QDir(dir.path()).mkpath("victim"));
    const QString victim = dir.filePath("victim/thesis.txt");
    putVerified(victim, "thesis");
    const QStringList targets{dir.filePath("shared/T.DBF"), dir.filePath("shared/T.DBT")};
    const auto r = pairToCommit(targets);
    QVERIFY(r);
    QVERIFY(QFile::link(victim, FileReplacement::journalName(targets[0]) + ".new"));
    QVERIFY(!r->commit());
    QCOMPARE(bytesOf(victim), QByteArray("thesis"));
    QCOMPARE(state(targets), (QByteArrayList{"old table", "old memo"}));
}

void TestFileReplace::journalNotOursLeftAlone_data()
{
    QTest::addColumn<QStringList>("files"); // "name=bytes" beside notes.txt
    QTest::addColumn<QString>("owner");     // whose the planted files are
    QTest::addColumn<QString>("reported");  // what the recovery says; empty: nothing
    QTest::addColumn<QByteArray>("after");  // notes.txt once recovered
    // The text file's new file in place, the memo file's not yet: followed,
    // the old text comes back.
    const QStringList cutOff{"notes.txt-old=old text", "notes.dbt.bbbbbb.partial=new memo",
                             "notes.txt-replacing=varn file replacement 1\n"
                             "notes.txt notes.txt.aaaaaa.partial notes.txt-old\n"
                             "notes.dbt notes.dbt.bbbbbb.partial -\n"};
    QTest::newRow("my own journal") << cutOff << "mine" << QString() << QByteArray("old text");
    QTest::newRow("another user's journal") << cutOff << "another user's"
                                            << "notes.txt-replacing belongs to another user" << QByteArray("new text");
    // Followed, it would remove notes.txt as a new file.
    QTest::newRow("another user's journal, no backups")
        << QStringList{"notes.dbt.bbbbbb.partial=new memo",
                       "notes.txt-replacing=varn file replacement 1\nnotes.txt notes.txt.aaaaaa.partial -\n"
                       "notes.dbt notes.dbt.bbbbbb.partial -\n"}
        << "another user's"
        << "notes.txt-replacing belongs to another user" << QByteArray("new text");
    QTest::newRow("another user's backup") << cutOff << "the backup another user's"
                                           << "which belongs to another user" << QByteArray("new text");
    QTest::newRow("another user's draft")
        << QStringList{"notes.txt.aaaaaa.partial=new text",
                       "notes.txt-replacing.new=varn file replacement 1\nnotes.txt notes.txt.aaaaaa.partial -\n"}
        << "another user's"
        << "belongs to another user" << QByteArray("new text");
    QTest::newRow("another user's leftover")
        << QStringList{"notes.txt.aaaaaa.partial=theirs"} << "another user's" << QString() << QByteArray("new text");
    QTest::newRow("a user's file named as a draft") << QStringList{"notes.txt-replacing.new=my plan"} << "mine"
                                                    << "is not a journal of this program" << QByteArray("new text");
    QTest::newRow("a draft naming other files")
        << QStringList{"notes.txt-replacing.new=varn file replacement 1\nnotes.txt thesis.txt -\n"} << "mine"
        << "names files that are not those of" << QByteArray("new text");
}

// In a folder others may write in, anyone can leave a journal, draft,
// backup or temporary file under the names of a replacement of the user's
// files. The recovery of the pair and the sweep of the folder follow a
// journal only when it and the backups it would put back are the user's
// own, and remove only the user's own drafts and leftovers; anything else
// stays as it is, and the journal or draft is named.
void TestFileReplace::journalNotOursLeftAlone()
{
    QFETCH(QStringList, files);
    QFETCH(QString, owner);
    QFETCH(QString, reported);
    QFETCH(QByteArray, after);
    QTemporaryDir dir;
    putVerified(dir.filePath("notes.txt"), "new text");
    for (const QString &f : std::as_const(files))
        putVerified(dir.filePath(f.section(u'=', 0, 0)), f.section(u'=', 1).toUtf8());
    const QMap<QString, QByteArray> before = tree(dir.path());
    const auto user = qScopeGuard([] { FileReplacement::setUserId(std::nullopt); });
    if (owner == "another user's") {
        FileReplacement::setUserId(::geteuid() + 1);
    } else if (owner.contains("backup")) {
        if (::geteuid() != 0)
            QSKIP("Only the superuser can give a file to another user.");
        QCOMPARE(::chown(QFile::encodeName(dir.filePath("notes.txt-old")).constData(), 65534, 65534), 0);
    }
    const Result<> recovered = FileReplacement::recover(dir.filePath("notes.txt"));
    const Result<> swept = FileReplacement::recoverFolder(dir.path(), {"notes.txt", "notes.dbt"});
    QCOMPARE(bytesOf(dir.filePath("notes.txt")), after);
    if (reported.isEmpty()) {
        QVERIFY2(recovered.ok(), qPrintable(recovered.detail));
        QVERIFY2(swept.ok(), qPrintable(swept.detail));
        if (owner == "mine")
            return;
    } else {
        for (const Result<> &outcome : {recovered, swept}) {
            QVERIFY(!outcome);
            QVERIFY2(outcome.detail.contains(reported), qPrintable(outcome.detail));
            QVERIFY2(outcome.detail.contains(dir.filePath("notes.txt-replacing")), qPrintable(outcome.detail));
        }
    }
    QCOMPARE(tree(dir.path()), before);
}

void TestFileReplace::placedJudgedByTheTarget_data()
{
    QTest::addColumn<QByteArrayList>("olds"); // "<missing>": no such file before
    QTest::addColumn<int>("killAt");          // the rename the writer dies at, or AfterRenames
    QTest::addColumn<bool>("copies");         // the backups are copies, not second names
    QTest::addColumn<bool>("replaced");       // the pair ends new, else old
    const QByteArrayList old{"old table", "old memo"}, none{"<missing>", "<missing>"};
    // Killed between the table's rename and the memo's, whose new file then
    // went; or after both renames.
    QTest::newRow("memo's new file gone") << old << 3 << false << false;
    QTest::newRow("memo's new file gone, backups copied") << old << 3 << true << false;
    QTest::newRow("new pair, memo's new file gone") << none << 3 << false << false;
    QTest::newRow("both in place, backups copied") << old << AfterRenames << true << true;
}

// A writer dies part-way, and then its new memo file goes (an older build's
// sweep, another program): the memo file was not put in place all the
// same, as its target - still the old file, or none - shows, so the pair
// comes back old rather than a new table beside the old memo file.
void TestFileReplace::placedJudgedByTheTarget()
{
    QFETCH(QByteArrayList, olds);
    QFETCH(int, killAt);
    QFETCH(bool, copies);
    QFETCH(bool, replaced);
    QTemporaryDir dir;
    const QStringList names{"DATA.DBF", "DATA.DBT"};
    const QStringList targets{dir.filePath(names[0]), dir.filePath(names[1])};
    const QByteArrayList news{"new table", "new memo"};
    for (int i = 0; i < 2; ++i)
        if (olds.at(i) != "<missing>")
            putVerified(targets[i], olds.at(i));
    QCOMPARE(replaceKilledAt(targets, news, killAt), -SIGKILL);
    for (const QString &name : QDir(dir.path()).entryList({"DATA.DBT.*.partial"}, QDir::Files))
        QVERIFY(QFile::remove(dir.filePath(name)));
    for (const QString &name : QDir(dir.path()).entryList({"*-old"}, QDir::Files)) {
        if (!copies)
            continue;
        const QByteArray bytes = bytesOf(dir.filePath(name));
        QVERIFY(QFile::remove(dir.filePath(name)));
        putVerified(dir.filePath(name), bytes);
    }
    const Result<> recovered = FileReplacement::recover(targets[0]);
    QVERIFY2(recovered.ok(), qPrintable(recovered.detail));
    QCOMPARE(state(targets), replaced ? news : olds);
    QStringList expected;
    for (int i = 0; i < 2; ++i)
        if (state(targets).at(i) != "<missing>")
            expected << names[i];
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files, QDir::Name), expected);
}

// The program's start sweeps a folder while another process recovers a pair
// there whose writer died between its renames: the recovery holds the
// journal but has not yet looked at the new files. The sweep leaves them
// to it, so the recovery still sees the memo file's new one and puts the
// old pair back.
void TestFileReplace::sweepDuringRecoveryLeavesItsFiles()
{
    QTemporaryDir dir;
    const QStringList names{"DATA.DBF", "DATA.DBT"};
    const QStringList targets{dir.filePath(names[0]), dir.filePath(names[1])};
    const QByteArrayList olds{"old table", "old memo"};
    for (int i = 0; i < 2; ++i)
        putVerified(targets[i], olds[i]);
    QCOMPARE(replaceKilledAt(targets, {"new table", "new memo"}, 3), -SIGKILL);
    const QStringList memoTemps = QDir(dir.path()).entryList({"DATA.DBT.*.partial"}, QDir::Files);
    QCOMPARE(memoTemps.size(), 1);
    PausedChild recovery([&](PausedChild &self) {
        FileReplacement::setRecoveryHook([&](const QString &) { self.pause('h'); });
        return FileReplacement::recover(targets[0]) ? 0 : 1;
    });
    QVERIFY(recovery.started());
    QCOMPARE(recovery.waitPaused(), 'h');
    const Result<> swept = FileReplacement::recoverFolder(dir.path(), names);
    QVERIFY2(swept.ok(), qPrintable(swept.detail));
    QVERIFY(QFile::exists(dir.filePath(memoTemps.first())));
    recovery.go();
    QCOMPARE(recovery.finish(), 0);
    QCOMPARE(state(targets), olds);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files, QDir::Name), names);
}

// The user replaces a pair that another user owns (in a folder both may
// write in) and is cut off between the renames: the old files are kept as
// copies of the user's own, not as second names of the other user's, so
// that the user's recovery can put them back.
void TestFileReplace::anotherUsersPairRecovered()
{
    if (::geteuid() != 0)
        QSKIP("Only the superuser can give a file to another user.");
    QTemporaryDir dir;
    const QStringList targets{dir.filePath("DATA.DBF"), dir.filePath("DATA.DBT")};
    const QByteArrayList olds{"old table", "old memo"};
    for (int i = 0; i < 2; ++i) {
        putVerified(targets[i], olds[i]);
        QCOMPARE(::chown(QFile::encodeName(targets[i]).constData(), 65534, 65534), 0);
    }
    QCOMPARE(replaceKilledAt(targets, {"new table", "new memo"}, 3), -SIGKILL);
    const Result<> recovered = FileReplacement::recover(targets[0]);
    QVERIFY2(recovered.ok(), qPrintable(recovered.detail));
    QCOMPARE(state(targets), olds);
}

QTEST_GUILESS_MAIN(TestFileReplace)
#include "tst_filereplace.moc"

#include "childrun.h"
#include "runtime/filereplace.h"
#include "runtime/writefailure.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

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
    void leftoversOfDeadWritersRemoved_data();
    void leftoversOfDeadWritersRemoved();
    void liveWritersFileKept();
    void folderSyncFailureReported_data();
    void folderSyncFailureReported();
};

namespace {

QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void put(const QString &path, const QByteArray &bytes)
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

} // namespace

void TestFileReplace::killedAtEachRename_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QByteArrayList>("olds"); // "<missing>": no such file before
    QTest::addColumn<int>("killAt");          // the rename the writer dies at
    QTest::addColumn<int>("recoveryKillAt");  // the rename the first recovery dies at; 0 none
    const QByteArray missing("<missing>");
    const QStringList single{"EXPORT.TXT"}, pair{"EXPORT.DBF", "EXPORT.DBT"};
    // A single file is renamed once; a pair: journal, table, memo file.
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
            put(targets.last(), olds.at(i));
    }
    const int killed = runInChild([&] {
        FileReplacement::setRenameHook([killAt](int n) {
            if (n == killAt)
                std::raise(SIGKILL);
        });
        return replaceWith(targets, news);
    });
    const bool completes = killAt > (names.size() == 1 ? 1 : 3);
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
    // What the next writer or reader of the pair does first.
    const Result<> recovered = FileReplacement::recover(targets.first());
    QVERIFY2(recovered.ok(), qPrintable(recovered.detail));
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
        put(targets.last(), olds.last());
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
        QVERIFY(FileReplacement::recoverFolder(dir.path()));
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
    put(target, "old");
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
    QVERIFY(FileReplacement::recoverFolder(dir.path()));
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
        put(targets.last(), olds.last());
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
        put(targets.last(), olds.last());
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
    put(targets[0], "old table");
    put(targets[1], "old memo");
    FileReplacement r(targets);
    QVERIFY(r.open());
    r.file(0).write("new table");
    r.file(1).write("new memo");
    const QString memoTemp = r.tempName(1);
    FileReplacement::setRenameHook([&](int n) {
        if (n == 3)
            QFile::rename(memoTemp, dir.filePath("elsewhere"));
    });
    const Result<> committed = r.commit();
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
    put(real, "old");
    QVERIFY(QFile::setPermissions(real, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    QVERIFY(QFile::link(real, link));
    QCOMPARE(replaceWith({link}, {"new"}), 0);
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(bytesOf(real), QByteArray("new"));
    QCOMPARE(QFile::permissions(real) & 0x7077, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

QTEST_GUILESS_MAIN(TestFileReplace)
#include "tst_filereplace.moc"

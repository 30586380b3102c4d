#include "childrun.h"
#include "runtime/filereplace.h"

#include <QDir>
#include <QFile>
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
    // Nothing but the user's files stays behind (a single file killed at
    // its one rename leaves its new file, which names no pair).
    if (names.size() > 1 || completes) {
        QStringList expected;
        for (int i = 0; i < names.size(); ++i)
            if (now.at(i) != "<missing>")
                expected << names.at(i);
        QStringList left = QDir(dir.path()).entryList(QDir::Files, QDir::Name);
        expected.sort();
        QCOMPARE(left, expected);
    }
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

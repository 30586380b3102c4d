/*
 * Tests readWholeFile, which replaces a caller's QByteArray with a file's whole contents and
 * returns a Result<>. The rows vary the file size and the bytes the buffer already holds. The
 * refusals cover a missing path and a folder, and the buffer must be empty afterwards.
 */
#include "runtime/wholefile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestWholeFile : public QObject
{
    Q_OBJECT
private slots:
    void readsWhatTheFileHolds_data();
    void readsWhatTheFileHolds();
    void refusesWhatItCannotRead_data();
    void refusesWhatItCannotRead();
};

void TestWholeFile::readsWhatTheFileHolds_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("heldBefore"); // bytes the buffer holds already
    QTest::newRow("empty") << 0 << 0;
    QTest::newRow("a page image") << 2400 << 0;
    QTest::newRow("larger than the first room") << 10000 << 0;
    // A buffer holding 50000 bytes must end up holding exactly the file's 100, so the contents are
    // replaced, not appended or kept in part.
    QTest::newRow("smaller than the buffer's last file") << 100 << 50000;
    QTest::newRow("larger than the buffer's last file") << 70000 << 3000;
}

void TestWholeFile::readsWhatTheFileHolds()
{
    QFETCH(int, size);
    QFETCH(int, heldBefore);
    QTemporaryDir dir;
    QByteArray bytes(size, Qt::Uninitialized);
    for (int k = 0; k < size; ++k)
        bytes[k] = char(k * 7 + k / 251);
    const QString path = dir.filePath(QStringLiteral("page000001.wmf"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly) && f.write(bytes) == size);
    f.close();
    QByteArray into(heldBefore, 'x');
    QVERIFY(readWholeFile(path, into));
    QCOMPARE(into, bytes);
}

void TestWholeFile::refusesWhatItCannotRead_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("code");
    QTest::newRow("missing") << QStringLiteral("missing.wmf") << int(StoreCode::FileNotFound);
    QTest::newRow("a folder") << QStringLiteral("folder.wmf") << int(StoreCode::AccessDenied);
}

void TestWholeFile::refusesWhatItCannotRead()
{
    QFETCH(QString, name);
    QFETCH(int, code);
    QTemporaryDir dir;
    // The folder is made for every row, so the "a folder" row finds it; the "missing" row uses
    // another name.
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder.wmf")));
    QByteArray into("left from the last page");
    const Result<> read = readWholeFile(dir.filePath(name), into);
    QCOMPARE(read.code, code);
    QVERIFY(read.detail.contains(name));
    // A refused read leaves the buffer empty, not holding the old contents.
    QVERIFY(into.isEmpty());
}

QTEST_GUILESS_MAIN(TestWholeFile)
#include "tst_wholefile.moc"

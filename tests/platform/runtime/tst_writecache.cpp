#include "runtime/writecache.h"

#include <QBuffer>
#include <QTemporaryFile>
#include <QtTest>

namespace {

// Bytes written at a position.
struct Write
{
    qint64 pos;
    QByteArray bytes;
};

} // namespace

Q_DECLARE_METATYPE(QList<Write>)

class TestWriteCache : public QObject
{
    Q_OBJECT

private slots:
    void fileEndsUpAsWrittenDirectly_data();
    void fileEndsUpAsWrittenDirectly();
    void nothingIsWrittenUntilFlushed();
};

void TestWriteCache::fileEndsUpAsWrittenDirectly_data()
{
    QTest::addColumn<QList<Write>>("writes");
    QTest::addColumn<qint64>("limit");
    // A table's pattern: a header, then each record appended over the end
    // mark and the count in the header rewritten.
    QList<Write> table{{0, QByteArray("HDR\0\0\0\0h\x1a", 9)}};
    for (int n = 1; n <= 40; ++n) {
        table << Write{8 + (n - 1) * 5, QByteArray("rec") + char('A' + n % 26) + '\x1a'};
        table << Write{3, QByteArray(1, char(n))};
    }
    for (qint64 limit : {qint64(0), qint64(7), qint64(64), qint64(1) << 20}) {
        QTest::addRow("appends and header rewrites, limit %lld", limit) << table << limit;
        QTest::addRow("write past the end, limit %lld", limit)
            << QList<Write>{{0, "ab"}, {10, "cd"}, {4, "x"}, {20, "e"}} << limit;
        QTest::addRow("writes across gaps and earlier writes, limit %lld", limit)
            << QList<Write>{{0, "aaaa"}, {6, "bb"}, {10, "cc"}, {14, "dd"}, {2, "XXXXXXXXXXX"}} << limit;
        QTest::addRow("a write inside a held piece and one just before, limit %lld", limit)
            << QList<Write>{{5, "0123456789"}, {7, "ab"}, {3, "yy"}, {15, "z"}} << limit;
        // Written out first, so that the later writes are held as pieces of
        // their own, which a write reaching over several has to join.
        QTest::addRow("a write joining held pieces, limit %lld", limit)
            << QList<Write>{{0, QByteArray(100, 'a')}, {10, "bb"}, {18, "cccccc"}, {30, "d"},
                            {8, "XXXXXXXXXXXXX"},      {29, "ee"}}
            << limit;
        QTest::addRow("rewrites of bytes already written out, limit %lld", limit)
            << QList<Write>{{0, QByteArray(100, 'a')}, {50, "mid"}, {0, "start"}, {98, "tail!"}} << limit;
    }
}

// Through the cache, with any limit, the file holds exactly what the same
// writes leave in a plain device.
void TestWriteCache::fileEndsUpAsWrittenDirectly()
{
    QFETCH(QList<Write>, writes);
    QFETCH(qint64, limit);
    QBuffer direct;
    QVERIFY(direct.open(QIODevice::ReadWrite));
    QTemporaryFile file;
    QVERIFY(file.open());
    WriteCache cache(file, limit);
    QVERIFY(cache.open(QIODevice::WriteOnly));
    for (const Write &w : writes) {
        QVERIFY(direct.seek(w.pos));
        QCOMPARE(direct.write(w.bytes), w.bytes.size());
        QVERIFY(cache.seek(w.pos));
        QCOMPARE(cache.write(w.bytes), w.bytes.size());
        QCOMPARE(cache.size(), direct.size());
        QCOMPARE(cache.pos(), direct.pos());
    }
    QVERIFY(cache.flush());
    QVERIFY(file.seek(0));
    QCOMPARE(file.readAll(), direct.data());
}

// Below its limit the cache holds what it is given: a file that is dropped
// costs no writes.
void TestWriteCache::nothingIsWrittenUntilFlushed()
{
    QTemporaryFile file;
    QVERIFY(file.open());
    {
        WriteCache cache(file);
        QVERIFY(cache.open(QIODevice::WriteOnly));
        QCOMPARE(cache.write("header"), 6);
        QCOMPARE(cache.size(), 6);
    }
    QCOMPARE(file.size(), 0);
    WriteCache refused(file);
    QVERIFY(!refused.open(QIODevice::ReadWrite));
}

QTEST_GUILESS_MAIN(TestWriteCache)
#include "tst_writecache.moc"

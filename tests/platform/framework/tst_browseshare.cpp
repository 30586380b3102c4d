#include "framework/browsemodel.h"
#include "runtime/storetable.h"
#include "support_items.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// Readers keep reading while another program writes: a second program
// writes 100,000 records in bulk-write mode while this one pages a browse
// over the same file. No read fails and none waits long, and the reader sees
// the writer's batches arrive while it is still writing.
class TestBrowseShare : public QObject
{
    Q_OBJECT
private slots:
    void browsePagesWhileOtherProgramWritesInBulk();
};

void TestBrowseShare::browsePagesWhileOtherProgramWritesInBulk()
{
    constexpr int Before = 500;
    constexpr int Written = 100000;
    QTemporaryDir dir;
    const QString name = dir.filePath("Items");
    StoreTable t(&itemsDef());
    QVERIFY(t.create(name, "Items").ok());
    QCOMPARE(t.open(name, "Items").code, 0);
    for (int i = 0; i < Before; ++i) {
        Record r = makeItem(QStringLiteral("before %1").arg(i, 4, 10, QChar('0')), QStringLiteral("a%1").arg(i), i);
        QVERIFY(t.insert(r).ok());
    }

    BrowseModel model;
    BrowseColumn name0;
    name0.field = ITM::Name;
    model.setColumns({name0});
    model.setPageSize(50);
    model.setOrder(&t, ITM::BYNAME);

    QProcess writer;
    writer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    writer.start(QStringLiteral(STORE_HOLDER), {"bulk", name, QString::number(Written)});
    QVERIFY(writer.waitForStarted(10000));
    QVERIFY(writer.waitForReadyRead(60000));
    QCOMPARE(QString::fromLatin1(writer.readLine()).trimmed(), QString("writing"));

    // Page through the order again and again while the writer runs: from
    // the top down a few pages, from the bottom up, and at a name in the
    // middle; every read is timed.
    qint64 longest = 0;
    qint64 reads = 0;
    bool sawPartial = false;
    QElapsedTimer clock;
    auto timed = [&](auto read) {
        clock.start();
        read();
        longest = qMax(longest, clock.elapsed());
        ++reads;
    };
    Record middle = makeItem(QStringLiteral("bulk 05"));
    while (writer.state() != QProcess::NotRunning) {
        timed([&] { model.loadFirst(); });
        QVERIFY2(model.error().ok(), qPrintable(model.error().message()));
        for (int i = 0; i < 4; ++i) {
            timed([&] { model.fetchBelow(); });
            QVERIFY2(model.error().ok(), qPrintable(model.error().message()));
        }
        timed([&] { model.loadLast(); });
        QVERIFY2(model.error().ok(), qPrintable(model.error().message()));
        timed([&] { model.fetchAbove(); });
        QVERIFY2(model.error().ok(), qPrintable(model.error().message()));
        timed([&] { model.loadAt(middle, 1); });
        QVERIFY2(model.error().ok(), qPrintable(model.error().message()));
        Result<qint64> counted = qint64(0);
        timed([&] { counted = t.records(); });
        QVERIFY2(counted.ok(), qPrintable(counted.error().message()));
        const qint64 n = *counted;
        sawPartial = sawPartial || (n > Before && n < Before + Written);
        writer.waitForFinished(20);
    }
    QCOMPARE(writer.exitStatus(), QProcess::NormalExit);
    QCOMPARE(writer.exitCode(), 0);
    QCOMPARE(QString::fromLatin1(writer.readAll()).trimmed(), QStringLiteral("done %1").arg(Before + Written));
    qInfo("%lld reads while the other program wrote %d records; longest read %lld ms", reads, Written, longest);
    QVERIFY(sawPartial); // batches were committed while the writer ran
    QVERIFY2(longest < 3000, qPrintable(QStringLiteral("longest read %1 ms").arg(longest)));

    QCOMPARE(t.records().valueOr(-1), Before + Written);
    QCOMPARE(model.loadLast(), model.rows() - 1);
    QCOMPARE(model.record(model.rows() - 1).text(ITM::Name),
             QStringLiteral("bulk %1").arg(Written - 1, 6, 10, QChar('0')));
}

QTEST_MAIN(TestBrowseShare)
#include "tst_browseshare.moc"

#include "runtime/storeopen.h"
#include "support_items.h"

#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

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

private:
    QString name() const { return m_dir->filePath("items"); }
    std::unique_ptr<QTemporaryDir> m_dir;
};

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

QTEST_GUILESS_MAIN(TestStoreOpen)
#include "tst_storeopen.moc"

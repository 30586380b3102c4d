#include "runtime/storeconnection.h"
#include "runtime/storecursor.h"
#include "runtime/storeschema.h"
#include "runtime/storetable.h"
#include "runtime/upper.h"
#include "support_items.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <sqlite3.h>
#include <thread>

// The record store: key orders and flags, paging, positions, writes and
// their conflicts, open results and modes, transactions, locks, tables
// within a file, maintenance.
class TestStore : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void upperCasing_data();
    void upperCasing();
    void keyOrders_data();
    void keyOrders();
    void pagesAcrossDuplicatesAndPositions();
    void locatorPrefixAndRange_data();
    void locatorPrefixAndRange();
    void filteredPagesKeepReading();
    void callerOrder();
    void fetchAndUniqueKeys();
    void autoNumber();
    void changedByAnotherStation();
    void openResults_data();
    void openResults();
    void openModes_data();
    void openModes();
    void transactions();
    void transactionWaitsForOtherWriter();
    void tableLocks();
    void tablesWithinAFile();
    void bulkWrite();
    void rebuildAndPack();
    void memoAndOverwideValues();
    void indexesNamedAfterKeys();
    void bulkWriteCommitsInBatches();
    void maintenanceNeedsTheFileToItself_data();
    void maintenanceNeedsTheFileToItself();
    void changedPagesHeldUpToACap();
    void bulkCommitFailuresReachTheCaller_data();
    void bulkCommitFailuresReachTheCaller();
    void outsideUpdatesChangeTheVersion_data();
    void outsideUpdatesChangeTheVersion();
    void valuesWrittenByOtherMeans_data();
    void valuesWrittenByOtherMeans();
    void decimalsOrderByValue();
    void rebuildConvertsDecimalColumnsOfEarlierBuilds();
    void rebuildKeepsWhatAUserAdded_data();
    void rebuildKeepsWhatAUserAdded();
    void columnDefinitions_data();
    void columnDefinitions();

private:
    QString file(const QString &name = QStringLiteral("items")) const { return m_dir->filePath(name); }
    // Creates the items file with the six rows of keyOrders; returns their ids.
    QList<qint64> fillSix(StoreTable &t);
    QList<qint64> readIds(StoreTable &t, int key, StoreCursor::Direction d);

    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestStore::init() { m_dir = std::make_unique<QTemporaryDir>(); }

void TestStore::upperCasing_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<int>("sign");
    QTest::newRow("ascii case") << "apple"
                                << "APPLE" << 0;
    QTest::newRow("underscore after Z") << "_"
                                        << "z" << 1; // upper-casing, not lower-casing
    QTest::newRow("accent case") << "été"
                                 << "ÉTÉ" << 0;
    QTest::newRow("sharp s stays") << "straße"
                                   << "STRASSE" << 1;
    QTest::newRow("prefix first") << "ab"
                                  << "AB " << -1;
    QTest::newRow("code point order") << "zebra"
                                      << "Äpfel" << -1;
    QTest::newRow("supplementary") << QString::fromUcs4(U"\U00010428") << QString::fromUcs4(U"\U00010400") << 0;
    // Values that share a long start, as a key's values do, differ first in
    // the second byte of a character: é and É (C3 A9, C3 89) are one letter.
    QTest::newRow("long shared start, accent case") << "Catalogue entry é"
                                                    << "Catalogue entry É" << 0;
    QTest::newRow("long shared start, accents differ") << "Catalogue entry é"
                                                       << "Catalogue entry è" << 1;
    QTest::newRow("long shared start, then case") << "Catalogue entry 12b"
                                                  << "Catalogue entry 12C" << -1;
    QTest::newRow("long shared start, one is longer") << "Catalogue entry"
                                                      << "Catalogue entry é" << -1;
}

void TestStore::upperCasing()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(int, sign);
    auto sgn = [](int v) { return (v > 0) - (v < 0); };
    QCOMPARE(sgn(runtimeCompareUpper(a, b)), sign);
    const QByteArray ua = a.toUtf8(), ub = b.toUtf8();
    QCOMPARE(sgn(runtimeCompareUpperUtf8(ua.constData(), int(ua.size()), ub.constData(), int(ub.size()))), sign);
    QCOMPARE(runtimeUpper(a) == runtimeUpper(b), sign == 0);
    QCOMPARE(runtimeUpper(a).size(), a.size());
}

QList<qint64> TestStore::fillSix(StoreTable &t)
{
    [&] { QVERIFY(t.create(file(), "Items").ok()); }();
    [&] { QCOMPARE(t.open(file(), "Items").code, 0); }();
    const QList<Record> rows = {makeItem("banana", "B1", 3, "fruit"), makeItem("Apple", "A1", 0, "fruit"),
                                makeItem("apple", "A2", 5, ""),       makeItem("", "C1", 2, "veg"),
                                makeItem("Cherry", "", 0, ""),        makeItem("APPLE", "A3", 3, "fruit")};
    QList<qint64> ids;
    for (Record r : rows) {
        const StoreError e = t.insert(r);
        [&] { QVERIFY2(e.ok(), qPrintable(e.message())); }();
        ids << r.rowId();
    }
    return ids;
}

QList<qint64> TestStore::readIds(StoreTable &t, int key, StoreCursor::Direction d)
{
    StoreCursor c(t, key);
    QList<qint64> ids;
    Record r;
    while (d == StoreCursor::Forward ? c.next(r) : c.previous(r))
        ids << r.rowId();
    [&] { QVERIFY(c.error().ok()); }();
    return ids;
}

void TestStore::keyOrders_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QList<int>>("rows"); // 1-based insertion numbers in key order
    QTest::newRow("no case, blanks out, duplicates by insertion") << int(ITM::BYNAME) << QList<int>{2, 3, 6, 1, 5};
    QTest::newRow("unique code") << int(ITM::BYCODE) << QList<int>{2, 3, 6, 1, 4};
    QTest::newRow("two parts, blanks listed first") << int(ITM::BYGROUP) << QList<int>{3, 5, 2, 6, 1, 4};
    QTest::newRow("zero left out") << int(ITM::BYQTY) << QList<int>{4, 1, 6, 3};
    QTest::newRow("record order") << -1 << QList<int>{1, 2, 3, 4, 5, 6};
}

void TestStore::keyOrders()
{
    QFETCH(int, key);
    QFETCH(QList<int>, rows);
    StoreTable t(&itemsDef());
    const QList<qint64> ids = fillSix(t);
    QList<qint64> expected;
    for (int n : rows)
        expected << ids[n - 1];
    QCOMPARE(readIds(t, key, StoreCursor::Forward), expected);
    std::reverse(expected.begin(), expected.end());
    QCOMPARE(readIds(t, key, StoreCursor::Backward), expected);
}

void TestStore::pagesAcrossDuplicatesAndPositions()
{
    StoreTable t(&itemsDef());
    QVERIFY(t.create(file(), "Items").ok());
    QCOMPARE(t.open(file(), "Items").code, 0);
    // 25 equal names between others: pages must neither lose nor repeat rows.
    QList<qint64> expected;
    Record a = makeItem("aaa");
    QVERIFY(t.insert(a).ok());
    expected << a.rowId();
    for (int i = 0; i < 25; ++i) {
        Record r = makeItem(i % 2 ? "Same" : "SAME");
        QVERIFY(t.insert(r).ok());
        expected << r.rowId();
    }
    Record z = makeItem("zzz");
    QVERIFY(t.insert(z).ok());
    expected << z.rowId();

    QList<qint64> got;
    QByteArray stored; // a browse keeps its place as bytes between pages
    for (int page = 0; page < 10; ++page) {
        StoreCursor c(t, ITM::BYNAME);
        if (!stored.isEmpty())
            c.setPosition(StorePosition::fromByteArray(stored), false);
        QList<Record> rows;
        const int n = c.readPage(StoreCursor::Forward, 7, rows);
        for (const Record &r : rows)
            got << r.rowId();
        if (n < 7)
            break;
        stored = c.position().toByteArray();
    }
    QCOMPARE(got, expected);

    // Backward from a position in the middle of the duplicates, and from the end.
    StoreCursor c(t, ITM::BYNAME);
    Record middle;
    QVERIFY(t.fetchRow(expected[10], middle).ok());
    c.setPosition(c.positionOf(middle), false);
    QList<Record> back;
    QCOMPARE(c.readPage(StoreCursor::Backward, 3, back), 3);
    QCOMPARE(back[0].rowId(), expected[9]);
    QCOMPARE(back[2].rowId(), expected[7]);
    c.setPosition(c.positionOf(middle), true);
    back.clear();
    c.readPage(StoreCursor::Forward, 1, back);
    QCOMPARE(back[0].rowId(), expected[10]);
    c.reset();
    back.clear();
    c.readPage(StoreCursor::Backward, 2, back);
    QCOMPARE(back[0].rowId(), z.rowId());

    // A position stays usable after its record is deleted.
    const StorePosition p = c.positionOf(middle);
    QVERIFY(t.remove(middle).ok());
    c.setPosition(p, true);
    Record next;
    QVERIFY(c.next(next));
    QCOMPARE(next.rowId(), expected[11]);
}

void TestStore::locatorPrefixAndRange_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QList<int>>("rows");
    QTest::newRow("locator ignores case") << "startAt"
                                          << "APP" << QList<int>{2, 3, 6, 1, 5};
    QTest::newRow("locator between") << "startAt"
                                     << "b" << QList<int>{1, 5};
    QTest::newRow("locator past end") << "startAt"
                                      << "zz" << QList<int>{};
    QTest::newRow("locator backward") << "startAtBack"
                                      << "BANANA" << QList<int>{1, 6, 3, 2};
    QTest::newRow("prefix ignores case") << "prefix"
                                         << "aP" << QList<int>{2, 3, 6};
    QTest::newRow("prefix none") << "prefix"
                                 << "x" << QList<int>{};
    QTest::newRow("range of group") << "range"
                                    << "FRUIT" << QList<int>{2, 6, 1};
}

void TestStore::locatorPrefixAndRange()
{
    QFETCH(QString, how);
    QFETCH(QString, value);
    QFETCH(QList<int>, rows);
    StoreTable t(&itemsDef());
    const QList<qint64> ids = fillSix(t);
    StoreCursor c(t, how == "range" ? ITM::BYGROUP : ITM::BYNAME);
    Record v(&itemsDef());
    v.setText(how == "range" ? ITM::Group : ITM::Name, value);
    if (how.startsWith("startAt"))
        c.startAt(v);
    else if (how == "prefix")
        c.setPrefix(value);
    else
        c.setRange(v, v, 1);
    QList<qint64> got, expected;
    Record r;
    while (how == "startAtBack" ? c.previous(r) : c.next(r))
        got << r.rowId();
    for (int n : rows)
        expected << ids[n - 1];
    QCOMPARE(got, expected);
}

void TestStore::filteredPagesKeepReading()
{
    StoreTable t(&itemsDef());
    QVERIFY(t.create(file(), "Items").ok());
    QCOMPARE(t.open(file(), "Items").code, 0);
    QVERIFY(t.beginBulkWrite().ok());
    for (int i = 0; i < 1000; ++i) {
        Record r = makeItem(QStringLiteral("n%1").arg(i, 4, 10, QChar('0')), QString(), i);
        QVERIFY(t.insert(r).ok());
    }
    QVERIFY(t.endBulkWrite().ok());
    StoreCursor c(t, ITM::BYNAME);
    c.setFilter([](const Record &r) { return r.number(ITM::Qty) % 100 == 7; });
    QList<Record> page;
    QCOMPARE(c.readPage(StoreCursor::Forward, 4, page), 4);
    QCOMPARE(page.last().number(ITM::Qty), 307);
    page.clear();
    QCOMPARE(c.readPage(StoreCursor::Forward, 4, page), 4);
    QCOMPARE(page.first().number(ITM::Qty), 407);
    page.clear();
    QCOMPARE(c.readPage(StoreCursor::Forward, 4, page), 2); // the order ends
    QCOMPARE(page.last().number(ITM::Qty), 907);
    QVERIFY(c.error().ok());
    // Navigation: the previous match before a position.
    c.setPosition(c.positionOf(page.first()), false);
    Record prev;
    QVERIFY(c.previous(prev));
    QCOMPARE(prev.number(ITM::Qty), 707);
}

void TestStore::callerOrder()
{
    StoreTable t(&itemsDef());
    const QList<qint64> ids = fillSix(t);
    // A report's sort: group descending, then name ignoring case; ties by insertion.
    StoreCursor c(t, QList<StoreCursor::OrderPart>{{ITM::Group, true, true}, {ITM::Name, true, false}});
    QList<qint64> got;
    for (;;) {
        QList<Record> page;
        const int n = c.readPage(StoreCursor::Forward, 2, page);
        for (const Record &r : page)
            got << r.rowId();
        if (n < 2)
            break;
        c.setPosition(c.positionOf(page.last()), false);
    }
    const QList<qint64> expected = {ids[3], ids[1], ids[5], ids[0], ids[2], ids[4]};
    QCOMPARE(got, expected);
    QList<qint64> back;
    Record r;
    c.reset();
    while (c.previous(r))
        back << r.rowId();
    std::reverse(back.begin(), back.end());
    QCOMPARE(back, expected);
}

void TestStore::fetchAndUniqueKeys()
{
    StoreTable t(&itemsDef());
    const QList<qint64> ids = fillSix(t);
    Record out;
    QVERIFY(t.fetch(ITM::BYCODE, makeItem("", "a2"), out).ok());
    QCOMPARE(out.rowId(), ids[2]);
    QVERIFY(t.fetch(ITM::BYNAME, makeItem("APPLE"), out).ok());
    QCOMPARE(out.rowId(), ids[1]); // the first of the duplicates
    QCOMPARE(t.fetch(ITM::BYNAME, makeItem(""), out).code, int(StoreCode::RecordNotFound));
    QCOMPARE(t.fetch(ITM::BYQTY, makeItem("", "", 0), out).code, int(StoreCode::RecordNotFound));

    Record dup = makeItem("new", "a1");
    const StoreError e = t.insert(dup);
    QCOMPARE(e.code, int(StoreCode::DuplicateKey));
    QCOMPARE(e.key, int(ITM::BYCODE));
    QCOMPARE(e.detail, QString("ITM:BYCODE"));
    QCOMPARE(dup.rowId(), 0);
    QCOMPARE(t.records().valueOr(-1), 6);
    // Two blank codes do not collide: the key leaves them out.
    Record blank = makeItem("other", "");
    QVERIFY(t.insert(blank).ok());
    // An update into a used value is refused the same way.
    QVERIFY(t.fetch(ITM::BYCODE, makeItem("", "B1"), out).ok());
    out.setText(ITM::Code, u"A3");
    QCOMPARE(t.update(out).key, int(ITM::BYCODE));
}

void TestStore::autoNumber()
{
    StoreTable t(&itemsDef());
    QVERIFY(t.create(file(), "Items").ok());
    QCOMPARE(t.open(file(), "Items").code, 0);
    QList<qint64> numbers;
    for (int i = 0; i < 3; ++i) {
        Record r = makeItem("x");
        QVERIFY(t.insert(r).ok());
        numbers << r.number(ITM::Id);
    }
    QCOMPARE(numbers, (QList<qint64>{1, 2, 3}));
    Record given = makeItem("given");
    given.setNumber(ITM::Id, 10);
    QVERIFY(t.insert(given).ok());
    QCOMPARE(given.number(ITM::Id), 10);
    QVERIFY(t.remove(given).ok());
    Record again = makeItem("again");
    QVERIFY(t.insert(again).ok());
    QCOMPARE(again.number(ITM::Id), 4);
    Record clash = makeItem("clash");
    clash.setNumber(ITM::Id, 2);
    QCOMPARE(t.insert(clash).key, int(ITM::BYID));
}

void TestStore::changedByAnotherStation()
{
    StoreTable a(&itemsDef());
    const QList<qint64> ids = fillSix(a);
    StoreTable b(&itemsDef());
    QCOMPARE(b.open(file(), "Items").code, 0);
    Record ra, rb;
    QVERIFY(a.fetchRow(ids[0], ra).ok());
    QVERIFY(b.fetchRow(ids[0], rb).ok());
    ra.setText(ITM::Name, u"changed by a");
    QVERIFY(a.update(ra).ok());
    QVERIFY(a.update(ra).ok()); // a's own record moves on with the row
    rb.setText(ITM::Name, u"changed by b");
    QCOMPARE(b.update(rb).code, int(StoreCode::RecordChanged));
    QCOMPARE(b.remove(rb).code, int(StoreCode::RecordChanged));
    QVERIFY(b.fetchRow(ids[0], rb).ok());
    QCOMPARE(rb.text(ITM::Name), QString("changed by a"));
    // A record not read from the store (version 0) is written unchecked and
    // then carries the row's version.
    Record blind = makeItem("written blind");
    blind.setRowId(rb.rowId());
    QVERIFY(b.update(blind).ok());
    QCOMPARE(blind.version(), rb.version() + 1);
    QVERIFY(b.update(blind).ok());
    QCOMPARE(b.update(rb).code, int(StoreCode::RecordChanged));
    QVERIFY(b.remove(blind).ok());
    QCOMPARE(a.update(ra).code, int(StoreCode::RecordChanged)); // deleted meanwhile
    QCOMPARE(a.remove(ra).code, int(StoreCode::RecordNotFound));
    QCOMPARE(a.fetchRow(ids[0], ra).code, int(StoreCode::RecordNotAvailable));
}

void TestStore::openResults_data()
{
    QTest::addColumn<QString>("scenario");
    QTest::addColumn<int>("code");
    QTest::newRow("missing file") << "missing file" << 2;
    QTest::newRow("missing table") << "missing table" << 2;
    QTest::newRow("field wider") << "field wider" << 47;
    QTest::newRow("other structure number") << "other structure" << 47;
    QTest::newRow("structure number of the file") << "user_version" << 47;
    QTest::newRow("keys differ") << "keys differ" << 46;
    QTest::newRow("index dropped") << "index dropped" << 46;
    QTest::newRow("already open") << "already open" << 52;
    QTest::newRow("another program's database") << "foreign" << 47;
    QTest::newRow("not a database") << "not a database" << 90;
}

void TestStore::openResults()
{
    QFETCH(QString, scenario);
    QFETCH(int, code);
    TableDef def = itemsDef();
    StoreTable maker(&itemsDef());
    QString name = file();
    auto rawSql = [&](const char *sql) {
        sqlite3 *db = nullptr;
        QVERIFY(sqlite3_open(StoreTable::resolvedPath(name).toUtf8().constData(), &db) == SQLITE_OK);
        QCOMPARE(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    };
    if (scenario != "missing file" && scenario != "foreign" && scenario != "not a database")
        QVERIFY(maker.create(name, "Items").ok());
    if (scenario == "missing table")
        QVERIFY(StoreTable::tableNames(name).valueOr(QStringList()).contains("Items"));
    if (scenario == "field wider")
        def.fields[ITM::Name].size = 21;
    if (scenario == "other structure")
        def.structureNumber = 4;
    if (scenario == "user_version")
        rawSql("PRAGMA user_version = 9");
    if (scenario == "keys differ")
        def.keys[ITM::BYNAME].unique = true;
    if (scenario == "index dropped")
        rawSql("DROP INDEX \"Items:BYGROUP\"");
    if (scenario == "foreign")
        rawSql("CREATE TABLE Items(a)");
    if (scenario == "not a database") {
        QFile f(StoreTable::resolvedPath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(2048, 'x'));
    }
    StoreTable t(&def);
    if (scenario == "already open")
        QCOMPARE(t.open(name, "Items").code, 0);
    const StoreError e = t.open(name, scenario == "missing table" ? "Other" : "Items");
    QCOMPARE(e.code, code);
    if (code == 46) {
        // Open, and usable after rebuilding the keys.
        QVERIFY(t.isOpen());
        QVERIFY(t.rebuildKeys().ok());
        QVERIFY(t.close().ok());
        QCOMPARE(t.open(name, "Items").code, 0);
    } else if (code != 52) {
        QVERIFY(!t.isOpen());
    }
}

void TestStore::openModes_data()
{
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("second");
    QTest::addColumn<int>("code");
    QTest::newRow("shared, shared") << 0x42 << 0x42 << 0;
    QTest::newRow("shared, exclusive") << 0x42 << 0x12 << 5;
    QTest::newRow("exclusive, look") << 0x12 << 0x40 << 5;
    QTest::newRow("look, exclusive") << 0x40 << 0x12 << 5;
    QTest::newRow("look, look") << 0x40 << 0x40 << 0;
    QTest::newRow("deny write, reader") << 0x22 << 0x40 << 0;
    QTest::newRow("deny write, writer") << 0x22 << 0x42 << 5;
    QTest::newRow("reader, deny write") << 0x40 << 0x22 << 0;
    QTest::newRow("writer, deny write") << 0x42 << 0x22 << 5;
    QTest::newRow("deny read, writer only") << 0x32 << 0x41 << 0;
    QTest::newRow("deny read, reader") << 0x32 << 0x40 << 5;
}

void TestStore::openModes()
{
    QFETCH(int, first);
    QFETCH(int, second);
    QFETCH(int, code);
    StoreTable a(&itemsDef()), b(&itemsDef());
    QVERIFY(a.create(file(), "Items").ok());
    QCOMPARE(a.open(file(), "Items", first).code, 0);
    QCOMPARE(b.open(file(), "Items", second).code, code);
    QVERIFY(a.close().ok());
    QCOMPARE(b.open(file(), "Items", second).code, code == 0 ? 52 : 0);
    // A read-only open refuses writes.
    Record r = makeItem("x");
    QCOMPARE(b.insert(r).code, OpenMode::canWrite(second) ? 0 : 5);
}

void TestStore::transactions()
{
    // Two tables of one file share a transaction.
    TableDef other = itemsDef();
    other.label = "Other";
    StoreTable a(&itemsDef()), b(&other);
    QVERIFY(a.create(file("multi"), "Items").ok());
    QVERIFY(b.create(file("multi"), "Other").ok());
    QCOMPARE(a.open(file("multi"), "Items").code, 0);
    QCOMPARE(b.open(file("multi"), "Other").code, 0);
    {
        StoreTransaction tx(a, 1000);
        QVERIFY(tx.isActive());
        Record r1 = makeItem("one"), r2 = makeItem("two");
        QVERIFY(a.insert(r1).ok());
        QVERIFY(b.insert(r2).ok());
    } // not committed
    QCOMPARE(a.records().valueOr(-1), 0);
    QCOMPARE(b.records().valueOr(-1), 0);
    {
        StoreTransaction tx(a, 1000);
        Record r1 = makeItem("one");
        QVERIFY(a.insert(r1).ok());
        {
            StoreTransaction inner(b, 1000);
            Record r2 = makeItem("two");
            QVERIFY(b.insert(r2).ok());
        } // the inner part alone is undone
        QVERIFY(tx.commit().ok());
    }
    QCOMPARE(a.records().valueOr(-1), 1);
    QCOMPARE(b.records().valueOr(-1), 0);
}

void TestStore::transactionWaitsForOtherWriter()
{
    StoreTable a(&itemsDef());
    QVERIFY(a.create(file(), "Items").ok());
    QCOMPARE(a.open(file(), "Items").code, 0);
    StoreTransaction tx(a, 1000);
    QVERIFY(tx.isActive());
    // Another thread has its own connection and must wait, then give up.
    int beginCode = -1, insertCode = -1;
    std::thread other([&] {
        StoreTable b(&itemsDef());
        if (!b.open(file(), "Items").ok())
            return;
        StoreTransaction tx2(b, 100);
        beginCode = tx2.error().code;
    });
    other.join();
    QCOMPARE(beginCode, int(StoreCode::FileLocked));
    QVERIFY(tx.commit().ok());
    std::thread later([&] {
        StoreTable b(&itemsDef());
        if (!b.open(file(), "Items").ok())
            return;
        Record r = makeItem("later");
        insertCode = b.insert(r).code;
    });
    later.join();
    QCOMPARE(insertCode, 0);
}

void TestStore::tableLocks()
{
    StoreTable a(&itemsDef()), b(&itemsDef());
    QVERIFY(a.create(file(), "Items").ok());
    QCOMPARE(a.open(file(), "Items").code, 0);
    QCOMPARE(b.open(file(), "Items").code, 0);
    QVERIFY(a.lockTable(0).ok());
    QCOMPARE(b.lockTable(50).code, int(StoreCode::FileLocked));
    Record r = makeItem("writes go on");
    QVERIFY(b.insert(r).ok());
    a.unlockTable();
    QVERIFY(b.lockTable(0).ok());
    QVERIFY(b.close().ok()); // closing drops the lock
    QVERIFY(a.lockTable(0).ok());
}

void TestStore::tablesWithinAFile()
{
    TableDef old = itemsDef();
    old.fields[ITM::Name].size = 30; // a former layout under the same name
    StoreTable items(&itemsDef()), unnamed(&itemsDef()), former(&old);
    const QString f = file("QUERIES.TPS");
    QVERIFY(items.create(f, "Items").ok());
    QVERIFY(unnamed.create(f, "").ok());
    QCOMPARE(StoreTable::tableNames(f).valueOr(QStringList()), (QStringList{"Items", ""}));
    QCOMPARE(unnamed.open(f, "").code, 0);
    Record r = makeItem("in the unnamed table");
    QVERIFY(unnamed.insert(r).ok());
    QCOMPARE(StoreTable::removeTable(f, "").code, int(StoreCode::AccessDenied)); // in use
    QVERIFY(unnamed.close().ok());

    // Convert: the old table is renamed away, a new one takes its name.
    QVERIFY(StoreTable::renameTable(f, "", "Tmp").ok());
    QCOMPARE(StoreTable::renameTable(f, "Tmp", "Items").code, int(StoreCode::FileSystemError));
    QCOMPARE(former.open(f, "Tmp").code, int(StoreCode::InvalidRecordDeclaration));
    QCOMPARE(unnamed.open(f, "Tmp").code, 0);
    QCOMPARE(unnamed.records().valueOr(-1), 1);
    QVERIFY(unnamed.close().ok());
    QVERIFY(StoreTable::removeTable(f, "Tmp").ok());
    QCOMPARE(StoreTable::removeTable(f, "Tmp").code, int(StoreCode::FileNotFound));
    QVERIFY(unnamed.create(f, "Tmp").ok()); // a fresh table, indexes and all
    QCOMPARE(unnamed.open(f, "Tmp").code, 0);
    QCOMPARE(unnamed.records().valueOr(-1), 0);
    QCOMPARE(StoreTable::tableNames(f).valueOr(QStringList()), (QStringList{"Items", "Tmp"}));
}

void TestStore::bulkWrite()
{
    StoreTable t(&itemsDef());
    QVERIFY(t.create(file(), "Items").ok());
    QCOMPARE(t.open(file(), "Items").code, 0);
    QVERIFY(t.beginBulkWrite().ok());
    for (int i = 0; i < 300; ++i) {
        Record r = makeItem(QString::number(i));
        QVERIFY(t.insert(r).ok());
        if (i % 200 == 199)
            QVERIFY(t.flush().ok());
    }
    QVERIFY(t.close().ok()); // closing ends bulk mode and keeps the writes
    QCOMPARE(t.open(file(), "Items").code, 0);
    QCOMPARE(t.records().valueOr(-1), 300);
}

void TestStore::rebuildAndPack()
{
    StoreTable t(&itemsDef());
    const QList<qint64> ids = fillSix(t);
    Record gone;
    QVERIFY(t.fetchRow(ids[1], gone).ok());
    QVERIFY(t.remove(gone).ok());
    QList<int> keysSeen;
    QVERIFY(t.rebuildKeys([&](int key, int) {
                 if (keysSeen.isEmpty() || keysSeen.last() != key)
                     keysSeen << key;
                 return true;
             }).ok());
    QCOMPARE(keysSeen, (QList<int>{0, 1, 2, 3, 4, 5}));
    QCOMPARE(t.rebuildKeys([](int key, int) { return key < 2; }).code, int(StoreCode::Cancelled));
    QVERIFY(t.pack().ok());
    QVERIFY(t.close().ok());
    QCOMPARE(t.open(file(), "Items").code, 0); // keys intact after the cancelled rebuild
    Record r;
    QVERIFY(t.fetchRow(ids[5], r).ok()); // positions survive packing
    QCOMPARE(r.text(ITM::Name), QString("APPLE"));
    QCOMPARE(readIds(t, ITM::BYNAME, StoreCursor::Forward), (QList<qint64>{ids[2], ids[5], ids[0], ids[4]}));
}

void TestStore::memoAndOverwideValues()
{
    StoreTable t(&itemsDef());
    QVERIFY(t.create(file(), "Items").ok());
    QCOMPARE(t.open(file(), "Items").code, 0);
    Record r = makeItem("memo");
    QVERIFY(r.setMemo(QStringLiteral("line 1\nline 2 é")));
    QVERIFY(r.setDecimal(ITM::Price, *Decimal::parse(u"99999999.99")));
    QVERIFY(t.insert(r).ok());
    sqlite3 *db = nullptr;
    QCOMPARE(sqlite3_open(t.path().toUtf8().constData(), &db), SQLITE_OK);
    // Another writer: it needs the collation that case-insensitive keys use.
    auto upper = [](void *, int na, const void *a, int nb, const void *b) {
        return runtimeCompareUpperUtf8(static_cast<const char *>(a), na, static_cast<const char *>(b), nb);
    };
    sqlite3_create_collation(db, RuntimeUpperCollation, SQLITE_UTF8, nullptr, upper);
    QCOMPARE(sqlite3_exec(db, "UPDATE Items SET Code = 'ABCDEFGHIJKLMNOP', \"Group\" = 'ABCDEFGHI\xF0\x9F\x98\x80'",
                          nullptr, nullptr, nullptr),
             SQLITE_OK);
    sqlite3_close(db);
    Record back;
    QVERIFY(t.fetchRow(r.rowId(), back).ok());
    QCOMPARE(back.memo(), r.memo());
    QCOMPARE(back.text(ITM::Price), QString("99999999.99"));
    QCOMPARE(back.text(ITM::Code), QString("ABCDEFGHIJ"));
    QCOMPARE(back.text(ITM::Group), QString("ABCDEFGHI")); // not half the emoji

    // A text that begins with U+FEFF keeps it, as every other character.
    const QString marked = QChar(0xFEFF) + QStringLiteral("mark");
    QVERIFY(back.setMemo(marked));
    back.setText(ITM::Code, marked);
    QVERIFY(t.update(back).ok());
    Record again;
    QVERIFY(t.fetchRow(r.rowId(), again).ok());
    QCOMPARE(again.memo(), marked);
    QCOMPARE(again.text(ITM::Code), marked);
}

namespace {

// A connection of another program: the collation registered, no lock kept.
struct RawConnection
{
    sqlite3 *db = nullptr;
    explicit RawConnection(const QString &path)
    {
        sqlite3_open(path.toUtf8().constData(), &db);
        auto upper = [](void *, int na, const void *a, int nb, const void *b) {
            return runtimeCompareUpperUtf8(static_cast<const char *>(a), na, static_cast<const char *>(b), nb);
        };
        sqlite3_create_collation(db, RuntimeUpperCollation, SQLITE_UTF8, nullptr, upper);
    }
    ~RawConnection() { sqlite3_close(db); }
    int exec(const QString &sql) { return sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr); }
    QStringList column(const QString &sql, int *rc = nullptr)
    {
        QStringList out;
        sqlite3_stmt *st = nullptr;
        int r = sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st, nullptr);
        if (r == SQLITE_OK)
            while ((r = sqlite3_step(st)) == SQLITE_ROW)
                out << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
        if (rc)
            *rc = r == SQLITE_DONE ? SQLITE_OK : r;
        return out;
    }
};

} // namespace

void TestStore::indexesNamedAfterKeys()
{
    StoreTable t(&itemsDef());
    const QList<qint64> ids = fillSix(t);
    QVERIFY(t.close().ok());
    const QStringList named = {"Items:BYCODE", "Items:BYGROUP", "Items:BYID", "Items:BYNAME", "Items:BYQTY"};
    RawConnection raw(t.path());
    const QString indexes = "SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = '%1' ORDER BY name";
    QCOMPARE(raw.column(indexes.arg("Items")), named);

    // A file from before keys were named: its numbered indexes serve as they
    // are, and a rebuild names them.
    for (int k = 0; k < itemsDef().keys.size(); ++k) {
        const QString name = "Items:" + itemsDef().keys[k].name;
        const QString sql = raw.column(QString("SELECT sql FROM sqlite_master WHERE name = '%1'").arg(name)).value(0);
        QVERIFY(!sql.isEmpty());
        QCOMPARE(raw.exec(QString("DROP INDEX \"%1\"").arg(name)), SQLITE_OK);
        QCOMPARE(raw.exec(QString(sql).replace('"' + name + '"', QString("k1_%1").arg(k))), SQLITE_OK);
    }
    QCOMPARE(t.open(file(), "Items").code, 0);
    QCOMPARE(readIds(t, ITM::BYNAME, StoreCursor::Forward), (QList<qint64>{ids[1], ids[2], ids[5], ids[0], ids[4]}));
    Record dup = makeItem("another", "A1");
    QCOMPARE(t.insert(dup).code, int(StoreCode::DuplicateKey)); // the numbered unique index still refuses
    QVERIFY(t.rebuildKeys().ok());
    QCOMPARE(raw.column(indexes.arg("Items")), named);
    QCOMPARE(readIds(t, ITM::BYNAME, StoreCursor::Forward), (QList<qint64>{ids[1], ids[2], ids[5], ids[0], ids[4]}));
    QVERIFY(t.close().ok());

    // A renamed table takes its indexes' names along.
    QVERIFY(StoreTable::renameTable(file(), "Items", "Goods").ok());
    QStringList renamed = named;
    renamed.replaceInStrings("Items:", "Goods:");
    QCOMPARE(raw.column(indexes.arg("Goods")), renamed);
    QCOMPARE(t.open(file(), "Goods").code, 0);
    QCOMPARE(readIds(t, ITM::BYNAME, StoreCursor::Forward), (QList<qint64>{ids[1], ids[2], ids[5], ids[0], ids[4]}));
}

void TestStore::bulkWriteCommitsInBatches()
{
    // Records wide enough that one batch holds more changed pages than
    // SQLite's usual cache: spilled early, they would lock readers out.
    TableDef wide;
    wide.label = "Wide";
    wide.prefix = "WID";
    wide.fields = {{"Name", FieldType::String, 20, 0}, {"Text", FieldType::String, 12000, 0}};
    wide.keys = {KeyDef{"BYNAME", "Name", {0}}};
    StoreTable t(&wide);
    QVERIFY(t.create(file(), "Wide").ok());
    QCOMPARE(t.open(file(), "Wide").code, 0);
    RawConnection reader(t.path()); // another program, which never waits
    const int batch = StoreConnection::BulkBatchRows;
    QVERIFY(t.beginBulkWrite().ok());
    qint64 seenMidBatch = -1;
    const int total = 2 * batch + 10;
    for (int i = 0; i < total; ++i) {
        Record r(&wide);
        r.setText(0, QString::number(i));
        r.setText(1, QString(12000, QChar('a' + i % 26)));
        QVERIFY(t.insert(r).ok());
        if (i == batch * 9 / 10) {
            int rc = 0;
            seenMidBatch = reader.column("SELECT count(*) FROM Wide", &rc).value(0).toLongLong();
            QCOMPARE(rc, SQLITE_OK); // the writer holds no lock that keeps readers out
        }
    }
    QVERIFY(seenMidBatch >= 0 && seenMidBatch <= batch * 9 / 10);
    int rc = 0;
    // Never more than a batch uncommitted, though bulk mode goes on.
    QVERIFY(reader.column("SELECT count(*) FROM Wide", &rc).value(0).toLongLong() >= total - batch);
    QCOMPARE(rc, SQLITE_OK);
    QVERIFY(t.endBulkWrite().ok());
    QCOMPARE(reader.column("SELECT count(*) FROM Wide").value(0).toLongLong(), total);
}

void TestStore::maintenanceNeedsTheFileToItself_data()
{
    QTest::addColumn<QString>("other"); // what another open holds
    QTest::addColumn<int>("otherMode");
    QTest::addColumn<int>("rebuild");
    QTest::addColumn<int>("pack");
    QTest::newRow("nothing") << "" << 0 << 0 << 0;
    QTest::newRow("the table, shared") << "Items" << int(OpenMode::SharedReadWrite) << 5 << 5;
    QTest::newRow("the table, reading") << "Items" << int(OpenMode::SharedRead) << 5 << 5;
    QTest::newRow("another table of the file") << "Other" << int(OpenMode::SharedRead) << 0 << 5;
}

void TestStore::maintenanceNeedsTheFileToItself()
{
    QFETCH(QString, other);
    QFETCH(int, otherMode);
    QFETCH(int, rebuild);
    QFETCH(int, pack);
    StoreTable t(&itemsDef()), second(&itemsDef()), third(&itemsDef());
    QVERIFY(second.create(file(), "Other").ok());
    fillSix(t); // opened shared, as windows open
    if (!other.isEmpty())
        QCOMPARE(second.open(file(), other, otherMode).code, 0);
    QCOMPARE(t.rebuildKeys().code, rebuild);
    QCOMPARE(t.pack().code, pack);
    // Held only while the work ran: others open again afterwards.
    QCOMPARE(third.open(file(), "Items").code, 0);
    QCOMPARE(t.records().valueOr(-1), 6);
}

namespace {

// Refuses the next `refuse` commits of a connection: SQLite then rolls the
// transaction back, as it does when the disk fails mid-commit.
struct CommitRefusal
{
    int refuse = 0;
    explicit CommitRefusal(sqlite3 *db)
    {
        sqlite3_commit_hook(
            db, [](void *p) -> int { return static_cast<CommitRefusal *>(p)->refuse-- > 0 ? 1 : 0; }, this);
    }
};

constexpr qint64 NotReadable = std::numeric_limits<qint64>::min();

enum class CommitFailure { ReaderAtClose, RefusedAtEnd, RefusedMidBatch, RefusedInCallersTransaction };

} // namespace

Q_DECLARE_METATYPE(CommitFailure)

// A write that holds its changed pages (bulk-write mode, an import's
// batches) bounds them: spilling stays on, at the cap's number of pages,
// for as long as one holds them, and comes back as it was after the last.
void TestStore::changedPagesHeldUpToACap()
{
    StoreTable t(&itemsDef());
    QVERIFY(t.create(file(), "Items").ok());
    QCOMPARE(t.open(file(), "Items").code, 0);
    const Result<std::shared_ptr<StoreConnection>> conn = StoreConnection::get(t.path(), false);
    QVERIFY(conn.ok());
    SqliteDb &db = (*conn)->db();
    const qint64 spill = db.queryInt("PRAGMA cache_spill");
    const qint64 cacheSize = db.queryInt("PRAGMA cache_size");
    QVERIFY(spill > 0);
    const qint64 cap = StoreConnection::HeldPagesBytes / db.queryInt("PRAGMA page_size");
    (*conn)->holdChangedPages();
    QCOMPARE(db.queryInt("PRAGMA cache_spill"), cap);
    QVERIFY(t.beginBulkWrite().ok());
    QCOMPARE(db.queryInt("PRAGMA cache_spill"), cap);
    for (int i = 0; i < 10; ++i) {
        Record r = makeItem(QString::number(i));
        QVERIFY(t.insert(r).ok());
    }
    QVERIFY(t.endBulkWrite().ok());
    QCOMPARE(db.queryInt("PRAGMA cache_size"), cacheSize);
    QCOMPARE(db.queryInt("PRAGMA cache_spill"), cap); // still held by the first
    (*conn)->releaseChangedPages();
    QCOMPARE(db.queryInt("PRAGMA cache_spill"), spill);
    QVERIFY(t.beginBulkWrite().ok());
    QCOMPARE(db.queryInt("PRAGMA cache_spill"), cap);
    QVERIFY(t.endBulkWrite().ok());
    QCOMPARE(db.queryInt("PRAGMA cache_spill"), spill);
}

void TestStore::bulkCommitFailuresReachTheCaller_data()
{
    QTest::addColumn<CommitFailure>("failure");
    QTest::addColumn<int>("stored"); // records in the file afterwards
    QTest::newRow("another program reads while the table closes") << CommitFailure::ReaderAtClose << 0;
    QTest::newRow("last commit refused") << CommitFailure::RefusedAtEnd << 0;
    QTest::newRow("a full batch refused, the rest stored") << CommitFailure::RefusedMidBatch << 5;
    QTest::newRow("bulk mode ended in a caller's transaction") << CommitFailure::RefusedInCallersTransaction << 0;
}

// A bulk write whose commit fails says so to its caller, at the write that
// lost its batch and again where bulk-write mode ends; what it says stored
// is what the file holds.
void TestStore::bulkCommitFailuresReachTheCaller()
{
    QFETCH(CommitFailure, failure);
    StoreTable t(&itemsDef());
    QVERIFY(t.create(file(), "Items").ok());
    QCOMPARE(t.open(file(), "Items").code, 0);
    const Result<std::shared_ptr<StoreConnection>> conn = StoreConnection::get(t.path(), false);
    QVERIFY(conn.ok());
    CommitRefusal hook((*conn)->db().handle());
    QVERIFY(t.beginBulkWrite().ok());
    auto insertSome = [&](int n) {
        for (int i = 0; i < n; ++i) {
            Record r = makeItem(QString::number(i));
            QVERIFY(t.insert(r).ok());
        }
    };
    switch (failure) {
    case CommitFailure::ReaderAtClose: {
        insertSome(20);
        RawConnection reader(t.path());
        QCOMPARE(reader.exec("BEGIN"), SQLITE_OK);
        QCOMPARE(reader.column("SELECT count(*) FROM Items"), QStringList{"0"}); // holds its read lock
        const StoreError closed = t.close();
        QCOMPARE(closed.code, int(StoreCode::FileLocked));
        reader.exec("COMMIT");
        break;
    }
    case CommitFailure::RefusedAtEnd:
        insertSome(20);
        hook.refuse = 1;
        QCOMPARE(t.endBulkWrite().code, int(StoreCode::FileSystemError));
        break;
    case CommitFailure::RefusedMidBatch: {
        hook.refuse = 1;
        StoreError lost;
        for (int i = 0; i <= StoreConnection::BulkBatchRows && lost.ok(); ++i) {
            Record r = makeItem(QString::number(i));
            lost = t.insert(r);
        }
        QCOMPARE(lost.code, int(StoreCode::FileSystemError)); // the write whose batch was lost
        insertSome(5);
        QCOMPARE(t.endBulkWrite().code, int(StoreCode::FileSystemError)); // and once more at the end
        break;
    }
    case CommitFailure::RefusedInCallersTransaction: {
        StoreTransaction tx(t, 1000);
        insertSome(20);
        QVERIFY(t.endBulkWrite().ok()); // committed with the caller's transaction
        hook.refuse = 1;
        QCOMPARE(tx.commit().code, int(StoreCode::FileSystemError));
        break;
    }
    }
    (void)t.close(); // each row's failure was checked where it happened
    QCOMPARE(t.open(file(), "Items").code, 0);
    QFETCH(int, stored);
    QCOMPARE(t.records().valueOr(-1), stored);
}

void TestStore::outsideUpdatesChangeTheVersion_data()
{
    QTest::addColumn<QString>("file"); // how the file came to be
    QTest::newRow("made by this build") << "new";
    QTest::newRow("made by an earlier build") << "earlier";
    QTest::newRow("table renamed since") << "renamed";
}

// An update made by another program (the sqlite3 shell) changes the version
// that the store checks, so a record read before cannot be saved over it.
void TestStore::outsideUpdatesChangeTheVersion()
{
    QFETCH(QString, file);
    StoreTable t(&itemsDef());
    const QList<qint64> ids = fillSix(t);
    QString table = "Items";
    QVERIFY(t.close().ok());
    if (file == "earlier") {
        RawConnection raw(t.path());
        QCOMPARE(raw.exec("DROP TRIGGER IF EXISTS \"Items:version\""), SQLITE_OK);
        QCOMPARE(raw.column("SELECT count(*) FROM sqlite_master WHERE type = 'trigger'"), QStringList{"0"});
    } else if (file == "renamed") {
        QVERIFY(StoreTable::renameTable(this->file(), "Items", "Goods").ok());
        table = "Goods";
    }
    QCOMPARE(t.open(this->file(), table).code, 0);
    Record held, mine;
    QVERIFY(t.fetchRow(ids[0], held).ok());
    QVERIFY(t.fetchRow(ids[1], mine).ok());
    // The store's own writes move the version on by one, as before.
    const qint64 before = mine.version();
    mine.setText(ITM::Name, u"mine");
    QVERIFY(t.update(mine).ok());
    QCOMPARE(mine.version(), before + 1);
    RawConnection raw(t.path());
    QCOMPARE(raw.exec(QString("UPDATE %1 SET Name = 'edited in the shell' WHERE _id = %2").arg(table).arg(ids[0])),
             SQLITE_OK);
    QCOMPARE(raw.exec(QString("UPDATE %1 SET Qty = Qty").arg(table)), SQLITE_OK);
    held.setText(ITM::Name, u"saved over it");
    QCOMPARE(t.update(held).code, int(StoreCode::RecordChanged));
    QCOMPARE(t.update(mine).code, int(StoreCode::RecordChanged));
    QVERIFY(t.fetchRow(ids[0], held).ok());
    QCOMPARE(held.text(ITM::Name), QString("edited in the shell"));
    QCOMPARE(raw.column("SELECT count(*) FROM sqlite_master WHERE type = 'trigger'"), QStringList{"1"});
}

void TestStore::valuesWrittenByOtherMeans_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value"); // as the shell writes it
    QTest::addColumn<qint64>("number"); // as read; NotReadable
    QTest::newRow("decimal, own form") << "Price"
                                       << "1250" << qint64(1250);
    QTest::newRow("decimal, real") << "Price"
                                   << "12.5" << qint64(1250);
    QTest::newRow("decimal, text") << "Price"
                                   << "'12.50'" << qint64(1250);
    QTest::newRow("decimal, text of no fraction") << "Price"
                                                  << "'12.00'" << qint64(1200);
    QTest::newRow("decimal, real of no fraction") << "Price"
                                                  << "12.0" << qint64(1200);
    QTest::newRow("decimal, whole number in quotes") << "Price"
                                                     << "'12'" << qint64(1200);
    QTest::newRow("decimal, exponent") << "Price"
                                       << "1e3" << qint64(100000);
    QTest::newRow("decimal, exponent in quotes") << "Price"
                                                 << "'1e3'" << NotReadable;
    QTest::newRow("decimal, negative text") << "Price"
                                            << "'-0.5'" << qint64(-50);
    QTest::newRow("decimal, text with blanks") << "Price"
                                               << "' 7.25 '" << qint64(725);
    QTest::newRow("decimal, more places than kept") << "Price"
                                                    << "12.505" << NotReadable;
    QTest::newRow("decimal, comma for point") << "Price"
                                              << "'12,50'" << NotReadable;
    QTest::newRow("decimal, too large") << "Price"
                                        << "1e20" << NotReadable;
    QTest::newRow("decimal, words") << "Price"
                                    << "'twelve'" << NotReadable;
    QTest::newRow("whole number, text") << "Qty"
                                        << "'7'" << qint64(7);
    QTest::newRow("whole number, real") << "Qty"
                                        << "2.5" << NotReadable;
    QTest::newRow("date, own form") << "Day"
                                    << "4" << qint64(4);
    QTest::newRow("date, text") << "Day"
                                << "'1801-01-01'" << qint64(4);
    QTest::newRow("date, no such day") << "Day"
                                       << "'2024-02-30'" << NotReadable;
    QTest::newRow("date, other order") << "Day"
                                       << "'01/02/2024'" << NotReadable;
    QTest::newRow("date, real") << "Day"
                                << "5.5" << NotReadable;
}

// A number or date that another program stored in a form other than the
// store's own is read by its value, or refused as not readable; never read
// as something else.
void TestStore::valuesWrittenByOtherMeans()
{
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(qint64, number);
    TableDef def;
    def.label = "Dated";
    def.prefix = "DAT";
    def.fields = {{"Name", FieldType::String, 10, 0},
                  {"Price", FieldType::Decimal, 7, 2},
                  {"Qty", FieldType::Long, 4, 0},
                  {"Day", FieldType::Date, 4, 0}};
    def.keys = {KeyDef{"BYNAME", "Name", {0}}};
    StoreTable t(&def);
    QVERIFY(t.create(file(), "Dated").ok());
    QCOMPARE(t.open(file(), "Dated").code, 0);
    Record r(&def);
    r.setText(0, u"row");
    QVERIFY(t.insert(r).ok());
    RawConnection raw(t.path());
    QCOMPARE(raw.exec(QString("UPDATE Dated SET \"%1\" = %2").arg(field, value)), SQLITE_OK);
    const int f = field == "Price" ? 1 : field == "Qty" ? 2 : 3;
    Record back;
    const StoreError fetched = t.fetchRow(r.rowId(), back);
    StoreCursor c(t, 0);
    Record listed;
    const bool next = c.next(listed);
    if (number != NotReadable) {
        QVERIFY2(fetched.ok(), qPrintable(fetched.message()));
        QCOMPARE(back.number(f), number);
        QVERIFY(next);
        QCOMPARE(listed.number(f), number);
        // Saved again, it is in the store's own form.
        QVERIFY(t.update(back).ok());
        QCOMPARE(raw.column(QString("SELECT typeof(\"%1\") FROM Dated").arg(field)), QStringList{"integer"});
    } else {
        QCOMPARE(fetched.code, int(StoreCode::FileSystemError));
        QVERIFY2(fetched.detail.startsWith(QString("record %1 not readable: %2").arg(r.rowId()).arg(field)),
                 qPrintable(fetched.detail));
        QVERIFY(!next);
        QCOMPARE(c.error().detail, fetched.detail);
    }
}

// A DECIMAL column orders and compares by its value whatever form each value
// is stored in (the store's units, a real or a text typed in the shell),
// forward and backward across chunks. A record that cannot be read stands
// where reading leaves it (0): passed over when the reader asks for that,
// else ending the read after the rows before it.
void TestStore::decimalsOrderByValue()
{
    StoreTable t(&itemsDef());
    QVERIFY(t.create(file(), "Items").ok());
    QCOMPARE(t.open(file(), "Items").code, 0);
    QList<QPair<qint64, qint64>> expected; // units, id
    for (int i = 1; i <= 40; ++i) {
        Record r = makeItem(QString("stored %1").arg(i));
        QVERIFY(r.setDecimal(ITM::Price, Decimal(i * 50, 2))); // 0.50 to 20.00
        QVERIFY(t.insert(r).ok());
        expected << qMakePair(qint64(i * 50), r.rowId());
    }
    RawConnection raw(t.path());
    const QList<QPair<QString, qint64>> typed
        = {{"12.25", 1225}, {"'7.75'", 775}, {"'12'", 1200}, {"1e3", 100000}, {"'-1.5'", -150}, {"'abc'", 0}};
    qint64 unreadable = 0;
    for (const auto &[value, units] : typed) {
        QCOMPARE(raw.exec(QString("INSERT INTO Items(Name, Price) VALUES('typed', %1)").arg(value)), SQLITE_OK);
        const qint64 id = sqlite3_last_insert_rowid(raw.db);
        if (value == "'abc'")
            unreadable = id;
        else
            expected << qMakePair(units, id);
    }
    std::sort(expected.begin(), expected.end());
    QList<qint64> ids;
    for (const auto &e : expected)
        ids << e.second;

    const QList<StoreCursor::OrderPart> byPrice = {{ITM::Price, true, false}};
    StoreCursor c(t, byPrice);
    QList<qint64> passedOver;
    c.setSkipUnreadable([&](qint64 id, const StoreError &e) {
        passedOver << id;
        QVERIFY2(e.detail.startsWith(QString("record %1 not readable: Price").arg(id)), qPrintable(e.detail));
    });
    // Bounded, so that an order SQL and reading disagree on cannot loop.
    const qsizetype most = 2 * ids.size();
    QList<qint64> forward, backward;
    Record r;
    while (forward.size() < most && c.next(r))
        forward << r.rowId();
    QVERIFY(c.error().ok());
    QCOMPARE(forward, ids);
    c.reset();
    while (backward.size() < most && c.previous(r))
        backward << r.rowId();
    QVERIFY(c.error().ok());
    std::reverse(backward.begin(), backward.end());
    QCOMPARE(backward, ids);
    QCOMPARE(passedOver, (QList<qint64>{unreadable, unreadable}));

    StoreCursor plain(t, byPrice);
    QList<qint64> before;
    while (before.size() < most && plain.next(r))
        before << r.rowId();
    QCOMPARE(plain.error().code, int(StoreCode::FileSystemError));
    QVERIFY(plain.error().detail.startsWith(QString("record %1 not readable").arg(unreadable)));
    QCOMPARE(before, ids.mid(0, 1)); // -1.50, then the record read as 0
}

// A file of an earlier build declares its DECIMAL columns INTEGER, which turns
// '12.00' typed in the shell into the whole number 12. It reads as before
// until its keys are rebuilt (the File Manager's Build), which moves every
// row, each value as stored, to this build's columns; a cancelled rebuild
// leaves it as it was.
void TestStore::rebuildConvertsDecimalColumnsOfEarlierBuilds()
{
    StoreTable t(&itemsDef());
    const QList<qint64> ids = fillSix(t);
    Record priced;
    QVERIFY(t.fetchRow(ids[0], priced).ok());
    QVERIFY(priced.setDecimal(ITM::Price, Decimal(1250, 2)));
    QVERIFY(t.update(priced).ok());
    QVERIFY(t.close().ok());
    const QString priceType = "SELECT type FROM pragma_table_info('Items') WHERE name = 'Price'";
    {
        RawConnection raw(t.path());
        QCOMPARE(raw.column(priceType), QStringList{""});
        QCOMPARE(raw.exec("PRAGMA writable_schema = ON"), SQLITE_OK);
        QCOMPARE(raw.exec("UPDATE sqlite_master SET sql = replace(sql, '\"Price\" NOT NULL', "
                          "'\"Price\" INTEGER NOT NULL') WHERE name = 'Items'"),
                 SQLITE_OK);
    }
    RawConnection raw(t.path());
    QCOMPARE(raw.column(priceType), QStringList{"INTEGER"});
    const QString update = "UPDATE Items SET Price = %1 WHERE _id = %2";
    QCOMPARE(raw.exec(update.arg("12.5").arg(ids[1])), SQLITE_OK);
    QCOMPARE(raw.exec(update.arg("'12.00'").arg(ids[2])), SQLITE_OK);
    QCOMPARE(raw.exec(update.arg("'abc'").arg(ids[3])), SQLITE_OK);
    QStringList columns = raw.column("SELECT name FROM pragma_table_info('Items')");
    for (QString &c : columns)
        c = QString("quote(\"%1\")").arg(c);
    const QString dump = "SELECT " + columns.join(" || '|' || ") + " FROM Items ORDER BY _id";
    const QStringList rows = raw.column(dump);
    QCOMPARE(rows.size(), 6);

    auto prices = [&] {
        QStringList out;
        for (qint64 id : ids) {
            Record r;
            const StoreError e = t.fetchRow(id, r);
            out << (e.ok() ? r.text(ITM::Price) : QString("not readable"));
        }
        return out;
    };
    const QStringList read = {"12.50", "12.50", "0.12", "not readable", "0.00", "0.00"};
    // A view a user made in the sqlite3 shell on the table stays, and reads
    // the converted table.
    const QString view = "SELECT count(*) FROM Priced";
    QCOMPARE(raw.exec("CREATE VIEW Priced AS SELECT \"_id\", Price FROM Items WHERE Price <> 0"), SQLITE_OK);
    const QStringList inView = raw.column(view);
    QCOMPARE(t.open(file(), "Items").code, 0);
    QCOMPARE(prices(), read);
    QCOMPARE(t.rebuildKeys([&](int key, int) { return key < int(itemsDef().keys.size()); }).code,
             int(StoreCode::Cancelled));
    QCOMPARE(raw.column(priceType), QStringList{"INTEGER"});

    QList<int> steps;
    QVERIFY(t.rebuildKeys([&](int key, int) {
                 if (steps.isEmpty() || steps.last() != key)
                     steps << key;
                 return true;
             }).ok());
    QCOMPARE(steps, (QList<int>{5, 0, 1, 2, 3, 4, 5})); // the rows move first
    QCOMPARE(raw.column(priceType), QStringList{""});
    QCOMPARE(raw.column(dump), rows);
    QCOMPARE(raw.column(view), inView);
    QCOMPARE(prices(), read);
    QCOMPARE(raw.column("PRAGMA integrity_check"), QStringList{"ok"});
    QCOMPARE(
        raw.column("SELECT name FROM sqlite_master WHERE tbl_name = 'Items' AND type <> 'table' ORDER BY name"),
        (QStringList{"Items:BYCODE", "Items:BYGROUP", "Items:BYID", "Items:BYNAME", "Items:BYQTY", "Items:version"}));
    QCOMPARE(readIds(t, ITM::BYNAME, StoreCursor::Forward), (QList<qint64>{ids[1], ids[2], ids[5], ids[0], ids[4]}));

    // Typed now, '12.00' is twelve; the next rebuild has nothing to move.
    QCOMPARE(raw.exec(update.arg("'12.00'").arg(ids[2])), SQLITE_OK);
    QCOMPARE(prices().at(2), QString("12.00"));
    steps.clear();
    QVERIFY(t.rebuildKeys([&](int key, int) {
                 if (steps.isEmpty() || steps.last() != key)
                     steps << key;
                 return true;
             }).ok());
    QCOMPARE(steps, (QList<int>{0, 1, 2, 3, 4, 5}));
}

void TestStore::rebuildKeepsWhatAUserAdded_data()
{
    QTest::addColumn<QString>("change"); // made in the sqlite3 shell
    QTest::addColumn<bool>("earlier");   // and the table's decimal columns declared INTEGER
    QTest::addColumn<QStringList>("leftOut");
    // A query and its answer once an item was added through the store.
    QTest::addColumn<QString>("check");
    QTest::addColumn<QString>("answer");
    const QString audit = "CREATE TABLE audit(t TEXT); CREATE TRIGGER user_trg AFTER INSERT ON Items BEGIN INSERT "
                          "INTO audit VALUES(NEW.Name); END;";
    QTest::newRow("earlier layout, a view with an INSTEAD OF trigger, a user's trigger and index")
        << audit
               + " CREATE INDEX user_idx ON Items(Qty, Code); CREATE VIEW user_view AS SELECT \"_id\", Name FROM "
                 "Items; CREATE TRIGGER user_view_insert INSTEAD OF INSERT ON user_view BEGIN INSERT INTO Items(Name) "
                 "VALUES('by view ' || NEW.Name); END;"
        << true << QStringList()
        << "SELECT group_concat(name, ',') FROM (SELECT name FROM sqlite_master WHERE name LIKE 'user%' ORDER BY name)"
        << "user_idx,user_trg,user_view,user_view_insert";
    QTest::newRow("earlier layout, a trigger's stored text holding a second statement")
        << audit
               + " PRAGMA writable_schema = ON; UPDATE sqlite_master SET sql = sql || '; DELETE FROM Items' WHERE "
                 "name = 'user_trg';"
        << true << QStringList{"trigger user_trg (its stored text holds more than one statement)"}
        << "SELECT count(*) FROM Items"
        << "7";
    QTest::newRow("a user's column") << "ALTER TABLE Items ADD COLUMN MyNote TEXT; UPDATE Items SET MyNote = 'n';"
                                     << false << QStringList() << "SELECT group_concat(quote(MyNote), ',') FROM Items"
                                     << "'n','n','n','n','n','n',NULL";
    QTest::newRow("a column dropped by a user") << "ALTER TABLE Items DROP COLUMN Price;" << false << QStringList()
                                                << "SELECT count(*) FROM Items WHERE Price = 0"
                                                << "7";
    // A user's column is made again from its own definition, not from what
    // SQLite tells of its type and default.
    QTest::newRow("earlier layout, a user's column with a collation and a check")
        << "ALTER TABLE Items ADD COLUMN Note TEXT DEFAULT 'n' COLLATE NOCASE CHECK(Note <> 'forbidden');" << true
        << QStringList()
        << "SELECT (SELECT count(*) FROM Items WHERE Note = 'N') || ',' || (sql LIKE '%CHECK(Note <> ''forbidden'')%') "
           "FROM sqlite_master WHERE name = 'Items'"
        << "7,1";
    QTest::newRow("earlier layout, a user's generated column")
        << "ALTER TABLE Items ADD COLUMN up AS (upper(Name));" << true << QStringList()
        << "SELECT count(*) FROM Items WHERE up IS upper(Name)"
        << "7";
    QTest::newRow("earlier layout, a user's column of a collation the program does not have")
        << "ALTER TABLE Items ADD COLUMN Bad TEXT; UPDATE Items SET Bad = 'b'; PRAGMA writable_schema = ON; UPDATE "
           "sqlite_master SET sql = replace(sql, 'Bad TEXT', 'Bad TEXT COLLATE nosuch') WHERE name = 'Items';"
        << true
        << QStringList{"the definition of column Bad of Items (no such collation sequence: nosuch); the column is "
                       "made as \"Bad\" TEXT and keeps its values"}
        << "SELECT count(*) FROM Items WHERE Bad = 'b'"
        << "6";
    // The old table waits under a name no object of the file has: a user's
    // table of the name it would take first is not touched.
    QTest::newRow("earlier layout, a user's table named as the table waits")
        << "CREATE TABLE \"Items:converted\"(x); INSERT INTO \"Items:converted\" VALUES(1), (2);" << true
        << QStringList() << "SELECT group_concat(x, ',') FROM \"Items:converted\""
        << "1,2";
}

// Build brings a table to this build's columns (an earlier build's, or one
// that lacks a column) with the one conversion a repair uses too: every
// record, and the columns, indexes, triggers and views a user added, are
// kept; what cannot be made again is named, never run whole.
void TestStore::rebuildKeepsWhatAUserAdded()
{
    QFETCH(QString, change);
    QFETCH(bool, earlier);
    QFETCH(QStringList, leftOut);
    QFETCH(QString, check);
    QFETCH(QString, answer);
    StoreTable t(&itemsDef());
    fillSix(t);
    QVERIFY(t.close().ok());
    {
        RawConnection raw(t.path());
        QCOMPARE(raw.exec(change), SQLITE_OK);
        if (earlier) {
            QCOMPARE(raw.exec("PRAGMA writable_schema = ON"), SQLITE_OK);
            QCOMPARE(raw.exec("UPDATE sqlite_master SET sql = replace(sql, '\"Price\" NOT NULL', "
                              "'\"Price\" INTEGER NOT NULL') WHERE name = 'Items'"),
                     SQLITE_OK);
        }
    }
    QCOMPARE(t.open(file(), "Items").code, 0);
    // Each of the table's key indexes is built once (the statements the
    // store's connection runs, as SQLite traces them).
    const Result<std::shared_ptr<StoreConnection>> conn = StoreConnection::get(t.path(), false);
    QVERIFY(conn.ok());
    QStringList built;
    sqlite3_trace_v2((*conn)->db().handle(), SQLITE_TRACE_STMT,
                     [](unsigned, void *list, void *statement, void *) {
                         const QString sql = QString::fromUtf8(sqlite3_sql(static_cast<sqlite3_stmt *>(statement)));
                         if (sql.contains(QRegularExpression(QStringLiteral("^CREATE (UNIQUE )?INDEX \"Items:"))))
                             static_cast<QStringList *>(list)->append(sql.section(u'"', 1, 1));
                         return 0;
                     },
                     &built);
    QVERIFY(t.rebuildKeys().ok());
    sqlite3_trace_v2((*conn)->db().handle(), 0, nullptr, nullptr);
    QCOMPARE(built.size(), itemsDef().keys.size());
    QCOMPARE(QSet<QString>(built.cbegin(), built.cend()).size(), built.size());
    QCOMPARE(t.leftOut(), leftOut);
    Record added = makeItem("added", "D1", 1);
    QVERIFY(t.insert(added).ok());
    RawConnection raw(t.path());
    QCOMPARE(raw.column("PRAGMA integrity_check"), QStringList{"ok"});
    QCOMPARE(raw.column("SELECT type FROM pragma_table_info('Items') WHERE name = 'Price'"), QStringList{""});
    QCOMPARE(raw.column(check), QStringList{answer});
    // The user's trigger writes what the store adds, and what the view's
    // trigger adds.
    const bool byView = change.contains("user_view_insert");
    if (byView)
        QCOMPARE(raw.exec("INSERT INTO user_view(Name) VALUES('x')"), SQLITE_OK);
    if (change.contains("user_trg") && leftOut.isEmpty())
        QCOMPARE(raw.column("SELECT group_concat(t, ',') FROM audit"),
                 QStringList{byView ? "added,by view x" : "added"});
}

void TestStore::columnDefinitions_data()
{
    QTest::addColumn<QByteArray>("create");
    QTest::addColumn<QStringList>("columns"); // "<name>|<text>", and "|generated" for a generated one
    // Read past damage (see damagedColumnDefinitions()), where that reads
    // otherwise.
    QTest::addColumn<QStringList>("pastDamage");
    QTest::newRow("plain") << QByteArray("CREATE TABLE t(a INTEGER PRIMARY KEY, b TEXT NOT NULL DEFAULT '')")
                           << QStringList{"a|a INTEGER PRIMARY KEY", "b|b TEXT NOT NULL DEFAULT ''"} << QStringList();
    QTest::newRow("commas in quotes, brackets and parentheses")
        << QByteArray("CREATE TABLE \"t,(\"(a TEXT DEFAULT 'x,y', \"b,c\" NUMERIC(10, 2) CHECK(\"b,c\" IN (1, 2)), "
                      "[d,e] TEXT, `f,` BLOB)")
        << QStringList{"a|a TEXT DEFAULT 'x,y'", "b,c|\"b,c\" NUMERIC(10, 2) CHECK(\"b,c\" IN (1, 2))",
                       "d,e|[d,e] TEXT", "f,|`f,` BLOB"}
        << QStringList();
    QTest::newRow("doubled quotes") << QByteArray("CREATE TABLE t(\"a\"\"b\" TEXT DEFAULT 'it''s, (x')")
                                    << QStringList{"a\"b|\"a\"\"b\" TEXT DEFAULT 'it''s, (x'"} << QStringList();
    QTest::newRow("comments") << QByteArray("CREATE TABLE t(a TEXT, -- a note, with a comma (\n b /* c, ') */ TEXT)")
                              << QStringList{"a|a TEXT", "b|b /* c, ') */ TEXT"} << QStringList();
    QTest::newRow("table constraints, a column added after them")
        << QByteArray("CREATE TABLE t(a, b, PRIMARY KEY(a, b), UNIQUE(b), CONSTRAINT c CHECK(a > 0), FOREIGN KEY(a) "
                      "REFERENCES u(x), Note TEXT COLLATE NOCASE)")
        << QStringList{"a|a", "b|b", "Note|Note TEXT COLLATE NOCASE"} << QStringList();
    QTest::newRow("generated columns") << QByteArray(
        "CREATE TABLE t(a TEXT, up AS (upper(a)), g TEXT GENERATED ALWAYS AS (a || 'x') STORED)")
                                       << QStringList{"a|a TEXT", "up|up AS (upper(a))|generated",
                                                      "g|g TEXT GENERATED ALWAYS AS (a || 'x') STORED|generated"}
                                       << QStringList();
    QTest::newRow("a name that is no text") << QByteArray("CREATE TABLE t(a, \xE0\"b\" TEXT, c)")
                                            << QStringList{"a|a", "|\xE0\"b\" TEXT", "c|c"} << QStringList();
    QTest::newRow("a quote left open") << QByteArray("CREATE TABLE t(a TEXT DEFAULT 'x, b)") << QStringList()
                                       << QStringList();
    QTest::newRow("a parenthesis left open")
        << QByteArray("CREATE TABLE t(a CHECK(a > 0, b)") << QStringList() << QStringList{"a|a CHECK(a > 0", "b|b"};
    QTest::newRow("a parenthesis closed too many, a generated column after it")
        << QByteArray("CREATE TABLE t(a TEXT, Note TEXT CHECK(lengthhNote) < 500), PriceX GENERATED ALWAYS AS (a * 2) "
                      "VIRTUAL)")
        << QStringList{"a|a TEXT", "Note|Note TEXT CHECK(lengthhNote) < 500"}
        << QStringList{"a|a TEXT", "Note|Note TEXT CHECK(lengthhNote) < 500)",
                       "PriceX|PriceX GENERATED ALWAYS AS (a * 2) VIRTUAL|generated"};
    QTest::newRow("a second statement inside")
        << QByteArray("CREATE TABLE t(a; DROP TABLE u; b)") << QStringList() << QStringList();
    QTest::newRow("an empty definition") << QByteArray("CREATE TABLE t(a,,b)") << QStringList() << QStringList();
    QTest::newRow("no column list") << QByteArray("CREATE TABLE t AS SELECT 1") << QStringList() << QStringList();
}

// A table's stored statement is split into its column definitions at the
// commas outside quotes, brackets, parentheses and comments, each as its
// text stands; what is not one whole column list gives none.
void TestStore::columnDefinitions()
{
    QFETCH(QByteArray, create);
    QFETCH(QStringList, columns);
    QFETCH(QStringList, pastDamage);
    const auto read = [](const QList<StoreSchema::ColumnDefinition> &definitions) {
        QStringList found;
        for (const StoreSchema::ColumnDefinition &c : definitions)
            found << c.name + u'|' + QString::fromUtf8(c.text)
                         + (c.generated ? QStringLiteral("|generated") : QString());
        return found;
    };
    QCOMPARE(read(StoreSchema::columnDefinitions(create)), columns);
    QCOMPARE(read(StoreSchema::damagedColumnDefinitions(create)), pastDamage.isEmpty() ? columns : pastDamage);
}

QTEST_GUILESS_MAIN(TestStore)
#include "tst_store.moc"

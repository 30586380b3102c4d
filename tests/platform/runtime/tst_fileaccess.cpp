/*
 * Tests FileAccess, the framework's file object, and FileRelations, which links such objects.
 * FileAccess is set up with a table definition and a name function that it calls at every open;
 * open creates the file when create is on and counts its users, and the file stays open until
 * close has been called once for each open. Failed operations return store codes, keep the code in
 * lastError and show one stock message, which DialogScript records and answers. FileRelations
 * opens related files together and carries a map's number change or delete over to its pairs,
 * undoing everything when one step fails.
 */
#include "dialogscript.h"
#include "runtime/filerelations.h"
#include "runtime/storecursor.h"
#include "support_items.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A saved map and its field pairs, two tables of one file.
TableDef mapsDef()
{
    TableDef t;
    t.label = "Maps";
    t.prefix = "MAP";
    t.fields = {{"SysId", FieldType::Long, 4, 0}, {"Name", FieldType::String, 20, 0}};
    // Unique and auto-numbered on SysId, so the first map inserted gets 1 and the second gets 2.
    KeyDef k{"BYSYSID", "Map Number", {0}};
    k.unique = true;
    k.autoNumber = true;
    t.keys = {k};
    return t;
}

TableDef pairsDef()
{
    TableDef t;
    t.label = "Pairs";
    t.prefix = "PAI";
    t.fields = {{"SysId", FieldType::Long, 4, 0}, {"Seq", FieldType::Long, 4, 0}};
    // Unique on (SysId, Seq), so two maps' pairs cannot share both a number and a sequence.
    KeyDef k{"BYSYSID", "Pair of Map", {0, 1}};
    k.unique = true;
    t.keys = {k};
    return t;
}

} // namespace

// The framework's file objects: use counts, names, create-when-missing, the
// stock messages of failed writes, and relations running writes and
// cascades in one transaction.
class TestFileAccess : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void useCountsAndNames();
    void blankNameCreatesNothing();
    void missingFileWithoutCreate();
    void failuresReport_data();
    void failuresReport();
    void keysNeedRebuilding_data();
    void keysNeedRebuilding();
    void relationsCascadeInOneTransaction();

private:
    void setUp(FileAccess &fa, const TableDef *def, const QString &name);
    // Recreated in init, so every test function starts with an empty folder.
    std::unique_ptr<QTemporaryDir> m_dir;
    DialogScript m_errors; // the stock messages shown, answered OK
    QString m_name;
};

void TestFileAccess::init()
{
    // QTest runs init before each test function, so scripted answers and captured messages never
    // carry over between tests.
    m_dir = std::make_unique<QTemporaryDir>();
    m_errors.clear();
    // Any message that has no scripted answer gets OK, so a failure shows its message instead of
    // waiting for input.
    m_errors.answerUnscripted(MessageAnswer::Ok);
    m_name = m_dir->filePath("items");
}

void TestFileAccess::setUp(FileAccess &fa, const TableDef *def, const QString &name)
{
    // An empty name makes the lambda read m_name at call time, so a test can change m_name later
    // to point the next open at another file.
    fa.init(def, [this, name] { return name.isEmpty() ? m_name : name; });
    fa.setCreate(true);
    fa.setLockRecover(10);
    // This overrides only BYCODE's description; BYNAME keeps the one from the declaration, as the
    // check further down shows.
    fa.addKey(ITM::BYCODE, "Item Code");
}

void TestFileAccess::useCountsAndNames()
{
    FileAccess fa;
    setUp(fa, &itemsDef(), QString());
    // Create is on, so the first open makes the file and returns 0.
    QCOMPARE(fa.open(), 0); // created, then opened
    QCOMPARE(fa.open(), 0);
    QCOMPARE(fa.useCount(), 2);
    // Two opens need two closes: after the first close the table is still open.
    fa.close();
    QVERIFY(fa.table().isOpen());
    fa.close();
    QVERIFY(!fa.table().isOpen());
    QCOMPARE(fa.fileNameText(), m_name);
    QCOMPARE(fa.keyDescription(ITM::BYCODE), QString("Item Code"));
    QCOMPARE(fa.keyDescription(ITM::BYNAME), QString("Item Name")); // the declaration's

    // The name is read at every open: a new data path, a new file.
    m_name = m_dir->filePath("elsewhere");
    QCOMPARE(fa.open(), 0);
    // Open adds ".tps" to the name the function returns.
    QCOMPARE(fa.table().path(), m_dir->filePath("elsewhere.tps"));
    fa.shutdown();
    QVERIFY(!fa.isOpen());
    QVERIFY(m_errors.stockMessages().isEmpty());
}

void TestFileAccess::blankNameCreatesNothing()
{
    // Before a data path is chosen a file's name is blank: nothing may land
    // in the current folder.
    FileAccess fa;
    setUp(fa, &itemsDef(), QString());
    m_name.clear();
    // A blank name fails with FileSystemError and a CreateFailed message rather than creating a
    // bare ".tps" file.
    QCOMPARE(fa.open(), int(StoreCode::FileSystemError));
    QCOMPARE(m_errors.stockMessages().size(), 1);
    QCOMPARE(m_errors.stockMessages()[0].stockNumber, int(Msg::CreateFailed));
    QVERIFY(!QFileInfo::exists(".tps"));
}

void TestFileAccess::missingFileWithoutCreate()
{
    FileAccess fa;
    setUp(fa, &itemsDef(), QString());
    fa.setCreate(false);
    fa.setFileNameText("Items");
    // With create off, a missing file returns 2; the message context carries the fileNameText, not
    // a path.
    QCOMPARE(fa.open(), 2);
    QVERIFY(!fa.isOpen());
    QCOMPARE(m_errors.stockMessages().size(), 1);
    QCOMPARE(m_errors.stockMessages()[0].stockNumber, int(Msg::CreateFailed));
    QCOMPARE(m_errors.stockMessages()[0].context.file, QString("Items"));
    QCOMPARE(m_errors.stockMessages()[0].context.errorCode, 2);
    QCOMPARE(m_errors.stockMessages()[0].context.errorText, QString("File Not Found"));
}

void TestFileAccess::failuresReport_data()
{
    QTest::addColumn<QString>("scenario");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("message");
    QTest::addColumn<QString>("macro");
    // For a duplicate, the message macro is the failing key's description, which setUp gave as
    // "Item Code".
    QTest::newRow("duplicate key names the key") << "duplicate" << 40 << int(Msg::DuplicateKey) << "Item Code";
    QTest::newRow("changed by another station") << "changed" << 89 << int(Msg::ChangedByAnotherStation) << "";
    QTest::newRow("insert into read-only open") << "read-only" << 5 << int(Msg::InsertFailed) << "";
    QTest::newRow("delete of a deleted record") << "deleted" << 35 << int(Msg::DeleteFailed) << "";
    QTest::newRow("fetch of a missing value") << "fetch" << 35 << int(Msg::RetrievalFailed) << "";
}

void TestFileAccess::failuresReport()
{
    QFETCH(QString, scenario);
    QFETCH(int, code);
    QFETCH(int, message);
    QFETCH(QString, macro);
    FileAccess fa, other;
    setUp(fa, &itemsDef(), QString());
    setUp(other, &itemsDef(), QString());
    // Both objects use the same name function, so other creates the file that fa then opens.
    QCOMPARE(other.open(), 0); // creates the file
    QCOMPARE(fa.open(scenario == "read-only" ? OpenMode::SharedRead : OpenMode::SharedReadWrite), 0);
    Record a = makeItem("a", "A1");
    if (scenario != "read-only")
        QCOMPARE(fa.insert(a), 0);
    Record seen = a;
    int got = -1;
    if (scenario == "duplicate") {
        Record b = makeItem("b", "a1");
        // tryInsert returns the code but shows no message; insert shows one, so exactly one
        // message is expected below.
        QCOMPARE(fa.tryInsert(b), 40); // the silent form shows nothing
        QVERIFY(m_errors.stockMessages().isEmpty());
        got = fa.insert(b);
    } else if (scenario == "changed") {
        Record mine;
        QCOMPARE(other.tryFetch(ITM::BYCODE, a, mine), 0);
        mine.setText(ITM::Name, u"other station");
        QCOMPARE(other.update(mine), 0);
        seen.setText(ITM::Name, u"mine");
        // other has changed this record since seen was copied, so fa's update of the stale copy
        // gets 89.
        got = fa.update(seen);
    } else if (scenario == "read-only") {
        got = fa.insert(a);
    } else if (scenario == "deleted") {
        QCOMPARE(other.deleteRecord(a), 0);
        got = fa.deleteRecord(seen);
    } else {
        Record out;
        got = fa.fetch(ITM::BYCODE, makeItem("", "none"), out);
    }
    QCOMPARE(got, code);
    // lastError keeps the same code that the call returned.
    QCOMPARE(fa.lastError().code, code);
    QCOMPARE(m_errors.stockMessages().size(), 1);
    QCOMPARE(m_errors.stockMessages()[0].stockNumber, message);
    QCOMPARE(m_errors.stockMessages()[0].context.message, macro);
    QCOMPARE(m_errors.stockMessages()[0].context.errorCode, code);
}

void TestFileAccess::keysNeedRebuilding_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("code");
    QTest::newRow("yes rebuilds") << int(MessageAnswer::Yes) << 0;
    QTest::newRow("no leaves it closed") << int(MessageAnswer::No) << 46;
}

void TestFileAccess::keysNeedRebuilding()
{
    QFETCH(int, answer);
    QFETCH(int, code);
    StoreTable maker(&itemsDef());
    QVERIFY(maker.create(m_name, "Items").ok());
    TableDef changed = itemsDef();
    // The stored file keeps its original BYNAME key while the definition now differs, so open asks
    // whether to rebuild the keys.
    changed.keys[ITM::BYNAME].noCase = false;
    FileAccess fa;
    fa.init(&changed, [this] { return m_name; });
    // The answer as given, even one the box does not offer (No on an OK box).
    m_errors.answerMessage(QStringLiteral("Key Rebuild Error"), MessageAnswer(answer));
    QCOMPARE(fa.open(), code);
    QCOMPARE(fa.isOpen(), code == 0);
    QCOMPARE(m_errors.stockMessages().size(), 1);
    QCOMPARE(m_errors.stockMessages()[0].stockNumber, int(Msg::RebuildKeys));
    fa.shutdown();
    m_errors.clear();
    m_errors.answerMessage(QStringLiteral("Key Rebuild Error"), MessageAnswer(answer));
    // The answer is scripted again after clear; the result must match the first open's result.
    QCOMPARE(fa.open(), code); // rebuilt keys stay rebuilt
}

void TestFileAccess::relationsCascadeInOneTransaction()
{
    const TableDef maps = mapsDef(), pairs = pairsDef();
    // Both tables live in this one file.
    const QString work = m_dir->filePath("dorvad");
    FileAccess mapAccess, pairAccess;
    mapAccess.init(&maps, [&] { return work; });
    pairAccess.init(&pairs, [&] { return work; });
    mapAccess.setCreate(true);
    pairAccess.setCreate(true);
    FileRelations mapRel, pairRel;
    mapRel.init(&mapAccess, true);
    pairRel.init(&pairAccess, true);
    // Links maps' field 0 (SysId) to pairs' field 0, so a change of a map's number or its delete
    // reaches its pairs.
    mapRel.addCascade(&pairRel, {{0, 0}}, 0, true, true);
    pairRel.addRelatedFile(&mapRel); // each names the other
    // Opening pairRel also opens the maps file through the related file.
    QCOMPARE(pairRel.open(), 0);
    QVERIFY(mapAccess.isOpen());

    auto addMap = [&](const QString &name, int pairCount) {
        Record m(&maps);
        m.setText(1, name);
        // QCOMPARE returns from the enclosing function on failure, so it runs inside a void
        // lambda; addMap itself returns a Record.
        [&] { QCOMPARE(mapAccess.insert(m), 0); }();
        for (int i = 1; i <= pairCount; ++i) {
            Record p(&pairs);
            p.setNumber(0, m.number(0));
            p.setNumber(1, i);
            [&] { QCOMPARE(pairAccess.insert(p), 0); }();
        }
        return m;
    };
    auto pairsOf = [&](qint64 sysId) {
        Record v(&pairs);
        v.setNumber(0, sysId);
        StoreCursor c(pairAccess.table(), 0);
        c.setRange(v, v, 1);
        int n = 0;
        Record r;
        while (c.next(r))
            ++n;
        return n;
    };
    Record first = addMap("first", 3);
    Record second = addMap("second", 2);
    // Auto-numbering filled SysId with 1, as the unique auto-number key allows.
    QCOMPARE(first.number(0), 1);

    first.setNumber(0, 7); // the pairs follow the new number
    QCOMPARE(mapRel.update(first), 0);
    QCOMPARE(pairsOf(7), 3);
    QCOMPARE(pairsOf(1), 0);

    // A cascade that fails undoes the whole update.
    first.setNumber(0, 2);
    // Number 2 already belongs to "second", so the update fails with 40 and none of it stays.
    QCOMPARE(mapRel.update(first), 40);
    Record stored;
    // first still holds 2, so this fetch finds the stored "second" map, which is left unchanged.
    QCOMPARE(mapAccess.tryFetch(0, first, stored), 0);
    QCOMPARE(stored.text(1), QString("second"));
    QCOMPARE(pairsOf(7), 3);
    QCOMPARE(pairsOf(2), 2);
    QCOMPARE(m_errors.stockMessages().size(), 1);
    QCOMPARE(m_errors.stockMessages()[0].stockNumber, int(Msg::DuplicateKey));

    Record seven(&maps);
    seven.setNumber(0, 7);
    QCOMPARE(mapAccess.tryFetch(0, seven, stored), 0);
    QCOMPARE(mapRel.deleteRecord(stored), 0);
    QCOMPARE(pairsOf(7), 0);
    QCOMPARE(pairsOf(2), 2);
    // Only "second" remains after map 7 and its pairs are deleted.
    QCOMPARE(mapAccess.table().records().valueOr(-1), 1);

    // Closing one relation also closes the file related to it.
    pairRel.close();
    QVERIFY(!mapAccess.isOpen());
    QVERIFY(!pairAccess.isOpen());
}

QTEST_GUILESS_MAIN(TestFileAccess)
#include "tst_fileaccess.moc"

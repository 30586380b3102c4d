#include "varmain/repair/sqlitepages.h"

#include <QBuffer>
#include <QTemporaryDir>
#include <QTest>
#include <sqlite3.h>

using SqlitePages::Value;

// The reader of SQLite's file format on records and on files that SQLite
// writes, whole and with the links between their pages broken: what it
// reads, and that a broken link ends a chain, a list or a walk rather than
// looping or reading a wrong record.
class TestSqlitePages : public QObject
{
    Q_OBJECT
private slots:
    void decodeRecord_data();
    void decodeRecord();
    void overflowChain_data();
    void overflowChain();
    void freelist_data();
    void freelist();
    void treeWalk_data();
    void treeWalk();
    void leafRanges_data();
    void leafRanges();
    void pageInTheWrongPlace_data();
    void pageInTheWrongPlace();
    void lostHeader();
    void pageSizeInHeader_data();
    void pageSizeInHeader();
    void damagedCellSizes_data();
    void damagedCellSizes();
    void writeAheadLog_data();
    void writeAheadLog();
};

namespace {

constexpr int PageSize = 512;

// The values of a record as text: "null", "int -1", "real 1.5", "text 'ab'",
// "blob 0a0b", comma-separated; "none" when it does not decode.
QString describe(const std::optional<QList<Value>> &values)
{
    if (!values)
        return QStringLiteral("none");
    QStringList out;
    for (const Value &v : *values) {
        switch (v.kind) {
        case Value::Null: out << QStringLiteral("null"); break;
        case Value::Integer: out << QStringLiteral("int %1").arg(v.integer); break;
        case Value::Real: out << QStringLiteral("real %1").arg(v.real); break;
        case Value::Text: out << QStringLiteral("text '%1'").arg(QString::fromUtf8(v.bytes)); break;
        case Value::Blob: out << QStringLiteral("blob ") + QString::fromLatin1(v.bytes.toHex()); break;
        }
    }
    return out.join(u',');
}

// A database of pages of 512 bytes made by SQLite from `sql`, as bytes.
QByteArray makeDatabase(const QTemporaryDir &dir, const QByteArray &sql)
{
    const QString path = dir.filePath("made.db");
    sqlite3 *db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    const int rc
        = sqlite3_exec(db, "PRAGMA page_size = 512; PRAGMA secure_delete = OFF; " + sql, nullptr, nullptr, nullptr);
    sqlite3_close(db);
    QFile f(path);
    return rc == SQLITE_OK && f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The pages of `table` of the kind `type` (dbstat's words) in page order,
// overflow pages in the order of their chains.
QList<quint32> pagesOf(const QTemporaryDir &dir, const char *table, const char *type)
{
    sqlite3 *db = nullptr;
    sqlite3_open(dir.filePath("made.db").toUtf8().constData(), &db);
    sqlite3_stmt *s = nullptr;
    sqlite3_prepare_v2(db, "SELECT pageno FROM dbstat WHERE name = ?1 AND pagetype = ?2 ORDER BY path", -1, &s,
                       nullptr);
    sqlite3_bind_text(s, 1, table, -1, SQLITE_STATIC);
    sqlite3_bind_text(s, 2, type, -1, SQLITE_STATIC);
    QList<quint32> pages;
    while (sqlite3_step(s) == SQLITE_ROW)
        pages << quint32(sqlite3_column_int64(s, 0));
    sqlite3_finalize(s);
    sqlite3_close(db);
    return pages;
}

// A table t of 40 records of 100 bytes and its index ta on pages of 512
// bytes, as bytes: the table's b-tree is a root (its one interior page) and
// its leaves; empty when it cannot be made so.
QByteArray makeTree(const QTemporaryDir &dir)
{
    const QByteArray file
        = makeDatabase(dir, "CREATE TABLE t(a); CREATE INDEX ta ON t(a); "
                            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 40) "
                            "INSERT INTO t SELECT printf('%0100d', i) FROM n;");
    return pagesOf(dir, "t", "internal").size() == 1 ? file : QByteArray();
}

void put32(QByteArray &file, qint64 at, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        file[at + i] = char(v >> (24 - 8 * i));
}

quint32 get32(const QByteArray &file, qint64 at)
{
    quint32 v = 0;
    for (int i = 0; i < 4; ++i)
        v = (v << 8) | quint8(file[at + i]);
    return v;
}

qint64 pageStart(quint32 page) { return qint64(page - 1) * PageSize; }

} // namespace

void TestSqlitePages::decodeRecord_data()
{
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QString>("values");
    QTest::newRow("every kind") << QByteArray::fromHex("08 00 01 07 08 09 11 10 05 3ff8000000000000 6162 0a0b")
                                << "null,int 5,real 1.5,int 0,int 1,text 'ab',blob 0a0b";
    QTest::newRow("integers widened with their sign")
        << QByteArray::fromHex("07 01 02 03 04 05 06 ff 8000 800000 fffffffe ffffffffff00 7fffffffffffffff")
        << "int -1,int -32768,int -8388608,int -2,int -256,int 9223372036854775807";
    QTest::newRow("empty text and blob") << QByteArray::fromHex("03 0d 0c") << "text '',blob ";
    QTest::newRow("header longer than the record") << QByteArray::fromHex("09 01 05") << "none";
    QTest::newRow("value past the end") << QByteArray::fromHex("02 04 000000") << "none";
    QTest::newRow("bytes after the last value") << QByteArray::fromHex("02 01 05 00") << "none";
    QTest::newRow("reserved serial type") << QByteArray::fromHex("02 0a") << "none";
    QTest::newRow("serial type running past the header") << QByteArray::fromHex("02 81 01") << "none";
    QTest::newRow("header size of nine bytes") << QByteArray::fromHex("ffffffffffffffffff") << "none";
    QTest::newRow("nothing") << QByteArray() << "none";
}

void TestSqlitePages::decodeRecord()
{
    QFETCH(QByteArray, payload);
    QFETCH(QString, values);
    QCOMPARE(describe(SqlitePages::decodeRecord(payload)), values);
}

void TestSqlitePages::overflowChain_data()
{
    QTest::addColumn<QString>("broken");
    QTest::addColumn<bool>("cut");
    QTest::newRow("whole") << "" << false;
    QTest::newRow("loops to itself") << "loop" << true;
    QTest::newRow("leads past the file") << "past" << true;
    QTest::newRow("ends early") << "early" << true;
    // The record's size ends the chain: what its last page names as the
    // next one is not read, as SQLite does not read it.
    QTest::newRow("last page names itself") << "last, itself" << false;
    QTest::newRow("last page names the chain's first") << "last, first" << false;
    QTest::newRow("last page names page 1") << "last, page 1" << false;
    QTest::newRow("last page names a page past the file") << "last, past" << false;
}

// A record of 3000 bytes on a page of 512 takes a chain of overflow pages:
// read whole, or, when a link of the chain is broken, cut: as far as the
// pages before the break hold it.
void TestSqlitePages::overflowChain()
{
    QFETCH(QString, broken);
    QFETCH(bool, cut);
    QTemporaryDir dir;
    QByteArray file = makeDatabase(dir, "CREATE TABLE t(a, b); INSERT INTO t VALUES(randomblob(3000), 7);");
    QVERIFY(!file.isEmpty());
    const QList<quint32> chain = pagesOf(dir, "t", "overflow");
    const QList<quint32> leaves = pagesOf(dir, "t", "leaf");
    QVERIFY(chain.size() > 3);
    QCOMPARE(leaves.size(), 1);
    const QByteArray sound = file;
    // The pages of the chain read before the break.
    qsizetype read = chain.size();
    if (broken == "loop") {
        put32(file, pageStart(chain[1]), chain[1]);
        read = 2;
    } else if (broken == "past") {
        put32(file, pageStart(chain[1]), 0x00FFFFFF);
        read = 2;
    } else if (broken == "early") {
        put32(file, pageStart(chain[chain.size() - 2]), 0);
        read = chain.size() - 1;
    } else if (broken.startsWith("last")) {
        const quint32 next = broken.endsWith("itself")   ? chain.last()
                             : broken.endsWith("first")  ? chain.first()
                             : broken.endsWith("page 1") ? 1
                                                         : 0x00FFFFFF;
        put32(file, pageStart(chain.last()), next);
    }

    const auto cellsOf = [&](QByteArray &bytes) {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        SqlitePages::Reader reader(buffer);
        return reader.readHeader() ? reader.tableLeafCells(leaves.first()) : QList<SqlitePages::LeafCell>();
    };
    QByteArray soundCopy = sound;
    const QList<SqlitePages::LeafCell> whole = cellsOf(soundCopy);
    const QList<SqlitePages::LeafCell> cells = cellsOf(file);
    QCOMPARE(cells.size(), 1);
    QCOMPARE(cells.first().rowid, 1);
    QVERIFY(cells.first().values.has_value());
    QCOMPARE(cells.first().cut, cut);
    QCOMPARE(cells.first().values->size(), 2);
    const SqlitePages::Value &blob = cells.first().values->first();
    const SqlitePages::Value &number = cells.first().values->last();
    QCOMPARE(blob.cut, cut);
    QCOMPARE(number.cut, cut);
    QCOMPARE(number.integer, cut ? 0 : 7);
    const QByteArray all = whole.first().values->first().bytes;
    QCOMPARE(all.size(), 3000);
    // It starts on the leaf and ends on the last page of the chain read.
    const qint64 head = file.indexOf(blob.bytes.left(64)), tail = file.indexOf(blob.bytes.right(64));
    QVERIFY(head >= pageStart(leaves.first()) && head < pageStart(leaves.first()) + PageSize);
    QVERIFY(tail >= pageStart(chain[read - 1]) && tail < pageStart(chain[read - 1]) + PageSize);
    QVERIFY(all.startsWith(blob.bytes));
}

void TestSqlitePages::freelist_data()
{
    QTest::addColumn<QString>("broken");
    QTest::newRow("whole") << "";
    QTest::newRow("trunk leads to itself") << "loop";
    QTest::newRow("count in the header wrong") << "count";
    QTest::newRow("leaf past the file") << "leaf";
}

// The pages SQLite freed are found; a list that loops ends, and one that
// does not hold what the header says is not whole.
void TestSqlitePages::freelist()
{
    QFETCH(QString, broken);
    QTemporaryDir dir;
    QByteArray file = makeDatabase(dir, "CREATE TABLE t(a); "
                                        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 400) "
                                        "INSERT INTO t SELECT printf('%0100d', i) FROM n; DELETE FROM t;");
    QVERIFY(!file.isEmpty());
    const quint32 trunk = get32(file, 32);
    const quint32 count = get32(file, 36);
    QVERIFY(trunk > 0 && count > 10);
    if (broken == "loop")
        put32(file, pageStart(trunk), trunk);
    else if (broken == "count")
        put32(file, 36, count + 1);
    else if (broken == "leaf")
        put32(file, pageStart(trunk) + 8, 0x00FFFFFF);

    QBuffer buffer(&file);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    SqlitePages::Reader reader(buffer);
    QVERIFY(reader.readHeader());
    bool whole = false;
    const QSet<quint32> free = reader.freePages(&whole);
    QCOMPARE(whole, broken.isEmpty());
    QCOMPARE(quint32(free.size()), broken == "leaf" ? count - 1 : count);
    QVERIFY(free.contains(trunk));
    // The deleted records lie on the freed pages still, as no page of the
    // table holds them.
    QVERIFY(pagesOf(dir, "t", "leaf").size() <= 1);
}

void TestSqlitePages::treeWalk_data()
{
    QTest::addColumn<QString>("broken");
    QTest::newRow("whole") << "";
    QTest::newRow("child leads back to the root") << "root";
    QTest::newRow("child past the file") << "past";
    QTest::newRow("child is an index page") << "index";
}

// Every page of a table's b-tree is reached from its root; a child pointer
// that leads back, out of the file or into another tree leads nowhere.
void TestSqlitePages::treeWalk()
{
    QFETCH(QString, broken);
    QTemporaryDir dir;
    QByteArray file = makeTree(dir);
    QVERIFY(!file.isEmpty());
    const quint32 root = pagesOf(dir, "t", "internal").first();
    const QList<quint32> leaves = pagesOf(dir, "t", "leaf");
    const QList<quint32> indexPages = pagesOf(dir, "ta", "leaf");
    // The right-most child of the root (at byte 8 of its header) is a leaf.
    const quint32 lastLeaf = get32(file, pageStart(root) + 8);
    QVERIFY(leaves.contains(lastLeaf));
    if (broken == "root")
        put32(file, pageStart(root) + 8, root);
    else if (broken == "past")
        put32(file, pageStart(root) + 8, 0x00FFFFFF);
    else if (broken == "index")
        put32(file, pageStart(root) + 8, indexPages.first());

    QBuffer buffer(&file);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    SqlitePages::Reader reader(buffer);
    QVERIFY(reader.readHeader());
    QSet<quint32> expected(leaves.begin(), leaves.end());
    expected.insert(root);
    if (!broken.isEmpty())
        expected.remove(lastLeaf);
    QCOMPARE(reader.treePages(root), expected);
}

void TestSqlitePages::leafRanges_data()
{
    QTest::addColumn<bool>("keysRise");
    QTest::newRow("keys rise") << true;
    QTest::newRow("a key of the root out of order") << false;
}

// Each leaf of a table's tree gets the record numbers the keys above it
// give; where the keys of an interior page do not rise, its leaves get the
// whole range, so that a damaged key makes no record's number look wrong.
void TestSqlitePages::leafRanges()
{
    QFETCH(bool, keysRise);
    QTemporaryDir dir;
    QByteArray file = makeTree(dir);
    QVERIFY(!file.isEmpty());
    const quint32 root = pagesOf(dir, "t", "internal").first();
    if (!keysRise) {
        // The key of the root's second cell (after its child's number)
        // becomes 1, below the first.
        const qint64 cell
            = pageStart(root) + (quint8(file[pageStart(root) + 14]) << 8 | quint8(file[pageStart(root) + 15]));
        file[cell + 4] = 1;
    }

    QBuffer buffer(&file);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    SqlitePages::Reader reader(buffer);
    QVERIFY(reader.readHeader());
    const QHash<quint32, SqlitePages::RowidRange> leaves = reader.tableLeaves(root);
    const QList<quint32> expected = pagesOf(dir, "t", "leaf");
    QCOMPARE(QSet<quint32>(leaves.keyBegin(), leaves.keyEnd()), QSet<quint32>(expected.begin(), expected.end()));
    // Every record lies in its leaf's range; with rising keys, in no other.
    for (auto it = leaves.cbegin(); it != leaves.cend(); ++it) {
        for (const SqlitePages::LeafCell &cell : reader.tableLeafCells(it.key())) {
            QVERIFY(it.value().contains(cell.rowid));
            for (auto other = leaves.cbegin(); other != leaves.cend(); ++other)
                if (other != it)
                    QCOMPARE(other.value().contains(cell.rowid), !keysRise);
        }
    }
}

void TestSqlitePages::pageInTheWrongPlace_data()
{
    QTest::addColumn<QString>("wrong");
    QTest::newRow("as made") << "";
    QTest::newRow("last leaf a copy of the root") << "last is root";
    QTest::newRow("first leaf a copy of the root") << "first is root";
    QTest::newRow("last leaf a copy of the first") << "last is first";
    QTest::newRow("the root names the first leaf again") << "named twice";
}

// A page written in the wrong place (a copy of the root or of another leaf
// over a leaf), or named twice, decides nothing of the other pages: each
// leaf that only its own place names keeps that place's range, the place
// whose page is lost is told as lost, and the tree is no longer whole.
void TestSqlitePages::pageInTheWrongPlace()
{
    QFETCH(QString, wrong);
    QTemporaryDir dir;
    QByteArray file = makeTree(dir);
    QVERIFY(!file.isEmpty());
    const quint32 root = pagesOf(dir, "t", "internal").first();
    const QList<quint32> leaves = pagesOf(dir, "t", "leaf"); // in the tree's order
    QVERIFY(leaves.size() > 3);
    const auto copyPage
        = [&](quint32 from, quint32 to) { file.replace(pageStart(to), PageSize, file.mid(pageStart(from), PageSize)); };
    QBuffer sound(&file);
    QVERIFY(sound.open(QIODevice::ReadOnly));
    SqlitePages::Reader soundReader(sound);
    QVERIFY(soundReader.readHeader());
    const QHash<quint32, SqlitePages::RowidRange> soundRanges = soundReader.tableLeaves(root);
    sound.close();
    quint32 lost = 0; // the page whose place is lost
    if (wrong == "last is root")
        copyPage(root, lost = leaves.last());
    else if (wrong == "first is root")
        copyPage(root, lost = leaves.first());
    else if (wrong == "last is first")
        copyPage(leaves.first(), leaves.last());
    else if (wrong == "named twice")
        put32(file, pageStart(root) + 8, leaves.first());

    QBuffer buffer(&file);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    SqlitePages::Reader reader(buffer);
    QVERIFY(reader.readHeader());
    const SqlitePages::TableTree tree = reader.tableTree(root);
    // A copy of a leaf is a leaf: whether its records fit its place is for
    // its reader to tell.
    QCOMPARE(tree.whole, wrong.isEmpty() || wrong == "last is first");
    QCOMPARE(tree.places.size(), leaves.size() + 1);
    for (const SqlitePages::TreePlace &place : tree.places)
        QCOMPARE(place.kind == SqlitePages::TreePlace::Lost, place.page == lost && lost != 0);
    // The leaves in their own places keep their ranges; one named from two
    // places gets none (the last leaf, copied over or no longer named, is
    // not looked at).
    const QHash<quint32, SqlitePages::RowidRange> ranges = reader.tableLeaves(root);
    for (const quint32 leaf : leaves) {
        if (leaf == lost || (!wrong.isEmpty() && leaf == leaves.last()))
            continue;
        QVERIFY2(ranges.contains(leaf), qPrintable(QString::number(leaf)));
        const SqlitePages::RowidRange expected
            = wrong == "named twice" && leaf == leaves.first() ? SqlitePages::RowidRange() : soundRanges.value(leaf);
        QCOMPARE(ranges.value(leaf).low, expected.low);
        QCOMPARE(ranges.value(leaf).high, expected.high);
    }
}

// A file whose first page is gone is read by the geometry it is given.
void TestSqlitePages::lostHeader()
{
    QTemporaryDir dir;
    QByteArray file = makeDatabase(dir, "CREATE TABLE t(a, b); INSERT INTO t VALUES(1, 'one'), (2, 'two');");
    QVERIFY(!file.isEmpty());
    const QList<quint32> leaves = pagesOf(dir, "t", "leaf");
    QCOMPARE(leaves.size(), 1);
    file.replace(0, PageSize, QByteArray(PageSize, 0));

    QBuffer buffer(&file);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    SqlitePages::Reader reader(buffer);
    QVERIFY(!reader.readHeader());
    bool whole = true;
    QVERIFY(reader.freePages(&whole).isEmpty());
    QVERIFY(!whole);
    reader.setGeometry({PageSize, 0, 1});
    QCOMPARE(reader.pageCount(), quint32(file.size() / PageSize));
    const QList<SqlitePages::LeafCell> cells = reader.tableLeafCells(leaves.first());
    QCOMPARE(cells.size(), 2);
    QCOMPARE(describe(cells[1].values), QStringLiteral("int 2,text 'two'"));
    QVERIFY(reader.treePages(1).isEmpty());
}

void TestSqlitePages::pageSizeInHeader_data()
{
    QTest::addColumn<int>("made");   // the page size the file was made with
    QTest::addColumn<int>("header"); // what the header's field says (0: as made)
    QTest::addColumn<int>("cut");    // bytes cut off the end
    QTest::addColumn<int>("read");   // the page size the file is read by
    QTest::newRow("as made") << 512 << 0 << 0 << 512;
    QTest::newRow("contradicted by the file") << 512 << 65536 << 0 << 512;
    QTest::newRow("no power of two") << 512 << 1000 << 0 << 512;
    QTest::newRow("another size that fits the file") << 1024 << 0 << 0 << 1024;
    QTest::newRow("file cut short") << 512 << 0 << 100 << 512;
}

// A page size in the header that the file contradicts is read as the
// expected one (here 512); one that fits the file is the file's.
void TestSqlitePages::pageSizeInHeader()
{
    QFETCH(int, made);
    QFETCH(int, header);
    QFETCH(int, cut);
    QFETCH(int, read);
    QTemporaryDir dir;
    QByteArray file = makeDatabase(dir, QStringLiteral("PRAGMA page_size = %1; CREATE TABLE t(a, b); "
                                                       "INSERT INTO t VALUES(1, 'one'), (2, 'two');")
                                            .arg(made)
                                            .toUtf8());
    QVERIFY(!file.isEmpty());
    const QList<quint32> leaves = pagesOf(dir, "t", "leaf");
    QCOMPARE(leaves.size(), 1);
    if (header != 0) {
        file[16] = char(header == 65536 ? 0 : header >> 8);
        file[17] = char(header == 65536 ? 1 : header & 0xFF);
    }
    file.chop(cut);

    QBuffer buffer(&file);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    SqlitePages::Reader reader(buffer);
    QVERIFY(reader.readHeader(512));
    QCOMPARE(reader.geometry().pageSize, read);
    QCOMPARE(reader.pageSizeReplaced(), header != 0);
    // The records of the leaf (the last page, which a cut takes).
    QCOMPARE(describe(reader.tableLeafCells(leaves.first()).value(1).values),
             cut ? QStringLiteral("none") : QStringLiteral("int 2,text 'two'"));
}

void TestSqlitePages::damagedCellSizes_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<int>("cells");      // the cells read
    QTest::addColumn<QString>("second"); // the second record
    QTest::newRow("sound") << "" << 3 << "int 2,text 'two'";
    QTest::newRow("count of cells past the page") << "count" << 3 << "int 2,text 'two'";
    QTest::newRow("size of a payload too large") << "larger" << 3 << "int 2,text 'two'";
    QTest::newRow("size of a payload too small") << "smaller" << 3 << "int 2,text 'two'";
    QTest::newRow("a record's header damaged") << "header" << 3 << "none";
}

// A leaf whose count of cells cannot fit the page gives the cells of the
// pointers that can be ones; a cell whose size of payload is damaged is read
// by the size its record's header gives, where the record reads whole by it.
void TestSqlitePages::damagedCellSizes()
{
    QFETCH(QString, damage);
    QFETCH(int, cells);
    QFETCH(QString, second);
    QTemporaryDir dir;
    QByteArray file
        = makeDatabase(dir, "CREATE TABLE t(a, b); INSERT INTO t VALUES(1, 'one'), (2, 'two'), (3, 'three');");
    QVERIFY(!file.isEmpty());
    const QList<quint32> leaves = pagesOf(dir, "t", "leaf");
    QCOMPARE(leaves.size(), 1);
    const qint64 page = pageStart(leaves.first());
    const qint64 cell = page + ((quint8(file[page + 10]) << 8) | quint8(file[page + 11]));
    QCOMPARE(int(file[cell + 1]), 2); // the record number, after a size of one byte
    if (damage == "count") {
        file[page + 3] = char(0xFF);
        file[page + 4] = char(0xFF);
    } else if (damage == "larger" || damage == "smaller") {
        file[cell] = char(file[cell] + (damage == "larger" ? 2 : -2));
    } else if (damage == "header") {
        file[cell] = char(file[cell] + 2);
        file[cell + 3] = char(0x7F); // the type of the first value
    }

    QBuffer buffer(&file);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    SqlitePages::Reader reader(buffer);
    QVERIFY(reader.readHeader());
    const QList<SqlitePages::LeafCell> read = reader.tableLeafCells(leaves.first());
    QCOMPARE(read.size(), cells);
    QCOMPARE(describe(read.value(1).values), second);
    QCOMPARE(describe(read.value(2).values), QStringLiteral("int 3,text 'three'"));
}

void TestSqlitePages::writeAheadLog_data()
{
    QTest::addColumn<QString>("change"); // made to the log, or "" for none
    QTest::addColumn<QString>("first");  // what records 1 and 40 begin with as read: "", "one", "two"
    QTest::addColumn<QString>("last");
    QTest::newRow("as written") << ""
                                << "two"
                                << "two";
    QTest::newRow("last transaction without its commit") << "uncommitted"
                                                         << "one"
                                                         << "";
    QTest::newRow("a frame of the last transaction altered") << "checksum"
                                                             << "one"
                                                             << "";
    QTest::newRow("first frame of another log") << "salt"
                                                << ""
                                                << "";
    QTest::newRow("header altered") << "header"
                                    << ""
                                    << "";
    QTest::newRow("pages of another size") << "page size"
                                           << ""
                                           << "";
}

// A database in WAL mode, read with its log as SQLite reads it: the newest
// committed frame of each page, its committed transactions alone, and no
// frame that does not carry the log's salts and checksums, nor any of a log
// that is not one for pages of the database's size.
void TestSqlitePages::writeAheadLog()
{
    QFETCH(QString, change);
    QFETCH(QString, first);
    QFETCH(QString, last);
    // Records 1 and 40 of t lie on two leaves: the first transaction
    // changes record 1, the second both.
    QTemporaryDir dir;
    const QString path = dir.filePath("wal.db");
    sqlite3 *db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    const int rc = sqlite3_exec(db,
                                "PRAGMA page_size = 512; CREATE TABLE t(a); "
                                "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 40) "
                                "INSERT INTO t SELECT printf('%0100d', i) FROM n; "
                                "PRAGMA journal_mode = WAL; PRAGMA wal_autocheckpoint = 0; "
                                "UPDATE t SET a = 'one' || a WHERE rowid = 1; "
                                "UPDATE t SET a = 'two' || a WHERE rowid IN (1, 40);",
                                nullptr, nullptr, nullptr);
    sqlite3_close(db);
    QCOMPARE(rc, SQLITE_OK);
    QFile dbFile(path), walFile(path + "-wal");
    QVERIFY(dbFile.open(QIODevice::ReadOnly) && walFile.open(QIODevice::ReadOnly));
    QByteArray database = dbFile.readAll(), wal = walFile.readAll();
    // The log: its header, then one frame for the first transaction and
    // two for the second, the last of which commits it.
    constexpr qint64 Frame = 24 + PageSize;
    QCOMPARE(wal.size(), 32 + 3 * Frame);
    QVERIFY(get32(wal, 32 + 2 * Frame + 4) != 0);
    if (change == "uncommitted")
        wal.truncate(32 + 2 * Frame);
    else if (change == "checksum")
        wal[32 + 2 * Frame + 24 + 100] = char(wal[32 + 2 * Frame + 24 + 100] ^ 1);
    else if (change == "salt")
        put32(wal, 32 + 8, get32(wal, 32 + 8) + 1);
    else if (change == "header")
        wal[12] = char(wal[12] ^ 1); // the checkpoint's sequence number

    QBuffer databaseBuffer(&database), walBuffer(&wal);
    QVERIFY(databaseBuffer.open(QIODevice::ReadOnly) && walBuffer.open(QIODevice::ReadOnly));
    SqlitePages::WalOverlay overlay(databaseBuffer, walBuffer, change == "page size" ? 1024 : PageSize);
    QCOMPARE(overlay.frames() > 0, !first.isEmpty());
    SqlitePages::Reader reader(overlay);
    QVERIFY(reader.readHeader());
    QMap<qint64, QByteArray> begins;
    for (quint32 page = 2; page <= reader.pageCount(); ++page)
        for (const SqlitePages::LeafCell &cell : reader.tableLeafCells(page))
            if (cell.values && !cell.values->isEmpty())
                begins.insert(cell.rowid, cell.values->first().bytes.left(3));
    QCOMPARE(begins.size(), 40);
    QCOMPARE(begins.value(1), first.isEmpty() ? QByteArray("000") : first.toLatin1());
    QCOMPARE(begins.value(40), last.isEmpty() ? QByteArray("000") : last.toLatin1());
}

QTEST_GUILESS_MAIN(TestSqlitePages)
#include "tst_sqlitepages.moc"

#include "runtime/sqlitedb.h"
#include "storedamage.h"
#include "support_repair.h"

#include <QRandomGenerator>

// What a repair reads from a damaged file's pages, past SQLite: every record
// that lies whole on them, wherever the damage is (at least as many as the
// sqlite3 shell's .recover gets back), and no record made up; the lost are
// those the file held that were not kept; text as it is stored.
class TestRepairPages : public QObject
{
    Q_OBJECT
private slots:
    void keepsWhatThePagesHold_data();
    void keepsWhatThePagesHold();
    void recordFoundTwiceIsLost();
    void duplicateOfAUniqueKeyCountedOnce();
    void damagedFiles_data();
    void damagedFiles();
    void textKeptAsStored();
    void utf16TextKeptAsStored();
};

void TestRepairPages::keepsWhatThePagesHold_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<int>("records");
    QTest::addColumn<bool>("longMemos"); // memos that go on on overflow pages
    QTest::newRow("cut by 4 KB") << "cut" << 3000 << false;
    QTest::newRow("header's count of pages three short") << "page count" << 3000 << false;
    QTest::newRow("root page overwritten") << "root" << 3000 << false;
    QTest::newRow("root page overwritten, memos on overflow pages") << "root" << 300 << true;
    QTest::newRow("page 1 zeroed") << "page 1" << 3000 << false;
    QTest::newRow("damaged record") << "record" << 300 << false;
    QTest::newRow("root page overwritten, deleted records on free pages") << "deleted" << 3000 << false;
    QTest::newRow("leaves and key leaves overwritten with random bytes") << "random leaves" << 1200 << false;
}

// Every record that lies whole on the damaged file's pages is kept, wherever
// the damage is: at least as many as the sqlite3 shell's .recover gets back
// from the same file. The lost are those the file held that were not kept;
// records deleted before the damage do not come back.
void TestRepairPages::keepsWhatThePagesHold()
{
    QFETCH(QString, damage);
    QFETCH(int, records);
    QFETCH(bool, longMemos);
    QTemporaryDir dir;
    const QString name = dir.filePath("Products");
    QString example;
    const QString path = makeProducts(dir, &example, records, longMemos);
    QVERIFY(!path.isEmpty());

    qint64 held = records, intact = records;
    if (damage == "cut") {
        // The records on the last page go with it.
        const qint64 pages = QFileInfo(path).size() / 4096;
        for (const auto &leaf : tableLeaves(path, "Products"))
            if (leaf.first == pages)
                intact -= leaf.second;
        QVERIFY(QFile::resize(path, QFileInfo(path).size() - 4096));
    } else if (damage == "root" || damage == "deleted") {
        if (damage == "deleted") {
            // Without secure_delete (as other builds of SQLite have it) a
            // freed page keeps what it held: deleted records among it.
            SqliteDb db;
            QCOMPARE(db.open(path, false), SQLITE_OK);
            QCOMPARE(db.exec("PRAGMA secure_delete = OFF"), SQLITE_OK);
            QCOMPARE(db.exec("DELETE FROM Products WHERE \"_id\" BETWEEN 1001 AND 2000"), SQLITE_OK);
            QVERIFY(db.queryInt("PRAGMA freelist_count") > 0);
            held = intact = records - 1000;
        }
        // The root of a table of many pages holds no record, only the way
        // to them.
        const qint64 root = rootPage(path, "Products");
        QVERIFY(root > 1);
        for (const auto &leaf : tableLeaves(path, "Products"))
            QVERIFY(leaf.first != root);
        QVERIFY(overwritePage(path, root, char(0xFF)));
    } else if (damage == "random leaves") {
        // Four leaves of the table in a row and the two leaves of its key
        // that name their records, as a disk that wrote garbage would leave
        // them: the table's interior page tells which records they held,
        // the key none of them.
        const auto leaves = tableLeaves(path, "Products");
        const auto keyLeaves = tableLeaves(path, "Products:KEYDESCRIPTION");
        QVERIFY(leaves.size() > 8 && keyLeaves.size() > 2);
        QList<qint64> pages{keyLeaves[0].first, keyLeaves[1].first};
        for (int i = 1; i < 5; ++i) {
            pages << leaves[i].first;
            intact -= leaves[i].second;
        }
        QRandomGenerator random(57);
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadWrite));
        for (const qint64 page : std::as_const(pages)) {
            QByteArray bytes(4096, '\0');
            random.fillRange(reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / 4);
            QVERIFY(f.seek((page - 1) * 4096) && f.write(bytes) == 4096);
        }
    } else if (damage == "page 1") {
        QVERIFY(overwritePage(path, 1, 0));
    } else if (damage == "page count") {
        // SQLite believes the count (the number at offset 92 is the change
        // counter's) and reads none of the last three pages.
        QFile f(path);
        const quint32 pages = quint32(QFileInfo(path).size() / 4096) - 3;
        const char count[4]{char(pages >> 24), char(pages >> 16), char(pages >> 8), char(pages)};
        QVERIFY(f.open(QIODevice::ReadWrite) && f.seek(28) && f.write(count, 4) == 4);
    } else {
        QVERIFY(damageRecordCell(path, 72) > 0);
        intact = records - 1;
    }
    const qint64 byShell = recoveredByShell(dir, path);
    QVERIFY2(byShell >= 0, "the sqlite3 shell's .recover failed");

    QProcess tool;
    tool.start(QStringLiteral(VARNREPAIR), {path, example});
    QVERIFY(tool.waitForFinished(120000));
    const QString out = QString::fromUtf8(tool.readAllStandardOutput());
    QCOMPARE(tool.exitCode(), 0);
    QVERIFY2(out.contains(QStringLiteral("Repaired: %1 records kept, %2 lost.").arg(intact).arg(held - intact)),
             qPrintable(out));
    QVERIFY2(intact >= byShell, qPrintable(QStringLiteral("the shell's .recover gets %1 back").arg(byShell)));
    // Where the table's own b-tree is broken, the file cannot count its
    // records, and its one key leaves out records without a description:
    // the output says how the lost were counted.
    QCOMPARE(out.contains(QStringLiteral("Products: the file's own count of its records cannot be read")),
             damage != "record");
    checkKept(name, records, intact, longMemos);
}

// A record found on two pages with different values, neither of them in the
// table's b-tree (the file's first page is gone), is lost, not guessed at;
// the records found twice alike are kept once.
void TestRepairPages::recordFoundTwiceIsLost()
{
    QTemporaryDir dir;
    const QString name = dir.filePath("Products");
    QString example;
    const QString path = makeProducts(dir, &example);
    QVERIFY(!path.isEmpty());
    const auto leaves = tableLeaves(path, "Products");
    QVERIFY(leaves.size() > 6);
    // Page B becomes a copy of page A, one description changed in it.
    const qint64 a = leaves[2].first, b = leaves[5].first;
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadWrite) && f.seek((a - 1) * 4096));
    QByteArray copy = f.read(4096);
    const qsizetype at = copy.indexOf("Product ");
    QVERIFY(at > 0);
    const qint64 twice = copy.mid(at + 8, 5).toLongLong() + 1; // its record number
    copy[at + 12] = 'X';
    QVERIFY(f.seek((b - 1) * 4096) && f.write(copy) == 4096);
    f.close();
    QVERIFY(overwritePage(path, 1, 0));

    QProcess tool;
    tool.start(QStringLiteral(VARNREPAIR), {path, example});
    QVERIFY(tool.waitForFinished(120000));
    const QString out = QString::fromUtf8(tool.readAllStandardOutput());
    QCOMPARE(tool.exitCode(), 0);
    const qint64 kept = Records - leaves[5].second - 1;
    QVERIFY2(out.contains(QStringLiteral("Repaired: %1 records kept, 1 lost.").arg(kept)), qPrintable(out));
    checkKept(name, Records, kept);
    StoreTable t(&productsDef());
    QCOMPARE(t.open(name, "Products", OpenMode::SharedRead).code, 0);
    Record r;
    QCOMPARE(t.fetchRow(twice, r).code, int(StoreCode::RecordNotAvailable));
}

// A record that would duplicate a unique key of the new file is lost and
// counted once among those that would, also when the file's pages are read
// for a record that SQLite does not give.
void TestRepairPages::duplicateOfAUniqueKeyCountedOnce()
{
    QTemporaryDir dir;
    const QString name = dir.filePath("Products");
    QString example;
    const QString path = makeProducts(dir, &example, 300);
    QVERIFY(!path.isEmpty());
    {
        // Record 21 gets the description of record 11, and the example file
        // a key of descriptions that takes no duplicates.
        SqliteDb db;
        QCOMPARE(db.open(path, false), SQLITE_OK);
        QCOMPARE(db.exec("UPDATE Products SET Description = 'Product 00010' WHERE \"_id\" = 21"), SQLITE_OK);
        SqliteDb shape;
        QCOMPARE(shape.open(example, false), SQLITE_OK);
        QCOMPARE(shape.exec("CREATE UNIQUE INDEX OneDescription ON Products(Description)"), SQLITE_OK);
    }
    QVERIFY(damageRecordCell(path, 72) > 0);

    QProcess tool;
    tool.start(QStringLiteral(VARNREPAIR), {path, example});
    QVERIFY(tool.waitForFinished(120000));
    const QString out = QString::fromUtf8(tool.readAllStandardOutput());
    QCOMPARE(tool.exitCode(), 0);
    QVERIFY2(
        out.contains(QStringLiteral("Products: 298 records kept, 2 lost (1 of them would duplicate a unique key).")),
        qPrintable(out));
    QVERIFY2(out.contains(QStringLiteral("Repaired: 298 records kept, 2 lost.")), qPrintable(out));
    StoreTable t(&productsDef());
    QCOMPARE(t.open(name, "Products", OpenMode::SharedRead).code, 0);
    Record r;
    QCOMPARE(t.fetchRow(11, r).code, 0);
    QCOMPARE(t.fetchRow(21, r).code, int(StoreCode::RecordNotAvailable));
}

void TestRepairPages::damagedFiles_data()
{
    QTest::addColumn<QString>("damage"); // a fixture of tests/fixtures/damaged-products
    QTest::addColumn<int>("whole");      // records kept whole
    QTest::addColumn<QList<qint64>>("cut");
    QTest::addColumn<int>("lost");
    QTest::addColumn<QStringList>("told"); // lines the output holds besides (and only these of those below)
    const QString mayBeShort = QStringLiteral("The count of lost records may be short.");
    QTest::newRow("cells read as record 0 after 173")
        << "leaf-cells-zeroed-after-173" << 296 << QList<qint64>() << 4 << QStringList();
    QTest::newRow("cells read as record 0 after 64, a memo byte zeroed")
        << "leaf-cells-zeroed-after-64" << 295 << QList<qint64>{100} << 4 << QStringList();
    QTest::newRow("cells read as record 0 after 156")
        << "leaf-cells-zeroed-after-156" << 296 << QList<qint64>() << 4 << QStringList();
    QTest::newRow("page size in the header wrong")
        << "header-page-size-wrong" << 300 << QList<qint64>() << 0 << QStringList();
    QTest::newRow("cut in the middle of a page")
        << "cut-mid-page" << 283 << QList<qint64>{200} << 16
        << QStringList{QStringLiteral("The file is cut short: 2 of its 27 pages are missing.")};
    QTest::newRow("cut short, two leaves overwritten")
        << "cut-short-two-leaves-damaged" << 173 << QList<qint64>{200} << 126
        << QStringList{QStringLiteral("The file is cut short: 10 of its 27 pages are missing."), mayBeShort};
    QTest::newRow("memo chains loop") << "memo-overflow-chains-loop" << 298 << QList<qint64>{100, 200} << 0
                                      << QStringList();
    QTest::newRow("record number damaged") << "record-number-damaged" << 298 << QList<qint64>() << 2 << QStringList();
    // A cell that can still be read whole is read by its record's header.
    QTest::newRow("size of a record's payload damaged")
        << "cell-payload-size-damaged" << 300 << QList<qint64>() << 0 << QStringList();
    QTest::newRow("end of a leaf overwritten")
        << "leaf-tail-overwritten" << 298 << QList<qint64>() << 2 << QStringList();
    QTest::newRow("schema row unreadable")
        << "trigger-schema-row-malformed" << 300 << QList<qint64>() << 0 << QStringList();
    // A page written in the wrong place decides nothing of its neighbours.
    QTest::newRow("last leaf a copy of the root")
        << "last-leaf-is-root-copy" << 293 << QList<qint64>() << 7 << QStringList{mayBeShort};
    QTest::newRow("a middle leaf a copy of the root")
        << "leaf-25-is-root-copy" << 284 << QList<qint64>() << 16 << QStringList();
    QTest::newRow("an early leaf a copy of the root")
        << "leaf-12-is-root-copy" << 276 << QList<qint64>() << 24 << QStringList();
    QTest::newRow("a leaf a copy of an earlier leaf")
        << "leaf-18-is-copy-of-22" << 274 << QList<qint64>() << 26 << QStringList();
    QTest::newRow("a leaf a copy of a later leaf")
        << "leaf-22-is-copy-of-11" << 284 << QList<qint64>() << 16 << QStringList();
    // A root whose keys do not rise places no leaf: none of them tells
    // that the records of a lost leaf were not there.
    QTest::newRow("the root's keys damaged, a leaf zeroed")
        << "root-key-damaged-leaf-zeroed" << 281 << QList<qint64>() << 19 << QStringList{mayBeShort};
    QTest::newRow("count of cells of a leaf overwritten")
        << "leaf-header-overwritten" << 284 << QList<qint64>() << 16 << QStringList();
    // The header's count of pages is one field: every page the file holds
    // is read, and only pages the file lacks make it cut short.
    QTest::newRow("header's count of pages 1") << "header-page-count-1" << 300 << QList<qint64>() << 0 << QStringList();
    QTest::newRow("header's count of pages three short")
        << "header-page-count-short" << 300 << QList<qint64>() << 0 << QStringList();
    QTest::newRow("header's count of pages twice the file's")
        << "header-page-count-over" << 300 << QList<qint64>() << 0 << QStringList();
    // A leaf of another file whose records contradict the tree's is none of
    // this file's: its place is lost, and counted once.
    QTest::newRow("a leaf of another file")
        << "leaf-10-from-another-file" << 281 << QList<qint64>() << 19 << QStringList();
    QTest::newRow("first page of the free list a copy of page 1")
        << "free-trunk-is-copy-of-page-1" << 300 << QList<qint64>() << 0 << QStringList();
    QTest::newRow("the definition and two records damaged")
        << "definition-and-two-records-damaged" << 298 << QList<qint64>() << 2
        << QStringList{QStringLiteral("  Products: its columns or keys are not those of the example file.")};
    QTest::newRow("a column's name in the definition damaged")
        << "schema-column-name-damaged" << 300 << QList<qint64>() << 0
        << QStringList{QStringLiteral("  Products: its columns or keys are not those of the example file.")};
    // A field of the header is a claim tried against the pages and the
    // example file; a chain of overflow pages ends where the record's size
    // says.
    QTest::newRow("header's bytes reserved at the end of each page 32")
        << "header-reserved-bytes-32" << 300 << QList<qint64>() << 0
        << QStringList{QStringLiteral("The file's header gives 32 bytes reserved at the end of each page, which its "
                                      "pages do not fit: they were read as the example file lays them out.")};
    QTest::newRow("header's text encoding UTF-16")
        << "header-text-encoding-utf16" << 300 << QList<qint64>() << 0
        << QStringList{QStringLiteral("The file's header gives its texts another encoding (UTF-16le) than they are "
                                      "in: they were read in the example file's.")};
    QTest::newRow("last page of a memo's chain names itself")
        << "memo-chain-last-page-names-itself" << 300 << QList<qint64>() << 0 << QStringList();
    // A file in WAL mode is read with its log, as SQLite reads it: no
    // committed transaction is undone.
    QTest::newRow("in WAL mode, a leaf its log does not hold zeroed")
        << "wal-leaf-12-zeroed" << 281 << QList<qint64>() << 24 << QStringList();
}

// Each damaged file is repaired, and what the output says is what the new
// file holds: the records said kept whole are as they were, those said kept
// cut are as they were up to where their memos stop, no record is made up,
// kept and lost add up to no more than the file held, and at least as many
// are kept as the sqlite3 shell's .recover gets back. The new file has the
// example file's columns.
void TestRepairPages::damagedFiles()
{
    QFETCH(QString, damage);
    QFETCH(int, whole);
    QFETCH(QList<qint64>, cut);
    QFETCH(int, lost);
    QFETCH(QStringList, told);
    QTemporaryDir dir;
    const QString path = dir.filePath("Products.tps"), reference = dir.filePath("Sound.tps");
    // The sound file the damage starts from (with what its log commits).
    QVERIFY(makeDamagedProducts(reference, damage, true));
    QVERIFY(makeDamagedProducts(path));
    StoreTable shape(&productsDef());
    const QString example = ds_MakeTPE(shape, path);
    QCOMPARE(example, dir.filePath("Products.tpe"));
    QVERIFY(makeDamagedProducts(path, damage));
    const QString wal = path + QStringLiteral("-wal");
    const bool withWal = QFileInfo::exists(wal);
    // The shell reads a copy: it would write the log into the file it
    // closes.
    QVERIFY(QDir(dir.path()).mkdir("shell"));
    const QString copy = dir.filePath("shell/Products.tps");
    QVERIFY(QFile::copy(path, copy) && (!withWal || QFile::copy(wal, copy + QStringLiteral("-wal"))));
    const qint64 byShell = recoveredByShell(dir, copy, reference);
    QVERIFY2(byShell >= 0, "the sqlite3 shell's .recover failed");
    qint64 held = 0;
    {
        SqliteDb sound;
        QCOMPARE(sound.open(reference, false), SQLITE_OK);
        held = sound.queryInt("SELECT count(*) FROM Products");
    }

    QProcess tool;
    tool.start(QStringLiteral(VARNREPAIR), {path, example});
    QVERIFY(tool.waitForFinished(120000));
    const QString out = QString::fromUtf8(tool.readAllStandardOutput());
    QCOMPARE(tool.exitCode(), 0);
    QVERIFY(whole + cut.size() + lost <= held);
    QVERIFY2(whole + cut.size() >= byShell,
             qPrintable(QStringLiteral("the shell's .recover gets %1 back").arg(byShell)));
    const QString repaired = cut.isEmpty() ? QStringLiteral("Repaired: %1 records kept, %2 lost.").arg(whole).arg(lost)
                                           : QStringLiteral("Repaired: %1 records kept whole, %2 kept cut, %3 lost.")
                                                 .arg(whole)
                                                 .arg(cut.size())
                                                 .arg(lost);
    QVERIFY2(out.contains(repaired), qPrintable(out));
    const QStringList lines = out.split(u'\n');
    for (const QString &line : told)
        QVERIFY2(lines.contains(line), qPrintable(out));
    for (const char *line : {"The count of lost records may be short.", "The file is cut short"})
        QCOMPARE(out.contains(QLatin1String(line)),
                 std::any_of(told.cbegin(), told.cend(), [&](const QString &t) { return t.startsWith(line); }));
    // The log goes with the damaged file, and nothing SQLite made to read
    // it stays.
    QCOMPARE(QFileInfo::exists(dir.filePath("Products.bak-wal")), withWal);
    QVERIFY(!QFileInfo::exists(wal) && !QFileInfo::exists(path + QStringLiteral("-shm")));

    // Every record of the new file against the sound file's of its number.
    SqliteDb db;
    QCOMPARE(db.open(path, false), SQLITE_OK);
    QCOMPARE(db.queryInt("SELECT count(*) FROM pragma_integrity_check WHERE integrity_check <> 'ok'"), qint64(0));
    SqliteStatement attach(db.handle(), "ATTACH ?1 AS sound");
    attach.bindText(1, reference);
    QCOMPARE(attach.run(), SQLITE_OK);
    QStringList same;
    SqliteStatement columns(db.handle(), "SELECT name FROM pragma_table_info('Products') WHERE name <> 'Memo'");
    while (columns.step() == SQLITE_ROW)
        same << QStringLiteral("n.\"%1\" IS s.\"%1\"").arg(columns.columnText(0));
    QVERIFY(same.size() > 1);
    // The example file's columns, as the sound file has them.
    const auto columnsOf = [&](const char *schema) {
        SqliteStatement names(db.handle(), QByteArray("SELECT name, type FROM pragma_table_info('Products', '") + schema
                                               + "') ORDER BY cid");
        QStringList found;
        while (names.step() == SQLITE_ROW)
            found << names.columnText(0) + u' ' + names.columnText(1);
        return found;
    };
    QCOMPARE(columnsOf("main"), columnsOf("sound"));
    SqliteStatement rows(db.handle(), ("SELECT n._id, s._id IS NOT NULL AND " + same.join(" AND ")
                                       + ", n.Memo IS s.Memo, length(n.Memo) < length(s.Memo) AND "
                                         "substr(s.Memo, 1, length(n.Memo)) IS n.Memo "
                                         "FROM main.Products n LEFT JOIN sound.Products s USING (_id) ORDER BY n._id")
                                          .toUtf8());
    QVERIFY(rows.isValid());
    QList<qint64> cutFound;
    qint64 found = 0;
    while (rows.step() == SQLITE_ROW) {
        ++found;
        const qint64 id = rows.columnInt(0);
        QVERIFY2(rows.columnInt(1) == 1, qPrintable(QStringLiteral("record %1 is not the sound file's").arg(id)));
        if (rows.columnInt(2) == 1)
            continue;
        QVERIFY2(rows.columnInt(3) == 1, qPrintable(QStringLiteral("the memo of record %1 is not its own").arg(id)));
        cutFound << id;
    }
    QCOMPARE(found, qint64(whole + cut.size()));
    QCOMPARE(cutFound, cut);
}

// Text read from the pages is copied as it is stored: a byte-order mark
// that starts a memo is a character of it.
void TestRepairPages::textKeptAsStored()
{
    QTemporaryDir dir;
    QString example;
    const QString path = makeProducts(dir, &example, 300);
    QVERIFY(!path.isEmpty());
    const char *startsWithMark = "SELECT count(*) FROM Products WHERE \"_id\" IN (5, 250) AND hex(Memo) LIKE 'EFBBBF%'";
    {
        SqliteDb db;
        QCOMPARE(db.open(path, false), SQLITE_OK);
        QCOMPARE(db.exec("UPDATE Products SET Memo = char(65279) || Memo WHERE \"_id\" IN (5, 250)"), SQLITE_OK);
        QCOMPARE(db.queryInt(startsWithMark), qint64(2));
    }
    // SQLite reads none of the table: its records come from the pages.
    QVERIFY(overwritePage(path, rootPage(path, "Products"), char(0xFF)));

    QProcess tool;
    tool.start(QStringLiteral(VARNREPAIR), {path, example});
    QVERIFY(tool.waitForFinished(120000));
    QCOMPARE(tool.exitCode(), 0);
    const QString out = QString::fromUtf8(tool.readAllStandardOutput());
    QVERIFY2(out.contains(QStringLiteral("Repaired: 300 records kept, 0 lost.")), qPrintable(out));
    SqliteDb db;
    QCOMPARE(db.open(path, false), SQLITE_OK);
    QCOMPARE(db.queryInt(startsWithMark), qint64(2));
}

// A data file in UTF-16 (made by other means) whose memos begin with U+FEFF:
// the records SQLite reads keep it, as those read from the pages do.
void TestRepairPages::utf16TextKeptAsStored()
{
    QTemporaryDir dir;
    QString example;
    const QString made = makeProducts(dir, &example, 300);
    QVERIFY(!made.isEmpty());
    QVERIFY(QDir(dir.path()).mkdir("utf16"));
    const QString path = dir.filePath("utf16/Products.tps");
    const char *startsWithMark = "SELECT count(*) FROM Products WHERE \"_id\" IN (5, 250) AND hex(Memo) LIKE "
                                 "hex(char(65279)) || '%'";
    // The same file in UTF-16, made by the sqlite3 shell from its dump.
    const QString dump = dir.filePath("dump.sql");
    QVERIFY(shell({made, QStringLiteral(".dump")}, {}, dump));
    {
        QFile script(dump);
        QVERIFY(script.open(QIODevice::ReadWrite));
        const QByteArray statements = script.readAll();
        QVERIFY(script.seek(0));
        QVERIFY(script.write("PRAGMA encoding = 'UTF-16le';\n" + statements) > statements.size());
    }
    QVERIFY(shell({path}, dump, {}));
    {
        SqliteDb db;
        QCOMPARE(db.open(path, false), SQLITE_OK);
        QCOMPARE(db.exec("UPDATE Products SET Memo = char(65279) || Memo WHERE \"_id\" IN (5, 250)"), SQLITE_OK);
        QCOMPARE(db.queryInt("SELECT count(*) FROM pragma_encoding WHERE encoding = 'UTF-16le'"), qint64(1));
        QCOMPARE(db.queryInt(startsWithMark), qint64(2));
    }
    // SQLite reads the records on the other pages, 5 and 250 among them.
    QVERIFY(damageMiddleLeaf(path) > 0);

    QProcess tool;
    tool.start(QStringLiteral(VARNREPAIR), {path, example});
    QVERIFY(tool.waitForFinished(120000));
    QCOMPARE(tool.exitCode(), 0);
    const QString out = QString::fromUtf8(tool.readAllStandardOutput());
    QVERIFY2(out.contains(QStringLiteral("Repaired: ")), qPrintable(out));
    SqliteDb db;
    QCOMPARE(db.open(path, false), SQLITE_OK);
    QCOMPARE(db.queryInt(startsWithMark), qint64(2));
}

QTEST_GUILESS_MAIN(TestRepairPages)
#include "tst_repairpages.moc"

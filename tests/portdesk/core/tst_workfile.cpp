/*
 * Tests the work file's seven tables: their layouts, their keys as SQLite sees them, their
 * creation in the start-up folder, the cascades between saved maps or selections and their rows,
 * and the re-adding of a table that has gone missing. Each test gets a fresh temporary start-up
 * folder; init sets it and then calls DictionaryInit and WorkFileInit, and cleanup calls
 * WorkFileKill and DictionaryKill in the reverse order and checks that the globals are reset. The
 * helper objects() pairs a table label with its definition, table name, FileAccess and
 * FileRelations global. Stock messages are answered OK, and cleanup requires that none is still
 * recorded.
 */
#include "dialogscript.h"
#include "portdesk/core/workfile.h"
#include "runtime/sqlitedb.h"
#include "runtime/storecursor.h"
#include "runtime/storeschema.h"
#include "runtime/storetable.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <sqlite3.h>

namespace {

// One work table's definition, its table name (empty for SUBIM), and the access and relations
// globals bound to it.
struct Objects
{
    const TableDef *def;
    QString table;
    FileAccess *access;
    FileRelations *relations;
};

// The objects of one work table, found by its label.
Objects objects(const QString &label)
{
    // Built on each call, so it holds the pointers made by the current test's WorkFileInit. Its
    // pairs are matched to workTables() by position, so the two orders must agree; the tableNames
    // check in createdFromNothing shows that order.
    const QList<std::pair<FileAccess *, FileRelations *>> bound
        = {{SourceFAccess, SourceFRelations},      {DestFAccess, DestFRelations},
           {ImpLaytAccess, ImpLaytRelations},      {SUBIMAccess, SUBIMRelations},
           {outlaytAccess, outlaytRelations},      {subotlaytAccess, subotlaytRelations},
           {exportselsAccess, exportselsRelations}};
    for (int i = 0; i < workTables().size(); ++i) {
        const WorkTable &w = workTables()[i];
        if (w.def->label == label)
            return {w.def, w.table, bound[i].first, bound[i].second};
    }
    // Reached only for a label that is in no work table; callers pass labels from data rows or
    // from workTables().
    Q_UNREACHABLE();
}

QList<QString> column(SqliteDb &db, const QByteArray &sql, int col = 0)
{
    QList<QString> out;
    SqliteStatement s(db.handle(), sql);
    while (s.step() == SQLITE_ROW)
        out << s.columnText(col);
    return out;
}

// Counts a table's records through a StoreTable of its own, apart from the file objects; -1 means
// it could not be opened or counted.
qint64 rows(const QString &label)
{
    StoreTable t(objects(label).def);
    if (!t.open(workFileName(), objects(label).table).ok())
        return -1;
    return t.records().valueOr(-1);
}

} // namespace

// The import/export program's work file: its seven tables with their keys,
// created when missing, and the relations that keep saved maps and saved
// export selections whole.
class TestWorkFile : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void layouts_data();
    void layouts();
    void createdFromNothing();
    void keys_data();
    void keys();
    void keyBehaviour();
    void cascades_data();
    void cascades();
    void cascadeIsOneTransaction();
    void missingTableAdded_data();
    void missingTableAdded();

private:
    // Replaced in init, so every test starts with an empty start-up folder, and the work file
    // "dorvad" of the previous test goes with its folder.
    std::unique_ptr<QTemporaryDir> m_startup;
    DialogScript m_errors; // the stock messages shown, answered OK
};

void TestWorkFile::initTestCase() { m_errors.answerUnscripted(MessageAnswer::Ok); }

void TestWorkFile::init()
{
    m_startup = std::make_unique<QTemporaryDir>();
    setStartupFolder(m_startup->path());
    DictionaryInit();
    WorkFileInit();
    // Drops any message recorded before the test body, so cleanup's check sees only what the test
    // itself caused.
    m_errors.clear();
}

void TestWorkFile::cleanup()
{
    WorkFileKill();
    DictionaryKill();
    // Three sample globals stand for all of the objects that WorkFileKill must set back to null.
    QVERIFY(SourceFAccess == nullptr && SUBIMRelations == nullptr && exportselsAccess == nullptr);
    // A test that expects a stock message has to clear m_errors before it returns.
    QVERIFY(m_errors.stockMessages().isEmpty());
}

void TestWorkFile::layouts_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("table");
    QTest::addColumn<int>("fields");
    QTest::addColumn<int>("bytes");
    QTest::addColumn<int>("memo");
    QTest::newRow("SourceF") << "SourceF"
                             << "SOF"
                             << "SourceF" << 5 << 67 << 0;
    QTest::newRow("DestF") << "DestF"
                           << "DES"
                           << "DestF" << 6 << 125 << 0;
    QTest::newRow("ImpLayt") << "ImpLayt"
                             << "IMPL"
                             << "ImpLayt" << 4 << 99 << 1000;
    // SUBIM has an empty table name; keys() addresses it in SQL as "!".
    QTest::newRow("SUBIM") << "SUBIM"
                           << "SUBIM"
                           << "" << 3 << 12 << 0;
    QTest::newRow("outlayt") << "outlayt"
                             << "OTLY"
                             << "outlayt" << 4 << 68 << 0;
    QTest::newRow("subotlayt") << "subotlayt"
                               << "SOTLY"
                               << "subotlayt" << 2 << 44 << 0;
    QTest::newRow("exportsels") << "exportsels"
                                << "EXS"
                                << "exportsels" << 3 << 81 << 0;
}

void TestWorkFile::layouts()
{
    QFETCH(QString, label);
    QFETCH(QString, prefix);
    QFETCH(QString, table);
    QFETCH(int, fields);
    QFETCH(int, bytes);
    QFETCH(int, memo);
    const Objects o = objects(label);
    QCOMPARE(o.def->prefix, prefix);
    QCOMPARE(o.table, table);
    QCOMPARE(o.def->fields.size(), fields);
    QCOMPARE(recordLength(*o.def), bytes);
    QCOMPARE(o.def->memoSize, memo);
    QCOMPARE(o.access->tableName(), table);
    // All seven objects name the same file, "dorvad" in the start-up folder; on disk it is
    // "dorvad.tps".
    QCOMPARE(o.access->name(), QDir(m_startup->path()).filePath("dorvad"));
    QVERIFY(o.access->create());
    // Every table is expected to retry a lock 10 times.
    QCOMPARE(o.access->lockRecover(), 10);
    QCOMPARE(o.relations->file(), o.access);
}

void TestWorkFile::createdFromNothing()
{
    // Whatever the current folder, the file lies in the start-up folder.
    QTemporaryDir elsewhere;
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(elsewhere.path()));
    // The current folder is moved elsewhere first, to show that the path comes from the start-up
    // folder and not from the current folder; the folder left behind must stay empty.
    const StoreError e = WorkFileCreateTables();
    QDir::setCurrent(before);
    QVERIFY2(e.ok(), qPrintable(e.message()));
    QVERIFY(QFileInfo::exists(QDir(m_startup->path()).filePath("dorvad.tps")));
    QVERIFY(QDir(elsewhere.path()).isEmpty());
    // Listed in workTables() order, with SUBIM's empty name as "".
    QCOMPARE(StoreTable::tableNames(workFileName()).valueOr(QStringList()),
             (QStringList{"SourceF", "DestF", "ImpLayt", "", "outlayt", "subotlayt", "exportsels"}));
    // Each table opens through its file object, keys as declared.
    for (const WorkTable &w : workTables()) {
        FileAccess *fa = objects(w.def->label).access;
        QCOMPARE(fa->open(), 0);
        QCOMPARE(fa->table().records().valueOr(-1), 0);
        fa->close();
    }
    // A second pass over a complete file creates nothing and returns code 0.
    QCOMPARE(WorkFileCreateTables().code, 0); // a second time finds them all there
}

void TestWorkFile::keys_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QStringList>("columns"); // in key order
    QTest::addColumn<bool>("unique");
    QTest::addColumn<bool>("autoNumber");
    QTest::newRow("SOF:k_seq") << "SourceF" << 0 << "SOF:k_seq" << QStringList{"SEQ"} << true << true;
    QTest::newRow("SOF:K_Startpos") << "SourceF" << 1 << "SOF:K_Startpos" << QStringList{"STARTPOS"} << false << false;
    QTest::newRow("DES:k_seq") << "DestF" << 0 << "DES:k_seq" << QStringList{"SEQ"} << true << false;
    QTest::newRow("DES:k_desc") << "DestF" << 1 << "DES:k_desc" << QStringList{"DESC"} << false << false;
    QTest::newRow("IMPL:k_sysid") << "ImpLayt" << 0 << "IMPL:k_sysid" << QStringList{"SYSID"} << true << true;
    QTest::newRow("IMPL:k_Filename") << "ImpLayt" << 1 << "IMPL:k_Filename" << QStringList{"FILENAME"} << false
                                     << false;
    QTest::newRow("SUBIM:k_sysid") << "SUBIM" << 0 << "SUBIM:k_sysid" << QStringList{"SYSID"} << false << false;
    QTest::newRow("SUBIM:k_DestfSeq") << "SUBIM" << 1 << "SUBIM:k_DestfSeq" << QStringList{"DESTFSEQ", "SYSID"} << false
                                      << false;
    QTest::newRow("OTLY:k_number") << "outlayt" << 0 << "OTLY:k_number" << QStringList{"NUMBER"} << true << true;
    QTest::newRow("OTLY:k_filename") << "outlayt" << 1 << "OTLY:k_filename" << QStringList{"FILENAME", "TYPE"} << false
                                     << false;
    QTest::newRow("SOTLY:k_number") << "subotlayt" << 0 << "SOTLY:k_number" << QStringList{"NUMBER"} << false << false;
    QTest::newRow("EXS:k_FieldName") << "exportsels" << 0 << "EXS:k_FieldName" << QStringList{"FIELDNAME"} << false
                                     << false;
}

void TestWorkFile::keys()
{
    QFETCH(QString, label);
    QFETCH(int, key);
    QFETCH(QString, description);
    QFETCH(QStringList, columns);
    QFETCH(bool, unique);
    QFETCH(bool, autoNumber);
    const Objects o = objects(label);
    const KeyDef &k = o.def->keys.at(key);
    QCOMPARE(o.access->keyDescription(key), description);
    QCOMPARE(k.autoNumber, autoNumber);
    // The unique flag of each data row is checked against primary.
    QCOMPARE(k.primary, unique); // the unique keys are the primary ones
    QVERIFY(k.noCase && k.excludeBlanks);
    QCOMPARE(o.access->open(), 0); // creates the table
    o.access->close();

    // What an SQLite tool sees in the file.
    SqliteDb db;
    QCOMPARE(db.open(StoreTable::resolvedPath(workFileName()), false), SQLITE_OK);
    // An empty name cannot serve as an SQL identifier, so SUBIM's table is reached under "!".
    const QString sqlTable = o.table.isEmpty() ? QStringLiteral("!") : o.table;
    // varn_tables gives each store table a numeric id, which the older index names used.
    SqliteStatement id(db.handle(), "SELECT id FROM varn_tables WHERE name = ?1");
    id.bindText(1, o.table);
    QCOMPARE(id.step(), SQLITE_ROW);
    // An index is named after its table and key (by table number in files
    // made before that).
    const QString named = sqlTable + u':' + k.name;
    // For example, table id 3 and key 1 give "k3_1"; the newer form is the table name, a colon and
    // the key's name.
    const QString numbered = QStringLiteral("k%1_%2").arg(id.columnInt(0)).arg(key);
    const QList<QString> indexes = column(db, "PRAGMA index_list(" + StoreSchema::quote(sqlTable) + ')', 1);
    const QString index = indexes.contains(named) ? named : numbered;
    QVERIFY2(indexes.contains(index), qPrintable(indexes.join(u',')));

    SqliteStatement info(db.handle(), "PRAGMA index_xinfo(" + StoreSchema::quote(index) + ')');
    QStringList seen;
    while (info.step() == SQLITE_ROW) {
        // In index_xinfo, column 5 is 0 for the auxiliary row-id entry, column 2 is the column
        // name and column 4 its collation.
        if (info.columnInt(5) == 0) // the row id
            continue;
        const QString name = info.columnText(2);
        seen << name;
        const bool text = o.def->fields.at(o.def->fieldIndex(name)).type == FieldType::String;
        // String fields sort with the case-folding VUPPER collation, numbers with BINARY.
        QCOMPARE(info.columnText(4), text ? QString("VUPPER") : QString("BINARY"));
    }
    QCOMPARE(seen, columns);
    SqliteStatement list(db.handle(), "PRAGMA index_list(" + StoreSchema::quote(sqlTable) + ')');
    while (list.step() == SQLITE_ROW) {
        if (list.columnText(1) != index)
            continue;
        // In index_list, column 2 is the unique flag and column 4 the partial flag.
        QCOMPARE(list.columnInt(2) != 0, unique);
        QCOMPARE(list.columnInt(4), 1); // partial: blank or zero entries left out
    }
}

void TestWorkFile::keyBehaviour()
{
    // A unique key refuses a duplicate, through the store and through SQL.
    QCOMPARE(DestFAccess->open(), 0);
    Record d = DestFAccess->newRecord();
    d.setNumber(DES::SEQ, 1);
    d.setText(DES::DESC, u"Description");
    QCOMPARE(DestFAccess->tryInsert(d), 0);
    Record again = DestFAccess->newRecord();
    again.setNumber(DES::SEQ, 1);
    // insert reports the duplicate itself, through one stock message whose context carries the
    // key's description.
    QCOMPARE(DestFAccess->insert(again), int(StoreCode::DuplicateKey));
    QCOMPARE(m_errors.stockMessages().size(), 1);
    QCOMPARE(m_errors.stockMessages()[0].context.message, QString("DES:k_seq"));
    m_errors.clear();
    {
        SqliteDb db;
        QCOMPARE(db.open(StoreTable::resolvedPath(workFileName()), false), SQLITE_OK);
        // Masking with 0xff turns an extended code such as SQLITE_CONSTRAINT_UNIQUE into
        // SQLITE_CONSTRAINT; the unique index refuses a second SEQ 1 even from outside the store.
        QCOMPARE(db.exec("INSERT INTO \"DestF\"(SEQ) VALUES(1)") & 0xff, SQLITE_CONSTRAINT);
        // SEQ 2 goes in, so it was the key that refused the row and not a locked table.
        QCOMPARE(db.exec("INSERT INTO \"DestF\"(SEQ) VALUES(2)"), SQLITE_OK);
    }
    DestFAccess->close();

    // Text keys ignore case: found in either case, sorted as upper case.
    QCOMPARE(exportselsAccess->open(), 0);
    for (const char *name : {"beta", "ALPHA", "Gamma"}) {
        Record r = exportselsAccess->newRecord();
        r.setText(EXS::FIELDNAME, QString::fromLatin1(name));
        QCOMPARE(exportselsAccess->tryInsert(r), 0);
    }
    Record probe(&exportselsDef()), found;
    probe.setText(EXS::FIELDNAME, u"Alpha");
    // "Alpha" finds the row stored as "ALPHA", because the key ignores case.
    QCOMPARE(exportselsAccess->tryFetch(EXS::k_FieldName, probe, found), 0);
    QCOMPARE(found.text(EXS::FIELDNAME), QString("ALPHA"));
    QStringList order;
    StoreCursor c(exportselsAccess->table(), EXS::k_FieldName);
    Record r;
    while (c.next(r))
        order << r.text(EXS::FIELDNAME);
    // Upper-cased, the keys sort ALPHA, BETA, GAMMA, while each row keeps the case it was stored
    // in.
    QCOMPARE(order, (QStringList{"ALPHA", "beta", "Gamma"}));
    exportselsAccess->close();

    // Saved maps are numbered one after the other.
    QCOMPARE(ImpLaytAccess->open(), 0);
    Record m1 = ImpLaytAccess->newRecord(), m2 = ImpLaytAccess->newRecord();
    QCOMPARE(ImpLaytAccess->tryInsert(m1), 0);
    QCOMPARE(ImpLaytAccess->tryInsert(m2), 0);
    // SYSID is auto-numbered, and the number is written back into the record passed in; a fresh
    // table starts at 1.
    QCOMPARE(m1.number(IMPL::SYSID), 1);
    QCOMPARE(m2.number(IMPL::SYSID), 2);
    ImpLaytAccess->close();
}

void TestWorkFile::cascades_data()
{
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QString>("child");
    QTest::newRow("saved import map") << "ImpLayt"
                                      << "SUBIM";
    QTest::newRow("saved export selection") << "outlayt"
                                            << "subotlayt";
}

void TestWorkFile::cascades()
{
    QFETCH(QString, parent);
    QFETCH(QString, child);
    const Objects p = objects(parent), c = objects(child);
    // number is the parent's numbering field, and link is the child's field that holds that
    // number.
    const int number = parent == "ImpLayt" ? int(IMPL::SYSID) : int(OTLY::NUMBER);
    const int link = child == "SUBIM" ? int(SUBIM::SYSID) : int(SOTLY::NUMBER);

    // Opening the child through its relation object opens the parent (a
    // fresh work file gets both tables).
    QCOMPARE(c.relations->open(), 0);
    QVERIFY(p.access->isOpen());

    QList<Record> parents;
    for (int i = 0; i < 2; ++i) {
        Record r = p.access->newRecord();
        QCOMPARE(p.access->tryInsert(r), 0);
        parents << r;
        for (int k = 0; k < 3; ++k) {
            Record kid = c.access->newRecord();
            // The parents get 1 and 2 from auto-numbering, and each gets three children carrying
            // its number.
            kid.setNumber(link, r.number(number));
            QCOMPARE(c.access->tryInsert(kid), 0);
        }
    }
    auto links = [&] {
        QList<qint64> out;
        // The lists compared below expect this cursor, with key -1, to give the children in the
        // order they were inserted.
        StoreCursor cur(c.access->table(), -1);
        Record r;
        while (cur.next(r))
            out << r.number(link);
        return out;
    };

    // A new number is carried to the rows.
    Record renumbered = parents[1];
    renumbered.setNumber(number, 9);
    // Updating through the parent's relations renumbers parent 2 to 9 and carries the 9 to its
    // three children.
    QCOMPARE(p.relations->update(renumbered), 0);
    QCOMPARE(links(), (QList<qint64>{1, 1, 1, 9, 9, 9}));

    // Deleting the first takes its rows and leaves the other's.
    QCOMPARE(p.relations->deleteRecord(parents[0]), 0);
    QCOMPARE(links(), (QList<qint64>{9, 9, 9}));
    QCOMPARE(p.access->table().records().valueOr(-1), 1);

    c.relations->close();
    // Closing the child's relations closes the parent that it opened.
    QVERIFY(!p.access->isOpen());
    QVERIFY(!c.access->isOpen());
}

void TestWorkFile::cascadeIsOneTransaction()
{
    // The map is deleted after its rows; when that last step fails (the map
    // was changed meanwhile), the rows already deleted come back.
    QCOMPARE(ImpLaytRelations->open(), 0);
    Record map = ImpLaytAccess->newRecord();
    QCOMPARE(ImpLaytAccess->tryInsert(map), 0);
    for (int k = 1; k <= 2; ++k) {
        Record kid = SUBIMAccess->newRecord();
        kid.setNumber(SUBIM::SYSID, map.number(IMPL::SYSID));
        kid.setNumber(SUBIM::DESTFSEQ, k);
        QCOMPARE(SUBIMAccess->tryInsert(kid), 0);
    }
    // changed is a copy; once it is stored, map no longer matches the stored map.
    Record changed = map;
    changed.setText(IMPL::FILENAME, u"PRODUCTS");
    QCOMPARE(ImpLaytAccess->tryUpdate(changed), 0);

    // Deleting with the outdated record fails at the final step with RecordChanged, and the two
    // children already deleted are back, as the counts show.
    QCOMPARE(ImpLaytRelations->tryDelete(map).code, int(StoreCode::RecordChanged));
    QCOMPARE(SUBIMAccess->table().records().valueOr(-1), 2);
    QCOMPARE(ImpLaytAccess->table().records().valueOr(-1), 1);

    // With the current version of the map the delete goes through, and its rows go with it.
    QCOMPARE(ImpLaytRelations->tryDelete(changed).code, 0);
    QCOMPARE(SUBIMAccess->table().records().valueOr(-1), 0);
    ImpLaytRelations->close();
}

void TestWorkFile::missingTableAdded_data()
{
    QTest::addColumn<QString>("missing");
    for (const WorkTable &w : workTables())
        QTest::newRow(qPrintable(w.def->label)) << w.def->label;
}

void TestWorkFile::missingTableAdded()
{
    QFETCH(QString, missing);
    // A work file with a row in every table, then without one table.
    QVERIFY(WorkFileCreateTables().ok());
    for (const WorkTable &w : workTables()) {
        FileAccess *fa = objects(w.def->label).access;
        QCOMPARE(fa->open(), 0);
        Record r = fa->newRecord();
        // Setting the first field gives each table one row with content: "KEPT" for text, 5 for a
        // number.
        if (w.def->fields[0].type == FieldType::String)
            r.setText(0, u"KEPT");
        else
            r.setNumber(0, 5);
        QCOMPARE(fa->tryInsert(r), 0);
        fa->close();
    }
    const Objects o = objects(missing);
    // Removing the table leaves a work file with six tables and a row in each.
    QCOMPARE(StoreTable::removeTable(workFileName(), o.table).code, 0);
    QVERIFY(!StoreTable::tableNames(workFileName()).valueOr(QStringList()).contains(o.table));

    // Its file object adds it, empty, at its first open.
    QCOMPARE(o.access->open(), 0);
    QCOMPARE(o.access->table().records().valueOr(-1), 0);
    o.access->close();
    for (const WorkTable &w : workTables())
        QCOMPARE(rows(w.def->label), w.def->label == missing ? 0 : 1);

    // So does the start-up's pass over the file.
    QCOMPARE(StoreTable::removeTable(workFileName(), o.table).code, 0);
    // WorkFileCreateTables re-adds the missing table as well, bringing the file back to seven
    // tables without touching the other rows.
    QVERIFY(WorkFileCreateTables().ok());
    QCOMPARE(StoreTable::tableNames(workFileName()).valueOr(QStringList()).size(), 7);
    for (const WorkTable &w : workTables())
        QCOMPARE(rows(w.def->label), w.def->label == missing ? 0 : 1);
}

QTEST_GUILESS_MAIN(TestWorkFile)
#include "tst_workfile.moc"

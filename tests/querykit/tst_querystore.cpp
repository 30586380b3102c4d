// The query store: numbering a class's fields, keeping saved queries valid
// when the field list changes, opening, converting and locking the tables.

#include "querykit/fieldsqueue.h"
#include "querykit/querystore.h"
#include "querykit/savedqueries.h"
#include "querykit/storenames.h"
#include "support_querykit.h"

#include "childrun.h"

#include <QFile>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

QString textRecord(const QString &desc, const QString &name, const QString &type = QStringLiteral("0"))
{
    // One string field of width 20. The type text defaults to "0" and
    // newClassIsNumberedByDescription passes "1".
    return fieldRecord({desc, type, name, "@s20", "20", "1", "1", "", ""});
}

// Gives one record per name, with the description n and the field name CUS:n.
QString definition(const QStringList &names)
{
    QString def;
    for (const QString &n : names)
        def += textRecord(n, "CUS:" + n);
    return def;
}

// Field name -> stored pointer.
QMap<QString, int> pointers(const KVQW_FIELDSQUEUE &q)
{
    // Keyed by QWFLDDESC. A later entry with the same description would overwrite an earlier one.
    QMap<QString, int> m;
    for (const auto &e : q)
        m.insert(e.QWFLDDESC, e.QWFLDFIELDPOINTER);
    return m;
}

ConditionRow rowOn(const KVQW_FIELDSQUEUE &fields, const QString &desc, const QString &value, int otherPos = 0,
                   const QString &conjunction = QString())
{
    // Stays 0 if no entry has that description.
    int pos = 0;
    for (const auto &e : fields)
        if (e.QWFLDDESC == desc)
            pos = e.QWFLDQPOINTER;
    QueryInputs q;
    // COMPARETO is 2 when the row compares with another field, whose rank is otherPos, and 1 when
    // it compares with the typed value.
    q.COMPARETO = otherPos ? 2 : 1;
    q.ENTRY = value;
    q.OPCODE = 1;
    ConditionRows rows;
    // Builds one row in Add mode into an empty list. The conjunction is then set on that row
    // directly.
    StoreConditionRow(fields, q, pos, otherPos, RowMode::Add, rows);
    rows[0].CONJUNCTION = conjunction;
    return rows[0];
}

} // namespace

class TestQueryStore : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void newClassIsNumberedByDescription();
    void unchangedListWritesNothing();
    void reorderedListKeepsItsPointers();
    void gainedFieldsTakeTheFreeNumbers();
    void changedListKeepsUnaffectedQueriesValid();
    void renamedFieldInvalidatesItsQueries();
    void definitionErrorLeavesTheStoreAlone();
    void tooManyFields();
    void duplicateIdentificationKeepsTheFormerList();
    void lockedStoreIsNotWritten();
    void olderConditionsTableIsConverted();
    void keysThatDoNotMatchAreRebuiltOnRequest();
    void tableOfAnotherLayoutEndsTheProgram();
    void storeThatMayOnlyBeReadSaysWhy();

private:
    // Created anew by init for each test.
    std::unique_ptr<StoreFixture> f;
    qint32 saveQuery(const KVQW_FIELDSQUEUE &fields, const ConditionRows &rows, const QString &description);
    QList<QVariantList> fieldRows() const
    {
        return f->select("SELECT CLASSNAME, FIELDTYPE, FIELDNAME, FIELDPOINTER FROM KVQW_Fields ORDER BY FIELDPOINTER");
    }
};

void TestQueryStore::init() { f = std::make_unique<StoreFixture>(); }

void TestQueryStore::cleanup()
{
    f.reset();
    // Resets the locking settings, which lockedStoreIsNotWritten changes, so they do not carry
    // into later tests.
    qwLocking() = QwLocking();
}

// Builds the expression text from the rows and queues the description that the save will ask for.
// After SaveQuery it reads back the number held in the store's current query record.
qint32 TestQueryStore::saveQuery(const KVQW_FIELDSQUEUE &fields, const ConditionRows &rows, const QString &description)
{
    ConditionRows r = rows;
    QString text;
    BuildQueryExpression(r, text);
    f->ui.descriptions << description;
    SaveQuery(fields, r, 4, 0, true, text, "Customers");
    return qint32(QueryStore::instance().query().number(KVQW_QR::QUERYNO));
}

void TestQueryStore::newClassIsNumberedByDescription()
{
    const QString def
        = textRecord("beta", "CUS:B") + textRecord("Alpha", "CUS:A") + textRecord("Gamma Field", "CUS:G", "1");
    // Ranks follow the upper-cased descriptions: ALPHA 1, BETA 2, GAMMA FIELD 3. The queue comes
    // back sorted by rank.
    const KVQW_FIELDSQUEUE q = f->numberedFields("Customers", def);
    QCOMPARE(q.size(), 3);
    QCOMPARE(q[0].QWFLDDESC, QStringLiteral("Alpha")); // sorted by QWFLDQPOINTER
    QCOMPARE(q[0].QWFLDQPOINTER, qint16(1));
    QCOMPARE(q[2].QWFLDQPOINTER, qint16(3));
    // New fields take the numbers in queue order (the host's order).
    QCOMPARE(pointers(q), (QMap<QString, int>{{"beta", 1}, {"Alpha", 2}, {"Gamma Field", 3}}));
    // Type 1 is known by its description, the others by their names.
    QCOMPARE(fieldRows(),
             (QList<QVariantList>{
                 {"CUSTOMERS", 0, "CUS:B", 1}, {"CUSTOMERS", 0, "CUS:A", 2}, {"CUSTOMERS", 1, "GAMMA FIELD", 3}}));
    // Only the conversion progress text is shown, and openProgress ends at 0.
    QCOMPARE(f->ui.shown.size(), 1);
    QCOMPARE(f->ui.shown[0].text, QStringLiteral("Converting Saved Query Data -- Please Wait..."));
    QCOMPARE(f->ui.openProgress, 0);
}

void TestQueryStore::unchangedListWritesNothing()
{
    const KVQW_FIELDSQUEUE first = f->numberedFields();
    f->ui.shown.clear();
    // The trigger aborts any delete on KVQW_Fields, so a second call that rewrote the list would
    // fail. The class is passed upper-cased and still finds the same list.
    QVERIFY(f->exec("CREATE TRIGGER watch BEFORE DELETE ON KVQW_Fields BEGIN SELECT RAISE(ABORT, 'written'); END"));
    const KVQW_FIELDSQUEUE second = f->numberedFields("CUSTOMERS");
    QCOMPARE(second, first);
    QVERIFY(f->ui.shown.isEmpty()); // no progress window, no error
}

void TestQueryStore::reorderedListKeepsItsPointers()
{
    const KVQW_FIELDSQUEUE first = f->numberedFields("Customers", definition({"Zeta", "Eta", "Theta"}));
    f->ui.shown.clear();
    // Pointers are matched by field name and ranks come from the descriptions, so a new host order
    // changes neither.
    const KVQW_FIELDSQUEUE second = f->numberedFields("Customers", definition({"Theta", "Zeta", "Eta"}));
    QCOMPARE(pointers(second), pointers(first));
    QCOMPARE(second, first); // same ranks too: they follow the descriptions
    QVERIFY(f->ui.shown.isEmpty());
}

void TestQueryStore::gainedFieldsTakeTheFreeNumbers()
{
    f->numberedFields("Customers", definition({"A", "B", "C", "D"}));
    // Dropping C frees 3. In the next call E and F, both new, take 3 and then 5 in queue order,
    // and C's stored row is gone, which leaves 5 rows.
    QCOMPARE(pointers(f->numberedFields("Customers", definition({"A", "B", "D"}))),
             (QMap<QString, int>{{"A", 1}, {"B", 2}, {"D", 4}}));
    QCOMPARE(pointers(f->numberedFields("Customers", definition({"E", "A", "B", "D", "F"}))),
             (QMap<QString, int>{{"A", 1}, {"B", 2}, {"D", 4}, {"E", 3}, {"F", 5}}));
    QCOMPARE(fieldRows().size(), 5);
    // Another class has a list of its own.
    QCOMPARE(pointers(f->numberedFields("Vendors", definition({"D"}))), (QMap<QString, int>{{"D", 1}}));
    QCOMPARE(fieldRows().size(), 6);
}

void TestQueryStore::changedListKeepsUnaffectedQueriesValid()
{
    // Pointers: City 1, Company 2, Region 3, Zone 4. The ranks are the same because the names are
    // already in alphabetical order.
    const KVQW_FIELDSQUEUE before = f->numberedFields("Customers", definition({"City", "Company", "Region", "Zone"}));
    // 3 is Region's rank, so this query compares City with Region.
    const qint32 usesRegion = saveQuery(before, {rowOn(before, "City", "", 3 /* Region */)}, "City is region");
    const qint32 other = saveQuery(before, {rowOn(before, "Company", "acme", 0, "AND"), rowOn(before, "City", "Oslo")},
                                   "Acme in Oslo");
    const qint32 usesZone = saveQuery(before, {rowOn(before, "Zone", "N")}, "Northern");
    ConditionRows otherRows;
    QueryStore::instance().query().setNumber(KVQW_QR::QUERYNO, other);
    // The unaffected query's text is taken before the list changes, so it can be compared after
    // the change.
    RestoreQueryElements(before, otherRows);
    QString otherText;
    BuildQueryExpression(otherRows, otherText);

    // Region leaves the list, Address joins it.
    const KVQW_FIELDSQUEUE after = f->numberedFields("Customers", definition({"Address", "City", "Company", "Zone"}));
    // Region's freed pointer 3 goes to Address, the only new field. Zone keeps 4, so the query on
    // Zone stays valid.
    QCOMPARE(pointers(after), (QMap<QString, int>{{"Address", 3}, {"City", 1}, {"Company", 2}, {"Zone", 4}}));
    QCOMPARE(f->select("SELECT QUERYNO, INVALID FROM KVQW_Queries ORDER BY QUERYNO"),
             (QList<QVariantList>{{usesRegion, 1}, {other, 0}, {usesZone, 0}}));
    // The query's element keeps City's pointer 1, but its compared-field pointer becomes -1, so
    // the reused number 3 cannot point it at Address.
    QCOMPARE(
        f->select("SELECT FIELDPOINTER, CMPPOINTER FROM KVQW_Elements WHERE QUERYNO = " + QString::number(usesRegion)),
        (QList<QVariantList>{{1, -1}}));

    // The unaffected query comes back as it was, now at the new positions.
    ConditionRows restored;
    QueryStore::instance().query().setNumber(KVQW_QR::QUERYNO, other);
    RestoreQueryElements(after, restored);
    QString text;
    QVERIFY(BuildQueryExpression(restored, text));
    QCOMPARE(text, otherText);
    // Ranks now run Address 1, City 2, Company 3, Zone 4, so the restored rows carry the new
    // ranks.
    QCOMPARE(restored[0].FLDQPOINTER, 3); // Company is third now

    // The invalid one shows what is gone.
    restored.clear();
    QueryStore::instance().query().setNumber(KVQW_QR::QUERYNO, usesRegion);
    RestoreQueryElements(after, restored);
    QCOMPARE(restored[0].DESC, QStringLiteral("City Is Equal To ?????"));
    QCOMPARE(restored[0].CMPFLDQPOINTER, -1);

    // Saving it again makes it valid.
    KVQW_FIELDSQUEUE fields = after;
    f->ui.descriptions << "City is region";
    ConditionRows fixed{rowOn(after, "City", "Oslo")};
    // Saving under the existing number usesRegion, with a row that no longer refers to a missing
    // field, sets INVALID back to 0.
    SaveQuery(fields, fixed, 4, usesRegion, false, "UPPER(CUS:City) = 'OSLO'", "Customers");
    QCOMPARE(f->select("SELECT INVALID FROM KVQW_Queries WHERE QUERYNO = " + QString::number(usesRegion)),
             (QList<QVariantList>{{0}}));
}

void TestQueryStore::renamedFieldInvalidatesItsQueries()
{
    const KVQW_FIELDSQUEUE before = f->numberedFields("Customers", definition({"City", "Zone"}));
    const qint32 q = saveQuery(before, {rowOn(before, "Zone", "N")}, "Northern");
    // Zone becomes Area: a new field, which takes the freed number 2.
    const KVQW_FIELDSQUEUE after = f->numberedFields("Customers", definition({"City", "Area"}));
    // Area takes Zone's freed number 2. The query is marked invalid and its element's pointer set
    // to -1, so it does not silently move onto Area.
    QCOMPARE(pointers(after), (QMap<QString, int>{{"City", 1}, {"Area", 2}}));
    QCOMPARE(f->select("SELECT INVALID FROM KVQW_Queries WHERE QUERYNO = " + QString::number(q)),
             (QList<QVariantList>{{1}}));
    QCOMPARE(f->select("SELECT FIELDPOINTER FROM KVQW_Elements"), (QList<QVariantList>{{-1}}));
}

void TestQueryStore::definitionErrorLeavesTheStoreAlone()
{
    const KVQW_FIELDSQUEUE before = f->numberedFields();
    saveQuery(before, {rowOn(before, "City", "Oslo")}, "Oslo");
    const QList<QVariantList> stored = fieldRows();

    KVQW_FIELDSQUEUE q;
    qint32 error = 0;
    // The definition error leaves the queue empty. KV_INITFIELDSQUEUE on an empty queue then
    // leaves the stored rows and the saved query as they were.
    KV_ADDFIELDSQUEUEDATA(q, error, sampleDefinition() + " "); // padded: refused
    QCOMPARE(error, -2);
    KV_INITFIELDSQUEUE(q, "Customers");
    QVERIFY(q.isEmpty());
    QCOMPARE(fieldRows(), stored);
    QCOMPARE(f->select("SELECT INVALID FROM KVQW_Queries"), (QList<QVariantList>{{0}}));
}

void TestQueryStore::tooManyFields()
{
    // MaxQueryFields + 1 default entries, one over the limit.
    KVQW_FIELDSQUEUE q(MaxQueryFields + 1);
    KV_INITFIELDSQUEUE(q, "Customers");
    QVERIFY(q.isEmpty());
    QCOMPARE(f->ui.titles(), QStringList{"Application Design Error"});
    QCOMPARE(f->ui.shown[0].text,
             QStringLiteral("Error in Query Wizard KV_InitFieldsQueue Function|Too Many Fields Declared in the Queue"));
    // The error is raised before anything is written, so the store file is never created.
    QVERIFY(!QFile::exists(f->storeFile()));
}

void TestQueryStore::duplicateIdentificationKeepsTheFormerList()
{
    f->numberedFields("Customers", definition({"City", "Zone"}));
    const QList<QVariantList> stored = fieldRows();
    f->ui.shown.clear();
    // Two entries known by the same name.
    const QString def = textRecord("City", "CUS:City") + textRecord("Town", "cus:city") + textRecord("New", "CUS:New");
    f->numberedFields("Customers", def);
    QCOMPARE(f->ui.titles(), (QStringList{QString(), "Field List Update Error"})); // progress, then the error
    QVERIFY(f->ui.shown[1].text.startsWith("Error Writing Transaction: 40-"));
    QCOMPARE(fieldRows(), stored);
}

void TestQueryStore::lockedStoreIsNotWritten()
{
    f->numberedFields("Customers", definition({"City"}));
    const QList<QVariantList> stored = fieldRows();
    // Locking settings for this test, reset in cleanup.
    qwLocking() = QwLocking{2, 10};

    // Another station holds the lock of the queries table.
    StoreTable other(&queriesDef());
    QVERIFY(other.open(f->storeFile(), QueriesTable).ok());
    // A separate table object on the same file holds the queries table's lock, so the numbering
    // cannot lock it.
    QVERIFY(other.lockTable(0).ok());
    f->ui.shown.clear();
    const KVQW_FIELDSQUEUE q = f->numberedFields("Customers", definition({"City", "Zone"}));
    QCOMPARE(f->ui.shown.size(), 2);
    QVERIFY(f->ui.shown[1].text.startsWith("Error Locking Query Wizard Data Files|ERROR - "));
    QCOMPARE(fieldRows(), stored);
    // The stored rows are unchanged, but the queue returned in memory still has the new numbering.
    QCOMPARE(pointers(q), (QMap<QString, int>{{"City", 1}, {"Zone", 2}})); // kept in memory

    // Every lock taken in the failed passes was given back.
    other.unlockTable();
    f->ui.shown.clear();
    // Once the other lock is released the same call writes both rows and shows only its progress
    // text. This shows that no lock taken in the failed attempt was left held.
    f->numberedFields("Customers", definition({"City", "Zone"}));
    QCOMPARE(fieldRows().size(), 2);
    QCOMPARE(f->ui.shown.size(), 1); // the progress text only
}

void TestQueryStore::olderConditionsTableIsConverted()
{
    // A store whose conditions name their operations.
    RefreshStoreNames(1);
    const QString file = queryStoreFile();
    // An elements table in the older layout, where each condition stores its operation's name.
    // VALUE holds the name's first four characters.
    StoreTable older(&oldElementsDef());
    QVERIFY(older.create(file, ElementsTable).ok());
    QVERIFY(older.open(file, ElementsTable).ok());
    const QList<std::pair<int, QString>> named = {
        {10, "Is Equal To"}, {10, "Does NOT Contain"}, {11, "Is Not Checked"}, {10, "Is Checked  "}, {10, "Matches"}};
    for (const auto &[pointer, op] : named) {
        Record r(&oldElementsDef());
        r.setNumber(OLDFILE::QUERYNO, 3);
        r.setNumber(OLDFILE::FIELDPOINTER, pointer);
        r.setText(OLDFILE::VALUE, op.left(4));
        r.setText(OLDFILE::OPERATOR, op);
        QVERIFY(older.insert(r).ok());
    }
    QVERIFY(older.close().ok());

    QueryStore::instance().query().setNumber(KVQW_QR::QUERYNO, 3);
    ConditionRows rows;
    // Restoring query 3 converts the table first, and shows its progress text under an empty
    // title.
    RestoreQueryElements(sampleFields(), rows);
    QCOMPARE(f->ui.titles(), QStringList{QString()});
    QCOMPARE(f->ui.shown[0].text, QStringLiteral("Converting Data File Structure  -- Please Wait..."));
    // The names map to opcodes: Is Equal To 1, Does NOT Contain 10, Is Checked 11 (trailing blanks
    // ignored), Is Not Checked 12. Matches, which has no mapping, gives 0.
    QCOMPARE(
        f->select("SELECT FIELDPOINTER, VALUE, OPCODE FROM KVQW_Elements ORDER BY _id"),
        (QList<QVariantList>{{10, "Is E", 1}, {10, "Does", 10}, {11, "Is N", 12}, {10, "Is C", 11}, {10, "Matc", 0}}));
    // After the conversion the file holds only the elements table under its usual name.
    QCOMPARE(StoreTable::tableNames(file).valueOr(QStringList()), QStringList{ElementsTable});
    QCOMPARE(rows.size(), 5);
}

void TestQueryStore::keysThatDoNotMatchAreRebuiltOnRequest()
{
    KVQW_QUERIESQUEUE q;
    KV_FILLQWQUEUE(q, "Customers"); // creates the table
    const QList<QVariantList> indexes
        = f->select("SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = 'KVQW_Queries'");
    QVERIFY(!indexes.isEmpty());
    // Dropping one of the queries table's indexes makes its keys no longer match the table's
    // definition.
    QVERIFY(f->exec("DROP INDEX \"" + indexes[0][0].toString() + "\""));

    // Answering No shows the rebuild question and then an "Invalid Key!" message. Answering Yes
    // shows only the question, and after the rebuild a further call shows nothing.
    f->ui.answers << MessageAnswer::No;
    KV_FILLQWQUEUE(q, "Customers");
    QCOMPARE(f->ui.titles(), (QStringList{"Invalid Key", QString()}));
    QCOMPARE(f->ui.shown[1].text, QStringLiteral("Invalid Key!"));
    QCOMPARE(f->ui.shown[0].text,
             f->storeFile() + "\\!KVQW_Queries key file is invalid.  Do you want to rebuild the key?");

    f->ui.shown.clear();
    f->ui.answers << MessageAnswer::Yes;
    KV_FILLQWQUEUE(q, "Customers");
    QCOMPARE(f->ui.titles(), QStringList{"Invalid Key"});
    f->ui.shown.clear();
    KV_FILLQWQUEUE(q, "Customers");
    QVERIFY(f->ui.shown.isEmpty());
}

void TestQueryStore::tableOfAnotherLayoutEndsTheProgram()
{
    RefreshStoreNames(1);
    // A table in the old conditions layout is created under the queries table's name, so opening
    // it as the queries table fails on its record layout.
    StoreTable wrong(&oldElementsDef()); // a conditions layout under the queries' name
    QVERIFY(wrong.create(queryStoreFile(), QueriesTable).ok());
    QString text;
    KV_GETQUERY(1, text);
    QCOMPARE(f->ui.titles(), (QStringList{"Invalid File", QString()}));
    QCOMPARE(f->ui.shown[0].text, "Error: (Invalid Record Declaration (47)) accessing " + f->storeFile()
                                      + "\\!KVQW_Queries.  Press OK to end this application.");
    QCOMPARE(f->ui.shown[1].text, QStringLiteral("Invalid File!"));
    // After the failure the queries table is not left open.
    QCOMPARE(QueryStore::instance().useCount(QwTable::Queries), 0);
}

// A query store the user may only read (a catalogue made read-only, or on a
// read-only mount): its first use ends the program as any store it cannot
// open does, with the reason and what to do in the words the store's other
// refusals use.
void TestQueryStore::storeThatMayOnlyBeReadSaysWhy()
{
    // Only root can switch to another user, so the test is skipped for everyone else.
    if (::geteuid() != 0)
        QSKIP("Only the superuser can act as another user.");
    RefreshStoreNames(1);
    KVQW_QUERIESQUEUE q;
    KV_FILLQWQUEUE(q, "Customers"); // the store and its tables, as an earlier run left them
    QueryStore::instance().closeAll();
    // 0755 lets the other user read the directory but not write to it. The store files, created by
    // root, belong to root.
    QCOMPARE(::chmod(QFile::encodeName(f->dir.path()).constData(), 0755), 0);
    // The user switch happens in a child process so the test process keeps root. The child returns
    // 10 if it cannot switch, 1 if the message lacks the reason or the advice, and 0 otherwise.
    const int code = runInChild([&] {
        if (::setresgid(65534, 65534, 65534) != 0 || ::setresuid(65534, 65534, 65534) != 0)
            return 10;
        KVQW_QUERIESQUEUE mine;
        KV_FILLQWQUEUE(mine, "Customers");
        const QString said = f->ui.shown.value(0).text;
        const QString why = QStringLiteral("%1 may only be read by you: it belongs to root").arg(f->storeFile());
        return said.contains(why) && said.contains("Have root or an administrator let you write it.") ? 0 : 1;
    });
    QCOMPARE(code, 0);
}

QTEST_GUILESS_MAIN(TestQueryStore)
#include "tst_querystore.moc"

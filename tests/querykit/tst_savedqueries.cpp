// Saved queries: saving, restoring, deleting and listing them in the store.

#include "querykit/querystore.h"
#include "querykit/savedqueries.h"
#include "support_querykit.h"

#include <QFile>
#include <QTest>

namespace {

// Values count up from 1, so City is 1 and SRP is 10. They serve both as the field number passed
// to makeRow and as the FIELDPOINTER or CMPPOINTER values the tests expect back from
// KVQW_Elements.
enum Pos { City = 1, Company, Cost, CustDate, Downloaded, LastName, PhoneType, Region, StartTime, SRP };

// Builds the row through StoreConditionRow with RowMode::Add into an empty list, so the row has
// the same shape the library gives it when a user adds a condition. The conjunction is set
// afterwards on that first row, and the row is returned by value.
ConditionRow makeRow(const KVQW_FIELDSQUEUE &fields, int field, quint8 compareTo, const QString &value, quint8 op,
                     int other = 0, const QString &conjunction = QString())
{
    QueryInputs q;
    q.COMPARETO = compareTo;
    q.ENTRY = value;
    q.OPCODE = op;
    ConditionRows rows;
    StoreConditionRow(fields, q, field, other, RowMode::Add, rows);
    rows[0].CONJUNCTION = conjunction;
    return rows[0];
}

// Reads QUERYNO from the store's current query record. After a completed save this is the number
// the new or overwritten query received.
qint32 currentQueryNo() { return qint32(QueryStore::instance().query().number(KVQW_QR::QUERYNO)); }

} // namespace

class TestSavedQueries : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void savedQueryLandsInTheTablesAndComesBack();
    void overwriteReplacesTheConditions();
    void manualQueryHasNoConditions();
    void cancelledDescriptionSavesNothing();
    void failedConditionsLeaveNeitherQueryNorConditions();
    void failedOverwriteKeepsTheFormerQuery();
    void deleteRemovesTheConditions();
    void getQuery();
    void fillQueue();
    void updateRefusesARecordChangedElsewhere();
    void twoDataPathsKeepTwoStores();

private:
    // A new fixture is created in init and dropped in cleanup, so each test works on its own
    // StoreFixture instance.
    std::unique_ptr<StoreFixture> f;
    // Refilled from the fixture in init. twoDataPathsKeepTwoStores takes it again after switching
    // folders.
    KVQW_FIELDSQUEUE fields;
    ConditionRows threeRows() const;
    qint32 save(const ConditionRows &rows, const QString &description, qint32 overwrite = 0,
                const QString &className = QStringLiteral("Customers"), int page = 4);
};

void TestSavedQueries::init()
{
    f = std::make_unique<StoreFixture>();
    fields = f->numberedFields();
}

void TestSavedQueries::cleanup() { f.reset(); }

// Company equals "acme" joined by AND, then City against another field, Region, joined by OR, then
// Cost compared with "100". The last row carries no conjunction. The Region row is why the second
// stored element has VALUE "CUS:Region" and CMPPOINTER Region.
ConditionRows TestSavedQueries::threeRows() const
{
    return {makeRow(fields, Company, 1, "acme", 1, 0, "AND"), makeRow(fields, City, 2, "", 7, Region, "OR"),
            makeRow(fields, Cost, 1, "100", 3)};
}

// Works on a copy because BuildQueryExpression and SaveQuery take a modifiable list. The
// description is queued as the fixture UI's answer to the description prompt, and an empty string
// acts as a cancel. Returns the saved query's number when QwResponse is Completed, otherwise 0.
qint32 TestSavedQueries::save(const ConditionRows &rows, const QString &description, qint32 overwrite,
                              const QString &className, int page)
{
    ConditionRows r = rows;
    QString text;
    BuildQueryExpression(r, text);
    f->ui.descriptions << description;
    SaveQuery(fields, r, page, overwrite, overwrite == 0, text, className);
    return QueryStore::instance().QwResponse == QwCode::Completed ? currentQueryNo() : 0;
}

void TestSavedQueries::savedQueryLandsInTheTablesAndComesBack()
{
    const ConditionRows rows = threeRows();
    QString text;
    QVERIFY(BuildQueryExpression(rows, text));
    // Numbers are handed out in save order: 1 here and 2 for the next save. rows.mid(2) keeps only
    // the Cost row, whose text is "PRO:Cost > 100".
    QCOMPARE(save(rows, "Big Acme orders"), 1);
    QCOMPARE(save(rows.mid(2), "Costly"), 2);

    // CLASSNAME is stored upper-cased even though save passes "Customers".
    QCOMPARE(f->select("SELECT QUERYNO, CLASSNAME, DESCRIPTION, MANUAL, INVALID, QUERYSTRING FROM KVQW_Queries "
                       "ORDER BY QUERYNO"),
             (QList<QVariantList>{{1, "CUSTOMERS", "Big Acme orders", 0, 0, text},
                                  {2, "CUSTOMERS", "Costly", 0, 0, "PRO:Cost > 100"}}));
    // Conditions in row order with the stored field pointers (the sample
    // list is numbered 1..n in description order).
    QCOMPARE(f->select("SELECT QUERYNO, FIELDPOINTER, CMPPOINTER, CONJUNCTION, VALUE, MATCHTYPE, OPCODE, EXPRESSION "
                       "FROM KVQW_Elements ORDER BY _id"),
             (QList<QVariantList>{{1, Company, 0, "AND", "acme", 0, 1, 0},
                                  {1, City, Region, "OR", "CUS:Region", 0, 7, 0},
                                  {1, Cost, 0, "", "100", 0, 3, 0},
                                  {2, Cost, 0, "", "100", 0, 3, 0}}));
    // One KVQW_Fields row is expected per entry of the field list for the class.
    QCOMPARE(f->select("SELECT count(*) FROM KVQW_Fields WHERE CLASSNAME = 'CUSTOMERS'"),
             (QList<QVariantList>{{qint64(fields.size())}}));

    QString got;
    // Loading query 1 makes it the current record. RestoreQueryElements then rebuilds rows from it
    // that compare equal to the saved ones, conjunctions included.
    KV_GETQUERY(1, got);
    QCOMPARE(got, text);
    ConditionRows restored;
    RestoreQueryElements(fields, restored);
    QCOMPARE(restored, rows);
}

void TestSavedQueries::overwriteReplacesTheConditions()
{
    QCOMPARE(save(threeRows(), "First"), 1);
    // Overwrite number 1 keeps the number 1 and replaces the description, the text and all three
    // old elements with the single new one. The expected text shows op 7 on "Sm" as an upper-cased
    // comparison of the first 2 characters.
    QCOMPARE(save({makeRow(fields, LastName, 1, "Sm", 7)}, "Renamed", 1), 1);
    QCOMPARE(f->select("SELECT DESCRIPTION, QUERYSTRING FROM KVQW_Queries"),
             (QList<QVariantList>{{"Renamed", "UPPER(SUB(CUS:LastName,1,2)) = 'SM'"}}));
    QCOMPARE(f->select("SELECT FIELDPOINTER, VALUE FROM KVQW_Elements ORDER BY _id"),
             (QList<QVariantList>{{LastName, "Sm"}}));
}

void TestSavedQueries::manualQueryHasNoConditions()
{
    ConditionRows rows = threeRows();
    f->ui.descriptions << "Typed";
    // The typed text is saved as given, with MANUAL 1. SaveQuery empties the rows it was handed,
    // so no element rows are written.
    SaveQuery(fields, rows, 5, 0, true, "CUS:City = 'X'", "Customers");
    QCOMPARE(QueryStore::instance().QwResponse, int(QwCode::Completed));
    QVERIFY(rows.isEmpty());
    QCOMPARE(f->select("SELECT MANUAL, QUERYSTRING FROM KVQW_Queries"), (QList<QVariantList>{{1, "CUS:City = 'X'"}}));
    QVERIFY(f->select("SELECT * FROM KVQW_Elements").isEmpty());
}

void TestSavedQueries::cancelledDescriptionSavesNothing()
{
    // A preset number of 7 shows that a cancelled description leaves the current record's number
    // untouched.
    QueryStore::instance().query().setNumber(KVQW_QR::QUERYNO, 7);
    QCOMPARE(save(threeRows(), QString() /* cancel */), 0);
    QCOMPARE(QueryStore::instance().QwResponse, int(QwCode::Cancelled));
    QCOMPARE(currentQueryNo(), 7);
    QVERIFY(f->select("SELECT * FROM KVQW_Queries").isEmpty());
    QVERIFY(f->select("SELECT * FROM KVQW_Elements").isEmpty());
}

void TestSavedQueries::failedConditionsLeaveNeitherQueryNorConditions()
{
    // The first save creates the tables, so the trigger below has a table to attach to.
    QCOMPARE(save({makeRow(fields, City, 1, "Oslo", 1)}, "Make the tables"), 1);
    QVERIFY(f->exec("CREATE TRIGGER refuse BEFORE INSERT ON KVQW_Elements WHEN NEW.VALUE = 'boom' "
                    "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    f->ui.shown.clear();
    ConditionRows rows = threeRows();
    // The appended "boom" row becomes the fourth. The Cost row had no conjunction, so it gets AND
    // to join the new row.
    rows.append(makeRow(fields, City, 1, "boom", 1));
    rows[2].CONJUNCTION = "AND";
    // The trigger aborts the fourth insert. Afterwards only query 1 and its single element remain,
    // so neither the new header nor the three elements written before the failure survive. One
    // "Query Save Error" message is shown.
    QCOMPARE(save(rows, "Never saved"), 0);
    QCOMPARE(f->ui.titles(), QStringList{"Query Save Error"});
    QVERIFY(f->ui.shown[0].text.startsWith("Error Writing Query: 90-"));
    QCOMPARE(f->select("SELECT QUERYNO FROM KVQW_Queries"), (QList<QVariantList>{{1}}));
    QCOMPARE(f->select("SELECT count(*) FROM KVQW_Elements"), (QList<QVariantList>{{1}}));
}

void TestSavedQueries::failedOverwriteKeepsTheFormerQuery()
{
    QCOMPARE(save(threeRows(), "Former"), 1);
    const QList<QVariantList> before = f->select("SELECT * FROM KVQW_Elements ORDER BY _id");
    QVERIFY(f->exec("CREATE TRIGGER refuse BEFORE INSERT ON KVQW_Elements WHEN NEW.VALUE = 'boom' "
                    "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    // The failing overwrite of query 1 must leave its description and every element column equal
    // to the snapshot taken before.
    QCOMPARE(save({makeRow(fields, City, 1, "boom", 1)}, "Latter", 1), 0);
    QCOMPARE(f->select("SELECT DESCRIPTION FROM KVQW_Queries"), (QList<QVariantList>{{"Former"}}));
    QCOMPARE(f->select("SELECT * FROM KVQW_Elements ORDER BY _id"), before);
}

void TestSavedQueries::deleteRemovesTheConditions()
{
    QCOMPARE(save(threeRows(), "One"), 1);
    QCOMPARE(save(threeRows().mid(1), "Two"), 2);
    f->ui.shown.clear();

    // For a number with no query, 0 is returned and no message is shown.
    QCOMPARE(KV_DELETEQUERY(9), quint8(0)); // missing: nothing asked
    QVERIFY(f->ui.shown.isEmpty());

    // The queued answer is consumed by the "Confirm Delete" prompt. Cancel returns 0 and keeps all
    // three elements of query 1.
    f->ui.answers << MessageAnswer::Cancel;
    QCOMPARE(KV_DELETEQUERY(1), quint8(0));
    QCOMPARE(f->ui.titles(), QStringList{"Confirm Delete"});
    QCOMPARE(f->select("SELECT count(*) FROM KVQW_Elements WHERE QUERYNO = 1"), (QList<QVariantList>{{3}}));

    f->ui.answers << MessageAnswer::Ok;
    // Ok returns 1 and removes query 1 together with its elements, while query 2 and its elements
    // stay.
    QCOMPARE(KV_DELETEQUERY(1), quint8(1));
    QCOMPARE(f->select("SELECT QUERYNO FROM KVQW_Queries"), (QList<QVariantList>{{2}}));
    QCOMPARE(f->select("SELECT DISTINCT QUERYNO FROM KVQW_Elements"), (QList<QVariantList>{{2}}));
    // The library's open state is as before the call.
    QCOMPARE(QueryStore::instance().useCount(QwTable::Queries), 0);
    QCOMPARE(QueryStore::instance().useCount(QwTable::Elements), 0);
}

void TestSavedQueries::getQuery()
{
    // Number 0 does not touch the store: no file appears.
    QString text = "old";
    // Number 0 clears the output text.
    KV_GETQUERY(0, text);
    QCOMPARE(text, QString());
    QVERIFY(!QFile::exists(f->storeFile()) || f->select("SELECT * FROM KVQW_Queries").isEmpty());

    QCOMPARE(save(threeRows().mid(2), "Costly"), 1);
    KV_GETQUERY(1, text);
    QCOMPARE(text, QStringLiteral("PRO:Cost > 100"));
    // Loading sets the store's current record, so its description is readable afterwards.
    QCOMPARE(QueryStore::instance().query().text(KVQW_QR::DESCRIPTION), QStringLiteral("Costly"));
    // A number with no saved query clears the text and leaves QUERYNO at 0.
    KV_GETQUERY(5, text);
    QCOMPARE(text, QString());
    QCOMPARE(currentQueryNo(), 0);
}

void TestSavedQueries::fillQueue()
{
    KVQW_QUERIESQUEUE q;
    // With nothing saved, the queue holds only the "All Records" entry with key "1".
    KV_FILLQWQUEUE(q, "Customers");
    QCOMPARE(q, (KVQW_QUERIESQUEUE{{"All Records", 0, "1"}}));

    save(threeRows(), "beta");
    save(threeRows(), "Alpha", 0, "customers"); // one class, whatever the case
    save(threeRows(), "Gamma", 0, "Vendors");
    // The second argument 1 adds "Custom Query..." with key "2". Saved queries of the class
    // follow, each with its number and a key of "3" plus the upper-cased description. "Gamma"
    // belongs to Vendors and is left out. Alpha (number 2) comes before beta (number 1), so
    // neither the number nor letter case sets the order.
    KV_FILLQWQUEUE(q, "CUSTOMERS", 1);
    QCOMPARE(q,
             (KVQW_QUERIESQUEUE{
                 {"All Records", 0, "1"}, {"Custom Query...", 0, "2"}, {"Alpha", 2, "3ALPHA"}, {"beta", 1, "3BETA"}}));
}

void TestSavedQueries::updateRefusesARecordChangedElsewhere()
{
    QCOMPARE(save(threeRows(), "Mine"), 1);
    QString text;
    // Loads record 1 so that UpdateQueryRecord has a current record to write back.
    KV_GETQUERY(1, text);
    QueryStore::instance().query().setText(KVQW_QR::DESCRIPTION, u"Changed here");
    // 0 means the update was written, as the select below shows.
    QCOMPARE(UpdateQueryRecord(), 0);
    QCOMPARE(f->select("SELECT DESCRIPTION FROM KVQW_Queries"), (QList<QVariantList>{{"Changed here"}}));

    // Another station rewrites the record meanwhile.
    QVERIFY(f->exec("UPDATE KVQW_Queries SET DESCRIPTION = 'Theirs', _ver = _ver + 1"));
    f->ui.shown.clear();
    QueryStore::instance().query().setText(KVQW_QR::DESCRIPTION, u"Mine again");
    // Raising _ver makes the held record stale. The update returns 1, shows exactly one message,
    // and the stored description stays "Theirs".
    QCOMPARE(UpdateQueryRecord(), 1);
    QCOMPARE(f->ui.shown.size(), 1);
    QCOMPARE(f->ui.shown[0].title, QStringLiteral("Update Operation Error"));
    QCOMPARE(f->ui.shown[0].text, QStringLiteral("This record was changed by another station."));
    QCOMPARE(f->select("SELECT DESCRIPTION FROM KVQW_Queries"), (QList<QVariantList>{{"Theirs"}}));
}

void TestSavedQueries::twoDataPathsKeepTwoStores()
{
    const QString first = f->dataPath;
    QCOMPARE(save(threeRows(), "In the first"), 1);

    QTemporaryDir second;
    f->dataPath = second.path() + u'/'; // the host changes its data path; no call to the library
    KVQW_QUERIESQUEUE q;
    // A single entry ("All Records") shows that the new folder's store is read, not the first one.
    KV_FILLQWQUEUE(q, "Customers");
    QCOMPARE(q.size(), 1);
    fields = f->numberedFields();
    // Numbering starts again at 1 in the second folder's store, which is created there as
    // QUERIES.TPS.
    QCOMPARE(save(threeRows().mid(2), "In the second"), 1);
    QVERIFY(QFile::exists(second.path() + "/QUERIES.TPS"));

    f->dataPath = first;
    // Returning to the first folder brings back its saved query, and switching again shows the
    // second's, so each folder keeps its own store.
    KV_FILLQWQUEUE(q, "Customers");
    QCOMPARE(q.size(), 2);
    QCOMPARE(q[1].QWQDESCRIPTION, QStringLiteral("In the first"));
    f->dataPath = second.path() + u'/';
    KV_FILLQWQUEUE(q, "Customers");
    QCOMPARE(q[1].QWQDESCRIPTION, QStringLiteral("In the second"));
}

QTEST_GUILESS_MAIN(TestSavedQueries)
#include "tst_savedqueries.moc"

#include "dictionary/dictionary.h"
#include "runtime/storecursor.h"
#include "runtime/storetable.h"

#include "runtime/daynumber.h"

#include <QDate>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// Data files other tools can check: the sqlite3 shell, with the key collation
// loaded from the project's extension, finds every data file sound and can
// add a row that the program then reads in its key's order.
class TestSqliteShell : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void integrityOfEveryFile_data();
    void integrityOfEveryFile();
    void fileOfSeveralTables();
    void rowAddedByShellFoundInKeyOrder();
    void shellEditsReadAsTyped();
    void shellTypedPricesReadAsTyped_data();
    void shellTypedPricesReadAsTyped();
    void shellSortsDecimalsByValue();
    void decimalFunctionTakesWhatSqlFunctionsTake_data();
    void decimalFunctionTakesWhatSqlFunctionsTake();

private:
    // Runs the shell with the extension loaded; its standard output, trimmed.
    QString shell(const QString &path, const QString &sql);
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestSqliteShell::init() { m_dir = std::make_unique<QTemporaryDir>(); }

QString TestSqliteShell::shell(const QString &path, const QString &sql)
{
    QProcess p;
    p.start(QStringLiteral(SQLITE_SHELL),
            {QStringLiteral("-cmd"), QStringLiteral(".load %1").arg(QStringLiteral(COLLATION_EXTENSION)), path, sql});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return QStringLiteral("shell failed: ") + QString::fromLocal8Bit(p.readAllStandardError());
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

namespace {

// A record with every field set from `n`: strings of mixed case (so that
// the case-insensitive keys have work to do), numbers n.
Record sample(const TableDef *def, int n)
{
    Record r(def);
    for (int f = 0; f < def->fields.size(); ++f) {
        if (def->fields[f].type == FieldType::String)
            r.setText(f, (n % 2 ? QStringLiteral("rec %1 é") : QStringLiteral("REC %1 É")).arg(n));
        else
            r.setNumber(f, n % 100 + 1);
    }
    if (def->hasMemo())
        r.setMemo(QStringLiteral("memo %1").arg(n));
    return r;
}

} // namespace

void TestSqliteShell::integrityOfEveryFile_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<int>("records");
    QTest::addColumn<bool>("bulk");
    QTest::newRow("Products") << "Products" << 40 << false;
    QTest::newRow("Vendors") << "Vendors" << 40 << false;
    QTest::newRow("Customers") << "Customers" << 40 << false;
    QTest::newRow("Lookup") << "Lookup" << 40 << false;
    QTest::newRow("Paths") << "Paths" << 40 << false;
    QTest::newRow("Currency") << "Currency" << 40 << false;
    QTest::newRow("Products, bulk batches, packed") << "Products" << 3000 << true;
}

void TestSqliteShell::integrityOfEveryFile()
{
    QFETCH(QString, table);
    QFETCH(int, records);
    QFETCH(bool, bulk);
    const QMap<QString, const TableDef *> defs
        = {{"Products", &productsDef()}, {"Vendors", &vendorsDef()}, {"Customers", &customersDef()},
           {"Lookup", &lookupDef()},     {"Paths", &pathsDef()},     {"Currency", &currencyDef()}};
    const TableDef *def = defs.value(table);
    const QString name = m_dir->filePath(table);
    StoreTable t(def);
    QVERIFY(t.create(name, table).ok());
    QCOMPARE(t.open(name, table, bulk ? OpenMode::Exclusive : OpenMode::SharedReadWrite).code, 0);
    if (bulk)
        QVERIFY(t.beginBulkWrite().ok());
    for (int i = 0; i < records; ++i) {
        Record r = sample(def, i);
        const StoreError e = t.insert(r);
        // Unique keys refuse repeats of the sample values; the rest go in.
        QVERIFY2(e.ok() || e.code == StoreCode::DuplicateKey, qPrintable(e.message()));
    }
    if (bulk) {
        QVERIFY(t.endBulkWrite().ok());
        Record r;
        QVERIFY(t.fetchRow(2, r).ok());
        QVERIFY(t.remove(r).ok());
        QVERIFY(t.rebuildKeys().ok());
        QVERIFY(t.pack().ok());
    }
    QVERIFY(t.records().valueOr(-1) > 0);
    QVERIFY(t.close().ok());
    const QString path = StoreTable::resolvedPath(name);
    QCOMPARE(shell(path, "PRAGMA integrity_check"), QString("ok"));
    // Each key's index is named after the key.
    const QStringList indexes
        = shell(path,
                QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = '%1' ORDER BY name")
                    .arg(table))
              .split('\n');
    QStringList expected;
    for (const KeyDef &k : def->keys)
        expected << table + ':' + k.name;
    expected.sort();
    QCOMPARE(indexes, expected);
}

void TestSqliteShell::fileOfSeveralTables()
{
    // Tables of one file, one of them renamed since it was made.
    const QString name = m_dir->filePath("WORK.TPS");
    StoreTable lookup(&lookupDef()), paths(&pathsDef());
    QVERIFY(lookup.create(name, "Lookup").ok());
    QVERIFY(paths.create(name, "Tmp").ok());
    QVERIFY(StoreTable::renameTable(name, "Tmp", "Paths").ok());
    QCOMPARE(lookup.open(name, "Lookup").code, 0);
    QCOMPARE(paths.open(name, "Paths").code, 0);
    for (int i = 0; i < 30; ++i) {
        Record a = sample(&lookupDef(), i), b = sample(&pathsDef(), i);
        QVERIFY(lookup.insert(a).code != StoreCode::FileSystemError);
        QVERIFY(paths.insert(b).code != StoreCode::FileSystemError);
    }
    QVERIFY(lookup.close().ok());
    QVERIFY(paths.close().ok());
    const QString path = StoreTable::resolvedPath(name);
    QCOMPARE(shell(path, "PRAGMA integrity_check"), QString("ok"));
    QCOMPARE(shell(path, "SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = 'Paths' ORDER BY name"),
             QString("Paths:BY_DESCRIPTION\nPaths:BY_ID\nPaths:BY_PATH"));
}

void TestSqliteShell::rowAddedByShellFoundInKeyOrder()
{
    const QString name = m_dir->filePath("Products");
    StoreTable t(&productsDef());
    QVERIFY(t.create(name, "Products").ok());
    QCOMPARE(t.open(name, "Products").code, 0);
    for (const char *d : {"Apple", "BANANA", "cherry"}) {
        Record r(&productsDef());
        r.setText(PRO::Description, QString::fromLatin1(d));
        QVERIFY(t.insert(r).ok());
    }
    // Added by the shell while the program has the file open.
    const QString path = StoreTable::resolvedPath(name);
    QCOMPARE(shell(path, "INSERT INTO Products(Description, Price) VALUES('apricot', 125); "
                         "PRAGMA integrity_check"),
             QString("ok"));
    StoreCursor c(t, PRO::KEYDESCRIPTION);
    Record r;
    QStringList order;
    while (c.next(r))
        order << r.text(PRO::Description);
    QVERIFY(c.error().ok());
    QCOMPARE(order, QStringList({"Apple", "apricot", "BANANA", "cherry"}));
    Record key(&productsDef());
    key.setText(PRO::Description, u"APRICOT");
    QVERIFY(t.fetch(PRO::KEYDESCRIPTION, key, r).ok());
    QCOMPARE(r.text(PRO::Price), QString("1.25"));
}

// An edit made in the shell while the program holds the record: the
// program's save is refused as a change by another station, and numbers and
// dates typed as the shell takes them are read by their value (or refused as
// not readable), never as something else.
void TestSqliteShell::shellEditsReadAsTyped()
{
    const QString name = m_dir->filePath("Products");
    StoreTable t(&productsDef());
    QVERIFY(t.create(name, "Products").ok());
    QCOMPARE(t.open(name, "Products").code, 0);
    Record held(&productsDef());
    held.setText(PRO::Description, u"Hammer");
    QVERIFY(held.setDecimal(PRO::Price, *Decimal::parse(u"5")));
    QVERIFY(t.insert(held).ok());
    const QString path = StoreTable::resolvedPath(name);
    QCOMPARE(shell(path, "UPDATE Products SET Price = '12.50', DateFile = '2024-03-01' WHERE Description = 'Hammer'; "
                         "UPDATE Products SET Cost = 12.5"),
             QString());
    held.setText(PRO::Description, u"Claw hammer");
    QCOMPARE(t.update(held).code, int(StoreCode::RecordChanged));
    Record back;
    QVERIFY(t.fetchRow(held.rowId(), back).ok());
    QCOMPARE(back.text(PRO::Description), QString("Hammer"));
    QCOMPARE(back.text(PRO::Price), QString("12.50"));
    QCOMPARE(back.text(PRO::Cost), QString("12.50"));
    QCOMPARE(back.number(PRO::DateFile), qint64(DayNumber::fromQDate(QDate(2024, 3, 1))));
    // A date in a field of day numbers that the store keeps as a whole
    // number, and a comma for the point: refused, saying where.
    for (const QString &set : {QString("Date1 = '2024-03-01'"), QString("Price = '12,50'")}) {
        QCOMPARE(shell(path, "UPDATE Products SET " + set), QString());
        const StoreError e = t.fetchRow(held.rowId(), back);
        QCOMPARE(e.code, int(StoreCode::FileSystemError));
        const QString field = set.section(' ', 0, 0), value = set.section(' ', 2);
        QVERIFY2(
            e.message().contains(QString("record %1 not readable: %2 holds %3").arg(held.rowId()).arg(field, value)),
            qPrintable(e.message()));
        QCOMPARE(shell(path, "UPDATE Products SET Date1 = 0, Price = 1250"), QString());
    }
}

void TestSqliteShell::shellTypedPricesReadAsTyped_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored"); // typeof() in the shell
    QTest::addColumn<QString>("read");   // empty: not readable
    QTest::newRow("text, point") << "'12.00'"
                                 << "text"
                                 << "12.00";
    QTest::newRow("real") << "12.0"
                          << "real"
                          << "12.00";
    QTest::newRow("text, whole") << "'12'"
                                 << "text"
                                 << "12.00";
    QTest::newRow("bare whole number: the smallest unit") << "12"
                                                          << "integer"
                                                          << "0.12";
    QTest::newRow("exponent") << "1e3"
                              << "real"
                              << "1000.00";
    QTest::newRow("words") << "'abc'"
                           << "text"
                           << "";
    QTest::newRow("blob of digits") << "X'3132'"
                                    << "blob"
                                    << "12.00";
}

// A price typed in the shell into a file the store made is read as typed, or
// refused as not readable, never a hundredfold off: the column keeps what was
// typed, and only a bare whole number is in the smallest unit, as the
// program writes it.
void TestSqliteShell::shellTypedPricesReadAsTyped()
{
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    QFETCH(QString, read);
    const QString name = m_dir->filePath("Products");
    StoreTable t(&productsDef());
    QVERIFY(t.create(name, "Products").ok());
    QCOMPARE(t.open(name, "Products").code, 0);
    Record r(&productsDef());
    r.setText(PRO::Description, u"Widget");
    QVERIFY(r.setDecimal(PRO::Price, *Decimal::parse(u"3.50")));
    QVERIFY(t.insert(r).ok());
    const QString path = StoreTable::resolvedPath(name);
    QCOMPARE(shell(path, QString("UPDATE Products SET Price = %1; SELECT typeof(Price) FROM Products").arg(typed)),
             stored);
    Record back;
    const StoreError e = t.fetchRow(r.rowId(), back);
    if (read.isEmpty()) {
        QCOMPARE(e.code, int(StoreCode::FileSystemError));
        QVERIFY2(e.detail.startsWith(QString("record %1 not readable: Price holds %2").arg(r.rowId()).arg(typed)),
                 qPrintable(e.detail));
    } else {
        QVERIFY2(e.ok(), qPrintable(e.message()));
        QCOMPARE(back.text(PRO::Price), read);
        // Saved again, it is in the store's own form.
        QVERIFY(t.update(back).ok());
        QCOMPARE(shell(path, "SELECT typeof(Price) || ' ' || Price FROM Products"),
                 "integer " + QString::number(back.number(PRO::Price)));
    }
}

// Prices the program wrote (whole numbers of cents) beside prices typed in
// the shell as reals and as text: the extension's varn_decimal orders them
// by their value, as the program's own order does; the bare column does not
// (SQLite puts every text after every number).
void TestSqliteShell::shellSortsDecimalsByValue()
{
    const QString name = m_dir->filePath("Products");
    StoreTable t(&productsDef());
    QVERIFY(t.create(name, "Products").ok());
    QCOMPARE(t.open(name, "Products").code, 0);
    for (const auto &[description, price] :
         {std::pair{"twelve fifty", "12.50"}, {"minus three", "-3.00"}, {"nine", "9.00"}, {"thousand", "1000.00"}}) {
        Record r(&productsDef());
        r.setText(PRO::Description, QString::fromLatin1(description));
        QVERIFY(r.setDecimal(PRO::Price, *Decimal::parse(QString::fromLatin1(price))));
        QVERIFY(t.insert(r).ok());
    }
    const QString path = StoreTable::resolvedPath(name);
    QCOMPARE(shell(path, "INSERT INTO Products(Description, Price) VALUES ('real ten', 10.0), ('text eleven', '11'), "
                         "('text two and a half', '2.50'), ('real minus one', -1.25), ('text hundred', '100.00'), "
                         "('blob twelve', X'3132')"),
             QString());

    QStringList program;
    StoreCursor c(t, QList<StoreCursor::OrderPart>{{PRO::Price}});
    for (Record r; c.next(r);)
        program << r.text(PRO::Description);
    QVERIFY2(c.error().ok(), qPrintable(c.error().message()));
    QCOMPARE(program, (QStringList{"minus three", "real minus one", "text two and a half", "nine", "real ten",
                                   "text eleven", "blob twelve", "twelve fifty", "text hundred", "thousand"}));
    const FieldDef &price = productsDef().fields.at(PRO::Price);
    QCOMPARE(shell(path, QStringLiteral("SELECT Description FROM Products ORDER BY varn_decimal(Price, %1, %2), rowid")
                             .arg(price.size)
                             .arg(price.places))
                 .split('\n'),
             program);
    QVERIFY(shell(path, "SELECT Description FROM Products ORDER BY Price, rowid").split('\n') != program);
}

void TestSqliteShell::decimalFunctionTakesWhatSqlFunctionsTake_data()
{
    QTest::addColumn<QString>("call");
    QTest::addColumn<QString>("result"); // quote() of it
    QTest::newRow("as stored") << "1250, 10, 2"
                               << "1250";
    QTest::newRow("text by its value") << "'12.50', 10, 2"
                                       << "1250";
    QTest::newRow("blob by its bytes, as a row is read") << "X'3132', 10, 2"
                                                         << "1200";
    QTest::newRow("not readable") << "'abc', 10, 2"
                                  << "0";
    QTest::newRow("no value") << "NULL, 10, 2"
                              << "NULL";
    QTest::newRow("no digits") << "1250, NULL, 2"
                               << "NULL";
    QTest::newRow("no places") << "'12.50', 10, NULL"
                               << "NULL";
    QTest::newRow("negative digits") << "1250, -1, 2"
                                     << "NULL";
    QTest::newRow("negative places") << "'12.50', 10, -2"
                                     << "NULL";
    QTest::newRow("more places than digits") << "'12.50', 2, 3"
                                             << "NULL";
    QTest::newRow("more digits than a field has") << "'12.50', 19, 2"
                                                  << "NULL";
    QTest::newRow("digits as text") << "'12.50', '10', 2"
                                    << "NULL";
    QTest::newRow("places not whole") << "'12.50', 10, 2.5"
                                      << "NULL";
}

// varn_decimal in the shell: a value as the program reads it, and NULL where
// SQL's own functions give NULL (a NULL in) or the arguments are no field's
// digits and places, rather than a 0 that sorts among the prices.
void TestSqliteShell::decimalFunctionTakesWhatSqlFunctionsTake()
{
    QFETCH(QString, call);
    QFETCH(QString, result);
    QCOMPARE(shell(QStringLiteral(":memory:"), QStringLiteral("SELECT quote(varn_decimal(%1))").arg(call)), result);
}

QTEST_GUILESS_MAIN(TestSqliteShell)
#include "tst_sqliteshell.moc"

/*
 * Checks the dictionary's six data files: each table definition's layout and keys, the field
 * constants, file creation, priming and key orders, duplicate refusal, decimal ranges, stored file
 * names, startup files and auto-numbering. initTestCase sets one startup folder for the whole run.
 * Before each test, init gives the test a fresh temporary data folder, sets the data path,
 * rebuilds the file names with SetDataFileNames() and creates the per-file objects with
 * DictionaryInit(), in that order. After each test, cleanup tears those objects down again. The
 * stock messages raised on the way are collected by a dialog script, and a test must clear any
 * message it expects, or cleanup fails it.
 */
#include "dialogscript.h"
#include "dictionary/dictionary.h"
#include "runtime/storecursor.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Finds a definition by a linear search of the six tables' labels. Callers pass only labels from
// the data tables below; Q_UNREACHABLE tells the compiler the loop always returns.
const TableDef &defByLabel(const QString &label)
{
    for (const TableDef *d :
         {&productsDef(), &vendorsDef(), &customersDef(), &lookupDef(), &pathsDef(), &currencyDef()})
        if (d->label == label)
            return *d;
    Q_UNREACHABLE();
}

} // namespace

// The six data files as declared, their per-file objects, and the key
// behaviours the windows rely on.
class TestDictionary : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs initTestCase once, and runs init and cleanup around every test function and
    // every row of its data table.
    void initTestCase();
    void init();
    void cleanup();
    void layouts_data();
    void layouts();
    void keys_data();
    void keys();
    void fieldConstants();
    void everyFileIsCreatedWhenMissing();
    void primingAndKeyOrders();
    void caseVariantsRefused_data();
    void caseVariantsRefused();
    void decimalRanges_data();
    void decimalRanges();
    void storedNamesAreWhole();
    void startupFilesIgnoreCurrentFolder();
    void pathsAreNumbered();

private:
    // One folder for the whole run, holding the startup files (CURRENCY.tps, PATHS) that don't
    // live under the data path.
    QTemporaryDir m_startup;
    // A pointer, so that init can put a new temporary folder in place for each test; the old
    // folder is removed when its QTemporaryDir is destroyed.
    std::unique_ptr<QTemporaryDir> m_data;
    DialogScript m_errors; // the stock messages shown, answered OK
};

void TestDictionary::initTestCase()
{
    // The startup folder is set before the first DictionaryInit, so the startup file names are
    // built from it.
    setStartupFolder(m_startup.path());
    // Unscripted messages are answered OK so that a stock error doesn't stop a test. They are
    // still recorded, and cleanup checks them.
    m_errors.answerUnscripted(MessageAnswer::Ok);
}

void TestDictionary::init()
{
    // The data path ends in '/', and SetDataFileNames() must run after it because it builds each
    // file name from that path.
    m_data = std::make_unique<QTemporaryDir>();
    setDataPath(m_data->path() + u'/');
    SetDataFileNames();
    DictionaryInit();
    // Messages raised while setting up don't count against the test.
    m_errors.clear();
}

void TestDictionary::cleanup()
{
    // DictionaryKill must leave the global access and relations pointers null; three of them are
    // sampled here.
    DictionaryKill();
    QVERIFY(ProductsAccess == nullptr && ProductsRelations == nullptr && CurrencyAccess == nullptr);
    QVERIFY(m_errors.stockMessages().isEmpty()); // each test takes the messages it expects
}

void TestDictionary::layouts_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<int>("fields");
    QTest::addColumn<int>("bytes");
    QTest::addColumn<int>("memo");
    QTest::addColumn<int>("structure");
    // Columns: prefix, field count, record length in bytes, memo size (0 means no memo) and
    // structure number. For example, Products has 47 fields, 1463 bytes and a memo of 2000.
    QTest::newRow("Products") << "Products"
                              << "PRO" << 47 << 1463 << 2000 << 21;
    QTest::newRow("Vendors") << "Vendors"
                             << "ven" << 30 << 877 << 2000 << 10;
    QTest::newRow("Customers") << "Customers"
                               << "CUS" << 28 << 870 << 2000 << 17;
    QTest::newRow("Lookup") << "Lookup"
                            << "LOO" << 3 << 120 << 0 << 2;
    QTest::newRow("Paths") << "Paths"
                           << "PAT" << 3 << 299 << 0 << 0;
    QTest::newRow("Currency") << "Currency"
                              << "CUR" << 2 << 48 << 0 << 0;
}

void TestDictionary::layouts()
{
    QFETCH(QString, label);
    QFETCH(QString, prefix);
    QFETCH(int, fields);
    QFETCH(int, bytes);
    QFETCH(int, memo);
    QFETCH(int, structure);
    const TableDef &d = defByLabel(label);
    QCOMPARE(d.prefix, prefix);
    QCOMPARE(d.fields.size(), fields);
    QCOMPARE(recordLength(d), bytes);
    QCOMPARE(d.memoSize, memo);
    QCOMPARE(d.structureNumber, structure);
    // Only files with a memo are asked about its name, which is the prefix plus ":Memo". Vendors'
    // prefix is lowercase, so its memo is "ven:Memo".
    if (memo)
        QVERIFY(d.isMemoName(prefix + ":Memo"));
}

void TestDictionary::keys_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QList<int>>("fields");
    QTest::addColumn<bool>("unique");
    QTest::addColumn<bool>("blanksOut");
    QTest::addColumn<QString>("description");
    // The description is how messages name the key. A key without one is named by its prefixed
    // name in mixed case, as in "LOO:KeyCategory". KEYCOMPANY is the only key in these rows that
    // keeps blank values.
    QTest::newRow("PRO:KEYDESCRIPTION") << "Products" << 0 << "KEYDESCRIPTION" << QList<int>{PRO::Description} << false
                                        << true << "Product Name";
    QTest::newRow("VEN:KEYVENDORNAME") << "Vendors" << 0 << "KEYVENDORNAME" << QList<int>{VEN::VendorName} << false
                                       << true << "Vendor Name";
    QTest::newRow("VEN:KEYPRIMARYID") << "Vendors" << 1 << "KEYPRIMARYID" << QList<int>{VEN::PrimaryID} << false << true
                                      << "Primary ID";
    QTest::newRow("VEN:PRIMARYFULLNAME") << "Vendors" << 2 << "PRIMARYFULLNAME"
                                         << QList<int>{VEN::LastName, VEN::FirstName, VEN::MI} << false << true
                                         << "Full Name";
    QTest::newRow("CUS:KEYCOMPANY") << "Customers" << 0 << "KEYCOMPANY" << QList<int>{CUS::Company} << false << false
                                    << "Company Name";
    QTest::newRow("CUS:KEYPRIMARYID") << "Customers" << 1 << "KEYPRIMARYID" << QList<int>{CUS::PrimaryID} << false
                                      << true << "Primary ID";
    QTest::newRow("CUS:KEYFULLNAME") << "Customers" << 2 << "KEYFULLNAME"
                                     << QList<int>{CUS::LastName, CUS::FirstName, CUS::MI} << false << true
                                     << "Full Name";
    QTest::newRow("LOO:KEYCATEGORY") << "Lookup" << 0 << "KEYCATEGORY" << QList<int>{LOO::CATEGORY} << true << true
                                     << "LOO:KeyCategory";
    QTest::newRow("LOO:KEYCATEGORYP") << "Lookup" << 1 << "KEYCATEGORYP" << QList<int>{LOO::PCATEGORY} << false << true
                                      << "LOO:KeyCategoryP";
    QTest::newRow("LOO:KEYDESCFILE") << "Lookup" << 2 << "KEYDESCFILE" << QList<int>{LOO::DESCFILE} << false << true
                                     << "LOO:KeyDescFile";
    QTest::newRow("PAT:BY_DESCRIPTION") << "Paths" << 0 << "BY_DESCRIPTION" << QList<int>{PAT::PathDesc} << true << true
                                        << "User Path Description";
    QTest::newRow("PAT:BY_PATH") << "Paths" << 1 << "BY_PATH" << QList<int>{PAT::PathName} << false << true
                                 << "PAT:By_Path";
    QTest::newRow("PAT:BY_ID") << "Paths" << 2 << "BY_ID" << QList<int>{PAT::ID} << true << true << "PAT:By_ID";
    QTest::newRow("CUR:KEYISO3CODE") << "Currency" << 0 << "KEYISO3CODE" << QList<int>{CUR::ISO3CODE} << true << true
                                     << "ISO 3 Letter Code Currency";
    QTest::newRow("CUR:KEYCURRENCY") << "Currency" << 1 << "KEYCURRENCY" << QList<int>{CUR::CURRENCY} << false << true
                                     << "Currency";
}

void TestDictionary::keys()
{
    QFETCH(QString, label);
    QFETCH(int, key);
    QFETCH(QString, name);
    QFETCH(QList<int>, fields);
    QFETCH(bool, unique);
    QFETCH(bool, blanksOut);
    QFETCH(QString, description);
    const TableDef &d = defByLabel(label);
    const KeyDef &k = d.keys.at(key);
    QCOMPARE(k.name, name);
    QCOMPARE(k.fields, fields);
    QCOMPARE(k.unique, unique);
    QCOMPARE(k.excludeBlanks, blanksOut);
    // Every key ignores case; only BY_ID is both auto-numbered and primary.
    QVERIFY(k.noCase);
    QCOMPARE(k.autoNumber, name == "BY_ID");
    QCOMPARE(k.primary, name == "BY_ID");
    // The file object describes its keys in messages the same way.
    FileAccess *fa = label == "Products"    ? ProductsAccess
                     : label == "Vendors"   ? VendorsAccess
                     : label == "Customers" ? CustomersAccess
                     : label == "Lookup"    ? LookupAccess
                     : label == "Paths"     ? PathsAccess
                                            : CurrencyAccess;
    QCOMPARE(fa->keyDescription(key), description);
    QCOMPARE(fa->fileNameText(), label);
    // Every file object gives 10 for lockRecover.
    QCOMPARE(fa->lockRecover(), 10);
}

void TestDictionary::fieldConstants()
{
    // Lookup accepts a name in any case ("pro:cu3" finds CU3) and returns the index the enum
    // constant gives.
    QCOMPARE(productsDef().fieldIndex(u"PRO:DateFile"), int(PRO::DateFile));
    QCOMPARE(productsDef().fields[PRO::DateFile].type, FieldType::Date);
    QCOMPARE(productsDef().fieldIndex(u"pro:cu3"), int(PRO::CU3));
    QCOMPARE(productsDef().fields[PRO::SizeFile].size, 8);
    QCOMPARE(vendorsDef().fieldIndex(u"ven:Country"), int(VEN::Country));
    QCOMPARE(vendorsDef().fieldIndex(u"VEN:PTB"), int(VEN::PTB));
    QCOMPARE(customersDef().fieldIndex(u"CUS:Country"), int(CUS::Country));
    QCOMPARE(customersDef().fieldIndex(u"CUS:CustDate"), int(CUS::CustDate));
    QCOMPARE(customersDef().fields[CUS::Company].size, 30);
    QCOMPARE(pathsDef().fields[PAT::PathName].size, 255);
    QCOMPARE(currencyDef().fieldIndex(u"CUR:CURRENCY"), int(CUR::CURRENCY));
}

void TestDictionary::everyFileIsCreatedWhenMissing()
{
    // Opening each relations object creates its file when missing. Data files land under the data
    // path; CURRENCY.tps lands in the startup folder.
    for (FileRelations *r : {VendorsRelations, ProductsRelations, CustomersRelations, LookupRelations, PathsRelations,
                             CurrencyRelations}) {
        QCOMPARE(r->open(), 0);
        QVERIFY(r->file()->table().isOpen());
    }
    QVERIFY(QFileInfo::exists(m_data->filePath("Products.tps")));
    QVERIFY(QFileInfo::exists(m_data->filePath("Customers.tps")));
    QVERIFY(QFileInfo::exists(QDir(m_startup.path()).filePath("CURRENCY.tps")));
    QVERIFY(m_errors.stockMessages().isEmpty());
}

void TestDictionary::primingAndKeyOrders()
{
    // newRecord() primes the primary ID and the three name parts with "." and leaves the vendor
    // name blank. A Record built straight from vendorsDef() is not primed.
    QCOMPARE(VendorsRelations->open(), 0);
    QCOMPARE(CustomersRelations->open(), 0);
    Record v = VendorsAccess->newRecord();
    for (int f : {VEN::PrimaryID, VEN::LastName, VEN::FirstName, VEN::MI})
        QCOMPARE(v.text(f), QString("."));
    QCOMPARE(v.text(VEN::VendorName), QString());
    QCOMPARE(VendorsAccess->insert(v), 0); // primed, no vendor name
    Record named(&vendorsDef());
    named.setText(VEN::VendorName, u"Acme");
    QCOMPARE(VendorsAccess->insert(named), 0); // not primed, name only

    auto order = [](FileAccess *fa, int key) {
        QList<qint64> ids;
        StoreCursor c(fa->table(), key);
        Record r;
        while (c.next(r))
            ids << r.rowId();
        return ids;
    };
    // These keys leave out blank values. v has a blank vendor name, so it is missing from
    // KEYVENDORNAME. named has blank ID and name parts, so it is missing from the other two keys,
    // where v's "." counts as a value.
    QCOMPARE(order(VendorsAccess, VEN::KEYVENDORNAME), QList<qint64>{named.rowId()});
    QCOMPARE(order(VendorsAccess, VEN::KEYPRIMARYID), QList<qint64>{v.rowId()});
    QCOMPARE(order(VendorsAccess, VEN::PRIMARYFULLNAME), QList<qint64>{v.rowId()});

    Record zeta = CustomersAccess->newRecord();
    zeta.setText(CUS::Company, u"Zeta");
    QCOMPARE(CustomersAccess->insert(zeta), 0);
    Record blank = CustomersAccess->newRecord();
    QCOMPARE(CustomersAccess->insert(blank), 0);
    // KEYCOMPANY keeps blanks, so the blank company sorts first, before "Zeta".
    QCOMPARE(order(CustomersAccess, CUS::KEYCOMPANY), (QList<qint64>{blank.rowId(), zeta.rowId()}));
    // Both records carry the primed "." in the name parts, so both appear. Their key values are
    // equal, and they come in the order they were inserted.
    QCOMPARE(order(CustomersAccess, CUS::KEYFULLNAME), (QList<qint64>{zeta.rowId(), blank.rowId()}));
}

void TestDictionary::caseVariantsRefused_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<QString>("description"); // empty: accepted
    QTest::newRow("vendor category") << "Lookup" << int(LOO::CATEGORY) << "Hardware"
                                     << "HARDWARE"
                                     << "LOO:KeyCategory";
    QTest::newRow("path description") << "Paths" << int(PAT::PathDesc) << "Home"
                                      << "home"
                                      << "User Path Description";
    QTest::newRow("currency code") << "Currency" << int(CUR::ISO3CODE) << "usd"
                                   << "USD"
                                   << "ISO 3 Letter Code Currency";
    // Both Lookup records leave CATEGORY blank. That key is unique but leaves out blanks, so the
    // two blank values don't clash, and PCATEGORY isn't unique.
    QTest::newRow("product categories beside blank vendor category") << "Lookup" << int(LOO::PCATEGORY) << "Tools"
                                                                     << "Toys"
                                                                     << "";
    QTest::newRow("product names may repeat") << "Products" << int(PRO::Description) << "Drill"
                                              << "DRILL"
                                              << "";
}

void TestDictionary::caseVariantsRefused()
{
    QFETCH(QString, label);
    QFETCH(int, field);
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(QString, description);
    FileAccess *fa = label == "Lookup"     ? LookupAccess
                     : label == "Paths"    ? PathsAccess
                     : label == "Currency" ? CurrencyAccess
                                           : ProductsAccess;
    QCOMPARE(fa->open(), 0);
    Record a = fa->newRecord(), b = fa->newRecord();
    a.setText(field, first);
    b.setText(field, second);
    if (label == "Paths") { // a path needs its name too
        a.setText(PAT::PathName, u"/a/");
        b.setText(PAT::PathName, u"/b/");
    }
    QCOMPARE(fa->insert(a), 0);
    // A refused insert returns 40 and shows one stock message.
    QCOMPARE(fa->insert(b), description.isEmpty() ? 0 : 40);
    if (!description.isEmpty()) {
        QCOMPARE(m_errors.stockMessages().size(), 1);
        QCOMPARE(m_errors.stockMessages()[0].stockNumber, int(Msg::DuplicateKey));
        QCOMPARE(m_errors.stockMessages()[0].context.message, description);
        QCOMPARE(m_errors.stockMessages()[0].context.file, label);
        // Claimed here so that cleanup doesn't count the message as unexpected.
        m_errors.clear();
    }
    fa->close();
}

void TestDictionary::decimalRanges_data()
{
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("stored"); // empty: refused
    // Values are typed with thousands separators, and "stored" is the decimal kept. Price holds up
    // to 99,999,999.99 either side of zero, shipping up to 9999.99, and the file size only whole
    // numbers up to 99999999.
    QTest::newRow("price at its limit") << int(PRO::Price) << "99,999,999.99"
                                        << "99999999.99";
    QTest::newRow("price beyond") << int(PRO::Price) << "100,000,000.00"
                                  << "";
    QTest::newRow("negative price at its limit") << int(PRO::Price3) << "-99999999.99"
                                                 << "-99999999.99";
    QTest::newRow("shipping at its limit") << int(PRO::Shipping1) << "9999.99"
                                           << "9999.99";
    QTest::newRow("shipping beyond") << int(PRO::Shipping2) << "10000"
                                     << "";
    QTest::newRow("file size whole") << int(PRO::SizeFile) << "99999999"
                                     << "99999999";
    QTest::newRow("file size beyond") << int(PRO::SizeFile) << "100000000"
                                      << "";
    QTest::newRow("tax amount") << int(PRO::TaxAmount) << "999999.99"
                                << "999999.99";
}

void TestDictionary::decimalRanges()
{
    QFETCH(int, field);
    QFETCH(QString, value);
    QFETCH(QString, stored);
    QCOMPARE(ProductsAccess->open(), 0);
    Record r = ProductsAccess->newRecord();
    r.setText(PRO::Description, u"Priced");
    // setText() returns false for an out-of-range value. The record is still inserted, and that
    // field then reads back as a default Decimal.
    QCOMPARE(r.setText(field, value), !stored.isEmpty());
    QCOMPARE(ProductsAccess->insert(r), 0);
    Record back;
    // r supplies the "Priced" description as the key to fetch by.
    QCOMPARE(ProductsAccess->tryFetch(PRO::KEYDESCRIPTION, r, back), 0);
    QCOMPARE(back.decimal(field), stored.isEmpty() ? Decimal() : *Decimal::parse(stored));
    ProductsAccess->close();
}

void TestDictionary::storedNamesAreWhole()
{
    // A data path of 255 characters: every name built from it stays whole.
    const QString base = m_data->path() + u'/';
    // The padding fills the path out to exactly 255 characters with its final '/'. For a
    // 9-character base, 255 − 9 − 1 = 245 'x's plus the '/' give 255.
    const QString path = base + QString(255 - int(base.size()) - 1, QChar('x')) + u'/';
    QCOMPARE(path.size(), 255);
    QVERIFY(QDir().mkpath(path));
    setDataPath(path);
    SetDataFileNames();
    // Each global name is the data path plus the file name, with no shortening; the table on disk
    // adds ".tps".
    QCOMPARE(Glo_productsfile.get(), path + "Products");
    QCOMPARE(Glo_customersfile.get(), path + "Customers");
    QCOMPARE(ProductsAccess->name(), path + "Products");
    QCOMPARE(ProductsAccess->open(), 0);
    QCOMPARE(ProductsAccess->table().path(), path + "Products.tps");
    ProductsAccess->close();

    // Given a path without the final separator, SetDataFileNames() adds the '/' itself.
    setDataPath(m_data->path()); // without its final separator
    SetDataFileNames();
    QCOMPARE(Glo_lookupfile.get(), m_data->path() + "/Lookup");
}

void TestDictionary::startupFilesIgnoreCurrentFolder()
{
    QTemporaryDir elsewhere;
    const QString before = QDir::currentPath();
    // The current folder is moved elsewhere so that a relative startup name would be resolved in
    // the wrong place.
    QVERIFY(QDir::setCurrent(elsewhere.path()));
    QCOMPARE(PathsAccess->name(), QDir(m_startup.path()).filePath("PATHS"));
    QCOMPARE(CurrencyAccess->open(), 0);
    QCOMPARE(CurrencyAccess->table().path(), QDir(m_startup.path()).filePath("CURRENCY.tps"));
    CurrencyAccess->close();
    // The current folder is restored before the check, so the check uses an absolute path that
    // doesn't depend on it.
    QDir::setCurrent(before);
    QVERIFY(!QFileInfo::exists(QDir(elsewhere.path()).filePath("CURRENCY.tps")));
}

void TestDictionary::pathsAreNumbered()
{
    QCOMPARE(PathsRelations->open(), 0);
    StoreCursor last(PathsAccess->table(), PAT::BY_ID);
    Record r;
    // Stepping back from the end of BY_ID gives the highest ID so far, or 0 in an empty file. Each
    // insert must then number the path one higher: before + 1, then before + 2.
    const qint64 before = last.previous(r) ? r.number(PAT::ID) : 0;
    for (int i = 1; i <= 2; ++i) {
        Record p = PathsAccess->newRecord();
        p.setText(PAT::PathName, QStringLiteral("/numbered/%1/").arg(i));
        p.setText(PAT::PathDesc, QStringLiteral("numbered %1").arg(i));
        QCOMPARE(PathsAccess->insert(p), 0);
        QCOMPARE(p.number(PAT::ID), before + i);
    }
    PathsRelations->close();
}

// Builds a test main without a GUI application object.
QTEST_GUILESS_MAIN(TestDictionary)
#include "tst_dictionary.moc"

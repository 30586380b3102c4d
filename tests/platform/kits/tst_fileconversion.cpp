/*
 * Registers a one-field table definition with the driver layer, then walks ds_FileOpen through a
 * missing file, a create, repeated shared opens, an exclusive open by a second table and opens
 * under structure number 3, checking each returned code.
 */
#include "kits/fileconversion.h"

#include <QTemporaryDir>
#include <QTest>

// Opening through the file-conversion routines: the runtime's codes, and a
// file of another structure recognised, not misread.
class TestFileConversion : public QObject
{
    Q_OBJECT
private slots:
    void openCodes();
};

void TestFileConversion::openCodes()
{
    QTemporaryDir dir;
    TableDef def;
    def.label = "Lookup";
    def.prefix = "LOO";
    def.fields = {{"CATEGORY", FieldType::String, 40, 0}};
    def.keys = {KeyDef{"KEYCATEGORY", "LOO:KeyCategory", {0}}};
    def.structureNumber = 2;
    const QString name = dir.filePath("Lookup");
    // The driver and the file's declaration are set up before any open.
    ds_AddDriver("Tps");
    ds_IgnoreDriver("AllFiles", 1);
    ds_UsingFile("LOO", "Lookup", def, 2);

    StoreTable t(&def);
    StoreError e;
    QCOMPARE(ds_FileOpen(t, name, OpenMode::Exclusive, &e), 2);
    QCOMPARE(e.text(), QString("File Not Found"));
    QVERIFY(t.create(name, "Lookup").ok());
    QCOMPARE(ds_FileOpen(t, name, OpenMode::SharedRead), 0);
    // Opening the same table again while it is open gives a code of its own.
    QCOMPARE(ds_FileOpen(t, name, OpenMode::SharedRead), 52);
    StoreTable other(&def);
    QCOMPARE(ds_FileOpen(other, name, OpenMode::Exclusive), 5);
    QVERIFY(t.close().ok());

    // The same file declared with another structure number.
    TableDef newer = def;
    newer.structureNumber = 3;
    StoreTable n(&newer);
    QCOMPARE(ds_FileOpen(n, name, OpenMode::SharedRead), 47); // registered as 2
    ds_UsingFile("LOO", "Lookup", newer, 3);
    // Declaring structure 3 does not let the file, still stored as 2, open; the registration
    // itself is updated, as the lookup by lowercase name shows.
    QCOMPARE(ds_FileOpen(n, name, OpenMode::SharedRead), 47); // stored as 2
    int s = 0;
    QVERIFY(ds_RegisteredStructure("lookup", &s));
    QCOMPARE(s, 3);
}

QTEST_GUILESS_MAIN(TestFileConversion)
#include "tst_fileconversion.moc"

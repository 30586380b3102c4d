#include "appkit/procedures.h"
#include "dialogscript.h"
#include "drainevents.h"
#include "framework/browselist.h"
#include "mdiframe.h"
#include "namedcontrols.h"
#include "portdesk/core/descriptionwindow.h"
#include "portdesk/core/portstart.h"
#include "portdesk/core/workfile.h"
#include "portdesk/import/dbfwizard.h"
#include "portdesk/import/importwindows.h"
#include "portdesk/import/savedmaps.h"
#include "procedurewindows.h"
#include "runtime/daynumber.h"
#include "runtime/filereplace.h"
#include "runtime/storecursor.h"
#include "runtime/storetable.h"
#include "support_importrecords.h"
#include "support_wizardfixture.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTreeWidget>
#include <QtEndian>

#include <sys/stat.h>
#include <unistd.h>

// The dBase import wizards driven through their widgets in a frame, every
// question answered by the scripted dialog service.
class TestDBaseWizard : public QObject, protected ImportWizardFixture
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void browseForwardAndBack();
    void mapLinkAndImport();
    void shapefileTableImportsItsValues();
    void fieldsThatCannotBeReadAreNotLinked();
    void foxProValuesReadAsWritten();
    void optionsOfEachOpening();
    void tablesThatCannotBeRead();
    void plantedJournalNamedNotFollowed_data();
    void plantedJournalNamedNotFollowed();
    void codePageThatCannotBeReadIsSaid_data();
    void codePageThatCannotBeReadIsSaid();
    void codePageFileThatIsNoFile_data();
    void codePageFileThatIsNoFile();
    void missingMemoFileIsSaidOnce_data();
    void missingMemoFileIsSaidOnce();
    void mapIsSavedAsDBase();
    void menuProcedures();

private:
    // Opens a wizard (warning answered "Continue"), chooses `dbf` and presses First.
    DBaseImportWizard *open(ProcedureWindow *window, const QString &dbf);
    // Writes `table` (a Visual FoxPro one, whose _NullFlags cannot be read)
    // as FOX.DBF, opens the Products wizard on it and presses First, the
    // fields not imported answered OK.
    DBaseImportWizard *openFoxPro(const QByteArray &table);
};

namespace {

// A field of a dBase table made here: its name, type, width and places.
struct Field
{
    QByteArray name;
    char type;
    int width;
    int places = 0;
};

// The header of a dBase table of `version` with `count` records of
// `fields`, written from the published layout, its field list ended by
// `end` (0x0D as usual).
QByteArray tableHead(quint8 version, const QList<Field> &fields, int count, char end = '\r')
{
    QByteArray out(32, '\0');
    out[0] = char(version);
    int width = 1; // the deletion flag
    for (const Field &f : fields)
        width += f.width;
    qToLittleEndian<quint32>(count, out.data() + 4);
    qToLittleEndian<quint16>(32 + 32 * fields.size() + 1, out.data() + 8);
    qToLittleEndian<quint16>(width, out.data() + 10);
    for (const Field &f : fields) {
        QByteArray d(32, '\0');
        d.replace(0, f.name.size(), f.name);
        d[11] = f.type;
        d[16] = char(f.width);
        d[17] = char(f.places);
        out += d;
    }
    return out + end;
}

// A dBase III table: NAME C 12, PRICE N 8.2, BORN D, OK L, NOTES M 10 (left
// out without `memo`), and its memo file. Record 2 is deleted.
QByteArray table(quint8 version = 0x83, bool memo = true)
{
    QList<Field> fields
        = {{"NAME", 'C', 12}, {"PRICE", 'N', 8, 2}, {"BORN", 'D', 8}, {"OK", 'L', 1}, {"NOTES", 'M', 10}};
    if (!memo)
        fields.removeLast();
    const QList<QPair<char, QList<QByteArray>>> records = {
        {' ', {"Anvil", "12.5", "20010105", "T", "1"}},
        {'*', {"Gone", "1", "", "F", ""}},
        {' ', {"Bellows", "3", "19991225", "F", "2"}},
        {' ', {"Crank", "", "", "?", ""}},
    };
    QByteArray out = tableHead(version, fields, int(records.size()));
    for (const auto &[flag, values] : records) {
        out += flag;
        for (int i = 0; i < fields.size(); ++i) {
            const QByteArray pad(fields[i].width - values[i].size(), ' ');
            out += (fields[i].type == 'N' || fields[i].type == 'M') ? pad + values[i] : values[i] + pad;
        }
    }
    return out + '\x1a';
}

QByteArray memo()
{
    QByteArray out(512, '\0');
    out[0] = 4;
    QByteArray first = "Heavy, black.\x1a\x1a";
    out += first + QByteArray(512 - first.size(), '\0');
    QByteArray second = QByteArray("0123456789").repeated(60) + "\x1a\x1a";
    out += second + QByteArray(1024 - second.size(), '\0');
    return out;
}

} // namespace

void TestDBaseWizard::init() { QVERIFY(openFrame(1)); }

void TestDBaseWizard::cleanup() { closeFrame(); }

DBaseImportWizard *TestDBaseWizard::open(ProcedureWindow *window, const QString &dbf)
{
    return openWizard<DBaseImportWizard>(window, file(dbf), QStringLiteral("DBASE-type file to import"));
}

DBaseImportWizard *TestDBaseWizard::openFoxPro(const QByteArray &table)
{
    write("FOX.DBF", table + '\x1a');
    m_script->answerMessage(QStringLiteral("Exclusive File Access Required"), MessageAnswer::Ok);
    auto *wizard = static_cast<DBaseImportWizard *>(ImportDBaseProducts());
    if (!m_frame->host.start(wizard))
        return nullptr;
    named<QLineEdit>(wizard, QStringLiteral("DBASE-type file to import"))->setText(file("FOX.DBF"));
    m_script->answerMessage(QStringLiteral("Fields Not Imported"), MessageAnswer::Ok);
    click(wizard, QStringLiteral("First"));
    return wizard;
}

// First lists the field names; the browser steps over the deleted record,
// beeps at either end and before the first record, and shows each field by
// its type.
void TestDBaseWizard::browseForwardAndBack()
{
    write("STOCK.DBF", table());
    write("STOCK.DBT", memo());
    m_script->answerMessage(QStringLiteral("Exclusive File Access Required"), MessageAnswer::Ok);
    auto *wizard = static_cast<DBaseImportWizard *>(ImportDBaseProducts());
    QVERIFY(m_frame->host.start(wizard));
    QCOMPARE(wizard->windowTitle(), QStringLiteral("Data Import Options - DBASE files - Products"));
    auto *next = named<QPushButton>(wizard, QStringLiteral("Read next record"));
    auto *previous = named<QPushButton>(wizard, QStringLiteral("Read Previous record"));
    QVERIFY(!next->isVisible() && !previous->isVisible());
    QVERIFY(!named<QPushButton>(wizard, QStringLiteral("Start"))->isEnabled());
    for (const QString &csvOnly : {QStringLiteral("View File"), QStringLiteral("Skip first record"),
                                   QStringLiteral("Double Quotation Marks (eg; \"ABC Ltd\",)")})
        QVERIFY(!named<QWidget>(wizard, csvOnly)->isVisible());
    auto *source = named<QTreeWidget>(wizard, QStringLiteral("Source File Field"));
    QCOMPARE(column(source, 1), QStringList{"Click on FIRST button"});

    m_script->answerFile(file("STOCK.DBF"));
    click(wizard, QStringLiteral("Choose a file to import from"));
    QCOMPARE(m_script->asked().last().file.title, QStringLiteral("Choose a dBASE type File"));
    click(wizard, QStringLiteral("First"));
    QCOMPARE(column(source, 1), (QStringList{"NAME", "PRICE", "BORN", "OK", "NOTES"}));
    QCOMPARE(column(source, 0), (QStringList{"1", "2", "3", "4", "5"}));
    QTRY_VERIFY(next->isVisible() && previous->isVisible());
    QVERIFY(wizard->hasMemo());

    const auto shown = [&] { return column(source, 1).value(0).trimmed(); };
    previous->click(); // before the first record
    QCOMPARE(wizard->shownRecord(), 0);
    QCOMPARE(column(source, 1).value(0), QStringLiteral("NAME"));
    QTRY_VERIFY(named<QPushButton>(wizard, QStringLiteral("First"))->hasFocus());
    next->click();
    QCOMPARE(column(source, 1), (QStringList{"Anvil       ", "   12.50", "05 Jan 2001", "T", "         1"}));
    next->click(); // the deleted record is stepped over
    QCOMPARE(wizard->shownRecord(), 3);
    QCOMPARE(shown(), QStringLiteral("Bellows"));
    previous->click();
    QCOMPARE(wizard->shownRecord(), 1);
    next->click();
    next->click();
    QCOMPARE(shown(), QStringLiteral("Crank"));
    QCOMPARE(column(source, 1).value(2), QString()); // no date
    named<QPushButton>(wizard, QStringLiteral("Start"))->setFocus();
    next->click(); // past the last record
    QCOMPARE(wizard->shownRecord(), 4);
    QTRY_VERIFY(named<QPushButton>(wizard, QStringLiteral("First"))->hasFocus());
    previous->click();
    QCOMPARE(shown(), QStringLiteral("Bellows"));
}

// A shapefile's table as an old GIS program wrote it, its field list ended
// by 0x0A, with numbers in exponent form as statistics packages write them:
// First lists its fields, and the values are imported.
void TestDBaseWizard::shapefileTableImportsItsValues()
{
    QByteArray out = tableHead(0x03, {{"NAME", 'C', 6}, {"Z", 'N', 2}, {"VAL", 'N', 13, 6}}, 2, '\n');
    out += " shp1   7 1.111049E-01";
    out += " shp2  121.234568E+003";
    write("SHAPE.DBF", out + '\x1a');
    DBaseImportWizard *wizard = open(ImportDBaseProducts(), "SHAPE.DBF");
    QVERIFY(wizard);
    QCOMPARE(column(named<QTreeWidget>(wizard, QStringLiteral("Source File Field")), 1),
             (QStringList{"NAME", "Z", "VAL"}));
    wizard->link(1, 1);
    wizard->link(2, 2); // PRICE
    wizard->link(3, 5); // COST
    named<QCheckBox>(wizard, QStringLiteral("Check for duplicate records"))->setChecked(false);
    click(wizard, QStringLiteral("Start"));
    QTRY_VERIFY(m_frame->host.windows().isEmpty());
    QCOMPARE(storedTexts(ImportTarget::Products, {PRO::Description, PRO::Price, PRO::Cost}),
             (QList<QStringList>{{"shp1", "7.00", "0.11"}, {"shp2", "12.00", "1234.57"}}));
}

// A Visual FoxPro table's fields whose binary data holds no value read here
// (a General field's OLE object, the hidden _NullFlags) are named at First,
// and neither Map by Name, a link by hand nor a saved map links them:
// nothing of them is imported.
void TestDBaseWizard::fieldsThatCannotBeReadAreNotLinked()
{
    QByteArray out
        = tableHead(0x30, {{"NAME", 'C', 4}, {"PRICE", 'N', 8, 2}, {"COST", 'G', 4}, {"_NullFlags", '0', 1}}, 1);
    out += QByteArray(" Fox    12.50\x05\0\0\0\x04", 18);
    DBaseImportWizard *wizard = openFoxPro(out);
    QVERIFY(wizard);
    QCOMPARE(m_script->asked().last().message.text,
             QStringLiteral("FOX.DBF has fields whose values cannot be read: COST (type G, General), _NullFlags "
                            "(type 0, null flags).|Their values are not imported: these fields cannot be linked."));
    click(wizard, QStringLiteral("Map by Name"));
    QCOMPARE(wizard->destRows().at(1).linkedSeq, 2); // PRICE
    QCOMPARE(wizard->destRows().at(4).linkedSeq, 0); // COST: the General field is not linked
    wizard->link(3, 5);
    wizard->link(4, 1);
    QCOMPARE(wizard->destRows().at(4).linkedSeq, 0);
    QCOMPARE(wizard->destRows().at(0).linkedSeq, 0);
    // Nor does a map saved from another table that links COST's number.
    QList<DestFieldRow> saved = BuildDestFields(importDestination(ImportTarget::Products));
    saved[0].linkedSeq = 1;
    saved[1].linkedSeq = 2;
    saved[4].linkedSeq = 3;
    QVERIFY(StoreImportMap(QStringLiteral("Products"), MapTypeDBase, file("OTHER.DBF"), QStringLiteral("Other"), saved)
            > 0);
    click(wizard, QStringLiteral("Retrieve"));
    auto *list = openedWindow<ImportMapListWindow>(m_frame->host, QStringLiteral("GetImpLayt"));
    QVERIFY(list);
    QTRY_COMPARE(list->list()->rows(), 1);
    click(list, QStringLiteral("Select"));
    QTRY_COMPARE(wizard->destRows().at(0).linkedSeq, 1);
    QCOMPARE(wizard->destRows().at(4).linkedSeq, 0);
    named<QCheckBox>(wizard, QStringLiteral("Check for duplicate records"))->setChecked(false);
    click(wizard, QStringLiteral("Start"));
    QTRY_VERIFY(m_frame->host.windows().isEmpty());
    QCOMPARE(storedTexts(ImportTarget::Products, {PRO::Description, PRO::Price, PRO::Cost}),
             (QList<QStringList>{{"Fox", "12.50", "0.00"}}));
}

// A Visual FoxPro table as other programs write it: a Varchar value shorter
// than its field (its length in its last byte, marked in _NullFlags), and
// binary fields padded with blanks. Next shows them as values, none for the
// blanks; Start stores "Bolt", and no number of the blanks.
void TestDBaseWizard::foxProValuesReadAsWritten()
{
    QByteArray out = tableHead(
        0x32, {{"NAME", 'V', 20}, {"ID", 'I', 4}, {"COST", 'Y', 8}, {"WHEN", 'T', 8}, {"_NullFlags", '0', 1}}, 1);
    out += " Bolt" + QByteArray(15, ' ') + "\x04" + QByteArray(20, ' ') + "\x01";
    DBaseImportWizard *wizard = openFoxPro(out);
    QVERIFY(wizard);
    click(wizard, QStringLiteral("Read next record"));
    auto *source = named<QTreeWidget>(wizard, QStringLiteral("Source File Field"));
    QCOMPARE(column(source, 1), (QStringList{"Bolt", "", "", "", ""}));
    wizard->link(1, 1);  // DESCRIPTION
    wizard->link(2, 2);  // PRICE
    wizard->link(3, 5);  // COST
    wizard->link(4, 27); // DATE1
    named<QCheckBox>(wizard, QStringLiteral("Check for duplicate records"))->setChecked(false);
    click(wizard, QStringLiteral("Start"));
    QTRY_VERIFY(m_frame->host.windows().isEmpty());
    QCOMPARE(storedTexts(ImportTarget::Products, {PRO::Description, PRO::Price, PRO::Cost, PRO::Date1}),
             (QList<QStringList>{{"Bolt", "0.00", "0.00", "0"}}));
}

// Map by Name after First links by the fields' names, a drag links by
// hand; Start imports every live record with its memo, and the wizard
// closes, keeping its options in [IMPORTER2].
void TestDBaseWizard::mapLinkAndImport()
{
    write("STOCK.DBF", table());
    write("STOCK.DBT", memo());
    DBaseImportWizard *wizard = open(ImportDBaseProducts(), "STOCK.DBF");
    QVERIFY(wizard);
    click(wizard, QStringLiteral("Map by Name"));
    QCOMPARE(wizard->destRows().at(1).linkedSeq, 2); // PRICE
    QCOMPARE(wizard->destRows().at(1).linkedText, QStringLiteral("PRICE"));
    QCOMPARE(wizard->destRows().at(0).linkedSeq, 0); // DESCRIPTION: no such field
    wizard->link(1, 1);
    wizard->link(3, 25); // BORN into SRPDATE
    wizard->link(5, 48); // NOTES into the memo
    auto *dest = named<QTreeWidget>(wizard, QStringLiteral("Existing Field"));
    QCOMPARE(dest->topLevelItem(47)->text(1), QStringLiteral("NOTES"));
    named<QCheckBox>(wizard, QStringLiteral("OEM to ANSI"))->setChecked(true);
    named<QCheckBox>(wizard, QStringLiteral("Check for duplicate records"))->setChecked(false);
    click(wizard, QStringLiteral("Start"));
    QTRY_VERIFY(m_frame->host.windows().isEmpty());

    const auto recs = storedRecords(ImportTarget::Products);
    QCOMPARE(recs.size(), 3);
    QCOMPARE(recs[0].text(PRO::Description), QStringLiteral("Anvil"));
    QCOMPARE(recs[0].text(PRO::Price), QStringLiteral("12.50"));
    QCOMPARE(recs[0].number(PRO::SRPDate), DayNumber::dateNumber(1, 5, 2001));
    QCOMPARE(recs[0].memo(), QStringLiteral("Heavy, black."));
    QCOMPARE(recs[1].text(PRO::Description), QStringLiteral("Bellows"));
    QCOMPARE(recs[1].memo(), QStringLiteral("0123456789").repeated(60));
    QCOMPARE(recs[2].text(PRO::Price), QStringLiteral("0.00"));
    QCOMPARE(recs[2].memo(), QString());
    const IniFile ini(importOptionsPath());
    QCOMPARE(ini.keys(u"IMPORTER2"),
             (QStringList{"DORVA_OEMtoANSI", "Glo_usercheckdupes", "Glo_dupefile", "Glo_dupefilename"}));
    QCOMPARE(ini.value(u"IMPORTER2", u"Glo_usercheckdupes"), QStringLiteral("0"));
    QVERIFY(ini.keys(u"IMPORTER").isEmpty());
}

// Only "OEM to ANSI" carries over: duplicate checking opens on with "Add
// it to the file" and the file "DUPES.TXT", whatever was stored; the
// comma-separated wizards' section is another.
void TestDBaseWizard::optionsOfEachOpening()
{
    {
        IniFile ini(importOptionsPath());
        QVERIFY(ini.setNumber(u"IMPORTER2", u"DORVA_OEMtoANSI", 1));
        QVERIFY(ini.setNumber(u"IMPORTER2", u"Glo_usercheckdupes", 0));
        QVERIFY(ini.setNumber(u"IMPORTER2", u"Glo_dupeaction", 2));
        QVERIFY(ini.setValue(u"IMPORTER2", u"Glo_dupefilename", QStringLiteral("OTHER.TXT")));
        QVERIFY(ini.setNumber(u"IMPORTER", u"DORVA_OEMtoANSI", 0));
    }
    m_script->answerMessage(QStringLiteral("Exclusive File Access Required"), MessageAnswer::Ok);
    ProcedureWindow *wizard = ImportDBaseCustomers();
    QVERIFY(m_frame->host.start(wizard));
    QCOMPARE(wizard->windowTitle(), QStringLiteral("Data Import Options - DBASE files - Customers"));
    QVERIFY(named<QCheckBox>(wizard, QStringLiteral("OEM to ANSI"))->isChecked());
    QVERIFY(named<QCheckBox>(wizard, QStringLiteral("Check for duplicate records"))->isChecked());
    QVERIFY(named<QRadioButton>(wizard, QStringLiteral("Add it to the file"))->isChecked());
    QVERIFY(named<QCheckBox>(wizard, QStringLiteral("Store duplicates in a text file"))->isEnabled());
    QCOMPARE(named<QLineEdit>(wizard, QStringLiteral("Filename"))->text(), QStringLiteral("DUPES.TXT"));
    QCOMPARE(named<QLineEdit>(wizard, QStringLiteral("Maximum records to import"))->maxLength(), 6);
    named<QCheckBox>(wizard, QStringLiteral("OEM to ANSI"))->setChecked(false);
    click(wizard, QStringLiteral("Cancel"));
    QTRY_VERIFY(m_frame->host.windows().isEmpty());
    const IniFile ini(importOptionsPath());
    QCOMPARE(ini.value(u"IMPORTER2", u"DORVA_OEMtoANSI"), QStringLiteral("0"));
    QCOMPARE(ini.value(u"IMPORTER2", u"Glo_usercheckdupes"), QStringLiteral("1"));
    QCOMPARE(ini.value(u"IMPORTER2", u"Glo_dupefilename"), QStringLiteral("DUPES.TXT"));
    QCOMPARE(ini.value(u"IMPORTER2", u"Glo_dupeaction"), QStringLiteral("2")); // read, never written
}

// A missing file and a header no table has are said; nothing is read and
// the record browser stays hidden. A file emptied before Start closes the
// wizard.
void TestDBaseWizard::tablesThatCannotBeRead()
{
    QByteArray zero = table(0x03);
    zero[10] = zero[11] = 0;
    write("ZERO.DBF", zero);
    m_script->answerMessage(QStringLiteral("Exclusive File Access Required"), MessageAnswer::Ok);
    auto *wizard = static_cast<DBaseImportWizard *>(ImportDBaseVendors());
    QVERIFY(m_frame->host.start(wizard));
    named<QLineEdit>(wizard, QStringLiteral("DBASE-type file to import"))->setText(file("ZERO.DBF"));
    m_script->answerMessage(QStringLiteral("Not a dBASE File"), MessageAnswer::Ok);
    click(wizard, QStringLiteral("First"));
    QVERIFY(m_script->asked().last().message.text.contains(QStringLiteral("record length of 0")));
    QVERIFY(!named<QPushButton>(wizard, QStringLiteral("Read next record"))->isVisible());
    QVERIFY(!named<QPushButton>(wizard, QStringLiteral("Start"))->isEnabled());

    // dBase 7: refused at First, its version named.
    QByteArray seven = table(0x03, false);
    seven[0] = char(0x8C);
    write("SEVEN.DBF", seven);
    named<QLineEdit>(wizard, QStringLiteral("DBASE-type file to import"))->setText(file("SEVEN.DBF"));
    m_script->answerMessage(QStringLiteral("Not a dBASE File"), MessageAnswer::Ok);
    click(wizard, QStringLiteral("First"));
    QCOMPARE(m_script->asked().last().message.text,
             QStringLiteral("%1 cannot be read as a dBASE table.|The dBase table is of version 0x8C (dBase 7), whose "
                            "field descriptors this program cannot read.")
                 .arg(file("SEVEN.DBF")));
    QVERIFY(!named<QPushButton>(wizard, QStringLiteral("Start"))->isEnabled());

    named<QLineEdit>(wizard, QStringLiteral("DBASE-type file to import"))->setText(file("NONE.DBF"));
    m_script->answerMessage(QStringLiteral("File Not Found!"), MessageAnswer::Cancel);
    click(wizard, QStringLiteral("First"));
    QCOMPARE(m_script->asked().last().message.buttons, int(MessageAnswer::Cancel));
    QTRY_VERIFY(named<QPushButton>(wizard, QStringLiteral("Choose a file to import from"))->hasFocus());

    write("STOCK.DBF", table());
    named<QLineEdit>(wizard, QStringLiteral("DBASE-type file to import"))->setText(file("STOCK.DBF"));
    click(wizard, QStringLiteral("First"));
    QVERIFY(wizard->hasMemo());
    write("GOOD.DBF", table(0x03, false));
    named<QLineEdit>(wizard, QStringLiteral("DBASE-type file to import"))->setText(file("GOOD.DBF"));
    click(wizard, QStringLiteral("First"));
    QVERIFY(!wizard->hasMemo()); // worked out per table: no memo file is wanted
    wizard->link(1, 1);
    write("GOOD.DBF", QByteArray());
    named<QCheckBox>(wizard, QStringLiteral("Check for duplicate records"))->setChecked(false);
    click(wizard, QStringLiteral("Start"));
    QTRY_VERIFY(m_frame->host.windows().isEmpty());
    QVERIFY(storedRecords(ImportTarget::Vendors).isEmpty());
}

void TestDBaseWizard::plantedJournalNamedNotFollowed_data()
{
    QTest::addColumn<QByteArray>("journal");
    QTest::addColumn<bool>("anotherUsers");
    QTest::addColumn<QString>("why"); // said after the journal's name
    QTest::newRow("new file in another folder")
        << QByteArray("varn file replacement 1\nDATA.DBF ..%2Fvictim%2Fthesis.txt -\n") << false << " names files";
    // Followed, it would put their table in place of the user's.
    QTest::newRow("another user's, of the pair itself")
        << QByteArray("varn file replacement 1\nDATA.DBF DATA.DBF.aaaaaa.partial DATA.DBF-old\n"
                      "DATA.DBT DATA.DBT.bbbbbb.partial -\n")
        << true << " belongs to another user";
}

// Someone left a journal beside the table that names a file in another
// folder, or that is not the user's own: First neither follows it (every
// file stays) nor reads the table, and says which journal it did not
// follow.
void TestDBaseWizard::plantedJournalNamedNotFollowed()
{
    QFETCH(QByteArray, journal);
    QFETCH(bool, anotherUsers);
    QFETCH(QString, why);
    QVERIFY(QDir(file("shared")).mkpath(".") && QDir(file("victim")).mkpath("."));
    write("shared/DATA.DBF", table());
    write("shared/DATA.DBT", memo());
    write("shared/DATA.DBF-old", "their table");
    write("shared/DATA.DBT.bbbbbb.partial", "their memo");
    write("victim/thesis.txt", "thesis");
    write("shared/DATA.DBF-replacing", journal);
    const auto user = qScopeGuard([] { FileReplacement::setUserId(std::nullopt); });
    if (anotherUsers)
        FileReplacement::setUserId(::geteuid() + 1);
    m_script->answerMessage(QStringLiteral("Exclusive File Access Required"), MessageAnswer::Ok);
    auto *wizard = static_cast<DBaseImportWizard *>(ImportDBaseProducts());
    QVERIFY(m_frame->host.start(wizard));
    named<QLineEdit>(wizard, QStringLiteral("DBASE-type file to import"))->setText(file("shared/DATA.DBF"));
    m_script->answerMessage(QString(), MessageAnswer::Ok);
    click(wizard, QStringLiteral("First"));
    VERIFY_SCRIPT(*m_script);
    const QString said = m_script->asked().last().message.text;
    QVERIFY2(said.contains(file("shared/DATA.DBF-replacing") + why), qPrintable(said));
    for (const auto &[name, bytes] : {std::pair{"victim/thesis.txt", QByteArray("thesis")},
                                      {"shared/DATA.DBF", table()},
                                      {"shared/DATA.DBF-old", QByteArray("their table")},
                                      {"shared/DATA.DBF-replacing", journal}}) {
        QFile f(file(name));
        QVERIFY2(f.open(QIODevice::ReadOnly), name);
        QCOMPARE(f.readAll(), bytes);
    }
    QVERIFY(!named<QPushButton>(wizard, QStringLiteral("Read next record"))->isVisible());
}

void TestDBaseWizard::codePageThatCannotBeReadIsSaid_data()
{
    QTest::addColumn<int>("driver");
    QTest::addColumn<QByteArray>("cpg"); // the code-page file beside the table; none when empty
    QTest::addColumn<QString>("declared");
    QTest::addColumn<QString>("overruled"); // what First says once the code-page file says CP1250
    QTest::newRow("Shift-JIS driver") << 0x13 << QByteArray() << "code page 932 (language driver 0x13)" << QString();
    QTest::newRow("Big5 in the code-page file")
        << 0x03 << QByteArray("Big5\r\n") << "\"Big5\" (in CP.cpg)"
        << "CP.DBF declares the code page of its text as \"CP1250\" (in CP.cpg), and its header as code page 1252 "
           "(language driver 0x03). It is read in Windows-1250, as its code-page file says.|To read it in "
           "Windows-1252, correct or remove CP.cpg and press First again.";
}

// A table in a code page the program cannot read is said at First, naming
// the table and what it declares, and nothing is read; one whose code page
// turns unreadable before Start closes the wizard and imports nothing. A
// code-page file that names another page than the language driver is read,
// and First says so.
void TestDBaseWizard::codePageThatCannotBeReadIsSaid()
{
    QFETCH(int, driver);
    QFETCH(QByteArray, cpg);
    QFETCH(QString, declared);
    QFETCH(QString, overruled);
    QByteArray bytes = table(0x03, false);
    bytes[29] = char(driver);
    write("CP.DBF", bytes);
    const auto declareUnreadable = [&] {
        if (cpg.isEmpty())
            QFile::remove(file("CP.cpg"));
        else
            write("CP.cpg", cpg);
    };
    declareUnreadable();
    m_script->answerMessage(QStringLiteral("Exclusive File Access Required"), MessageAnswer::Ok);
    auto *wizard = static_cast<DBaseImportWizard *>(ImportDBaseProducts());
    QVERIFY(m_frame->host.start(wizard));
    named<QLineEdit>(wizard, QStringLiteral("DBASE-type file to import"))->setText(file("CP.DBF"));
    m_script->answerMessage(QStringLiteral("Code Page Not Known"), MessageAnswer::Ok);
    click(wizard, QStringLiteral("First"));
    const QString said = m_script->asked().last().message.text;
    QVERIFY2(said.contains(QDir::toNativeSeparators(file("CP.DBF"))) && said.contains(declared), qPrintable(said));
    QVERIFY(!named<QPushButton>(wizard, QStringLiteral("Read next record"))->isVisible());
    QVERIFY(!named<QPushButton>(wizard, QStringLiteral("Start"))->isEnabled());
    QCOMPARE(column(named<QTreeWidget>(wizard, QStringLiteral("Source File Field")), 1),
             QStringList{"Click on FIRST button"});

    write("CP.cpg", "CP1250");
    if (!overruled.isEmpty())
        m_script->answerMessage(QStringLiteral("Code Page"), MessageAnswer::Ok);
    click(wizard, QStringLiteral("First"));
    QCOMPARE(column(named<QTreeWidget>(wizard, QStringLiteral("Source File Field")), 1).value(0), "NAME");
    if (!overruled.isEmpty())
        QCOMPARE(m_script->asked().last().message.text, overruled);
    wizard->link(1, 1);
    declareUnreadable();
    named<QCheckBox>(wizard, QStringLiteral("Check for duplicate records"))->setChecked(false);
    m_script->answerMessage(QStringLiteral("Code Page Not Known"), MessageAnswer::Ok);
    click(wizard, QStringLiteral("Start"));
    QTRY_VERIFY(m_frame->host.windows().isEmpty());
    QVERIFY(m_script->asked().last().message.text.contains(declared));
    QVERIFY(storedRecords(ImportTarget::Products).isEmpty());
}

void TestDBaseWizard::codePageFileThatIsNoFile_data()
{
    QTest::addColumn<QString>("planted"); // what stands under PEOPLE.CPG
    QTest::addColumn<QString>("told");    // what the message says it is
    QTest::newRow("a named pipe") << "fifo"
                                  << "is a named pipe (FIFO), not a file";
    QTest::newRow("a folder") << "folder"
                              << "is a folder, not a file";
    QTest::newRow("a link to a device") << "device"
                                        << "is a device, not a file";
}

// Whatever stands under the name of a table's code-page file is not waited
// on: a named pipe, a folder or a device there is said at First, once,
// naming it, and the wizard goes on answering.
void TestDBaseWizard::codePageFileThatIsNoFile()
{
    QFETCH(QString, planted);
    QFETCH(QString, told);
    write("PEOPLE.DBF", table(0x03, false));
    const QString cpg = file("PEOPLE.CPG");
    if (planted == "fifo")
        QCOMPARE(::mkfifo(QFile::encodeName(cpg).constData(), 0666), 0);
    else if (planted == "folder")
        QVERIFY(QDir().mkpath(cpg));
    else
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), cpg));
    m_script->answerMessage(QStringLiteral("Exclusive File Access Required"), MessageAnswer::Ok);
    auto *wizard = static_cast<DBaseImportWizard *>(ImportDBaseProducts());
    QVERIFY(m_frame->host.start(wizard));
    named<QLineEdit>(wizard, QStringLiteral("DBASE-type file to import"))->setText(file("PEOPLE.DBF"));
    m_script->answerMessage(QString(), MessageAnswer::Ok);
    click(wizard, QStringLiteral("First"));
    const QString said = m_script->asked().last().message.text;
    QVERIFY2(said.contains(cpg + QLatin1Char(' ') + told) && said.count(QStringLiteral("not a file")) == 1
                 && said.count(QStringLiteral("cannot")) == 1,
             qPrintable(said));
    QVERIFY(!named<QPushButton>(wizard, QStringLiteral("Start"))->isEnabled());
    QCOMPARE(column(named<QTreeWidget>(wizard, QStringLiteral("Source File Field")), 1),
             QStringList{"Click on FIRST button"});
}

void TestDBaseWizard::missingMemoFileIsSaidOnce_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<QString>("extension"); // of the memo file named
    QTest::newRow("dBase III") << 0x83 << "DBT";
    QTest::newRow("FoxPro") << 0xF5 << "FPT";
}

// The memo file named is the table's kind's: .DBT beside a dBase table,
// .FPT beside a FoxPro one.
void TestDBaseWizard::missingMemoFileIsSaidOnce()
{
    QFETCH(int, version);
    QFETCH(QString, extension);
    write("NOMEMO.DBF", table(quint8(version)));
    DBaseImportWizard *wizard = open(ImportDBaseProducts(), "NOMEMO.DBF");
    QVERIFY(wizard);
    wizard->link(1, 1);
    wizard->link(5, 48);
    m_script->answerMessage(QStringLiteral("DBASE Memo File Not Found!"), MessageAnswer::Ok);
    click(wizard, QStringLiteral("Start"));
    QCOMPARE(m_script->asked().last().message.text,
             QStringLiteral("The Dbase memo file (ending in .%1) has not been found!").arg(extension));
    QTRY_VERIFY(m_frame->host.windows().isEmpty());
    const auto recs = storedRecords(ImportTarget::Products);
    QCOMPARE(recs.size(), 3);
    QCOMPARE(recs[0].memo(), QString());
}

// A map saved from a dBase wizard is stored with the type "dBASE".
void TestDBaseWizard::mapIsSavedAsDBase()
{
    write("STOCK.DBF", table());
    write("STOCK.DBT", memo());
    DBaseImportWizard *wizard = open(ImportDBaseProducts(), "STOCK.DBF");
    QVERIFY(wizard);
    click(wizard, QStringLiteral("Map by Name"));
    click(wizard, QStringLiteral("Save"));
    DescriptionWindow *ask = nullptr;
    QTRY_VERIFY((ask = [&]() -> DescriptionWindow * {
        for (ProcedureWindow *w : m_frame->host.windows())
            if (w->procedureName() == QStringLiteral("GetImpDesc") && w->isOpened())
                return dynamic_cast<DescriptionWindow *>(w);
        return nullptr;
    }()));
    QTest::keyClicks(named<QLineEdit>(ask, QStringLiteral("Structure Description")), QStringLiteral("Stock"));
    click(ask, QStringLiteral("OK"));

    Record map(&impLaytDef());
    const auto storedMap = [&map] {
        StoreTable maps(&impLaytDef());
        return maps.open(workFileName(), QStringLiteral("ImpLayt")).ok() && StoreCursor(maps, -1).next(map);
    };
    QTRY_VERIFY(storedMap());
    QCOMPARE(map.text(IMPL::TYPE), QStringLiteral("dBASE"));
    QCOMPARE(map.memo(), QStringLiteral("Stock"));
}

// The Import menu and toolbar open the three wizards by these names.
void TestDBaseWizard::menuProcedures()
{
    registerImportProcedures();
    for (const QString &name : {QStringLiteral("ImportDBaseProducts"), QStringLiteral("ImportDBaseVendors"),
                                QStringLiteral("ImportDBaseCustomers")}) {
        std::unique_ptr<ProcedureWindow> w(createProcedure(name));
        QVERIFY(qobject_cast<DBaseImportWizard *>(w.get()));
        QCOMPARE(w->procedureName(), name);
    }
}

QTEST_MAIN(TestDBaseWizard)
#include "tst_dbfwizard.moc"

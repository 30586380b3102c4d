#include "exportthrough.h"
#include "portdesk/export/exportpass.h"
#include "portdesk/import/importrun.h"
#include "runtime/codepage.h"
#include "runtime/dbaseformat.h"
#include "runtime/storetable.h"
#include "support_programfolder.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

Q_DECLARE_METATYPE(ExportFormat)

// Imports and exports in the user's code pages. The tests' CMake runs this
// test in C.UTF-8 (Windows-1252 and code page 850), and again in Polish
// (1250 and 852), Russian (1251 and 866), Greek (1253 and 737), Hebrew (1255
// and 850), Arabic (1256 and 850), Lithuanian (1257 and 775) and Vietnamese
// (1258 both), saying in VARN_EXPECT_ANSI which ANSI page the locale must
// give. Each table of cases holds the rows of the
// page the run is in, and the rows that hold in every locale: what a file
// declares is read as declared wherever the program runs.
class TestLocalePages : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void csvInTheUsersPage_data();
    void csvInTheUsersPage();
    void gdalTablesReadAsDeclared_data();
    void gdalTablesReadAsDeclared();
    void exportsInTheUsersPage_data();
    void exportsInTheUsersPage();

private:
    QString file(const QString &name) const { return m_dir.filePath(name); }
    // A run over `source`: its first column or field into the description,
    // its second into the category.
    ImportOutcome import(ImportSourceKind kind, const QString &source, bool oem);
    // The description and category of every product stored, in order.
    QList<QStringList> stored() const;

    ProgramFolder m_dir;
};

namespace {

const QString Polish = QStringLiteral("Zażółć gęślą jaźń");
const QString PolishRegion = QStringLiteral("Świętokrzyskie");
const QString Russian = QStringLiteral("Привет мир");
const QByteArray Russian1251 = "\xCF\xF0\xE8\xE2\xE5\xF2 \xEC\xE8\xF0";
const QByteArray Russian866 = "\x8F\xE0\xA8\xA2\xA5\xE2 \xAC\xA8\xE0";
// Capitals whose bytes in their page happen to be UTF-8 as well: Windows-1250
// "ÓŁ", "ÓŻ" and "ĘŻ" are "ӣ", "ӯ" and "ʯ", Windows-1251 "НІ" is "Ͳ".
const QString PolishCapitals = QStringLiteral("WSPÓŁPRACA");
const QByteArray PolishCapitals1250 = "WSP\xD3\xA3PRACA";
const QString UkrainianCapitals = QStringLiteral("НІ");
const QByteArray UkrainianCapitals1251 = "\xCD\xB2";
const QString Greek = QStringLiteral("Ελληνικά");
const QString GreekCity = QStringLiteral("Θεσσαλονίκη");

// The same texts as their code pages have them (from Python's codecs).
const QByteArray Polish1250 = "Za\xBF\xF3\xB3\xE6 g\xEA\x9Cl\xB9 ja\x9F\xF1";
const QByteArray PolishRegion1250 = "\x8Cwi\xEAtokrzyskie";
const QByteArray Polish852 = "Za\xBE\xA2\x88\x86 g\xA9\x98l\xA5 ja\xAB\xE4";
const QByteArray PolishRegion852 = "\x97wi\xA9tokrzyskie";
const QByteArray Greek1253 = "\xC5\xEB\xEB\xE7\xED\xE9\xEA\xDC";
const QByteArray GreekCity1253 = "\xC8\xE5\xF3\xF3\xE1\xEB\xEF\xED\xDF\xEA\xE7";
const QByteArray Greek737 = "\x84\xA2\xA2\x9E\xA4\xA0\xA1\xE1";
// Pages whose tables need a code-page file for other programs to read them.
const QString Hebrew = QStringLiteral("שלום עולם");
const QByteArray Hebrew1255 = "\xF9\xEC\xE5\xED \xF2\xE5\xEC\xED";
const QString Arabic = QStringLiteral("مرحبا بكم");
const QByteArray Arabic1256 = "\xE3\xD1\xCD\xC8\xC7 \xC8\xDF\xE3";
const QString Vietnamese = QStringLiteral("Viê\u0323t Nam"); // as Windows-1258 writes it: the dot below apart
const QByteArray Vietnamese1258 = "Vi\xEA\xF2t Nam";
const QString Lithuanian = QStringLiteral("Ąžuolų šilas");
const QByteArray Lithuanian1257 = "\xC0\xFEuol\xF8 \xF0ilas";
const QByteArray Lithuanian775 = "\xB5\xD8uol\xD6 \xD5ilas";
const QByteArray GreekCity737 = "\x87\x9C\xA9\xA9\x98\xA2\xA6\xA4\xE5\xA1\x9E";

int ansiPage() { return CodePage::codePage(CodePage::Set::Ansi); }

QByteArray csvFile(const QByteArray &description, const QByteArray &category)
{
    return "DESCRIPTION,PCATEGORY\r\n" + description + ',' + category + "\r\n";
}

} // namespace

void TestLocalePages::initTestCase()
{
    const int expected = qEnvironmentVariableIsSet("VARN_EXPECT_ANSI")
                             ? qEnvironmentVariableIntValue("VARN_EXPECT_ANSI")
                             : CodePage::Windows1252;
    QCOMPARE(ansiPage(), expected);
    QVERIFY(m_dir.open());
}

void TestLocalePages::cleanupTestCase() { m_dir.close(); }

// Every case begins with an empty products file.
void TestLocalePages::init()
{
    const ExportMember &member = exportMember(ExportFile::Products);
    (void)StoreTable::removeTable(member.storedName(), member.def().label); // none the first time
    QVERIFY(StoreTable(&member.def()).create(member.storedName(), member.def().label).ok());
}

ImportOutcome TestLocalePages::import(ImportSourceKind kind, const QString &source, bool oem)
{
    const ImportDestination &dest = importDestination(ImportTarget::Products);
    ImportJob j;
    j.dest = &dest;
    j.source = kind;
    j.sourcePath = source;
    j.destinationName = dest.storedName();
    j.duplicatesPath = file(QStringLiteral("DUPES.TXT"));
    j.rows = BuildDestFields(dest);
    j.rows[0].linkedSeq = 1; // PRO:Description
    j.rows[3].linkedSeq = 2; // PRO:PCategory
    j.options.skipFirst = kind == ImportSourceKind::Csv;
    j.options.oemToAnsi = oem;
    j.primed = Record(dest.def);
    std::atomic_bool cancel = false;
    return runImport(j, {}, cancel);
}

QList<QStringList> TestLocalePages::stored() const
{
    const ImportDestination &d = importDestination(ImportTarget::Products);
    StoreTable table(d.def);
    QList<QStringList> out;
    if (!table.open(d.storedName(), d.def->label).ok())
        return out;
    Record r(d.def);
    for (qint64 id = 1; table.fetchRow(id, r).ok(); ++id)
        out << QStringList{r.text(PRO::Description), r.text(PRO::PCategory)};
    return out;
}

void TestLocalePages::csvInTheUsersPage_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("oem");
    QTest::addColumn<QStringList>("product");
    switch (ansiPage()) {
    case 1250:
        // As a spreadsheet on Polish Windows saves CSV.
        QTest::newRow("Windows-1250") << csvFile(Polish1250, PolishRegion1250) << false
                                      << QStringList{Polish, PolishRegion};
        QTest::newRow("code page 852, OEM to ANSI")
            << csvFile(Polish852, PolishRegion852) << true << QStringList{Polish, PolishRegion};
        QTest::newRow("Windows-1250 capitals that make UTF-8")
            << csvFile("R\xD3\xAFOWY KOC", "KSI\xCA\xAFYC") << false
            << QStringList{QStringLiteral("RÓŻOWY KOC"), QStringLiteral("KSIĘŻYC")};
        break;
    case 1251:
        QTest::newRow("Windows-1251") << csvFile(Russian1251, UkrainianCapitals1251) << false
                                      << QStringList{Russian, UkrainianCapitals};
        QTest::newRow("code page 866, OEM to ANSI")
            << csvFile(Russian866, "Plain") << true << QStringList{Russian, "Plain"};
        break;
    case 1253:
        QTest::newRow("Windows-1253") << csvFile(Greek1253, GreekCity1253) << false << QStringList{Greek, GreekCity};
        QTest::newRow("code page 737, OEM to ANSI")
            << csvFile(Greek737, GreekCity737) << true << QStringList{Greek, GreekCity};
        break;
    case 1255:
        QTest::newRow("Windows-1255") << csvFile(Hebrew1255, "Plain") << false << QStringList{Hebrew, "Plain"};
        break;
    case 1256:
        QTest::newRow("Windows-1256") << csvFile(Arabic1256, "Plain") << false << QStringList{Arabic, "Plain"};
        break;
    case 1257:
        QTest::newRow("Windows-1257") << csvFile(Lithuanian1257, "Plain") << false << QStringList{Lithuanian, "Plain"};
        QTest::newRow("code page 775, OEM to ANSI")
            << csvFile(Lithuanian775, "Plain") << true << QStringList{Lithuanian, "Plain"};
        break;
    case 1258:
        QTest::newRow("Windows-1258") << csvFile(Vietnamese1258, "Plain") << false << QStringList{Vietnamese, "Plain"};
        break;
    default:
        // Windows-1252 and code page 850, byte for byte as always.
        QTest::newRow("Windows-1250 read as Windows-1252")
            << csvFile(Polish1250, PolishRegion1250) << false
            << QStringList{QStringLiteral("Za¿ó³æ gêœl¹ jaŸñ"), QStringLiteral("Œwiêtokrzyskie")};
        QTest::newRow("code page 850, OEM to ANSI")
            << csvFile("Caf\x82 M\x81ller", "Cr\x8Ame") << true
            << QStringList{QStringLiteral("Café Müller"), QStringLiteral("Crème")};
        break;
    }
    // Unicode text in any locale.
    QTest::newRow("UTF-8") << csvFile(Polish.toUtf8(), Greek.toUtf8()) << false << QStringList{Polish, Greek};
    QTest::newRow("UTF-8 with its mark, OEM to ANSI")
        << QByteArray("\xEF\xBB\xBF") + csvFile(Greek.toUtf8(), Polish.toUtf8()) << true << QStringList{Greek, Polish};
}

// A comma-separated file without a byte order mark that is not UTF-8 is read
// in the user's ANSI page, or with "OEM to ANSI" in the OEM page.
void TestLocalePages::csvInTheUsersPage()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, oem);
    QFETCH(QStringList, product);
    QFile f(file(QStringLiteral("products.csv")));
    QVERIFY(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size());
    f.close();
    const ImportOutcome out = import(ImportSourceKind::Csv, f.fileName(), oem);
    QVERIFY2(out.errorText.isEmpty(), qPrintable(out.errorText));
    QCOMPARE(stored(), QList<QStringList>{product});
}

void TestLocalePages::gdalTablesReadAsDeclared_data()
{
    QTest::addColumn<QString>("encoding"); // ogr2ogr's layer option
    QTest::addColumn<bool>("oem");
    QTest::addColumn<QStringList>("product");
    const QStringList polish{Polish, PolishRegion};
    QTest::newRow("CP1250 in a .cpg file") << "CP1250" << false << polish;
    QTest::newRow("CP1250 in a .cpg file, OEM to ANSI") << "CP1250" << true << polish;
    QTest::newRow("language driver 200 (Windows-1250)") << "LDID/200" << false << polish;
    QTest::newRow("language driver 100 (code page 852), OEM to ANSI") << "LDID/100" << true << polish;
    QTest::newRow("UTF-8") << "UTF-8" << true << polish;
    QTest::newRow("UTF-8, values that begin with U+FEFF")
        << "UTF-8" << false << QStringList{Polish, QChar(0xFEFF) + PolishRegion};
    const QStringList greek{Greek, GreekCity};
    QTest::newRow("CP1253 in a .cpg file") << "CP1253" << false << greek;
    QTest::newRow("language driver 203 (Windows-1253)") << "LDID/203" << false << greek;
    QTest::newRow("8859-7 in a .cpg file") << "ISO-8859-7" << true << greek;
}

// Tables that GDAL's ogr2ogr wrote in a code page it names, in a .cpg file
// beside the table or by the language-driver byte, import as written
// whatever the locale and the "OEM to ANSI" option.
void TestLocalePages::gdalTablesReadAsDeclared()
{
    QFETCH(QString, encoding);
    QFETCH(bool, oem);
    QFETCH(QStringList, product);
    const QString ogr2ogr = QStandardPaths::findExecutable(QStringLiteral("ogr2ogr"));
    QVERIFY2(!ogr2ogr.isEmpty(), "ogr2ogr not found: install gdal-bin (scripts/test.sh does)");
    QTemporaryDir gdal;
    QFile csv(gdal.filePath(QStringLiteral("pl.csv")));
    QVERIFY(csv.open(QIODevice::WriteOnly));
    csv.write(QStringLiteral("DESCRIPTION,PCATEGORY\n%1,%2\n").arg(product[0], product[1]).toUtf8());
    csv.close();
    const QString table = gdal.filePath(QStringLiteral("pl.dbf"));
    QProcess p;
    p.start(ogr2ogr, {QStringLiteral("-f"), QStringLiteral("ESRI Shapefile"), QStringLiteral("-lco"),
                      QStringLiteral("ENCODING=") + encoding, table, csv.fileName()});
    QVERIFY(p.waitForFinished(60000));
    QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());

    const ImportOutcome out = import(ImportSourceKind::DBase, table, oem);
    QVERIFY2(out.errorText.isEmpty(), qPrintable(out.errorText));
    QCOMPARE(stored(), QList<QStringList>{product});
}

void TestLocalePages::exportsInTheUsersPage_data()
{
    QTest::addColumn<ExportFormat>("format");
    QTest::addColumn<bool>("oem");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");        // the text as the export holds it
    QTest::addColumn<int>("driver");              // the dBase table's language-driver byte
    QTest::addColumn<QByteArray>("codePageFile"); // beside the dBase table; empty: none
    QTest::addColumn<bool>("utf8");               // the comma-delimited file went over to UTF-8
    QString text = QStringLiteral("Café Müller"), oemText = text;
    QByteArray ansi = "Caf\xE9 M\xFCller", oem = "Caf\x82 M\x81ller";
    int ansiDriver = 0x03, oemDriver = 0x02;
    QByteArray ansiFile, oemFile;
    switch (ansiPage()) {
    case 1250:
        oemText = text = Polish;
        ansi = Polish1250;
        oem = Polish852;
        ansiDriver = 0xC8;
        oemDriver = 0x64;
        break;
    case 1251:
        oemText = text = Russian;
        ansi = Russian1251;
        oem = Russian866;
        ansiDriver = 0xC9;
        oemDriver = 0x65;
        break;
    case 1253:
        oemText = text = Greek;
        ansi = Greek1253;
        oem = Greek737;
        ansiDriver = 0xCB;
        oemDriver = 0x6A;
        break;
    // Hebrew and Arabic: OEM stays the Western page.
    case 1255:
        text = Hebrew;
        ansi = Hebrew1255;
        ansiDriver = 0x7D;
        ansiFile = "1255";
        break;
    case 1256:
        text = Arabic;
        ansi = Arabic1256;
        ansiDriver = 0x7E;
        ansiFile = "1256";
        break;
    case 1257:
        oemText = text = Lithuanian;
        ansi = Lithuanian1257;
        oem = Lithuanian775;
        ansiDriver = 0xCC;
        oemDriver = 0;
        oemFile = "775";
        break;
    case 1258: // OEM is Windows-1258 too
        oemText = text = Vietnamese;
        oem = ansi = Vietnamese1258;
        oemDriver = ansiDriver = 0;
        oemFile = ansiFile = "1258";
        break;
    default: break;
    }
    QTest::newRow("dBase IV in ANSI") << ExportFormat::DBase4 << false << text << ansi << ansiDriver << ansiFile
                                      << false;
    QTest::newRow("dBase III in OEM") << ExportFormat::DBase3 << true << oemText << oem << oemDriver << oemFile
                                      << false;
    QTest::newRow("comma-delimited in ANSI")
        << ExportFormat::Comma << false << text << ansi << 0 << QByteArray() << false;
    QTest::newRow("comma-delimited in OEM")
        << ExportFormat::Comma << true << oemText << oem << 0 << QByteArray() << false;
    // Text in the page that is valid UTF-8 throughout.
    if (ansiPage() == 1250 || ansiPage() == 1251) {
        const bool polish = ansiPage() == 1250;
        const QString capitals = polish ? PolishCapitals : UkrainianCapitals;
        const QByteArray bytes = polish ? PolishCapitals1250 : UkrainianCapitals1251;
        QTest::newRow("dBase IV in ANSI, capitals that make UTF-8")
            << ExportFormat::DBase4 << false << capitals << bytes << ansiDriver << QByteArray() << false;
        QTest::newRow("comma-delimited in ANSI, capitals that make UTF-8")
            << ExportFormat::Comma << false << capitals << bytes << 0 << QByteArray() << false;
    }
    // A letter that no page of these holds.
    const QString beyond = text + QStringLiteral(" \u0F00");
    QTest::newRow("comma-delimited, a letter beyond the page")
        << ExportFormat::Comma << false << beyond << beyond.toUtf8() << 0 << QByteArray() << true;
}

// Exports in ANSI write the user's ANSI page, marked in a dBase table by its
// language driver, and by a code-page file where other programs do not know
// the driver (or there is none); "Convert ANSI to OEM" writes the OEM page.
// GDAL reads the tables right, and each export imports back as it was.
void TestLocalePages::exportsInTheUsersPage()
{
    QFETCH(ExportFormat, format);
    QFETCH(bool, oem);
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QFETCH(int, driver);
    QFETCH(QByteArray, codePageFile);
    QFETCH(bool, utf8);
    const ExportMember &member = exportMember(ExportFile::Products);
    {
        StoreTable table(&member.def());
        QVERIFY(table.open(member.storedName(), member.def().label).ok());
        Record rec(&member.def());
        rec.setText(PRO::Description, text);
        rec.setText(PRO::PCategory, QStringLiteral("Plain"));
        QVERIFY(table.insert(rec).ok());
    }
    const bool dbase = format != ExportFormat::Comma;
    ExportJob job;
    job.file = ExportFile::Products;
    job.format = format;
    job.target = file(dbase ? member.dbaseName : member.commaName);
    job.source = member.storedName();
    job.tags = QList<bool>(member.catalogue().size(), true);
    job.dayType = QStringLiteral("mm/dd/yyyy");
    job.ansiToOem = oem;
    // The rows export to one name: none finds the code-page file of another
    // (what an export does with one is the export's own tests' concern).
    QFile::remove(ExportPass::codePageTarget(job.target));
    ExportPass pass(job);
    const Result<void, ExportError> exported = exportThrough(pass);
    QVERIFY2(exported, qPrintable(exported.text));
    QCOMPARE(pass.writesUtf8(), utf8);
    QCOMPARE(pass.losses().values, 0);

    QFile written(job.target);
    QVERIFY(written.open(QIODevice::ReadOnly));
    const QByteArray contents = written.readAll();
    QVERIFY2(contents.contains(bytes), contents.toHex(' ').constData());
    if (dbase) {
        QCOMPARE(int(quint8(contents.at(DBase::LanguageDriverOffset))), driver);
        QFile pageFile(ExportPass::codePageTarget(job.target));
        QCOMPARE(pageFile.open(QIODevice::ReadOnly) ? pageFile.readAll() : QByteArray(), codePageFile);
        QProcess ogrinfo;
        ogrinfo.start(QStringLiteral("ogrinfo"),
                      {QStringLiteral("-ro"), QStringLiteral("-al"), QStringLiteral("-q"), job.target});
        QVERIFY(ogrinfo.waitForFinished(60000));
        // Vietnamese comes back with its marks composed: the same text. GDAL
        // 3.6 drops the last letter of a 1255 or 1258 value that ends in one,
        // as these do (see the runtime's dBase tests).
        const int page = CodePage::codePage(oem ? CodePage::Set::Oem : CodePage::Set::Ansi);
        const QString shown
            = QString::fromUtf8(ogrinfo.readAllStandardOutput()).normalized(QString::NormalizationForm_C);
        QVERIFY2(ogrinfo.exitCode() == 0, ogrinfo.readAllStandardError().constData());
        QVERIFY2(shown.contains(QStringLiteral(" = ")
                                + text.normalized(QString::NormalizationForm_C).chopped(page == 1255 || page == 1258)),
                 qPrintable(shown));
    } else {
        QCOMPARE(contents.startsWith("\xEF\xBB\xBF"), utf8);
    }

    init();
    const ImportOutcome out = import(dbase ? ImportSourceKind::DBase : ImportSourceKind::Csv, job.target, oem);
    QVERIFY2(out.errorText.isEmpty(), qPrintable(out.errorText));
    QCOMPARE(stored().value(0).value(0), text);
}

QTEST_GUILESS_MAIN(TestLocalePages)
#include "tst_localepages.moc"

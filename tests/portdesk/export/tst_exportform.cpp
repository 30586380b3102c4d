#include "dialogscript.h"
#include "dictionary/dictionary.h"
#include "drainevents.h"
#include "framework/helpwindow.h"
#include "layoutcheck.h"
#include "mdiframe.h"
#include "namedcontrols.h"
#include "portdesk/core/exportfolders.h"
#include "portdesk/core/workfile.h"
#include "portdesk/export/exportform.h"
#include "portdesk/export/exportpass.h"
#include "portdesk/export/exportprogress.h"
#include "procedurewindows.h"
#include "querykit/querykit.h"
#include "runtime/daynumber.h"
#include "runtime/inifile.h"
#include "runtime/sqlitedb.h"
#include "runtime/storeconnection.h"
#include "runtime/storetable.h"
#include "stopkeys.h"

#include <sqlite3.h>
#include <sys/resource.h>

#include <cerrno>
#include <csignal>

#include <QAbstractButton>
#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>

Q_DECLARE_METATYPE(ExportFile)

namespace {

QAbstractButton *buttonNamed(QWidget *w, const QString &name)
{
    for (QAbstractButton *b : w->findChildren<QAbstractButton *>())
        if (b->accessibleName() == name)
            return b;
    return nullptr;
}

// A comma-delimited export of every field of the products file stored as
// `source` to `name` in the data folder, a file that holds "previous".
ExportJob commaJob(const QString &name, const QString &source)
{
    ExportJob job;
    job.file = ExportFile::Products;
    job.format = ExportFormat::Comma;
    job.target = dataPath() + name;
    job.source = source;
    job.tags = QList<bool>(48, true);
    job.dayType = QStringLiteral("mm/dd/yy");
    QFile old(job.target);
    if (old.open(QIODevice::WriteOnly))
        old.write("previous");
    return job;
}

} // namespace

// The export forms driven through their controls: defaults, tagging, format
// and names, options kept in DORVA.INI, Start's checks and a whole export.
class TestExportForm : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();
    void opensWithDefaults_data();
    void opensWithDefaults();
    void formatKeepsEachName();
    void oneFormAtATime();
    void tagging();
    void fileDialog();
    void nameProblems_data();
    void nameProblems();
    void targets_data();
    void targets();
    void refusedNameKeepsForm();
    void optionsKept();
    void storedDateFormat_data();
    void storedDateFormat();
    void emptyFileRefused();
    void startExports_data();
    void startExports();
    void progressOutcomes_data();
    void progressOutcomes();
    void progressStopped_data();
    void progressStopped();
    void refusedWritesReported_data();
    void refusedWritesReported();
    void lossesAskedBeforeReplacing_data();
    void lossesAskedBeforeReplacing();
    void centuriesAskedFromTheForm();
    void fieldListWriteFailuresReported();

private:
    ExportForm *open(ExportFile file);
    ProcedureWindow *windowNamed(const QString &name) const;

    QTemporaryDir m_dir;
    std::unique_ptr<MdiFrame> m_frame;
    std::unique_ptr<DialogScript> m_script;
};

void TestExportForm::initTestCase()
{
    QVERIFY(m_dir.isValid());
    setStartupFolder(m_dir.path());
    QDir().mkpath(m_dir.filePath(QStringLiteral("data")));
    setDataPath(m_dir.filePath(QStringLiteral("data")) + u'/');
    DictionaryInit();
    WorkFileInit();
    QVERIFY(WorkFileCreateTables().ok());
    SetDataFileNames();
    KV_SETQWFILEPATHS(std::nullopt, [] { return dataPath(); });

    StoreTable products(&productsDef());
    QVERIFY(products.create(Glo_productsfile.get(), QStringLiteral("Products")).ok());
    QVERIFY(products.open(Glo_productsfile.get(), QStringLiteral("Products")).ok());
    Record p(&productsDef());
    for (const char *name : {"Alpha", "Beta, \"the second\"", "Gamma"}) {
        p.clear();
        p.setRowId(0);
        p.setText(PRO::Description, QString::fromLatin1(name));
        QVERIFY(products.insert(p).ok());
    }
    StoreTable vendors(&vendorsDef());
    QVERIFY(vendors.create(Glo_vendorsfile.get(), QStringLiteral("Vendors")).ok());
    StoreTable customers(&customersDef());
    QVERIFY(customers.create(Glo_customersfile.get(), QStringLiteral("Customers")).ok());
}

void TestExportForm::init()
{
    m_frame = std::make_unique<MdiFrame>();
    QVERIFY(m_frame->showActive());
    m_script = std::make_unique<DialogScript>();
}

void TestExportForm::cleanup()
{
    m_frame->host.closeAll();
    VERIFY_SCRIPT(*m_script);
    m_script.reset();
    m_frame.reset();
}

void TestExportForm::cleanupTestCase()
{
    WorkFileKill();
    DictionaryKill();
}

ExportForm *TestExportForm::open(ExportFile file)
{
    const bool started = file == ExportFile::Products  ? ExportProductsData(m_frame->host)
                         : file == ExportFile::Vendors ? ExportVendorsData(m_frame->host)
                                                       : ExportCustomersData(m_frame->host);
    if (!started)
        return nullptr;
    return qobject_cast<ExportForm *>(windowNamed(exportMember(file).procedure));
}

ProcedureWindow *TestExportForm::windowNamed(const QString &name) const { return ::windowNamed(m_frame->host, name); }

void TestExportForm::opensWithDefaults_data()
{
    QTest::addColumn<ExportFile>("file");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("rows");
    QTest::newRow("products") << ExportFile::Products << "Export Products Data"
                              << "PRODUCTS.DBF" << 48;
    QTest::newRow("vendors") << ExportFile::Vendors << "Export Vendors Data"
                             << "VENDORS.DBF" << 31;
    QTest::newRow("customers") << ExportFile::Customers << "Export Customers Data"
                               << "CUSTOMER.DBF" << 29;
}

// A fresh form: every field listed and tagged, dBase III, the default name,
// the comma options greyed, every control named for screen readers.
void TestExportForm::opensWithDefaults()
{
    QFETCH(ExportFile, file);
    ExportForm *form = open(file);
    QVERIFY(form);
    QTEST(form->windowTitle(), "title");
    QTEST(form->findChild<QLineEdit *>()->text(), "name");
    QCOMPARE(form->format(), ExportFormat::DBase3);
    QFETCH(int, rows);
    QCOMPARE(form->tags(), QList<bool>(rows, true));
    auto *list = form->findChild<QTreeWidget *>();
    QCOMPARE(list->topLevelItemCount(), rows);
    QCOMPARE(list->topLevelItem(0)->text(2), exportMember(file).catalogue()[0].description);
    QVERIFY(!buttonNamed(form, QStringLiteral("Enclose fields in double quotation marks"))->isEnabled());
    QVERIFY(!buttonNamed(form, QStringLiteral("Insert Header Record with field names"))->isEnabled());
    QVERIFY(!buttonNamed(form, QStringLiteral("mm/dd/yy"))->isEnabled());
    QVERIFY(buttonNamed(form, QStringLiteral("Convert ANSI to OEM"))->isEnabled());
    for (QWidget *w : form->findChildren<QWidget *>())
        if (qobject_cast<QAbstractButton *>(w) || qobject_cast<QLineEdit *>(w) || qobject_cast<QTreeWidget *>(w))
            QVERIFY2(!w->accessibleName().isEmpty(), w->metaObject()->className());
    QVERIFY(!HelpWindow::pagePath(form->helpKeyword()).isEmpty());
    // Nothing is cut off, at the opening size or at the least size.
    QTRY_VERIFY(form->isVisible());
    DRAIN_EVENTS(); // the layout settles before it is measured
    QCOMPARE(cutOff(form), QString());
    form->subWindow()->resize(80, 60);
    QTRY_COMPARE(form->size(), form->minimumSize());
    DRAIN_EVENTS(); // the layout settles before it is measured
    QCOMPARE(cutOff(form), QString());
}

// The name follows the format: each kind of format keeps the name the user
// last had in it.
void TestExportForm::formatKeepsEachName()
{
    ExportForm *form = open(ExportFile::Products);
    auto *name = form->findChild<QLineEdit *>();
    name->setText(QStringLiteral("mine.dbf"));
    buttonNamed(form, QStringLiteral("Comma Delimited ASCII"))->click();
    QCOMPARE(name->text(), QStringLiteral("Products.BAS"));
    QVERIFY(buttonNamed(form, QStringLiteral("Enclose fields in double quotation marks"))->isEnabled());
    QVERIFY(buttonNamed(form, QStringLiteral("dd.mm.yyyy"))->isEnabled());
    name->setText(QStringLiteral("list.txt"));
    buttonNamed(form, QStringLiteral("dBase IV"))->click();
    QCOMPARE(name->text(), QStringLiteral("mine.dbf"));
    QVERIFY(!buttonNamed(form, QStringLiteral("Insert Header Record with field names"))->isEnabled());
    buttonNamed(form, QStringLiteral("Comma Delimited ASCII"))->click();
    QCOMPARE(name->text(), QStringLiteral("list.txt"));
}

// The forms share their field list: a second form brings the open one
// forward and leaves its tags alone.
void TestExportForm::oneFormAtATime()
{
    ExportForm *form = open(ExportFile::Products);
    buttonNamed(form, QStringLiteral("UntagAll"))->click();
    QVERIFY(!ExportVendorsData(m_frame->host));
    QVERIFY(!windowNamed(QStringLiteral("ExportVendorsData")));
    QCOMPARE(form->tags(), QList<bool>(48, false));
    QCOMPARE(m_frame->host.activeWindow(), form);
}

// Tag toggles the selected row and moves down; its caption follows the
// selected row; Untag All and Tag All reach every row.
void TestExportForm::tagging()
{
    ExportForm *form = open(ExportFile::Customers);
    auto *list = form->findChild<QTreeWidget *>();
    list->setCurrentItem(list->topLevelItem(1));
    QVERIFY(buttonNamed(form, QStringLiteral("Untag")));
    buttonNamed(form, QStringLiteral("Untag"))->click();
    QList<bool> expected(29, true);
    expected[1] = false;
    QCOMPARE(form->tags(), expected);
    QCOMPARE(list->indexOfTopLevelItem(list->currentItem()), 2);
    list->setCurrentItem(list->topLevelItem(1));
    QVERIFY(buttonNamed(form, QStringLiteral("Tag")));
    list->setCurrentItem(list->topLevelItem(28));
    buttonNamed(form, QStringLiteral("Untag"))->click();
    QCOMPARE(list->indexOfTopLevelItem(list->currentItem()), 28);
    QVERIFY(buttonNamed(form, QStringLiteral("Tag")));
    buttonNamed(form, QStringLiteral("UntagAll"))->click();
    QCOMPARE(form->tags(), QList<bool>(29, false));
    buttonNamed(form, QStringLiteral("Tag All"))->click();
    QCOMPARE(form->tags(), QList<bool>(29, true));
}

// "..." asks for a file to save to, with the format's file types; a chosen
// file becomes the name, a cancelled dialog changes nothing.
void TestExportForm::fileDialog()
{
    ExportForm *form = open(ExportFile::Products);
    buttonNamed(form, QStringLiteral("Comma Delimited ASCII"))->click();
    m_script->answerFile(QStringLiteral("/srv/exports/p.TXT"));
    buttonNamed(form, QStringLiteral("Choose a File to Export to"))->click();
    const FileRequest &asked = m_script->asked().last().file;
    QCOMPARE(asked.title, QStringLiteral("Choose a File to Export to"));
    QCOMPARE(asked.mode, FileRequest::SaveFile);
    QVERIFY(asked.filters.startsWith(u"Comma Separated *.BAS"));
    QCOMPARE(asked.start, dataPath() + QStringLiteral("Products.BAS"));
    QCOMPARE(form->targetName(), QStringLiteral("/srv/exports/p.TXT"));
    m_script->answerFile(QString());
    buttonNamed(form, QStringLiteral("Choose a File to Export to"))->click();
    QCOMPARE(form->targetName(), QStringLiteral("/srv/exports/p.TXT"));
}

void TestExportForm::nameProblems_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("problem");
    const QString ext = QStringLiteral("Invalid Filename - there must be a file extension!");
    const QString con = QStringLiteral("Invalid Filename - CON is reserved for internal use");
    QTest::newRow("blank") << "   "
                           << "beep";
    QTest::newRow("no extension") << "EXPORT" << ext;
    QTest::newRow("dot only in a folder") << "../out/EXPORT" << ext;
    QTest::newRow("con") << "con.txt" << con;
    QTest::newRow("con in a folder") << "/tmp/CON.DBF" << con;
    QTest::newRow("console") << "console.dbf"
                             << "";
    QTest::newRow("plain") << "exp.dbf"
                           << "";
    QTest::newRow("relative with extension") << "./exp.BAS"
                                             << "";
}

void TestExportForm::nameProblems()
{
    QFETCH(QString, name);
    QTEST(ExportForm::nameProblem(name), "problem");
}

void TestExportForm::targets_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("target"); // "S/" start-up folder, "D/" data path
    QTest::newRow("plain, leading blanks") << "  exp.dbf"
                                           << "D/exp.dbf";
    QTest::newRow("sub-folder of the data path") << "sub/exp.dbf"
                                                 << "D/sub/exp.dbf";
    QTest::newRow("absolute") << "/var/tmp/exp.dbf"
                              << "/var/tmp/exp.dbf";
    QTest::newRow("dot") << "./exp.dbf"
                         << "S/exp.dbf";
    QTest::newRow("dot dot") << "../exp.dbf"
                             << "S/../exp.dbf";
}

// Where an export name leads: absolute as given, "./" and "../" from the
// start-up folder, anything else into the data path.
void TestExportForm::targets()
{
    QFETCH(QString, name);
    QFETCH(QString, target);
    // Only the leading marker is replaced: a folder name may hold "S/" or "D/".
    if (target.startsWith(QStringLiteral("S/")))
        target = startupFolder() + u'/' + target.mid(2);
    else if (target.startsWith(QStringLiteral("D/")))
        target = dataPath() + target.mid(2);
    QCOMPARE(ExportForm::resolveTarget(name), QDir::cleanPath(target));
}

// A refused name leaves the form open with the focus in the name.
void TestExportForm::refusedNameKeepsForm()
{
    ExportForm *form = open(ExportFile::Products);
    form->findChild<QLineEdit *>()->setText(QStringLiteral("con.txt"));
    m_script->answerMessage(QString(), MessageAnswer::Ok);
    buttonNamed(form, QStringLiteral("Start"))->click();
    QCOMPARE(m_script->asked().last().text, QStringLiteral("Invalid Filename - CON is reserved for internal use"));
    QVERIFY(windowNamed(QStringLiteral("ExportProductsData")));
    QVERIFY(!windowNamed(QStringLiteral("KV_QWPREACTION")));
}

// Options come from DORVA.INI's EXPFORM1 and go back at closing, the query
// key always blank.
void TestExportForm::optionsKept()
{
    IniFile ini(QDir(startupFolder()).filePath(QStringLiteral("DORVA.INI")));
    QVERIFY(ini.setValue(u"EXPFORM1", u"Glo_commas", QStringLiteral("0")));
    QVERIFY(ini.setValue(u"EXPFORM1", u"DORVA_ANSItoOEM", QStringLiteral("1")));
    QVERIFY(ini.setValue(u"EXPFORM1", u"Glo_daytype", QStringLiteral("dd.mm.yy")));
    QVERIFY(ini.setValue(u"EXPFORM1", u"Glo_dorvaquery", QStringLiteral("old")));
    ExportForm *form = open(ExportFile::Vendors);
    QVERIFY(!buttonNamed(form, QStringLiteral("Enclose fields in double quotation marks"))->isChecked());
    QVERIFY(buttonNamed(form, QStringLiteral("Insert Header Record with field names"))->isChecked());
    QVERIFY(buttonNamed(form, QStringLiteral("Convert ANSI to OEM"))->isChecked());
    QVERIFY(buttonNamed(form, QStringLiteral("dd.mm.yy"))->isChecked());
    buttonNamed(form, QStringLiteral("Comma Delimited ASCII"))->click();
    buttonNamed(form, QStringLiteral("dd/mm/yyyy"))->click();
    buttonNamed(form, QStringLiteral("Insert Header Record with field names"))->click();
    buttonNamed(form, QStringLiteral("Cancel"))->click();
    QTRY_VERIFY(!windowNamed(QStringLiteral("ExportVendorsData")));
    QStringList keys = ini.keys(u"EXPFORM1");
    keys.sort();
    QCOMPARE(keys, QStringList({"DORVA_ANSItoOEM", "Glo_commas", "Glo_daytype", "Glo_dorvaquery", "Glo_headerRec"}));
    QCOMPARE(ini.value(u"EXPFORM1", u"Glo_commas"), QStringLiteral("0"));
    QCOMPARE(ini.value(u"EXPFORM1", u"Glo_headerRec"), QStringLiteral("0"));
    QCOMPARE(ini.value(u"EXPFORM1", u"DORVA_ANSItoOEM"), QStringLiteral("1"));
    QCOMPARE(ini.value(u"EXPFORM1", u"Glo_daytype"), QStringLiteral("dd/mm/yyyy"));
    QCOMPARE(ini.value(u"EXPFORM1", u"Glo_dorvaquery", QStringLiteral("missing")), QString());
    QVERIFY(ini.removeSection(u"EXPFORM1"));
}

void TestExportForm::storedDateFormat_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("written");
    QTest::newRow("one of the six") << "dd.mm.yyyy"
                                    << "dd.mm.yyyy"
                                    << "\"25.12.1999\"";
    QTest::newRow("none of the six") << "yyyy-mm-dd"
                                     << "mm/dd/yy"
                                     << "\"12/25/99\"";
    QTest::newRow("blank") << ""
                           << "mm/dd/yy"
                           << "\"12/25/99\"";
}

// The date format in DORVA.INI is shown chosen when the form opens, and the
// dates are written with it; one the form does not know (a hand-edited file)
// gives way to the default rather than writing every date empty.
void TestExportForm::storedDateFormat()
{
    QFETCH(QString, stored);
    QFETCH(QString, chosen);
    QFETCH(QString, written);
    const QString before = dataPath();
    const auto restore = qScopeGuard([&] {
        setDataPath(before);
        SetDataFileNames();
    });
    const QString folder = m_dir.filePath(QStringLiteral("dated/"));
    if (!QFileInfo::exists(folder)) {
        QVERIFY(QDir().mkpath(folder));
        StoreTable products(&productsDef());
        QVERIFY(products.create(folder + QStringLiteral("Products"), QStringLiteral("Products")).ok());
        QVERIFY(products.open(folder + QStringLiteral("Products"), QStringLiteral("Products")).ok());
        Record p(&productsDef());
        p.setText(PRO::Description, QStringLiteral("Lamp"));
        p.setNumber(PRO::SRPDate, DayNumber::fromQDate(QDate(1999, 12, 25)));
        QVERIFY(products.insert(p).ok());
    }
    setDataPath(folder);
    SetDataFileNames();
    IniFile ini(QDir(startupFolder()).filePath(QStringLiteral("DORVA.INI")));
    QVERIFY(ini.setValue(u"EXPFORM1", u"Glo_daytype", stored));
    ExportForm *form = open(ExportFile::Products);
    QVERIFY(form);
    buttonNamed(form, QStringLiteral("Comma Delimited ASCII"))->click();
    QVERIFY(buttonNamed(form, chosen)->isChecked());
    form->findChild<QLineEdit *>()->setText(QStringLiteral("lamps.BAS"));
    const QString target = ExportForm::resolveTarget(form->targetName());
    QFile::remove(target);
    buttonNamed(form, QStringLiteral("Start"))->click();
    ProcedureWindow *options = nullptr;
    QTRY_VERIFY((options = windowNamed(QStringLiteral("KV_QWPREACTION"))));
    options->requestClose();
    QTRY_VERIFY(!windowNamed(QStringLiteral("ExportProductsData")));
    QFile csv(target);
    QVERIFY(csv.open(QIODevice::ReadOnly));
    const QByteArray text = csv.readAll();
    QVERIFY2(text.contains(written.toLatin1()), text.constData());
    QCOMPARE(ini.value(u"EXPFORM1", u"Glo_daytype"), chosen);
    QVERIFY(ini.removeSection(u"EXPFORM1"));
}

// An empty data file: the message with its single Abort button, then the
// form closes and nothing is written.
void TestExportForm::emptyFileRefused()
{
    ExportForm *form = open(ExportFile::Vendors);
    m_script->answerMessage(QStringLiteral("No Records Available for Export!"), MessageAnswer::Abort);
    buttonNamed(form, QStringLiteral("Start"))->click();
    QTRY_VERIFY(!windowNamed(QStringLiteral("ExportVendorsData")));
    const MessageRequest &asked = m_script->asked().last().message;
    QCOMPARE(asked.text, QStringLiteral("File: Vendors has no records in it.|Export Cancelled."));
    QCOMPARE(asked.buttons, int(MessageAnswer::Abort));
    QVERIFY(!QFile::exists(dataPath() + QStringLiteral("VENDORS.DBF")));
}

void TestExportForm::startExports_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("process");
    QTest::newRow("dbase IV") << "dBase IV"
                              << ""
                              << "EXPDB4";
    QTest::newRow("comma") << "Comma Delimited ASCII"
                           << "exp.BAS"
                           << "EXPASCII";
}

// Start: the query options (closed without a choice: every record), the
// progress window of the format's process, the file in the data path, and
// the form closes.
void TestExportForm::startExports()
{
    QFETCH(QString, format);
    QFETCH(QString, name);
    QFETCH(QString, process);
    ExportForm *form = open(ExportFile::Products);
    buttonNamed(form, format)->click();
    QAbstractButton *header = buttonNamed(form, QStringLiteral("Insert Header Record with field names"));
    if (!header->isChecked())
        header->click();
    if (!name.isEmpty())
        form->findChild<QLineEdit *>()->setText(name);
    const QString target = ExportForm::resolveTarget(form->targetName());
    QFile::remove(target);
    buttonNamed(form, QStringLiteral("Start"))->click();
    ProcedureWindow *options = nullptr;
    QTRY_VERIFY((options = windowNamed(QStringLiteral("KV_QWPREACTION"))));
    QVERIFY(!form->isEnabled() || !form->subWindow()->isEnabled());
    options->requestClose();
    QTRY_VERIFY(!windowNamed(QStringLiteral("ExportProductsData")));
    QVERIFY(!windowNamed(process));
    QVERIFY(QFile::exists(target));
    // The next start looks there for what a killed export left.
    QCOMPARE(portdesk::exportFolders().value(0), QFileInfo(target).absolutePath());
    QFile f(target);
    QVERIFY(f.open(QIODevice::ReadOnly));
    if (name.isEmpty())
        QCOMPARE(quint8(f.read(1).at(0)), quint8(0x8B));
    else
        QCOMPARE(f.readAll().count('\n'), 4); // header and three records
}

void TestExportForm::progressOutcomes_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<bool>("cancel");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("response");
    QTest::newRow("completed") << "" << false << "" << int(ResponseCompleted);
    QTest::newRow("cancelled") << "" << true << "" << int(ResponseCancelled);
    QTest::newRow("no records") << "PRO:Description = 'none'" << false << "No Records" << int(ResponseCancelled);
}

// The progress window runs the pass on its worker and ends with the run's
// response: only a completed run replaces the previous target.
void TestExportForm::progressOutcomes()
{
    QFETCH(QString, query);
    QFETCH(bool, cancel);
    QFETCH(QString, message);
    ExportJob job = commaJob(QStringLiteral("progress.txt"), Glo_productsfile.get());
    job.query = query;
    auto pass = std::make_shared<ExportPass>(job);
    QVERIFY(pass->create());
    if (cancel)
        pass->cancel();
    if (!message.isEmpty())
        m_script->answerMessage(message, MessageAnswer::Ok);
    std::optional<int> response;
    m_frame->host.call(nullptr, new ExportProgressWindow(QStringLiteral("EXPASCII"), pass),
                       [&](const WindowResult &r) { response = r.response; });
    QTRY_VERIFY(response.has_value());
    QTEST(*response, "response");
    QFile f(job.target);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    if (*response == ResponseCompleted)
        QVERIFY(bytes.startsWith("\"DESCRIPTION\",\"PRICE\""));
    else
        QCOMPARE(bytes, QByteArray("previous"));
    QCOMPARE(QDir(dataPath()).entryList({QStringLiteral("progress.txt.*")}, QDir::Files), QStringList());
}

void TestExportForm::progressStopped_data() { addStopRows(); }

// Cancel, or Esc on it or on the window, while the run waits for the
// products that another program is writing: the run ends cancelled and the
// previous export file stays.
void TestExportForm::progressStopped()
{
    QFETCH(StopBy, stopBy);
    const ExportJob job = commaJob(QStringLiteral("stopped.txt"), Glo_productsfile.get());
    auto pass = std::make_shared<ExportPass>(job);
    QVERIFY(pass->create());
    sqlite3 *other = nullptr;
    QCOMPARE(sqlite3_open(QFile::encodeName(StoreTable::resolvedPath(job.source)).constData(), &other), SQLITE_OK);
    const auto closeOther = qScopeGuard([&] { sqlite3_close(other); });
    QCOMPARE(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    std::optional<int> response;
    QPointer<ExportProgressWindow> w = new ExportProgressWindow(QStringLiteral("EXPASCII"), pass);
    m_frame->host.call(nullptr, w, [&](const WindowResult &r) { response = r.response; });
    QVERIFY(w && w->isRunning());
    askToStop(stopBy, named<QAbstractButton>(w, QStringLiteral("Cancel")), w);
    QCOMPARE(sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
    QTRY_VERIFY(response.has_value());
    QCOMPARE(*response, int(ResponseCancelled));
    QFile f(job.target);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("previous"));
    QCOMPARE(QDir(dataPath()).entryList({QStringLiteral("stopped.txt.*")}, QDir::Files), QStringList());
}

void TestExportForm::refusedWritesReported_data()
{
    QTest::addColumn<int>("records");
    QTest::addColumn<bool>("whileWriting");
    QTest::addColumn<int>("room"); // bytes the file may hold
    // The lines go out in pieces of several kilobytes: a few records are
    // refused only when the rest is written out before the replacement.
    QTest::newRow("refused while the records are written") << 400 << true << 0;
    QTest::newRow("refused when the rest is written out") << 3 << false << 0;
    // A piece the system takes in part, as a disk that fills up does: the
    // message still gives the system's reason.
    QTest::newRow("taken in part while the records are written") << 400 << true << 6000;
    QTest::newRow("taken in part when the rest is written out") << 3 << false << 100;
}

// An output that refuses bytes (files may not grow at all) ends the comma-
// delimited export with one message naming the export file and the reason,
// no other message and no success: the previous export file stays as it
// was and no temporary file is left.
void TestExportForm::refusedWritesReported()
{
    QFETCH(int, records);
    QFETCH(bool, whileWriting);
    QFETCH(int, room);
    const QString source = dataPath() + QStringLiteral("Refused%1").arg(records);
    {
        StoreTable products(&productsDef());
        QVERIFY(products.create(source, QStringLiteral("Products")).ok());
        QVERIFY(products.open(source, QStringLiteral("Products")).ok());
        Record p(&productsDef());
        for (int i = 0; i < records; ++i) {
            p.clear();
            p.setRowId(0);
            p.setText(PRO::Description, QStringLiteral("A product with a long enough name, number %1").arg(i));
            QVERIFY(products.insert(p).ok());
        }
    }
    const ExportJob job = commaJob(QStringLiteral("refused.txt"), source);
    auto pass = std::make_shared<ExportPass>(job);
    QVERIFY(pass->create());

    // From here until the message, a write that makes a regular file grow
    // fails (EFBIG) instead of ending the process (test output sent to a
    // file meanwhile is lost too).
    rlimit before{};
    QVERIFY(::getrlimit(RLIMIT_FSIZE, &before) == 0);
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    bool limited = false;
    const auto unlimit = [&] {
        if (limited)
            ::setrlimit(RLIMIT_FSIZE, &before);
        limited = false;
    };
    const auto restore = qScopeGuard([&] {
        unlimit();
        std::signal(SIGXFSZ, previousHandler);
    });
    const rlimit limit{rlim_t(room), before.rlim_max};
    QVERIFY(::setrlimit(RLIMIT_FSIZE, &limit) == 0);
    limited = true;

    m_script->answerMessage(QString(), MessageAnswer::Ok, unlimit);
    std::optional<int> response;
    m_frame->host.call(nullptr, new ExportProgressWindow(QStringLiteral("EXPASCII"), pass),
                       [&](const WindowResult &r) { response = r.response; });
    QTRY_VERIFY(response.has_value());
    unlimit();
    QCOMPARE(*response, int(ResponseCancelled));
    const QString reason = qt_error_string(EFBIG);
    const QString expected = whileWriting ? QStringLiteral("ERROR Adding to %1: %2").arg(job.target, reason)
                                          : QStringLiteral("%1 (%2)").arg(reason, job.target);
    QCOMPARE(m_script->asked().size(), 1);
    QCOMPARE(m_script->asked().first().title, QString());
    QCOMPARE(m_script->asked().first().text, expected);
    QFile f(job.target);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("previous"));
    QCOMPARE(QDir(dataPath()).entryList({QStringLiteral("refused.txt*")}, QDir::Files), QStringList{"refused.txt"});
}

namespace {

const QString greek = QStringLiteral("\u03A9\u03BC\u03AD\u03B3\u03B1 \u0142\u015B \u20AC \u2019q\u2019 \U0001F600");
const QString polish = QStringLiteral("Za\u017C\u00F3\u0142\u0107 g\u0119\u015Bl\u0105 ja\u017A\u0144 \u2013 "
                                      "\u201Ccudzys\u0142\u00F3w\u201D");

// A products file in the data folder named for what it holds: "Unicode",
// texts no code page holds in its second product; "Centuries", products
// dated 15 Mar 1850 and 31 Dec 2150 and one of 2024; "Unreadable", a price
// typed in the sqlite3 shell with a decimal comma in its second product;
// "All unreadable", such prices in all three; "Centuries unreadable", the
// dated products with such a price in the second; "Day N", day number N
// (1 is 29 December 1800) set in the sqlite3 shell as the second's date. Its
// stored name.
QString lossesSource(const QString &kind)
{
    const QString source = dataPath() + QString(kind).remove(u' ');
    if (QFileInfo::exists(source + QStringLiteral(".tps")))
        return source;
    StoreTable products(&productsDef());
    if (!products.create(source, QStringLiteral("Products")).ok()
        || !products.open(source, QStringLiteral("Products")).ok())
        return QString();
    const QList<std::pair<QString, QDate>> rows
        = kind == u"Unicode" ? QList<std::pair<QString, QDate>>{{QStringLiteral("Plain"), {}}, {greek, {}}}
          : kind.startsWith(u"Centuries")
              ? QList<std::pair<QString, QDate>>{{QStringLiteral("Old lamp"), QDate(1850, 3, 15)},
                                                 {QStringLiteral("Desk"), QDate(2024, 3, 7)},
                                                 {QStringLiteral("Future lamp"), QDate(2150, 12, 31)}}
              : QList<std::pair<QString, QDate>>{{QStringLiteral("Apple"), {}},
                                                 {QStringLiteral("Pear"), {}},
                                                 {QStringLiteral("Plum"), {}}};
    Record p(&productsDef());
    for (const auto &[name, date] : rows) {
        p.clear();
        p.setRowId(0);
        p.setText(PRO::Description, name);
        p.setText(PRO::ExtendDesc, name == greek ? polish : QString());
        p.setMemo(name == greek ? polish : QString());
        p.setNumber(PRO::Date1, date.isValid() ? DayNumber::fromQDate(date) : 0);
        if (!products.insert(p).ok())
            return QString();
    }
    if (kind.contains(u"Unreadable")) {
        SqliteDb db;
        const QByteArray which = kind.startsWith(u"All")         ? ""
                                 : kind.startsWith(u"Centuries") ? " WHERE Description = 'Desk'"
                                                                 : " WHERE Description = 'Pear'";
        if (db.open(StoreTable::resolvedPath(source), false) != SQLITE_OK
            || db.exec("UPDATE Products SET Price = '12,50'" + which) != SQLITE_OK)
            return QString();
    }
    if (kind.startsWith(u"Day ")) {
        SqliteDb db;
        if (db.open(StoreTable::resolvedPath(source), false) != SQLITE_OK
            || db.exec("UPDATE Products SET Date1 = " + kind.mid(4).toLatin1() + " WHERE Description = 'Pear'")
                   != SQLITE_OK)
            return QString();
    }
    return source;
}

} // namespace

void TestExportForm::lossesAskedBeforeReplacing_data()
{
    QTest::addColumn<QString>("source"); // see lossesSource()
    QTest::addColumn<int>("format");     // ExportFormat
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<int>("answer"); // MessageAnswer, to the first
    QTest::addColumn<int>("response");
    QTest::addColumn<QStringList>("says");   // in the first message's text
    QTest::addColumn<QByteArray>("written"); // in the export file when it replaced the previous one
    const QString characters = QStringLiteral("3 values in 1 record hold characters that a dBase file in the ANSI "
                                              "character set cannot hold; each was written as \"?\". The first is "
                                              "record 2: \"%1\".")
                                   .arg(greek);
    const QString unreadable = QStringLiteral("Error: (File System Error (record 2 not readable: Price holds '12,50', "
                                              "which is no number of 2 places)) attempting to access a record from "
                                              "the Products file.|The export holds every record that can be read.");
    const int start = QDate::currentDate().year() - 79;
    const QString centuries = QStringLiteral("2 dates in 2 records lie outside the years %1 to %2, in which a "
                                             "two-digit year is read back, so the date format \"mm/dd/yy\" writes "
                                             "them as dates of another century. The first is record 1: \"Old "
                                             "lamp\", dated 15 Mar 1850, written as \"03/15/50\".")
                                  .arg(start)
                                  .arg(start + 99);
    const int yes = int(MessageAnswer::Yes), no = int(MessageAnswer::No), ok = int(MessageAnswer::Ok);
    const int completed = int(ResponseCompleted), cancelled = int(ResponseCancelled);
    const int dbase3 = int(ExportFormat::DBase3), dbase4 = int(ExportFormat::DBase4), comma = int(ExportFormat::Comma);
    QTest::newRow("characters, dBase IV, kept") << "Unicode" << dbase4 << QStringList{"Characters Not Exported"} << yes
                                                << completed << QStringList{characters} << QByteArray("????? ?? \x80");
    QTest::newRow("characters, dBase III, not kept") << "Unicode" << dbase3 << QStringList{"Characters Not Exported"}
                                                     << no << cancelled << QStringList{characters} << QByteArray();
    QTest::newRow("characters, comma delimited, all kept as UTF-8")
        << "Unicode" << comma << QStringList{"Export Written as UTF-8"} << ok << completed
        << QStringList{QStringLiteral("unicode.out")} << greek.toUtf8();
    QTest::newRow("two-digit years, not kept") << "Centuries" << comma << QStringList{"Dates Change Century"} << no
                                               << cancelled << QStringList{centuries} << QByteArray();
    QTest::newRow("two-digit years, kept")
        << "Centuries" << comma << QStringList{"Dates Change Century"} << yes << completed << QStringList{centuries}
        << QByteArray("\"Old lamp\",0.00,\"\",\"\",0.00,");
    QTest::newRow("two-digit years and an unreadable record, asked once")
        << "Centuries Unreadable" << comma << QStringList{"Export Incomplete"} << yes << completed
        << QStringList{centuries + QStringLiteral("||") + unreadable, QStringLiteral("||Keep this export? (No leaves ")}
        << QByteArray("\"Future lamp\"");
    // A day number outside the dates written is named as a date.
    const auto unwritten = [](const char *date) {
        return QStringLiteral("1 date in 1 record lies outside the dates from 1 January 1801 to 31 December 9999 "
                              "that the program reads and writes; it was written as an empty date. The first is "
                              "record 2: \"Pear\", dated %1.")
            .arg(QLatin1String(date));
    };
    QTest::newRow("29 December 1800, dBase III, not kept")
        << "Day 1" << dbase3 << QStringList{"Dates Not Exported"} << no << cancelled
        << QStringList{unwritten("29 December 1800")} << QByteArray();
    QTest::newRow("29 December 1800, comma delimited, kept")
        << "Day 1" << comma << QStringList{"Dates Not Exported"} << yes << completed
        << QStringList{unwritten("29 December 1800")} << QByteArray("\"Pear\",0.00,");
    QTest::newRow("31 December 1 BC, dBase IV, kept")
        << "Day -657433" << dbase4 << QStringList{"Dates Not Exported"} << yes << completed
        << QStringList{unwritten("31 December 1 BC")} << QByteArray("Pear");
    QTest::newRow("1 January 10000, comma delimited, kept")
        << "Day 2994627" << comma << QStringList{"Dates Not Exported"} << yes << completed
        << QStringList{unwritten("1 January 10000")} << QByteArray("\"Pear\",0.00,");
    for (const auto &[name, format] :
         {std::pair{"dBase III", dbase3}, {"dBase IV", dbase4}, {"comma delimited", comma}}) {
        QTest::addRow("unreadable record, %s, kept", name)
            << "Unreadable" << format << QStringList{"Record Retrieval Error"} << yes << completed
            << QStringList{unreadable} << QByteArray("Plum");
        QTest::addRow("unreadable record, %s, not kept", name)
            << "Unreadable" << format << QStringList{"Record Retrieval Error"} << no << cancelled
            << QStringList{unreadable} << QByteArray();
        QTest::addRow("no record readable, %s", name)
            << "All Unreadable" << format << QStringList{"Record Retrieval Error", "No Records"} << ok << cancelled
            << QStringList{QStringLiteral("records 2 and 3 are not readable either")} << QByteArray();
    }
}

// An export that cannot keep every value or record as stored asks once,
// before it replaces the previous file, saying what and where: characters
// a dBase file cannot hold, dates whose two-digit year reads back in
// another century, day numbers outside the dates written, records that
// cannot be read (passed over, the others exported). No leaves the previous file and its memo file as they were.
// The comma-delimited export keeps every character as UTF-8 and says so at
// its end.
void TestExportForm::lossesAskedBeforeReplacing()
{
    QFETCH(QString, source);
    QFETCH(int, format);
    QFETCH(QStringList, titles);
    QFETCH(int, answer);
    QFETCH(QStringList, says);
    QFETCH(QByteArray, written);
    ExportJob job = commaJob(QStringLiteral("unicode.out"), lossesSource(source));
    QVERIFY(!job.source.isEmpty());
    job.format = ExportFormat(format);
    const QString memo = ExportPass::memoTarget(job.target);
    QFile oldMemo(memo);
    QVERIFY(oldMemo.open(QIODevice::WriteOnly));
    oldMemo.write("previous memo");
    oldMemo.close();
    auto pass = std::make_shared<ExportPass>(job);
    QVERIFY(pass->create());
    m_script->answerMessage(titles.first(), MessageAnswer(answer));
    for (const QString &title : titles.mid(1))
        m_script->answerMessage(title, MessageAnswer::Ok);
    std::optional<int> response;
    m_frame->host.call(nullptr, new ExportProgressWindow(exportMember(ExportFile::Products).process(job.format), pass),
                       [&](const WindowResult &r) { response = r.response; });
    QTRY_VERIFY(response.has_value());
    QTEST(*response, "response");
    VERIFY_SCRIPT(*m_script);
    const QString text = m_script->asked().first().text;
    for (const QString &said : says)
        QVERIFY2(text.contains(said), qPrintable(text));
    QFile f(job.target);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    QFile m(memo);
    QVERIFY(m.open(QIODevice::ReadOnly));
    if (written.isEmpty()) {
        QCOMPARE(bytes, QByteArray("previous"));
        QCOMPARE(m.readAll(), QByteArray("previous memo"));
    } else {
        QVERIFY2(bytes.contains(written), bytes.left(200).constData());
        if (source.contains(u"Unreadable")) // left out
            QVERIFY(!bytes.contains(source.startsWith(u"Centuries") ? "Desk" : "Pear"));
        if (job.format != ExportFormat::Comma)
            QCOMPARE(quint8(bytes.at(0)), quint8(job.format == ExportFormat::DBase4 ? 0x8B : 0x83));
        if (source.startsWith(u"Centuries"))
            QVERIFY(bytes.contains("\"12/31/50\""));
    }
    QCOMPARE(QDir(dataPath()).entryList({QStringLiteral("unicode.*.partial")}, QDir::Files), QStringList());
}

// As the user does it: products dated 15 Mar 1850 and 31 Dec 2150 exported
// from the form as Comma Delimited ASCII with the date option mm/dd/yy
// would read back as 1950: Start asks before anything is replaced, and No
// keeps the previous file.
void TestExportForm::centuriesAskedFromTheForm()
{
    const QString before = dataPath();
    const auto restore = qScopeGuard([&] {
        setDataPath(before);
        SetDataFileNames();
    });
    QVERIFY(QDir().mkpath(m_dir.filePath(QStringLiteral("centuries"))));
    setDataPath(m_dir.filePath(QStringLiteral("centuries")) + u'/');
    SetDataFileNames();
    {
        StoreTable products(&productsDef());
        QVERIFY(products.create(Glo_productsfile.get(), QStringLiteral("Products")).ok());
        QVERIFY(products.open(Glo_productsfile.get(), QStringLiteral("Products")).ok());
        Record p(&productsDef());
        for (const auto &[name, date] :
             {std::pair{"Old lamp", QDate(1850, 3, 15)}, {"Future lamp", QDate(2150, 12, 31)}}) {
            p.clear();
            p.setRowId(0);
            p.setText(PRO::Description, QString::fromLatin1(name));
            p.setNumber(PRO::SRPDate, DayNumber::fromQDate(date));
            QVERIFY(products.insert(p).ok());
        }
    }
    ExportForm *form = open(ExportFile::Products);
    QVERIFY(form);
    buttonNamed(form, QStringLiteral("Comma Delimited ASCII"))->click();
    buttonNamed(form, QStringLiteral("mm/dd/yy"))->click();
    form->findChild<QLineEdit *>()->setText(QStringLiteral("lamps.BAS"));
    const QString target = ExportForm::resolveTarget(form->targetName());
    QFile old(target);
    QVERIFY(old.open(QIODevice::WriteOnly) && old.write("previous") == 8);
    old.close();
    m_script->answerMessage(QStringLiteral("Dates Change Century"), MessageAnswer::No);
    buttonNamed(form, QStringLiteral("Start"))->click();
    ProcedureWindow *options = nullptr;
    QTRY_VERIFY((options = windowNamed(QStringLiteral("KV_QWPREACTION"))));
    options->requestClose();
    QTRY_VERIFY(!windowNamed(QStringLiteral("ExportProductsData")));
    VERIFY_SCRIPT(*m_script);
    QVERIFY2(m_script->asked().first().text.contains(QStringLiteral("The first is record 1: \"Old lamp\", dated 15 "
                                                                    "Mar 1850, written as \"03/15/50\".")),
             qPrintable(m_script->asked().first().text));
    QVERIFY(old.open(QIODevice::ReadOnly));
    QCOMPARE(old.readAll(), QByteArray("previous"));
}

// A write of the field list that the store refuses (here its commit) is
// reported as the forms report failed writes; the list shows what is stored,
// and the user may try again.
void TestExportForm::fieldListWriteFailuresReported()
{
    ExportForm *form = open(ExportFile::Customers);
    QVERIFY(form);
    std::shared_ptr<StoreConnection> conn
        = StoreConnection::get(exportselsAccess->table().path(), false).valueOr(nullptr);
    QVERIFY(conn);
    bool refuse = true;
    sqlite3_commit_hook(
        conn->db().handle(), [](void *p) -> int { return *static_cast<bool *>(p) ? 1 : 0; }, &refuse);
    m_script->answerMessage(QStringLiteral("Record Update Error"), MessageAnswer::Yes)
        .answerMessage(QStringLiteral("Record Update Error"), MessageAnswer::No);
    buttonNamed(form, QStringLiteral("UntagAll"))->click();
    QCOMPARE(form->tags(), QList<bool>(29, true)); // nothing was stored
    auto *list = form->findChild<QTreeWidget *>();
    QCOMPARE(list->topLevelItem(0)->text(0), QStringLiteral("1"));
    // Tried again once the store takes writes again: stored.
    m_script->answerMessage(QStringLiteral("Record Update Error"), MessageAnswer::Yes, [&] { refuse = false; });
    refuse = true;
    buttonNamed(form, QStringLiteral("UntagAll"))->click();
    QCOMPARE(form->tags(), QList<bool>(29, false));
    sqlite3_commit_hook(conn->db().handle(), nullptr, nullptr);
    VERIFY_SCRIPT(*m_script);
    const QString asked = m_script->asked().last().text;
    QVERIFY2(asked.contains(QStringLiteral("Error:")), qPrintable(asked));
}

QTEST_MAIN(TestExportForm)
#include "tst_exportform.moc"

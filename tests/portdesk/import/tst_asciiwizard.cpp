#include "dialogscript.h"
#include "drainevents.h"
#include "framework/fielddraglist.h"
#include "framework/helpwindow.h"
#include "layoutcheck.h"
#include "mdiframe.h"
#include "namedcontrols.h"
#include "portdesk/core/portstart.h"
#include "portdesk/core/workfile.h"
#include "portdesk/import/asciiwizard.h"
#include "portdesk/import/dbfwizard.h"
#include "portdesk/import/importwindows.h"
#include "procedurewindows.h"
#include "runtime/codepage.h"
#include "runtime/daynumber.h"
#include "runtime/storetable.h"
#include "screenreadercheck.h"
#include "smallscreens.h"
#include "stopkeys.h"
#include "support_importrecords.h"
#include "support_wizardfixture.h"

#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTreeWidget>

// The comma-separated import wizards driven through their widgets in a frame,
// every question answered by the scripted dialog service.
class TestAsciiWizard : public QObject, protected ImportWizardFixture
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void declinedWarningOpensNothing();
    void linkByMouseAndImport();
    void noKitKeys();
    void mapByNameSkipsTheHeader();
    void duplicatesWindowAndViewers();
    void startRefusals();
    void cancelledRunSaysHowManyWereImported_data();
    void cancelledRunSaysHowManyWereImported();
    void windowsKeepTheirOwnLinks();
    void viewerOfAMissingFile();
    void quoteNeverClosedStopsWithItsLine();
    void firstRefusesWhatItCannotRead_data();
    void firstRefusesWhatItCannotRead();
    void utf16FileImportsItsText();
    void recordsNoListWouldShowAreCounted();
    void valuesNotStoredAreTold();
    void fileUtf8InPartIsToldBeforeItIsStored_data();
    void fileUtf8InPartIsToldBeforeItIsStored();
    void utf8FileImportsAsWritten_data();
    void utf8FileImportsAsWritten();
    void listsShowWholeCharacters_data();
    void listsShowWholeCharacters();
    void laidOutAndNamed_data();
    void laidOutAndNamed();
    void fitsTheScreen_data();
    void fitsTheScreen();

private:
    // Opens a wizard (warning answered "Continue") and reads the first record of `csv`.
    AsciiImportWizard *open(ProcedureWindow *window, const QString &csv);
    ProcedureWindow *windowNamed(const QString &procedure) const { return ::windowNamed(m_frame->host, procedure); }
    template<class T>
    T *waitFor(const QString &procedure)
    {
        return readyWindow<T>(m_frame->host, procedure);
    }
    void drag(AsciiImportWizard *wizard, int column, const QString &destination);
};

void TestAsciiWizard::init() { QVERIFY(openFrame(1)); }

void TestAsciiWizard::cleanup() { closeFrame(); }

AsciiImportWizard *TestAsciiWizard::open(ProcedureWindow *window, const QString &csv)
{
    return openWizard<AsciiImportWizard>(window, file(csv), QStringLiteral("Comma-separated file to import"));
}

// Drags source row `column` onto the destination row named `destination`
// with the mouse, through the frame's window.
void TestAsciiWizard::drag(AsciiImportWizard *wizard, int column, const QString &destination)
{
    auto *from = named<QTreeWidget>(wizard, QStringLiteral("Source File Field"));
    auto *to = named<QTreeWidget>(wizard, QStringLiteral("Existing Field"));
    QTreeWidgetItem *source = from->topLevelItem(column - 1);
    QTreeWidgetItem *target = to->findItems(destination, Qt::MatchExactly).value(0);
    QVERIFY(source && target);
    from->scrollToItem(source);
    to->scrollToItem(target);
    QWindow *window = m_frame->main.windowHandle();
    const QPoint start = from->viewport()->mapTo(&m_frame->main, from->visualItemRect(source).center());
    const QPoint end = to->viewport()->mapTo(&m_frame->main, to->visualItemRect(target).center());
    QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, start);
    QTest::mouseMove(window, start + QPoint(0, 12));
    QTest::mouseMove(window, end);
    QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, end);
}

void TestAsciiWizard::declinedWarningOpensNothing()
{
    m_script->answerMessage(QStringLiteral("Exclusive File Access Required"), MessageAnswer::Cancel);
    QVERIFY(!m_frame->host.start(ImportASCIIProducts()));
    QVERIFY(m_frame->host.windows().isEmpty());
    QVERIFY(!QFile::exists(importOptionsPath()));
}

// Links made by dragging with the mouse (moving a link, unlinking with a
// double click), an override text by right click, a run through the
// progress window; the wizard closes and stores the options.
// The import wizards do not answer F5 and F6: no calculator and no calendar
// is asked for, whichever control has the focus.
void TestAsciiWizard::noKitKeys()
{
    write("p.csv", "Gadget,3,Toys\r\n");
    AsciiImportWizard *wizard = open(ImportASCIIProducts(), "p.csv");
    QVERIFY(wizard);
    auto *name = named<QLineEdit>(wizard, QStringLiteral("Comma-separated file to import"));
    name->setFocus();
    QTRY_VERIFY(name->hasFocus());
    const qsizetype before = m_script->asked().size();
    QTest::keyClick(name, Qt::Key_F5);
    QTest::keyClick(name, Qt::Key_F6);
    DRAIN_EVENTS();
    QCOMPARE(m_script->asked().size(), before);
    QVERIFY(!wizard->kitKeys());
}

void TestAsciiWizard::linkByMouseAndImport()
{
    write("p.csv", "\"Widget, blue\",12.5,Tools\r\nGadget,3,Toys\r\n");
    AsciiImportWizard *wizard = open(ImportASCIIProducts(), "p.csv");
    QVERIFY(wizard);
    QCOMPARE(wizard->windowTitle(), QStringLiteral("Data Import Options - ASCII files - Products"));
    auto *source = named<QTreeWidget>(wizard, QStringLiteral("Source File Field"));
    auto *dest = named<QTreeWidget>(wizard, QStringLiteral("Existing Field"));
    QCOMPARE(column(source, 1), (QStringList{"Widget, blue", "12.5", "Tools"}));
    QCOMPARE(dest->topLevelItemCount(), 48);

    drag(wizard, 1, QStringLiteral("PCATEGORY"));
    drag(wizard, 1, QStringLiteral("DESCRIPTION")); // moves the link
    drag(wizard, 2, QStringLiteral("PRICE"));
    drag(wizard, 3, QStringLiteral("PCATEGORY"));
    drag(wizard, 3, QStringLiteral("MFG"));
    QCOMPARE(wizard->destRows().at(0).linkedSeq, 1);
    QCOMPARE(wizard->destRows().at(0).linkedText, QStringLiteral("Widget, blue"));
    QCOMPARE(wizard->destRows().at(3).linkedSeq, 0);
    QCOMPARE(wizard->destRows().at(17).linkedSeq, 3);
    QCOMPARE(dest->topLevelItem(1)->text(3), QStringLiteral("2"));

    // Double click unlinks MFG.
    QTreeWidgetItem *mfg = dest->findItems(QStringLiteral("MFG"), Qt::MatchExactly).value(0);
    dest->scrollToItem(mfg);
    const QPoint at = dest->viewport()->mapTo(&m_frame->main, dest->visualItemRect(mfg).center());
    QTest::mouseDClick(m_frame->main.windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
    QTRY_COMPARE(wizard->destRows().at(17).linkedSeq, 0);

    // Right click on TAX: the override text.
    QTreeWidgetItem *tax = dest->findItems(QStringLiteral("TAX"), Qt::MatchExactly).value(0);
    dest->scrollToItem(tax);
    const QPoint taxAt = dest->visualItemRect(tax).center();
    QContextMenuEvent menu(QContextMenuEvent::Mouse, taxAt, dest->viewport()->mapToGlobal(taxAt));
    QApplication::sendEvent(dest->viewport(), &menu);
    auto *override = waitFor<OverrideTextWindow>(QStringLiteral("GetOvrText"));
    QVERIFY(override);
    QCOMPARE(override->windowTitle(), QStringLiteral("Enter the Override Text"));
    named<QLineEdit>(override, QStringLiteral("Override Text"))->setText(QStringLiteral("Yes"));
    click(override, QStringLiteral("OK"));
    QTRY_COMPARE(wizard->destRows().at(20).override, QStringLiteral("Yes"));
    QCOMPARE(dest->findItems(QStringLiteral("TAX"), Qt::MatchExactly).value(0)->text(2), QStringLiteral("Yes"));

    click(wizard, QStringLiteral("Next"));
    QCOMPARE(column(source, 1), (QStringList{"Gadget", "3", "Toys"}));
    click(wizard, QStringLiteral("Start"));
    QTRY_VERIFY(m_frame->host.windows().isEmpty());
    const auto recs = storedRecords(ImportTarget::Products);
    QCOMPARE(recs.size(), 2);
    QCOMPARE(recs[0].text(PRO::Description), QStringLiteral("Widget, blue"));
    QCOMPARE(recs[0].text(PRO::Price), QStringLiteral("12.50"));
    QCOMPARE(recs[0].text(PRO::Tax), QStringLiteral("Y"));
    QCOMPARE(recs[1].text(PRO::Description), QStringLiteral("Gadget"));
    QCOMPARE(recs[1].text(PRO::MFG), QString());
    QCOMPARE(IniFile(importOptionsPath()).keys(u"IMPORTER").size(), 7);
}

// A header line names the fields: Map by Name links them, "Skip first
// record" leaves it out, and the option is stored as off afterwards.
void TestAsciiWizard::mapByNameSkipsTheHeader()
{
    write("v.csv", "VendorName,City,Unknown,lastname\r\nAcme,Oslo,x,Smith\r\nBeta,Rome,y,\r\n");
    AsciiImportWizard *wizard = open(ImportASCIIVendors(), "v.csv");
    QVERIFY(wizard);
    QCOMPARE(named<QTreeWidget>(wizard, QStringLiteral("Existing Field"))->topLevelItemCount(), 31);
    named<QCheckBox>(wizard, QStringLiteral("Skip first record"))->setChecked(true);
    click(wizard, QStringLiteral("Map by Name"));
    QCOMPARE(wizard->destRows().at(0).linkedSeq, 1);
    QCOMPARE(wizard->destRows().at(7).linkedSeq, 2);
    QCOMPARE(wizard->destRows().at(2).linkedSeq, 4);
    click(wizard, QStringLiteral("Start"));
    QTRY_VERIFY(m_frame->host.windows().isEmpty());
    const auto recs = storedRecords(ImportTarget::Vendors);
    QCOMPARE(recs.size(), 2);
    QCOMPARE(recs[0].text(VEN::VendorName), QStringLiteral("Acme"));
    QCOMPARE(recs[0].text(VEN::City), QStringLiteral("Oslo"));
    QCOMPARE(recs[1].text(VEN::LastName), QStringLiteral("."));
    QCOMPARE(recs[1].text(VEN::PrimaryID), QStringLiteral("."));
    QCOMPARE(IniFile(importOptionsPath()).value(u"IMPORTER", u"Glo_skiprec"), QStringLiteral("0"));
}

// Duplicates listed in the file: "Duplicates Found" with the count, its
// viewer with the file's lines and a search, then the wizard closes.
void TestAsciiWizard::duplicatesWindowAndViewers()
{
    {
        StoreTable t(&customersDef());
        QVERIFY(t.create(Glo_customersfile.get(), QStringLiteral("Customers")).ok());
        QVERIFY(t.open(Glo_customersfile.get(), QStringLiteral("Customers")).ok());
        Record r(&customersDef());
        r.setText(CUS::Company, u"Acme");
        QVERIFY(t.insert(r).ok());
    }
    write("c.csv", "ACME,Oslo\r\nBeta,Rome\r\nacme,Bergen\r\n");
    AsciiImportWizard *wizard = open(ImportASCIICustomers(), "c.csv");
    QVERIFY(wizard);
    auto *check = named<QCheckBox>(wizard, QStringLiteral("Check for duplicate records"));
    auto *dupeFile = named<QCheckBox>(wizard, QStringLiteral("Store duplicates in a text file"));
    QVERIFY(!dupeFile->isEnabled());
    check->setChecked(true);
    QVERIFY(dupeFile->isEnabled());
    named<QRadioButton>(wizard, QStringLiteral("Ignore it"))->setChecked(true);
    QVERIFY(!dupeFile->isEnabled());
    QVERIFY(dupeFile->isChecked());
    click(wizard, QStringLiteral("Map by Name")); // a data record: links nothing
    QVERIFY(!BuildImportMap(wizard->destRows()).anyLinked);
    wizard->link(1, 1);
    wizard->link(2, 8);
    click(wizard, QStringLiteral("Start"));
    auto *found = waitFor<DupesFoundWindow>(QStringLiteral("DupesFound"));
    QVERIFY(found);
    QCOMPARE(named<QLabel>(found, QStringLiteral("Total duplicates found"))->text(), QStringLiteral("2"));
    VERIFY_READABLE(found); // "Total duplicates found: 2"
    click(found, QStringLiteral("View Duplicates"));
    auto *viewer = waitFor<TextViewerWindow>(QStringLiteral("ViewDupesFile"));
    QVERIFY(viewer);
    QCOMPARE(viewer->windowTitle(), QStringLiteral("View an ASCII File"));
    QCOMPARE(viewer->lines()->count(), 4 + 2 * 29);
    QCOMPARE(viewer->lines()->item(4)->text(), QStringLiteral("ACME"));
    named<QLineEdit>(viewer, QStringLiteral("Find what"))->setText(QStringLiteral("bergen"));
    click(viewer, QStringLiteral("Search..."));
    QCOMPARE(viewer->lines()->currentRow(), 4 + 29 + 7);
    click(viewer, QStringLiteral("Close"));
    found = waitFor<DupesFoundWindow>(QStringLiteral("DupesFound"));
    QVERIFY(found);
    click(found, QStringLiteral("Continue"));
    QTRY_VERIFY(m_frame->host.windows().isEmpty());
    const auto recs = storedRecords(ImportTarget::Customers);
    QCOMPARE(recs.size(), 2); // the two duplicates ignored
    QCOMPARE(recs[1].text(CUS::Company), QStringLiteral("Beta"));
}

void TestAsciiWizard::startRefusals()
{
    write("s.csv", "a,b\r\n");
    AsciiImportWizard *wizard = open(ImportASCIIProducts(), "s.csv");
    QVERIFY(wizard);
    // Override texts alone start nothing.
    m_script->answerMessage(QStringLiteral("No Fields Selected!"), MessageAnswer::Ok);
    click(wizard, QStringLiteral("Start"));
    wizard->link(1, 1);
    named<QCheckBox>(wizard, QStringLiteral("Check for duplicate records"))->setChecked(true);
    // The duplicates file named like the source would empty it.
    named<QLineEdit>(wizard, QStringLiteral("Filename"))->setText(file("s.csv"));
    m_script->answerMessage(QStringLiteral("Duplicates File"), MessageAnswer::Ok);
    click(wizard, QStringLiteral("Start"));
    // A blank name: only a beep, the focus on the entry.
    named<QLineEdit>(wizard, QStringLiteral("Filename"))->setText(QString());
    click(wizard, QStringLiteral("Start"));
    QTRY_VERIFY(named<QLineEdit>(wizard, QStringLiteral("Filename"))->hasFocus());
    QCOMPARE(m_script->askedTitles(), (QStringList{"Exclusive File Access Required", "Choose a File",
                                                   "No Fields Selected!", "Duplicates File"}));
    QVERIFY(windowNamed(QStringLiteral("ImportASCIIProducts")));
    QFile f(file("s.csv"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("a,b\r\n"));
}

void TestAsciiWizard::cancelledRunSaysHowManyWereImported_data() { addStopRows(); }

// Cancel (or Esc on it or on the window) while the first batch waits for
// another writer: the run stops after that batch and the wizard says how
// many records it imported.
void TestAsciiWizard::cancelledRunSaysHowManyWereImported()
{
    QFETCH(StopBy, stopBy);
    QByteArray csv;
    for (int i = 1; i <= 10; ++i)
        csv += "r" + QByteArray::number(i) + "\r\n";
    write("ten.csv", csv);
    AsciiImportWizard *wizard = open(ImportASCIIProducts(), "ten.csv");
    QVERIFY(wizard);
    wizard->setBatchSize(4);
    wizard->link(1, 1);
    StoreTable other(&productsDef());
    QVERIFY(other.open(Glo_productsfile.get(), QStringLiteral("Products")).ok());
    auto held = std::make_unique<StoreTransaction>(other, 1000);
    QVERIFY(held->isActive());
    m_script->answerMessage(QStringLiteral("Import Cancelled"), MessageAnswer::Ok);
    click(wizard, QStringLiteral("Start"));
    auto *progress = waitFor<ImportProgressWindow>(QStringLiteral("ImportProgress"));
    QVERIFY(progress);
    QCOMPARE(progress->windowTitle(), QStringLiteral("Importing Records"));
    VERIFY_READABLE(progress); // "Records processed" with the count, while the run waits
    askToStop(stopBy, named<QAbstractButton>(progress, QStringLiteral("Cancel")), progress);
    held.reset(); // the run's first batch goes ahead
    QTRY_VERIFY(m_frame->host.windows().isEmpty());
    QVERIFY(m_script->asked().last().message.text.contains(QStringLiteral("4 records were imported")));
    QCOMPARE(storedRecords(ImportTarget::Products).size(), 4);
}

// Two wizards open at once: links made in one are not seen by the other.
void TestAsciiWizard::windowsKeepTheirOwnLinks()
{
    write("a.csv", "x,y\r\n");
    AsciiImportWizard *first = open(ImportASCIIProducts(), "a.csv");
    AsciiImportWizard *second = open(ImportASCIIProducts(), "a.csv");
    QVERIFY(first && second);
    first->link(2, 1);
    second->link(1, 5);
    QCOMPARE(first->destRows().at(0).linkedSeq, 2);
    QCOMPARE(first->destRows().at(4).linkedSeq, 0);
    QCOMPARE(second->destRows().at(0).linkedSeq, 0);
    QCOMPARE(second->destRows().at(4).linkedSeq, 1);
}

// "View File" on a file deleted meanwhile: "File Load Error", back in the wizard.
void TestAsciiWizard::viewerOfAMissingFile()
{
    write("gone.csv", "a\r\n");
    AsciiImportWizard *wizard = open(ImportASCIIProducts(), "gone.csv");
    QVERIFY(wizard);
    click(wizard, QStringLiteral("View File"));
    auto *viewer = waitFor<TextViewerWindow>(QStringLiteral("ViewImpFile"));
    QVERIFY(viewer);
    QCOMPARE(viewer->lines()->item(0)->text(), QStringLiteral("a"));
    click(viewer, QStringLiteral("Close"));
    QTRY_VERIFY(!wizard->callee());
    QFile::remove(file("gone.csv"));
    m_script->answerMessage(QStringLiteral("File Load Error"), MessageAnswer::Ok);
    click(wizard, QStringLiteral("View File"));
    QTRY_COMPARE(m_script->stockMessages().size(), 1);
    QCOMPARE(m_script->stockMessages()[0].stockNumber, int(Msg::FileLoadError));
    QVERIFY(!wizard->callee());
}

// The five-row file whose third line opens a quoted value never closed:
// Next stops at it with the line, the shown record stays; the run stores the
// record before it and ends with a message naming the line and the count.
void TestAsciiWizard::quoteNeverClosedStopsWithItsLine()
{
    write("five.csv", "DESCRIPTION,PRICE,MEMO\nRow One,1.00,m1\n\"Row Two,2.00,m2\nRow Three,3.00,m3\n"
                      "Row Four,4.00,m4\nRow Five,5.00,m5\n");
    AsciiImportWizard *wizard = open(ImportASCIIProducts(), "five.csv");
    QVERIFY(wizard);
    auto *source = named<QTreeWidget>(wizard, QStringLiteral("Source File Field"));
    QCOMPARE(column(source, 1), (QStringList{"DESCRIPTION", "PRICE", "MEMO"}));
    click(wizard, QStringLiteral("Next"));
    QCOMPARE(column(source, 1), (QStringList{"Row One", "1.00", "m1"}));
    m_script->answerMessage(QString(), MessageAnswer::Ok);
    click(wizard, QStringLiteral("Next"));
    QCOMPARE(m_script->asked().last().text,
             QStringLiteral("Error on Get(ImpFile) The quoted value that begins on line 3 is never closed: the file "
                            "ends inside it."));
    QCOMPARE(column(source, 1), (QStringList{"Row One", "1.00", "m1"}));

    named<QCheckBox>(wizard, QStringLiteral("Skip first record"))->setChecked(true);
    click(wizard, QStringLiteral("First"));
    click(wizard, QStringLiteral("Map by Name"));
    m_script->answerMessage(QStringLiteral("Import Error"), MessageAnswer::Ok);
    click(wizard, QStringLiteral("Start"));
    QTRY_VERIFY(m_frame->host.windows().isEmpty());
    QCOMPARE(m_script->asked().last().text,
             QStringLiteral("The quoted value that begins on line 3 is never closed: the file ends inside it. That "
                            "record and the rest of the file were not imported.|1 records were imported."));
    QCOMPARE(storedTexts(ImportTarget::Products, {PRO::Description, PRO::Price}),
             (QList<QStringList>{{"Row One", "1.00"}}));
}

void TestAsciiWizard::firstRefusesWhatItCannotRead_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message");
    QTest::newRow("quote never closed") << QByteArray("\r\n\"DESCRIPTION,PRICE\r\nOne,1\r\n")
                                        << QStringLiteral("Error on Get(ImpFile) The quoted value that begins on line "
                                                          "2 is never closed: the file ends inside it.");
    QTest::newRow("no text") << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)
                             << QStringLiteral("Error on Get(ImpFile) The file does not hold text: its first part "
                                               "holds NUL bytes, and it does not begin with the byte order mark of "
                                               "Unicode text.");
}

// First on a file it cannot read records from says why and lists no fields.
void TestAsciiWizard::firstRefusesWhatItCannotRead()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    write("bad.csv", bytes);
    m_script->answerUnscripted(MessageAnswer::Ok); // what First says
    AsciiImportWizard *wizard = open(ImportASCIIProducts(), "bad.csv");
    QVERIFY(wizard);
    QCOMPARE(m_script->asked().last().text, message);
    QCOMPARE(column(named<QTreeWidget>(wizard, QStringLiteral("Source File Field")), 1),
             QStringList{"Click on FIRST button"});
    QVERIFY(!wizard->recordLoaded());
    QVERIFY(!named<QPushButton>(wizard, QStringLiteral("Start"))->isEnabled());
}

// A file saved as "Unicode text" (UTF-16 with its byte order mark): First
// lists its field names, View File shows its lines, and the import stores
// its text intact.
void TestAsciiWizard::utf16FileImportsItsText()
{
    write("u16.csv", utf16ProductsFile(QStringConverter::Utf16LE));
    AsciiImportWizard *wizard = open(ImportASCIIProducts(), "u16.csv");
    QVERIFY(wizard);
    QCOMPARE(column(named<QTreeWidget>(wizard, QStringLiteral("Source File Field")), 1),
             (QStringList{"DESCRIPTION", "PRICE"}));
    click(wizard, QStringLiteral("View File"));
    auto *viewer = waitFor<TextViewerWindow>(QStringLiteral("ViewImpFile"));
    QVERIFY(viewer);
    QStringList lines;
    for (int i = 0; i < viewer->lines()->count(); ++i)
        lines << viewer->lines()->item(i)->text();
    QCOMPARE(lines, (QStringList{"DESCRIPTION,PRICE", "\u03A9mega Sixteen,4.25", "Plain Sixteen,5.00"}));
    click(viewer, QStringLiteral("Close"));
    QTRY_VERIFY(!wizard->callee());
    named<QCheckBox>(wizard, QStringLiteral("Skip first record"))->setChecked(true);
    click(wizard, QStringLiteral("Map by Name"));
    click(wizard, QStringLiteral("Start"));
    QTRY_VERIFY(m_frame->host.windows().isEmpty());
    QCOMPARE(storedTexts(ImportTarget::Products, {PRO::Description, PRO::Price}), Utf16Products);
}

// Products without a description are not stored; the wizard's closing
// message says how many, before the duplicates found.
void TestAsciiWizard::recordsNoListWouldShowAreCounted()
{
    write("blank.csv", "DESCRIPTION,PRICE\r\n\"Named one\",1.00\r\n\"\",2.00\r\n\"   \",3.00\r\n\"NAMED ONE\",4\r\n");
    AsciiImportWizard *wizard = open(ImportASCIIProducts(), "blank.csv");
    QVERIFY(wizard);
    named<QCheckBox>(wizard, QStringLiteral("Skip first record"))->setChecked(true);
    named<QCheckBox>(wizard, QStringLiteral("Check for duplicate records"))->setChecked(true);
    named<QCheckBox>(wizard, QStringLiteral("Store duplicates in a text file"))->setChecked(false);
    click(wizard, QStringLiteral("Map by Name"));
    m_script->answerMessage(QStringLiteral("Records Not Imported"), MessageAnswer::Ok);
    click(wizard, QStringLiteral("Start"));
    auto *found = waitFor<DupesFoundWindow>(QStringLiteral("DupesFound"));
    QVERIFY(found);
    QCOMPARE(m_script->asked().last().text,
             QStringLiteral("2 records were not imported: they had no Product Name, and no list would show them."));
    QCOMPARE(named<QLabel>(found, QStringLiteral("Total duplicates found"))->text(), QStringLiteral("1"));
    click(found, QStringLiteral("Continue"));
    QTRY_VERIFY(m_frame->host.windows().isEmpty());
    QCOMPARE(storedTexts(ImportTarget::Products, {PRO::Description}),
             (QList<QStringList>{{"Named one"}, {"NAMED ONE"}}));
}

// A file saved as UTF-8 with a price written with a comma, a day that does
// not exist and a price too large for its field: the records are stored
// without those values and the wizard's closing messages say which were not
// imported, after the record that was not stored at all.
void TestAsciiWizard::valuesNotStoredAreTold()
{
    write("values.csv", "DESCRIPTION,PRICE,DATE1\n\"Widget\",\"12,50\",15.03.2026\nLeap Bad,3.00,29.02.2025\n"
                        "Too Big,123456789.50,01.01.2026\n\"\",x,01.01.2026\n");
    AsciiImportWizard *wizard = open(ImportASCIIProducts(), "values.csv");
    QVERIFY(wizard);
    auto *format = named<QComboBox>(wizard, QStringLiteral("Date Format"));
    format->setCurrentIndex(format->findText(QStringLiteral("dd.mm.yyyy")));
    named<QCheckBox>(wizard, QStringLiteral("Skip first record"))->setChecked(true);
    click(wizard, QStringLiteral("Map by Name"));
    m_script->answerMessage(QStringLiteral("Records Not Imported"), MessageAnswer::Ok);
    m_script->answerMessage(QStringLiteral("Values Not Imported"), MessageAnswer::Ok);
    click(wizard, QStringLiteral("Start"));
    QTRY_VERIFY(m_frame->host.windows().isEmpty());
    const QStringList titles = m_script->askedTitles();
    QCOMPARE(titles.mid(titles.size() - 2), (QStringList{"Records Not Imported", "Values Not Imported"}));
    QCOMPARE(m_script->asked().last().text,
             QStringLiteral("3 values were not imported as given: numbers and dates that could not be "
                            "read or do not fit their field were left empty, texts too long for their field were "
                            "cut.|PRICE: 2 values, the first on line 2: \"12,50\"|DATE1: 1 value, on line 3: "
                            "\"29.02.2025\""));
    QCOMPARE(storedTexts(ImportTarget::Products, {PRO::Description, PRO::Price, PRO::Date1}),
             (QList<QStringList>{{"Widget", "0.00", QString::number(DayNumber::dateNumber(3, 15, 2026))},
                                 {"Leap Bad", "3.00", "0"},
                                 {"Too Big", "0.00", QString::number(DayNumber::dateNumber(1, 1, 2026))}}));
}

void TestAsciiWizard::fileUtf8InPartIsToldBeforeItIsStored_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("utf8");      // read as UTF-8, not in the ANSI page
    QTest::addColumn<QString>("lines");  // as the notice names them; empty: nothing is told
    QTest::addColumn<QString>("missed"); // what "Values Not Imported" says; empty: it is not shown
    QTest::addColumn<QString>("last");   // the description stored of the last record
    const QByteArray polish = "Za\xC5\xBC\xC3\xB3\xC5\x82\xC4\x87 g\xC4\x99\xC5\x9Bl\xC4\x85 ja\xC5\xBA\xC5\x84";
    QTest::newRow("a stray byte on a line of its own")
        << QByteArray((polish + "\r\n").repeated(300) + "\xFF\r\n") << true << "line 301"
        << "1 value not in that code page, on line 301: "
        << "\uFFFD";
    QTest::newRow("a stray byte on a UTF-8 line")
        << QByteArray("NAME,PRICE\r\n\"wsp\xC3\xB3\xC5\x82praca \xC5\x81\xC3\xB3"
                      "d\xC5\xBA 1\xE9\",1.00\r\n")
        << true << "line 2"
        << "1 value not in that code page, on line 2: "
        << "wsp\u00F3\u0142praca \u0141\u00F3d\u017A 1\uFFFD";
    QTest::newRow("a stray byte on every UTF-8 line")
        << QByteArray("\xC5\x81odz \xE9\r\n").repeated(100) << true << "100 lines (1, 2, 3, 4, 5 and 95 more)"
        << "100 values not in that code page, the first on line 1: "
        << "\u0141odz \uFFFD";
    QByteArray cafes;
    for (int n = 1; n <= 100; ++n)
        cafes += (n <= 50 ? QByteArray("Caf\xC3\xA9 ") : QByteArray("R\xE9sum\xE9 ")) + QByteArray::number(n) + "\r\n";
    QTest::newRow("UTF-8 lines, then Windows-1252 lines")
        << cafes << false << "50 lines (1, 2, 3, 4, 5 and 45 more)" << QString() << "R\u00E9sum\u00E9 100";
    // Windows-1250 "RÓŻOWY" and "ŻÓŁTY" make a UTF-8 character each.
    QTest::newRow("Windows-1250 capitals")
        << QByteArray("\"R\xD3\xAFOWY\",\"KOC\",1.00\r\n\"\xAF\xD3\xA3TY\",\"KRZES\xA3O\",2.00\r\n") << false
        << QString() << QString() << "\u00AF\u00D3\u00A3TY";
}

// Mixed text, UTF-8 text beside bytes that are not UTF-8, whichever lines
// they lie on: First says how the file is read, which lines that spoils and
// what becomes of them; Start asks, and No stores nothing; Yes imports it,
// the run's messages say it again and, read as UTF-8, count the values not
// imported. A file in a code page whose letters now and then make UTF-8 is
// imported in that page without a question.
void TestAsciiWizard::fileUtf8InPartIsToldBeforeItIsStored()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, utf8);
    QFETCH(QString, lines);
    QFETCH(QString, missed);
    QFETCH(QString, last);
    write("mixed.csv", bytes);
    const int page = CodePage::codePage(CodePage::Set::Ansi);
    const QString readAs = utf8 ? QStringLiteral("as UTF-8") : QStringLiteral("in ") + CodePage::pageName(page);
    const QString notice
        = utf8 ? QStringLiteral("The file is read as UTF-8, as all of it is but %1, which %2 bytes that are not UTF-8: "
                                "each character there that is not UTF-8 is read as \"\uFFFD\", and a value that holds "
                                "one is counted among the values not imported.")
                     .arg(lines, lines.startsWith(u"line ") ? "holds" : "hold")
               : QStringLiteral("The file is read in %1, as all of it is but %2, which hold characters in UTF-8: each "
                                "of them is read as the two to four characters its bytes are in %1, and imported so.")
                     .arg(CodePage::pageName(page), lines);
    m_script->answerMessage(QStringLiteral("Exclusive File Access Required"), MessageAnswer::Ok);
    auto *wizard = static_cast<AsciiImportWizard *>(ImportASCIIProducts());
    QVERIFY(m_frame->host.start(wizard));
    named<QLineEdit>(wizard, QStringLiteral("Comma-separated file to import"))->setText(file("mixed.csv"));
    if (!lines.isEmpty())
        m_script->answerMessage(QStringLiteral("Code Page"), MessageAnswer::Ok);
    click(wizard, QStringLiteral("First"));
    const qsizetype lineEnd = bytes.indexOf('\r'), comma = bytes.indexOf(',');
    const QByteArray firstBytes = bytes.left(comma >= 0 && comma < lineEnd ? comma : lineEnd);
    const QString first = utf8 ? QString::fromUtf8(firstBytes) : CodePage::decode(firstBytes, page);
    if (!lines.isEmpty()) {
        QCOMPARE(m_script->asked().last().text,
                 notice
                     + QStringLiteral("|To import those values whole, save %1 %2 too (or the whole file again as "
                                      "UTF-8) and press First again.")
                           .arg(lines.startsWith(u"line ") ? "that line" : "those lines", readAs));
        QCOMPARE(column(named<QTreeWidget>(wizard, QStringLiteral("Source File Field")), 1).value(0), first.left(30));
    }
    wizard->link(1, 1);

    if (!lines.isEmpty()) {
        m_script->answerMessage(QStringLiteral("Code Page"), MessageAnswer::No);
        click(wizard, QStringLiteral("Start"));
        QCOMPARE(m_script->asked().last().text,
                 notice + QStringLiteral("||Import the file %1? (No imports nothing.)").arg(readAs));
        QVERIFY(!wizard->callee());
        QVERIFY(storedRecords(ImportTarget::Products).isEmpty());
        m_script->answerMessage(QStringLiteral("Code Page"), MessageAnswer::Yes);
        m_script->answerMessage(QStringLiteral("Code Page"), MessageAnswer::Ok);
        if (!missed.isEmpty())
            m_script->answerMessage(QStringLiteral("Values Not Imported"), MessageAnswer::Ok);
    }
    click(wizard, QStringLiteral("Start"));
    QTRY_VERIFY(m_frame->host.windows().isEmpty());
    const QList<QStringList> stored = storedTexts(ImportTarget::Products, {PRO::Description});
    QCOMPARE(stored.last(), QStringList{last});
    if (lines.isEmpty())
        return;
    QCOMPARE(stored.first(), QStringList{first});
    const QList<AskedQuestion> asked = m_script->asked();
    const QString closing = notice + QStringLiteral("|%1 records were imported.").arg(stored.size());
    if (missed.isEmpty()) {
        QCOMPARE(asked.last().text, closing);
        return;
    }
    QCOMPARE(asked[asked.size() - 2].text, closing);
    QVERIFY2(asked.last().text.contains(missed), qPrintable(asked.last().text));
}

void TestAsciiWizard::utf8FileImportsAsWritten_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("notice"); // what First says of the reading; empty: nothing
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<bool>("oem"); // "OEM to ANSI" ticked
    QTest::newRow("a catalogue with a few letters beyond ASCII")
        << QByteArray("Description,Category,Price\r\nCr\xC3\xA8me br\xC3\xBBl\xC3\xA9"
                      "e,Desserts,4.50\r\nResistor 10 k\xCE\xA9,Parts,0.10\r\nCapacitor 100 \xCE\xBC"
                      "F,Parts,0.20\r\n")
        << QString() << QStringList{"Crème brûlée", "Resistor 10 kΩ", "Capacitor 100 μF"} << false;
    QTest::newRow("a lone Greek letter") << QByteArray("Name\r\nUnicode! \xCE\xA3\r\n") << QString()
                                         << QStringList{"Unicode! Σ"} << false;
    QTest::newRow("IPA") << QByteArray("Name\r\nh\xC9\x99\xCB\x88l\xC9\x99\xCA\x8A\r\n") << QString()
                         << QStringList{"həˈləʊ"} << false;
    QTest::newRow("a Cyrillic letter a line")
        << QByteArray("Name\r\n\xD0\x94\r\n\xD0\x96\r\n") << QString() << QStringList{"Д", "Ж"} << false;
    // Windows-1252 "Îœ" reads as letters too: said, and read as UTF-8.
    QTest::newRow("a category of one Greek capital")
        << QByteArray("Name\r\n\xCE\x9C\r\n")
        << QStringLiteral("The file is read as UTF-8, as all of it is UTF-8; but its characters beyond ASCII read as "
                          "letters in Windows-1252 too. Line 2 holds \"Μ\", which in Windows-1252 reads \"Îœ\".")
        << QStringList{"Μ"} << false;
    // Armenian "Շ" is code page 850 "ıç": with "OEM to ANSI" ticked the file
    // is weighed against that page, and said so.
    QTest::newRow("an Armenian letter, OEM to ANSI")
        << QByteArray("Name\r\n\xD5\x87\r\n")
        << QStringLiteral("The file is read as UTF-8, as all of it is UTF-8; but its characters beyond ASCII read as "
                          "letters in code page 850 too. Line 2 holds \"Շ\", which in code page 850 reads \"ıç\".")
        << QStringList{"Շ"} << true;
}

// A file of UTF-8 without a byte order mark, however few its characters
// beyond ASCII and of whatever script, imports as written without a
// question; where they read as letters in the page too, First says how the
// file is read and what the page would make of it.
void TestAsciiWizard::utf8FileImportsAsWritten()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, notice);
    QFETCH(QStringList, stored);
    QFETCH(bool, oem);
    write("utf8.csv", bytes);
    m_script->answerMessage(QStringLiteral("Exclusive File Access Required"), MessageAnswer::Ok);
    auto *wizard = static_cast<AsciiImportWizard *>(ImportASCIIProducts());
    QVERIFY(m_frame->host.start(wizard));
    named<QLineEdit>(wizard, QStringLiteral("Comma-separated file to import"))->setText(file("utf8.csv"));
    named<QCheckBox>(wizard, QStringLiteral("OEM to ANSI"))->setChecked(oem);
    if (!notice.isEmpty())
        m_script->answerMessage(QStringLiteral("Code Page"), MessageAnswer::Ok);
    click(wizard, QStringLiteral("First"));
    QStringList told;
    for (const AskedQuestion &q : m_script->asked())
        if (q.title == QStringLiteral("Code Page"))
            told << q.text;
    // How to have either reading for certain: the page's text saved again as
    // UTF-8 by the program that wrote it, or UTF-8 with a byte order mark.
    QCOMPARE(told,
             notice.isEmpty()
                 ? QStringList()
                 : QStringList{notice
                               + QStringLiteral("|If it was written in %1, have the program that wrote it "
                                                "save it again as UTF-8: its text is then what was meant. If "
                                                "it was written as UTF-8, save it as UTF-8 with a byte order "
                                                "mark (\"UTF-8 with BOM\"), which is always read as UTF-8. "
                                                "Then press First again.")
                                     .arg(oem ? QStringLiteral("code page 850") : QStringLiteral("Windows-1252"))});
    named<QCheckBox>(wizard, QStringLiteral("Skip first record"))->setChecked(true);
    wizard->link(1, 1);
    if (!notice.isEmpty())
        m_script->answerMessage(QStringLiteral("Code Page"), MessageAnswer::Ok);
    click(wizard, QStringLiteral("Start"));
    QTRY_VERIFY(m_frame->host.windows().isEmpty());
    QStringList got;
    for (const QStringList &row : storedTexts(ImportTarget::Products, {PRO::Description}))
        got << row;
    QCOMPARE(got, stored);
    const int questions = int(std::count_if(m_script->asked().begin(), m_script->asked().end(),
                                            [](const AskedQuestion &q) { return q.title == u"Code Page"; }));
    QCOMPARE(questions, notice.isEmpty() ? 0 : 2); // First, and the run's end
}

void TestAsciiWizard::listsShowWholeCharacters_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("shown"); // what the lists show of it
    const QString a28(28, u'a'), a29(29, u'a');
    QTest::newRow("emoji across the cut") << a29 + QStringLiteral("\U0001F600b") << a29;
    QTest::newRow("emoji before the cut") << a28 + QStringLiteral("\U0001F600b") << a28 + QStringLiteral("\U0001F600");
    QTest::newRow("accent across the cut") << a29 + QStringLiteral("e\u0301b") << a29;
    QTest::newRow("accent before the cut") << a28 + QStringLiteral("e\u0301b") << a28 + QStringLiteral("e\u0301");
}

// A value longer than the lists show is cut between whole characters in
// each list of the wizard: the source list, the linked text and the
// override text beside the existing fields; a screen reader gets the same.
void TestAsciiWizard::listsShowWholeCharacters()
{
    QFETCH(QString, value);
    QFETCH(QString, shown);
    write("cut.csv", (value + QStringLiteral("\r\n")).toUtf8());
    AsciiImportWizard *wizard = open(ImportASCIIProducts(), "cut.csv");
    QVERIFY(wizard);
    wizard->link(1, 1);
    wizard->editOverride(4); // PCATEGORY
    auto *override = waitFor<OverrideTextWindow>(QStringLiteral("GetOvrText"));
    QVERIFY(override);
    named<QLineEdit>(override, QStringLiteral("Override Text"))->setText(value);
    click(override, QStringLiteral("OK"));
    QTRY_COMPARE(wizard->destRows().at(3).override, value);
    auto *source = named<QTreeWidget>(wizard, QStringLiteral("Source File Field"));
    auto *dest = named<QTreeWidget>(wizard, QStringLiteral("Existing Field"));
    // list, row, column: the value's three places
    const QList<std::tuple<QTreeWidget *, int, int>> cells{{source, 0, 1}, {dest, 0, 1}, {dest, 3, 2}};
    for (const auto &[list, row, col] : cells) {
        QCOMPARE(list->topLevelItem(row)->text(col), shown);
        QAccessibleInterface *table = QAccessible::queryAccessibleInterface(list);
        QVERIFY(table && table->tableInterface());
        QAccessibleInterface *cell = table->tableInterface()->cellAt(row, col);
        QVERIFY(cell);
        QCOMPARE(cell->text(QAccessible::Name), shown);
    }
}

void TestAsciiWizard::laidOutAndNamed_data()
{
    QTest::addColumn<int>("which");
    QTest::newRow("ASCII products") << 0;
    QTest::newRow("ASCII vendors") << 1;
    QTest::newRow("ASCII customers") << 2;
    QTest::newRow("dBase products") << 3;
    QTest::newRow("dBase vendors") << 4;
    QTest::newRow("dBase customers") << 5;
}

// Each wizard opens large enough to show every control whole, cannot be made
// smaller than that, has a help page, and every control a user works has a
// name a screen reader gives.
void TestAsciiWizard::laidOutAndNamed()
{
    QFETCH(int, which);
    using Opener = ProcedureWindow *(*)();
    const Opener openers[] = {ImportASCIIProducts, ImportASCIIVendors, ImportASCIICustomers,
                              ImportDBaseProducts, ImportDBaseVendors, ImportDBaseCustomers};
    m_script->answerMessage(QStringLiteral("Exclusive File Access Required"), MessageAnswer::Ok);
    ProcedureWindow *w = openers[which]();
    QVERIFY(m_frame->host.start(w));
    QTRY_VERIFY(w->isVisible());
    DRAIN_EVENTS(); // the layout settles before it is measured
    QCOMPARE(cutOff(w), QString());
    QVERIFY(!HelpWindow::pagePath(w->helpKeyword()).isEmpty());
    for (QWidget *c : w->findChildren<QWidget *>()) {
        if (!c->isVisibleTo(w) || qobject_cast<QTabBar *>(c->parentWidget()) || qobject_cast<QHeaderView *>(c))
            continue;
        if (!qobject_cast<QAbstractButton *>(c) && !qobject_cast<QLineEdit *>(c) && !qobject_cast<QComboBox *>(c)
            && !qobject_cast<QAbstractItemView *>(c))
            continue;
        if (qobject_cast<QLineEdit *>(c) && qobject_cast<QComboBox *>(c->parentWidget()))
            continue;
        QAccessibleInterface *a = QAccessible::queryAccessibleInterface(c);
        QVERIFY2(a && !a->text(QAccessible::Name).isEmpty(),
                 qPrintable(QString::fromLatin1(c->metaObject()->className()) + u' ' + c->toolTip()));
    }
    w->subWindow()->resize(80, 60);
    QTRY_COMPARE(w->size(), w->minimumSize());
    DRAIN_EVENTS();
    QCOMPARE(cutOff(w), QString());
}

void TestAsciiWizard::fitsTheScreen_data() { addScreenRows(); }

// On a small screen, and on one scaled up, the wizard opens within the
// workspace and scrolls its page, Start, Cancel and Help in view below it;
// on a large one it opens as it is.
void TestAsciiWizard::fitsTheScreen()
{
    QFETCH(QRect, screen);
    QFETCH(bool, scrolls);
    fillScreen(*m_frame, screen);
    m_script->answerMessage(QStringLiteral("Exclusive File Access Required"), MessageAnswer::Ok);
    ProcedureWindow *w = ImportASCIIProducts();
    QVERIFY(m_frame->host.start(w));
    DRAIN_EVENTS();
    const QString problem = outOfWorkspace(w->subWindow(), {"Start", "Cancel", "Help"});
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    QCOMPARE(bool(w->findChild<QScrollArea *>()), scrolls);
}

QTEST_MAIN(TestAsciiWizard)
#include "tst_asciiwizard.moc"

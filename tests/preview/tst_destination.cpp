// The destination question before a run, and the hand-over after it, driven
// through their real windows.

#include "pvdest/destwindow.h"
#include "pvdest/duplexwizard.h"
#include "pvdest/predestwindow.h"
#include "pvmain/previewwindow.h"
#include "pvmain/pvmain.h"

#include "dialogscript.h"
#include "framework/globalprinter.h"
#include "modalwatch.h"
#include "runtime/inifile.h"
#include "runtime/wmf.h"
#include "screenreadercheck.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

// GlobalPrinter is one process-wide object, so each test must set the printer state it relies on.
class TestDestination : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void titleAndInitialChoice_data();
    void titleAndInitialChoice();
    void summaryOfAFilePrinterWithCopies();
    void cancelledPrinterDialogChoosesPreview();
    void memorizeAndClear();
    void refusedMemorizeIsTold();
    void memorizedPrinterThatIsGoneIsNotUsed();
    void memorizedCopiesHeldToTheBox_data();
    void memorizedCopiesHeldToTheBox();
    void noPrinterSelectHidesSetup();
    void printerInUseIsNamedAlike_data();
    void printerInUseIsNamedAlike();
    void memorizedBoxShowsTheMemorizedPrinter();
    void destinationAskedAgainOnlyAfterAFailure_data();
    void destinationAskedAgainOnlyAfterAFailure();
    void directPrintEndsWithTheCancelledWizard();
    void previewPrintsThroughReportDestination();
    void closingReportDestinationPrintsNothing_data();
    void closingReportDestinationPrintsNothing();

private:
    // Shared by every test function, so the INI file carries over between tests; each test uses
    // its own section name.
    QTemporaryDir m_dir;
    QString ini() const { return m_dir.filePath(QStringLiteral("vrnhscrv.ini")); }
};

void TestDestination::init()
{
    // Undoes any print-to-file or copy count left by the previous test.
    GlobalPrinter::instance().setPrintToFile(false);
    GlobalPrinter::instance().setCopies(1);
}

void TestDestination::titleAndInitialChoice_data()
{
    QTest::addColumn<int>("preselected");
    QTest::addColumn<int>("result");
    // With OK pressed and nothing changed, QVR_DESTINATION returns the choice given as its third
    // argument: 0 gives Preview, and 1 gives Print.
    QTest::newRow("preview first") << 0 << int(DestinationPreview);
    QTest::newRow("print first") << 1 << int(DestinationPrint);
}

void TestDestination::titleAndInitialChoice()
{
    QFETCH(int, preselected);
    QFETCH(int, result);
    PreviewPageQueue pages;
    PreviewParameterGroup g;
    g.PVGREPORTTITLE = QStringLiteral("Vendor List");
    g.PVGINIFILENAME = ini();
    QString title;
    whenOpen<PreDestWindow>([&](PreDestWindow *w) {
        title = w->windowTitle();
        QTest::mouseClick(w->okButton(), Qt::LeftButton);
    });
    QCOMPARE(int(QVR_DESTINATION(pages, 0, quint8(preselected), g)), result);
    // The window title is "Report: " followed by the report title.
    QCOMPARE(title, QStringLiteral("Report: Vendor List"));
}

void TestDestination::summaryOfAFilePrinterWithCopies()
{
    GlobalPrinter::instance().setPrintToFile(true, m_dir.filePath("out.pdf"));
    GlobalPrinter::instance().setCopies(3);
    PreviewSession s;
    PreviewPageQueue pages;
    PreDestWindow w(s, pages, false, false);
    // The summary's first line is "<printer> on <port>".
    QString head = GlobalPrinter::instance().printerInUse() + QStringLiteral(" on ") + GlobalPrinter::instance().port();
    // Trailing blanks are trimmed, for example when the port is empty and the head would end in
    // "on ".
    while (head.endsWith(QLatin1Char(' ')))
        head.chop(1);
    QCOMPARE(w.summary(),
             head + QStringLiteral("\r\n<to file>") + m_dir.filePath("out.pdf") + QStringLiteral("\r\n<copies> 3"));
    QVERIFY(w.summaryText()->toPlainText().contains(QStringLiteral("<copies> 3")));
}

void TestDestination::cancelledPrinterDialogChoosesPreview()
{
    DialogScript script;
    // The printer set-up dialog is answered with Cancel.
    script.answerPrintSetup(false);
    PreviewSession s;
    PreviewPageQueue pages;
    PreDestWindow w(s, pages, false, true);
    QVERIFY(w.printOption()->isChecked());
    QTest::mouseClick(w.selectPrinterButton(), Qt::LeftButton);
    VERIFY_SCRIPT(script);
    // Cancelling the printer dialog moves the choice from Print to Preview.
    QVERIFY(w.previewOption()->isChecked());
}

void TestDestination::memorizeAndClear()
{
    PreviewSession s;
    s.global.reportTitle = QStringLiteral("Paths ");
    s.global.userIniFile = ini();
    s.global.options6 = 0x10; // memorizing allowed
    s.internal.offerMemorizedPrinter = 0x10;
    GlobalPrinter::instance().setCopies(2);
    PreviewPageQueue pages;
    PreDestWindow w(s, pages, false, true);
    // The title "Paths " gives the section "Paths15": the trailing blank is dropped and "15" is
    // appended.
    QCOMPARE(w.sectionName(), QStringLiteral("Paths15"));
    // Clear is off while the section holds nothing memorized.
    QVERIFY(!w.clearButton()->isEnabled());
    w.previewOption()->setChecked(true);
    QTest::mouseClick(w.memorizeButton(), Qt::LeftButton);
    IniFile file(ini());
    QCOMPARE(file.value(QStringLiteral("Paths15"), QStringLiteral("PRN_Device")),
             GlobalPrinter::instance().printerInUse());
    // The copy count is stored as text: 2 copies are written as "2".
    QCOMPARE(file.value(QStringLiteral("Paths15"), QStringLiteral("PRN_Copy")), QStringLiteral("2"));
    QVERIFY(w.clearButton()->isEnabled());
    // The memorized values are heard, each with its prompt.
    w.sheet()->setCurrentWidget(w.printerSetupTab());
    w.show();
    VERIFY_READABLE(&w);
    // After memorizing, the choice returns to Print even though Preview was selected before
    // Memorize.
    QVERIFY(w.printOption()->isChecked()); // back to the first choice
    QTest::mouseClick(w.clearButton(), Qt::LeftButton);
    // Clear removes the memorized device key from the section and disables itself again.
    QVERIFY(!file.contains(QStringLiteral("Paths15"), QStringLiteral("PRN_Device")));
    QVERIFY(!w.clearButton()->isEnabled());
}

// An INI file that cannot be written: memorizing and clearing each tell the
// user once, naming the file, and the window goes on.
void TestDestination::refusedMemorizeIsTold()
{
    // A directory named like the INI file makes every write to that path fail.
    QVERIFY(QDir(m_dir.path()).mkdir(QStringLiteral("locked.ini")));
    const QString path = m_dir.filePath(QStringLiteral("locked.ini"));
    DialogScript script;
    // Two answers are queued: one for the failed memorize and one for the failed clear.
    script.answerMessage(QStringLiteral("Settings Not Saved"), MessageAnswer::Ok);
    script.answerMessage(QStringLiteral("Settings Not Saved"), MessageAnswer::Ok);
    PreviewSession s;
    s.global.reportTitle = QStringLiteral("Paths");
    s.global.userIniFile = path;
    s.global.options6 = 0x10; // memorizing allowed
    s.internal.offerMemorizedPrinter = 0x10;
    PreviewPageQueue pages;
    PreDestWindow w(s, pages, false, true);
    QTest::mouseClick(w.memorizeButton(), Qt::LeftButton);
    QTest::mouseClick(w.clearButton(), Qt::LeftButton);
    VERIFY_SCRIPT(script);
    for (const AskedQuestion &q : script.asked())
        QCOMPARE(q.message.text, QStringLiteral("Error: (Access Denied) saving the settings in %1.").arg(path));
    // The failed writes leave the directory in place.
    QVERIFY(QFileInfo(path).isDir());
}

void TestDestination::memorizedPrinterThatIsGoneIsNotUsed()
{
    IniFile file(ini());
    QVERIFY(
        file.setValue(QStringLiteral("Gone15"), QStringLiteral("PRN_Device"), QStringLiteral("No Such Printer 42")));
    QVERIFY(file.setValue(QStringLiteral("Gone15"), QStringLiteral("PRN_Port"), QStringLiteral("lpt9")));
    // The memorized printer is not among the installed printers, and its copy count is 7.
    QVERIFY(file.setNumber(QStringLiteral("Gone15"), QStringLiteral("PRN_Copy"), 7));
    const QString before = GlobalPrinter::instance().printerInUse();
    PreviewSession s;
    s.global.reportTitle = QStringLiteral("Gone");
    s.global.userIniFile = ini();
    PreviewPageQueue pages;
    PreDestWindow w(s, pages, false, false);
    QCOMPARE(GlobalPrinter::instance().printerInUse(), before);
    // The copy count is not taken from the INI either: it stays 1, not 7.
    QCOMPARE(GlobalPrinter::instance().copies(), 1);
    QVERIFY(w.summary().startsWith(before));
    // The section in the file is left as it was; it is only not applied.
    QCOMPARE(file.value(QStringLiteral("Gone15"), QStringLiteral("PRN_Device")), QStringLiteral("No Such Printer 42"));
    QVERIFY(w.clearButton()->isEnabled()); // it can still be forgotten
}

void TestDestination::noPrinterSelectHidesSetup()
{
    PreviewSession s;
    s.internal.offerMemorizedPrinter = 0x10;
    PreviewPageQueue pages;
    // With true as the third argument, the Select Printer button is hidden and only one tab
    // remains on the sheet.
    PreDestWindow w(s, pages, true, false);
    QVERIFY(!w.selectPrinterButton()->isVisibleTo(&w));
    QCOMPARE(w.sheet()->count(), 1);
}

// Declared here so the tests above the definition can write pages.
static QStringList makePages(const QTemporaryDir &dir, int n);

// Two queues without a location (as CUPS gives them) and a printer with one.
static void installTestPrinters()
{
    // Each pair is a name and a location. Queues with no location are named by themselves: "PDF on
    // PDF".
    GlobalPrinter::instance().setInstalledPrinters({{QStringLiteral("PDF"), QString()},
                                                    {QStringLiteral("PDF2"), QString()},
                                                    {QStringLiteral("Laser"), QStringLiteral("Room 2")}});
}

// The printer in use is named alike by every window and by the key of its
// duplex answers: the default printer by its own name, with a port.
void TestDestination::printerInUseIsNamedAlike_data()
{
    QTest::addColumn<QString>("device"); // chosen before the run; blank: the default printer
    QTest::addColumn<QString>("text");
    // A blank device picks the default printer, which here is the first queue, "PDF".
    QTest::newRow("the default queue") << ""
                                       << "PDF on PDF";
    QTest::newRow("another queue") << "PDF2"
                                   << "PDF2 on PDF2";
    QTest::newRow("a printer with a location") << "Laser"
                                               << "Laser on Room 2";
}

void TestDestination::printerInUseIsNamedAlike()
{
    QFETCH(QString, device);
    QFETCH(QString, text);
    installTestPrinters();
    // The guard empties the installed list even when a QCOMPARE returns early.
    const auto restore = qScopeGuard([] { GlobalPrinter::instance().setInstalledPrinters({}); });
    QVERIFY(GlobalPrinter::instance().setDeviceName(device));
    {
        PreviewSession s;
        PreviewPageQueue none;
        PreDestWindow w(s, none, false, false);
        QCOMPARE(w.summary(), text);
    }

    DialogScript script;
    // Exit asks EXIT!, and Yes ends the preview.
    script.answerMessage(QStringLiteral("EXIT!"), MessageAnswer::Yes);
    PreviewPageQueue pages;
    pages.files = makePages(m_dir, 3);
    PreviewParameterGroup g;
    g.PVGRPT_DEST = DestinationPreview;
    g.PVGREPORTTITLE = QStringLiteral("Customers");
    g.PVGINIFILENAME = ini();
    QString zone, destination, wizardHeader, wizardKey;
    // The callbacks nest in trigger order. The preview's Print opens the Report Destination
    // window, whose Print, once both sides is on, opens the duplex wizard.
    whenOpen<PreviewWindow>([&](PreviewWindow *preview) {
        zone = preview->statusZone(2)->text();
        whenOpen<DestWindow>([&](DestWindow *w) {
            destination = w->printerText()->text();
            w->bothSides()->click();
            w->refresh();
            whenOpen<DuplexWizard>([&](DuplexWizard *wizard) {
                wizardHeader = wizard->printerText()->text();
                // The wizard keys its duplex answers by the same text as the other windows show.
                wizardKey = wizard->key();
                QTest::mouseClick(wizard->cancelButton(), Qt::LeftButton);
            });
            QTest::mouseClick(w->printButton(), Qt::LeftButton);
        });
        preview->action(PreviewWindow::Print)->trigger();
        preview->action(PreviewWindow::Exit)->trigger();
    });
    QVR_REPORTPREVIEW(pages, g, nullptr, 0, 1);
    QCOMPARE(zone, text);
    QCOMPARE(destination, text);
    QCOMPARE(wizardHeader, text);
    QCOMPARE(wizardKey, text);
    VERIFY_SCRIPT(script);
}

// After another printer is chosen and memorized, the box shows that one.
void TestDestination::memorizedBoxShowsTheMemorizedPrinter()
{
    installTestPrinters();
    const auto restore = qScopeGuard([] { GlobalPrinter::instance().setInstalledPrinters({}); });
    DialogScript script;
    // Accepting the set-up dialog switches the printer to Laser, as if the user had picked it
    // there.
    script.answerPrintSetup(true, [] { GlobalPrinter::instance().setDeviceName(QStringLiteral("Laser")); });
    PreviewSession s;
    s.global.reportTitle = QStringLiteral("Paths");
    s.global.userIniFile = ini();
    s.internal.offerMemorizedPrinter = 0x10;
    PreviewPageQueue pages;
    PreDestWindow w(s, pages, false, false);
    // Before anything else is chosen, the box shows the default queue.
    QCOMPARE(w.memorizedName()->text(), QStringLiteral("PDF"));
    QTest::mouseClick(w.selectPrinterButton(), Qt::LeftButton);
    QTest::mouseClick(w.memorizeButton(), Qt::LeftButton);
    VERIFY_SCRIPT(script);
    IniFile file(ini());
    QCOMPARE(file.value(QStringLiteral("Paths15"), QStringLiteral("PRN_Device")), QStringLiteral("Laser"));
    // Laser's port is its location, "Room 2".
    QCOMPARE(file.value(QStringLiteral("Paths15"), QStringLiteral("PRN_Port")), QStringLiteral("Room 2"));
    QCOMPARE(w.memorizedName()->text(), QStringLiteral("Laser"));
    QCOMPARE(w.memorizedPort()->text(), QStringLiteral("Room 2"));
}

void TestDestination::memorizedCopiesHeldToTheBox_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("copies");
    QTest::newRow("beyond the box") << "70000" << 999;
    // 4294967298 is 2^32 + 2. Truncating it to 32 bits would give 2, but it is held to 999 like
    // 70000.
    QTest::newRow("beyond 32 bits") << "4294967298" << 999;
    QTest::newRow("within") << "12" << 12;
}

// A memorized number of copies edited by hand is taken within the copies
// box's range, as the printer set-up would give it.
void TestDestination::memorizedCopiesHeldToTheBox()
{
    QFETCH(QString, stored);
    QFETCH(int, copies);
    installTestPrinters();
    const auto restore = qScopeGuard([] { GlobalPrinter::instance().setInstalledPrinters({}); });
    IniFile file(ini());
    // One call writes all three keys of the section.
    QVERIFY(file.setValues(u"Labels15", {{QStringLiteral("PRN_Device"), QStringLiteral("Laser")},
                                         {QStringLiteral("PRN_Port"), QStringLiteral("Room 2")},
                                         {QStringLiteral("PRN_Copy"), stored}}));
    PreviewSession s;
    s.global.reportTitle = QStringLiteral("Labels");
    s.global.userIniFile = ini();
    PreviewPageQueue pages;
    PreDestWindow w(s, pages, false, false);
    QCOMPARE(GlobalPrinter::instance().copies(), copies);
    // The summary's last line carries the copy count after it has been held to the box.
    QVERIFY2(w.summary().endsWith(QStringLiteral("<copies> %1").arg(copies)), qPrintable(w.summary()));
}

static QStringList makePages(const QTemporaryDir &dir, int n)
{
    QStringList files;
    for (int k = 1; k <= n; ++k) {
        Wmf::Writer w;
        // Each page carries its own number, written as "PAGE1", "PAGE2" and so on at (1000, 1000).
        w.text(1000, 1000, QStringLiteral("PAGE%1").arg(k));
        // The names are fixed, so a later call overwrites the pages of an earlier test in the same
        // dir.
        const QString name = dir.filePath(QStringLiteral("hand%1.wmf").arg(k));
        QFile f(name);
        f.open(QIODevice::WriteOnly);
        f.write(w.finish());
        files << name;
    }
    return files;
}

void TestDestination::destinationAskedAgainOnlyAfterAFailure_data()
{
    QTest::addColumn<bool>("failing"); // the chosen file cannot be written
    // This is the number of times the Report Destination window opened.
    QTest::addColumn<int>("asked");    // times the Report Destination window opened
    QTest::newRow("duplex wizard cancelled: printing ends") << false << 1;
    QTest::newRow("printer could not be used: chosen again") << true << 2;
}

// The preview's Print asks the Report Destination window again after a
// printer that could not be used (the user may choose another), but not
// after the user cancelled the duplex wizard: that cancels the printing.
void TestDestination::destinationAskedAgainOnlyAfterAFailure()
{
    QFETCH(bool, failing);
    QFETCH(int, asked);
    installTestPrinters();
    const auto restore = qScopeGuard([] { GlobalPrinter::instance().setInstalledPrinters({}); });
    DialogScript script;
    // Only the failing case expects the Printer Error message.
    if (failing)
        script.answerMessage(QStringLiteral("Printer Error"), MessageAnswer::Ok);
    script.answerMessage(QStringLiteral("EXIT!"), MessageAnswer::Yes);
    PreviewPageQueue pages;
    pages.files = makePages(m_dir, 2);
    PreviewParameterGroup g;
    g.PVGRPT_DEST = DestinationPreview;
    g.PVGINIFILENAME = ini();
    int opened = 0;
    bool wizardShown = false;
    whenOpen<PreviewWindow>([&](PreviewWindow *preview) {
        whenOpen<DestWindow>([&](DestWindow *w) {
            ++opened;
            if (failing) {
                w->fileOption()->setChecked(true);
                // The folder does not exist, so writing the file fails and the window is asked
                // again.
                w->fileEntry()->setText(m_dir.filePath(QStringLiteral("missing/folder/out.pdf")));
                // Asked again: this time the user cancels.
                whenOpen<DestWindow>([&](DestWindow *again) {
                    ++opened;
                    QTest::mouseClick(again->cancelButton(), Qt::LeftButton);
                });
            } else {
                w->bothSides()->click();
                whenOpen<DuplexWizard>([&](DuplexWizard *wizard) {
                    wizardShown = true;
                    QTest::mouseClick(wizard->cancelButton(), Qt::LeftButton);
                });
            }
            QTest::mouseClick(w->printButton(), Qt::LeftButton);
        });
        preview->action(PreviewWindow::Print)->trigger();
        preview->action(PreviewWindow::Exit)->trigger();
    });
    // Leaving the preview without printing returns 2 in both rows.
    QCOMPARE(QVR_REPORTPREVIEW(pages, g, nullptr, 0, 1), 2); // left without printing
    QCOMPARE(opened, asked);
    QCOMPARE(wizardShown, !failing);
    VERIFY_SCRIPT(script);
}

// Printed at once, on both sides: cancelling the duplex wizard ends the
// printing as done (the caller is not told of a printer that failed).
void TestDestination::directPrintEndsWithTheCancelledWizard()
{
    installTestPrinters();
    const auto restore = qScopeGuard([] { GlobalPrinter::instance().setInstalledPrinters({}); });
    DialogScript script;
    PreviewPageQueue pages;
    pages.files = makePages(m_dir, 2);
    PreviewParameterGroup g;
    g.PVGRPT_DEST = DestinationPrint;
    g.PVGINIFILENAME = ini();
    // The existing comment describes these bits.
    g.PVGOPTIONS5 = 0x08 | 0x40; // both sides; the caller's print options stand
    int asked = 0;
    whenOpen<DuplexWizard>([&](DuplexWizard *wizard) {
        ++asked;
        QTest::mouseClick(wizard->cancelButton(), Qt::LeftButton);
    });
    // This returns 1, done, even though the wizard was cancelled.
    QCOMPARE(QVR_REPORTPREVIEW(pages, g, nullptr, 0, 1), 1);
    QCOMPARE(asked, 1);
    // The queued pages are kept, both of them.
    QCOMPARE(pages.size(), 2);
    VERIFY_SCRIPT(script);
}

void TestDestination::previewPrintsThroughReportDestination()
{
    PreviewPageQueue pages;
    pages.files = makePages(m_dir, 3);
    PreviewParameterGroup g;
    g.PVGRPT_DEST = DestinationPreview;
    g.PVGREPORTTITLE = QStringLiteral("Customers");
    const QString pdf = m_dir.filePath("preview.pdf");
    // The preview window opens; its Print asks the Report Destination window.
    whenOpen<PreviewWindow>([&](PreviewWindow *preview) {
        // QTRY_VERIFY waits until the preview reports it has opened before Print is triggered.
        QTRY_VERIFY(preview->opened());
        whenOpen<DestWindow>([&](DestWindow *w) {
            w->fileEntry()->setText(pdf);
            w->fileOption()->setChecked(true);
            QTest::mouseClick(w->printButton(), Qt::LeftButton);
        });
        preview->action(PreviewWindow::Print)->trigger();
    });
    QCOMPARE(QVR_REPORTPREVIEW(pages, g, nullptr, 0, 1), 1);
    QProcess info;
    // pdfinfo reads the written PDF, and its "Pages:" line must show 3.
    info.start("pdfinfo", {pdf});
    // This waits up to 60 seconds for pdfinfo to finish.
    info.waitForFinished(60000);
    QVERIFY(QString::fromUtf8(info.readAllStandardOutput()).contains(QRegularExpression("Pages:\\s+3")));
    // Printing through the window leaves all 3 pages queued.
    QCOMPARE(pages.size(), 3);
}

void TestDestination::closingReportDestinationPrintsNothing_data()
{
    QTest::addColumn<int>("destination");
    QTest::addColumn<int>("result");
    // With print at end, cancelling the Report Destination window still returns 1.
    QTest::newRow("print at end: done either way") << int(DestinationPrintAtEnd) << 1;
}

void TestDestination::closingReportDestinationPrintsNothing()
{
    QFETCH(int, destination);
    QFETCH(int, result);
    PreviewPageQueue pages;
    pages.files = makePages(m_dir, 2);
    PreviewParameterGroup g;
    g.PVGRPT_DEST = quint8(destination);
    // The Report Destination window opened at the end is cancelled straight away.
    whenOpen<DestWindow>([](DestWindow *w) { QTest::mouseClick(w->cancelButton(), Qt::LeftButton); });
    QCOMPARE(QVR_REPORTPREVIEW(pages, g, nullptr, 0, 1), result);
    QCOMPARE(pages.size(), 2);
    // The page files stay on disk after the cancel.
    QVERIFY(QFile::exists(pages.files.at(0)));
}

QTEST_MAIN(TestDestination)
#include "tst_destination.moc"

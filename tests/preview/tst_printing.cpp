// The printing engine and the page-list post-processing, read back from the
// PDF files they write (pdfinfo / pdftotext).

#include "pvmain/pvmain.h"
#include "pvprint/pvprint.h"

#include "dialogscript.h"
#include "framework/globalprinter.h"
#include "framework/progresswindow.h"
#include "modalwatch.h"
#include "pageimages.h"
#include "pvdest/destwindow.h"
#include "pvprint/printingwindow.h"
#include "runtime/wmf.h"
#include "screenreadercheck.h"
#include "stopkeys.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Runs a command-line tool and returns its standard output as UTF-8. It waits at most 60 seconds
// and then returns whatever output is there, so a tool that fails or is absent gives an empty or
// partial string rather than an error.
QString run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Reads a PDF's page count from pdfinfo's "Pages:" line, e.g. "Pages:          3" gives 3. Without
// such a line in the output the result is -1, which never equals a real count, so a comparison
// fails instead of passing by chance.
int pdfPages(const QString &pdf)
{
    const auto m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(run("pdfinfo", {pdf}));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// What befalls a page file between the preview and the print.
enum class Damage { None, Removed, Truncated, Garbled };

// Spoils a page file in one of the Damage ways so the printing engine meets a page it cannot read.
// QVERIFY in a void helper returns only from this helper on failure, so the calling test goes on
// and its later checks show the problem.
void damage(const QString &page, Damage how)
{
    QFile f(page);
    switch (how) {
    case Damage::None: break;
    case Damage::Removed: QVERIFY(f.remove()); break;
    // Keeps the first half of the bytes, e.g. a 1000-byte image becomes 500 bytes, so the file
    // still exists but is cut short.
    case Damage::Truncated: QVERIFY(f.resize(f.size() / 2)); break;
    // Rewrites the file with text that is not an image, so the file stays in place but its
    // contents are no page.
    case Damage::Garbled:
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("not a page image");
        break;
    }
}

// A file of the output's name from an earlier print.
void writeOld(const QString &file, const QByteArray &bytes)
{
    // For QFile, WriteOnly without Append implies truncation, so the given bytes replace any
    // earlier contents completely.
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Returns the whole file, or an empty array when it cannot be opened, so a missing file compares
// unequal to any non-empty expected bytes.
QByteArray contents(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The page markers in the order they print ("1 2 3").
QString pdfOrder(const QString &pdf)
{
    // With "-" as the output name, pdftotext writes the text to standard output, which is scanned
    // for PAGEn markers in order; three pages printed backwards give "3 2 1", and an unreadable
    // PDF gives "".
    const QString text = run("pdftotext", {pdf, "-"});
    QStringList found;
    auto it = QRegularExpression(QStringLiteral("PAGE(\\d+)")).globalMatch(text);
    while (it.hasNext())
        found << it.next().captured(1);
    return found.join(' ');
}

} // namespace

// Qt Test runs each private slot as a test; a slot ending in _data supplies the rows of the test
// with the same name, and init runs before each test function and each of its rows.
class TestPrinting : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void printsToPdf_data();
    void printsToPdf();
    void copiesAndCollationOfTheList_data();
    void copiesAndCollationOfTheList();
    void markedPagesKeepTheRestWhenAsked_data();
    void markedPagesKeepTheRestWhenAsked();
    void cancelStopsBetweenGroups_data();
    void cancelStopsBetweenGroups();
    void printerErrorLosesNothing();
    void failedPrintOfMarkedPagesKeepsEveryPage_data();
    void failedPrintOfMarkedPagesKeepsEveryPage();
    void noPrinterIsSaidAndAFileStillPrints();
    void unreadablePageStopsTheRun_data();
    void unreadablePageStopsTheRun();
    void unreadableSinglePageKeepsTheFile();
    void singlePageStopIsTold_data();
    void singlePageStopIsTold();
    void anotherUsersLinkUnderThePrintedFile();
    void destinationPrintPrintsAtOnce();
    void directPrintStopsOnceAtAnUnreadablePage_data();
    void directPrintStopsOnceAtAnUnreadablePage();
    void singlePagePrintsItsCopies();
    void savedPagesAreNumbered();
    void postProcessingShowsItsWindow_data();
    void postProcessingShowsItsWindow();
    void cleanUpHonoursKeepFiles();

private:
    QStringList makePages(int n);
    // One temporary folder for the whole test object holds the page images and several outputs; it
    // lives as long as the object, so files from earlier tests stay in it and outputs written
    // there use distinct names.
    QTemporaryDir m_dir;
};

// Every test starts with the shared printer not printing to a file, because
// destinationPrintPrintsAtOnce and directPrintStopsOnceAtAnUnreadablePage switch that on and the
// setting would otherwise carry into later tests.
void TestPrinting::init() { GlobalPrinter::instance().setPrintToFile(false); }

// Writes n page images into the shared folder and returns their paths in page order; tests index
// this list by page number minus one.
QStringList TestPrinting::makePages(int n) { return writePageImages(m_dir.path(), n); }

// Each row gives the page count, copies, reverse flag, the pages marked (in marking order) and the
// expected order of page markers in the PDF.
void TestPrinting::printsToPdf_data()
{
    QTest::addColumn<int>("pages");
    QTest::addColumn<int>("copies");
    QTest::addColumn<bool>("reverse");
    QTest::addColumn<QList<int>>("marked");
    QTest::addColumn<QString>("order");
    QTest::newRow("all") << 3 << 1 << false << QList<int>{} << "1 2 3";
    QTest::newRow("reverse") << 3 << 1 << true << QList<int>{} << "3 2 1";
    // Three copies asked, yet the PDF holds "1 2" once, since a file gets a single copy.
    QTest::newRow("copies to a file print once") << 2 << 3 << false << QList<int>{} << "1 2";
    // Marked pages print in the order they were marked, not in page order: marking 3 then 1 gives
    // "3 1".
    QTest::newRow("marked, in marking order") << 4 << 1 << false << QList<int>{3, 1} << "3 1";
    // Reversing applies to the marking order: 2 then 4 printed backwards gives "4 2".
    QTest::newRow("marked, reversed") << 4 << 1 << true << QList<int>{2, 4} << "4 2";
}

void TestPrinting::printsToPdf()
{
    QFETCH(int, pages);
    QFETCH(int, copies);
    QFETCH(bool, reverse);
    QFETCH(QList<int>, marked);
    QFETCH(QString, order);
    DialogScript script;
    PreviewSession s;
    PreviewPageQueue queue;
    queue.files = makePages(pages);
    s.global.copies = qint16(copies);
    // Two pages per group and one group per tick split the run into small groups.
    s.global.pagesPerGroup = 2;
    s.global.groupsPerTick = 1;
    s.internal.forwardOrder = reverse ? 0 : 1;
    s.internal.canCopies = 1;
    s.internal.printToFile = 1;
    // The data tag names the output, with spaces turned into underscores, e.g.
    // out-copies_to_a_file_print_once.pdf, so no two rows write the same file.
    const QString pdf = m_dir.filePath(QStringLiteral("out-%1.pdf").arg(QTest::currentDataTag()).replace(' ', '_'));
    s.internal.outputFile = pdf;
    // Each mark pairs a 1-based page number with that page's file, hence the m - 1 index.
    for (int m : marked)
        s.marked.append({m, queue.files.at(m - 1)});
    // 1 is the result of a run that went through.
    QCOMPARE(QVR_PRINTALL(s, queue, 0), quint8(1));
    QCOMPARE(pdfOrder(pdf), order);
    // The page count must equal the number of markers found, e.g. "3 1" needs a two-page PDF, so
    // no unmarked page slipped in.
    QCOMPARE(pdfPages(pdf), int(order.split(' ').size()));
    QCOMPARE(s.global.copies, qint16(1)); // a file gets one copy
    VERIFY_SCRIPT(script);
}

// Rows give what QVR_FIXREPORT should make of a three-entry list and the job copy count it leaves.
// When the printer can copy and no collation is asked, the list stays single and the copies go to
// the job (3 copies give "1 2 3" and jobCopies 3); with collation or a printer that cannot copy,
// the list itself repeats and the job prints once.
void TestPrinting::copiesAndCollationOfTheList_data()
{
    QTest::addColumn<int>("copies");
    QTest::addColumn<bool>("collate");
    QTest::addColumn<bool>("reverse");
    QTest::addColumn<bool>("printerCopies");
    QTest::addColumn<bool>("duplex");
    QTest::addColumn<QString>("list");
    QTest::addColumn<int>("jobCopies");
    QTest::newRow("collated") << 2 << true << false << true << false << "1 2 3 1 2 3" << 1;
    QTest::newRow("not collated, printer without copies")
        << 2 << false << false << false << false << "1 1 2 2 3 3" << 1;
    QTest::newRow("printer makes the copies") << 3 << false << false << true << false << "1 2 3" << 3;
    QTest::newRow("reverse, printer makes copies") << 2 << false << true << true << false << "3 2 1" << 2;
    QTest::newRow("reverse collated") << 2 << true << true << true << false << "3 2 1 3 2 1" << 1;
    // With duplex on, the reverse flag has no effect and the list stays "1 2 3".
    QTest::newRow("duplex is never reversed here") << 1 << false << true << true << true << "1 2 3" << 1;
}

void TestPrinting::copiesAndCollationOfTheList()
{
    QFETCH(int, copies);
    QFETCH(bool, collate);
    QFETCH(bool, reverse);
    QFETCH(bool, printerCopies);
    QFETCH(bool, duplex);
    QFETCH(QString, list);
    QFETCH(int, jobCopies);
    PreviewSession s;
    s.global.copies = qint16(copies);
    s.internal.collate = collate;
    s.internal.forwardOrder = reverse ? 0 : 1;
    s.internal.canCopies = printerCopies;
    s.internal.duplex = duplex;
    QStringList pages{"1", "2", "3"};
    // Reorders and repeats the list in place and writes the job's copy count back into
    // s.global.copies, which is compared below.
    QVR_FIXREPORT(s, pages, 0);
    QCOMPARE(pages.join(' '), list);
    QCOMPARE(int(s.global.copies), jobCopies);
}

// Four pages with 3 then 1 marked. The list should hold the marked pages in marking order unless
// pages are locked; filesLeft counts page files still on disk: 2 when the unmarked pages' files
// are removed, 4 when print-and-remain or the keep-files option keeps them.
void TestPrinting::markedPagesKeepTheRestWhenAsked_data()
{
    QTest::addColumn<bool>("remain");
    QTest::addColumn<bool>("keepFiles");
    QTest::addColumn<bool>("locked");
    QTest::addColumn<QString>("list");
    QTest::addColumn<int>("filesLeft");
    QTest::newRow("unmarked files removed") << false << false << false << "3 1" << 2;
    QTest::newRow("print and remain keeps them") << true << false << false << "3 1" << 4;
    QTest::newRow("keep-files option keeps them") << false << true << false << "3 1" << 4;
    QTest::newRow("locked pages ignore marks") << false << false << true << "1 2 3 4" << 4;
}

void TestPrinting::markedPagesKeepTheRestWhenAsked()
{
    QFETCH(bool, remain);
    QFETCH(bool, keepFiles);
    QFETCH(bool, locked);
    QFETCH(QString, list);
    QFETCH(int, filesLeft);
    PreviewSession s;
    const QStringList files = makePages(4);
    QStringList pages = files;
    s.global.copies = 1;
    // 0x20 in options1 is the keep-files option of the rows; unreadablePageStopsTheRun uses the
    // same value to keep unmarked pages' files.
    s.global.options1 = keepFiles ? 0x20 : 0;
    s.internal.printAndRemain = remain;
    s.internal.pagesLocked = locked;
    s.marked = {{3, files.at(2)}, {1, files.at(0)}};
    QVR_FIXREPORT(s, pages, 1);
    QStringList numbers;
    // Maps each remaining path back to its 1-based page number, e.g. files.at(2) becomes "3", so
    // the list compares as "3 1".
    for (const QString &p : pages)
        numbers << QString::number(files.indexOf(p) + 1);
    QCOMPARE(numbers.join(' '), list);
    int left = 0;
    // Counts page files that still exist; each bool adds 0 or 1.
    for (const QString &f : files)
        left += QFile::exists(f);
    QCOMPARE(left, filesLeft);
}

// The rows come from addStopRows and give the StopBy ways of asking for a stop that askToStop
// carries out.
void TestPrinting::cancelStopsBetweenGroups_data() { addStopRows(); }

// Cancel, or Esc on it or on the window, while the pages print.
void TestPrinting::cancelStopsBetweenGroups()
{
    QFETCH(StopBy, stopBy);
    DialogScript script;
    PreviewSession s;
    PreviewPageQueue queue;
    const QString page = makePages(1).first();
    // The same page image queued 200 times makes a run long enough to stop partway, and one page
    // per group gives a stopping point after every page.
    for (int k = 0; k < 200; ++k)
        queue.files << page;
    s.global.copies = 1;
    s.global.pagesPerGroup = 1;
    s.global.groupsPerTick = 1;
    s.internal.printToFile = 1;
    const QString pdf = m_dir.filePath(QStringLiteral("cancelled.pdf"));
    s.internal.outputFile = pdf;
    bool secondBar = false;
    QString status;
    // Cancel as soon as the window counts pages.
    QTimer poll;
    // Fires every millisecond while the print runs, waiting until the modal PrintingWindow shows a
    // non-empty status line and an enabled Cancel. The timer is stopped before anything else so
    // the stop is asked only once, and the window's state is recorded just before asking.
    connect(&poll, &QTimer::timeout, this, [&] {
        auto *w = qobject_cast<PrintingWindow *>(QApplication::activeModalWidget());
        if (w && w->statusText()->isVisible() && !w->statusText()->text().isEmpty() && w->cancelButton()->isEnabled()) {
            poll.stop();
            secondBar = w->secondBar()->isVisible();
            status = w->statusText()->text();
            askToStop(stopBy, w->cancelButton(), w);
        }
    });
    poll.start(1);
    QCOMPARE(QVR_PRINTALL(s, queue, 0), quint8(1)); // cancelled still counts as done
    QVERIFY(secondBar);                             // more than 30 pages
    QVERIFY(status.startsWith(QStringLiteral("Printing Page: ")));
    // A stop between groups leaves a PDF with the pages finished so far: at least one page and
    // fewer than all 200.
    const int printed = pdfPages(pdf);
    QVERIFY2(printed >= 1 && printed < 200, qPrintable(QString::number(printed)));
    // Stopping leaves all 200 queue entries in place.
    QCOMPARE(queue.size(), 200);
    VERIFY_SCRIPT(script);
}

// A target inside a folder that does not exist makes the print fail; the scripted Printer Error
// message is answered, the run returns 0, and the queue and its first page file are left as they
// were.
void TestPrinting::printerErrorLosesNothing()
{
    DialogScript script;
    script.answerMessage(QStringLiteral("Printer Error"), MessageAnswer::Ok);
    PreviewSession s;
    PreviewPageQueue queue;
    queue.files = makePages(2);
    s.global.copies = 1;
    s.internal.printToFile = 1;
    s.internal.outputFile = QStringLiteral("/nonexistent-folder/x/out.pdf");
    QCOMPARE(QVR_PRINTALL(s, queue, 0), quint8(0));
    VERIFY_SCRIPT(script);
    QCOMPARE(queue.size(), 2);
    QVERIFY(QFile::exists(queue.files.at(0)));
}

// Seven pages with 3, 4 and 5 marked. After a print that went through, the four unmarked pages'
// files are removed, leaving 3; after a failed print all 7 remain.
void TestPrinting::failedPrintOfMarkedPagesKeepsEveryPage_data()
{
    QTest::addColumn<bool>("noFolder"); // the file is in a folder that does not exist
    QTest::addColumn<int>("bad");       // a marked page that cannot be read (0: none)
    QTest::addColumn<int>("filesLeft");
    QTest::newRow("printed: the unmarked pages go") << false << 0 << 3;
    QTest::newRow("a folder that does not exist") << true << 0 << 7;
    QTest::newRow("a marked page cannot be read") << false << 4 << 7;
}

// Pages 3 to 5 of 7 marked and printed to a file: the other pages' files go
// only once the print went through. After a print that failed every page is
// still there, and the whole report prints.
void TestPrinting::failedPrintOfMarkedPagesKeepsEveryPage()
{
    QFETCH(bool, noFolder);
    QFETCH(int, bad);
    QFETCH(int, filesLeft);
    // Either a missing folder or a damaged marked page makes the first run fail.
    const bool fails = noFolder || bad > 0;
    DialogScript script;
    if (noFolder)
        script.answerMessage(QStringLiteral("Printer Error"), MessageAnswer::Ok);
    if (bad > 0)
        script.answerMessage(QStringLiteral("Printing Stopped"), MessageAnswer::Ok);
    QTemporaryDir out;
    PreviewSession s;
    PreviewPageQueue queue;
    queue.files = makePages(7);
    const QStringList files = queue.files;
    s.global.copies = 1;
    s.internal.printToFile = 1;
    s.internal.outputFile = out.filePath(noFolder ? QStringLiteral("gone/marked.pdf") : QStringLiteral("marked.pdf"));
    for (int m : {3, 4, 5})
        s.marked.append({m, files.at(m - 1)});
    // The bytes of the page about to be damaged are saved first so the page can be mended before
    // the second run.
    const QByteArray whole = bad > 0 ? contents(files.at(bad - 1)) : QByteArray();
    if (bad > 0)
        damage(files.at(bad - 1), Damage::Truncated);
    QCOMPARE(QVR_PRINTALL(s, queue, 0), quint8(fails ? 0 : 1));
    VERIFY_SCRIPT(script);
    int left = 0;
    for (const QString &f : files)
        left += QFile::exists(f);
    QCOMPARE(left, filesLeft);
    if (!fails) {
        QCOMPARE(pdfOrder(s.internal.outputFile), QStringLiteral("3 4 5"));
        return;
    }
    // After a failed run the queue still lists all seven files in their order.
    QCOMPARE(queue.files, files);
    if (bad > 0)
        writeOld(files.at(bad - 1), whole); // the page mended
    // Clearing the marks makes the second run print the whole report, which proves no page was
    // lost.
    s.marked.clear();
    s.internal.outputFile = out.filePath(QStringLiteral("all.pdf"));
    QCOMPARE(QVR_PRINTALL(s, queue, 0), quint8(1));
    QCOMPARE(pdfOrder(s.internal.outputFile), QStringLiteral("1 2 3 4 5 6 7"));
    VERIFY_SCRIPT(script);
}

// With no printer installed, a run on the printer says so; the user may
// then print to a file at once.
void TestPrinting::noPrinterIsSaidAndAFileStillPrints()
{
    // Skipped when the system has a default printer, because the run would then print on it
    // instead of failing.
    if (!GlobalPrinter::defaultPrinter().isEmpty())
        QSKIP("a printer is installed: the run would print on it");
    DialogScript script;
    script.answerMessage(QStringLiteral("Printer Error"), MessageAnswer::Ok);
    PreviewSession s;
    PreviewPageQueue queue;
    queue.files = makePages(2);
    s.global.copies = 1;
    // With no printer QPainter::begin() returns false and Qt logs this warning; ignoreMessage
    // marks it as expected so it does not fail the test.
    QTest::ignoreMessage(QtWarningMsg, "QPainter::begin(): Returned false");
    QCOMPARE(QVR_PRINTALL(s, queue, 0), quint8(0));
    VERIFY_SCRIPT(script);
    QCOMPARE(s.internal.printerFailed, quint8(1));
    // The message text separates its parts with '|', so the first part is checked together with
    // the separator after it.
    const QString said = script.asked().value(0).text;
    QVERIFY2(said.startsWith(QStringLiteral("The report could not be printed: no printer is installed.|")),
             qPrintable(said));

    QTemporaryDir out;
    // The same session and queue, sent to a file after the printer failed, print in full: a
    // two-page PDF.
    s.internal.printToFile = 1;
    s.internal.outputFile = out.filePath(QStringLiteral("chosen.pdf"));
    QCOMPARE(QVR_PRINTALL(s, queue, 0), quint8(1));
    QCOMPARE(pdfPages(s.internal.outputFile), 2);
}

void TestPrinting::unreadablePageStopsTheRun_data()
{
    QTest::addColumn<int>("pages");
    QTest::addColumn<int>("perSheet"); // the option: 1 1-up, 2 2-up, 3 4-up
    QTest::addColumn<QList<int>>("marked");
    QTest::addColumn<bool>("reverse");
    QTest::addColumn<int>("bad");
    QTest::addColumn<Damage>("how");
    QTest::addColumn<bool>("previous"); // a file of the output's name was there
    QTest::addColumn<QString>("after"); // what the message says was printed before the page
    // The third of four pages removed: pages 1 and 2 went out first, hence "2 pages".
    QTest::newRow("1-up, removed") << 4 << 1 << QList<int>{} << false << 3 << Damage::Removed << true << "2 pages";
    QTest::newRow("1-up, truncated") << 4 << 1 << QList<int>{} << false << 2 << Damage::Truncated << false << "1 page";
    // The first page is bad, so nothing went out before it and the message says no "stopped
    // after".
    QTest::newRow("1-up, first page garbled") << 3 << 1 << QList<int>{} << false << 1 << Damage::Garbled << true << "";
    // Three pages printed backwards go 3, 2, then reach page 1, hence "2 pages".
    QTest::newRow("reverse order") << 3 << 1 << QList<int>{} << true << 1 << Damage::Removed << true << "2 pages";
    // Five pages at two per sheet make sheets {1,2}, {3,4}, {5}; page 4 is on the second sheet, so
    // one sheet was done.
    QTest::newRow("2-up, second sheet") << 5 << 2 << QList<int>{} << false << 4 << Damage::Removed << true << "1 sheet";
    // Six pages at four per sheet make sheets {1-4} and {5,6}; page 6 is on the second sheet,
    // hence "1 sheet".
    QTest::newRow("4-up, last sheet") << 6 << 3 << QList<int>{} << false << 6 << Damage::Truncated << true << "1 sheet";
    // Three pages fit on one 4-up sheet, so the bad page stops the run before any sheet.
    QTest::newRow("4-up, first sheet") << 3 << 3 << QList<int>{} << false << 2 << Damage::Removed << false << "";
    // Marked 4, 2, 5 print in that order; page 2 comes second, after "1 page".
    QTest::newRow("marked pages") << 5 << 1 << QList<int>{4, 2, 5} << false << 2 << Damage::Removed << true << "1 page";
    // No page is spoiled, so the run completes and replaces the earlier file.
    QTest::newRow("whole run replaces the file") << 3 << 1 << QList<int>{} << false << 0 << Damage::None << true << "";
}

// A page file removed or damaged after the preview was made: the run stops
// at it with a message naming it, counts no sheet of it as printed, and a
// file printed into is not written (one that was there is kept).
void TestPrinting::unreadablePageStopsTheRun()
{
    QFETCH(int, pages);
    QFETCH(int, perSheet);
    QFETCH(QList<int>, marked);
    QFETCH(bool, reverse);
    QFETCH(int, bad);
    QFETCH(Damage, how);
    QFETCH(bool, previous);
    QFETCH(QString, after);
    QTemporaryDir out;
    const QString pdf = out.filePath(QStringLiteral("report.pdf"));
    const QByteArray before = "the report printed last week";
    // The earlier file lets the test check that a stopped run keeps it byte for byte.
    if (previous)
        writeOld(pdf, before);
    PreviewSession s;
    PreviewPageQueue queue;
    queue.files = makePages(pages);
    s.global.copies = 1;
    s.global.pagesPerSheet = quint8(perSheet);
    s.internal.forwardOrder = reverse ? 0 : 1;
    s.internal.printToFile = 1;
    s.internal.outputFile = pdf;
    s.global.options1 = 0x20; // the unmarked pages' files stay
    for (int m : marked)
        s.marked.append({m, queue.files.at(m - 1)});
    if (bad > 0)
        damage(queue.files.at(bad - 1), how);

    DialogScript script;
    // Left at -1 when the message never found the window up, which fails the range check below.
    int barWhenTold = -1;
    QString endLine;
    if (bad > 0)
        script.answerMessage(QStringLiteral("Printing Stopped"), MessageAnswer::Ok, [&] {
            // The printing window is still up while the message is read.
            if (auto *w = qobject_cast<PrintingWindow *>(QApplication::activeModalWidget())) {
                barWhenTold = w->progressBar()->value();
                // The end line is taken only while it shows and the page counter is hidden.
                if (w->endText()->isVisible() && !w->statusText()->isVisible())
                    endLine = w->endText()->text();
            }
        });
    const quint8 result = QVR_PRINTALL(s, queue, 0);
    VERIFY_SCRIPT(script);
    QCOMPARE(queue.size(), pages);
    // After a stop, report.pdf is in the folder only if it was there before, so no partial file is
    // left; a finished run leaves its PDF as the only file.
    QCOMPARE(QDir(out.path()).entryList(QDir::Files), previous || bad == 0 ? QStringList{"report.pdf"} : QStringList{});
    if (bad == 0) {
        QCOMPARE(result, quint8(1));
        QCOMPARE(pdfOrder(pdf), QStringLiteral("1 2 3"));
        return;
    }
    QCOMPARE(result, quint8(0));
    // The stop is counted as a page failure, not a printer failure.
    QCOMPARE(s.internal.pageFailed, quint8(1));
    QCOMPARE(s.internal.printerFailed, quint8(0));
    if (previous)
        QCOMPARE(contents(pdf), before);
    const QString text = script.asked().first().text;
    QVERIFY2(text.startsWith(QStringLiteral("Page %1 cannot be printed: ").arg(bad)), qPrintable(text));
    // The bad page's path appears as a part of its own between '|' separators.
    QVERIFY2(text.contains(QStringLiteral("|") + queue.files.at(bad - 1) + QStringLiteral("|")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("Nothing was written to ") + pdf), qPrintable(text));
    QCOMPARE(text.contains(QStringLiteral("The file that was there is kept as it was.")), previous);
    if (after.isEmpty())
        QVERIFY2(!text.contains(QStringLiteral("stopped after")), qPrintable(text));
    else
        QVERIFY2(text.contains(QStringLiteral("(the job stopped after %1)").arg(after)), qPrintable(text));
    // The bar stood below 100 while the message was read, so the run did not show itself as
    // complete.
    QVERIFY2(barWhenTold >= 0 && barWhenTold < 100, qPrintable(QString::number(barWhenTold)));
    QCOMPARE(endLine, QStringLiteral("PRINTING  STOPPED"));
}

// One page printed alone that cannot be read prints nothing.
void TestPrinting::unreadableSinglePageKeepsTheFile()
{
    // A removed page printed alone with two copies writes nothing: QVR_PRINTONE returns false, the
    // earlier "kept" file is unchanged and no other file appears.
    QTemporaryDir out;
    const QString pdf = out.filePath(QStringLiteral("one.pdf"));
    writeOld(pdf, "kept");
    DialogScript script;
    script.answerMessage(QStringLiteral("Printing Stopped"), MessageAnswer::Ok);
    PreviewSession s;
    PreviewPageQueue queue;
    queue.files = makePages(3);
    damage(queue.files.at(1), Damage::Removed);
    s.global.copies = 2;
    s.internal.printToFile = 1;
    s.internal.outputFile = pdf;
    QVERIFY(!QVR_PRINTONE(s, queue, queue.files.at(1)));
    VERIFY_SCRIPT(script);
    QCOMPARE(s.internal.pageFailed, quint8(1));
    QCOMPARE(contents(pdf), QByteArray("kept"));
    QCOMPARE(QDir(out.path()).entryList(QDir::Files), QStringList{"one.pdf"});
    // The removed page is the second of the queue, so the message names page 2.
    QVERIFY(script.asked().first().text.startsWith(QStringLiteral("Page 2 cannot be printed: ")));
}

void TestPrinting::singlePageStopIsTold_data()
{
    QTest::addColumn<bool>("noFolder"); // the file is to go into a folder that does not exist
    QTest::addColumn<bool>("inQueue");  // the page is one of the queue's
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("said");
    // The missing folder makes the printer fail; in the other rows the page file is removed
    // instead, so the page fails.
    QTest::newRow("printer fails") << true << true << "Printer Error"
                                   << "The report could not be printed on ";
    QTest::newRow("page of the queue") << false << true << "Printing Stopped"
                                       << "Page 2 cannot be printed: ";
    // Outside the queue the page is named by s.onePageOfPage (7); inside it, by its place in the
    // queue (2).
    QTest::newRow("page outside the queue") << false << false << "Printing Stopped"
                                            << "Page 7 cannot be printed: ";
}

// One page printed alone that stops says why while its window is up (no
// Cancel, no page counter), and sets the flag of what failed.
void TestPrinting::singlePageStopIsTold()
{
    QFETCH(bool, noFolder);
    QFETCH(bool, inQueue);
    QFETCH(QString, title);
    QFETCH(QString, said);
    QTemporaryDir out;
    const QString pdf
        = noFolder ? out.filePath(QStringLiteral("gone/one.pdf")) : out.filePath(QStringLiteral("one.pdf"));
    PreviewSession s;
    PreviewPageQueue queue;
    queue.files = makePages(3);
    const QString page = queue.files.at(1);
    if (!noFolder)
        damage(page, Damage::Removed);
    if (!inQueue)
        queue.files.clear();
    s.onePageOfPage = 7;
    s.global.copies = 2;
    s.internal.printToFile = 1;
    s.internal.outputFile = pdf;
    DialogScript script;
    QString windowTitle, endLine;
    // Both start true so that a callback that never finds the window leaves the checks below
    // failing.
    bool cancelEnabled = true, counterShown = true;
    script.answerMessage(title, MessageAnswer::Ok, [&] {
        if (auto *w = qobject_cast<PrintingWindow *>(QApplication::activeModalWidget())) {
            windowTitle = w->windowTitle();
            cancelEnabled = w->cancelButton()->isEnabled();
            counterShown = w->statusText()->isVisible();
            endLine = w->endText()->isVisible() ? w->endText()->text() : QString();
        }
    });
    QVERIFY(!QVR_PRINTONE(s, queue, page));
    VERIFY_SCRIPT(script);
    const QString text = script.asked().first().text;
    QVERIFY2(text.startsWith(said), qPrintable(text));
    QVERIFY2(text.contains(pdf), qPrintable(text));
    QCOMPARE(s.internal.printerFailed, quint8(noFolder));
    QCOMPARE(s.internal.pageFailed, quint8(!noFolder));
    QCOMPARE(windowTitle, QStringLiteral("Printing 1 Page"));
    QVERIFY(!cancelEnabled);
    QVERIFY(!counterShown);
    QCOMPARE(endLine, QStringLiteral("PRINTING  STOPPED"));
    QCOMPARE(QDir(out.path()).entryList(QDir::Files), QStringList{});
    // A failed single-page run leaves the copy count as it was set.
    QCOMPARE(s.global.copies, qint16(2));
}

// Another user's link under the name of the file to print to, in a folder
// everyone may write in, is not followed: the user is told whose it is and
// what to do in the words of printing (no export is under way), and the
// file it points to keeps its bytes.
void TestPrinting::anotherUsersLinkUnderThePrintedFile()
{
    if (::geteuid() != 0)
        QSKIP("Only the superuser can give a file to another user.");
    QTemporaryDir out, home;
    const QString pdf = out.filePath(QStringLiteral("one.pdf")), notes = home.filePath(QStringLiteral("notes.txt"));
    writeOld(notes, "my notes");
    // 01777 makes the folder writable by everyone with the sticky bit set, the kind of shared
    // folder the expected message is about.
    QCOMPARE(::chmod(QFile::encodeName(out.path()).constData(), 01777), 0);
    QVERIFY(QFile::link(notes, pdf));
    // lchown changes the owner of the link itself, not of its target, giving it to the account the
    // expected message names as nobody.
    QCOMPARE(::lchown(QFile::encodeName(pdf).constData(), 65534, 65534), 0);
    PreviewSession s;
    PreviewPageQueue queue;
    queue.files = makePages(2);
    s.internal.printToFile = 1;
    s.internal.outputFile = pdf;
    DialogScript script;
    script.answerMessage(QStringLiteral("Printer Error"), MessageAnswer::Ok);
    QVERIFY(!QVR_PRINTONE(s, queue, queue.files.at(0)));
    VERIFY_SCRIPT(script);
    const QString text = script.asked().first().text;
    QVERIFY2(text.contains(pdf + QStringLiteral(" is a symbolic link that belongs to another user (nobody)")),
             qPrintable(text));
    QVERIFY2(
        text.contains(QStringLiteral("Have nobody or an administrator remove %1, or choose another name.").arg(pdf)),
        qPrintable(text));
    // The link's target keeps its bytes, so the link was not followed.
    QCOMPARE(contents(notes), QByteArray("my notes"));
}

void TestPrinting::destinationPrintPrintsAtOnce()
{
    DialogScript script;
    const QString pdf = m_dir.filePath(QStringLiteral("direct.pdf"));
    // The shared printer is sent to a file, so a print destination writes this PDF without asking.
    GlobalPrinter::instance().setPrintToFile(true, pdf);
    PreviewPageQueue queue;
    queue.files = makePages(3);
    PreviewParameterGroup g;
    g.PVGRPT_DEST = DestinationPrint;
    g.PVGREPORTTITLE = QStringLiteral("Products");
    // Reverse order, and the caller's print options stand against the
    // user's saved print defaults.
    g.PVGOPTIONS5 = 0x20 | 0x40;
    // The preview prints at once and returns 1; the pages come out reversed as the options ask.
    QCOMPARE(QVR_REPORTPREVIEW(queue, g, nullptr, 0, 1), 1);
    QCOMPARE(pdfOrder(pdf), QStringLiteral("3 2 1"));
    // The page files stay listed after the print; QVR_CLEANUPFILES then empties the queue.
    QCOMPARE(queue.size(), 3); // the caller cleans up
    VERIFY_SCRIPT(script);
    QVR_CLEANUPFILES(queue);
    QVERIFY(queue.isEmpty());
}

void TestPrinting::directPrintStopsOnceAtAnUnreadablePage_data()
{
    QTest::addColumn<int>("destination");
    QTest::newRow("printer chosen before the run") << int(DestinationPrint);
    QTest::newRow("through the Report Destination window") << int(DestinationPrintAtEnd);
}

// Printing at the end of a report that must print: a page that cannot be
// read is told once and the report ends unprinted; nothing is asked again.
void TestPrinting::directPrintStopsOnceAtAnUnreadablePage()
{
    QFETCH(int, destination);
    QTemporaryDir out;
    const QString pdf = out.filePath(QStringLiteral("direct.pdf"));
    writeOld(pdf, "kept");
    DialogScript script;
    script.answerMessage(QStringLiteral("Printing Stopped"), MessageAnswer::Ok);
    int asked = 0;
    // With DestinationPrint the file is chosen before the run; otherwise the Report Destination
    // window is filled in when it opens, and each opening is counted.
    if (destination == DestinationPrint) {
        GlobalPrinter::instance().setPrintToFile(true, pdf);
    } else {
        whenOpen<DestWindow>([&](DestWindow *w) {
            ++asked;
            w->fileOption()->setChecked(true);
            w->fileEntry()->setText(pdf);
            QTest::mouseClick(w->printButton(), Qt::LeftButton);
        });
    }
    PreviewPageQueue queue;
    queue.files = makePages(3);
    damage(queue.files.at(1), Damage::Truncated);
    PreviewParameterGroup g;
    g.PVGRPT_DEST = quint8(destination);
    g.PVGREPORTTITLE = QStringLiteral("Products");
    g.PVGOPTIONS4 = 0x08; // the report must print: a cancelled run is asked again
    // The run ends with 2 here, not the 1 of a printed report.
    QCOMPARE(QVR_REPORTPREVIEW(queue, g, nullptr, 0, 1), 2);
    VERIFY_SCRIPT(script);
    // The window route opens the Report Destination window once and the direct route never, so the
    // must-print option asked nothing again after the page failed.
    QCOMPARE(asked, destination == DestinationPrint ? 0 : 1);
    QCOMPARE(contents(pdf), QByteArray("kept"));
    QVERIFY(script.asked().first().text.startsWith(QStringLiteral("Page 2 cannot be printed: ")));
    QCOMPARE(queue.size(), 3);
    QVR_CLEANUPFILES(queue);
}

// Two copies asked from a printer that cannot copy, printed to a file: the PDF carries page 2's
// marker once. An empty queue is passed, so the page path alone drives the run.
void TestPrinting::singlePagePrintsItsCopies()
{
    DialogScript script;
    PreviewSession s;
    const QStringList files = makePages(3);
    const QString pdf = m_dir.filePath(QStringLiteral("one.pdf"));
    s.global.copies = 2;
    s.internal.canCopies = 0; // copies are sheets of their own
    s.internal.printToFile = 1;
    s.internal.outputFile = pdf;
    QVERIFY(QVR_PRINTONE(s, PreviewPageQueue(), files.at(1)));
    QCOMPARE(pdfOrder(pdf), QStringLiteral("2"));
    VERIFY_SCRIPT(script);
}

// Saved pages are named by prefix, a four-digit number and .WMF: twelve pages give PG0001.WMF to
// PG0012.WMF.
void TestPrinting::savedPagesAreNumbered()
{
    PreviewSession s;
    const QStringList files = makePages(12);
    QTemporaryDir out;
    QVR_SAVEWMF2(s, files, QStringLiteral("PG"), out.path(), 0);
    QVERIFY(QFile::exists(out.filePath("PG0001.WMF")));
    QVERIFY(QFile::exists(out.filePath("PG0012.WMF")));
    // Backslashes become slashes and the prefix loses its trailing space: "C:\OUT", "RPT " and 3
    // give "C:/OUT/RPT0003.WMF".
    QCOMPARE(savedPageName(QStringLiteral("C:\\OUT"), QStringLiteral("RPT "), 3), QStringLiteral("C:/OUT/RPT0003.WMF"));
}

void TestPrinting::postProcessingShowsItsWindow_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("saving");
    QTest::addColumn<QString>("message");
    QTest::newRow("saving pages") << "Saving Pages" << true << "";
    // Saving into a folder that does not exist makes page 1 fail, told in a message beginning
    // "Unable to save page 1.|".
    QTest::newRow("a page that cannot be saved") << "Saving Pages" << true << "Unable to save page 1.|";
    QTest::newRow("copying pages") << "Copying Pages" << false << "";
}

// The saving and copying of the list show the progress window with their
// titles while the work runs; a page that cannot be saved is told.
void TestPrinting::postProcessingShowsItsWindow()
{
    QFETCH(QString, title);
    QFETCH(bool, saving);
    QFETCH(QString, message);
    DialogScript script;
    if (!message.isEmpty())
        script.answerMessage(QString(), MessageAnswer::Ok);
    PreviewSession s;
    QStringList files = makePages(3);
    QTemporaryDir out;
    QString shownTitle, barName;
    QStringList unheard;
    QTimer poll;
    connect(&poll, &QTimer::timeout, this, [&] {
        if (auto *w = qobject_cast<ProgressWindow *>(QApplication::activeModalWidget())) {
            poll.stop();
            shownTitle = w->windowTitle();
            barName = w->bar()->accessibleName();
            // The texts of the window that a screen reader would not get are gathered; the list
            // must be empty.
            unheard = unreadableTexts(w);
        }
    });
    // Interval 0 polls on each pass of the event loop, so even short work is caught while its
    // window is up.
    poll.start(0);
    if (saving) {
        const QString folder = message.isEmpty() ? out.path() : out.filePath(QStringLiteral("missing"));
        QVR_SAVEWMF2(s, files, QStringLiteral("PG"), folder, 1);
        // PG0003.WMF exists only when saving worked.
        QCOMPARE(QFile::exists(out.filePath("PG0003.WMF")), message.isEmpty());
    } else {
        const QStringList pages = files;
        QVR_COPIES2(s, files, 2, 1, 1, 1); // two copies, collated, reversed
        // Two collated copies in reverse: 3 2 1 3 2 1 as paths.
        QCOMPARE(files, QStringList({pages.at(2), pages.at(1), pages.at(0), pages.at(2), pages.at(1), pages.at(0)}));
    }
    QCOMPARE(shownTitle, title);
    QCOMPARE(barName, title);
    QVERIFY2(unheard.isEmpty(), qPrintable(unheard.join(QLatin1Char('\n'))));
    if (!message.isEmpty())
        QVERIFY(script.asked().first().text.startsWith(message));
    VERIFY_SCRIPT(script);
}

// With keepPageFiles set, cleanup leaves the list and its files alone; once it is cleared, cleanup
// empties the list and deletes the files.
void TestPrinting::cleanUpHonoursKeepFiles()
{
    PreviewPageQueue queue;
    queue.files = makePages(2);
    queue.keepPageFiles = true;
    QVR_CLEANUPFILES(queue);
    QCOMPARE(queue.size(), 2);
    queue.keepPageFiles = false;
    const QStringList files = queue.files;
    QVR_CLEANUPFILES(queue);
    QVERIFY(queue.isEmpty());
    QVERIFY(!QFile::exists(files.at(0)));
}

QTEST_MAIN(TestPrinting)
#include "tst_printing.moc"

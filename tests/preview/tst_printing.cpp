// The printing engine and the page-list post-processing, read back from the
// PDF files they write (pdfinfo / pdftotext).

#include "pvmain/pvmain.h"
#include "pvprint/pvprint.h"

#include "dialogscript.h"
#include "framework/globalprinter.h"
#include "framework/progresswindow.h"
#include "pageimages.h"
#include "pvprint/printingwindow.h"
#include "runtime/wmf.h"
#include "screenreadercheck.h"
#include "stopkeys.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

QString run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

int pdfPages(const QString &pdf)
{
    const auto m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(run("pdfinfo", {pdf}));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// The page markers in the order they print ("1 2 3").
QString pdfOrder(const QString &pdf)
{
    const QString text = run("pdftotext", {pdf, "-"});
    QStringList found;
    auto it = QRegularExpression(QStringLiteral("PAGE(\\d+)")).globalMatch(text);
    while (it.hasNext())
        found << it.next().captured(1);
    return found.join(' ');
}

} // namespace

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
    void destinationPrintPrintsAtOnce();
    void singlePagePrintsItsCopies();
    void savedPagesAreNumbered();
    void postProcessingShowsItsWindow_data();
    void postProcessingShowsItsWindow();
    void cleanUpHonoursKeepFiles();

private:
    QStringList makePages(int n);
    QTemporaryDir m_dir;
};

void TestPrinting::init() { GlobalPrinter::instance().setPrintToFile(false); }

QStringList TestPrinting::makePages(int n) { return writePageImages(m_dir.path(), n); }

void TestPrinting::printsToPdf_data()
{
    QTest::addColumn<int>("pages");
    QTest::addColumn<int>("copies");
    QTest::addColumn<bool>("reverse");
    QTest::addColumn<QList<int>>("marked");
    QTest::addColumn<QString>("order");
    QTest::newRow("all") << 3 << 1 << false << QList<int>{} << "1 2 3";
    QTest::newRow("reverse") << 3 << 1 << true << QList<int>{} << "3 2 1";
    QTest::newRow("copies to a file print once") << 2 << 3 << false << QList<int>{} << "1 2";
    QTest::newRow("marked, in marking order") << 4 << 1 << false << QList<int>{3, 1} << "3 1";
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
    s.global.pagesPerGroup = 2;
    s.global.groupsPerTick = 1;
    s.internal.forwardOrder = reverse ? 0 : 1;
    s.internal.canCopies = 1;
    s.internal.printToFile = 1;
    const QString pdf = m_dir.filePath(QStringLiteral("out-%1.pdf").arg(QTest::currentDataTag()).replace(' ', '_'));
    s.internal.outputFile = pdf;
    for (int m : marked)
        s.marked.append({m, queue.files.at(m - 1)});
    QCOMPARE(QVR_PRINTALL(s, queue, 0), quint8(1));
    QCOMPARE(pdfOrder(pdf), order);
    QCOMPARE(pdfPages(pdf), int(order.split(' ').size()));
    QCOMPARE(s.global.copies, qint16(1)); // a file gets one copy
    VERIFY_SCRIPT(script);
}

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
    QVR_FIXREPORT(s, pages, 0);
    QCOMPARE(pages.join(' '), list);
    QCOMPARE(int(s.global.copies), jobCopies);
}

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
    s.global.options1 = keepFiles ? 0x20 : 0;
    s.internal.printAndRemain = remain;
    s.internal.pagesLocked = locked;
    s.marked = {{3, files.at(2)}, {1, files.at(0)}};
    QVR_FIXREPORT(s, pages, 1);
    QStringList numbers;
    for (const QString &p : pages)
        numbers << QString::number(files.indexOf(p) + 1);
    QCOMPARE(numbers.join(' '), list);
    int left = 0;
    for (const QString &f : files)
        left += QFile::exists(f);
    QCOMPARE(left, filesLeft);
}

void TestPrinting::cancelStopsBetweenGroups_data() { addStopRows(); }

// Cancel, or Esc on it or on the window, while the pages print.
void TestPrinting::cancelStopsBetweenGroups()
{
    QFETCH(StopBy, stopBy);
    DialogScript script;
    PreviewSession s;
    PreviewPageQueue queue;
    const QString page = makePages(1).first();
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
    const int printed = pdfPages(pdf);
    QVERIFY2(printed >= 1 && printed < 200, qPrintable(QString::number(printed)));
    QCOMPARE(queue.size(), 200);
    VERIFY_SCRIPT(script);
}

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

void TestPrinting::destinationPrintPrintsAtOnce()
{
    DialogScript script;
    const QString pdf = m_dir.filePath(QStringLiteral("direct.pdf"));
    GlobalPrinter::instance().setPrintToFile(true, pdf);
    PreviewPageQueue queue;
    queue.files = makePages(3);
    PreviewParameterGroup g;
    g.PVGRPT_DEST = DestinationPrint;
    g.PVGREPORTTITLE = QStringLiteral("Products");
    // Reverse order, and the caller's print options stand against the
    // user's saved print defaults.
    g.PVGOPTIONS5 = 0x20 | 0x40;
    QCOMPARE(QVR_REPORTPREVIEW(queue, g, nullptr, 0, 1), 1);
    QCOMPARE(pdfOrder(pdf), QStringLiteral("3 2 1"));
    QCOMPARE(queue.size(), 3); // the caller cleans up
    VERIFY_SCRIPT(script);
    QVR_CLEANUPFILES(queue);
    QVERIFY(queue.isEmpty());
}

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

void TestPrinting::savedPagesAreNumbered()
{
    PreviewSession s;
    const QStringList files = makePages(12);
    QTemporaryDir out;
    QVR_SAVEWMF2(s, files, QStringLiteral("PG"), out.path(), 0);
    QVERIFY(QFile::exists(out.filePath("PG0001.WMF")));
    QVERIFY(QFile::exists(out.filePath("PG0012.WMF")));
    QCOMPARE(savedPageName(QStringLiteral("C:\\OUT"), QStringLiteral("RPT "), 3), QStringLiteral("C:/OUT/RPT0003.WMF"));
}

void TestPrinting::postProcessingShowsItsWindow_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("saving");
    QTest::addColumn<QString>("message");
    QTest::newRow("saving pages") << "Saving Pages" << true << "";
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
            unheard = unreadableTexts(w);
        }
    });
    poll.start(0);
    if (saving) {
        const QString folder = message.isEmpty() ? out.path() : out.filePath(QStringLiteral("missing"));
        QVR_SAVEWMF2(s, files, QStringLiteral("PG"), folder, 1);
        QCOMPARE(QFile::exists(out.filePath("PG0003.WMF")), message.isEmpty());
    } else {
        const QStringList pages = files;
        QVR_COPIES2(s, files, 2, 1, 1, 1); // two copies, collated, reversed
        QCOMPARE(files, QStringList({pages.at(2), pages.at(1), pages.at(0), pages.at(2), pages.at(1), pages.at(0)}));
    }
    QCOMPARE(shownTitle, title);
    QCOMPARE(barName, title);
    QVERIFY2(unheard.isEmpty(), qPrintable(unheard.join(QLatin1Char('\n'))));
    if (!message.isEmpty())
        QVERIFY(script.asked().first().text.startsWith(message));
    VERIFY_SCRIPT(script);
}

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

// The main program's reports driven through their windows: the query step,
// the destination question and the hand-over answered by a scripted preview
// manager, the pages read back as texts.
#include "appkit/procedures.h"
#include "appkit/querytexts.h"
#include "dialogscript.h"
#include "dictionary/dictionary.h"
#include "framework/globalprinter.h"
#include "framework/windowhost.h"
#include "mdiframe.h"
#include "modalwatch.h"
#include "procedurewindows.h"
#include "pvmain/pvmain.h"
#include "querykit/querykit.h"
#include "report/report.h"
#include "reportkit/reportkit.h"
#include "runtime/picture.h"
#include "runtime/sqlitedb.h"
#include "runtime/storetable.h"
#include "stopkeys.h"
#include "varmain/core/globals.h"
#include "varmain/reports/columnreports.h"
#include "varmain/reports/programpreview.h"
#include "varmain/reports/reportrun.h"
#include "varmain/reports/reports.h"

#include <sqlite3.h>

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QTreeWidget>

namespace {

// The preview manager as a script: the destination to choose, the result of
// the preview, and what it was handed.
struct PreviewScript
{
    int destination = ReportDestination::Preview;
    int result = 2;
    std::function<void()> duringDestination;
    std::function<void()> afterDestination; // runs once the answer is given
    int destinationCalls = 0, previewCalls = 0, cleanupCalls = 0;
    QList<QStringList> pages; // the texts of each page handed over
    ReportPreviewSettings settings;
    bool drawPages = false; // draw each page into `images`, with its texts' places
    QList<QImage> images;   // at PageImageScale pixels per thousandth of an inch
    QList<QList<PlacedText>> placed;
    std::function<void(const Report *)> onReport; // the report as it is handed over
};
PreviewScript *script = nullptr;
constexpr double PageImageScale = 0.2; // 200 pixels to the inch

QStringList pageTexts(const QString &file)
{
    QStringList out;
    for (const Wmf::Text &t : Wmf::texts(Wmf::readFile(file)))
        out << t.text;
    return out;
}

void installScriptedPreview()
{
    ReportPreviewManager m;
    m.destination = [](ProcedureWindow *, QStringList &, ReportPreviewSettings &s, std::function<void(int)> then) {
        ++script->destinationCalls;
        if (script->duringDestination)
            script->duringDestination();
        const int d = script->destination;
        auto after = script->afterDestination;
        QTimer::singleShot(0, [then, d, after] {
            then(d);
            if (after)
                QTimer::singleShot(0, after);
        });
    };
    m.reportPreview = [](ProcedureWindow *, QStringList &pages, ReportPreviewSettings &s, const Report *report,
                         std::function<void(int)> then) {
        ++script->previewCalls;
        script->settings = s;
        for (const QString &p : pages) {
            script->pages << pageTexts(p);
            if (!script->drawPages)
                continue;
            QImage image(pageSize(p) * PageImageScale, QImage::Format_RGB32);
            QList<PlacedText> placed;
            QPainter painter(&image);
            paintPage(p, painter, QRectF(image.rect()), &placed);
            script->images << image;
            script->placed << placed;
        }
        if (script->onReport)
            script->onReport(report);
        const int r = script->result;
        QTimer::singleShot(0, [then, r] { then(r); });
    };
    m.cleanupFiles = [](QStringList &pages) {
        ++script->cleanupCalls;
        for (const QString &p : pages)
            QFile::remove(p);
        pages.clear();
    };
    installReportPreviewManager(m);
}

// Page folders of this process still in the temporary folder.
QStringList pageFoldersLeft()
{
    const QString mark = QStringLiteral("-%1-").arg(QCoreApplication::applicationPid());
    QStringList left;
    for (const QString &d : QDir::temp().entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        if (d.startsWith(PageFiles::folderPrefix()) && d.contains(mark))
            left << d;
    return left;
}

QPushButton *visibleButton(QWidget *window, const QString &name)
{
    for (QPushButton *b : window->findChildren<QPushButton *>())
        if (b->accessibleName() == name && b->isVisibleTo(window))
            return b;
    return nullptr;
}

template<class T>
T *findNamed(QWidget *window, const QString &name)
{
    for (T *w : window->findChildren<T *>())
        if (w->accessibleName() == name && w->isVisibleTo(window))
            return w;
    return nullptr;
}

// Clicks the visible, enabled button (or check box) of that accessible name.
bool clickNamed(QWidget *window, const QString &name)
{
    QAbstractButton *b = window ? findNamed<QAbstractButton>(window, name) : nullptr;
    if (!b || !b->isEnabled())
        return false;
    b->click();
    return true;
}

// Highlights the row of that text in the list of that accessible name.
bool chooseRow(QWidget *window, const QString &listName, const QString &row)
{
    auto *list = window ? findNamed<QTreeWidget>(window, listName) : nullptr;
    const QList<QTreeWidgetItem *> found = list ? list->findItems(row, Qt::MatchExactly) : QList<QTreeWidgetItem *>();
    if (found.size() != 1)
        return false;
    list->setCurrentItem(found.first());
    return true;
}

// The text shown in the group box of that title.
QString boxText(QWidget *window, const QString &title)
{
    for (QGroupBox *box : window->findChildren<QGroupBox *>())
        if (box->title() == title)
            if (auto *label = box->findChild<QLabel *>())
                return label->text();
    return QStringLiteral("<no box %1>").arg(title);
}

QPushButton *buttonTexted(QWidget *window, const QString &text)
{
    for (QPushButton *b : window->findChildren<QPushButton *>())
        if (b->text() == text && b->isVisibleTo(window))
            return b;
    return nullptr;
}

struct PdfWord
{
    QString text;
    QRectF box; // points
};

// The words of the first page of `pdf` with their boxes, as pdftotext reads
// them, and the page's size in points.
QList<PdfWord> pdfWords(const QString &pdf, QSizeF *page)
{
    QProcess run;
    run.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), QStringLiteral("-f"), QStringLiteral("1"),
                                            QStringLiteral("-l"), QStringLiteral("1"), pdf, QStringLiteral("-")});
    if (!run.waitForFinished(60000))
        return {};
    const QString html = QString::fromUtf8(run.readAllStandardOutput());
    static const QRegularExpression pageSize(QStringLiteral(R"re(<page width="([\d.]+)" height="([\d.]+)")re"));
    const QRegularExpressionMatch size = pageSize.match(html);
    *page = size.hasMatch() ? QSizeF(size.captured(1).toDouble(), size.captured(2).toDouble()) : QSizeF();
    static const QRegularExpression word(
        QStringLiteral(R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re"));
    QList<PdfWord> out;
    for (auto it = word.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out << PdfWord{m.captured(5), QRectF(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                                             QPointF(m.captured(3).toDouble(), m.captured(4).toDouble()))};
    }
    return out;
}

// The text of `pdf`, laid out as on its pages.
QString pdfText(const QString &pdf)
{
    QProcess run;
    run.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    return run.waitForFinished(60000) ? QString::fromUtf8(run.readAllStandardOutput()) : QString();
}

// The first page of `pdf` drawn in grey by poppler, `dpi` dots to the inch.
QImage pdfImage(const QString &pdf, int dpi, const QString &folder)
{
    const QString base = folder + QStringLiteral("/page");
    QProcess run;
    run.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-gray"),
                                           QStringLiteral("-singlefile"), pdf, base});
    if (!run.waitForFinished(60000))
        return {};
    return QImage(base + QStringLiteral(".pgm"));
}

// The box of the pixels of `image` that are not white: its marks (an empty
// box for a blank image).
QRect markBox(const QImage &image)
{
    QRect dark;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 250)
                dark |= QRect(x, y, 1, 1);
    return dark;
}

// The rows of `image` above `bottom` that hold a horizontal line (a run of
// dark pixels at least half as wide as the image): their first and last
// dark pixel, one entry per line however thick it is drawn.
QList<QPair<int, int>> horizontalLines(const QImage &image, int bottom)
{
    QList<QPair<int, int>> lines;
    bool inLine = false;
    for (int y = 0; y < qMin(bottom, image.height()); ++y) {
        int first = -1, last = -1, run = 0, longest = 0;
        for (int x = 0; x < image.width(); ++x) {
            if (qGray(image.pixel(x, y)) < 128) {
                if (first < 0)
                    first = x;
                last = x;
                longest = qMax(longest, ++run);
            } else {
                run = 0;
            }
        }
        const bool line = longest > image.width() / 2;
        if (line && !inLine)
            lines << qMakePair(first, last);
        else if (line)
            lines.last().second = qMax(lines.last().second, last);
        inLine = line;
    }
    return lines;
}

} // namespace

class TestReports : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void fullDescription_data();
    void fullDescription();
    void productPageShowsEveryField();
    void longMemoPrintsEveryLine_data();
    void longMemoPrintsEveryLine();
    void pathsInDescriptionOrder();
    void progressByKeyValue_data();
    void progressByKeyValue();
    void outcomes_data();
    void outcomes();
    void queryThatMatchesNothing();
    void registeredWithPreviewManager();
    void fullDescriptionPrintedToPdf();
    void productPrintedAsTyped();
    void currentViewFormat_data();
    void currentViewFormat();
    void totalsPageThatCannotBeWritten();
    void wideColumnsTurnLandscape();
    void landscapeHeaderSpansTheBody_data();
    void landscapeHeaderSpansTheBody();
    void marksKeepTheClearMargin_data();
    void marksKeepTheClearMargin();
    void pageWidthJudgedOnThePaper_data();
    void pageWidthJudgedOnThePaper();
    void columnsShowHeadingAndWidestValue_data();
    void columnsShowHeadingAndWidestValue();
    void captionsBreakTheirBoxes_data();
    void captionsBreakTheirBoxes();
    void sortOrderOfTheLayout_data();
    void sortOrderOfTheLayout();
    void layoutChooserCancelled_data();
    void layoutChooserCancelled();
    void groupedCustomReport();
    void unreadableRecordLeftOut_data();
    void unreadableRecordLeftOut();
    void realDestinationQuestion_data();
    void realDestinationQuestion();

private:
    ReportRun *start(ProcedureWindow *w);
    ProcedureWindow *windowNamed(const QString &procedure) const;
    // The open window of that procedure once it waits for no window of its own.
    ProcedureWindow *readyWindow(const QString &procedure) const;
    void answerQueryOptions(const QString &button);
    void addProduct(const QString &name, const QString &price, const QString &memo = QString());
    void addContact(bool vendor, const QString &name, const QString &city);
    void addPath(const QString &desc, const QString &path);
    // The destination is answered "Print" and the pages are printed at once
    // by the preview manager's printing engine, into `pdf`, `upCount` to a
    // sheet (1 one, 2 two, 3 four).
    void printPagesTo(const QString &pdf, int upCount = 1);
    // Prints every product's full description into `pdf` (no query).
    void printFullDescriptionTo(const QString &pdf);
    // A new custom layout named `name` of these columns, made in the chooser
    // of the running custom report and chosen.
    bool chooseNewLayout(const QString &name, const QStringList &columns);

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<DialogScript> m_dialogs;
    std::unique_ptr<MdiFrame> m_frame;
    std::unique_ptr<PreviewScript> m_preview;
    WindowHost *m_host = nullptr;
    std::optional<int> m_outcome;
};

void TestReports::initTestCase()
{
    SetQueryWizardTexts();
    KV_SETQWFILEPATHS(std::nullopt, [] { return dataPath(); });
    installScriptedPreview();
}

void TestReports::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_dialogs = std::make_unique<DialogScript>();
    m_preview = std::make_unique<PreviewScript>();
    script = m_preview.get();
    m_outcome.reset();
    setStartupFolder(m_dir->path());
    DictionaryInit();
    QDir(m_dir->path()).mkpath(QStringLiteral("data"));
    setDataPath(m_dir->filePath(QStringLiteral("data")) + QLatin1Char('/'));
    SetDataFileNames();
    m_frame = std::make_unique<MdiFrame>();
    m_host = &m_frame->host;
    REPWIZINIT(m_dir->filePath(QStringLiteral("RWReport.tps")));
    Glo::reportformat.clear();
    QVERIFY(m_frame->showActive());
}

void TestReports::cleanup()
{
    const QString problems = m_dialogs->report();
    m_dialogs->clear();
    m_host->closeAll();
    m_frame.reset();
    m_host = nullptr;
    DictionaryKill();
    m_dialogs.reset();
    script = nullptr;
    m_preview.reset();
    m_dir.reset();
    QVERIFY2(problems.isEmpty(), qPrintable(problems));
}

ReportRun *TestReports::start(ProcedureWindow *w)
{
    auto *run = qobject_cast<ReportRun *>(w);
    run->onOutcome = [this](int o) { m_outcome = o; };
    return m_host->start(run) ? run : nullptr;
}

ProcedureWindow *TestReports::windowNamed(const QString &procedure) const { return ::windowNamed(*m_host, procedure); }

ProcedureWindow *TestReports::readyWindow(const QString &procedure) const { return ::readyWindow(*m_host, procedure); }

void TestReports::answerQueryOptions(const QString &button)
{
    QTRY_VERIFY(windowNamed(QStringLiteral("KV_QWPREACTION")));
    QPushButton *b = visibleButton(windowNamed(QStringLiteral("KV_QWPREACTION")), button);
    QVERIFY2(b, qPrintable(button));
    b->click();
}

void TestReports::addProduct(const QString &name, const QString &price, const QString &memo)
{
    QCOMPARE(ProductsAccess->open(), 0);
    Record r = ProductsAccess->newRecord();
    r.setText(PRO::Description, name);
    r.setText(PRO::Price, price);
    r.setText(PRO::ExtendDesc, name + QStringLiteral(" extended"));
    r.setText(PRO::MFG, QStringLiteral("Maker of ") + name);
    r.setMemo(memo);
    QCOMPARE(ProductsAccess->insert(r), 0);
    ProductsAccess->close();
}

void TestReports::addContact(bool vendor, const QString &name, const QString &city)
{
    FileAccess *file = vendor ? VendorsAccess : CustomersAccess;
    QCOMPARE(file->open(), 0);
    Record r = file->newRecord();
    r.setText(vendor ? int(VEN::VendorName) : int(CUS::Company), name);
    r.setText(vendor ? int(VEN::City) : int(CUS::City), city);
    r.setText(vendor ? int(VEN::PhoneNum) : int(CUS::PhoneNum), QStringLiteral("5551234567"));
    QCOMPARE(file->insert(r), 0);
    file->close();
}

void TestReports::addPath(const QString &desc, const QString &path)
{
    QCOMPARE(PathsAccess->open(), 0);
    Record r = PathsAccess->newRecord();
    r.setText(PAT::PathDesc, desc);
    r.setText(PAT::PathName, path);
    QCOMPARE(PathsAccess->insert(r), 0);
    PathsAccess->close();
}

void TestReports::printFullDescriptionTo(const QString &pdf)
{
    printPagesTo(pdf);
    QVERIFY(start(RPTFullDescProduct()));
    answerQueryOptions(QStringLiteral("Do Not Apply a Query"));
    QTRY_VERIFY(m_outcome.has_value());
    installScriptedPreview();
    QCOMPARE(*m_outcome, 1);
}

void TestReports::printPagesTo(const QString &pdf, int upCount)
{
    GlobalPrinter::instance().setPrintToFile(true, pdf);
    ReportPreviewManager printing = *reportPreviewManager();
    printing.reportPreview = [upCount](ProcedureWindow *, QStringList &pages, ReportPreviewSettings &s,
                                       const Report *report, std::function<void(int)> then) {
        PreviewPageQueue queue;
        queue.files = pages;
        PreviewParameterGroup g = groupOf(s);
        g.PVGRPT_DEST = DestinationPrint;
        g.PVGUPCOUNT = quint8(upCount);
        if (upCount != 1)
            g.PVGOPTIONS5 |= 0x40; // printed with the caller's print options, not the user's defaults
        then(QVR_REPORTPREVIEW(queue, g, report, 0, 1, quint8(1)));
    };
    printing.cleanupFiles = [](QStringList &pages) {
        PreviewPageQueue queue;
        queue.files = pages;
        QVR_CLEANUPFILES(queue);
        pages = queue.files;
    };
    installReportPreviewManager(printing);
    m_preview->destination = ReportDestination::Print;
}

bool TestReports::chooseNewLayout(const QString &name, const QStringList &columns)
{
    ProcedureWindow *chooser = readyWindow(QStringLiteral("URBROWSE"));
    if (!chooser || !clickNamed(chooser, QStringLiteral("New...")))
        return false;
    ProcedureWindow *form = readyWindow(QStringLiteral("ReportEntryForm"));
    auto *entry = form ? findNamed<QLineEdit>(form, QStringLiteral("Report")) : nullptr;
    if (!entry)
        return false;
    QTest::keyClicks(entry, name);
    if (!clickNamed(form, QStringLiteral("OK")))
        return false;
    ProcedureWindow *wizard = readyWindow(QStringLiteral("REPORTWIZARD"));
    if (!wizard)
        return false;
    for (const QString &column : columns)
        if (!chooseRow(wizard, QStringLiteral("Available fields"), column)
            || !clickNamed(wizard, QStringLiteral("Add")))
            return false;
    if (!clickNamed(wizard, QStringLiteral("OK")))
        return false;
    // Chosen once the layout is stored and the chooser shows its columns.
    if (!QTest::qWaitFor([&] { return boxText(chooser, QStringLiteral("Columns Printed")) == columns.join(", "); }))
        return false;
    if (!chooseRow(chooser, QStringLiteral("Report Description"), name))
        return false;
    return clickNamed(chooser, QStringLiteral("Select"));
}

void TestReports::fullDescription_data()
{
    QTest::addColumn<int>("which"); // 0 products, 1 vendors, 2 customers
    QTest::addColumn<QString>("heading");
    QTest::addColumn<QString>("title");
    QTest::newRow("products") << 0 << "Product - "
                              << "Full Description Product";
    QTest::newRow("vendors") << 1 << "Vendor - "
                             << "Vendors - Full Description";
    QTest::newRow("customers") << 2 << "Company Name - "
                               << "Customers - Full Description";
}

// One record per page in name order, each page headed by the record's name,
// the query description and the page number; only the product header has
// the date and time.
void TestReports::fullDescription()
{
    QFETCH(int, which);
    QFETCH(QString, heading);
    QFETCH(QString, title);
    const QStringList names{QStringLiteral("Walnut"), QStringLiteral("Apple"), QStringLiteral("Maple")};
    for (const QString &n : names) {
        if (which == 0)
            addProduct(n, QStringLiteral("12.5"));
        else
            addContact(which == 1, n, QStringLiteral("Springfield"));
    }
    ProcedureWindow *w = which == 0 ? RPTFullDescProduct() : which == 1 ? RPTFullDescVendors() : RPTFullDescCustomers();
    QVERIFY(start(w));
    answerQueryOptions(QStringLiteral("Do Not Apply a Query"));
    QTRY_VERIFY(m_outcome.has_value());
    QCOMPARE(*m_outcome, 2);
    QCOMPARE(m_preview->pages.size(), 3);
    const QStringList ordered{QStringLiteral("Apple"), QStringLiteral("Maple"), QStringLiteral("Walnut")};
    for (int p = 0; p < 3; ++p) {
        const QStringList &t = m_preview->pages[p];
        const int h = t.indexOf(heading);
        QVERIFY2(h >= 0, qPrintable(t.join(u'|')));
        QCOMPARE(t.value(h + 1), ordered[p]);
        QVERIFY(t.contains(QStringLiteral("Query Inactive")));
        QCOMPARE(t.value(t.indexOf(QStringLiteral("Page")) + 1).trimmed(), QString::number(p + 1));
        QCOMPARE(t.contains(QStringLiteral("Time")), which == 0);
        for (const QString &other : ordered)
            if (other != ordered[p])
                QVERIFY(!t.contains(other));
    }
    QCOMPARE(m_preview->settings.reportTitle, title);
    QCOMPARE(m_preview->settings.options[3], 5);
    QCOMPARE(m_preview->cleanupCalls, 1);
    QVERIFY(pageFoldersLeft().isEmpty());
}

// Every field of a product on its page; a zero number under a picture that
// ends in B is blank; the memo wraps inside its box.
void TestReports::productPageShowsEveryField()
{
    QCOMPARE(ProductsAccess->open(), 0);
    Record r = ProductsAccess->newRecord();
    r.setText(PRO::Description, QStringLiteral("Lathe"));
    r.setText(PRO::Price, QStringLiteral("1234.5"));
    r.setText(PRO::Price2, QStringLiteral("0"));
    r.setText(PRO::Store1, QStringLiteral("Tool Shop"));
    r.setText(PRO::Store3, QStringLiteral("Corner Store"));
    r.setText(PRO::PTBRefN2, QStringLiteral("REF-22"));
    r.setText(PRO::SerialN, QStringLiteral("SN-77"));
    r.setText(PRO::PDFLink, QStringLiteral("manuals/lathe.pdf"));
    r.setText(PRO::Own, QStringLiteral("Y"));
    r.setMemo(QStringLiteral("First line of the memo that goes on and on so that it needs more than one line "
                             "in the box at the bottom of the page, which is wide but not that wide."));
    QCOMPARE(ProductsAccess->insert(r), 0);
    ProductsAccess->close();
    QVERIFY(start(RPTFullDescProduct()));
    answerQueryOptions(QStringLiteral("Do Not Apply a Query"));
    QTRY_VERIFY(m_outcome.has_value());
    QCOMPARE(m_preview->pages.size(), 1);
    const QStringList t = m_preview->pages.first();
    const QString all = t.join(u'|');
    for (const char *s : {"Tool Shop", "Corner Store", "REF-22", "SN-77", "manuals/lathe.pdf", "Quote 1", "Quote 3"})
        QVERIFY2(t.contains(QString::fromLatin1(s)), s);
    QVERIFY2(all.contains(QStringLiteral("1,234.50")), qPrintable(all));
    QVERIFY(!all.contains(QStringLiteral("0.00"))); // zero prices, costs and shipping are blank
    QVERIFY(all.contains(QStringLiteral("First line of the memo")));
    QVERIFY(all.contains(QStringLiteral("not that wide.")));
}

void TestReports::longMemoPrintsEveryLine_data()
{
    QTest::addColumn<int>("lines");
    QTest::addColumn<int>("pages"); // of the product with the memo
    QTest::newRow("fits its box") << 18 << 1;
    QTest::newRow("goes on below its box") << 26 << 1;
    QTest::newRow("a few lines on a page of their own") << 30 << 2;
    QTest::newRow("goes on to a page of its own") << 46 << 2;
}

// A product's memo longer than its box: what does not fit goes on below the
// box and then on a page of the same product under its header, so that
// every line prints once; the next product starts a page of its own.
void TestReports::longMemoPrintsEveryLine()
{
    QFETCH(int, lines);
    QFETCH(int, pages);
    QStringList memo;
    for (int k = 1; k <= lines; ++k)
        memo << QStringLiteral("Memo line %1 of the lathe").arg(k);
    addProduct(QStringLiteral("Lathe"), QStringLiteral("12.5"), memo.join(QStringLiteral("\r\n")));
    addProduct(QStringLiteral("Mill"), QStringLiteral("3"));
    QVERIFY(start(RPTFullDescProduct()));
    answerQueryOptions(QStringLiteral("Do Not Apply a Query"));
    QTRY_VERIFY(m_outcome.has_value());
    QCOMPARE(m_preview->pages.size(), pages + 1);
    QStringList printed;
    for (int p = 0; p < m_preview->pages.size(); ++p) {
        const QStringList &t = m_preview->pages.at(p);
        QCOMPARE(t.value(t.indexOf(QStringLiteral("Product - ")) + 1),
                 p < pages ? QStringLiteral("Lathe") : QStringLiteral("Mill"));
        QCOMPARE(t.value(t.indexOf(QStringLiteral("Page")) + 1).trimmed(), QString::number(p + 1));
        for (const QString &text : t)
            if (text.startsWith(QLatin1String("Memo line ")))
                printed << text;
    }
    QCOMPARE(printed, memo);
}

// Paths in the order of their descriptions, two lines each; the data path
// the user chose stays.
void TestReports::pathsInDescriptionOrder()
{
    addPath(QStringLiteral("Workshop"), QStringLiteral("/srv/workshop/"));
    addPath(QStringLiteral("Archive"), QStringLiteral("/srv/archive/"));
    addPath(QStringLiteral("Home"), QStringLiteral("/home/user/catalogue/"));
    const QString path = dataPath();
    auto *run = qobject_cast<ReportRun *>(RPTPaths());
    QString progress; // as the last page ends, on the window's thread once the records are over
    run->layout().onPage = [run, &progress](const QString &) {
        if (QThread::currentThread() == run->thread())
            progress = run->percentLabel()->text();
    };
    QVERIFY(start(run));
    QTRY_VERIFY(m_outcome.has_value());
    QCOMPARE(dataPath(), path);
    // The progress follows the descriptions' key value: "Workshop" stands at 90%.
    QCOMPARE(progress, QStringLiteral("90% Complete"));
    QCOMPARE(m_preview->pages.size(), 1);
    QStringList t = m_preview->pages.first();
    const int first = t.indexOf(QStringLiteral("Archive"));
    QVERIFY2(first > 0, qPrintable(t.join(u'|')));
    QCOMPARE(t.mid(first, 6),
             (QStringList{"Archive", "/srv/archive/", "Home", "/home/user/catalogue/", "Workshop", "/srv/workshop/"}));
    for (const char *s : {"Path Description", "Path", "Report Date:", "Report Time:"})
        QVERIFY2(t.contains(QString::fromLatin1(s)), s);
    QCOMPARE(t.last().simplified(), QStringLiteral("Page 1")); // the footer's "Page    1"

    QCOMPARE(m_preview->settings.procedureName, QStringLiteral("RPTPaths"));
    QCOMPARE(m_preview->settings.options[3], 1);
}

void TestReports::progressByKeyValue_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("percent");
    QTest::newRow("blank") << "" << 0;
    QTest::newRow("first digit") << "0 and more" << 0;
    QTest::newRow("punctuation before the digits") << "#1" << 0;
    QTest::newRow("letters, upper-cased") << "apple" << 29;
    QTest::newRow("one character") << "M" << 61;
    QTest::newRow("last of the alphabet") << "ZZ top" << 100;
    QTest::newRow("beyond the alphabet") << "\u00dcber" << 98;
}

// A report that reads in a key's order shows where the key value stands
// among the digits and letters, not how many records it has read.
void TestReports::progressByKeyValue()
{
    QFETCH(QString, value);
    QTEST(keyValuePercent(value), "percent");
}

void TestReports::outcomes_data()
{
    QTest::addColumn<int>("paths");       // paths in the file
    QTest::addColumn<int>("destination"); // chosen before the run
    QTest::addColumn<int>("result");      // of the preview
    QTest::addColumn<int>("cancelAfter"); // Cancel once this many pages are done (0: never)
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("previews");
    QTest::addColumn<int>("handedDestination");
    QTest::addColumn<StopBy>("stopBy"); // how the user cancels
    QTest::newRow("destination cancelled")
        << 3 << ReportDestination::Cancelled << 0 << 0 << 2 << "" << 0 << 0 << StopBy::Click;
    QTest::newRow("destination closed") << 3 << ReportDestination::CancelledToo << 0 << 0 << 2 << "" << 0 << 0
                                        << StopBy::Click;
    QTest::newRow("empty") << 0 << ReportDestination::Preview << 0 << 0 << 2
                           << "|Report is empty!||Nothing to print or preview.|" << 0 << 0 << StopBy::Click;
    for (const auto &[name, how] : stopWays()) {
        QTest::addRow("cancelled after two pages, %s", name)
            << 60 << ReportDestination::Preview << 0 << 2 << 2 << "|Report was canceled!|" << 0 << 0 << how;
        QTest::addRow("cancelled before a page ended, %s", name)
            << 60 << ReportDestination::Preview << 0 << -1 << 2 << "|Report is empty!||Nothing to print or preview.|"
            << 0 << 0 << how;
    }
    QTest::newRow("printed") << 3 << ReportDestination::Print << 1 << 0 << 1 << "" << 1 << ReportDestination::PrintAtEnd
                             << StopBy::Click;
    QTest::newRow("preview closed") << 3 << ReportDestination::Preview << 2 << 0 << 2 << "" << 1
                                    << ReportDestination::Preview << StopBy::Click;
}

// How a run ends: the outcome, the message, the hand-over, the printer as it
// was before, and no page file left behind.
void TestReports::outcomes()
{
    QFETCH(int, paths);
    QFETCH(int, destination);
    QFETCH(int, result);
    QFETCH(int, cancelAfter);
    QFETCH(QString, message);
    QFETCH(StopBy, stopBy);
    for (int i = 0; i < paths; ++i)
        addPath(QStringLiteral("Path %1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("/srv/p%1/").arg(i));
    GlobalPrinter &printer = GlobalPrinter::instance();
    const QByteArray before = printer.snapshot();
    m_preview->destination = destination;
    m_preview->result = result;
    // The user asks for three copies in the destination window.
    m_preview->duringDestination = [&printer] { printer.setCopies(3); };
    if (!message.isEmpty())
        m_dialogs->answerMessage(QStringLiteral("Please note..."), MessageAnswer::Ok);
    auto *run = qobject_cast<ReportRun *>(RPTPaths());
    // The user cancels as the window shows: the run stands still meanwhile.
    bool asked = false;
    const auto cancel = [run, stopBy, &asked] {
        asked = onGuiThread([run, stopBy] { askToStop(stopBy, run->cancelButton(), run); });
    };
    if (cancelAfter > 0) {
        run->layout().onPage = [run, cancelAfter, &asked, cancel](const QString &) {
            if (!asked && run->layout().pages().size() + 1 >= cancelAfter)
                cancel();
        };
    } else if (cancelAfter < 0) { // as the records start, before the first page ends
        m_preview->afterDestination = cancel;
    }
    QVERIFY(start(run));
    QTRY_VERIFY(m_outcome.has_value());
    QCOMPARE(asked, cancelAfter != 0);
    QTEST(*m_outcome, "outcome");
    QCOMPARE(m_dialogs->askedTitles(), message.isEmpty() ? QStringList() : QStringList{"Please note..."});
    if (!message.isEmpty())
        QCOMPARE(m_dialogs->asked().first().text, message);
    QTEST(m_preview->previewCalls, "previews");
    QCOMPARE(m_preview->cleanupCalls, m_preview->previewCalls);
    if (m_preview->previewCalls) {
        QTEST(m_preview->settings.destination, "handedDestination");
        QCOMPARE(m_preview->settings.copies, 3);
    }
    QCOMPARE(printer.snapshot(), before);
    QVERIFY(!printer.printToFile());
    QCOMPARE(pageFoldersLeft(), QStringList());
    // Only a window that came into sight keeps its place; one hidden for the
    // destination question never writes a size.
    const bool shown = destination == ReportDestination::Preview || destination == ReportDestination::Print;
    QCOMPARE(m_host->iniFile().sections().contains(QStringLiteral("RPTPaths"), Qt::CaseInsensitive), shown);
    if (shown) {
        QVERIFY(
            m_host->iniFile().keys(QStringLiteral("RPTPaths")).contains(QStringLiteral("Width"), Qt::CaseInsensitive));
    }
}

// A query from the wizard that leaves no record: "Report is empty!", no
// hand-over.
void TestReports::queryThatMatchesNothing()
{
    addProduct(QStringLiteral("Apple"), QStringLiteral("3"));
    addProduct(QStringLiteral("Pear"), QStringLiteral("4"));
    m_dialogs->answerMessage(QStringLiteral("Save Query"), MessageAnswer::No);
    m_dialogs->answerMessage(QStringLiteral("Please note..."), MessageAnswer::Ok);
    QVERIFY(start(RPTFullDescProduct()));
    answerQueryOptions(QStringLiteral("Create a New Query"));
    QTRY_VERIFY(windowNamed(QStringLiteral("KV_QWIZARD")));
    ProcedureWindow *wizard = windowNamed(QStringLiteral("KV_QWIZARD"));
    QTRY_VERIFY(visibleButton(wizard, QStringLiteral("Manual")));
    visibleButton(wizard, QStringLiteral("Manual"))->click();
    auto *text = wizard->findChild<QPlainTextEdit *>();
    QVERIFY(text);
    text->setPlainText(QStringLiteral("PRO:Price > 100"));
    visibleButton(wizard, QStringLiteral("Finish"))->click();
    QTRY_VERIFY(m_outcome.has_value());
    QCOMPARE(*m_outcome, 2);
    QCOMPARE(m_preview->previewCalls, 0);
    QVERIFY(m_dialogs->askedTitles().contains(QStringLiteral("Please note...")));
    QCOMPARE(pageFoldersLeft(), QStringList());
}

void TestReports::registeredWithPreviewManager()
{
    registerReportProcedures();
    for (const char *name : {"RPTFullDescProduct", "RPTFullDescVendors", "RPTFullDescCustomers", "RPTPaths"})
        QVERIFY2(hasProcedure(QString::fromLatin1(name)), name);
}

// Five products printed through the preview manager's printing engine into
// a PDF file: five pages, each with its product's fields.
void TestReports::fullDescriptionPrintedToPdf()
{
    for (int i = 1; i <= 5; ++i) {
        QCOMPARE(ProductsAccess->open(), 0);
        Record r = ProductsAccess->newRecord();
        r.setText(PRO::Description, QStringLiteral("Product %1").arg(i));
        r.setText(PRO::Store1, QStringLiteral("Shop%1").arg(i));
        r.setText(PRO::SerialN, QStringLiteral("SER%1").arg(i));
        r.setText(PRO::Price, QStringLiteral("%1.25").arg(i));
        QCOMPARE(ProductsAccess->insert(r), 0);
        ProductsAccess->close();
    }
    const QString pdf = m_dir->filePath(QStringLiteral("products.pdf"));
    printFullDescriptionTo(pdf);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(!GlobalPrinter::instance().printToFile());
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {pdf});
    QVERIFY(info.waitForFinished(60000));
    QVERIFY(
        QString::fromUtf8(info.readAllStandardOutput()).contains(QRegularExpression(QStringLiteral("Pages:\\s+5\\b"))));
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    QVERIFY(text.waitForFinished(60000));
    const QStringList pages = QString::fromUtf8(text.readAllStandardOutput()).split(QChar(0x0C));
    for (int i = 1; i <= 5; ++i) {
        const QString &page = pages.value(i - 1);
        for (const QString &s : {QStringLiteral("Product %1").arg(i), QStringLiteral("Shop%1").arg(i),
                                 QStringLiteral("SER%1").arg(i), QStringLiteral("%1.25").arg(i)})
            QVERIFY2(page.contains(s), qPrintable(s + QStringLiteral(" on page ") + QString::number(i)));
    }
    QCOMPARE(pageFoldersLeft(), QStringList());
}

// A product typed beyond Windows-1252 (Greek, Polish, the euro sign, curly
// quotes, an emoji) reads in the printed PDF file as typed, no character
// replaced by "?".
void TestReports::productPrintedAsTyped()
{
    const QString description = QString::fromUtf8("Ωμέγα łś € ’q’ 😀");
    const QString extended = QString::fromUtf8("Zażółć gęślą jaźń – “cudzysłów”");
    QCOMPARE(ProductsAccess->open(), 0);
    Record r = ProductsAccess->newRecord();
    r.setText(PRO::Description, description);
    r.setText(PRO::ExtendDesc, extended);
    QCOMPARE(ProductsAccess->insert(r), 0);
    ProductsAccess->close();
    const QString pdf = m_dir->filePath(QStringLiteral("typed.pdf"));
    printFullDescriptionTo(pdf);
    if (QTest::currentTestFailed())
        return;
    // The emoji is drawn, but Qt's PDF engine gives readers of the PDF's
    // text no character beyond U+FFFF: pdftotext reads nothing for it.
    const QString printed = pdfText(pdf);
    for (const QString &typed : {description.chopped(3), extended})
        QVERIFY2(printed.contains(typed), qPrintable(typed + QStringLiteral(" in ") + printed));
    QVERIFY2(!printed.contains(QLatin1Char('?')), qPrintable(printed));
}

void TestReports::currentViewFormat_data()
{
    QTest::addColumn<int>("which"); // 0 products, 1 vendors
    QTest::addColumn<QString>("format");
    QTest::addColumn<QStringList>("headings");
    QTest::addColumn<QStringList>("lines"); // texts of the detail lines, then the totals
    QTest::newRow("vendor browse")
        << 1
        << "10L(2)I@s120@125L(2)|M~Vendor Name~@s35@150L(2)|M~Primary ID~@s40@103L(2)|M~Last Name~@s25@84L(2)|M~First "
           "Name~@s20@80R(2)|M~Vendor Date~C(0)@d17@"
        << QStringList{"Vendor Name", "Primary ID", "Last Name", "First Name", "Vendor Date"}
        << QStringList{"Walnut", "W-1", "Apple", "A-1", "Maple", "M-1"};
    QTest::newRow("products with totals")
        << 0 << "~Description~|~Price 1~|+|~Cost~" << QStringList{"Description", "Price 1", "Cost"}
        << QStringList{"Walnut", "12.50", "Apple", "3.25", "Maple", "1.00", "16.75"};
    QTest::newRow("product browse: only Description matches")
        << 0 << "10D(2)I@s120@110L(2)|M~Description~@s35@44D(12)|M~Price~L(2)@n14.2B@" << QStringList{"Description"}
        << QStringList{"Walnut", "Apple", "Maple"};
}

// "Print using the current view format?" Yes: the list's columns, reviewed
// in the report wizard, one line per record in the file's stored order,
// headings in the page header, a totalled column's total once at the end.
void TestReports::currentViewFormat()
{
    QFETCH(int, which);
    QFETCH(QString, format);
    QFETCH(QStringList, headings);
    QFETCH(QStringList, lines);
    const QStringList names{"Walnut", "Apple", "Maple"};
    const QStringList prices{"12.5", "3.25", "1"};
    for (int i = 0; i < 3; ++i) {
        if (which == 0) {
            addProduct(names[i], prices[i]);
        } else {
            QCOMPARE(VendorsAccess->open(), 0);
            Record r = VendorsAccess->newRecord();
            r.setText(VEN::VendorName, names[i]);
            r.setText(VEN::PrimaryID, names[i].left(1) + QStringLiteral("-1"));
            QCOMPARE(VendorsAccess->insert(r), 0);
            VendorsAccess->close();
        }
    }
    Glo::reportformat = format;
    m_dialogs->answerMessage(QStringLiteral("Report Format"), MessageAnswer::Yes);
    QVERIFY(start(which == 0 ? RPTProducts() : RPTVendors()));
    QTRY_VERIFY(windowNamed(QStringLiteral("REPORTWIZARD")));
    QPushButton *apply = buttonTexted(windowNamed(QStringLiteral("REPORTWIZARD")), QStringLiteral("&Apply"));
    QVERIFY(apply);
    apply->click();
    answerQueryOptions(QStringLiteral("Do Not Apply a Query"));
    QTRY_VERIFY(m_outcome.has_value());
    QCOMPARE(m_preview->pages.size(), 1);
    const QStringList t = m_preview->pages.first();
    // The headings in the list's order, then the lines.
    int at = -1;
    for (const QString &h : headings) {
        const int i = t.indexOf(h, at + 1);
        QVERIFY2(i > at, qPrintable(h + QStringLiteral(" in ") + t.join(u'|')));
        at = i;
    }
    for (const QString &l : lines) {
        const int i
            = t.indexOf(QRegularExpression(QStringLiteral("^\\s*") + QRegularExpression::escape(l) + "$"), at + 1);
        QVERIFY2(i > at, qPrintable(l + QStringLiteral(" in ") + t.join(u'|')));
        at = i;
    }
    QCOMPARE(m_preview->settings.reportTitle,
             which == 0 ? QStringLiteral("Products - Browse") : QStringLiteral("Vendors - Browse"));
    QCOMPARE(Glo::reportformat, format); // read, never changed
}

// The totals line of a column report that needs a page of its own ends the
// full page first; when that page cannot be written (its folder is gone) the
// run says so, as it does for a page lost at closing.
void TestReports::totalsPageThatCannotBeWritten()
{
    for (int i = 1; i <= 60; ++i)
        addProduct(QStringLiteral("Item %1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("1"));
    Glo::reportformat = QStringLiteral("~Description~|~Price 1~|+|~Cost~");
    m_dialogs->answerMessage(QStringLiteral("Report Format"), MessageAnswer::Yes);
    m_dialogs->answerMessage(QStringLiteral("Report Error"), MessageAnswer::Ok);
    ReportRun *run = start(RPTProducts());
    QVERIFY(run);
    int written = 0;
    QString movedFolder;
    const auto removeMoved = qScopeGuard([&movedFolder] {
        if (!movedFolder.isEmpty())
            QDir(movedFolder).removeRecursively();
    });
    // Once the first page is written: the totals band takes a whole body,
    // so it never fits under a line, and the pages' folder is moved away
    // (as a clean-up of the temporary folder would), so the next write fails.
    run->layout().onPage = [&written, &movedFolder, run](const QString &file) {
        if (++written > 1)
            return;
        Report &r = run->layout();
        ReportBand *totals = r.band(ReportBuilderNumber::GrandTotals);
        QVERIFY(totals);
        totals->rect.setHeight(r.body().height());
        const QString folder = QFileInfo(file).absolutePath();
        QVERIFY(QDir().rename(folder, folder + QStringLiteral("-moved")));
        movedFolder = folder + QStringLiteral("-moved");
    };
    QTRY_VERIFY(windowNamed(QStringLiteral("REPORTWIZARD")));
    buttonTexted(windowNamed(QStringLiteral("REPORTWIZARD")), QStringLiteral("&Apply"))->click();
    answerQueryOptions(QStringLiteral("Do Not Apply a Query"));
    QTRY_VERIFY(m_outcome.has_value());
    QCOMPARE(written, 1); // the records reached a second page, and no further
    QVERIFY(!movedFolder.isEmpty());
    QStringList errors;
    for (const AskedQuestion &q : m_dialogs->asked())
        if (q.title == QLatin1String("Report Error"))
            errors << q.text;
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors.first().contains(QLatin1String("page000002.wmf")), qPrintable(errors.first()));
}

// Columns wider than a portrait page turn the report landscape; past the
// landscape edge the columns are left out, with one message.
void TestReports::wideColumnsTurnLandscape()
{
    addProduct(QStringLiteral("Apple"), QStringLiteral("3"));
    Glo::reportformat = QStringLiteral("~Description~|~Extended Description~|~MFG~|~Category - Product~|~Local Link~");
    m_dialogs->answerMessage(QStringLiteral("Report Format"), MessageAnswer::Yes);
    m_dialogs->answerMessage(QStringLiteral("Maximum Page Width Exceeded"), MessageAnswer::Ok);
    QVERIFY(start(RPTProducts()));
    QTRY_VERIFY(windowNamed(QStringLiteral("REPORTWIZARD")));
    buttonTexted(windowNamed(QStringLiteral("REPORTWIZARD")), QStringLiteral("&Apply"))->click();
    answerQueryOptions(QStringLiteral("Do Not Apply a Query"));
    QTRY_VERIFY(m_outcome.has_value());
    QCOMPARE(m_preview->pages.size(), 1);
    const QStringList t = m_preview->pages.first();
    for (const char *s : {"Description", "Extended Description", "MFG", "Apple extended", "Maker of Apple"})
        QVERIFY2(t.contains(QString::fromLatin1(s)), s);
    QVERIFY(!t.contains(QStringLiteral("Local Link"))); // starts past the landscape edge
    QCOMPARE(m_dialogs->askedTitles().count(QStringLiteral("Maximum Page Width Exceeded")), 1);
}

void TestReports::landscapeHeaderSpansTheBody_data()
{
    QTest::addColumn<bool>("custom");     // the custom Customers report, else Products from its browse
    QTest::addColumn<int>("pageNumberX"); // in the page footer, before the turn
    QTest::addColumn<int>("paper");       // in the printer
    QTest::addColumn<QSize>("sheet");     // the page turned, thousandths of an inch
    const QSize letter(11000, 8500), a4(11693, 8268);
    QTest::newRow("browse report, Letter") << false << 6427 << ReportPaper::Letter << letter;
    QTest::newRow("custom report, Letter") << true << 6771 << ReportPaper::Letter << letter;
    QTest::newRow("browse report, A4") << false << 6427 << ReportPaper::A4 << a4;
    QTest::newRow("custom report, A4") << true << 6771 << ReportPaper::A4 << a4;
}

// Columns too wide for a portrait page turn it landscape, on the printer's
// paper, printed to PDF: both header lines run across the whole landscape
// body (from 0.5 in to 0.25 in short of the sheet's right edge: 10.75 in of
// the 11 in Letter page, 11.44 in of the 11.69 in A4 page) and the page
// number moves right with it, as far as the body grew.
void TestReports::landscapeHeaderSpansTheBody()
{
    QFETCH(bool, custom);
    QFETCH(int, pageNumberX);
    QFETCH(int, paper);
    QFETCH(QSize, sheet);
    GlobalPrinter::instance().setPaper(paper);
    const auto letterAgain = qScopeGuard([] { GlobalPrinter::instance().setPaper(ReportPaper::Letter); });
    const int bodyRight = sheet.width() - ReportPaper::ClearMargin;
    const int gain = bodyRight - (500 + 7750); // what the body gained on Letter's
    const QString pdf = m_dir->filePath(QStringLiteral("landscape.pdf"));
    printPagesTo(pdf);
    if (custom) {
        addContact(false, QStringLiteral("Acme"), QStringLiteral("Springfield"));
        QVERIFY(start(RPTCustomersMain()));
        QVERIFY(
            chooseNewLayout(QStringLiteral("Wide customers"), {"Company", "Primary Association", "Address 1", "City"}));
    } else {
        addProduct(QStringLiteral("Apple"), QStringLiteral("3"));
        Glo::reportformat = QStringLiteral("~Description~|~Category - Product~|~MFG~");
        m_dialogs->answerMessage(QStringLiteral("Report Format"), MessageAnswer::Yes);
        QVERIFY(start(RPTProducts()));
        QTRY_VERIFY(windowNamed(QStringLiteral("REPORTWIZARD")));
        buttonTexted(windowNamed(QStringLiteral("REPORTWIZARD")), QStringLiteral("&Apply"))->click();
    }
    answerQueryOptions(QStringLiteral("Do Not Apply a Query"));
    QTRY_VERIFY_WITH_TIMEOUT(m_outcome.has_value(), 30000);
    installScriptedPreview();
    QCOMPARE(*m_outcome, 1);

    if (qEnvironmentVariableIsSet("VARN_PEEK")) // to look at by hand
        QFile::copy(pdf, qEnvironmentVariable("VARN_PEEK") + QString::number(custom) + QLatin1Char('-')
                             + QString::number(paper) + QStringLiteral(".pdf"));
    QSizeF page;
    const QList<PdfWord> words = pdfWords(pdf, &page);
    auto across = [](int thousandths) { return thousandths * 72 / 1000.0; };
    QVERIFY2(qAbs(page.width() - across(sheet.width())) < 1 && qAbs(page.height() - across(sheet.height())) < 1,
             qPrintable(QStringLiteral("%1 x %2 pt: %3").arg(page.width()).arg(page.height()).arg(pdfText(pdf))));
    const auto pageWord = std::find_if(words.begin(), words.end(), [](const PdfWord &w) { return w.text == "Page"; });
    QVERIFY(pageWord != words.end());
    QVERIFY2(qAbs(pageWord->box.left() - across(500 + pageNumberX + gain)) < 4,
             qPrintable(QString::number(pageWord->box.left())));
    for (const PdfWord &w : words)
        QVERIFY2(w.box.right() <= across(bodyRight) + 2, qPrintable(w.text)); // nothing past the body

    const int dpi = 50;
    const QImage image = pdfImage(pdf, dpi, m_dir->path());
    QVERIFY(!image.isNull());
    const QList<QPair<int, int>> lines = horizontalLines(image, image.height() * 1250 / sheet.height());
    QCOMPARE(lines.size(), 2);
    const double scale = image.width() / page.width();
    for (const auto &[first, last] : lines) {
        QVERIFY2(qAbs(first - across(500) * scale) <= 2, qPrintable(QString::number(first)));
        QVERIFY2(qAbs(last - across(bodyRight) * scale) <= 2, qPrintable(QString::number(last)));
    }
}

void TestReports::marksKeepTheClearMargin_data()
{
    QTest::addColumn<int>("kind"); // 0 three columns; 1 four columns, turned landscape; 2 full description
    QTest::addColumn<int>("paper");
    QTest::addColumn<int>("upCount");    // pages to a sheet: 1 one, 2 two, 3 four
    QTest::addColumn<bool>("landscape"); // the sheet
    for (const auto &[name, paper] : {std::pair{"Letter", ReportPaper::Letter}, std::pair{"A4", ReportPaper::A4}}) {
        QTest::addRow("column report, %s portrait", name) << 0 << paper << 1 << false;
        QTest::addRow("column report, %s landscape", name) << 1 << paper << 1 << true;
        QTest::addRow("full description, %s", name) << 2 << paper << 1 << false;
        QTest::addRow("full description, %s 2-up", name) << 2 << paper << 2 << true;
        QTest::addRow("column report turned, %s 4-up", name) << 1 << paper << 3 << true;
    }
    constexpr int a5 = 11;
    QTest::newRow("column report, A5 turned") << 0 << a5 << 1 << true;
    QTest::newRow("full description, A5") << 2 << a5 << 1 << false;
}

// A column report (portrait, and turned landscape) and a full-description
// page on the printer's paper, one to a sheet and two or four to a sheet of
// that paper, every text field filled to its size with "W" (cut at its
// box), printed to PDF and read back: every pixel poppler draws that is not
// white, and every word pdftotext finds but the cut fillers, keeps at least
// 0.25 in from each edge of the sheet, the right edge included, as on
// Letter.
void TestReports::marksKeepTheClearMargin()
{
    QFETCH(int, kind);
    QFETCH(int, paper);
    QFETCH(int, upCount);
    QFETCH(bool, landscape);
    GlobalPrinter::instance().setPaper(paper);
    const auto letterAgain = qScopeGuard([] { GlobalPrinter::instance().setPaper(ReportPaper::Letter); });
    const QString pdf = m_dir->filePath(QStringLiteral("marks.pdf"));
    printPagesTo(pdf, upCount);
    QCOMPARE(ProductsAccess->open(), 0);
    Record r = ProductsAccess->newRecord();
    const TableDef &def = productsDef();
    for (int f = 0; f < def.fields.size(); ++f) // "WWW...": the widest text each field holds
        if (def.fields.at(f).type == FieldType::String)
            r.setText(f, QString(def.fields.at(f).size, QLatin1Char('W')));
    for (int f : {PRO::Price, PRO::Price2, PRO::Price3, PRO::Cost, PRO::SRP})
        r.setText(f, QStringLiteral("99999999.99"));
    r.setMemo(QStringLiteral("A memo that fills its box. ").repeated(60));
    for (const char *name : {"Walnut desk", "Walnut shelf"}) { // two pages side by side on a sheet
        r.setText(PRO::Description, QString::fromLatin1(name));
        QCOMPARE(ProductsAccess->insert(r), 0);
    }
    ProductsAccess->close();
    if (kind == 2) {
        QVERIFY(start(RPTFullDescProduct()));
    } else {
        Glo::reportformat = kind == 0 ? QStringLiteral("~Description~|~Category - Product~|~Serial Number~")
                                      : QStringLiteral("~Description~|~Category - Product~|~MFG~|~Price 1~");
        m_dialogs->answerMessage(QStringLiteral("Report Format"), MessageAnswer::Yes);
        QVERIFY(start(RPTProducts()));
        QTRY_VERIFY(windowNamed(QStringLiteral("REPORTWIZARD")));
        buttonTexted(windowNamed(QStringLiteral("REPORTWIZARD")), QStringLiteral("&Apply"))->click();
    }
    answerQueryOptions(QStringLiteral("Do Not Apply a Query"));
    QTRY_VERIFY_WITH_TIMEOUT(m_outcome.has_value(), 30000);
    installScriptedPreview();
    QCOMPARE(*m_outcome, 1);
    if (qEnvironmentVariableIsSet("VARN_PEEK")) // to look at by hand
        QFile::copy(pdf, qEnvironmentVariable("VARN_PEEK")
                             + QString::fromLatin1(QTest::currentDataTag())
                                   .replace(QRegularExpression(QStringLiteral("\\W+")), QStringLiteral("-"))
                             + QStringLiteral(".pdf"));

    QSizeF page;
    const QList<PdfWord> words = pdfWords(pdf, &page);
    const QSize upright = ReportPaper::size(paper);
    const QSizeF sheet = QSizeF(landscape ? upright.transposed() : upright) * 72 / 1000.0;
    QVERIFY2(qAbs(page.width() - sheet.width()) < 1 && qAbs(page.height() - sheet.height()) < 1,
             qPrintable(QStringLiteral("%1 x %2 pt").arg(page.width()).arg(page.height())));
    const double clear = ReportPaper::ClearMargin * 72 / 1000.0; // points
    QVERIFY(words.size() > 5);
    static const QRegularExpression filler(QStringLiteral("^W{3,}$"));
    const QRectF keptClear(clear - 0.5, clear - 0.5, page.width() - 2 * clear + 1, page.height() - 2 * clear + 1);
    for (const PdfWord &w : words)
        QVERIFY2(filler.match(w.text).hasMatch() || keptClear.contains(w.box),
                 qPrintable(QStringLiteral("%1 at %2,%3 to %4,%5")
                                .arg(w.text)
                                .arg(w.box.left())
                                .arg(w.box.top())
                                .arg(w.box.right())
                                .arg(w.box.bottom())));
    const QImage image = pdfImage(pdf, 100, m_dir->path());
    QVERIFY(!image.isNull());
    const double dots = image.width() / page.width(); // to the point
    const QRect dark = markBox(image);
    const QRectF inside(clear * dots - 1, clear * dots - 1, (page.width() - 2 * clear) * dots + 2,
                        (page.height() - 2 * clear) * dots + 2); // a pixel either side
    QVERIFY2(inside.contains(QRectF(dark)), qPrintable(QStringLiteral("marks %1,%2 to %3,%4 of %5 x %6")
                                                           .arg(dark.left())
                                                           .arg(dark.top())
                                                           .arg(dark.right())
                                                           .arg(dark.bottom())
                                                           .arg(image.width())
                                                           .arg(image.height())));
}

void TestReports::pageWidthJudgedOnThePaper_data()
{
    QTest::addColumn<int>("paper");
    QTest::addColumn<QString>("format");
    QTest::addColumn<bool>("landscape");
    QTest::addColumn<bool>("exceeded"); // "Maximum Page Width Exceeded" shown
    // About 7600 wide: inside Letter's portrait body (7750), past A4's (7518).
    const QString pastA4 = QStringLiteral("~Description~|~MFG~|~Serial Number~");
    // About 10700 wide: past Letter's landscape body (10250), inside A4's
    // (10943); the third column turns the page.
    const QString pastLetter = QStringLiteral("~Description~|~Category - Product~|~MFG~|~Serial Number~");
    // About 11100 wide: past A4's landscape body, inside the 11175 that body
    // had while it kept Letter's width.
    const QString pastA4Landscape = QStringLiteral("~Description~|~Category - Product~|~MFG~|~Serial Number~|~Own~");
    QTest::newRow("Letter, portrait fits") << ReportPaper::Letter << pastA4 << false << false;
    QTest::newRow("A4, turned landscape") << ReportPaper::A4 << pastA4 << true << false;
    QTest::newRow("Letter, landscape exceeded") << ReportPaper::Letter << pastLetter << true << true;
    QTest::newRow("A4, landscape fits") << ReportPaper::A4 << pastLetter << true << false;
    QTest::newRow("A4, landscape exceeded") << ReportPaper::A4 << pastA4Landscape << true << true;
    QTest::newRow("Letter, landscape exceeded early") << ReportPaper::Letter << pastA4Landscape << true << true;
}

// The landscape turn and "Maximum Page Width Exceeded" judge the columns
// against the body on the printer's own paper (its width less the
// margins), and the report's pages go two or four to a sheet of that paper.
void TestReports::pageWidthJudgedOnThePaper()
{
    QFETCH(int, paper);
    QFETCH(QString, format);
    QFETCH(bool, landscape);
    QFETCH(bool, exceeded);
    GlobalPrinter::instance().setPaper(paper);
    const auto letterAgain = qScopeGuard([] { GlobalPrinter::instance().setPaper(ReportPaper::Letter); });
    addProduct(QStringLiteral("Apple"), QStringLiteral("3"));
    std::optional<bool> turned;
    std::optional<QRect> body;
    m_preview->onReport = [&](const Report *report) {
        turned = report->landscape();
        body = report->body();
    };
    Glo::reportformat = format;
    m_dialogs->answerMessage(QStringLiteral("Report Format"), MessageAnswer::Yes);
    if (exceeded)
        m_dialogs->answerMessage(QStringLiteral("Maximum Page Width Exceeded"), MessageAnswer::Ok);
    QVERIFY(start(RPTProducts()));
    QTRY_VERIFY(windowNamed(QStringLiteral("REPORTWIZARD")));
    buttonTexted(windowNamed(QStringLiteral("REPORTWIZARD")), QStringLiteral("&Apply"))->click();
    answerQueryOptions(QStringLiteral("Do Not Apply a Query"));
    QTRY_VERIFY(m_outcome.has_value());
    QVERIFY(turned.has_value());
    QCOMPARE(*turned, landscape);
    const QSize upright = ReportPaper::size(paper);
    const QSize sheet = landscape ? upright.transposed() : upright;
    QCOMPARE(body->left(), 500);
    QCOMPARE(body->left() + body->width(), sheet.width() - ReportPaper::ClearMargin);
    QCOMPARE(m_dialogs->askedTitles().count(QStringLiteral("Maximum Page Width Exceeded")), exceeded ? 1 : 0);
    const ReportPreviewSettings &s = m_preview->settings;
    QCOMPARE(s.upPaper2, paper);
    QCOMPARE(s.upPaper4, paper);
    QCOMPARE(QSize(s.upWidth2, s.upHeight2), upright);
    QCOMPARE(QSize(s.upWidth4, s.upHeight4), upright);
}

void TestReports::columnsShowHeadingAndWidestValue_data()
{
    QTest::addColumn<int>("which"); // 0 RPTProducts, 1 RPTProductsQL, 2 RPTVendors, 3 RPTCustomers
    QTest::addColumn<QString>("format");
    QTest::newRow("RPTProducts") << 0 << "~Description~";
    QTest::newRow("RPTProductsQL") << 1 << "~Description~";
    QTest::newRow("RPTVendors") << 2 << "~Vendor Name~";
    QTest::newRow("RPTCustomers") << 3 << "~Company~";
}

// Every column of a report's field table, laid out: its heading and the
// widest value its picture can show (under the locale the tests run in)
// fit inside its control, so neither is cut. Text values are the user's
// text, cut at the column's width, and are left out, as is the column placed
// across the landscape body's right edge, which is cut there.
void TestReports::columnsShowHeadingAndWidestValue()
{
    QFETCH(int, which);
    QFETCH(QString, format);
    if (which < 2)
        addProduct(QStringLiteral("Apple"), QStringLiteral("3"));
    else
        addContact(which == 2, QStringLiteral("Acme"), QStringLiteral("Springfield"));
    Glo::reportformat = format;
    m_dialogs->answerMessage(QStringLiteral("Report Format"), MessageAnswer::Yes);
    m_dialogs->answerMessage(QStringLiteral("Maximum Page Width Exceeded"), MessageAnswer::Ok);
    m_preview->drawPages = qEnvironmentVariableIsSet("VARN_PEEK");
    QStringList problems;
    int headings = 0, values = 0;
    m_preview->onReport = [&](const Report *report) {
        auto widthOf = [](const ReportControl *c, const QString &text) {
            return QFontMetricsF(reportFont(c->font.toWmf())).horizontalAdvance(text);
        };
        for (int n = 1000; n < 1100; ++n) {
            const ReportControl *value = report->control(n);
            const ReportControl *heading = report->control(n + 2000);
            if (!value || !heading)
                continue;
            ++headings;
            if (!value->hidden && value->rect.left() + value->rect.width() >= report->body().width())
                continue; // placed across the body's right edge: cut at it
            if (widthOf(heading, heading->text) > heading->rect.width())
                problems << QStringLiteral("heading %1 (%2)").arg(heading->text).arg(heading->rect.width());
            // The picture's widest values: every day of a year, numbers of
            // nines filling the picture's size, patterns of eights.
            const std::optional<Picture> picture = Picture::parse(value->picture);
            QVERIFY(picture);
            QStringList shown;
            if (picture->isDate()) {
                for (int day = DayNumber::dateNumber(1, 1, 2026); day <= DayNumber::dateNumber(12, 31, 2026); ++day)
                    shown << picture->format(Decimal::fromInt(day));
            } else if (picture->isNumeric()) {
                const QString places
                    = picture->places() ? QStringLiteral(".") + QString(picture->places(), u'9') : QString();
                for (int digits = 1; digits <= picture->width(); ++digits)
                    for (const QString &sign : {QString(), QStringLiteral("-")})
                        shown << picture->format(*Decimal::parse(sign + QString(digits, u'9') + places));
            } else if (picture->isPattern() || picture->isKeyIn()) {
                // Every position filled: the digits of "@P...P", the laid-out
                // text of "@K...K".
                QString body = value->picture.mid(2);
                body.chop(body.endsWith(u'B') ? 2 : 1);
                QString filled;
                for (QChar c : std::as_const(body)) {
                    if (c == u'#' || c == u'<')
                        filled += u'8';
                    else if (c != u'|' && picture->isKeyIn())
                        filled += c;
                }
                shown << picture->format(filled);
            }
            for (const QString &text : std::as_const(shown)) {
                if (text.size() > picture->width())
                    continue; // does not fit the picture itself: shown whole, never cut
                ++values;
                if (widthOf(value, text) > value->rect.width()) {
                    problems
                        << QStringLiteral("%1 value \"%2\" (%3)").arg(heading->text, text).arg(value->rect.width());
                    break;
                }
            }
        }
    };
    QVERIFY(start(which == 0   ? RPTProducts()
                  : which == 1 ? RPTProductsQL()
                  : which == 2 ? RPTVendors()
                               : RPTCustomers()));
    ProcedureWindow *wizard = readyWindow(QStringLiteral("REPORTWIZARD"));
    QVERIFY(wizard);
    while (clickNamed(wizard, QStringLiteral("Add"))) { }
    buttonTexted(wizard, QStringLiteral("&Apply"))->click();
    answerQueryOptions(QStringLiteral("Do Not Apply a Query"));
    QTRY_VERIFY(m_outcome.has_value());
    for (int i = 0; i < m_preview->images.size(); ++i) // VARN_PEEK: to look at by hand
        m_preview->images[i].save(qEnvironmentVariable("VARN_PEEK") + QStringLiteral("%1-%2.png").arg(which).arg(i));
    QCOMPARE(headings, which == 0 ? 45 : which == 1 ? 47 : which == 2 ? 30 : 28);
    QVERIFY(values > 0);
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QStringLiteral("; "))));
}

void TestReports::captionsBreakTheirBoxes_data()
{
    QTest::addColumn<int>("which"); // 0 products, 1 vendors
    QTest::addColumn<QStringList>("captions");
    QTest::newRow("products") << 0 << QStringList{"Quote 1", "Quote 2", "Quote 3"};
    QTest::newRow("vendors") << 1
                             << QStringList{"Primary", "Address", "Phone", "Links - Local and Internet",
                                            "International Address and Phone"};
}

// The caption of a box stands on its top edge as a group box's does: no
// line runs through its letters (neither the edge nor a line just above),
// and the edge goes on at both sides of it.
void TestReports::captionsBreakTheirBoxes()
{
    QFETCH(int, which);
    QFETCH(QStringList, captions);
    if (which == 0)
        addProduct(QStringLiteral("Lathe"), QStringLiteral("12"));
    else
        addContact(true, QStringLiteral("Acme"), QStringLiteral("Springfield"));
    m_preview->drawPages = true;
    QVERIFY(start(which == 0 ? RPTFullDescProduct() : RPTFullDescVendors()));
    answerQueryOptions(QStringLiteral("Do Not Apply a Query"));
    QTRY_VERIFY(m_outcome.has_value());
    QCOMPARE(m_preview->images.size(), 1);
    const QImage &image = m_preview->images.first();
    if (qEnvironmentVariableIsSet("VARN_PEEK"))
        image.save(qEnvironmentVariable("VARN_PEEK") + QString::number(which) + QStringLiteral(".png"));
    auto dark = [&](int x, int y) { return image.valid(x, y) && qGray(image.pixel(x, y)) < 128; };
    for (const QString &caption : captions) {
        const auto placed = std::find_if(m_preview->placed.first().begin(), m_preview->placed.first().end(),
                                         [&](const PlacedText &t) { return t.text == caption; });
        QVERIFY2(placed != m_preview->placed.first().end(), qPrintable(caption));
        const QRect box = placed->deviceRect.toAlignedRect();
        bool edgeLeft = false, edgeRight = false;
        for (int y = box.top(); y <= box.bottom(); ++y) {
            int run = 0, longest = 0;
            for (int x = box.left(); x <= box.right(); ++x) {
                run = dark(x, y) ? run + 1 : 0;
                longest = qMax(longest, run);
            }
            QVERIFY2(longest < box.width() / 2,
                     qPrintable(QStringLiteral("%1: a line through it at %2").arg(caption).arg(y)));
            const int beside = int(80 * PageImageScale); // past the blank the caption stands on
            edgeLeft = edgeLeft || (dark(box.left() - beside, y) && dark(box.left() - beside - 1, y));
            edgeRight = edgeRight || (dark(box.right() + beside, y) && dark(box.right() + beside + 1, y));
        }
        QVERIFY2(edgeLeft && edgeRight, qPrintable(caption + QStringLiteral(": the box's edge is missing")));
    }
}

void TestReports::sortOrderOfTheLayout_data()
{
    QTest::addColumn<QString>("order");
    QTest::addColumn<QStringList>("names"); // empty: the order is refused
    QTest::newRow("descending price") << "-PRO:Price" << QStringList{"Walnut", "Apple", "Maple"};
    QTest::newRow("name, ignoring case") << "UPPER(PRO:Description)" << QStringList{"Apple", "Maple", "Walnut"};
    QTest::newRow("stored order") << "" << QStringList{"Walnut", "Apple", "Maple"};
    QTest::newRow("SQL is refused") << "PRO:Description; DROP TABLE Products" << QStringList();
    QTest::newRow("unknown field is refused") << "PRO:Nothing" << QStringList();
}

// The layout's sort order is read as field names of the file; anything else
// is refused with a message and the report ends before any question.
void TestReports::sortOrderOfTheLayout()
{
    QFETCH(QString, order);
    QFETCH(QStringList, names);
    addProduct(QStringLiteral("Walnut"), QStringLiteral("12.5"));
    addProduct(QStringLiteral("Apple"), QStringLiteral("3.25"));
    addProduct(QStringLiteral("Maple"), QStringLiteral("1"));
    Glo::reportformat = QStringLiteral("~Description~");
    Glo::reportorder = order;
    m_dialogs->answerMessage(QStringLiteral("Report Format"), MessageAnswer::Yes);
    if (names.isEmpty())
        m_dialogs->answerMessage(QStringLiteral("Report Error"), MessageAnswer::Ok);
    QVERIFY(start(RPTProducts()));
    QTRY_VERIFY(windowNamed(QStringLiteral("REPORTWIZARD")));
    buttonTexted(windowNamed(QStringLiteral("REPORTWIZARD")), QStringLiteral("&Apply"))->click();
    if (!names.isEmpty())
        answerQueryOptions(QStringLiteral("Do Not Apply a Query"));
    QTRY_VERIFY(m_outcome.has_value());
    Glo::reportorder.clear();
    if (names.isEmpty()) {
        QCOMPARE(*m_outcome, 0);
        QCOMPARE(m_preview->destinationCalls, 0);
        QCOMPARE(ProductsAccess->open(), 0);
        QCOMPARE(ProductsAccess->table().records().valueOr(-1), 3);
        ProductsAccess->close();
        return;
    }
    QCOMPARE(m_preview->pages.size(), 1);
    QStringList printed;
    for (const QString &t : m_preview->pages.first())
        if (names.contains(t))
            printed << t;
    QCOMPARE(printed, names);
}

void TestReports::layoutChooserCancelled_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<bool>("yes");
    QTest::addColumn<bool>("custom");
    QTest::newRow("No: the chooser") << "~Description~" << false << false;
    QTest::newRow("nothing matches: error, then the chooser") << "~Price~|~Picture~" << true << false;
    QTest::newRow("custom report") << "~Description~" << false << true;
}

// Leaving the layout chooser ends the report: no query, no record read, no
// end message, the printer untouched, outcome 0.
void TestReports::layoutChooserCancelled()
{
    QFETCH(QString, format);
    QFETCH(bool, yes);
    QFETCH(bool, custom);
    addProduct(QStringLiteral("Apple"), QStringLiteral("3"));
    Glo::reportformat = format;
    if (!custom)
        m_dialogs->answerMessage(QStringLiteral("Report Format"), yes ? MessageAnswer::Yes : MessageAnswer::No);
    if (yes)
        m_dialogs->answerMessage(QStringLiteral("Dynamic Report Error"), MessageAnswer::Ok);
    const QByteArray before = GlobalPrinter::instance().snapshot();
    QVERIFY(start(custom ? RPTProductsMain() : RPTProducts()));
    QTRY_VERIFY(windowNamed(QStringLiteral("URBROWSE")));
    QVERIFY(windowNamed(QStringLiteral("URBROWSE"))->requestClose());
    QTRY_VERIFY(m_outcome.has_value());
    QCOMPARE(*m_outcome, 0);
    QVERIFY(!m_dialogs->askedTitles().contains(QStringLiteral("Please note...")));
    QCOMPARE(m_preview->destinationCalls, 0);
    QCOMPARE(GlobalPrinter::instance().snapshot(), before);
}

// A custom products report made in the chooser: a new definition whose
// format wizard lays out two columns (the price totalled), sorts by
// category and, on its Grouping page, heads and foots each category with
// its subtotal. Chosen from the chooser, it prints each group's lines under
// its heading, the group's sum after them and the grand total at the end.
void TestReports::groupedCustomReport()
{
    const QList<QStringList> products{{"Hammer", "Tools", "10"},
                                      {"Rake", "Garden", "7.25"},
                                      {"Saw", "Tools", "25.5"},
                                      {"Spade", "Garden", "12"},
                                      {"Hose", "Garden", "3.1"}};
    QCOMPARE(ProductsAccess->open(), 0);
    for (const QStringList &p : products) {
        Record r = ProductsAccess->newRecord();
        r.setText(PRO::Description, p[0]);
        r.setText(PRO::PCategory, p[1]);
        r.setText(PRO::Price, p[2]);
        QCOMPARE(ProductsAccess->insert(r), 0);
    }
    ProductsAccess->close();

    QVERIFY(start(RPTProductsMain()));
    ProcedureWindow *chooser = readyWindow(QStringLiteral("URBROWSE"));
    QVERIFY(chooser);
    QVERIFY(clickNamed(chooser, QStringLiteral("New...")));
    ProcedureWindow *form = readyWindow(QStringLiteral("ReportEntryForm"));
    QVERIFY(form);
    auto *name = findNamed<QLineEdit>(form, QStringLiteral("Report"));
    QVERIFY(name);
    QTest::keyClicks(name, QStringLiteral("Prices by category"));
    QVERIFY(clickNamed(form, QStringLiteral("OK")));

    // Columns, then the sort order, then the grouping.
    ProcedureWindow *wizard = readyWindow(QStringLiteral("REPORTWIZARD"));
    QVERIFY(wizard);
    for (const char *field : {"Description", "Price 1"}) {
        QVERIFY2(chooseRow(wizard, QStringLiteral("Available fields"), QLatin1String(field)), field);
        QVERIFY(clickNamed(wizard, QStringLiteral("Add")));
    }
    QVERIFY(chooseRow(wizard, QStringLiteral("Show these fields in this order"), QStringLiteral("Price 1")));
    QVERIFY(clickNamed(wizard, QStringLiteral("Total")));
    QVERIFY(clickNamed(wizard, QStringLiteral("Next >")));
    QVERIFY(clickNamed(wizard, QStringLiteral("Define Your Own Custom Sort Order (slowest)")));
    QVERIFY(clickNamed(wizard, QStringLiteral("Define Sort Order")));
    ProcedureWindow *designer = readyWindow(QStringLiteral("SortDesigner"));
    QVERIFY(designer);
    findNamed<QComboBox>(designer, QStringLiteral("Sort View by"))
        ->setCurrentText(QStringLiteral("Category - Product"));
    QVERIFY(clickNamed(designer, QStringLiteral("OK")));
    // Next leads on once the designer's order is taken.
    QTRY_VERIFY(findNamed<QPushButton>(wizard, QStringLiteral("Next >"))->isEnabled());
    QVERIFY(clickNamed(wizard, QStringLiteral("Next >")));
    for (const char *check : {"Group Identifier in Heading (First Break Level)",
                              "Group Identifier in Footing (First Break Level)", "Group Totals (First Break Level)"})
        QVERIFY2(clickNamed(wizard, QLatin1String(check)), check);
    QVERIFY(clickNamed(wizard, QStringLiteral("OK")));

    // Back in the chooser, once the layout is stored, the definition is chosen.
    QTRY_COMPARE(boxText(chooser, QStringLiteral("Columns Printed")), QStringLiteral("Description, +Price 1"));
    QCOMPARE(boxText(chooser, QStringLiteral("Sort Order")), QStringLiteral("Category - Product"));
    QVERIFY(chooseRow(chooser, QStringLiteral("Report Description"), QStringLiteral("Prices by category")));
    QVERIFY(clickNamed(chooser, QStringLiteral("Select")));
    answerQueryOptions(QStringLiteral("Do Not Apply a Query"));
    QTRY_VERIFY(m_outcome.has_value());
    QCOMPARE(*m_outcome, 2);
    QCOMPARE(m_preview->pages.size(), 1);
    QStringList t;
    for (const QString &text : m_preview->pages.first())
        t << text.trimmed();
    // Categories in order, each heading its lines (in the file's order), its
    // subtotal and its footing; the grand total after the last group.
    const int at = t.indexOf(QStringLiteral("Price 1"));
    QVERIFY2(at > t.indexOf(QStringLiteral("Description")), qPrintable(t.join(u'|')));
    QCOMPARE(t.mid(at + 1, 18),
             (QStringList{"Garden", "Rake", "7.25", "Spade", "12.00", "Hose", "3.10", "22.35", "Garden", "Tools",
                          "Hammer", "10.00", "Saw", "25.50", "35.50", "Tools", "57.85", "Page    1"}));
    QCOMPARE(m_preview->settings.reportTitle, QStringLiteral("Products - Toolbar"));
    QCOMPARE(t.first(), QStringLiteral("Prices by category")); // the definition's name heads the page
}

void TestReports::unreadableRecordLeftOut_data()
{
    QTest::addColumn<int>("which"); // 0 full description, 1 from the browse, 2 query-driven, 3 custom
    QTest::addColumn<QString>("unreadable");
    QTest::addColumn<QString>("named"); // in the message
    const QString pear = QStringLiteral("(File System Error (record 2 not readable: Price holds '12,50', which is no "
                                        "number of 2 places)) attempting");
    QTest::newRow("full description") << 0 << "Pear" << pear;
    QTest::newRow("product list from its browse") << 1 << "Pear" << pear;
    QTest::newRow("query-driven product list") << 2 << "Pear" << pear;
    QTest::newRow("custom column report") << 3 << "Pear" << pear;
    QTest::newRow("none readable") << 0 << "Apple', 'Pear', 'Plum"
                                   << "(record 1 not readable: Price holds '12,50', which is no number of 2 places; "
                                      "records 2 and 3 are not readable either)) attempting";
}

// A product whose price another program typed with a decimal comma (in the
// sqlite3 shell) cannot be read: every kind of report prints the products
// that can be read, then names the one it left out. Only when none can be
// read is the report empty.
void TestReports::unreadableRecordLeftOut()
{
    QFETCH(int, which);
    QFETCH(QString, unreadable);
    for (const char *name : {"Apple", "Pear", "Plum"})
        addProduct(QString::fromLatin1(name), QStringLiteral("3"));
    {
        SqliteDb db;
        QCOMPARE(db.open(StoreTable::resolvedPath(Glo_productsfile.get()), false), SQLITE_OK);
        QCOMPARE(db.exec("UPDATE Products SET Price = '12,50' WHERE Description IN ('" + unreadable.toUtf8() + "')"),
                 SQLITE_OK);
    }
    const bool none = unreadable.contains(u'\'');
    if (which == 1 || which == 2) {
        Glo::reportformat = QStringLiteral("~Description~|~Price 1~");
        m_dialogs->answerMessage(QStringLiteral("Report Format"), MessageAnswer::Yes);
    }
    m_dialogs->answerMessage(QStringLiteral("Record Retrieval Error"), MessageAnswer::Ok);
    if (none)
        m_dialogs->answerMessage(QStringLiteral("Please note..."), MessageAnswer::Ok);
    QVERIFY(start(which == 0   ? RPTFullDescProduct()
                  : which == 1 ? RPTProducts()
                  : which == 2 ? RPTProductsQL()
                               : RPTProductsMain()));
    if (which == 1 || which == 2) {
        QTRY_VERIFY(windowNamed(QStringLiteral("REPORTWIZARD")));
        buttonTexted(windowNamed(QStringLiteral("REPORTWIZARD")), QStringLiteral("&Apply"))->click();
    } else if (which == 3) {
        QVERIFY(chooseNewLayout(QStringLiteral("Names"), {"Description"}));
    }
    answerQueryOptions(QStringLiteral("Do Not Apply a Query"));
    QTRY_VERIFY(m_outcome.has_value());
    VERIFY_SCRIPT(*m_dialogs);
    const QString told = m_dialogs->asked().at(which == 1 || which == 2 ? 1 : 0).text;
    QFETCH(QString, named);
    QVERIFY2(told.contains(named), qPrintable(told));
    QVERIFY2(told.endsWith(QStringLiteral(" attempting to access a record from the Products file.|The report shows "
                                          "every record that can be read.")),
             qPrintable(told));
    if (none) {
        QCOMPARE(m_preview->previewCalls, 0);
        QCOMPARE(m_dialogs->asked().last().text, QStringLiteral("|Report is empty!||Nothing to print or preview.|"));
        return;
    }
    QCOMPARE(m_preview->previewCalls, 1);
    QStringList printed;
    for (const QStringList &page : std::as_const(m_preview->pages))
        printed << page;
    for (const char *name : {"Apple", "Plum"})
        QVERIFY2(printed.contains(QString::fromLatin1(name)), qPrintable(printed.join(u'|')));
    QVERIFY2(!printed.contains(QStringLiteral("Pear")), qPrintable(printed.join(u'|')));
    QCOMPARE(pageFoldersLeft(), QStringList());
}

void TestReports::realDestinationQuestion_data()
{
    QTest::addColumn<bool>("print");
    QTest::newRow("Print, then printed to a file") << true;
    QTest::newRow("Cancel") << false;
}

// The program's own preview manager: the destination question is its real
// "Report: <title>" window, answered through its widgets. Print runs the
// report and offers the pages in the Report Destination window, which
// prints them to a PDF file; Cancel ends the run with nothing printed, no
// message and no page file left.
void TestReports::realDestinationQuestion()
{
    QFETCH(bool, print);
    addPath(QStringLiteral("Workshop"), QStringLiteral("/srv/workshop/"));
    addPath(QStringLiteral("Archive"), QStringLiteral("/srv/archive/"));
    installProgramPreviewManager();
    const QByteArray before = GlobalPrinter::instance().snapshot();
    const QString pdf = m_dir->filePath(QStringLiteral("paths.pdf"));
    QString asked;
    whenTitled(QStringLiteral("Report: Paths"), [&](QWidget *w) {
        asked = w->windowTitle();
        auto *printOption = findNamed<QRadioButton>(w, QStringLiteral("Print"));
        if (print && printOption)
            QTest::mouseClick(printOption, Qt::LeftButton);
        if (QAbstractButton *b = findNamed<QPushButton>(w, print ? QStringLiteral("OK") : QStringLiteral("Cancel")))
            QTest::mouseClick(b, Qt::LeftButton);
        if (!print)
            return;
        whenTitled(QStringLiteral("Report Destination"), [pdf](QWidget *d) {
            if (auto *entry = findNamed<QLineEdit>(d, QStringLiteral("File name")))
                entry->setText(pdf);
            if (auto *file = findNamed<QRadioButton>(d, QStringLiteral("File")))
                file->setChecked(true);
            if (auto *b = findNamed<QPushButton>(d, QStringLiteral("Print")))
                QTest::mouseClick(b, Qt::LeftButton);
        });
    });
    QVERIFY(start(RPTPaths()));
    QTRY_VERIFY_WITH_TIMEOUT(m_outcome.has_value(), 30000);
    installScriptedPreview();
    QCOMPARE(asked, QStringLiteral("Report: Paths"));
    QCOMPARE(*m_outcome, print ? 1 : 2);
    QCOMPARE(m_dialogs->askedTitles(), QStringList());
    QCOMPARE(GlobalPrinter::instance().snapshot(), before);
    QCOMPARE(pageFoldersLeft(), QStringList());
    QCOMPARE(QFile::exists(pdf), print);
    if (!print)
        return;
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    QVERIFY(text.waitForFinished(60000));
    const QString all = QString::fromUtf8(text.readAllStandardOutput());
    QVERIFY2(all.indexOf(QStringLiteral("/srv/archive/")) >= 0
                 && all.indexOf(QStringLiteral("/srv/archive/")) < all.indexOf(QStringLiteral("/srv/workshop/")),
             qPrintable(all));
}

QTEST_MAIN(TestReports)
#include "tst_reports.moc"

#include "report/report.h"
#include "runtime/picture.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QGlyphRun>
#include <QImage>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextLayout>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

struct Item
{
    QString category;
    QString maker;
    QString name;
    qint64 cents = 0;
    QString memo;
};

QString money(qint64 cents, const char *picture = "@n12.2")
{
    return Picture::parse(QString::fromLatin1(picture))->format(Decimal(cents, 2)).trimmed();
}

// 300 products in category and maker order: 3 categories of 5 makers of 20.
QList<Item> items()
{
    QList<Item> list;
    int n = 0;
    for (const char *cat : {"Audio", "Books", "Cameras"})
        for (int m = 1; m <= 5; ++m)
            for (int i = 0; i < 20; ++i, ++n) {
                Item it;
                it.category = QLatin1String(cat);
                it.maker = QStringLiteral("Maker %1%2").arg(QLatin1String(cat).left(1)).arg(m);
                it.name = QStringLiteral("Product %1").arg(n, 3, 10, QLatin1Char('0'));
                it.cents = 100 + (n * 3791) % 100000;
                if (n % 50 == 7)
                    it.memo = QStringLiteral("A long memo that runs over many lines of its box: ").repeated(8);
                list.append(it);
            }
    return list;
}

struct PageText
{
    int page;
    Wmf::Text text;
};

QList<PageText> readPages(const QStringList &pages)
{
    QList<PageText> out;
    for (int p = 0; p < pages.size(); ++p) {
        const Wmf::Document doc = Wmf::readFile(pages[p]);
        for (const Wmf::Text &t : Wmf::texts(doc))
            out.append(PageText{p + 1, t});
    }
    return out;
}

constexpr int BodyTop = 1250;
constexpr int BodyBottom = 1250 + 9000;
constexpr int MemoX = 6000;
constexpr int MemoHeight = 360;

// The report every pagination test prints: two break levels, subtotals,
// averages, grand totals, a memo box and a page-number footer.
struct ProductReport
{
    Report report;
    Item current;

    ProductReport()
    {
        ReportBand *header = report.addBand(1, BandKind::PageHeader);
        ReportControl *title = report.addControl(101, ControlKind::String, header);
        title->text = QStringLiteral("Product List");
        title->rect = QRect(0, 0, 3000, 200);
        ReportBand *footer = report.addBand(2, BandKind::PageFooter);
        footer->rect.moveTop(10500);
        ReportControl *page = report.addControl(102, ControlKind::String, footer);
        page->text = QStringLiteral("Page");
        page->rect = QRect(3000, 0, 500, 200);
        ReportControl *number = report.addControl(103, ControlKind::PageNumber, footer);
        number->picture = QStringLiteral("@n3");
        number->rect = QRect(3500, 0, 500, 200);

        ReportBand *byCategory = report.addBand(10, BandKind::Break);
        byCategory->groupBy = [this] { return current.category; };
        variable(report.addBand(11, BandKind::GroupHeader, byCategory), 111, 0,
                 [this] { return QStringLiteral("Category ") + current.category; });
        ReportBand *byMaker = report.addBand(20, BandKind::Break, byCategory);
        byMaker->groupBy = [this] { return current.maker; };
        variable(report.addBand(21, BandKind::GroupHeader, byMaker), 121, 0,
                 [this] { return QStringLiteral("Maker ") + current.maker; });

        ReportBand *detail = report.addBand(30, BandKind::Detail, byMaker);
        variable(detail, 131, 0, [this] { return current.name; });
        ReportControl *price = variable(detail, 132, 3000, [this] { return Decimal(current.cents, 2).toString(); });
        price->picture = QStringLiteral("@n10.2");
        price->rect.setWidth(1000);
        price->alignment = Alignment::Right;
        ReportControl *memo = report.addControl(133, ControlKind::Text, detail);
        memo->variable = [this] { return current.memo; };
        memo->rect = QRect(MemoX, 0, 2000, MemoHeight);

        ReportBand *makerFooter = report.addBand(22, BandKind::GroupFooter, byMaker);
        variable(makerFooter, 141, 0, [this] { return QStringLiteral("Maker total ") + current.maker; });
        total(makerFooter, 142, TotalKind::Sum, 20);

        ReportBand *categoryFooter = report.addBand(12, BandKind::GroupFooter, byCategory);
        categoryFooter->newPageAfter = true;
        variable(categoryFooter, 151, 0, [this] { return QStringLiteral("Category total ") + current.category; });
        total(categoryFooter, 152, TotalKind::Sum, 10);
        total(categoryFooter, 153, TotalKind::Average, 10)->rect.moveLeft(4500);

        ReportBand *totals = report.addBand(40, BandKind::Totals);
        ReportControl *grand = report.addControl(161, ControlKind::String, totals);
        grand->text = QStringLiteral("Grand total");
        grand->rect = QRect(0, 0, 3000, 200);
        total(totals, 162, TotalKind::Sum, 0);
        total(totals, 163, TotalKind::Average, 0)->rect.moveLeft(4500);
    }

    ReportControl *variable(ReportBand *band, int number, int x, ReportVariable value)
    {
        ReportControl *c = report.addControl(number, ControlKind::Variable, band);
        c->variable = std::move(value);
        c->rect = QRect(x, 0, 3000, 200);
        return c;
    }

    ReportControl *total(ReportBand *band, int number, TotalKind kind, int resetBreak)
    {
        ReportControl *c = report.addControl(number, ControlKind::Total, band);
        c->variable = [this] { return Decimal(current.cents, 2).toString(); };
        c->totalKind = kind;
        c->resetBreak = resetBreak;
        c->tallyBands = {30};
        c->picture = QStringLiteral("@n12.2");
        c->rect = QRect(3000, 0, 1500, 200);
        c->alignment = Alignment::Right;
        return c;
    }

    Result<> run(const QList<Item> &list)
    {
        if (Result<> opened = report.open(); !opened)
            return opened;
        for (const Item &it : list) {
            current = it;
            if (Result<> printed = report.print(30); !printed)
                return printed;
        }
        return report.close();
    }
};

// What the body of the report holds, left of the memo column, in order.
QStringList expectedBody(const QList<Item> &list)
{
    QStringList out;
    qint64 grand = 0, grandCount = 0;
    auto average = [](qint64 sum, qint64 count) { return count ? (2 * sum + count) / (2 * count) : 0; };
    for (qsizetype i = 0; i < list.size();) {
        const QString cat = list[i].category;
        out << QStringLiteral("Category ") + cat;
        qint64 catSum = 0, catCount = 0;
        while (i < list.size() && list[i].category == cat) {
            const QString maker = list[i].maker;
            out << QStringLiteral("Maker ") + maker;
            qint64 makerSum = 0;
            while (i < list.size() && list[i].maker == maker) {
                out << list[i].name << money(list[i].cents, "@n10.2");
                makerSum += list[i].cents;
                ++catCount;
                ++i;
            }
            out << QStringLiteral("Maker total ") + maker << money(makerSum);
            catSum += makerSum;
        }
        out << QStringLiteral("Category total ") + cat << money(catSum) << money(average(catSum, catCount));
        grand += catSum;
        grandCount += catCount;
    }
    out << QStringLiteral("Grand total") << money(grand) << money(average(grand, grandCount));
    return out;
}

// Where a page draws anything: the box of its pixels that are not white,
// in thousandths of an inch, the page drawn at `dpi` dots to the inch (an
// empty box for a blank page).
QRect marksOf(const QString &page, int dpi = 100)
{
    const QSize size = pageSize(page);
    QImage image(size * dpi / 1000, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        paintPage(page, painter, QRectF(image.rect()));
    }
    QRect dark;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 250)
                dark |= QRect(x, y, 1, 1);
    return dark.isEmpty() ? QRect()
                          : QRect(dark.left() * 1000 / dpi, dark.top() * 1000 / dpi, dark.width() * 1000 / dpi,
                                  dark.height() * 1000 / dpi);
}

// The box of the pixels that are not white on the first page of `pdf`, in
// the PDF's points, read back by poppler at 72 dots to the inch, and the
// page's size.
QRect pdfMarks(const QString &pdf, QSize *page)
{
    QTemporaryDir dir;
    QProcess run;
    run.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("72"), QStringLiteral("-gray"),
                                           QStringLiteral("-singlefile"), pdf, dir.filePath(QStringLiteral("p"))});
    if (!run.waitForFinished(60000) || run.exitCode() != 0)
        return {};
    const QImage image(dir.filePath(QStringLiteral("p.pgm")));
    *page = image.size();
    QRect dark;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 250)
                dark |= QRect(x, y, 1, 1);
    return dark;
}

} // namespace

class TestReport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(QFontInfo(reportFont(Wmf::Font{})).family() == QLatin1String("Liberation Sans"),
                 "fonts-liberation is not installed (scripts/setup.sh installs it)");
    }

    // Widths are remembered per font: each is still the font's own, in
    // fonts that differ in one property only, and after many other texts
    // have been measured since (more than are remembered).
    void widthsStayThoseOfTheirFont()
    {
        ReportFont bold;
        bold.bold = true;
        ReportFont larger;
        larger.points = 11;
        ReportFont italic;
        italic.italic = true;
        ReportFont times;
        times.face = QStringLiteral("Times New Roman");
        const QList<ReportFont> fonts{ReportFont(), bold, larger, italic, times};
        const QStringList texts{QStringLiteral("Description:"), QStringLiteral("Description: "),
                                QStringLiteral("WAVE office fi"), QString::fromUtf8("Łódź Ωμέγα 😀"), QString()};
        auto expected = [](const ReportFont &f, const QString &t) {
            return int(std::ceil(QFontMetricsF(reportFont(f.toWmf())).horizontalAdvance(t)));
        };
        // Before each look: how many other texts each font has measured
        // since the last (none: measured once already; 1100: among the older
        // ones remembered; 2100: forgotten).
        for (const int others : {0, 0, 1100, 2100}) {
            for (const ReportFont &f : fonts)
                for (int k = 0; k < others; ++k)
                    reportTextWidth(f, QStringLiteral("Product %1").arg(k));
            for (const QString &t : texts)
                for (const ReportFont &f : fonts)
                    QCOMPARE(reportTextWidth(f, t), expected(f, t));
        }
    }

    void pagesBreakTotalAndNumber()
    {
        const QList<Item> list = items();
        ProductReport r;
        QStringList announced;
        r.report.onPage = [&](const QString &file) { announced << file; };
        const Result<> ran = r.run(list);
        QVERIFY2(ran, qPrintable(ran.message()));
        const QStringList pages = r.report.pages();
        QCOMPARE(announced, pages);
        QVERIFY(pages.size() >= 6);
        QCOMPARE(r.report.pageNumber(), pages.size());

        const QList<PageText> texts = readPages(pages);
        QStringList body;
        QList<PageText> bodyTexts;
        for (int p = 1; p <= pages.size(); ++p) {
            QList<PageText> onPage;
            for (const PageText &t : texts)
                if (t.page == p)
                    onPage << t;
            QVERIFY(!onPage.isEmpty());
            // Every page: its header first, its number at the end.
            QCOMPARE(onPage.first().text.text, QStringLiteral("Product List"));
            QCOMPARE(onPage.at(onPage.size() - 2).text.text, QStringLiteral("Page"));
            QCOMPARE(onPage.last().text.text.trimmed(), QString::number(p));
            int lastY = 0;
            for (const PageText &t : onPage.mid(1, onPage.size() - 3)) {
                QVERIFY(t.text.y >= BodyTop && t.text.y < BodyBottom);
                QVERIFY(t.text.y >= lastY); // bands go down the page in order
                lastY = t.text.y;
                if (t.text.x < MemoX) {
                    body << t.text.text.trimmed();
                    bodyTexts << t;
                }
            }
        }
        QCOMPARE(body, expectedBody(list));
        // A category footer ends its page: the next category starts a page.
        for (qsizetype i = 1; i < bodyTexts.size(); ++i) {
            const QString &text = bodyTexts[i].text.text;
            if (text.startsWith(QLatin1String("Category ")) && !text.contains(QLatin1String("total")))
                QVERIFY2(bodyTexts[i].page != bodyTexts[i - 1].page, qPrintable(text));
        }
        // The long memos stop at the bottom of their box.
        for (const PageText &t : texts) {
            if (t.text.x < MemoX || !t.text.text.contains(QLatin1String("memo")))
                continue;
            const auto owner = std::find_if(texts.begin(), texts.end(), [&](const PageText &o) {
                return o.page == t.page && o.text.x < 3000 && o.text.text.startsWith(QLatin1String("Product"))
                       && o.text.y <= t.text.y && t.text.y < o.text.y + MemoHeight;
            });
            QVERIFY(owner != texts.end());
            QVERIFY(t.text.y + 150 <= owner->text.y + MemoHeight);
        }
    }

    void pagesAreValidForOtherPrograms()
    {
        ProductReport r;
        QVERIFY(r.run(items().mid(0, 60)));
        const QString converter = QStandardPaths::findExecutable(QStringLiteral("wmf2svg"));
        for (const QString &page : r.report.pages()) {
            QFile f(page);
            QVERIFY(f.open(QIODevice::ReadOnly));
            const QByteArray bytes = f.readAll();
            QCOMPARE(Wmf::Writer::strayTextMarks(bytes), QList<qsizetype>());
            if (converter.isEmpty())
                continue;
            QTemporaryDir dir;
            QProcess run;
            run.start(converter, {QStringLiteral("-o"), dir.filePath(QStringLiteral("p.svg")), page});
            QVERIFY(run.waitForFinished(60000));
            QVERIFY2(run.exitCode() == 0, run.readAllStandardError().constData());
        }
        if (converter.isEmpty())
            QSKIP("wmf2svg (libwmf-bin, gsfonts) is not installed; scripts/setup.sh installs it");
    }

    // A band taller than the body goes on a page of its own, cut at the
    // bottom of the body, and the run goes on.
    void tooTallBandIsClipped()
    {
        Report report;
        ReportBand *header = report.addBand(1, BandKind::PageHeader);
        report.addControl(2, ControlKind::String, header)->text = QStringLiteral("Head");
        ReportBand *tall = report.addBand(10, BandKind::Detail);
        tall->rect.setHeight(20000);
        ReportControl *top = report.addControl(11, ControlKind::String, tall);
        top->text = QStringLiteral("Top");
        top->rect = QRect(0, 0, 1000, 200);
        ReportControl *below = report.addControl(12, ControlKind::String, tall);
        below->text = QStringLiteral("Below the body");
        below->rect = QRect(0, 15000, 1000, 200);
        ReportBand *small = report.addBand(20, BandKind::Detail);
        ReportControl *line = report.addControl(21, ControlKind::String, small);
        line->text = QStringLiteral("Small");
        line->rect = QRect(0, 0, 1000, 200);
        QVERIFY(report.open());
        QVERIFY(report.print(20));
        QVERIFY(report.print(10));
        QVERIFY(report.print(10));
        QVERIFY(report.print(20));
        QVERIFY(report.close());
        QStringList seen;
        for (const PageText &t : readPages(report.pages()))
            seen << QStringLiteral("%1:%2").arg(t.page).arg(t.text.text);
        QCOMPARE(seen, QStringList({"1:Head", "1:Small", "2:Head", "2:Top", "3:Head", "3:Top", "4:Head", "4:Small"}));
    }

    void runOnTextPrintsEveryLine_data()
    {
        QTest::addColumn<int>("lines");
        QTest::addColumn<int>("blankAfter"); // empty lines after the last
        QTest::addColumn<QString>("perPage");
        QTest::addColumn<int>("nextPage"); // where the band after it goes
        QTest::newRow("fits its box") << 3 << 0 << "3" << 1;
        QTest::newRow("goes on below its box") << 20 << 0 << "20" << 1;
        QTest::newRow("goes on over two more pages") << 120 << 0 << "50 56 14" << 4;
        QTest::newRow("empty lines at the end make no page") << 50 << 3 << "50" << 2;
    }

    // Wrapped text that goes on past its box: below the box down to the
    // bottom of the body, then on pages of their own under the page header,
    // every line once and in order. The next band follows its last line on
    // the page it began on, or starts a new page.
    void runOnTextPrintsEveryLine()
    {
        QFETCH(int, lines);
        QFETCH(int, blankAfter);
        QFETCH(QString, perPage);
        QFETCH(int, nextPage);
        Report report;
        report.addControl(1, ControlKind::String, report.addBand(1, BandKind::PageHeader))->text
            = QStringLiteral("Head");
        ReportBand *band = report.addBand(10, BandKind::Detail);
        band->rect.setHeight(2000);
        ReportControl *memo = report.addControl(11, ControlKind::Text, band);
        memo->rect = QRect(0, 1000, 3000, 500);
        memo->runOn = true;
        QStringList text;
        for (int k = 1; k <= lines; ++k)
            text << QStringLiteral("Line %1").arg(k);
        memo->text = text.join(QLatin1Char('\n')) + QString(blankAfter, QLatin1Char('\n'));
        ReportControl *next = report.addControl(21, ControlKind::String, report.addBand(20, BandKind::Detail));
        next->text = QStringLiteral("Next");
        next->rect = QRect(0, 0, 1000, 200);
        QVERIFY(report.open());
        QVERIFY(report.print(10));
        QVERIFY(report.print(20));
        QVERIFY(report.close());

        QList<int> counts(report.pages().size(), 0);
        QStringList printed;
        PageText last{}, nextAt{};
        for (const PageText &t : readPages(report.pages())) {
            if (t.text.text.startsWith(QLatin1String("Line "))) {
                QVERIFY(t.text.y >= BodyTop + (t.page == 1 ? 1000 : 0) && t.text.y < BodyBottom);
                printed << t.text.text;
                ++counts[t.page - 1];
                last = t;
            } else if (t.text.text == QLatin1String("Next")) {
                nextAt = t;
            } else {
                QCOMPARE(t.text.text, QStringLiteral("Head"));
            }
        }
        QCOMPARE(printed, text);
        QStringList shown;
        for (int n : std::as_const(counts))
            if (n > 0)
                shown << QString::number(n);
        QCOMPARE(shown.join(QLatin1Char(' ')), perPage);
        QCOMPARE(nextAt.page, nextPage);
        if (nextPage == 1)
            QVERIFY(nextAt.text.y > last.text.y && nextAt.text.y >= BodyTop + 2000);
        else
            QCOMPARE(nextAt.text.y, BodyTop);
    }

    void bandHeightComesFromItsControls()
    {
        Report report;
        ReportBand *band = report.addBand(506, BandKind::Detail);
        QCOMPARE(band->height(), 0);
        report.addControl(1000, ControlKind::Variable, band)->rect = QRect(10, 5, 1000, 200);
        report.addControl(1001, ControlKind::Variable, band)->rect = QRect(10, 150, 1000, 250);
        QCOMPARE(band->height(), 400);
        band->rect.setHeight(350);
        QCOMPARE(band->height(), 350);
        // Numbers are unique: a second band or control under a used number has none.
        QCOMPARE(report.addBand(506, BandKind::Detail)->number, 0);
        QCOMPARE(report.addControl(1000, ControlKind::Line, band)->number, 0);
        QCOMPARE(report.control(1001)->band, band);
        QCOMPARE(report.band(506), band);
    }

    // The layout may turn the page once the report is open (the run-time
    // builder does so as it places columns): pages follow the new sheet.
    void landscapeAfterOpen()
    {
        Report report;
        ReportControl *c = report.addControl(2, ControlKind::String, report.addBand(1, BandKind::Detail));
        c->text = QStringLiteral("Wide");
        c->rect = QRect(0, 0, 1000, 200);
        QVERIFY(report.open());
        report.setLandscape(true);
        QVERIFY(report.print(1));
        QVERIFY(report.close());
        QCOMPARE(Wmf::readFile(report.pages().first()).bounds, QRect(0, 0, 11000, 8500));
    }

    // Files of a run that is not handed over go with the report; files that
    // are handed over stay until their new owner lets them go.
    void pageFilesLiveWithTheirOwner()
    {
        QStringList kept;
        QString keptFolder;
        std::unique_ptr<PageFiles> handed;
        {
            ProductReport dropped;
            QVERIFY(dropped.run(items().mid(0, 40)));
            kept = dropped.report.pages();
            QVERIFY(!kept.isEmpty());
            keptFolder = QFileInfo(kept.first()).absolutePath();
        }
        QVERIFY(!QFile::exists(kept.first()));
        QVERIFY(!QDir(keptFolder).exists());
        {
            ProductReport given;
            QVERIFY(given.run(items().mid(0, 40)));
            kept = given.report.pages();
            handed = given.report.takePages();
            QVERIFY(given.report.pages().isEmpty());
        }
        for (const QString &page : kept)
            QVERIFY(QFile::exists(page));
        keptFolder = handed->folder();
        handed.reset();
        QVERIFY(!QFile::exists(kept.first()));
        QVERIFY(!QDir(keptFolder).exists());
    }

    void tenThousandPagesNeverCollide()
    {
        PageFiles files;
        QVERIFY(files.isValid());
        for (int i = 0; i < 10001; ++i)
            QVERIFY(files.write(QByteArray("x")).ok());
        const QStringList names = files.files();
        QCOMPARE(QSet<QString>(names.begin(), names.end()).size(), 10001);
        QCOMPARE(QDir(files.folder()).entryList(QDir::Files).filter(QStringLiteral(".wmf")).size(), 10001);
        QVERIFY(names.last().endsWith(QLatin1String("page010001.wmf")));
    }

    // The page files of a run are the user's alone, whatever the umask:
    // they show what the reports show, in a folder every user may write in.
    void pagesAreTheUsersAlone_data()
    {
        QTest::addColumn<int>("mask");
        QTest::newRow("umask 000") << 0;
        QTest::newRow("umask 022") << 022;
    }
    void pagesAreTheUsersAlone()
    {
        QFETCH(int, mask);
        const mode_t before = ::umask(mode_t(mask));
        const auto back = qScopeGuard([before] { ::umask(before); });
        PageFiles files;
        QVERIFY(files.isValid());
        const Result<QString> page = files.write(QByteArray("page"));
        QVERIFY(page.ok());
        QCOMPARE(QFileInfo(files.folder()).permissions() & 0x0777,
                 QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser);
        QCOMPARE(QFileInfo(*page).permissions() & 0x0777, QFileDevice::ReadUser | QFileDevice::WriteUser);
    }

    // What the start-up sweep finds in the temporary folder under the
    // names of the page folders: the folder of a run whose process died is
    // swept, without following any link inside; a live run's stays, and so
    // does anything that is not a folder of the user's own - a link to a
    // folder (another user's, put there to have it emptied, or the user's
    // own) or another user's folder.
    void staleFoldersAreSwept_data()
    {
        QTest::addColumn<QString>("found");
        QTest::addColumn<bool>("swept");
        QTest::newRow("a run that died") << "dead run" << true;
        QTest::newRow("a run that died, with a link to the user's folder inside") << "dead run with link" << true;
        QTest::newRow("a live run") << "live run" << false;
        QTest::newRow("another user's link to the user's folder") << "others link" << false;
        QTest::newRow("the user's own link to a folder") << "own link" << false;
        QTest::newRow("another user's folder") << "others folder" << false;
    }
    void staleFoldersAreSwept()
    {
        QFETCH(QString, found);
        QFETCH(bool, swept);
        if (found.startsWith(u"others") && ::geteuid() != 0)
            QSKIP("Only the superuser can give a file to another user.");
        // A temporary folder of its own: the programs other tests start
        // sweep the shared one at the same time.
        QTemporaryDir own, home;
        QVERIFY(own.isValid() && home.isValid());
        const QByteArray tmp = qgetenv("TMPDIR");
        const bool hadTmp = qEnvironmentVariableIsSet("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(own.path()));
        const auto restore = qScopeGuard([&] { hadTmp ? qputenv("TMPDIR", tmp) : qunsetenv("TMPDIR"); });
        QCOMPARE(QDir::tempPath(), own.path());
        // The user's documents, with a lock file of a process long gone,
        // so that only what the sweep follows decides.
        const QString docs = home.filePath("docs");
        QVERIFY(QDir().mkpath(docs + "/sub"));
        const auto deadLock = [](const QString &folder) {
            QFile lock(QDir(folder).filePath(QStringLiteral("run.lock")));
            return lock.open(QIODevice::WriteOnly)
                   && lock.write(QByteArray("999999999\nvarnholt\n") + QSysInfo::machineHostName().toUtf8() + "\n") > 0;
        };
        QVERIFY(deadLock(docs));
        QFile letter(docs + "/sub/letter.txt");
        QVERIFY(letter.open(QIODevice::WriteOnly) && letter.write("dear") == 4);
        letter.close();

        PageFiles live;
        QVERIFY(live.isValid());
        QString name = QDir(own.path()).filePath(PageFiles::folderPrefix() + QStringLiteral("1-deadbeef"));
        if (found == u"live run") {
            name = live.folder();
        } else if (found == u"others link" || found == u"own link") {
            QVERIFY(QFile::link(docs, name));
            if (found == u"others link")
                QCOMPARE(::lchown(QFile::encodeName(name).constData(), 65534, 65534), 0);
        } else {
            QVERIFY(QDir().mkdir(name));
            QVERIFY(deadLock(name));
            QFile page(QDir(name).filePath(QStringLiteral("page000001.wmf")));
            QVERIFY(page.open(QIODevice::WriteOnly));
            page.close();
            if (found == u"dead run with link")
                QVERIFY(QFile::link(docs, name + "/docs"));
            if (found == u"others folder")
                QCOMPARE(::chown(QFile::encodeName(name).constData(), 65534, 65534), 0);
        }
        QCOMPARE(PageFiles::sweepStale(), swept ? 1 : 0);
        QCOMPARE(QFileInfo::exists(name) || QFileInfo(name).isSymLink(), !swept);
        QVERIFY(QDir(live.folder()).exists());
        QVERIFY(QFileInfo::exists(docs + "/sub/letter.txt"));
        QVERIFY(QFileInfo::exists(docs + "/run.lock"));
    }

    // A page image scaled into an image control: the n-up sheets.
    void imageControlScalesAPage()
    {
        ProductReport source;
        QVERIFY(source.run(items().mid(0, 10)));
        Report sheet;
        sheet.setLandscape(true);
        sheet.setBody(QRect(0, 0, 11000, 8500));
        ReportBand *band = sheet.addBand(1, BandKind::Detail);
        ReportControl *left = sheet.addControl(2, ControlKind::Image, band);
        left->text = source.report.pages().first();
        left->rect = QRect(0, 0, 5500, 8500);
        ReportControl *right = sheet.addControl(3, ControlKind::Image, band);
        right->text = source.report.pages().first();
        right->rect = QRect(5500, 0, 5500, 8500);
        QVERIFY(sheet.open());
        QVERIFY(sheet.print(1));
        QVERIFY(sheet.close());
        QCOMPARE(Wmf::readFile(sheet.pages().first()).bounds, QRect(0, 0, 11000, 8500));
        const QList<PageText> texts = readPages(sheet.pages());
        QList<int> titleX;
        for (const PageText &t : texts)
            if (t.text.text == QLatin1String("Product List"))
                titleX << t.text.x;
        // The page's x 500 at the scale 5500 / 8500 across.
        QCOMPARE(titleX.size(), 2);
        QVERIFY(qAbs(titleX[0] - 500 * 5500 / 8500) <= 2);
        QVERIFY(qAbs(titleX[1] - (5500 + 500 * 5500 / 8500)) <= 2);
    }

    // Text wrapped inside a word, and a page copied into an n-up sheet, keep
    // every character whole: no line ends between the halves of an emoji.
    void charactersStayWhole()
    {
        const QString word = QString::fromUtf8("a😀a😀Ωμέγα😀łódź😀€😀😀”");
        Report report;
        ReportBand *band = report.addBand(1, BandKind::Detail);
        ReportControl *memo = report.addControl(2, ControlKind::Text, band);
        memo->text = word;
        // Just too narrow for "a" and the emoji: wide enough for "a" and
        // half of it, which is as wide as a box.
        const int width = reportTextWidth(report.defaultFont, QString::fromUtf8("a😀")) - 1;
        QVERIFY(reportTextWidth(report.defaultFont, QStringLiteral("a") + QChar(0xD83D)) <= width);
        memo->rect = QRect(100, 0, width, 8000);
        QVERIFY(report.open());
        QVERIFY(report.print(1));
        QVERIFY(report.close());
        auto joined = [](const QStringList &pages) {
            QString all;
            int lines = 0;
            for (const PageText &t : readPages(pages)) {
                all += t.text.text;
                lines += t.text.continued ? 0 : 1;
            }
            return std::pair(all, lines);
        };
        const auto [text, lines] = joined(report.pages());
        QCOMPARE(text, word);
        QVERIFY(lines > 3);

        Report sheet;
        sheet.setBody(QRect(0, 0, 8500, 11000));
        ReportControl *image = sheet.addControl(2, ControlKind::Image, sheet.addBand(1, BandKind::Detail));
        image->text = report.pages().first();
        image->rect = QRect(0, 0, 4250, 5500);
        QVERIFY(sheet.open());
        QVERIFY(sheet.print(1));
        QVERIFY(sheet.close());
        QCOMPARE(joined(sheet.pages()).first, word);
    }

    // A letter written with a combining accent (e and U+0301) is one
    // character: a word wrapped where it stands keeps the accent on its
    // letter, also in a box too narrow for the letter alone.
    void accentStaysWithItsLetter()
    {
        const QString word = QStringLiteral("Cre\u0301me\u0301e\u0301");
        Report report;
        ReportControl *memo = report.addControl(2, ControlKind::Text, report.addBand(1, BandKind::Detail));
        memo->text = word;
        memo->rect = QRect(100, 0, reportTextWidth(report.defaultFont, QStringLiteral("e")) - 1, 8000);
        QVERIFY(report.open());
        QVERIFY(report.print(1));
        QVERIFY(report.close());
        QStringList lines;
        for (const PageText &t : readPages(report.pages())) {
            if (t.text.continued && !lines.isEmpty())
                lines.last() += t.text.text;
            else
                lines << t.text.text;
        }
        QCOMPARE(lines.join(QString()), word);
        QCOMPARE(lines, (QStringList{"C", "r", "e\u0301", "m", "e\u0301", "e\u0301"}));
    }

    void unreadablePageIsDrawnBlank()
    {
        QTemporaryDir dir;
        const QString bad = dir.filePath(QStringLiteral("bad.wmf"));
        QFile f(bad);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(100, '\x07'));
        f.close();
        QImage image(85, 110, QImage::Format_RGB32);
        image.fill(Qt::black);
        QPainter painter(&image);
        QVERIFY(!paintPage(bad, painter, QRectF(0, 0, 85, 110)));
        QVERIFY(!paintPage(dir.filePath(QStringLiteral("missing.wmf")), painter, QRectF(0, 0, 85, 110)));
        painter.end();
        QCOMPARE(image.pixel(40, 50), qRgb(255, 255, 255));
        QCOMPARE(pageSize(bad), QSize(8500, 11000));
    }

    // Damaged page files (bytes changed at random) are read and drawn
    // without a crash or a loop; the sanitizers watch every access.
    void damagedPagesNeverCrash()
    {
        ProductReport r;
        QVERIFY(r.run(items().mid(0, 25)));
        QFile f(r.report.pages().first());
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray good = f.readAll();
        QImage image(85, 110, QImage::Format_RGB32);
        QRandomGenerator rng(12);
        for (int round = 0; round < 400; ++round) {
            QByteArray bad = good;
            const int changes = 1 + int(rng.bounded(6));
            for (int i = 0; i < changes; ++i)
                bad[int(rng.bounded(quint32(bad.size())))] = char(rng.bounded(256));
            if (round % 4 == 0)
                bad.truncate(int(rng.bounded(quint32(bad.size()))));
            QBuffer buffer(&bad);
            QVERIFY(buffer.open(QIODevice::ReadOnly));
            const Wmf::Document doc = Wmf::read(buffer);
            Wmf::texts(doc);
            QPainter painter(&image);
            paintPage(doc, painter, QRectF(image.rect()));
        }
    }

    void titlesStayTextInPdf_data()
    {
        QTest::addColumn<bool>("printer"); // QPrinter writing PDF, else QPdfWriter
        QTest::addColumn<QString>("face"); // of every text; empty: the report's default
        QTest::addColumn<QString>("body");
        QTest::newRow("printer to a PDF file") << true << QString() << QStringLiteral("Body");
        QTest::newRow("PDF writer") << false << QString() << QStringLiteral("Body");
        // Faces that hold ff, ffi, ffl and fl ligatures.
        const QString words = QStringLiteral("office affluent flow");
        QTest::newRow("ligature words in DejaVu Sans, printer") << true << QStringLiteral("DejaVu Sans") << words;
        QTest::newRow("ligature words in DejaVu Serif, PDF writer") << false << QStringLiteral("DejaVu Serif") << words;
    }

    // Titles of any size are text in a PDF (found by search and by
    // pdftotext), not outlines: 16 points at 1200 dots per inch is larger
    // than the glyphs a screen image caches. Words read back as stored, in
    // faces with ligatures too (no "o\uFB03ce" for "office").
    void titlesStayTextInPdf()
    {
        QFETCH(bool, printer);
        QFETCH(QString, face);
        QFETCH(QString, body);
        const QString pdfToText = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
        if (pdfToText.isEmpty())
            QSKIP("pdftotext (poppler-utils) is not installed; scripts/setup.sh installs it");
        Report report;
        ReportBand *header = report.addBand(1, BandKind::PageHeader);
        int y = 0;
        for (const auto &[text, points] : {std::pair{"Sixteen", 16}, std::pair{"Seventytwo", 72}}) {
            ReportControl *title = report.addControl(0, ControlKind::String, header);
            title->text = QLatin1String(text);
            title->font.points = points;
            if (!face.isEmpty())
                title->font.face = face;
            title->rect = QRect(0, y, 0, 0);
            y += points * 20;
        }
        ReportControl *line = report.addControl(11, ControlKind::String, report.addBand(10, BandKind::Detail));
        line->text = body;
        if (!face.isEmpty())
            line->font.face = face;
        QVERIFY(report.open());
        QVERIFY(report.print(10));
        QVERIFY(report.close());

        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("titles.pdf"));
        {
            std::unique_ptr<QPagedPaintDevice> device;
            QRectF sheet;
            if (printer) {
                auto *p = new QPrinter(QPrinter::HighResolution);
                p->setOutputFormat(QPrinter::PdfFormat);
                p->setOutputFileName(pdf);
                p->setFullPage(true);
                sheet = p->pageLayout().fullRectPixels(p->resolution());
                device.reset(p);
            } else {
                auto *w = new QPdfWriter(pdf);
                w->setResolution(1200);
                w->setPageMargins(QMarginsF());
                sheet = w->pageLayout().fullRectPixels(w->resolution());
                device.reset(w);
            }
            QPainter painter(device.get());
            QVERIFY(paintPage(report.pages().first(), painter, sheet));
        }
        QProcess run;
        run.start(pdfToText, {pdf, QStringLiteral("-")});
        QVERIFY(run.waitForFinished(60000));
        const QString text = QString::fromUtf8(run.readAllStandardOutput());
        for (const QString &word : {QStringLiteral("Sixteen"), QStringLiteral("Seventytwo"), body})
            QVERIFY2(text.contains(word), qPrintable(word + QStringLiteral(" in: ") + text));
    }

    void scriptsKeepTheirShaping_data()
    {
        QTest::addColumn<QString>("face");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("shaped"); // glyphs other than those of the letters one by one
        for (const char *face : {"DejaVu Sans", "DejaVu Serif"}) {
            QTest::addRow("Latin ligature word, %s", face)
                << QString::fromLatin1(face) << QStringLiteral("office") << false;
            QTest::addRow("Arabic joined letters and lam-alef, %s", face)
                << QString::fromLatin1(face) << QStringLiteral("\u0633\u0644\u0627\u0645") << true;
        }
        QTest::newRow("Liberation Sans, no ligatures") << QStringLiteral("Arial") << QStringLiteral("office") << false;
    }

    // The report's fonts lay out each Latin letter as its own glyph, while
    // Arabic is still joined (initial, medial and final forms) and lam and
    // alef still make one glyph. The glyphs are compared with the letters'
    // own in the font the run is drawn in: for DejaVu Serif, which holds no
    // Arabic letters, the face Qt takes the Arabic from.
    void scriptsKeepTheirShaping()
    {
        QFETCH(QString, face);
        QFETCH(QString, text);
        QFETCH(bool, shaped);
        ReportFont font;
        font.face = face;
        QTextLayout layout(text, reportFont(font.toWmf()));
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        const QList<QGlyphRun> runs = layout.glyphRuns();
        QCOMPARE(runs.size(), 1);
        const QList<quint32> glyphs = runs.first().glyphIndexes();
        const QList<quint32> letters = runs.first().rawFont().glyphIndexesForString(text);
        if (shaped) {
            QCOMPARE_LT(glyphs.size(), letters.size());
            QVERIFY(glyphs != letters);
        } else {
            QCOMPARE(glyphs, letters);
        }
    }

    // The same page on a screen image and in a PDF: every text at the same
    // place relative to the sheet.
    void imageAndPdfAgree()
    {
        const QString pdfToText = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
        if (pdfToText.isEmpty())
            QSKIP("pdftotext (poppler-utils) is not installed; scripts/setup.sh installs it");
        ProductReport r;
        QVERIFY(r.run(items().mid(0, 30)));
        const QString page = r.report.pages().first();

        QImage image(850, 1100, QImage::Format_RGB32);
        QList<PlacedText> onImage;
        {
            QPainter painter(&image);
            QVERIFY(paintPage(page, painter, QRectF(image.rect()), &onImage));
        }
        if (qEnvironmentVariableIsSet("VARN_PEEK")) { // to look at by hand: the image and the page file
            image.save(qEnvironmentVariable("VARN_PEEK") + QStringLiteral(".png"));
            QFile::copy(page, qEnvironmentVariable("VARN_PEEK") + QStringLiteral(".wmf"));
        }
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("page.pdf"));
        {
            QPrinter printer(QPrinter::HighResolution);
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf);
            printer.setPageSize(QPageSize(QPageSize::Letter));
            printer.setFullPage(true);
            QPainter painter(&printer);
            QVERIFY(paintPage(page, painter, printer.pageLayout().fullRectPixels(printer.resolution())));
        }
        QProcess run;
        const QString html = dir.filePath(QStringLiteral("words.html"));
        run.start(pdfToText, {QStringLiteral("-bbox"), pdf, html});
        QVERIFY(run.waitForFinished(60000));
        QCOMPARE(run.exitCode(), 0);
        QFile words(html);
        QVERIFY(words.open(QIODevice::ReadOnly));
        const QString content = QString::fromUtf8(words.readAll());
        static const QRegularExpression word(
            QStringLiteral(R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="[\d.]+" yMax="[\d.]+">([^<]*)</word>)re"));
        struct Word
        {
            QString text;
            double x, y;
        };
        QList<Word> pdfWords;
        for (auto it = word.globalMatch(content); it.hasNext();) {
            const auto m = it.next();
            pdfWords.append({m.captured(3), m.captured(1).toDouble() / 612.0, m.captured(2).toDouble() / 792.0});
        }
        QVERIFY(pdfWords.size() > 20);
        int compared = 0;
        for (const PlacedText &t : onImage) {
            const QString first = t.text.trimmed().section(QLatin1Char(' '), 0, 0);
            if (first.isEmpty() || t.text.startsWith(QLatin1Char(' ')))
                continue; // right-aligned numbers: their blanks have no ink
            const double x = t.deviceRect.left() / image.width();
            const double y = t.deviceRect.top() / image.height();
            const auto match = std::find_if(pdfWords.begin(), pdfWords.end(), [&](const Word &w) {
                return w.text == first && qAbs(w.x - x) < 0.01 && qAbs(w.y - y) < 0.02;
            });
            QVERIFY2(match != pdfWords.end(), qPrintable(QStringLiteral("%1 at %2,%3").arg(t.text).arg(x).arg(y)));
            ++compared;
        }
        QVERIFY(compared > 20);
    }

    void fixedLayoutFitsTheSheet_data()
    {
        QTest::addColumn<int>("paper");
        QTest::addColumn<double>("scale");
        QTest::newRow("Letter, as made") << ReportPaper::Letter << 1.0;
        QTest::newRow("Legal, higher") << ReportPaper::Legal << 1.0;
        QTest::newRow("A4, narrower") << ReportPaper::A4 << 7768.0 / 8000;
        QTest::newRow("Executive") << 7 << 6750.0 / 8000;
        QTest::newRow("A5, narrower and lower") << 11 << 5327.0 / 8000;
    }

    // A fixed layout made for Letter whose box runs along Letter's clear
    // margin, with a right-aligned text against it: on a smaller paper the
    // page is drawn smaller, as large as the paper's clear margin allows,
    // and nothing of it comes nearer an edge than that margin. On Letter
    // the page is the one drawn without a design sheet, byte for byte.
    void fixedLayoutFitsTheSheet()
    {
        QFETCH(int, paper);
        QFETCH(double, scale);
        auto run = [paper](bool fitted) {
            auto report = std::make_unique<Report>();
            report->setPaper(paper);
            if (fitted)
                report->setDesignSheet(ReportPaper::size(ReportPaper::Letter));
            ReportBand *header = report->addBand(1, BandKind::PageHeader);
            header->rect = QRect(0, 0, 8500, 11000);
            ReportControl *box = report->addControl(2, ControlKind::Box, header);
            box->rect = QRect(ReportPaper::ClearMargin, ReportPaper::ClearMargin, 8000, 10500);
            ReportControl *edge = report->addControl(3, ControlKind::String, header);
            edge->text = QStringLiteral("Against the edge");
            edge->rect = QRect(5000, 5000, 3250, 200);
            edge->alignment = Alignment::Right;
            report->addBand(10, BandKind::Detail);
            if (!report->open() || !report->print(10) || !report->close())
                return std::unique_ptr<Report>();
            return report;
        };
        const std::unique_ptr<Report> fitted = run(true);
        QVERIFY(fitted);
        QCOMPARE(fitted->pages().size(), 1);
        QVERIFY2(qAbs(fitted->drawingScale() - scale) < 1e-9, qPrintable(QString::number(fitted->drawingScale())));
        const QString page = fitted->pages().first();
        const QSize sheet = ReportPaper::size(paper);
        QCOMPARE(pageSize(page), sheet);
        const QRect marks = marksOf(page);
        const int tolerance = 15; // a pen's half width and a pixel
        const int m = ReportPaper::ClearMargin;
        QVERIFY2(marks.left() >= m - tolerance && marks.top() >= m - tolerance,
                 qPrintable(QStringLiteral("%1,%2").arg(marks.left()).arg(marks.top())));
        QVERIFY2(marks.right() <= sheet.width() - m + tolerance, qPrintable(QString::number(marks.right())));
        QVERIFY2(marks.bottom() <= sheet.height() - m + tolerance, qPrintable(QString::number(marks.bottom())));
        // As large as fits: the box reaches the clear margin across the page.
        QVERIFY2(marks.right() >= sheet.width() - m - tolerance, qPrintable(QString::number(marks.right())));
        if (scale == 1.0) {
            const std::unique_ptr<Report> plain = run(false);
            QVERIFY(plain);
            QFile a(page), b(plain->pages().first());
            QVERIFY(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
            QCOMPARE(a.readAll(), b.readAll());
        }
    }

    void printedInsideThePrintableArea_data()
    {
        QTest::addColumn<int>("paper");
        QTest::addColumn<bool>("landscape");
        QTest::addColumn<QMarginsF>("border"); // the printer's unprintable border, points
        QTest::addColumn<bool>("wholeSheet");  // the page covers the whole sheet
        const QMarginsF none, quarter(18, 18, 18, 18), wide(29, 29, 29, 29), left(40, 0, 0, 0);
        QTest::newRow("Letter, a file") << ReportPaper::Letter << false << none << true;
        QTest::newRow("Letter, 0.25 in border") << ReportPaper::Letter << false << quarter << true;
        QTest::newRow("A4, 0.25 in border") << ReportPaper::A4 << false << quarter << true;
        QTest::newRow("A4 landscape, 0.25 in border") << ReportPaper::A4 << true << quarter << true;
        QTest::newRow("A4, 0.4 in border") << ReportPaper::A4 << false << wide << false;
        QTest::newRow("Letter landscape, 0.4 in border") << ReportPaper::Letter << true << wide << false;
        QTest::newRow("A4, 0.55 in on the left") << ReportPaper::A4 << false << left << false;
    }

    // A page whose box runs along its clear margin, printed through a
    // printer whose page layout has the unprintable border a PPD's
    // ImageableArea gives (its minimum margins), to PDF and read back:
    // every mark lies inside the layout's paint rectangle with that
    // border; a border no wider than the clear margin prints the page on
    // the whole sheet, as it is.
    void printedInsideThePrintableArea()
    {
        QFETCH(int, paper);
        QFETCH(bool, landscape);
        QFETCH(QMarginsF, border);
        QFETCH(bool, wholeSheet);
        if (QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty())
            QSKIP("pdftoppm (poppler-utils) is not installed; scripts/setup.sh installs it");
        const QSize upright = ReportPaper::size(paper);
        const QSize sheet = landscape ? upright.transposed() : upright;
        const int m = ReportPaper::ClearMargin;
        Wmf::Writer writer(sheet);
        writer.setPen(0, 10);
        writer.rectangle(QRect(m, m, sheet.width() - 2 * m, sheet.height() - 2 * m));
        writer.text(m + 100, m + 100, QStringLiteral("Inside"));
        QTemporaryDir dir;
        const QString page = dir.filePath(QStringLiteral("page.wmf"));
        QFile file(page);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(writer.finish()) > 0);
        file.close();

        const QString pdf = dir.filePath(QStringLiteral("printed.pdf"));
        QPageLayout layout;
        {
            QPrinter printer(QPrinter::HighResolution);
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf);
            printer.setPageLayout(QPageLayout(QPageSize(ReportPaper::pageSizeId(paper)),
                                              landscape ? QPageLayout::Landscape : QPageLayout::Portrait, border,
                                              QPageLayout::Point, border));
            printer.setFullPage(true);
            layout = printer.pageLayout();
            QCOMPARE(layout.minimumMargins(), border);
            QPainter painter(&printer);
            QVERIFY(paintPageOnSheet(page, painter, layout, printer.resolution()));
        }
        QSize pdfPage;
        const QRect marks = pdfMarks(pdf, &pdfPage);
        QVERIFY(!marks.isEmpty());
        QCOMPARE(pdfPage, layout.fullRectPoints().size());
        QPageLayout printable = layout;
        printable.setMode(QPageLayout::StandardMode);
        printable.setMargins(border);
        const QRect paint = printable.paintRectPoints();
        QVERIFY2(paint.adjusted(-1, -1, 1, 1).contains(marks),
                 qPrintable(QStringLiteral("marks %1,%2 to %3,%4 outside %5,%6 to %7,%8")
                                .arg(marks.left())
                                .arg(marks.top())
                                .arg(marks.right())
                                .arg(marks.bottom())
                                .arg(paint.left())
                                .arg(paint.top())
                                .arg(paint.right())
                                .arg(paint.bottom())));
        const QRect asItIs(QPoint(18, 18), QPoint(pdfPage.width() - 19, pdfPage.height() - 19));
        if (wholeSheet)
            QVERIFY2(qAbs(marks.left() - asItIs.left()) <= 1 && qAbs(marks.right() - asItIs.right()) <= 1
                         && qAbs(marks.top() - asItIs.top()) <= 1 && qAbs(marks.bottom() - asItIs.bottom()) <= 1,
                     qPrintable(QStringLiteral("%1,%2 to %3,%4")
                                    .arg(marks.left())
                                    .arg(marks.top())
                                    .arg(marks.right())
                                    .arg(marks.bottom())));
        else // drawn only as much smaller as the border needs
            QVERIFY(marks.width() >= paint.width() - 2 || marks.height() >= paint.height() - 2);
    }
};

QTEST_MAIN(TestReport)
#include "tst_report.moc"

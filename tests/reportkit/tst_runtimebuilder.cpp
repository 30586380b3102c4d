/*
 * Tests the runtime report builder. Host fills a Report with a page header, a page footer and a
 * band of template controls, then calls URINIT, URINITCONTROL once per field, URPOST and URADJUST
 * while the report is the target. The tests then inspect the bands numbered 500 to 507 and the
 * controls numbered from their column. groupOf turns short flag words into the BreakGroup that
 * shapes those bands. Each test answers message boxes with their default button through
 * DialogScript and checks which titles were asked.
 */
#include "dialogscript.h"
#include "reportkit/reportkit.h"

#include <QtTest>

namespace {

// Band numbers the builder receives for the headings and for the footer that URPOST uses.
constexpr int HeaderBand = 1;
constexpr int FooterBand = 2;

// One column: a name of the form prefix:label, a width in report units, and a column kind; a
// negative kind gives the template a right-aligned numeric picture, any other a left-aligned @s30.
struct Field
{
    QString name;
    int width;
    qint32 total;
    QString value;
};

// A host report: a page header for the headings, a page footer, and one
// template control per field (numbered 10, 11, ...) in a band it never prints.
struct Host
{
    Report report;
    // One TQRPTFIELD per field, in field order, handed to every builder call.
    RptFieldQueue columns;
    QList<Field> fields;
    // Read by the value lambdas when a band prints, so tests set entries just before print().
    QMap<QString, QString> values; // current value of each field

    // The footer is made 7500 wide so tests can check how far it widens; band 3 holds the
    // templates numbered 10 + index.
    explicit Host(const QList<Field> &list)
        : fields(list)
    {
        ReportBand *header = report.addBand(HeaderBand, BandKind::PageHeader);
        header->rect.setHeight(600);
        report.addBand(FooterBand, BandKind::PageFooter)->rect.setWidth(7500);
        ReportBand *templates = report.addBand(3, BandKind::Detail);
        for (int i = 0; i < list.size(); ++i) {
            ReportControl *c = report.addControl(10 + i, ControlKind::Variable, templates);
            c->rect = QRect(0, 0, list[i].width, 167);
            c->picture = list[i].total < 0 ? QStringLiteral("@n12.2") : QStringLiteral("@s30");
            c->alignment = list[i].total < 0 ? Alignment::Right : Alignment::Left;
            // The label is the text after the first colon, so PRO:Category gives Category; the
            // queue entry points at template 10 + i.
            columns.append(TQRPTFIELD{list[i].name.section(QLatin1Char(':'), 1), 10 + i, list[i].name, list[i].total});
        }
    }

    // The host's calling order, as a report opens.
    qint32 build(BreakGroup &group)
    {
        // The builder calls work on Report's target, so it is set first and cleared after, leaving
        // later tests untouched.
        Report::setTarget(&report);
        // Taken before URINITCONTROL can turn the page landscape, so URADJUST mode 3 widens the
        // header by the gained width.
        const int oldWidth = report.body().width();
        // URINITCONTROL fills detailBand; the tests expect 507 whenever a column is totalled.
        qint32 detailBand = 0, count = 0;
        URINIT(group);
        for (const Field &f : std::as_const(fields)) {
            // Copied so each lambda captures its own field name by value; a name missing from
            // values reads as an empty string.
            const QString name = f.name;
            URINITCONTROL(
                columns, [this, name] { return values.value(name); }, name, detailBand, HeaderBand, group, count);
        }
        URPOST(columns, HeaderBand, FooterBand, group);
        URADJUST(HeaderBand, oldWidth, 3);
        Report::setTarget(nullptr);
        return detailBand;
    }

    // Lists the existing bands 500 to 507, each followed by <parent when it has one, e.g. "500
    // 503<500 505<503".
    QString bands() const
    {
        QStringList out;
        for (int n = 500; n <= 507; ++n)
            if (const ReportBand *b = report.band(n))
                out << QStringLiteral("%1%2").arg(n).arg(b->parent ? QStringLiteral("<%1").arg(b->parent->number)
                                                                   : QString());
        return out.join(QLatin1Char(' '));
    }
};

// Each word ends in a level digit that picks index digit - 1, so head1 sets GHEAD[0] and page2
// sets GPAGE[1]; suppress stands alone and unknown words are ignored.
BreakGroup groupOf(const QString &flags)
{
    BreakGroup g;
    for (const QString &f : flags.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const int i = f.right(1).toInt() - 1;
        if (f.startsWith(QLatin1String("head")))
            g.GHEAD[i] = 1;
        else if (f.startsWith(QLatin1String("foot")))
            g.GFOOT[i] = 1;
        else if (f.startsWith(QLatin1String("page")))
            g.GPAGE[i] = 1;
        else if (f.startsWith(QLatin1String("total")))
            g.GTOTAL[i] = 1;
        else if (f == QLatin1String("suppress"))
            g.GSUPPRESS = 1;
    }
    return g;
}

// One level-1 break column, one plain column and one totalled column.
const QList<Field> ThreeFields = {
    {"PRO:Category", 1500, ColumnBreakLevel1, {}},
    {"PRO:Description", 2500, ColumnPlain, {}},
    {"PRO:Cost", 1200, ColumnTotal, {}},
};

} // namespace

class TestRuntimeBuilder : public QObject
{
    Q_OBJECT

private slots:
    // Each row pairs flags with the expected band list; 507 is appended by the test when a row
    // leaves it out.
    void bandsFollowTheBreakGroup_data()
    {
        QTest::addColumn<QString>("flags");
        QTest::addColumn<QString>("bands");
        QTest::newRow("no flag") << ""
                                 << "506";
        QTest::newRow("heading of level 1") << "head1"
                                            << "500 501<500 506<500";
        QTest::newRow("new page after level 2") << "page2"
                                                << "500 503<500 505<503 506<503";
        QTest::newRow("everything") << "head1 foot1 total1 head2 foot2 total2"
                                    << "500 501<500 502<500 503<500 504<503 505<503 506<503 507";
    }
    void bandsFollowTheBreakGroup()
    {
        QFETCH(QString, flags);
        QFETCH(QString, bands);
        DialogScript messages; // messages answered with their default button
        messages.answerUnscripted();
        Host host(ThreeFields);
        BreakGroup group = groupOf(flags);
        const qint32 detailBand = host.build(group);
        QCOMPARE(detailBand, 507); // the totalled column made the grand-totals band
        QString expected = bands;
        // Cost is totalled, so the grand-totals band exists for every row.
        if (!expected.endsWith(QLatin1String("507")))
            expected += QStringLiteral(" 507");
        QCOMPARE(host.bands(), expected);
        // page2 sets level 2, whose footing band 505 must start a new page.
        if (group.GPAGE[1])
            QVERIFY(host.report.band(505)->newPageAfter);
        // One heading per printed column, in the page header.
        for (int n : {3000, 3001, 3002})
            QCOMPARE(host.report.control(n)->band->number, HeaderBand);
        // Three columns fit the portrait body, so no message is asked.
        QVERIFY(messages.askedTitles().isEmpty());
    }

    void headingValueStandsLowWhenNothingIsInTheFooting()
    {
        DialogScript messages; // messages answered with their default button
        messages.answerUnscripted();
        Host host(ThreeFields);
        BreakGroup group = groupOf(QStringLiteral("head1"));
        host.build(group);
        // With only head1, the category value goes into band 501 at (10, 150), keeping its
        // template's picture and its 1500 width.
        const ReportControl *id = host.report.control(601);
        QVERIFY(id);
        QCOMPARE(id->band->number, 501);
        QVERIFY(id->font.underline);
        QCOMPARE(id->rect.topLeft(), QPoint(10, 150));
        QCOMPARE(id->picture, QStringLiteral("@s30"));
        QCOMPARE(id->rect.width(), 1500);
    }

    // Five columns, two of them totalled: band 507 is made once; the
    // columns are numbered from 1000, their headings from 3000.
    void fiveColumnsTwoTotalled()
    {
        DialogScript messages; // messages answered with their default button
        messages.answerUnscripted();
        // Cost is totalled and Retail averaged; the other three are plain.
        Host host({{"PRO:Description", 2000, ColumnPlain, {}},
                   {"PRO:Cost", 1000, ColumnTotal, {}},
                   {"PRO:Category", 1200, ColumnPlain, {}},
                   {"PRO:Retail", 1000, ColumnAverage, {}},
                   {"PRO:Serial", 1000, ColumnPlain, {}}});
        // A default group sets no flags, so band 506 hangs on no break band.
        BreakGroup group;
        QCOMPARE(host.build(group), 507);
        for (int n = 1000; n <= 1004; ++n) {
            // Detail values are 1000 + index in band 506, their headings 2000 higher in the page
            // header.
            QCOMPARE(host.report.control(n)->band->number, 506);
            QCOMPARE(host.report.control(n + 2000)->band->number, HeaderBand);
        }
        // FLDEQUATE is set to the detail control's number.
        QCOMPARE(host.columns[1].FLDEQUATE, 1001);
        // Totals are 6000 + index, made only for totalled columns, so 6000 for the plain
        // Description is absent.
        QCOMPARE(host.report.control(6001)->band->number, 507);
        QCOMPARE(host.report.control(6003)->totalKind, TotalKind::Average);
        QCOMPARE(host.report.control(60010)->kind, ControlKind::Line);
        QVERIFY(!host.report.control(6000));
        // Left to right with 125 between columns.
        QCOMPARE(host.report.control(1000)->rect.left(), 10);
        // Each column starts after the previous one's width plus 125: 10 + 2000 + 125 = 2135.
        QCOMPARE(host.report.control(1001)->rect.left(), 10 + 2000 + 125);
        QCOMPARE(host.report.control(3001)->rect.left(), 10 + 2000 + 125);
        QCOMPARE(host.report.control(6001)->rect.left(), 10 + 2000 + 125);

        // Printed: the grand totals sum and average what band 506 printed.
        QVERIFY(host.report.open());
        // Costs 10, 20, 30, 40 sum to 100.00; retail 1 to 4 averages 2.50.
        for (int i = 1; i <= 4; ++i) {
            host.values[QStringLiteral("PRO:Description")] = QStringLiteral("Item %1").arg(i);
            host.values[QStringLiteral("PRO:Cost")] = QString::number(i * 10);
            host.values[QStringLiteral("PRO:Retail")] = QString::number(i);
            QVERIFY(host.report.print(506));
        }
        QVERIFY(host.report.print(507));
        QVERIFY(host.report.close());
        QStringList texts;
        for (const Wmf::Text &t : Wmf::texts(Wmf::readFile(host.report.pages().first())))
            texts << t.text.trimmed();
        QVERIFY2(texts.contains(QStringLiteral("100.00")), qPrintable(texts.join(QLatin1Char('|'))));
        QVERIFY(texts.contains(QStringLiteral("2.50")));
        // The first text on the page is the heading of the first column.
        QCOMPARE(texts.first(), QStringLiteral("Description"));
    }

    // Suppressed detail rows: plain columns make nothing; totalled ones
    // keep their heading and totals, numbered from their template.
    void suppressedDetailRows()
    {
        DialogScript messages; // messages answered with their default button
        messages.answerUnscripted();
        Host host(ThreeFields);
        BreakGroup group = groupOf(QStringLiteral("foot1 total1 suppress"));
        host.build(group);
        // Under suppress a plain column gets 0 and no detail control.
        QCOMPARE(host.columns[1].FLDEQUATE, 0);
        QVERIFY(!host.report.control(1001));
        // A totalled column keeps template number 12, so its controls are 2012 in the header, 3012
        // in footing 502 and 5012 in band 507.
        QCOMPARE(host.columns[2].FLDEQUATE, 12); // the template's number
        QCOMPARE(host.report.control(2012)->band->number, HeaderBand);
        QCOMPARE(host.report.control(3012)->band->number, 502);
        QCOMPARE(host.report.control(5012)->band->number, 507);
        QVERIFY(host.report.control(602));                  // the category in the footing
        QVERIFY(host.report.control(603));                  // and its label in the page header
        // A height of -1 stands for sizing the band by its controls.
        QCOMPARE(host.report.band(502)->rect.height(), -1); // no detail rows, no level 2: height of its controls
    }

    void tooWideTurnsLandscapeThenHides()
    {
        DialogScript messages; // messages answered with their default button
        messages.answerUnscripted();
        // Six columns of 2000 take 10 + 6 x 2125 = 12760, more than the landscape body holds, so
        // one message is asked.
        QList<Field> wide;
        for (int i = 0; i < 6; ++i)
            wide.append({QStringLiteral("PRO:F%1").arg(i), 2000, ColumnPlain, {}});
        Host host(wide);
        // Read before build, since the landscape turn changes both widths.
        const int portraitWidth = host.report.body().width();
        const int headerWidth = host.report.band(HeaderBand)->rect.width();
        BreakGroup group;
        host.build(group);
        QVERIFY(host.report.landscape());
        QCOMPARE(host.report.body().width(), portraitWidth + 2500);
        // 2500 from the landscape switch and 2500 more from URADJUST mode 3.
        QCOMPARE(host.report.band(HeaderBand)->rect.width(), headerWidth + 5000);
        QCOMPARE(host.report.band(FooterBand)->rect.width(), 7500 + 2500);
        QCOMPARE(messages.askedTitles(), QStringList{QStringLiteral("Maximum Page Width Exceeded")});
        // 10 + 4 x 2125 = 8510 fits 10000; the fifth column starts at 8510
        // and passes the edge: it is placed, cut at the body's right edge
        // (value and heading), and the sixth is hidden.
        for (int number : {1004, 3004}) {
            QVERIFY(!host.report.control(number)->hidden);
            QCOMPARE(host.report.control(number)->rect.left(), 8510);
            QCOMPARE(host.report.control(number)->rect.width(), 10000 - 8510);
        }
        QVERIFY(host.report.control(1005)->hidden);
        QVERIFY(host.report.control(3005)->hidden);
    }

    // The body gains on the turn what the sheet gains in width, and loses
    // it in height: it keeps its margins to the sheet's right and bottom.
    void theBodyTurnsWithThePaper_data()
    {
        // Gain is the sheet's width gained on the turn, e.g. 11693 - 8268 = 3425 for A4.
        QTest::addColumn<int>("paper");
        QTest::addColumn<int>("gain");
        QTest::newRow("Letter") << ReportPaper::Letter << 2500;
        QTest::newRow("A4") << ReportPaper::A4 << 11693 - 8268;
        QTest::newRow("Legal") << ReportPaper::Legal << 5500;
    }
    void theBodyTurnsWithThePaper()
    {
        QFETCH(int, paper);
        QFETCH(int, gain);
        DialogScript messages; // messages answered with their default button
        messages.answerUnscripted();
        Host host(
            {{QStringLiteral("PRO:F0"), 5000, ColumnPlain, {}}, {QStringLiteral("PRO:F1"), 3000, ColumnPlain, {}}});
        host.report.setPaper(paper);
        const QRect portrait = host.report.body();
        const int footerTop = host.report.band(FooterBand)->rect.top();
        BreakGroup group;
        host.build(group);
        QVERIFY(host.report.landscape());
        QCOMPARE(host.report.body().size(), portrait.size() + QSize(gain, -gain));
        // The body's right margin after the turn equals the portrait body's bottom margin.
        QCOMPARE(host.report.sheet().width() - host.report.body().right(),
                 host.report.sheet().height() - portrait.right());
        // The footer moves up by the height the body loses.
        QCOMPARE(host.report.band(FooterBand)->rect.top(), footerTop - gain);
        QVERIFY(messages.askedTitles().isEmpty());
    }

    void adjustFollowsTheWidthChange_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("oldWidth");
        QTest::addColumn<QRect>("expected");
        // A body of 7500 against oldWidth 5000 is a change of 2500: mode 1 moves by half (1250),
        // mode 2 by all of it, mode 3 widens, other modes leave the control.
        const QRect start(100, 0, 1000, 200);
        QTest::newRow("unchanged") << 1 << 7500 << start;
        QTest::newRow("half") << 1 << 5000 << start.translated(1250, 0);
        QTest::newRow("whole") << 2 << 5000 << start.translated(2500, 0);
        QTest::newRow("wider") << 3 << 5000 << start.adjusted(0, 0, 2500, 0);
        QTest::newRow("other mode") << 4 << 5000 << start;
    }
    void adjustFollowsTheWidthChange()
    {
        QFETCH(int, mode);
        QFETCH(int, oldWidth);
        QFETCH(QRect, expected);
        Report report;
        // Here URADJUST is given control 4 as its first argument.
        ReportControl *c = report.addControl(4, ControlKind::String, report.addBand(1, BandKind::PageHeader));
        c->rect = QRect(100, 0, 1000, 200);
        Report::setTarget(&report);
        URADJUST(4, oldWidth, quint8(mode));
        Report::setTarget(nullptr);
        QCOMPARE(c->rect, expected);
    }
};

// Supplies main(), running every private slot and its _data rows.
QTEST_MAIN(TestRuntimeBuilder)
#include "tst_runtimebuilder.moc"

// Stepping through the records that meet a query, the related-view test and
// the placeholder replacement.

#include "dialogscript.h"
#include "framework/procedurewindow.h"
#include "framework/windowhost.h"
#include "runtime/storetable.h"
#include "stopkeys.h"
#include "support_querykit.h"

#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Things numbered 1..n in name order; Num holds the number, Kind its tens.
TableDef g_things{QStringLiteral("Things"),
                  QStringLiteral("THG"),
                  {{QStringLiteral("Name"), FieldType::String, 20, 0},
                   {QStringLiteral("Num"), FieldType::Long, 0, 0},
                   {QStringLiteral("Kind"), FieldType::Long, 0, 0}},
                  {{QStringLiteral("BYNAME"), QStringLiteral("By Name"), {0}, false}},
                  {},
                  0,
                  0};

// Parts of a thing: PRT:Thing is the thing's Num.
TableDef g_parts{
    QStringLiteral("Parts"),
    QStringLiteral("PRT"),
    {{QStringLiteral("Thing"), FieldType::Long, 0, 0}, {QStringLiteral("Colour"), FieldType::String, 10, 0}},
    {{QStringLiteral("BYTHING"), QStringLiteral("By Thing"), {0}, false}},
    {},
    0,
    0};

// A procedure window started in the host, which plays the calling window that KV_QWNAVIGATE is
// given. navigate waits for it to be enabled once a search ends.
class Caller : public ProcedureWindow
{
public:
    Caller()
        : ProcedureWindow(QStringLiteral("BrowseThings"))
    { }
};

} // namespace

class TestNavigation : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void navigate_data();
    void navigate();
    void longSearchShowsProgressAndCancels_data();
    void longSearchShowsProgressAndCancels();
    void progressBarSweeps();
    void childQuery_data();
    void childQuery();
    void parse_data();
    void parse();

private:
    void fill(int count);
    StorePosition positionOfNum(int num);
    // Runs a navigation and waits for its end.
    std::pair<int, StorePosition> run(const StorePosition &from, const QString &query, int direction,
                                      const KvqwChildView &child = {});

    // Each pointer is recreated by init and deleted by cleanup, so every test starts from a new
    // store and new windows.
    StoreFixture *m_store = nullptr;
    DialogScript *m_script = nullptr;
    QMainWindow *m_main = nullptr;
    QMdiArea *m_area = nullptr;
    WindowHost *m_host = nullptr;
    Caller *m_caller = nullptr;
    StoreTable *m_table = nullptr;
    StoreTable *m_partsTable = nullptr;
    StoreCursor *m_view = nullptr;
    // The buffer a navigation loads the found record into. After a failed or cancelled search it
    // holds the starting record.
    Record m_buffer{&g_things};
    // Rebound to Things in init so that THG: names in queries resolve.
    ExpressionNames m_names;
};

void TestNavigation::init()
{
    m_store = new StoreFixture;
    m_script = new DialogScript;
    // The store's UI is attached to the dialog script. cleanup then checks the script with
    // VERIFY_SCRIPT.
    m_store->ui.attach(*m_script); // the library's messages kept in order with its progress
    m_main = new QMainWindow;
    m_area = new QMdiArea;
    m_main->setCentralWidget(m_area);
    m_host = new WindowHost(m_area);
    m_main->show();
    m_caller = new Caller;
    QVERIFY(m_host->start(m_caller));
    // Both tables live in the one file things.tps, kept apart by their labels.
    const QString file = m_store->dataPath + QStringLiteral("things.tps");
    m_table = new StoreTable(&g_things);
    QVERIFY(m_table->create(file, g_things.label).ok());
    QVERIFY(m_table->open(file, g_things.label).ok());
    m_partsTable = new StoreTable(&g_parts);
    QVERIFY(m_partsTable->create(file, g_parts.label).ok());
    QVERIFY(m_partsTable->open(file, g_parts.label).ok());
    // The cursor runs over key 0, BYNAME, so positions and next/previous follow name order.
    m_view = new StoreCursor(*m_table, 0);
    m_names = ExpressionNames();
    m_names.bindTable(&g_things);
}

void TestNavigation::cleanup()
{
    VERIFY_SCRIPT(*m_script);
    // The view is deleted before m_table, the table it was built on.
    delete m_view;
    delete m_table;
    delete m_partsTable;
    delete m_host;
    delete m_main;
    delete m_script;
    delete m_store;
}

// Adds count records. Num is n and Kind is n / 10 in integer division, so 35 has Kind 3.
void TestNavigation::fill(int count)
{
    Record r(&g_things);
    for (int n = 1; n <= count; ++n) {
        r.clear();
        r.setRowId(0);
        // Names are padded to five digits so that name order matches number order. T00009 sorts
        // before T00010, whereas "T9" would sort after "T10".
        r.setText(0, QStringLiteral("T%1").arg(n, 5, 10, QLatin1Char('0')));
        r.setNumber(1, n);
        r.setNumber(2, n / 10);
        QVERIFY(m_table->insert(r).ok());
    }
}

// Finds a record by its name on key 0 and returns its position in the cursor. It returns a null
// position if the fetch fails.
StorePosition TestNavigation::positionOfNum(int num)
{
    Record r(&g_things);
    r.setText(0, QStringLiteral("T%1").arg(num, 5, 10, QLatin1Char('0')));
    Record out(&g_things);
    if (!m_table->fetch(0, r, out).ok())
        return {};
    return m_view->positionOf(out);
}

std::pair<int, StorePosition> TestNavigation::run(const StorePosition &from, const QString &query, int direction,
                                                  const KvqwChildView &child)
{
    // The callback fills this once the navigation reports its result. Until then it stays empty,
    // which is what the wait below polls.
    std::optional<std::pair<int, StorePosition>> result;
    KV_QWNAVIGATE(
        *m_host, m_caller, *m_view, m_buffer, from, query, quint8(direction), m_names,
        [&](quint8 found, const StorePosition &at) {
            result = {found, at};
        },
        child);
    // QTRY_VERIFY returns from its enclosing function on failure, so it is wrapped in a void
    // lambda to compile here. On a timeout the failure is recorded and the caller gets {-1, null
    // position}.
    [&] { QTRY_VERIFY(result.has_value()); }();
    return result.value_or(std::pair<int, StorePosition>{-1, {}});
}

// Direction 1 is first, 2 previous, 3 next and 4 last. The query below matches only 31, 33, 35, 37
// and 39, so next from 33 gives 35 and previous from 33 gives 31.
void TestNavigation::navigate_data()
{
    QTest::addColumn<int>("from"); // Num of the starting record
    QTest::addColumn<int>("direction");
    QTest::addColumn<int>("found");
    QTest::addColumn<int>("bufferNum"); // Num in the buffer afterwards
    QTest::addColumn<QString>("message");
    // The query: Kind 3 (Num 30..39) and odd.
    QTest::newRow("first ignores the position") << 50 << 1 << 1 << 31 << "";
    QTest::newRow("last ignores the position") << 5 << 4 << 1 << 39 << "";
    QTest::newRow("next never returns the start") << 33 << 3 << 1 << 35 << "";
    QTest::newRow("previous never returns the start") << 33 << 2 << 1 << 31 << "";
    // Nothing matches after 39, so found is 0, the buffer keeps 39 and a message titled "Next
    // Query Result" is shown.
    QTest::newRow("next after the last match") << 39 << 3 << 0 << 39 << "Next Query Result";
    QTest::newRow("previous before the first match") << 31 << 2 << 0 << 31 << "Previous Query Result";
}

void TestNavigation::navigate()
{
    QFETCH(int, from);
    QFETCH(int, direction);
    QFETCH(QString, message);
    // Num runs from 1 to 60, so Kind 3 covers exactly 30 to 39.
    fill(60);
    const StorePosition start = positionOfNum(from);
    QVERIFY(!start.isNull());
    const auto [found, at] = run(start,
                                 QStringLiteral("THG:Kind = 3 AND THG:Num <> 30 AND THG:Num <> 32 AND "
                                                "THG:Num <> 34 AND THG:Num <> 36 AND THG:Num <> 38"),
                                 direction);
    QTEST(found, "found");
    QTEST(int(m_buffer.number(1)), "bufferNum");
    // On success the reported position is that of the record now in the buffer. Otherwise it is
    // the starting position unchanged.
    if (found)
        QCOMPARE(at, positionOfNum(int(m_buffer.number(1))));
    else
        QCOMPARE(at, start);
    QCOMPARE(m_store->ui.titles(), message.isEmpty() ? QStringList() : QStringList{message});
    QTRY_VERIFY(m_caller->isEnabled());
}

// addStopRows supplies one row for each way of stopping a search that the test below takes.
void TestNavigation::longSearchShowsProgressAndCancels_data() { addStopRows(); }

// A search that reads more than a few records shows its window; Cancel, or
// Esc on it or on the window, stops it between two slices of records: the
// starting record again, no message.
void TestNavigation::longSearchShowsProgressAndCancels()
{
    QFETCH(StopBy, stopBy);
    // THG:Num = 0 matches none of the 800 records, so the search keeps reading from 10 to the end
    // unless it is stopped.
    fill(800);
    const StorePosition start = positionOfNum(10);
    std::optional<int> result;
    KV_QWNAVIGATE(*m_host, m_caller, *m_view, m_buffer, start, QStringLiteral("THG:Num = 0"), 3, m_names,
                  [&](quint8 found, const StorePosition &) { result = found; });
    ProcedureWindow *progress = nullptr;
    // The progress window is found among the host's windows by its procedure name.
    for (ProcedureWindow *w : m_host->windows())
        if (w->procedureName() == u"KV_QWNAVIGATE")
            progress = w;
    QVERIFY(progress);
    QVERIFY(!progress->subWindow()->isVisible()); // quiet at first
    auto *cancel = progress->findChild<QPushButton *>();
    QCOMPARE(cancel->text(), QStringLiteral("Cancel Navigation"));
    // The user stops the search once its window shows how far it is.
    bool shown = false;
    QString title;
    // askToStop is called once, on the first progress change seen while the window is visible. The
    // shown flag keeps later changes from asking again.
    connect(progress->findChild<QProgressBar *>(), &QProgressBar::valueChanged, this, [&] {
        if (shown || !progress->subWindow()->isVisible())
            return;
        shown = true;
        title = progress->windowTitle();
        askToStop(stopBy, cancel, progress);
    });
    QTRY_VERIFY(result.has_value());
    QVERIFY(shown);
    QCOMPARE(title, QStringLiteral("Locating Next Query Result..."));
    QCOMPARE(*result, 0);
    QCOMPARE(m_buffer.number(1), 10);     // the starting record again
    QVERIFY(m_store->ui.shown.isEmpty()); // no message on cancel
}

void TestNavigation::progressBarSweeps()
{
    // With 1000 records, no match and a null starting position, the search covers the whole table
    // and ends with the "no records" message.
    fill(1000);
    QList<int> values;
    std::optional<int> result;
    KV_QWNAVIGATE(*m_host, m_caller, *m_view, m_buffer, StorePosition(), QStringLiteral("THG:Num = 0"), 1, m_names,
                  [&](quint8 found, const StorePosition &) { result = found; });
    for (ProcedureWindow *w : m_host->windows())
        if (w->procedureName() == u"KV_QWNAVIGATE")
            connect(w->findChild<QProgressBar *>(), &QProgressBar::valueChanged, this, [&](int v) { values << v; });
    QTRY_VERIFY_WITH_TIMEOUT(result.has_value(), 10000);
    QCOMPARE(*result, 0);
    QCOMPARE(m_store->ui.titles(), QStringList{QStringLiteral("Query Navigation Result")});
    QCOMPARE(m_store->ui.shown.value(0).text, QStringLiteral("No records meet the current query criteria."));
    // The bar's first value is 8. Once it reaches 100 the next value is 0, so the bar starts over,
    // and the last value is 100.
    QCOMPARE(values.value(0), 8);
    const qsizetype full = values.indexOf(100);
    QVERIFY(full > 0);
    QCOMPARE(values.value(full + 1), 0);
    QCOMPARE(values.last(), 100);
}

void TestNavigation::childQuery_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<int>("thing");
    QTest::addColumn<int>("expected");
    // Parts: thing 2 has red and green parts, thing 3 has a blue one. The expected value is 1 only
    // when a part of the given thing has the colour.
    QTest::newRow("has a red part") << "PRT:Colour = 'red'" << 2 << 1;
    QTest::newRow("no blue part") << "PRT:Colour = 'blue'" << 2 << 0;
    QTest::newRow("blue belongs to another") << "PRT:Colour = 'blue'" << 3 << 1;
}

void TestNavigation::childQuery()
{
    QFETCH(QString, query);
    QFETCH(int, thing);
    Record p(&g_parts);
    for (const auto &[t, colour] : {std::pair{2, "red"}, std::pair{2, "green"}, std::pair{3, "blue"}}) {
        p.clear();
        p.setRowId(0);
        p.setNumber(0, t);
        p.setText(1, QString::fromLatin1(colour));
        QVERIFY(m_partsTable->insert(p).ok());
    }
    ExpressionNames names;
    // LOC:Thing is bound to a lambda that returns the row's thing number. The filter PRT:Thing =
    // LOC:Thing then limits the check to that thing's parts.
    names.bindValue(QStringLiteral("LOC:Thing"),
                    [thing] { return ExpressionValue::fromNumber(Decimal::fromInt(thing)); });
    QTEST(int(KV_CHILDQUERY(*m_partsTable, 0, query, QStringLiteral("PRT:Thing = LOC:Thing"), names)), "expected");
    QVERIFY(m_store->ui.shown.isEmpty());
    // An unknown field, PRT:Nope, gives 0 and a "View Open Error" message instead of a result.
    QCOMPARE(int(KV_CHILDQUERY(*m_partsTable, 0, QStringLiteral("PRT:Nope = 1"), QStringLiteral("1"), names)), 0);
    QCOMPARE(m_store->ui.titles(), QStringList{QStringLiteral("View Open Error")});
}

void TestNavigation::parse_data()
{
    QTest::addColumn<QString>("placeholder");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("query");
    QTest::addColumn<int>("size");
    QTest::addColumn<QString>("expected");
    // In the first row "%vendor " matches %VENDOR regardless of case and its trailing blank. Only
    // the first occurrence is replaced, the value is trimmed and quoted, and the query's trailing
    // blanks are dropped.
    QTest::newRow("first of two, other case")
        << "%vendor "
        << "Acme  "
        << "VEN:Name = %VENDOR OR X = %vendor  " << -1 << "VEN:Name = 'Acme' OR X = %vendor";
    QTest::newRow("absent") << "%who"
                            << "x"
                            << "A = 1" << -1 << "A = 1";
    QTest::newRow("quote in the value stays inside") << "%v"
                                                     << "O'Brien"
                                                     << "N = %v" << -1 << "N = 'O''Brien'";
    // Size 8 cuts the result to "N = 'Lon", eight characters with no closing quote. -1 in the
    // other rows leaves the length alone.
    QTest::newRow("cut to the caller's size") << "%v"
                                              << "Longer"
                                              << "N = %v" << 8 << "N = 'Lon";
}

void TestNavigation::parse()
{
    QFETCH(QString, placeholder);
    QFETCH(QString, value);
    QFETCH(QString, query);
    QFETCH(int, size);
    KV_QWPARSE(placeholder, value, query, size);
    QTEST(query, "expected");
}

// A full application is needed here because the test uses widgets and windows.
QTEST_MAIN(TestNavigation)
#include "tst_navigation.moc"

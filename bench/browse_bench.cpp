// A browse list over a file of 1,000,000 products, against plain SQLite
// statements reading the same pages, in one run:
//   browse_first_page  opening the list: its cursor, the first page read,
//                      the model filled and the view laid out and painted
//   browse_locate      typing a locator letter: the page from the first
//                      description at or after it, highlighted and painted
//   browse_page_down   100 presses of Page Down (figures only: the list's
//                      work per key is mostly the view's, not the reading)
// The list keeps a bounded number of rows however far it pages; the
// resident memory is printed before and after paging. The plain side
// prepares its statement once and turns every row into Qt values, as the
// store does. Each case ends with "RATIO <case> <ours/plain>".
//
// Usage: browse_bench [rows, default 1000000] [file to keep and reuse]

#include "benchsupport.h"
#include "dictionary/dictionary.h"
#include "framework/browselist.h"
#include "framework/browselocator.h"
#include "framework/browsemodel.h"
#include "framework/browseview.h"
#include "framework/procedurewindow.h"
#include "runtime/fileaccess.h"
#include "runtime/storetable.h"
#include "runtime/upper.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>
#include <random>
#include <sqlite3.h>
#include <vector>

namespace {

// The one products definition used to make the file, to build the plain reader's columns and to
// drive the list.
const TableDef &def() { return productsDef(); }
// The same page size is given to the list's model and to every plain statement's LIMIT, so both
// read equal pages.
constexpr int PageRows = 50; // the list's page, read by both sides

// Makes a file only when none exists at the path; setup failures end the run through require().
void makeFile(const QString &name, int rows)
{
    static const char *words[] = {"drill",  "Saw",   "HAMMER", "wrench", "Pliers", "level", "Chisel", "sander",
                                  "router", "Clamp", "file",   "Rasp",   "vise",   "Plane", "awl",    "Mallet"};
    // A fixed seed gives the same file on every run.
    std::mt19937 rng(7);
    StoreTable t(&def());
    require(t.create(name, def().label).ok(), "create");
    require(t.open(name, def().label).ok(), "open");
    // Inside the bulk write, a flush follows every 100,000th insert (i = 99999, 199999, …).
    require(t.beginBulkWrite().ok(), "beginBulkWrite");
    Record r(&def());
    for (int i = 0; i < rows; ++i) {
        r.clear();
        // Clearing the record and its row id first keeps nothing from the previous row.
        r.setRowId(0);
        // Descriptions look like "drill Saw 4217": mixed-case words, so ordering depends on the
        // upper-case comparison.
        r.setText(PRO::Description, QStringLiteral("%1 %2 %3")
                                        .arg(QLatin1String(words[rng() % 16]), QLatin1String(words[rng() % 16]))
                                        .arg(rng() % 100000));
        // Up to 9,999,999 hundredths, so prices run from 0.00 to 99,999.99.
        r.setDecimal(PRO::Price, Decimal(qint64(rng() % 10000000), 2));
        r.setText(PRO::MFG, QString::fromLatin1(words[rng() % 16]));
        r.setText(PRO::Iso3code1, u"USD");
        require(t.insert(r).ok(), "insert");
        if (i % 100000 == 99999)
            require(t.flush().ok(), "flush");
    }
    require(t.endBulkWrite().ok(), "endBulkWrite");
}

// Adapts the runtime's upper-case comparison to SQLite's collation callback; the user-data pointer
// is unused.
int upperCollation(void *, int na, const void *a, int nb, const void *b)
{
    return runtimeCompareUpperUtf8(static_cast<const char *>(a), na, static_cast<const char *>(b), nb);
}

// The plain reader: one statement per kind of page, rows turned into Qt values.
class Plain
{
public:
    // Opens the file read-only and registers the upper-case comparison so the statements can order
    // by it as the list does.
    explicit Plain(const QString &path)
    {
        sqlite3_open_v2(path.toUtf8().constData(), &m_db, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_create_collation(m_db, RuntimeUpperCollation, SQLITE_UTF8, nullptr, upperCollation);
        // Column 0 is _id, field i is column i + 1, and the memo comes last at column n + 1; run()
        // relies on this order.
        QByteArray cols = "_id";
        for (const FieldDef &f : def().fields)
            cols += ", " + f.name.toUtf8();
        cols += ", Memo";
        // Each statement skips empty descriptions and orders by description, breaking ties by _id.
        const QByteArray from = "SELECT " + cols + " FROM Products WHERE (Description <> '') AND ";
        const QByteArray order = " ORDER BY Description COLLATE VUPPER, _id LIMIT " + QByteArray::number(PageRows);
        prepare(m_first, "SELECT " + cols + " FROM Products WHERE (Description <> '')" + order);
        // The locator's page: rows from the first description at or after the bound text.
        prepare(m_at, from + "Description >= ?1 COLLATE VUPPER" + order);
        // Keyset paging: the row-value comparison resumes strictly after the last (description,
        // id) pair read, so rows sharing a description are neither repeated nor skipped.
        prepare(m_after, from + "(Description, _id) > (?1 COLLATE VUPPER, ?2)" + order);
    }
    ~Plain()
    {
        sqlite3_finalize(m_first);
        sqlite3_finalize(m_at);
        sqlite3_finalize(m_after);
        sqlite3_close(m_db);
    }

    int first() { return run(m_first); }
    int at(const QByteArray &text)
    {
        // SQLITE_TRANSIENT makes SQLite copy the bytes, since the caller's array may not outlive
        // the call.
        sqlite3_bind_text(m_at, 1, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        return run(m_at);
    }
    // The page after the last row read.
    int after()
    {
        // Resumes from the last row of the previous page read by any of the three statements;
        // before any read, these are empty and 0.
        const QByteArray d = m_lastDescription.toUtf8();
        sqlite3_bind_text(m_after, 1, d.constData(), int(d.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(m_after, 2, m_lastId);
        return run(m_after);
    }

private:
    void prepare(sqlite3_stmt *&s, const QByteArray &sql)
    {
        sqlite3_prepare_v2(m_db, sql.constData(), -1, &s, nullptr);
    }
    // Strings go to text[i] and every other field type to number[i] as a raw integer; slot n of
    // text holds the memo. Returns the number of rows read, at most PageRows.
    int run(sqlite3_stmt *s)
    {
        const int n = int(def().fields.size());
        // The rows and their vectors are reused between pages, so their storage is kept after the
        // first page.
        m_rows.resize(PageRows);
        int k = 0;
        while (sqlite3_step(s) == SQLITE_ROW && k < PageRows) {
            Row &row = m_rows[size_t(k++)];
            row.id = sqlite3_column_int64(s, 0);
            row.text.resize(size_t(n + 1));
            row.number.resize(size_t(n));
            for (int i = 0; i <= n; ++i) {
                if (i < n && def().fields[i].type != FieldType::String) {
                    row.number[size_t(i)] = sqlite3_column_int64(s, i + 1);
                    continue;
                }
                const int bytes = sqlite3_column_bytes(s, i + 1);
                row.text[size_t(i)]
                    = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s, i + 1)), bytes);
            }
        }
        // The reset lets the statement run again; its bound values stay until rebound.
        sqlite3_reset(s);
        // An empty page leaves the resume point where it was.
        if (k > 0) {
            m_lastId = m_rows[size_t(k - 1)].id;
            m_lastDescription = m_rows[size_t(k - 1)].text[PRO::Description];
        }
        return k;
    }

    struct Row
    {
        qint64 id = 0;
        std::vector<QString> text;
        std::vector<qint64> number;
    };
    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_first = nullptr, *m_at = nullptr, *m_after = nullptr;
    std::vector<Row> m_rows;
    qint64 m_lastId = 0;
    QString m_lastDescription;
};

// Takes its copy sorted and returns the upper middle value: with 31 rounds, element 15.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void ratio(const char *name, double ours, double plain, const char *unit)
{
    std::printf("%s: ours %.3f %s, plain %.3f %s\n", name, ours, unit, plain, unit);
    // A ratio above 1 means the list took longer than the plain reader.
    std::printf("RATIO %s %.2f\n", name, ours / plain);
    std::fflush(stdout);
}

// sendEvent delivers synchronously, so the list has handled the key before press() returns and the
// timings include that work.
void press(QWidget *w, int key, const QString &text = QString())
{
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(w, &down);
    QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(w, &up);
}

} // namespace

int main(int argc, char **argv)
{
    runHeadlessUnlessAsked();
    QApplication app(argc, argv);
    const int rows = argc > 1 ? std::atoi(argv[1]) : 1000000;
    QTemporaryDir dir;
    // A second argument names a file that is kept and reused; otherwise the file lives in the
    // temporary folder and goes with it.
    const QString name = argc > 2 ? QString::fromLocal8Bit(argv[2]) : dir.filePath(QStringLiteral("Products"));
    // For an existing file, the rows argument is not used.
    if (!QFile::exists(StoreTable::resolvedPath(name))) {
        QElapsedTimer made;
        made.start();
        makeFile(name, rows);
        std::printf("file of %d products made in %.1f s\n", rows, made.elapsed() / 1000.0);
    }

    FileAccess file;
    file.init(&def(), [name] { return name; });
    require(file.open() == StoreCode::Ok, "open");
    ProcedureWindow window(QStringLiteral("BrowseProducts"));
    BrowseList list(&window, &file);
    list.setFormat(QStringLiteral("144L(2)|M~Description~@s35@44D(12)|M~Price~L(2)@n11.2B@"));
    list.addField(PRO::Description);
    list.addField(PRO::Price);
    // Sorting by the description key with a KeyLocator on Description lets a typed letter jump
    // through that key.
    list.addSortOrder(PRO::KEYDESCRIPTION, new KeyLocator(PRO::Description));
    list.model()->setPageSize(PageRows);
    auto *layout = new QVBoxLayout(&window);
    layout->addWidget(list.view());
    window.resize(640, 600);
    window.show();
    // Processing events lets the shown window lay out the view before visibleRows() is read and
    // timing starts.
    QCoreApplication::processEvents();
    BrowseView *view = list.view();
    std::printf("the list shows %d rows; a page reads %d\n", view->visibleRows(), PageRows);

    // Reads the same file that FileAccess still holds open.
    Plain plain(StoreTable::resolvedPath(name));
    const int rounds = 31;
    double firstOurs = 0, firstPlain = 0, locateOurs = 0, locatePlain = 0;

    // --- browse_first_page -----------------------------------------------------------
    {
        std::vector<double> ours, theirs, painted;
        for (int i = 0; i < rounds; ++i) {
            QElapsedTimer t;
            t.start();
            // Times list.start() alone; the painted figure keeps the same timer running through a
            // forced repaint, so it includes the start.
            list.start();
            ours.push_back(t.nsecsElapsed() / 1e6);
            view->viewport()->repaint();
            painted.push_back(t.nsecsElapsed() / 1e6);
            t.restart();
            plain.first();
            theirs.push_back(t.nsecsElapsed() / 1e6);
        }
        std::printf("browse_first_page painted: %.3f ms\n", median(painted));
        firstOurs = median(ours);
        firstPlain = median(theirs);
    }

    // --- browse_locate -----------------------------------------------------------------
    {
        static const char *letters[] = {"m", "l", "p", "h", "r", "s", "c", "f", "v", "w"};
        std::vector<double> ours, theirs, painted;
        for (int i = 0; i < rounds; ++i) {
            const char *letter = letters[i % 10];
            // Home before each letter starts a fresh locator text, so the search is not extended
            // from the previous letter.
            press(view, Qt::Key_Home); // a fresh locator text
            QElapsedTimer t;
            t.start();
            // Key codes of letters are consecutive, so Key_A plus the offset gives the letter's
            // key; the event carries its text too.
            press(view, Qt::Key_A + (letter[0] - 'a'), QString::fromLatin1(letter));
            ours.push_back(t.nsecsElapsed() / 1e6);
            view->viewport()->repaint();
            painted.push_back(t.nsecsElapsed() / 1e6);
            t.restart();
            plain.at(QByteArray(letter));
            theirs.push_back(t.nsecsElapsed() / 1e6);
            // A mismatch is only printed; the run goes on.
            if (!list.currentRecord().text(PRO::Description).startsWith(QLatin1String(letter), Qt::CaseInsensitive))
                std::printf("locate %s found %s\n", letter, qPrintable(list.currentRecord().text(PRO::Description)));
        }
        std::printf("browse_locate painted: %.3f ms\n", median(painted));
        locateOurs = median(ours);
        locatePlain = median(theirs);
    }

    // --- browse_page_down --------------------------------------------------------------
    {
        const long before = residentKb();
        int most = 0;
        double ours[2] = {0, 0};
        // Pass 0 pages without painting, and pass 1 repaints after each key; both start from "m".
        for (int paint = 0; paint < 2; ++paint) {
            press(view, Qt::Key_Home);
            press(view, Qt::Key_M, QStringLiteral("m"));
            QElapsedTimer t;
            t.start();
            for (int i = 0; i < 100; ++i) {
                press(view, Qt::Key_PageDown);
                if (paint)
                    view->viewport()->repaint();
                // Tracks the most rows the model ever held, printed beside its maxRows() bound.
                most = std::max(most, list.model()->rows());
            }
            ours[paint] = t.nsecsElapsed() / 1e6;
        }
        const long after = residentKb();
        // The plain side reads the rows the user passed, page after page.
        const int passed = 100 * view->visibleRows();
        plain.at("m");
        QElapsedTimer t;
        t.start();
        for (int done = PageRows; done < passed; done += PageRows)
            plain.after();
        const double theirs = t.nsecsElapsed() / 1e6;
        std::printf("browse_page_down: 100 pages of %d rows: ours %.1f ms (%.1f ms painted), "
                    "plain %.1f ms for the same rows\n",
                    view->visibleRows(), ours[0], ours[1], theirs);
        std::printf("browse_page_down: at most %d rows held (bound %d); resident %ld KiB before, %ld KiB after\n", most,
                    list.model()->maxRows(), before, after);
    }

    // The two cases the browse is judged by close the output.
    ratio("browse_first_page", firstOurs, firstPlain, "ms");
    // Page Down has figures only, so just these two cases end in a ratio.
    ratio("browse_locate", locateOurs, locatePlain, "ms");
    file.close();
    return 0;
}

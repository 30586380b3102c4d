// The record store against plain SQLite statements on the same machine, in
// one run:
//   insert_100k      100,000 products added in one transaction
//   update_100k      each of them changed, in one transaction
//   page_at_locator  the first 40 rows in PRO:KEYDESCRIPTION order from a
//                    locator value, in a file of 1,000,000 products
//   read_key_order   the whole file read in PRO:KEYDESCRIPTION order
// Both sides start from the same records, work on the same kind of file and
// turn every row they read into Qt values. Each case ends with a line
// "RATIO <case> <ours/plain>".
//
// Usage: store_bench [rows in the large file, default 1000000]

#include "benchsupport.h"
#include "dictionary/dictionary.h"
#include "runtime/storecursor.h"
#include "runtime/storetable.h"
#include "runtime/upper.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>
#include <random>
#include <sqlite3.h>
#include <vector>

namespace {

// Every record, column list and row reader in the benchmark uses the Products layout, so both
// sides work on the same table.
const TableDef &def() { return productsDef(); }

// Builds n Products records from a Mersenne Twister seeded with `seed`. The same seed always
// yields the same records in the same order, which is how main() gives both sides identical input.
QList<Record> makeProducts(int n, unsigned seed)
{
    // Sixteen words in mixed case, picked by rng() % 16. The Products key ignores case, so both
    // the store and the collation have to fold this mix.
    static const char *words[] = {"drill",  "Saw",   "HAMMER", "wrench", "Pliers", "level", "Chisel", "sander",
                                  "router", "Clamp", "file",   "Rasp",   "vise",   "Plane", "awl",    "Mallet"};
    std::mt19937 rng(seed);
    QList<Record> out;
    out.reserve(n);
    for (int i = 0; i < n; ++i) {
        Record r(&def());
        // Text such as "drill Saw 4521": two words and a number below 100,000, so many records
        // share their leading words under the key.
        r.setText(PRO::Description, QStringLiteral("%1 %2 %3")
                                        .arg(QLatin1String(words[rng() % 16]), QLatin1String(words[rng() % 16]))
                                        .arg(rng() % 100000));
        // A raw value below 10,000,000 with 2 places. The plain side binds the field's number(),
        // so both sides store the same integer.
        r.setDecimal(PRO::Price, Decimal(qint64(rng() % 10000000), 2));
        r.setText(PRO::MFG, QString::fromLatin1(words[rng() % 16]));
        r.setText(PRO::PCategory, u"Tools");
        r.setText(PRO::Iso3code1, u"USD");
        // Date1 falls in 80000..82999.
        r.setNumber(PRO::Date1, 80000 + int(rng() % 3000));
        out << r;
    }
    return out;
}

// SQLite collation callback: forwards both UTF-8 buffers with the byte lengths SQLite passes, and
// returns the comparison's sign, as SQLite expects. The user-data pointer is ignored.
int upperCollation(void *, int na, const void *a, int nb, const void *b)
{
    return runtimeCompareUpperUtf8(static_cast<const char *>(a), na, static_cast<const char *>(b), nb);
}

// A plain connection to a file the store made (its key needs the collation).
sqlite3 *plainOpen(const QString &path)
{
    // Opens read-write without SQLITE_OPEN_CREATE, so the file must already exist. The collation
    // is registered on this connection before any statement that sorts or compares with it is
    // prepared.
    sqlite3 *db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_create_collation(db, RuntimeUpperCollation, SQLITE_UTF8, nullptr, upperCollation);
    return db;
}

QByteArray columnList()
{
    QByteArray cols;
    for (const FieldDef &f : def().fields)
        cols += (cols.isEmpty() ? "" : ", ") + f.name.toUtf8();
    return cols + ", Memo";
}

// What a plain reader keeps of a row.
struct PlainRow
{
    qint64 id = 0;
    // One entry per field plus the memo at index n; entries of non-string fields stay empty.
    std::vector<QString> text;
    // One entry per field; only non-string fields, decimals included, are filled.
    std::vector<qint64> number;
};

// Reads one result row laid out as _id, then the fields in columnList() order, then the memo.
// Field i therefore sits in column i + 1 and the memo in column n + 1.
void readPlainRow(sqlite3_stmt *s, PlainRow &row)
{
    const int n = int(def().fields.size());
    // Resizing to the same size on each call lets a reused row keep its storage across a whole
    // read.
    row.text.resize(size_t(n + 1));
    row.number.resize(size_t(n));
    row.id = sqlite3_column_int64(s, 0);
    for (int i = 0; i < n; ++i) {
        if (def().fields[i].type == FieldType::String) {
            // A zero-byte or NULL column gives a null QString without fetching the text.
            const int bytes = sqlite3_column_bytes(s, i + 1);
            row.text[size_t(i)]
                = bytes ? QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s, i + 1)), bytes)
                        : QString();
        } else {
            // Decimals and longs alike are read as 64-bit integers, the form in which bindPlain()
            // writes them.
            row.number[size_t(i)] = sqlite3_column_int64(s, i + 1);
        }
    }
    const int bytes = sqlite3_column_bytes(s, n + 1);
    row.text[size_t(n)]
        = bytes ? QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s, n + 1)), bytes) : QString();
}

// Binds the fields and the memo of `r` as parameters 1..n+1, the price
// raised by `priceDelta`; `keep` holds the text until the statement ran.
void bindPlain(sqlite3_stmt *s, const Record &r, qint64 priceDelta, std::vector<QByteArray> &keep)
{
    const int n = int(def().fields.size());
    // The reserve covers all n + 1 pushes, so no push_back reallocates the vector while earlier
    // buffers are bound with SQLITE_STATIC, which makes SQLite read them in place.
    keep.reserve(size_t(n + 1));
    for (int i = 0; i < n; ++i) {
        if (def().fields[i].type == FieldType::String) {
            keep.push_back(r.rawString(i).toUtf8());
            sqlite3_bind_text(s, i + 1, keep.back().constData(), int(keep.back().size()), SQLITE_STATIC);
        } else {
            // Only the Price field gets the delta; with a delta of 0, as for inserts, every number
            // is bound as stored.
            sqlite3_bind_int64(s, i + 1, r.number(i) + (i == PRO::Price ? priceDelta : 0));
        }
    }
    keep.push_back(r.memo().toUtf8());
    sqlite3_bind_text(s, n + 1, keep.back().constData(), int(keep.back().size()), SQLITE_STATIC);
}

// Runs `sql` once per row in one transaction, the row bound by bindPlain()
// and, when `priceDelta` is not 0, its id (1..n in order) after the memo;
// closes `db`. The time taken in ms.
double runPlain(sqlite3 *db, const QByteArray &sql, const QList<Record> &rows, qint64 priceDelta)
{
    const int n = int(def().fields.size());
    sqlite3_stmt *s = nullptr;
    // The statement is prepared before the timer starts, so only binding, stepping and the
    // transaction are measured.
    sqlite3_prepare_v2(db, sql.constData(), -1, &s, nullptr);
    QElapsedTimer timer;
    timer.start();
    // BEGIN IMMEDIATE takes the write lock up front, and all rows go into this one transaction,
    // committed once.
    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    qint64 id = 0;
    for (const Record &r : rows) {
        // Declared inside the loop, so the bound text outlives sqlite3_step() and sqlite3_reset()
        // and is freed only after both.
        std::vector<QByteArray> keep;
        bindPlain(s, r, priceDelta, keep);
        if (priceDelta != 0)
            sqlite3_bind_int64(s, n + 2, ++id);
        sqlite3_step(s);
        sqlite3_reset(s);
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    // The clock stops after COMMIT but before finalize and close, so teardown is not counted.
    const double ms = timer.nsecsElapsed() / 1e6;
    sqlite3_finalize(s);
    sqlite3_close(db);
    return ms;
}

// `rows` is taken by value because insert() gets a non-const Record, so the caller's list is left
// as it was for the plain side and later rounds. Creating and opening the file are not timed.
double insertOurs(const QString &file, QList<Record> rows)
{
    StoreTable t(&def());
    require(t.create(file, def().label).ok(), "create");
    require(t.open(file, def().label).ok(), "open");
    QElapsedTimer timer;
    timer.start();
    {
        // The transaction ends with this scope, and the timer is read after it, so its destruction
        // is counted.
        StoreTransaction tx(t, 5000);
        for (Record &r : rows)
            require(t.insert(r).ok(), "insert");
        require(tx.commit().ok(), "commit");
    }
    return timer.nsecsElapsed() / 1e6;
}

double insertPlain(const QString &file, const QList<Record> &rows)
{
    {
        // The store creates the file, so both sides get the same table and key. The scope ends the
        // store object before the plain connection opens the file.
        StoreTable t(&def());
        require(t.create(file, def().label).ok(), "create"); // the same table and key
    }
    sqlite3 *db = plainOpen(StoreTable::resolvedPath(file));
    const int n = int(def().fields.size());
    QByteArray params;
    // i runs 0..n, giving n + 1 placeholders, one per field plus one for the memo: 48 for the 47
    // Products fields.
    for (int i = 0; i <= n; ++i)
        params += i ? ", ?" : "?";
    // create() was given def().label, which is "Products", the table name written here.
    const QByteArray sql = "INSERT INTO Products(" + columnList() + ") VALUES(" + params + ")";
    return runPlain(db, sql, rows, 0);
}

// Every record of a file that insertOurs() or insertPlain() filled (ids 1..n
// in order) written back with a new price, as a form's save writes it.
double updateOurs(const QString &file, QList<Record> rows)
{
    StoreTable t(&def());
    require(t.open(file, def().label).ok(), "open");
    QElapsedTimer timer;
    timer.start();
    {
        StoreTransaction tx(t, 5000);
        qint64 id = 0;
        for (Record &r : rows) {
            // Ids 1..n follow the insertion order. Version 1 is the version the plain update
            // requires in its WHERE clause.
            r.setRowId(++id);
            r.setVersion(1);
            // Adds 1 to the raw price number, as updatePlain() does with its price delta of 1.
            r.setNumber(PRO::Price, r.number(PRO::Price) + 1);
            require(t.update(r).ok(), "update");
        }
        require(tx.commit().ok(), "commit");
    }
    return timer.nsecsElapsed() / 1e6;
}

double updatePlain(const QString &file, const QList<Record> &rows)
{
    sqlite3 *db = plainOpen(StoreTable::resolvedPath(file));
    const int n = int(def().fields.size());
    QByteArray sets;
    // Splitting on ',' and trimming turns "Description, Price, ..." back into bare column names.
    const QList<QByteArray> cols = columnList().split(',');
    for (int i = 0; i <= n; ++i)
        sets += cols[i].trimmed() + " = ?" + QByteArray::number(i + 1) + ", ";
    // The id goes in ?49 (n + 2), the parameter runPlain() binds when the delta is nonzero. A row
    // changes only while its version is 1, and its version is raised by one.
    const QByteArray sql = "UPDATE Products SET " + sets + "\"_ver\" = \"_ver\" + 1 WHERE \"_id\" = ?"
                           + QByteArray::number(n + 2) + " AND \"_ver\" = 1";
    return runPlain(db, sql, rows, 1);
}

void ratio(const char *name, double ours, double plain, const char *unit)
{
    std::printf("%s: ours %.3f %s, plain %.3f %s\n", name, ours, unit, plain, unit);
    // A ratio above 1 means the store took longer than plain SQLite, or more microseconds per page
    // for the paging case.
    std::printf("RATIO %s %.2f\n", name, ours / plain);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    // atoi yields 0 for a non-number, and the large file then stays empty.
    const int bigRows = argc > 1 ? std::atoi(argv[1]) : 1000000;
    QTemporaryDir dir;

    // --- insert_100k -------------------------------------------------------------
    {
        // Seed 1 makes the 100,000 rows, and this one list feeds every round of both sides.
        const QList<Record> rows = makeProducts(100000, 1);
        // Starting at 1e99 lets the first round's time always replace it, so each case keeps the
        // best of its rounds.
        double ours = 1e99, plain = 1e99;
        for (int round = 0; round < 3; ++round) {
            // Each round writes fresh files named after the round, so no round inserts into an
            // earlier round's data.
            ours = std::min(ours, insertOurs(dir.filePath(QStringLiteral("ours%1").arg(round)), rows));
            plain = std::min(plain, insertPlain(dir.filePath(QStringLiteral("plain%1").arg(round)), rows));
        }
        ratio("insert_100k", ours, plain, "ms");

        // --- update_100k -------------------------------------------------------------
        ours = 1e99;
        plain = 1e99;
        for (int round = 0; round < 3; ++round) {
            // Updates reuse the files of the matching insert round, so each file is updated once,
            // right after its ids 1..100,000 were inserted.
            ours = std::min(ours, updateOurs(dir.filePath(QStringLiteral("ours%1").arg(round)), rows));
            plain = std::min(plain, updatePlain(dir.filePath(QStringLiteral("plain%1").arg(round)), rows));
        }
        ratio("update_100k", ours, plain, "ms");
    }

    // The large file, made once and read by both.
    const QString big = dir.filePath("Products");
    {
        StoreTable t(&def());
        require(t.create(big, def().label).ok(), "create");
        require(t.open(big, def().label).ok(), "open");
        require(t.beginBulkWrite().ok(), "beginBulkWrite");
        // Rows go in as chunks of 100,000 with seeds 100, 100100, 100200 ..., each chunk flushed.
        // For example, 250,000 rows go in as 100,000, 100,000 and 50,000.
        for (int done = 0; done < bigRows; done += 100000) {
            QList<Record> rows = makeProducts(std::min(100000, bigRows - done), 100 + unsigned(done));
            for (Record &r : rows)
                require(t.insert(r).ok(), "insert");
            require(t.flush().ok(), "flush");
        }
        require(t.endBulkWrite().ok(), "endBulkWrite");
    }
    std::printf("file of %d products made\n", bigRows);

    // --- page_at_locator ---------------------------------------------------------
    {
        // Sixteen starting values of mixed case and length, cycled by i % 16, so pages begin at
        // different places in the case-folded order.
        static const char *starts[] = {"d",        "SAW", "hammer w", "Wr",   "pliers p", "LEVEL", "ch",  "sander s",
                                       "router r", "cl",  "FILE F",   "rasp", "v",        "pl",    "awl", "mallet z"};
        const int pages = 2000;
        StoreTable t(&def());
        require(t.open(big, def().label).ok(), "open");
        Record locator(&def());
        double ours = 1e99, plain = 1e99;
        for (int round = 0; round < 3; ++round) {
            QElapsedTimer timer;
            timer.start();
            qint64 seen = 0;
            for (int i = 0; i < pages; ++i) {
                // A fresh cursor is made for each page, so its setup is timed with the page.
                StoreCursor c(t, PRO::KEYDESCRIPTION);
                // Only Description, the key's one field, is set on the reused locator.
                locator.setText(PRO::Description, QString::fromLatin1(starts[i % 16]));
                c.startAt(locator, 1);
                QList<Record> rows;
                seen += c.readPage(StoreCursor::Forward, 40, rows);
            }
            // Microseconds per page: nanoseconds / 1000 / pages.
            ours = std::min(ours, timer.nsecsElapsed() / 1e3 / pages);

            sqlite3 *db = plainOpen(StoreTable::resolvedPath(big));
            // Description <> '' mirrors the key's leaving out blank records. Ordering by _id after
            // the collated description keeps duplicates in insertion order, as the key does.
            const QByteArray sql = "SELECT _id, " + columnList()
                                   + " FROM Products WHERE (Description <> '') AND Description >= ?1 COLLATE VUPPER"
                                     " ORDER BY Description COLLATE VUPPER, _id LIMIT 40";
            sqlite3_stmt *s = nullptr;
            sqlite3_prepare_v2(db, sql.constData(), -1, &s, nullptr);
            // The connection is opened and the statement prepared before the restart, so neither
            // is timed.
            timer.restart();
            qint64 plainSeen = 0;
            for (int i = 0; i < pages; ++i) {
                const QByteArray v = QByteArray(starts[i % 16]);
                sqlite3_bind_text(s, 1, v.constData(), int(v.size()), SQLITE_STATIC);
                // LIMIT 40 bounds k at 40, so every index stays within these 40 rows.
                std::vector<PlainRow> rows(40);
                int k = 0;
                while (sqlite3_step(s) == SQLITE_ROW)
                    readPlainRow(s, rows[size_t(k++)]);
                sqlite3_reset(s);
                plainSeen += k;
            }
            plain = std::min(plain, timer.nsecsElapsed() / 1e3 / pages);
            sqlite3_finalize(s);
            sqlite3_close(db);
            // A count mismatch is printed, but the run goes on.
            if (seen != plainSeen)
                std::printf("rows differ: %lld %lld\n", static_cast<long long>(seen),
                            static_cast<long long>(plainSeen));
        }
        ratio("page_at_locator", ours, plain, "us per page");
    }

    // --- read_key_order ----------------------------------------------------------
    {
        StoreTable t(&def());
        require(t.open(big, def().label).ok(), "open");
        double ours = 1e99, plain = 1e99;
        // Two rounds over the whole file; each side keeps its best time.
        for (int round = 0; round < 2; ++round) {
            QElapsedTimer timer;
            timer.start();
            // A new cursor on the key, read by next() until it returns false; n counts the
            // records.
            StoreCursor c(t, PRO::KEYDESCRIPTION);
            Record r;
            qint64 n = 0;
            while (c.next(r))
                ++n;
            ours = std::min(ours, timer.nsecsElapsed() / 1e6);

            sqlite3 *db = plainOpen(StoreTable::resolvedPath(big));
            const QByteArray sql = "SELECT _id, " + columnList()
                                   + " FROM Products WHERE (Description <> '')"
                                     " ORDER BY Description COLLATE VUPPER, _id";
            sqlite3_stmt *s = nullptr;
            sqlite3_prepare_v2(db, sql.constData(), -1, &s, nullptr);
            timer.restart();
            // One row is reused for every result, so the reader keeps its storage between rows.
            PlainRow row;
            qint64 m = 0;
            while (sqlite3_step(s) == SQLITE_ROW) {
                readPlainRow(s, row);
                ++m;
            }
            plain = std::min(plain, timer.nsecsElapsed() / 1e6);
            sqlite3_finalize(s);
            sqlite3_close(db);
            if (n != m)
                std::printf("rows differ: %lld %lld\n", static_cast<long long>(n), static_cast<long long>(m));
        }
        ratio("read_key_order", ours, plain, "ms");
    }
    return 0;
}

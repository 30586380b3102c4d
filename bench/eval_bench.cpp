// The query filter of a product browse, tested on 1,000,000 records by the
// compiled evaluator, against the same test as a WHERE clause run by SQLite
// over the same rows (in-memory database). Prints the best of several runs of
// each and ends with "RATIO eval_filter <ours/sqlite>".

#include "runtime/expression.h"
#include "runtime/filterset.h"
#include "runtime/record.h"

#include <sqlite3.h>

#include <QString>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

// Every timing is the best of five runs over a million records.
constexpr int kRecords = 1'000'000;
constexpr int kRuns = 5;

// The same test in the expression language and in SQL; main checks that both give equal match
// counts.
const char *const kFilter = "UPPER(PRO:MFG) = 'ACME' AND INSTRING('PRO',UPPER(PRO:Description),1,1)";
const char *const kWhere
    = "SELECT count(*) FROM products WHERE upper(mfg) = 'ACME' AND instr(upper(description), 'PRO') > 0";

// A local six-field products definition; makeRecords and makeDatabase use its field indexes 0 to 5
// directly.
TableDef productsDef()
{
    TableDef d;
    d.label = QStringLiteral("Products");
    d.prefix = QStringLiteral("PRO");
    d.fields = {
        {QStringLiteral("Description"), FieldType::String, 80, 0},
        {QStringLiteral("MFG"), FieldType::String, 40, 0},
        {QStringLiteral("Cost"), FieldType::Decimal, 10, 2},
        {QStringLiteral("SRP"), FieldType::Decimal, 10, 2},
        {QStringLiteral("DateFile"), FieldType::Date, 0, 0},
        {QStringLiteral("PCategory"), FieldType::String, 40, 0},
    };
    return d;
}

// Products with a mix of manufacturers (a few "acme" in other cases) and
// descriptions of which some hold "pro" in some case.
std::vector<Record> makeRecords(const TableDef *def)
{
    // Three entries equal the filtered name once upper-cased; a fourth only begins with it, so the
    // equality test must reject it.
    static const char *const mfgs[]
        = {"Acme", "ACME", "acme", "Acme Corp", "Globex", "Initech", "Umbrella", "Stark Industries", "Wayne", "Tyrell"};
    // Some words hold the searched letters in upper case: "Pro", "Professional", and "Improved"
    // (IMPROVED).
    static const char *const words[]
        = {"Widget", "Gadget", "Pro",   "Deluxe",  "Mini",     "Max",  "Professional", "Compact",
           "Ultra",  "Basic",  "Cable", "Adapter", "Improved", "Lite", "Kit",          "Pack"};
    static const char *const categories[] = {"Hardware", "Software", "Books", "Tools"};
    // A fixed seed gives the same records, and so the same counts, on every run.
    std::mt19937 rng(20240611);
    std::vector<Record> out;
    out.reserve(kRecords);
    for (int i = 0; i < kRecords; ++i) {
        Record r(def);
        QString desc;
        // Three to six words, then "#" and the index, so no two descriptions are the same.
        const int n = 3 + int(rng() % 4);
        for (int w = 0; w < n; ++w) {
            desc += QLatin1String(words[rng() % std::size(words)]);
            desc += u' ';
        }
        desc += u'#' + QString::number(i);
        r.setText(0, desc);
        r.setText(1, QString::fromLatin1(mfgs[rng() % std::size(mfgs)]));
        r.setDecimal(2, Decimal(qint64(rng() % 100000), 2));
        r.setDecimal(3, Decimal(qint64(rng() % 100000), 2));
        r.setNumber(4, 70000 + qint64(rng() % 10000));
        r.setText(5, QString::fromLatin1(categories[rng() % std::size(categories)]));
        out.push_back(std::move(r));
    }
    return out;
}

// SQLITE_DONE and SQLITE_ROW count as success for step calls; any other code prints SQLite's
// message and ends the run.
void check(int rc, sqlite3 *db, const char *what)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "%s: %s\n", what, sqlite3_errmsg(db));
        std::exit(1);
    }
}

sqlite3 *makeDatabase(const std::vector<Record> &records)
{
    sqlite3 *db = nullptr;
    check(sqlite3_open(":memory:", &db), db, "open");
    check(sqlite3_exec(db,
                       "CREATE TABLE products(description TEXT, mfg TEXT, cost INTEGER, srp INTEGER,"
                       " datefile INTEGER, pcategory TEXT)",
                       nullptr, nullptr, nullptr),
          db, "create");
    // One transaction around all the inserts keeps the build from committing once per row.
    check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db, "begin");
    sqlite3_stmt *ins = nullptr;
    check(sqlite3_prepare_v2(db, "INSERT INTO products VALUES(?,?,?,?,?,?)", -1, &ins, nullptr), db, "prepare insert");
    for (const Record &r : records) {
        const QByteArray desc = r.text(0).toUtf8();
        const QByteArray mfg = r.text(1).toUtf8();
        const QByteArray cat = r.text(5).toUtf8();
        sqlite3_bind_text(ins, 1, desc.constData(), int(desc.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(ins, 2, mfg.constData(), int(mfg.size()), SQLITE_TRANSIENT);
        // Decimal and date fields are bound as the record's raw integers.
        sqlite3_bind_int64(ins, 3, r.number(2));
        sqlite3_bind_int64(ins, 4, r.number(3));
        sqlite3_bind_int64(ins, 5, r.number(4));
        sqlite3_bind_text(ins, 6, cat.constData(), int(cat.size()), SQLITE_TRANSIENT);
        check(sqlite3_step(ins), db, "insert");
        sqlite3_reset(ins);
    }
    sqlite3_finalize(ins);
    check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db, "commit");
    return db;
}

// Returns the shortest of the runs; *result holds the count from the last run.
template<typename F>
double bestSeconds(F &&run, long long *result)
{
    double best = 1e100;
    for (int i = 0; i < kRuns; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        *result = run();
        const auto t1 = std::chrono::steady_clock::now();
        best = std::min(best, std::chrono::duration<double>(t1 - t0).count());
    }
    return best;
}

void report(const char *name, double seconds, long long matches)
{
    std::printf("%-28s %8.1f ms  %6.1f ns/record  %lld matches\n", name, seconds * 1e3, seconds * 1e9 / kRecords,
                matches);
}

} // namespace

int main()
{
    const TableDef def = productsDef();
    const std::vector<Record> records = makeRecords(&def);
    sqlite3 *db = makeDatabase(records);

    ExpressionNames names;
    names.bindTable(&def);
    FilterSet filters;
    filters.setFilter(QStringLiteral("6 Query"), QString::fromLatin1(kFilter));
    const ViewFilter filter = filters.compile(names);
    if (!filter.isValid()) {
        std::fprintf(stderr, "filter: %s\n", qPrintable(filter.firstError()->message()));
        return 1;
    }
    // The view filter's predicate is timed as the browse would use it; the expression compiled
    // alone is timed beside it for the evaluator's direct cost.
    const auto test = filter.predicate();
    const CompiledExpression expression = CompiledExpression::compile(QString::fromLatin1(kFilter), names);

    long long ours = 0, direct = 0, theirs = 0;
    const double tOurs = bestSeconds(
        [&] {
            long long n = 0;
            for (const Record &r : records)
                n += test(r);
            return n;
        },
        &ours);
    const double tDirect = bestSeconds(
        [&] {
            long long n = 0;
            for (const Record &r : records)
                n += expression.matches(r);
            return n;
        },
        &direct);

    // The evaluator's own cost, with the records in the cache: the first
    // 1,000 records tested 1,000 times over.
    long long hot = 0;
    // 1,000 passes over 1,000 records make a million tests, as in the full runs, so the ns/record
    // figures compare; this count is not checked.
    const double tHot = bestSeconds(
        [&] {
            long long n = 0;
            for (int pass = 0; pass < 1000; ++pass)
                for (int i = 0; i < 1000; ++i)
                    n += expression.matches(records[size_t(i)]);
            return n;
        },
        &hot);

    sqlite3_stmt *query = nullptr;
    check(sqlite3_prepare_v2(db, kWhere, -1, &query, nullptr), db, "prepare query");
    const double tSqlite = bestSeconds(
        [&] {
            // The reset lets the prepared count query run again on each pass.
            sqlite3_reset(query);
            check(sqlite3_step(query), db, "query");
            return (long long)sqlite3_column_int64(query, 0);
        },
        &theirs);
    sqlite3_finalize(query);
    sqlite3_close(db);

    std::printf("filter: %s\n", kFilter);
    report("view filter predicate", tOurs, ours);
    report("compiled expression", tDirect, direct);
    report("compiled expression, cached", tHot, hot);
    report("sqlite WHERE", tSqlite, theirs);
    // Only the predicate's and the direct expression's counts are compared with SQLite's.
    if (ours != theirs || direct != theirs) {
        std::fprintf(stderr, "match counts differ\n");
        return 1;
    }
    // The ratio uses the predicate's time, the path a browse takes.
    std::printf("RATIO eval_filter %.3f\n", tOurs / tSqlite);
    return 0;
}

// The other program's reader while one program writes a products file, in
// one run, the reader in a second process (as the two programs share a data
// path):
//   reader_wait_import  the longest time the reader is held out by the writer
//                       (count, the page at a locator, the last page, each
//                       retried once when the file stays busy) while N CSV
//                       rows (default 500,000) go through the import run,
//                       duplicate check on
//   reader_wait_bulk    the same while M products (default 1,000,000) are
//                       added in bulk-write mode
// Each prints the longest wait in seconds as "RATIO <case> <seconds>" (the
// target is at most 1 s): the time the reader's reads spent waiting for the
// writer's locks. It also prints the reads made and failed, the longest whole
// read (its wait and its own work: a count reads the whole file), per kind of
// read the longest, the mean and the longest wait, the same reads' longest
// times once the writer has ended (their own work at the final size, under
// the machine's load of the moment), the writer's longest single write (a
// write that commits a batch takes the batch's commit), and the resident
// memory of the writer before and after.
//
// Usage: reader_wait_bench [rows [products]]
// (or the variables READER_WAIT_ROWS and READER_WAIT_PRODUCTS; 0 skips a case)

#include "benchimport.h"
#include "benchsupport.h"
#include "portdesk/core/workfile.h"
#include "runtime/sqlitedb.h"
#include "runtime/storecursor.h"
#include "runtime/storetable.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>

namespace {

constexpr int PageRows = 40;

void setUpDataPath(const QString &folder)
{
    setStartupFolder(folder);
    setDataPath(folder + u'/');
    SetDataFileNames();
    DictionaryInit();
    WorkFileInit();
}

// One read, retried once when the file stays busy; false when both failed.
bool readWithRetry(const std::function<StoreError()> &read) { return read().ok() || read().ok(); }

constexpr int Kinds = 3; // count, locator page, last page

// The reader: count, the page at a locator and the last page, over and over
// until `stopFile` exists, then AloneRounds rounds more with the writer gone.
// Prints one line of numbers: reads, failed, the longest read and the
// longest wait (ms); per kind the longest read, the mean read and the longest
// wait; per kind the longest read of the rounds alone.
int runReader(const QString &folder, const QString &stopFile)
{
    constexpr int AloneRounds = 5;
    setUpDataPath(folder);
    const ImportDestination &dest = importDestination(ImportTarget::Products);
    StoreTable table(dest.def);
    for (int tries = 0; !table.open(dest.storedName(), dest.def->label, OpenMode::SharedRead).ok(); ++tries) {
        if (tries > 100)
            return 1;
        QThread::msleep(10);
    }
    std::printf("ready\n");
    std::fflush(stdout);
    qint64 reads = 0, failed = 0, longestNs = 0, longestWaitMs = 0;
    qint64 longestOf[Kinds] = {}, totalOf[Kinds] = {}, readsOf[Kinds] = {}, waitOf[Kinds] = {}, aloneOf[Kinds] = {};
    bool alone = false;
    QElapsedTimer clock;
    QList<Record> rows;
    Record at(dest.def);
    auto timed = [&](int kind, const std::function<StoreError()> &read) {
        const qint64 waitedBefore = SqliteDb::busyWaitedMs();
        clock.restart();
        if (!readWithRetry(read) && !alone)
            ++failed;
        const qint64 ns = clock.nsecsElapsed();
        const qint64 waitedMs = SqliteDb::busyWaitedMs() - waitedBefore;
        if (alone) {
            aloneOf[kind] = std::max(aloneOf[kind], ns);
            return;
        }
        ++reads;
        longestNs = std::max(longestNs, ns);
        longestWaitMs = std::max(longestWaitMs, waitedMs);
        longestOf[kind] = std::max(longestOf[kind], ns);
        waitOf[kind] = std::max(waitOf[kind], waitedMs);
        totalOf[kind] += ns;
        ++readsOf[kind];
    };
    int aloneRounds = 0;
    for (int round = 0; aloneRounds < AloneRounds; ++round) {
        if (alone)
            ++aloneRounds;
        else
            alone = QFile::exists(stopFile);
        timed(0, [&] { return table.records().error(); });
        timed(1, [&] {
            StoreCursor c(table, 0);
            at.clear();
            at.setText(0, QStringLiteral("Text %1").arg(round * 7919 % 100000));
            c.startAt(at, 1);
            rows.clear();
            c.readPage(StoreCursor::Forward, PageRows, rows);
            return c.error();
        });
        timed(2, [&] {
            StoreCursor c(table, 0);
            rows.clear();
            c.readPage(StoreCursor::Backward, PageRows, rows);
            return c.error();
        });
    }
    std::printf("%lld %lld %.1f %lld", reads, failed, longestNs / 1e6, longestWaitMs);
    for (int kind = 0; kind < Kinds; ++kind)
        std::printf(" %.1f %.1f %lld", longestOf[kind] / 1e6, totalOf[kind] / 1e6 / std::max<qint64>(1, readsOf[kind]),
                    waitOf[kind]);
    for (int kind = 0; kind < Kinds; ++kind)
        std::printf(" %.1f", aloneOf[kind] / 1e6);
    std::printf("\n");
    return 0;
}

// The reader in its own process, started and stopped around `write`.
struct ReaderResult
{
    qint64 reads = 0, failed = 0;
    double longestMs = -1, longestWaitMs = -1;
    double longestOfMs[Kinds] = {-1, -1, -1}; // count, locator page, last page
    double meanOfMs[Kinds] = {-1, -1, -1};
    double waitOfMs[Kinds] = {-1, -1, -1};
    double aloneOfMs[Kinds] = {-1, -1, -1}; // with the writer gone
};

ReaderResult withReader(const QString &folder, const std::function<void()> &write)
{
    const QString stop = QDir(folder).filePath(QStringLiteral("stop.reader"));
    QFile::remove(stop);
    QProcess reader;
    reader.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    reader.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--reader"), folder, stop});
    if (!reader.waitForReadyRead(30000)) {
        std::fprintf(stderr, "the reader did not start\n");
        return {};
    }
    reader.readLine();
    write();
    QFile(stop).open(QIODevice::WriteOnly);
    reader.waitForFinished(120000);
    const QList<QByteArray> words = reader.readAllStandardOutput().simplified().split(' ');
    ReaderResult r;
    if (words.size() < 4 + 4 * Kinds)
        return r;
    r.reads = words.at(0).toLongLong();
    r.failed = words.at(1).toLongLong();
    r.longestMs = words.at(2).toDouble();
    r.longestWaitMs = words.at(3).toDouble();
    for (int kind = 0; kind < Kinds; ++kind) {
        r.longestOfMs[kind] = words.at(4 + 3 * kind).toDouble();
        r.meanOfMs[kind] = words.at(5 + 3 * kind).toDouble();
        r.waitOfMs[kind] = words.at(6 + 3 * kind).toDouble();
        r.aloneOfMs[kind] = words.at(4 + 3 * Kinds + kind).toDouble();
    }
    return r;
}

void writeCsv(const QString &path, int rows)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write("Description,Price,Category,Memo\r\n");
    for (int r = 0; r < rows; ++r)
        f.write("Text " + QByteArray::number(r * 7) + "," + QByteArray::number(r % 1000) + ".25,Tools,\"A memo, row "
                + QByteArray::number(r) + "\"\r\n");
}

// A size from the command line, else from the variable `name`, else `given`.
int sizeFrom(const char *arg, const char *name, int given)
{
    if (arg)
        return atoi(arg);
    bool ok = false;
    const int n = qEnvironmentVariableIntValue(name, &ok);
    return ok ? n : given;
}

void report(const char *name, const ReaderResult &r, double writeMs, double longestWriteMs, long kbBefore, long kbAfter)
{
    std::printf("%s: written in %.0f ms, longest single write %.1f ms (-1: not timed); reader: %lld reads, %lld failed "
                "after the retry, longest wait %.0f ms, longest read %.1f ms; longest / mean / longest wait: count "
                "%.1f / %.1f / %.0f, locator page %.1f / %.1f / %.0f, last page %.1f / %.1f / %.0f ms; the same reads "
                "with the writer gone, longest: count %.1f, locator page %.1f, last page %.1f ms; resident memory %ld "
                "KiB before, %ld KiB after\n",
                name, writeMs, longestWriteMs, r.reads, r.failed, r.longestWaitMs, r.longestMs, r.longestOfMs[0],
                r.meanOfMs[0], r.waitOfMs[0], r.longestOfMs[1], r.meanOfMs[1], r.waitOfMs[1], r.longestOfMs[2],
                r.meanOfMs[2], r.waitOfMs[2], r.aloneOfMs[0], r.aloneOfMs[1], r.aloneOfMs[2], kbBefore, kbAfter);
    std::printf("RATIO %s %.3f\n", name, r.longestWaitMs / 1000.0);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc > 3 && QByteArray(argv[1]) == "--reader")
        return runReader(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    const int rows = sizeFrom(argc > 1 ? argv[1] : nullptr, "READER_WAIT_ROWS", 500000);
    const int products = sizeFrom(argc > 2 ? argv[2] : nullptr, "READER_WAIT_PRODUCTS", 1000000);
    QTemporaryDir dir;
    setUpDataPath(dir.path());
    const ImportDestination &dest = importDestination(ImportTarget::Products);
    const QString csv = QDir(dir.path()).filePath(QStringLiteral("products.csv"));
    writeCsv(csv, rows);
    require(StoreTable(dest.def).create(dest.storedName(), dest.def->label).ok(), "create");

    ImportJob job = productsImportJob(dest, dir.path(), csv);
    // The file's columns: description, price, category, memo.
    for (DestFieldRow &row : job.rows) {
        const DestFieldDef &f = dest.fields.at(row.seq - 1);
        if (f.cls == FieldClass::Memo)
            row.linkedSeq = 4;
        else if (f.cls != FieldClass::Date)
            row.linkedSeq = f.field == PRO::Description ? 1
                            : f.field == PRO::Price     ? 2
                            : f.field == PRO::PCategory ? 3
                                                        : 0;
    }
    std::atomic_bool cancel = false;
    long kbBefore = residentKb();
    double ms = 0;
    ImportOutcome out;
    if (rows > 0) {
        const ReaderResult imported = withReader(dir.path(), [&] {
            QElapsedTimer t;
            t.start();
            out = runImport(job, {}, cancel);
            ms = t.nsecsElapsed() / 1e6;
        });
        std::printf("import: %lld rows inserted, error \"%s\"\n", qint64(out.inserted), qPrintable(out.errorText));
        report("reader_wait_import", imported, ms, -1, kbBefore, residentKb());
    }

    if (products > 0) {
        kbBefore = residentKb();
        double longestWrite = 0;
        const ReaderResult bulk = withReader(dir.path(), [&] {
            QElapsedTimer t, one;
            t.start();
            StoreTable table(dest.def);
            require(table.open(dest.storedName(), dest.def->label).ok(), "open");
            require(table.beginBulkWrite().ok(), "beginBulkWrite");
            Record r(dest.def);
            for (qint64 i = 0; i < products; ++i) {
                r.clear();
                r.setRowId(0);
                r.setText(PRO::Description, QStringLiteral("Product %1").arg(i * 7919 % products));
                r.setText(PRO::Price, QStringLiteral("%1.25").arg(i % 1000));
                r.setText(PRO::PCategory, QStringLiteral("Tools"));
                one.start();
                require(table.insert(r).ok(), "insert");
                longestWrite = std::max(longestWrite, one.nsecsElapsed() / 1e6);
            }
            require(table.endBulkWrite().ok(), "endBulkWrite");
            ms = t.nsecsElapsed() / 1e6;
        });
        report("reader_wait_bulk", bulk, ms, longestWrite, kbBefore, residentKb());
    }
    WorkFileKill();
    DictionaryKill();
    return 0;
}

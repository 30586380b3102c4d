// Exports of 10,000 and of 100,000 products against outside tools
// converting the same records, in one run:
//   dbase_export_<n>  our dBase IV export with memos (every field tagged)
//                     against GDAL's ogr2ogr turning a CSV of the same
//                     records into a dBase file
//   csv_export_<n>    our comma-delimited export against the sqlite3 shell
//                     writing the same table with ".mode csv"
// Each case ends with a line "RATIO <case> <ours/reference>" (wall time);
// the dBase case also prints both sides' processor time, which a busy
// machine disturbs less. The resident memory is printed before and after.
//
// Usage: export_bench [records, default 10000 and 100000]

#include "benchsupport.h"
#include "dictionary/dictionary.h"
#include "portdesk/export/exportpass.h"
#include "runtime/storetable.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>

namespace {

double msOf(const std::function<void()> &f)
{
    QElapsedTimer t;
    t.start();
    f();
    return double(t.nsecsElapsed()) / 1e6;
}

bool runTool(const QString &program, const QStringList &args, const QByteArray &input = {})
{
    QProcess p;
    p.start(program, args);
    if (!input.isEmpty()) {
        p.write(input);
        p.closeWriteChannel();
    }
    if (!p.waitForFinished(-1) || p.exitCode() != 0) {
        std::fprintf(stderr, "%s failed: %s\n", qPrintable(program), p.readAllStandardError().constData());
        return false;
    }
    return true;
}

// One size: the products file made, both exports and both tools timed.
void measure(const QString &folder, int n)
{
    setDataPath(folder + u'/');
    SetDataFileNames();
    StoreTable products(&productsDef());
    if (!products.create(Glo_productsfile.get(), QStringLiteral("Products")).ok()
        || !products.open(Glo_productsfile.get(), QStringLiteral("Products")).ok())
        return;
    require(products.beginBulkWrite().ok(), "beginBulkWrite");
    Record r(&productsDef());
    for (int i = 0; i < n; ++i) {
        r.clear();
        r.setRowId(0);
        r.setText(PRO::Description, QStringLiteral("Product %1").arg(i));
        r.setText(PRO::Price, QString::number(i % 100000) + QStringLiteral(".25"));
        r.setText(PRO::PCategory, QStringLiteral("Tools"));
        r.setText(PRO::LLink, QStringLiteral("file:///catalogue/products/%1.html").arg(i));
        r.setText(PRO::MFG, QStringLiteral("Maker %1").arg(i % 500));
        r.setNumber(PRO::SRPDate, 80000 + i % 3000);
        r.setMemo(QStringLiteral("Memo of product %1, with a few words to carry.").arg(i));
        require(products.insert(r).ok(), "insert");
    }
    require(products.endBulkWrite().ok(), "endBulkWrite");
    require(products.close().ok(), "close");

    const QDir dir(folder);
    auto exportTo = [&](ExportFormat format, const QString &name) {
        ExportJob job;
        job.file = ExportFile::Products;
        job.format = format;
        job.target = dir.filePath(name);
        job.source = Glo_productsfile.get();
        job.tags = QList<bool>(48, true);
        job.dayType = QStringLiteral("mm/dd/yyyy");
        ExportPass pass(job);
        Result<void, ExportError> outcome = pass.create();
        if (outcome) {
            const Result<ExportPass::Outcome, ExportError> ran = pass.run();
            if (!ran)
                outcome = ran.error();
            else if (*ran == ExportPass::Outcome::Completed)
                outcome = pass.commit();
            else
                outcome = ExportError{ExportError::Kind::ReadError, {}, QStringLiteral("no records")};
        }
        if (!outcome)
            std::fprintf(stderr, "export failed: %s\n", qPrintable(outcome.text));
    };

    double cpu = cpuSeconds();
    const double ourDbase = msOf([&] { exportTo(ExportFormat::DBase4, QStringLiteral("ours.dbf")); });
    const double ourDbaseCpu = (cpuSeconds() - cpu) * 1000;
    const double ourCsv = msOf([&] { exportTo(ExportFormat::Comma, QStringLiteral("ours.csv")); });
    const QString dbFile = StoreTable::resolvedPath(Glo_productsfile.get());
    const double sqliteCsv = msOf([&] {
        runTool(QStringLiteral("sqlite3"),
                {QStringLiteral("-csv"), dbFile, QStringLiteral("SELECT * FROM \"Products\";")});
    });
    QDir().mkpath(dir.filePath(QStringLiteral("ogr")));
    cpu = childCpuSeconds();
    const double ogr = msOf([&] {
        runTool(QStringLiteral("ogr2ogr"),
                {QStringLiteral("-f"), QStringLiteral("ESRI Shapefile"), dir.filePath(QStringLiteral("ogr/ref.dbf")),
                 dir.filePath(QStringLiteral("ours.csv"))});
    });
    const double ogrCpu = (childCpuSeconds() - cpu) * 1000;
    std::printf("records %d\n", n);
    std::printf("dbase_export processor time ours %.0f ms, ogr2ogr %.0f ms (%.3f)\n", ourDbaseCpu, ogrCpu,
                ourDbaseCpu / ogrCpu);
    std::printf("dbase_export ours %.0f ms, ogr2ogr %.0f ms\n", ourDbase, ogr);
    std::printf("csv_export ours %.0f ms, sqlite3 %.0f ms\n", ourCsv, sqliteCsv);
    std::printf("RATIO dbase_export_%d %.3f\n", n, ourDbase / ogr);
    std::printf("RATIO csv_export_%d %.3f\n", n, ourCsv / sqliteCsv);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QList<int> sizes = argc > 1 ? QList<int>{std::atoi(argv[1])} : QList<int>{10000, 100000};
    QTemporaryDir dir;
    setStartupFolder(dir.path());
    setDataPath(dir.path() + u'/');
    DictionaryInit();
    const long kbBefore = residentKb();
    for (int n : sizes) {
        const QString folder = dir.filePath(QString::number(n));
        QDir().mkpath(folder);
        measure(folder, n);
    }
    std::printf("resident memory %ld KiB before, %ld KiB after\n", kbBefore, residentKb());
    DictionaryKill();
    return 0;
}

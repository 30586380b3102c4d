// The comma-separated import of the import/export program against the
// sqlite3 shell's ".import" of the same file into a plain table, in one run:
//   csv_import  a products file of N rows (default 100,000), every column of
//               the record and the memo linked, duplicate checking on (every
//               record added), committed in batches on the calling thread
// Prints both times, the peak memory of this process before and after the
// run, and "RATIO csv_import <ours/sqlite3>".
//
// With "utf8" as the third argument the text columns hold letters beyond
// ASCII in UTF-8 ("Crème brûlée 12 kΩ"), which the import reads as UTF-8.
//
// Usage: csv_import_bench [rows [records per transaction [utf8]]]

#include "benchimport.h"
#include "benchsupport.h"
#include "portdesk/core/workfile.h"
#include "runtime/storetable.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <sys/resource.h>

namespace {

long peakKb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

// Processor time (user + system) in ms of this process or of its children.
double cpuMs(int who)
{
    rusage u{};
    getrusage(who, &u);
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

void writeCsv(const QString &path, int rows, const ImportDestination &dest, bool utf8)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    QByteArray header;
    for (int c = 0; c < dest.fields.size(); ++c)
        header += (c ? "," : "") + dest.fields.at(c).desc.toLatin1();
    f.write(header + "\r\n");
    for (int r = 0; r < rows; ++r) {
        QByteArray line;
        for (int c = 0; c < dest.fields.size(); ++c) {
            if (c)
                line += ',';
            switch (dest.fields.at(c).cls) {
            case FieldClass::Number: line += QByteArray::number(r % 1000) + ".25"; break;
            case FieldClass::Date: line += "12/25/99"; break;
            case FieldClass::Memo: line += "\"A memo, with a comma, for row " + QByteArray::number(r) + "\""; break;
            case FieldClass::Text: {
                const int width = dest.def->fields.at(dest.fields.at(c).field).size;
                const QByteArray text = (utf8 ? QByteArray("Cr\xC3\xA8me br\xC3\xBBl\xC3\xA9"
                                                           "e k\xCE\xA9 ")
                                              : QByteArray("Text "))
                                        + QByteArray::number(r * 7 + c);
                // Cut between whole characters.
                line += QString::fromUtf8(text).left(width).toUtf8();
                break;
            }
            }
        }
        f.write(line + "\r\n");
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int rows = argc > 1 ? atoi(argv[1]) : 100000;
    QTemporaryDir dir;
    setStartupFolder(dir.path());
    setDataPath(dir.path() + u'/');
    SetDataFileNames();
    DictionaryInit();
    WorkFileInit();
    const ImportDestination &dest = importDestination(ImportTarget::Products);
    const QString csv = QDir(dir.path()).filePath(QStringLiteral("products.csv"));
    writeCsv(csv, rows, dest, argc > 3 && qstrcmp(argv[3], "utf8") == 0);
    require(StoreTable(dest.def).create(dest.storedName(), dest.def->label).ok(), "create");

    ImportJob job = productsImportJob(dest, dir.path(), csv);
    for (DestFieldRow &row : job.rows)
        row.linkedSeq = row.seq;
    if (argc > 2 && atoi(argv[2]) > 0)
        job.batchSize = atoi(argv[2]);
    const long before = peakKb();
    std::atomic_bool cancel = false;
    QElapsedTimer t;
    const double cpuBefore = cpuMs(RUSAGE_SELF);
    t.start();
    const ImportOutcome out = runImport(job, {}, cancel);
    const double ours = t.nsecsElapsed() / 1e6;
    const double oursCpu = cpuMs(RUSAGE_SELF) - cpuBefore;
    const long after = peakKb();

    t.restart();
    QProcess sqlite;
    sqlite.start(QStringLiteral("sqlite3"),
                 {QDir(dir.path()).filePath(QStringLiteral("plain.db")), QStringLiteral(".mode csv"),
                  QStringLiteral(".import ") + csv + QStringLiteral(" products")});
    sqlite.waitForFinished(-1);
    const double theirs = t.nsecsElapsed() / 1e6;
    const double theirsCpu = cpuMs(RUSAGE_CHILDREN);

    std::printf("rows %d (%d per transaction), inserted %lld, error \"%s\"\n", rows, job.batchSize,
                qint64(out.inserted), qPrintable(out.errorText));
    std::printf("ours %.0f ms, sqlite3 .import %.0f ms\n", ours, theirs);
    std::printf("processor time: ours %.0f ms, sqlite3 %.0f ms\n", oursCpu, theirsCpu);
    std::printf("peak memory %ld kB before the run, %ld kB after\n", before, after);
    std::printf("RATIO csv_import %.2f\n", ours / theirs);
    WorkFileKill();
    DictionaryKill();
    return 0;
}

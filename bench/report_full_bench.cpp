// The main program's full-description report of N products (default 10,000)
// run through its window as the frame runs it, against reading the same
// records with plain SQLite and writing the same texts to a text file, in
// one run:
//   report_full  ours: from the first record read to the last page image
//                written (Query Options answered "Do Not Apply a Query",
//                destination Preview; the clock stops when the pages are
//                handed to the preview manager) / plain SQLite + text file
// Prints the pages per second, the resident memory before and after the run,
// and the longest gap between two turns of the event loop during the run (a
// zero-time timer counts the turns) as "RATIO report_full_gap <ms / 50>": the
// frame must never freeze, the target is 1 or less.
//
// Usage: report_full_bench [products]
// With GAPS set in the environment, every gap over 45 ms is printed with its
// time, and the times of the first steps (Query Options, destination, first
// pages).

#include "appkit/querytexts.h"
#include "benchsupport.h"
#include "dictionary/dictionary.h"
#include "framework/globalprinter.h"
#include "framework/procedurewindow.h"
#include "framework/windowhost.h"
#include "querykit/querykit.h"
#include "runtime/inifile.h"
#include "runtime/messageservice.h"
#include "runtime/storetable.h"
#include "runtime/wmf.h"
#include "varmain/reports/reportpreview.h"
#include "varmain/reports/reportrun.h"
#include "varmain/reports/reports.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMainWindow>
#include <QMdiArea>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <sqlite3.h>

namespace {

// Messages are counted, never shown: a benchmark must not wait on a dialog.
class CountingMessages : public MessageService
{
public:
    int shown = 0;

protected:
    MessageAnswer askMessage(const MessageRequest &request) override
    {
        ++shown;
        return request.defaultButton;
    }
};

void addProducts(int count)
{
    StoreTable t(&productsDef());
    require(t.create(Glo_productsfile.get(), QStringLiteral("Products")).ok(), "create");
    require(t.open(Glo_productsfile.get(), QStringLiteral("Products")).ok(), "open");
    require(t.beginBulkWrite().ok(), "beginBulkWrite");
    Record r(&productsDef());
    for (int i = 0; i < count; ++i) {
        r.clear();
        r.setRowId(0);
        const QString n = QString::number((i * 7919) % count);
        r.setText(PRO::Description, QStringLiteral("Product ") + n);
        r.setText(PRO::PCategory, QStringLiteral("Category %1").arg(i % 40));
        r.setText(PRO::Price, QStringLiteral("%1.25").arg(i % 1000));
        r.setText(PRO::Cost, QStringLiteral("%1.10").arg(i % 700));
        r.setText(PRO::MFG, QStringLiteral("Maker ") + n);
        r.setText(PRO::ExtendDesc, QStringLiteral("Extended description of product ") + n);
        r.setText(PRO::SerialN, QStringLiteral("SN-") + n);
        r.setText(PRO::Store1, QStringLiteral("Shop ") + n);
        r.setText(PRO::Price2, QStringLiteral("%1.50").arg(i % 300));
        r.setText(PRO::LLink, QStringLiteral("pages/product") + n + QStringLiteral(".html"));
        r.setText(PRO::PDFLink, QStringLiteral("manuals/product") + n + QStringLiteral(".pdf"));
        r.setMemo(QStringLiteral("Product %1 comes with a memo that runs over several lines of its box, as "
                                 "product notes do: where it was bought and what to watch. ")
                      .arg(n)
                      .repeated(2));
        require(t.insert(r).ok(), "insert");
    }
    require(t.endBulkWrite().ok(), "endBulkWrite");
}

// The plain reference: every product in name order read with the SQLite C
// interface, each value and each of the page's fixed texts written as a
// line of a text file.
double plainRun(const QString &dbPath, const QString &outPath, const QStringList &fixedTexts)
{
    QElapsedTimer t;
    t.start();
    sqlite3 *db = nullptr;
    sqlite3_open_v2(dbPath.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *s = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT * FROM \"Products\" ORDER BY \"Description\"", -1, &s, nullptr) != SQLITE_OK) {
        std::printf("plain read failed: %s\n", sqlite3_errmsg(db));
        sqlite3_close(db);
        return 0;
    }
    QFile out(outPath);
    out.open(QIODevice::WriteOnly);
    const QByteArray fixed = fixedTexts.join(u'\n').toUtf8() + '\n';
    QByteArray page;
    while (sqlite3_step(s) == SQLITE_ROW) {
        page.clear();
        for (int c = 0; c < sqlite3_column_count(s); ++c) {
            page += reinterpret_cast<const char *>(sqlite3_column_text(s, c));
            page += '\n';
        }
        page += fixed;
        page += '\f';
        out.write(page);
    }
    sqlite3_finalize(s);
    sqlite3_close(db);
    out.close();
    return t.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    runHeadlessUnlessAsked();
    QApplication app(argc, argv);
    const int count = argc > 1 ? atoi(argv[1]) : 10000;
    QTemporaryDir dir;
    CountingMessages errors;
    setMessages(&errors);
    setStartupFolder(dir.path());
    QDir(dir.path()).mkpath(QStringLiteral("data"));
    setDataPath(dir.filePath(QStringLiteral("data")) + u'/');
    DictionaryInit();
    SetDataFileNames();
    SetQueryWizardTexts();
    KV_SETQWFILEPATHS(std::nullopt, [] { return dataPath(); });
    addProducts(count);

    // The printer is set up once per process, on its first use: the print
    // support loads and asks the print system for its printers. That is
    // timed on its own here, before the run, so that the run's figures are
    // those of every report.
    QElapsedTimer printerClock;
    printerClock.start();
    GlobalPrinter::instance().snapshot();
    const double printerMs = printerClock.nsecsElapsed() / 1e6;

    QMainWindow frame;
    auto *area = new QMdiArea;
    frame.setCentralWidget(area);
    frame.resize(1000, 700);
    WindowHost host(area);
    host.setIniFile(IniFile(dir.filePath(QStringLiteral("vrnhscrv.ini"))));
    frame.show();

    // The turns of the event loop while the report runs.
    QElapsedTimer clock, sinceTurn;
    qint64 longestGap = 0, longestFlowingGap = 0;
    bool flowing = false; // the records are read and printed
    bool running = false;
    QTimer turns;
    turns.setInterval(0);
    QObject::connect(&turns, &QTimer::timeout, [&] {
        if (running) {
            longestGap = std::max(longestGap, sinceTurn.nsecsElapsed());
            if (flowing)
                longestFlowingGap = std::max(longestFlowingGap, sinceTurn.nsecsElapsed());
            if (sinceTurn.nsecsElapsed() > 45000000 && qEnvironmentVariableIsSet("GAPS"))
                std::printf("gap %.1f ms at %.0f ms\n", sinceTurn.nsecsElapsed() / 1e6, clock.nsecsElapsed() / 1e6);
        }
        sinceTurn.restart();
    });

    double ours = 0;
    QStringList firstPages[2];
    qsizetype pages = 0;
    ReportPreviewManager manager;
    manager.destination
        = [&](ProcedureWindow *, QStringList &, ReportPreviewSettings &, std::function<void(int)> then) {
              if (qEnvironmentVariableIsSet("GAPS"))
                  std::printf("destination asked at %.0f ms\n", clock.nsecsElapsed() / 1e6);
              QTimer::singleShot(0, [then, &flowing] {
                  flowing = true;
                  then(ReportDestination::Preview);
              });
          };
    manager.reportPreview = [&](ProcedureWindow *, QStringList &list, ReportPreviewSettings &, const Report *,
                                std::function<void(int)> then) {
        ours = clock.nsecsElapsed() / 1e6;
        running = flowing = false;
        pages = list.size();
        for (int p = 0; p < 2 && p < list.size(); ++p)
            for (const Wmf::Text &t : Wmf::texts(Wmf::readFile(list.at(p))))
                firstPages[p] << t.text;
        QTimer::singleShot(0, [then] { then(2); });
    };
    manager.cleanupFiles = [](QStringList &list) {
        for (const QString &p : list)
            QFile::remove(p);
        list.clear();
    };
    installReportPreviewManager(manager);

    // Query Options is answered as soon as it asks; the clock starts then.
    QTimer answer;
    answer.setInterval(5);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        for (ProcedureWindow *w : host.windows()) {
            if (w->procedureName() != u"KV_QWPREACTION" || w->isClosed())
                continue;
            for (QAbstractButton *b : w->findChildren<QAbstractButton *>()) {
                if (b->accessibleName() == u"Do Not Apply a Query" && b->isVisibleTo(w)) {
                    answer.stop();
                    clock.start();
                    sinceTurn.start();
                    running = true;
                    b->click();
                    if (qEnvironmentVariableIsSet("GAPS"))
                        std::printf("Query Options answered and closed in %.0f ms\n", clock.nsecsElapsed() / 1e6);
                    return;
                }
            }
        }
    });

    int outcome = -1;
    const long kbBefore = residentKb();
    auto *run = qobject_cast<ReportRun *>(RPTFullDescProduct());
    int pageCount = 0;
    run->layout().onPage = [&](const QString &) {
        if (qEnvironmentVariableIsSet("GAPS") && ++pageCount <= 3)
            std::printf("page %d at %.0f ms\n", pageCount, clock.nsecsElapsed() / 1e6);
    };
    host.start(run);
    QObject::connect(run, &QObject::destroyed, &app, [&] { QTimer::singleShot(0, &app, &QCoreApplication::quit); });
    answer.start();
    turns.start();
    QTimer::singleShot(0, [&] {
        if (run->isClosed())
            app.quit();
    });
    app.exec();
    outcome = pages > 0 ? 2 : 0;

    // The texts every page has: those on both of the first two pages.
    QStringList fixedTexts;
    const QSet<QString> second(firstPages[1].begin(), firstPages[1].end());
    for (const QString &t : firstPages[0])
        if (second.contains(t))
            fixedTexts << t;
    const double plain = plainRun(StoreTable::resolvedPath(Glo_productsfile.get()),
                                  dir.filePath(QStringLiteral("plain.txt")), fixedTexts);

    std::printf("products %d, pages %lld, outcome %d, messages %d\n", count, qint64(pages), outcome, errors.shown);
    std::printf("ours %.0f ms (%.1f pages per second), plain SQLite + text file %.0f ms\n", ours,
                ours > 0 ? pages / (ours / 1000.0) : 0.0, plain);
    std::printf("first use of the printer in the process (before the run): %.0f ms\n", printerMs);
    std::printf("longest gap between event-loop turns during the run: %.1f ms (%.1f ms while the records "
                "flow, after the destination question)\n",
                longestGap / 1e6, longestFlowingGap / 1e6);
    std::printf("resident memory %ld KiB before the run, %ld KiB after\n", kbBefore, residentKb());
    std::printf("RATIO report_full %.2f\n", plain > 0 ? ours / plain : 0.0);
    std::printf("RATIO report_full_gap %.3f\n", longestGap / 1e6 / 50.0);
    DictionaryKill();
    return pages == count ? 0 : 1;
}

// The report archive through pvmain's exports, as a host that switches the
// archive on would call them: archiving, retrieval and printing of the
// retrieved pages, removal, import with its cross-reference log, and the
// failures that must leave the archive as it was.

#include "pvarch/pvarch.h"
#include "pvmain/pvmain.h"
#include "pvprint/pvprint.h"

#include "dialogscript.h"
#include "framework/globalprinter.h"
#include "pageimages.h"
#include "progresswindows.h"
#include "pvbase/archivefile.h"
#include "runtime/sqlitedb.h"
#include "runtime/wmf.h"
#include "runtime/writefailure.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Runs pdftotext on the PDF with "-" as output so the text arrives on standard output, then
// collects the number after every PAGE marker in the order the text shows them, joined by single
// spaces. A PDF whose pages carry PAGE1, PAGE2 and PAGE3 in that order gives "1 2 3". If pdftotext
// is absent or produces nothing, the result is an empty string.
QString pdfOrder(const QString &pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    p.waitForFinished(60000);
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    QStringList found;
    auto it = QRegularExpression(QStringLiteral("PAGE(\\d+)")).globalMatch(text);
    while (it.hasNext())
        found << it.next().captured(1);
    return found.join(' ');
}

// SHA-256 of the file's whole content, used to prove that a failing call left the archive byte for
// byte as it was. Returns an empty array when the file cannot be opened.
QByteArray fileHash(const QString &name)
{
    QFile f(name);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// Builds the numbers from..to inclusive in the same space-joined form that pdfOrder returns;
// sequence(1, 3) is "1 2 3", and from greater than to gives an empty string.
QString sequence(int from, int to)
{
    QStringList s;
    for (int k = from; k <= to; ++k)
        s << QString::number(k);
    return s.join(' ');
}

// Runs the archive's writes as a user who may not write the archive file
// (root may write any file, so it takes another user's rights for a moment).
class NotTheOwner
{
public:
    // Both chmod calls come before any change of user, while the process can still change modes.
    // Mode 0444 refuses writes by owner, group and others alike. Only a root process switches, to
    // user 65534, after opening the archive's folder to 0777 and its parent to 0755, so that user
    // can still reach the folder and create files in it.
    explicit NotTheOwner(const QString &file)
    {
        ::chmod(QFile::encodeName(file).constData(), 0444);
        // The lock beside it stays usable: the file itself refuses writes.
        ::chmod(QFile::encodeName(file + QStringLiteral(".lck")).constData(), 0666);
        if (::geteuid() == 0) {
            const QFileInfo folder(QFileInfo(file).absolutePath());
            ::chmod(QFile::encodeName(folder.absoluteFilePath()).constData(), 0777);
            ::chmod(QFile::encodeName(folder.absolutePath()).constData(), 0755);
            // Records whether the switch took effect, so the destructor only gives back root
            // rights that were actually given up.
            m_switched = ::seteuid(65534) == 0;
        }
    }
    // Restores effective user 0 when the object leaves scope, which limits the other user's rights
    // to the block that holds it. The file's mode is not restored here: the failure test sets it
    // back to 0644 itself before it checks the archive.
    ~NotTheOwner()
    {
        if (m_switched)
            (void)::seteuid(0);
    }

private:
    bool m_switched = false;
};

} // namespace

// One QTemporaryDir serves every test of the object, so each test works in a folder with its own
// name, often taken from the data tag, and archives never collide across tests or rows.
class TestArchive : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup() { WAIT_FOR_PROGRESS_WINDOWS_CLOSED(); }
    void archiveRetrieveAndPrint();
    void archivingAgainKeepsOneReportRow_data();
    void archivingAgainKeepsOneReportRow();
    void deleteLeavesNoRowsOfTheRun();
    void importWritesCrossReference();
    void importIntoItselfIsRefused();
    void importLogThatCannotBeWrittenIsReported_data();
    void importLogThatCannotBeWrittenIsReported();
    void failuresLeaveTheArchiveAsItWas_data();
    void failuresLeaveTheArchiveAsItWas();
    void loadPropertiesAndStoredSettings();
    void retrievedPagesPrintWithStoredSettings_data();
    void retrievedPagesPrintWithStoredSettings();

private:
    PreviewPageQueue makePages(int n, const QString &tag);
    qint32 archive(const QString &folder, const PreviewPageQueue &pages, const QString &report,
                   const QString &description, quint8 replace = 0, bool landscape = false);
    QTemporaryDir m_dir;
};

// Print-to-file is switched off before each test because retrievedPagesPrintWithStoredSettings
// switches it on for the global printer.
void TestArchive::init() { GlobalPrinter::instance().setPrintToFile(false); }

// The tag becomes the file-name prefix of the written images, which keeps page sets apart when one
// test makes several, as the import test does with H, A, B and C.
PreviewPageQueue TestArchive::makePages(int n, const QString &tag)
{
    PreviewPageQueue q;
    q.files = writePageImages(m_dir.path(), n, {.prefix = tag});
    return q;
}

// Every run archived through this helper stores PVGOPTIONS4 0x80, the search string "PageNumber##"
// and a two-up width of 8500 in the report row; archivingAgainKeepsOneReportRow and
// loadPropertiesAndStoredSettings read these values back. Returns the new run's header ID, or the
// 0 that the failure cases expect.
qint32 TestArchive::archive(const QString &folder, const PreviewPageQueue &pages, const QString &report,
                            const QString &description, quint8 replace, bool landscape)
{
    PreviewParameterGroup g;
    g.PVGOPTIONS4 = 0x80;
    g.PVGSTRINGTEXT = QStringLiteral("PageNumber##");
    g.PVGUPWIDTH2 = 8500;
    // The printer's orientation is set only for this call and put back to portrait afterwards, so
    // a landscape run never leaks into a later archive or print.
    GlobalPrinter::instance().setLandscape(landscape);
    // A copy is passed so that the caller's const queue stays untouched whatever the call does
    // with its queue argument.
    PreviewPageQueue q = pages;
    const qint32 id = QVR_ARCHIVE(q, report, description, QStringLiteral("Comments on ") + description,
                                  QStringLiteral("reports"), folder, 0, replace, 0, g, nullptr);
    GlobalPrinter::instance().setLandscape(false);
    return id;
}

// Archives 20 pages as the first run of a new archive, so its ID is 1. The run is retrieved into a
// queue that already holds one entry, and the retrieved files must be new files with the same
// bytes as the originals. They are then printed to a PDF in forward order, and finally the cleanup
// call deletes them.
void TestArchive::archiveRetrieveAndPrint()
{
    DialogScript script;
    const QString folder = m_dir.filePath(QStringLiteral("first"));
    QDir().mkpath(folder);
    const PreviewPageQueue pages = makePages(20, QString());
    const qint32 id = archive(folder, pages, QStringLiteral("RPTVendors"), QStringLiteral("Monthly"));
    QCOMPARE(id, 1);
    // The queue's page files are left as they were.
    for (const QString &f : pages.files)
        QVERIFY(QFile::exists(f));

    PreviewPageQueue retrieved;
    retrieved.append(QStringLiteral("/already/there.wmf"));
    // Retrieval appends to the queue: it returns the 20 pages it added, and the earlier entry
    // stays first, giving 21 entries.
    QCOMPARE(QVR_RETRIEVE(retrieved, QStringLiteral("reports"), folder, id, nullptr, 1), 20);
    QCOMPARE(retrieved.size(), 21);
    // Dropping the earlier entry aligns index k of the retrieved files with index k of the
    // archived ones.
    retrieved.files.removeFirst();
    for (int k = 0; k < 20; ++k) {
        QVERIFY(retrieved.files.at(k) != pages.files.at(k));
        QCOMPARE(fileHash(retrieved.files.at(k)), fileHash(pages.files.at(k)));
    }

    PreviewSession s;
    s.global.copies = 1;
    // Four pages per group over 20 pages means five groups, and forward order must still put PAGE1
    // to PAGE20 in sequence in the PDF.
    s.global.pagesPerGroup = 4;
    s.global.groupsPerTick = 1;
    s.internal.forwardOrder = 1;
    s.internal.printToFile = 1;
    const QString pdf = m_dir.filePath(QStringLiteral("retrieved.pdf"));
    s.internal.outputFile = pdf;
    QCOMPARE(QVR_PRINTALL(s, retrieved, 0), quint8(1));
    QCOMPARE(pdfOrder(pdf), sequence(1, 20));

    // The names are copied first because QVR_CLEANUPFILES is given the queue itself, and the loop
    // still needs them afterwards to check each file is gone.
    const QStringList files = retrieved.files;
    QVR_CLEANUPFILES(retrieved);
    for (const QString &f : files)
        QVERIFY(!QFile::exists(f));

    // Neither a header ID nor an ID list: nothing happens.
    PreviewPageQueue none;
    QCOMPARE(QVR_RETRIEVE(none, QStringLiteral("reports"), folder, std::nullopt, nullptr, 1), 0);
    QVERIFY(none.isEmpty());
    VERIFY_SCRIPT(script);
}

// The first two runs take IDs 1 and 2, and the third run either adds ID 3 or replaces a run.
void TestArchive::archivingAgainKeepsOneReportRow_data()
{
    QTest::addColumn<int>("replace");
    QTest::addColumn<int>("id");
    QTest::addColumn<QList<int>>("runs");
    QTest::newRow("added") << 0 << 3 << QList<int>{1, 2, 3};
    // The replaced run's ID is the highest no longer, so the new run takes it.
    QTest::newRow("replaced") << 1 << 2 << QList<int>{1, 2};
}

// However many runs a report gets, it keeps one row with ID 1, its first run's orientation "P"
// although the third run was landscape, and the stored search string. The headers, walked in
// ID-key order, must match the row's list of run IDs. Pages total 2+4=6 when replacing, 2+3+4=9
// when adding.
void TestArchive::archivingAgainKeepsOneReportRow()
{
    QFETCH(int, replace);
    QFETCH(int, id);
    QFETCH(QList<int>, runs);
    DialogScript script;
    const QString folder = m_dir.filePath(QStringLiteral("again-") + QTest::currentDataTag());
    QDir().mkpath(folder);
    QCOMPARE(archive(folder, makePages(2, QString()), QStringLiteral("RPTList"), QStringLiteral("Daily")), 1);
    QCOMPARE(archive(folder, makePages(3, QString()), QStringLiteral("RPTList"), QStringLiteral("Weekly")), 2);
    // A later landscape run: the report keeps the orientation of its first.
    QCOMPARE(archive(folder, makePages(4, QString()), QStringLiteral("RPTList"), QStringLiteral("Weekly"),
                     quint8(replace), true),
             id);

    ArchiveFile file;
    QVERIFY(file.open(ArchiveFile::storedName(folder, QStringLiteral("reports")), false).ok());
    QCOMPARE(file.reports().records().valueOr(-1), qint64(1));
    Record report;
    QVERIFY(file.findReport(QStringLiteral("RPTList"), report).ok());
    QCOMPARE(report.number(ArchiveReports::ID), qint64(1));
    QCOMPARE(report.text(ArchiveReports::ORIENTATION), QStringLiteral("P"));
    QCOMPARE(report.text(ArchiveReports::RENSEARCHSTRING), QStringLiteral("PageNumber##"));
    QList<int> found;
    StoreCursor c(file.headers(), ArchiveHeaders::IDKey);
    Record h;
    while (c.next(h))
        found << int(h.number(ArchiveHeaders::ID));
    QCOMPARE(found, runs);
    QCOMPARE(file.pageCount(), qint64(replace ? 2 + 4 : 2 + 3 + 4));
    Record newest;
    // Asking with "weekly" still finds the run described as "Weekly", so the newest-run lookup
    // ignores case; it must be the third run, with its 4 pages.
    QVERIFY(file.newestRun(1, QStringLiteral("weekly"), newest).ok());
    QCOMPARE(newest.number(ArchiveHeaders::ID), qint64(id));
    QCOMPARE(newest.number(ArchiveHeaders::TOTALPAGES), qint64(4));
    VERIFY_SCRIPT(script);
}

// Two runs of 12 and 3 pages. Deleting run 1 succeeds once; a second delete of the same ID and a
// delete of ID 0 both return 0. Afterwards no header or page of run 1 remains, while run 2 and its
// 3 pages do.
void TestArchive::deleteLeavesNoRowsOfTheRun()
{
    DialogScript script;
    const QString folder = m_dir.filePath(QStringLiteral("delete"));
    QDir().mkpath(folder);
    QCOMPARE(archive(folder, makePages(12, QString()), QStringLiteral("RPTDel"), QStringLiteral("One")), 1);
    QCOMPARE(archive(folder, makePages(3, QString()), QStringLiteral("RPTDel"), QStringLiteral("Two")), 2);

    QCOMPARE(QVR_DELARCHIVE(QStringLiteral("reports"), folder, 1, 1), quint8(1));
    QCOMPARE(QVR_DELARCHIVE(QStringLiteral("reports"), folder, 1, 0), quint8(0)); // gone already
    QCOMPARE(QVR_DELARCHIVE(QStringLiteral("reports"), folder, 0, 0), quint8(0));

    ArchiveFile file;
    QVERIFY(file.open(ArchiveFile::storedName(folder, QStringLiteral("reports")), false).ok());
    Record h;
    QCOMPARE(file.findHeader(1, h).code, int(StoreCode::RecordNotFound));
    QCOMPARE(file.pageCount(1), qint64(0));
    QVERIFY(file.findHeader(2, h).ok());
    QCOMPARE(file.pageCount(), qint64(3));
    VERIFY_SCRIPT(script);
}

// The archive in use holds RPTShared as report 1 with run 1. The other archive holds RPTOwn as
// report 1, and RPTShared with runs 2 and 3, whose pages are removed before the import.
void TestArchive::importWritesCrossReference()
{
    DialogScript script;
    const QString here = m_dir.filePath(QStringLiteral("import-here"));
    const QString there = m_dir.filePath(QStringLiteral("import-there"));
    QDir().mkpath(here);
    QDir().mkpath(there);
    // The archive in use: one report with one run.
    QCOMPARE(archive(here, makePages(2, QStringLiteral("H")), QStringLiteral("RPTShared"), QStringLiteral("Old")), 1);
    // The other archive: a report of its own, the shared one, and a run
    // without pages, which is not copied.
    QCOMPARE(archive(there, makePages(1, QStringLiteral("A")), QStringLiteral("RPTOwn"), QStringLiteral("Own")), 1);
    QCOMPARE(archive(there, makePages(3, QStringLiteral("B")), QStringLiteral("RPTShared"), QStringLiteral("New")), 2);
    QCOMPARE(archive(there, makePages(1, QStringLiteral("C")), QStringLiteral("RPTShared"), QStringLiteral("Bare")), 3);
    {
        ArchiveFile other;
        QVERIFY(other.open(ArchiveFile::storedName(there, QStringLiteral("reports")), false).ok());
        // Removing the pages inside a committed transaction leaves run 3 as a header with no
        // pages, the case the import must skip.
        StoreTransaction tx(other.headers(), 1000);
        QVERIFY(other.deletePages(3).ok());
        QVERIFY(tx.commit().ok());
    }

    // A stale log is written first so that the exact comparison below also proves the import
    // replaces an existing log rather than appending to it.
    const QString log = m_dir.filePath(QStringLiteral("import.log"));
    QFile stale(log);
    QVERIFY(stale.open(QIODevice::WriteOnly));
    stale.write("left over from before\r\n");
    stale.close();
    QCOMPARE(QVR_IMPORTARCHIVE(ArchiveFile::storedName(there, QStringLiteral("reports")), QStringLiteral("reports"),
                               here, log, 0),
             quint8(1));
    QFile read(log);
    QVERIFY(read.open(QIODevice::ReadOnly));
    // Each line maps an ID in the other archive to the ID it got here, as 8-digit zero-padded
    // numbers ending in CRLF. RPTOwn, report 1 there, becomes report 2 here; runs 1 and 2 become
    // runs 3 and 2; the pageless run 3 has no line. No report line is logged for the RPTShared
    // report, which already existed here.
    QCOMPARE(read.readAll(), QByteArray("R 00000001 00000002\r\n"
                                        "H 00000001 00000002\r\n"
                                        "H 00000002 00000003\r\n"));

    // The copied run's pages come back whole and in order.
    const QList<qint32> ids{3};
    PreviewPageQueue pages;
    // Retrieval by an ID list instead of a header ID: run 3 here is the copied run built from the
    // three B pages.
    QCOMPARE(QVR_RETRIEVE(pages, QStringLiteral("reports"), here, std::nullopt, &ids, 1), 3);
    PreviewSession s;
    s.global.copies = 1;
    s.global.pagesPerGroup = 4;
    s.global.groupsPerTick = 1;
    s.internal.forwardOrder = 1;
    s.internal.printToFile = 1;
    const QString pdf = m_dir.filePath(QStringLiteral("imported.pdf"));
    s.internal.outputFile = pdf;
    QCOMPARE(QVR_PRINTALL(s, pages, 0), quint8(1));
    QCOMPARE(pdfOrder(pdf), QStringLiteral("1 2 3"));
    QVR_CLEANUPFILES(pages);
    VERIFY_SCRIPT(script);
}

// Importing an archive into itself must be refused with an "Archive Import" message, return 0 and
// leave the file's bytes unchanged.
void TestArchive::importIntoItselfIsRefused()
{
    DialogScript script;
    const QString folder = m_dir.filePath(QStringLiteral("self"));
    QDir().mkpath(folder);
    QCOMPARE(archive(folder, makePages(2, QString()), QStringLiteral("RPTSelf"), QStringLiteral("Only")), 1);
    const QString name = ArchiveFile::storedName(folder, QStringLiteral("reports"));
    // StoreTable::resolvedPath turns the stored name into the path of the file on disk, which is
    // what the hash needs.
    const QByteArray before = fileHash(StoreTable::resolvedPath(name));
    script.answerMessage(QStringLiteral("Archive Import"), MessageAnswer::Ok);
    // Spelt another way, it is still the same file.
    QCOMPARE(QVR_IMPORTARCHIVE(folder + QStringLiteral("/../self/reports.tps"), QStringLiteral("reports"), folder,
                               QString(), 0),
             quint8(0));
    QCOMPARE(fileHash(StoreTable::resolvedPath(name)), before);
    VERIFY_SCRIPT(script);
}

// /dev/full opens but refuses writes with ENOSPC, while a log inside a missing folder fails when
// it is created, with ENOENT.
void TestArchive::importLogThatCannotBeWrittenIsReported_data()
{
    QTest::addColumn<QString>("log");
    QTest::addColumn<int>("error"); // the system's error number for it
    QTest::newRow("log on a full disk") << "/dev/full" << ENOSPC;
    QTest::newRow("log in a folder that is not there") << "no such folder/import.log" << ENOENT;
}

// The import goes on without a log that cannot be made or written, and
// says so, with the system's reason, once the reports are in.
void TestArchive::importLogThatCannotBeWrittenIsReported()
{
    QFETCH(QString, log);
    QFETCH(int, error);
    // Only the absolute /dev/full row can depend on the machine, so the row is skipped where that
    // device does not exist; relative rows are placed under m_dir.
    if (log.startsWith(u'/') && !QFileInfo::exists(log))
        QSKIP("no such device here");
    const QString path = log.startsWith(u'/') ? log : m_dir.filePath(log);
    DialogScript script;
    // Spaces in the data tag are turned into dashes to build this row's own folder names.
    const QString tag = QString(QTest::currentDataTag()).replace(' ', '-');
    const QString here = m_dir.filePath(QStringLiteral("log-here-") + tag);
    const QString there = m_dir.filePath(QStringLiteral("log-there-") + tag);
    QDir().mkpath(here);
    QDir().mkpath(there);
    QCOMPARE(archive(there, makePages(2, QStringLiteral("L")), QStringLiteral("RPTLog"), QStringLiteral("Run")), 1);

    script.answerMessage(QStringLiteral("Archive Import"), MessageAnswer::Ok);
    // The import still returns 1: a failing log does not stop the copy.
    QCOMPARE(QVR_IMPORTARCHIVE(ArchiveFile::storedName(there, QStringLiteral("reports")), QStringLiteral("reports"),
                               here, path, 0),
             quint8(1));
    VERIFY_SCRIPT(script);
    // The first message asked holds the fixed text, a '|' separator, then the log path and the
    // system's text for the expected error number, for example ENOSPC for /dev/full.
    QCOMPARE(script.asked().first().text,
             QStringLiteral("The reports were imported, but the import log could not be written.|%1: %2")
                 .arg(path, systemErrorText(error)));
    ArchiveFile file;
    QVERIFY(file.open(ArchiveFile::storedName(here, QStringLiteral("reports")), false).ok());
    // The run's 2 pages arrived here despite the failed log.
    QCOMPARE(file.pageCount(), qint64(2));
}

void TestArchive::failuresLeaveTheArchiveAsItWas_data()
{
    QTest::addColumn<QString>("failure");
    QTest::newRow("archiving into a read-only file") << "read-only archive";
    QTest::newRow("deleting from a read-only file") << "read-only delete";
    QTest::newRow("archiving a page file that cannot be read") << "unreadable page";
    QTest::newRow("retrieving a truncated page") << "truncated retrieve";
    QTest::newRow("importing a truncated page") << "truncated import";
}

// Every row starts from one run of 5 pages and ends with the same checks. An "Archive Error"
// message was shown, the archive file has the same hash as just before the failing call, and it
// still holds one header and 5 pages.
void TestArchive::failuresLeaveTheArchiveAsItWas()
{
    QFETCH(QString, failure);
    DialogScript script;
    const QString folder = m_dir.filePath(QStringLiteral("fail-") + QString(QTest::currentDataTag()).replace(' ', '-'));
    const QString other = folder + QStringLiteral("-source");
    QDir().mkpath(folder);
    QDir().mkpath(other);
    QCOMPARE(archive(folder, makePages(5, QString()), QStringLiteral("RPTFail"), QStringLiteral("Kept")), 1);
    const QString path = StoreTable::resolvedPath(ArchiveFile::storedName(folder, QStringLiteral("reports")));

    if (failure.startsWith(QLatin1String("truncated"))) {
        // Cut page 3 of the run in the middle of its records.
        QString damaged = path;
        // For an import, the damage goes into a fresh source archive; for a retrieve, it goes into
        // the archive under test.
        if (failure == QLatin1String("truncated import")) {
            QCOMPARE(archive(other, makePages(5, QString()), QStringLiteral("RPTFail"), QStringLiteral("Cut")), 1);
            damaged = StoreTable::resolvedPath(ArchiveFile::storedName(other, QStringLiteral("reports")));
        }
        SqliteDb db;
        QCOMPARE(db.open(damaged, false), 0);
        // Keeping only the first 60 bytes of each record of page 3 leaves the earlier pages
        // intact, so the failure happens partway through the work.
        QCOMPARE(db.exec("UPDATE qvr_Details SET DATASEGMENT = substr(DATASEGMENT, 1, 60) WHERE PAGENUMBER = 3"), 0);
    }
    // The hash is taken after any damage, so the comparison at the end covers only what the
    // failing call itself did.
    const QByteArray before = fileHash(path);
    // Rebuilt pages go to the temporary folder: one of this test's own.
    const QString temp = folder + QStringLiteral("-temp");
    QDir().mkpath(temp);
    // TMPDIR is saved so that it can be restored, or unset again if it was unset or empty, once
    // the case has run.
    const QByteArray oldTemp = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(temp));

    script.answerMessage(QStringLiteral("Archive Error"), MessageAnswer::Ok);
    if (failure == QLatin1String("read-only archive")) {
        const PreviewPageQueue pages = makePages(3, QString());
        NotTheOwner readOnly(path);
        QCOMPARE(archive(folder, pages, QStringLiteral("RPTFail"), QStringLiteral("New")), 0);
    } else if (failure == QLatin1String("unreadable page")) {
        // Two pages are written before the third turns out to be gone.
        PreviewPageQueue pages = makePages(4, QString());
        // Removing index 2 makes the third page missing, so the two pages before it are written
        // before the failure, and the final checks show those writes were undone.
        QFile::remove(pages.files.at(2));
        QCOMPARE(archive(folder, pages, QStringLiteral("RPTFail"), QStringLiteral("Holed")), 0);
    } else if (failure == QLatin1String("read-only delete")) {
        NotTheOwner readOnly(path);
        QCOMPARE(QVR_DELARCHIVE(QStringLiteral("reports"), folder, 1, 0), quint8(0));
    } else if (failure == QLatin1String("truncated retrieve")) {
        PreviewPageQueue pages;
        pages.append(QStringLiteral("/kept.wmf"));
        // A failed retrieve returns 0 and leaves the queue exactly as it was before, with only its
        // earlier entry.
        QCOMPARE(QVR_RETRIEVE(pages, QStringLiteral("reports"), folder, 1, nullptr, 1), 0);
        QCOMPARE(pages.files, QStringList{QStringLiteral("/kept.wmf")});
        // The pages rebuilt before the damaged one are gone again.
        QCOMPARE(QDir(temp).entryList(QDir::Files), QStringList());
    } else {
        const QString log = m_dir.filePath(QStringLiteral("failed-import.log"));
        QCOMPARE(QVR_IMPORTARCHIVE(ArchiveFile::storedName(other, QStringLiteral("reports")), QStringLiteral("reports"),
                                   folder, log, 0),
                 quint8(0));
        // Either no log was made or it was left empty, since QFileInfo reports size 0 for both.
        QCOMPARE(QFileInfo(log).size(), qint64(0));
    }
    if (oldTemp.isEmpty())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", oldTemp);
    ::chmod(QFile::encodeName(path).constData(), 0644);
    QVERIFY(script.askedTitles().contains(QStringLiteral("Archive Error")));
    QCOMPARE(fileHash(path), before);
    ArchiveFile file;
    QVERIFY(file.open(ArchiveFile::storedName(folder, QStringLiteral("reports")), false).ok());
    QCOMPARE(file.headers().records().valueOr(-1), qint64(1));
    QCOMPARE(file.pageCount(), qint64(5));
    VERIFY_SCRIPT(script);
}

// The report's only run was archived in landscape. With an unknown report, loading properties
// returns 0 and leaves the 10-byte buffer alone; with a known one it returns 1 and writes 'L' at
// index 6, leaving bytes 7 to 9 as they were.
void TestArchive::loadPropertiesAndStoredSettings()
{
    DialogScript script;
    const QString folder = m_dir.filePath(QStringLiteral("props"));
    QDir().mkpath(folder);
    QCOMPARE(archive(folder, makePages(1, QString()), QStringLiteral("RPTProps"), QStringLiteral("P"), 0, true), 1);
    QByteArray settings("1234567890");
    QCOMPARE(QVR_LOADPROPERTIES(settings, QStringLiteral("reports"), folder, QStringLiteral("RPTNone")), quint8(0));
    QCOMPARE(settings, QByteArray("1234567890"));
    QCOMPARE(QVR_LOADPROPERTIES(settings, QStringLiteral("reports"), folder, QStringLiteral("RPTProps")), quint8(1));
    QCOMPARE(settings.at(6), 'L');
    QCOMPARE(settings.mid(7), QByteArray("890"));

    // Retrieved pages take the report's stored settings.
    PreviewSession s;
    s.global.archiveFileName = QStringLiteral("reports");
    s.global.archiveFolder = folder;
    s.global.reportProcedure = QStringLiteral("RPTProps");
    ArchivedPaper paper;
    // applyArchivedSettings fills the session from the report row: landscape paper, the
    // placeholder "PageNumber##" and the two-up width 8500 set by the archive helper. For a report
    // without a row it returns false.
    QVERIFY(applyArchivedSettings(s, &paper));
    QVERIFY(paper.landscape);
    QCOMPARE(s.global.pageNumberPlaceholder, QStringLiteral("PageNumber##"));
    QCOMPARE(s.global.twoUpWidth, 8500);
    s.global.reportProcedure = QStringLiteral("RPTNone");
    QVERIFY(!applyArchivedSettings(s, &paper));
    VERIFY_SCRIPT(script);
}

void TestArchive::retrievedPagesPrintWithStoredSettings_data()
{
    QTest::addColumn<bool>("useStored");
    QTest::addColumn<QString>("numbers");
    QTest::newRow("stored settings renumber from 5") << true << "5 6 7";
    QTest::newRow("the caller's settings leave the placeholder") << false << "";
}

// Three pages each carry a PAGE marker and the placeholder between "No." and "end". They are
// archived by a group with PVGOPTIONS3 0x08 and start page 5, retrieved, and printed through the
// preview by a host group. That group's PVGOPTIONS6 0x80 is set in one row only and decides
// whether the report's stored settings apply.
void TestArchive::retrievedPagesPrintWithStoredSettings()
{
    QFETCH(bool, useStored);
    QFETCH(QString, numbers);
    DialogScript script;
    // The folder, page and PDF names include useStored, so the two rows never share files.
    const QString folder = m_dir.filePath(QStringLiteral("stored-%1").arg(useStored));
    QDir().mkpath(folder);
    PreviewPageQueue pages;
    for (int k = 1; k <= 3; ++k) {
        Wmf::Writer w;
        w.text(1000, 1000, QStringLiteral("PAGE%1").arg(k));
        w.text(1000, 2000, QStringLiteral("No. PageNumber## end"));
        const QString name = m_dir.filePath(QStringLiteral("numbered%1-%2.wmf").arg(k).arg(useStored));
        QFile f(name);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(w.finish());
        pages.append(name);
    }
    // Archived by a report that renumbers its pages from 5.
    PreviewParameterGroup g;
    g.PVGOPTIONS3 = 0x08;
    g.PVGOPTIONS4 = 0x80;
    g.PVGSTRINGTEXT = QStringLiteral("PageNumber##");
    g.PVGSTARTPAGE = 5;
    QCOMPARE(QVR_ARCHIVE(pages, QStringLiteral("RPTNumbered"), QStringLiteral("Numbered"), QString(),
                         QStringLiteral("reports"), folder, 0, 0, 0, g, nullptr),
             1);
    PreviewPageQueue retrieved;
    QCOMPARE(QVR_RETRIEVE(retrieved, QStringLiteral("reports"), folder, 1, nullptr, 1), 3);

    // Printed at once by a host whose own group does not renumber.
    PreviewParameterGroup host;
    host.PVGOPTIONS1 = 0x01;
    host.PVGOPTIONS4 = 0x80;
    host.PVGOPTIONS6 = useStored ? 0x80 : 0;
    host.PVGARCFILENAME = QStringLiteral("reports");
    host.PVGARCPATH = folder;
    host.PVGPROCEDURENAME = QStringLiteral("RPTNumbered");
    host.PVGRPT_DEST = DestinationPrint;
    host.PVGPRINTCOUNT = 4;
    const QString pdf = m_dir.filePath(QStringLiteral("stored-%1.pdf").arg(useStored));
    // Printing goes to this PDF through the global printer; print-to-file is switched off again
    // right after, and init does so before every test too.
    GlobalPrinter::instance().setPrintToFile(true, pdf);
    QCOMPARE(QVR_REPORTPREVIEW(retrieved, host, nullptr, 10, 0), 1);
    GlobalPrinter::instance().setPrintToFile(false);

    QProcess p;
    p.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    p.waitForFinished(60000);
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    QStringList found;
    // With stored settings the placeholders become 5, 6 and 7; without them no "No." is followed
    // by digits, so the list is empty and the placeholder text remains in the PDF.
    auto it = QRegularExpression(QStringLiteral("No\\.\\s+(\\d+)")).globalMatch(text);
    while (it.hasNext())
        found << it.next().captured(1);
    QCOMPARE(found.join(' '), numbers);
    QCOMPARE(text.contains(QStringLiteral("PageNumber##")), !useStored);
    QVR_CLEANUPFILES(retrieved);
    VERIFY_SCRIPT(script);
}

QTEST_MAIN(TestArchive)
#include "tst_archive.moc"

#pragma once

// The report archive's file: one data file of the record store holding the
// tables "qvr_Reports" (one row per report name, with the page-layout and
// post-processing settings of its last archiving), "qvr_Headers" (one row
// per archived run) and "qvr_Details" (one row per page of a run, the page
// image held whole as a BLOB).
//
// Reports and headers are record-store tables. The details are a plain
// SQLite table in the same file, written through the same connection, so
// that a StoreTransaction on the headers covers all three tables.

#include "runtime/record.h"
#include "runtime/result.h"
#include "runtime/storecursor.h"
#include "runtime/storetable.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

#include "pvbase/pvbase_export.h"

class SqliteDb;

namespace ArchiveReports {
enum Field {
    ID,
    PAPER,
    PAPERHEIGHT,
    PAPERWIDTH,
    PRNPAPER2,
    PRNHEIGHT2,
    PRNWIDTH2,
    PRNADJUST2,
    PRNPAPER4,
    PRNHEIGHT4,
    PRNWIDTH4,
    PRNADJUST4,
    PRNREVERSE2,
    EXPCOLADJUST,
    EXPROWADJUST,
    RENACTIVATE,
    RENSTARTPAGE,
    RENPAGEOFPAGE,
    RENSEARCHSTRING,
    RENCONNECTOR,
    ORIENTATION,
    REPORTNAME,
};
enum Key { IDKey, ReportNameKey };
PVBASE_EXPORT const TableDef &def();
} // namespace ArchiveReports

namespace ArchiveHeaders {
enum Field { ID, RPT_ID, DELETERESTRICT, DATE, TIME, TOTALPAGES, COMPRESSED, DESCRIPTION, LONGDESCRIPTION };
enum Key { IDKey, ReportDescKey };
PVBASE_EXPORT const TableDef &def();
// ReportDescKey's order as the archive reads it: report and description
// ascending, the newest run first within a description.
PVBASE_EXPORT QList<StoreCursor::OrderPart> reportDescOrder();
} // namespace ArchiveHeaders

// One page of a run as stored.
struct ArchivePage
{
    qint32 pageNumber = 0;
    qint32 segmentNumber = 0;
    QByteArray bytes;
};

// Why an archived page image is not one the metafile reader accepts (an
// archive is a file anyone may have written); blank when it is.
PVBASE_EXPORT QString pageImageError(const QByteArray &bytes);

// How often an add whose new ID another station took first is tried again
// with the next ID before the run is given up.
inline constexpr int ArchiveIdAttempts = 5;
// How long a write waits for another station's transaction, in ms.
inline constexpr int ArchiveWaitMs = 5000;

// The open archive. Every operation opens its own; the tables of one file
// opened on one thread share one SQLite connection, so nested users (the
// form over the browse) see each other's writes.
class PVBASE_EXPORT ArchiveFile
{
public:
    ArchiveFile();
    ~ArchiveFile();
    ArchiveFile(const ArchiveFile &) = delete;
    ArchiveFile &operator=(const ArchiveFile &) = delete;

    // The archive's stored name for a folder and a file name (either
    // separator accepted; a blank file name gives a blank name).
    static QString storedName(const QString &folder, const QString &fileName);

    // Opens the three tables of `storedName`, creating the file and the
    // tables when `create` is set and they are missing. Ok when open.
    Result<> open(const QString &storedName, bool create);
    void close();
    bool isOpen() const;
    QString path() const;

    StoreTable &reports() { return *m_reports; }
    StoreTable &headers() { return *m_headers; }

    // --- reports and runs
    // The report row named `name` (trailing blanks ignored). RecordNotFound
    // when there is none.
    Result<> findReport(const QString &name, Record &out);
    // The run with header ID `id`.
    Result<> findHeader(qint32 id, Record &out);
    // The newest run of report `reportId` whose description is
    // `description` (trailing blanks ignored). RecordNotFound when none.
    Result<> newestRun(qint32 reportId, const QString &description, Record &out);
    // Whether report `reportId` has a run.
    bool hasRuns(qint32 reportId, StoreError *error = nullptr);
    // Adds `rec` with the next ID of its table (highest + 1, or 1) in its
    // ID field, trying the following ID up to ArchiveIdAttempts times when
    // another station took it first. Call inside a transaction.
    Result<> insertWithNextId(StoreTable &table, Record &rec);

    // --- pages
    Result<> addPage(qint32 headerId, const ArchivePage &page);
    // The pages of run `headerId` in page and segment order, one at a time
    // (only one page image is held at once); `take` returns false to stop.
    Result<> readPages(qint32 headerId, const std::function<bool(const ArchivePage &)> &take);
    // Deletes the pages of run `headerId`; `deleted` gets their number.
    Result<> deletePages(qint32 headerId, qint64 *deleted = nullptr);
    // The number of page rows of the whole archive, or of one run.
    qint64 pageCount(StoreError *error = nullptr);
    qint64 pageCount(qint32 headerId, StoreError *error = nullptr);

    // Removes run `headerId`: its pages, then its header. Call inside a
    // transaction; RecordNotFound when the header is not there.
    Result<> removeRun(qint32 headerId);

private:
    StoreError detailsError(int rc) const;
    SqliteDb *db() const;

    std::unique_ptr<StoreTable> m_reports;
    std::unique_ptr<StoreTable> m_headers;
    std::shared_ptr<class StoreConnection> m_conn;
};

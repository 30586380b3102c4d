#pragma once

#include "exportlayout.h"
#include "runtime/picture.h"
#include "runtime/result.h"
#include "runtime/storecursor.h"

#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class CsvWriter;
class DBaseWriter;
class WriteCache;
class FileReplacement;

// Why an export stopped: what failed, and the message the user is shown
// for it (its title blank when the message has none). Kind::None (the
// default) is no error.
struct ExportError
{
    enum class Kind {
        None,
        CreateFailed, // the output could not be made
        ReadError,    // the data file could not be read
        WriteFailed,  // the output refused bytes, or could not replace the target
    };
    Kind kind = Kind::None;
    QString title;
    QString text;

    bool ok() const { return kind == Kind::None; }
};

// Values of an export that do not stand in the output as they are stored,
// of one kind: how many, in how many records, and the first such record
// (its number in the export and its first field's text) with, for dates,
// the first such date.
struct ValueLoss
{
    qint64 values = 0;
    qint64 records = 0;
    qint64 firstRecord = 0;
    QString firstName;
    int firstDay = 0;

    // Counts `n` values (none: nothing) of `record`, written as number `written`.
    void count(qint64 n, qint64 written, const Record &record, int day = 0);
};

// What one export run is asked to do.
struct ExportJob
{
    ExportFile file = ExportFile::Products;
    ExportFormat format = ExportFormat::DBase3;
    QString target;     // the export file, absolute
    QString source;     // the data file's stored name
    QList<bool> tags;   // one per row of the field list, in stored order
    QString query;      // filter over the data file's names; blank: every record
    bool quoted = true; // comma-delimited: text and dates in quotation marks
    bool header = true; // comma-delimited: a header line first
    QString dayType;    // comma-delimited: the date-format setting
    bool ansiToOem = false;
};

// One export: the output gathered in temporary files beside the target, the
// pass over the data file, and the replacement of the target.
//
// The target and its memo file (and code-page file, see codePageTarget())
// are replaced only by commit(), after a pass that completed, through the
// runtime's FileReplacement (the table and its companions as a pair: all new
// or all old, whatever fails): a cancelled or
// failed run, and one that found no record, leaves them as they were. The
// temporary files are removed whenever they are not committed.
//
// create() and commit() run on the thread that owns the object; run() may run
// on a worker thread of its own (it opens its own connection to the data
// file) while that thread waits, and cancel() may be called from any thread.
class ExportPass
{
public:
    // How a run that did not fail ended.
    enum class Outcome {
        Completed, // at least one record passed and every one was written
        NoRecords, // no record passed the query (or the file is empty)
        Cancelled, // cancel() was called
    };

    explicit ExportPass(ExportJob job);
    ~ExportPass();

    const ExportJob &job() const { return m_job; }
    // The query chosen after create(), before run().
    void setQuery(const QString &query) { m_job.query = query; }

    // Creates the temporary output files in the target's folder and writes
    // the empty dBase table or the header line. The message to show when it
    // cannot (CreateFailed, or WriteFailed for a refused header line).
    Result<void, ExportError> create();

    // Reads the data file in record order, writes every record that passes
    // the query; a record that cannot be read is passed over (unreadable()).
    // `progress` (if set) is called now and then with the records read and
    // the file's record count, on the running thread. ReadError or
    // WriteFailed, with the message's text, when the run stopped on one.
    Result<Outcome, ExportError> run(const std::function<void(qint64 done, qint64 total)> &progress = {});
    void cancel() { m_cancel = true; }

    // Records that a value could not be written (a number too wide for its
    // field): their messages, one each; the records are left out.
    const QStringList &skipped() const { return m_skipped; }
    qint64 written() const { return m_written; }
    // dBase: the values written with "?" for characters the code page
    // cannot hold. A comma-delimited export loses none: it goes over to
    // UTF-8 instead (writesUtf8()).
    const ValueLoss &losses() const { return m_losses; }
    // Comma-delimited: the dates whose year the date format writes with two
    // digits and that lie outside the hundred years in which such a year is
    // read back (Picture::yearReadsBack()), so that they read back in
    // another century.
    const ValueLoss &dateLosses() const { return m_dateLosses; }
    // The dates written as no date although the record holds a day number:
    // one outside the calendar that the program reads and writes (1 January
    // 1801 to 31 December 9999, see DayNumber::isValid()), such as 1 to 3
    // (29 to 31 December 1800) that another program may have stored. Not
    // counted in a comma-delimited export whose date format writes no dates.
    const ValueLoss &unwrittenDates() const { return m_unwrittenDates; }
    // The records passed over because they cannot be read (a value another
    // program wrote in a form the store cannot read exactly); the run goes on
    // past them.
    const UnreadableRecords &unreadable() const { return m_unreadable; }
    // Comma-delimited: whether the file is written as UTF-8 (with a
    // byte-order mark) because a value holds a character its code page
    // cannot hold; known once run() ended.
    bool writesUtf8() const { return m_utf8; }

    // Replaces the target (and, for dBase, its memo and code-page files) by
    // the output. WriteFailed with the message when it cannot; the target
    // (and its companions) are then as they were.
    Result<void, ExportError> commit();
    // Drops the output; the target stays as it was.
    void discard();

    // The files the output replaces: the target and, for dBase, its memo
    // file and code-page file when one is written (symbolic links followed);
    // empty when no output is open.
    QStringList targets() const;
    // The temporary files' names (for messages and tests).
    QString tableTempName() const;
    QString memoTempName() const;
    // The memo file that belongs to the target ("X.DBT" beside "X.DBF").
    static QString memoTarget(const QString &target);
    // The code-page file that belongs to the target: the one beside it in
    // either case, else "X.CPG" beside "X.DBF" ("x.cpg" beside "x.dbf").
    // A dBase export writes it, naming the page of its text, when the
    // table's language driver does not tell other programs that page (see
    // DBase::needsCodePageFile) or when there is one already.
    static QString codePageTarget(const QString &target);

private:
    bool isDbase() const { return m_job.format != ExportFormat::Comma; }
    // The code page the export's text is written in.
    int codePage() const;
    // Ok also for a record left out (see skipped()).
    Result<void, ExportError> writeRecord(const Record &rec);
    // Counts the dates of `rec`, just written, that unwrittenDates() counts.
    void countUnwrittenDates(const Record &rec);

    ExportJob m_job;
    std::unique_ptr<FileReplacement> m_output;
    // The dBase writer rewrites the header after every record; its files
    // are written through caches that hand the bytes on in large pieces.
    std::unique_ptr<WriteCache> m_tableCache, m_memoCache;
    std::unique_ptr<DBaseWriter> m_dbase;
    std::unique_ptr<CsvWriter> m_csv;
    std::optional<Picture> m_datePicture;
    std::optional<CsvLine> m_line; // the line of the record being written
    std::atomic<bool> m_cancel{false};
    QStringList m_skipped;
    qint64 m_written = 0;
    ValueLoss m_losses, m_dateLosses, m_unwrittenDates;
    QList<int> m_dateFields; // the tagged date fields whose dates are written
    UnreadableRecords m_unreadable;
    bool m_utf8 = false;
};

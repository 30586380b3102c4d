#pragma once

// The import run: reads the source (a comma-separated file, or a dBase
// table with its memo file) from its first record, converts each record into
// a destination record, checks it for a duplicate and inserts it. It runs on a worker thread with its own connection to the
// destination file and commits in batches, so that other windows and the
// other program keep reading the file meanwhile.

#include "importfields.h"
#include "runtime/picture.h"
#include "runtime/record.h"
#include "runtime/storeconnection.h"
#include "runtime/storeerror.h"

#include <QStringList>
#include <atomic>
#include <functional>

// A value that a record could not take as the source gave it: a number or
// a date that cannot be read or does not fit its field, or a text cut at
// its field's width. The field keeps what it held before (a number or date
// stays empty) or the part of the text that fits. Or a value whose bytes are
// not all in the source's code page: its text holds U+FFFD for each
// character that could not be read (counted so alone, cut or not).
struct ValueMiss
{
    int row = 0;               // the destination field (DES:SEQ)
    QString text;              // the value as the source holds it (a memo: its text)
    bool fromOverride = false; // the field's override text, not a source value
    bool unreadable = false;   // bytes not in the source's code page
};

// Turns source columns and override texts into a destination record.
class RecordConverter
{
public:
    // The text that the value of source column `column` (1 = the first),
    // mapped to the memo, puts there; `unreadable` is set when some of its
    // bytes are not in the source's code page (the text holds U+FFFD).
    using MemoFetch = std::function<QString(int column, QStringView value, bool *unreadable)>;

    RecordConverter(const ImportDestination &dest, const QList<DestFieldRow> &rows, const ImportOptions &options,
                    ImportSourceKind kind = ImportSourceKind::Csv);

    // Fills `rec` (a record of the destination) field by field: the text of
    // the column of `columns` (the first is column 1) mapped to a field, or
    // its override text, goes into it converted by its field's class: text
    // cut to the field's width, numbers read with the field's places, dates
    // read with the picture that the date format selects, the memo cut to
    // its size. Every other field takes its value in `primed` (the new
    // record as the file object primes it), and so does one whose number or
    // date cannot be read (or fit), or any date when the format is none of
    // the six; the memo is blank.
    // A comma-separated column that is blank is not assigned. A dBase field
    // is assigned also when blank (blank text, number 0, no date); its dates
    // are read as yyyymmdd (override texts too), and the value mapped to the
    // memo goes through `memo`, which turns a memo field's block number into
    // the memo's text (an override text on the memo is the text itself).
    // Every value the record cannot take as given is added to `missed`; an
    // override text cut to its field's width is not (a one-letter field
    // takes the first letter of a word), one that cannot be read is. So is
    // the value of each column of `unreadable` (1 = the first) that the
    // record takes, whose bytes were not all in the source's code page.
    void assign(Record &rec, const Record &primed, const QStringList &columns, const MemoFetch &memo = {},
                QList<ValueMiss> *missed = nullptr, const QList<int> &unreadable = {}) const;
    // Converts every text field and the memo from the OEM to the ANSI set.
    void toAnsi(Record &rec) const;
    // The duplicates file's lines for `rec`: one per field in record order
    // (text as stored, numbers plain, dates as day numbers), then the
    // separator line.
    QStringList duplicateLines(const Record &rec) const;

private:
    // nullopt when the field holds the value as given; else the text that
    // it could not take whole (for a memo fetched by its block number, the
    // memo's text). `unreadable`: set when the memo fetched holds bytes not
    // in the source's code page; its text is then given back whatever fits.
    std::optional<QString> put(Record &rec, int row, const QString &value, const MemoFetch *memo, int column = 0,
                               bool *unreadable = nullptr) const;

    // Where the value of each destination field comes from, by row - 1: the
    // column mapped to it, OverrideText, or 0 for none.
    static constexpr int OverrideText = -1;

    const ImportDestination &m_dest;
    ImportSourceKind m_kind;
    QList<int> m_sources;
    QStringList m_overrides;              // by row - 1
    std::optional<Picture> m_datePicture; // read once, used for every date
};

// The four header lines of the duplicates file.
QStringList duplicatesHeader(const QString &sourcePath, const ImportDestination &dest,
                             ImportSourceKind kind = ImportSourceKind::Csv);

// Characters kept of a source column: one more than the widest destination
// field (the memo) takes, so that a value too long for its field is seen to
// be cut.
inline constexpr int ImportColumnChars = 2001;

// Records per transaction at most; a batch also ends after the store's bulk
// time (StoreConnection::BulkBatchMs), whichever comes first.
inline constexpr int ImportBatchRecords = 10 * StoreConnection::BulkBatchRows;

struct ImportJob
{
    const ImportDestination *dest = nullptr;
    ImportSourceKind source = ImportSourceKind::Csv;
    QString sourcePath;
    QString destinationName; // stored name of the destination file
    QString duplicatesPath;  // where the duplicates file is written (when kept)
    ImportOptions options;
    QList<DestFieldRow> rows;
    Record primed; // the new record as the file object primes it
    // Records per transaction, and the time after which a batch ends sooner:
    // as long as the store's own bulk writes collect. Other readers wait only
    // while a batch commits; fewer, larger commits spare the file's sync per
    // batch, which is most of a run's time.
    int batchSize = ImportBatchRecords;
    int batchMs = StoreConnection::BulkBatchMs;
    int waitMs = 30000; // how long a batch waits for other writers
};

// The values of one destination field that a run could not store as the
// source holds them (see ValueMiss), in the records it stored.
struct MissedValues
{
    int row = 0;               // the destination field (DES:SEQ)
    qint64 count = 0;          // values not stored as held
    qint64 firstAt = 0;        // where the first lies: its line in a comma-separated
                               // file (1 = the first), its record number in a dBase table
    QString firstText;         // the first as the source holds it
    bool fromOverride = false; // the field's override text
    bool unreadable = false;   // values whose bytes are not in the source's code page
};

struct ImportOutcome
{
    qint64 processed = 0; // records handed to the conversion, committed
                          // (deleted dBase records are not)
    qint64 inserted = 0;  // records added to the file, committed
    qint64 duplicates = 0;
    qint64 insertFailures = 0;
    // Records processed but not stored because no order of the file's
    // browses would list them: every key that leaves out blank entries
    // would be blank (a product without a description), committed.
    qint64 unlisted = 0;
    // By destination field, in field order; of committed records stored.
    QList<MissedValues> missed;
    // The code page the source's text is read in, as "Values Not Imported"
    // names it for values not in it: "the code page the table declares,
    // \"UTF-8\" (in PARTS.cpg)".
    QString declaredPage;
    // A comma-separated file of mixed text, or one whose readings as UTF-8
    // and in its code page are close: what the user is told
    // (Csv::mixedTextNotice, Csv::closeReadingNotice); blank for any other.
    QString codePageNotice;
    bool skippedFirst = false; // the first record was skipped
    bool cancelled = false;
    StoreError error;  // a failure that ended the run
    QString errorText; // that failure in words; blank when none
};

// "Values Not Imported": how many values of each field of `missed` the run
// could not store as the source holds them, and the first with where it
// lies (a line of a comma-separated file, a record of a dBase table).
// Values not in the source's code page are told apart, naming
// `declaredPage` (ImportOutcome::declaredPage). Empty when there are none.
QString missedValuesMessage(const QList<MissedValues> &missed, const ImportDestination &dest, ImportSourceKind kind,
                            const QString &declaredPage = {});

// Runs `job` on the calling thread (a worker thread's, in the program).
// `progress` is called after each committed batch with the records processed
// so far; `cancel` is looked at after each batch: once set, the run stops
// there and keeps what it committed. A failure to commit a batch rolls that
// batch back and ends the run.
ImportOutcome runImport(const ImportJob &job, const std::function<void(qint64)> &progress,
                        const std::atomic_bool &cancel);

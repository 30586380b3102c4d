/*
 * Runs one export of a data file into a dBase or a comma-delimited file. A pass is used in the
 * order create(), run(), then commit() or discard(): create opens temporary files for the targets
 * through FileReplacement and writes the dBase structure or the CSV header, run reads the source
 * table through the query filter and hands each record to writeRecord, and commit flushes the
 * caches and commits the replacement. Along the way it tallies values the writers could not keep,
 * tagged dates outside the day range, records left out for bad fields and rows the cursor could
 * not read. The destructor calls discard(), so a pass dropped without commit() releases its
 * writers and its replacement.
 */
#include "exportpass.h"

#include "runtime/csvfile.h"
#include "runtime/daynumber.h"
#include "runtime/dbasecodepage.h"
#include "runtime/dbasewriter.h"
#include "runtime/filereplace.h"
#include "runtime/filterset.h"
#include "runtime/storecursor.h"
#include "runtime/storetable.h"
#include "runtime/writecache.h"
#include "runtime/writefailure.h"

namespace {

QString formatName(ExportFormat f)
{
    switch (f) {
    case ExportFormat::DBase3: return QStringLiteral("dBase III");
    case ExportFormat::DBase4: return QStringLiteral("dBase IV");
    case ExportFormat::Comma: break;
    }
    return QStringLiteral("ASCII");
}

QString checkText(const QString &error)
{
    return QStringLiteral("Error: %1\r\nPlease check the drive/path/filename for your destination file is correct.")
        .arg(error.trimmed());
}

ExportError failure(ExportError::Kind kind, const QString &text, const QString &title = QString())
{
    return ExportError{kind, title, text};
}

} // namespace

// Calls with no loss (n <= 0) are ignored; the first lossy record sets firstRecord, firstName (the
// text of field 0) and firstDay, and later ones only add to the totals. Losses of 2 and then 3
// give records 2 and values 5, with the details of the first.
void ValueLoss::count(qint64 n, qint64 written, const Record &record, int day)
{
    if (n <= 0)
        return;
    if (records++ == 0) {
        firstRecord = written;
        firstName = record.text(0);
        firstDay = day;
    }
    values += n;
}

ExportPass::ExportPass(ExportJob job)
    : m_job(std::move(job))
{ }

ExportPass::~ExportPass() { discard(); }

QStringList ExportPass::targets() const { return m_output ? m_output->targets() : QStringList(); }
QString ExportPass::tableTempName() const { return m_output ? m_output->tempName(0) : QString(); }
QString ExportPass::memoTempName() const { return m_output && isDbase() ? m_output->tempName(1) : QString(); }

// The memo file sits beside the table under the extension dbt.
QString ExportPass::memoTarget(const QString &target) { return DBase::besideTablePath(target, QStringLiteral("dbt")); }

// Reuses a code-page file already found beside the target, so it is rewritten in place; otherwise
// names a new cpg file beside it.
QString ExportPass::codePageTarget(const QString &target)
{
    const QString present = DBase::codePageFilePath(target);
    return present.isEmpty() ? DBase::besideTablePath(target, QStringLiteral("cpg")) : present;
}

int ExportPass::codePage() const
{
    return CodePage::codePage(m_job.ansiToOem ? CodePage::Set::Oem : CodePage::Set::Ansi);
}

Result<void, ExportError> ExportPass::create()
{
    const QString title = QStringLiteral("Error Creating %1 file!").arg(formatName(m_job.format));
    const auto notCreated
        = [&title](const QString &error) { return failure(ExportError::Kind::CreateFailed, checkText(error), title); };
    // Written through temporary files beside the export file; messages name
    // the export file, the one the user knows.
    QStringList targets{m_job.target};
    bool codePageFile = false;
    if (isDbase()) {
        targets << memoTarget(m_job.target);
        // Readers take a code-page file beside a table before its header's
        // driver: one is written where the driver leaves them in doubt, and
        // one that an earlier export left there is written again for this
        // table's page rather than left to say another.
        codePageFile = DBase::needsCodePageFile(codePage()) || !DBase::codePageFilePath(m_job.target).isEmpty();
        if (codePageFile)
            targets << codePageTarget(m_job.target);
    }
    // The targets keep a fixed order that later code reads by index: file(0) is the table or
    // comma-delimited file, file(1) the dBase memo, file(2) the code-page file when one is
    // written.
    m_output = std::make_unique<FileReplacement>(targets);
    if (const Result<> opened = m_output->open(); !opened) {
        const ExportError error = notCreated(opened.detail);
        // Reset before returning, so targets() and the temporary names report nothing after a
        // failed open.
        m_output.reset();
        return error;
    }
    const CodePage::Set set = m_job.ansiToOem ? CodePage::Set::Oem : CodePage::Set::Ansi;
    if (isDbase()) {
        const auto format = m_job.format == ExportFormat::DBase4 ? DBase::Format::DBase4 : DBase::Format::DBase3;
        m_tableCache = std::make_unique<WriteCache>(m_output->file(0));
        m_memoCache = std::make_unique<WriteCache>(m_output->file(1));
        if (!m_tableCache->open(QIODevice::WriteOnly) || !m_memoCache->open(QIODevice::WriteOnly)) {
            discard();
            return notCreated(m_job.target);
        }
        m_dbase = std::make_unique<DBaseWriter>(*m_tableCache, m_memoCache.get(), format, set);
        const DBase::Result<> r = m_dbase->create(ExportLayout::dbaseFields(m_job.file));
        if (!r.ok()) {
            discard();
            return notCreated(QStringLiteral("%1 (%2)").arg(r.message, m_job.target));
        }
        // For dBase the tagged date fields are always tracked, so countUnwrittenDates can count
        // days outside the writable range.
        m_dateFields = ExportLayout::taggedDates(m_job.file, m_job.tags);
        if (codePageFile) {
            const QByteArray page = DBase::codePageFileText(codePage());
            if (QFile &f = m_output->file(2); f.write(page) != page.size()) {
                const QString why = QStringLiteral("%1 (%2)").arg(writeFailureText(f), targets.last());
                discard();
                return notCreated(why);
            }
        }
        return {};
    }
    m_csv = std::make_unique<CsvWriter>(m_output->file(0));
    // Only a day type with a picture gets its dates formatted and its date fields tracked; without
    // one, m_dateFields is not filled here.
    if (const std::optional<QString> picture = Csv::datePicture(m_job.dayType))
        m_datePicture = Picture::parse(*picture);
    // The line is given a pointer into m_datePicture, which is set just before it, or a null
    // pointer when there is no picture.
    m_line.emplace(m_job.quoted, m_datePicture ? &*m_datePicture : nullptr);
    if (m_datePicture)
        m_dateFields = ExportLayout::taggedDates(m_job.file, m_job.tags);
    if (!m_job.header)
        return {};
    if (const Result<> written = m_csv->writeHeader(ExportLayout::csvHeader(m_job.file, m_job.tags), m_job.quoted);
        !written) {
        discard();
        return failure(ExportError::Kind::WriteFailed,
                       QStringLiteral("ERROR Adding Header Record to %1: %2").arg(m_job.target, written.detail));
    }
    return {};
}

Result<void, ExportError> ExportPass::writeRecord(const Record &rec)
{
    if (m_dbase) {
        const DBase::Result<> r = m_dbase->addRecord(ExportLayout::dbaseValues(m_job.file, rec, m_job.tags));
        if (r.ok()) {
            m_losses.count(m_dbase->lossyValues(), ++m_written, rec);
            countUnwrittenDates(rec);
            return {};
        }
        // The pass goes on: the message is kept in m_skipped and m_written does not advance, so
        // the written record numbers stay consecutive.
        if (r.kind == DBase::Error::BadField) {
            // The record's values do not fit the export; it is left out.
            m_skipped << QStringLiteral("Error: %1 adding to %2").arg(r.message, m_job.target);
            return {};
        }
        return failure(ExportError::Kind::WriteFailed,
                       QStringLiteral("Error: %1 adding to %2").arg(r.message, m_job.target));
    }
    const CodePage::Set set = m_job.ansiToOem ? CodePage::Set::Oem : CodePage::Set::Ansi;
    ExportLayout::csvLine(m_job.file, rec, m_job.tags, *m_line);
    const Result<> written = m_csv->writeRecord(*m_line, set);
    if (!written)
        return failure(ExportError::Kind::WriteFailed,
                       QStringLiteral("ERROR Adding to %1: %2").arg(m_job.target, written.detail));
    m_dateLosses.count(m_line->movedDates(), ++m_written, rec, m_line->firstMovedDate());
    countUnwrittenDates(rec);
    // Taken after each record, so it holds the writer's state as of the last record written.
    m_utf8 = m_csv->writesUtf8();
    return {};
}

// Counts the tracked date fields whose day is neither NoDate nor within First..Last, keeping the
// first such value. Called after m_written has advanced, so the tally records the number of the
// record just written.
void ExportPass::countUnwrittenDates(const Record &rec)
{
    int count = 0, first = 0;
    for (const int field : std::as_const(m_dateFields)) {
        const qint64 day = rec.number(field);
        if (day != DayNumber::NoDate && (day < DayNumber::First || day > DayNumber::Last) && count++ == 0)
            first = int(day);
    }
    m_unwrittenDates.count(count, m_written, rec, first);
}

Result<ExportPass::Outcome, ExportError> ExportPass::run(const std::function<void(qint64, qint64)> &progress)
{
    const auto notRead = [](const StoreError &error) { return failure(ExportError::Kind::ReadError, error.message()); };
    const TableDef &def = exportMember(m_job.file).def();
    StoreTable table(&def);
    const StoreError opened = table.open(m_job.source, def.label, OpenMode::SharedRead);
    if (!opened.ok())
        return notRead(opened);
    const Result<qint64> counted = table.records();
    if (!counted)
        return notRead(counted.error());
    const qint64 total = *counted;
    StoreCursor cursor(table, -1);
    FilterSet filters;
    // The query is applied as the filter "6 Query"; when the compiled filter is empty the cursor
    // reads every record.
    filters.setFilter(QStringLiteral("6 Query"), m_job.query);
    ExpressionNames names;
    names.bindTable(&def);
    const ViewFilter filter = filters.compile(names);
    if (!filter.isEmpty())
        cursor.setFilter(filter.predicate());
    m_unreadable.clear();
    // Unreadable rows are skipped and collected instead of ending the pass; m_unreadable is
    // cleared first so it holds this run's rows only.
    cursor.setSkipUnreadable([this](qint64 rowId, const StoreError &error) { m_unreadable.add(rowId, error); });

    Record rec(&def);
    qint64 done = 0;
    if (progress)
        progress(0, total);
    while (true) {
        // Checked before each record, so a cancellation takes effect between records and returns
        // with the output uncommitted.
        if (m_cancel)
            return Outcome::Cancelled;
        if (!cursor.next(rec))
            break;
        ++done;
        if (Result<void, ExportError> written = writeRecord(rec); !written)
            return written.error();
        // Progress is reported at 0, every 64 records and at the end; total is the table's full
        // record count, so the last call always reports total of total even when the filter passed
        // fewer.
        if (progress && done % 64 == 0)
            progress(done, total);
    }
    if (!cursor.error().ok())
        return notRead(cursor.error());
    if (progress)
        progress(total, total);
    // NoRecords when no record reached writeRecord, for example when the query matches none.
    return done == 0 ? Outcome::NoRecords : Outcome::Completed;
}

Result<void, ExportError> ExportPass::commit()
{
    if (!m_output)
        return failure(ExportError::Kind::WriteFailed, QString());
    // The writers are released before the caches they write into are flushed and released.
    m_dbase.reset();
    m_csv.reset();
    for (WriteCache *cache : {m_tableCache.get(), m_memoCache.get()}) {
        if (!cache)
            continue;
        if (const Result<> flushed = cache->flush(); !flushed) {
            const QString text = QStringLiteral("%1 (%2)").arg(flushed.detail, m_job.target);
            discard();
            return failure(ExportError::Kind::WriteFailed, text);
        }
    }
    m_tableCache.reset();
    m_memoCache.reset();
    // m_output is reset whether or not the commit succeeds, so a second commit() returns
    // WriteFailed with an empty text.
    const Result<> committed = m_output->commit();
    m_output.reset();
    if (!committed)
        return failure(ExportError::Kind::WriteFailed, committed.detail);
    return {};
}

void ExportPass::discard()
{
    m_dbase.reset();
    m_csv.reset();
    m_tableCache.reset(); // what they hold is dropped
    m_memoCache.reset();
    m_output.reset(); // removes the temporary files
}

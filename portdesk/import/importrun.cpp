#include "importrun.h"

#include "dbfsource.h"
#include "portdesk/core/outsidefiles.h"
#include "runtime/codepage.h"
#include "runtime/csvreader.h"
#include "runtime/daynumber.h"
#include "runtime/picture.h"
#include "runtime/regularfile.h"
#include "runtime/storetable.h"
#include "runtime/textwidth.h"

#include <QElapsedTimer>
#include <QFile>
#include <QScopeGuard>

namespace {
// dBase dates are stored as their eight digits, year first.
const QString DBaseDatePicture = QStringLiteral("@d12");

// Nothing but blanks (what clipped() leaves empty), looked at in place.
bool isBlank(QStringView value)
{
    return std::all_of(value.begin(), value.end(), [](QChar c) { return c == u' '; });
}
} // namespace

RecordConverter::RecordConverter(const ImportDestination &dest, const QList<DestFieldRow> &rows,
                                 const ImportOptions &options, ImportSourceKind kind)
    : m_dest(dest)
    , m_kind(kind)
    , m_sources(dest.fields.size(), 0)
{
    // The picture is read once, not for every date of the source.
    if (const auto picture
        = kind == ImportSourceKind::DBase ? std::optional(DBaseDatePicture) : Csv::datePicture(options.dayType))
        m_datePicture = Picture::parse(*picture);
    for (const DestFieldRow &row : rows) {
        if (m_overrides.size() < row.seq)
            m_overrides.resize(row.seq);
        m_overrides[row.seq - 1] = row.override;
    }
    // Each row receives one column at most, or its override text.
    const ImportMap map = BuildImportMap(rows);
    for (int c = 1; c < map.columnMap.size(); ++c) {
        if (const int row = map.columnMap.at(c); row >= 1 && row <= m_sources.size())
            m_sources[row - 1] = c;
    }
    for (const int row : map.overrideRows) {
        if (row >= 1 && row <= m_sources.size())
            m_sources[row - 1] = OverrideText;
    }
}

std::optional<QString> RecordConverter::put(Record &rec, int row, const QString &value, const MemoFetch *memo,
                                            int column, bool *unreadable) const
{
    if (row < 1 || row > m_dest.fields.size())
        return std::nullopt;
    const DestFieldDef &f = m_dest.fields.at(row - 1);
    // A blank dBase field clears its destination: 0 for a number, no date;
    // so does a date of zeros, as some programs (GDAL) write no date.
    const auto clears = [&](QStringView trimmed) {
        return m_kind == ImportSourceKind::DBase
               && (trimmed.isEmpty() || (f.cls == FieldClass::Date && trimmed.count(u'0') == trimmed.size()));
    };
    bool whole = true;
    switch (f.cls) {
    case FieldClass::Text: whole = rec.setText(f.field, value); break;
    case FieldClass::Number: {
        const QStringView trimmed = QStringView(value).trimmed();
        if (clears(trimmed)) {
            rec.setDecimal(f.field, Decimal());
        } else {
            const auto n = Decimal::parseRounded(trimmed, m_dest.def->fields.at(f.field).places);
            whole = n && rec.setDecimal(f.field, *n);
        }
        break;
    }
    case FieldClass::Date: {
        const QStringView trimmed = QStringView(value).trimmed();
        if (clears(trimmed)) {
            rec.setNumber(f.field, 0);
        } else {
            // A date format none of the six reads no date.
            const auto day = m_datePicture ? m_datePicture->parseNumber(trimmed) : std::nullopt;
            whole = day && rec.setNumber(f.field, day->toInteger());
        }
        break;
    }
    case FieldClass::Memo:
        if (memo && *memo) {
            bool notRead = false;
            QString text = (*memo)(column, value, &notRead);
            if (unreadable)
                *unreadable = *unreadable || notRead;
            if (!rec.setMemo(text) || notRead)
                return text;
        } else {
            whole = rec.setMemo(value);
        }
        break;
    }
    if (whole)
        return std::nullopt;
    return value;
}

void RecordConverter::assign(Record &rec, const Record &primed, const QStringList &columns, const MemoFetch &memo,
                             QList<ValueMiss> *missed, const QList<int> &unreadable) const
{
    const bool assignBlanks = m_kind == ImportSourceKind::DBase;
    for (int row = 1; row <= m_sources.size(); ++row) {
        const DestFieldDef &f = m_dest.fields.at(row - 1);
        const int source = m_sources.at(row - 1);
        const QString *value = nullptr;
        if (source == OverrideText)
            value = &m_overrides.at(row - 1);
        else if (source > 0 && source <= columns.size() && (assignBlanks || !isBlank(columns.at(source - 1))))
            value = &columns.at(source - 1);
        // A text or the memo is written whole, whatever its value; a number
        // or a date that cannot be read keeps the field as primed.
        const bool writesWhole
            = f.cls == FieldClass::Memo
              || (f.cls == FieldClass::Text && m_dest.def->fields.at(f.field).type == FieldType::String);
        if (!value || !writesWhole) {
            if (f.cls == FieldClass::Memo)
                rec.setMemo(QString());
            else
                rec.assignValue(f.field, primed);
        }
        if (!value)
            continue;
        if (source == OverrideText) {
            // An override text cut to its field's width is no value missed
            // (a one-letter field takes the first letter of a word).
            std::optional<QString> lost = put(rec, row, *value, nullptr);
            if (lost && missed && f.cls != FieldClass::Text && f.cls != FieldClass::Memo)
                missed->append({row, std::move(*lost), true});
        } else {
            // A value not read whole is told as that, whatever else befell it.
            bool notRead = unreadable.contains(source);
            std::optional<QString> lost = put(rec, row, *value, &memo, source, &notRead);
            if (missed && notRead)
                missed->append({row, lost ? std::move(*lost) : *value, false, true});
            else if (missed && lost)
                missed->append({row, std::move(*lost), false});
        }
    }
}

void RecordConverter::toAnsi(Record &rec) const
{
    for (const DestFieldDef &f : m_dest.fields) {
        if (f.cls == FieldClass::Text)
            rec.setText(f.field, CodePage::convertOemToAnsi(rec.text(f.field)));
        else if (f.cls == FieldClass::Memo)
            rec.setMemo(CodePage::convertOemToAnsi(rec.memo()));
    }
}

QStringList RecordConverter::duplicateLines(const Record &rec) const
{
    QStringList lines;
    for (int f = 0; f < m_dest.def->fields.size(); ++f)
        lines << rec.text(f);
    lines << QString(45, u'=');
    return lines;
}

QStringList duplicatesHeader(const QString &sourcePath, const ImportDestination &dest, ImportSourceKind kind)
{
    return {QStringLiteral("Duplicates found on ") + formatPicture(u"@d6", Decimal::fromInt(DayNumber::today()))
                + QStringLiteral(" at: ") + formatPicture(u"@t3", Decimal::fromInt(TimeNumber::clock())),
            QStringLiteral("Importing from ") + clipped(sourcePath).toUpper() + QStringLiteral(" into ")
                + dest.name.toUpper(),
            kind == ImportSourceKind::DBase ? QStringLiteral("dBase Type Import")
                                            : QStringLiteral("Comma Separated ASCII Import"),
            QString(45, u'=')};
}

namespace {

// The records of the run's source, one after another from the first.
class RunSource
{
public:
    virtual ~RunSource() = default;
    enum class Read { Record, End, Refused };
    // Reads the next record. Refused: the source cannot be read on from here
    // (see refusal()); nothing is read.
    virtual Read next() = 0;
    // The values of the record last read (the first is column or field 1),
    // until the next read.
    virtual const QStringList &values() const = 0;
    // Where the record last read lies, as the user finds it: its line in a
    // comma-separated file, its record number in a dBase table.
    virtual qint64 where() const = 0;
    // Why the source refused its last read, in words for the user.
    virtual QString refusal() const { return {}; }
    // Text that the "OEM to ANSI" option converts after the conversion:
    // what was decoded in the ANSI set without regard to the option.
    virtual bool convertsOem() const = 0;
    virtual RecordConverter::MemoFetch memoFetch() const { return {}; }
    // The columns of the record last read (1 = the first) whose bytes are
    // not all in the code page the source is read in.
    virtual const QList<int> &unreadable() const = 0;
    // That code page, as "Values Not Imported" names it (see
    // ImportOutcome::declaredPage).
    virtual QString declaredPage() const = 0;
    // What the user is told of how the source's text was read, when there
    // is something to tell (see ImportOutcome::codePageNotice).
    virtual QString codePageNotice() const { return {}; }
};

class CsvRunSource : public RunSource
{
public:
    CsvRunSource(QIODevice &file, const ImportOptions &opt)
        : m_reader(file, readOptions(opt))
        , m_page(CodePage::codePage(opt.oemToAnsi ? CodePage::Set::Oem : CodePage::Set::Ansi))
    { }
    // A quoted value that is never closed would take the rest of the file
    // into one record: that record is refused, and with it the rest.
    Read next() override
    {
        // Every record is read into the same one, whose column strings the
        // reader writes over.
        const Csv::ReadStatus status = m_reader.readRecord(&m_record);
        if (const Csv::Failure failure = Csv::readFailure(status, m_record); !failure.ok()) {
            m_refusal = failure.message;
            if (status == Csv::ReadStatus::UnterminatedQuote)
                m_refusal += QStringLiteral(" That record and the rest of the file were not imported.");
            return Read::Refused;
        }
        return status == Csv::ReadStatus::Ok ? Read::Record : Read::End;
    }
    const QStringList &values() const override { return m_record.columns; }
    qint64 where() const override { return m_record.line; }
    QString refusal() const override { return m_refusal; }
    // Text read as UTF-8 is already what it says: the OEM conversion would
    // turn its accented letters into others.
    bool convertsOem() const override { return !m_reader.readsUtf8(); }
    const QList<int> &unreadable() const override { return m_record.unreadable; }
    // Only a file read as UTF-8 has bytes that are not in its code page.
    QString declaredPage() const override { return QStringLiteral("UTF-8, in which the file is read"); }
    QString codePageNotice() const override
    {
        const auto &mixed = m_reader.mixedText();
        if (mixed)
            return Csv::mixedTextNotice(*mixed, m_page);
        const auto &close = m_reader.closeReading();
        return close ? Csv::closeReadingNotice(*close, m_page) : QString();
    }

private:
    static Csv::ReadOptions readOptions(const ImportOptions &opt)
    {
        Csv::ReadOptions r;
        r.quotes = opt.quotes;
        r.maxColumnChars = ImportColumnChars;
        // Decoded as ANSI, the text is converted to what OEM reads after.
        r.readIn = opt.oemToAnsi ? CodePage::Set::Oem : CodePage::Set::Ansi;
        return r;
    }
    CsvReader m_reader;
    int m_page; // of a file that is not Unicode, as "OEM to ANSI" says
    Csv::Record m_record;
    QString m_refusal;
};

// Live records only; the "OEM to ANSI" choice is the set the table's text is
// decoded in (unless the table names its own), memo text included.
class DBaseRunSource : public RunSource
{
public:
    DBaseRunSource(DBaseSource &source, int memoChars)
        : m_source(source)
        , m_memoChars(memoChars)
    { }
    Read next() override
    {
        DBaseRecord rec;
        const qint64 n = m_source.liveRecord(m_next, 1, &rec);
        if (n == 0)
            return Read::End;
        m_next = n + 1;
        m_unreadable.clear();
        m_values = m_source.values(rec, &m_unreadable);
        return Read::Record;
    }
    const QStringList &values() const override { return m_values; }
    qint64 where() const override { return m_next - 1; }
    bool convertsOem() const override { return false; }
    RecordConverter::MemoFetch memoFetch() const override
    {
        return [this](int column, QStringView value, bool *unreadable) {
            return m_source.memoText(column, value, m_memoChars, unreadable);
        };
    }
    const QList<int> &unreadable() const override { return m_unreadable; }
    QString declaredPage() const override { return m_source.pageAsRead(); }

private:
    DBaseSource &m_source;
    int m_memoChars;
    qint64 m_next = 1;
    QStringList m_values;
    QList<int> m_unreadable;
};

// The values a run could not store as the source holds them, by
// destination field: how many, and the first.
class MissedTally
{
public:
    void add(const ValueMiss &miss, qint64 where)
    {
        MissedValues &m = m_rows[{miss.row, miss.unreadable}];
        if (m.count++ == 0) {
            m.row = miss.row;
            m.firstAt = where;
            m.firstText = miss.text;
            m.fromOverride = miss.fromOverride;
            m.unreadable = miss.unreadable;
        }
    }
    // Those of a later stretch of the source.
    void add(const MissedTally &later)
    {
        for (const auto &[key, m] : later.m_rows) {
            if (auto it = m_rows.find(key); it != m_rows.end())
                it->second.count += m.count;
            else
                m_rows.emplace(key, m);
        }
    }
    QList<MissedValues> values() const
    {
        QList<MissedValues> out;
        for (const auto &[key, m] : m_rows)
            out << m;
        return out;
    }

private:
    // By destination field, values not in the code page after the others.
    std::map<std::pair<int, bool>, MissedValues> m_rows;
};

} // namespace

QString missedValuesMessage(const QList<MissedValues> &missed, const ImportDestination &dest, ImportSourceKind kind,
                            const QString &declaredPage)
{
    if (missed.isEmpty())
        return {};
    // The value as a line of the message shows it: line breaks and tabs as
    // blanks, a long text by its start.
    constexpr int ShownChars = 40;
    const auto shown = [](const QString &text) {
        QString s = text.trimmed();
        for (QChar &c : s) {
            if (c == u'\r' || c == u'\n' || c == u'\t')
                c = u' ';
        }
        if (s.size() > ShownChars)
            s = cutToWidth(s, ShownChars).toString() + QStringLiteral("...");
        return u'"' + s + u'"';
    };
    const QString place = kind == ImportSourceKind::DBase ? QStringLiteral("record") : QStringLiteral("line");
    qint64 total = 0;
    bool anyUnreadable = false;
    QStringList lines;
    for (const MissedValues &m : missed) {
        total += m.count;
        anyUnreadable = anyUnreadable || m.unreadable;
        const QString field = dest.fields.value(m.row - 1).desc;
        const QString what = m.unreadable ? QStringLiteral(" not in that code page") : QString();
        if (m.fromOverride)
            lines << QStringLiteral("%1: the override text %2, in %3 %4")
                         .arg(field, shown(m.firstText))
                         .arg(m.count)
                         .arg(m.count == 1 ? QStringLiteral("record") : QStringLiteral("records"));
        else if (m.count == 1)
            lines << QStringLiteral("%1: 1 value%2, on %3 %4: %5")
                         .arg(field, what, place)
                         .arg(m.firstAt)
                         .arg(shown(m.firstText));
        else
            lines << QStringLiteral("%1: %2 values%3, the first on %4 %5: %6")
                         .arg(field)
                         .arg(m.count)
                         .arg(what, place)
                         .arg(m.firstAt)
                         .arg(shown(m.firstText));
    }
    return (total == 1 ? QStringLiteral("1 value was") : QStringLiteral("%1 values were").arg(total))
           + QStringLiteral(" not imported as given: numbers and dates that could not be read or do not fit their "
                            "field were left empty, texts too long for their field were cut")
           + (anyUnreadable ? QStringLiteral(", texts not in %1, hold \"\uFFFD\" for each character that could not "
                                             "be read")
                                  .arg(declaredPage)
                            : QString())
           + QStringLiteral(".|") + lines.join(u'|');
}

ImportOutcome runImport(const ImportJob &job, const std::function<void(qint64)> &progress,
                        const std::atomic_bool &cancel)
{
    ImportOutcome out;
    const ImportDestination &dest = *job.dest;
    const ImportOptions &opt = job.options;

    // The source is only read: opened read-only, others may read and write it.
    QFile csvFile;
    DBaseSource dbase;
    std::unique_ptr<RunSource> reader;
    if (job.source == ImportSourceKind::DBase) {
        const DBase::Result<> opened = dbase.open(job.sourcePath);
        if (!opened.ok()) {
            out.error = StoreError(StoreCode::FileNotFound, opened.message);
            out.errorText = QStringLiteral("Error opening: %1\r\nError: %2").arg(job.sourcePath, opened.message);
            return out;
        }
        dbase.setCodePage(opt.oemToAnsi ? CodePage::Set::Oem : CodePage::Set::Ansi);
        if (dbase.hasMemo())
            (void)dbase.openMemo(); // a missing memo file leaves the memos blank (the wizard told)
        reader = std::make_unique<DBaseRunSource>(dbase, ImportColumnChars);
    } else {
        if (const Result<> opened = openRegularFile(csvFile, job.sourcePath); !opened) {
            out.error = StoreError(StoreCode::FileNotFound, opened.detail);
            out.errorText = QStringLiteral("Error opening: %1\r\nError: %2").arg(job.sourcePath, opened.detail);
            return out;
        }
        reader = std::make_unique<CsvRunSource>(csvFile, opt);
    }

    StoreTable table(dest.def);
    out.error = table.open(job.destinationName, dest.def->label, OpenMode::SharedReadWrite);
    if (!out.error.ok() && out.error.code != StoreCode::KeysNeedRebuilding) {
        out.errorText = QStringLiteral("Could not open file :") + out.error.message();
        return out;
    }
    out.error = {};

    // A batch's changed pages stay in the page cache, up to the
    // connection's bound, rather than being spilled to the file before its
    // commit, which would lock other programs' readers out until it commits
    // (StoreConnection::holdChangedPages). The cache keeps its own size
    // otherwise: the pages of committed batches are let go rather than
    // kept, as memory taken anew for every page of a large file costs the
    // run more than the pages it spares reading again. The connection is the
    // table's own (one per file and thread); it is let go at the end of the
    // run. Without a connection the import runs all the same.
    const std::shared_ptr<StoreConnection> connection = StoreConnection::get(table.path(), false).valueOr(nullptr);
    if (connection)
        connection->holdChangedPages();
    const auto releasePages = qScopeGuard([&] {
        if (connection)
            connection->releaseChangedPages();
    });

    const bool keepDuplicates = opt.checkDupes && opt.dupeFile;
    SharedText dupesName;
    dupesName.set(job.duplicatesPath);
    OutsideFile dupes(dupesName, OutsideFile::Use::Create);
    if (keepDuplicates && dupes.open() != StoreCode::Ok) {
        out.error = dupes.lastError();
        out.errorText = QStringLiteral("Could not open file :") + dupes.name() + QStringLiteral(" ")
                        + dupes.lastError().message();
        return out;
    }
    bool headerDue = true;

    const RecordConverter converter(dest, job.rows, opt, job.source);
    const RecordConverter::MemoFetch memo = reader->memoFetch();
    MissedTally missed;            // of the committed batches
    QList<ValueMiss> recordMissed; // of the record being converted
    bool skip = opt.skipFirst && job.source == ImportSourceKind::Csv;
    bool atEnd = false;
    const int batch = std::max(1, job.batchSize);
    Record rec(dest.def), found(dest.def);
    while (!atEnd) {
        StoreTransaction tx(table, job.waitMs);
        QElapsedTimer batchClock;
        batchClock.start();
        if (!tx.isActive()) {
            out.error = tx.error();
            out.errorText = tx.error().message();
            break;
        }
        qint64 processed = 0, inserted = 0, duplicates = 0, failures = 0, unlisted = 0;
        MissedTally batchMissed;
        bool skipped = false;
        bool dupesLost = false;
        // A batch ends at its count or its time, whichever comes first, so
        // that other programs' readers never wait long for its commit.
        for (int n = 0; n < batch && (n == 0 || !batchClock.hasExpired(job.batchMs));) {
            if (opt.maxRecords > 0 && out.processed + processed >= opt.maxRecords) {
                atEnd = true;
                break;
            }
            // The values missed of the record before share its strings,
            // which the read writes over when no one else holds them.
            recordMissed.clear();
            const RunSource::Read status = reader->next();
            if (status == RunSource::Read::End) {
                atEnd = true;
                break;
            }
            if (status == RunSource::Read::Refused) {
                // The records before it are kept: this batch is committed.
                out.error = StoreError(StoreCode::FileSystemError, reader->refusal());
                out.errorText = reader->refusal();
                atEnd = true;
                break;
            }
            if (skip) {
                skip = false;
                skipped = true;
                continue;
            }
            rec.setRowId(0);
            rec.setVersion(0);
            converter.assign(rec, job.primed, reader->values(), memo, &recordMissed, reader->unreadable());
            if (opt.oemToAnsi && reader->convertsOem()) {
                converter.toAnsi(rec);
                // The values missed are quoted as the record's text reads:
                // converted too (an override text is the user's own).
                for (ValueMiss &m : recordMissed)
                    if (!m.fromOverride)
                        m.text = CodePage::convertOemToAnsi(m.text);
            }
            ++processed;
            ++n;
            if (!dest.listed(rec)) {
                ++unlisted; // no browse of the file would ever show it
                continue;
            }
            bool add = true;
            if (opt.checkDupes && table.fetch(dest.duplicateKey, rec, found).ok()) {
                ++duplicates;
                add = opt.dupeAction == 1;
                if (keepDuplicates) {
                    QStringList lines;
                    if (headerDue)
                        lines << duplicatesHeader(job.sourcePath, dest, job.source);
                    headerDue = false;
                    lines << converter.duplicateLines(rec);
                    for (const QString &line : std::as_const(lines))
                        dupesLost = dupesLost || dupes.appendLine(line) != StoreCode::Ok;
                }
            }
            if (dupesLost) {
                // A duplicate that is neither imported nor listed would be
                // lost: the run stops and this batch is rolled back.
                out.error = dupes.lastError();
                out.errorText = QStringLiteral("Could not write file :") + dupes.name() + QStringLiteral(" ")
                                + dupes.lastError().message();
                atEnd = true;
                break;
            }
            if (add) {
                if (table.insert(rec).ok()) {
                    ++inserted;
                    // Told only of records stored: the others are told apart.
                    for (const ValueMiss &m : std::as_const(recordMissed))
                        batchMissed.add(m, reader->where());
                } else {
                    ++failures;
                }
            }
        }
        if (dupesLost)
            break;
        const StoreError committed = tx.commit();
        if (!committed.ok()) {
            out.error = committed;
            out.errorText = committed.message();
            break;
        }
        out.processed += processed;
        out.inserted += inserted;
        out.duplicates += duplicates;
        out.insertFailures += failures;
        out.unlisted += unlisted;
        missed.add(batchMissed);
        out.skippedFirst = out.skippedFirst || skipped;
        if (progress)
            progress(out.processed);
        if (!atEnd && cancel.load()) {
            out.cancelled = true;
            break;
        }
    }
    out.missed = missed.values();
    out.declaredPage = reader->declaredPage();
    out.codePageNotice = reader->codePageNotice();
    dupes.close();
    (void)table.close(); // the run writes in transactions, not in bulk: nothing to report
    return out;
}

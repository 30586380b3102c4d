#include "importrun.h"

#include "codepage.h"
#include "csvfile.h"
#include "daynumber.h"
#include "outsidefiles.h"
#include "picture.h"
#include "storetable.h"

#include <QFile>

RecordConverter::RecordConverter(const ImportDestination &dest, const QList<DestFieldRow> &rows,
                                 const ImportOptions &options)
    : m_dest(dest), m_map(BuildImportMap(rows))
{
    if (const auto picture = Csv::datePicture(options.dayType))
        m_datePicture = Picture::parse(*picture);
    for (const DestFieldRow &row : rows) {
        if (m_overrides.size() < row.seq)
            m_overrides.resize(row.seq);
        m_overrides[row.seq - 1] = row.override;
    }
}

void RecordConverter::put(Record &rec, int row, QStringView value) const
{
    if (row < 1 || row > m_dest.fields.size())
        return;
    const DestFieldDef &f = m_dest.fields.at(row - 1);
    switch (f.cls) {
    case FieldClass::Text:
        rec.setText(f.field, value);
        break;
    case FieldClass::Number:
        if (const auto n = Decimal::parseRounded(value.trimmed(), m_dest.def->fields.at(f.field).places))
            rec.setDecimal(f.field, *n);
        break;
    case FieldClass::Date:
        if (m_datePicture)
            if (const auto day = m_datePicture->parseNumber(value.trimmed()))
                rec.setNumber(f.field, day->toInteger());
        break;
    case FieldClass::Memo:
        rec.setMemo(value.toString());
        break;
    }
}

void RecordConverter::assign(Record &rec, const QStringList &columns) const
{
    const int last = std::min<int>(int(m_map.columnMap.size()) - 1, int(columns.size()));
    for (int c = 1; c <= last; ++c) {
        const QString &v = columns.at(c - 1);
        if (clipped(v).isEmpty())
            continue;
        if (const int row = m_map.columnMap.at(c))
            put(rec, row, v);
    }
    for (int row : m_map.overrideRows)
        put(rec, row, m_overrides.at(row - 1));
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

QStringList duplicatesHeader(const QString &sourcePath, const ImportDestination &dest)
{
    return {QStringLiteral("Duplicates found on ") + formatPicture(u"@d6", Decimal::fromInt(DayNumber::today())) +
                QStringLiteral(" at: ") + formatPicture(u"@t3", Decimal::fromInt(TimeNumber::clock())),
            QStringLiteral("Importing from ") + clipped(sourcePath).toUpper() + QStringLiteral(" into ") +
                dest.name.toUpper(),
            QStringLiteral("Comma Separated ASCII Import"), QString(45, u'=')};
}

ImportOutcome runImport(const ImportJob &job, const std::function<void(qint64)> &progress,
                        const std::atomic_bool &cancel)
{
    ImportOutcome out;
    const ImportDestination &dest = *job.dest;
    const ImportOptions &opt = job.options;

    // The source is only read: opened read-only, others may read and write it.
    QFile source(job.sourcePath);
    if (!source.open(QIODevice::ReadOnly)) {
        out.error = StoreError(StoreCode::FileNotFound, source.errorString());
        out.errorText = QStringLiteral("Error opening: %1\r\nError: %2").arg(job.sourcePath, source.errorString());
        return out;
    }
    Csv::ReadOptions readOptions;
    readOptions.quotes = opt.quotes;
    readOptions.maxColumnChars = ImportColumnChars;
    CsvReader reader(source, readOptions);

    StoreTable table(dest.def);
    out.error = table.open(job.destinationName, dest.def->label, OpenMode::SharedReadWrite);
    if (!out.error.ok() && out.error.code != StoreCode::KeysNeedRebuilding) {
        out.errorText = QStringLiteral("Could not open file :") + out.error.message();
        return out;
    }
    out.error = {};

    const bool keepDuplicates = opt.checkDupes && opt.dupeFile;
    SharedText dupesName;
    dupesName.set(job.duplicatesPath);
    OutsideFile dupes(dupesName, OutsideFile::Use::Create);
    if (keepDuplicates && dupes.open() != StoreCode::Ok) {
        out.error = dupes.lastError();
        out.errorText = QStringLiteral("Could not open file :") + dupes.name() + QStringLiteral(" ") +
                        dupes.lastError().message();
        return out;
    }
    bool headerDue = true;

    const RecordConverter converter(dest, job.rows, opt);
    bool skip = opt.skipFirst;
    bool atEnd = false;
    const int batch = std::max(1, job.batchSize);
    Csv::Record source_rec;
    Record rec(dest.def), found(dest.def);
    while (!atEnd) {
        StoreTransaction tx(table, job.waitMs);
        if (!tx.isActive()) {
            out.error = tx.error();
            out.errorText = tx.error().message();
            break;
        }
        qint64 processed = 0, inserted = 0, duplicates = 0, failures = 0;
        bool skipped = false;
        for (int n = 0; n < batch;) {
            if (opt.maxRecords > 0 && out.processed + processed >= opt.maxRecords) {
                atEnd = true;
                break;
            }
            const Csv::ReadStatus status = reader.readRecord(&source_rec);
            if (status != Csv::ReadStatus::Ok && status != Csv::ReadStatus::UnterminatedQuote) {
                atEnd = true;
                break;
            }
            if (skip) {
                skip = false;
                skipped = true;
                continue;
            }
            rec = job.primed;
            rec.setRowId(0);
            rec.setVersion(0);
            rec.setMemo(QString());
            converter.assign(rec, source_rec.columns);
            // Text read as UTF-8 is already what it says: the OEM
            // conversion would turn its accented letters into others.
            if (opt.oemToAnsi && !reader.readsUtf8())
                converter.toAnsi(rec);
            bool add = true;
            if (opt.checkDupes && table.fetch(dest.duplicateKey, rec, found).ok()) {
                ++duplicates;
                add = opt.dupeAction == 1;
                if (keepDuplicates) {
                    QStringList lines;
                    if (headerDue)
                        lines << duplicatesHeader(job.sourcePath, dest);
                    headerDue = false;
                    lines << converter.duplicateLines(rec);
                    for (const QString &line : std::as_const(lines))
                        dupes.appendLine(line);
                }
            }
            if (add) {
                if (table.insert(rec).ok())
                    ++inserted;
                else
                    ++failures;
            }
            ++processed;
            ++n;
            if (status == Csv::ReadStatus::UnterminatedQuote)
                atEnd = true;
            if (atEnd)
                break;
        }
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
        out.skippedFirst = out.skippedFirst || skipped;
        if (progress)
            progress(out.processed);
        if (!atEnd && cancel.load()) {
            out.cancelled = true;
            break;
        }
    }
    dupes.close();
    table.close();
    return out;
}

#include "exportpass.h"

#include "csvfile.h"
#include "dbasewriter.h"
#include "filterset.h"
#include "storecursor.h"
#include "storetable.h"

#include <QDir>
#include <QFileInfo>

#include <cstdio>
#include <cstring>
#include <cerrno>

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

// Written through a temporary file beside the export file; messages name the
// export file, the one the user knows.
std::unique_ptr<QTemporaryFile> tempBeside(const QString &target)
{
    const QFileInfo info(target);
    auto file = std::make_unique<QTemporaryFile>(info.dir().filePath(info.fileName() + QStringLiteral(".XXXXXX")));
    return file;
}

// The permissions a new export file gets: those of the file it replaces, or
// readable by everyone and writable by its owner (a temporary file starts
// private to its owner).
void givePermissions(QTemporaryFile &file, const QString &target)
{
    QFileInfo old(target);
    if (old.exists())
        file.setPermissions(old.permissions());
    else
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                            QFileDevice::ReadOther);
}

// Replaces `to` by `from` in one step (the folder's entry changes at once, so
// a reader sees the old file or the new one, never a part).
bool replaceFile(const QString &from, const QString &to, QString *error)
{
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return true;
    *error = QString::fromLocal8Bit(std::strerror(errno));
    return false;
}

} // namespace

ExportPass::ExportPass(ExportJob job) : m_job(std::move(job)) {}

ExportPass::~ExportPass() { discard(); }

QString ExportPass::tableTempName() const { return m_table ? m_table->fileName() : QString(); }
QString ExportPass::memoTempName() const { return m_memo ? m_memo->fileName() : QString(); }

QString ExportPass::memoTarget(const QString &target)
{
    const QFileInfo info(target);
    const QString name = info.fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString suffix = dot >= 0 ? name.mid(dot + 1) : QString();
    const bool lower = !suffix.isEmpty() && suffix == suffix.toLower() && suffix != suffix.toUpper();
    const QString base = dot >= 0 ? name.left(dot) : name;
    return info.dir().filePath(base + (lower ? QStringLiteral(".dbt") : QStringLiteral(".DBT")));
}

bool ExportPass::create()
{
    const QString kind = formatName(m_job.format);
    m_table = tempBeside(m_job.target);
    if (!m_table->open()) {
        m_errorTitle = QStringLiteral("Error Creating %1 file!").arg(kind);
        m_errorText = checkText(QStringLiteral("%1 (%2)").arg(m_table->errorString(), m_job.target));
        m_table.reset();
        return false;
    }
    const CodePage::Set set = m_job.ansiToOem ? CodePage::Set::Oem : CodePage::Set::Ansi;
    if (isDbase()) {
        m_memo = tempBeside(memoTarget(m_job.target));
        if (!m_memo->open()) {
            m_errorTitle = QStringLiteral("Error Creating %1 file!").arg(kind);
            m_errorText = checkText(QStringLiteral("%1 (%2)").arg(m_memo->errorString(), memoTarget(m_job.target)));
            discard();
            return false;
        }
        const auto format = m_job.format == ExportFormat::DBase4 ? DBase::Format::DBase4 : DBase::Format::DBase3;
        m_dbase = std::make_unique<DBaseWriter>(*m_table, m_memo.get(), format, set);
        const DBase::Result r = m_dbase->create(ExportLayout::dbaseFields(m_job.file));
        if (!r.ok()) {
            m_errorTitle = QStringLiteral("Error Creating %1 file!").arg(kind);
            m_errorText = checkText(QStringLiteral("%1 (%2)").arg(r.message, m_job.target));
            discard();
            return false;
        }
        return true;
    }
    m_csv = std::make_unique<CsvWriter>(*m_table);
    m_datePicture = Csv::datePicture(m_job.dayType);
    if (m_job.header && !m_csv->writeHeader(ExportLayout::csvHeader(m_job.file, m_job.tags), m_job.quoted)) {
        m_errorTitle.clear();
        m_errorText = QStringLiteral("ERROR Adding Header Record to %1: %2").arg(m_job.target,
                                                                                m_csv->errorString());
        discard();
        return false;
    }
    return true;
}

bool ExportPass::writeRecord(const Record &rec)
{
    if (m_dbase) {
        const DBase::Result r = m_dbase->addRecord(ExportLayout::dbaseValues(m_job.file, rec, m_job.tags));
        if (r.ok()) {
            ++m_written;
            return true;
        }
        if (r.error == DBase::Error::BadField) {
            // The record's values do not fit the export; it is left out.
            m_skipped << QStringLiteral("Error: %1 adding to %2").arg(r.message, m_job.target);
            return true;
        }
        m_errorText = QStringLiteral("Error: %1 adding to %2").arg(r.message, m_job.target);
        return false;
    }
    const CodePage::Set set = m_job.ansiToOem ? CodePage::Set::Oem : CodePage::Set::Ansi;
    if (m_csv->writeRecord(ExportLayout::csvValues(m_job.file, rec, m_job.tags), m_job.quoted, m_datePicture, set)) {
        ++m_written;
        return true;
    }
    m_errorText = QStringLiteral("ERROR Adding to %1: %2").arg(m_job.target, m_csv->errorString());
    return false;
}

ExportPass::Outcome ExportPass::run(const std::function<void(qint64, qint64)> &progress)
{
    const TableDef &def = exportMember(m_job.file).def();
    StoreTable table(&def);
    const StoreError opened = table.open(m_job.source, def.label, OpenMode::SharedRead);
    if (!opened.ok()) {
        m_errorText = opened.message();
        return Outcome::ReadError;
    }
    const qint64 total = table.records();
    StoreCursor cursor(table, -1);
    FilterSet filters;
    filters.setFilter(QStringLiteral("6 Query"), m_job.query);
    ExpressionNames names;
    names.bindTable(&def);
    const ViewFilter filter = filters.compile(names);
    if (!filter.isEmpty())
        cursor.setFilter(filter.predicate());

    Record rec(&def);
    qint64 done = 0;
    if (progress)
        progress(0, total);
    while (true) {
        if (m_cancel)
            return Outcome::Cancelled;
        if (!cursor.next(rec))
            break;
        ++done;
        if (!writeRecord(rec))
            return Outcome::WriteFailed;
        if (progress && done % 64 == 0)
            progress(done, total);
    }
    if (!cursor.error().ok()) {
        m_errorText = cursor.error().message();
        return Outcome::ReadError;
    }
    if (progress)
        progress(total, total);
    return done == 0 ? Outcome::NoRecords : Outcome::Completed;
}

bool ExportPass::commit()
{
    if (!m_table)
        return false;
    if (!m_table->flush()) {
        m_errorText = QStringLiteral("Error renaming %1 to %2:%3")
                          .arg(m_table->fileName(), m_job.target, m_table->errorString());
        return false;
    }
    if (m_memo) {
        const QString memoTo = memoTarget(m_job.target);
        m_memo->flush();
        givePermissions(*m_memo, memoTo);
        QString error;
        if (!replaceFile(m_memo->fileName(), memoTo, &error)) {
            m_errorText = QStringLiteral("Error renaming %1 to %2:%3").arg(m_memo->fileName(), memoTo, error);
            return false;
        }
        m_memo->setAutoRemove(false);
        m_memo->close();
    }
    givePermissions(*m_table, m_job.target);
    QString error;
    if (!replaceFile(m_table->fileName(), m_job.target, &error)) {
        m_errorText = QStringLiteral("Error renaming %1 to %2:%3").arg(m_table->fileName(), m_job.target, error);
        return false;
    }
    m_table->setAutoRemove(false);
    m_table->close();
    m_dbase.reset();
    m_csv.reset();
    m_table.reset();
    m_memo.reset();
    return true;
}

void ExportPass::discard()
{
    m_dbase.reset();
    m_csv.reset();
    m_table.reset(); // removes the temporary file
    m_memo.reset();
}

#include "dbfsource.h"

#include "runtime/filereplace.h"
#include "runtime/record.h"
#include "runtime/regularfile.h"
#include "runtime/textwidth.h"

#include <QDir>

DBaseSource::DBaseSource()
    : m_reader(std::make_unique<DBaseReader>(m_table))
{ }

DBaseSource::~DBaseSource() = default;

DBase::Result<> DBaseSource::open(const QString &tablePath)
{
    close();
    // A table and memo file whose replacement was cut off part-way are made
    // a whole pair again first (the old one); a pair that cannot be is not
    // read, since its table and memo file may not belong together.
    const Result<> recovered = FileReplacement::recover(tablePath);
    m_refused = !recovered.ok();
    if (!recovered)
        return DBase::Failure{DBase::Error::NotOpen, recovered.detail};
    m_tablePath = tablePath;
    // Whatever is under the name is not waited on: a named pipe, a folder
    // or a device is refused, and said so.
    if (const Result<> opened = openRegularFile(m_table, tablePath); !opened) {
        m_refused = opened.code == StoreCode::FileSystemError;
        return DBase::Failure{DBase::Error::NotOpen, opened.detail};
    }
    const DBase::Result<> r = m_reader->readStructure();
    if (!r.ok()) {
        m_table.close();
        return r;
    }
    // Text in a code page that cannot be read would be guessed at: refused.
    m_declaration = DBase::tableDeclaration(tablePath, m_reader->languageDriver());
    if (m_declaration.kind == DBase::Declaration::Kind::Unreadable) {
        m_table.close();
        m_refused = true;
        return DBase::Failure{DBase::Error::NotOpen,
                              QStringLiteral("The code page of the text of %1 cannot be told: %2")
                                  .arg(QDir::toNativeSeparators(tablePath), m_declaration.what)};
    }
    if (m_declaration.kind == DBase::Declaration::Kind::Unknown) {
        m_table.close();
        return DBase::Failure{DBase::Error::CodePage,
                              QStringLiteral("%1 declares the code page of its text as %2, which this program cannot "
                                             "read.")
                                  .arg(QDir::toNativeSeparators(tablePath), m_declaration.what)};
    }
    setCodePage(CodePage::Set::Ansi);
    return r;
}

void DBaseSource::setCodePage(CodePage::Set choice)
{
    m_page = DBase::readingPage(m_declaration, choice).value_or(CodePage::codePage(choice));
}

QString DBaseSource::declaredPage() const
{
    return m_declaration.kind == DBase::Declaration::Kind::None ? CodePage::pageName(m_page) : m_declaration.what;
}

void DBaseSource::close()
{
    m_memo.reset();
    m_memoFile.close();
    m_table.close();
}

QStringList DBaseSource::fieldNames() const
{
    QStringList names;
    for (const DBase::Field &f : m_reader->fields())
        names << CodePage::decode(f.name, m_page);
    return names;
}

QString DBaseSource::memoPath() const { return DBase::memoFilePath(m_tablePath); }

Result<> DBaseSource::openMemo()
{
    m_memo.reset();
    m_memoFile.close();
    if (const Result<> opened = openRegularFile(m_memoFile, memoPath()); !opened)
        return opened;
    auto memo = std::make_unique<DBaseMemoReader>(m_memoFile, m_reader->memoFormat());
    if (const DBase::Result<> header = memo->readHeader(); !header.ok()) {
        m_memoFile.close();
        return StoreError(StoreCode::FileSystemError, header.message);
    }
    m_memo = std::move(memo);
    return {};
}

qint64 DBaseSource::liveRecord(qint64 from, int step, DBaseRecord *record) const
{
    for (qint64 n = from; n >= 1; n += step) {
        if (!m_reader->readRecord(n, record).ok())
            return 0;
        if (!record->isDeleted())
            return n;
    }
    return 0;
}

QStringList DBaseSource::shownTexts(const DBaseRecord &record) const
{
    QStringList texts;
    for (const DBase::Field &f : m_reader->fields())
        texts << DBase::displayText(f, record.fieldBytes(f), m_page);
    return texts;
}

QStringList DBaseSource::values(const DBaseRecord &record, QList<int> *unreadable) const
{
    QStringList values;
    for (const DBase::Field &f : m_reader->fields()) {
        bool notRead = false;
        values << CodePage::decodeText(record.fieldBytes(f), m_page, &notRead);
        if (notRead && unreadable)
            *unreadable << int(values.size());
    }
    return values;
}

QString DBaseSource::memo(QStringView blockText, int maxChars, bool *unreadable) const
{
    if (unreadable)
        *unreadable = false;
    const qint64 block = DBase::memoBlockNumber(blockText.toLatin1());
    if (block == 0 || !m_memo)
        return {};
    // Enough bytes for maxChars characters in any encoding the text may have.
    QByteArray bytes;
    const DBase::Result<> r = m_memo->read(block, qsizetype(maxChars) * 4, &bytes);
    if (!r.ok() && r.kind != DBase::Error::Truncated)
        return {};
    // A memo cut short by the file's end: the padding of its last block is
    // no text.
    while (!r.ok() && bytes.endsWith('\0'))
        bytes.chop(1);
    // Bytes read for more characters than are kept may end inside one.
    bool notRead = false;
    const QString text = CodePage::decodeText(bytes, m_page, &notRead);
    const QStringView kept = CodePage::firstCharacters(text, maxChars);
    if (unreadable)
        *unreadable = notRead && kept.contains(QChar::ReplacementCharacter);
    return kept.toString();
}

QString DBaseSource::memoText(int field, QStringView value, int maxChars, bool *unreadable) const
{
    if (unreadable)
        *unreadable = false;
    const QList<DBase::Field> &fields = m_reader->fields();
    if (field < 1 || field > fields.size() || fields.at(field - 1).type == DBase::Memo)
        return memo(value, maxChars, unreadable);
    // A character field's leading blanks are its text; a number's are padding.
    const QStringView text = fields.at(field - 1).type == DBase::Numeric ? value.trimmed() : value;
    return cutToWidth(clipped(text), maxChars).toString();
}

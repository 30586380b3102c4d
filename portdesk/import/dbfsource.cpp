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
    m_utf8Text.reset();
    setCodePage(CodePage::Set::Ansi);
    return r;
}

void DBaseSource::setCodePage(CodePage::Set choice)
{
    // The text is weighed against the page it would be read in.
    if (choice != m_choice)
        m_utf8Text.reset();
    m_choice = choice;
}

int DBaseSource::page() const
{
    // A table that declares its page is read in it, every value.
    if (!m_declaration.namesPage()) {
        if (!m_utf8Text)
            m_utf8Text = textIsUtf8();
        if (*m_utf8Text)
            return CodePage::Utf8;
    }
    return DBase::readingPage(m_declaration, m_choice).value_or(CodePage::codePage(m_choice));
}

// Text in a single-byte page now and then makes a UTF-8 character, and a
// value of it may be valid UTF-8 throughout ("PÓŁKI" in Windows-1250): only
// the text as a whole tells.
bool DBaseSource::textIsUtf8() const
{
    // Enough of a memo to tell.
    constexpr qsizetype MemoBytes = 8 * 1024;
    CodePage::Utf8Detector detector(m_choice);
    DBaseRecord rec;
    QByteArray memo;
    for (qint64 n = liveRecord(1, 1, &rec); n > 0; n = liveRecord(n + 1, 1, &rec)) {
        for (const DBase::Field &f : m_reader->fields()) {
            const QByteArray bytes = m_reader->valueBytes(rec, f);
            if (!DBase::isBinary(f)) { // binary data holds no text
                detector.add(bytes);
                detector.endValue(); // a value cut to its width may end inside a character
            }
            if (f.type == DBase::Memo && m_memo) {
                // What a memo that cannot be read holds is no text (none).
                if (const qint64 block
                    = DBase::memoBlockNumber(DBase::fieldText(f, bytes, CodePage::Windows1252).toLatin1());
                    block > 0)
                    (void)m_memo->read(block, MemoBytes, &memo);
                else
                    memo.clear();
                detector.add(memo);
                detector.endValue();
            }
        }
    }
    return detector.readsAsUtf8(true);
}

QString DBaseSource::pageAsRead() const
{
    if (m_declaration.namesPage())
        return QStringLiteral("the code page the table declares, %1").arg(m_declaration.what);
    return QStringLiteral("%1, in which the table is read").arg(CodePage::pageName(page()));
}

QString DBaseSource::codePageNotice() const
{
    // The code-page file goes first: where the table declares another page
    // than its language driver, the file named it.
    const DBase::Declaration &d = m_declaration;
    const DBase::Declaration byte = m_reader->declaration();
    if (!d.namesPage() || !byte.namesPage() || byte.page == d.page)
        return {};
    QString example;
    DBaseRecord rec;
    for (qint64 n = liveRecord(1, 1, &rec); n > 0 && example.isEmpty(); n = liveRecord(n + 1, 1, &rec)) {
        for (const DBase::Field &f : m_reader->fields()) {
            if (DBase::isBinary(f)) // binary data holds no text
                continue;
            const QByteArray bytes = m_reader->valueBytes(rec, f);
            const QString read = CodePage::decodeText(bytes, d.page);
            const QString other = CodePage::decodeText(bytes, byte.page);
            if (read != other) {
                example = QStringLiteral(" The first value that reads otherwise, of record %1, reads \"%2\" in %3 "
                                         "and \"%4\" in %5.")
                              .arg(n)
                              .arg(clipped(read), CodePage::pageName(d.page), clipped(other),
                                   CodePage::pageName(byte.page));
                break;
            }
        }
    }
    return QStringLiteral("%1 declares the code page of its text as %2, and its header as %3. It is read in %4, as "
                          "its code-page file says.%5|To read it in %6, correct or remove %7 and press First again.")
        .arg(QFileInfo(m_tablePath).fileName(), d.what, byte.what, CodePage::pageName(d.page), example,
             CodePage::pageName(byte.page), QFileInfo(DBase::codePageFilePath(m_tablePath)).fileName());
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
        names << CodePage::decode(f.name, page());
    return names;
}

QString DBaseSource::memoPath() const { return DBase::memoFilePath(m_tablePath, m_reader->memoFormat()); }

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
    m_utf8Text.reset(); // the memos count too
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
        texts << DBase::displayText(f, m_reader->valueBytes(record, f), page());
    return texts;
}

QStringList DBaseSource::values(const DBaseRecord &record, QList<int> *unreadable) const
{
    QStringList values;
    const int page = this->page();
    for (const DBase::Field &f : m_reader->fields()) {
        bool notRead = false;
        values << DBase::fieldText(f, m_reader->valueBytes(record, f), page, &notRead);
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
    const QString text = CodePage::decodeText(bytes, page(), &notRead);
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
    const char type = fields.at(field - 1).type;
    const QStringView text = type == DBase::Numeric || type == DBase::Float ? value.trimmed() : value;
    return cutToWidth(clipped(text), maxChars).toString();
}

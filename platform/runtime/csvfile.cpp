#include "csvfile.h"

#include "binaryio.h"
#include "picture.h"
#include "record.h"
#include "writefailure.h"

#include <QIODevice>
#include <algorithm>

namespace {

using CodePage::Utf8Bom;

bool needsQuotes(QStringView text)
{
    for (QChar c : text)
        if (c <= u',' && (c == u',' || c == u'"' || c == u'\r' || c == u'\n'))
            return true;
    return false;
}

// Room enough for writeValue() to write `text`: every quotation mark
// doubled, the two around it and a comma before it.
qsizetype valueRoom(QStringView text) { return 2 * text.size() + 3; }

// Writes one value of a line at `out`, after a comma when `comma`, and
// returns the end of what it wrote: in double quotation marks, its own marks
// doubled, when `quoted` or when it holds what would split it otherwise.
// Written straight into the line's storage, as an export writes every value
// of every record here.
QChar *writeValue(QChar *out, bool comma, QStringView text, bool quoted)
{
    if (comma)
        *out++ = u',';
    if (!quoted && !needsQuotes(text))
        return std::copy(text.begin(), text.end(), out);
    *out++ = u'"';
    for (QChar c : text) {
        *out++ = c;
        if (c == u'"')
            *out++ = c;
    }
    *out++ = u'"';
    return out;
}

} // namespace

namespace Csv {

Result<Decimal> numberValue(QStringView text, int places, qint64 record, int column)
{
    if (const auto value = Decimal::parseRounded(text, places))
        return *value;
    return Failure{QStringLiteral("Record %1, column %2: \"%3\" is not a number that can be read.")
                       .arg(record)
                       .arg(column)
                       .arg(text.trimmed().toString())};
}

QString mixedTextNotice(const MixedText &mixed, int page)
{
    return QStringLiteral("The file is read in %1 as a whole, not as UTF-8: line %2 is not UTF-8, though line %3 is "
                          "(a file is read as UTF-8 only when all of it is). In %1, \"%4\" of line %3 reads \"%5\".")
        .arg(CodePage::pageName(page))
        .arg(mixed.otherLine)
        .arg(mixed.utf8Line)
        .arg(CodePage::fromUtf8(mixed.sample), CodePage::decode(mixed.sample, page));
}

Failure readFailure(ReadStatus status, const Record &record)
{
    switch (status) {
    case ReadStatus::UnterminatedQuote:
        if (record.quoteLine > 0)
            return {QStringLiteral("The quoted value that begins on line %1 is never closed: the file ends inside it.")
                        .arg(record.quoteLine)};
        return {QStringLiteral("A quoted value is never closed: the file ends inside it.")};
    case ReadStatus::NotText:
        return {QStringLiteral("The file does not hold text: its first part holds NUL bytes, and it does not begin "
                               "with the byte order mark of Unicode text.")};
    case ReadStatus::Ok:
    case ReadStatus::EndOfFile:
    case ReadStatus::NotReadable: break;
    }
    return {};
}

std::optional<QString> datePicture(QStringView dayType)
{
    static const struct
    {
        QStringView setting;
        QStringView picture;
    } table[] = {
        {u"mm/dd/yy", u"@d1"},   {u"mm/dd/yyyy", u"@d2"}, {u"dd/mm/yy", u"@d5"},
        {u"dd/mm/yyyy", u"@d6"}, {u"dd.mm.yy", u"@d5."},  {u"dd.mm.yyyy", u"@d6."},
    };
    const QString setting = clipped(dayType);
    for (const auto &row : table)
        if (setting == row.setting)
            return row.picture.toString();
    return std::nullopt;
}

QString headerLine(const QStringList &names, bool quoted)
{
    qsizetype room = 0;
    for (const QString &name : names)
        room += valueRoom(name);
    QString line(room, Qt::Uninitialized);
    QChar *end = line.data();
    for (qsizetype i = 0; i < names.size(); ++i)
        end = writeValue(end, i > 0, names[i], quoted);
    line.truncate(end - line.constData());
    return line;
}

QString recordLine(const QList<Value> &values, bool quoted, const std::optional<QString> &datePicture)
{
    // A picture that does not parse shows the day number, as formatPicture() does.
    const std::optional<Picture> picture
        = datePicture ? std::optional(Picture::parse(*datePicture).value_or(Picture())) : std::nullopt;
    CsvLine line(quoted, picture ? &*picture : nullptr);
    for (const Value &v : values)
        line.add(v);
    return line.text().toString();
}

} // namespace Csv

void Csv::MixedTextScan::add(QByteArrayView bytes)
{
    const char *data = bytes.data();
    const qsizetype size = bytes.size();
    for (qsizetype at = 0; at < size && !done();) {
        qsizetype end = at;
        while (end < size && data[end] != '\r' && data[end] != '\n')
            ++end;
        if (end > at) {
            const QByteArrayView run(data + at, end - at);
            m_line.add(run);
            m_lineEmpty = false;
            m_afterCr = false;
            // The line's first character beyond ASCII, which may lie in two pieces.
            if (m_sampleSize == 0) {
                const auto first = std::find_if(run.begin(), run.end(), [](char c) { return (c & 0x80) != 0; });
                if (first != run.end()) {
                    const auto lead = static_cast<unsigned char>(*first);
                    m_sampleSize = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
                    m_sample = run.sliced(first - run.begin())
                                   .first(std::min<qsizetype>(m_sampleSize, run.end() - first))
                                   .toByteArray();
                }
            } else if (m_sample.size() < m_sampleSize) {
                m_sample += run.first(std::min(m_sampleSize - m_sample.size(), run.size()));
            }
        }
        if (end == size)
            return;
        // CR LF, LF or a CR alone ends a line, as Record::line counts them.
        if (data[end] == '\r' || !m_afterCr)
            endLine();
        m_afterCr = data[end] == '\r';
        at = end + 1;
    }
}

void Csv::MixedTextScan::endLine()
{
    if (!m_line.isValid()) {
        if (m_found.otherLine == 0)
            m_found.otherLine = m_number;
    } else if (m_line.holdsMultiByte() && m_found.utf8Line == 0) {
        m_found.utf8Line = m_number;
        m_found.sample = m_sample;
    }
    m_line = CodePage::Utf8Detector();
    m_lineEmpty = true;
    m_sample.clear();
    m_sampleSize = 0;
    ++m_number;
}

std::optional<Csv::MixedText> Csv::MixedTextScan::finish()
{
    if (!m_lineEmpty)
        endLine();
    if (!done())
        return std::nullopt;
    return m_found;
}

CsvLine::CsvLine(bool quoted, const Picture *datePicture)
    : m_quoted(quoted)
    , m_datePicture(datePicture)
{ }

void CsvLine::clear()
{
    m_size = 0;
    m_values = 0;
    m_movedDates = 0;
    m_firstMovedDate = 0;
}

QChar *CsvLine::room(qsizetype size)
{
    if (m_size + size > m_text.size())
        m_text.resize(std::max(m_size + size, 2 * m_text.size()));
    return m_text.data() + m_size;
}

void CsvLine::addValue(QStringView text)
{
    QChar *out = room(valueRoom(text));
    m_size = writeValue(out, m_values++ > 0, text, m_quoted) - m_text.constData();
}

void CsvLine::addText(QStringView text) { addValue(clippedView(text)); }

void CsvLine::addNumber(const Decimal &number)
{
    char digits[Decimal::MaxTextLength];
    const int size = number.toLatin1(digits);
    QChar *out = room(size + 1);
    if (m_values++ > 0)
        *out++ = u',';
    m_size = std::copy(digits, digits + size, out) - m_text.constData();
}

void CsvLine::addDate(int day)
{
    if (!m_datePicture) {
        addValue({});
        return;
    }
    if (!m_datePicture->yearReadsBack(day) && m_movedDates++ == 0)
        m_firstMovedDate = day;
    addValue(clippedView(m_datePicture->format(Decimal::fromInt(day))));
}

void CsvLine::add(const Csv::Value &value)
{
    switch (value.kind) {
    case Csv::Value::Kind::Text: addText(value.text); break;
    case Csv::Value::Kind::Number: addNumber(value.number); break;
    case Csv::Value::Kind::Date: addDate(value.day); break;
    }
}

CsvWriter::CsvWriter(QIODevice &device)
    : m_device(device)
    , m_start(device.isSequential() ? 0 : device.pos())
{ }

Result<> CsvWriter::writeLine(QStringView line, CodePage::Set codePage)
{
    qsizetype size = 0;
    if (!m_utf8) {
        m_bytes.resize(line.size() + 2); // a byte per character, and the line end
        qsizetype unheld = 0;
        size = CodePage::encodeTo(line, CodePage::codePage(codePage), m_bytes.data(), &unheld);
        if (unheld > 0) {
            if (Result<> over = goOverToUtf8(); !over)
                return over;
        }
    }
    if (m_utf8) {
        m_bytes = line.toUtf8();
        size = m_bytes.size();
        m_bytes.resize(size + 2);
    }
    m_bytes[size++] = '\r';
    m_bytes[size++] = '\n';
    if (m_device.write(m_bytes.constData(), size) != size)
        return StoreError(StoreCode::FileSystemError, writeFailureText(m_device));
    if (!m_utf8) {
        if (!m_written.isEmpty() && m_written.last().second == codePage)
            m_written.last().first += size;
        else
            m_written.append({size, codePage});
    }
    return {};
}

// Every byte written so far stands for one character of its set, so it
// reads back exactly; as UTF-8 it takes as many bytes or more. Written
// again from the end backwards, piece by piece, the new text therefore
// never lands on bytes not read yet, and no more than a piece is held.
Result<> CsvWriter::goOverToUtf8()
{
    constexpr qint64 PieceSize = 1 << 20;
    const auto failed = [](const QString &why) {
        return StoreError(StoreCode::FileSystemError,
                          QStringLiteral("The lines written cannot be written again as UTF-8: %1").arg(why));
    };
    if (m_device.isSequential() || !m_device.isReadable())
        return failed(QStringLiteral("the file cannot be read back."));
    struct Piece
    {
        qint64 from, size;
        CodePage::Set set;
        qint64 to;
    };
    const auto utf8Of = [this](const Piece &p, QByteArray *out) {
        QByteArray bytes;
        if (!BinaryIo::readAt(m_device, p.from, p.size, &bytes))
            return false;
        *out = CodePage::decode(bytes, p.set).toUtf8();
        return true;
    };
    std::vector<Piece> pieces;
    qint64 from = m_start;
    qint64 to = m_start + qint64(sizeof Utf8Bom) - 1;
    for (const auto &[size, set] : std::as_const(m_written)) {
        for (qint64 done = 0; done < size; done += PieceSize) {
            const Piece piece{from + done, std::min(PieceSize, size - done), set, to};
            QByteArray utf8;
            if (!utf8Of(piece, &utf8))
                return failed(m_device.errorString());
            to += utf8.size();
            pieces.push_back(piece);
        }
        from += size;
    }
    for (auto it = pieces.crbegin(); it != pieces.crend(); ++it) {
        QByteArray utf8;
        if (!utf8Of(*it, &utf8))
            return failed(m_device.errorString());
        if (!BinaryIo::writeAt(m_device, it->to, utf8))
            return StoreError(StoreCode::FileSystemError, writeFailureText(m_device));
    }
    if (!BinaryIo::writeAt(m_device, m_start, QByteArrayView(Utf8Bom)) || !m_device.seek(to))
        return StoreError(StoreCode::FileSystemError, writeFailureText(m_device));
    m_written.clear();
    m_utf8 = true;
    return {};
}

Result<> CsvWriter::writeHeader(const QStringList &names, bool quoted)
{
    return writeLine(Csv::headerLine(names, quoted), CodePage::Set::Ansi);
}

Result<> CsvWriter::writeRecord(const QList<Csv::Value> &values, bool quoted, const std::optional<QString> &datePicture,
                                CodePage::Set codePage)
{
    return writeLine(Csv::recordLine(values, quoted, datePicture), codePage);
}

Result<> CsvWriter::writeRecord(const CsvLine &line, CodePage::Set codePage)
{
    return writeLine(line.text(), codePage);
}

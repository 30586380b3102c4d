#include "csvfile.h"

#include "binaryio.h"
#include "picture.h"
#include "record.h"
#include "writefailure.h"

#include <QIODevice>
#include <algorithm>
#include <cstring>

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
    QString lines;
    if (mixed.lines == 1) {
        lines = QStringLiteral("line %1").arg(mixed.named.value(0));
    } else {
        QStringList named;
        for (const qint64 line : mixed.named)
            named << QString::number(line);
        const qint64 more = mixed.lines - named.size();
        const QString last = more > 0 ? QStringLiteral("%1 more").arg(more) : named.takeLast();
        lines = QStringLiteral("%1 lines (%2 and %3)").arg(mixed.lines).arg(named.join(QStringLiteral(", ")), last);
    }
    const QString hold = mixed.lines == 1 ? QStringLiteral("holds") : QStringLiteral("hold");
    if (!mixed.utf8)
        return QStringLiteral("The file is read in %1, as all of it is but %2, which %3 characters in UTF-8: each of "
                              "them is read as the two to four characters its bytes are in %1, and imported so.")
            .arg(CodePage::pageName(page), lines, hold);
    return QStringLiteral("The file is read as UTF-8, as all of it is but %1, which %2 bytes that are not UTF-8: each "
                          "character there that is not UTF-8 is read as \"\uFFFD\", and a value that holds one is "
                          "counted among the values not imported.")
        .arg(lines, hold);
}

QString closeReadingNotice(const CloseReading &close, int page)
{
    const QString asUtf8 = CodePage::decodeText(close.value, CodePage::Utf8);
    const QString inPage = CodePage::decode(close.value, page);
    const QString name = CodePage::pageName(page);
    if (close.utf8)
        return QStringLiteral("The file is read as UTF-8, as all of it is UTF-8; but its characters beyond ASCII "
                              "read as letters in %1 too. Line %2 holds \"%3\", which in %1 reads \"%4\".")
            .arg(name)
            .arg(close.line)
            .arg(asUtf8, inPage);
    return QStringLiteral("The file is read in %1: all of it is UTF-8 too, but as UTF-8 its characters beyond ASCII "
                          "are mostly ones that text hardly holds. Line %2 holds \"%3\", which as UTF-8 reads "
                          "\"%4\".")
        .arg(name)
        .arg(close.line)
        .arg(inPage, asUtf8);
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

// The lines are counted from stray to stray in the same pass, the line
// ends found by memchr: lines are a few in every thousand bytes.
void Csv::TextScan::add(QByteArrayView bytes)
{
    const char *data = bytes.data();
    const qsizetype size = bytes.size();
    qsizetype counted = 0; // line ends counted before this position
    const auto reach = [&](qsizetype at) {
        countLineEnds(data, counted, at);
        counted = at;
    };
    // The end of the line of the last character in UTF-8 marked: the
    // characters before it, many to a line, are passed over at once.
    qsizetype lineEnd = 0;
    // The value around `at`: up to the commas or line ends on either side,
    // within this piece, and not starting inside a character.
    const auto valueAt = [&](qsizetype at, CloseReading *close) {
        reach(at);
        close->line = m_line;
        const auto ends = [](char c) { return c == ',' || c == '\r' || c == '\n'; };
        qsizetype from = at, to = at + 1;
        while (from > 0 && at - from < 60 && !ends(data[from - 1]))
            --from;
        while (from < at && (static_cast<unsigned char>(data[from]) & 0xC0) == 0x80)
            ++from;
        while (to < size && to - at < 60 && !ends(data[to]))
            ++to;
        close->value = QByteArray(data + from, to - from);
    };
    m_detector.add(
        bytes,
        [&](qsizetype at) {
            reach(at);
            m_strayLines.mark(m_line);
        },
        [&](qsizetype at) {
            if (at < lineEnd)
                return;
            reach(at);
            m_utf8Lines.mark(m_line);
            const auto *lf = static_cast<const char *>(std::memchr(data + at, '\n', size - at));
            lineEnd = lf ? lf - data : size;
            if (const auto *cr = static_cast<const char *>(std::memchr(data + at, '\r', lineEnd - at)))
                lineEnd = cr - data;
        },
        [&](qsizetype at, bool pageReads) { valueAt(at, pageReads ? &m_firstInPage : &m_first); });
    reach(size);
    if (size > 0)
        m_afterCr = bytes.back() == '\r';
}

// CR LF, LF or a CR alone ends a line, as Record::line counts them: every
// CR, and every LF that no CR comes right before.
void Csv::TextScan::countLineEnds(const char *data, qsizetype from, qsizetype to)
{
    const char *end = data + to;
    for (const char *p = data + from; (p = static_cast<const char *>(std::memchr(p, '\r', end - p))); ++p)
        ++m_line;
    for (const char *p = data + from; (p = static_cast<const char *>(std::memchr(p, '\n', end - p))); ++p)
        m_line += p > data ? p[-1] != '\r' : !m_afterCr;
}

void Csv::TextScan::Lines::mark(qint64 line)
{
    if (marked == line)
        return;
    marked = line;
    if (named.size() < MixedText::NamedLines)
        named << line;
    ++count;
}

std::optional<Csv::MixedText> Csv::TextScan::mixedText(bool cutEnd) const
{
    if (!m_detector.isMixed(cutEnd))
        return std::nullopt;
    const bool utf8 = m_detector.readsAsUtf8(cutEnd);
    Lines found = utf8 ? m_strayLines : m_utf8Lines;
    // A character the file ends inside, or one at its end that fits, lies
    // on its last line.
    if (utf8 ? m_detector.strayBytes(cutEnd) > m_detector.strayBytes(true) : m_detector.endsInFit())
        found.mark(m_line);
    return MixedText{utf8, found.count, found.named};
}

std::optional<Csv::CloseReading> Csv::TextScan::closeReading(bool cutEnd) const
{
    if (!m_detector.isClose(cutEnd))
        return std::nullopt;
    // Read as UTF-8, a value the page reads as letters too; read in the
    // page, the first value beyond ASCII.
    const bool utf8 = m_detector.readsAsUtf8(cutEnd);
    CloseReading close = utf8 ? m_firstInPage : m_first;
    close.utf8 = utf8;
    return close;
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

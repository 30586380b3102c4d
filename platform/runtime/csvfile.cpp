#include "csvfile.h"

#include "binaryio.h"
#include "picture.h"
#include "record.h"
#include "writefailure.h"

#include <QIODevice>
#include <algorithm>
#include <array>
#include <cstring>

namespace {

constexpr char Comma = ',';
constexpr char Quote = '"';
constexpr char Cr = '\r';
constexpr char Lf = '\n';
constexpr char EndOfFileMark = 0x1A;
constexpr qint64 ChunkSize = 64 * 1024;
using CodePage::Utf8Bom;

// The bytes that end the plain run of a value outside quotation marks, by
// byte: looked up rather than compared one by one, as every byte of the
// file is.
constexpr std::array<bool, 256> RunEnds = [] {
    std::array<bool, 256> ends{};
    for (const char c : {Lf, Cr, Comma, Quote, EndOfFileMark})
        ends[static_cast<unsigned char>(c)] = true;
    return ends;
}();

// Reads the next piece of `device` into `chunk` (empty at the end): at most
// ChunkSize bytes, and of a device that knows its size no more than it
// still holds, so that a small file costs what it holds rather than a whole
// chunk. The piece goes into chunk's own storage, which a reader keeps from
// piece to piece: memory new to the process for every piece would cost
// the system more than reading the file does.
void readChunk(QIODevice &device, QByteArray &chunk)
{
    qint64 want = ChunkSize;
    if (!device.isSequential())
        want = std::clamp<qint64>(device.size() - device.pos(), 1, ChunkSize);
    chunk.resize(want);
    chunk.resize(std::max<qint64>(0, device.read(chunk.data(), want)));
}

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

CsvReader::CsvReader(QIODevice &device, Csv::ReadOptions options)
    : m_device(device)
    , m_options(options)
{
    if (m_options.maxColumns < 1)
        m_options.maxColumns = Csv::MaxColumns;
    if (m_options.maxColumnChars < 1)
        m_options.maxColumnChars = Csv::MaxColumnChars;
    m_pos = device.isSequential() ? 0 : device.pos();
    m_line = m_pos == 0 ? 1 : 0;
    m_page = CodePage::codePage(m_options.codePage);
}

// The encoding a byte order mark names, at the start of the file; else
// UTF-8 when its bytes are UTF-8 text. A file that allows seeking is looked
// through whole, a piece at a time; of a stream, the first piece decides.
// A file without a mark that has NUL bytes in its first piece is no text.
void CsvReader::detectEncoding()
{
    m_detected = true;
    if (m_pos == 0) {
        peek();
        const QByteArrayView start = QByteArrayView(m_buffer).sliced(m_at);
        if (const auto mark = CodePage::byteOrderMark(start)) {
            // The byte order mark is no part of the first value.
            m_utf8 = true;
            m_at += mark->size;
            m_pos += mark->size;
            if (mark->encoding != QStringConverter::Utf8) {
                m_utf16.emplace(mark->encoding);
                m_textStart = m_pos;
                m_buffer = convertPiece(QByteArrayView(m_buffer).sliced(m_at));
                m_at = 0;
                m_pos = 0;
            }
            return;
        }
        if (start.contains('\0')) {
            m_notText = true;
            return;
        }
    }
    CodePage::Utf8Detector detector;
    if (m_device.isSequential()) {
        peek();
        detector.add(m_buffer.sliced(m_at));
        m_utf8 = detector.isUtf8(m_buffer.size() == ChunkSize);
        return;
    }
    if (m_pos == 0 && m_at == 0 && m_buffer.size() == m_device.size()) {
        // The first piece is the whole file: nothing more to read.
        detector.add(m_buffer);
        m_utf8 = detector.isUtf8();
        return;
    }
    const qint64 resume = m_device.pos();
    if (!m_device.seek(0))
        return;
    QByteArray chunk;
    for (readChunk(m_device, chunk); !chunk.isEmpty(); readChunk(m_device, chunk))
        detector.add(chunk);
    m_device.seek(resume);
    m_utf8 = detector.isUtf8();
}

bool CsvReader::seek(qint64 pos)
{
    const qint64 from = m_pos;
    const bool moved = m_utf16 ? seekText(pos) : seekBytes(pos);
    if (m_pos != from) {
        // Counted again when the next record is read (see recountLines).
        m_line = m_pos == 0 ? 1 : 0;
        m_afterCr = false;
    }
    return moved;
}

bool CsvReader::seekBytes(qint64 pos)
{
    if (pos < 0 || (!m_device.isSequential() && !m_device.seek(pos)))
        return false;
    if (m_device.isSequential() && pos != m_pos)
        return false;
    m_buffer.clear();
    m_at = 0;
    m_pos = pos;
    return true;
}

// Positions in a UTF-16 file count the bytes of its converted text: the
// text is converted again from its start up to `pos`.
bool CsvReader::seekText(qint64 pos)
{
    if (pos == m_pos)
        return true;
    if (pos < 0 || m_device.isSequential() || !m_device.seek(m_textStart))
        return false;
    m_utf16->resetState();
    m_half.clear();
    m_buffer.clear();
    m_at = 0;
    m_pos = 0;
    while (m_pos < pos) {
        if (peek() < 0)
            return false;
        const qint64 step = std::min<qint64>(m_buffer.size() - m_at, pos - m_pos);
        m_at += step;
        m_pos += step;
    }
    return true;
}

// The line of the current position, after a seek elsewhere than the start:
// the file is read again from its start up to there. Left unknown (0) on a
// device that cannot go back to its start.
void CsvReader::recountLines()
{
    const qint64 resume = m_pos;
    if (m_device.isSequential() || !seek(0))
        return;
    while (m_pos < resume && peek() >= 0) {
        const qsizetype n = std::min<qint64>(m_buffer.size() - m_at, resume - m_pos);
        passLineEnds(QByteArrayView(m_buffer).sliced(m_at, n));
        m_at += n;
        m_pos += n;
    }
    const qint64 line = m_line;
    const bool afterCr = m_afterCr;
    if (seek(resume)) {
        m_line = line;
        m_afterCr = afterCr;
    }
}

void CsvReader::passLineEnds(QByteArrayView bytes)
{
    for (const char b : bytes)
        passLineEnd(b);
}

// A piece of a UTF-16 file converted to UTF-8; no bytes: the end of the
// file. A character whose halves (bytes, or the two of a surrogate pair)
// lie in two pieces is converted with the second.
QByteArray CsvReader::convertPiece(QByteArrayView raw)
{
    QString text = m_half + QString(m_utf16->decode(raw));
    m_half.clear();
    if (!raw.isEmpty() && !text.isEmpty() && text.back().isHighSurrogate()) {
        m_half = text.back();
        text.chop(1);
    }
    return text.toUtf8();
}

// Reads the next piece of the file into m_buffer as the reader takes it:
// the bytes of the device, or the text of a UTF-16 file converted to UTF-8.
void CsvReader::nextPiece()
{
    if (!m_utf16) {
        readChunk(m_device, m_buffer);
        return;
    }
    QByteArray raw;
    for (;;) {
        readChunk(m_device, raw);
        m_buffer = convertPiece(raw);
        if (!m_buffer.isEmpty() || raw.isEmpty())
            return;
    }
}

int CsvReader::refill()
{
    nextPiece();
    m_at = 0;
    return m_buffer.isEmpty() ? -1 : static_cast<unsigned char>(m_buffer.constData()[0]);
}

Csv::ReadStatus CsvReader::readRecord(Csv::Record *record)
{
    // The column strings of the record read before are written over (see
    // takeColumn): an import reads every record into the same one.
    QStringList columns = std::move(record->columns);
    *record = Csv::Record();
    if (!m_device.isOpen() || !m_device.isReadable())
        return Csv::ReadStatus::NotReadable;

    if (!m_detected)
        detectEncoding();
    else if (m_pos == 0 && m_utf8 && !m_utf16) {
        // Read again from the start: past the byte order mark.
        peek();
        if (m_buffer.sliced(m_at).startsWith(Utf8Bom)) {
            m_at += 3;
            m_pos += 3;
        }
    }
    if (m_notText)
        return Csv::ReadStatus::NotText;
    if (m_line == 0)
        recountLines();
    while (peek() == Cr || peek() == Lf)
        next();
    if (peek() < 0 || peek() == EndOfFileMark)
        return Csv::ReadStatus::EndOfFile;

    record->start = m_pos;
    record->line = m_line;
    record->columns = std::move(columns);
    qsizetype kept = 0;                     // columns of this record
    record->columns.reserve(m_columnsSeen); // records of a file have as many columns as a rule
    std::string &value = m_value;
    value.clear();
    bool inQuotes = false;
    bool wasQuoted = false;
    bool unterminated = false;
    qint64 quoteLine = 0; // where the last quoted value began
    // Bytes worth keeping of one value: enough for the characters kept.
    const qsizetype keepBytes = qsizetype(m_options.maxColumnChars) * (m_utf8 ? 4 : 1);
    const auto add = [&](char c) {
        if (qsizetype(value.size()) < keepBytes)
            value.push_back(c);
    };
    // Where the run of a value from the current position ends in the buffer:
    // at the next quotation mark in a quoted value, else at the next byte
    // that ends a plain run (RunEnds); at the buffer's end when there is none.
    const auto runEnd = [&](bool quoted) -> qsizetype {
        const char *data = m_buffer.constData();
        const qsizetype size = m_buffer.size();
        if (quoted) {
            const void *mark = std::memchr(data + m_at, Quote, size_t(size - m_at));
            return mark ? static_cast<const char *>(mark) - data : size;
        }
        qsizetype end = m_at;
        while (end < size && !RunEnds[static_cast<unsigned char>(data[end])])
            ++end;
        return end;
    };
    // Takes the bytes of the buffer up to `end` (runEnd) as they stand, so
    // that the run of a value is copied at once rather than byte by byte.
    // Only a quoted value's run holds line breaks to count.
    const auto addRun = [&](qsizetype end, bool quoted) {
        const char *data = m_buffer.constData();
        const qsizetype room = std::max<qsizetype>(0, keepBytes - qsizetype(value.size()));
        value.append(data + m_at, size_t(std::min(room, end - m_at)));
        if (quoted)
            passLineEnds(QByteArrayView(data + m_at, end - m_at));
        else if (end > m_at)
            m_afterCr = false;
        m_pos += end - m_at;
        m_at = end;
    };
    const auto takeColumn = [&](QByteArrayView bytes) {
        if (kept < m_options.maxColumns) {
            // The string of the same column of the record before is written
            // over in its own storage, so that reading a file's records
            // allocates nothing once its strings have grown.
            if (kept == record->columns.size())
                record->columns.emplace_back();
            QString &text = record->columns[kept++];
            CodePage::decodeInto(bytes, m_utf8 ? CodePage::Utf8 : m_page, text);
            text.truncate(m_options.maxColumnChars);
        }
    };
    const auto endColumn = [&] {
        takeColumn(QByteArrayView(value.data(), qsizetype(value.size())));
        value.clear(); // keeps its room for the next value
        wasQuoted = false;
    };
    for (;;) {
        const int c = peek();
        if (c < 0) {
            unterminated = inQuotes;
            break;
        }
        if (inQuotes) {
            if (c != Quote) {
                addRun(runEnd(true), true);
                continue;
            }
            next();
            if (peek() == Quote)
                add(char(next()));
            else
                inQuotes = false;
            continue;
        }
        if (c == EndOfFileMark)
            break; // left unread: the next read finds the end of the data
        if (!RunEnds[static_cast<unsigned char>(c)]) {
            const qsizetype end = runEnd(false);
            if (value.empty() && !wasQuoted && end < m_buffer.size() && m_buffer.at(end) == Comma) {
                // Most values are plain and end with a comma in the buffer:
                // such a value is taken from there, comma and all, without
                // being copied first.
                takeColumn(QByteArrayView(m_buffer.constData() + m_at, std::min(end - m_at, keepBytes)));
                m_afterCr = false;
                m_pos += end + 1 - m_at;
                m_at = end + 1;
                continue;
            }
            addRun(end, false);
            continue;
        }
        next();
        if (c == Lf)
            break;
        if (c == Cr) {
            if (peek() == Lf)
                next();
            break;
        }
        if (c == Comma) {
            endColumn();
        } else if (c == Quote && m_options.quotes && value.empty() && !wasQuoted) {
            inQuotes = wasQuoted = true;
            quoteLine = m_line;
        } else {
            add(char(c));
        }
    }
    endColumn();
    record->columns.resize(kept); // the columns of a longer record read before
    record->length = m_pos - record->start;
    m_columnsSeen = std::max(m_columnsSeen, record->columns.size());
    if (unterminated)
        record->quoteLine = quoteLine;

    return unterminated ? Csv::ReadStatus::UnterminatedQuote : Csv::ReadStatus::Ok;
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

#include "csvreader.h"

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

} // namespace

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
// UTF-8 when its bytes are UTF-8 text, or mixed text that reads best as
// UTF-8 (the lines that the reading spoils are found in the same pass). A file that allows
// seeking is looked through whole, a piece at a time; of a stream, the first
// piece decides. A file without a mark that has NUL bytes in its first piece
// is no text.
void CsvReader::detectEncoding()
{
    m_detected = true;
    if (m_pos == 0) {
        peek();
        const QByteArrayView start = QByteArrayView(m_buffer).sliced(m_at);
        if (const auto mark = CodePage::byteOrderMark(start)) {
            // The byte order mark is no part of the first value.
            m_utf8 = true;
            m_utf8Unchecked = mark->encoding == QStringConverter::Utf8;
            m_at += mark->size;
            m_pos += mark->size;
            if (mark->encoding != QStringConverter::Utf8) {
                m_utf16.emplace(mark->textDecoder());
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
    Csv::TextScan scan(m_options.readIn.value_or(m_options.codePage));
    bool cutEnd = false;
    if (m_device.isSequential()) {
        peek();
        scan.add(m_buffer.sliced(m_at));
        cutEnd = m_buffer.size() == ChunkSize;
    } else if (wholeFileBuffered()) {
        // The first piece is the whole file: nothing more to read.
        scan.add(m_buffer);
    } else if (!readFromStart([&scan](QByteArrayView chunk) {
                   scan.add(chunk);
                   return true;
               })) {
        return;
    }
    m_mixed = scan.mixedText(cutEnd);
    m_close = scan.closeReading(cutEnd);
    m_utf8 = scan.readsAsUtf8(cutEnd);
    // A stream was looked at in its first piece only; mixed text read as
    // UTF-8 has values that are not.
    m_utf8Unchecked = m_utf8 && (m_device.isSequential() || m_mixed.has_value());
}

bool CsvReader::wholeFileBuffered() const { return m_pos == 0 && m_at == 0 && m_buffer.size() == m_device.size(); }

bool CsvReader::readFromStart(const std::function<bool(QByteArrayView)> &take)
{
    const qint64 resume = m_device.pos();
    if (!m_device.seek(0))
        return false;
    QByteArray chunk;
    for (readChunk(m_device, chunk); !chunk.isEmpty() && take(chunk); readChunk(m_device, chunk)) { }
    m_device.seek(resume);
    return true;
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

Csv::ReadStatus CsvReader::reachRecord()
{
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
    return Csv::ReadStatus::Ok;
}

void CsvReader::addByte(Scan &scan, char c)
{
    if (qsizetype(m_value.size()) < scan.keepBytes)
        m_value.push_back(c);
}

qsizetype CsvReader::runEnd(bool quoted) const
{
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
}

void CsvReader::addRun(Scan &scan, qsizetype end, bool quoted)
{
    const char *data = m_buffer.constData();
    const qsizetype room = std::max<qsizetype>(0, scan.keepBytes - qsizetype(m_value.size()));
    m_value.append(data + m_at, size_t(std::min(room, end - m_at)));
    // Only a quoted value's run holds line breaks to count.
    if (quoted)
        passLineEnds(QByteArrayView(data + m_at, end - m_at));
    else if (end > m_at)
        m_afterCr = false;
    m_pos += end - m_at;
    m_at = end;
}

// Most values are plain and end with a comma in the buffer: such a value is
// taken from there, comma and all, without being copied first.
bool CsvReader::takePlainValue(Scan &scan, qsizetype end)
{
    if (!m_value.empty() || scan.wasQuoted || end >= m_buffer.size() || m_buffer.at(end) != Comma)
        return false;
    takeColumn(scan, QByteArrayView(m_buffer.constData() + m_at, std::min(end - m_at, scan.keepBytes)));
    m_afterCr = false;
    m_pos += end + 1 - m_at;
    m_at = end + 1;
    return true;
}

void CsvReader::takeColumn(Scan &scan, QByteArrayView bytes)
{
    if (scan.kept >= m_options.maxColumns)
        return;
    // The string of the same column of the record before is written over in
    // its own storage, so that reading a file's records allocates nothing
    // once its strings have grown.
    QStringList &columns = scan.record->columns;
    if (scan.kept == columns.size())
        columns.emplace_back();
    QString &text = columns[scan.kept++];
    CodePage::decodeInto(bytes, m_utf8 ? CodePage::Utf8 : m_page, text);
    // Whole characters: a pair of surrogates is one, never split.
    text.truncate(CodePage::firstCharacters(text, m_options.maxColumnChars).size());
    // A file read as UTF-8 by its byte order mark (or its first piece) may
    // hold bytes that are not; a value cut at the bytes kept may end inside
    // a character.
    if (m_utf8Unchecked && CodePage::lostInUtf8(bytes, text, bytes.size() >= scan.keepBytes))
        scan.record->unreadable << int(scan.kept);
}

void CsvReader::endColumn(Scan &scan)
{
    takeColumn(scan, QByteArrayView(m_value.data(), qsizetype(m_value.size())));
    m_value.clear(); // keeps its room for the next value
    scan.wasQuoted = false;
}

bool CsvReader::readSeparator(Scan &scan, int c)
{
    next();
    if (scan.inQuotes) {
        // A quotation mark: doubled, it stands for one; else it closes the value.
        if (peek() == Quote)
            addByte(scan, char(next()));
        else
            scan.inQuotes = false;
        return false;
    }
    if (c == Lf)
        return true;
    if (c == Cr) {
        if (peek() == Lf)
            next();
        return true;
    }
    if (c == Comma) {
        endColumn(scan);
    } else if (c == Quote && m_options.quotes && m_value.empty() && !scan.wasQuoted) {
        scan.inQuotes = scan.wasQuoted = true;
        scan.quoteLine = m_line;
    } else {
        addByte(scan, char(c));
    }
    return false;
}

Csv::ReadStatus CsvReader::readRecord(Csv::Record *record)
{
    // The column strings of the record read before are written over (see
    // takeColumn): an import reads every record into the same one.
    QStringList columns = std::move(record->columns);
    *record = Csv::Record();
    if (const Csv::ReadStatus before = reachRecord(); before != Csv::ReadStatus::Ok)
        return before;

    record->start = m_pos;
    record->line = m_line;
    record->columns = std::move(columns);
    record->columns.reserve(m_columnsSeen); // records of a file have as many columns as a rule
    m_value.clear();
    Scan scan{record};
    scan.keepBytes = qsizetype(m_options.maxColumnChars) * (m_utf8 ? 4 : 1);
    bool unterminated = false;
    for (;;) {
        const int c = peek();
        if (c < 0) {
            unterminated = scan.inQuotes;
            break;
        }
        if (scan.inQuotes && c != Quote) {
            addRun(scan, runEnd(true), true);
            continue;
        }
        if (!scan.inQuotes && c == EndOfFileMark)
            break; // left unread: the next read finds the end of the data
        if (!scan.inQuotes && !RunEnds[static_cast<unsigned char>(c)]) {
            const qsizetype end = runEnd(false);
            if (!takePlainValue(scan, end))
                addRun(scan, end, false);
            continue;
        }
        if (readSeparator(scan, c))
            break;
    }
    endColumn(scan);
    record->columns.resize(scan.kept); // the columns of a longer record read before
    record->length = m_pos - record->start;
    m_columnsSeen = std::max(m_columnsSeen, record->columns.size());
    if (unterminated)
        record->quoteLine = scan.quoteLine;
    return unterminated ? Csv::ReadStatus::UnterminatedQuote : Csv::ReadStatus::Ok;
}

#pragma once

#include "runtime/runtime_export.h"

#include "csvfile.h"

#include <QByteArray>
#include <QStringDecoder>
#include <functional>
#include <optional>
#include <string>

class QIODevice;

// Reads records from a comma-separated file owned by the caller and open for
// reading. A record ends at a line end outside quotation marks: CR LF, LF or
// a CR alone. Empty lines hold no record and are passed over; an end-of-file
// mark (0x1A) outside quotation marks ends the data.
class RUNTIME_EXPORT CsvReader
{
public:
    CsvReader(QIODevice &device, Csv::ReadOptions options = {});

    // Reads the record at the current position; the position then lies after
    // it. The strings of `record`'s columns are written over where they are
    // not shared (a copy taken of them keeps its text), so that reading
    // every record into the same one allocates little.
    [[nodiscard]] Csv::ReadStatus readRecord(Csv::Record *record);
    // Moves to a byte position, such as a Record::start read earlier, so
    // that the next read takes the record there. False when the device
    // cannot go there.
    [[nodiscard]] bool seek(qint64 pos);
    qint64 pos() const { return m_pos; }
    // Whether the file is read as Unicode text (a byte order mark, or bytes
    // that are UTF-8 text, or mixed text read as UTF-8), to which no code
    // page applies. Known once the first record has been read.
    bool readsUtf8() const { return m_utf8; }
    // A file of mixed text: how it is read and the lines that reading spoils
    // (see Csv::MixedText); nullopt for any other. Known, as readsUtf8(),
    // once the first record has been read; of a file that cannot be read
    // again from its start, the first piece read tells.
    const std::optional<Csv::MixedText> &mixedText() const { return m_mixed; }
    // A file of valid UTF-8 whose readings as UTF-8 and in the code page
    // are close: the reading taken and a value that reads otherwise (see
    // Csv::CloseReading); nullopt for any other. Known as mixedText() is.
    const std::optional<Csv::CloseReading> &closeReading() const { return m_close; }

private:
    // The byte at the current position, -1 at the end of the file; reads the
    // next piece of the file when the buffer is used up. Inline: the reader
    // looks at every separator this way.
    int peek() { return m_at < m_buffer.size() ? static_cast<unsigned char>(m_buffer.constData()[m_at]) : refill(); }
    // The byte at the current position, which is then read past.
    int next()
    {
        const int c = peek();
        if (c >= 0) {
            passLineEnd(char(c));
            ++m_at;
            ++m_pos;
        }
        return c;
    }
    // Counts a line end read past: CR LF, LF or a CR alone.
    void passLineEnd(char b)
    {
        if (m_line > 0 && (b == '\r' || (b == '\n' && !m_afterCr)))
            ++m_line;
        m_afterCr = b == '\r';
    }
    // The record being read, as its steps below take it on: its columns
    // taken so far, the value being read (in m_value) and where the reader
    // stands in it.
    struct Scan
    {
        Csv::Record *record;
        qsizetype kept = 0;      // columns taken
        qsizetype keepBytes = 0; // bytes worth keeping of one value: enough for the characters kept
        bool inQuotes = false;   // within a quoted value
        bool wasQuoted = false;  // the value began with a quotation mark
        qint64 quoteLine = 0;    // where the last quoted value began
    };
    // What comes before a record: the encoding found at the first read, the
    // byte order mark passed over, empty lines; Ok when a record follows.
    Csv::ReadStatus reachRecord();
    // Adds one byte to the value, as far as it is worth keeping.
    void addByte(Scan &scan, char c);
    // Where the run of a value from the current position ends in the buffer
    // (at its end when there is none): at the next quotation mark in a
    // quoted value, else at the next byte that can end a plain run.
    qsizetype runEnd(bool quoted) const;
    // Takes the bytes of the buffer up to `end` (runEnd) into the value at
    // once, rather than byte by byte, and moves past them.
    void addRun(Scan &scan, qsizetype end, bool quoted);
    // A plain value that ends with a comma at `end` in the buffer, taken
    // from the buffer as it stands; false (nothing read) for any other.
    bool takePlainValue(Scan &scan, qsizetype end);
    // Decodes `bytes` into the record's next column, cut to the characters
    // kept; a column beyond the columns kept is dropped.
    void takeColumn(Scan &scan, QByteArrayView bytes);
    // Ends the value read into m_value: it becomes the next column.
    void endColumn(Scan &scan);
    // Reads the byte at the current position, which is no part of a run: a
    // quotation mark or what follows one in a quoted value, a separator, a
    // line end; true when it ended the record.
    bool readSeparator(Scan &scan, int c);

    int refill();
    void nextPiece();
    QByteArray convertPiece(QByteArrayView raw);
    void detectEncoding();
    // Whether the first piece read is the whole file, nothing read past it.
    bool wholeFileBuffered() const;
    // Hands the file's bytes to `take` a piece at a time from its start,
    // until it returns false or the file ends, then goes back to where the
    // device was; false when the device cannot go to its start.
    bool readFromStart(const std::function<bool(QByteArrayView)> &take);
    bool seekBytes(qint64 pos);
    bool seekText(qint64 pos);
    void recountLines();
    // Counts the line ends among bytes read past (see passLineEnd).
    void passLineEnds(QByteArrayView bytes);

    QIODevice &m_device;
    Csv::ReadOptions m_options;
    int m_page = 0; // the code page of m_options.codePage
    QByteArray m_buffer;
    std::string m_value;    // the bytes of the value being read; keeps its room
    qsizetype m_at = 0;     // next byte within m_buffer
    qint64 m_pos = 0;       // byte position of m_buffer[m_at]
    qint64 m_line = 1;      // the line m_pos lies on; 0 while not known
    bool m_afterCr = false; // the byte before m_pos is a CR: an LF now ends no further line
    bool m_utf8 = false;
    bool m_detected = false;
    bool m_notText = false;
    std::optional<Csv::MixedText> m_mixed;
    std::optional<Csv::CloseReading> m_close;
    // Read as UTF-8 with bytes that may not be UTF-8 (by its byte order
    // mark, a stream by its first piece, mixed text): values are checked.
    bool m_utf8Unchecked = false;
    // A UTF-16 file: its text is converted to UTF-8 a piece at a time as it
    // is read, from the device position after its byte order mark.
    std::optional<QStringDecoder> m_utf16;
    qint64 m_textStart = 0;
    QString m_half;              // a character's first half, waiting for the next piece
    qsizetype m_columnsSeen = 0; // the most columns of a record read so far
};

#pragma once

#include "runtime/runtime_export.h"

#include "codepage.h"
#include "decimal.h"
#include "result.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class QIODevice;
class Picture;

// Comma-separated text files: what the reader that imports take their
// source records from (csvreader.h) and the writer of comma-delimited exports
// share, and the writer.
namespace Csv {

// The columns and characters per column that the import's source record
// holds (255 columns of up to 50 characters): the limits of a read unless
// the caller sets others.
constexpr int MaxColumns = 255;
constexpr int MaxColumnChars = 50;

struct ReadOptions
{
    // True: a value that begins with a double quotation mark runs to the
    // matching closing mark and may hold commas, line breaks and doubled
    // marks (""), which stand for one. False: quotation marks are ordinary
    // characters and every comma separates.
    bool quotes = true;
    // The set the file's bytes are decoded in. A file that begins with the
    // UTF-8 byte order mark, or whose bytes are UTF-8 text, or mixed text
    // that reads best as UTF-8 (see MixedText), is read as UTF-8 whatever
    // this says; one that begins with a UTF-16 byte order mark is read as
    // UTF-16.
    CodePage::Set codePage = CodePage::Set::Ansi;
    // The set the text is read in at last, where the caller converts what
    // `codePage` decoded ("OEM to ANSI": the text decoded as ANSI is taken
    // for OEM): the page whose reading of valid UTF-8 is weighed against
    // the UTF-8 one (see CodePage::Utf8Detector). Unset: `codePage`.
    std::optional<CodePage::Set> readIn;
    // Columns after this many are read past and dropped.
    int maxColumns = MaxColumns;
    // Characters kept of each column; the rest is read past. The reader holds
    // no more of a column than this, however long its line: a limit below 1
    // is taken as MaxColumnChars (and one of maxColumns as MaxColumns).
    int maxColumnChars = MaxColumnChars;
};

// Positions and lengths count the file's bytes; in a UTF-16 file they count
// the bytes of its text converted to UTF-8, from the first character after
// the byte order mark (what CsvReader::seek takes).
struct Record
{
    QStringList columns; // at least one; values as written, blanks kept
    qint64 start = 0;    // byte position of the record's first byte
    qint64 length = 0;   // bytes up to and including its line end
    // The line (1 = the first) on which the record begins, as a text editor
    // numbers the file's lines: every line end before it counts (CR LF, LF
    // or a CR alone), in empty lines and inside quoted values too. 0 when
    // it cannot be counted: the reader was moved by seek() on a device that
    // cannot be read again from its start.
    qint64 line = 0;
    // UnterminatedQuote: the line (counted as `line` is) on which the quoted
    // value that is never closed begins; 0 when `line` is.
    qint64 quoteLine = 0;
    // The columns (1 = the first) whose bytes are not all UTF-8 in a file
    // read as UTF-8 (one that says so by its byte order mark, or mixed text
    // read as UTF-8): each character that could not be read holds U+FFFD. In
    // column order.
    QList<int> unreadable;
};

// A file of mixed text, UTF-8 text beside bytes that are not UTF-8 (see
// CodePage::Utf8Detector::isMixed): it is read as a whole as UTF-8 or in
// its code page, as the detector chooses, and the lines named are those
// that reading spoils. Lines are counted as Record::line counts them.
struct MixedText
{
    // The first lines spoilt, no more than this.
    static constexpr int NamedLines = 5;
    // Read as UTF-8: the lines hold bytes that are not UTF-8, each character
    // of which becomes U+FFFD. Else read in the code page: the lines hold
    // characters in UTF-8, each of which becomes the characters its bytes
    // stand for in the page.
    bool utf8 = true;
    qint64 lines = 0;    // lines spoilt
    QList<qint64> named; // the first of them, in order
};

// A file that is valid UTF-8 throughout and whose two readings, as UTF-8
// and in its code page, are close (see CodePage::Utf8Detector::isClose):
// the reading taken, and a value that reads otherwise in the other.
struct CloseReading
{
    bool utf8 = true; // read as UTF-8; else in the code page
    qint64 line = 0;  // the line the value lies on, counted as Record::line counts
    QByteArray value; // its bytes, up to the commas or line ends around it (60 bytes either side at most)
};

// Looks through the bytes of a file, given in pieces from its start, in one
// pass: whether it is UTF-8 text or mixed text, and the lines that hold
// bytes that are not UTF-8 and those that hold characters in UTF-8 (see
// MixedText), or a value that reads otherwise (see CloseReading).
class RUNTIME_EXPORT TextScan
{
public:
    // Valid UTF-8 is weighed against the page of `readIn`, the set the text
    // is read in when it is not UTF-8.
    explicit TextScan(CodePage::Set readIn = CodePage::Set::Ansi)
        : m_detector(readIn)
    { }

    void add(QByteArrayView bytes);
    // After the last piece. `cutEnd`: the bytes may end inside a character
    // (the first piece of a longer stream), which does not count.
    // Whether the text is read as UTF-8: valid UTF-8, or mixed text whose
    // UTF-8 characters outweigh its strays (see Utf8Detector::readsAsUtf8).
    bool readsAsUtf8(bool cutEnd = false) const { return m_detector.readsAsUtf8(cutEnd); }
    // Mixed text: how it is read, and the lines that reading spoils; nullopt
    // for any other file.
    std::optional<MixedText> mixedText(bool cutEnd = false) const;
    // Valid UTF-8 whose two readings are close; nullopt for any other file.
    std::optional<CloseReading> closeReading(bool cutEnd = false) const;

private:
    // Lines that hold bytes of one kind, as MixedText counts and names them.
    struct Lines
    {
        qint64 count = 0;
        QList<qint64> named;
        qint64 marked = 0; // the last line counted
        void mark(qint64 line);
    };
    // Counts the line ends among bytes from..to of a piece whose first byte
    // is at `data`.
    void countLineEnds(const char *data, qsizetype from, qsizetype to);

    CodePage::Utf8Detector m_detector;
    qint64 m_line = 1;      // the line the byte after those counted lies on
    bool m_afterCr = false; // the last byte of the pieces before was a CR
    Lines m_strayLines;     // bytes that are not UTF-8
    Lines m_utf8Lines;      // characters in UTF-8 that fit
    // The values of the first character beyond ASCII, and of the first whose
    // page reading is plausible: what a close reading shows.
    CloseReading m_first;
    CloseReading m_firstInPage;
};

enum class ReadStatus {
    Ok,
    EndOfFile,         // no further record (empty lines and a final 0x1A hold none)
    UnterminatedQuote, // the file ends inside a quoted value; the record holds what was read
    NotText,           // NUL bytes in the file's first piece and no UTF-16 byte order mark: nothing is read
    NotReadable,       // the device is not open for reading
};

// How one exported value is written.
struct Value
{
    enum class Kind { Text, Number, Date };
    Kind kind = Kind::Text;
    QString text;   // Text
    Decimal number; // Number
    int day = 0;    // Date: a day number, 0 = no date

    static Value fromText(QString t) { return {Kind::Text, std::move(t), {}, 0}; }
    static Value fromNumber(Decimal n) { return {Kind::Number, {}, n, 0}; }
    static Value fromDate(int d) { return {Kind::Date, {}, {}, d}; }
};

// Why a value of the file cannot be read, as a message that can be shown to
// the user as it is; an empty message is no failure.
struct Failure
{
    QString message;

    bool ok() const { return message.isEmpty(); }
};

// A value read from the file, or the Failure saying why there is none.
template<typename T = void>
using Result = ::Result<T, Failure>;

// A number column's text read as a number with `places` decimal places at
// most (decimals beyond them, or beyond what a Decimal holds, are rounded
// away); blank is 0. For text that is no number or too large, the Failure
// names the record and column (1 for the first of each).
RUNTIME_EXPORT Result<Decimal> numberValue(QStringView text, int places, qint64 record, int column);

// What the user is told of a file of mixed text: the reading, how many
// lines it spoils and the first of them, and what becomes of their
// characters. `page`: the code page the text is read in when it is not
// read as UTF-8.
RUNTIME_EXPORT QString mixedTextNotice(const MixedText &mixed, int page);
// What the user is told of a file whose two readings are close: the
// reading taken, and what its value reads in the other. `page` as above.
RUNTIME_EXPORT QString closeReadingNotice(const CloseReading &close, int page);

// What a read that gave `status` says about the file, as a message that can
// be shown to the user as it is: a quoted value that is never closed (with
// the line it begins on), or a file that holds no text. No failure for the
// other statuses.
RUNTIME_EXPORT Failure readFailure(ReadStatus status, const Record &record);

// The date picture that a date-format setting selects ("mm/dd/yy" -> "@d1",
// "mm/dd/yyyy" -> "@d2", "dd/mm/yy" -> "@d5", "dd/mm/yyyy" -> "@d6",
// "dd.mm.yy" -> "@d5.", "dd.mm.yyyy" -> "@d6."), compared whole with
// trailing blanks ignored; nullopt for any other setting.
RUNTIME_EXPORT std::optional<QString> datePicture(QStringView dayType);

// The header line: the names separated by commas, each in double quotation
// marks when `quoted`.
RUNTIME_EXPORT QString headerLine(const QStringList &names, bool quoted);

// A record line, without its line end. Text loses its trailing blanks (its
// leading ones stay); a number is its plain decimal text with its places
// ("12.50", "0.00", "1234") and never in quotation marks; a date is written
// with `datePicture` (nullopt or no date: an empty column). With `quoted`,
// text and dates stand in double quotation marks. A value that holds a comma,
// a quotation mark or a line break is put in quotation marks in either case,
// with its quotation marks doubled, so that every reader sees it whole.
RUNTIME_EXPORT QString recordLine(const QList<Value> &values, bool quoted, const std::optional<QString> &datePicture);

} // namespace Csv

// One record line built value by value, as Csv::recordLine() writes it. A
// writer of many lines keeps one and clears it for every record, so that its
// storage serves them all.
class RUNTIME_EXPORT CsvLine
{
public:
    // Text and dates in quotation marks when `quoted`; dates written with
    // `datePicture`, which stays the caller's and must outlive the line (null:
    // every date an empty column).
    CsvLine(bool quoted, const Picture *datePicture);

    // Empties the line for the next record.
    void clear();
    void addText(QStringView text);
    void addNumber(const Decimal &number);
    // A day number (0: no date).
    void addDate(int day);
    void add(const Csv::Value &value);

    // The line, without its line end.
    QStringView text() const { return QStringView(m_text).first(m_size); }
    // Of the dates added since clear(): how many are written with a year
    // that reads back in another century (see Picture::yearReadsBack()), and
    // the first of them (0: none).
    int movedDates() const { return m_movedDates; }
    int firstMovedDate() const { return m_firstMovedDate; }

private:
    // Room for `size` more characters at the end of the line.
    QChar *room(qsizetype size);
    // Text or a date, quoted as the line quotes them.
    void addValue(QStringView text);

    bool m_quoted;
    const Picture *m_datePicture;
    QString m_text; // the line in its first m_size characters; grows, never shrinks
    qsizetype m_size = 0;
    qsizetype m_values = 0;
    int m_movedDates = 0;
    int m_firstMovedDate = 0;
};

// Writes comma-delimited lines, each ended by CR LF, to a device owned by
// the caller and open for writing.
//
// Lines are written in their character set (the header always in ANSI) as
// long as the set holds every character of them. A line holding one that
// its set cannot hold makes the writer go over to UTF-8, so that no
// character is lost: what it wrote so far is read back and written again as
// UTF-8 behind a byte-order mark, and that line and every later one are
// UTF-8 too (see writesUtf8()). Going over needs a device open for reading
// too, that allows seeking and holds from the position it had when the
// writer was made only what the writer wrote there; on any other device the
// line fails (FileSystemError).
class RUNTIME_EXPORT CsvWriter
{
public:
    explicit CsvWriter(QIODevice &device);

    // The header line, always in the ANSI set. FileSystemError with the
    // device's error string as its detail when the device refuses it.
    Result<> writeHeader(const QStringList &names, bool quoted);
    // One record's line in `codePage`. FileSystemError with the device's
    // error string as its detail when the device refuses it.
    Result<> writeRecord(const QList<Csv::Value> &values, bool quoted, const std::optional<QString> &datePicture,
                         CodePage::Set codePage = CodePage::Set::Ansi);
    // A line built by the caller, in `codePage`; failures as above.
    Result<> writeRecord(const CsvLine &line, CodePage::Set codePage = CodePage::Set::Ansi);

    // Whether the writer went over to UTF-8 (see above).
    bool writesUtf8() const { return m_utf8; }

private:
    Result<> writeLine(QStringView line, CodePage::Set codePage);
    Result<> goOverToUtf8();

    QIODevice &m_device;
    qint64 m_start;
    bool m_utf8 = false;
    // The bytes of the line being written, kept from line to line so that a
    // long export does not allocate them for every record.
    QByteArray m_bytes;
    // What was written so far in code pages: byte counts in file order.
    QList<std::pair<qint64, CodePage::Set>> m_written;
};

// Comma-separated files: every record of the input, read with the options
// its first byte chooses, and its columns read as numbers.
#include "runtime/codepage.h"
#include "runtime/csvreader.h"

#include <QBuffer>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const unsigned char choice = data[0];
    QByteArray bytes(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    QBuffer device(&bytes);
    device.open(QIODevice::ReadOnly);
    Csv::ReadOptions options;
    options.quotes = choice & 1;
    options.codePage = choice & 2 ? CodePage::Set::Oem : CodePage::Set::Ansi;
    // Decoded as ANSI and read in OEM after, as "OEM to ANSI" does.
    if ((choice & 3) == 1)
        options.readIn = CodePage::Set::Oem;
    options.maxColumns = 1 + (choice >> 2 & 7);
    options.maxColumnChars = 1 + (choice >> 5);
    CsvReader reader(device, options);
    Csv::Record record;
    qint64 last = -1;
    qint64 lastLine = 0;
    const qint64 lineEnds = bytes.count('\n') + bytes.count('\r');
    for (qint64 n = 1;; ++n) {
        const Csv::ReadStatus status = reader.readRecord(&record);
        if (status == Csv::ReadStatus::EndOfFile || status == Csv::ReadStatus::NotReadable)
            break;
        // Every read moves on, and holds no more than its limits.
        if (reader.pos() <= last || record.columns.size() > options.maxColumns)
            std::abort();
        last = reader.pos();
        // Records read lie on lines of the file, each below the one before.
        if (status != Csv::ReadStatus::NotText && (record.line <= lastLine || record.line > 1 + lineEnds))
            std::abort();
        lastLine = record.line;
        for (const QString &c : record.columns) {
            // Characters, not UTF-16 units: a surrogate pair is one.
            if (c.size() > 2 * qsizetype(options.maxColumnChars)
                || CodePage::firstCharacters(c, options.maxColumnChars).size() != c.size())
                std::abort();
            (void)Csv::numberValue(c, 2, n, 1); // only looking for crashes
        }
        // The line a quoted value never closed begins on lies in the file:
        // no further down than its bytes that end lines allow.
        if (status == Csv::ReadStatus::UnterminatedQuote
            && (record.quoteLine < record.line || record.quoteLine > 1 + lineEnds))
            std::abort();
        // Columns told not to be UTF-8 are columns read, in their order, of
        // a file read as UTF-8.
        for (qsizetype i = 0; i < record.unreadable.size(); ++i) {
            const int c = record.unreadable[i];
            if (!reader.readsUtf8() || c < 1 || c > record.columns.size() || (i > 0 && c <= record.unreadable[i - 1]))
                std::abort();
        }
        (void)Csv::readFailure(status, record);
        if (status != Csv::ReadStatus::Ok)
            break;
    }
    // Mixed text is read as UTF-8 or in the page, as it says; the lines
    // that reading spoils lie in the file, named in order, no more than
    // counted.
    if (const std::optional<Csv::MixedText> &m = reader.mixedText()) {
        if (reader.readsUtf8() != m->utf8 || m->named.isEmpty() || m->named.size() > Csv::MixedText::NamedLines
            || m->lines < m->named.size() || m->lines > 1 + lineEnds)
            std::abort();
        for (qsizetype i = 0; i < m->named.size(); ++i) {
            if (m->named[i] < 1 || m->named[i] > 1 + lineEnds || (i > 0 && m->named[i] <= m->named[i - 1]))
                std::abort();
        }
        (void)Csv::mixedTextNotice(*m, CodePage::codePage(options.codePage));
    }
    return 0;
}

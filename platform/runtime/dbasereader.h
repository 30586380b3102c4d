#pragma once

#include "runtime/runtime_export.h"

#include "codepage.h"
#include "dbasecodepage.h"
#include "dbaseformat.h"

#include <QByteArray>
#include <QList>

class QIODevice;

// One record of a dBase table as it lies in the file: the deletion flag
// followed by the fields.
class RUNTIME_EXPORT DBaseRecord
{
public:
    DBaseRecord() = default;
    explicit DBaseRecord(QByteArray bytes)
        : m_bytes(std::move(bytes))
    { }

    const QByteArray &bytes() const { return m_bytes; }
    // Deleted records are read like all others; this only tells.
    bool isDeleted() const { return !m_bytes.isEmpty() && m_bytes.front() == DBase::RecordDeleted; }
    // The field's bytes exactly as stored (character fields with their
    // trailing blanks, numbers with leading blanks, dates as yyyymmdd, a memo
    // field as its block number). Empty for a field of another table.
    QByteArray fieldBytes(const DBase::Field &field) const;

private:
    QByteArray m_bytes;
};

// Reads a dBase III or dBase IV table (.DBF), or one of FoxBASE, FoxPro or
// Visual FoxPro, whose descriptors are laid out alike, from a device that the caller
// owns, keeps open for reading and that allows seeking (a QFile or QBuffer).
// Every read is checked against the device's size first, so a truncated or
// nonsensical file gives an error and never reads past its end.
class RUNTIME_EXPORT DBaseReader
{
public:
    explicit DBaseReader(QIODevice &table)
        : m_device(table)
    { }

    // Reads the header and the field descriptors. Error::Empty for a file of
    // no bytes, Truncated when the file ends inside the header or the
    // descriptors, Malformed for lengths no table has (a record length of
    // 0, fields that do not fit the record, more than 255 fields) and for a
    // version whose descriptors are laid out otherwise (dBase 7) or not
    // known, the version named. The descriptors end at the terminator byte,
    // at a blank name or where fewer bytes than a descriptor are left before
    // the header length (whatever the byte there: some writers end the
    // list with 0x0A), whichever comes first.
    DBase::Result<> readStructure();

    quint8 version() const { return m_version; }
    quint8 languageDriver() const { return m_languageDriver; }
    // What the language-driver byte says of the code page of the table's
    // text (a code-page file beside the table goes first: see
    // DBase::tableDeclaration).
    DBase::Declaration declaration() const { return DBase::languageDriverDeclaration(m_languageDriver); }
    // dBase IV memos for version byte 0x8B, FoxPro memos (.FPT) for FoxPro
    // and Visual FoxPro tables, dBase III memos for every other.
    DBase::Format memoFormat() const;
    int headerLength() const { return m_headerLength; }
    int recordLength() const { return m_recordLength; }
    // The count the header states; reading goes by the file's size instead.
    quint32 statedRecordCount() const { return m_statedCount; }
    const QList<DBase::Field> &fields() const { return m_fields; }
    bool hasMemoField() const;

    // Whole records between the header and the end of the file, whatever
    // the header states.
    qint64 recordCount() const;

    // Record `number` (1 for the first). EndOfTable when the file ends
    // before it (an end-of-file mark after the last record is no record);
    // Truncated when the file ends inside it.
    DBase::Result<> readRecord(qint64 number, DBaseRecord *record) const;

    // The bytes of a field's value in a record of this table: its bytes as
    // stored (DBaseRecord::fieldBytes), but for a Varchar value that the
    // record's _NullFlags mark shorter than the field (see
    // DBase::Field::lengthBit): its first n bytes, n the field's last byte.
    // A length that leaves no room for itself in the field is none: the
    // whole field.
    QByteArray valueBytes(const DBaseRecord &record, const DBase::Field &field) const;

private:
    QIODevice &m_device;
    quint8 m_version = 0;
    quint8 m_languageDriver = 0;
    int m_headerLength = 0;
    int m_recordLength = 0;
    quint32 m_statedCount = 0;
    QList<DBase::Field> m_fields;
    int m_nullFlags = -1; // index of the _NullFlags field that Varchar lengths are marked in
};

// Reads memos from a dBase memo file (.DBT) or a FoxPro one (.FPT) owned by the caller, open for
// reading and seekable. `format` is the table's memoFormat().
class RUNTIME_EXPORT DBaseMemoReader
{
public:
    DBaseMemoReader(QIODevice &memo, DBase::Format format)
        : m_device(memo)
        , m_format(format)
    { }

    // Reads the memo file's header: a dBase IV or FoxPro file's block length
    // (a length outside 64..32768 is taken as 512). Truncated when there is
    // no header.
    DBase::Result<> readHeader();
    int blockSize() const { return m_blockSize; }

    // The text of the memo that starts at `block` (block 0 is the header, so
    // a memo never starts there), at most `maxBytes` bytes of it (-1: all).
    // A dBase III memo runs to its first 0x1A byte, a dBase IV or FoxPro
    // memo for the length its block header states. When the file ends
    // before the memo does, *text holds what was there and the result is
    // Truncated; a block beyond the file's end gives Truncated with an empty
    // text.
    DBase::Result<> read(qint64 block, qsizetype maxBytes, QByteArray *text) const;

private:
    QIODevice &m_device;
    DBase::Format m_format;
    int m_blockSize = DBase::MemoBlockSize;
};

namespace DBase {

// A memo field's bytes taken as the number of the memo's first block;
// blank, zero or text that is no number give 0 (no memo).
RUNTIME_EXPORT qint64 memoBlockNumber(QByteArrayView fieldBytes);

// Whether a field is one of Visual FoxPro's whose binary data holds no
// value read here (G, P, Q, W and _NullFlags: see DBase::General), by its
// type alone.
RUNTIME_EXPORT bool isUnreadable(const Field &field);
// The name of such a field's type ("General" ...); empty for any other.
RUNTIME_EXPORT QString unreadableTypeName(const Field &field);

// Whether a field holds binary data rather than text: one of Visual
// FoxPro's binary values (I, Y, B, T, and a memo field's 4-byte block
// number), by its type and width, or a field that isUnreadable().
RUNTIME_EXPORT bool isBinary(const Field &field);

// A field's bytes as the text a conversion reads: a binary field's value
// written out (I the integer, Y the number with its 4 places, B the double
// in the fewest digits that read back, in exponent form when very large or
// small, T the date as yyyymmdd with the time of day dropped and blanks
// for none, a binary memo field its block number), no text for a field
// that isUnreadable(); any other field's bytes decoded with
// CodePage::decodeText in `page`, which sets `unreadable`. A binary field
// whose bytes are all blanks, as writers that pad every empty field leave
// it, holds no value: its blanks, as a blank N or D field reads.
RUNTIME_EXPORT QString fieldText(const Field &field, QByteArrayView bytes, int page, bool *unreadable = nullptr);

// The text shown for a field's bytes in the list of source fields, taken
// with fieldText():
//   C, M            the text unchanged (M: the memo's block number)
//   L               the stored letter (T, F, Y, N or ?)
//   N, F, I, Y, B   the number right-aligned in a picture by its decimals: "@n_10",
//                   "@n_9.1", "@n_8.2", "@n_7.3", "@n_6.4" for 4 or more
//                   (decimals beyond 4 rounded; I has none, Y four); text
//                   that is not a number shows as it is stored
//                   (I, Y, B holding no value, all blanks: nothing)
//   D, T            the yyyymmdd date shown with picture "@d8"; blank for no date
//   G, P, Q, W, 0   nothing (isUnreadable)
//   any other type  the text unchanged
RUNTIME_EXPORT QString displayText(const Field &field, QByteArrayView bytes, int page);

// An N or F field's bytes read as a number with `places` decimal places at most
// (the destination field's; decimals beyond them, or beyond what a Decimal
// holds, are rounded away, so "    1234.559999999999945" from an N 24.15
// field reads as 1234.56 to 2 places); blanks are 0. BadField naming record
// `record` and the field when the bytes hold no number or one too large.
RUNTIME_EXPORT Result<Decimal> numberValue(const Field &field, QByteArrayView bytes, qint64 record, int places);

} // namespace DBase

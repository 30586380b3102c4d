#pragma once

#include "runtime/runtime_export.h"

#include "decimal.h"
#include "result.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <variant>

// The dBase III and dBase IV table (.DBF) and memo (.DBT) formats: the
// published layouts, shared by DBaseReader and DBaseWriter. All numbers in
// the files are little-endian; offsets count from 0.
namespace DBase {

// Table header (32 bytes at offset 0).
constexpr int HeaderSize = 32;
constexpr int VersionOffset = 0;         // version byte
constexpr int DateOffset = 1;            // last update: year - 1900, month, day
constexpr int RecordCountOffset = 4;     // ULONG: records in the table
constexpr int HeaderLengthOffset = 8;    // USHORT: bytes before the first record
constexpr int RecordLengthOffset = 10;   // USHORT: one record, deletion flag included
constexpr int LanguageDriverOffset = 29; // the code page of the text, 0 when unmarked

// Language-driver bytes: the code page that the table's text is written in
// (the whole table: dbasecodepage.h).
constexpr quint8 LanguageDriverNone = 0x00;
constexpr quint8 LanguageDriverOem850 = 0x02;  // code page 850
constexpr quint8 LanguageDriverWindows = 0x03; // Windows-1252
constexpr quint8 LanguageDriverAnsi = 0x57;    // the ANSI page of the machine that wrote it, read as the
                                               // user's; other readers (GDAL) take it for ISO-8859-1

// Version bytes.
constexpr quint8 VersionNoMemo = 0x03;
constexpr quint8 VersionDBase3Memo = 0x83;
constexpr quint8 VersionDBase4Memo = 0x8B; // the one byte that selects dBase IV memos
constexpr quint8 VersionFoxPro2Memo = 0xF5;
constexpr quint8 VersionVisualFoxPro = 0x30; // to 0x32
constexpr quint8 VersionVisualFoxProLast = 0x32;
constexpr quint8 VersionDBase7 = 0x04;
constexpr quint8 VersionDBase7Memo = 0x8C;

// Field descriptors (32 bytes each, the first at offset 32), ended by 0x0D.
constexpr int DescriptorSize = 32;
constexpr int NameSize = 11; // NUL-padded name
constexpr int TypeOffset = 11;
constexpr int LengthOffset = 16;
constexpr int DecimalsOffset = 17;
constexpr int MoreReservedOffset = 18;
constexpr int MoreReservedSize = 14;
constexpr char DescriptorTerminator = 0x0D;
constexpr int MaxNameLength = 10;

// Records: a deletion flag, then the fields in descriptor order.
constexpr char RecordLive = ' ';
constexpr char RecordDeleted = '*';
constexpr char EndOfFileMark = 0x1A;

// Field types and the fixed widths of three of them.
constexpr char Character = 'C';
constexpr char Numeric = 'N';
constexpr char Float = 'F'; // written as N is
constexpr char Logical = 'L';
constexpr char Date = 'D';
constexpr char Memo = 'M';
// Visual FoxPro's binary fields, little-endian: a 4-byte integer, an 8-byte
// integer of ten-thousandths (currency), an 8-byte IEEE double, and a date
// and time of two 4-byte integers (the Julian day, then milliseconds since
// midnight). A Visual FoxPro memo field is the 4-byte number of its block.
constexpr char Integer = 'I';
constexpr char Currency = 'Y';
constexpr char Double = 'B';
constexpr char DateTime = 'T';
// Visual FoxPro's fields whose binary data holds no value this program
// reads: General and Picture (the 4-byte block number of an OLE object or
// a picture in the memo file), Varbinary, Blob, and the hidden field
// _NullFlags (type 0) whose bits mark which fields of a record are null.
// Varchar (V) is text, padded with blanks to its field's width.
constexpr char General = 'G';
constexpr char Picture = 'P';
constexpr char Varbinary = 'Q';
constexpr char Blob = 'W';
constexpr char NullFlags = '0';
constexpr char Varchar = 'V';
// The bits of _NullFlags, from the lowest bit of its first byte on, go to
// the fields in descriptor order: one to each Varchar and Varbinary field,
// set when its value is shorter than the field (its length then in the
// field's last byte), and one more to each field whose flags byte (the
// first of the descriptor's bytes 18..31) marks it nullable, set when it is
// null.
constexpr quint8 FieldFlagNullable = 0x02;
constexpr int IntegerWidth = 4;
constexpr int BinaryWidth = 8; // Y, B and T
constexpr int BinaryMemoWidth = 4;
constexpr int DateWidth = 8;    // yyyymmdd, blanks for no date
constexpr int LogicalWidth = 1; // T, F or ? (not set)
constexpr int MemoWidth = 10;   // first block number, right-aligned

// Memo files: blocks of 512 bytes, block 0 the header. The header's first
// ULONG is the next free block. A dBase IV memo file keeps its block length
// at offset 20, and each memo begins with an 8-byte block header whose
// second ULONG is the memo's length, these 8 bytes included.
constexpr int MemoBlockSize = 512;
constexpr int MemoNextFreeOffset = 0;
constexpr int MemoDBase4BlockLengthOffset = 20;
constexpr int MemoDBase4HeaderSize = 8;
constexpr int MemoDBase4LengthOffset = 4;
constexpr quint32 MemoDBase4Signature = 0x0008FFFF; // bytes FF FF 08 00
// Sensible dBase IV block lengths; anything else in a header is taken as 512.
// FoxPro's blocks may be of any size from 1 byte up to the same limit.
constexpr int MemoMinBlockSize = 64;
constexpr int MemoMaxBlockSize = 32768;

// Limits that dBase III and IV readers hold writers to.
constexpr int MaxCharacterWidth = 254;
constexpr int MaxNumericWidth = 20;
constexpr int MaxRecordLength = 4000;
constexpr int MaxFieldsDBase3 = 128;
constexpr int MaxFieldsDBase4 = 255;

// Memo formats: dBase III and IV (.DBT), FoxPro (.FPT: blocks of the size
// its header states, big-endian, each memo after an 8-byte header of its
// type and length).
enum class Format { DBase3, DBase4, FoxPro };
constexpr int MemoFoxProBlockSizeOffset = 6; // big-endian USHORT
constexpr int MemoFoxProLengthOffset = 4;    // big-endian ULONG

enum class Error {
    None,
    Empty,       // the table file holds no bytes at all
    NotOpen,     // the device is not open for the access needed, or not seekable
    Truncated,   // the file ends inside a header, descriptor, record or memo
    Malformed,   // lengths or positions that no dBase file has
    EndOfTable,  // no record with that number: the table ends before it
    BadField,    // a field definition or value the format cannot hold
    WriteFailed, // the device refused the bytes
    CodePage,    // the table declares a code page that cannot be read
};

// Why a read or write failed: the kind of error, with a message that can be
// shown to the user as it is. Error::None (the default) is no failure.
struct Failure
{
    Error kind = Error::None;
    QString message;

    bool ok() const { return kind == Error::None; }
};

// The outcome of a read or write: its value, or the Failure. Result<> is the
// Failure itself, ok() on success.
template<typename T = void>
using Result = ::Result<T, Failure>;

// One field as its descriptor defines it.
struct Field
{
    int number = 0;  // 1 for the first descriptor
    QByteArray name; // up to the first NUL of the 11 name bytes
    char type = Character;
    int offset = 0; // of its first byte within the record, after the deletion flag
    int length = 0; // bytes, 0..255
    int decimals = 0;
    QByteArray moreReserved; // descriptor bytes 18..31, kept as read
    // Of a Visual FoxPro table with a _NullFlags field: the bit of it that
    // marks this Varchar field's value as shorter than the field (see
    // DBase::FieldFlagNullable); -1 for every other field.
    int lengthBit = -1;
};

// A date value for a D field: a day number of the runtime (0 = no date).
struct DateValue
{
    int day = 0;
};

// The value written into one field. monostate is a cleared field: blanks for
// C, D, L and M (no memo), zero for N. QString goes into C fields and is the
// memo text of an M field; Decimal into N, DateValue into D, bool into L.
using Value = std::variant<std::monostate, QString, Decimal, DateValue, bool>;

// The file named as the table at `tablePath` with `extension` ("dbt",
// "cpg") in place of its last extension: in lower case when the table's
// extension has letters and all of them are lower case ("x.dbf": "x.dbt"),
// else in upper case ("X.DBF", "x.123", "X": "X.DBT", "x.DBT"). The one rule
// by which the writer names the files beside a table and the reader looks
// for them first.
RUNTIME_EXPORT QString besideTablePath(const QString &tablePath, const QString &extension);
// The memo file that belongs to a table: besideTablePath() with ".DBT"
// (".FPT" for FoxPro memos). When that file does not exist but its
// other-case twin does, the twin is returned.
RUNTIME_EXPORT QString memoFilePath(const QString &tablePath, Format format = Format::DBase3);
// The code-page file that belongs to a table, found the same way with the
// extension ".cpg"; empty when there is none.
RUNTIME_EXPORT QString codePageFilePath(const QString &tablePath);

} // namespace DBase

#include "dbasereader.h"

#include "binaryio.h"
#include "filereplace.h"
#include "picture.h"
#include "regularfile.h"

#include <QDate>
#include <QFileInfo>
#include <QLocale>
#include <QtEndian>

using BinaryIo::le16;
using BinaryIo::le32;

namespace {

DBase::Failure fail(DBase::Error e, const QString &text) { return {e, text}; }

// The file beside a table whose name is the table's with its last
// extension replaced by `suffix` (lower case), in the case of the table's
// extension (upper case for a table without one), or else its other-case
// twin when only that exists. Without `always`, empty when neither exists.
QString besideTable(const QString &tablePath, const QString &suffix, bool always)
{
    const QString preferred = DBase::besideTablePath(tablePath, suffix);
    const QString extension = QFileInfo(preferred).suffix();
    const QString twin
        = preferred.chopped(extension.size()) + (extension == suffix.toUpper() ? suffix.toLower() : suffix.toUpper());
    if (QFileInfo::exists(preferred))
        return preferred;
    if (QFileInfo::exists(twin))
        return twin;
    // A table reached through a link has them beside the file it stands
    // for, where a writer through the same link puts them.
    // Its links are followed as the writer follows them.
    if (const Result<QString> file = followedName(tablePath);
        file && *file != QFileInfo(tablePath).absoluteFilePath()) {
        const QString there = besideTable(*file, suffix, false);
        if (!there.isEmpty())
            return there;
    }
    return always ? preferred : QString();
}

// The versions whose field descriptors are the 32-byte ones read here, and
// what the reader says of the others.
bool knownVersion(quint8 version)
{
    // dBase III and IV and their kin (version 3 in the low three bits:
    // 0x03, 0x83, 0x8B, 0xCB, FoxBASE+'s 0xFB, ...), FoxBASE, FoxPro 2 with
    // memo, Visual FoxPro.
    return (version & 0x07) == 0x03 || version == 0x02 || version == DBase::VersionFoxPro2Memo
           || (version >= DBase::VersionVisualFoxPro && version <= DBase::VersionVisualFoxProLast);
}

QString versionName(quint8 version)
{
    const QString byte = QStringLiteral("0x") + QString::number(version, 16).toUpper().rightJustified(2, u'0');
    if (version == DBase::VersionDBase7 || version == DBase::VersionDBase7Memo)
        return QStringLiteral("%1 (dBase 7)").arg(byte);
    return byte;
}

// Nothing but blanks (0x20): a blank name, or a field padded blank.
bool isBlank(QByteArrayView bytes)
{
    for (char c : bytes)
        if (c != ' ')
            return false;
    return true;
}

} // namespace

QByteArray DBaseRecord::fieldBytes(const DBase::Field &field) const
{
    const qsizetype start = 1 + field.offset; // after the deletion flag
    if (field.length <= 0 || start + field.length > m_bytes.size())
        return {};
    return m_bytes.mid(start, field.length);
}

DBase::Result<> DBaseReader::readStructure()
{
    m_fields.clear();
    m_nullFlags = -1;
    m_version = m_languageDriver = 0;
    m_headerLength = m_recordLength = 0;
    m_statedCount = 0;

    if (!m_device.isOpen() || !m_device.isReadable() || m_device.isSequential())
        return fail(DBase::Error::NotOpen, QStringLiteral("The dBase table is not open for reading."));
    const qint64 size = m_device.size();
    if (size == 0)
        return fail(DBase::Error::Empty, QStringLiteral("The dBase table is empty."));

    QByteArray head;
    if (!BinaryIo::readAt(m_device, 0, DBase::HeaderSize, &head))
        return fail(DBase::Error::Truncated, QStringLiteral("The dBase table ends inside its header (%1 of %2 bytes).")
                                                 .arg(head.size())
                                                 .arg(DBase::HeaderSize));

    const auto version = static_cast<unsigned char>(head[DBase::VersionOffset]);
    if (!knownVersion(version))
        return fail(DBase::Error::Malformed,
                    QStringLiteral("The dBase table is of version %1, whose field descriptors this program cannot "
                                   "read.")
                        .arg(versionName(version)));
    const int headerLength = le16(head, DBase::HeaderLengthOffset);
    const int recordLength = le16(head, DBase::RecordLengthOffset);
    if (headerLength < DBase::HeaderSize + 1)
        return fail(DBase::Error::Malformed,
                    QStringLiteral("The dBase table states a header length of %1 bytes, too short for any table.")
                        .arg(headerLength));
    if (recordLength < 1)
        return fail(DBase::Error::Malformed, QStringLiteral("The dBase table states a record length of 0."));

    QByteArray header;
    if (!BinaryIo::readAt(m_device, 0, headerLength, &header))
        return fail(DBase::Error::Truncated,
                    QStringLiteral("The dBase table ends inside its field descriptors (%1 of %2 header bytes).")
                        .arg(header.size())
                        .arg(headerLength));

    QList<DBase::Field> fields;
    int offset = 0;
    // Fewer bytes than a descriptor before the header length end the list,
    // whatever the terminator byte (0x0D, or 0x0A as some writers put it).
    for (int at = DBase::HeaderSize; at + DBase::DescriptorSize <= headerLength; at += DBase::DescriptorSize) {
        if (header[at] == DBase::DescriptorTerminator)
            break;
        const QByteArrayView nameBytes(header.constData() + at, DBase::NameSize);
        const qsizetype nul = nameBytes.indexOf('\0');
        const QByteArrayView name = nul < 0 ? nameBytes : nameBytes.first(nul);
        if (name.isEmpty() || isBlank(name))
            break;
        if (fields.size() == DBase::MaxFieldsDBase4)
            return fail(DBase::Error::Malformed,
                        QStringLiteral("The dBase table states more than %1 fields.").arg(DBase::MaxFieldsDBase4));
        DBase::Field f;
        f.number = int(fields.size()) + 1;
        f.name = name.toByteArray();
        f.type = header[at + DBase::TypeOffset];
        f.length = static_cast<unsigned char>(header[at + DBase::LengthOffset]);
        f.decimals = static_cast<unsigned char>(header[at + DBase::DecimalsOffset]);
        f.moreReserved = header.mid(at + DBase::MoreReservedOffset, DBase::MoreReservedSize);
        f.offset = offset;
        offset += f.length;
        if (1 + offset > recordLength)
            return fail(DBase::Error::Malformed,
                        QStringLiteral("Field %1 (%2) of the dBase table does not fit its record length of %3 bytes.")
                            .arg(f.number)
                            .arg(QString::fromLatin1(f.name))
                            .arg(recordLength));
        fields.append(f);
    }

    // Visual FoxPro marks a Varchar value shorter than its field in the
    // record's _NullFlags (the last, should there be more than one).
    if (version >= DBase::VersionVisualFoxPro && version <= DBase::VersionVisualFoxProLast) {
        for (qsizetype i = fields.size() - 1; i >= 0 && m_nullFlags < 0; --i)
            if (fields[i].type == DBase::NullFlags)
                m_nullFlags = int(i);
    }
    int bit = 0;
    for (DBase::Field &f : fields) {
        if (m_nullFlags < 0)
            break;
        if (f.type == DBase::NullFlags)
            continue;
        if (f.type == DBase::Varchar)
            f.lengthBit = bit;
        if (f.type == DBase::Varchar || f.type == DBase::Varbinary)
            ++bit; // Varbinary's is counted, its value not read
        if (quint8(f.moreReserved.front()) & DBase::FieldFlagNullable)
            ++bit;
    }

    m_version = version;
    m_languageDriver = static_cast<unsigned char>(head[DBase::LanguageDriverOffset]);
    m_statedCount = le32(head, DBase::RecordCountOffset);
    m_headerLength = headerLength;
    m_recordLength = recordLength;
    m_fields = std::move(fields);
    return {};
}

DBase::Format DBaseReader::memoFormat() const
{
    if (m_version == DBase::VersionFoxPro2Memo
        || (m_version >= DBase::VersionVisualFoxPro && m_version <= DBase::VersionVisualFoxProLast))
        return DBase::Format::FoxPro;
    return m_version == DBase::VersionDBase4Memo ? DBase::Format::DBase4 : DBase::Format::DBase3;
}

bool DBaseReader::hasMemoField() const
{
    for (const DBase::Field &f : m_fields)
        if (f.type == DBase::Memo)
            return true;
    return false;
}

qint64 DBaseReader::recordCount() const
{
    if (m_recordLength <= 0)
        return 0;
    return BinaryIo::bytesFrom(m_device, m_headerLength) / m_recordLength;
}

DBase::Result<> DBaseReader::readRecord(qint64 number, DBaseRecord *record) const
{
    *record = DBaseRecord();
    if (m_recordLength <= 0)
        return fail(DBase::Error::NotOpen, QStringLiteral("The dBase table's structure has not been read."));
    if (number < 1 || number > (std::numeric_limits<qint64>::max() - m_headerLength) / m_recordLength)
        return fail(DBase::Error::EndOfTable, QStringLiteral("There is no record %1 in the dBase table.").arg(number));
    const qint64 pos = m_headerLength + (number - 1) * m_recordLength;
    QByteArray bytes;
    if (BinaryIo::readAt(m_device, pos, m_recordLength, &bytes)) {
        *record = DBaseRecord(std::move(bytes));
        return {};
    }
    if (bytes.isEmpty() || (bytes.size() == 1 && bytes.front() == DBase::EndOfFileMark))
        return fail(DBase::Error::EndOfTable, QStringLiteral("There is no record %1 in the dBase table.").arg(number));
    return fail(DBase::Error::Truncated, QStringLiteral("The dBase table ends inside record %1 (%2 of %3 bytes).")
                                             .arg(number)
                                             .arg(bytes.size())
                                             .arg(m_recordLength));
}

QByteArray DBaseReader::valueBytes(const DBaseRecord &record, const DBase::Field &field) const
{
    QByteArray bytes = record.fieldBytes(field);
    if (field.lengthBit < 0 || m_nullFlags < 0 || bytes.isEmpty())
        return bytes;
    const QByteArray flags = record.fieldBytes(m_fields.at(m_nullFlags));
    const int byte = field.lengthBit / 8;
    if (byte >= flags.size() || !((quint8(flags[byte]) >> (field.lengthBit % 8)) & 1))
        return bytes; // full length
    const int length = quint8(bytes.back());
    if (length < bytes.size())
        bytes.truncate(length);
    return bytes;
}

DBase::Result<> DBaseMemoReader::readHeader()
{
    m_blockSize = DBase::MemoBlockSize;
    if (!m_device.isOpen() || !m_device.isReadable() || m_device.isSequential())
        return fail(DBase::Error::NotOpen, QStringLiteral("The dBase memo file is not open for reading."));
    QByteArray header;
    if (!BinaryIo::readAt(m_device, 0, DBase::MemoDBase4BlockLengthOffset + 2, &header))
        return fail(DBase::Error::Truncated, QStringLiteral("The dBase memo file ends inside its header."));
    if (m_format != DBase::Format::DBase3) {
        const bool foxPro = m_format == DBase::Format::FoxPro;
        const int stated = foxPro ? qFromBigEndian<quint16>(header.constData() + DBase::MemoFoxProBlockSizeOffset)
                                  : le16(header, DBase::MemoDBase4BlockLengthOffset);
        if (stated >= (foxPro ? 1 : DBase::MemoMinBlockSize) && stated <= DBase::MemoMaxBlockSize)
            m_blockSize = stated;
    }
    return {};
}

DBase::Result<> DBaseMemoReader::read(qint64 block, qsizetype maxBytes, QByteArray *text) const
{
    text->clear();
    const qint64 limit = maxBytes < 0 ? std::numeric_limits<qint64>::max() : maxBytes;
    if (block < 1 || block > std::numeric_limits<qint64>::max() / m_blockSize)
        return fail(DBase::Error::Malformed, QStringLiteral("There is no memo block %1.").arg(block));
    const qint64 start = block * m_blockSize;
    if (BinaryIo::bytesFrom(m_device, start) == 0)
        return fail(DBase::Error::Truncated,
                    QStringLiteral("Memo block %1 lies beyond the end of the dBase memo file.").arg(block));

    if (m_format != DBase::Format::DBase3) {
        // Both begin with an 8-byte header: dBase IV's length counts it,
        // FoxPro's (big-endian) counts the text alone.
        QByteArray head;
        if (!BinaryIo::readAt(m_device, start, DBase::MemoDBase4HeaderSize, &head))
            return fail(DBase::Error::Truncated,
                        QStringLiteral("The dBase memo file ends inside the header of memo block %1.").arg(block));
        const bool foxPro = m_format == DBase::Format::FoxPro;
        const quint32 stated = foxPro ? qFromBigEndian<quint32>(head.constData() + DBase::MemoFoxProLengthOffset)
                                      : le32(head, DBase::MemoDBase4LengthOffset);
        if (!foxPro && stated < quint32(DBase::MemoDBase4HeaderSize))
            return fail(DBase::Error::Malformed,
                        QStringLiteral("Memo block %1 states a length of %2 bytes.").arg(block).arg(stated));
        const qint64 length = foxPro ? qint64(stated) : qint64(stated) - DBase::MemoDBase4HeaderSize;
        const qint64 wanted = qMin<qint64>(length, limit);
        if (!BinaryIo::readAt(m_device, start + DBase::MemoDBase4HeaderSize, wanted, text))
            return fail(DBase::Error::Truncated,
                        QStringLiteral("The dBase memo file ends inside the memo of block %1.").arg(block));
        return {};
    }

    // dBase III: the text runs to its first 0x1A, block after block.
    for (qint64 pos = start; text->size() < limit;) {
        QByteArray chunk;
        const qint64 want = qMin<qint64>(DBase::MemoBlockSize, limit - text->size());
        BinaryIo::readAt(m_device, pos, want, &chunk);
        const qsizetype end = chunk.indexOf(DBase::EndOfFileMark);
        if (end >= 0) {
            text->append(chunk.first(end));
            return {};
        }
        text->append(chunk);
        if (chunk.size() < want)
            return fail(DBase::Error::Truncated,
                        QStringLiteral("The dBase memo file ends inside the memo of block %1.").arg(block));
        pos += chunk.size();
    }
    return {};
}

namespace DBase {

qint64 memoBlockNumber(QByteArrayView fieldBytes)
{
    bool ok = false;
    const qint64 block = fieldBytes.trimmed().toLongLong(&ok);
    return ok && block > 0 ? block : 0;
}

Result<Decimal> numberValue(const Field &field, QByteArrayView bytes, qint64 record, int places)
{
    const QString text = QString::fromLatin1(bytes).trimmed();
    if (const auto d = Decimal::parseRounded(text, places))
        return *d;
    return fail(Error::BadField, QStringLiteral("Record %1, field %2: \"%3\" is not a number that can be read.")
                                     .arg(record)
                                     .arg(QString::fromLatin1(field.name), text));
}

QString unreadableTypeName(const Field &field)
{
    switch (field.type) {
    case General: return QStringLiteral("General");
    case Picture: return QStringLiteral("Picture");
    case Varbinary: return QStringLiteral("Varbinary");
    case Blob: return QStringLiteral("Blob");
    case NullFlags: return QStringLiteral("null flags");
    default: return {};
    }
}

bool isUnreadable(const Field &field) { return !unreadableTypeName(field).isEmpty(); }

bool isBinary(const Field &field)
{
    switch (field.type) {
    case Integer: return field.length == IntegerWidth;
    case Currency:
    case Double:
    case DateTime: return field.length == BinaryWidth;
    case Memo: return field.length == BinaryMemoWidth;
    default: return isUnreadable(field);
    }
}

QString fieldText(const Field &field, QByteArrayView bytes, int page, bool *unreadable)
{
    if (unreadable)
        *unreadable = false;
    if (isUnreadable(field))
        return {};
    if (!isBinary(field) || bytes.size() != field.length)
        return CodePage::decodeText(bytes, page, unreadable);
    if (isBlank(bytes))
        return QString(bytes.size(), u' ');
    const char *p = bytes.data();
    switch (field.type) {
    case Integer:
    case Memo: return QString::number(qFromLittleEndian<qint32>(p));
    case Currency: return Decimal(qFromLittleEndian<qint64>(p), 4).toString();
    case Double: return QString::number(qFromLittleEndian<double>(p), 'g', QLocale::FloatingPointShortest);
    case DateTime: {
        const qint32 julianDay = qFromLittleEndian<qint32>(p);
        const QDate date = QDate::fromJulianDay(julianDay);
        return julianDay > 0 && date.isValid() ? date.toString(u"yyyyMMdd") : QString(DateWidth, u' ');
    }
    default: return {};
    }
}

QString displayText(const Field &field, QByteArrayView bytes, int page)
{
    const QString text = fieldText(field, bytes, page);
    switch (field.type) {
    case Numeric:
    case Float:
    case Integer:
    case Currency:
    case Double: {
        if (isBinary(field) && isBlank(bytes))
            return {}; // no value
        static const QStringView pictures[] = {u"@n_10", u"@n_9.1", u"@n_8.2", u"@n_7.3", u"@n_6.4"};
        const int decimals = field.type == Integer ? 0 : field.type == Currency ? 4 : field.decimals;
        const int places = qMin(decimals, 4);
        const auto value = Decimal::parseRounded(text, places);
        return value ? formatPicture(pictures[places], *value) : text;
    }
    case DateTime:
    case Date: {
        static const std::optional<::Picture> stored = ::Picture::parse(u"@d12");
        const auto day = stored ? stored->parseNumber(text) : std::nullopt;
        return formatPicture(u"@d8", day.value_or(Decimal()));
    }
    default: return text;
    }
}

QString besideTablePath(const QString &tablePath, const QString &extension)
{
    const QFileInfo info(tablePath);
    const QString suffix = info.suffix();
    const QString base = suffix.isEmpty() ? tablePath : tablePath.left(tablePath.size() - suffix.size() - 1);
    const bool lower = suffix == suffix.toLower() && suffix != suffix.toUpper();
    return base + u'.' + (lower ? extension.toLower() : extension.toUpper());
}

QString memoFilePath(const QString &tablePath, Format format)
{
    return besideTable(tablePath, format == Format::FoxPro ? QStringLiteral("fpt") : QStringLiteral("dbt"), true);
}

QString codePageFilePath(const QString &tablePath) { return besideTable(tablePath, QStringLiteral("cpg"), false); }

} // namespace DBase

#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QIODevice>
#include <QtEndian>

// Small helpers for the binary-format modules: positioned reads and writes
// that check the device's bounds first, and little-endian numbers inside a
// byte array whose size the caller has checked.
namespace BinaryIo {

// Bytes present in the device from `pos` on (0 when pos lies beyond).
inline qint64 bytesFrom(const QIODevice &device, qint64 pos)
{
    const qint64 size = device.size();
    return pos < 0 || pos >= size ? 0 : size - pos;
}

// Reads exactly `length` bytes at `pos` into *out. False, with *out holding
// the bytes that were there (possibly none), when the device ends sooner,
// cannot seek or fails.
inline bool readAt(QIODevice &device, qint64 pos, qint64 length, QByteArray *out)
{
    out->clear();
    const qint64 available = qMin(length, bytesFrom(device, pos));
    if (available <= 0 || !device.seek(pos))
        return length == 0;
    *out = device.read(available);
    return out->size() == length;
}

// Writes all of `bytes` at `pos`. A device that takes part of them is given
// the rest until it refuses, so a failure carries the device's reason
// (errorString()). False when the device refuses any of them.
[[nodiscard]] inline bool writeAt(QIODevice &device, qint64 pos, QByteArrayView bytes)
{
    if (!device.seek(pos))
        return false;
    for (qsizetype done = 0; done < bytes.size();) {
        const qint64 n = device.write(bytes.data() + done, bytes.size() - done);
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

inline quint16 le16(const QByteArray &bytes, qsizetype at)
{
    return qFromLittleEndian<quint16>(bytes.constData() + at);
}

inline quint32 le32(const QByteArray &bytes, qsizetype at)
{
    return qFromLittleEndian<quint32>(bytes.constData() + at);
}

inline void putLe16(QByteArray &bytes, qsizetype at, quint16 value)
{
    qToLittleEndian<quint16>(value, bytes.data() + at);
}

inline void putLe32(QByteArray &bytes, qsizetype at, quint32 value)
{
    qToLittleEndian<quint32>(value, bytes.data() + at);
}

} // namespace BinaryIo

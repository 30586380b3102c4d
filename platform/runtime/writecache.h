#pragma once

#include "runtime/runtime_export.h"

#include "result.h"

#include <QByteArray>
#include <QIODevice>

#include <map>

class QFileDevice;

// A write-only device in front of a file that holds what is written to it
// and hands it on to the file in large pieces. A writer that appends record
// after record and rewrites a few bytes near the start after each one (the
// record count of a table's header) costs two system calls per piece instead
// of a seek and a write per write, and the file ends up the same byte for
// byte.
//
// Writes may land anywhere: what overlaps or adjoins held bytes is merged
// with them; a write past the end fills the gap with zero bytes, as a file
// does. Once more than `limit` bytes are held they are written out in file
// order (and, on Linux, the system is asked to start putting them on the
// disk, so that a later sync has less to wait for). A refused write is
// reported by the write that caused the flush (the file's reason as
// errorString()) or by flush(); the file then holds an unknown part of the
// bytes.
//
// The file must stay open while the cache is; the cache belongs to one
// thread. What flush() has not written when the cache is destroyed is
// dropped, so that a discarded file costs no writes.
class RUNTIME_EXPORT WriteCache : public QIODevice
{
public:
    explicit WriteCache(QFileDevice &file, qint64 limit = 1 << 20);

    // Opens for writing (WriteOnly; other modes are refused); positions
    // start at 0 and the size at the file's size.
    bool open(OpenMode mode) override;
    bool isSequential() const override { return false; }
    qint64 size() const override { return m_size; }

    // Writes out every held byte. FileSystemError, with the file's reason as
    // detail (and as errorString()), when the file refused some.
    Result<> flush();

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 len) override;

private:
    // Holds `len` bytes of `data` (zeros when null) at `at`.
    void hold(qint64 at, const char *data, qint64 len);

    QFileDevice &m_file;
    qint64 m_limit;
    qint64 m_size = 0;
    qint64 m_held = 0;
    std::map<qint64, QByteArray> m_pieces; // by position; never overlapping or adjoining
};

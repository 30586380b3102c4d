#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <atomic>
#include <semaphore>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// A file that holds whoever reads it until the test lets it go, so that a
// test acts on a window while its work stands at a known point, however
// fast the build runs the work: a named pipe whose writer waits for a
// reader, tells the test, waits for release() and only then writes `bytes`
// and closes.
//
//   HeldFile held(pages.files.at(24), pageBytes);
//   ... on the window:  QVERIFY(held.waitReached()); press Esc; held.release();
class HeldFile
{
public:
    HeldFile(const QString &path, const QByteArray &bytes)
        : m_path(QFile::encodeName(path))
        , m_bytes(bytes)
    {
        ::unlink(m_path.constData());
        m_made = ::mkfifo(m_path.constData(), 0600) == 0;
        if (!m_made)
            return;
        m_writer = std::thread([this] {
            const int fd = ::open(m_path.constData(), O_WRONLY | O_CLOEXEC); // waits for the reader
            m_reached.release();
            m_released.acquire();
            if (fd < 0)
                return;
            for (qsizetype done = 0; done < m_bytes.size();) {
                const ssize_t n = ::write(fd, m_bytes.constData() + done, size_t(m_bytes.size() - done));
                if (n <= 0)
                    break;
                done += n;
            }
            ::close(fd);
        });
    }

    HeldFile(const HeldFile &) = delete;
    HeldFile &operator=(const HeldFile &) = delete;

    ~HeldFile()
    {
        if (m_writer.joinable()) {
            // A reader of our own lets a writer that nobody came to read
            // through, and takes what it writes; it is there before the
            // writer writes, so the writer never writes to a closed pipe.
            const int fd = ::open(m_path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            release();
            m_writer.join();
            if (fd >= 0)
                ::close(fd);
        }
        ::unlink(m_path.constData());
    }

    bool made() const { return m_made; }

    // Whether a reader has opened the file (waits up to `ms` for one).
    bool waitReached(int ms = 10000)
    {
        if (!m_wasReached && m_reached.try_acquire_for(std::chrono::milliseconds(ms)))
            m_wasReached = true;
        return m_wasReached;
    }

    // Lets the reader have the bytes and reach the end of the file.
    void release()
    {
        if (!m_isReleased.exchange(true))
            m_released.release();
    }

private:
    QByteArray m_path;
    QByteArray m_bytes;
    bool m_made = false;
    bool m_wasReached = false;
    std::atomic<bool> m_isReleased{false};
    std::binary_semaphore m_reached{0};
    std::binary_semaphore m_released{0};
    std::thread m_writer;
};

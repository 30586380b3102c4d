#include "wholefile.h"

#include "writefailure.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

Result<> readWholeFile(const QString &path, QByteArray &into)
{
    into.resize(0);
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        const int why = errno;
        if (why == ENOENT)
            return StoreError(StoreCode::FileNotFound, path);
        if (why == EACCES || why == EPERM)
            return StoreError(StoreCode::AccessDenied, path);
        return StoreError(StoreCode::FileSystemError, QStringLiteral("%1: %2").arg(path, systemErrorText(why)));
    }
    struct stat st = {};
    const bool known = ::fstat(fd, &st) == 0;
    if (known && S_ISDIR(st.st_mode)) {
        ::close(fd); // a folder is refused, as QFile refuses it
        return StoreError(StoreCode::AccessDenied, path);
    }
    // The bytes the file holds as it is opened (a file that reports no size
    // is read to its end).
    const qsizetype expected = known && st.st_size > 0 ? qsizetype(st.st_size) : 0;
    into.resize(qMax<qsizetype>(expected + 1, 4096));
    qsizetype done = 0;
    while (expected == 0 || done < expected) {
        if (done == into.size())
            into.resize(into.size() * 2);
        const ssize_t n = ::read(fd, into.data() + done, size_t(into.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += n;
    }
    ::close(fd);
    into.resize(done);
    return {};
}

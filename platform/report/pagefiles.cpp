#include "report.h"

#include "runtime/regularfile.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr auto LockName = "run.lock";

// As deep as a run's folder could hold folders; the sweep goes no deeper.
constexpr int MaxDepth = 16;

// Removes everything inside the folder open at `folder` (closed here),
// never following a link: a link is removed itself, a folder is opened
// without following one and emptied first. Whether all of it went.
bool removedInside(int folder, int depth = 0)
{
    DIR *entries = ::fdopendir(folder);
    if (!entries) {
        ::close(folder);
        return false;
    }
    bool all = true;
    // Each entry is removed or left before the next is read; what cannot
    // be removed is passed over, so the reading ends.
    while (const dirent *e = ::readdir(entries)) {
        const char *name = e->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        if (::unlinkat(::dirfd(entries), name, 0) == 0)
            continue;
        if (errno == EISDIR || errno == EPERM) {
            const int inner = ::openat(::dirfd(entries), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (inner >= 0 && depth < MaxDepth && removedInside(inner, depth + 1)
                && ::unlinkat(::dirfd(entries), name, AT_REMOVEDIR) == 0)
                continue;
            if (inner >= 0 && depth >= MaxDepth)
                ::close(inner);
        }
        all = false;
    }
    ::closedir(entries);
    return all;
}

} // namespace

struct PageFiles::Private
{
    QString folder;
    std::unique_ptr<QLockFile> lock;
    qint64 next = 1;
};

QString PageFiles::folderPrefix() { return QStringLiteral("varnholt-pages-"); }

PageFiles::PageFiles()
    : d(std::make_unique<Private>())
{
    const QDir temp(QDir::tempPath());
    for (int attempt = 0; attempt < 100 && d->folder.isEmpty(); ++attempt) {
        const QString name = folderPrefix()
                             + QStringLiteral("%1-%2")
                                   .arg(QCoreApplication::applicationPid())
                                   .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
        const QString folder = temp.filePath(name);
        // Made new and the user's alone: the pages show what the reports
        // show, and the temporary folder is everyone's. A name anything
        // stands under already (a link too) is passed over.
        if (::mkdir(QFile::encodeName(folder).constData(), 0700) != 0)
            continue;
        auto lock = std::make_unique<QLockFile>(QDir(folder).filePath(QLatin1String(LockName)));
        lock->setStaleLockTime(0); // held for the whole run, however long
        if (!lock->tryLock(0)) {
            QDir(folder).removeRecursively();
            continue;
        }
        d->folder = folder;
        d->lock = std::move(lock);
    }
}

PageFiles::~PageFiles()
{
    for (const QString &file : std::as_const(m_files))
        QFile::remove(file);
    if (!d->folder.isEmpty()) {
        d->lock.reset(); // unlocks and removes the lock file
        QDir dir(d->folder);
        // Files handed to another owner stay; the folder goes when it is empty.
        if (dir.isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System))
            dir.removeRecursively();
    }
}

bool PageFiles::isValid() const { return !d->folder.isEmpty(); }

QString PageFiles::folder() const { return d->folder; }

Result<QString> PageFiles::write(const QByteArray &bytes)
{
    auto failure = [](const QString &why) { return StoreError(StoreCode::FileSystemError, why); };
    if (!isValid())
        return failure(QStringLiteral("The report has no folder for its pages."));
    // Numbers grow as needed ("page1000000.wmf"); a file is only ever
    // created new, never written over.
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const QString name
            = QDir(d->folder).filePath(QStringLiteral("page%1.wmf").arg(d->next++, 6, 10, QLatin1Char('0')));
        // Readable by the user alone, as its folder is.
        const Result<int> made = makeNewFile(name, 0600);
        if (!made) {
            if (QFileInfo::exists(name) || QFileInfo(name).isSymLink())
                continue;
            return failure(QStringLiteral("The page %1 could not be written: %2").arg(name, made.error().detail));
        }
        QFile file(name);
        if (!file.open(*made, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
            ::close(*made);
            return failure(QStringLiteral("The page %1 could not be written: %2").arg(name, file.errorString()));
        }
        if (file.write(bytes) != bytes.size() || !file.flush()) {
            const QString why = QStringLiteral("The page %1 could not be written: %2").arg(name, file.errorString());
            file.close();
            file.remove();
            return failure(why);
        }
        m_files.append(name);
        return name;
    }
    return failure(QStringLiteral("No free name for a page file in %1.").arg(d->folder));
}

int PageFiles::sweepStale()
{
    int removed = 0;
    const QString tempPath = QDir::tempPath();
    const int temp = ::open(QFile::encodeName(tempPath).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (temp < 0)
        return 0;
    const QStringList names = QDir(tempPath).entryList({folderPrefix() + QLatin1Char('*')},
                                                       QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    for (const QString &name : names) {
        // Only a folder of the user's own, judged on the folder itself (a
        // link to a folder, anyone's, is never opened), and looked at and
        // emptied through what was opened: anyone may put names in the
        // temporary folder.
        const QByteArray entry = QFile::encodeName(name);
        const int folder = ::openat(temp, entry.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (folder < 0)
            continue;
        struct stat st = {};
        if (::fstat(folder, &st) != 0 || st.st_uid != ::geteuid()) {
            ::close(folder);
            continue;
        }
        const QString opened = QStringLiteral("/proc/self/fd/%1").arg(folder);
        const QString lockName = opened + QLatin1Char('/') + QLatin1String(LockName);
        const QFileInfo info(opened);
        // A folder a run has only just made may not hold its lock yet; one
        // that cannot be looked into through its descriptor is left.
        if (!info.isDir()
            || (!QFile::exists(lockName) && info.birthTime().isValid()
                && info.birthTime().secsTo(QDateTime::currentDateTime()) < 60)) {
            ::close(folder);
            continue;
        }
        {
            QLockFile lock(lockName);
            lock.setStaleLockTime(0);
            // A live run holds its lock; the lock of a run whose process is
            // gone is stale, and tryLock() takes it over.
            if (!lock.tryLock(0)) {
                ::close(folder);
                continue;
            }
            lock.unlock();
        }
        // The folder's name is removed only where it is still a folder:
        // a link put there meanwhile is not followed.
        if (removedInside(folder) && ::unlinkat(temp, entry.constData(), AT_REMOVEDIR) == 0)
            ++removed;
    }
    ::close(temp);
    return removed;
}

#include "report.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QRandomGenerator>

namespace {

constexpr auto LockName = "run.lock";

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
        if (!temp.mkdir(name))
            continue;
        const QString folder = temp.filePath(name);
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
        QFile file(name);
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            if (file.exists())
                continue;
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
    QDir temp(QDir::tempPath());
    const QStringList folders = temp.entryList({folderPrefix() + QLatin1Char('*')}, QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &name : folders) {
        const QString folder = temp.filePath(name);
        const QString lockName = QDir(folder).filePath(QLatin1String(LockName));
        // A folder a run has only just made may not hold its lock yet.
        if (!QFile::exists(lockName) && QFileInfo(folder).birthTime().isValid()
            && QFileInfo(folder).birthTime().secsTo(QDateTime::currentDateTime()) < 60)
            continue;
        QLockFile lock(lockName);
        lock.setStaleLockTime(0);
        // A live run holds its lock; the lock of a run whose process is
        // gone is stale, and tryLock() takes it over.
        if (!lock.tryLock(0))
            continue;
        lock.unlock();
        if (QDir(folder).removeRecursively())
            ++removed;
    }
    return removed;
}

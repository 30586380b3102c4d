#include "filereplace.h"

#include "writefailure.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>
#include <QUrl>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::function<void(int)> &renameHook()
{
    static std::function<void(int)> hook;
    return hook;
}

std::function<int(const QString &)> &syncHook()
{
    static std::function<int(const QString &)> hook;
    return hook;
}

int &renameCount()
{
    static int count = 0;
    return count;
}

QString systemError() { return systemErrorText(errno); }

Result<> failure(const QString &why) { return StoreError(StoreCode::FileSystemError, why); }

QByteArray native(const QString &path) { return QFile::encodeName(path); }

bool renamed(const QString &from, const QString &to)
{
    if (renameHook())
        renameHook()(++renameCount());
    return std::rename(native(from).constData(), native(to).constData()) == 0;
}

// Syncs a file's bytes (or a folder's entries) to the disk.
bool synced(const QString &path, bool folder = false)
{
    if (syncHook()) {
        if (const int error = syncHook()(path); error != 0) {
            errno = error;
            return false;
        }
    }
    const int fd = ::open(native(path).constData(), O_RDONLY | O_CLOEXEC | (folder ? O_DIRECTORY : 0));
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    const int saved = errno;
    ::close(fd);
    errno = saved;
    return ok;
}

// The file a name stands for: a symbolic link's target is replaced, the
// link is kept.
QString resolved(const QString &path)
{
    const QFileInfo info(path);
    return info.isSymLink() ? info.symLinkTarget() : info.absoluteFilePath();
}

QString folderOf(const QString &path) { return QFileInfo(path).absolutePath(); }

// Why a file (or a folder's entries) did not reach the disk; called just
// after the sync that failed, whose errno it reads.
QString notOnDisk(const QString &path)
{
    return QStringLiteral("%1 cannot be written to the disk: %2").arg(path, systemError());
}

// The new files' names: "<target>.XXXXXX.partial", six random letters or
// digits. The process writing one holds a lock on it for as long as it has
// it open; the lock goes with the process, so a file of that name that no
// one holds a lock on was left by a process that died.
const QString TempSuffix = QStringLiteral(".partial");
constexpr qsizetype TempRandomChars = 6;

// Whether `name` is a new file's name of the target named `targetName`
// (of any target when that is empty).
bool isTempName(QStringView name, QStringView targetName)
{
    const qsizetype tail = 1 + TempRandomChars + TempSuffix.size();
    if (name.size() <= tail || !name.endsWith(TempSuffix))
        return false;
    const qsizetype base = name.size() - tail;
    if (!targetName.isEmpty() && name.first(base) != targetName)
        return false;
    if (name[base] != u'.')
        return false;
    for (QChar c : name.sliced(base + 1, TempRandomChars))
        if (!((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')))
            return false;
    return true;
}

enum class Hold { Held, Busy, NoLocks };

// Locks the whole file open at `fd` for this open (an open-file-description
// lock: another open, in this process or another, is refused it). NoLocks
// where the file system keeps no locks.
Hold holdWhole(int fd)
{
    struct flock fl;
    std::memset(&fl, 0, sizeof fl);
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    if (::fcntl(fd, F_OFD_SETLK, &fl) == 0)
        return Hold::Held;
    return errno == EAGAIN || errno == EACCES ? Hold::Busy : Hold::NoLocks;
}

// Whether `path` still names the file open at `fd`.
bool stillNamed(int fd, const QString &path)
{
    struct stat open, named;
    return ::fstat(fd, &open) == 0 && ::lstat(native(path).constData(), &named) == 0 && open.st_dev == named.st_dev
           && open.st_ino == named.st_ino;
}

// A new empty file beside `target`, held (see TempSuffix) for as long as it
// is open. A sweep of another process may take a file for a leftover in the
// moment between its creation and its lock: it is left to that sweep then,
// and another one made.
std::unique_ptr<QTemporaryFile> openTemp(const QString &target, QString *why)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        auto temp = std::make_unique<QTemporaryFile>(target + QStringLiteral(".XXXXXX") + TempSuffix);
        if (!temp->open()) {
            *why = QStringLiteral("%1 (%2)").arg(temp->errorString(), target);
            return nullptr;
        }
        const Hold hold = holdWhole(temp->handle());
        if (hold == Hold::NoLocks || (hold == Hold::Held && stillNamed(temp->handle(), temp->fileName())))
            return temp;
        temp->setAutoRemove(false); // no longer this one's to remove
    }
    *why = QStringLiteral("No new file can be made beside %1.").arg(target);
    return nullptr;
}

// Removes the new files of `targetName` (of every target when that is
// empty) in `folder` that no process holds any more: the leftovers of
// processes that died. One still in use is never touched.
void removeLeftovers(const QString &folder, const QString &targetName)
{
    const QDir dir(folder);
    const QStringList names
        = dir.entryList({u'*' + TempSuffix}, QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    for (const QString &name : names) {
        if (!isTempName(name, targetName))
            continue;
        const QString path = dir.filePath(name);
        const int fd = ::open(native(path).constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0)
            continue;
        if (holdWhole(fd) == Hold::Held && stillNamed(fd, path))
            ::unlink(native(path).constData());
        ::close(fd);
    }
}

bool exists(const QString &path) { return QFileInfo(path).exists() || QFileInfo(path).isSymLink(); }

// Keeps `target` under `backup` as well: a second name of the same file, or
// (where the file system has no second names) a synced copy.
bool keepOld(const QString &target, const QString &backup, QString *error)
{
    if (::link(native(target).constData(), native(backup).constData()) == 0)
        return true;
    if (errno != EPERM && errno != EXDEV && errno != EMLINK && errno != ENOSYS && errno != EOPNOTSUPP) {
        *error = QStringLiteral("%1 cannot be kept as %2: %3").arg(target, backup, systemError());
        return false;
    }
    QFile copy(target);
    if (!copy.copy(backup) || !synced(backup)) {
        *error = QStringLiteral("%1 cannot be kept as %2: %3").arg(target, backup, copy.errorString());
        QFile::remove(backup);
        return false;
    }
    return true;
}

QString freeName(const QString &base)
{
    QString name = base;
    for (int n = 1; exists(name); ++n)
        name = base + QLatin1Char('.') + QString::number(n);
    return name;
}

// One file of a pair's journal: its target, the new file that replaces it
// and the backup of the old one (empty when there was none). File names
// only: the three lie in the journal's folder.
struct JournalEntry
{
    QString target, temp, backup;
};

QByteArray encoded(const QString &name) { return QUrl::toPercentEncoding(name); }
QString decoded(const QByteArray &text) { return QUrl::fromPercentEncoding(text); }

constexpr char JournalHead[] = "varn file replacement 1";
// A pair's journal is "<first target>-replacing" (its draft "...-replacing.new").
const QString JournalEnd = QStringLiteral("-replacing");

bool writeJournal(const QString &path, const std::vector<JournalEntry> &entries, QString *error)
{
    QByteArray text = QByteArray(JournalHead) + '\n';
    for (const JournalEntry &e : entries)
        text += encoded(e.target) + ' ' + encoded(e.temp) + ' ' + (e.backup.isEmpty() ? "-" : encoded(e.backup)) + '\n';
    const QString draft = path + QStringLiteral(".new");
    QFile f(draft);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(text) != text.size() || !f.flush()
        || ::fsync(f.handle()) != 0) {
        *error = QStringLiteral("%1 cannot be written: %2").arg(draft, f.errorString());
        f.close();
        QFile::remove(draft);
        return false;
    }
    f.close();
    if (!renamed(draft, path)) {
        *error = QStringLiteral("%1 cannot be written: %2").arg(path, systemError());
        QFile::remove(draft);
        return false;
    }
    return true;
}

std::optional<std::vector<JournalEntry>> readJournal(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QList<QByteArray> lines = f.readAll().split('\n');
    if (lines.isEmpty() || lines.first() != JournalHead)
        return std::nullopt;
    std::vector<JournalEntry> entries;
    for (const QByteArray &line : lines.mid(1)) {
        if (line.isEmpty())
            continue;
        const QList<QByteArray> parts = line.split(' ');
        if (parts.size() != 3)
            return std::nullopt;
        entries.push_back({decoded(parts[0]), decoded(parts[1]), parts[2] == "-" ? QString() : decoded(parts[2])});
    }
    if (entries.empty())
        return std::nullopt;
    return entries;
}

} // namespace

FileReplacement::FileReplacement(QStringList targets)
    : m_targets(std::move(targets))
{
    for (QString &t : m_targets)
        t = resolved(t);
}

FileReplacement::~FileReplacement() { discard(); }

QString FileReplacement::journalName(const QString &firstTarget) { return resolved(firstTarget) + JournalEnd; }

void FileReplacement::setRenameHook(std::function<void(int)> hook)
{
    renameHook() = std::move(hook);
    renameCount() = 0;
}

void FileReplacement::setSyncHook(std::function<int(const QString &)> hook) { syncHook() = std::move(hook); }

Result<> FileReplacement::open()
{
    discard();
    if (m_targets.size() > 1) {
        const Result<> recovered = recover(m_targets.first());
        if (!recovered)
            return recovered;
    }
    for (const QString &target : std::as_const(m_targets)) {
        removeLeftovers(folderOf(target), QFileInfo(target).fileName());
        QString why;
        auto temp = openTemp(target, &why);
        if (!temp) {
            discard();
            return failure(why);
        }
        m_temps.push_back(std::move(temp));
    }
    return {};
}

bool FileReplacement::isTempFileName(const QString &name) { return isTempName(name, QString()); }

QFile &FileReplacement::file(int i) { return *m_temps.at(size_t(i)); }

QString FileReplacement::tempName(int i) const
{
    return size_t(i) < m_temps.size() ? m_temps.at(size_t(i))->fileName() : QString();
}

void FileReplacement::discard() { m_temps.clear(); }

Result<> FileReplacement::replace(const QString &from, const QString &to, const QString &keepOldAs)
{
    QString why;
    bool ok = synced(from);
    if (!ok)
        why = notOnDisk(from);
    const bool keeping = ok && !keepOldAs.isEmpty() && exists(to);
    if (keeping)
        ok = keepOld(to, keepOldAs, &why);
    if (ok && !renamed(from, to)) {
        ok = false;
        why = QStringLiteral("Error renaming %1 to %2:%3").arg(from, to, systemError());
        if (keeping)
            QFile::remove(keepOldAs);
    }
    if (ok && !synced(folderOf(to), true)) {
        ok = false;
        why = notOnDisk(folderOf(to));
    }
    return ok ? Result<>() : failure(why);
}

Result<> FileReplacement::commit()
{
    if (m_temps.empty() || m_temps.size() != size_t(m_targets.size()))
        return failure(QStringLiteral("Nothing was written."));
    for (size_t i = 0; i < m_temps.size(); ++i) {
        QTemporaryFile &temp = *m_temps[i];
        if (!temp.flush()) {
            const QString why = QStringLiteral("%1 (%2)").arg(writeFailureText(temp), m_targets.at(qsizetype(i)));
            discard();
            return failure(why);
        }
        const QFileInfo old(m_targets.at(qsizetype(i)));
        temp.setPermissions(old.exists() ? old.permissions()
                                         : QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                               | QFileDevice::ReadOther);
    }
    const Result<> placed = m_temps.size() == 1 ? replace(m_temps[0]->fileName(), m_targets.first()) : commitPair();
    if (placed)
        for (auto &temp : m_temps)
            temp->setAutoRemove(false);
    discard();
    return placed;
}

namespace {

// Puts the old files back where `placed` says a new file took its target's
// name (no file, when there was none before), then removes the new files,
// the backups and the journal. Every step can be run again after a kill.
bool rollBack(const QDir &folder, const std::vector<JournalEntry> &entries, const std::vector<bool> &placed,
              QString *why)
{
    bool ok = true;
    for (size_t i = 0; i < entries.size(); ++i) {
        const JournalEntry &e = entries[i];
        if (!placed[i])
            continue;
        const QString target = folder.filePath(e.target);
        if (e.backup.isEmpty()) {
            if (exists(target) && !QFile::remove(target)) {
                ok = false;
                *why = QStringLiteral("%1 cannot be removed.").arg(target);
            }
        } else if (exists(folder.filePath(e.backup)) && !renamed(folder.filePath(e.backup), target)) {
            ok = false;
            *why = QStringLiteral("%1 cannot be put back as %2: %3").arg(e.backup, target, systemError());
        }
    }
    for (const JournalEntry &e : entries)
        QFile::remove(folder.filePath(e.temp));
    return ok;
}

// Removes the backups, then the journal (its draft too).
bool tidyUp(const QDir &folder, const std::vector<JournalEntry> &entries, const QString &journal, QString *why)
{
    for (const JournalEntry &e : entries)
        if (!e.backup.isEmpty())
            QFile::remove(folder.filePath(e.backup));
    synced(folder.path(), true);
    QFile::remove(journal + QStringLiteral(".new"));
    if (exists(journal) && !QFile::remove(journal)) {
        *why = QStringLiteral("%1 cannot be removed.").arg(journal);
        return false;
    }
    synced(folder.path(), true);
    return true;
}

} // namespace

// Journal, backups, renames; then the backups and the journal go (or, after
// a failed rename, the old pair comes back).
Result<> FileReplacement::commitPair()
{
    QString error;
    const QString journal = journalName(m_targets.first());
    const QDir folder(folderOf(journal));
    std::vector<JournalEntry> entries;
    for (size_t i = 0; i < m_temps.size(); ++i) {
        const QString target = m_targets.at(qsizetype(i));
        if (!synced(m_temps[i]->fileName()))
            return failure(notOnDisk(target));
        const QString backup = exists(target) ? freeName(target + QStringLiteral("-old")) : QString();
        entries.push_back({QFileInfo(target).fileName(), QFileInfo(m_temps[i]->fileName()).fileName(),
                           backup.isEmpty() ? QString() : QFileInfo(backup).fileName()});
    }
    if (!writeJournal(journal, entries, &error))
        return failure(error);
    std::vector<bool> placed(entries.size(), false);
    bool ok = true;
    for (size_t i = 0; ok && i < entries.size(); ++i)
        if (!entries[i].backup.isEmpty())
            ok = keepOld(m_targets.at(qsizetype(i)), folder.filePath(entries[i].backup), &error);
    if (ok && !synced(folder.path(), true)) {
        ok = false;
        error = notOnDisk(folder.path());
    }
    for (size_t i = 0; ok && i < entries.size(); ++i) {
        placed[i] = renamed(m_temps[i]->fileName(), m_targets.at(qsizetype(i)));
        if (!placed[i]) {
            ok = false;
            error = QStringLiteral("Error renaming %1 to %2:%3")
                        .arg(m_temps[i]->fileName(), m_targets.at(qsizetype(i)), systemError());
        }
    }
    // Once every new file is in place the pair is new; a folder that does
    // not reach the disk is told, the pair is kept new.
    bool onDisk = true;
    if (ok && !synced(folder.path(), true)) {
        onDisk = false;
        error = notOnDisk(folder.path());
    }
    QString why;
    if (!ok && !rollBack(folder, entries, placed, &why)) {
        // The journal stays, so that recover() can finish the work later.
        qWarning("%s", qPrintable(why));
        return failure(error);
    }
    if (!tidyUp(folder, entries, journal, &why))
        qWarning("%s", qPrintable(why));
    return ok && onDisk ? Result<>() : failure(error);
}

Result<> FileReplacement::recover(const QString &firstTarget)
{
    const Result<> made = makeWhole(firstTarget);
    removeLeftovers(folderOf(journalName(firstTarget)), QFileInfo(resolved(firstTarget)).fileName());
    return made;
}

Result<> FileReplacement::recoverFolder(const QString &folder)
{
    const QDir dir(folder);
    const QString draftEnd = JournalEnd + QStringLiteral(".new");
    QStringList targets;
    for (const QString &name : dir.entryList({u'*' + JournalEnd, u'*' + draftEnd}, QDir::Files | QDir::Hidden)) {
        const QString target = name.left(name.size() - (name.endsWith(draftEnd) ? draftEnd : JournalEnd).size());
        if (!target.isEmpty() && !targets.contains(target))
            targets << target;
    }
    // The sweep below takes the leftovers of every target at once.
    Result<> first;
    for (const QString &target : std::as_const(targets)) {
        const Result<> made = makeWhole(dir.filePath(target));
        if (!made && first.ok())
            first = made;
    }
    removeLeftovers(dir.path(), QString());
    return first;
}

Result<> FileReplacement::makeWhole(const QString &firstTarget)
{
    const QString journal = journalName(firstTarget);
    const QString draft = journal + QStringLiteral(".new");
    const bool placedJournal = exists(journal);
    if (!placedJournal && !exists(draft))
        return {};
    const QDir folder(folderOf(journal));
    QString why;
    const auto entries = readJournal(placedJournal ? journal : draft);
    if (!entries) {
        // A draft cut off while it was written: nothing was renamed yet.
        if (!placedJournal) {
            QFile::remove(draft);
            return {};
        }
        return failure(QStringLiteral("%1 cannot be read; %2 may be incomplete.").arg(journal, firstTarget));
    }
    // A new file that is gone from its own name took its target's (renames
    // only begin once the journal is in place).
    std::vector<bool> placed;
    bool allPlaced = placedJournal;
    for (const JournalEntry &e : *entries) {
        placed.push_back(placedJournal && !exists(folder.filePath(e.temp)));
        allPlaced = allPlaced && placed.back();
    }
    bool ok = allPlaced || rollBack(folder, *entries, placed, &why);
    ok = ok && tidyUp(folder, *entries, journal, &why);
    return ok ? Result<>() : failure(why);
}

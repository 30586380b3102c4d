#include "sidefiles.h"

#include "regularfile.h"
#include "replacesteps.h"
#include "sharelock.h"
#include "sqlitedb.h"
#include "writefailure.h"

#include <QFile>
#include <QList>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <grp.h>
#include <mutex>
#include <pwd.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// Whether the user `uid` is a member of the group `group`: its own group
// or one it belongs to besides. False for a user the system has no entry
// for.
bool isMember(uid_t uid, gid_t group)
{
    struct passwd entry;
    struct passwd *found = nullptr;
    QByteArray buffer(16384, '\0');
    if (::getpwuid_r(uid, &entry, buffer.data(), size_t(buffer.size()), &found) != 0 || !found)
        return false;
    if (entry.pw_gid == group)
        return true;
    int count = 64;
    std::vector<gid_t> groups(static_cast<size_t>(count));
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (::getgrouplist(entry.pw_name, entry.pw_gid, groups.data(), &count) >= 0)
            return std::find(groups.cbegin(), groups.cbegin() + count, group) != groups.cbegin() + count;
        groups.resize(size_t(count)); // as many as the user is a member of
    }
    return false;
}

// Whether the user `uid` may write the file described by `data`: its
// owner, the superuser, a member of its group where the group may write
// it, anyone where everyone may.
bool mayWrite(uid_t uid, const struct stat &data)
{
    if (uid == 0 || uid == data.st_uid || (data.st_mode & S_IWOTH))
        return true;
    return (data.st_mode & S_IWGRP) && isMember(uid, data.st_gid);
}

// The same, where a user the system has no entry for may be a member of
// the group through the kernel alone: NotKnown where only that decides.
Permitted toldMayWrite(uid_t uid, const struct stat &data)
{
    if (mayWrite(uid, data))
        return Permitted::Yes;
    return (data.st_mode & S_IWGRP) && !isKnownUser(uid) ? Permitted::NotKnown : Permitted::No;
}

// Whether the user `uid` may read the file described by `data`: its
// owner, the superuser, a member of its group where the group may read it,
// anyone where everyone may.
bool mayRead(uid_t uid, const struct stat &data)
{
    if (uid == 0 || uid == data.st_uid || (data.st_mode & S_IROTH))
        return true;
    return (data.st_mode & S_IRGRP) && isMember(uid, data.st_gid);
}

// Whether the owner `owner` of a file beside the data file `dataPath` may
// read it; where the data file is not there, only the user and the
// superuser count.
bool ownerMayRead(uid_t owner, const QString &dataPath)
{
    struct stat data = {};
    if (::stat(QFile::encodeName(dataPath).constData(), &data) != 0)
        return owner == 0 || owner == ReplaceSteps::userId();
    return mayRead(owner, data);
}

// What one of SQLite's files beside a data file holds, by its header: the
// undo of a save cut short (a rollback journal SQLite would play back),
// saves not yet written into the data file (a write-ahead log with
// frames), or nothing to replay.
enum class Holds { Nothing, Undo, Saves };

Holds heldIn(int fd, const QString &side, const struct stat &st)
{
    constexpr off_t WalHeaderBytes = 32;
    unsigned char head[8] = {};
    if (!S_ISREG(st.st_mode) || st.st_size < off_t(sizeof head) || ::pread(fd, head, sizeof head, 0) != sizeof head)
        return Holds::Nothing;
    static constexpr unsigned char JournalMagic[8] = {0xd9, 0xd5, 0x05, 0xf9, 0x20, 0xa1, 0x63, 0xd7};
    if (side.endsWith(QLatin1String("-journal")))
        return std::memcmp(head, JournalMagic, sizeof head) == 0 ? Holds::Undo : Holds::Nothing;
    if (side.endsWith(QLatin1String("-wal"))) {
        const quint32 magic = quint32(head[0]) << 24 | quint32(head[1]) << 16 | quint32(head[2]) << 8 | head[3];
        return (magic & ~1u) == 0x377f0682u && st.st_size > WalHeaderBytes ? Holds::Saves : Holds::Nothing;
    }
    return Holds::Nothing;
}

// The same for the file under `side` described by `st` (of a look at the
// name), read through an open of its own; Nothing where it cannot be read.
Holds heldUnder(const QString &side, const struct stat &st)
{
    if (!S_ISREG(st.st_mode) || st.st_size == 0)
        return Holds::Nothing;
    struct stat opened;
    const int fd = openedWithoutWaiting(QFile::encodeName(side), O_RDONLY | O_NOFOLLOW, 0, &opened);
    if (fd < 0)
        return Holds::Nothing;
    const Holds held = opened.st_ino == st.st_ino ? heldIn(fd, side, opened) : Holds::Nothing;
    ::close(fd);
    return held;
}

// Whether a connection has the write-ahead log of `dataPath` open: each
// holds a lock on the dead-man's-switch byte of the log's shared memory
// for as long as it has it. `shm` is that file open already, or -1.
bool logInUse(const QString &dataPath, int shm)
{
    constexpr off_t DeadMansSwitch = 128;
    int fd = shm;
    if (fd < 0) {
        struct stat st;
        fd = openedWithoutWaiting(QFile::encodeName(dataPath + QStringLiteral("-shm")), O_RDONLY | O_NOFOLLOW, 0, &st);
        if (fd < 0)
            return errno != ENOENT; // no shared memory: no one has the log
    }
    struct flock fl = {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = DeadMansSwitch;
    fl.l_len = 1;
    const bool used = ::fcntl(fd, F_GETLK, &fl) != 0 || fl.l_type != F_UNLCK;
    if (fd != shm)
        ::close(fd);
    return used;
}

// The name of a data file's lock file, as the store gave it.
std::atomic<LockFileName> g_lockName = nullptr;

// The turn at a reader's leftover beside the data file (takeLeftoverTurn()),
// held while one open of a name beside it judges, removes and makes anew
// such a file: two writers that meet the same leftover take turns, so that
// neither removes what the other has just made in its place.
class LeftoverLock
{
public:
    LeftoverLock() = default;
    ~LeftoverLock()
    {
        if (m_fd >= 0)
            ::close(m_fd); // drops the lock
    }
    LeftoverLock(const LeftoverLock &) = delete;
    LeftoverLock &operator=(const LeftoverLock &) = delete;

    bool held() const { return m_held; }
    // Takes it, waiting for another writer at the same work; why it cannot
    // be had, or empty once it is held. Where the store names no lock file
    // there is none to take, and nothing is waited for; one the user may
    // only read gives a reader's turn, and where there is none the user
    // may open, a reader goes on without one, as the store leaves such a
    // reader unguarded (a writer may always write it).
    QString take(const QString &dataPath);

private:
    int m_fd = -1;
    bool m_held = false;
};

// What to do with a file found under a name beside a data file.
struct Verdict
{
    enum Kind {
        Use,
        Refuse,        // `why` says why
        CopyToOneName, // the user's own journal (or log) with other names as well, holding what to replay
        MakeAnew,      // an empty log (or its shared memory) of a reader's that no one has open
    };
    Kind kind = Use;
    QString why;
};

Verdict refused(QString why) { return {Verdict::Refuse, std::move(why)}; }

// The refusal of a file that holds what to replay of `owner`, a writer of
// the data file or one not known here to be none: never said to be
// removable by a writer's, as it may be the only undo of a save. Only an
// open by its owner puts it back (an open by anyone else is refused the
// same way), and only where they may write the data file.
QString heldText(const QString &side, const QString &dataPath, uid_t owner, Holds held, const QString &because,
                 Permitted writer)
{
    const QString who = ownerName(owner);
    const QString what = held == Holds::Undo
                             ? QStringLiteral("%1 holds the undo of an interrupted save of %2 (it belongs to %3), "
                                              "but %4; it was not used, and %2 cannot be used until the save is "
                                              "undone.")
                             : QStringLiteral("%1 holds saves of %2 not yet written into it (it belongs to %3), but "
                                              "%4; it was not used, and %2 cannot be used until they are.");
    const QString put
        = held == Holds::Undo ? QStringLiteral("to put it back") : QStringLiteral("to write them into it");
    const QString advice
        = writer == Permitted::NotKnown
              ? QStringLiteral("If %1 may write %2, %1 should open %2 once %3; if not, it is no undo of %2, and %1 or "
                               "an administrator may remove %4.")
                    .arg(who, dataPath, put, side)
              : QStringLiteral("%1 should open %2 once %3.").arg(who, dataPath, put);
    return what.arg(side, dataPath, who, because) + u' ' + advice;
}

// The refusal of a file under one of SQLite's names of `owner`, whom the
// system knows to be no writer of the data file: whatever its header says,
// no save of that user's left it, so it holds nothing of the data file's,
// and whoever may remove it may do so.
QString noWritersText(const QString &side, const QString &dataPath, uid_t owner, Holds held)
{
    const QString what = held == Holds::Undo    ? QStringLiteral("no undo of a save of %1").arg(dataPath)
                         : held == Holds::Saves ? QStringLiteral("no saves of %1").arg(dataPath)
                                                : QString();
    return QStringLiteral("%1 belongs to %2, who may not write %3; %4it was not used, and %3 cannot be used while it "
                          "is there. %5")
        .arg(side, ownerName(owner), dataPath,
             what.isEmpty() ? QString()
                            : QStringLiteral("it holds %1 (only a save by one who may write %2 leaves "
                                             "such a file), ")
                                  .arg(what, dataPath),
             ReplaceSteps::removalAdvice(side, owner, ReplaceSteps::Task::UseDataFile));
}

// What to do with the file described by `st` under `side`, a name beside
// the data file `dataPath` (one of SQLite's with `sqliteFile`, else the
// lock file), open at `fd` (-1: only looked at, its name not opened); what
// the program has just made (`made`) is its own, whoever may use the data
// file.
Verdict judged(const QString &side, const QString &dataPath, int fd, const struct stat &st, bool sqliteFile, bool made)
{
    const QString owner = ownerName(st.st_uid);
    const QString advice = ReplaceSteps::removalAdvice(side, st.st_uid, ReplaceSteps::Task::UseDataFile);
    if (!S_ISREG(st.st_mode))
        return refused(QStringLiteral("%1; %2 cannot be used while it is there (it belongs to %3). %4")
                           .arg(notAFileText(side, st.st_mode), dataPath, owner, advice));
    if (made)
        return {};
    const Holds held = !sqliteFile ? Holds::Nothing : fd >= 0 ? heldIn(fd, side, st) : heldUnder(side, st);
    const bool own = st.st_uid == ReplaceSteps::userId();
    const Permitted writer = mayWriteDataFile(st.st_uid, dataPath);
    if (sqliteFile && held != Holds::Nothing && writer == Permitted::No)
        return refused(noWritersText(side, dataPath, st.st_uid, held));
    if (st.st_nlink != 1) {
        // A log in use is written by its users where it stands: a copy put
        // in its place would part them.
        if (held == Holds::Saves && own && logInUse(dataPath, -1))
            return refused(QStringLiteral("%1 has other names as well, which may be another file's, and is in use "
                                          "now; it was not used, and %2 cannot be used while it is there. Try "
                                          "again once every program using %2 has closed it.")
                               .arg(side, dataPath));
        if (held != Holds::Nothing)
            return own ? Verdict{Verdict::CopyToOneName, {}}
                       : refused(heldText(side, dataPath, st.st_uid, held,
                                          QStringLiteral("it has other names as well, which may be another file's"),
                                          writer));
        return refused(QStringLiteral("%1 has other names as well, which may be another file's; %2 cannot be used "
                                      "while it is there (it belongs to %3). %4")
                           .arg(side, dataPath, owner, advice));
    }
    if (!sqliteFile) {
        if (own || ownerMayRead(st.st_uid, dataPath))
            return {};
        return refused(QStringLiteral("%1 belongs to %2, who may not read %3; it was not used, and %3 cannot be used "
                                      "while it is there. %4")
                           .arg(side, owner, dataPath, advice));
    }
    if (writer == Permitted::Yes)
        return {};
    if (held != Holds::Nothing)
        return refused(heldText(side, dataPath, st.st_uid, held,
                                QStringLiteral("%1 is not known here as one who may write %2").arg(owner, dataPath),
                                writer));
    // A reader's empty log, or its shared memory (which the first of the
    // log's users empties anyway), left by a read: made again as the
    // user's own where no one has the log open.
    const bool log = side.endsWith(QLatin1String("-wal")), shm = side.endsWith(QLatin1String("-shm"));
    if (((log && st.st_size == 0) || shm) && ownerMayRead(st.st_uid, dataPath)) {
        if (fd < 0 || !logInUse(dataPath, shm ? fd : -1))
            return {Verdict::MakeAnew, {}};
        return refused(QStringLiteral("%1 belongs to %2, who may only read %3, and is in use now; nothing can be "
                                      "saved in %3 until every program reading it there has closed it. Try again "
                                      "then.")
                           .arg(side, owner, dataPath));
    }
    if (writer == Permitted::NotKnown)
        return refused(QStringLiteral("%1 belongs to %2, who is not known here as one who may write %3; it was not "
                                      "used, and %3 cannot be used while it is there. %4")
                           .arg(side, owner, dataPath, advice));
    return refused(QStringLiteral("%1 belongs to %2, who may not write %3; it was not used, and %3 cannot be used "
                                  "while it is there. %4")
                       .arg(side, owner, dataPath, advice));
}

// The permissions of a file of the owner `maker` and the group `group`
// made beside the data file described by `data`: whoever may read or
// write the data file may do the same with the new file, through the class
// of its permissions by which each reaches it, and nobody else. Its maker
// may always read and write it. The data file's owner (unless the
// superuser, who needs no permission) reaches it through the group's
// permissions where a member of `group`, else through everyone's. Where
// the new file is of the data file's group, that group reaches it through
// the group's permissions and everyone else through everyone's; where it
// is of another group (the maker is no member of the data file's), the
// data file's group reaches it through everyone's, and the members of
// `group` get what everyone may do with the data file.
mode_t fittedMode(const struct stat &data, uid_t maker, gid_t group)
{
    const mode_t owners = (data.st_mode >> 6) & 06, groups = (data.st_mode >> 3) & 06, others = data.st_mode & 06;
    const bool sameGroup = group == data.st_gid;
    mode_t forGroup = sameGroup ? groups : others;
    mode_t forOthers = sameGroup ? others : others | groups;
    if (data.st_uid != 0 && data.st_uid != maker) {
        if (isMember(data.st_uid, group))
            forGroup |= owners;
        else
            forOthers |= owners;
    }
    return S_IRUSR | S_IWUSR | forGroup << 3 | forOthers;
}

// Gives the file open at `fd` (described by `made`), just made beside the
// data file `dataPath`, the data file's group (where the user may: a group
// the user is a member of) and, `withMode`, the permissions fittedMode()
// gives it, so that whoever may use the data file may use it too. SQLite
// gives the files it makes beside a database the database's permissions
// itself, right after their open: only the group is set for those here.
void fitToDataFile(int fd, const struct stat &made, const QString &dataPath, bool withMode)
{
    struct stat data = {};
    if (::stat(QFile::encodeName(dataPath).constData(), &data) != 0)
        return;
    gid_t group = made.st_gid;
    if (group != data.st_gid && ::fchown(fd, uid_t(-1), data.st_gid) == 0)
        group = data.st_gid;
    if (!withMode)
        return;
    if (const mode_t mode = fittedMode(data, made.st_uid, group); (made.st_mode & 07777) != mode)
        (void)::fchmod(fd, mode);
}

// Puts a copy of the file open at `fd` (described by `st`), the user's own
// journal or log under `name` (`side`) that has other names as well, in
// its place under that name, so that SQLite replays it through a file of
// one name and no other name of the old one changes: written beside it
// with its permissions and group, synced, and renamed over it. The copy's
// descriptor, open read-write; -1 with `why` set when it cannot be made.
int copiedToOneName(int fd, const QByteArray &name, const QString &side, const QString &dataPath, const struct stat &st,
                    QString *why)
{
    QByteArray temp = name + ".XXXXXX";
    const int copy = ::mkostemp(temp.data(), O_CLOEXEC);
    bool ok = copy >= 0 && ::fchmod(copy, st.st_mode & 07777) == 0;
    if (ok && st.st_gid != ::getegid())
        (void)::fchown(copy, uid_t(-1), st.st_gid);
    std::vector<char> buffer(size_t(1) << 16);
    for (off_t at = 0; ok;) {
        const ssize_t n = ::pread(fd, buffer.data(), buffer.size(), at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        ok = ReplaceSteps::writtenWhole(copy, QByteArrayView(buffer.data(), n));
        at += n;
    }
    ok = ok && ::fsync(copy) == 0 && ::rename(temp.constData(), name.constData()) == 0;
    if (ok)
        return copy;
    const int error = errno;
    if (copy >= 0) {
        ::unlink(temp.constData());
        ::close(copy);
    }
    *why = heldText(side, dataPath, st.st_uid, side.endsWith(QLatin1String("-wal")) ? Holds::Saves : Holds::Undo,
                    QStringLiteral("it has other names as well, which may be another file's, and no copy of it "
                                   "with one name can be made beside it (%1)")
                        .arg(systemErrorText(error)),
                    Permitted::Yes);
    errno = EPERM;
    return -1;
}

// Why `side` could not be opened (errno `error`, `st` describing what
// stands under the name where that was the cause), or empty where there
// is no file of that name.
QString openFailure(const QString &side, const QString &dataPath, const struct stat &st, int error, bool sqliteFile)
{
    if (st.st_mode != 0)
        return judged(side, dataPath, -1, st, sqliteFile, false).why;
    const QByteArray name = QFile::encodeName(side);
    struct stat there = {};
    if (error == EACCES || error == EPERM) {
        // Another user's file the user may not open (a lock file others
        // may hold, a journal only it can undo: not one to remove), or a
        // folder the user may not make a file in.
        return ::lstat(name.constData(), &there) == 0
                   ? QStringLiteral("%1 cannot be opened: %2 (it belongs to %3). Have %3 or an administrator let "
                                    "you write it.")
                         .arg(side, systemErrorText(error), ownerName(there.st_uid))
                   : QStringLiteral("%1 cannot be made: %2").arg(side, systemErrorText(error));
    }
    if (error != ENOENT)
        return QStringLiteral("%1 cannot be opened: %2").arg(side, systemErrorText(error));
    return {};
}

} // namespace

void fitToDataFile(int fd, const QString &dataPath)
{
    struct stat st = {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid())
        fitToDataFile(fd, st, dataPath, true);
}

Permitted mayMoveName(uint user, const QString &path)
{
    if (user == 0)
        return Permitted::Yes;
    const QByteArray folderName = QFile::encodeName(ReplaceSteps::folderOf(path));
    struct stat folder = {}, file = {};
    if (::stat(folderName.constData(), &folder) != 0 || ::lstat(QFile::encodeName(path).constData(), &file) != 0)
        return Permitted::No;
    if ((folder.st_mode & S_ISVTX) && user != file.st_uid && user != folder.st_uid)
        return Permitted::No;
    // For the user running the program the system itself answers: a group
    // it gives by itself alone, an access control list of the folder.
    if (user == uint(::geteuid()))
        return ::faccessat(AT_FDCWD, folderName.constData(), W_OK | X_OK, AT_EACCESS) == 0 ? Permitted::Yes
                                                                                           : Permitted::No;
    // Writing and entering the folder, by the one class of its permissions
    // that reaches the user.
    const auto allows = [&](mode_t bits) { return (folder.st_mode & bits) == bits; };
    if (user == folder.st_uid)
        return allows(S_IWUSR | S_IXUSR) ? Permitted::Yes : Permitted::No;
    const bool byGroup = allows(S_IWGRP | S_IXGRP), byOthers = allows(S_IWOTH | S_IXOTH);
    if (isMember(user, folder.st_gid))
        return byGroup ? Permitted::Yes : Permitted::No;
    if (!isKnownUser(user) && byGroup != byOthers)
        return Permitted::NotKnown;
    return byOthers ? Permitted::Yes : Permitted::No;
}

Permitted mayWriteDataFile(uint user, const QString &dataPath)
{
    if (user == 0 || user == ReplaceSteps::userId())
        return Permitted::Yes;
    struct stat data = {};
    if (::stat(QFile::encodeName(dataPath).constData(), &data) != 0)
        return Permitted::No;
    return toldMayWrite(uid_t(user), data);
}

std::function<void(const QString &)> &leftoverRemovalHook()
{
    static std::function<void(const QString &)> hook;
    return hook;
}

QString LeftoverLock::take(const QString &dataPath)
{
    const LockFileName lockName = g_lockName.load();
    if (!lockName) {
        m_held = true;
        return {};
    }
    const QString lockPath = lockName(dataPath);
    QString why;
    int fd = openBesideDataFile(lockPath, dataPath, O_RDWR | O_CREAT, 0666, false, &why);
    if (fd < 0 && (errno == EACCES || errno == EROFS)) {
        why.clear();
        fd = openBesideDataFile(lockPath, dataPath, O_RDONLY, 0, false, &why);
        if (fd < 0 && (errno == EACCES || errno == ENOENT)) {
            m_held = true;
            return {};
        }
    }
    if (fd < 0)
        return why.isEmpty() ? QStringLiteral("%1 cannot be opened: %2.").arg(lockPath, systemErrorText(errno)) : why;
    const QString turn = takeLeftoverTurn(fd, lockPath, dataPath);
    if (!turn.isEmpty()) {
        ::close(fd);
        return turn;
    }
    m_fd = fd;
    m_held = true;
    return {};
}

int openBesideDataFile(const QString &side, const QString &dataPath, int flags, uint mode, bool sqliteFile,
                       QString *why)
{
    const QByteArray name = QFile::encodeName(side);
    const bool create = flags & O_CREAT;
    const int how = (flags & ~(O_CREAT | O_EXCL)) | O_NOFOLLOW;
    // A reader's leftover is judged again, removed and made anew only
    // while this open holds the leftover lock, never on a look taken
    // before it. False with `why` set when it cannot be.
    LeftoverLock leftover;
    const auto removedLeftover = [&](int fd, const struct stat &st) {
        if (!leftover.held()) {
            const QString turn = leftover.take(dataPath);
            if (turn.isEmpty())
                return true; // looked at again, under the lock
            // The way out is the turn's, not the leftover's removal.
            *why = QStringLiteral("%1 belongs to %2, who may only read %3; it holds nothing, but it cannot be made "
                                  "anew now: %4")
                       .arg(side, ownerName(st.st_uid), dataPath, turn);
            errno = EPERM;
            return false;
        }
        if (!ReplaceSteps::stillNamed(fd, side))
            return true;
        if (const auto &hook = leftoverRemovalHook())
            hook(side);
        if (::unlink(name.constData()) == 0)
            return true;
        const QString failure = systemErrorText(errno);
        *why = QStringLiteral("%1 belongs to %2, who may only read %3; it holds nothing, but it cannot be removed "
                              "here (%4), and nothing can be saved in %3 while it is there. %5")
                   .arg(side, ownerName(st.st_uid), dataPath, failure,
                        ReplaceSteps::removalAdvice(side, st.st_uid, ReplaceSteps::Task::UseDataFile));
        errno = EPERM;
        return false;
    };
    // Made new where nothing has the name, else opened as it stands; a
    // name freed between the two tries, or by the rule, is made again.
    for (int attempt = 0; attempt < 100; ++attempt) {
        struct stat st = {};
        int fd = -1;
        bool made = false;
        if (create) {
            fd = openedWithoutWaiting(name, how | O_CREAT | O_EXCL, mode_t(mode), &st);
            made = fd >= 0;
        }
        if (fd < 0 && (!create || (errno == EEXIST && !(flags & O_EXCL)))) {
            fd = openedWithoutWaiting(name, how, mode_t(mode), &st);
            if (fd < 0 && errno == ENOENT && create)
                continue;
        }
        // One of SQLite's the user may not open to write: looked at to read,
        // where it may be made anew (a reader's left over).
        if (fd < 0 && sqliteFile && (errno == EACCES || errno == EPERM) && (flags & O_ACCMODE) != O_RDONLY) {
            const int error = errno;
            struct stat there = {};
            const int look = openedWithoutWaiting(name, O_RDONLY | O_NOFOLLOW, 0, &there);
            const bool anew
                = look >= 0 && judged(side, dataPath, look, there, sqliteFile, false).kind == Verdict::MakeAnew;
            const bool removed = anew && removedLeftover(look, there);
            if (look >= 0)
                ::close(look);
            if (removed)
                continue;
            if (anew)
                return -1;
            errno = error;
        }
        if (fd < 0) {
            const int error = errno;
            if (const QString failure = openFailure(side, dataPath, st, error, sqliteFile); !failure.isEmpty())
                *why = failure;
            errno = st.st_mode != 0 ? EPERM : error;
            return -1;
        }
        const Verdict verdict = judged(side, dataPath, fd, st, sqliteFile, made);
        switch (verdict.kind) {
        case Verdict::Use:
            if (made)
                fitToDataFile(fd, st, dataPath, !sqliteFile);
            return waitingAgain(fd);
        case Verdict::CopyToOneName: {
            const int copy = copiedToOneName(fd, name, side, dataPath, st, why);
            ::close(fd);
            return copy;
        }
        case Verdict::MakeAnew: {
            const bool removed = removedLeftover(fd, st);
            ::close(fd);
            if (removed)
                continue;
            return -1;
        }
        case Verdict::Refuse: break;
        }
        ::close(fd);
        *why = verdict.why;
        errno = EPERM;
        return -1;
    }
    *why = QStringLiteral("%1 cannot be opened: it keeps changing.").arg(side);
    errno = EAGAIN;
    return -1;
}

QString sideFileProblem(const QString &dataPath, const QString &lockPath)
{
    // SQLite's files, whose contents change the data file, then the lock.
    QList<std::pair<QString, bool>> sides;
    for (const char *end : SqliteSideEnds)
        sides.append({dataPath + QLatin1String(end), true});
    if (!lockPath.isEmpty())
        sides.append({lockPath, false});
    for (const auto &[side, sqliteFile] : std::as_const(sides)) {
        struct stat st = {};
        if (::lstat(QFile::encodeName(side).constData(), &st) != 0)
            continue;
        if (const Verdict v = judged(side, dataPath, -1, st, sqliteFile, false); v.kind == Verdict::Refuse)
            return v.why;
    }
    return {};
}

Result<int> openLogBesideDataFile(const QString &path, const QString &dataPath)
{
    // A device (/dev/null) is written as it is.
    if (std::optional<Result<int>> device = ReplaceSteps::openedDevice(path, O_WRONLY | O_APPEND))
        return *device;
    const Result<QString> target = ReplaceSteps::followedLinks(path, ReplaceSteps::Task::Write);
    if (!target)
        return target.error();
    const Result<int> opened = openRegularFile(*target, O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW);
    if (!opened) {
        const StoreError &e = opened.error();
        return StoreError(e.code,
                          e.detail.startsWith(*target) ? e.detail : QStringLiteral("%1: %2").arg(*target, e.detail));
    }
    struct stat st = {};
    const bool known = ::fstat(*opened, &st) == 0;
    const Permitted writer = mayWriteDataFile(st.st_uid, dataPath);
    if (known && writer == Permitted::Yes && st.st_nlink == 1)
        return *opened;
    ::close(*opened);
    const QString why
        = writer == Permitted::No ? QStringLiteral("it belongs to another user (%1), who may not write %2")
                                        .arg(ownerName(st.st_uid), dataPath)
          : writer == Permitted::NotKnown
              ? QStringLiteral("it belongs to another user (%1), who is not known here as one who may write %2")
                    .arg(ownerName(st.st_uid), dataPath)
              : QStringLiteral("it has other names as well, which may be another file's");
    // The log's name is the program's: the way out is its removal, after
    // which the next run makes it anew.
    return StoreError(
        StoreCode::FileSystemError,
        QStringLiteral("%1 was not written: %2. %3")
            .arg(*target, why, ReplaceSteps::removalAdvice(*target, st.st_uid, ReplaceSteps::Task::UseDataFile)));
}

namespace {

// SQLite opens the names beside a database by itself, again at every
// transaction (its journal), or at every read when a write-ahead log is
// there: each such open goes through the rule here, in place of the open()
// of SQLite's Unix file layer.
using OpenCall = int (*)(const char *, int, int);
OpenCall g_systemOpen = nullptr;

// The length of the end of `path` (of `n` bytes) that names a file SQLite
// opens beside a database; 0 for any other file.
size_t sideEnd(const char *path, size_t n)
{
    for (const char *end : SqliteSideEnds) {
        const size_t e = std::strlen(end);
        if (n > e && std::memcmp(path + n - e, end, e) == 0)
            return e;
    }
    return 0;
}

// Why the last open of a name beside the data file `dataFile` on this
// thread was refused. Cleared by the next open of the data file itself or
// of a name beside it that is not refused (one that finds no file too),
// unless that is SQLite's second try of the name just refused (to read
// only, as it tries a name it could not open to read and write): finding
// no file then leaves the first try's reason.
struct Refusal
{
    QByteArray dataFile;
    QString why;
};
thread_local Refusal t_refusal;
// The name the open just before on this thread refused; empty when it
// opened a file or no name beside a data file.
thread_local QByteArray t_refusedJustNow;

int ruledOpen(const char *path, int flags, int mode)
{
    const QByteArray refusedBefore = std::exchange(t_refusedJustNow, QByteArray());
    const size_t n = std::strlen(path);
    const size_t end = sideEnd(path, n);
    if (end == 0) {
        // The data file's own open begins another use of it: nothing
        // refused before is the cause of what fails now.
        if (t_refusal.dataFile == QByteArrayView(path, qsizetype(n)))
            t_refusal = {};
        return g_systemOpen(path, flags, mode);
    }
    const QByteArray side(path, qsizetype(n)), dataFile(path, qsizetype(n - end));
    QString why;
    const int fd
        = openBesideDataFile(QFile::decodeName(side), QFile::decodeName(dataFile), flags, uint(mode), true, &why);
    const int error = errno;
    if (!why.isEmpty()) {
        t_refusal = {dataFile, why};
        t_refusedJustNow = side;
    } else if (t_refusal.dataFile == dataFile && (fd >= 0 || side != refusedBefore)) {
        t_refusal = {};
    }
    errno = error;
    return fd;
}

// What the rule refused, for a call of `db` that SQLite failed with
// "unable to open database file".
QString refusalOf(sqlite3 *db)
{
    if (t_refusal.dataFile.isEmpty())
        return {};
    const char *file = sqlite3_db_filename(db, "main");
    return file && t_refusal.dataFile == file ? t_refusal.why : QString();
}

QString problemBeforeOpen(const QString &dataPath)
{
    const LockFileName lockName = g_lockName.load();
    return sideFileProblem(dataPath, lockName ? lockName(dataPath) : QString());
}

} // namespace

void installSideFileRule(LockFileName lockName)
{
    g_lockName = lockName;
    static std::once_flag once;
    std::call_once(once, [] {
        SqliteDb::setRefusalReader(refusalOf);
        SqliteDb::setOpenCheck(problemBeforeOpen);
        sqlite3_vfs *files = sqlite3_vfs_find("unix");
        if (!files || files->iVersion < 3 || !files->xGetSystemCall || !files->xSetSystemCall)
            return; // the checks at the data file's open still hold
        g_systemOpen = reinterpret_cast<OpenCall>(files->xGetSystemCall(files, "open"));
        if (g_systemOpen)
            (void)files->xSetSystemCall(files, "open", reinterpret_cast<sqlite3_syscall_ptr>(ruledOpen));
    });
}

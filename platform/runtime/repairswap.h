#pragma once

#include "runtime/runtime_export.h"

#include "result.h"

#include <QString>
#include <QStringList>

#include <optional>

// The last step of a repair of a data file (varnrepair): the repaired file
// takes the data file's name, and the damaged file is kept beside it as a
// backup together with the write-ahead log ("-wal") it was read with.
//
// SQLite reads any "-wal" it finds beside a file into that file: the log
// must leave the data file's name before the repaired file takes it, and
// the damaged file must not stand without its log either, or the log's
// committed work is gone from what the programs read. Renames cannot keep
// both at every moment, so the swap is recoverable: a journal beside the
// data file ("<data file>.repairing", held by its writer for as long as it
// is at work) names every file before the first of them is moved, and
// recover() - called wherever a data file is opened, by the store and by
// the next repair, before anything reads it - finishes or undoes a swap
// whose writer died: the new file in place with no old log beside it, or
// the damaged file with its log again.
//
// Only the log the repair opened the file with is moved, known by its
// identity and looked at without ever waiting on what stands under its
// name (a named pipe put there by another user): anything else there is
// refused and named with its owner.
//
// The journal records each file by its identity and by what it holds (a
// data file's size and a digest of its first bytes, a log's size and
// header, whose salts and checksums are its own), which a copy of the
// folder keeps where the identities change; a journal of an earlier build,
// with identities only, is read too. A journal is believed only as far as
// its writer could have acted by hand: a log is put back under the data
// file's name, and a backup or repaired file removed, only where that user
// could have moved or removed that file there (in a folder with the sticky
// bit, only their own), and only where it is the file the swap moved or
// made. Where another user's file (who may not write the data file) takes
// the journal's name or its draft's, a swap writes its journal under a
// name of its own ("<data file>.repairing.1" ...), and recover() looks
// there too.

// A file as the system knows it, whatever its names. Every file a swap
// names is in the data file's folder, so its inode tells it from the
// others; the device is not compared, as a folder shared between machines
// has another device number on each machine that mounts it, and a swap cut
// off on one is put right on another.
struct FileIdentity
{
    quint64 device = 0;
    quint64 inode = 0;
    bool operator==(const FileIdentity &other) const { return inode == other.inode; }
};

namespace RepairSwap {

// The first name the journal of a swap of `dataFile` takes.
RUNTIME_EXPORT QString journalName(const QString &dataFile);

// The write-ahead log beside `dataFile` (the file itself, links followed):
// its identity, or none when nothing has its name. A failure naming what
// stands there when it is no file SQLite would read (see
// openBesideDataFile()); nothing is ever waited on.
RUNTIME_EXPORT Result<std::optional<FileIdentity>> logOf(const QString &dataFile);

struct Plan
{
    QString dataFile; // the file itself (links followed), absolute
    // The repaired file beside it ("<data file>.new", ".new.1" ...),
    // complete and synced, with the permissions it is to have.
    QString newFile;
    // A free name beside it for the damaged file ("<name>.bak", ".bak.1"
    // ...), free with "-wal" added too.
    QString backup;
    // The log the repair opened the data file with (see logOf()); none
    // when it had none.
    std::optional<FileIdentity> log;
};

struct Outcome
{
    bool logKept = false; // the log is beside the backup as "<backup>-wal"
    // The repaired file has the name, but the folder could not be synced:
    // why the disk may not keep the change; empty when it was.
    QString notSynced;
};

// Puts `plan.newFile` in place of the data file, keeping the damaged file
// as `plan.backup` and its log as "<backup>-wal", the log's shared memory
// ("-shm") removed; the journal is removed at the end. A failure when the
// data file is unchanged: its log is not the one `plan` names (whatever
// stands there is named with its owner), every name of the journal is
// taken (each named with its owner), or a step failed and was undone (the
// new file is then removed). Not thread-safe with itself on one file:
// the caller holds the data file for itself.
RUNTIME_EXPORT Result<Outcome> run(const Plan &plan);

// What recover() found and did.
struct Recovery
{
    enum What {
        Nothing,  // no swap was cut off
        Finished, // the repaired file was in place: the journal is gone
        Undone,   // the damaged file is back with its log, the new file gone
        Dropped,  // the files are neither: left as they are, the journal gone
    };
    What what = Nothing;
    QString backup; // the damaged file's backup that stays (Finished)
    QString log;    // the log put back beside the data file, or kept beside the backup
    // A sentence for each file under a journal's name that was passed over
    // as no journal of a swap of these files, left as it is.
    QStringList passedOver;
};

// Finishes or undoes a swap of `dataFile` (the file itself, links
// followed) that was cut off (see above), under each name its journal may
// take. A file there of anyone who may not write the data file is no
// repair's, nor is a journal naming a log its writer could not have moved:
// each is passed over, left as it is and named in `passedOver`. One of a
// user the system has no entry for (whom it cannot tell to be no writer),
// one that is no file (a link, a named pipe) or has other names, one that
// is no journal of this program or names any other files than a swap's
// beside it, is not followed; nor is one where the data file is neither
// file the journal names while the log it kept aside is still there
// (whether the data file needs it cannot be told): a failure naming it,
// its owner or the log, and what to do, the data file not to be read until
// it is dealt with. FileLocked, naming the journal's holders, when a repair
// is at its swap at this moment and does not end it within two seconds.
RUNTIME_EXPORT Result<Recovery> recover(const QString &dataFile);

} // namespace RepairSwap

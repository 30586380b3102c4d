#pragma once

#include "runtime/record.h"

#include <QString>
#include <functional>

// One file-maintenance action on one data file, as the File Manager's worker
// thread runs it. It opens the file through the file-conversion layer on the
// calling thread's own connection, does the work and closes the file again.
enum class MaintenanceAction { Build, Pack, Release, Fix, Info };

// "Build", "Pack", "Release", "Fix", "Info".
QString maintenanceActionWord(MaintenanceAction action);

struct MaintenanceOutcome
{
    int code = 0;        // the open's (or the work's) result code; 0 done
    QString errorText;   // the code's text when code is not 0
    bool opened = false; // the file was opened (records is then known)
    qint64 records = -1; // records in the file afterwards; -1 unknown
    QString storedName;  // the name the file was opened under (Info)
    bool cancelled = false;
    QString summary; // Fix: what the repair program did or why it did nothing;
                     // Build: what of a user's its conversion of the table could
                     // not make again (the text of the row's "File" column)
};

// Called with the action line ("Building File", "Key :KEYDESCRIPTION") and
// a percentage 0..100, or -1 when the work cannot say how far it is (the
// window then steps its bar on); returning false cancels the work.
using MaintenanceReport = std::function<bool(const QString &line, int percent)>;

// Runs `action` (not Fix) on the data file `storedName` declared by `def`.
// Build, Pack and Release open the file for this caller alone (read-write,
// others denied) and accept keys that need rebuilding for Build and Pack;
// Info opens it read-only beside others and counts its records (a file that
// cannot be counted, damaged pages among them, gives the error like the
// other actions). Build and Pack run in one
// transaction each, so a stop or a crash leaves the file as it was.
MaintenanceOutcome runMaintenanceAction(MaintenanceAction action, const TableDef &def, const QString &storedName,
                                        const MaintenanceReport &progress);

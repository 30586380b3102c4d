#pragma once

// The report definition file `RWReport`: opened by the library's windows
// through a use count, created when missing, numbered by AllocateReportId and
// written through guarded updates and deletes, each in a transaction of at
// most 2 seconds. The file is shared with other programs and stations: an
// update that meets a newer version is refused and the buffer takes that
// version instead.
//
// Every function works on rwState() and reports its failures itself through
// the library's message service; none throws. GUI thread only.

#include "rwstate.h"

#include "runtime/storeerror.h"

#include <optional>

class StoreTable;

namespace ReportKit {

// The name of the table that holds the definitions inside the file.
inline constexpr QStringView RwTableName = u"RWReport";
// How long a write waits for other writers before it gives up, in ms.
inline constexpr int RwTransactionWaitMs = 2000;

// The file a name given to REPWIZINIT stands for, as an absolute path:
// blank means "RWReport"; a name without an extension gets ".tps"; a relative
// name is taken from the start-up folder; doubled separators collapse to one.
// nullopt while the name is a separator and a file name alone
// ("/RWReport.tps": the main program has no data path yet), so that no file
// is created or opened before a data path is chosen.
std::optional<QString> rwFilePath(const QString &fileName);

// Called by each window of the library as it opens. The first user opens the
// file named by RwFileName (creating it when missing); every successful call
// adds one to RwFileUses. Returns false, with RwFileUses unchanged, when the
// file cannot be opened: the message has been shown and, where the failure
// ends the program (damaged file, keys not rebuilt, disk error), the message
// service has been told so. While no data path is chosen nothing is opened or
// created: a message says so and the call returns false.
bool OpenReportStore();
// Called by each window that opened the file as it ends; the last one closes it.
void CloseReportStore();
// The open file; only while RwFileUses > 0.
StoreTable &reportTable();

enum class AllocateOutcome { Added, GivenUp };
// Adds the record in the buffer under a new identifier: the highest RW:SYSID
// plus 1 (1 in an empty file). Three failed adds in a row ask "Auto Increment
// Error" (Retry starts over, Cancel gives up); a failed read of the highest
// identifier shows "Record Retrieval Error" and gives up. On Added the buffer
// holds the stored record with its new SYSID.
AllocateOutcome AllocateReportId();

enum RwWriteResult : quint8 { RwWritten = 0, RwFailed = 1, RwChangedElsewhere = 2 };
// Writes the buffer over the stored record it was read from.
// RwChangedElsewhere: another station changed the record since it was read;
// nothing is written, the message is shown ("Update Operation Error", or with
// `quiet` the longer "Record Was Not Updated") and the buffer now holds the
// other station's version, ready to be written over in turn.
// RwFailed: nothing written, message shown.
quint8 RwUpdateRecord(quint8 quiet);
// Deletes the stored record the buffer was read from. 0 deleted; 1 failed
// (message shown).
quint8 RwDeleteRecord();

// Reads the definition with identifier `sysId` into the buffer and watches it
// for changes by others. Returns the store's code (RecordNotFound when there
// is none; the buffer is then left as it was). Silent.
int RwFetchById(qint32 sysId);

// The error description of the messages: the error's text followed by its
// code in parentheses, or for a failure of the storage layer itself (code 90)
// the storage layer's message with the code.
QString rwErrorDescription(const StoreError &error);

} // namespace ReportKit

#pragma once

// The library's process-wide state: the definition file's name, its record
// buffer, the request and response of the definition form and the count of
// windows holding the file open. One instance per process, shared by every
// thread of the host and not serialised: the library runs on the GUI thread.

#include "rwrecord.h"

#include <optional>

namespace ReportKit {

// Requests for the definition form and the chooser (`RwRequest`).
enum RwRequestCode : qint32 { RequestInsert = 1, RequestChange = 2, RequestDelete = 3, RequestSelect = 4 };
// Responses of the library's windows (`RwResponse`).
enum RwResponseCode : qint32 { ResponseCompleted = 1, ResponseCancelled = 2 };

struct RwState
{
    QString RwFileName;  // as REPWIZINIT set it; blank until then
    RwRecord record;     // the record buffer, the only record the library holds
    qint32 RwRequest = 0;
    qint32 RwResponse = 0;
    qint32 RwFileUses = 0; // windows of the library that hold the file open
};

REPORTKIT_AUTOTEST_EXPORT RwState &rwState();

// The default name of the definition file.
inline constexpr QStringView DefaultFileName = u"RWReport";

// The file a name given to REPWIZINIT stands for: blank means "RWReport";
// doubled separators collapse to one; a name without an extension gets
// ".tps". nullopt while the name holds no folder in front of its separator
// ("/RWReport.tps": the main program has no data path yet), so that no file
// is created or opened before a data path is chosen.
REPORTKIT_AUTOTEST_EXPORT std::optional<QString> rwFilePath(const QString &fileName);

} // namespace ReportKit

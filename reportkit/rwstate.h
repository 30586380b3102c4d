#pragma once

// The library's process-wide state: the definition file's name, its record
// buffer, the request and response of the definition form and the count of
// windows holding the file open. One instance per process, shared by every
// thread of the host and not serialised: the library runs on the GUI thread.

#include "rwrecord.h"

namespace ReportKit {

// Requests for the definition form and the chooser (`RwRequest`).
enum RwRequestCode : qint32 { RequestInsert = 1, RequestChange = 2, RequestDelete = 3, RequestSelect = 4 };
// Responses of the library's windows (`RwResponse`).
enum RwResponseCode : qint32 { ResponseCompleted = 1, ResponseCancelled = 2 };

struct RwState
{
    QString RwFileName; // as REPWIZINIT set it; blank until then
    RwRecord record;    // the record buffer, the only record the library holds
    qint32 RwRequest = 0;
    qint32 RwResponse = 0;
    qint32 RwFileUses = 0; // windows of the library that hold the file open
};

RwState &rwState();

// The default name of the definition file.
inline constexpr QStringView DefaultFileName = u"RWReport";

} // namespace ReportKit

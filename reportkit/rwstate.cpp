/*
 * Holds the one process-wide RwState and lets REPWIZINIT set the definition file's name.
 */
#include "rwstate.h"

namespace ReportKit {

RwState &rwState()
{
    static RwState state;
    return state;
}

} // namespace ReportKit

void REPWIZINIT(const QString &name)
{
    ReportKit::RwState &s = ReportKit::rwState();
    // A blank name falls back to DefaultFileName.
    s.RwFileName = ReportKit::DefaultFileName.toString();
    if (!clipped(name).isEmpty())
        s.RwFileName = name;
}

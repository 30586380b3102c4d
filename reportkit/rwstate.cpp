#include "rwstate.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace ReportKit {

RwState &rwState()
{
    static RwState state;
    return state;
}

std::optional<QString> rwFilePath(const QString &fileName)
{
    QString name = clipped(fileName);
    if (name.isEmpty())
        name = DefaultFileName.toString();
    // The main program joins its data path and "/RWReport.tps"; with no path
    // chosen that leaves a separator and the file name alone.
    if (name.startsWith(u'/') && name.indexOf(u'/', 1) < 0)
        return std::nullopt;
    // A data path ends with its separator, so the joined name doubles it.
    static const QRegularExpression repeatedSeparators(QStringLiteral("/{2,}"));
    name.replace(repeatedSeparators, QStringLiteral("/"));
    if (QFileInfo(name).suffix().isEmpty())
        name += QStringLiteral(".tps");
    return name;
}

} // namespace ReportKit

void REPWIZINIT(const QString &name)
{
    ReportKit::RwState &s = ReportKit::rwState();
    s.RwFileName = ReportKit::DefaultFileName.toString();
    if (!clipped(name).isEmpty())
        s.RwFileName = name;
}

#include "appglobals.h"

#include "framework/kitcalls.h"

#include <QDir>

namespace Glo {
IniFile ini;
} // namespace Glo

void writeKitOptionFiles(const QString &folder)
{
    const QDir dir(folder);
    IniFile calc(dir.filePath(QStringLiteral("GCALC.INI")));
    const char *const calcKeys[][2] = {{"CALC1", "~Calculator_with_tape"},
                                       {"CALC2", ""},
                                       {"CALC3", ""},
                                       {"CALC4", ""},
                                       {"WHIDE", "0"},
                                       {"FHIDE", "0"},
                                       {"ENTER", "0"}};
    QList<std::pair<QString, QString>> calcEntries;
    for (const auto &k : calcKeys)
        calcEntries.append({QString::fromLatin1(k[0]), QString::fromLatin1(k[1])});
    // Best effort, each file in one write: a folder that cannot be written
    // leaves the kits' option files as they are, and the kits their defaults.
    (void)calc.setValues(u"Options", calcEntries);
    Glo_calendaroption = QStringLiteral("1");
    IniFile cal(dir.filePath(QStringLiteral("GCAL.INI")));
    QList<std::pair<QString, QString>> calEntries;
    for (int i = 1; i <= 5; ++i)
        calEntries.append({QStringLiteral("CAL%1").arg(i), QStringLiteral("~Calendar")});
    (void)cal.setValues(u"Options", calEntries);
}

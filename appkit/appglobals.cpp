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
    // Best effort: a folder that cannot be written leaves the kits' option
    // files as they are.
    for (const auto &k : calcKeys)
        (void)calc.setValue(u"Options", QString::fromLatin1(k[0]), QString::fromLatin1(k[1]));
    Glo_calendaroption = QStringLiteral("1");
    IniFile cal(dir.filePath(QStringLiteral("GCAL.INI")));
    for (int i = 1; i <= 5; ++i) // best-effort, as above
        (void)cal.setValue(u"Options", QStringLiteral("CAL%1").arg(i), QStringLiteral("~Calendar"));
}

#include "windowposition.h"

#include "runtime/inifile.h"

#include <QWidget>

bool restoreWindowPosition(const IniFile &ini, QStringView section, QWidget *window)
{
    if (ini.path().isEmpty())
        return false;
    const QString max = ini.value(section, u"Maximize").trimmed();
    const bool yes = max.compare(u"Yes", Qt::CaseInsensitive) == 0;
    const bool no = max.compare(u"No", Qt::CaseInsensitive) == 0;
    if (!yes && !no)
        return false;
    if (no && window->isMaximized())
        window->showNormal();
    if (ini.contains(section, u"XPos")) {
        const QRect r(int(ini.number(section, u"XPos")), int(ini.number(section, u"YPos")),
                      int(ini.number(section, u"Width", window->width())),
                      int(ini.number(section, u"Height", window->height())));
        if (r.width() > 0 && r.height() > 0)
            window->setGeometry(r);
    }
    return yes;
}

bool saveWindowPosition(IniFile &ini, QStringView section, const QWidget *window)
{
    if (window->isMinimized() || ini.path().isEmpty())
        return true;
    const bool max = window->isMaximized();
    bool ok = ini.setValue(section, u"Maximize", max ? QStringLiteral("Yes") : QStringLiteral("No"));
    if (!max) {
        const QRect g = window->geometry();
        ok = ini.setNumber(section, u"XPos", g.x()) && ok;
        ok = ini.setNumber(section, u"YPos", g.y()) && ok;
        ok = ini.setNumber(section, u"Height", g.height()) && ok;
        ok = ini.setNumber(section, u"Width", g.width()) && ok;
    }
    return ok;
}

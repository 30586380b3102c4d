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

Result<> saveWindowPosition(IniFile &ini, QStringView section, const QWidget *window)
{
    if (window->isMinimized() || ini.path().isEmpty())
        return {};
    const bool max = window->isMaximized();
    QList<std::pair<QString, QString>> entries{
        {QStringLiteral("Maximize"), max ? QStringLiteral("Yes") : QStringLiteral("No")}};
    if (!max) {
        const QRect g = window->geometry();
        entries.append({{QStringLiteral("XPos"), QString::number(g.x())},
                        {QStringLiteral("YPos"), QString::number(g.y())},
                        {QStringLiteral("Height"), QString::number(g.height())},
                        {QStringLiteral("Width"), QString::number(g.width())}});
    }
    // One write: every write of the file waits for the disk.
    return ini.setValues(section, entries);
}

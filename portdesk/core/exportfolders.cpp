#include "exportfolders.h"

#include "portstart.h"
#include "runtime/filereplace.h"
#include "runtime/inifile.h"
#include "runtime/messageservice.h"

#include <QDir>
#include <QFileInfo>

namespace portdesk {

namespace {

const QString Section = QStringLiteral("Export Folders");
constexpr int Kept = 8;

QString keyOf(int n) { return QStringLiteral("Folder%1").arg(n); }

} // namespace

QStringList exportFolders()
{
    const IniFile ini(programIniPath());
    QStringList folders;
    for (int n = 1; n <= Kept; ++n) {
        const QString folder = ini.value(Section, keyOf(n));
        if (!folder.isEmpty() && !folders.contains(folder))
            folders << folder;
    }
    return folders;
}

void rememberExportFolder(const QString &folder)
{
    const QString clean = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    QStringList folders = exportFolders();
    if (!folders.isEmpty() && folders.first() == clean)
        return;
    folders.removeAll(clean);
    folders.prepend(clean);
    QList<std::pair<QString, QString>> entries;
    for (int n = 1; n <= Kept; ++n)
        entries.append({keyOf(n), folders.value(n - 1)});
    IniFile ini(programIniPath());
    // Only the next start's look at the folder depends on it.
    (void)ini.setValues(Section, entries);
}

void recoverExportFolders()
{
    for (const QString &folder : exportFolders()) {
        if (!QFileInfo(folder).isDir())
            continue;
        if (const Result<> made = FileReplacement::recoverFolder(folder); !made)
            showMessage(QString(), made.detail, MessageIcon::Exclamation);
    }
}

} // namespace portdesk

/*
 * Keeps a most-recent-first list of export folders, each with its exported file names, as numbered
 * key pairs Folder1..Folder8 and Files1..Files8 in the INI section. remembered() reads the pairs
 * back; rememberExport() moves one folder and its names to the front and rewrites all eight pairs;
 * recoverExportFolders() goes through the list at start-up and passes each existing folder's plain
 * names to FileReplacement::recoverFolder. Problems are reported one message per folder.
 */
#include "exportfolders.h"

#include "portstart.h"
#include "runtime/filereplace.h"
#include "runtime/inifile.h"
#include "runtime/messageservice.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include <algorithm>

namespace portdesk {

namespace {

const QString Section = QStringLiteral("Export Folders");
constexpr int KeptFolders = 8;
constexpr int KeptNames = 16;

QString folderKey(int n) { return QStringLiteral("Folder%1").arg(n); }
QString namesKey(int n) { return QStringLiteral("Files%1").arg(n); }

// A folder's names are kept in one value, each percent-encoded (so that no
// name can hold the "/" between them, a line break or blanks at an end).
QString joined(const QStringList &names)
{
    // Percent-encoding turns "/" into "%2F", so the separator stays unambiguous: {"a b.dbf",
    // "x/y"} becomes "a%20b.dbf/x%2Fy".
    QStringList coded;
    for (const QString &name : names)
        coded << QString::fromLatin1(QUrl::toPercentEncoding(name));
    return coded.join(u'/');
}

QStringList split(const QString &value)
{
    QStringList names;
    // SkipEmptyParts makes an empty value yield no names; an empty name, encoded as nothing, is
    // dropped the same way.
    for (const QString &part : value.split(u'/', Qt::SkipEmptyParts))
        names << QUrl::fromPercentEncoding(part.toUtf8());
    return names;
}

struct ExportFolder
{
    QString folder;
    QStringList names;
};

QList<ExportFolder> remembered()
{
    const IniFile ini(programIniPath());
    QList<ExportFolder> folders;
    // A blank slot is skipped without ending the scan, so later slots still count. A folder seen
    // twice keeps only its first, most recent, entry and names.
    for (int n = 1; n <= KeptFolders; ++n) {
        const QString folder = ini.value(Section, folderKey(n));
        const bool seen = std::any_of(folders.cbegin(), folders.cend(),
                                      [&folder](const ExportFolder &f) { return f.folder == folder; });
        if (!folder.isEmpty() && !seen)
            folders.append({folder, split(ini.value(Section, namesKey(n)))});
    }
    return folders;
}

} // namespace

QStringList exportFolders()
{
    QStringList folders;
    for (const ExportFolder &f : remembered())
        folders << f.folder;
    return folders;
}

QStringList exportFileNames(const QString &folder)
{
    for (const ExportFolder &f : remembered())
        if (f.folder == folder)
            return f.names;
    return {};
}

void rememberExport(const QStringList &targets)
{
    if (targets.isEmpty())
        return;
    const QString clean = QDir::cleanPath(QFileInfo(targets.first()).absolutePath());
    QList<ExportFolder> folders = remembered();
    const auto at
        = std::find_if(folders.begin(), folders.end(), [&clean](const ExportFolder &f) { return f.folder == clean; });
    // False for an empty list, where begin and end coincide.
    const bool wasFirst = at == folders.begin() && at != folders.end();
    ExportFolder mine{clean, {}};
    if (at != folders.end()) {
        mine = *at;
        folders.erase(at);
    }
    const QStringList before = mine.names;
    // Walking the targets back to front and prepending each leaves them at the front in their
    // given order, with any older copy removed: targets {A, B} over names {B, C} give {A, B, C}.
    for (auto t = targets.crbegin(); t != targets.crend(); ++t) {
        const QString name = QFileInfo(*t).fileName();
        mine.names.removeAll(name);
        mine.names.prepend(name);
    }
    // Only the sixteen most recent names are kept; older ones drop off.
    mine.names = mine.names.mid(0, KeptNames);
    // Nothing would change, so the INI file is left unwritten.
    if (wasFirst && mine.names == before)
        return; // already first, with these names first
    folders.prepend(mine);
    QList<std::pair<QString, QString>> entries;
    // All eight pairs are always written. folders.value() yields an empty ExportFolder past the
    // list's end, so unused slots are blanked and a ninth folder falls off.
    for (int n = 1; n <= KeptFolders; ++n) {
        const ExportFolder f = folders.value(n - 1);
        entries.append({folderKey(n), f.folder});
        entries.append({namesKey(n), joined(f.names)});
    }
    IniFile ini(programIniPath());
    // Only the next start's look at the folder depends on it.
    (void)ini.setValues(Section, entries);
}

void recoverExportFolders()
{
    for (const ExportFolder &f : remembered()) {
        // A folder that is no longer a directory is skipped without a message.
        if (!QFileInfo(f.folder).isDir())
            continue;
        // The names are the INI file's, which anyone may have edited: only
        // plain file names, as exports write them, name files in the folder.
        QStringList names, problems;
        for (const QString &name : f.names) {
            if (FileReplacement::isPlainFileName(name))
                names << name;
            else
                problems << QStringLiteral("\"%1\", named in %2 among the files exported to %3, is not a plain file "
                                           "name; it was skipped.")
                                .arg(name, programIniPath(), f.folder);
        }
        if (const Result<> made = FileReplacement::recoverFolder(f.folder, names); !made)
            problems << made.detail;
        if (!problems.isEmpty())
            showMessage(QString(), problems.join(u'\n'), MessageIcon::Exclamation);
    }
}

} // namespace portdesk

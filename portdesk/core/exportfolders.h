#pragma once

#include <QString>
#include <QStringList>

// The folders the program's exports went to, most recent first (at most
// eight), kept in section "Export Folders" of "VRNHimx.ini" in the start-up
// folder. An export cut off by a kill (the program killed between the
// renames of a dBase table and its memo file, or while its new files were
// written or synced) leaves its journal and temporary files in one of them;
// the start-up makes those files whole, so that no other program meets a
// table with the wrong memo file under the user's names meanwhile.
namespace portdesk {

QStringList exportFolders();
// Puts `folder` first among them. A folder that cannot be remembered (an
// INI file that cannot be written) is only not looked at by the next start.
void rememberExportFolder(const QString &folder);
// In each export folder, finishes or undoes every file replacement that was
// cut off and removes the temporary files left by processes that died (see
// FileReplacement::recoverFolder). A pair that cannot be made whole is
// reported; the dBase import refuses it until it is.
void recoverExportFolders();

} // namespace portdesk

#pragma once

#include <QString>
#include <QStringList>

// The folders the program's exports went to, most recent first (at most
// eight), each with the names of the files exports wrote there (most recent
// first, at most sixteen), kept in section "Export Folders" of
// "VRNHimx.ini" in the start-up folder. An export cut off by a kill (the
// program killed between the renames of a dBase table and its memo file, or
// while its new files were written or synced) leaves its journal and
// temporary files in one of them; the start-up makes those files whole, so
// that no other program meets a table with the wrong memo file under the
// user's names meanwhile.
namespace portdesk {

QStringList exportFolders();
// The names of the files the exports wrote in `folder` (as exportFolders()
// gives it), most recent first.
QStringList exportFileNames(const QString &folder);
// Puts the folder of `targets` (the files one export replaces, in one
// folder) first among the export folders and their names first among that
// folder's. One that cannot be remembered (an INI file that cannot be
// written) is only not looked at by the next start.
void rememberExport(const QStringList &targets);
// In each export folder, finishes or undoes the replacements of the files
// exports wrote there that were cut off, and removes the temporary files
// left there by exports that died (see FileReplacement::recoverFolder);
// other files are never touched, whatever their names, nor are another
// user's; nor is a file whose name in the INI file is not a plain file name
// (a folder in it, "..": skipped and reported). A pair that cannot be made
// whole, or a journal that is not followed, is reported; the dBase import
// refuses it until it is.
void recoverExportFolders();

} // namespace portdesk

#pragma once

#include "appkit/appkit_export.h"

#include "runtime/record.h"

#include <QString>
#include <functional>

class ProcedureWindow;
class WindowHost;

// What tells one program's path table from the other's (each program's
// frame holds its own, FrameSetup::paths).
struct PathsTableSetup
{
    QString title;         // "Choose/Create Path"
    QString locatorPrompt; // the text before the description locator
    QString copyTip;       // tip of "C&opy"; blank: none
    // Runs when a path was selected, after the data path and the data-file
    // names are set; `path` ends with "/".
    std::function<void(const QString &path)> selected;
};

// The path table. It is called on behalf of `caller` (null: the frame
// itself) and blocks it. It opens on `offered` when the table holds it (blank:
// the data path in use), and opens nothing there. It can be left only by
// selecting a non-blank path whose folder exists (a missing one is offered to
// be made, "Path Not Found"): then the data path is the selected record's
// path, SetDataFileNames has run, the setup's `selected` has run, and
// `then(true)` runs. `then(false)` runs only when the table was closed by the
// program's close-down.
APPKIT_EXPORT void openPathsTable(WindowHost &host, ProcedureWindow *caller, const PathsTableSetup &setup,
                                  std::function<void(bool selected)> then, const QString &offered = QString());

// The update form "Update Form for Paths" for a request of the path table
// (RequestInsert, RequestChange, RequestDelete) on a copy of a Paths record.
// A saved path names an existing folder and ends with "/"; a blank path or
// a blank description is refused with a message.
ProcedureWindow *OpenPathsForm(int request, const Record &record);

// Tests that `path` names an existing folder and creates its missing levels
// when it does not: mode 1 asks "Path Not Found" first, any other mode creates
// without asking. True when the folder exists afterwards; false when the user
// declined or a folder could not be created (which is reported, naming the
// folder: "Path Not Created").
APPKIT_EXPORT bool EnsurePathExists(QString path, int mode);

// What EnsurePathExists found, told apart for the path form (which offers a
// folder dialog when the user declines, and stays open when creating failed).
// `typed` is the path as the user typed it, when it was: the question of
// mode 1 says so where it was taken from the start-up folder.
enum class PathCheck { Exists, Created, Declined, Failed };
PathCheck CheckPathExists(const QString &path, int mode, const QString &typed = QString());

// The folder a path typed at the path form names, as a data path is stored:
// absolute and ending with "/" (blank stays blank). A leading "~" alone or
// before a "/" is the user's home folder, as in the shell and the file
// dialogs; any other path that does not begin with "/" is taken from the
// start-up folder.
QString typedDataPath(const QString &typed);
// Whether typedDataPath() takes `typed` from the start-up folder.
bool takenFromStartupFolder(const QString &typed);

// Creates every missing level of the folder `path`, outermost first. True
// when the folder exists afterwards; otherwise false, with the first folder
// that could not be created in *failed.
APPKIT_EXPORT bool MakePathFolders(const QString &path, QString *failed = nullptr);

#pragma once

#include "framework/framework_export.h"

#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>

class QWidget;

// Opens a stored link with the desktop's default handler: a web address, a
// "mailto:" address, or a file (a stored path becomes a file URL; a
// relative path is taken from the start-up folder). Trailing blanks are
// dropped and at most 255 characters are used; a blank link opens nothing.
// Backslashes in a path are folder separators ("setup\charlie.exe" is
// "setup/charlie.exe"). A path on a drive letter ("C:\Docs\a.pdf") cannot
// exist here: the user is told so, in a message naming it, through the
// dialog service (asked on behalf of `window`). Never builds a command
// line. Returns false when nothing could be opened; callers that follow
// the shell's habit simply ignore it.
FRAMEWORK_EXPORT bool OpenLinkWithShell(QWidget *window, const QString &link);

// How OpenLinkWithShell understands `link`: the URL it opens, or an empty
// URL for a blank link or a path on a drive letter.
FRAMEWORK_EXPORT QUrl shellUrl(const QString &link);
// True when `link` is a path on a drive letter ("C:\...", "d:/...").
bool isDriveLetterPath(const QString &link);

// The last part of a path or link: the text after the last backslash, then
// of that the text after the last forward slash; the whole text when it has
// neither. At most 200 characters.
FRAMEWORK_EXPORT QString FileNamePart(const QString &path);

// What the choice of a text editor looks at; the real one reads the process
// environment, the PATH and the desktop's settings.
struct EditorEnvironment
{
    // An environment variable ("VISUAL", "EDITOR", "TERMINAL"); blank when unset.
    std::function<QString(const QString &name)> variable;
    // The full path of a program found on the PATH; blank when none.
    std::function<QString(const QString &program)> findExecutable;
    // The desktop's default application for text files: its command (without
    // the file) and whether it runs in a terminal. Empty when none is set.
    std::function<QStringList(bool *inTerminal)> desktopTextEditor;

    static EditorEnvironment system();
};

// The command (program first, then its arguments, then `files`) that starts
// a graphical text editor: $VISUAL when it is a graphical program, the
// desktop's default for text files, a graphical editor found on the PATH;
// failing these, a terminal editor ($VISUAL, $EDITOR, or the desktop's
// default when it runs in a terminal) inside a terminal emulator ($TERMINAL,
// x-terminal-emulator, ...). A terminal editor is never started without a
// terminal. Empty when nothing fits.
FRAMEWORK_EXPORT QStringList textEditorCommand(const EditorEnvironment &env, const QStringList &files = {});

// Starts textEditorCommand() of the system environment on `files` (none:
// an empty document), detached, with an argument list. Returns false when
// no editor could be started.
FRAMEWORK_EXPORT bool startTextEditor(const QStringList &files = {});

// For tests: replace how URLs are opened and programs started (null
// restores the real ones: QDesktopServices::openUrl, QProcess::startDetached).
FRAMEWORK_EXPORT void setShellOpener(std::function<bool(const QUrl &)> opener);
FRAMEWORK_EXPORT void
setProgramStarter(std::function<bool(const QString &program, const QStringList &arguments)> starter);

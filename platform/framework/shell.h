#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>

class QWidget;

// Opens a stored link with the desktop's default handler: a web address, a
// "mailto:" address, or a file (a stored path becomes a file URL; a
// relative path is taken from the start-up folder). Trailing blanks are
// dropped and at most 255 characters are used; a blank link opens nothing.
// Never builds a command line. Returns false when nothing could be opened;
// callers that follow the shell's habit simply ignore it.
bool OpenLinkWithShell(QWidget *window, const QString &link);

// How OpenLinkWithShell understands `link`: the URL it opens, or an empty
// URL for a blank link.
QUrl shellUrl(const QString &link);

// The last part of a path or link: the text after the last backslash, then
// of that the text after the last forward slash; the whole text when it has
// neither. At most 200 characters.
QString FileNamePart(const QString &path);

// Starts the desktop's text editor on `files` (none: an empty document),
// detached, with an argument list: $VISUAL, then $EDITOR, then a graphical
// editor found on the PATH, then (with files) the desktop's handler for
// them. Returns false when none could be started.
bool startTextEditor(const QStringList &files = {});

// For tests: replace how URLs are opened and programs started (null
// restores the real ones: QDesktopServices::openUrl, QProcess::startDetached).
void setShellOpener(std::function<bool(const QUrl &)> opener);
void setProgramStarter(std::function<bool(const QString &program, const QStringList &arguments)> starter);

#include "shell.h"

#include "dialogservice.h"
#include "runtime/record.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

namespace {

// Empty until a test sets them. Setting an empty function restores the real call.
std::function<bool(const QUrl &)> g_opener;
std::function<bool(const QString &, const QStringList &)> g_starter;

bool openUrl(const QUrl &url) { return g_opener ? g_opener(url) : QDesktopServices::openUrl(url); }

bool startProgram(const QString &program, const QStringList &arguments)
{
    if (g_starter)
        return g_starter(program, arguments);
    return QProcess::startDetached(program, arguments);
}

} // namespace

namespace {

// The first 255 characters of the clipped link, trimmed after the cut.
QString linkText(const QString &link) { return clipped(link).left(255).trimmed(); }

} // namespace

bool isDriveLetterPath(const QString &link)
{
    // A letter and a colon, then a slash, a backslash or the end: "C:", "d:/x" and "C:\Docs"
    // match; "C:Docs" does not.
    static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:([\\\\/]|$)"));
    return drive.match(linkText(link)).hasMatch();
}

QUrl shellUrl(const QString &link)
{
    const QString text = linkText(link);
    // A drive path gives an empty URL, so OpenLinkWithShell never hands it to the opener.
    if (text.isEmpty() || isDriveLetterPath(text))
        return {};
    // A scheme has two letters or more; "C:" is a drive, not a scheme.
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]+:"));
    // "mailto:x" matches here; "C:x" does not, because the pattern needs two characters before the
    // colon.
    if (scheme.match(text).hasMatch())
        return QUrl(text, QUrl::TolerantMode);
    if (text.startsWith(QStringLiteral("www."), Qt::CaseInsensitive))
        return QUrl(QStringLiteral("http://") + text, QUrl::TolerantMode);
    // Catalogues brought over from other systems write folders with
    // backslashes; here they are slashes.
    QString path = text;
    path.replace(u'\\', u'/');
    // A relative path is made absolute against the current directory, so "setup\charlie.exe"
    // becomes "setup/charlie.exe" under it.
    return QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
}

bool OpenLinkWithShell(QWidget *window, const QString &link)
{
    if (isDriveLetterPath(link)) {
        // The message names the link and its drive upper-cased: for "d:/a.pdf" the drive shown is
        // "D:".
        showMessage(QStringLiteral("Open Link"),
                    QStringLiteral("%1|is a path on drive %2, which does not exist on this computer."
                                   "|Change the link to where the file is kept here.")
                        .arg(linkText(link), linkText(link).left(2).toUpper()),
                    MessageIcon::Exclamation, window);
        return false;
    }
    const QUrl url = shellUrl(link);
    // An empty URL returns false without calling the opener.
    return !url.isEmpty() && openUrl(url);
}

QString FileNamePart(const QString &path)
{
    // For "a\b/c.txt", cutting at the backslash leaves "b/c.txt" and cutting at the slash leaves
    // "c.txt". When either separator is missing, lastIndexOf gives -1 and mid(0) keeps the whole
    // text.
    QString part = path.mid(path.lastIndexOf(u'\\') + 1);
    part = part.mid(part.lastIndexOf(u'/') + 1);
    return part.left(200);
}

void setShellOpener(std::function<bool(const QUrl &)> opener) { g_opener = std::move(opener); }

void setProgramStarter(std::function<bool(const QString &, const QStringList &)> starter)
{
    g_starter = std::move(starter);
}

namespace {

// Editors that need a terminal to run in.
bool isTerminalEditor(const QStringList &command)
{
    static const QStringList terminal = {
        QStringLiteral("vi"),        QStringLiteral("vim"),
        QStringLiteral("nvim"),      QStringLiteral("nano"),
        QStringLiteral("pico"),      QStringLiteral("joe"),
        QStringLiteral("jed"),       QStringLiteral("mcedit"),
        QStringLiteral("micro"),     QStringLiteral("ne"),
        QStringLiteral("ed"),        QStringLiteral("ex"),
        QStringLiteral("mg"),        QStringLiteral("kak"),
        QStringLiteral("hx"),        QStringLiteral("helix"),
        QStringLiteral("vim.basic"), QStringLiteral("vim.tiny"),
        QStringLiteral("elvis"),     QStringLiteral("zile"),
        QStringLiteral("editor"),    QStringLiteral("sensible-editor"),
    };
    if (command.isEmpty())
        return false;
    const QString name = QFileInfo(command.first()).fileName();
    // Any name starting "emacs", such as "emacsclient", counts as a terminal editor only with -nw
    // or --no-window-system among its arguments.
    if (name == u"emacs" || name.startsWith(QStringLiteral("emacs")))
        return command.contains(QStringLiteral("-nw")) || command.contains(QStringLiteral("--no-window-system"));
    return terminal.contains(name);
}

// `command` with its program found on the PATH; empty when it is not there.
QStringList found(const EditorEnvironment &env, QStringList command)
{
    if (command.isEmpty())
        return {};
    // The program is replaced by its full path, and its arguments are kept as they are.
    const QString path = env.findExecutable(command.first());
    if (path.isEmpty())
        return {};
    command.first() = path;
    return command;
}

// The command of a desktop entry's Exec line without its field codes.
QStringList execCommand(const QString &exec)
{
    QStringList command;
    for (QString arg : QProcess::splitCommand(exec)) {
        // A two-character argument starting with % is a field code and is dropped, and "%%"
        // becomes "%". For example, "gedit %U" gives just "gedit".
        if (arg.size() == 2 && arg.startsWith(u'%'))
            continue; // %f, %F, %u, %U, %i, %c, %k ...
        arg.replace(QStringLiteral("%%"), QStringLiteral("%"));
        command << arg;
    }
    return command;
}

QStringList systemDesktopTextEditor(bool *inTerminal)
{
    *inTerminal = false;
    const QString xdgMime = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    // Without xdg-mime there is no desktop default.
    if (xdgMime.isEmpty())
        return {};
    QProcess query;
    query.start(xdgMime, {QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("text/plain")});
    // Waits at most three seconds. A timeout or a non-zero exit gives no default.
    if (!query.waitForFinished(3000) || query.exitCode() != 0)
        return {};
    const QString entry = QString::fromUtf8(query.readAllStandardOutput()).trimmed();
    // Only a bare desktop file name is looked up among the application folders; a reply holding a
    // slash is rejected.
    if (entry.isEmpty() || entry.contains(u'/'))
        return {};
    const QString file = QStandardPaths::locate(QStandardPaths::ApplicationsLocation, entry);
    QFile f(file);
    if (file.isEmpty() || !f.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QString exec;
    bool inEntry = false;
    while (!f.atEnd()) {
        const QString line = QString::fromUtf8(f.readLine()).trimmed();
        // Keys count only inside the [Desktop Entry] group, so Exec lines of later groups are
        // ignored. Within the group, the last Exec line wins.
        if (line.startsWith(u'[')) {
            inEntry = line == u"[Desktop Entry]";
            continue;
        }
        if (!inEntry)
            continue;
        if (line.startsWith(QStringLiteral("Exec=")))
            exec = line.mid(5);
        else if (line.startsWith(QStringLiteral("Terminal=")))
            *inTerminal = line.mid(9).trimmed().compare(QStringLiteral("true"), Qt::CaseInsensitive) == 0;
    }
    // With no Exec line, execCommand("") gives an empty command.
    return execCommand(exec);
}

} // namespace

EditorEnvironment EditorEnvironment::system()
{
    EditorEnvironment env;
    env.variable = [](const QString &name) { return qEnvironmentVariable(name.toLatin1().constData()); };
    env.findExecutable = [](const QString &program) {
        // A name with a slash is checked as a path: it must be an executable regular file.
        if (program.contains(u'/'))
            return QFileInfo(program).isExecutable() && QFileInfo(program).isFile() ? program : QString();
        return QStandardPaths::findExecutable(program);
    };
    env.desktopTextEditor = systemDesktopTextEditor;
    return env;
}

QStringList textEditorCommand(const EditorEnvironment &env, const QStringList &files)
{
    QList<QStringList> terminalEditors;
    const QStringList visual = found(env, QProcess::splitCommand(env.variable(QStringLiteral("VISUAL"))));
    if (!visual.isEmpty()) {
        // A graphical $VISUAL wins at once. A terminal one is kept as the first terminal fallback.
        if (!isTerminalEditor(visual))
            return visual + files;
        terminalEditors << visual;
    }
    bool inTerminal = false;
    const QStringList desktop = found(env, env.desktopTextEditor ? env.desktopTextEditor(&inTerminal) : QStringList());
    if (!desktop.isEmpty()) {
        // The desktop default counts as a terminal editor when its entry says Terminal=true or
        // when its program is a known terminal editor.
        if (!inTerminal && !isTerminalEditor(desktop))
            return desktop + files;
        terminalEditors << desktop;
    }
    // The first of these graphical editors found on the PATH is used, ahead of any terminal
    // editor.
    for (const char *editor : {"gnome-text-editor", "gedit", "kate", "kwrite", "mousepad", "xed", "pluma", "featherpad",
                               "leafpad", "geany"}) {
        const QStringList command = found(env, {QString::fromLatin1(editor)});
        if (!command.isEmpty())
            return command + files;
    }
    const QStringList editor = found(env, QProcess::splitCommand(env.variable(QStringLiteral("EDITOR"))));
    // $EDITOR only ever joins the terminal editors, after $VISUAL and the desktop default.
    if (!editor.isEmpty())
        terminalEditors << editor;
    if (terminalEditors.isEmpty())
        return {};
    // A terminal editor runs in a terminal window of its own, never in none.
    QStringList terminal = found(env, QProcess::splitCommand(env.variable(QStringLiteral("TERMINAL"))));
    for (const char *emulator : {"x-terminal-emulator", "gnome-terminal", "konsole", "xfce4-terminal", "mate-terminal",
                                 "lxterminal", "xterm"}) {
        // $TERMINAL, when found, is used; otherwise the emulators are tried in order until one is
        // found.
        if (!terminal.isEmpty())
            break;
        terminal = found(env, {QString::fromLatin1(emulator)});
    }
    if (terminal.isEmpty())
        return {};
    // gnome-terminal takes the command after "--"; the others after "-e".
    const bool dashes = QFileInfo(terminal.first()).fileName() == u"gnome-terminal";
    // With xterm found at /usr/bin/xterm, $VISUAL "vim" found at /usr/bin/vim, and files
    // ["a.txt"], the result is: /usr/bin/xterm -e /usr/bin/vim a.txt. The first terminal editor in
    // preference order is the one run.
    return terminal + QStringList{dashes ? QStringLiteral("--") : QStringLiteral("-e")} + terminalEditors.first()
           + files;
}

bool startTextEditor(const QStringList &files)
{
    QStringList command = textEditorCommand(EditorEnvironment::system(), files);
    if (command.isEmpty())
        return false;
    // The program is split off, and the rest become the argument list, so no shell parses the
    // command.
    const QString program = command.takeFirst();
    return startProgram(program, command);
}

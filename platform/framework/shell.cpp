#include "shell.h"

#include "record.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

namespace {

std::function<bool(const QUrl &)> g_opener;
std::function<bool(const QString &, const QStringList &)> g_starter;

bool openUrl(const QUrl &url)
{
    return g_opener ? g_opener(url) : QDesktopServices::openUrl(url);
}

bool startProgram(const QString &program, const QStringList &arguments)
{
    if (g_starter)
        return g_starter(program, arguments);
    return QProcess::startDetached(program, arguments);
}

} // namespace

QUrl shellUrl(const QString &link)
{
    const QString text = clipped(link).left(255).trimmed();
    if (text.isEmpty())
        return {};
    // A scheme has two letters or more; "C:" is a drive, not a scheme.
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]+:"));
    if (scheme.match(text).hasMatch())
        return QUrl(text, QUrl::TolerantMode);
    if (text.startsWith(QStringLiteral("www."), Qt::CaseInsensitive))
        return QUrl(QStringLiteral("http://") + text, QUrl::TolerantMode);
    QString path = text;
    // Paths stored on another system may use backslashes as separators.
    if (!QFileInfo::exists(path) && path.contains(u'\\')) {
        QString native = path;
        native.replace(u'\\', u'/');
        if (QFileInfo::exists(native))
            path = native;
    }
    return QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
}

bool OpenLinkWithShell(QWidget *, const QString &link)
{
    const QUrl url = shellUrl(link);
    return !url.isEmpty() && openUrl(url);
}

QString FileNamePart(const QString &path)
{
    QString part = path.mid(path.lastIndexOf(u'\\') + 1);
    part = part.mid(part.lastIndexOf(u'/') + 1);
    return part.left(200);
}

void setShellOpener(std::function<bool(const QUrl &)> opener) { g_opener = std::move(opener); }

void setProgramStarter(std::function<bool(const QString &, const QStringList &)> starter)
{
    g_starter = std::move(starter);
}

bool startTextEditor(const QStringList &files)
{
    for (const char *var : {"VISUAL", "EDITOR"}) {
        QStringList command = QProcess::splitCommand(qEnvironmentVariable(var));
        if (command.isEmpty())
            continue;
        const QString program = command.takeFirst();
        if (!QStandardPaths::findExecutable(program).isEmpty() || QFileInfo(program).isExecutable())
            if (startProgram(program, command + files))
                return true;
    }
    for (const char *editor : {"gnome-text-editor", "gedit", "kate", "kwrite", "mousepad", "xed", "pluma",
                               "featherpad", "leafpad"}) {
        const QString program = QStandardPaths::findExecutable(QString::fromLatin1(editor));
        if (!program.isEmpty() && startProgram(program, files))
            return true;
    }
    if (files.isEmpty())
        return false;
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    return !opener.isEmpty() && startProgram(opener, {files.first()});
}

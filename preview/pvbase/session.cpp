#include "pvbase.h"

#include "dialogservice.h"
#include "helpwindow.h"
#include "inifile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryFile>

struct PreviewSession::Private
{
};

PreviewSession::PreviewSession() : d(std::make_unique<Private>()) {}
PreviewSession::~PreviewSession() = default;

QString PreviewSession::text(const QString &section, const QString &key, const QString &english) const
{
    if (trnPath.trimmed().isEmpty())
        return english;
    const QString value = IniFile(previewPath(trnPath.trimmed())).value(section, key, english);
    return value.isEmpty() ? english : value;
}

void PreviewSession::QVR_ENTRYPOINT(const QString &text)
{
    entryString = text;
}

bool PreviewSession::QVR_CHECKOPEN(const QString &, quint8)
{
    internal.PVIOPENFAILED = 1;
    return false;
}

QString PreviewSession::QVR_NEWPAGE()
{
    QTemporaryFile file(QDir::temp().filePath(QStringLiteral("varnholt-page-XXXXXX.wmf")));
    file.setAutoRemove(false);
    if (!file.open())
        return QString();
    const QString name = file.fileName();
    file.close();
    return name;
}

qint32 PreviewSession::QVR_RETRIEVEREPORT(PreviewPageQueue &, quint8)
{
    return 0;
}

QString PreviewSession::QVR_SPLITFILE(const QString &fullName)
{
    const QString path = previewPath(fullName.trimmed());
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return QStringLiteral("|") + path;
    return path.left(slash + 1) + QLatin1Char('|') + path.mid(slash + 1);
}

void PreviewSession::QVR_ARCWARNING(quint8)
{
    showMessage(text(QStringLiteral("Messages"), QStringLiteral("ArchiveError"),
                     QStringLiteral("Archive Error")),
                text(QStringLiteral("Messages"), QStringLiteral("ArchiveErrorText"),
                     QStringLiteral("The report archive could not be used.")));
}

void showPreviewHelp(const QString &keyword)
{
    HelpWindow::showKeyword(keyword);
}

QString previewPath(const QString &path)
{
    QString p = path;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return p;
}

QString previewFolder(const QString &folder)
{
    QString f = previewPath(folder);
    while (f.endsWith(QLatin1Char(' ')))
        f.chop(1);
    if (!f.isEmpty() && !f.endsWith(QLatin1Char('/')))
        f += QLatin1Char('/');
    return f;
}

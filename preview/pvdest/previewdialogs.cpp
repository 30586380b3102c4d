// The preview's small dialogs.

#include "pvdest.h"

#include "dialogservice.h"

qint32 QVR_JUMPPAGE(qint32 pageCount)
{
    Q_UNUSED(pageCount);
    return 0;
}

QString QVR_MARKRANGE(qint32 pageCount)
{
    Q_UNUSED(pageCount);
    return QStringLiteral("0    0    0");
}

QString QVR_SEARCHTEXT(PreviewSession &s, const QString &searchText)
{
    Q_UNUSED(searchText);
    s.internal.PVIQUICKSEARCH = 0;
    return QString(34, QLatin1Char(' '));
}

qint32 QVR_MESSAGE(qint32 code)
{
    QString title, text;
    if (code == QuestionExit) {
        title = QStringLiteral("EXIT!");
        text = QStringLiteral("Cancel report and exit?");
    } else if (code == QuestionDeleteUnmarked) {
        title = QStringLiteral("Delete Unmarked");
        text = QStringLiteral("You have checked the option to delete all unmarked pages.||"
                              "Do you wish to DELETE these pages...");
    } else {
        return 0;
    }
    const MessageAnswer a = askQuestion(title, text, MessageAnswer::Yes | MessageAnswer::No, MessageAnswer::Yes);
    return a == MessageAnswer::Yes ? qint32(MessageAnswer::Yes) : qint32(MessageAnswer::No);
}

void QVR_DEVELOPER(PreviewSession &s, const PreviewPageQueue &pages, qint32 firstPage, qint32 lastPage,
                   quint8 pagesOnScreen, quint8 pageSelected, qint16 menuChoice)
{
    Q_UNUSED(s);
    Q_UNUSED(pages);
    Q_UNUSED(firstPage);
    Q_UNUSED(lastPage);
    Q_UNUSED(pagesOnScreen);
    Q_UNUSED(pageSelected);
    Q_UNUSED(menuChoice);
}

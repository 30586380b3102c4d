#include "dialogservice.h"

#include "widgetdialogs.h"

#include <QApplication>

QString DialogService::file(const FileRequest &request)
{
    if (unattendedEnd())
        return QString();
    Asking a(this, request.asker);
    const QString chosen = askFile(request);
    return unattendedEnd() ? QString() : chosen;
}

QString DialogService::calendar(const CalendarRequest &request)
{
    if (unattendedEnd())
        return QString();
    Asking a(this, request.asker);
    const QString chosen = askCalendar(request);
    return unattendedEnd() ? QString() : chosen;
}

QString DialogService::calculator(const CalculatorRequest &request)
{
    if (unattendedEnd())
        return QString();
    Asking a(this, request.asker);
    const QString result = askCalculator(request);
    return unattendedEnd() ? QString() : result;
}

bool DialogService::printSetup(QPrinter *printer, QWidget *asker)
{
    if (unattendedEnd())
        return false;
    Asking a(this, asker);
    const bool accepted = askPrintSetup(printer, asker);
    return accepted && !unattendedEnd();
}

QColor DialogService::color(const ColorRequest &request)
{
    if (unattendedEnd())
        return QColor();
    Asking a(this, request.asker);
    const QColor chosen = askColor(request);
    return unattendedEnd() ? QColor() : chosen;
}

void DialogService::soundBeep()
{
    if (qobject_cast<QApplication *>(QCoreApplication::instance()))
        QApplication::beep();
}

namespace {

// No widget application: nothing can be shown.
class WindowlessDialogs : public DialogService
{
protected:
    MessageAnswer askMessage(const MessageRequest &r) override
    {
        return answerWithoutWindows(r.title, r.text, r.defaultButton);
    }
    QString askFile(const FileRequest &) override { return QString(); }
    QString askCalendar(const CalendarRequest &) override { return QString(); }
    QString askCalculator(const CalculatorRequest &) override { return QString(); }
    bool askPrintSetup(QPrinter *, QWidget *) override { return false; }
};

DialogService &frameworkDialogs()
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance())) {
        static WindowlessDialogs windowless;
        return windowless;
    }
    static WidgetDialogs real;
    return real;
}

} // namespace

DialogService &dialogs()
{
    if (auto *installed = dynamic_cast<DialogService *>(&messages()))
        return *installed;
    return frameworkDialogs();
}

void installDialogs() { setMessages(&frameworkDialogs()); }

bool isAsking(const QWidget *window)
{
    if (!window)
        return false;
    for (QObject *asker : messages().askers())
        if (auto *w = qobject_cast<QWidget *>(asker); w && (w == window || window->isAncestorOf(w)))
            return true;
    return false;
}

QString messageDisplayText(const QString &text)
{
    QString t = text;
    t.replace(u'|', u'\n');
    return t;
}

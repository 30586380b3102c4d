#include "dialogservice.h"

#include "widgetdialogs.h"

#include <QApplication>

template<typename T, typename Ask>
T DialogService::askUnlessEnded(QObject *asker, T none, Ask ask)
{
    if (unattendedEnd())
        return none;
    Asking a(this, asker);
    T answer = ask();
    return unattendedEnd() ? none : answer;
}

QString DialogService::file(const FileRequest &request)
{
    return askUnlessEnded(request.asker, QString(), [&] { return askFile(request); });
}

QString DialogService::calendar(const CalendarRequest &request)
{
    return askUnlessEnded(request.asker, QString(), [&] { return askCalendar(request); });
}

QString DialogService::calculator(const CalculatorRequest &request)
{
    return askUnlessEnded(request.asker, QString(), [&] { return askCalculator(request); });
}

bool DialogService::printSetup(QPrinter *printer, QWidget *asker)
{
    return askUnlessEnded(asker, false, [&] { return askPrintSetup(printer, asker); });
}

QColor DialogService::color(const ColorRequest &request)
{
    return askUnlessEnded(request.asker, QColor(), [&] { return askColor(request); });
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

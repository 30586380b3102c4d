#include "dialogservice.h"

#include "widgetdialogs.h"

#include <QApplication>

class DialogService::Asking
{
public:
    Asking(DialogService *s, QWidget *asker) : m_s(s) { m_s->m_askers.append(asker); }
    ~Asking() { m_s->m_askers.removeLast(); }

private:
    DialogService *m_s;
};

MessageAnswer DialogService::message(const MessageRequest &request)
{
    Asking a(this, request.asker);
    return askMessage(request);
}

QString DialogService::file(const FileRequest &request)
{
    Asking a(this, request.asker);
    return askFile(request);
}

QString DialogService::calendar(const CalendarRequest &request)
{
    Asking a(this, request.asker);
    return askCalendar(request);
}

QString DialogService::calculator(const CalculatorRequest &request)
{
    Asking a(this, request.asker);
    return askCalculator(request);
}

bool DialogService::printSetup(QPrinter *printer, QWidget *asker)
{
    Asking a(this, asker);
    return askPrintSetup(printer, asker);
}

QColor DialogService::color(const ColorRequest &request)
{
    Asking a(this, request.asker);
    return askColor(request);
}

void DialogService::soundBeep()
{
    if (qobject_cast<QApplication *>(QCoreApplication::instance()))
        QApplication::beep();
}

bool DialogService::isAsking(const QWidget *window) const
{
    if (!window)
        return false;
    for (const QPointer<QWidget> &w : m_askers)
        if (w && (w == window || window->isAncestorOf(w)))
            return true;
    return false;
}

namespace {

DialogService *g_current = nullptr;
std::function<void(const QString &)> g_programEnd;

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

} // namespace

DialogService &dialogs()
{
    if (g_current)
        return *g_current;
    if (!qobject_cast<QApplication *>(QCoreApplication::instance())) {
        static WindowlessDialogs windowless;
        return windowless;
    }
    static WidgetDialogs real;
    return real;
}

void programCannotGoOn(const QString &reason)
{
    if (g_programEnd) {
        g_programEnd(reason);
        return;
    }
    answerWithoutWindows(QStringLiteral("End"), reason, MessageAnswer::Ok);
    if (QCoreApplication::instance())
        QCoreApplication::exit(1);
}

void setProgramEndHandler(std::function<void(const QString &reason)> handler) { g_programEnd = std::move(handler); }

void setDialogs(DialogService *service) { g_current = service; }

QString messageDisplayText(const QString &text)
{
    QString t = text;
    t.replace(u'|', u'\n');
    return t;
}

void showMessage(const QString &title, const QString &text, MessageIcon icon, QWidget *asker)
{
    MessageRequest r;
    r.title = title;
    r.text = text;
    r.icon = icon;
    r.asker = asker;
    dialogs().message(r);
}

MessageAnswer askQuestion(const QString &title, const QString &text, int buttons,
                          MessageAnswer defaultButton, QWidget *asker, MessageIcon icon)
{
    MessageRequest r;
    r.title = title;
    r.text = text;
    r.icon = icon;
    r.buttons = buttons;
    r.defaultButton = defaultButton;
    r.asker = asker;
    return dialogs().message(r);
}

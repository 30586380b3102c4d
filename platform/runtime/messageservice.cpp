#include "messageservice.h"

#include "stockmessages.h"

#include <QCoreApplication>

#include <cstdio>

MessageService::~MessageService() = default;

MessageService::Asking::Asking(MessageService *service, QObject *asker)
    : m_service(service)
{
    m_service->m_askers.append(asker);
}

MessageService::Asking::~Asking() { m_service->m_askers.removeLast(); }

namespace {

bool g_unattendedEnd = false;

// The answer that does least, for an end with no one there to answer.
MessageAnswer leastAnswer(const MessageRequest &request)
{
    for (MessageAnswer a : {MessageAnswer::Cancel, MessageAnswer::No})
        if (request.buttons & int(a))
            return a;
    return request.defaultButton;
}

} // namespace

void setUnattendedEnd(bool ending) { g_unattendedEnd = ending; }

bool unattendedEnd() { return g_unattendedEnd; }

MessageAnswer MessageService::message(const MessageRequest &request)
{
    if (g_unattendedEnd)
        return answerWithoutWindows(request.title, request.text, leastAnswer(request));
    Asking a(this, request.asker);
    const MessageAnswer answer = askMessage(request);
    return g_unattendedEnd ? leastAnswer(request) : answer;
}

MessageAnswer MessageService::throwMessage(int number, const ErrorContext &ctx)
{
    const StockMessage m = expandedStockMessage(number, ctx);
    MessageRequest r;
    r.title = m.title;
    r.text = m.text;
    r.icon = m.icon;
    r.buttons = m.buttons;
    r.defaultButton = m.defaultButton;
    r.stockNumber = number;
    r.context = ctx;
    const MessageAnswer answer = message(r);
    if (m.endsProgram)
        programCannotGoOn(m.title);
    return answer;
}

QList<QObject *> MessageService::askers() const
{
    QList<QObject *> out;
    out.reserve(m_askers.size());
    for (const QPointer<QObject> &a : m_askers)
        out << a.data();
    return out;
}

MessageAnswer answerWithoutWindows(const QString &title, const QString &text, MessageAnswer defaultButton)
{
    QString line = text;
    line.replace(u'|', u' ');
    std::fprintf(stderr, "%s: %s\n", qPrintable(title), qPrintable(line));
    return defaultButton;
}

namespace {

class WindowlessMessages : public MessageService
{
protected:
    MessageAnswer askMessage(const MessageRequest &r) override
    {
        return answerWithoutWindows(r.title, r.text, r.defaultButton);
    }
};

WindowlessMessages g_windowless;
MessageService *g_current = nullptr;
std::function<void(const QString &)> g_programEnd;

} // namespace

MessageService &messages() { return g_current ? *g_current : g_windowless; }

void setMessages(MessageService *service) { g_current = service; }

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

void showMessage(const QString &title, const QString &text, MessageIcon icon, QObject *asker)
{
    MessageRequest r;
    r.title = title;
    r.text = text;
    r.icon = icon;
    r.asker = asker;
    messages().message(r);
}

MessageAnswer askQuestion(const QString &title, const QString &text, int buttons, MessageAnswer defaultButton,
                          QObject *asker, MessageIcon icon)
{
    MessageRequest r;
    r.title = title;
    r.text = text;
    r.icon = icon;
    r.buttons = buttons;
    r.defaultButton = defaultButton;
    r.asker = asker;
    return messages().message(r);
}

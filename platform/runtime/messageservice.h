#pragma once

#include "runtime/runtime_export.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

// The buttons of a message and the answer chosen; a message's buttons are
// these values or-ed together.
enum class MessageAnswer : int { Ok = 1, Yes = 2, No = 4, Abort = 8, Retry = 16, Ignore = 32, Cancel = 64 };
inline constexpr int operator|(MessageAnswer a, MessageAnswer b) { return int(a) | int(b); }
inline constexpr int operator|(int a, MessageAnswer b) { return a | int(b); }

// The icon a message box shows.
enum class MessageIcon : int { None, Information, Question, Exclamation, Critical };

// What a stock message's macros are filled from.
struct RUNTIME_EXPORT ErrorContext
{
    QString file;      // %File: the file's name for messages ("Products")
    QString field;     // %Field: the prompt of the entry concerned
    QString message;   // %Message: e.g. the key's description
    int errorCode = 0; // %ErrorCode
    QString errorText; // %ErrorText
};

// A message box or question.
struct RUNTIME_EXPORT MessageRequest
{
    QString title;
    QString text; // a "|" starts a new line
    MessageIcon icon = MessageIcon::Exclamation;
    int buttons = int(MessageAnswer::Ok); // MessageAnswer values or-ed
    MessageAnswer defaultButton = MessageAnswer::Ok;
    // Captions that replace a button's standard text, e.g. {Ok: "Exit Program"}.
    QMap<int, QString> captions; // key: int(MessageAnswer)
    // The window that asks (a widget; may be null): it must not close under
    // its own question.
    QObject *asker = nullptr;
    // A stock message (stockmessages.h): its number, and what its macros
    // were filled from; 0 for any other message.
    int stockNumber = 0;
    ErrorContext context;
};

// The one way every message and question of the programs and their
// libraries reaches the user. The runtime has no windows: the framework's
// dialog service is the implementation with message boxes (and the file
// dialogs and kits besides), tests install a scripted one.
//
// Each call returns when the user has answered. While it waits, events may
// go on being processed (as a modal dialog's exec() does): timers run,
// queued calls run, windows may close.
class RUNTIME_EXPORT MessageService
{
public:
    virtual ~MessageService();

    // The button chosen; Cancel (or the request's default when it has no
    // Cancel button) when the message went away without an answer.
    MessageAnswer message(const MessageRequest &request);
    // Stock message `number` (stockmessages.h) with its macros filled from
    // `ctx`: its title, text, icon, buttons and default button. A message
    // that the program cannot go on from (such as "File Creation Error")
    // ends it, once acknowledged, through programCannotGoOn with the
    // message's title; the caller's error result stands. An unknown number
    // shows a general error. Returns the button chosen.
    MessageAnswer throwMessage(int number, const ErrorContext &ctx);

    // Questions and dialogs open now (nested ones counted).
    int openQuestions() const { return int(m_askers.size()); }
    // The windows asking the questions open now, innermost last (null
    // entries for questions asked on behalf of no window).
    QList<QObject *> askers() const;

protected:
    virtual MessageAnswer askMessage(const MessageRequest &request) = 0;

    // Marks a question or dialog asked on behalf of `asker` as open for its
    // lifetime.
    class Asking
    {
    public:
        Asking(MessageService *service, QObject *asker);
        ~Asking();
        Asking(const Asking &) = delete;
        Asking &operator=(const Asking &) = delete;

    private:
        MessageService *m_service;
    };

private:
    QList<QPointer<QObject>> m_askers;
};

// The process-wide service. Never null: by default one that answers every
// message as answerWithoutWindows does; a program with windows installs the
// framework's dialog service at start.
RUNTIME_EXPORT MessageService &messages();
// Installs a service (not owned); nullptr restores the default.
RUNTIME_EXPORT void setMessages(MessageService *service);

// How a message is shown where there are no windows: "title: text" on
// stderr, each "|" a blank, answered with `defaultButton`.
RUNTIME_EXPORT MessageAnswer answerWithoutWindows(const QString &title, const QString &text,
                                                  MessageAnswer defaultButton);

// The program ends with no one there to answer (a signal ended it): from
// then on every message and question is answered at once, without a
// window, with the answer that does least - Cancel where it is offered,
// else No, else its default - and written to stderr as answerWithoutWindows
// writes it; one open then gets that answer as it goes. Dialogs and kits
// are cancelled likewise (dialogservice.h).
RUNTIME_EXPORT void setUnattendedEnd(bool ending);
RUNTIME_EXPORT bool unattendedEnd();

// The program cannot go on (a stock message that ends the program has been
// acknowledged, a library's store cannot be used): runs the handler the
// program installed with `reason`, the short end text ("Disk Error"). The
// caller treats its operation as failed whatever the handler does. Without
// a handler a running application is asked to exit with code 1.
RUNTIME_EXPORT void programCannotGoOn(const QString &reason);
// Installs how the program ends, the one hook for it (an empty function
// restores the default).
RUNTIME_EXPORT void setProgramEndHandler(std::function<void(const QString &reason)> handler);

// Shorthand: a message with one OK button.
RUNTIME_EXPORT void showMessage(const QString &title, const QString &text, MessageIcon icon = MessageIcon::Exclamation,
                                QObject *asker = nullptr);
// Shorthand: a question; returns the button chosen.
RUNTIME_EXPORT MessageAnswer askQuestion(const QString &title, const QString &text, int buttons,
                                         MessageAnswer defaultButton, QObject *asker = nullptr,
                                         MessageIcon icon = MessageIcon::Question);

#pragma once

#include "runtime/errorreporter.h"

#include <QColor>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class QPrinter;

// A message box or question.
struct MessageRequest
{
    QString title;
    QString text;                       // a "|" starts a new line
    MessageIcon icon = MessageIcon::Exclamation;
    int buttons = int(MessageAnswer::Ok); // MessageAnswer values or-ed
    MessageAnswer defaultButton = MessageAnswer::Ok;
    // Captions that replace a button's standard text, e.g. {Ok: "Exit Program"}.
    QMap<int, QString> captions;        // key: int(MessageAnswer)
    QWidget *asker = nullptr;           // the window that asks (may be null)
};

// A file or folder dialog.
struct FileRequest
{
    enum Mode { OpenFile, SaveFile, Folder };
    Mode mode = OpenFile;
    QString title;
    QString start;      // file or folder the dialog starts at
    QString filters;    // "Text files (*.txt);;All files (*)"; ignored for folders
    QWidget *asker = nullptr;
};

// A call of the calendar kit.
struct CalendarRequest
{
    int firstDay = 0;                   // day number shown first; 0 = today
    QString caption = QStringLiteral("Calendar");
    int style = 3;
    int option = 1;                     // first weekday, see calendarkit.h
    QWidget *asker = nullptr;
};

// A call of the calculator kit.
struct CalculatorRequest
{
    QString start;                      // the value the calculator starts with
    QString caption = QStringLiteral("Calculator");
    QString text;                       // a line shown above the display
    QWidget *asker = nullptr;
};

// A colour dialog.
struct ColorRequest
{
    QString title;
    QColor start;                       // the colour it opens with
    QWidget *asker = nullptr;
};

// Every question, message, file or folder dialog, printer set-up and kit
// window of the programs goes through the process's dialog service, so that
// tests can answer them (ScriptedDialogs) and no test waits on a real modal
// dialog. The windows' beeps go through it too, so that tests hear them.
//
// Each call returns when the user has answered. While it waits, events go on
// being processed (as a modal dialog's exec() does): timers run, queued
// calls run, windows may close.
class DialogService
{
public:
    virtual ~DialogService() = default;

    // The button chosen; Cancel (or the request's default when it has no
    // Cancel button) when the dialog went away without an answer.
    MessageAnswer message(const MessageRequest &request);
    // The chosen path; blank when cancelled.
    QString file(const FileRequest &request);
    // The chosen day number as text; blank when cancelled.
    QString calendar(const CalendarRequest &request);
    // The result as text; blank when cancelled.
    QString calculator(const CalculatorRequest &request);
    // The printer set-up dialog on `printer`; true when accepted.
    bool printSetup(QPrinter *printer, QWidget *asker = nullptr);
    // The chosen colour; an invalid colour when cancelled.
    QColor color(const ColorRequest &request);
    // The short warning sound of a window that refuses what the user did.
    void beep() { soundBeep(); }

    // Questions open now (nested ones counted).
    int openQuestions() const { return int(m_askers.size()); }
    // True while a question asked on behalf of `window` (or a widget inside
    // it) is open: such a window must not close under its own question.
    bool isAsking(const QWidget *window) const;

protected:
    virtual MessageAnswer askMessage(const MessageRequest &request) = 0;
    virtual QString askFile(const FileRequest &request) = 0;
    virtual QString askCalendar(const CalendarRequest &request) = 0;
    virtual QString askCalculator(const CalculatorRequest &request) = 0;
    virtual bool askPrintSetup(QPrinter *printer, QWidget *asker) = 0;
    // Without windows nothing is chosen.
    virtual QColor askColor(const ColorRequest &) { return QColor(); }
    // The system's beep when there is a widget application.
    virtual void soundBeep();

private:
    class Asking;
    QList<QPointer<QWidget>> m_askers;
};

// The process-wide service. Never null: by default the real one, which shows
// real dialogs; without a widget application, one that answers every
// message as answerWithoutWindows does (its default button) and cancels
// every other dialog.
DialogService &dialogs();
// Installs a service (not owned); nullptr restores the real one.
void setDialogs(DialogService *service);

// The text of a message as shown: each "|" starts a new line.
QString messageDisplayText(const QString &text);

// The program cannot go on (a stock message that ends the program has been
// acknowledged, a library's store cannot be used): runs the handler the
// program installed with `reason`, the short end text ("Disk Error"). The
// caller treats its operation as failed whatever the handler does. Without
// a handler a running application is asked to exit with code 1.
void programCannotGoOn(const QString &reason);
// Installs how the program ends (an empty function restores the default).
void setProgramEndHandler(std::function<void(const QString &reason)> handler);

// Shorthand: a message with one OK button.
void showMessage(const QString &title, const QString &text,
                 MessageIcon icon = MessageIcon::Exclamation, QWidget *asker = nullptr);
// Shorthand: a question; returns the button chosen.
MessageAnswer askQuestion(const QString &title, const QString &text, int buttons,
                          MessageAnswer defaultButton, QWidget *asker = nullptr,
                          MessageIcon icon = MessageIcon::Question);

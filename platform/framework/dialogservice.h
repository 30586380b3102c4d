#pragma once

#include "framework/framework_export.h"

#include "runtime/messageservice.h"

#include <QColor>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class QPrinter;

// A file or folder dialog.
struct FileRequest
{
    enum Mode { OpenFile, SaveFile, Folder };
    Mode mode = OpenFile;
    QString title;
    QString start;   // file or folder the dialog starts at
    QString filters; // "Text files (*.txt);;All files (*)"; ignored for folders
    QWidget *asker = nullptr;
};

// A call of the calendar kit.
struct CalendarRequest
{
    int firstDay = 0; // day number shown first; 0 = today
    QString caption = QStringLiteral("Calendar");
    int style = 3;
    int option = 1; // first weekday, see calendarkit.h
    QWidget *asker = nullptr;
};

// A call of the calculator kit.
struct CalculatorRequest
{
    QString start; // the value the calculator starts with
    QString caption = QStringLiteral("Calculator");
    QString text; // a line shown above the display
    QWidget *asker = nullptr;
};

// A colour dialog.
struct ColorRequest
{
    QString title;
    QColor start; // the colour it opens with
    QWidget *asker = nullptr;
};

// The framework's side of the process's message service: besides the
// messages and questions, every file or folder dialog, printer set-up and
// kit window of the programs goes through it, so that tests can answer them
// (tests/support/dialogscript.h) and no test waits on a real modal dialog.
// The windows' beeps go through it too, so that tests hear them.
//
// Each call returns when the user has answered. While it waits, events go on
// being processed (as a modal dialog's exec() does): timers run, queued
// calls run, windows may close. In an end with no one there to answer
// (setUnattendedEnd) each is cancelled, one open then too, without a window.
class FRAMEWORK_EXPORT DialogService : public MessageService
{
public:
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

protected:
    virtual QString askFile(const FileRequest &request) = 0;
    virtual QString askCalendar(const CalendarRequest &request) = 0;
    virtual QString askCalculator(const CalculatorRequest &request) = 0;
    virtual bool askPrintSetup(QPrinter *printer, QWidget *asker) = 0;
    // Without windows nothing is chosen.
    virtual QColor askColor(const ColorRequest &) { return QColor(); }
    // The system's beep when there is a widget application.
    virtual void soundBeep();

private:
    // `ask()` on behalf of `asker`; `none`, the answer of a cancelled
    // dialog, in an end with no one there to answer, before it is asked or
    // once it is over.
    template<typename T, typename Ask>
    T askUnlessEnded(QObject *asker, T none, Ask ask);
};

// The process's dialogs: the installed message service when it is a dialog
// service (messages()), else the real one, which shows real dialogs, or,
// without a widget application, one that cancels every dialog.
FRAMEWORK_EXPORT DialogService &dialogs();
// Makes the real dialogs (or, without a widget application, the windowless
// ones) the process's message service: a program's first step.
FRAMEWORK_EXPORT void installDialogs();

// True while a question or dialog asked on behalf of `window` (or a widget
// inside it) is open: such a window must not close under its own question.
FRAMEWORK_EXPORT bool isAsking(const QWidget *window);

// The text of a message as shown: each "|" starts a new line.
FRAMEWORK_EXPORT QString messageDisplayText(const QString &text);

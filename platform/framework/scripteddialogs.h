#pragma once

#include "dialogservice.h"

#include <QStringList>
#include <functional>
#include <optional>

// A question as the scripted dialog service saw it.
struct AskedQuestion
{
    enum Kind { Message, File, Calendar, Calculator, PrintSetup, Color };
    Kind kind = Message;
    QString title;    // message title, dialog title, or kit caption
    QString text;     // message text; calculator start value; calendar first day
    MessageRequest message;
    FileRequest file;
    CalendarRequest calendar;
    CalculatorRequest calculator;
    ColorRequest color;
};

// A dialog service for tests: answers questions from a queue, logs every
// question, and records a problem for a question it did not expect (then
// answers Cancel, or blank). Like a real modal dialog, each question spins a
// short nested event loop before it returns, so queued calls and timers run
// under the question; an optional `during` function runs inside that loop
// (for example to close a window while its question is open).
//
// Install it with setDialogs(&scripted) and restore with setDialogs(nullptr);
// tests/support/dialogscript.h does both and fails the test on a problem.
class ScriptedDialogs : public DialogService
{
public:
    using During = std::function<void()>;

    // Expects a message titled `title` (empty: any title) and answers `answer`.
    ScriptedDialogs &answerMessage(const QString &title, MessageAnswer answer, During during = {});
    // Expects a file or folder dialog; `path` blank means cancelled.
    ScriptedDialogs &answerFile(const QString &path, During during = {});
    // Expects the calendar; `dayNumber` blank means cancelled.
    ScriptedDialogs &answerCalendar(const QString &dayNumber, During during = {});
    // Expects the calculator; `result` blank means cancelled.
    ScriptedDialogs &answerCalculator(const QString &result, During during = {});
    ScriptedDialogs &answerPrintSetup(bool accepted, During during = {});
    // Expects a colour dialog; an invalid colour means cancelled.
    ScriptedDialogs &answerColor(const QColor &color, During during = {});

    const QList<AskedQuestion> &asked() const { return m_asked; }
    // Titles of the questions asked, in order.
    QStringList askedTitles() const;
    // Scripted answers not used yet.
    int pending() const { return int(m_script.size()); }
    // Beeps sounded since the service was made or cleared.
    int beeps() const { return m_beeps; }
    // Unexpected or mismatched questions, in words.
    const QStringList &problems() const { return m_problems; }
    // Called with each problem as it happens.
    void setProblemHandler(std::function<void(const QString &)> handler) { m_onProblem = std::move(handler); }
    void clear();

protected:
    MessageAnswer askMessage(const MessageRequest &request) override;
    QString askFile(const FileRequest &request) override;
    QString askCalendar(const CalendarRequest &request) override;
    QString askCalculator(const CalculatorRequest &request) override;
    bool askPrintSetup(QPrinter *printer, QWidget *asker) override;
    QColor askColor(const ColorRequest &request) override;
    void soundBeep() override { ++m_beeps; }

private:
    struct Answer
    {
        AskedQuestion::Kind kind;
        QString title;
        MessageAnswer button = MessageAnswer::Ok;
        QString text;
        bool accepted = false;
        During during;
    };
    // Logs `q`, takes the matching scripted answer (nullopt when none) and
    // spins the nested loop.
    std::optional<Answer> take(const AskedQuestion &q);
    void problem(const QString &what);

    QList<Answer> m_script;
    QList<AskedQuestion> m_asked;
    QStringList m_problems;
    int m_beeps = 0;
    std::function<void(const QString &)> m_onProblem;
};

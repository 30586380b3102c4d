#pragma once

#include "framework/dialogservice.h"

#include <QEventLoop>
#include <QStringList>
#include <QTest>

#include <functional>
#include <optional>

// A question as the scripted service saw it.
struct AskedQuestion
{
    enum Kind { Message, File, Calendar, Calculator, PrintSetup, Color };
    Kind kind = Message;
    QString title;          // message title, dialog title, or kit caption
    QString text;           // message text; calculator start value; calendar first day
    MessageRequest message; // a stock message's number and macros among them
    FileRequest file;
    CalendarRequest calendar;
    CalculatorRequest calculator;
    ColorRequest color;
};

// The process's message and dialog service for a test, installed for the
// life of the object, and the program's end (programCannotGoOn) recorded
// instead of run:
//
//   DialogScript script;
//   script.answerMessage("Save Record", MessageAnswer::Cancel);
//   ... drive the window ...
//   VERIFY_SCRIPT(script);   // every answer used, no unexpected question
//
// It answers questions from a queue, logs every question, and records a
// problem for a question it did not expect (then answers Cancel, or blank).
// Like a real modal dialog, each scripted answer spins a short nested event
// loop before it returns, so queued calls and timers run under the
// question; an optional `during` function runs inside that loop (for
// example to close a window while its question is open).
//
// A test that only looks at what was shown may let messages the script has
// no answer for be answered at once (answerUnscripted).
class DialogScript : public DialogService
{
public:
    using During = std::function<void()>;

    DialogScript()
    {
        setMessages(this);
        setProgramEndHandler([this](const QString &reason) { m_endReasons << reason; });
    }
    ~DialogScript() override
    {
        setProgramEndHandler({});
        setMessages(nullptr);
    }
    DialogScript(const DialogScript &) = delete;
    DialogScript &operator=(const DialogScript &) = delete;

    // Expects a message titled `title` (empty: any title) and answers `answer`.
    DialogScript &answerMessage(const QString &title, MessageAnswer answer, During during = {})
    {
        return expect({AskedQuestion::Message, title, answer, {}, false, std::move(during)});
    }
    // Expects a file or folder dialog; `path` blank means cancelled.
    DialogScript &answerFile(const QString &path, During during = {})
    {
        return expect({AskedQuestion::File, {}, MessageAnswer::Ok, path, false, std::move(during)});
    }
    // Expects the calendar; `dayNumber` blank means cancelled.
    DialogScript &answerCalendar(const QString &dayNumber, During during = {})
    {
        return expect({AskedQuestion::Calendar, {}, MessageAnswer::Ok, dayNumber, false, std::move(during)});
    }
    // Expects the calculator; `result` blank means cancelled.
    DialogScript &answerCalculator(const QString &result, During during = {})
    {
        return expect({AskedQuestion::Calculator, {}, MessageAnswer::Ok, result, false, std::move(during)});
    }
    DialogScript &answerPrintSetup(bool accepted, During during = {})
    {
        return expect({AskedQuestion::PrintSetup, {}, MessageAnswer::Ok, {}, accepted, std::move(during)});
    }
    // Expects a colour dialog; an invalid colour means cancelled.
    DialogScript &answerColor(const QColor &color, During during = {})
    {
        const QString name = color.isValid() ? color.name() : QString();
        return expect({AskedQuestion::Color, {}, MessageAnswer::Ok, name, false, std::move(during)});
    }
    // From now on a message the script has no answer for is answered at once
    // with `answer` when that is one of its buttons (else, or with nullopt,
    // with its default button), logged, and no problem.
    void answerUnscripted(std::optional<MessageAnswer> answer = std::nullopt)
    {
        m_unscripted = true;
        m_unscriptedAnswer = answer;
    }
    // Runs as each question is asked, before it is answered; a message it
    // returns an answer for is answered at once with that answer.
    using OnAsked = std::function<std::optional<MessageAnswer>(const AskedQuestion &)>;
    void setOnAsked(OnAsked onAsked) { m_onAsked = std::move(onAsked); }

    const QList<AskedQuestion> &asked() const { return m_asked; }
    // Titles of the questions asked, in order.
    QStringList askedTitles() const
    {
        QStringList t;
        for (const AskedQuestion &q : m_asked)
            t << q.title;
        return t;
    }
    // The stock messages shown, in order.
    QList<MessageRequest> stockMessages() const
    {
        QList<MessageRequest> out;
        for (const AskedQuestion &q : m_asked)
            if (q.kind == AskedQuestion::Message && q.message.stockNumber != 0)
                out << q.message;
        return out;
    }
    // The reasons the program was asked to end with, in order.
    const QStringList &endReasons() const { return m_endReasons; }
    // Scripted answers not used yet.
    int pending() const { return int(m_script.size()); }
    // Beeps sounded since the service was made or cleared.
    int beeps() const { return m_beeps; }
    // Unexpected or mismatched questions, in words.
    const QStringList &problems() const { return m_problems; }
    // Called with each problem as it happens.
    void setProblemHandler(std::function<void(const QString &)> handler) { m_onProblem = std::move(handler); }
    // Forgets the script, the log, the problems, the ends and the beeps.
    void clear()
    {
        m_script.clear();
        m_asked.clear();
        m_problems.clear();
        m_endReasons.clear();
        m_beeps = 0;
    }

    bool done() const { return pending() == 0 && problems().isEmpty(); }
    QString report() const
    {
        QStringList lines = problems();
        if (pending() > 0)
            lines << QStringLiteral("%1 scripted answer(s) not used").arg(pending());
        return lines.join(QStringLiteral("; "));
    }

protected:
    MessageAnswer askMessage(const MessageRequest &request) override
    {
        AskedQuestion q;
        q.kind = AskedQuestion::Message;
        q.title = request.title;
        q.text = request.text;
        q.message = request;
        const int buttons = request.buttons ? request.buttons : int(MessageAnswer::Ok);
        if (const std::optional<MessageAnswer> now = log(q))
            return *now;
        if (m_unscripted && !matches(q))
            return m_unscriptedAnswer && (buttons & int(*m_unscriptedAnswer)) ? *m_unscriptedAnswer
                                                                              : request.defaultButton;
        const auto a = take(q, true);
        if (!a)
            return (buttons & int(MessageAnswer::Cancel)) ? MessageAnswer::Cancel : request.defaultButton;
        if (!(buttons & int(a->button)))
            problem(QStringLiteral("answer %1 is not a button of \"%2\"").arg(int(a->button)).arg(request.title));
        return a->button;
    }
    QString askFile(const FileRequest &request) override
    {
        AskedQuestion q = asked(AskedQuestion::File, request.title, request.start);
        q.file = request;
        const auto a = take(q);
        return a ? a->text : QString();
    }
    QString askCalendar(const CalendarRequest &request) override
    {
        AskedQuestion q = asked(AskedQuestion::Calendar, request.caption, QString::number(request.firstDay));
        q.calendar = request;
        const auto a = take(q);
        return a ? a->text : QString();
    }
    QString askCalculator(const CalculatorRequest &request) override
    {
        AskedQuestion q = asked(AskedQuestion::Calculator, request.caption, request.start);
        q.calculator = request;
        const auto a = take(q);
        return a ? a->text : QString();
    }
    bool askPrintSetup(QPrinter *, QWidget *) override
    {
        const auto a = take(asked(AskedQuestion::PrintSetup, QStringLiteral("Print Setup"), {}));
        return a && a->accepted;
    }
    QColor askColor(const ColorRequest &request) override
    {
        AskedQuestion q
            = asked(AskedQuestion::Color, request.title, request.start.isValid() ? request.start.name() : QString());
        q.color = request;
        const auto a = take(q);
        return a && !a->text.isEmpty() ? QColor(a->text) : QColor();
    }
    void soundBeep() override { ++m_beeps; }

private:
    // The logged form of a dialog asked for: its kind, title and text.
    static AskedQuestion asked(AskedQuestion::Kind kind, const QString &title, const QString &text)
    {
        AskedQuestion q;
        q.kind = kind;
        q.title = title;
        q.text = text;
        return q;
    }

    struct Answer
    {
        AskedQuestion::Kind kind;
        QString title;
        MessageAnswer button = MessageAnswer::Ok;
        QString text;
        bool accepted = false;
        During during;
    };

    static const char *kindName(AskedQuestion::Kind k)
    {
        switch (k) {
        case AskedQuestion::Message: return "message";
        case AskedQuestion::File: return "file dialog";
        case AskedQuestion::Calendar: return "calendar";
        case AskedQuestion::Calculator: return "calculator";
        case AskedQuestion::PrintSetup: return "printer set-up";
        case AskedQuestion::Color: return "colour dialog";
        }
        return "?";
    }

    DialogScript &expect(Answer a)
    {
        m_script.append(std::move(a));
        return *this;
    }
    // True when the next scripted answer is for `q`.
    bool matches(const AskedQuestion &q) const
    {
        return !m_script.isEmpty() && m_script.front().kind == q.kind
               && (m_script.front().title.isEmpty() || m_script.front().title == q.title);
    }
    std::optional<MessageAnswer> log(const AskedQuestion &q)
    {
        m_asked.append(q);
        return m_onAsked ? m_onAsked(q) : std::nullopt;
    }
    void problem(const QString &what)
    {
        m_problems << what;
        if (m_onProblem)
            m_onProblem(what);
    }
    // Logs `q` (unless `logged` already), takes the matching scripted answer
    // (nullopt when none) and spins the nested loop.
    std::optional<Answer> take(const AskedQuestion &q, bool logged = false)
    {
        if (!logged)
            log(q);
        std::optional<Answer> answer;
        const QString asked = QStringLiteral("%1 \"%2\"").arg(QLatin1String(kindName(q.kind)), q.title);
        if (m_script.isEmpty()) {
            problem(QStringLiteral("unexpected %1").arg(asked));
        } else if (!matches(q)) {
            problem(QStringLiteral("expected %1 \"%2\", got %3")
                        .arg(QLatin1String(kindName(m_script.front().kind)), m_script.front().title, asked));
        } else {
            answer = m_script.takeFirst();
        }

        // As a real exec() would: run what is queued, and the test's `during`.
        QEventLoop loop;
        During during = answer ? answer->during : During();
        QMetaObject::invokeMethod(
            &loop,
            [&loop, during] {
                if (during)
                    during();
                QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
            },
            Qt::QueuedConnection);
        loop.exec();
        return answer;
    }

    QList<Answer> m_script;
    QList<AskedQuestion> m_asked;
    QStringList m_problems;
    QStringList m_endReasons;
    int m_beeps = 0;
    bool m_unscripted = false;
    std::optional<MessageAnswer> m_unscriptedAnswer;
    OnAsked m_onAsked;
    std::function<void(const QString &)> m_onProblem;
};

#define VERIFY_SCRIPT(script) QVERIFY2((script).done(), qPrintable((script).report()))

/*
 * Gives tests a dialog service that answers from a script. Each answer... call appends an Answer
 * to the queue. Each ask... override builds an AskedQuestion and hands it to take(). take() logs
 * the question, matches it against the front of the queue and records a problem when they differ,
 * then spins a nested event loop before returning. Answers must be scripted in the order the
 * questions come. A mismatched question leaves the front answer queued, so one stray question can
 * make the questions after it mismatch as well.
 */
#include "scripteddialogs.h"

#include <QEventLoop>

namespace {

// Gives a kind's name for problem text only; "?" covers a value outside the enum.
const char *kindName(AskedQuestion::Kind k)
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

} // namespace

ScriptedDialogs &ScriptedDialogs::answerMessage(const QString &title, MessageAnswer answer, During during)
{
    // Only a message answer carries a title to match. The other kinds leave it empty, so take()
    // accepts them whatever their title.
    m_script.append({AskedQuestion::Message, title, answer, {}, false, std::move(during)});
    return *this;
}

ScriptedDialogs &ScriptedDialogs::answerFile(const QString &path, During during)
{
    m_script.append({AskedQuestion::File, {}, MessageAnswer::Ok, path, false, std::move(during)});
    return *this;
}

ScriptedDialogs &ScriptedDialogs::answerCalendar(const QString &dayNumber, During during)
{
    m_script.append({AskedQuestion::Calendar, {}, MessageAnswer::Ok, dayNumber, false, std::move(during)});
    return *this;
}

ScriptedDialogs &ScriptedDialogs::answerCalculator(const QString &result, During during)
{
    m_script.append({AskedQuestion::Calculator, {}, MessageAnswer::Ok, result, false, std::move(during)});
    return *this;
}

ScriptedDialogs &ScriptedDialogs::answerPrintSetup(bool accepted, During during)
{
    m_script.append({AskedQuestion::PrintSetup, {}, MessageAnswer::Ok, {}, accepted, std::move(during)});
    return *this;
}

ScriptedDialogs &ScriptedDialogs::answerColor(const QColor &color, During during)
{
    // An invalid colour is queued as blank text, which askColor turns back into an invalid QColor,
    // the cancelled answer.
    const QString name = color.isValid() ? color.name() : QString();
    m_script.append({AskedQuestion::Color, {}, MessageAnswer::Ok, name, false, std::move(during)});
    return *this;
}

QStringList ScriptedDialogs::askedTitles() const
{
    QStringList t;
    for (const AskedQuestion &q : m_asked)
        t << q.title;
    return t;
}

void ScriptedDialogs::clear()
{
    m_script.clear();
    m_asked.clear();
    m_problems.clear();
    // The problem handler stays installed across a clear.
    m_beeps = 0;
}

void ScriptedDialogs::problem(const QString &what)
{
    m_problems << what;
    // The problem is stored before the handler runs, so problems() already lists it inside the
    // handler.
    if (m_onProblem)
        m_onProblem(what);
}

std::optional<ScriptedDialogs::Answer> ScriptedDialogs::take(const AskedQuestion &q)
{
    m_asked.append(q);
    std::optional<Answer> answer;
    const QString asked = QStringLiteral("%1 \"%2\"").arg(QLatin1String(kindName(q.kind)), q.title);
    // With nothing scripted the question is still logged and the loop still spins, but it has no
    // answer.
    if (m_script.isEmpty()) {
        problem(QStringLiteral("unexpected %1").arg(asked));
    } else if (m_script.front().kind != q.kind
               || (!m_script.front().title.isEmpty() && m_script.front().title != q.title)) {
        // A wrong kind, or a title other than a non-empty scripted one, leaves the scripted answer
        // at the front of the queue.
        problem(QStringLiteral("expected %1 \"%2\", got %3")
                    .arg(QLatin1String(kindName(m_script.front().kind)), m_script.front().title, asked));
    } else {
        answer = m_script.takeFirst();
    }

    // As a real exec() would: run what is queued, and the test's `during`.
    QEventLoop loop;
    // Copied out of the answer before the loop runs. An unexpected question has no `during`, yet
    // still spins the loop once.
    During during = answer ? answer->during : During();
    QMetaObject::invokeMethod(
        &loop,
        [&loop, during] {
            if (during)
                during();
            // Quitting through the queue, not directly, lets calls posted by `during` or by
            // earlier code run before the loop ends.
            QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
    loop.exec();
    return answer;
}

MessageAnswer ScriptedDialogs::askMessage(const MessageRequest &request)
{
    AskedQuestion q;
    q.kind = AskedQuestion::Message;
    q.title = request.title;
    q.text = request.text;
    q.message = request;
    // Zero buttons is taken as a message offering only OK. Scripting Cancel for it therefore
    // records a problem.
    const int buttons = request.buttons ? request.buttons : int(MessageAnswer::Ok);
    const auto a = take(q);
    if (!a)
        return (buttons & int(MessageAnswer::Cancel)) ? MessageAnswer::Cancel : request.defaultButton;
    if (!(buttons & int(a->button)))
        problem(QStringLiteral("answer %1 is not a button of \"%2\"").arg(int(a->button)).arg(request.title));
    // The scripted button is returned even when it is not offered; the mismatch is only recorded.
    return a->button;
}

QString ScriptedDialogs::askFile(const FileRequest &request)
{
    AskedQuestion q;
    q.kind = AskedQuestion::File;
    q.title = request.title;
    q.text = request.start;
    q.file = request;
    const auto a = take(q);
    return a ? a->text : QString();
}

QString ScriptedDialogs::askCalendar(const CalendarRequest &request)
{
    AskedQuestion q;
    q.kind = AskedQuestion::Calendar;
    q.title = request.caption;
    q.text = QString::number(request.firstDay);
    q.calendar = request;
    const auto a = take(q);
    return a ? a->text : QString();
}

QString ScriptedDialogs::askCalculator(const CalculatorRequest &request)
{
    AskedQuestion q;
    q.kind = AskedQuestion::Calculator;
    q.title = request.caption;
    q.text = request.start;
    q.calculator = request;
    const auto a = take(q);
    return a ? a->text : QString();
}

bool ScriptedDialogs::askPrintSetup(QPrinter *, QWidget *)
{
    AskedQuestion q;
    q.kind = AskedQuestion::PrintSetup;
    q.title = QStringLiteral("Print Setup");
    const auto a = take(q);
    // An unexpected print set-up counts as declined.
    return a && a->accepted;
}

QColor ScriptedDialogs::askColor(const ColorRequest &request)
{
    AskedQuestion q;
    q.kind = AskedQuestion::Color;
    q.title = request.title;
    q.text = request.start.isValid() ? request.start.name() : QString();
    q.color = request;
    const auto a = take(q);
    // Blank answer text, whether from an invalid scripted colour or from no answer, gives an
    // invalid QColor.
    return a && !a->text.isEmpty() ? QColor(a->text) : QColor();
}

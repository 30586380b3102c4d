#pragma once

#include "reportkit/reportkit.h"

#include <QList>
#include <QStringList>
#include <functional>

// A message service for tests: records every message, answers from a script
// (the default button once the script is used up) and records requests to end
// the program. Installs itself for its lifetime.
class ScriptedMessages : public ReportKitMessages
{
public:
    ScriptedMessages() { setReportKitMessages(this); }
    ~ScriptedMessages() override { setReportKitMessages(nullptr); }

    MessageAnswer ask(const QString &title, const QString &text, int buttons, MessageAnswer defaultButton,
                      MessageIcon) override
    {
        titles << title;
        texts << text;
        buttonSets << buttons;
        if (beforeAnswer)
            beforeAnswer(title);
        return answers.isEmpty() ? defaultButton : answers.takeFirst();
    }
    void endProgram(const QString &reason) override { endReasons << reason; }

    void clear()
    {
        titles.clear();
        texts.clear();
        buttonSets.clear();
        endReasons.clear();
    }

    QList<MessageAnswer> answers;                           // next answers, in order
    std::function<void(const QString &title)> beforeAnswer; // runs as a question is asked
    QStringList titles;
    QStringList texts;
    QList<int> buttonSets;
    QStringList endReasons;
};

#pragma once

#include "framework/scripteddialogs.h"

#include <QTest>

// A scripted dialog service installed for the life of the object:
//
//   DialogScript script;
//   script.answerMessage("Save Record", MessageAnswer::Cancel);
//   ... drive the window ...
//   VERIFY_SCRIPT(script);   // every answer used, no unexpected question
class DialogScript : public ScriptedDialogs
{
public:
    DialogScript() { setDialogs(this); }
    ~DialogScript() override { setDialogs(nullptr); }

    bool done() const { return pending() == 0 && problems().isEmpty(); }
    QString report() const
    {
        QStringList lines = problems();
        if (pending() > 0)
            lines << QStringLiteral("%1 scripted answer(s) not used").arg(pending());
        return lines.join(QStringLiteral("; "));
    }
};

#define VERIFY_SCRIPT(script) QVERIFY2((script).done(), qPrintable((script).report()))

#pragma once

// Shared pieces of the query library's tests: field definitions, a small
// field list, and a scripted message interface.

#include "querykit.h"

#include <QList>
#include <QString>
#include <QStringList>

// One record of a field-definition string from its nine texts.
QString fieldRecord(const QStringList &texts);

// A field list of a few kinds: texts, numbers, a date, a check box and a
// drop list, numbered 1..n in the order of their descriptions (pointers as
// KV_INITFIELDSQUEUE would give them to a new class).
KVQW_FIELDSQUEUE sampleFields();
// The definition string of sampleFields().
QString sampleDefinition();

// The texts the main program hands over for the operator names (ids 1-12)
// and the other ids the library's own code shows.
void setOperatorNames();
void setLibraryTexts();

// Answers questions from a script and records everything shown.
class ScriptedUi : public QueryUi
{
public:
    struct Shown
    {
        QString kind; // "message", "question", "fatal", "progress"
        QString title;
        QString text;
    };
    QList<Shown> shown;
    QList<MessageAnswer> answers;  // taken in order; the default button when empty
    QList<QString> descriptions;   // for editQueryDescription; empty string = cancel
    int openProgress = 0;

    void message(const QString &title, const QString &text, Icon) override;
    MessageAnswer question(const QString &title, const QString &text, Icon, int,
                           MessageAnswer defaultButton) override;
    void fatal(const QString &title, const QString &text, const QString &endText) override;
    void beginProgress(const QString &text) override;
    void endProgress() override;
    bool editQueryDescription(bool isNew, QString &description) override;

    QStringList titles() const;
};

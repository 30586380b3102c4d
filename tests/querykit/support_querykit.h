#pragma once

// Shared pieces of the query library's tests: field definitions, a small
// field list, and a scripted progress and description interface that also
// keeps the library's messages in the order shown.

#include "dialogscript.h"
#include "querykit/querykit.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>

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
// The texts of the wizard and its windows (captions, titles, messages) as
// the main program hands them over.
void setWindowTexts();

// Records everything shown (messages and questions through the scripted
// message service it is attached to, progress and the end of the program
// here) and answers questions and descriptions from its lists.
class ScriptedUi : public QueryUi
{
public:
    // Takes the messages of `script`: each is logged in `shown`, a question
    // (more than an OK button) takes the next of `answers`, and messages
    // the script has no answer for get their default button.
    void attach(DialogScript &script);

    struct Shown
    {
        QString kind; // "message", "question", "halt", "progress"
        QString title;
        QString text;
    };
    QList<Shown> shown;
    QList<MessageAnswer> answers; // taken in order; the default button when empty
    QList<QString> descriptions;  // for editQueryDescription; empty string = cancel
    int openProgress = 0;

    void beginProgress(const QString &text) override;
    void endProgress() override;
    bool editQueryDescription(bool isNew, QString &description) override;

    QStringList titles() const;
};

// A fresh library state over a query store in a temporary data path, with
// the scripted interface installed and the library's texts set.
class StoreFixture
{
public:
    StoreFixture();
    ~StoreFixture();

    QTemporaryDir dir;
    QString dataPath; // what the host's data-path getter answers; ends in "/"
    DialogScript messages;
    ScriptedUi ui; // attached to `messages`

    QString storeFile() const { return dataPath + QStringLiteral("QUERIES.TPS"); }
    // Rows of an SQL query on the store file, read past the library.
    QList<QVariantList> select(const QString &sql) const;
    // Runs SQL on the store file past the library.
    bool exec(const QString &sql) const;

    // sampleFields() parsed and numbered for `className`.
    KVQW_FIELDSQUEUE numberedFields(const QString &className = QStringLiteral("Customers"),
                                    const QString &definition = sampleDefinition());
};

#pragma once

// The two small choice windows around the wizard: "Query Options" (what a
// report or export does about a query) and "Combine Queries" (how a new
// query joins the caller's previous one). Each shows a prompt and three
// buttons; a button ends the window with its value as the response, any
// other close with 0.

#include "framework/procedurewindow.h"

#include <QList>
#include <QString>

class ChoiceWindow : public ProcedureWindow
{
public:
    struct Choice
    {
        QString caption;
        QString icon; // name of a drawn icon
        int value;
    };
    ChoiceWindow(const QString &procedureName, const QString &title, const QList<Choice> &choices);

    // The windows of the library.
    static ChoiceWindow *queryOptions();
    static ChoiceWindow *combineQueries();
};

// The chosen value of a ChoiceWindow's result (0 when closed without a choice).
int choiceOf(const struct WindowResult &result);

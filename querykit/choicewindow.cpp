/*
 * Builds the two query choice windows and reads back their result. The constructor lays out a
 * prompt and one button per choice, and each button ends the window with its value raised by
 * ChoiceBase. choiceOf() lowers the response again and records in the query store whether a choice
 * was made. KV_QWPREACTION clears the store's request and response, shows the Query Options window
 * through the host and passes the chosen value to a callback.
 */
#include "choicewindow.h"

#include "framework/accessibility.h"
#include "framework/drawnicons.h"
#include "framework/windowhost.h"
#include "querykit.h"
#include "querystore.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// The response of a closed window is ResponseCancelled (2); a choice's
// value is kept apart from it by this offset.
constexpr int ChoiceBase = 1000;
} // namespace

ChoiceWindow::ChoiceWindow(const QString &procedureName, const QString &title, const QList<Choice> &choices)
    : ProcedureWindow(procedureName)
{
    setWindowTitle(title);
    // The layout is set on the window, so the label and buttons added to it become children of the
    // window and are deleted with it.
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Please Select a Query Option")));
    for (const Choice &c : choices) {
        auto *button = new QPushButton(drawnIcon(c.icon), c.caption);
        button->setStyleSheet(QStringLiteral("text-align: left; padding: 6px"));
        button->setIconSize(QSize(24, 24));
        button->setAccessibleName(accessibleText(c.caption).trimmed());
        // The value is copied into the lambda, so each button finishes with its own choice: the
        // button of value 30 ends the window with 1030.
        const int value = c.value;
        connect(button, &QPushButton::clicked, this, [this, value] { finish(ChoiceBase + value); });
        layout->addWidget(button);
    }
}

ChoiceWindow *ChoiceWindow::queryOptions()
{
    return new ChoiceWindow(QStringLiteral("KV_QWPREACTION"), QStringLiteral("Query Options"),
                            {{QStringLiteral("&Select a Previously Saved Query"), QStringLiteral("QWPICK.ICO"), 1},
                             {QStringLiteral("&Create a New Query"), QStringLiteral("QWNEW.ICO"), 2},
                             {QStringLiteral("&Do Not Apply a Query"), QStringLiteral("QWNONE.ICO"), 3}});
}

ChoiceWindow *ChoiceWindow::combineQueries()
{
    return new ChoiceWindow(QStringLiteral("CombineQueries"), QStringLiteral("Combine Queries"),
                            {{QStringLiteral(" &Do Not Join to Previous Query"), QStringLiteral("QWNOJOIN.ICO"), 0},
                             {QStringLiteral(" &AND Join to Previous Query"), QStringLiteral("QWAND.ICO"), 30},
                             {QStringLiteral(" &OR Join to Previous Query"), QStringLiteral("QWOR.ICO"), 40}});
}

int choiceOf(const WindowResult &result)
{
    // Any response of 1000 or above came from a button. Anything else, such as the cancelled
    // response 2, gives Cancelled and 0. Choosing "Do Not Join" (value 0) gives 1000, which
    // returns the same 0 as a cancel; only QwResponse tells the two apart.
    QueryStore::instance().QwResponse = result.response >= ChoiceBase ? QwCode::Completed : QwCode::Cancelled;
    return result.response >= ChoiceBase ? result.response - ChoiceBase : 0;
}

void KV_QWPREACTION(WindowHost &host, ProcedureWindow *caller, std::function<void(quint8)> then)
{
    QueryStore::instance().QwRequest = 0;
    QueryStore::instance().QwResponse = 0;
    // The callback runs once the window's result arrives. choiceOf() records the response even
    // when no callback was given. The values 1 to 3 fit in a quint8.
    host.call(caller, ChoiceWindow::queryOptions(), [then = std::move(then)](const WindowResult &r) {
        const int choice = choiceOf(r);
        if (then)
            then(quint8(choice));
    });
}

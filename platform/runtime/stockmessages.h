#pragma once

#include "errorreporter.h"

#include <QList>
#include <QString>

// One message of the error reporter's table. Texts may hold the macros
// "%File", "%Field", "%Message", "%ErrorText" and "%ErrorCode"; a "|" in a
// title or text starts a new line when the message is shown.
struct StockMessage
{
    int number = 0;
    QString title;
    QString text;
    MessageIcon icon = MessageIcon::Exclamation;
    int buttons = int(MessageAnswer::Ok);              // MessageAnswer values or-ed
    MessageAnswer defaultButton = MessageAnswer::Ok;
    bool endsProgram = false;  // the program cannot go on after this message
};

// Every stock message, in number order.
const QList<StockMessage> &stockMessages();

// The table's entry for `number`, or nullptr when there is none.
const StockMessage *findStockMessage(int number);

// `text` with its macros replaced by the values of `ctx`. Values are put in
// as they are: a macro name inside a value is not expanded again.
QString expandMessageMacros(QStringView text, const ErrorContext &ctx);

// Message `number` ready to show: title and text with their macros filled.
// An unknown number gives a general "Error" message that names the number
// and the error text, so nothing is reported silently.
StockMessage expandedStockMessage(int number, const ErrorContext &ctx);

#pragma once

#include "runtime/runtime_export.h"

#include "messageservice.h"
#include "storeerror.h"

#include <QList>
#include <QString>

// The stock messages, by number: the numbers windows and file objects name
// when they report (MessageService::throwMessage); their titles, texts,
// icons and buttons live in the table below.
namespace Msg {
enum Number : int {
    RecordAdded = 3,          // "Record Added": add another? (Yes, No)
    ConfirmDelete = 9,        // "Confirm Delete" (Yes, No)
    CreateFailed = 10,        // "File Creation Error"; ends the program
    DuplicateKey = 13,        // "Duplicate Key Error"
    FileLoadError = 19,       // "File Load Error"
    InvalidRequest = 20,      // "Invalid Request"
    ProcedureNotDefined = 24, // "Procedure not defined"
    // Numbers of the messages below are this table's own.
    SaveRecord = 100,        // "Save Record" (Yes, No, Cancel)
    ChangesWillBeLost,       // "Changes will be lost!" (Yes, No)
    RecordNotUpdated,        // "Record was not updated"
    InsertFailed,            // "Record Insert Error"
    UpdateFailed,            // "Record Update Error" (try again?)
    DeleteFailed,            // "Record Delete Error" (try again?)
    ChangedByAnotherStation, // "Update Operation Error": the record changed since it was read
    RetrievalFailed,         // "Record Retrieval Error"
    NoRecords,               // "No Records"
    OpenFailed,              // a file could not be opened
    RebuildKeys,             // "Key Rebuild Error"; ends the program
    ViewOpenFailed,          // "View Open Error"
    FieldNotValid,           // an entry's value does not fit its picture or field
    SettingsNotSaved,        // "Settings Not Saved": an INI file could not be written
    UnreadableLeftOut,       // "Record Retrieval Error" of a list that goes on without the record
    UnreadableNotReported,   // "Record Retrieval Error" of a report that goes on without the record
    UnreadableNotExported,   // "Record Retrieval Error" of an export that goes on without the record
    ChangedRecordShown,      // "Record Was Not Updated": the other station's version shown; Ctrl+' recalls
    DeletedByAnotherStation, // "Update Operation Error": the record is gone; close the form? (Yes, No)
};
} // namespace Msg

// One message of the stock message table. Texts may hold the macros
// "%File", "%Field", "%Message", "%ErrorText" and "%ErrorCode"; a "|" in a
// title or text starts a new line when the message is shown.
struct StockMessage
{
    int number = 0;
    QString title;
    QString text;
    MessageIcon icon = MessageIcon::Exclamation;
    int buttons = int(MessageAnswer::Ok); // MessageAnswer values or-ed
    MessageAnswer defaultButton = MessageAnswer::Ok;
    bool endsProgram = false; // the program cannot go on after this message
};

// Every stock message, in number order.
RUNTIME_EXPORT const QList<StockMessage> &stockMessages();

// The table's entry for `number`, or nullptr when there is none.
RUNTIME_EXPORT const StockMessage *findStockMessage(int number);

// `text` with its macros replaced by the values of `ctx`. Values are put in
// as they are: a macro name inside a value is not expanded again.
RUNTIME_EXPORT QString expandMessageMacros(QStringView text, const ErrorContext &ctx);

// Message `number` ready to show: title and text with their macros filled.
// An unknown number gives a general "Error" message that names the number
// and the error text, so nothing is reported silently.
RUNTIME_EXPORT StockMessage expandedStockMessage(int number, const ErrorContext &ctx);

// What the macros of a message about `error` of the store are filled from:
// %File `file`, %ErrorCode the error's code and %ErrorText its text with
// its detail (StoreError::message()).
RUNTIME_EXPORT ErrorContext storeErrorContext(const QString &file, const StoreError &error);

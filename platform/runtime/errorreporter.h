#pragma once

#include <QString>

// The stock messages of the error reporter, by number. The numbers are the
// ones windows and file objects name when they report; the titles, texts,
// icons and buttons live in the message table (stockmessages.h).
namespace Msg {
enum Number : int {
    RecordAdded = 3,           // "Record Added": add another? (Yes, No)
    ConfirmDelete = 9,         // "Confirm Delete" (Yes, No)
    CreateFailed = 10,         // "File Creation Error"; ends the program
    DuplicateKey = 13,         // "Duplicate Key Error"
    FileLoadError = 19,        // "File Load Error"
    InvalidRequest = 20,       // "Invalid Request"
    ProcedureNotDefined = 24,  // "Procedure not defined"
    // Numbers of the messages below are the reporter's own.
    SaveRecord = 100,          // "Save Record" (Yes, No, Cancel)
    ChangesWillBeLost,         // "Changes will be lost!" (Yes, No)
    RecordNotUpdated,          // "Record was not updated"
    InsertFailed,              // "Record Insert Error"
    UpdateFailed,              // "Record Update Error" (try again?)
    DeleteFailed,              // "Record Delete Error" (try again?)
    ChangedByAnotherStation,   // the record changed since it was read
    RetrievalFailed,           // "Record Retrieval Error"
    NoRecords,                 // "No Records"
    OpenFailed,                // a file could not be opened
    RebuildKeys,               // "Key Rebuild Error"; ends the program
    ViewOpenFailed,            // "View Open Error"
    FieldNotValid,             // an entry's value does not fit its picture or field
};
} // namespace Msg

// What a stock message's macros are filled from.
struct ErrorContext
{
    QString file;        // %File: the file's name for messages ("Products")
    QString field;       // %Field: the prompt of the entry concerned
    QString message;     // %Message: e.g. the key's description
    int errorCode = 0;   // %ErrorCode
    QString errorText;   // %ErrorText
};

// The buttons of a message and the answer chosen; a message's buttons are
// these values or-ed together.
enum class MessageAnswer : int { Ok = 1, Yes = 2, No = 4, Abort = 8, Retry = 16, Ignore = 32, Cancel = 64 };
inline constexpr int operator|(MessageAnswer a, MessageAnswer b) { return int(a) | int(b); }
inline constexpr int operator|(int a, MessageAnswer b) { return a | int(b); }

// The icon a message box shows.
enum class MessageIcon : int { None, Information, Question, Exclamation, Critical };

// How a message is shown where there are no windows (a program without a
// widget application, or before one exists): "title: text" on stderr, each
// "|" a blank, answered with `defaultButton`. The one fallback of every
// message path.
MessageAnswer answerWithoutWindows(const QString &title, const QString &text, MessageAnswer defaultButton);

// Shows stock messages. The framework installs the real one (message boxes
// through its dialog service); the default one answers as
// answerWithoutWindows, so code without windows can report too.
class ErrorReporter
{
public:
    virtual ~ErrorReporter() = default;
    // Shows message `number` with its macros filled from `ctx`; returns the
    // button the user chose. An unknown number shows a general error.
    virtual MessageAnswer throwMessage(int number, const ErrorContext &ctx) = 0;
};

// The process-wide reporter (the program's `Glo_errors`). Never null.
ErrorReporter &globalErrors();
// Installs a reporter (not owned; pass nullptr to restore the default).
void setGlobalErrors(ErrorReporter *reporter);

#pragma once

#include <QString>

// The stock messages of the error reporter, by number. The numbers are the
// ones windows and file objects name when they report; the titles and texts
// live in the reporter's message table.
namespace Msg {
enum Number : int {
    RecordAdded = 3,
    CreateFailed = 10,         // "File Creation Error"
    DuplicateKey = 13,         // "Duplicate Key Error"
    FileLoadError = 19,
    InvalidRequest = 20,
    ProcedureNotDefined = 24,
    // Numbers of the messages below are the reporter's own.
    ConfirmDelete = 100,
    SaveRecord,
    RecordNotUpdated,          // "Record was not updated"
    InsertFailed,              // "Record Insert Error"
    UpdateFailed,              // "Record Update Error"
    DeleteFailed,              // "Record Delete Error"
    ChangedByAnotherStation,   // the record changed since it was read
    RetrievalFailed,           // "Record Retrieval Error"
    NoRecords,                 // "No Records"
    OpenFailed,                // a file could not be opened
    RebuildKeys,               // keys need rebuilding
};
} // namespace Msg

// What a stock message's macros are filled from.
struct ErrorContext
{
    QString file;        // %File: the file's name for messages ("Products")
    QString field;       // %Field
    QString message;     // %Message: e.g. the key's description
    int errorCode = 0;   // %ErrorCode
    QString errorText;   // %ErrorText
};

// The buttons a reporter's answer can name.
enum class MessageAnswer : int { Ok = 1, Yes = 2, No = 4, Abort = 8, Retry = 16, Ignore = 32, Cancel = 64 };

// Shows stock messages. The framework installs the real one (message boxes
// through its dialog service); the default one writes to stderr and answers
// the message's default button, so code without windows can report too.
class ErrorReporter
{
public:
    virtual ~ErrorReporter() = default;
    // Shows message `number` with its macros filled from `ctx`; returns the
    // button the user chose.
    virtual MessageAnswer throwMessage(int number, const ErrorContext &ctx) = 0;
};

// The process-wide reporter (the program's `Glo_errors`). Never null.
ErrorReporter &globalErrors();
// Installs a reporter (not owned; pass nullptr to restore the default).
void setGlobalErrors(ErrorReporter *reporter);

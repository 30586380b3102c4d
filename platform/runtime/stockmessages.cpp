/*
 * Holds the program's stock dialog messages and fills in their placeholders. A table of entries is
 * built once, sorted by number, and shared; a lookup finds an entry by number, and the expanded
 * form copies it and replaces %File, %Field, %Message, %ErrorText and %ErrorCode in title and text
 * with values from an ErrorContext. An unknown number still gets a generic error message, so
 * callers always have something to show. A store error can be turned into the context these
 * placeholders read.
 */
#include "stockmessages.h"

#include <algorithm>

namespace {

using A = MessageAnswer;
using I = MessageIcon;

// Entries are written in any order here; the sort at the end orders them by number before the
// table is shared.
QList<StockMessage> buildTable()
{
    // Texts in quotes that the program's windows name are kept word for word;
    // the rest say what happened and what the user can do.
    QList<StockMessage> t = {
        {Msg::RecordAdded, "Record Added", "This record has been added to the file. Do you want to add another record?",
         I::Question, A::Yes | A::No, A::Yes, false},
        {Msg::ConfirmDelete, "Confirm Delete", "Are you sure you want to delete the highlighted record?", I::Question,
         A::Yes | A::No, A::No, false},
        {Msg::CreateFailed, "File Creation Error", "Error: (%ErrorText) creating %File.", I::Critical, int(A::Ok),
         A::Ok, true},
        {Msg::DuplicateKey, "Duplicate Key Error", "Adding this record creates a duplicate entry for the key: %Message",
         I::Exclamation, int(A::Ok), A::Ok, false},
        {Msg::FileLoadError, "File Load Error", "%File File Load Error.  Error: %ErrorText.", I::Exclamation,
         int(A::Ok), A::Ok, false},
        {Msg::InvalidRequest, "Invalid Request", "This form cannot be used to insert a record", I::Exclamation,
         int(A::Ok), A::Ok, false},
        {Msg::ProcedureNotDefined, "Procedure not defined", "The Procedure %Message has not been defined.",
         I::Exclamation, int(A::Ok), A::Ok, false},
        {Msg::SaveRecord, "Save Record", "Do you want to save the changes to this record?", I::Question,
         A::Yes | A::No | A::Cancel, A::Cancel, false},
        {Msg::ChangesWillBeLost, "Changes will be lost!",
         "The changes you made to this record have not been saved.|"
         "Do you want to close the form and lose them?",
         I::Question, A::Yes | A::No, A::No, false},
        {Msg::RecordNotUpdated, "Record was not updated",
         "An error (%ErrorText) was experienced when making changes to the %File file.", I::Exclamation, int(A::Ok),
         A::Ok, false},
        {Msg::InsertFailed, "Record Insert Error",
         "An error was experienced adding this record to the %File file.|"
         "Error: %ErrorText (%ErrorCode).",
         I::Exclamation, int(A::Ok), A::Ok, false},
        {Msg::UpdateFailed, "Record Update Error",
         "An error was experienced changing this record in the %File file.|"
         "Error: %ErrorText (%ErrorCode).|Do you want to try to save again?",
         I::Exclamation, A::Yes | A::No | A::Cancel, A::Cancel, false},
        {Msg::DeleteFailed, "Record Delete Error",
         "An error was experienced deleting this record from the %File file.|"
         "Error: %ErrorText (%ErrorCode).|Do you want to try to delete it again?",
         I::Exclamation, A::Yes | A::No, A::No, false},
        {Msg::ChangedByAnotherStation, "Update Operation Error", "This record was changed by another station.",
         I::Exclamation, int(A::Ok), A::Ok, false},
        {Msg::ChangedRecordShown, "Record Was Not Updated",
         "This record was changed by another station. Those changes will now be displayed. "
         "Use the Ditto Button or Ctrl+' to recall your changes.",
         I::Exclamation, int(A::Ok), A::Ok, false},
        {Msg::DeletedByAnotherStation, "Update Operation Error",
         "This record was deleted by another station. Your changes were not saved.|"
         "Do you want to close the form?",
         I::Exclamation, A::Yes | A::No, A::No, false},
        {Msg::RetrievalFailed, "Record Retrieval Error",
         "Error: (%ErrorText) attempting to access a record from the %File file.  "
         "Returning to previous window.",
         I::Exclamation, int(A::Ok), A::Ok, false},
        {Msg::UnreadableLeftOut, "Record Retrieval Error",
         "Error: (%ErrorText) attempting to access a record from the %File file.|"
         "The list shows every record that can be read.",
         I::Exclamation, int(A::Ok), A::Ok, false},
        {Msg::UnreadableNotReported, "Record Retrieval Error",
         "Error: (%ErrorText) attempting to access a record from the %File file.|"
         "The report shows every record that can be read.",
         I::Exclamation, int(A::Ok), A::Ok, false},
        {Msg::UnreadableNotExported, "Record Retrieval Error",
         "Error: (%ErrorText) attempting to access a record from the %File file.|"
         "The export holds every record that can be read.",
         I::Exclamation, int(A::Ok), A::Ok, false},
        {Msg::NoRecords, "No Records", "There are no records available to process.", I::Information, int(A::Ok), A::Ok,
         false},
        {Msg::OpenFailed, "File Access Error",
         "Error: (%ErrorText) attempting to open the %File file.|"
         "The file may be in use by another program, or missing or damaged.",
         I::Exclamation, int(A::Ok), A::Ok, false},
        {Msg::RebuildKeys, "Key Rebuild Error",
         "Error: (%ErrorText) repairing key for %File.  Press OK to end this application.", I::Critical, int(A::Ok),
         A::Ok, true},
        {Msg::ViewOpenFailed, "View Open Error",
         "Error: (%ErrorText) attempting to open the current VIEW. Filter and Range Limits ignored.", I::Exclamation,
         int(A::Ok), A::Ok, false},
        {Msg::FieldNotValid, "Invalid Entry", "The value entered for %Field is not valid.|%Message", I::Exclamation,
         int(A::Ok), A::Ok, false},
        {Msg::SettingsNotSaved, "Settings Not Saved", "Error: (%ErrorText) saving the settings in %File.",
         I::Exclamation, int(A::Ok), A::Ok, false},
    };
    // Orders the entries by ascending message number, so stockMessages() lists them in that order.
    std::sort(t.begin(), t.end(), [](const StockMessage &a, const StockMessage &b) { return a.number < b.number; });
    return t;
}

} // namespace

const QList<StockMessage> &stockMessages()
{
    // A function-local static: built on the first call, with C++ guaranteeing one build even if
    // threads make that first call together, and alive until the program exits, so pointers into
    // it stay valid.
    static const QList<StockMessage> table = buildTable();
    return table;
}

const StockMessage *findStockMessage(int number)
{
    // A linear scan that returns the first entry with this number; nullptr means the caller must
    // supply its own text, as expandedStockMessage() does.
    for (const StockMessage &m : stockMessages())
        if (m.number == number)
            return &m;
    return nullptr;
}

QString expandMessageMacros(QStringView text, const ErrorContext &ctx)
{
    struct Macro
    {
        QStringView name;
        QString value;
    };
    // At each '%', the names are tried in this order and the first that prefixes the rest of the
    // text wins. A name that is a prefix of another name listed after it would therefore shadow
    // it. The current names share no such prefix.
    const Macro macros[] = {
        {u"%File", ctx.file},
        {u"%Field", ctx.field},
        {u"%Message", ctx.message},
        {u"%ErrorText", ctx.errorText},
        {u"%ErrorCode", QString::number(ctx.errorCode)},
    };
    QString out;
    out.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        bool replaced = false;
        // A '%' that starts no name, such as "%1" or "50%", is copied unchanged by the branch
        // below.
        if (text[i] == u'%') {
            for (const Macro &m : macros) {
                // Matches on the prefix alone, with no word boundary: "%Filename" becomes the
                // file's name followed by "name".
                if (text.mid(i).startsWith(m.name)) {
                    // The value is appended and scanning resumes after the name, so a value that
                    // itself holds "%File" is never expanded again.
                    out += m.value;
                    i += m.name.size();
                    replaced = true;
                    break;
                }
            }
        }
        // Example: "Error: %ErrorText (%ErrorCode)." with errorText "locked" and errorCode 5 gives
        // "Error: locked (5).".
        if (!replaced)
            out += text[i++];
    }
    return out;
}

StockMessage expandedStockMessage(int number, const ErrorContext &ctx)
{
    StockMessage m;
    if (const StockMessage *found = findStockMessage(number)) {
        m = *found;
    } else {
        // Only number, title and text are set for an unknown message; icon, answers and the other
        // fields keep their default-constructed values.
        m.number = number;
        m.title = QStringLiteral("Error");
        // arg() replaces only the numbered placeholder "%1", leaving %File, %ErrorText and
        // %ErrorCode for the expansion below. Example: number 42 yields "...(message 42) with the
        // %File file.".
        m.text = QStringLiteral("An unexpected error was experienced (message %1) with the %File file.|"
                                "Error: %ErrorText (%ErrorCode).")
                     .arg(number);
    }
    // Titles are expanded as well as texts, so a title may carry placeholders too.
    m.title = expandMessageMacros(m.title, ctx);
    m.text = expandMessageMacros(m.text, ctx);
    return m;
}

ErrorContext storeErrorContext(const QString &file, const StoreError &error)
{
    // Only file, errorCode and errorText are filled here. %Field and %Message expand to whatever
    // ErrorContext holds by default.
    ErrorContext ctx;
    ctx.file = file;
    ctx.errorCode = error.code;
    ctx.errorText = error.message();
    return ctx;
}

/*
 * Shared setup for the query-library tests. One table of ten sample fields feeds two things: a
 * field queue numbered 1..n, and the matching definition string made of terminated text records.
 * Id-keyed display texts give the library its operator names, its own texts and the wizard's
 * window texts. ScriptedUi logs every message, question, halt and progress text in order and
 * answers from queued lists. StoreFixture resets library state, then installs that UI, then the
 * texts, then a data-path getter pointing into a temporary directory; its destructor resets and
 * uninstalls again.
 */
#include "support_querykit.h"

#include "querykit/querystore.h"
#include "runtime/sqlitedb.h"

#include <sqlite3.h>

// Every text, the last one included, is followed by KVQW_TEXTEND, and the whole record ends in
// KVQW_RECORDEND. For example, {"a","b"} gives "a" TEXTEND "b" TEXTEND RECORDEND. An empty list
// gives just the record end.
QString fieldRecord(const QStringList &texts)
{
    QString s;
    for (const QString &t : texts)
        s += t + KVQW_TEXTEND;
    return s + KVQW_RECORDEND;
}

namespace {

// One row of kSample. The same values build both sampleFields() and sampleDefinition(), so the two
// always describe the same list.
struct SampleField
{
    const char *desc, *name, *picture;
    int length, dataType, control;
    const char *options;
};

// In description order, so that the positions are 1..n as listed.
const SampleField kSample[] = {
    {"City", "CUS:City", "@s20", 20, 1, 1, ""},
    {"Company", "CUS:Company", "@s30", 30, 1, 1, ""},
    {"Cost", "PRO:Cost", "@n14.2B", 10, 2, 1, ""},
    {"Customer Date", "CUS:CustDate", "@d1", 4, 2, 1, ""},
    {"Downloaded", "PRO:DLFile", "@n1", 1, 2, 2, "File Downloaded"},
    {"Last Name", "CUS:LastName", "@s25", 25, 1, 1, ""},
    {"Phone Type", "CUS:PhoneType", "@s8", 8, 1, 3, "Home|Work|Cellular|Pager|Fax|Other"},
    {"Region", "CUS:Region", "@s20", 20, 1, 1, ""},
    {"Start Time", "CUS:StartTime", "@t3", 4, 2, 1, ""},
    {"Suggested Retail", "PRO:SRP", "@n14.2B", 10, 2, 1, ""},
};

} // namespace

// n is incremented before it is stored, so numbering starts at 1. Both the queue pointer and the
// field pointer get the running position: the third entry, "Cost", gets 3 and 3, matching the Pos
// enum the condition tests use.
KVQW_FIELDSQUEUE sampleFields()
{
    KVQW_FIELDSQUEUE q;
    qint16 n = 0;
    for (const SampleField &f : kSample) {
        KVQW_FIELDSQUEUE_ENTRY e;
        e.QWFLDDESC = QString::fromLatin1(f.desc);
        e.QWFLDNAME = QString::fromLatin1(f.name);
        e.QWFLDPICTURE = QString::fromLatin1(f.picture);
        e.QWFLDLENGTH = quint16(f.length);
        e.QWFLDDATATYPE = quint8(f.dataType);
        e.QWFLDCONTROL = quint8(f.control);
        e.QWFLDOPTIONS = QString::fromLatin1(f.options);
        ++n;
        e.QWFLDQPOINTER = n;
        e.QWFLDFIELDPOINTER = n;
        q.append(e);
    }
    return q;
}

// Each field becomes one record of nine texts, in this order: description, a fixed "0", name,
// picture, length, data type, control, an empty text, then options. Length, data type and control
// are written as decimal numbers.
QString sampleDefinition()
{
    QString def;
    for (const SampleField &f : kSample)
        def += fieldRecord({QString::fromLatin1(f.desc), QStringLiteral("0"), QString::fromLatin1(f.name),
                            QString::fromLatin1(f.picture), QString::number(f.length), QString::number(f.dataType),
                            QString::number(f.control), QString(), QString::fromLatin1(f.options)});
    return def;
}

// Id i+1 gets names[i], so operator code 7 shows "Begins With" and code 12 shows "Is NOT Checked".
// The loop bound 12 must match the array length if names are added.
void setOperatorNames()
{
    const char *names[] = {"Is Equal To",
                           "Is NOT Equal To",
                           "Is Greater Than",
                           "Is Less Than",
                           "Is Greater Than or Equal To",
                           "Is Less Than or Equal To",
                           "Begins With",
                           "Contains",
                           "Does NOT Begin With",
                           "Does NOT Contain",
                           "Is Checked",
                           "Is NOT Checked"};
    for (int i = 0; i < 12; ++i)
        KV_SETQWDISPLAYTEXT(i + 1, QString::fromLatin1(names[i]));
}

// Sets the operator names first, then ids 300 to 303, the texts the library's own code shows.
void setLibraryTexts()
{
    setOperatorNames();
    KV_SETQWDISPLAYTEXT(300, QStringLiteral("Converting Saved Query Data -- Please Wait..."));
    KV_SETQWDISPLAYTEXT(301, QStringLiteral("Converting Data File Structure  -- Please Wait..."));
    KV_SETQWDISPLAYTEXT(302, QStringLiteral("All Records"));
    KV_SETQWDISPLAYTEXT(303, QStringLiteral("Custom Query..."));
}

// Ids are not contiguous; any id outside this table is left unset. Texts are passed exactly as
// written, including their '&', '~' and '|' characters.
void setWindowTexts()
{
    const std::pair<int, const char *> texts[] = {
        {31, "ErrorLoadingQuery"},
        {32, "An error has prevented the Query Tool from loading your query at this time."},
        {33, "Invalid Query"},
        {34, "The query you entered cannot be evaluated.|Please correct it."},
        {35, "Overwrite Query"},
        {36, "Do you want to overwrite the query you are editing?"},
        {37, "Query No Longer Valid"},
        {38, "A field of this query no longer exists."},
        {39, "Restricted Query"},
        {40, "Sorry, this is a restricted query and may not be modified."},
        {41, "Save Query"},
        {42, "Would you like to save this query?"},
        {100, "~Field_Selection"},
        {101, "Add a New AND Query Element"},
        {102, "New AND Condition"},
        {103, "AND"},
        {104, "Go Back to the Previous Page"},
        {105, "Goto Previous Page"},
        {106, "< &Back"},
        {107, "Cancel Changes and Exit Query Tool"},
        {108, "Cancel Changes"},
        {109, "Cancel"},
        {110, "Change Query Element"},
        {111, "Change Element"},
        {112, "&Change"},
        {113, "Delete Query Element"},
        {114, "Delete Element"},
        {115, "&Delete"},
        {116, "Finish the Query Tool and Run Query"},
        {117, "Run the Query"},
        {118, "&Finish"},
        {119, "Manually Enter Query Criteria"},
        {120, "Manual Query Entry"},
        {121, "&Manual"},
        {122, "Go Forward to the Next Page"},
        {123, "Goto Next Page"},
        {124, "&Next >"},
        {125, "Add a New OR Query Element"},
        {126, "New OR Condition"},
        {127, "OR"},
        {151, "Constant &Value"},
        {152, "E&xpression"},
        {153, "&Another Field"},
        {154, "Current Query"},
        {155, "Add conditions by pressing the AND or OR buttons."},
        {156, "Press Change or Delete to modify a condition."},
        {157, "Enter a value to complete your expression."},
        {158, "Field Selection"},
        {159, "Fields to Evaluate"},
        {160, "Manual Override"},
        {161, "Compare Using Absolute Values"},
        {162, "Compare Using Case Sensitive Matching"},
        {163, "(New Query)"},
        {164, "Operation Selection"},
        {165, "Query Operations"},
        {166, "Select a field from the list below."},
        {167, "Select an Option Below"},
        {168, "Select a query operation to perform on the selected field."},
        {169, "Value Entry"},
        {170, "1"},
        {171, "Query Tool"},
        {200, "~Browse_Queries"},
        {201, "Query Description"},
        {202, "Saved Queries"},
        {203, "Edit the Selected Query"},
        {204, "Edit Query"},
        {205, "&Change"},
        {206, "Cancel Request to Select a Saved Query"},
        {207, "Cancel Query Request"},
        {208, "Close"},
        {209, "Remove the Selected Query"},
        {210, "Remove Query"},
        {211, "&Delete"},
        {212, "Add a New Query"},
        {213, "Add Query"},
        {214, "&Insert"},
        {215, "Run the Selected Query"},
        {216, "Run Query"},
        {217, "&Select"},
        {220, "Query No Longer Valid"},
        {221, "This query can no longer be run."},
        {231, "Enter a new description for the query or press OK to accept the existing description."},
        {232, "Enter a description for the new query."},
        {233, "Changing an Existing Query"},
        {235, "Adding a New Query"},
        {236, "Query Description:"},
        {237, "Cancel Save and Go Back to Editing Query"},
        {238, "Cancel Save"},
        {239, "Cancel"},
        {240, "Accept Description and Save Query"},
        {241, "Save Query"},
        {242, "OK"},
    };
    // Structured binding over the id/text pairs; each text is converted from Latin-1 before it is
    // handed over.
    for (const auto &[id, text] : texts)
        KV_SETQWDISPLAYTEXT(id, QString::fromLatin1(text));
}

// Non-message requests return nullopt and are left to the script, which answerUnscripted() set to
// answer unscripted requests. Every message is logged before any answer is chosen. Only questions
// consume `answers`, one per question in order. Once the list is empty, a question also returns
// nullopt and falls back to the script. A program end is logged as "halt" with an empty title.
void ScriptedUi::attach(DialogScript &script)
{
    script.answerUnscripted();
    script.setOnAsked([this](const AskedQuestion &q) -> std::optional<MessageAnswer> {
        if (q.kind != AskedQuestion::Message)
            return std::nullopt;
        // Any button set other than OK alone counts as a question, for example OK together with
        // Cancel.
        const bool question = q.message.buttons != int(MessageAnswer::Ok);
        shown.append({question ? QStringLiteral("question") : QStringLiteral("message"), q.title, q.text});
        if (question && !answers.isEmpty())
            return answers.takeFirst();
        return std::nullopt;
    });
    setProgramEndHandler([this](const QString &endText) {
        shown.append({QStringLiteral("halt"), QString(), endText});
    });
}

// The counter lets a test check that each begin was matched by an end; endProgress() only
// decrements and logs nothing.
void ScriptedUi::beginProgress(const QString &text)
{
    ++openProgress;
    shown.append({QStringLiteral("progress"), QString(), text});
}

void ScriptedUi::endProgress() { --openProgress; }

// isNew is ignored. With no queued descriptions, the call accepts and leaves `description`
// unchanged. A queued empty string cancels by returning false, also leaving it unchanged. Any
// other entry replaces the description and accepts.
bool ScriptedUi::editQueryDescription(bool, QString &description)
{
    if (descriptions.isEmpty())
        return true;
    const QString d = descriptions.takeFirst();
    if (d.isEmpty())
        return false;
    description = d;
    return true;
}

// Titles in the order shown. Halt and progress entries always add an empty string, so the list
// keeps one item per entry.
QStringList ScriptedUi::titles() const
{
    QStringList t;
    for (const Shown &s : shown)
        t << s.title;
    return t;
}

// InitQueryLibraryData runs first, so state from an earlier fixture cannot leak into this one. The
// UI and texts are installed only after that reset.
StoreFixture::StoreFixture()
{
    InitQueryLibraryData();
    ui.attach(messages);
    KVQW_SetQueryUi(&ui);
    setLibraryTexts();
    // dir is declared before dataPath, so the temporary directory already exists here. The
    // trailing '/' lets storeFile() append the file name directly.
    dataPath = dir.path() + u'/';
    // The getter reads dataPath through `this` each time it is called, so it sees later changes to
    // dataPath but depends on this fixture being alive.
    KV_SETQWFILEPATHS(1, [this] { return dataPath; });
}

// Resets the library and then uninstalls the UI pointer, so the library does not keep a pointer to
// this fixture's ui, which is destroyed with the fixture.
StoreFixture::~StoreFixture()
{
    InitQueryLibraryData();
    KVQW_SetQueryUi(nullptr);
}

// Opens a fresh connection for each call. A failed open returns an empty list, which looks the
// same as a query with no rows.
QList<QVariantList> StoreFixture::select(const QString &sql) const
{
    QList<QVariantList> out;
    SqliteDb db;
    if (db.open(storeFile(), false) != SQLITE_OK)
        return out;
    SqliteStatement s(db.handle(), sql.toUtf8());
    // Stepping stops at the first result that is not a row, including an error, without reporting
    // it.
    while (s.step() == SQLITE_ROW) {
        QVariantList row;
        for (int c = 0; c < sqlite3_column_count(s.handle()); ++c) {
            // Integer columns become ints. Every other storage class, NULL and REAL included, is
            // read back as text.
            if (sqlite3_column_type(s.handle(), c) == SQLITE_INTEGER)
                row << s.columnInt(c);
            else
                row << s.columnText(c);
        }
        out << row;
    }
    return out;
}

bool StoreFixture::exec(const QString &sql) const
{
    SqliteDb db;
    // Short-circuits: returns false if the open fails, without running the SQL, and also false if
    // the SQL itself fails.
    return db.open(storeFile(), false) == SQLITE_OK && db.exec(sql.toUtf8()) == SQLITE_OK;
}

// Parses the definition into the queue, then numbers it for className. The parse error code is
// discarded, so a malformed definition simply yields whatever the parser produced.
KVQW_FIELDSQUEUE StoreFixture::numberedFields(const QString &className, const QString &definition)
{
    KVQW_FIELDSQUEUE q;
    qint32 error = 0;
    KV_ADDFIELDSQUEUEDATA(q, error, definition);
    KV_INITFIELDSQUEUE(q, className);
    return q;
}

#pragma once

// The query wizard library: saved named queries per host class, the query
// store in the data path, the field lists that hosts hand over, and the
// filter expressions built from conditions.
//
// This is the library's one public header. Everything declared here is
// exported; everything else stays inside the library.
//
// Texts: the library holds no wording of its own. Hosts hand every text
// through KV_SETQWDISPLAYTEXT; in message texts a "|" starts a new line.
//
// Threads: the library's state (texts, store names, the current query)
// exists once per process and has no lock; call it from one thread at a
// time (the program's window thread).

#include "runtime/expression.h"     // ExpressionNames
#include "runtime/messageservice.h" // MessageAnswer, MessageIcon
#include "runtime/storecursor.h"    // StoreCursor, StorePosition

#include <QList>
#include <QString>
#include <QStringView>
#include <QtGlobal>

#include <functional>
#include <optional>

class ProcedureWindow;
class StoreTable;
class WindowHost;

#include "querykit/querykit_export.h"

// ---------------------------------------------------------------------------
// Field lists

// One queryable field of a host. The widths of the texts are the ones the
// definition string is cut to (in characters).
struct KVQW_FIELDSQUEUE_ENTRY
{
    QString QWFLDDESC;            // 40: description shown to the user
    qint16 QWFLDQPOINTER = 0;     // 1..n in the order of the upper-cased descriptions
    qint16 QWFLDFIELDPOINTER = 0; // stored field pointer, stable across runs; -1 unknown
    quint8 QWFLDFIELDTYPE = 0;    // 1: identified in the store by its description, else by its name
    QString QWFLDNAME;            // 60: name or expression placed into the filter ("CUS:Company")
    QString QWFLDPICTURE;         // 20: display picture ("@s30", "@d17B")
    quint16 QWFLDLENGTH = 0;      // length of the value
    quint8 QWFLDDATATYPE = 0;     // 1 text, 2 number or date
    quint8 QWFLDCONTROL = 0;      // 1 entry field, 2 check box, 3 drop list
    QString QWFLDLOOKUP;          // 40: expression evaluated to fetch a value
    QString QWFLDOPTIONS;         // 255: drop-list choices separated by "|"

    bool operator==(const KVQW_FIELDSQUEUE_ENTRY &) const = default;
};
using KVQW_FIELDSQUEUE = QList<KVQW_FIELDSQUEUE_ENTRY>;

// The separators of a field-definition string. A definition is a sequence of
// records of nine texts (description, field type, name, picture, length, data
// type, control, lookup, options); each text ends with KVQW_TEXTEND and each
// record's ninth text is followed by KVQW_RECORDEND. Hosts write them as the
// Latin-1 characters U+00A6 and U+00AB (the bytes 0xA6 and 0xAB of a Latin-1
// string; QString::fromLatin1 of such bytes gives these characters).
inline constexpr QChar KVQW_TEXTEND{0x00A6};
inline constexpr QChar KVQW_RECORDEND{0x00AB};

// Error values of KV_ADDFIELDSQUEUEDATA.
enum : qint32 {
    KVQW_DefinitionRecordError = -1, // a record does not hold exactly nine texts
    KVQW_DefinitionEndError = -2,    // the definition's last character is not KVQW_RECORDEND
};

// Appends one entry per record of `definition` to `queue` (pointers 0).
// Does nothing when `error` is not 0 on entry. On a malformed definition
// sets `error` (values above) and empties the whole queue, including entries
// of earlier calls. Numbers are read as decimal text; an empty or non-numeric
// text gives 0.
QUERYKIT_EXPORT void KV_ADDFIELDSQUEUEDATA(KVQW_FIELDSQUEUE &queue, qint32 &error, QStringView definition);

// Numbers the entries of `queue` for the host class `className` (compared
// upper-cased, at most 30 characters): QWFLDQPOINTER by description,
// QWFLDFIELDPOINTER from the store (new fields take the smallest free numbers;
// the conditions of vanished fields become -1 and their queries invalid).
// Leaves the queue sorted by QWFLDQPOINTER. A queue of more than 30000
// entries is refused with a message and emptied. An empty queue (after a
// definition error) leaves the store's field list of the class untouched.
QUERYKIT_EXPORT void KV_INITFIELDSQUEUE(KVQW_FIELDSQUEUE &queue, const QString &className);

// ---------------------------------------------------------------------------
// Saved queries

struct KVQW_QUERIESQUEUE_ENTRY
{
    QString QWQDESCRIPTION; // 60: the query's description or a fixed entry's text
    qint32 QWQQUERYNO = 0;  // the query's number; 0 for the fixed entries
    QString QWQSORTKEY;     // "1", "2", or "3" followed by the upper-cased description

    bool operator==(const KVQW_QUERIESQUEUE_ENTRY &) const = default;
};
using KVQW_QUERIESQUEUE = QList<KVQW_QUERIESQUEUE_ENTRY>;

// Puts the filter text of saved query `queryNo` into `queryText` (blank when
// the number is 0 or no such query exists). Number 0 does not touch the store.
QUERYKIT_EXPORT void KV_GETQUERY(qint32 queryNo, QString &queryText);

// Deletes saved query `queryNo` with its conditions after the user confirms.
// Returns 1 when it was deleted, 0 when it does not exist or was not deleted.
// The second parameter is not used.
QUERYKIT_EXPORT quint8 KV_DELETEQUERY(qint32 queryNo, std::optional<quint8> unused = std::nullopt);

// Fills `queue` with the fixed entry of display text 302, the one of text 303
// when `offerCustom` is given and not 0, and the saved queries of `className`
// ordered by description without regard to case.
QUERYKIT_EXPORT void KV_FILLQWQUEUE(KVQW_QUERIESQUEUE &queue, const QString &className,
                                    std::optional<quint8> offerCustom = std::nullopt);

// ---------------------------------------------------------------------------
// Set-up

// A reference to a host string, read again at every use (for example a getter
// of the current data path). An empty function is a null reference.
using KvqwStringRef = std::function<QString()>;

// Hands the library the folder of its query store (normally the data path)
// and an optional file name ("QUERIES.TPS" when blank). The references are
// read again before every use of the store, so the store follows the data
// path without further calls. `RefMode` given and not 0 with a reference:
// hold it without reading it now. `RefMode` 2 without references: stop
// following the host strings and keep the last names.
QUERYKIT_EXPORT void KV_SETQWFILEPATHS(std::optional<quint8> RefMode = std::nullopt, KvqwStringRef FolderRef = {},
                                       KvqwStringRef FileNameRef = {});

// Stores a display text under its id, cut to the id's width. Ids outside the
// library's table are ignored.
QUERYKIT_EXPORT void KV_SETQWDISPLAYTEXT(qint32 TextId, const QString &DisplayText);

// Result of the last query wizard call: 0 cancelled, n > 0 saved query n
// applied, -1 an unsaved query applied, -2 joined with the caller's query.
extern QUERYKIT_EXPORT qint32 KVQW_Response;
// Folder of the query store as last read from the host's folder reference,
// ending in "/" when not blank.
extern QUERYKIT_EXPORT QString KVQW_FilePath;
// File name of the query store as last read from the host's file-name
// reference; blank means "QUERIES.TPS".
extern QUERYKIT_EXPORT QString KVQW_FileName;

// ---------------------------------------------------------------------------
// Messages and progress

// The library's messages and questions go through the process's message
// service (runtime/messageservice.h), asked on behalf of the window that has
// the focus; in every text a "|" starts a new line. When the query store
// cannot be used, the library shows why and then ends the program through
// programCannotGoOn with the short end text ("Invalid File!"), treating the
// operation as failed whatever that does.
//
// The progress window and the query description form go through this
// interface. By default it shows a small progress window with the wait
// cursor and the library's description form; a host may install its own.
class QUERYKIT_EXPORT QueryUi
{
public:
    virtual ~QueryUi();
    // A progress window with the wait cursor while the store is rewritten;
    // every beginProgress is followed by one endProgress.
    virtual void beginProgress(const QString &text) = 0;
    virtual void endProgress() = 0;
    // The description of a query being saved (`isNew`: a new query, else the
    // query being changed). Returns false when the user cancelled.
    virtual bool editQueryDescription(bool isNew, QString &description) = 0;
};

// Installs the interface (not owned; nullptr restores the default: a
// progress window with the wait cursor, the query description form).
QUERYKIT_EXPORT void KVQW_SetQueryUi(QueryUi *ui);

// The query description form (a leaf dialog: one entry, OK and Cancel;
// cancelling an edited description asks "Update Cancelled" first). Hosts
// with their own QueryUi answer editQueryDescription with it. `isNew`
// chooses the texts of a new or a changed query. Returns false when the
// user cancelled; `description` is then unchanged.
QUERYKIT_EXPORT bool KVQW_DescriptionForm(bool isNew, QString &description);

// ---------------------------------------------------------------------------
// The query wizard and its windows
//
// The windows are called as blocking calls through the host's WindowHost:
// each is shown as a subwindow, `caller` (null: the frame) is disabled until
// it ends, and then the continuation runs with the outcome. A continuation
// never runs once the caller has closed.

// Options of a wizard call. A flag counts as set when it is true / not 0.
struct KvqwWizardOptions
{
    bool NewQueryOnly = false;  // skip the saved-query list, start on a new query
    bool NoManualQuery = false; // no Manual button; hand-typed saved queries refused
    qint32 OpenQueryNo = 0;     // not 0: open that saved query at once
    bool AllowJoin = false;     // offer to combine the result with a non-blank caller's query
    int querySize = 4096;       // characters the caller's query holds (browses 4096, reports 1024)
    int descriptionSize = 60;   // characters the caller's description holds; 0: no description
    // The names the caller binds (its record buffers, host values): the
    // Finish check compiles the query against them and field lookups are
    // evaluated with them. Copied by the call.
    ExpressionNames names;
};

// What a wizard call hands back. `response` is also left in KVQW_Response.
struct KvqwWizardResult
{
    qint32 response = 0; // 0 cancelled, n saved query n, -1 unsaved, -2 joined
    QString query;       // the query to apply (the caller's own when cancelled)
    QString description; // its description (the caller's own when cancelled)
};

// The query wizard: lets the user pick a saved query of `className`, build
// a new one condition by condition, type one by hand, save it under a
// description and combine it with the caller's `query` (read only to test it
// for blank and to combine with it). `fields` is the caller's numbered field
// list (KV_INITFIELDSQUEUE); the call keeps a copy. `then` receives the
// result; on cancel the caller's query and description come back unchanged.
QUERYKIT_EXPORT void KV_QWIZARD(WindowHost &host, ProcedureWindow *caller, const KVQW_FIELDSQUEUE &fields,
                                const QString &className, const QString &query, const QString &description,
                                const KvqwWizardOptions &options, std::function<void(const KvqwWizardResult &)> then);

// "Query Options", shown by reports and exports before the wizard. `then`
// receives 1 "Select a Previously Saved Query", 2 "Create a New Query",
// 3 "Do Not Apply a Query", or 0 when the window was closed without a choice.
QUERYKIT_EXPORT void KV_QWPREACTION(WindowHost &host, ProcedureWindow *caller, std::function<void(quint8)> then);

// ---------------------------------------------------------------------------
// Query navigation

// A related (child) view that a record must have a matching record in.
struct KvqwChildView
{
    StoreTable *table = nullptr; // null: no child view
    int key = -1;                // the child view's order
    QString link;                // expression linking a child record to the host's record
};

// Steps from `position` in the host's `view` to the first (direction 1),
// previous (2), next (3) or last (4) record that meets `query`, testing one
// record after another on timer events of a small progress window with a
// Cancel button (shown only once a search has read more than 40 records).
// The query is evaluated against `names` with the record read in slot 0
// (ExpressionNames::bindTable of the view's table), or, with a child view,
// by KV_CHILDQUERY. Found: `buffer` holds the record, the view stands at it,
// and `then` receives 1 and its position. Otherwise `buffer` holds the record
// at `position` again (when there is one) and `then` receives 0 and
// `position`; a search that reached the end says so first. The view, the
// buffer and the names must outlive the call.
QUERYKIT_EXPORT void KV_QWNAVIGATE(WindowHost &host, ProcedureWindow *caller, StoreCursor &view, Record &buffer,
                                   const StorePosition &position, const QString &query, quint8 direction,
                                   const ExpressionNames &names,
                                   std::function<void(quint8 found, const StorePosition &at)> then,
                                   const KvqwChildView &child = {});

// 1 when the child table, read in `key` order, has a record that meets
// "(link) AND (query)"; else 0. The child's fields are bound to the
// expression as its table's "PREFIX:Name" names, the rest comes from
// `names` (which must bind no tables of its own by slot). A text that
// cannot be compiled shows "View Open Error" and gives 0.
QUERYKIT_EXPORT quint8 KV_CHILDQUERY(StoreTable &childView, int key, const QString &query, const QString &link,
                                     const ExpressionNames &names = {});

// Replaces the first occurrence of `placeholder` (clipped, compared without
// regard to case) in `query` by `value` without trailing blanks in single
// quotes; the rest of the clipped text follows. The result is cut to
// `querySize` characters when it is not negative. Nothing changes when the
// placeholder does not occur.
QUERYKIT_EXPORT void KV_QWPARSE(const QString &placeholder, const QString &value, QString &query, int querySize = -1);

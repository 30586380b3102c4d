#pragma once

// The library's use of its query store: the three tables opened under the
// names built from the host's data path, with a use count each (a table is
// opened when its count goes from 0 to 1 and closed when it returns to 0),
// one record buffer each, and the request and response values through which
// the library's routines and windows talk to each other.
//
// Opening a table creates it (and the store) when missing, offers to rebuild
// keys that do not match, converts a conditions table of the older layout,
// and otherwise shows the reason and asks the program to end (programCannotGoOn).
// All of it exists once per process and belongs to the window thread.

#include "querytables.h"
#include "runtime/storetable.h"

#include <QString>

enum class QwTable { Queries, Elements, Fields };

// Request and response codes of the library's windows and routines.
namespace QwCode {
enum : int { Insert = 1, Change = 2, Delete = 3, Select = 4 };
enum : int { Completed = 1, Cancelled = 2 };
} // namespace QwCode

// Waits of the store, in milliseconds.
namespace QwWait {
inline constexpr int RecordTransaction = 2000;    // one record
inline constexpr int ConditionTransaction = 7000; // a query's conditions, a class's field list
} // namespace QwWait

// How the three tables are locked before a class's field list is rewritten:
// `passes` attempts, each waiting up to `waitMs` for each table.
struct QwLocking
{
    int passes = 10;
    int waitMs = 1000;
};
// The library's setting (tests shorten it).
QwLocking &qwLocking();

class QueryStore
{
public:
    static QueryStore &instance();

    // Takes a use of `table`, opening it when it is not in use. False when it
    // cannot be opened (the user has been told and the program asked to end);
    // no use is then taken.
    bool use(QwTable table);
    // Gives a use back; the table closes with its last use.
    void release(QwTable table);
    int useCount(QwTable table) const;
    // Closes every table whatever its use count (the wizard's fresh start,
    // and library load).
    void closeAll();

    StoreTable &table(QwTable table);
    // The record buffers; the queries buffer is the current query.
    Record &buffer(QwTable table);
    Record &query() { return buffer(QwTable::Queries); }

    int QwRequest = 0;
    int QwResponse = 0;

    // As at library load: tables closed, buffers cleared, request and
    // response 0.
    void reset();

private:
    QueryStore();
    struct Slot
    {
        explicit Slot(const TableDef *def)
            : table(def)
            , buffer(def)
        { }
        StoreTable table;
        Record buffer;
        int uses = 0;
    };
    Slot &slot(QwTable table);
    const Slot &slot(QwTable table) const;
    bool open(QwTable table);

    Slot m_queries;
    Slot m_elements;
    Slot m_fields;
};

// A use of a table for the time of a scope. Check ok() before using it.
class TableUse
{
public:
    explicit TableUse(QwTable table)
        : m_table(table)
        , m_ok(QueryStore::instance().use(table))
    { }
    ~TableUse()
    {
        if (m_ok)
            QueryStore::instance().release(m_table);
    }
    TableUse(const TableUse &) = delete;
    TableUse &operator=(const TableUse &) = delete;
    bool ok() const { return m_ok; }

private:
    QwTable m_table;
    bool m_ok;
};

// Clears the library's state as at load: texts, store names and references,
// the tables, buffers, request and response, KVQW_Response.
void InitQueryLibraryData();

// Rebuilds the conditions table of the older layout into the current one
// (operation names become codes), under the progress text 301. A failure
// leaves the older table as it was and says why.
bool ConvertElementsTable();

// "text (code)" for messages; the file system's own message where it gave one.
QString errorWithCode(const StoreError &error);
// "code-text" for messages.
QString codeDashText(const StoreError &error);

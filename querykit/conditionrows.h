#pragma once

// Condition rows: the conditions of the query being built in the wizard, one
// row per condition, each joined to the next by "AND" or "OR", and the filter
// expression built from them.

#include "querykit.h"

#include <QList>
#include <QString>

// Operation codes of a condition (stored in the conditions table as well).
namespace OpCode {
enum : quint8 {
    Equal = 1,
    NotEqual = 2,
    Greater = 3,
    Less = 4,
    GreaterOrEqual = 5,
    LessOrEqual = 6,
    BeginsWith = 7,
    Contains = 8,
    NotBeginsWith = 9,
    NotContains = 10,
    Checked = 11,
    NotChecked = 12,
};
} // namespace OpCode

// Characters a condition's value keeps while the wizard builds a query: as
// many as the widest value entry takes (a memo's or a path's "@s255"), so
// that what is typed reaches the condition list and the filter whole. The
// wizard's entry never takes more.
inline constexpr int ConditionValueChars = 255;
// Characters of a value that a saved condition keeps (the conditions table).
inline constexpr int StoredValueChars = 80;

// The wizard's page inputs for one condition (its group `QUERY`).
struct QueryInputs
{
    QString ENTRY;        // ConditionValueChars: value typed (also the expression text)
    quint8 CHECK = 0;     // value check box of a check-box field
    QString CHOICE;       // 40: chosen option, or the other field's description
    quint8 OPCODE = 0;    // chosen operation code
    quint8 MATCHTYPE = 0; // 1: absolute values (numbers, dates) / case-sensitive (texts)
    quint8 COMPARETO = 0; // 1 a constant value, 2 another field, 3 an expression
};

namespace CompareTo {
enum : quint8 { Constant = 1, OtherField = 2, Expression = 3 };
}

// One condition row (a row of the wizard's `LOC:QDAT`).
struct ConditionRow
{
    QString DESC;          // 60: description shown in the list
    QString CONJUNCTION;   // "AND" or "OR" joining this row to the next; blank on the last
    qint32 NORMALFG = 255; // colours of the conjunction line
    qint32 NORMALBG = -1;
    qint32 SELECTFG = -1;
    qint32 SELECTBG = -1;
    QString FIELDNAME; // 60: QWFLDNAME of the tested field
    quint8 OPCODE = 0;
    QString VALUE;       // ConditionValueChars: constant, expression text, or the other field's QWFLDNAME
    quint8 DATATYPE = 0; // 2 number or date, anything else text
    quint8 MATCHTYPE = 0;
    qint32 FLDQPOINTER = 0;    // QWFLDQPOINTER of the tested field; -1 when it is gone
    qint32 CMPFLDQPOINTER = 0; // QWFLDQPOINTER of the other field, else 0; -1 when it is gone
    quint8 EXPRESSION = 0;     // 1: VALUE is an expression

    bool operator==(const ConditionRow &) const = default;
};
using ConditionRows = QList<ConditionRow>;

// A condition as the conditions table stores it.
struct StoredCondition
{
    qint32 QUERYNO = 0;
    qint32 FIELDPOINTER = 0; // stored field pointer; -1 when the field vanished
    qint32 CMPPOINTER = 0;   // the other field's stored pointer, 0 for none, -1 vanished
    QString CONJUNCTION;     // 3
    QString VALUE;           // StoredValueChars
    quint8 MATCHTYPE = 0;
    quint8 OPCODE = 0;
    quint8 EXPRESSION = 0;

    bool operator==(const StoredCondition &) const = default;
};

namespace RowMode {
enum : int { Add = 1, Change = 2 };
}

// Makes a row from the wizard's inputs for the field at `fieldPosition`
// (1-based position in `fields`, which is sorted by QWFLDQPOINTER) and, when
// comparing with another field, the one at `otherPosition`. RowMode::Add
// appends it with a blank conjunction; RowMode::Change puts it back at
// `changedRow` (0-based) keeping that row's conjunction. May set
// QUERY.OPCODE (check-box fields). Returns the row's index, or -1 when a
// position is outside the fields queue or the changed row does not exist.
int StoreConditionRow(const KVQW_FIELDSQUEUE &fields, QueryInputs &QUERY, int fieldPosition, int otherPosition,
                      int rowMode, ConditionRows &rows, int changedRow = -1);

// Appends the row of a stored condition, looking its pointers up in `fields`.
void RestoreConditionRow(const StoredCondition &condition, const KVQW_FIELDSQUEUE &fields, ConditionRows &rows);

// The condition to store for `row`: its stored field pointers from `fields`
// (0 when a position is not found).
StoredCondition conditionOfRow(const ConditionRow &row, const KVQW_FIELDSQUEUE &fields, qint32 queryNo);

// Most characters of a filter expression (the wizard's `WorkQuery` and a
// saved query's text).
inline constexpr int WorkQueryLimit = 1024;

// True when a query text of `length` characters fits WorkQueryLimit; else
// says so to the user ("Query Too Long") and returns false.
bool queryLengthFits(qsizetype length);

// Replaces `WorkQuery` with the filter expression of all rows. An expression
// longer than WorkQueryLimit is refused with a message: `WorkQuery` is then
// unchanged and the result is false.
bool BuildQueryExpression(const ConditionRows &rows, QString &WorkQuery);

// The expression without the length check (for tests and for the check
// itself).
QString queryExpressionText(const ConditionRows &rows);

// Combines the caller's query (and description, when given) with a new one
// joined by "AND" (joinMode 30) or "OR" (40): "(old) AND (new)". A blank part
// is never joined: the other part stands alone. Returns false, changing
// nothing, when the combination does not fit `querySize` characters
// (message "Query String Too Small"). A description that does not fit
// `descriptionSize` becomes "Multiple Queries Active".
bool JoinQueries(QString &query, int querySize, QString *description, int descriptionSize,
                 const QString &newDescription, const QString &newQuery, int joinMode);

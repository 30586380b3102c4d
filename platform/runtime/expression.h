#pragma once

#include "runtime/runtime_export.h"

#include "decimal.h"
#include "record.h"

#include <QString>
#include <QStringView>
#include <functional>
#include <memory>
#include <span>
#include <vector>

// The runtime's expression evaluator: the filters of views, the query
// wizard's check and lookups and the navigation's record test all use it.
//
// Syntax (names and keywords ignore case):
//   names       PRE:Field of a bound table (PRO:Description, ven:VendorName),
//               PRE:Memo for a table's memo, and names bound to host values
//               (LOC:QueryDesc, ReportID)
//   constants   numbers (19.99, exact), texts in single quotes with a doubled
//               quote standing for one ('O''Brien')
//   operators   from loosest to tightest: OR; AND; NOT; the comparisons
//               = <> < > <= >= => =<; &; + -; * /; unary - and +
//   functions   UPPER(t)  SUB(t,start,length)  INSTRING(needle,text[,step[,start]])
//               ABS(n)  CLIP(t)  LEN(t); step and start default to 1
//
// Values are numbers (exact decimals) or texts. Bound strings are clipped,
// DECIMAL fields keep their places, dates are day numbers, a memo is read
// whole. Texts compare by their UTF-16 code units ignoring trailing blanks,
// case-sensitively (UPPER gives the case-insensitive form). A number against
// a text compares as numbers; a text that is not a number (as Decimal::parse
// reads one: sign, grouping commas, surrounding blanks; blank is 0) counts as
// 0 there, as it does under arithmetic and ABS. Comparisons, AND, OR and NOT give 1 or
// 0. A value is true when it is a non-zero number or a text that is not all
// blanks.
//
// SUB takes the characters from position `start` (1 = first) for `length`
// characters, as many as there are: a range past the end gives what is there,
// possibly ''. INSTRING looks for `needle` at positions start, start+step, ...
// and gives the match's position when step is 1 (in general the number of the
// step-wide slot that holds it: (position - 1) / step + 1), 0 when there is
// none; an empty needle is found nowhere (0); a step or start below 1 counts
// as 1. LEN counts characters; CLIP removes trailing blanks. Division keeps up
// to 6 more places than its operands.

// Where and why an expression could not be compiled or evaluated.
struct RUNTIME_EXPORT ExpressionError
{
    int position = 0; // 0-based offset in the expression text of the part at fault
    QString reason;   // "Unknown name PRO:Colour", "Division by zero", ...

    // "Position 13: Unknown name PRO:Colour" (positions shown from 1).
    QString message() const;
};

// A value of an expression: an exact number or a text.
class RUNTIME_EXPORT ExpressionValue
{
public:
    ExpressionValue() = default; // the number 0
    static ExpressionValue fromNumber(const Decimal &n);
    static ExpressionValue fromText(QString text);

    bool isText() const { return m_isText; }
    // The number, or the text read as a number (not a number: 0).
    Decimal toNumber() const;
    // The text, or the number as plain text ("19.99", "-3", "1").
    QString toText() const;
    // A non-zero number or a text that is not all blanks.
    bool isTrue() const;

private:
    bool m_isText = false;
    Decimal m_number;
    QString m_text;
};

// The names an expression may use. Copyable; a copy is a separate set.
// Tables and records bound here must outlive every expression compiled
// with these names.
class RUNTIME_EXPORT ExpressionNames
{
public:
    using Getter = std::function<ExpressionValue()>;

    // Binds the fields of `def` as "PREFIX:Name" and its memo as
    // "PREFIX:MemoName". Their values come from the record that evaluation is
    // handed at the returned slot (0 for the first table bound, and so on);
    // -1 and nothing bound for a null `def`.
    int bindTable(const TableDef *def);
    // Binds the fields of `buffer`'s table, always read from `buffer` as it
    // is at evaluation time (a record buffer the host keeps current). A null
    // buffer or one without a table binds nothing.
    void bindRecord(const Record *buffer);
    // Binds a host value under `name` (any case); `getter` is called at each
    // evaluation that needs it, on the evaluating thread. A value bound by
    // name is found before a table field of the same name; binding a name
    // again replaces the getter.
    void bindValue(const QString &name, Getter getter);

    struct Table
    {
        const TableDef *def = nullptr;
        int slot = -1;                  // record handed to evaluation, or
        const Record *buffer = nullptr; // a fixed buffer
    };
    struct Value
    {
        QString name;
        Getter getter;
    };
    const std::vector<Table> &tables() const { return m_tables; }
    const std::vector<Value> &values() const { return m_values; }

private:
    std::vector<Table> m_tables;
    std::vector<Value> m_values;
    int m_slots = 0;
};

// What one evaluation gave: a value, or the error that stopped it.
struct [[nodiscard]] ExpressionResult
{
    bool ok = false;
    ExpressionValue value;
    ExpressionError error;
};

namespace expression_detail {
struct Program;
}

// An expression compiled once and evaluated per record: names are resolved
// to field indexes at compile time, and evaluation allocates nothing for
// fields, constants, SUB, CLIP and comparisons (UPPER and & reuse buffers
// kept in the object).
//
// Evaluation is not reentrant: an object must not be evaluated from two
// threads at once. Copies share the compiled program but not the buffers, so
// give each thread its own copy.
class RUNTIME_EXPORT CompiledExpression
{
public:
    CompiledExpression(); // not valid: "Empty expression"
    // Compiles `text` against `names`; the result is not valid when the text
    // has a syntax error or an unknown name (see error()).
    static CompiledExpression compile(QStringView text, const ExpressionNames &names);

    bool isValid() const;
    // The compile error; empty reason when valid.
    const ExpressionError &error() const;
    const QString &text() const;

    // Evaluates with `records` in the slots of ExpressionNames::bindTable.
    // Not ok when the expression is not valid, a table's record is missing
    // or of another layout, or arithmetic fails (division by zero, overflow).
    ExpressionResult evaluate(std::span<const Record *const> records = {}) const;
    ExpressionResult evaluate(const Record &record) const;

    // True when the expression evaluates to a true value. An expression that
    // is not valid or fails matches nothing: false, with the error in *error
    // when given.
    bool matches(std::span<const Record *const> records, ExpressionError *error = nullptr) const;
    bool matches(const Record &record, ExpressionError *error = nullptr) const;

private:
    std::shared_ptr<const expression_detail::Program> m_program;
    mutable std::vector<QString> m_scratch;
};

// The runtime's one-shot evaluation: compiles and evaluates `text` once.
RUNTIME_EXPORT ExpressionResult Evaluate(QStringView text, const ExpressionNames &names,
                                         std::span<const Record *const> records = {});

// `value` as a text constant of an expression: in single quotes, each quote
// inside doubled, so that the value can neither end the constant early nor
// change the expression around it. "O'Brien" -> "'O''Brien'".
RUNTIME_EXPORT QString quotedText(QStringView value);

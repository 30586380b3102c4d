#pragma once

// The compiled form of an expression, shared by the parser that builds it and
// the evaluator that runs it. Not part of the public interface.

#include "expression.h"

#include <QString>
#include <vector>

namespace expression_detail {

enum class Op : quint8 {
    Number,   // constant number: `number`
    Text,     // constant text: texts[a]
    Field,    // field b of table binding a; `fieldType`, `number.places()` for DECIMAL
    Memo,     // memo of table binding a
    Bound,    // host value a
    Negate,   // -a
    Not,      // NOT a
    And,      // a AND b (b only when a is true)
    Or,       // a OR b (b only when a is false)
    Compare,  // a <cmp> b
    Add,      // a + b
    Subtract, // a - b
    Multiply, // a * b
    Divide,   // a / b
    Concat,   // a & b
    Upper,    // UPPER(a)
    Sub,      // SUB(a, b, c)
    InString, // INSTRING(a, b, c, d)
    Abs,      // ABS(a)
    Clip,     // CLIP(a)
    Len,      // LEN(a)
};

enum class Cmp : quint8 { Eq, Ne, Lt, Gt, Le, Ge };

struct Node
{
    Op op = Op::Number;
    Cmp cmp = Cmp::Eq;
    FieldType fieldType = FieldType::String;
    int a = -1, b = -1, c = -1, d = -1; // children (node indexes) or operands, by op
    int slot = -1;                      // first scratch buffer of the node
    int position = 0;                   // offset in the text, for run-time errors
    Decimal number;
};

struct Program
{
    QString text;
    ExpressionError error; // reason empty when compiled
    std::vector<Node> nodes;
    int root = -1;
    std::vector<QString> texts; // text constants
    std::vector<ExpressionNames::Table> tables;
    std::vector<ExpressionNames::Getter> getters;
    int scratchCount = 0; // text buffers an evaluation needs

    bool valid() const { return root >= 0; }
};

// Builds the program of `text` (parser).
std::shared_ptr<Program> compileProgram(QStringView text, const ExpressionNames &names);

} // namespace expression_detail

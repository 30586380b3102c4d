#pragma once

#include "runtime/runtime_export.h"

#include "expression.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

// A view's filter, compiled: a test per record plus the first error met, which
// is handed out once so that a view reports a broken filter once and not per
// record. A filter that cannot be compiled, and a record on which evaluation
// fails, match nothing (never "everything").
class RUNTIME_EXPORT ViewFilter
{
public:
    ViewFilter(); // no filter: every record matches

    // No filter text at all: every record matches.
    bool isEmpty() const { return m_empty; }
    // False when the text could not be compiled (then nothing matches).
    bool isValid() const { return m_empty || m_expression.isValid(); }
    const QString &text() const { return m_text; }

    // True when `record` passes. Not reentrant (see CompiledExpression).
    bool matches(const Record &record) const;
    // The test as the record store's filter hook takes it. Each predicate has
    // its own evaluation buffers (one per thread, as for matches()); all share
    // this filter's error.
    std::function<bool(const Record &)> predicate() const;

    // The first error met, compiling or on any record, handed out once:
    // later calls give nullopt.
    std::optional<ExpressionError> takeError();
    // The first error met, without taking it.
    std::optional<ExpressionError> firstError() const;

    struct Latch; // the first error, shared with every predicate

private:
    friend class FilterSet;
    QString m_text;
    bool m_empty = true;
    CompiledExpression m_expression;
    std::shared_ptr<Latch> m_latch;
};

// The named parts of a view's filter: "5 Standard" (a fixed filter),
// "3 Locator" (the type-ahead locator), "6 Query" (the user's query) and any
// other name. The view's filter is every non-blank part in parentheses, in
// name order, joined with " AND ", so that an OR inside one part never reaches
// into another.
class RUNTIME_EXPORT FilterSet
{
public:
    // Sets the part `name` (names compare exactly); a blank text removes it.
    void setFilter(const QString &name, const QString &text);
    void clearFilter(const QString &name) { m_filters.remove(name); }
    void clear() { m_filters.clear(); }
    // The text of the part `name`, blank when not set.
    QString filter(const QString &name) const { return m_filters.value(name); }
    QStringList names() const { return m_filters.keys(); }
    bool isEmpty() const { return m_filters.isEmpty(); }

    // "(part1) AND (part2)": each part trimmed, in name order; "" when none.
    QString combinedText() const;
    // Compiles the combined text against `names`.
    ViewFilter compile(const ExpressionNames &names) const;

private:
    QMap<QString, QString> m_filters;
};

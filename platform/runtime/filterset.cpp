/*
 * Builds a view's filter from named text parts and tests records with it. FilterSet joins the
 * parts into one text and compiles it into a ViewFilter; the ViewFilter and every predicate copied
 * from it share one Latch. The Latch keeps only the first error, from compiling or from any
 * record, and takeError() hands it out once.
 */
#include "filterset.h"

#include <atomic>
#include <mutex>

// The first error of a filter, shared by every copy of its predicate (which
// may run on other threads).
struct ViewFilter::Latch
{
    std::atomic<bool> has{false};
    mutable std::mutex mutex;
    ExpressionError first;
    bool taken = false;

    void record(const ExpressionError &e)
    {
        // Once an error is stored, later calls return without locking; the check is repeated under
        // the lock so that, of two threads failing together, only the first writes `first`.
        if (has.load(std::memory_order_acquire))
            return;
        std::lock_guard lock(mutex);
        if (!has.load(std::memory_order_relaxed)) {
            first = e;
            // The release store makes `first` visible before any reader that sees `has` set reads
            // it.
            has.store(true, std::memory_order_release);
        }
    }
};

ViewFilter::ViewFilter()
    : m_latch(std::make_shared<Latch>())
{ }

namespace {

// The test of one record: a failure is latched and counts as no match.
bool passes(const CompiledExpression &expression, ViewFilter::Latch &latch, const Record &record)
{
    ExpressionError error;
    if (expression.matches(record, &error))
        return true;
    // An empty reason is a plain non-match, not an error.
    if (!error.reason.isEmpty())
        latch.record(error);
    return false;
}

} // namespace

bool ViewFilter::matches(const Record &record) const { return m_empty || passes(m_expression, *m_latch, record); }

std::function<bool(const Record &)> ViewFilter::predicate() const
{
    if (m_empty)
        return [](const Record &) { return true; };
    // A copy of the expression: its own buffers, the shared program.
    return [expression = m_expression, latch = m_latch](const Record &record) {
        return passes(expression, *latch, record);
    };
}

std::optional<ExpressionError> ViewFilter::takeError()
{
    if (!m_latch->has.load(std::memory_order_acquire))
        return std::nullopt;
    std::lock_guard lock(m_latch->mutex);
    if (m_latch->taken)
        return std::nullopt;
    // After this, every later call returns nullopt, even if more errors occur.
    m_latch->taken = true;
    return m_latch->first;
}

std::optional<ExpressionError> ViewFilter::firstError() const
{
    if (!m_latch->has.load(std::memory_order_acquire))
        return std::nullopt;
    std::lock_guard lock(m_latch->mutex);
    return m_latch->first;
}

void FilterSet::setFilter(const QString &name, const QString &text)
{
    // Blank parts are dropped, so combinedText() never gives "()".
    if (text.trimmed().isEmpty())
        m_filters.remove(name);
    else
        m_filters.insert(name, text);
}

QString FilterSet::combinedText() const
{
    QString out;
    // QMap iterates in key order: parts "5 Standard"="A" and "3 Locator"="B" give "(B) AND (A)".
    for (auto it = m_filters.cbegin(); it != m_filters.cend(); ++it) {
        if (!out.isEmpty())
            out += QLatin1String(" AND ");
        out += u'(' + it.value().trimmed() + u')';
    }
    return out;
}

ViewFilter FilterSet::compile(const ExpressionNames &names) const
{
    ViewFilter f;
    f.m_text = combinedText();
    f.m_empty = f.m_text.isEmpty();
    if (!f.m_empty) {
        f.m_expression = CompiledExpression::compile(f.m_text, names);
        if (!f.m_expression.isValid())
            f.m_latch->record(f.m_expression.error());
    }
    return f;
}

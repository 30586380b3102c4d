// Evaluation of compiled expressions, and the small public value types.

#include "expressionprogram.h"
#include "upper.h"

#include <algorithm>
#include <limits>

using namespace expression_detail;

// The stored position is zero-based and shown one-based: position 4 reads "Position 5: ...".
QString ExpressionError::message() const { return QStringLiteral("Position %1: %2").arg(position + 1).arg(reason); }

namespace {

// Drops trailing blanks only; leading blanks stay, and an all-blank text gives an empty view.
QStringView clipView(QStringView s)
{
    qsizetype n = s.size();
    while (n > 0 && s[n - 1] == u' ')
        --n;
    return s.first(n);
}

// Text that Decimal::parse rejects, such as "abc" or "12,50", counts as zero instead of failing
// the evaluation.
Decimal textToNumber(QStringView text)
{
    const auto d = Decimal::parse(text);
    return d ? *d : Decimal();
}

// Text is true when anything but trailing blanks remains: "   " is false, " x" is true.
bool textIsTrue(QStringView text) { return !clipView(text).isEmpty(); }

} // namespace

// ---- ExpressionValue ----

ExpressionValue ExpressionValue::fromNumber(const Decimal &n)
{
    ExpressionValue v;
    v.m_number = n;
    return v;
}

ExpressionValue ExpressionValue::fromText(QString text)
{
    ExpressionValue v;
    v.m_isText = true;
    v.m_text = std::move(text);
    return v;
}

Decimal ExpressionValue::toNumber() const { return m_isText ? textToNumber(m_text) : m_number; }

QString ExpressionValue::toText() const { return m_isText ? m_text : m_number.toString(); }

bool ExpressionValue::isTrue() const { return m_isText ? textIsTrue(m_text) : !m_number.isZero(); }

// ---- ExpressionNames ----

int ExpressionNames::bindTable(const TableDef *def)
{
    // A null definition binds nothing and returns -1; each bound table takes the next slot, which
    // at evaluation indexes the records passed in.
    if (!def)
        return -1;
    m_tables.push_back({def, m_slots, nullptr});
    return m_slots++;
}

void ExpressionNames::bindRecord(const Record *buffer)
{
    // A table bound to a buffer gets slot -1, so record() reads that buffer rather than the
    // records passed in.
    if (buffer && buffer->def())
        m_tables.push_back({buffer->def(), -1, buffer});
}

void ExpressionNames::bindValue(const QString &name, Getter getter)
{
    // Names match without regard to case, so binding a name again replaces its getter instead of
    // adding a second entry.
    for (Value &v : m_values) {
        if (v.name.compare(name, Qt::CaseInsensitive) == 0) {
            v.getter = std::move(getter);
            return;
        }
    }
    m_values.push_back({name, std::move(getter)});
}

// ---- evaluation ----

namespace {

// A value during evaluation: texts are views into a record, a constant of the
// program or a scratch buffer, all of which outlive the evaluation.
struct Val
{
    bool isText = false;
    Decimal num;
    QStringView text;

    static Val number(const Decimal &d) { return {false, d, {}}; }
    static Val number(qint64 n) { return {false, Decimal(n, 0), {}}; }
    static Val str(QStringView s) { return {true, Decimal(), s}; }
};

// The one units value whose negation does not fit; results holding it are reported as overflow so
// a later Negate or Abs cannot meet it unchecked.
constexpr qint64 kMinUnits = std::numeric_limits<qint64>::min();

class Evaluator
{
public:
    Evaluator(const Program &p, std::span<const Record *const> records, QString *scratch)
        : m_p(p)
        , m_records(records)
        , m_scratch(scratch)
    { }

    bool failed() const { return m_failed; }
    const ExpressionError &error() const { return m_error; }

    // Evaluates recursively by node index. A node that builds text writes it to scratch slots from
    // its own n.slot, so the views its operands return stay unchanged while it reads them.
    Val eval(int index)
    {
        const Node &n = m_p.nodes[size_t(index)];
        switch (n.op) {
        case Op::Number: return Val::number(n.number);
        case Op::Text: return Val::str(m_p.texts[size_t(n.a)]);
        case Op::Field: return field(n);
        case Op::Memo: {
            const Record *r = record(n);
            if (!r)
                return Val::str({});
            // The memo is copied into the node's scratch slot so the returned view has storage
            // that outlives this call.
            m_scratch[n.slot] = r->memo();
            return Val::str(m_scratch[n.slot]);
        }
        case Op::Bound: {
            // The getter runs on every evaluation; a number passes through as a number, a text is
            // kept in scratch and clipped of trailing blanks.
            const ExpressionValue v = m_p.getters[size_t(n.a)]();
            if (!v.isText())
                return Val::number(v.toNumber());
            m_scratch[n.slot] = v.toText();
            return Val::str(clipView(m_scratch[n.slot]));
        }
        case Op::Negate:
        case Op::Abs: {
            const Decimal d = toNumber(eval(n.a));
            if (d.units() == kMinUnits) // the one value without a negative
                return overflow(n);
            return Val::number(n.op == Op::Abs ? d.abs() : d.negated());
        }
        // Logical results are 1 or 0; And and Or use C++ short-circuiting, so the right side is
        // not evaluated, and cannot fail, when the left side decides.
        case Op::Not: return Val::number(isTrue(eval(n.a)) ? 0 : 1);
        case Op::And: return Val::number(isTrue(eval(n.a)) && isTrue(eval(n.b)) ? 1 : 0);
        case Op::Or: return Val::number(isTrue(eval(n.a)) || isTrue(eval(n.b)) ? 1 : 0);
        case Op::Compare: return Val::number(compare(n) ? 1 : 0);
        case Op::Add:
        case Op::Subtract:
        case Op::Multiply:
        case Op::Divide: return arithmetic(n);
        case Op::Concat: {
            const Val a = eval(n.a);
            const Val b = eval(n.b);
            // Numeric operands become text in their own slots, n.slot + 1 and n.slot + 2, so
            // neither overwrites the other or the result in n.slot.
            const QStringView ta = textOf(a, n.slot + 1);
            const QStringView tb = textOf(b, n.slot + 2);
            QString &out = m_scratch[n.slot];
            out.resize(0);
            out.append(ta).append(tb);
            return Val::str(out);
        }
        case Op::Upper: {
            const QStringView t = textOf(eval(n.a), n.slot + 1);
            runtimeUpperInto(t, m_scratch[n.slot]);
            return Val::str(m_scratch[n.slot]);
        }
        case Op::Sub: return sub(n);
        case Op::InString: return inString(n);
        case Op::Clip: return Val::str(clipView(textOf(eval(n.a), n.slot)));
        case Op::Len: return Val::number(qint64(textOf(eval(n.a), n.slot).size()));
        }
        // Reached only for an op the switch does not list; the value is zero.
        return Val::number(0);
    }

    static bool isTrue(const Val &v) { return v.isText ? textIsTrue(v.text) : !v.num.isZero(); }

private:
    // Only the first failure is kept; evaluation goes on with zero as the value, and callers check
    // failed() afterwards.
    Val fail(const Node &n, QString reason)
    {
        if (!m_failed) {
            m_failed = true;
            m_error = {n.position, std::move(reason)};
        }
        return Val::number(0);
    }
    Val overflow(const Node &n) { return fail(n, QStringLiteral("Number too large")); }

    static Decimal toNumber(const Val &v) { return v.isText ? textToNumber(v.text) : v.num; }

    QStringView textOf(const Val &v, int slot)
    {
        if (v.isText)
            return v.text;
        m_scratch[slot] = v.num.toString();
        return m_scratch[slot];
    }

    // Clamping to plus or minus one billion keeps start and length arithmetic in Sub and InString
    // from overflowing: 1e12 becomes 1000000000.
    static int toInt(const Val &v)
    {
        const qint64 i = toNumber(v).toInteger();
        return int(std::clamp<qint64>(i, -1000000000, 1000000000));
    }

    // The record that the node's table reads, checked against the layout the
    // expression was compiled for; null (and the evaluation failed) when
    // there is none.
    const Record *record(const Node &n)
    {
        const ExpressionNames::Table &t = m_p.tables[size_t(n.a)];
        const Record *r = t.buffer;
        // A bound buffer wins; otherwise the record comes from the table's slot, when the caller
        // passed that many records.
        if (!r && t.slot >= 0 && size_t(t.slot) < m_records.size())
            r = m_records[size_t(t.slot)];
        const TableDef *def = r ? r->def() : nullptr;
        bool ok = def == t.def;
        if (!ok && def && def->prefix.compare(t.def->prefix, Qt::CaseInsensitive) == 0) {
            // The same table declared elsewhere will do, read by the layout
            // the expression was compiled for.
            if (n.op == Op::Memo) {
                ok = def->hasMemo();
            } else if (n.b < def->fields.size()) {
                const FieldDef &f = def->fields.at(n.b);
                ok = f.type == n.fieldType && f.places == t.def->fields.at(n.b).places
                     && f.name.compare(t.def->fields.at(n.b).name, Qt::CaseInsensitive) == 0;
            }
        }
        if (!ok) {
            fail(n, QStringLiteral("No %1 record to read").arg(t.def->prefix));
            return nullptr;
        }
        return r;
    }

    Val field(const Node &n)
    {
        const Record *r = record(n);
        // The failure is already recorded; an empty text or zero lets evaluation finish.
        if (!r)
            return n.fieldType == FieldType::String ? Val::str({}) : Val::number(0);
        switch (n.fieldType) {
        case FieldType::String: return Val::str(clipView(r->rawString(n.b)));
        // The stored integer is taken as units at the places compiled into the node: 12345 with 2
        // places reads as 123.45.
        case FieldType::Decimal: return Val::number(Decimal(r->number(n.b), n.number.places()));
        default: return Val::number(r->number(n.b));
        }
    }

    bool compare(const Node &n)
    {
        const Val a = eval(n.a);
        const Val b = eval(n.b);
        int c;
        // Only two texts compare as text; a text against a number compares as numbers, so 'abc' =
        // 0 is true.
        if (a.isText && b.isText) {
            const QStringView x = clipView(a.text);
            const QStringView y = clipView(b.text);
            if (n.cmp == Cmp::Eq || n.cmp == Cmp::Ne)
                return (x == y) == (n.cmp == Cmp::Eq);
            // By code point, the order of the browses' keys.
            c = runtimeCompareCodePoints(x, y);
        } else {
            // Decimal::compare ignores places, so 1.50 equals 1.5.
            c = toNumber(a).compare(toNumber(b));
        }
        switch (n.cmp) {
        case Cmp::Eq: return c == 0;
        case Cmp::Ne: return c != 0;
        case Cmp::Lt: return c < 0;
        case Cmp::Gt: return c > 0;
        case Cmp::Le: return c <= 0;
        case Cmp::Ge: return c >= 0;
        }
        return false;
    }

    Val arithmetic(const Node &n)
    {
        const Decimal a = toNumber(eval(n.a));
        const Decimal b = toNumber(eval(n.b));
        std::optional<Decimal> r;
        switch (n.op) {
        case Op::Add: r = a.plus(b); break;
        case Op::Subtract: r = a.minus(b); break;
        case Op::Multiply: r = a.times(b); break;
        case Op::Divide: {
            if (b.isZero())
                return fail(n, QStringLiteral("Division by zero"));
            // The quotient is tried at up to six more places than the larger operand has, capped
            // at 18, then at fewer places until it fits; 1 / 3 gives 0.333333.
            const int keep = std::max(a.places(), b.places());
            // Trace of 10 / 4: keep is 0, so the first try is 6 places, giving 2.500000; the loop
            // below strips zeros to units 25 at 1 place, 2.5.
            for (int places = std::min(Decimal::MaxDigits, keep + 6); places >= 0 && !r; --places)
                r = a.dividedBy(b, places);
            // 10 / 4 is 2.5, not 2.500000: only the places the quotient needs.
            while (r && r->places() > keep && r->units() % 10 == 0)
                r = Decimal(r->units() / 10, r->places() - 1);
            break;
        }
        default: break;
        }
        // A result of kMinUnits is treated like any other overflow.
        if (!r || r->units() == kMinUnits)
            return overflow(n);
        return Val::number(*r);
    }

    // Start is one-based and the slice is clamped to the text: "Hello" from 2 for 3 is "ell", from
    // 0 for 3 is "He", and a length of zero or less gives an empty text.
    Val sub(const Node &n)
    {
        const QStringView s = textOf(eval(n.a), n.slot);
        const qint64 start = toInt(eval(n.b));
        const qint64 length = toInt(eval(n.c));
        const qint64 from = std::max<qint64>(start - 1, 0);
        const qint64 to = std::min<qint64>(start - 1 + length, s.size());
        if (to <= from)
            return Val::str(s.first(0));
        return Val::str(s.sliced(from, to - from));
    }

    // Returns a one-based position, or 0 when not found or the needle is empty. With a step above
    // 1 only offsets start-1, start-1+step, ... are tried, and the result counts steps: "cd" in
    // "abcdef" with step 2 and start 1 matches at offset 2 and gives 2.
    Val inString(const Node &n)
    {
        const QStringView needle = textOf(eval(n.a), n.slot);
        const QStringView text = textOf(eval(n.b), n.slot + 1);
        const qint64 step = std::max(toInt(eval(n.c)), 1);
        const qint64 start = std::max(toInt(eval(n.d)), 1);
        if (needle.isEmpty())
            return Val::number(0);
        if (step == 1) {
            const qsizetype at = text.indexOf(needle, start - 1);
            return Val::number(at < 0 ? 0 : qint64(at) + 1);
        }
        for (qint64 at = start - 1; at + needle.size() <= text.size(); at += step)
            if (text.sliced(at, needle.size()) == needle)
                return Val::number(at / step + 1);
        return Val::number(0);
    }

    const Program &m_p;
    std::span<const Record *const> m_records;
    QString *m_scratch;
    bool m_failed = false;
    ExpressionError m_error;
};

// One shared program whose error is "Empty expression", so a default-constructed expression is
// invalid and evaluates to that error.
const std::shared_ptr<const Program> &emptyProgram()
{
    static const std::shared_ptr<const Program> p = [] {
        auto e = std::make_shared<Program>();
        e->error = {0, QStringLiteral("Empty expression")};
        return std::shared_ptr<const Program>(e);
    }();
    return p;
}

} // namespace

// ---- CompiledExpression ----

CompiledExpression::CompiledExpression()
    : m_program(emptyProgram())
{ }

// The scratch buffers are sized from the program's count before any evaluation indexes them.
CompiledExpression CompiledExpression::compile(QStringView text, const ExpressionNames &names)
{
    CompiledExpression e;
    e.m_program = compileProgram(text, names);
    e.m_scratch.resize(size_t(e.m_program->scratchCount));
    return e;
}

bool CompiledExpression::isValid() const { return m_program->valid(); }

const ExpressionError &CompiledExpression::error() const { return m_program->error; }

const QString &CompiledExpression::text() const { return m_program->text; }

// An invalid program gives back its compile error without evaluating. Each call makes a new
// Evaluator but reuses this expression's scratch buffers.
ExpressionResult CompiledExpression::evaluate(std::span<const Record *const> records) const
{
    ExpressionResult result;
    if (!isValid()) {
        result.error = m_program->error;
        return result;
    }
    Evaluator ev(*m_program, records, m_scratch.data());
    const Val v = ev.eval(m_program->root);
    if (ev.failed()) {
        result.error = ev.error();
        return result;
    }
    result.ok = true;
    // The view may point into scratch or a record, so the text is copied into an owned QString
    // before it is returned.
    result.value = v.isText ? ExpressionValue::fromText(v.text.toString()) : ExpressionValue::fromNumber(v.num);
    return result;
}

ExpressionResult CompiledExpression::evaluate(const Record &record) const
{
    // The single record goes to slot 0, the slot the first bound table takes.
    const Record *one[] = {&record};
    return evaluate(std::span<const Record *const>(one));
}

bool CompiledExpression::matches(std::span<const Record *const> records, ExpressionError *error) const
{
    if (!isValid()) {
        if (error)
            *error = m_program->error;
        return false;
    }
    Evaluator ev(*m_program, records, m_scratch.data());
    // Any evaluation failure makes the result false, with the error passed out when a pointer is
    // given.
    const bool yes = Evaluator::isTrue(ev.eval(m_program->root));
    if (ev.failed()) {
        if (error)
            *error = ev.error();
        return false;
    }
    return yes;
}

bool CompiledExpression::matches(const Record &record, ExpressionError *error) const
{
    const Record *one[] = {&record};
    return matches(std::span<const Record *const>(one), error);
}

// Compiles the text anew on every call.
ExpressionResult Evaluate(QStringView text, const ExpressionNames &names, std::span<const Record *const> records)
{
    return CompiledExpression::compile(text, names).evaluate(records);
}

// Wraps the text in single quotes and doubles each quote inside: it's becomes 'it''s'.
QString quotedText(QStringView value)
{
    QString out;
    out.reserve(value.size() + 2);
    out += u'\'';
    for (QChar c : value) {
        out += c;
        if (c == u'\'')
            out += u'\'';
    }
    out += u'\'';
    return out;
}

/*
 * Turns query conditions into rows of the condition list and into the text of a filter expression.
 * StoreConditionRow builds a row from the wizard's inputs and either appends it or replaces a
 * given row. RestoreConditionRow rebuilds a row from a stored condition, and conditionOfRow maps a
 * row back to its stored form. Rows name fields by their position in the fields queue, while
 * stored conditions use field pointers; lookups in the queue translate between the two.
 * queryExpressionText joins the rows' comparisons with their conjunctions, and
 * BuildQueryExpression and JoinQueries check the result against a size limit before writing it
 * out.
 */
#include "conditionrows.h"

#include "displaytexts.h"
#include "fieldsqueue.h"
#include "queryui.h"
#include "runtime/expression.h" // quotedText
#include "runtime/picture.h"
#include "runtime/record.h" // clipped
#include "runtime/textwidth.h"
#include "runtime/upper.h"

namespace {

constexpr int DescWidth = 60;
// Shown in place of a field description when a stored pointer no longer finds a field in the
// queue.
const QString Unknown = QStringLiteral("?????");

QString joined(const QString &a, const QString &b) { return a + u' ' + b; }

// `value` in its stored form shown with `picture`.
QString pictureText(const QString &value, const QString &picture)
{
    // A picture that does not parse leaves the value as it is stored.
    const std::optional<Picture> p = Picture::parse(picture);
    return p ? p->format(QStringView(value)) : value;
}

// The description of a constant value: a date in the field's own picture, a
// time in the short time picture, anything else as it is.
QString constantDescription(const QString &head, const QString &value, const QString &picture)
{
    // The second character of the picture picks the kind, so "@D6" is a date and "@T1" a time; a
    // picture shorter than two characters is neither. A time is always shown with "@T3", whatever
    // the field's own time picture.
    const QChar kind = picture.size() > 1 ? picture.at(1).toUpper() : QChar();
    if (kind == u'D')
        return joined(head, pictureText(value, picture));
    if (kind == u'T')
        return joined(head, pictureText(value, QStringLiteral("@T3")));
    return joined(head, value);
}

void finishRow(ConditionRow &row)
{
    // Both texts are cut to a fixed size, so a long entry is kept shortened in the row.
    row.DESC = cutToWidth(row.DESC, DescWidth).toString();
    row.VALUE = cutToWidth(row.VALUE, ConditionValueChars).toString();
}

const KVQW_FIELDSQUEUE_ENTRY *entryAt(const KVQW_FIELDSQUEUE &fields, int position)
{
    // Positions start at 1. A position of 0 or less, or one past the end of the queue, gives null.
    return position >= 1 && position <= fields.size() ? &fields[position - 1] : nullptr;
}

} // namespace

int StoreConditionRow(const KVQW_FIELDSQUEUE &fields, QueryInputs &QUERY, int fieldPosition, int otherPosition,
                      int rowMode, ConditionRows &rows, int changedRow)
{
    const KVQW_FIELDSQUEUE_ENTRY *field = entryAt(fields, fieldPosition);
    // Returns -1 without touching rows when the field position is not in the queue, or when a
    // change names a row that does not exist.
    if (!field || (rowMode == RowMode::Change && (changedRow < 0 || changedRow >= rows.size())))
        return -1;
    const KVQW_FIELDSQUEUE_ENTRY *other = nullptr;
    if (QUERY.COMPARETO == CompareTo::OtherField) {
        other = entryAt(fields, otherPosition);
        if (!other)
            return -1;
    }
    // For a field with control 2, any comparison other than a constant becomes Equal. A constant
    // comparison takes its operator from QUERY.CHECK further down instead.
    if (field->QWFLDCONTROL == 2 && QUERY.COMPARETO != CompareTo::Constant)
        QUERY.OPCODE = OpCode::Equal;

    ConditionRow row;
    row.FLDQPOINTER = fieldPosition;
    row.OPCODE = QUERY.OPCODE;
    row.FIELDNAME = field->QWFLDNAME;
    row.MATCHTYPE = QUERY.MATCHTYPE;
    row.DATATYPE = field->QWFLDDATATYPE;
    const QString D = clipped(field->QWFLDDESC);

    if (other) {
        row.DESC = joined(joined(D, operatorName(row.OPCODE)), clipped(other->QWFLDDESC));
        row.VALUE = other->QWFLDNAME;
        row.CMPFLDQPOINTER = otherPosition;
    } else if (QUERY.COMPARETO == CompareTo::Expression) {
        row.VALUE = QUERY.ENTRY;
        row.DESC = joined(joined(D, operatorName(row.OPCODE)), row.VALUE);
        row.EXPRESSION = 1;
    } else if (field->QWFLDCONTROL == 2) {
        // Here the operator comes from the check state, not from QUERY.OPCODE, and the value holds
        // that state as a number.
        row.OPCODE = QUERY.CHECK ? OpCode::Checked : OpCode::NotChecked;
        row.VALUE = QString::number(QUERY.CHECK);
        row.DESC = joined(D, operatorName(row.OPCODE));
    } else {
        // A field with control 3 takes its value from the choice; any other field takes the typed
        // entry.
        row.VALUE = field->QWFLDCONTROL == 3 ? QUERY.CHOICE : QUERY.ENTRY;
        row.DESC = constantDescription(joined(D, operatorName(row.OPCODE)), row.VALUE, field->QWFLDPICTURE);
    }
    finishRow(row);

    // A changed row keeps the conjunction of the row it replaces, so the links between rows stay
    // as they were.
    if (rowMode == RowMode::Change) {
        row.CONJUNCTION = rows[changedRow].CONJUNCTION;
        rows[changedRow] = row;
        return changedRow;
    }
    rows.append(row);
    return int(rows.size() - 1);
}

void RestoreConditionRow(const StoredCondition &condition, const KVQW_FIELDSQUEUE &fields, ConditionRows &rows)
{
    static const KVQW_FIELDSQUEUE_ENTRY blank;
    const KVQW_FIELDSQUEUE_ENTRY *found
        = condition.FIELDPOINTER > 0 ? findByFieldPointer(fields, condition.FIELDPOINTER) : nullptr;
    const KVQW_FIELDSQUEUE_ENTRY &field = found ? *found : blank;

    ConditionRow row;
    row.FLDQPOINTER = found ? found->QWFLDQPOINTER : -1;
    row.OPCODE = condition.OPCODE;
    // For a control 2 field the operator follows the stored value: "0" (after clipping) gives
    // NotChecked, and anything else gives Checked.
    if (field.QWFLDCONTROL == 2)
        row.OPCODE = clipped(condition.VALUE) == u"0" ? OpCode::NotChecked : OpCode::Checked;
    row.CONJUNCTION = condition.CONJUNCTION;
    row.VALUE = condition.VALUE;
    row.EXPRESSION = condition.EXPRESSION;
    row.MATCHTYPE = condition.MATCHTYPE;
    row.FIELDNAME = field.QWFLDNAME;
    row.DATATYPE = field.QWFLDDATATYPE;
    const QString head = joined(found ? clipped(field.QWFLDDESC) : Unknown, operatorName(row.OPCODE));

    if (condition.CMPPOINTER != 0) {
        const KVQW_FIELDSQUEUE_ENTRY *other
            = condition.CMPPOINTER > 0 ? findByFieldPointer(fields, condition.CMPPOINTER) : nullptr;
        row.CMPFLDQPOINTER = other ? other->QWFLDQPOINTER : -1;
        row.DESC = joined(head, other ? clipped(other->QWFLDDESC) : Unknown);
    } else if (row.EXPRESSION) {
        row.DESC = joined(head, row.VALUE);
    } else if (row.OPCODE == OpCode::Checked || row.OPCODE == OpCode::NotChecked) {
        row.DESC = head;
    } else {
        row.DESC = constantDescription(head, row.VALUE, field.QWFLDPICTURE);
    }
    finishRow(row);
    rows.append(row);
}

StoredCondition conditionOfRow(const ConditionRow &row, const KVQW_FIELDSQUEUE &fields, qint32 queryNo)
{
    // Maps a queue position to the field pointer that is stored; a position not found in the queue
    // is stored as 0.
    auto storedPointer = [&](qint32 queuePointer) -> qint32 {
        const KVQW_FIELDSQUEUE_ENTRY *e = findByQueuePointer(fields, queuePointer);
        return e ? e->QWFLDFIELDPOINTER : 0;
    };
    StoredCondition c;
    c.QUERYNO = queryNo;
    c.FIELDPOINTER = storedPointer(row.FLDQPOINTER);
    c.CMPPOINTER = row.CMPFLDQPOINTER != 0 ? storedPointer(row.CMPFLDQPOINTER) : 0;
    c.CONJUNCTION = row.CONJUNCTION;
    c.VALUE = row.VALUE;
    c.MATCHTYPE = row.MATCHTYPE;
    c.OPCODE = row.OPCODE;
    c.EXPRESSION = row.EXPRESSION;
    return c;
}

// ---------------------------------------------------------------------------
// The filter expression

namespace {

QString comparisonOperator(int code)
{
    switch (code) {
    // Checked and NotChecked are both tested against 0 in rowExpression, so Checked means "not
    // equal to 0". Begins-with compares a substring with "=". An unknown code gives an empty
    // operator.
    case OpCode::Equal:
    case OpCode::NotChecked:
    case OpCode::BeginsWith: return QStringLiteral("=");
    case OpCode::NotEqual:
    case OpCode::Checked:
    case OpCode::NotBeginsWith: return QStringLiteral("<>");
    case OpCode::Greater: return QStringLiteral(">");
    case OpCode::Less: return QStringLiteral("<");
    case OpCode::GreaterOrEqual: return QStringLiteral("=>");
    case OpCode::LessOrEqual: return QStringLiteral("<=");
    default: return QString();
    }
}

// The comparison of one row, without its conjunction.
QString rowExpression(const ConditionRow &row)
{
    QString F = clipped(row.FIELDNAME);
    QString V = clipped(row.VALUE);
    const QString L = comparisonOperator(row.OPCODE);
    // Another field or an expression is a value known only when the record is
    // tested: its name or text says nothing about its length.
    const bool valueIsExpression = row.CMPFLDQPOINTER != 0 || row.EXPRESSION;

    // Compares only the first n characters of the field. A constant "Sm" gives SUB(NAME,1,2). For
    // another field or an expression, the length is taken with LEN(CLIP(...)) when the record is
    // tested.
    if (row.OPCODE == OpCode::BeginsWith || row.OPCODE == OpCode::NotBeginsWith) {
        const QString n = valueIsExpression ? QStringLiteral("LEN(CLIP(%1))").arg(V) : QString::number(V.size());
        F = QStringLiteral("SUB(%1,1,%2)").arg(F, n);
    }
    if (row.OPCODE == OpCode::Checked || row.OPCODE == OpCode::NotChecked)
        return F + u' ' + L + QStringLiteral(" 0");

    // Data type 2 is neither quoted nor uppercased. With MATCHTYPE set, the field is wrapped in
    // ABS, and so is another field being compared; a constant or expression is not.
    if (row.DATATYPE == 2) {
        if (row.MATCHTYPE) {
            F = QStringLiteral("ABS(%1)").arg(F);
            if (row.CMPFLDQPOINTER != 0)
                V = QStringLiteral("ABS(%1)").arg(V);
        }
        return F + u' ' + L + u' ' + V;
    }

    // MATCHTYPE 0 compares without regard to case. The field is wrapped in UPPER, another field is
    // wrapped the same way, and any other value is uppercased here by runtimeUpper.
    if (row.MATCHTYPE == 0) {
        F = QStringLiteral("UPPER(%1)").arg(F);
        V = row.CMPFLDQPOINTER != 0 ? QStringLiteral("UPPER(%1)").arg(V) : runtimeUpper(V);
    }
    if (row.OPCODE == OpCode::Contains || row.OPCODE == OpCode::NotContains) {
        // INSTRING takes the value first and then the field. Contains with field NAME and constant
        // "ab", ignoring case, gives INSTRING with the quoted AB, then UPPER(NAME),1,1.
        F = QStringLiteral("INSTRING(%1,%2,1,1)").arg(valueIsExpression ? V : quotedText(V), F);
        return row.OPCODE == OpCode::NotContains ? QStringLiteral("NOT ") + F : F;
    }
    // Only other fields and expressions stay unquoted here; a constant is quoted.
    return F + u' ' + L + u' ' + (valueIsExpression ? V : quotedText(V));
}

} // namespace

QString queryExpressionText(const ConditionRows &rows)
{
    QString text;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (i > 0)
            text += u' ';
        text += rowExpression(rows[i]);
        // The last row's conjunction would join nothing.
        const QString C = clipped(rows[i].CONJUNCTION);
        // Rows "A" AND, "B" OR, "C" AND give "A AND B OR C".
        if (i + 1 < rows.size() && !C.isEmpty())
            text += u' ' + C;
    }
    return text;
}

bool queryLengthFits(qsizetype length)
{
    // A query exactly at WorkQueryLimit still fits.
    if (length <= WorkQueryLimit)
        return true;
    queryMessage(QStringLiteral("Query Too Long"),
                 QStringLiteral("The query is %1 characters long; at most %2 can be used."
                                "|Please remove or shorten some conditions.")
                     .arg(length)
                     .arg(WorkQueryLimit),
                 MessageIcon::Exclamation);
    return false;
}

bool BuildQueryExpression(const ConditionRows &rows, QString &WorkQuery)
{
    const QString text = queryExpressionText(rows);
    // When the text is too long, a message is shown and WorkQuery keeps its old text.
    if (!queryLengthFits(text.size()))
        return false;
    WorkQuery = text;
    return true;
}

bool JoinQueries(QString &query, int querySize, QString *description, int descriptionSize,
                 const QString &newDescription, const QString &newQuery, int joinMode)
{
    const QString oldQ = clipped(query);
    const QString newQ = clipped(newQuery);
    // Join mode 40 gives OR; any other mode, including 30 and 0, gives AND.
    const QString W = joinMode == 40 ? QStringLiteral("OR") : QStringLiteral("AND");
    // An empty side returns the other side unchanged and without parentheses: "" and "X" give "X",
    // while "A" and "B" with OR give "(A) OR (B)".
    auto combine = [&](const QString &a, const QString &b) {
        if (a.isEmpty() || b.isEmpty())
            return a.isEmpty() ? b : a;
        return QStringLiteral("(%1) %2 (%3)").arg(a, W, b);
    };
    const QString combined = combine(oldQ, newQ);
    // On failure, neither the query nor the description is changed.
    if (combined.size() > querySize) {
        queryMessage(QStringLiteral("Query String Too Small"),
                     QStringLiteral("The resulting query is too large. The new query cannot be "
                                    "combined with the original query."),
                     MessageIcon::Information);
        return false;
    }
    query = combined;
    if (description) {
        const QString oldD = clipped(*description);
        const QString newD = clipped(newDescription);
        *description = descriptionSize < oldD.size() + newD.size() + 5
                           ? QStringLiteral("Multiple Queries Active")
                           : cutToWidth(combine(oldD, newD), descriptionSize).toString();
    }
    return true;
}

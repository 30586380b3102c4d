/*
 * Converts a report's column list to and from its format text, in which each column is its
 * description between tildes, optionally followed by a three-character total or average mark, and
 * converts sort-order strings to and from sort expressions. formatTextItems parses the format text
 * for both the summary text and BUILDCQ, and FormatText writes the same form back.
 * SortOrderToBreaks flags the first one or two sort fields as break levels on the columns, adding
 * a column for a sort field that is not printed.
 */
#include "formattext.h"

#include "runtime/record.h"
#include "runtime/textwidth.h"

namespace ReportKit {

namespace {

// A mark follows the closing tilde directly, as in "~Amount~|+|".
constexpr QStringView TotalMark = u"|+|";
constexpr QStringView AverageMark = u"|@|";
// A sort expression is read from at most this many characters.
constexpr int SortExpressionWidth = 59;
// The "Columns Printed" summary shows this much of a description.
constexpr int SummaryDescWidth = 59;

// Stored texts compare as the runtime compares strings: trailing blanks do
// not count, case does.
bool sameText(QStringView a, QStringView b) { return clipped(a) == clipped(b); }

} // namespace

// Example: "~Name~~Amount~|+|" gives Name with no mark and Amount with Total. Text outside tilde
// pairs is ignored, as is a final unpaired tilde.
QList<FormatItem> formatTextItems(QStringView text)
{
    QList<FormatItem> items;
    qsizetype pos = 0;
    for (;;) {
        const qsizetype open = text.indexOf(u'~', pos);
        if (open < 0)
            break;
        const qsizetype close = text.indexOf(u'~', open + 1);
        if (close < 0)
            break;
        FormatItem item;
        item.description = text.mid(open + 1, close - open - 1).toString();
        // Near the end of the text fewer than three characters remain, and the comparison fails,
        // so no mark is set.
        const QStringView after = text.mid(close + 1, 3);
        if (after == TotalMark)
            item.mark = ColumnMark::Total;
        else if (after == AverageMark)
            item.mark = ColumnMark::Average;
        items.append(item);
        // A mark holds no tilde, so the scan may go on right after the closing
        // tilde whether or not the mark counted.
        pos = close + 1;
    }
    return items;
}

// Descriptions lose trailing blanks; a TOTAL other than total or average writes no mark.
QString FormatText(const RptFieldQueue &columns)
{
    QString text;
    for (const TQRPTFIELD &c : columns) {
        text += u'~' + clipped(c.DESC) + u'~';
        if (c.TOTAL == ColumnTotal)
            text += TotalMark;
        else if (c.TOTAL == ColumnAverage)
            text += AverageMark;
    }
    return text;
}

QString columnsPrintedText(QStringView formatText)
{
    QStringList parts;
    for (const FormatItem &item : formatTextItems(formatText)) {
        // Example: "~Name~~Amount~|+|" gives "Name, +Amount".
        QString part = cutToWidth(item.description, SummaryDescWidth).toString();
        if (item.mark == ColumnMark::Total)
            part.prepend(u'+');
        else if (item.mark == ColumnMark::Average)
            part.prepend(u'@');
        parts.append(part);
    }
    return parts.join(u", ");
}

SortExpression parseSortExpression(QStringView expression)
{
    SortExpression e;
    // The expression is cut to the width first and clipped afterwards.
    QString rest = clipped(cutToWidth(expression, SortExpressionWidth).toString());
    // Example: "-UPPER(Name)" gives descending, case ignored, name "Name"; "+Date" gives ascending
    // "Date".
    if (rest.startsWith(u'+') || rest.startsWith(u'-')) {
        e.descending = rest.startsWith(u'-');
        rest.remove(0, 1);
    }
    if (rest.startsWith(u"UPPER(", Qt::CaseInsensitive)) {
        e.ignoreCase = true;
        rest = rest.mid(6);
        // The last character is dropped whatever it is.
        rest.chop(1); // the closing parenthesis
    }
    e.name = rest;
    return e;
}

QList<SortExpression> sortOrderExpressions(QStringView sortOrder)
{
    QList<SortExpression> list;
    for (QStringView part : sortOrder.split(u',')) {
        // Blank parts are skipped, so "A,,B" gives two expressions.
        if (clipped(part).isEmpty())
            continue;
        list.append(parseSortExpression(part));
    }
    return list;
}

QString writeSortOrderText(const QList<SortExpression> &expressions)
{
    QStringList parts;
    for (const SortExpression &e : expressions) {
        // Ascending gets no sign, so "+Date" is written back as "Date".
        QString part = e.descending ? QStringLiteral("-") : QString();
        part += e.ignoreCase ? QStringLiteral("UPPER(") + e.name + u')' : e.name;
        parts.append(part);
    }
    return parts.join(u',');
}

void SortOrderToBreaks(const QString &sortOrder, const BreakGroup &breaks, RptFieldQueue &columns,
                       const SortFieldQueue &sortFields)
{
    // Nothing happens unless some break level is flagged; level 2 is handled only when it is
    // flagged.
    if (!breaks.anyLevelFlag())
        return;
    const QList<SortExpression> expressions = sortOrderExpressions(sortOrder);
    for (int level = 1; level <= 2 && level <= expressions.size(); ++level) {
        const QString &name = expressions[level - 1].name;
        auto column
            = std::find_if(columns.begin(), columns.end(), [&](const TQRPTFIELD &c) { return sameText(c.NAME, name); });
        if (column != columns.end()) {
            // TOTAL holds the break level here. Example: "Region,-Date" with level 2 flagged gives
            // Region, a printed column, TOTAL 1, and appends Date as a new column with TOTAL 2.
            column->TOTAL = level;
        } else {
            TQRPTFIELD breakOnly;
            breakOnly.NAME = cutToWidth(name, ReportKitWidth::Name).toString();
            for (const TQFIELD &f : sortFields) {
                // The description comes from the first sort field with that name; with none, it
                // stays blank.
                if (sameText(f.NAME, name)) {
                    breakOnly.DESC = cutToWidth(f.DESC, ReportKitWidth::Desc).toString();
                    break;
                }
            }
            breakOnly.FLDEQUATE = 0;
            breakOnly.TOTAL = level;
            columns.append(breakOnly);
        }
        if (!breaks.levelFlagged(2))
            break;
    }
}

} // namespace ReportKit

using namespace ReportKit;

// Columns are rebuilt in format-text order; a description with no available field is skipped, and
// the first matching field is used, so a repeated description gives two columns.
void BUILDCQ(const QString &formatText, const RptFieldQueue &availableFields, RptFieldQueue &columns)
{
    columns.clear();
    for (const FormatItem &item : formatTextItems(formatText)) {
        const QStringView desc = cutToWidth(item.description, ReportKitWidth::Desc);
        auto field = std::find_if(availableFields.begin(), availableFields.end(),
                                  [&](const TQRPTFIELD &f) { return sameText(f.DESC, desc); });
        if (field == availableFields.end())
            continue;
        TQRPTFIELD column;
        column.DESC = field->DESC;
        column.FLDEQUATE = field->FLDEQUATE;
        column.NAME = field->NAME;
        column.TOTAL = field->TOTAL;
        // A mark applies only to a field whose TOTAL is non-zero; otherwise the field's own TOTAL
        // is kept.
        if (field->TOTAL != 0 && item.mark == ColumnMark::Total)
            column.TOTAL = ColumnTotal;
        else if (field->TOTAL != 0 && item.mark == ColumnMark::Average)
            column.TOTAL = ColumnAverage;
        columns.append(column);
    }
}

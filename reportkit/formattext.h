#pragma once

// Column lists ("FormatText") and sort orders ("SortOrderText") as a stored
// definition keeps them, and the operations that turn them into queue
// contents.
//
// A column list names the columns in print order, each as "~", the column's
// description, "~", followed directly by "|+|" for a total or "|@|" for an
// average: "~Description~~Price 1~|+|~Cost~|@|". Readers take any text in
// which descriptions stand between pairs of tildes (a list box's column format
// reads the same way); characters outside tilde pairs are ignored, except the
// three right after a closing tilde.
//
// A sort order is expressions separated by single commas, most significant
// first; each is an optional sign ("-" descending, "+" or none ascending)
// followed by a field name or by "UPPER(" name ")" for a text field sorted
// without regard to case: "-UPPER(PRO:Description),PRO:Price".

#include "reportkit.h"

#include <QStringView>

namespace ReportKit {

// The mark that may follow a description's closing tilde.
enum class ColumnMark { None, Total, Average };

struct FormatItem
{
    QString description; // the whole text between the tildes
    ColumnMark mark = ColumnMark::None;
};

// Every tilde-delimited description of `text`, in order, with the mark that
// follows its closing tilde. An unpaired last tilde ends the list.
QList<FormatItem> formatTextItems(QStringView text);

// The column list of `columns`: "~" DESC (trailing blanks removed) "~", then
// "|+|" for ColumnTotal or "|@|" for ColumnAverage. Break levels and
// ColumnNumericNoTotal are not written (they are recomputed from the sort order).
QString FormatText(const RptFieldQueue &columns);

// The "Columns Printed" summary of a column list: each description (cut to 59
// characters), "+" before a totalled and "@" before an averaged one, joined
// by ", ". Blank when there are none.
QString columnsPrintedText(QStringView formatText);

// One parsed sort expression.
struct SortExpression
{
    QString name; // the field name
    bool descending = false;
    bool ignoreCase = false; // written as "UPPER(" name ")"
    friend bool operator==(const SortExpression &, const SortExpression &) = default;
};

// Parses one expression: at most its first 59 characters (trailing blanks
// removed); a leading "+" or "-" is dropped ("-" = descending); when the rest
// begins with "UPPER(", those 6 characters and the last character go. What
// remains is the field name.
SortExpression parseSortExpression(QStringView expression);

// Every expression of a sort order text, most significant first. Blank
// expressions (a blank text, a doubled or trailing comma) are left out.
QList<SortExpression> sortOrderExpressions(QStringView sortOrder);

// Writes a sort order text: expressions joined by commas, "-" before a
// descending one (ascending ones carry no sign), "UPPER(" name ")" where
// ignoreCase is set.
QString writeSortOrderText(const QList<SortExpression> &expressions);

// Marks the first one or two sort fields of `sortOrder` as break fields of
// `columns`. Does nothing unless one of the eight level flags of `breaks` is
// set. Level 1 is the first expression; level 2 the second, when there is one
// and a level-2 flag is set. A column whose NAME is the sort field (the first
// such column) gets TOTAL = the level, replacing a total or average; a sort
// field that is no column is appended as a break-only column (FLDEQUATE 0,
// DESC from `sortFields`, blank when the field is not there).
void SortOrderToBreaks(const QString &sortOrder, const BreakGroup &breaks, RptFieldQueue &columns,
                       const SortFieldQueue &sortFields);

} // namespace ReportKit

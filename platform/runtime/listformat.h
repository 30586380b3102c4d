#pragma once

#include "runtime/runtime_export.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// The list-format string of a list box or a report's column list: one entry
// per column, written one after another with nothing between them, e.g.
//
//   10L(2)I@s120@144L(2)|M~Description~@s35@44D(12)|M~Price~L(2)@n11.2B@
//
// A column is written as
//
//   ["["...] width alignment[(indent)] modifiers [~header~[alignment[(indent)]]]
//   [@picture@] modifiers ["]" group-modifiers [~group header~...] ...]
//
//   width       in dialog units
//   alignment   L left, R right, C centred, D decimal; the indent in parentheses
//               (for D the offset from the right)
//   modifiers   "|" a line at the right border, "M" resizable, "I" icon,
//               "J" transparent icon, "F" fixed, "_" underline, "*" colours,
//               "/" the next column on a new line, "?" locator column,
//               "#n#" the queue field that the column shows, and any letter with
//               a parenthesised argument ("S(50)" scroll bar, "Z(2)" style)
//   header      the heading between tildes, with its own alignment and indent
//   picture     the display picture between "@"s (see picture.h)
//   "[" "]"     a group of columns; modifiers and a header after "]" belong to
//               the group
//
// parse() followed by toString() gives back the text byte for byte; the
// numbers ("010L", "(007)") and modifiers are kept as written, in their
// order, so that only what a caller changes (a width, a header) changes in
// the text.
struct ListHeader
{
    QString text;
    QChar alignment; // null when none is written
    std::optional<int> indent;
    QString indentWritten; // the indent's digits as written ("007")
};

struct ListGroupEnd
{
    QStringList modifiers;
    std::optional<ListHeader> header;
};

struct RUNTIME_EXPORT ListColumn
{
    int groupsOpened = 0;   // "[" written before this column
    int width = 0;          // dialog units
    QString widthWritten;   // the width's digits as written ("010")
    QChar alignment = u'L'; // as written: L, R, C or D
    std::optional<int> indent;
    QString indentWritten;
    QStringList modifiers; // before the header, as written: "|", "M", "S(50)", "#1#"
    std::optional<ListHeader> header;
    QString picture;                  // with its leading "@" ("@s35"); empty when none
    QStringList trailing;             // modifiers after the picture
    QList<ListGroupEnd> groupsClosed; // "]" written after this column

    // True when the modifier ("|", "M", "I", "S" for "S(50)", ...) is written
    // before or after the picture; letters compare without regard to case.
    bool has(QStringView modifier) const;
    bool rightBorder() const { return has(u"|"); }
    bool resizable() const { return has(u"M"); }
    bool icon() const { return has(u"I") || has(u"J"); }
    bool fixed() const { return has(u"F"); }
    bool underline() const { return has(u"_"); }
    bool colours() const { return has(u"*"); }
    bool newLineAfter() const { return has(u"/"); }
    bool locator() const { return has(u"?"); }
    // The "#n#" field number; 0 when none is written.
    int fieldNumber() const;
    QString headerText() const { return header ? header->text : QString(); }
};

class RUNTIME_EXPORT ListFormat
{
public:
    ListFormat() = default;

    // nullopt with a reason (naming the position) in *error when the text is
    // not a list format. An empty text is a format without columns.
    [[nodiscard]] static std::optional<ListFormat> parse(QStringView format, QString *error = nullptr);

    // The text again, with whatever the caller changed.
    QString toString() const;

    const QList<ListColumn> &columns() const { return m_columns; }
    QList<ListColumn> &columns() { return m_columns; }
    qsizetype count() const { return m_columns.size(); }
    // Changes one column's width (dialog units, at least 0); false for a bad index.
    bool setWidth(qsizetype column, int width);
    // The column headings in order (empty for a column without one).
    QStringList headers() const;

private:
    QList<ListColumn> m_columns;
};

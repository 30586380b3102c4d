#include "listformat.h"

namespace {

bool isDigit(QChar c) { return c >= u'0' && c <= u'9'; }
bool isAlignment(QChar c)
{
    const QChar u = c.toUpper();
    return u == u'L' || u == u'R' || u == u'C' || u == u'D';
}

// Reads the format from left to right; the first fault stops it.
class Reader
{
public:
    explicit Reader(QStringView s)
        : m_s(s)
    { }

    bool atEnd() const { return m_pos >= m_s.size(); }
    QChar peek() const { return atEnd() ? QChar() : m_s[m_pos]; }
    bool failed() const { return !m_error.isEmpty(); }
    const QString &error() const { return m_error; }

    void fail(const QString &what)
    {
        if (m_error.isEmpty())
            m_error = QStringLiteral("%1 at position %2 of the list format.").arg(what).arg(m_pos + 1);
    }

    bool take(QChar c)
    {
        if (peek() != c)
            return false;
        ++m_pos;
        return true;
    }

    // A number with the text it was written as in *written.
    std::optional<int> number(QString *written = nullptr)
    {
        const qsizetype start = m_pos;
        bool negative = take(u'-');
        qint64 n = 0;
        const qsizetype digits = m_pos;
        while (!atEnd() && isDigit(peek())) {
            n = n * 10 + (peek().unicode() - u'0');
            if (n > 1000000) {
                fail(QStringLiteral("Number too large"));
                return std::nullopt;
            }
            ++m_pos;
        }
        if (m_pos == digits) {
            m_pos = start;
            return std::nullopt;
        }
        if (written)
            *written = m_s.mid(start, m_pos - start).toString();
        return int(negative ? -n : n);
    }

    // Text up to the next `close`, which is consumed; nullopt when it is missing.
    std::optional<QString> upTo(QChar close)
    {
        const qsizetype end = m_s.indexOf(close, m_pos);
        if (end < 0) {
            fail(QStringLiteral("Missing \"%1\"").arg(close));
            return std::nullopt;
        }
        const QString text = m_s.mid(m_pos, end - m_pos).toString();
        m_pos = end + 1;
        return text;
    }

    // "(n)" after an alignment.
    std::optional<int> indent(QString *written)
    {
        if (!take(u'('))
            return std::nullopt;
        auto n = number(written);
        if (!n || !take(u')'))
            fail(QStringLiteral("Bad indent"));
        return n;
    }

    // Modifiers up to a header, a picture, the next column or a group end.
    QStringList modifiers()
    {
        QStringList out;
        while (!atEnd() && !failed()) {
            const QChar c = peek();
            if (c == u'~' || c == u'@' || c == u'[' || c == u']' || isDigit(c))
                break;
            ++m_pos;
            QString token(c);
            if (c == u'#') {
                if (auto n = upTo(u'#'))
                    token += *n + u'#';
            } else if (c.toUpper() == u'Q' && peek() == u'\'') {
                ++m_pos;
                if (auto t = upTo(u'\''))
                    token += u'\'' + *t + u'\'';
            } else if (peek() == u'(') {
                ++m_pos;
                if (auto t = upTo(u')'))
                    token += u'(' + *t + u')';
            }
            out << token;
        }
        return out;
    }

    // "~text~" with its alignment and indent.
    std::optional<ListHeader> header()
    {
        if (!take(u'~'))
            return std::nullopt;
        ListHeader h;
        if (auto t = upTo(u'~'))
            h.text = *t;
        if (isAlignment(peek())) {
            h.alignment = peek();
            ++m_pos;
            h.indent = indent(&h.indentWritten);
        }
        return h;
    }

    std::optional<ListColumn> column()
    {
        ListColumn col;
        while (take(u'['))
            ++col.groupsOpened;
        auto width = number(&col.widthWritten);
        if (!width || *width < 0) {
            fail(QStringLiteral("Column width expected"));
            return std::nullopt;
        }
        col.width = *width;
        if (!isAlignment(peek())) {
            fail(QStringLiteral("Column alignment (L, R, C or D) expected"));
            return std::nullopt;
        }
        col.alignment = peek();
        ++m_pos;
        col.indent = indent(&col.indentWritten);
        col.modifiers = modifiers();
        col.header = header();
        if (take(u'@')) {
            if (auto p = upTo(u'@'))
                col.picture = u'@' + *p;
        }
        col.trailing = modifiers();
        if (peek() == u'~' || peek() == u'@')
            fail(QStringLiteral("Unexpected \"%1\"").arg(peek()));
        while (!failed() && take(u']')) {
            ListGroupEnd g;
            g.modifiers = modifiers();
            g.header = header();
            col.groupsClosed << g;
        }
        if (failed())
            return std::nullopt;
        return col;
    }

private:
    QStringView m_s;
    qsizetype m_pos = 0;
    QString m_error;
};

// `value` as it was written when that text still reads as it.
QString numberText(int value, const QString &written)
{
    bool ok = false;
    return !written.isEmpty() && written.toInt(&ok) == value && ok ? written : QString::number(value);
}

void writeIndent(QString &out, const std::optional<int> &indent, const QString &written)
{
    if (indent)
        out += u'(' + numberText(*indent, written) + u')';
}

void writeHeader(QString &out, const std::optional<ListHeader> &h)
{
    if (!h)
        return;
    out += u'~' + h->text + u'~';
    if (!h->alignment.isNull()) {
        out += h->alignment;
        writeIndent(out, h->indent, h->indentWritten);
    }
}

bool sameModifier(const QString &token, QStringView modifier)
{
    if (token.compare(modifier, Qt::CaseInsensitive) == 0)
        return true;
    // "S" names "S(50)"; "#" names "#1#".
    return token.size() > modifier.size() && token.startsWith(modifier, Qt::CaseInsensitive)
           && (token[modifier.size()] == u'(' || modifier == u"#");
}

} // namespace

bool ListColumn::has(QStringView modifier) const
{
    for (const QStringList *list : {&modifiers, &trailing})
        for (const QString &t : *list)
            if (sameModifier(t, modifier))
                return true;
    return false;
}

int ListColumn::fieldNumber() const
{
    for (const QStringList *list : {&modifiers, &trailing})
        for (const QString &t : *list)
            if (t.size() > 2 && t.startsWith(u'#'))
                return t.mid(1, t.size() - 2).toInt();
    return 0;
}

std::optional<ListFormat> ListFormat::parse(QStringView format, QString *error)
{
    ListFormat f;
    Reader r(format);
    int depth = 0;
    while (!r.atEnd()) {
        auto col = r.column();
        if (!col) {
            if (error)
                *error = r.error();
            return std::nullopt;
        }
        depth += col->groupsOpened - int(col->groupsClosed.size());
        if (depth < 0) {
            if (error)
                *error = QStringLiteral("A group is closed that was not opened in the list format.");
            return std::nullopt;
        }
        f.m_columns << *col;
    }
    if (depth != 0) {
        if (error)
            *error = QStringLiteral("A group is not closed in the list format.");
        return std::nullopt;
    }
    return f;
}

QString ListFormat::toString() const
{
    QString out;
    for (const ListColumn &c : m_columns) {
        out += QString(c.groupsOpened, u'[');
        out += numberText(c.width, c.widthWritten);
        out += c.alignment;
        writeIndent(out, c.indent, c.indentWritten);
        out += c.modifiers.join(QString());
        writeHeader(out, c.header);
        if (!c.picture.isEmpty())
            out += c.picture + u'@';
        out += c.trailing.join(QString());
        for (const ListGroupEnd &g : c.groupsClosed) {
            out += u']';
            out += g.modifiers.join(QString());
            writeHeader(out, g.header);
        }
    }
    return out;
}

bool ListFormat::setWidth(qsizetype column, int width)
{
    if (column < 0 || column >= m_columns.size() || width < 0)
        return false;
    m_columns[column].width = width;
    return true;
}

QStringList ListFormat::headers() const
{
    QStringList out;
    for (const ListColumn &c : m_columns)
        out << c.headerText();
    return out;
}

#include "lengthlimit.h"

#include "runtime/textwidth.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextCursor>
#include <QTextDocument>
#include <QValidator>

namespace {

constexpr int NoMaxLength = 32767; // QLineEdit's own default

// Every change of an entry's text comes here before it is taken (typing, a
// paste, a drop, an input method's text, setText), with the cursor at the
// end of what came in. The text before the change is known from the
// entry's last textChanged, so what came in is the part between what is
// left of the old text's start and its end.
class WholeCharacterLimit : public QValidator
{
public:
    WholeCharacterLimit(QLineEdit *edit, int units)
        : QValidator(edit)
        , m_units(units)
        , m_before(edit->text())
    {
        connect(edit, &QLineEdit::textChanged, this, [this](const QString &text) { m_before = text; });
    }

    int units() const { return m_units; }

    State validate(QString &input, int &pos) const override
    {
        if (input.size() <= m_units)
            return Acceptable;
        const qsizetype tail = input.size() - pos;
        if (pos < 0 || tail > m_before.size() || QStringView(input).sliced(pos) != QStringView(m_before).last(tail))
            return Invalid; // not a text put in at the cursor: the entry keeps what it had
        const qsizetype headLimit = qMin<qsizetype>(pos, m_before.size() - tail);
        qsizetype head = 0;
        while (head < headLimit && input[head] == m_before[head])
            ++head;
        const qsizetype room = m_units - head - tail;
        if (room < 0)
            return Invalid;
        const qsizetype keep = wholeCharactersWithin(QStringView(input).sliced(head, pos - head), room);
        input.remove(head + keep, pos - head - keep);
        pos = int(head + keep);
        return Acceptable;
    }

private:
    int m_units;
    QString m_before;
};

// A box's document says where each change was and how long the text put in
// is; once the box has taken it, the part of that text beyond the limit is
// taken out again, whole characters at a time.
class BoxLimit : public QObject
{
public:
    BoxLimit(QPlainTextEdit *box, int units)
        : QObject(box)
        , m_box(box)
        , m_units(units)
    {
        connect(box->document(), &QTextDocument::contentsChange, this, [this](int at, int, int added) {
            m_at = at;
            m_added = added;
        });
        connect(box, &QPlainTextEdit::textChanged, this, &BoxLimit::enforce);
    }

    void enforce()
    {
        const QString text = m_box->toPlainText();
        if (text.size() <= m_units)
            return;
        const qsizetype excess = text.size() - m_units;
        qsizetype start = qBound(qsizetype(0), qsizetype(m_at), text.size());
        qsizetype end = qBound(start, qsizetype(m_at) + m_added, text.size());
        if (end - start < excess) // not known what came in: the end goes
            start = 0, end = text.size();
        const qsizetype keep
            = start + wholeCharactersWithin(QStringView(text).sliced(start, end - start), end - start - excess);
        QTextCursor cut(m_box->document());
        cut.setPosition(int(keep));
        cut.setPosition(int(end), QTextCursor::KeepAnchor);
        cut.removeSelectedText();
    }

private:
    QPlainTextEdit *m_box;
    int m_units;
    int m_at = 0;
    int m_added = 0;
};

} // namespace

void limitLength(QLineEdit *edit, int units)
{
    if (const auto *old = dynamic_cast<const WholeCharacterLimit *>(edit->validator())) {
        edit->setValidator(nullptr);
        delete old;
    }
    edit->setMaxLength(NoMaxLength);
    if (units <= 0)
        return;
    if (edit->text().size() > units)
        edit->setText(cutToWidth(edit->text(), units).toString());
    edit->setValidator(new WholeCharacterLimit(edit, units));
}

int lengthLimit(const QLineEdit *edit)
{
    const auto *limit = dynamic_cast<const WholeCharacterLimit *>(edit->validator());
    return limit ? limit->units() : 0;
}

void limitLength(QPlainTextEdit *box, int units)
{
    const QObjectList children = box->children(); // a copy: deleting changes the list
    for (QObject *child : children)
        if (dynamic_cast<BoxLimit *>(child))
            delete child;
    if (units <= 0)
        return;
    auto *limit = new BoxLimit(box, units);
    limit->enforce();
}

/*
 * Gives ValueLabel its own accessibility interface and keeps screen readers told of its changes. A
 * factory, installed when the first ValueLabel is built, hands Qt a ValueLabelAccessible for each
 * ValueLabel. That interface takes the caption from accessibleName() and the value from the
 * label's text, and joins them through spokenText() as the name. setText() sends a name change and
 * a text replacement only when the value differs from the one shown. displayString() builds a
 * framed, fixed-height label sized to the characters it shows.
 */
#include "valuelabel.h"

#include <QAccessibleWidget>

namespace {

// A value label as screen readers see it: its caption and value as the
// name, the value as the value text and through a read-only text interface.
class ValueLabelAccessible : public QAccessibleWidget, public QAccessibleTextInterface
{
public:
    explicit ValueLabelAccessible(ValueLabel *label)
        : QAccessibleWidget(label, QAccessible::StaticText)
    { }

    // Qt asks for the text interface through this cast; any other interface type falls back to the
    // widget's answer.
    void *interface_cast(QAccessible::InterfaceType t) override
    {
        if (t == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        return QAccessibleWidget::interface_cast(t);
    }
    QString text(QAccessible::Text t) const override
    {
        switch (t) {
        case QAccessible::Name: return label()->spokenText();
        case QAccessible::Value: return value();
        default: return QAccessibleWidget::text(t);
        }
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.readOnly = true;
        return s;
    }

    // Read-only text: no selection of its own, no cursor.
    void selection(int, int *startOffset, int *endOffset) const override { *startOffset = *endOffset = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override { }
    void removeSelection(int) override { }
    void setSelection(int, int, int) override { }
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override { }
    // A negative end means the end of the value. Both offsets are then clamped so the start lies
    // within the value and the end is not before the start: on "abc", (-5, 10) gives "abc" and (2,
    // 1) gives "".
    QString text(int startOffset, int endOffset) const override
    {
        const QString v = value();
        if (endOffset < 0)
            endOffset = int(v.size());
        startOffset = qBound(0, startOffset, int(v.size()));
        endOffset = qBound(startOffset, endOffset, int(v.size()));
        return v.mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override { return int(value().size()); }
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint &) const override { return -1; }
    void scrollToSubstring(int, int) override { }
    // No text attributes exist, so the run is empty at the asked offset.
    QString attributes(int offset, int *startOffset, int *endOffset) const override
    {
        *startOffset = *endOffset = offset;
        return {};
    }

private:
    ValueLabel *label() const { return static_cast<ValueLabel *>(widget()); }
    QString value() const { return label()->text(); }
};

QAccessibleInterface *valueLabelFactory(const QString &className, QObject *object)
{
    // Only a ValueLabel gets this interface; for any other object null is returned, so Qt uses its
    // own interfaces.
    if (className == QLatin1String("ValueLabel"))
        if (auto *label = qobject_cast<ValueLabel *>(object))
            return new ValueLabelAccessible(label);
    return nullptr;
}

} // namespace

ValueLabel::ValueLabel(const QString &caption, const QString &value, QWidget *parent)
    : QLabel(parent)
{
    // A function-local static is initialized once, so the factory is installed once however many
    // labels are made.
    static const bool installed = [] {
        QAccessible::installFactory(valueLabelFactory);
        return true;
    }();
    Q_UNUSED(installed);
    setTextFormat(Qt::PlainText);
    setAccessibleName(caption);
    // Set only now: while QLabel's constructor runs, the object is a plain
    // label, and an interface asked for then would be the plain label's.
    setText(value);
}

void ValueLabel::setCaption(const QString &caption)
{
    // An unchanged caption is not set again, so nothing is announced.
    if (caption == accessibleName())
        return;
    setAccessibleName(caption); // QWidget announces the name change itself
}

void ValueLabel::setText(const QString &value)
{
    const QString before = text();
    if (value == before)
        return;
    QLabel::setText(value);
    // The name is announced as changed because spokenText() includes the value.
    QAccessibleEvent named(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&named);
    // The event carries the old and new value from offset 0, so the whole text counts as replaced.
    QAccessibleTextUpdateEvent replaced(this, 0, before, value);
    QAccessible::updateAccessibility(&replaced);
}

QString ValueLabel::spokenText() const
{
    const QString caption = accessibleName();
    const QString value = text();
    if (caption.isEmpty())
        return value;
    // A value that is blank or only spaces is not spoken; the caption stands alone.
    if (value.trimmed().isEmpty())
        return caption;
    return caption + QStringLiteral(": ") + value;
}

ValueLabel *displayString(const QString &name, int characters)
{
    auto *label = new ValueLabel(name);
    label->setFrameShape(QFrame::Panel);
    label->setFrameShadow(QFrame::Sunken);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The width is the average character width times the shown characters plus two: 60 characters
    // give 42 widths, 10 give 12.
    label->setMinimumWidth(label->fontMetrics().averageCharWidth() * (qMin(characters, 40) + 2));
    label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    return label;
}

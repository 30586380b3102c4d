#include "accessibility.h"

#include <QAbstractButton>
#include <QAccessibleWidget>
#include <QLabel>
#include <QTabWidget>

namespace {

constexpr char DisplayStringProperty[] = "varnDisplayString";

// A display string as screen readers see it: its prompt as the name, and
// its value as the value text and through the read-only text interface.
class DisplayStringAccessible : public QAccessibleWidget, public QAccessibleTextInterface
{
public:
    explicit DisplayStringAccessible(QLabel *label) : QAccessibleWidget(label, QAccessible::StaticText) {}

    void *interface_cast(QAccessible::InterfaceType t) override
    {
        if (t == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        return QAccessibleWidget::interface_cast(t);
    }
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return value();
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
            return value();
        return QAccessibleWidget::text(t);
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
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QString text(int startOffset, int endOffset) const override
    {
        const QString v = value();
        startOffset = qBound(0, startOffset, int(v.size()));
        endOffset = qBound(startOffset, endOffset, int(v.size()));
        return v.mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override { return int(value().size()); }
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint &) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int offset, int *startOffset, int *endOffset) const override
    {
        *startOffset = *endOffset = offset;
        return {};
    }

private:
    QString value() const { return static_cast<QLabel *>(widget())->text(); }
};

QAccessibleInterface *displayStringFactory(const QString &className, QObject *object)
{
    if (className == QLatin1String("QLabel") && object && object->property(DisplayStringProperty).toBool())
        return new DisplayStringAccessible(static_cast<QLabel *>(object));
    return nullptr;
}

} // namespace

QString accessibleText(const QString &caption)
{
    QString t;
    t.reserve(caption.size());
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption[i] == u'&') {
            if (i + 1 < caption.size() && caption[i + 1] == u'&')
                t += caption[++i];
            continue;
        }
        t += caption[i];
    }
    t = t.trimmed();
    if (t.endsWith(u':'))
        t.chop(1);
    return t.trimmed();
}

void applyAccessibleNames(QWidget *root)
{
    if (!root)
        return;
    for (QLabel *label : root->findChildren<QLabel *>()) {
        QWidget *buddy = label->buddy();
        if (buddy && buddy->accessibleName().isEmpty())
            buddy->setAccessibleName(accessibleText(label->text()));
    }
    for (QAbstractButton *b : root->findChildren<QAbstractButton *>()) {
        if (!b->accessibleName().isEmpty())
            continue;
        const QString name = accessibleText(b->text().isEmpty() ? b->toolTip() : b->text());
        if (!name.isEmpty())
            b->setAccessibleName(name);
    }
    const QString title = accessibleText(root->windowTitle()).trimmed();
    for (QTabWidget *tabs : root->findChildren<QTabWidget *>()) {
        if (tabs->accessibleName().isEmpty())
            tabs->setAccessibleName(title.isEmpty() ? QStringLiteral("Tabs") : title + QStringLiteral(" tabs"));
        for (int i = 0; i < tabs->count(); ++i) {
            QWidget *page = tabs->widget(i);
            if (page && page->accessibleName().isEmpty())
                page->setAccessibleName(accessibleText(tabs->tabText(i)));
        }
    }
}

void makeDisplayString(QLabel *label, const QString &name)
{
    static const bool installed = [] {
        QAccessible::installFactory(displayStringFactory);
        return true;
    }();
    Q_UNUSED(installed);
    label->setProperty(DisplayStringProperty, true);
    label->setAccessibleName(name);
    label->setTextFormat(Qt::PlainText);
}

#include "windowcontrols.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QPushButton>

QPushButton *makeButton(const QString &text, const QString &tip, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    if (!tip.isEmpty()) {
        b->setToolTip(tip);
        b->setStatusTip(tip);
    }
    return b;
}

QPushButton *makeHelpButton(QWidget *parent)
{
    return makeButton(QStringLiteral("Help"), QStringLiteral("Help"), parent);
}

QPushButton *makePickerButton(const QString &name, const QString &tip, QWidget *parent)
{
    QPushButton *b = makeButton(QStringLiteral("..."), tip.isEmpty() ? name : tip, parent);
    b->setAccessibleName(name);
    b->setFixedWidth(b->fontMetrics().horizontalAdvance(QStringLiteral("....")) + 16);
    return b;
}

bool pressForKey(QAbstractButton *button)
{
    if (!button || !button->isVisible() || !button->isEnabled())
        return false;
    button->click();
    return true;
}

bool isReturnKey(const QKeyEvent *event)
{
    return (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
           && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

QColor colorFromValue(qint32 value)
{
    if (value < 0)
        return {};
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

QSize dialogUnits(const QWidget *w, int x, int y)
{
    const QFontMetrics fm = w->fontMetrics();
    return QSize(x * fm.averageCharWidth() / 4, y * fm.height() / 8);
}

#include "windowcontrols.h"

#include "accessibility.h"

#include <QFontMetrics>
#include <QLabel>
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

QLabel *displayString(const QString &name, int characters)
{
    auto *label = new QLabel;
    label->setFrameShape(QFrame::Panel);
    label->setFrameShadow(QFrame::Sunken);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setMinimumWidth(label->fontMetrics().averageCharWidth() * (qMin(characters, 40) + 2));
    makeDisplayString(label, name);
    label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    return label;
}

#include "windowcontrols.h"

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

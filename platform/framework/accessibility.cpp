#include "accessibility.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QTabWidget>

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
    // A group box inside another is otherwise heard by the outer one's title.
    for (QGroupBox *g : root->findChildren<QGroupBox *>())
        if (g->accessibleName().isEmpty() && !g->title().trimmed().isEmpty())
            g->setAccessibleName(accessibleText(g->title()));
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

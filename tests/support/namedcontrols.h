#pragma once

#include <QAbstractButton>
#include <QString>
#include <QTest>
#include <QWidget>

// Controls found as a screen reader finds them: by their accessible names.

// The child of `w` of type T named `name`; fails the running test when there
// is none.
template<class T>
T *named(QWidget *w, const QString &name)
{
    for (T *c : w->findChildren<T *>())
        if (c->accessibleName() == name)
            return c;
    QTest::qFail(qPrintable(QStringLiteral("no control ") + name), __FILE__, __LINE__);
    return nullptr;
}

// Clicks the button of `w` named `name`.
inline void click(QWidget *w, const QString &name)
{
    if (QAbstractButton *b = named<QAbstractButton>(w, name))
        b->click();
}

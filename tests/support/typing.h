#pragma once

#include <QTest>
#include <QTextBoundaryFinder>

// Types `text` into `widget` as a keyboard or an input method does: one key
// event per character as the user sees it, its whole text in the event (an
// emoji is one key with both halves of its surrogate pair, a letter with a
// combining accent one key with both). QTest::keyClicks cannot: it sends
// every UTF-16 unit on its own, as Latin-1.
inline void typeText(QWidget *widget, const QString &text)
{
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, text);
    qsizetype at = 0;
    for (qsizetype next = characters.toNextBoundary(); next > at; next = characters.toNextBoundary()) {
        const QString one = text.mid(at, next - at);
        if (one.size() == 1 && one[0].unicode() < 0x80)
            QTest::keyClick(widget, one[0].toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, one, Qt::NoModifier);
        at = next;
    }
}

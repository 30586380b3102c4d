/*
 * Keeps the locator's typed text in step with key presses and mirrors each change into the
 * optional display label. takeKey edits the text only through setText, so the length cut and the
 * display update happen in one place.
 */
#include "browselocator.h"

#include <QKeyEvent>
#include <QLabel>

void BrowseLocator::setText(const QString &text)
{
    m_text = m_maxLength > 0 ? text.left(m_maxLength) : text;
    if (m_display)
        m_display->setText(m_text);
}

void BrowseLocator::setDisplay(ValueLabel *display)
{
    m_display = display;
    if (m_display)
        m_display->setText(m_text);
}

bool BrowseLocator::takeKey(const QKeyEvent &event)
{
    // Shift and keypad are masked out so capitals and keypad digits still type. Any other
    // modifier, such as Ctrl or Alt, leaves the key to the list.
    const Qt::KeyboardModifiers mods = event.modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
    if (mods != Qt::NoModifier)
        return false;
    switch (event.key()) {
    case Qt::Key_Backspace:
        if (m_text.isEmpty())
            return false;
        setText(m_text.chopped(1));
        return true;
    case Qt::Key_Escape:
        if (m_text.isEmpty())
            return false;
        clear();
        return true;
    default: break;
    }
    const QString typed = event.text();
    if (typed.isEmpty())
        return false;
    for (QChar c : typed)
        if (!c.isPrint())
            return false;
    // A full text refuses the key and returns false, so setText never cuts it silently. For
    // example, with maxLength 3 and text "abc", typing "d" changes nothing.
    if (m_maxLength > 0 && m_text.size() >= m_maxLength)
        return false;
    setText(m_text + typed);
    return true;
}

#include "pictureentry.h"

#include "entrypicture.h"
#include "lengthlimit.h"
#include "runtime/picture.h"

PictureEntry::PictureEntry(const QString &picture, QWidget *parent)
    : QLineEdit(parent)
{
    setPicture(picture);
    connect(this, &QLineEdit::editingFinished, this, [this] {
        if (updateFromScreen())
            show(m_stored);
    });
}

void PictureEntry::setPicture(const QString &picture)
{
    m_picture = picture;
    setAlignment(EntryPicture::isNumeric(picture) ? Qt::AlignRight : Qt::AlignLeft);
    // Typing stops at the picture's width, so that nothing typed is left
    // on screen that the stored value could not hold; it stops before a
    // character that does not fit whole (lengthlimit.h). Dates and times have
    // no such limit: their reader takes longer forms than the picture shows
    // ("1 February 2026" for "1 Feb 2026"), and a cut could turn one date
    // into another ("1 February 20"); what they cannot read they refuse.
    const std::optional<Picture> p = Picture::parse(picture);
    m_limit = p && p->width() > 0 && !p->isDate() && !p->isTime() ? p->width() : 0;
    m_limitIsHard = p && p->isString();
    show(m_stored);
}

void PictureEntry::capLength(int units)
{
    m_cap = units;
    show(m_stored);
}

void PictureEntry::setStoredValue(const QString &stored)
{
    m_stored = stored;
    show(stored);
}

void PictureEntry::changeStoredValue(const QString &stored)
{
    setStoredValue(stored);
    emit storedValueChanged(m_stored);
}

bool PictureEntry::updateFromScreen()
{
    const auto parsed = EntryPicture::parse(m_picture, text());
    if (!parsed)
        return false;
    // A blank date may be held as "" or "0": only a visible change counts.
    const bool changed = EntryPicture::format(m_picture, *parsed) != EntryPicture::format(m_picture, m_stored)
                         || (!EntryPicture::isDate(m_picture) && *parsed != m_stored);
    m_stored = *parsed;
    if (changed)
        emit storedValueChanged(m_stored);
    return true;
}

void PictureEntry::show(const QString &stored)
{
    const QString shown = EntryPicture::format(m_picture, stored);
    // A number too large for its picture is shown whole: the limit makes
    // room for it rather than cut it.
    int limit = m_limit > 0 && !m_limitIsHard ? qMax<int>(m_limit, int(shown.size())) : m_limit;
    if (m_cap > 0)
        limit = limit > 0 ? qMin(limit, m_cap) : m_cap;
    if (lengthLimit(this) != limit)
        limitLength(this, limit);
    setText(shown);
}

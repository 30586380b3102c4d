#include "pictureentry.h"

#include "entrypicture.h"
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
    // on screen that the stored value could not hold. Dates and times leave
    // room for the longer forms they read as well ("1/2/2003" for @d1,
    // "5:30 PM" for @t3), so that a cut never turns one date into another.
    const std::optional<Picture> p = Picture::parse(picture);
    m_limit = p && p->width() > 0 ? p->width() : 0;
    if (m_limit > 0 && (p->kind() == Picture::Kind::Date || p->kind() == Picture::Kind::Time))
        m_limit += 2;
    m_limitIsHard = p && p->isString();
    setMaxLength(m_limit > 0 ? m_limit : NoLimit);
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
    if (m_limit > 0 && !m_limitIsHard)
        setMaxLength(qMax<int>(m_limit, int(shown.size())));
    setText(shown);
}

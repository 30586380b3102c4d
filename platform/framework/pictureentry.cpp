#include "pictureentry.h"

#include "entrypicture.h"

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
    setText(EntryPicture::format(m_picture, stored));
}

#pragma once

#include "framework/framework_export.h"

#include "controlvalue.h"

#include <QLineEdit>

// An entry that shows its value through a picture (picture.h): a date entry
// (@d17) shows the system's short date and holds a day number, a number
// entry (@n10.2) shows the number right-aligned and holds the exact decimal.
// The entry keeps the stored form, takes typed text into it when editing
// finishes (text that does not fit the picture is left on screen and the
// stored value unchanged), and shows it back in picture form. Typing stops
// at the picture's width (a text picture of width N takes N UTF-16 code
// units, never half a character: lengthlimit.h); date and time entries take
// any length, as their reader does.
class FRAMEWORK_EXPORT PictureEntry : public QLineEdit, public PictureControl
{
    Q_OBJECT
public:
    explicit PictureEntry(const QString &picture = QString(), QWidget *parent = nullptr);

    QString picture() const override { return m_picture; }
    void setPicture(const QString &picture);

    // Whatever the picture, typing stops at `units` UTF-16 code units (0: at
    // the picture's own limit). Shows the stored value again.
    void capLength(int units);

    QString storedValue() const override { return m_stored; }
    // Sets the value from the program (no change is signalled).
    void setStoredValue(const QString &stored);
    void changeStoredValue(const QString &stored) override;
    // Takes the typed text into the stored value. False, with the stored
    // value unchanged, when the text does not fit the picture: the caller
    // must not go on with the old value as if it were what was typed.
    bool updateFromScreen() override;

signals:
    // The stored value was changed by the user (typing, F5, F6).
    void storedValueChanged(const QString &stored);

private:
    void show(const QString &stored);

    QString m_picture;
    QString m_stored;
    int m_limit = 0;            // the picture's width; 0 for none
    int m_cap = 0;              // capLength(); 0 for none
    bool m_limitIsHard = false; // text pictures: never more than the width
};

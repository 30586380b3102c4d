#pragma once

#include "controlvalue.h"

#include <QLineEdit>

// An entry that shows its value through a picture: a date entry (@d17)
// shows the system's short date and holds a day number; other pictures show
// the value as it is stored. The entry keeps the stored form, takes typed
// text into it when editing finishes, and shows it back in picture form.
class PictureEntry : public QLineEdit, public PictureControl
{
    Q_OBJECT
public:
    explicit PictureEntry(const QString &picture = QString(), QWidget *parent = nullptr);

    QString picture() const override { return m_picture; }
    void setPicture(const QString &picture);

    QString storedValue() const override { return m_stored; }
    // Sets the value from the program (no change is signalled).
    void setStoredValue(const QString &stored);
    void changeStoredValue(const QString &stored) override;
    bool updateFromScreen() override;

signals:
    // The stored value was changed by the user (typing, F5, F6).
    void storedValueChanged(const QString &stored);

private:
    void show(const QString &stored);

    QString m_picture;
    QString m_stored;
};

#pragma once

#include "framework/framework_export.h"

#include <QLabel>

// A read-only value shown in a window: a status zone, a count, a page
// number, a file being worked on. Screen readers hear it as its caption and
// the value ("Files Left: 3"): the accessible name carries both, the value
// is the accessible value and the text of its read-only text interface, and
// every change made through setText() is announced to them (name changed,
// text replaced). The caption is also its accessibleName(), so code and
// tests find the control by it; the value is shown as plain text.
//
// Change the value through a ValueLabel pointer: QLabel::setText() called
// through a QLabel pointer shows the value and screen readers read it when
// they ask, but it is not announced.
class FRAMEWORK_EXPORT ValueLabel : public QLabel
{
    Q_OBJECT
public:
    explicit ValueLabel(const QString &caption = QString(), const QString &value = QString(),
                        QWidget *parent = nullptr);

    QString caption() const { return accessibleName(); }
    void setCaption(const QString &caption);

    // Shows `value`; announces it when it differs from the one shown.
    void setText(const QString &value);
    void setNum(qint64 value) { setText(QString::number(value)); }

    // What a screen reader says for the control: "caption: value", the
    // caption alone while no value is shown, the value alone without a
    // caption.
    QString spokenText() const;
};

// A framed read-only display string sized for `characters` (at most 40
// shown wide), read by screen readers as `name` followed by its value.
FRAMEWORK_EXPORT ValueLabel *displayString(const QString &name, int characters);

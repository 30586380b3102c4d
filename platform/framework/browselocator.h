#pragma once

#include "framework/framework_export.h"

#include "valuelabel.h"

#include <QLabel>
#include <QPointer>
#include <QString>

class QKeyEvent;

// A type-ahead locator of a browse list: the text the user types while the
// list has the focus, matched against one field, the first component of the
// sort order's key. Printable keys add to the text, Backspace takes the last
// character off, Escape clears it. The text is shown in a display control
// when one is given (a locator that "binds its display string").
//
// The two kinds differ in what the list does with the text (BrowseList):
// a KeyLocator jumps to the first row at or after the text and keeps the
// whole list; a FilterTextLocator narrows the list to the rows whose field
// begins with the text. Both follow the key's case rule.
class FRAMEWORK_EXPORT BrowseLocator
{
public:
    enum class Kind { Key, FilterText };
    virtual ~BrowseLocator() = default;

    Kind kind() const { return m_kind; }
    bool narrows() const { return m_kind == Kind::FilterText; }
    int field() const { return m_field; }

    const QString &text() const { return m_text; }
    // Sets the text (cut to maxLength()) and shows it.
    void setText(const QString &text);
    void clear() { setText(QString()); }

    // The longest text (the field's width); 0: no limit.
    int maxLength() const { return m_maxLength; }
    void setMaxLength(int characters) { m_maxLength = characters; }

    // The control that shows the typed text (not owned; may be null).
    void setDisplay(ValueLabel *display);
    ValueLabel *display() const { return m_display; }

    // Takes a key pressed in the list. True when the text changed.
    bool takeKey(const QKeyEvent &event);

protected:
    BrowseLocator(int field, Kind kind)
        : m_field(field)
        , m_kind(kind)
    { }

private:
    int m_field;
    Kind m_kind;
    QString m_text;
    int m_maxLength = 0;
    QPointer<ValueLabel> m_display;
};

// Jumps to the first row whose field is at or after the typed text.
class KeyLocator : public BrowseLocator
{
public:
    explicit KeyLocator(int field)
        : BrowseLocator(field, Kind::Key)
    { }
};

// Narrows the list to the rows whose field begins with the typed text.
class FilterTextLocator : public BrowseLocator
{
public:
    explicit FilterTextLocator(int field)
        : BrowseLocator(field, Kind::FilterText)
    { }
};

#pragma once

#include <QString>

class QWidget;

// A control that shows its value through a picture (the framework's
// entries). The F5 and F6 keys talk to such controls in stored form.
class PictureControl
{
public:
    virtual ~PictureControl() = default;
    virtual QString picture() const = 0;
    // The value in stored form: a day number for a date picture, plain
    // digits, an exact decimal, or text.
    virtual QString storedValue() const = 0;
    // Puts a value in stored form into the control as a user's edit would:
    // it is shown through the picture and the change is signalled.
    virtual void changeStoredValue(const QString &stored) = 0;
    // Takes what is on screen into the stored value. Returns false (stored
    // value unchanged) when the text does not fit the picture.
    virtual bool updateFromScreen() = 0;
};

// Reading and changing the value of whatever control has the focus, for the
// keys that work on "the focused control" (F5 calculator, F6 calendar).
// Knows picture controls, line edits, combo boxes, text edits, spin boxes
// and date edits; any other control holds no value.
namespace ControlValue {

// Takes the control's screen text into its value (picture controls). False
// when the text on screen does not fit the control's picture: its value is
// then not what the user sees.
bool update(QWidget *control);
// The control's contents: the stored form of a picture control, the text of
// a text control, a spin box's number, a date edit's day number. Blank for
// null or for controls without a value.
QString contents(QWidget *control);
// True for picture controls with a date picture and for date edits.
bool isDateControl(QWidget *control);
// Changes the control's value as a user's edit. Returns false, changing
// nothing, when the control cannot take it: null, disabled, read-only, a
// control without a value, or a value the control refuses.
bool change(QWidget *control, const QString &value);

} // namespace ControlValue

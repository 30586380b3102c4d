#include "checkedspinbox.h"

CheckedSpinBox::CheckedSpinBox(int digits, QWidget *parent)
    : QSpinBox(parent)
{
    int top = 1;
    for (int k = 0; k < digits; ++k)
        top *= 10;
    // Room for every entry of that many digits (and a sign), so that an
    // entry outside the limits reaches the window.
    setRange(-(top / 10 - 1), top - 1);
    setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
    setKeyboardTracking(true);
}

void CheckedSpinBox::setLimits(int low, int high)
{
    m_low = low;
    m_high = high;
}

void CheckedSpinBox::showAgain(int v)
{
    setValue(v);
    setFocus(Qt::OtherFocusReason);
    selectAll();
}

void CheckedSpinBox::stepBy(int steps)
{
    const int v = qBound(m_low, value() + steps, qMax(m_low, m_high));
    setValue(v);
    selectAll();
}

QAbstractSpinBox::StepEnabled CheckedSpinBox::stepEnabled() const
{
    StepEnabled e = StepNone;
    if (value() < m_high)
        e |= StepUpEnabled;
    if (value() > m_low)
        e |= StepDownEnabled;
    return e;
}

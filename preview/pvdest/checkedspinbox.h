#pragma once

#include <QSpinBox>

// A spin box whose limits are checked when its entry is accepted, not while
// typing: an entry outside them (of up to `digits` digits, or negative) is
// typed in full and then handled by the window, which puts a value of its
// choice back. The arrows stay inside the limits.
class CheckedSpinBox : public QSpinBox
{
    Q_OBJECT
public:
    CheckedSpinBox(int digits, QWidget *parent = nullptr);

    void setLimits(int low, int high);
    int low() const { return m_low; }
    int high() const { return m_high; }
    bool inLimits() const { return value() >= m_low && value() <= m_high; }
    // Shows `v` with the whole entry selected and the focus in the box.
    void showAgain(int v);

    void stepBy(int steps) override;

protected:
    StepEnabled stepEnabled() const override;

private:
    int m_low = 0, m_high = 0;
};

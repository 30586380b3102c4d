#pragma once

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>

// Shows `shape` as the application's cursor for the lifetime of the object.
// Does nothing in a program without a GUI application (a library called
// from a tool or a test without one).
class WaitCursor
{
public:
    explicit WaitCursor(Qt::CursorShape shape = Qt::WaitCursor)
    {
        if (qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
            QGuiApplication::setOverrideCursor(shape);
            m_on = true;
        }
    }
    ~WaitCursor()
    {
        if (m_on)
            QGuiApplication::restoreOverrideCursor();
    }
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;

private:
    bool m_on = false;
};

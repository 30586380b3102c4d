#include "procedurewindow.h"

#include "helpwindow.h"
#include "kitcalls.h"
#include "windowcontrols.h"
#include "windowhost.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QShortcut>
#include <QToolButton>

ProcedureWindow::ProcedureWindow(const QString &procedureName, QWidget *parent)
    : QWidget(parent)
    , m_procedureName(procedureName)
{
    setObjectName(procedureName);
    auto bind = [this](int key, void (ProcedureWindow::*action)()) {
        auto *s = new QShortcut(QKeySequence(key), this);
        s->setContext(Qt::WidgetWithChildrenShortcut);
        connect(s, &QShortcut::activated, this, action);
        return s;
    };
    m_calculatorKey = bind(Qt::Key_F5, &ProcedureWindow::calculatorKey);
    m_calendarKey = bind(Qt::Key_F6, &ProcedureWindow::calendarKey);
    bind(Qt::Key_F1, &ProcedureWindow::showHelp);
}

void ProcedureWindow::setKitKeys(bool on)
{
    m_calculatorKey->setEnabled(on);
    m_calendarKey->setEnabled(on);
}

bool ProcedureWindow::kitKeys() const { return m_calculatorKey->isEnabled(); }

void ProcedureWindow::setEscapeButton(QAbstractButton *button) { m_escapeButton = button; }

bool ProcedureWindow::windowKey(QKeyEvent *event)
{
    if (event->matches(QKeySequence::Cancel) && pressForKey(m_escapeButton)) {
        event->accept();
        return true;
    }
    if (!isReturnKey(event))
        return false;
    QAbstractButton *button = returnButton();
    if (!button)
        return false;
    // A default button that is shown but disabled takes the key and does nothing.
    if (button->isEnabled())
        button->click();
    event->accept();
    return true;
}

void ProcedureWindow::keyPressEvent(QKeyEvent *event)
{
    if (!windowKey(event))
        QWidget::keyPressEvent(event);
}

ProcedureWindow::~ProcedureWindow() = default;

QMdiSubWindow *ProcedureWindow::subWindow() const { return qobject_cast<QMdiSubWindow *>(parentWidget()); }

bool ProcedureWindow::finish(int response)
{
    QMdiSubWindow *sub = subWindow();
    if (!sub || m_closed)
        return false;
    const int before = m_response;
    m_response = response;
    m_closeReason = CloseReason::Finish;
    const bool closed = sub->close();
    if (!closed) {
        m_response = before;
        m_closeReason = CloseReason::User;
    }
    return closed;
}

bool ProcedureWindow::requestClose()
{
    QMdiSubWindow *sub = subWindow();
    if (!sub || m_closed)
        return false;
    m_closeReason = CloseReason::User;
    return sub->close();
}

bool ProcedureWindow::call(ProcedureWindow *callee, Continuation then)
{
    if (!m_host) {
        delete callee;
        return false;
    }
    return m_host->call(this, callee, std::move(then));
}

QWidget *ProcedureWindow::focusedControl() const
{
    QWidget *f = QApplication::focusWidget();
    if (f && (f == this || isAncestorOf(f)))
        return f;
    return focusWidget();
}

// Our windows are subwindows of the frame, not dialogs: a push button
// presses itself on Return only in a dialog (or as an auto-default button),
// and only a dialog presses its default button. Return comes here when the
// focused control left it alone (a button, an entry, a check box), as it
// would come to a dialog.
QAbstractButton *ProcedureWindow::returnButton() const
{
    QWidget *focus = focusedControl();
    if (qobject_cast<QPushButton *>(focus) || qobject_cast<QToolButton *>(focus))
        return static_cast<QAbstractButton *>(focus);
    for (QPushButton *b : findChildren<QPushButton *>())
        if (b->isDefault() && b->isVisibleTo(this))
            return b;
    return nullptr;
}

void ProcedureWindow::calculatorKey() { ::calculatorKey(focusedControl(), this); }

void ProcedureWindow::calendarKey() { ::calendarKey(focusedControl(), this); }

void ProcedureWindow::showHelp() { HelpWindow::showKeyword(m_helpKeyword); }

MessageAnswer ProcedureWindow::ask(const QString &title, const QString &text, int buttons, MessageAnswer defaultButton,
                                   MessageIcon icon)
{
    return askQuestion(title, text, buttons, defaultButton, this, icon);
}

void ProcedureWindow::tell(const QString &title, const QString &text, MessageIcon icon)
{
    showMessage(title, text, icon, this);
}

#include "progresswindow.h"

#include "jobrunner.h"
#include "progresspanel.h"
#include "windowcontrols.h"

#include <QApplication>
#include <QCloseEvent>
#include <QPushButton>
#include <QVBoxLayout>

ProgressWindow::ProgressWindow(const QString &title, const Options &options, QWidget *parent)
    : QDialog(parent)
    , m_stoppable(!options.cancelText.isEmpty() || options.escapeStops)
    , m_shown(options.shown)
{
    setWindowTitle(title);
    setWindowModality(Qt::ApplicationModal);
    ProgressLook look;
    if (options.withText)
        look.above << ProgressLook::Line{.name = QStringLiteral("Pages"), .feed = ProgressFeed::Text};
    look.bar.name = options.barName.isEmpty() ? title : options.barName;
    // Cancel is there even when hidden, so that callers can always ask for it.
    look.cancel.caption = options.cancelText.isEmpty() ? QStringLiteral("Cancel") : options.cancelText;
    look.cancel.shown = !options.cancelText.isEmpty();
    look.cancel.autoDefault = false;
    m_panel = new ProgressPanel(look, this);
    m_text = m_panel->line(0);
    m_bar = m_panel->bar();
    m_cancel = m_panel->cancelButton();
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_panel);
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        m_cancel->setEnabled(false);
        askToStop();
    });
    m_hold.setSingleShot(true);
    connect(&m_hold, &QTimer::timeout, this, &ProgressWindow::endHold);
    m_caller = parent ? parent->window() : QApplication::activeWindow();
    setMinimumWidth(280);
    if (m_shown)
        show();
}

ProgressWindow::Ptr ProgressWindow::open(const QString &title, const Options &options, QWidget *parent)
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return nullptr;
    Ptr w(new ProgressWindow(title, options, parent));
    w->activateWindow();
    return w;
}

void ProgressWindow::Release::operator()(ProgressWindow *window) const
{
    if (window->m_hold.isActive())
        window->setAttribute(Qt::WA_DeleteOnClose); // the hold's end closes it
    else
        delete window;
}

void ProgressWindow::setText(const QString &text) { m_panel->setText(text); }

void ProgressWindow::finish(int holdMs)
{
    m_panel->showDone();
    m_done = true;
    if (m_shown && holdMs > 0 && isVisible())
        m_hold.start(holdMs);
    else
        close();
}

void ProgressWindow::endHold()
{
    // The caller went on while the end was held, so it could not take the
    // activation back then; nothing else gives it back when this closes.
    const QPointer<QWidget> caller = m_caller;
    close();
    if (!caller || !caller->isVisible())
        return;
    // Another modal window opened meanwhile keeps the activation.
    const QWidget *modal = QApplication::activeModalWidget();
    if (!modal || modal == caller->window())
        caller->activateWindow();
}

void ProgressWindow::follow(JobRunner &runner)
{
    m_panel->follow(runner);
    connect(this, &ProgressWindow::stopAsked, &runner, &JobRunner::cancel);
    if (m_cancelled)
        runner.cancel();
}

void ProgressWindow::askToStop()
{
    if (!m_stoppable || m_cancelled)
        return;
    m_cancelled = true;
    emit stopAsked();
}

void ProgressWindow::reject()
{
    // Esc asks the work to stop as Cancel does; the work closes the window.
    if (m_done)
        QDialog::reject();
    else if (!pressForKey(m_cancel))
        askToStop();
}

void ProgressWindow::closeEvent(QCloseEvent *event)
{
    // The close box asks the work to stop; the work closes the window.
    if (m_done) {
        m_hold.stop();
        QDialog::closeEvent(event);
        return;
    }
    event->ignore();
    askToStop();
}

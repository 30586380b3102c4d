#include "progresswindow.h"

#include "jobrunner.h"
#include "progresspanel.h"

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
    setMinimumWidth(280);
    if (m_shown)
        show();
}

ProgressWindow *ProgressWindow::open(const QString &title, const Options &options)
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return nullptr;
    auto *w = new ProgressWindow(title, options);
    w->activateWindow();
    QCoreApplication::processEvents();
    return w;
}

void ProgressWindow::setText(const QString &text) { m_panel->setText(text); }

void ProgressWindow::finish(int holdMs)
{
    m_panel->showDone(m_shown ? holdMs : 0);
    m_done = true;
    close();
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
    // Esc asks the work to stop; the work closes the window.
    if (m_done)
        QDialog::reject();
    else
        askToStop();
}

void ProgressWindow::closeEvent(QCloseEvent *event)
{
    // The close box asks the work to stop; the work closes the window.
    if (m_done) {
        QDialog::closeEvent(event);
        return;
    }
    event->ignore();
    askToStop();
}

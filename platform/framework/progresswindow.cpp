#include "progresswindow.h"

#include "jobrunner.h"

#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

ProgressWindow::ProgressWindow(const QString &title, const Options &options, QWidget *parent)
    : QDialog(parent)
    , m_stoppable(!options.cancelText.isEmpty() || options.escapeStops)
    , m_shown(options.shown)
{
    setWindowTitle(title);
    setWindowModality(Qt::ApplicationModal);
    auto *layout = new QVBoxLayout(this);
    if (options.withText) {
        m_text = new ValueLabel(QStringLiteral("Pages"), QString(), this);
        layout->addWidget(m_text);
    }
    m_bar = new QProgressBar(this);
    m_bar->setRange(0, 100);
    m_bar->setValue(0);
    m_bar->setAccessibleName(options.barName.isEmpty() ? title : options.barName);
    layout->addWidget(m_bar);
    const QString cancelText = options.cancelText.isEmpty() ? QStringLiteral("Cancel") : options.cancelText;
    m_cancel = new QPushButton(cancelText, this);
    m_cancel->setAccessibleName(QString(cancelText).remove(QLatin1Char('&')));
    m_cancel->setAutoDefault(false);
    m_cancel->setVisible(!options.cancelText.isEmpty());
    layout->addWidget(m_cancel, 0, Qt::AlignHCenter);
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

void ProgressWindow::setProgress(int percent)
{
    m_bar->setValue(qBound(0, percent, 100));
    QCoreApplication::processEvents();
}

void ProgressWindow::setText(const QString &text)
{
    if (m_text)
        m_text->setText(text);
}

bool ProgressWindow::step()
{
    QCoreApplication::processEvents();
    return !m_cancelled;
}

void ProgressWindow::finish(int holdMs)
{
    m_bar->setValue(100);
    // The work is over: a click during the held 100 % could stop nothing.
    m_cancel->setEnabled(false);
    if (m_shown && holdMs > 0) {
        QElapsedTimer held;
        held.start();
        while (!held.hasExpired(holdMs))
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    m_done = true;
    close();
}

void ProgressWindow::follow(JobRunner &runner)
{
    connect(&runner, &JobRunner::progressed, this, [this](int percent, qint64, const QString &text) {
        m_bar->setValue(qBound(0, percent, 100));
        if (!text.isEmpty())
            setText(text);
    });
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

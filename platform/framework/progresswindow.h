#pragma once

#include "framework/framework_export.h"

#include "valuelabel.h"

#include <QDialog>
#include <QPointer>
#include <QTimer>

#include <memory>

class JobRunner;
class ProgressPanel;
class QProgressBar;
class QPushButton;

// A small progress window for the preview manager's long work (archiving,
// archive import, search, renumbering, export, page marking and deletion,
// saving and copying the page list): an optional text line ("3/12"), a bar
// from 0 to 100 and an optional Cancel. The work runs on a JobRunner that
// the window follows. Application-modal while shown.
class FRAMEWORK_EXPORT ProgressWindow : public QDialog
{
    Q_OBJECT
public:
    struct Options
    {
        QString cancelText = {};  // a Cancel button with this caption; hidden when blank
        bool escapeStops = false; // without Cancel shown, Esc and the close box still ask to stop
        bool withText = false;    // a text line above the bar
        QString barName = {};     // the bar's accessible name; the title when blank
        bool shown = true;        // false: the window stays hidden and only counts
    };

    ProgressWindow(const QString &title, const Options &options, QWidget *parent = nullptr);

    // Ends a window that open() made: at once, or, while it holds its end
    // (finish()), when the hold is over.
    struct Release
    {
        void operator()(ProgressWindow *window) const;
    };
    using Ptr = std::unique_ptr<ProgressWindow, Release>;
    // A shown window, or none in a program without a widget application.
    static Ptr open(const QString &title, const Options &options, QWidget *parent = nullptr);

    void setText(const QString &text);
    bool cancelled() const { return m_cancelled; }
    // Shows the progress of the work `runner` runs (bar and text line) and
    // passes a stop request (Cancel, and Esc or the close box when they
    // stop) on to it.
    void follow(JobRunner &runner);
    // At the end: the bar at 100 and Cancel off; a shown window stays so
    // for `holdMs` and then closes, from the event loop: the caller goes on
    // at once (a window from open() lives on until then). The parent's
    // window (or, without a parent, the window that was active when this
    // one opened) is active again afterwards, unless another modal window
    // opened meanwhile.
    void finish(int holdMs = 500);

    QProgressBar *bar() const { return m_bar; }
    QProgressBar *progressBar() const { return m_bar; }
    ValueLabel *text() const { return m_text; }
    QPushButton *cancelButton() const { return m_cancel; }

signals:
    // Cancel, or Esc or the close box when they stop, asked the work to stop.
    void stopAsked();

public slots:
    // Esc: as Cancel when it is there, else a stop request when Esc stops.
    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void askToStop();
    void endHold();

    ProgressPanel *m_panel = nullptr;
    ValueLabel *m_text = nullptr;
    QProgressBar *m_bar = nullptr;
    QPushButton *m_cancel = nullptr;
    QTimer m_hold;
    QPointer<QWidget> m_caller; // active again after the hold
    bool m_stoppable = false;
    bool m_shown = true;
    bool m_cancelled = false;
    bool m_done = false;
};

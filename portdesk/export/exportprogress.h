#pragma once

#include "exportpass.h"
#include "framework/jobrunner.h"
#include "framework/procedurewindow.h"

#include <memory>

class ProgressPanel;
class ValueLabel;
class QProgressBar;
class QPushButton;

// The progress window of an export run ("Processing Records"): runs the
// pass on a worker thread of its own (the frame and the other windows stay
// usable), shows the share of records read, and offers Cancel. When the pass
// ends it replaces the target (completed run) or leaves it as it was
// (cancelled, no record, read or write error), reports what happened and
// ends with ResponseCompleted or ResponseCancelled.
//
// The window is named after the export process ("EXPDB3", "EXPASCIIv" ...),
// under which its position is kept.
class ExportProgressWindow : public ProcedureWindow
{
    Q_OBJECT
public:
    ExportProgressWindow(const QString &procedure, std::shared_ptr<ExportPass> pass, QWidget *parent = nullptr);
    ~ExportProgressWindow() override;

    // Percent shown (0..100).
    int percent() const;
    bool isRunning() const;

protected:
    int init() override;
    bool queryClose(CloseReason reason) override;

private:
    void passEnded();
    void stopWorker();

    std::shared_ptr<ExportPass> m_pass;
    JobRunner m_runner;
    Result<ExportPass::Outcome, ExportError> m_outcome = ExportPass::Outcome::Cancelled;
    ProgressPanel *m_panel;
    QProgressBar *m_bar;
    ValueLabel *m_userText;
    ValueLabel *m_percentText;
    QPushButton *m_cancel;
    bool m_ended = false;
};
